/*
 * Drives AppCreationService against a fake database, a recording icon uploader and
 * bundle-inspection lambdas, then checks the result, the paths read, the updates written and the
 * uploads made. makeService builds fresh fakes for each test and gives the service lambdas that
 * share one BundleFacts, so a test can change the developer, PNG or random digits after
 * construction and later read which bundle URLs were inspected and on which thread. runTask runs
 * each coroutine to its end. Creation tests expect reads of the slug record, then the catalog,
 * then identifier probes, and at most one update. Allocation rows build trees with
 * catalogWithLastId and withTakenIds and list the expected reads with probePaths.
 */
#include "CapturedLog.h"
#include "CatalogPrinters.h"
#include "FakeClock.h"
#include "FakeFirebaseDatabaseClient.h"
#include "LocalBackendProcess.h"
#include "TaskResult.h"

#include "Backend/AppCreationError.h"
#include "Backend/AppCreationService.h"
#include "Backend/DatabaseError.h"
#include "Backend/S3UploadError.h"

#include <QJsonArray>
#include <QMutex>
#include <QRegularExpression>
#include <QTest>
#include <QThread>

#include <limits>

using namespace Quillmarten;
using namespace Qt::StringLiterals;

namespace {

// Records what it is handed; answers with the public address of the key, or fails on command.
class FakeIconUploader : public IconUploading
{
public:
    // Each call's PNG bytes and key, in call order; tests check the count and the first entry.
    QList<std::pair<QByteArray, QString>> uploads;
    // Replaced per test by creationVariants with lambdas that throw, so a failing upload surfaces
    // from inside the coroutine.
    std::function<QString(const QString &key)> answer = [](const QString &key) -> QString {
        return QStringLiteral("https://icons.example/") + key;
    };

    QCoro::Task<QString> upload(QByteArray png, QString key) override
    {
        // Recorded before answer runs, so an upload that then throws still counts; this is why
        // failed-upload rows and the refused write expect one upload.
        uploads.append({png, key});
        co_return answer(key);
    }
};

// The functions the service calls for a bundle, with what they were called with and where.
struct BundleFacts
{
    // Returned by the developer lambda; nullopt stands for a bundle that names no developer, which
    // the tests expect to be written as "Unknown".
    std::optional<QString> developer = QStringLiteral("Example Tools Ltd");
    // Returned by the icon lambda; nullopt means the bundle has no icon, and then no upload is
    // expected.
    std::optional<QByteArray> png = QByteArrayLiteral("\x89PNG icon");
    // Returned by the random-hex lambda; it ends the icon key, as in
    // assets/icons/my-app-00ab12cd.png.
    QString randomHex = QStringLiteral("00ab12cd");

    // Guards the two lists and the flag, since the lambdas may be called off the main thread.
    QMutex mutex;
    QList<QUrl> developerURLs;
    QList<QUrl> iconURLs;
    // Once set it is never cleared, so a single call on the application's thread stays visible.
    bool ranOnMainThread = false;

    // Called by both inspection lambdas with the list that belongs to them.
    void record(QList<QUrl> &urls, const QUrl &url)
    {
        const QMutexLocker locker(&mutex);
        urls.append(url);
        // Or-ing keeps an earlier main-thread call visible even when later calls run on other
        // threads.
        ranOnMainThread =
            ranOnMainThread || QThread::currentThread() == QCoreApplication::instance()->thread();
    }
};

// Shared by myApp and the assertions on developerURLs and iconURLs.
const QUrl bundleURL = QUrl::fromLocalFile(QStringLiteral("/Applications/My App.app"));

// Builds the InstalledApp used by most tests; with no bundle identifier its id falls back to the
// bundle's local path, while bundleId stays nullopt.
InstalledApp myApp(std::optional<QString> bundleId = QStringLiteral("com.example.myapp"),
                   const QString &name = QStringLiteral("My App"))
{
    InstalledApp app;
    app.id = bundleId.value_or(bundleURL.toLocalFile());
    app.name = name;
    // Moved only after value_or has read it for the id.
    app.bundleId = std::move(bundleId);
    app.version = QStringLiteral("2.0");
    app.path = bundleURL;
    return app;
}

// A catalog with one record, "other", at priority 41; unique_id is stored only when defined, so an
// Undefined value gives a record without one. Allocation rows vary its type to see which values
// count as the last identifier.
QJsonObject catalogWithLastId(const QJsonValue &uniqueId)
{
    QJsonObject record{{QStringLiteral("name"), QStringLiteral("Other")}, {QStringLiteral(".priority"), 41}};
    if (!uniqueId.isUndefined())
        record.insert(QStringLiteral("unique_id"), uniqueId);
    return QJsonObject{{QStringLiteral("v3"), QJsonObject{{QStringLiteral("apps"),
                                                           QJsonObject{{QStringLiteral("other"), record}}}}}};
}

// The tree with the identifiers from..to (inclusive) owned by slugs.
QJsonObject withTakenIds(QJsonObject tree, qint64 from, qint64 to)
{
    QJsonObject owners;
    // Counting by offset keeps the loop from running on the identifier itself, which could not end
    // when to is the largest qint64.
    for (qint64 offset = 0; offset <= to - from; ++offset)
        owners.insert(QString::number(from + offset), QStringLiteral("app-%1").arg(from + offset));
    // Replaces any joins object already in the tree, so each tree carries one set of taken
    // identifiers.
    tree.insert(QStringLiteral("joins"), QJsonObject{{QStringLiteral("uniqueIds_slugs"), owners}});
    return tree;
}

// The probe reads expected for from..to in ascending order; probePaths(42, 44) gives
// joins/uniqueIds_slugs/42, /43 and /44.
QStringList probePaths(qint64 from, qint64 to)
{
    QStringList paths;
    for (qint64 offset = 0; offset <= to - from; ++offset)
        paths.append(QStringLiteral("joins/uniqueIds_slugs/") + QString::number(from + offset));
    return paths;
}

// The one update of creating "My App" as the first record of an empty catalog.
QJsonObject expectedCreation()
{
    // One multi-path update: the identifier's join entry, the record and its meta entry, with
    // identifier 1 reused as unique_id, .priority and disqus_identifier.
    QJsonObject update = json(R"({
            "joins/uniqueIds_slugs/1": "my-app",
            "v3/apps/my-app": {
                "name": "My App", "developer": "Example Tools Ltd", "slug": "my-app", "unique_id": 1,
                "platforms": ["osx"], "bundle_id_osx": ["com.example.myapp"], "macos_architecture": 64,
                ".priority": 1
            },
            "v3/apps_meta/my-app": {
                "created_at": "2025-03-07T14:05:09Z", "created_by": "jane.doe", "revision_number": 0,
                "disqus_identifier": 1, "created_via": "vedivodeduze:1.4", "description": ""
            }
        })")
                             .toObject();
    // Kept out of the text above: the code generator takes "//" in it for a comment.
    QJsonObject record = update.value(QStringLiteral("v3/apps/my-app")).toObject();
    // The key joins the slug with BundleFacts' randomHex, and the address is what the fake
    // uploader answers by default for that key.
    record.insert(QStringLiteral("icon"),
                  QStringLiteral("https://icons.example/assets/icons/my-app-00ab12cd.png"));
    update.insert(QStringLiteral("v3/apps/my-app"), record);
    return update;
}

// The record with the higher priority has the key that sorts first.
QJsonObject catalogOrderedByPriority()
{
    // "aaa" sorts first by key and has priority 90; the allocation row expects 91, so the last
    // record is chosen by .priority, not by key order.
    return json(R"({"v3": {"apps": {
            "aaa": {"unique_id": 90, ".priority": 90},
            "zzz": {"unique_id": 12, ".priority": 12}
        }}})")
        .toObject();
}

// Picks which answer creationVariants installs on the fake uploader; each outcome other than
// stored throws a different error.
enum class UploadOutcome
{
    stored,
    rejected,
    transportFailure,
    // The settings file lacks part of the upload policy.
    notSetUp,
};

} // namespace

// QTest data columns need the type registered as a metatype.
Q_DECLARE_METATYPE(UploadOutcome)

class TestAppCreationService : public QObject
{
    Q_OBJECT

    std::shared_ptr<FakeFirebaseDatabaseClient> m_database;
    std::shared_ptr<FakeIconUploader> m_uploader;
    std::shared_ptr<BundleFacts> m_facts;
    // Declared last so it is destroyed first, before the fakes whose shared pointers it was given.
    std::unique_ptr<AppCreationService> m_service;

    // Replaces every fake and the service, so each test starts with no reads, updates or uploads;
    // tree seeds the fake database.
    void makeService(QJsonObject tree = {})
    {
        m_database = std::make_shared<FakeFirebaseDatabaseClient>(std::move(tree));
        m_uploader = std::make_shared<FakeIconUploader>();
        m_facts = std::make_shared<BundleFacts>();
        // The lambdas hold their own shared pointer, so BundleFacts outlives m_facts being
        // replaced and stays valid for as long as the callbacks do.
        const auto facts = m_facts;
        m_service = std::make_unique<AppCreationService>(
            m_database, m_uploader, QStringLiteral("1.4"),
            [facts](const QUrl &url) {
                facts->record(facts->developerURLs, url);
                return facts->developer;
            },
            [facts](const QUrl &url) {
                facts->record(facts->iconURLs, url);
                return facts->png;
            },
            [facts] { return facts->randomHex; }, std::make_shared<FakeClock>());
    }

    // The catalog record the one update of a creation wrote.
    QJsonObject writtenRecord() const
    {
        // value(0) gives an empty object when nothing was written, so this returns an empty record
        // instead of failing.
        return m_database->updates.value(0).value(QStringLiteral("v3/apps/my-app")).toObject();
    }

private Q_SLOTS:
    // Inputs refused before any read: no bundle identifier, and names from which no slug can be
    // made.
    void refusals_data()
    {
        QTest::addColumn<InstalledApp>("app");
        QTest::addColumn<AppCreationError>("expected");

        QTest::newRow("no bundle identifier")
            << myApp(std::nullopt) << AppCreationError(AppCreationError::Kind::missingBundleId);
        QTest::newRow("name in another script")
            << myApp(QStringLiteral("jp.example.app"), QStringLiteral("日本語アプリ"))
            << AppCreationError(AppCreationError::Kind::unusableName);
        QTest::newRow("name of punctuation only")
            << myApp(QStringLiteral("com.example.bang"), QStringLiteral("!?."))
            << AppCreationError(AppCreationError::Kind::unusableName);
    }

    void refusals()
    {
        QFETCH(InstalledApp, app);
        QFETCH(AppCreationError, expected);
        makeService();

        // The user name is irrelevant here; the refusal comes from the app alone.
        const auto result = runTask(m_service->ensureCatalogApp(app, QStringLiteral("jane")));
        QCOMPARE(result.errorAs<AppCreationError>(), expected);
        // A refusal happens before any lookup, write or bundle inspection, so every recorder stays
        // empty.
        QCOMPARE(m_database->readPaths, QStringList());
        QCOMPARE(m_database->updates.size(), 0);
        QCOMPARE(m_facts->developerURLs.size() + m_facts->iconURLs.size(), 0);
    }

    void unusableNameMessage()
    {
        QCOMPARE(AppCreationError(AppCreationError::Kind::unusableName).message(),
                 QStringLiteral("This app's name can't be used for a catalog entry."));
    }

    // Whatever is stored at v3/apps/my-app, even a plain string, counts as the app already
    // existing.
    void existingRecord_data()
    {
        QTest::addColumn<QJsonValue>("stored");
        QTest::addColumn<QString>("name");

        QTest::newRow("the app's own record")
            << json(R"({"name": "My App", "bundle_id_osx": ["com.example.myapp"]})")
            << QStringLiteral("My App");
        // Names are not compared: an app whose name gives the same slug reports on that record.
        QTest::newRow("another app under the same slug")
            << json(R"({"name": "MY APP", "bundle_id_osx": ["com.other.app"]})") << QStringLiteral("my app!");
        QTest::newRow("a plain value") << json(R"("placeholder")") << QStringLiteral("My App");
    }

    // An existing slug ends the call after one read: no write, no bundle inspection, and a
    // CreatedApp with no catalog record and wasCreated false.
    void existingRecord()
    {
        QFETCH(QJsonValue, stored);
        QFETCH(QString, name);
        makeService(QJsonObject{
            {QStringLiteral("v3"),
             QJsonObject{{QStringLiteral("apps"), QJsonObject{{QStringLiteral("my-app"), stored}}}}}});

        const auto result = runTask(m_service->ensureCatalogApp(
            myApp(QStringLiteral("com.example.myapp"), name), QStringLiteral("jane")));
        QVERIFY2(result.succeeded(), qPrintable(result.errorMessage()));
        // The slug is reported whatever the stored record's name or bundle identifiers.
        QCOMPARE(*result.value, (CreatedApp{QStringLiteral("my-app"), std::nullopt, false}));
        QCOMPARE(m_database->readPaths, QStringList{QStringLiteral("v3/apps/my-app")});
        QCOMPARE(m_database->updates.size(), 0);
        QCOMPARE(m_facts->developerURLs.size() + m_facts->iconURLs.size(), 0);
    }

    void createsTheRecord()
    {
        makeService();
        const auto result = runTask(m_service->ensureCatalogApp(myApp(), QStringLiteral("jane.doe")));
        QVERIFY2(result.succeeded(), qPrintable(result.errorMessage()));

        CatalogApp expected;
        expected.slug = QStringLiteral("my-app");
        expected.name = QStringLiteral("My App");
        expected.developer = QStringLiteral("Example Tools Ltd");
        expected.platforms = QStringList{QStringLiteral("osx")};
        expected.bundleIdOsx = QStringList{QStringLiteral("com.example.myapp")};
        expected.macosArchitecture = 64;
        QCOMPARE(*result.value, (CreatedApp{QStringLiteral("my-app"), expected, true}));

        QCOMPARE(m_database->updates.size(), 1);
        const QJsonObject expectedUpdate = expectedCreation();
        QCOMPARE(m_database->updates.first(), expectedUpdate);
        // The slug record, then the whole catalog for the last identifier, then a single probe,
        // since 1 is free in an empty tree.
        QCOMPARE(m_database->readPaths,
                 (QStringList{QStringLiteral("v3/apps/my-app"), QStringLiteral("v3/apps"),
                              QStringLiteral("joins/uniqueIds_slugs/1")}));

        QCOMPARE(m_uploader->uploads.size(), 1);
        QCOMPARE(m_uploader->uploads.first(),
                 std::make_pair(*m_facts->png, QStringLiteral("assets/icons/my-app-00ab12cd.png")));
        QCOMPARE(m_facts->developerURLs, QList<QUrl>{bundleURL});
        QCOMPARE(m_facts->iconURLs, QList<QUrl>{bundleURL});
        // Reading the signature and drawing the icon leave the main thread alone.
        QVERIFY(!m_facts->ranOnMainThread);
    }

    void creationVariants_data()
    {
        // QVariant columns let a null stand for nullopt; the test turns each back into an
        // optional.
        QTest::addColumn<QVariant>("developer"); // null: the bundle names none
        QTest::addColumn<QVariant>("png");       // null: no icon
        QTest::addColumn<UploadOutcome>("upload");
        QTest::addColumn<QString>("bundleId");
        QTest::addColumn<QString>("expectedDeveloper");
        QTest::addColumn<bool>("expectIcon");
        QTest::addColumn<QStringList>("warnings");

        const QVariant developer(QStringLiteral("Example Tools Ltd"));
        const QVariant png(QByteArrayLiteral("\x89PNG"));
        const QString bundleId = QStringLiteral("com.example.myapp");
        QTest::newRow("unsigned app") << QVariant() << png << UploadOutcome::stored << bundleId
                                      << QStringLiteral("Unknown") << true << QStringList();
        QTest::newRow("no icon") << developer << QVariant() << UploadOutcome::stored << bundleId
                                 << QStringLiteral("Example Tools Ltd") << false << QStringList();
        QTest::newRow("upload refused") << developer << png << UploadOutcome::rejected << bundleId
                                        << QStringLiteral("Example Tools Ltd") << false << QStringList();
        QTest::newRow("upload without connection")
            << developer << png << UploadOutcome::transportFailure << bundleId
            << QStringLiteral("Example Tools Ltd") << false << QStringList();
        // Start-up goes on without the upload policy; the application is still added, without
        // its icon, and the log names what the settings lack.
        QTest::newRow("upload without its settings")
            << developer << png << UploadOutcome::notSetUp << bundleId << QStringLiteral("Example Tools Ltd")
            << false
            << QStringList{
                   u"The icon upload settings lack uploadPolicy.policy, uploadPolicy.xAmzSignature."_s};
        // An empty identifier is present, not missing, so the app is created and bundle_id_osx
        // holds one empty string.
        QTest::newRow("empty bundle identifier counts as one")
            << developer << png << UploadOutcome::stored << QString(QLatin1String(""))
            << QStringLiteral("Example Tools Ltd") << true << QStringList();
    }

    void creationVariants()
    {
        QFETCH(QVariant, developer);
        QFETCH(QVariant, png);
        QFETCH(UploadOutcome, upload);
        QFETCH(QString, bundleId);
        QFETCH(QString, expectedDeveloper);
        QFETCH(bool, expectIcon);
        QFETCH(QStringList, warnings);

        makeService();
        // Set after makeService; the lambdas see the change because they share m_facts.
        m_facts->developer = developer.isNull() ? std::nullopt : std::optional(developer.toString());
        m_facts->png = png.isNull() ? std::nullopt : std::optional(png.toByteArray());
        if (upload == UploadOutcome::rejected)
            m_uploader->answer = [](const QString &) -> QString {
                throw S3UploadError(S3UploadError::Kind::rejected);
            };
        if (upload == UploadOutcome::transportFailure)
            m_uploader->answer = [](const QString &) -> QString {
                throw NetworkError(QStringLiteral("network.unreachable"), QStringLiteral("Offline."));
            };
        if (upload == UploadOutcome::notSetUp)
            m_uploader->answer = [](const QString &) -> QString {
                throw S3UploadError(QStringList{u"uploadPolicy.policy"_s, u"uploadPolicy.xAmzSignature"_s});
            };

        // Collects messages of this logging category during the call; only the row without upload
        // settings expects any.
        CapturedLog log("quillmarten.app");
        const auto result = runTask(m_service->ensureCatalogApp(myApp(bundleId), QStringLiteral("jane")));
        QCOMPARE(log.messages, warnings);
        QVERIFY2(result.succeeded(), qPrintable(result.errorMessage()));
        QVERIFY(result.value->wasCreated);
        QCOMPARE(result.value->catalogApp->developer, std::optional(expectedDeveloper));
        QCOMPARE(result.value->catalogApp->bundleIdOsx, std::optional(QStringList{bundleId}));

        const QJsonObject record = writtenRecord();
        QCOMPARE(record.value(QStringLiteral("developer")).toString(), expectedDeveloper);
        QCOMPARE(record.value(QStringLiteral("bundle_id_osx")), QJsonValue(QJsonArray{bundleId}));
        QCOMPARE(record.contains(QStringLiteral("icon")), expectIcon);
        // Eight keys without an icon: name, developer, slug, unique_id, platforms, bundle_id_osx,
        // macos_architecture and .priority; icon makes nine.
        QCOMPARE(record.size(), expectIcon ? 9 : 8);
        // An upload is tried whenever there is a PNG, even when it then fails.
        QCOMPARE(m_uploader->uploads.size(), png.isNull() ? 0 : 1);
    }

    void creationOutlivesTheService()
    {
        // The window that asked may close, and the service with it, while the creation waits.
        makeService();
        // Held reads stop the coroutine at its first read, so the service can be destroyed while
        // the creation is midway.
        m_database->holdReads = true;
        QCoro::Task<CreatedApp> creation = m_service->ensureCatalogApp(myApp(), QStringLiteral("jane.doe"));
        // Confirms the task has started and is parked on the slug lookup before the service goes.
        QCOMPARE(m_database->heldReadCount(), 1);
        m_service.reset();
        m_database->releaseReads();

        // The resumed task must still produce the same single update as an uninterrupted creation.
        const auto result = runTask(std::move(creation));
        QVERIFY2(result.succeeded(), qPrintable(result.errorMessage()));
        QVERIFY(result.value->wasCreated);
        QCOMPARE(m_database->updates, QList<QJsonObject>{expectedCreation()});
    }

    void allocation_data()
    {
        QTest::addColumn<QJsonObject>("tree");
        // 0 also means the call must fail with uniqueIdAllocationFailed.
        QTest::addColumn<qint64>("expected"); // 0: no identifier is free
        QTest::addColumn<QStringList>("probes");

        const QJsonObject at41 = catalogWithLastId(41);
        QTest::newRow("empty catalog") << QJsonObject() << qint64(1) << probePaths(1, 1);
        // The first candidate is the last identifier plus one: 41 + 1 = 42, probed and found free.
        QTest::newRow("next after the last") << at41 << qint64(42) << probePaths(42, 42);
        // 42 to 60 taken means 20 probes, ending at the free 61; the next row shows that 20
        // candidates is the limit.
        QTest::newRow("61 is the last free one")
            << withTakenIds(at41, 42, 60) << qint64(61) << probePaths(42, 61);
        // All 20 candidates from 42 to 61 are taken, so allocation fails without probing 62.
        QTest::newRow("42 to 61 all taken") << withTakenIds(at41, 42, 61) << qint64(0) << probePaths(42, 61);
        // Probing stops at the first free identifier, so later taken ones are never read.
        QTest::newRow("taken further on does not matter")
            << withTakenIds(at41, 43, 50) << qint64(42) << probePaths(42, 42);
        // A last identifier given as text, a fraction or nothing at all is treated as absent, so
        // counting starts at 1.
        QTest::newRow("identifier as text")
            << catalogWithLastId(QStringLiteral("41")) << qint64(1) << probePaths(1, 1);
        QTest::newRow("no identifier")
            << catalogWithLastId(QJsonValue(QJsonValue::Undefined)) << qint64(1) << probePaths(1, 1);
        QTest::newRow("fractional identifier") << catalogWithLastId(41.5) << qint64(1) << probePaths(1, 1);
        // Negative identifiers are accepted: -5 + 1 gives -4.
        QTest::newRow("negative identifier") << catalogWithLastId(-5) << qint64(-4) << probePaths(-4, -4);
        // Counting on past the largest identifier would overflow.
        QTest::newRow("largest identifier")
            << catalogWithLastId(std::numeric_limits<qint64>::max()) << qint64(0) << QStringList();
        constexpr qint64 nearEnd = std::numeric_limits<qint64>::max() - 2;
        // Only two candidates remain below the maximum; both taken means failure, with no probe
        // past the maximum.
        QTest::newRow("two left, both taken")
            << withTakenIds(catalogWithLastId(nearEnd), nearEnd + 1, nearEnd + 2) << qint64(0)
            << probePaths(nearEnd + 1, nearEnd + 2);

        // The record with the highest priority is the last, wherever its key sorts.
        const QJsonObject byPriority = catalogOrderedByPriority();
        QTest::newRow("highest priority wins over key order")
            << byPriority << qint64(91) << probePaths(91, 91);
    }

    // Every run reads v3/apps first, then exactly the expected probes in order.
    void allocation()
    {
        QFETCH(QJsonObject, tree);
        QFETCH(qint64, expected);
        QFETCH(QStringList, probes);
        makeService(tree);

        const auto result = runTask(m_service->allocateUniqueId());
        if (expected == 0)
            QCOMPARE(result.errorAs<AppCreationError>(),
                     AppCreationError(AppCreationError::Kind::uniqueIdAllocationFailed));
        else
            QCOMPARE(result.value, std::optional(expected));
        QCOMPARE(m_database->readPaths, QStringList{QStringLiteral("v3/apps")} + probes);
    }

    // Allocation fails before the icon step, so nothing is uploaded or written.
    void noFreeIdentifierWritesNothing()
    {
        makeService(withTakenIds(catalogWithLastId(41), 42, 61));
        const auto result = runTask(m_service->ensureCatalogApp(myApp(), QStringLiteral("jane")));
        QCOMPARE(result.errorAs<AppCreationError>(),
                 AppCreationError(AppCreationError::Kind::uniqueIdAllocationFailed));
        QCOMPARE(m_database->updates.size(), 0);
        QCOMPARE(m_uploader->uploads.size(), 0);
    }

    void databaseErrors_data()
    {
        QTest::addColumn<bool>("readFails");
        QTest::addColumn<int>("uploads"); // by the time of the failure

        QTest::newRow("lookup refused") << true << 0;
        // The icon was stored already; it stays in the bucket, unreferenced.
        QTest::newRow("write refused") << false << 1;
    }

    void databaseErrors()
    {
        QFETCH(bool, readFails);
        QFETCH(int, uploads);
        makeService();
        const DatabaseError refusal(QStringLiteral("database.permissionDenied"),
                                    QStringLiteral("Permission denied"), 401);
        if (readFails)
            m_database->readFailure = refusal;
        else
            m_database->updateFailure = refusal;

        const auto result = runTask(m_service->ensureCatalogApp(myApp(), QStringLiteral("jane")));
        const auto error = result.errorAs<DatabaseError>();
        QVERIFY(error);
        QCOMPARE(error->code(), refusal.code());
        QCOMPARE(error->message(), refusal.message());
        // Neither failure leaves a record at the slug.
        QCOMPARE(m_database->valueAt(QStringLiteral("v3/apps/my-app")), std::nullopt);
        QCOMPARE(m_uploader->uploads.size(), uploads);
    }

    void iconKeyDigits_data()
    {
        QTest::addColumn<quint32>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0u << QStringLiteral("00000000");
        QTest::newRow("leading zeros") << 0xab12cdu << QStringLiteral("00ab12cd");
        QTest::newRow("largest") << 0xffffffffu << QStringLiteral("ffffffff");
    }

    void iconKeyDigits()
    {
        QFETCH(quint32, value);
        QFETCH(QString, text);
        // hexText pads to eight lowercase digits: 0xab12cd gives 00ab12cd.
        QCOMPARE(AppCreationService::hexText(value), text);
        static const QRegularExpression eightDigits(QStringLiteral("^[0-9a-f]{8}$"));
        // defaultRandomHex returns a generator; one call's output must have the same eight-digit
        // form.
        QVERIFY(eightDigits.match(AppCreationService::defaultRandomHex()()).hasMatch());
    }
};

QTEST_GUILESS_MAIN(TestAppCreationService)
#include "tst_AppCreationService.moc"
