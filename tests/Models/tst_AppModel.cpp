/*
 * Qt Test cases for the model layer's value helpers. They cover architecture and framework raw
 * values and labels, the update decision made by UpdateInfo::availableVersion, turning bundle URLs
 * into path text, and how rows are identified. Each data-driven slot has a matching _data function
 * whose rows QTest feeds through QFETCH one at a time. The slots share no state; each row builds
 * its own values.
 */
#include "Models/AppArchitecture.h"
#include "Models/AppFramework.h"
#include "Models/AppRow.h"
#include "Models/InstalledApp.h"
#include "Models/UpdateInfo.h"

#include <QSet>
#include <QTest>

using namespace Quillmarten;
using namespace Qt::StringLiterals;

using OptionalText = std::optional<QString>;
// Registering these types lets them be QTest data columns and QFETCH targets; without it addColumn
// and QFETCH would not compile.
Q_DECLARE_METATYPE(OptionalText)
Q_DECLARE_METATYPE(Quillmarten::UpdateAvailability)

class TestAppModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void architectureRawValues_data();
    void architectureRawValues();
    void architectureLabels();
    void frameworkNames();
    void availableVersion_data();
    void availableVersion();
    void pathTexts_data();
    void pathTexts();
    void rowsAreIdentifiedByBundlePath();
};

void TestAppModel::architectureRawValues_data()
{
    QTest::addColumn<QString>("raw");
    QTest::addColumn<int>("expected"); // -1: no value

    // Each valid row expects the enum value cast to int, so the negative sentinel can never
    // collide with a real case.
    QTest::newRow("appleSilicon") << u"appleSilicon"_s << int(AppArchitecture::appleSilicon);
    QTest::newRow("intel") << u"intel"_s << int(AppArchitecture::intel);
    QTest::newRow("universal") << u"universal"_s << int(AppArchitecture::universal);
    QTest::newRow("unknown") << u"unknown"_s << int(AppArchitecture::unknown);
    // Parsing is exact: different case, the display label, empty text and trailing whitespace must
    // all give no value.
    QTest::newRow("capitalised") << u"Intel"_s << -1;
    QTest::newRow("label is not a raw value") << u"Apple Silicon"_s << -1;
    QTest::newRow("empty") << QString() << -1;
    QTest::newRow("trailing space") << u"intel "_s << -1;
}

void TestAppModel::architectureRawValues()
{
    QFETCH(QString, raw);
    QFETCH(int, expected);

    const std::optional<AppArchitecture> parsed = appArchitectureFromRawValue(raw);
    // A failing row stops here, because there is no value to round-trip.
    if (expected < 0) {
        QVERIFY(!parsed);
        return;
    }
    QVERIFY(parsed);
    QCOMPARE(int(*parsed), expected);
    // The raw text must come back unchanged, so appArchitectureFromRawValue and rawValue have to
    // stay inverses of each other.
    QCOMPARE(rawValue(*parsed), raw);
}

void TestAppModel::architectureLabels()
{
    // Labels are display text, not raw values; the intel label contains U+00B7, a middle dot, and
    // detailLabel gives a longer text for intel but matches label for universal.
    QCOMPARE(label(AppArchitecture::appleSilicon), u"Apple Silicon"_s);
    QCOMPARE(label(AppArchitecture::intel), u"Intel \u00B7 Rosetta 2"_s);
    QCOMPARE(label(AppArchitecture::universal), u"Universal"_s);
    QCOMPARE(label(AppArchitecture::unknown), u"Unknown"_s);
    QCOMPARE(detailLabel(AppArchitecture::intel), u"Intel, requires Rosetta 2"_s);
    QCOMPARE(detailLabel(AppArchitecture::universal), u"Universal"_s);
}

void TestAppModel::frameworkNames()
{
    // Both lists follow the order of allAppFrameworks position by position, so a new framework
    // needs an entry at the same index in each list.
    const QStringList raws = {u"appKit"_s, u"swiftUI"_s, u"electron"_s, u"catalyst"_s, u"qt"_s,
                              u"java"_s,   u"flutter"_s, u"tauri"_s,    u"dotNet"_s,   u"unknown"_s};
    const QStringList displays = {u"AppKit"_s, u"SwiftUI"_s, u"Electron"_s, u"Catalyst"_s, u"Qt"_s,
                                  u"Java"_s,   u"Flutter"_s, u"Tauri"_s,    u".NET"_s,     u"Unknown"_s};
    // This runs first, so indexing raws and displays by i below cannot go past their ends:
    // QCOMPARE returns from the test on failure.
    QCOMPARE(qsizetype(allAppFrameworks.size()), raws.size());
    // Collecting into a set catches an enumerator that appears twice in allAppFrameworks.
    QSet<AppFramework> seen;
    for (size_t i = 0; i < allAppFrameworks.size(); ++i) {
        const AppFramework framework = allAppFrameworks[i];
        QCOMPARE(rawValue(framework), raws[qsizetype(i)]);
        QCOMPARE(displayName(framework), displays[qsizetype(i)]);
        QCOMPARE(appFrameworkFromRawValue(raws[qsizetype(i)]), std::optional(framework));
        seen.insert(framework);
    }
    // The set being as large as the list means every entry in allAppFrameworks is distinct.
    QCOMPARE(seen.size(), raws.size());
    // Display names are not accepted as raw values, even where they differ only by case.
    QVERIFY(!appFrameworkFromRawValue(u"AppKit"_s));
    QVERIFY(!appFrameworkFromRawValue(u".NET"_s));
}

void TestAppModel::availableVersion_data()
{
    QTest::addColumn<OptionalText>("latestVersion");
    QTest::addColumn<OptionalText>("latestBuild");
    QTest::addColumn<OptionalText>("installedVersion");
    QTest::addColumn<OptionalText>("installedBuild");
    // current is the version passed to availableVersion at call time; it can differ from
    // installedVersion, which was recorded when the check ran.
    QTest::addColumn<OptionalText>("current");
    QTest::addColumn<UpdateAvailability>("expected");

    const OptionalText none;
    const auto text = [](const char16_t *s) { return OptionalText(QString::fromUtf16(s)); };
    const auto available = [](const char16_t *s) {
        return UpdateAvailability::available(QString::fromUtf16(s));
    };

    // When both builds are known they decide: 201 > 200 gives an update, and with no latestVersion
    // the build text is what is reported.
    QTest::newRow("builds decide, version missing")
        << none << text(u"201") << text(u"2.0") << text(u"200") << text(u"2.0") << available(u"201");
    // Same builds as the previous row, but now latestVersion exists, so it is reported instead of
    // the build.
    QTest::newRow("builds decide, version shown") << text(u"2.0.1") << text(u"201") << text(u"2.0")
                                                  << text(u"200") << text(u"2.0") << available(u"2.0.1");
    QTest::newRow("builds equal") << text(u"2.1") << text(u"200") << text(u"2.0") << text(u"200")
                                  << text(u"2.0") << UpdateAvailability::upToDate();
    QTest::newRow("installed build newer") << text(u"2.1") << text(u"199") << text(u"2.0") << text(u"200")
                                           << text(u"2.0") << UpdateAvailability::upToDate();
    // Equal builds of 100 mean up to date, even though latestVersion 9.0 is above 2.0.
    QTest::newRow("builds beat versions") << text(u"9.0") << text(u"100") << text(u"2.0") << text(u"100")
                                          << text(u"2.0") << UpdateAvailability::upToDate();
    // The builds say 300 > 190, but current 2.0 already equals latest 2.0, so the answer is up to
    // date; the next row keeps current 2.0 below 2.1 and stays available.
    QTest::newRow("updated since the check") << text(u"2.0") << text(u"300") << text(u"1.9") << text(u"190")
                                             << text(u"2.0") << UpdateAvailability::upToDate();
    QTest::newRow("updated since, still behind")
        << text(u"2.1") << text(u"300") << text(u"1.9") << text(u"190") << text(u"2.0") << available(u"2.1");
    // An installed version was recorded but current is missing, so the result is unknown instead
    // of falling back to the builds.
    QTest::newRow("current absent, installed present")
        << text(u"2.0") << text(u"201") << text(u"1.0") << text(u"200") << none
        << UpdateAvailability::unknown();
    // With neither current nor installedVersion present, the builds still decide.
    QTest::newRow("current and installed absent, builds decide")
        << none << text(u"201") << none << text(u"200") << none << available(u"201");
    QTest::newRow("no latest and no builds")
        << none << none << text(u"1.0") << none << text(u"1.0") << UpdateAvailability::unknown();
    // Only one side has a build, so versions are compared instead: 1.1 is newer than current 1.0.
    QTest::newRow("only installed build")
        << text(u"1.1") << none << text(u"1.0") << text(u"100") << text(u"1.0") << available(u"1.1");
    QTest::newRow("store result newer")
        << text(u"5.1") << none << text(u"5.0") << none << text(u"5.0") << available(u"5.1");
    // A trailing dot does not make "5.0." differ from "5.0".
    QTest::newRow("store result same")
        << text(u"5.0") << none << text(u"5.0") << none << text(u"5.0.") << UpdateAvailability::upToDate();
    QTest::newRow("installed newer than offered")
        << text(u"5.0") << none << text(u"5.0") << none << text(u"5.1") << UpdateAvailability::upToDate();
    // The pre-release 5.0b3 counts as older than 5.0.
    QTest::newRow("pre-release installed")
        << text(u"5.0") << none << none << none << text(u"5.0b3") << available(u"5.0");
}

void TestAppModel::availableVersion()
{
    QFETCH(OptionalText, latestVersion);
    QFETCH(OptionalText, latestBuild);
    QFETCH(OptionalText, installedVersion);
    QFETCH(OptionalText, installedBuild);
    QFETCH(OptionalText, current);
    QFETCH(UpdateAvailability, expected);

    // checkedAt holds the same value in every row, so only the five optional texts change the
    // outcome.
    UpdateInfo info;
    info.latestVersion = latestVersion;
    info.latestBuild = latestBuild;
    info.installedVersion = installedVersion;
    info.installedBuild = installedBuild;
    info.checkedAt = QDateTime::currentDateTimeUtc();
    const UpdateAvailability actual = info.availableVersion(current);
    // Kind and version are compared separately; an up-to-date or unknown result is expected to
    // carry the same version as the factory-built value.
    QCOMPARE(int(actual.kind), int(expected.kind));
    QCOMPARE(actual.version, expected.version);
}

void TestAppModel::pathTexts_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<QString>("expected");

    // bundlePathText returns a decoded local path. It drops a trailing slash, turns %20 into a
    // space and keeps non-ASCII characters.
    QTest::newRow("plain") << QUrl::fromLocalFile(u"/Applications/Safari.app"_s)
                           << u"/Applications/Safari.app"_s;
    QTest::newRow("trailing slash") << QUrl(u"file:///Applications/Mail.app/"_s)
                                    << u"/Applications/Mail.app"_s;
    QTest::newRow("percent-encoded") << QUrl(u"file:///Applications/My%20App.app/"_s)
                                     << u"/Applications/My App.app"_s;
    QTest::newRow("non-ASCII") << QUrl::fromLocalFile(u"/Users/zoë/Applications/Ünï.app"_s)
                               << u"/Users/zoë/Applications/Ünï.app"_s;
    // The lone root slash is kept, even though trailing slashes are otherwise removed.
    QTest::newRow("root stays") << QUrl(u"file:///"_s) << u"/"_s;
}

void TestAppModel::pathTexts()
{
    QFETCH(QUrl, url);
    QFETCH(QString, expected);
    QCOMPARE(bundlePathText(url), expected);
}

// Two copies of one application share the installed id but are two rows; an app without a
// bundle identifier is identified by its path in both places.
void TestAppModel::rowsAreIdentifiedByBundlePath()
{
    // The two URLs are written in different forms; only the second has no trailing slash.
    const QUrl first = QUrl(u"file:///Applications/Tool.app/"_s);
    const QUrl second = QUrl::fromLocalFile(u"/Users/me/Applications/Tool.app"_s);
    AppRow a;
    a.installed =
        InstalledApp{u"com.example.tool"_s,      u"Tool"_s,    u"com.example.tool"_s, u"1.0"_s,    first,
                     AppArchitecture::universal, std::nullopt, std::nullopt,          std::nullopt};
    // b is a copy of a with only its path changed, so any difference in id() comes from the path.
    AppRow b = a;
    b.installed.path = second;
    QCOMPARE(a.installed.id, b.installed.id);
    // AppRow::id is the bundle path text, with the trailing slash of first removed, not the shared
    // bundle id.
    QCOMPARE(a.id(), u"/Applications/Tool.app"_s);
    QCOMPARE(b.id(), u"/Users/me/Applications/Tool.app"_s);

    const QUrl bare = QUrl::fromLocalFile(u"/Applications/No Id.app"_s);
    AppRow c;
    // With no bundle identifier, installed.id is set to the path text itself, so the row id and
    // installed id agree.
    c.installed = InstalledApp{bundlePathText(bare),     u"No Id"_s,   std::nullopt, std::nullopt, bare,
                               AppArchitecture::unknown, std::nullopt, std::nullopt, std::nullopt};
    QCOMPARE(c.installed.id, u"/Applications/No Id.app"_s);
    QCOMPARE(c.id(), c.installed.id);
}

// QTEST_GUILESS_MAIN builds main around a QCoreApplication, so the tests need no GUI.
QTEST_GUILESS_MAIN(TestAppModel)
#include "tst_AppModel.moc"
