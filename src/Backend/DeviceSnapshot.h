#pragma once

#include <QString>

#include <optional>

namespace Quillmarten {

class SystemFacts;

// "appleSilicon" when the machine runs 64-bit Arm code, otherwise "intel".
QString deviceArchitecture(const SystemFacts &facts);

// The facts of this machine that the usage counters count; built once at start-up.
struct DeviceSnapshot
{
    QString model;
    // The release key of the running macOS; none when the release table has no such release.
    std::optional<QString> osKey;
    QString arch;
    QString appVersion;

    bool operator==(const DeviceSnapshot &) const = default;

    static DeviceSnapshot current(const SystemFacts &facts);
};

} // namespace Quillmarten
