#pragma once

#include "Models/AppRow.h"
#include "Models/StorageBreakdown.h"
#include "Models/UpdateAvailability.h"
#include "Views/Detail/AppDetailContext.h"
#include "Views/Detail/DetailEnvironment.h"
#include "Views/Detail/KeyedTask.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace Quillmarten {

class DetailDisclosureRow;
class DetailGroup;
class ExpansionState;

// The "General" card: version and architecture, update state with a way to update, bundle size,
// and the storage breakdown, computed only once the user opens it. It lives as long as the pane
// shows the same bundle path; its open states and a loaded breakdown live with it.
class GeneralSection : public QWidget
{
    Q_OBJECT

public:
    using LoadStorage = std::function<QCoro::Task<std::optional<StorageBreakdown>>(AppRow row)>;
    using RowAction = DetailRowAction;

    // What the card offers for getting an available update.
    struct UpdateAction
    {
        enum class Kind
        {
            none,
            storePage,   // a link to the application's store page
            openToUpdate // a button that launches the application, whose own updater installs it
                         // (off macOS it opens the bundle's folder)
        };
        Kind kind = Kind::none;
        QUrl storeURL;
        QString label;
        QString help;

        bool operator==(const UpdateAction &) const = default;
    };

    // One line of the storage breakdown.
    struct StorageLine
    {
        QString label;
        QString value;
        QString accessibilityLabel;

        bool operator==(const StorageLine &) const = default;
    };

    GeneralSection(const AppRow &row, bool compact, LoadStorage loadStorage, RowAction onOpenApp,
                   const DetailEnvironment &environment, QWidget *parent = nullptr);
    ~GeneralSection() override;

    // New data for the same application: the rows change in place, the open states and a
    // loaded breakdown stay.
    void setInputs(const AppRow &row, LoadStorage loadStorage, RowAction onOpenApp);

    // The installed version ("Unknown version" without one), " · " and the short architecture.
    static QString versionLine(const InstalledApp &installed);
    // The same version, ", " and the architecture's long form.
    static QString versionAccessibilityText(const InstalledApp &installed);
    // Unknown without update information.
    static UpdateAvailability updateState(const AppRow &row);
    static UpdateAction updateAction(const AppRow &row);
    // The bundle path, "|" and whether the breakdown is open: a change restarts the load.
    static QString storageTaskID(const AppRow &row, bool storageExpanded);

    QString updateStatusText() const;
    QString sizeText() const;
    // "App", "App Support", "Caches", "Containers", "Other" and "Total"; empty while no
    // breakdown is loaded.
    QList<StorageLine> storageLines() const;

    const std::optional<StorageBreakdown> &storage() const { return m_storage; }
    ExpansionState &expansion() const { return *m_expansion; }
    ExpansionState &storageExpansion() const { return *m_storageExpansion; }
    DetailGroup *card() const { return m_card; }

private:
    struct Content
    {
        QString version;
        QString versionSpoken;
        QString updates;
        UpdateAction action;
        QString size;

        bool operator==(const Content &) const = default;
    };

    static QCoro::Task<void> loadStorageIfNeeded(QPointer<GeneralSection> self, LoadStorage load, AppRow row,
                                                 KeyedTask::Run run);

    Content content() const;
    std::optional<QString> footer() const;
    void refresh();
    void buildContent(QVBoxLayout &content);
    void buildStorage(QVBoxLayout &content);
    void syncStorageTask();

    AppRow m_row;
    bool m_compact;
    LoadStorage m_loadStorage;
    RowAction m_onOpenApp;
    DetailEnvironment m_environment;

    std::optional<StorageBreakdown> m_storage;
    ExpansionState *m_expansion;
    ExpansionState *m_storageExpansion;
    KeyedTask m_storageTask;

    Content m_shown;
    QList<StorageLine> m_shownStorage;
    std::optional<QString> m_shownFooter;
    DetailGroup *m_card = nullptr;
    QPointer<DetailDisclosureRow> m_storageRow;
};

} // namespace Quillmarten
