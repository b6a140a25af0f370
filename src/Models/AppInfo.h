#pragma once

#include "Models/AppFramework.h"
#include "Models/StorageBreakdown.h"
#include "Models/UpdateSource.h"

#include <QJsonObject>
#include <QJsonValue>

#include <optional>

namespace Quillmarten {

// The slow facts of one bundle, computed in the background and cached by bundle path.
struct AppInfo
{
    std::optional<qint64> sizeBytes;
    std::optional<AppFramework> framework;
    std::optional<UpdateSource> updateSource;
    std::optional<StorageBreakdown> storage; // absent until a breakdown is requested

    bool operator==(const AppInfo &) const = default;

    // Absent fields are left out; a missing or null key reads as absent.
    QJsonObject encode() const;
    static AppInfo decode(const QJsonValue &value);
};

} // namespace Quillmarten
