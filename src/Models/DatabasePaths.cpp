/*
 * Builds the database path strings for user lists, per-app favourites and watchers, status reports
 * and analytics. Every user name goes through sanitizeUserKey, while slugs and report ids are
 * inserted as given, without any sanitizing here. It also derives catalog slugs from application
 * names.
 */
#include "Models/DatabasePaths.h"

#include "Models/TextCase.h"

namespace Quillmarten::DatabasePaths {

QString sanitizeUserKey(const QString &user)
{
    QString key = user;
    // For example, "jo.doe#1/x" becomes "jo,doe1x".
    key.replace(u'.', u',');
    key.remove(u'$');
    key.remove(u'#');
    key.remove(u'/');
    return key;
}

QString userFavourites(const QString &user)
{
    return QStringLiteral("users/") + sanitizeUserKey(user) + QStringLiteral("/favourites");
}

QString userWatching(const QString &user)
{
    return QStringLiteral("users/") + sanitizeUserKey(user) + QStringLiteral("/email_subscriptions/apps");
}

QString appFavourite(const QString &slug, const QString &user)
{
    return QStringLiteral("v3/apps_meta/") + slug + QStringLiteral("/favourites/") + sanitizeUserKey(user);
}

QString appWatcher(const QString &slug, const QString &user)
{
    return QStringLiteral("email_subscriptions/apps/") + slug + u'/' + sanitizeUserKey(user);
}

QString statusReport(const QString &slug, const QString &id)
{
    return QStringLiteral("v3/apps_meta/") + slug + QStringLiteral("/status_reports/") + id;
}

QString userReports(const QString &user, const QString &slug)
{
    return QStringLiteral("v3/status_reports_by_user/") + sanitizeUserKey(user) + u'/' + slug;
}

QString analyticsModel(const QString &model)
{
    QString key;
    key.reserve(model.size());
    for (QChar c : model) {
        // For example, "Mac14.2" becomes "Mac142".
        if (c != u'.' && c != u'$' && c != u'#' && c != u'[' && c != u']' && c != u'/')
            key.append(c);
    }
    // An empty segment would make the whole update refused; such a model counts as a plain Mac.
    if (key.isEmpty())
        key = QStringLiteral("Mac");
    return QStringLiteral("analytics/vedivo-deduze/models/") + key;
}

} // namespace Quillmarten::DatabasePaths

namespace Quillmarten {

QString makeSlug(const QString &name)
{
    // Lower-casing comes before the filter, so upper-case ASCII letters survive as a-z.
    const QString lower = lowercased(name);
    QString slug;
    slug.reserve(lower.size());
    for (QChar c : lower) {
        // Only ASCII survives, so walking UTF-16 units drops exactly the scalars the rule drops.
        const bool kept = (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_';
        if (kept) {
            slug.append(c);
        } else if (c == u' ') {
            if (!slug.endsWith(u'-'))
                slug.append(u'-');
        }
    }
    return slug;
}

} // namespace Quillmarten
