#include "Backend/S3UploadError.h"

namespace Quillmarten {

namespace {

QString codeOf(S3UploadError::Kind kind)
{
    switch (kind) {
    case S3UploadError::Kind::notConfigured:
        return QStringLiteral("s3Upload.notConfigured");
    case S3UploadError::Kind::rejected:
        break;
    }
    return QStringLiteral("s3Upload.rejected");
}

QString messageOf(S3UploadError::Kind kind)
{
    switch (kind) {
    case S3UploadError::Kind::notConfigured:
        return QStringLiteral("Icon uploads aren't set up for this copy of the program.");
    case S3UploadError::Kind::rejected:
        break;
    }
    return QStringLiteral("The storage service refused the icon upload.");
}

} // namespace

S3UploadError::S3UploadError(Kind kind)
    : Error(codeOf(kind), messageOf(kind))
    , m_kind(kind)
{}

} // namespace Quillmarten
