#pragma once

#include "Models/CompatibilityStatus.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace Quillmarten {

// One compatibility report to write.
struct StatusReport
{
    QString platform;        // always "osx"
    QString platformVersion; // release key of the running macOS, e.g. "macos15"
    QString appVersion;
    CompatibilityStatus status = CompatibilityStatus::worksFine;
    std::optional<QString> note; // absent for an empty note field; spaces are kept
    QString user;                // the account's username
    QString via;                 // "macapp:" + the program's short version

    bool operator==(const StatusReport &) const = default;

    // The record written under the application and under the user. A missing note is written as
    // null so that it removes the note of the report it replaces. `createdAt` is seconds since
    // 1970; its whole seconds become the node's priority.
    QJsonObject databaseValue(double createdAt) const;
};

} // namespace Quillmarten
