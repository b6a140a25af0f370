/*
 * Keeps the signed-in user's favourites and watching sets and writes toggles to the database. A
 * toggle changes the local set at once and records a Change. A reload reads the whole list and
 * replays the recorded changes the read may have missed. One counter, m_clock, stamps reads
 * (sentAt), changes (id) and write answers (answeredAt), so "answered before this read was sent"
 * becomes a comparison of stamps. m_readsOut holds the stamps of reads still out, and
 * forgetSeenChanges drops the changes that none of them can need.
 */
#include "Backend/LibraryService.h"

#include "Models/DatabasePaths.h"

#include <QPointer>

#include <algorithm>

namespace Quillmarten {

LibraryService::LibraryService(std::shared_ptr<FirebaseDatabaseClient> client, QObject *parent)
    : QObject(parent)
    , m_client(std::move(client))
{}

QCoro::Task<void> LibraryService::setAccount(std::optional<UserAccount> account)
{
    m_account = account;
    // Signing out clears both lists at once, with no read.
    if (!account) {
        assign(List::favourites, {});
        assign(List::watching, {});
        co_return;
    }

    const QPointer<LibraryService> self(this);
    const UserAccount user = *account;
    // A later hand-over may replace the account while a read is out; its lists must never be
    // shown under the account that replaced it.
    if (!co_await reload(List::favourites, user) || !self)
        co_return;
    co_await reload(List::watching, user);
}

QCoro::Task<bool> LibraryService::reload(List list, UserAccount account)
{
    const QPointer<LibraryService> self(this);
    // A change answered before this stamp is already in what the read returns.
    const quint64 sentAt = ++m_clock;
    m_readsOut.push_back(sentAt);
    const QString path = list == List::favourites ? DatabasePaths::userFavourites(account.username)
                                                  : DatabasePaths::userWatching(account.username);
    QSet<QString> loaded = co_await loadKeySet(path);
    // If the service was destroyed during the wait, its members can't be touched.
    if (!self)
        co_return false;
    // Removed before the account check, so a stale read no longer holds back the pruning.
    m_readsOut.erase(std::find(m_readsOut.begin(), m_readsOut.end(), sentAt));
    if (m_account != account) {
        forgetSeenChanges();
        co_return false;
    }
    // The read may have been answered before a toggle's write arrived: the toggle stands.
    for (const Change &change : m_changes) {
        // Example: a toggle answered at 7 is skipped by a read sent at 8 but replayed onto one
        // sent at 6, which may have been answered before the write. Unanswered changes are always
        // replayed.
        if (change.list != list || change.account != account ||
            (change.answeredAt && *change.answeredAt < sentAt))
            continue;
        // member is the toggle's result: true adds the slug and false removes it.
        if (change.member)
            loaded.insert(change.slug);
        else
            loaded.remove(change.slug);
    }
    forgetSeenChanges();
    assign(list, std::move(loaded));
    co_return true;
}

QCoro::Task<void> LibraryService::toggleFavourite(QString slug)
{
    return toggle(List::favourites, std::move(slug));
}

QCoro::Task<void> LibraryService::toggleWatching(QString slug)
{
    return toggle(List::watching, std::move(slug));
}

QCoro::Task<QSet<QString>> LibraryService::loadKeySet(QString path)
{
    // The shared_ptr is copied, so the client lives through the wait even if the service goes.
    const auto client = m_client;
    std::optional<QJsonValue> value;
    try {
        value = co_await client->value(path);
    } catch (...) {
        // An unreadable list shows as an empty one.
        value.reset();
    }
    // An absent node, a value that isn't an object, or a failed read all give the empty set. Only
    // the keys count; values are ignored.
    if (!value || !value->isObject())
        co_return QSet<QString>();
    const QStringList keys = value->toObject().keys();
    co_return QSet<QString>(keys.begin(), keys.end());
}

QCoro::Task<void> LibraryService::toggle(List list, QString slug)
{
    // With no account or an empty slug, nothing changes and nothing is sent.
    if (!m_account || slug.isEmpty())
        co_return;
    const UserAccount account = *m_account;
    const QString &user = account.username;

    QSet<QString> changed = slugs(list);
    const bool wasMember = changed.contains(slug);
    if (wasMember)
        changed.remove(slug);
    else
        changed.insert(slug);
    // Shown at once; the write follows.
    assign(list, std::move(changed));
    const quint64 changeID = ++m_clock;
    // answeredAt stays none while the write is out, so every reload in that time replays the
    // change.
    m_changes.push_back(Change{changeID, list, slug, !wasMember, account, std::nullopt});

    // Null removes the node and true sets it; the app-side and user-side paths go in one update.
    const QJsonValue value = wasMember ? QJsonValue(QJsonValue::Null) : QJsonValue(true);
    const QJsonObject update = list == List::favourites
                                   ? QJsonObject{{DatabasePaths::appFavourite(slug, user), value},
                                                 {DatabasePaths::userFavourites(user) + u'/' + slug, value}}
                                   : QJsonObject{{DatabasePaths::appWatcher(slug, user), value},
                                                 {DatabasePaths::userWatching(user) + u'/' + slug, value}};

    const QPointer<LibraryService> self(this);
    const auto client = m_client;
    bool written = true;
    try {
        co_await client->update(update);
    } catch (...) {
        written = false;
    }
    // If the service was destroyed meanwhile, its change list went with it.
    if (!self)
        co_return;
    const auto change = std::find_if(m_changes.begin(), m_changes.end(),
                                     [changeID](const Change &kept) { return kept.id == changeID; });
    if (change != m_changes.end()) {
        // A written change gets an answer stamp, so later reads can drop it. A failed one is
        // erased, so no reload replays it.
        if (written)
            change->answeredAt = ++m_clock;
        else
            m_changes.erase(change);
    }
    forgetSeenChanges();
    // The undo is the inverse of this toggle's own change, applied to the set as it is now, and
    // only to the account the toggle was made for.
    if (written || m_account != account)
        co_return;
    // Example: adding "x" failed while another toggle removed "y"; only "x" is taken out, and "y"
    // stays removed.
    QSet<QString> restored = slugs(list);
    if (wasMember)
        restored.insert(slug);
    else
        restored.remove(slug);
    assign(list, std::move(restored));
}

void LibraryService::forgetSeenChanges()
{
    // A change is needed only by the reads sent before its write was answered.
    const quint64 oldestRead =
        m_readsOut.empty() ? m_clock + 1 : *std::min_element(m_readsOut.begin(), m_readsOut.end());
    std::erase_if(m_changes, [oldestRead](const Change &change) {
        return change.answeredAt && *change.answeredAt < oldestRead;
    });
}

void LibraryService::assign(List list, QSet<QString> slugs)
{
    QSet<QString> &target = list == List::favourites ? m_favourites : m_watching;
    // An equal set is neither stored nor signalled.
    if (target == slugs)
        return;
    target = std::move(slugs);
    if (list == List::favourites)
        Q_EMIT favouritesChanged(m_favourites);
    else
        Q_EMIT watchingChanged(m_watching);
}

const QSet<QString> &LibraryService::slugs(List list) const
{
    return list == List::favourites ? m_favourites : m_watching;
}

} // namespace Quillmarten
