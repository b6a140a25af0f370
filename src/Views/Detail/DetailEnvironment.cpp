/*
 * Each accessor uses the injected override when one is set and otherwise falls back to the
 * process-wide default.
 */
#include "Views/Detail/DetailEnvironment.h"

#include "Platform/SystemFacts.h"
#include "Platform/Workspace.h"
#include "ViewModels/ByteCountFormatter.h"
#include "ViewModels/UpdateStatusText.h"

namespace Quillmarten {

QString DetailEnvironment::byteCount(qint64 bytes) const
{
    return byteCountText ? byteCountText(bytes) : byteCountFormatter().string(bytes);
}

QString DetailEnvironment::updateStatus(const UpdateAvailability &availability,
                                        const std::optional<UpdateSource> &source) const
{
    // The namespace qualification reaches the free function, which the member of the same name
    // would otherwise hide.
    return updateStatusText ? updateStatusText(availability, source)
                            : Quillmarten::updateStatusText(availability, source);
}

Workspace &DetailEnvironment::desktop() const
{
    if (workspace)
        return *workspace;
    // A function-local static, made on first use and shared by every environment without a
    // workspace.
    static DesktopWorkspace shared;
    return shared;
}

const SystemFacts &DetailEnvironment::machine() const
{
    return systemFacts ? *systemFacts : SystemFacts::live();
}

} // namespace Quillmarten
