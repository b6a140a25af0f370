#include "Backend/DeviceSnapshot.h"

#include "Models/ProgramFacts.h"
#include "Platform/SystemFacts.h"

namespace Quillmarten {

QString deviceArchitecture(const SystemFacts &facts)
{
    return facts.isArm64() ? QStringLiteral("appleSilicon") : QStringLiteral("intel");
}

DeviceSnapshot DeviceSnapshot::current(const SystemFacts &facts)
{
    DeviceSnapshot snapshot;
    snapshot.model = hardwareModel(facts);
    snapshot.osKey = runningReleaseKey(facts);
    snapshot.arch = deviceArchitecture(facts);
    snapshot.appVersion = appShortVersion();
    return snapshot;
}

} // namespace Quillmarten
