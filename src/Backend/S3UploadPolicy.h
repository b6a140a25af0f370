#pragma once

#include "Platform/BackendConfig.h"

namespace Quillmarten {

// The signed browser-form upload of the deployment settings: the bucket endpoint, the policy
// document and the fields signed with it. A secret in part; never logged or shown.
using S3UploadPolicy = BackendConfig::UploadPolicy;

} // namespace Quillmarten
