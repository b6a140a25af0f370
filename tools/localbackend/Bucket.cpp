/*
 * Emulates a storage service's browser-form POST upload for one bucket, and serves the stored
 * objects back. upload records the raw request first. It then splits the multipart body, checks
 * where the file sits, which fields are present and the values the policy demands, and stores the
 * file under its key with an ETag and Location in the reply. object looks a key up again. Every
 * refusal is built by storageError as the service's XML error body. The last-upload state is
 * overwritten by each upload call before any check, and it stays until forgetLastUpload clears it.
 */
#include "localbackend/Bucket.h"

#include "localbackend/FormData.h"

#include <QCryptographicHash>
#include <QUrl>

namespace Quillmarten::LocalBackend {

namespace {

QByteArray xmlEscaped(const QString &text)
{
    // toHtmlEscaped escapes <, >, & and ", so a code, message, key or bucket name cannot break the
    // XML around it.
    return text.toHtmlEscaped().toUtf8();
}

// The error body of the storage service.
HttpReply storageError(int status, const QString &code, const QString &message)
{
    // Status, content type and body, with no extra headers; upload builds and edits replies in the
    // same field order.
    return {status,
            QByteArrayLiteral("application/xml"),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Error><Code>" + xmlEscaped(code) +
                "</Code><Message>" + xmlEscaped(message) + "</Message><RequestId>local</RequestId></Error>",
            {}};
}

// The form fields the signed upload policy is made for, besides the file.
const QStringList &requiredFields()
{
    // A function-local static, built once on first use; the names keep their usual case and are
    // lowercased where they are looked up.
    static const QStringList fields{
        QStringLiteral("key"),
        QStringLiteral("acl"),
        QStringLiteral("Content-Type"),
        QStringLiteral("policy"),
        QStringLiteral("x-amz-algorithm"),
        QStringLiteral("x-amz-credential"),
        QStringLiteral("x-amz-date"),
        QStringLiteral("x-amz-signature"),
        QStringLiteral("x-amz-meta-uuid"),
    };
    return fields;
}

} // namespace

// After this, hasLastUpload reads false until the next upload call.
void Bucket::forgetLastUpload()
{
    m_lastUploadBody.clear();
    m_lastUploadContentType.clear();
    m_hasLastUpload = false;
}

HttpReply Bucket::upload(const QByteArray &contentType, const QByteArray &body, const QString &publicBase)
{
    // Recorded before any parsing, so malformed and refused posts can still be inspected
    // afterwards.
    m_lastUploadBody = body;
    m_lastUploadContentType = contentType;
    m_hasLastUpload = true;

    // The boundary comes from the request's Content-Type; an empty optional from parseMultipart
    // yields 400 MalformedPOSTRequest.
    const auto parts = parseMultipart(body, multipartBoundary(contentType));
    if (!parts)
        return storageError(
            400, QStringLiteral("MalformedPOSTRequest"),
            QStringLiteral("The body of your POST request is not well-formed multipart/form-data."));

    qsizetype fileIndex = -1;
    // Stops at the first part named "file" in any letter case; parts after it are not searched.
    for (qsizetype i = 0; i < parts->size() && fileIndex < 0; ++i) {
        if (parts->at(i).name.compare(QLatin1String("file"), Qt::CaseInsensitive) == 0)
            fileIndex = i;
    }
    if (fileIndex < 0)
        return storageError(400, QStringLiteral("InvalidArgument"),
                            QStringLiteral("POST requires exactly one file upload per request."));
    // With parts key, policy and file, fileIndex is 2 and size - 1 is 2, so the check passes; any
    // field after the file gives 400.
    if (fileIndex != parts->size() - 1)
        return storageError(400, QStringLiteral("InvalidArgument"),
                            QStringLiteral("The file must be the last field of the form."));

    // Field names are not case-sensitive.
    QHash<QString, QString> fields;
    // Only the parts before the file become fields; when a name repeats, insert keeps the later
    // value.
    for (qsizetype i = 0; i < fileIndex; ++i)
        fields.insert(parts->at(i).name.toLower(), QString::fromUtf8(parts->at(i).data));

    // The first missing required name is reported; present but empty values pass here, and only
    // key is checked for emptiness next.
    for (const QString &name : requiredFields()) {
        if (!fields.contains(name.toLower()))
            return storageError(
                400, QStringLiteral("InvalidArgument"),
                QStringLiteral("Bucket POST must contain a field named '") + name +
                    QStringLiteral("'.  If it is specified, please check the order of the fields."));
    }
    const QString key = fields.value(QStringLiteral("key"));
    if (key.isEmpty())
        return storageError(400, QStringLiteral("InvalidArgument"),
                            QStringLiteral("User key must have a length greater than 0."));
    // Each expected value must match exactly, with the field name looked up lowercased; a missing
    // field reads as an empty QString.
    for (auto it = m_expectedFields.cbegin(); it != m_expectedFields.cend(); ++it) {
        if (fields.value(it.key().toLower()) != it.value())
            return storageError(
                403, QStringLiteral("AccessDenied"),
                QStringLiteral("Invalid according to Policy: Policy Condition failed: [\"eq\", \"$") +
                    it.key() + QStringLiteral("\", \"") + it.value() + QStringLiteral("\"]"));
    }

    const QByteArray &data = parts->at(fileIndex).data;
    // Replaces any earlier object under the same key; its content type is the form's Content-Type
    // field, not the request's own.
    m_objects.insert(key, {data, fields.value(QStringLiteral("content-type")).toUtf8()});

    // The ETag is the hex MD5 digest of the file bytes, wrapped in double quotes.
    const QByteArray etag = '"' + QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex() + '"';
    // Everything in the key but '/' is percent-encoded, so "a b/c" is appended to publicBase as
    // "a%20b/c".
    const QByteArray location = publicBase.toUtf8() + QUrl::toPercentEncoding(key, "/");
    // "200" gives an empty 200 and "201" an XML PostResponse; any other value, or none, keeps 204
    // with no body. ETag and Location go out in all three.
    const QString successStatus = fields.value(QStringLiteral("success_action_status"));
    HttpReply reply{204, {}, {}, {{"ETag", etag}, {"Location", location}}};
    if (successStatus == QLatin1String("200")) {
        reply.status = 200;
    } else if (successStatus == QLatin1String("201")) {
        reply.status = 201;
        reply.contentType = QByteArrayLiteral("application/xml");
        reply.body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PostResponse><Location>" +
                     xmlEscaped(QString::fromUtf8(location)) + "</Location><Bucket>" + xmlEscaped(m_name) +
                     "</Bucket><Key>" + xmlEscaped(key) + "</Key><ETag>" +
                     xmlEscaped(QString::fromLatin1(etag)) + "</ETag></PostResponse>";
    }
    return reply;
}

HttpReply Bucket::object(const QString &key) const
{
    // An unknown key gives 404 NoSuchKey; an object stored without a content type is served as
    // binary/octet-stream.
    const auto it = m_objects.constFind(key);
    if (it == m_objects.constEnd())
        return storageError(404, QStringLiteral("NoSuchKey"),
                            QStringLiteral("The specified key does not exist."));
    return {200,
            it->contentType.isEmpty() ? QByteArrayLiteral("binary/octet-stream") : it->contentType,
            it->data,
            {}};
}

} // namespace Quillmarten::LocalBackend
