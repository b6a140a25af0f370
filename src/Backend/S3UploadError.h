#pragma once

#include "Platform/Error.h"

#include <QStringList>

namespace Quillmarten {

// The icon upload could not take place or the storage service refused it.
class S3UploadError : public Error
{
public:
    enum class Kind
    {
        notConfigured, // settings missing, the endpoint is no address or the policy is empty
        rejected,      // the storage service answered, but not with success
    };

    explicit S3UploadError(Kind kind);
    // notConfigured, naming the settings the deployment lacks ("uploadPolicy.policy"), never
    // their values.
    explicit S3UploadError(const QStringList &missingSettings);

    Kind kind() const noexcept { return m_kind; }

    bool operator==(const S3UploadError &other) const noexcept { return m_kind == other.m_kind; }

private:
    Kind m_kind;
};

} // namespace Quillmarten
