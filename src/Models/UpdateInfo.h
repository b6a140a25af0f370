#pragma once

#include "Models/UpdateAvailability.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUrl>

#include <optional>

namespace Quillmarten {

// The result of one update check of one application, kept by bundle path.
struct UpdateInfo
{
    std::optional<QString> latestVersion;
    std::optional<QString> latestBuild;      // appcast results only
    std::optional<QString> installedVersion; // the application's version when the check ran
    std::optional<QString> installedBuild;   // its CFBundleVersion when the check ran; appcast only
    QDateTime checkedAt;
    std::optional<QUrl> storeURL; // App Store results only

    bool operator==(const UpdateInfo &) const = default;

    // `current` is the installed application's version now (absent when the bundle has none).
    UpdateAvailability availableVersion(const std::optional<QString> &current) const;

    // "checkedAt" is always written and required; the other keys only when present.
    QJsonObject encode() const;
    static UpdateInfo decode(const QJsonValue &value);

    // The update cache file: one object keyed by bundle path. Bytes that do not decode as a
    // whole give an empty cache.
    static QHash<QString, UpdateInfo> decodeCacheFile(const QByteArray &data);
    static QByteArray encodeCacheFile(const QHash<QString, UpdateInfo> &entries);
};

} // namespace Quillmarten
