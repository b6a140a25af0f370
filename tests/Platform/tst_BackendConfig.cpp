/*
 * Tests how BackendConfig loads and parses the backend JSON file in the build tree named by
 * QUILLMARTEN_BINARY_DIR. Most rows start from the shipped file read as a QJsonObject. They apply
 * one Edit closure to it, serialise it back and hand the bytes to BackendConfig::parse, so each
 * row changes a single key. Gaps in the upload policy are expected to be listed in
 * uploadPolicy.missing rather than thrown. Other malformed input must throw BackendConfigError
 * with code backendConfig.malformed, naming the file and the bad key but none of the shipped
 * secrets. A missing file has its own code, and installShared keeps only the first configuration
 * installed.
 */
#include "Platform/BackendConfig.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace Quillmarten;
using namespace Qt::StringLiterals;

namespace {

// If QUILLMARTEN_BINARY_DIR is unset, qEnvironmentVariable returns an empty string and this
// becomes the absolute path /share/quillmarten/backend.json.
QString buildTreeConfigPath()
{
    return qEnvironmentVariable("QUILLMARTEN_BINARY_DIR") + QStringLiteral("/share/quillmarten/backend.json");
}

// Returns an empty object when the file cannot be opened, and QJsonDocument::object() is empty too
// when the bytes are not a JSON object, so edits then start from nothing instead of failing here.
QJsonObject defaultObject()
{
    QFile file(buildTreeConfigPath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

using Edit = std::function<void(QJsonObject &)>;

// Each Edit captures its key and value by copy, so the closure can sit in a test data row and run
// later; insert replaces a key that is already present.
Edit setRoot(const QString &key, const QJsonValue &value)
{
    return [key, value](QJsonObject &root) { root.insert(key, value); };
}

Edit removeRoot(const QString &key)
{
    return [key](QJsonObject &root) { root.remove(key); };
}

// QJsonObject::value returns a copy, so the policy is taken out, changed and written back; if
// uploadPolicy is absent or not an object, toObject yields an empty object and the write-back
// creates it.
Edit removePolicyField(const QString &key)
{
    return [key](QJsonObject &root) {
        QJsonObject policy = root.value(QStringLiteral("uploadPolicy")).toObject();
        policy.remove(key);
        root.insert(QStringLiteral("uploadPolicy"), policy);
    };
}

// Same copy, change and write-back pattern as removePolicyField, inserting or replacing one field
// of uploadPolicy.
Edit setPolicyField(const QString &key, const QJsonValue &value)
{
    return [key, value](QJsonObject &root) {
        QJsonObject policy = root.value(QStringLiteral("uploadPolicy")).toObject();
        policy.insert(key, value);
        root.insert(QStringLiteral("uploadPolicy"), policy);
    };
}

} // namespace

// Registers Edit so that QTest::addColumn<Edit> and QFETCH can carry the closures through data
// rows.
Q_DECLARE_METATYPE(Edit)

class BackendConfigTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Checks the build-tree copy against fixed field lengths, then parses the source-tree copy and
    // requires both to compare equal, so the installed file cannot drift from the repository's.
    void buildTreeHoldsTheRepositoryDefault()
    {
        const BackendConfig config = BackendConfig::load(buildTreeConfigPath());
        QCOMPARE(config.databaseURL, QUrl(QStringLiteral("http://127.0.0.1:8765")));
        QCOMPARE(config.uploadPolicy.xAmzSignature.size(), 64);
        QCOMPARE(config.uploadPolicy.xAmzCredential.size(), 55);
        QCOMPARE(config.uploadPolicy.xAmzMetaUUID.size(), 36);
        QVERIFY(config.uploadPolicy.bucketEndpoint.endsWith(u'/'));
        QVERIFY(!config.apiKey.isEmpty());
        QVERIFY(!config.supportEmail.isEmpty());

        QFile source(qEnvironmentVariable("QUILLMARTEN_SOURCE_DIR") +
                     QStringLiteral("/share/quillmarten/backend.json"));
        QVERIFY(source.open(QIODevice::ReadOnly));
        QCOMPARE(BackendConfig::parse(source.readAll(), source.fileName()), config);
    }

    void policyValuesAreNotJudgedAtStartUp()
    {
        // An unusable upload policy only disables icon uploads later; it must not stop the program.
        QJsonObject root = defaultObject();
        QJsonObject policy = root.value(QStringLiteral("uploadPolicy")).toObject();
        // Both fields are set to empty strings rather than removed; parse must accept them and
        // keep them empty instead of rejecting the file.
        policy.insert(QStringLiteral("bucketEndpoint"), QString());
        policy.insert(QStringLiteral("policy"), QString());
        root.insert(QStringLiteral("uploadPolicy"), policy);
        const BackendConfig config =
            BackendConfig::parse(QJsonDocument(root).toJson(), QStringLiteral("x.json"));
        QVERIFY(config.uploadPolicy.bucketEndpoint.isEmpty());
        QVERIFY(config.uploadPolicy.policy.isEmpty());
    }

    // The upload policy is provisioned on its own; without it the program still starts, and the
    // settings name what is missing for the icon upload, which then fails.
    void startsWithoutTheUploadPolicy_data()
    {
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<QStringList>("missing");

        // Every policy field name prefixed with uploadPolicy., in the order parse is expected to
        // report them, since QCOMPARE on QStringList is order-sensitive.
        const QStringList all{u"uploadPolicy.bucketEndpoint"_s, u"uploadPolicy.policy"_s,
                              u"uploadPolicy.xAmzAlgorithm"_s,  u"uploadPolicy.xAmzCredential"_s,
                              u"uploadPolicy.xAmzDate"_s,       u"uploadPolicy.xAmzSignature"_s,
                              u"uploadPolicy.xAmzMetaUUID"_s};
        QTest::newRow("no upload policy") << removeRoot(u"uploadPolicy"_s) << all;
        // A null value and an empty object for uploadPolicy are both expected to behave like an
        // absent one, reporting every field.
        QTest::newRow("a null upload policy") << setRoot(u"uploadPolicy"_s, QJsonValue()) << all;
        QTest::newRow("an empty upload policy") << setRoot(u"uploadPolicy"_s, QJsonObject()) << all;
        QTest::newRow("no signature")
            << removePolicyField(u"xAmzSignature"_s) << QStringList{u"uploadPolicy.xAmzSignature"_s};
        // A present key holding null still counts as missing, and only that one field is reported.
        QTest::newRow("a null endpoint") << setPolicyField(u"bucketEndpoint"_s, QJsonValue())
                                         << QStringList{u"uploadPolicy.bucketEndpoint"_s};
    }

    void startsWithoutTheUploadPolicy()
    {
        QFETCH(Edit, edit);
        QFETCH(QStringList, missing);

        const BackendConfig shipped = BackendConfig::load(buildTreeConfigPath());
        // The shipped file must report nothing missing, or the comparisons against it below would
        // prove nothing.
        QVERIFY(shipped.uploadPolicy.missing.isEmpty());
        QJsonObject root = defaultObject();
        edit(root);
        const BackendConfig config = BackendConfig::parse(QJsonDocument(root).toJson(), u"x.json"_s);
        QCOMPARE(config.uploadPolicy.missing, missing);
        // Fields not reported missing keep their shipped values; the endpoint is checked directly
        // here.
        if (!missing.contains(u"uploadPolicy.bucketEndpoint"_s))
            QCOMPARE(config.uploadPolicy.bucketEndpoint, shipped.uploadPolicy.bucketEndpoint);
        if (missing.contains(u"uploadPolicy.xAmzSignature"_s))
            QVERIFY(config.uploadPolicy.xAmzSignature.isEmpty());
        // Everything else is read as from the full file.
        BackendConfig rest = config;
        // Overwriting only uploadPolicy with the shipped one lets the whole-struct comparison show
        // that the edit changed nothing outside the policy.
        rest.uploadPolicy = shipped.uploadPolicy;
        QCOMPARE(rest, shipped);
    }

    void malformedFilesNameTheFileAndKeepSecrets_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expectedKey");

        // Each row's bytes are the shipped file with one edit applied, so the error can only come
        // from that key.
        const auto edited = [](const Edit &edit) {
            QJsonObject root = defaultObject();
            edit(root);
            return QJsonDocument(root).toJson();
        };

        // Rows that fail before any key is read leave expectedKey empty, and the message is then
        // checked only for the path.
        QTest::newRow("not JSON") << QByteArray("{\"databaseURL\": ") << QString();
        QTest::newRow("empty file") << QByteArray() << QString();
        QTest::newRow("array at the root") << QByteArray("[1, 2]") << QString();
        QTest::newRow("no database URL")
            << edited(removeRoot(QStringLiteral("databaseURL"))) << QStringLiteral("databaseURL");
        QTest::newRow("database URL without scheme")
            << edited(setRoot(QStringLiteral("databaseURL"), QStringLiteral("127.0.0.1:8765")))
            << QStringLiteral("databaseURL");
        QTest::newRow("website on ftp")
            << edited(setRoot(QStringLiteral("websiteURL"), QStringLiteral("ftp://x.org")))
            << QStringLiteral("websiteURL");
        QTest::newRow("lookup address empty")
            << edited(setRoot(QStringLiteral("appStoreLookupURL"), QString()))
            << QStringLiteral("appStoreLookupURL");
        QTest::newRow("API key a number")
            << edited(setRoot(QStringLiteral("apiKey"), 42)) << QStringLiteral("apiKey");
        QTest::newRow("API key blank")
            << edited(setRoot(QStringLiteral("apiKey"), QStringLiteral("  "))) << QStringLiteral("apiKey");
        QTest::newRow("support address missing")
            << edited(removeRoot(QStringLiteral("supportEmail"))) << QStringLiteral("supportEmail");
        QTest::newRow("upload policy a text")
            << edited(setRoot(QStringLiteral("uploadPolicy"), QStringLiteral("x")))
            << QStringLiteral("uploadPolicy");
        QTest::newRow("signature a number")
            << edited(setPolicyField(QStringLiteral("xAmzSignature"), 7)) << QStringLiteral("xAmzSignature");
        QTest::newRow("token address missing")
            << edited(removeRoot(QStringLiteral("authTokenURL"))) << QStringLiteral("authTokenURL");
        // Icon addresses are this base followed by the object key.
        QTest::newRow("icon base without its final slash")
            << edited(setRoot(QStringLiteral("iconBaseURL"), QStringLiteral("http://127.0.0.1:8765/icons")))
            << QStringLiteral("iconBaseURL");
        QTest::newRow("update feed not an address")
            << edited(setRoot(QStringLiteral("updateFeedURL"), QStringLiteral("http://")))
            << QStringLiteral("updateFeedURL");
    }

    void malformedFilesNameTheFileAndKeepSecrets()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expectedKey);

        // The bytes go to a real file because load is the entry under test, and the error must
        // name that exact path.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("backend.json"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();

        // The shipped secrets are loaded first so the message can be checked not to contain them.
        const BackendConfig shipped = BackendConfig::load(buildTreeConfigPath());
        try {
            BackendConfig::load(path);
            // Reached only if load returned normally.
            QFAIL("a malformed file was accepted");
        } catch (const BackendConfigError &error) {
            QCOMPARE(error.code(), QStringLiteral("backendConfig.malformed"));
            QCOMPARE(error.path(), path);
            QVERIFY2(error.message().contains(path), qPrintable(error.message()));
            if (!expectedKey.isEmpty())
                QVERIFY2(error.message().contains(expectedKey), qPrintable(error.message()));
            QVERIFY(!error.message().contains(shipped.apiKey));
            QVERIFY(!error.message().contains(shipped.uploadPolicy.xAmzSignature));
        }
    }

    void missingFileIsItsOwnError()
    {
        QTemporaryDir dir;
        // The subfolders under the temporary directory are never created, so nothing exists at
        // this path.
        const QString path = dir.filePath(QStringLiteral("share/quillmarten/backend.json"));
        try {
            BackendConfig::load(path);
            QFAIL("a missing file was accepted");
        } catch (const BackendConfigError &error) {
            QCOMPARE(error.code(), QStringLiteral("backendConfig.missing"));
            QVERIFY(error.message().contains(path));
        }
    }

    // installShared sets process-wide state: the first install is expected to succeed, a second is
    // refused, and shared() keeps the first one's values.
    void sharedSettingsAreInstalledOnce()
    {
        BackendConfig first = BackendConfig::load(buildTreeConfigPath());
        first.supportEmail = QStringLiteral("first@example.org");
        BackendConfig second = first;
        second.supportEmail = QStringLiteral("second@example.org");

        QVERIFY(BackendConfig::installShared(first));
        QVERIFY(!BackendConfig::installShared(second));
        QCOMPARE(BackendConfig::shared().supportEmail, QStringLiteral("first@example.org"));
    }
};

// Runs the tests under a QCoreApplication with no GUI.
QTEST_GUILESS_MAIN(BackendConfigTest)
#include "tst_BackendConfig.moc"
