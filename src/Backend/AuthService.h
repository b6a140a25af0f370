#pragma once

#include "Backend/FirebaseDatabaseClient.h"
#include "Models/UserAccount.h"
#include "Platform/AuthClient.h"
#include "Platform/BackendClients.h"

#include <QCoroTask>
#include <QFuture>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace Quillmarten {

// The sign-in state of the whole program: the signed-in account, whether the sign-in sheet is
// shown, and the message of the last failed account load. It follows the authentication
// client's sign-in state, so that a sign-in remembered from an earlier run loads the account at
// start-up and a sign-out clears it.
//
// Reads "providers/uids/<uid>" (the user's record id) and "users/<record id>/username"; writes
// nothing. A load that finishes after its user has stopped being the signed-in one changes
// nothing. Logs every failed renewal of the client's ID token. Main thread only.
class AuthService : public QObject
{
    Q_OBJECT
    Q_PROPERTY(
        std::optional<Quillmarten::UserAccount> account READ account WRITE setAccount NOTIFY accountChanged)
    Q_PROPERTY(bool showLoginSheet READ showLoginSheet WRITE setShowLoginSheet NOTIFY showLoginSheetChanged)
    Q_PROPERTY(std::optional<QString> lastError READ lastError NOTIFY lastErrorChanged)

public:
    static constexpr QStringView loadFailedMessage = u"Couldn't load your account. Please sign in again.";

    // Registers with the authentication client's sign-in state at once.
    explicit AuthService(std::shared_ptr<FirebaseDatabaseClient> client,
                         std::shared_ptr<AuthClient> auth = BackendClients::auth(),
                         QObject *parent = nullptr);
    ~AuthService() override;

    const std::optional<UserAccount> &account() const { return m_account; }
    // The sign-out actions set it to none after signing out of the authentication client.
    void setAccount(std::optional<UserAccount> account);
    // What Sign Out does in the account menu and the sidebar: signs the authentication client
    // out (which cannot fail), then sets the account to none.
    void signOut();

    bool showLoginSheet() const { return m_showLoginSheet; }
    void setShowLoginSheet(bool show);

    const std::optional<QString> &lastError() const { return m_lastError; }

    // Signs in and loads the account: the load the listener starts for this sign-in, so that the
    // account is read once. Throws the authentication client's errors, DatabaseError or
    // AuthError; a failed sign-in changes nothing, a failed load leaves the state alone (the
    // listener's handling of that same load signs out). A failure is logged once, without the
    // address or the password: a refusal of what the user typed (a wrong password) as
    // information, in the user's words; any other as a warning.
    QCoro::Task<void> signIn(QString email, QString password);

    // What the sign-in state listener runs; never throws.
    QCoro::Task<void> handleAuthChange(std::optional<AuthUser> user);
    // Sets the account and clears lastError; throws as lookupUsername(). Shares the lookup that
    // is under way for the same user since the latest report of the sign-in state.
    QCoro::Task<void> loadAccount(QString uid);
    QCoro::Task<QString> lookupUsername(QString uid);

Q_SIGNALS:
    void accountChanged(const std::optional<Quillmarten::UserAccount> &account);
    void showLoginSheetChanged(bool show);
    void lastErrorChanged(const std::optional<QString> &lastError);

private:
    // A user name lookup, and the report of the sign-in state it was started at.
    struct Lookup
    {
        QString uid;
        quint64 report = 0;
        QFuture<QString> username;
    };

    // loadAccount(), sharing the latest lookup for `uid` when it was started at report
    // `sinceReport` or later, whether it has ended or not.
    QCoro::Task<void> loadAccount(QString uid, quint64 sinceReport);
    bool isSignedInAs(const QString &uid) const;
    void setLastError(std::optional<QString> lastError);

    std::optional<UserAccount> m_account;
    bool m_showLoginSheet = false;
    std::optional<QString> m_lastError;
    std::shared_ptr<FirebaseDatabaseClient> m_client;
    std::shared_ptr<AuthClient> m_auth;
    QMetaObject::Connection m_listenerHandle;
    // Counts the reports of the sign-in state.
    quint64 m_reports = 0;
    std::optional<Lookup> m_lookup;
};

} // namespace Quillmarten
