#pragma once

#include "Backend/FirebaseDatabaseClient.h"
#include "Models/UserAccount.h"

#include <QCoroTask>
#include <QObject>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace Quillmarten {

// The signed-in user's favourites and watch list, as sets of catalog slugs. A toggle changes the
// set at once and writes the change to the user's list and to the application's side in one
// update; a failed write undoes the change. Nothing here reports or logs an error: a list that
// cannot be read is empty, a toggle that cannot be written is undone. Main thread only.
//
// Reads "users/<user key>/favourites" and "users/<user key>/email_subscriptions/apps" (only
// their child keys count); writes those and "v3/apps_meta/<slug>/favourites/<user key>" and
// "email_subscriptions/apps/<slug>/<user key>".
class LibraryService : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QSet<QString> favourites READ favourites NOTIFY favouritesChanged)
    Q_PROPERTY(QSet<QString> watching READ watching NOTIFY watchingChanged)

public:
    explicit LibraryService(std::shared_ptr<FirebaseDatabaseClient> client, QObject *parent = nullptr);

    const QSet<QString> &favourites() const { return m_favourites; }
    const QSet<QString> &watching() const { return m_watching; }
    const std::optional<UserAccount> &account() const { return m_account; }

    // Takes the account at once. None empties both sets without reading; an account reads its
    // favourites, then its watch list, and each set is replaced when its read is done, as long
    // as that account is still the one held. A toggle whose write the read may have missed (one
    // still out, or answered after the read was sent) keeps its change in the new set. Never
    // throws.
    QCoro::Task<void> setAccount(std::optional<UserAccount> account);

    // Adds the slug when it is not in the set, else removes it. Without an account, or with an
    // empty slug, does nothing. Never throws.
    QCoro::Task<void> toggleFavourite(QString slug);
    QCoro::Task<void> toggleWatching(QString slug);

    // The child keys of the node at `path`; empty when it is missing, not an object or cannot be
    // read. Never throws.
    QCoro::Task<QSet<QString>> loadKeySet(QString path);

Q_SIGNALS:
    void favouritesChanged(const QSet<QString> &favourites);
    void watchingChanged(const QSet<QString> &watching);

private:
    enum class List
    {
        favourites,
        watching,
    };

    // A toggle's change, kept while a read of its list may not have seen its write.
    struct Change
    {
        quint64 id = 0;
        List list;
        QString slug;
        bool member = false;
        UserAccount account;
        // When its write was answered; none while it is out.
        std::optional<quint64> answeredAt;
    };

    QCoro::Task<void> toggle(List list, QString slug);
    // Reads the list of `account` and replaces the set, unless the account changed meanwhile.
    QCoro::Task<bool> reload(List list, UserAccount account);
    void assign(List list, QSet<QString> slugs);
    const QSet<QString> &slugs(List list) const;
    void forgetSeenChanges();

    QSet<QString> m_favourites;
    QSet<QString> m_watching;
    std::shared_ptr<FirebaseDatabaseClient> m_client;
    std::optional<UserAccount> m_account;
    // Counts the reads sent and the writes answered, so that each can be told before the other.
    quint64 m_clock = 0;
    // The times the reads still out were sent.
    std::vector<quint64> m_readsOut;
    // In the order the toggles were made.
    std::vector<Change> m_changes;
};

} // namespace Quillmarten
