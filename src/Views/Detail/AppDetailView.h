#pragma once

#include "Models/AppRow.h"
#include "Models/StorageBreakdown.h"
#include "Models/UserAccount.h"
#include "Models/UserReport.h"
#include "Views/Detail/AppDetailContext.h"
#include "Views/Detail/CompatibilitySection.h"
#include "Views/Detail/DetailEnvironment.h"
#include "Views/Detail/DetailsSection.h"
#include "Views/Detail/GeneralSection.h"
#include "Views/Detail/YourReportsSection.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QScrollArea>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QPushButton;
class QVBoxLayout;

namespace Quillmarten {

class DetailHeaderView;
class LinkButton;

// Everything the program knows about one installed application, as a scrolling column of cards:
// the header, the report button (inspector only), General, Compatibility and Your Reports (for a
// matched application), Details and the link to the application's page on the catalog's site.
//
// The pane holds none of its host's state and changes nothing itself: the host hands in all it
// shows through setInputs() (as often as it likes: new application facts and update results
// arrive many times a second) and every action leaves through the host's closures. What belongs
// to the cards (open or closed, a loaded breakdown, loaded reports) lives as long as the pane
// shows the same bundle path; showing another application starts the cards afresh.
class AppDetailView : public QScrollArea
{
    Q_OBJECT

public:
    using Context = AppDetailContext;
    // The user's own reports on one application: the catalog slug and the user name in.
    using LoadUserReports = YourReportsSection::LoadUserReports;
    // Where the application's data lies on disk, computed on request; never throws.
    using LoadStorage = GeneralSection::LoadStorage;
    using RowAction = DetailRowAction;

    struct Inputs
    {
        AppRow row;
        // The release the header's chip and the compatibility card stress.
        QString focusKey;
        std::optional<UserAccount> account;
        LoadUserReports loadUserReports;
        LoadStorage loadStorage;
        // The host's counter that rises each time a report sheet closes; the reports reload on it.
        qint64 reportsRefreshToken = 0;
        RowAction onReport;
        bool isFavourite = false;
        bool isWatching = false;
        RowAction onToggleFavourite;
        RowAction onToggleWatch;
        RowAction onOpenApp;
        Context context = Context::inspector;
    };

    // A window builds its inputs with appDetailInputs() (AppDetailServices.h).
    explicit AppDetailView(Inputs inputs, QWidget *parent = nullptr);
    AppDetailView(Inputs inputs, DetailEnvironment environment, QWidget *parent = nullptr);
    ~AppDetailView() override;

    const Inputs &inputs() const { return m_inputs; }
    // Shows new inputs. Cards whose content is unchanged are left alone, so that repeated
    // inputs neither flicker, nor move the scroll position, nor load anything again.
    void setInputs(Inputs inputs);
    // The same inputs with a new row (for instance the same application, patched).
    void setRow(const AppRow &row);

    // The row's page on the catalog's web site, the slug kept to one path segment; none without a
    // matched slug, or when the address does not parse.
    static std::optional<QUrl> webPageURL(const AppRow &row);
    // The host's way to open an application: its bundle, through the desktop.
    static RowAction openApplication(Workspace &workspace);

    DetailHeaderView *header() const { return m_header; }
    QPushButton *reportButton() const { return m_reportButton; }
    GeneralSection *generalSection() const { return m_general; }
    CompatibilitySection *compatibilitySection() const { return m_compatibility; }
    YourReportsSection *yourReportsSection() const { return m_yourReports; }
    DetailsSection *detailsSection() const { return m_details; }
    LinkButton *webLink() const { return m_webLink; }

    QSize sizeHint() const override;

private:
    void build();
    void syncCards(bool freshCards);
    void syncReportButton();
    void syncWebLink();
    void relayout();

    Inputs m_inputs;
    DetailEnvironment m_environment;

    QWidget *m_content = nullptr;
    QVBoxLayout *m_stack = nullptr;
    DetailHeaderView *m_header = nullptr;
    QPushButton *m_reportButton = nullptr;
    QPointer<GeneralSection> m_general;
    QPointer<CompatibilitySection> m_compatibility;
    QPointer<YourReportsSection> m_yourReports;
    QPointer<DetailsSection> m_details;
    LinkButton *m_webLink = nullptr;
    std::optional<QUrl> m_webPage;
    QList<QWidget *> m_laidOut;
};

} // namespace Quillmarten
