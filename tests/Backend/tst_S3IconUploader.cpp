/*
 * Exercises the icon uploader two ways: against a local backend process that checks and stores
 * posted forms, and against a FakeHttpClient that records requests and answers with chosen
 * statuses or exceptions. Each test builds an S3IconUploader from an upload policy, a public base
 * URL and an HTTP client, then runs upload() to completion with runTask. The tests then check the
 * multipart body byte for byte, the URL handed back, and the error kind for refusals, transport
 * failures and incomplete settings. The backend tests depend on init() starting a fresh process
 * seeded with the policy's field values before each test, and on cleanup() stopping it afterwards.
 */
#include "FakeHttpClient.h"
#include "LocalBackendProcess.h"
#include "TaskResult.h"

#include "Backend/S3IconUploader.h"
#include "Backend/S3UploadError.h"

#include <QRegularExpression>
#include <QTest>

// Lets S3UploadPolicy serve as a data column in settings_data and be read back with QFETCH.
Q_DECLARE_METATYPE(Quillmarten::S3UploadPolicy)

using namespace Quillmarten;
using namespace std::chrono_literals;

namespace {

// Storage key for every upload here; it appears verbatim in expectedBody, in the backend path the
// stored object is fetched from, and as the suffix of each returned address.
const QString iconKey = QStringLiteral("assets/icons/some-app-0a1b2c3d.png");

// Bytes a careless multipart writer or reader would trip over.
const QByteArray pngBytes = QByteArray("\x89PNG\r\n\x1a\n\0\r\n--Boundary-\r\n\r\n--\xff", 30);

// Only the endpoint varies between tests. The other six values are fixed, and init() seeds the
// backend with them while expectedBody spells them out literally, so changing one here means
// changing all three places.
S3UploadPolicy samplePolicy(const QString &endpoint)
{
    return {endpoint,
            QStringLiteral("eyJleHBpcmF0aW9uIjoiMjA5OS0xMi0zMVQyMzo1OTo1OS4wMDBaIn0="),
            QStringLiteral("AWS4-HMAC-SHA256"),
            QStringLiteral("AKIAEXAMPLEKEY000000/20250101/us-east-1/s3/aws4_request"),
            QStringLiteral("20250101T000000Z"),
            QStringLiteral("3b1c9f0e8d7a6b5c4d3e2f1a0b9c8d7e6f5a4b3c2d1e0f9a8b7c6d5e4f3a2b1c"),
            QStringLiteral("6f1c2d3e-4a5b-4c6d-8e7f-0a1b2c3d4e5f")};
}

// The form exactly as the storage service must receive it, for the policy above.
QByteArray expectedBody(const QByteArray &boundary)
{
    // Written with bare LF line ends and a {B} placeholder for the boundary; the loop below turns
    // both into wire form. The test demands this exact field order, with key first and the file
    // part last, carrying filename icon.png and its own image/png Content-Type.
    QByteArray head = R"(--{B}
Content-Disposition: form-data; name="key"

assets/icons/some-app-0a1b2c3d.png
--{B}
Content-Disposition: form-data; name="acl"

public-read
--{B}
Content-Disposition: form-data; name="Content-Type"

image/png
--{B}
Content-Disposition: form-data; name="policy"

eyJleHBpcmF0aW9uIjoiMjA5OS0xMi0zMVQyMzo1OTo1OS4wMDBaIn0=
--{B}
Content-Disposition: form-data; name="x-amz-algorithm"

AWS4-HMAC-SHA256
--{B}
Content-Disposition: form-data; name="x-amz-credential"

AKIAEXAMPLEKEY000000/20250101/us-east-1/s3/aws4_request
--{B}
Content-Disposition: form-data; name="x-amz-date"

20250101T000000Z
--{B}
Content-Disposition: form-data; name="x-amz-signature"

3b1c9f0e8d7a6b5c4d3e2f1a0b9c8d7e6f5a4b3c2d1e0f9a8b7c6d5e4f3a2b1c
--{B}
Content-Disposition: form-data; name="x-amz-meta-uuid"

6f1c2d3e-4a5b-4c6d-8e7f-0a1b2c3d4e5f
--{B}
Content-Disposition: form-data; name="file"; filename="icon.png"
Content-Type: image/png

)";
    // The CRLF this becomes ends the file's bytes, and the trailing "--" marks the closing
    // delimiter.
    QByteArray tail = "\n--{B}--\n";
    // Only head and tail are rewritten, and pngBytes is appended afterwards. That leaves the
    // payload's own CR, LF and "--Boundary-" bytes untouched, which is the point of those bytes.
    for (QByteArray *part : {&head, &tail})
        part->replace("\n", "\r\n").replace("{B}", boundary);
    // Worked size: the placeholder is replaced wherever it occurs, so with a 45-byte boundary each
    // delimiter line is 47 bytes before its CRLF.
    return head + pngBytes + tail;
}

// The boundary must be "Boundary-" followed by an upper-case UUID, 9 + 36 = 45 characters, which
// is why uploadsTheSignedForm checks a size of 45. The anchors reject any extra parameter on the
// header.
const QRegularExpression contentTypePattern(
    QStringLiteral("^multipart/form-data; "
                   "boundary=(Boundary-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12})$"));

// Yields an empty array when the header does not match, which the callers turn into a failed check
// or a body mismatch instead of a crash.
QByteArray boundaryOf(const QByteArray &contentType)
{
    return contentTypePattern.match(QString::fromLatin1(contentType)).captured(1).toLatin1();
}

} // namespace

// m_backend is set only between init() and cleanup(), so each test function sees an empty backend
// with no earlier uploads or stored objects.
class TestS3IconUploader : public QObject
{
    Q_OBJECT

    std::unique_ptr<LocalBackendProcess> m_backend;

    // Used both as the policy endpoint and as the public base, so an accepted upload must return
    // exactly bucketURL() + iconKey.
    QString bucketURL() const { return m_backend->url(QStringLiteral("/icons/")).toString(); }

private Q_SLOTS:
    // QtTest calls this before every test function. The seed tells the backend which value each
    // signed field must carry; the endpoint is left empty because the seed never uses it.
    void init()
    {
        // The backend demands every signed field, as the real policy does.
        const S3UploadPolicy policy = samplePolicy({});
        QJsonObject seed{
            {QStringLiteral("storage"),
             QJsonObject{{QStringLiteral("expectedFields"),
                          QJsonObject{{QStringLiteral("acl"), QStringLiteral("public-read")},
                                      {QStringLiteral("Content-Type"), QStringLiteral("image/png")},
                                      {QStringLiteral("policy"), policy.policy},
                                      {QStringLiteral("x-amz-algorithm"), policy.xAmzAlgorithm},
                                      {QStringLiteral("x-amz-credential"), policy.xAmzCredential},
                                      {QStringLiteral("x-amz-date"), policy.xAmzDate},
                                      {QStringLiteral("x-amz-signature"), policy.xAmzSignature},
                                      {QStringLiteral("x-amz-meta-uuid"), policy.xAmzMetaUUID}}}}}};
        // Replaces any previous process, so no state carries over from the previous test function.
        m_backend = std::make_unique<LocalBackendProcess>(LocalBackendProcess::Options{seed, {}, 0});
        QVERIFY2(m_backend->isRunning(), qPrintable(m_backend->errorString()));
    }

    // Stopping the process here is what lets refusedPolicyIsRejected expect a 404 for a key
    // another test already uploaded.
    void cleanup() { m_backend.reset(); }

    // Goes through the real NetworkHttpClient, so the form crosses an actual socket to the local
    // backend.
    void uploadsTheSignedForm()
    {
        S3IconUploader uploader(samplePolicy(bucketURL()), QUrl(bucketURL()),
                                std::make_shared<NetworkHttpClient>());
        const auto result = runTask(uploader.upload(pngBytes, iconKey));
        QVERIFY2(result.succeeded(), qPrintable(result.errorMessage()));
        QCOMPARE(*result.value, bucketURL() + iconKey);

        // The backend's record of the last upload, with the raw request body and the request's
        // Content-Type echoed back in X-Upload-Content-Type.
        const auto last = m_backend->get(QStringLiteral("/_test/last-upload"));
        QCOMPARE(last.status, 200);
        const QByteArray contentType = last.header("X-Upload-Content-Type");
        const QByteArray boundary = boundaryOf(contentType);
        QVERIFY2(!boundary.isEmpty(), contentType.constData());
        QCOMPARE(boundary.size(), 45);
        // The boundary is read back from the header first, because the uploader generates a new
        // one for each upload.
        QCOMPARE(last.body, expectedBody(boundary));

        // The stored object must hold the file part's bytes alone, served with the Content-Type
        // taken from the form.
        const auto stored = m_backend->get(QStringLiteral("/icons/") + iconKey);
        QCOMPARE(stored.status, 200);
        QCOMPARE(stored.body, pngBytes);
        QCOMPARE(stored.header("Content-Type"), QByteArray("image/png"));
    }

    // Three uploads with one uploader must use three different boundaries. A boundary that fails
    // to match collapses to an empty entry, and a repeated one collapses into an existing entry,
    // either of which makes the set smaller than 3.
    void everyUploadHasItsOwnBoundary()
    {
        S3IconUploader uploader(samplePolicy(bucketURL()), QUrl(bucketURL()),
                                std::make_shared<NetworkHttpClient>());
        QSet<QByteArray> boundaries;
        for (int i = 0; i < 3; ++i) {
            QVERIFY(runTask(uploader.upload(pngBytes, iconKey)).succeeded());
            boundaries.insert(boundaryOf(
                m_backend->get(QStringLiteral("/_test/last-upload")).header("X-Upload-Content-Type")));
        }
        QCOMPARE(boundaries.size(), 3);
    }

    // A signature of 64 zeros differs from the one seeded in init(), so the backend refuses the
    // form. The uploader must report rejected, and nothing may be stored under the key.
    void refusedPolicyIsRejected()
    {
        S3UploadPolicy policy = samplePolicy(bucketURL());
        policy.xAmzSignature = QString(64, u'0');
        S3IconUploader uploader(policy, QUrl(bucketURL()), std::make_shared<NetworkHttpClient>());
        const auto result = runTask(uploader.upload(pngBytes, iconKey));
        QCOMPARE(result.errorAs<S3UploadError>(), S3UploadError(S3UploadError::Kind::rejected));
        QCOMPARE(m_backend->get(QStringLiteral("/icons/") + iconKey).status, 404);
    }

    // Acceptance is the inclusive range 200 to 299. The rows pin both edges from inside (200, 299)
    // and outside (199, 300).
    void answers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("accepted");

        for (int status : {200, 201, 204, 299})
            QTest::addRow("%d", status) << status << true;
        for (int status : {199, 300, 400, 403, 500})
            QTest::addRow("%d", status) << status << false;
    }

    void answers()
    {
        QFETCH(int, status);
        QFETCH(bool, accepted);

        auto http = std::make_shared<FakeHttpClient>();
        // Every answer carries the same XML body; on a 2xx status the uploader must ignore it and
        // report success.
        http->handler = [status](const HttpRequest &) {
            return HttpResponse{status, {}, QByteArrayLiteral("<Error/>")};
        };
        // The address handed back comes from the public base, whatever the endpoint.
        S3IconUploader uploader(samplePolicy(QStringLiteral("https://uploads.example/bucket/")),
                                QUrl(QStringLiteral("https://cdn.example/bucket/")), http);
        const auto result = runTask(uploader.upload(pngBytes, iconKey));

        // Exactly one request is made even for 500, so the uploader never retries.
        QCOMPARE(http->requests.size(), 1);
        const HttpRequest &request = http->requests.first();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.url, QUrl(QStringLiteral("https://uploads.example/bucket/")));
        QCOMPARE(request.timeout, std::optional<std::chrono::milliseconds>(60s));
        // headers.value(0) returns a default pair when the list is empty. The body comparison then
        // fails instead of crashing, and the header count is checked on the next lines.
        QCOMPARE(request.body, expectedBody(boundaryOf(request.headers.value(0).second)));
        QCOMPARE(request.headers.size(), 1);
        QCOMPARE(request.headers.first().first, QByteArray("Content-Type"));

        // Compared as an optional, so a failed upload shows up as a nullopt mismatch and never as
        // a dereference of an empty value.
        if (accepted)
            QCOMPARE(result.value,
                     std::optional<QString>(QStringLiteral("https://cdn.example/bucket/") + iconKey));
        else
            QCOMPARE(result.errorAs<S3UploadError>(), S3UploadError(S3UploadError::Kind::rejected));
    }

    // An exception thrown by the HTTP client reaches the caller with its own code. It is never
    // turned into an S3UploadError.
    void transportFailurePassesThrough()
    {
        auto http = std::make_shared<FakeHttpClient>();
        http->handler = [](const HttpRequest &) -> HttpResponse {
            throw NetworkError(QStringLiteral("network.timeout"), QStringLiteral("Too slow."));
        };
        S3IconUploader uploader(samplePolicy(QStringLiteral("https://uploads.example/bucket/")),
                                QUrl(QStringLiteral("https://cdn.example/bucket/")), http);
        const auto result = runTask(uploader.upload(pngBytes, iconKey));
        QCOMPARE(result.errorAs<S3UploadError>(), std::nullopt);
        QCOMPARE(result.errorCode(), QStringLiteral("network.timeout"));
    }

    // Every refused row must fail before anything is sent. An unusable endpoint (empty,
    // unparsable, hostless or non-https) or an empty policy gives the generic message. A non-empty
    // `missing` list gives a message naming its keys in order, joined by ", " and ended with a
    // full stop.
    void settings_data()
    {
        QTest::addColumn<S3UploadPolicy>("policy");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<QString>("message"); // of the refusal

        const QString notSetUp = QStringLiteral("Icon uploads aren't set up for this copy of the program.");
        const S3UploadPolicy good = samplePolicy(QStringLiteral("https://uploads.example/bucket/"));
        const auto withEndpoint = [&good](const QString &endpoint) {
            S3UploadPolicy policy = good;
            policy.bucketEndpoint = endpoint;
            return policy;
        };
        QTest::newRow("empty endpoint") << withEndpoint({}) << false << notSetUp;
        QTest::newRow("endpoint not an address")
            << withEndpoint(QStringLiteral("not an address")) << false << notSetUp;
        QTest::newRow("endpoint without a host")
            << withEndpoint(QStringLiteral("https:///bucket/")) << false << notSetUp;
        QTest::newRow("endpoint of another scheme")
            << withEndpoint(QStringLiteral("ftp://uploads.example/b/")) << false << notSetUp;
        S3UploadPolicy noPolicy = good;
        noPolicy.policy.clear();
        QTest::newRow("empty policy") << noPolicy << false << notSetUp;

        // What the settings file lacks is named, never the values it has.
        S3UploadPolicy withoutSignature = good;
        withoutSignature.xAmzSignature.clear();
        withoutSignature.missing = QStringList{QStringLiteral("uploadPolicy.xAmzSignature")};
        QTest::newRow("settings without the signature")
            << withoutSignature << false
            << QStringLiteral("The icon upload settings lack uploadPolicy.xAmzSignature.");
        // A default-constructed policy with all seven settings keys listed; the expected message
        // shows they are reported in list order.
        S3UploadPolicy withoutPolicy;
        for (const char *key : {"bucketEndpoint", "policy", "xAmzAlgorithm", "xAmzCredential", "xAmzDate",
                                "xAmzSignature", "xAmzMetaUUID"})
            withoutPolicy.missing.append(QStringLiteral("uploadPolicy.") + QLatin1String(key));
        QTest::newRow("settings without the upload policy")
            << withoutPolicy << false
            << QStringLiteral(
                   "The icon upload settings lack uploadPolicy.bucketEndpoint, uploadPolicy.policy, "
                   "uploadPolicy.xAmzAlgorithm, uploadPolicy.xAmzCredential, uploadPolicy.xAmzDate, "
                   "uploadPolicy.xAmzSignature, uploadPolicy.xAmzMetaUUID.");

        // Only the endpoint and the policy are checked; the service judges the rest.
        S3UploadPolicy blanks = good;
        blanks.xAmzAlgorithm.clear();
        blanks.xAmzCredential.clear();
        blanks.xAmzDate.clear();
        blanks.xAmzSignature.clear();
        blanks.xAmzMetaUUID.clear();
        // Blank signed fields still pass the local checks; the message column is empty because
        // there is no refusal.
        QTest::newRow("empty signed fields are sent") << blanks << true << QString();
    }

    void settings()
    {
        QFETCH(S3UploadPolicy, policy);
        QFETCH(bool, sent);
        QFETCH(QString, message);

        auto http = std::make_shared<FakeHttpClient>();
        S3IconUploader uploader(policy, QUrl(QStringLiteral("https://cdn.example/bucket/")), http);
        const auto result = runTask(uploader.upload(pngBytes, iconKey));
        // Refusals are decided before any request, so a refused row leaves the fake's request list
        // empty.
        QCOMPARE(http->requests.size(), sent ? 1 : 0);
        if (sent) {
            QVERIFY(result.succeeded());
            // An empty field is still sent as its own part. Its header's blank line is followed
            // directly by the CRLF that precedes the next delimiter.
            QVERIFY(http->requests.first().body.contains("name=\"x-amz-signature\"\r\n\r\n\r\n--"));
        } else {
            QCOMPARE(result.errorAs<S3UploadError>(), S3UploadError(S3UploadError::Kind::notConfigured));
            QCOMPARE(result.errorMessage(), message);
        }
    }
};

// Runs the tests under a QCoreApplication with an event loop and no GUI.
QTEST_GUILESS_MAIN(TestS3IconUploader)
#include "tst_S3IconUploader.moc"
