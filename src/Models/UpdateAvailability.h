#pragma once

#include <QString>

namespace Quillmarten {

// What one stored update result means for the installed version. Never stored.
struct UpdateAvailability
{
    enum class Kind
    {
        available, // a newer version exists; `version` is the text to show
        upToDate,
        unknown,
    };

    Kind kind = Kind::unknown;
    QString version;

    static UpdateAvailability available(const QString &version) { return {Kind::available, version}; }
    static UpdateAvailability upToDate() { return {Kind::upToDate, {}}; }
    static UpdateAvailability unknown() { return {Kind::unknown, {}}; }

    bool operator==(const UpdateAvailability &) const = default;
};

} // namespace Quillmarten
