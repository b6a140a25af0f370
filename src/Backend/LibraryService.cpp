#include "Backend/LibraryService.h"

#include "Models/DatabasePaths.h"

#include <QPointer>

namespace Quillmarten {

LibraryService::LibraryService(std::shared_ptr<FirebaseDatabaseClient> client, QObject *parent)
    : QObject(parent)
    , m_client(std::move(client))
{}

QCoro::Task<void> LibraryService::setAccount(std::optional<UserAccount> account)
{
    m_account = account;
    if (!account) {
        assign(List::favourites, {});
        assign(List::watching, {});
        co_return;
    }

    const QPointer<LibraryService> self(this);
    // A later hand-over may replace the account while a read is out; its lists must never be
    // shown under the account that replaced it.
    const auto stillCurrent = [&self, &account] { return self && self->m_account == account; };

    QSet<QString> favourites = co_await loadKeySet(DatabasePaths::userFavourites(account->username));
    if (!stillCurrent())
        co_return;
    assign(List::favourites, std::move(favourites));

    QSet<QString> watching = co_await loadKeySet(DatabasePaths::userWatching(account->username));
    if (!stillCurrent())
        co_return;
    assign(List::watching, std::move(watching));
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
    const auto client = m_client;
    std::optional<QJsonValue> value;
    try {
        value = co_await client->value(path);
    } catch (...) {
        // An unreadable list shows as an empty one.
        value.reset();
    }
    if (!value || !value->isObject())
        co_return QSet<QString>();
    const QStringList keys = value->toObject().keys();
    co_return QSet<QString>(keys.begin(), keys.end());
}

QCoro::Task<void> LibraryService::toggle(List list, QString slug)
{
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
    // The undo is the inverse of this toggle's own change, applied to the set as it is now, and
    // only to the account the toggle was made for.
    if (written || !self || self->m_account != account)
        co_return;
    QSet<QString> restored = slugs(list);
    if (wasMember)
        restored.insert(slug);
    else
        restored.remove(slug);
    assign(list, std::move(restored));
}

void LibraryService::assign(List list, QSet<QString> slugs)
{
    QSet<QString> &target = list == List::favourites ? m_favourites : m_watching;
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
