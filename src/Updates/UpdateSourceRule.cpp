#include "Updates/UpdateSourceRule.h"

#include <QFileInfo>

namespace Quillmarten {

std::optional<UpdateSource> UpdateSourceRule::detect(const QUrl &bundleURL)
{
    // TODO feed key through the bundle layer
    const QString receipt = bundleURL.toLocalFile() + QStringLiteral("/Contents/_MASReceipt/receipt");
    if (QFileInfo::exists(receipt))
        return UpdateSource::macAppStore();
    return std::nullopt;
}

} // namespace Quillmarten
