/*
 * Runs the whole app-creation path of AppCreationService against a local backend process that
 * speaks the database's REST protocol and an S3-style form upload. The seed provides a catalog, an
 * identifier already claimed, an account that maps to a username, and the signature the bucket
 * expects. A bundle built on disk supplies the bundle identifier, the icon and a signed
 * executable. The first ensureCatalogApp call creates the record, its join and its meta entry and
 * uploads a PNG icon, and the test reads all of them back over REST with a token. A second call on
 * the same app finds the record and creates nothing.
 */
#include "AuthClientFixture.h"
#include "BundleBuilder.h"
#include "IcnsBuilder.h"
#include "LocalBackendProcess.h"
#include "MachOBuilder.h"
#include "SignatureBuilder.h"
#include "TaskResult.h"

#include "Backend/AppCreationService.h"
#include "Backend/LiveFirebaseDatabaseClient.h"
#include "Backend/S3IconUploader.h"
#include "Platform/RealtimeDatabase.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

using namespace Quillmarten;

namespace {

const QString email = QStringLiteral("jane@example.com");
const QString password = QStringLiteral("secret");
const QString signature = QStringLiteral("5e1f0c2d3b4a59687766554433221100ffeeddccbbaa99887766554433221100");

// A catalog whose highest identifier is 41, with 42 already claimed, and jane's account.
QJsonObject seed()
{
    // The highest catalog record has identifier and priority 41, and 42 is already claimed in the
    // join, so the test expects the new app to get 43.
    QJsonObject seed = json(R"({
        "database": {
            "v3": {"apps": {"other": {"name": "Other", "slug": "other", "unique_id": 41, ".priority": 41}}},
            "joins": {"uniqueIds_slugs": {"42": "claimed"}},
            "providers": {"uids": {"u1": "rec1"}},
            "users": {"rec1": {"username": "jane"}}
        }
    })")
                           .toObject();
    // Adds a sign-in account whose uid matches the providers entry, which ties the session to the
    // user record and its username.
    seed.insert(QStringLiteral("accounts"),
                QJsonArray{LocalBackendProcess::account(QStringLiteral("u1"), email, password)});
    // The local bucket is told to expect this signature in the upload form, the same value the
    // policy below sends.
    seed.insert(QStringLiteral("storage"),
                QJsonObject{{QStringLiteral("expectedFields"),
                             QJsonObject{{QStringLiteral("x-amz-signature"), signature}}}});
    return seed;
}

} // namespace

// The whole creation over the real protocols: the database's REST form, the bucket's form upload,
// a signed bundle with an icon file.
class TestAppCreationFlow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void createsThenFinds()
    {
        LocalBackendProcess backend({seed(), {}, 0});
        QVERIFY2(backend.isRunning(), qPrintable(backend.errorString()));
        AuthClientFixture fixture(backend);
        const auto auth = fixture.makeClient();
        // The service writes as this signed-in user.
        QVERIFY(AuthClientFixture::signIn(*auth, email, password));

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The bundle info names the icon without its extension while the resource is an .icns
        // file. The executable carries a signature whose authority supplies the developer name.
        const QString bundlePath =
            BundleBuilder(QStringLiteral("My App.app"))
                .info(QStringLiteral("CFBundleIdentifier"), QStringLiteral("com.example.myapp"))
                .info(QStringLiteral("CFBundleIconFile"), QStringLiteral("AppIcon"))
                .resource(QStringLiteral("AppIcon.icns"),
                          IcnsBuilder().image(IcnsBuilder::filled(1024, Qt::darkCyan)).build())
                .executable(QStringLiteral("My App"),
                            MachOBuilder(CpuType::arm64)
                                .codeSignature(SignatureBuilder::signedSuperBlob(QStringLiteral(
                                    "Developer ID Application: Example Tools Ltd (A1B2C3D4E5)")))
                                .build())
                .build(dir.path());
        InstalledApp app;
        app.id = QStringLiteral("com.example.myapp");
        app.name = QStringLiteral("My App");
        app.bundleId = QStringLiteral("com.example.myapp");
        app.path = QUrl::fromLocalFile(bundlePath);

        const QString bucket = backend.url(QStringLiteral("/icons/")).toString();
        // Its target is the local bucket URL and its signature is the one the seed expects.
        S3UploadPolicy policy{bucket,
                              QStringLiteral("eyJjb25kaXRpb25zIjpbXX0="),
                              QStringLiteral("AWS4-HMAC-SHA256"),
                              QStringLiteral("LOCALDEVACCESSKEY000/20250101/us-east-1/s3/aws4_request"),
                              QStringLiteral("20250101T000000Z"),
                              signature,
                              QStringLiteral("6f1c2d3e-4a5b-4c6d-8e7f-0a1b2c3d4e5f")};
        // After the uploader come the version written into created_via, the default developer and
        // icon readers, and a suffix function fixed so the icon's name is known.
        AppCreationService service(
            std::make_shared<LiveFirebaseDatabaseClient>(
                std::make_shared<RealtimeDatabase>(backend.baseUrl(), fixture.http, auth)),
            std::make_shared<S3IconUploader>(policy, QUrl(bucket), fixture.http), QStringLiteral("1.4"),
            AppCreationService::defaultDeveloperFor(), AppCreationService::defaultIconPNGFor(),
            [] { return QStringLiteral("0000beef"); });

        const auto created = runTask(service.ensureCatalogApp(app, QStringLiteral("jane")));
        QVERIFY2(created.succeeded(), qPrintable(created.errorMessage()));
        // The app is new, and its slug is derived from the name "My App".
        QVERIFY(created.value->wasCreated);
        QCOMPARE(created.value->slug, QStringLiteral("my-app"));

        // A fresh token for the REST reads, passed as the auth query parameter.
        const QString token = backend.signIn(email, password);
        // Appends the token with "?" or "&", depending on whether the path already carries a
        // query.
        const auto read = [&](const QString &pathAndQuery) {
            return backend
                .get(pathAndQuery + (pathAndQuery.contains(u'?') ? u'&' : u'?') + QStringLiteral("auth=") +
                     token)
                .json();
        };
        const QString iconURL = bucket + QStringLiteral("assets/icons/my-app-0000beef.png");
        const QJsonObject record = read(QStringLiteral("/v3/apps/my-app.json")).toObject();
        // The developer is the name from the signing authority, without the certificate prefix and
        // the bracketed team identifier.
        QCOMPARE(record.value(QStringLiteral("developer")).toString(), QStringLiteral("Example Tools Ltd"));
        QCOMPARE(record.value(QStringLiteral("unique_id")).toInteger(), 43);
        QCOMPARE(record.value(QStringLiteral("icon")).toString(), iconURL);
        QCOMPARE(read(QStringLiteral("/joins/uniqueIds_slugs/43.json")).toString(), QStringLiteral("my-app"));
        // created_via joins a fixed tag with the version passed to the service.
        QCOMPARE(read(QStringLiteral("/v3/apps_meta/my-app/created_via.json")).toString(),
                 QStringLiteral("vedivodeduze:1.4"));
        // The new record now has the highest priority, so the next creation counts on from it.
        const QJsonObject last =
            read(QStringLiteral("/v3/apps.json?orderBy=%22$priority%22&limitToLast=1")).toObject();
        QCOMPARE(last.keys(), QStringList{QStringLiteral("my-app")});

        // Fetched by its path alone, without a token.
        const auto icon = backend.get(QUrl(iconURL).path());
        QCOMPARE(icon.status, 200);
        const QImage image = QImage::fromData(icon.body, "PNG");
        // The 1024-pixel icon was scaled to 512 by 512, and its centre keeps the fill colour.
        QCOMPARE(image.size(), QSize(512, 512));
        QCOMPARE(image.pixelColor(256, 256), QColor(Qt::darkCyan));

        // The same app again: the existing record is found by its bundle identifier or slug.
        const auto found = runTask(service.ensureCatalogApp(app, QStringLiteral("jane")));
        QVERIFY2(found.succeeded(), qPrintable(found.errorMessage()));
        // Only the slug comes back; the second field is empty and wasCreated is false.
        QCOMPARE(*found.value, (CreatedApp{QStringLiteral("my-app"), std::nullopt, false}));
    }
};

// Builds the application object and runs the slots.
QTEST_MAIN(TestAppCreationFlow)
#include "tst_AppCreationFlow.moc"
