/*
 * Builds a multipart/form-data body from a presigned upload policy, posts it to the bucket
 * endpoint and returns the object's public address. upload() checks the policy before sending
 * anything. formBody() then writes every signed field in a fixed order, followed by the PNG. The
 * HTTP client accepts any status, so upload() decides for itself what counts as success.
 */
#include "Backend/S3IconUploader.h"

#include "Backend/S3UploadError.h"
#include "Platform/WebAddress.h"

#include <QUuid>

#include <utility>

namespace Quillmarten {

namespace {

const QByteArray crlf = QByteArrayLiteral("\r\n");

// Each part is the delimiter line, a disposition header, a blank line and the value, ending in
// CRLF.
void appendField(QByteArray &body, const QByteArray &delimiter, const QString &name, const QString &value)
{
    body += delimiter + crlf;
    body += "Content-Disposition: form-data; name=\"" + name.toUtf8() + '"' + crlf + crlf;
    body += value.toUtf8() + crlf;
}

// The storage service reads the form in order and wants the file after every field.
QByteArray formBody(const S3UploadPolicy &policy, const QByteArray &boundary, const QString &key,
                    const QByteArray &png)
{
    const QByteArray delimiter = "--" + boundary;
    const std::pair<QString, QString> fields[] = {
        {QStringLiteral("key"), key},
        {QStringLiteral("acl"), QStringLiteral("public-read")},
        {QStringLiteral("Content-Type"), QStringLiteral("image/png")},
        {QStringLiteral("policy"), policy.policy},
        {QStringLiteral("x-amz-algorithm"), policy.xAmzAlgorithm},
        {QStringLiteral("x-amz-credential"), policy.xAmzCredential},
        {QStringLiteral("x-amz-date"), policy.xAmzDate},
        {QStringLiteral("x-amz-signature"), policy.xAmzSignature},
        {QStringLiteral("x-amz-meta-uuid"), policy.xAmzMetaUUID},
    };

    QByteArray body;
    // Reserves the PNG's size plus room for the headers and fields, so appending seldom has to
    // reallocate.
    body.reserve(png.size() + 2048);
    for (const auto &[name, value] : fields)
        appendField(body, delimiter, name, value);
    body += delimiter + crlf;
    body += "Content-Disposition: form-data; name=\"file\"; filename=\"icon.png\"" + crlf;
    body += "Content-Type: image/png" + crlf + crlf;
    body += png;
    // The final delimiter carries a trailing "--", which marks the end of the form.
    body += crlf + delimiter + "--" + crlf;
    return body;
}

} // namespace

S3IconUploader::S3IconUploader(S3UploadPolicy policy, QUrl publicBaseURL, std::shared_ptr<HttpClient> session)
    : m_policy(std::move(policy))
    , m_publicBase(publicBaseURL.toString(QUrl::FullyEncoded))
    , m_session(std::move(session))
{}

QCoro::Task<QString> S3IconUploader::upload(QByteArray png, QString key)
{
    // A form without one of the signed fields would only be refused by the storage service.
    if (!m_policy.missing.isEmpty())
        throw S3UploadError(m_policy.missing);
    const std::optional<QUrl> endpoint = webAddress(m_policy.bucketEndpoint);
    if (!endpoint)
        throw S3UploadError(S3UploadError::Kind::notConfigured);
    if (m_policy.policy.isEmpty())
        throw S3UploadError(S3UploadError::Kind::notConfigured);

    // A fresh boundary for every upload.
    const QByteArray boundary =
        "Boundary-" + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toLatin1();

    HttpRequest request;
    request.method = QByteArrayLiteral("POST");
    request.url = *endpoint;
    request.headers = {{QByteArrayLiteral("Content-Type"), "multipart/form-data; boundary=" + boundary}};
    request.body = formBody(m_policy, boundary, key, png);
    request.timeout = requestTimeout;

    // With any status accepted, a non-2xx answer comes back as a response and becomes rejected
    // here; transport failures still throw from send().
    const HttpResponse response = co_await m_session->send(std::move(request), /*acceptAnyStatus=*/true);
    if (!response.isSuccess())
        throw S3UploadError(S3UploadError::Kind::rejected);
    // Plain concatenation, so the base must end in "/": a base of ".../icons/" and a key of
    // "a.png" give ".../icons/a.png".
    co_return m_publicBase + key;
}

} // namespace Quillmarten
