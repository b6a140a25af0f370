#pragma once

#include "Models/AppInfo.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace Quillmarten {

// One entry of the application-info cache file: the facts of a bundle and what the bundle
// looked like when they were computed, so that a changed bundle is computed again.
struct AppInfoCacheEntry
{
    std::optional<QString> version;
    std::optional<QDateTime> modifiedAt;
    AppInfo info;

    bool operator==(const AppInfoCacheEntry &) const = default;

    // "version" and "modifiedAt" only when present; "info" always, and required.
    QJsonObject encode() const;
    static AppInfoCacheEntry decode(const QJsonValue &value);

    // The cache file: one object keyed by bundle path. Bytes that do not decode as a whole
    // give an empty cache.
    static QHash<QString, AppInfoCacheEntry> decodeCacheFile(const QByteArray &data);
    static QByteArray encodeCacheFile(const QHash<QString, AppInfoCacheEntry> &entries);
};

} // namespace Quillmarten
