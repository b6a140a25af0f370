#pragma once

#include <QString>

#include <optional>

namespace Quillmarten {

class SystemFacts;

// On a Mac, "appleSilicon" when it runs 64-bit Arm code, otherwise "intel"; on any other machine
// the processor architecture as its system names it ("x86_64", "aarch64").
QString deviceArchitecture(const SystemFacts &facts);

// The facts of this machine that the usage counters count; built once at start-up. The counters
// describe Macs: on another machine the model and the architecture are none, as the release is.
struct DeviceSnapshot
{
    std::optional<QString> model;
    // The release key of the running macOS; none when the release table has no such release.
    std::optional<QString> osKey;
    std::optional<QString> arch;
    QString appVersion;

    bool operator==(const DeviceSnapshot &) const = default;

    static DeviceSnapshot current(const SystemFacts &facts);
};

} // namespace Quillmarten
