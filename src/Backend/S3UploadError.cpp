/*
 * Gives each S3UploadError kind its code and user message. The constructor that takes a list keeps
 * the notConfigured code but names the missing settings in its message.
 */
#include "Backend/S3UploadError.h"

#include <utility>

namespace Quillmarten {

namespace {

// The code and the message of each kind.
std::pair<QString, QString> describe(S3UploadError::Kind kind)
{
    switch (kind) {
    case S3UploadError::Kind::notConfigured:
        return {QStringLiteral("s3Upload.notConfigured"),
                QStringLiteral("Icon uploads aren't set up for this copy of the program.")};
    // rejected breaks out to the shared return below, which also serves any value outside the
    // enum.
    case S3UploadError::Kind::rejected:
        break;
    }
    return {QStringLiteral("s3Upload.rejected"),
            QStringLiteral("The storage service refused the icon upload.")};
}

} // namespace

S3UploadError::S3UploadError(Kind kind)
    : Error(describe(kind).first, describe(kind).second)
    , m_kind(kind)
{}

S3UploadError::S3UploadError(const QStringList &missingSettings)
    : Error(
          describe(Kind::notConfigured).first,
          QStringLiteral("The icon upload settings lack %1.").arg(missingSettings.join(QStringLiteral(", "))))
    , m_kind(Kind::notConfigured)
{}

} // namespace Quillmarten
