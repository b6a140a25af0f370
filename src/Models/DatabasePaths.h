#pragma once

#include <QString>

// Every place the program reads or writes in the hosted database is named here, so that all
// clients agree on the paths.
namespace Quillmarten::DatabasePaths {

// The key that stands for a user name in a path: "." becomes ",", and "$", "#" and "/" are
// removed. Stored keys depend on this exact rule.
QString sanitizeUserKey(const QString &user);

QString userFavourites(const QString &user);
QString userWatching(const QString &user);
QString appFavourite(const QString &slug, const QString &user);
QString appWatcher(const QString &slug, const QString &user);
QString statusReport(const QString &slug, const QString &id);
QString userReports(const QString &user, const QString &slug);
// The hardware model loses ".", "$", "#", "[", "]" and "/"; unlike a user key, "." is not kept
// as ",". A model with nothing left counts as "Mac".
QString analyticsModel(const QString &model);

} // namespace Quillmarten::DatabasePaths

namespace Quillmarten {

// The catalog slug for an application name: lower-cased, only a-z, 0-9, "_" and spaces kept,
// spaces turned into "-", runs of "-" collapsed. Nothing is trimmed.
QString makeSlug(const QString &name);

} // namespace Quillmarten
