#pragma once

#include "Models/UpdateAvailability.h"
#include "Models/UpdateSource.h"

#include <QString>
#include <QtGlobal>

#include <functional>
#include <optional>

namespace Quillmarten {

class SystemFacts;
class Workspace;

// What the detail views take from the program around them rather than from their host's
// inputs: the shared formatting of byte counts and update states (the table shows the same
// texts), the desktop that opens web pages, and the machine whose macOS release decides
// whether a report may be started. A host leaves it default-made; tests put in their own.
struct DetailEnvironment
{
    // A byte count in words.
    using ByteCountText = std::function<QString(qint64 bytes)>;
    // The text of a row's update state, as the table's update column shows it.
    using UpdateStatusText = std::function<QString(const UpdateAvailability &availability,
                                                   const std::optional<UpdateSource> &source)>;

    // Null: the process's shared formatter, as the table uses it.
    ByteCountText byteCountText;
    // Null: the table's own update-state texts.
    UpdateStatusText updateStatusText;
    // Null: the desktop's own, made once for the process.
    Workspace *workspace = nullptr;
    // Null: the machine the program runs on.
    const SystemFacts *systemFacts = nullptr;

    // The texts through the two formatters; every detail view formats through these.
    QString byteCount(qint64 bytes) const;
    QString updateStatus(const UpdateAvailability &availability,
                         const std::optional<UpdateSource> &source) const;
    Workspace &desktop() const;
    const SystemFacts &machine() const;
};

} // namespace Quillmarten
