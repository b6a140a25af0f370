#pragma once

#include "Models/AppRow.h"
#include "Models/UserAccount.h"
#include "Models/UserReport.h"
#include "Views/Detail/KeyedTask.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace Quillmarten {

class DetailGroup;
class ExpansionState;

// The "Your Reports" card: the signed-in user's own reports on the application, loaded through
// the host's loader and loaded again whenever the user, the matched slug or the host's refresh
// counter changes. Signed out it shows nothing and loads nothing. A load that fails says so,
// instead of claiming the user has no reports.
class YourReportsSection : public QWidget
{
    Q_OBJECT

public:
    using LoadUserReports = std::function<QCoro::Task<QList<UserReport>>(QString slug, QString username)>;

    struct Inputs
    {
        AppRow row;
        std::optional<UserAccount> account;
        LoadUserReports loadUserReports;
        qint64 reportsRefreshToken = 0;
    };

    YourReportsSection(Inputs inputs, bool compact, QWidget *parent = nullptr);
    ~YourReportsSection() override;

    // Shows the card while there is an account and loads again when reloadID() changes; the
    // list on screen stays until the new load has ended.
    void setInputs(Inputs inputs);

    // The user name, "|", the matched slug and the refresh counter in decimal, unescaped.
    static QString reloadID(const Inputs &inputs);
    // "Works Fine", "Some Problems", "Doesn't Work".
    static QString statusLabel(CompatibilityStatus status);
    // Release, status, version and, when there is one, the note, as one sentence to read out.
    static QString accessibilityText(const UserReport &report);

    const QList<UserReport> &reports() const { return m_reports; }
    bool loadFailed() const { return m_loadFailed; }
    ExpansionState &expansion() const { return *m_expansion; }
    DetailGroup *card() const { return m_card; }

private:
    static QCoro::Task<void> loadReports(QPointer<YourReportsSection> self, Inputs inputs,
                                         KeyedTask::Run run);

    void syncLoad();
    void showReports(QList<UserReport> reports, bool failed);
    void buildContent(QVBoxLayout &content);

    Inputs m_inputs;
    QList<UserReport> m_reports;
    bool m_loadFailed = false;
    bool m_hiddenSignedOut = false;
    ExpansionState *m_expansion;
    DetailGroup *m_card;
    KeyedTask m_load;
};

} // namespace Quillmarten
