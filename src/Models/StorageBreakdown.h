#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QtGlobal>

namespace Quillmarten {

// Bytes an application's data takes in the user's Library, outside its bundle.
struct StorageBreakdown
{
    qint64 appSupportBytes = 0;
    qint64 cachesBytes = 0;
    qint64 containersBytes = 0;
    qint64 otherBytes = 0;

    bool operator==(const StorageBreakdown &) const = default;

    // All four counts are always written and all four are required when read.
    QJsonObject encode() const;
    static StorageBreakdown decode(const QJsonValue &value);
};

} // namespace Quillmarten
