/*
 * Gathers the machine facts that the usage counters count. current() always sets the release key
 * and the app version. It sets the model and the architecture only when a macOS major version is
 * known.
 */
#include "Backend/DeviceSnapshot.h"

#include "Models/ProgramFacts.h"
#include "Platform/SystemFacts.h"

namespace Quillmarten {

QString deviceArchitecture(const SystemFacts &facts)
{
    // No macOS major version means another system, so its own architecture name is used, or
    // "unknown" when it gives none.
    if (!facts.runningMacOSMajorVersion()) {
        const QString architecture = facts.cpuArchitecture();
        return architecture.isEmpty() ? QStringLiteral("unknown") : architecture;
    }
    return facts.isArm64() ? QStringLiteral("appleSilicon") : QStringLiteral("intel");
}

DeviceSnapshot DeviceSnapshot::current(const SystemFacts &facts)
{
    DeviceSnapshot snapshot;
    snapshot.osKey = runningReleaseKey(facts);
    // Off macOS the model and the architecture stay none.
    if (facts.runningMacOSMajorVersion()) {
        snapshot.model = hardwareModel(facts);
        snapshot.arch = deviceArchitecture(facts);
    }
    snapshot.appVersion = appShortVersion();
    return snapshot;
}

} // namespace Quillmarten
