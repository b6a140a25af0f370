#pragma once

#include "Backend/IconUploading.h"
#include "Backend/S3UploadPolicy.h"
#include "Platform/HttpClient.h"

#include <QUrl>

#include <chrono>
#include <memory>

namespace Quillmarten {

// Uploads icons with the storage bucket's browser-form POST under a policy signed in advance,
// so the program holds no signing key. Lives on the main thread with the HTTP client.
class S3IconUploader : public IconUploading
{
public:
    static constexpr std::chrono::milliseconds requestTimeout{60'000};

    // `publicBaseURL` is where the bucket serves its objects (ending in "/"); the returned
    // address is always built from it, never from the policy's endpoint.
    S3IconUploader(S3UploadPolicy policy, QUrl publicBaseURL,
                   std::shared_ptr<HttpClient> session = HttpClient::shared());

    const S3UploadPolicy &policy() const { return m_policy; }

    // Throws S3UploadError::notConfigured before sending anything when the settings file lacks
    // any of the policy's texts (naming them), the endpoint is no http(s) address or the policy
    // is empty, S3UploadError::rejected on an answer outside 200 to 299, and the transport's
    // NetworkError unchanged. Neither logs nor retries.
    QCoro::Task<QString> upload(QByteArray png, QString key) override;

private:
    S3UploadPolicy m_policy;
    QString m_publicBase;
    std::shared_ptr<HttpClient> m_session;
};

} // namespace Quillmarten
