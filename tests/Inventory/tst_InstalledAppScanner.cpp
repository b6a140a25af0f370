/*
 * Tests the installed-app scanner on bundles built in temporary folders. makeInstalledApp is
 * checked for the name, identifiers, version, architecture and update channel it reads from one
 * bundle. scanInstalledApps is checked for how it walks a list of folder URLs: top level only,
 * links, unreadable entries, sort order and its log lines. Further tests cover the ScannedBundle
 * cache, which one scan fills and the next one passes back in. Kept readings are reused while file
 * identities hold and the change-time decision allows it, and the cache's JSON encoding is tested
 * too. init gives each test function a fresh log file, so a test only ever reads its own lines.
 */
#include "BundleBuilder.h"
#include "MachOBuilder.h"
#include "TestFiles.h"

#include "Inventory/InstalledAppScanner.h"
#include "Logging/RotatingLogFile.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Quillmarten;
using namespace Qt::StringLiterals;

using Format = BundleBuilder::PlistFormat;
using Width = MachOBuilder::Width;
using Order = MachOBuilder::ByteOrder;

// Registering these types lets them serve as QTest data columns.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(AppArchitecture)
Q_DECLARE_METATYPE(BundleBuilder)
Q_DECLARE_METATYPE(Format)
Q_DECLARE_METATYPE(UnreadableItem::Kind)
Q_DECLARE_METATYPE(std::optional<UpdateSource>)

namespace {

// Keys are converted from Latin-1, and a key given twice keeps its last value, because
// QVariantMap::insert replaces.
QVariantMap infoOf(std::initializer_list<std::pair<const char *, QVariant>> entries)
{
    QVariantMap map;
    for (const auto &[key, value] : entries)
        map.insert(QString::fromLatin1(key), value);
    return map;
}

// Each map entry becomes one Info.plist key, written in the chosen format.
BundleBuilder bundleWith(const QString &fileName, const QVariantMap &info, Format format = Format::Xml)
{
    BundleBuilder builder(fileName);
    builder.plistFormat(format);
    for (auto it = info.cbegin(); it != info.cend(); ++it)
        builder.info(it.key(), it.value());
    return builder;
}

// An app whose only Info.plist entry is its display name.
void buildNamed(const QString &folder, const QString &fileName, const QString &name)
{
    // A failed QVERIFY here returns only from this helper, so the calling test goes on. QTest
    // still records the failure.
    QVERIFY(!bundleWith(fileName, infoOf({{"CFBundleDisplayName", name}})).build(folder).isEmpty());
}

// The paths come out in the scan's own order, so comparing these lists checks the order as well.
QStringList pathsOf(const QList<InstalledApp> &apps)
{
    QStringList paths;
    for (const InstalledApp &app : apps)
        paths.append(bundlePathText(app.path));
    return paths;
}

// Builds a single-architecture Mach-O image. By default it is 64-bit and little-endian.
QByteArray thin(quint32 cpuType, Width width = Width::Bits64, Order order = Order::Little)
{
    return MachOBuilder(cpuType, width, order).build();
}

// Whatever the file system of the test's folder, one that proves every change of a file.
const ChangeTimeTrust::Decision setsChangeTimes = [](const QString &) { return true; };

// Writes `bytes` over the file's own, in place, and sets its times back to `identity`'s, as a copy
// that keeps times does.
void overwriteInPlace(const QString &path, const QByteArray &bytes, const FileIdentity &identity)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    // Opening in ReadWrite does not truncate, and the equal sizes keep the file's length as it
    // was, which is part of its identity.
    QCOMPARE(file.size(), bytes.size());
    QCOMPARE(file.write(bytes), bytes.size());
    file.close();
    // identity.modified is in nanoseconds and is split into seconds and the remainder. For
    // example, 5'000'000'007 becomes 5 s and 7 ns.
    const timespec modified{time_t(identity.modified / 1'000'000'000),
                            long(identity.modified % 1'000'000'000)};
    // Access and modification time are both set to the kept modification time. Flag 0 follows
    // links.
    const timespec times[2] = {modified, modified};
    QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

} // namespace

class InstalledAppScannerTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_logDir;
    // This is recreated for each test in init and shared with every logger the test hands out.
    std::shared_ptr<RotatingLogFile> m_log;

    // Every line this logger writes carries the "[scanner]" category, which the log checks match
    // on.
    AppLogger logger() const { return AppLogger(LogCategory::scanner, m_log); }

private Q_SLOTS:
    void init()
    {
        // A fresh UUID file name keeps one test's lines out of another's, because the log
        // directory lives as long as the test object.
        m_log = std::make_shared<RotatingLogFile>(m_logDir.filePath(QUuid::createUuid().toString()));
    }

    // Every row runs once with an XML Info.plist and once with a binary one, 16 rows in all.
    void factsFromTheInfoPlist_data()
    {
        QTest::addColumn<Format>("format");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QVariantMap>("info");
        QTest::addColumn<QString>("name");
        QTest::addColumn<std::optional<QString>>("bundleId");
        QTest::addColumn<std::optional<QString>>("version");

        const std::optional<QString> none;
        const auto text = [](const char *value) { return std::optional(QString::fromUtf8(value)); };
        // A list is a value of a non-text type for keys that expect text.
        const QVariantList list{QStringLiteral("a")};
        struct Row
        {
            const char *tag;
            QString fileName;
            QVariantMap info;
            QString name;
            std::optional<QString> bundleId;
            std::optional<QString> version;
        };
        // CFBundleDisplayName wins whenever it is text, even if empty or blank. A non-text value
        // falls back to CFBundleName, and after that to the file name without its last extension,
        // so "My Tool.app" gives "My Tool" and "Tool.v2.app" gives "Tool.v2". CFBundleVersion
        // alone gives no version, and non-text identifiers or versions are dropped.
        const QList<Row> rows{
            {"display name first", QStringLiteral("Tool.app"),
             infoOf({{"CFBundleDisplayName", QStringLiteral("Shown")},
                     {"CFBundleName", QStringLiteral("Short")},
                     {"CFBundleIdentifier", QStringLiteral("com.Example.Tool")},
                     {"CFBundleShortVersionString", QStringLiteral("2.1")},
                     {"CFBundleVersion", QStringLiteral("2100")}}),
             QStringLiteral("Shown"), text("com.Example.Tool"), text("2.1")},
            {"empty display name taken", QStringLiteral("Tool.app"),
             infoOf({{"CFBundleDisplayName", QString()}, {"CFBundleName", QStringLiteral("Short")}}),
             QString(), none, none},
            {"blank display name taken", QStringLiteral("Tool.app"),
             infoOf({{"CFBundleDisplayName", QStringLiteral("  ")}}), QStringLiteral("  "), none, none},
            {"display name of another type", QStringLiteral("Tool.app"),
             infoOf({{"CFBundleDisplayName", 7}, {"CFBundleName", QStringLiteral("Short")}}),
             QStringLiteral("Short"), none, none},
            {"bundle name of another type", QStringLiteral("My Tool.app"),
             infoOf({{"CFBundleDisplayName", true}, {"CFBundleName", list}}), QStringLiteral("My Tool"), none,
             none},
            {"only the last extension goes",
             QStringLiteral("Tool.v2.app"),
             {},
             QStringLiteral("Tool.v2"),
             none,
             none},
            {"build number alone is no version", QStringLiteral("Tool.app"),
             infoOf({{"CFBundleVersion", QStringLiteral("2100")}}), QStringLiteral("Tool"), none, none},
            {"version and identifier of other types", QStringLiteral("Tool.app"),
             infoOf({{"CFBundleShortVersionString", 3}, {"CFBundleIdentifier", list}}),
             QStringLiteral("Tool"), none, none},
        };
        for (const Format format : {Format::Xml, Format::Binary}) {
            for (const Row &row : rows) {
                QTest::addRow("%s, %s", row.tag, format == Format::Xml ? "XML" : "binary")
                    << format << row.fileName << row.info << row.name << row.bundleId << row.version;
            }
        }
    }

    // Reads one bundle straight through makeInstalledApp, without a scan.
    void factsFromTheInfoPlist()
    {
        QFETCH(Format, format);
        QFETCH(QString, fileName);
        QFETCH(QVariantMap, info);
        QFETCH(QString, name);
        QFETCH(std::optional<QString>, bundleId);
        QFETCH(std::optional<QString>, version);

        QTemporaryDir dir;
        const QString path = bundleWith(fileName, info, format).build(dir.path());
        QVERIFY(!path.isEmpty());
        const QUrl url = QUrl::fromLocalFile(path);
        const std::optional<InstalledApp> app = makeInstalledApp(url);
        QVERIFY(app.has_value());
        QCOMPARE(app->name, name);
        QCOMPARE(app->bundleId, bundleId);
        QCOMPARE(app->version, version);
        // id is the bundle identifier when there is one. Otherwise it is the bundle's path, so two
        // apps without identifiers stay apart.
        QCOMPARE(app->id, bundleId.value_or(path));
        QCOMPARE(app->path, url);
    }

    // Three ways the Info.plist can be unusable: missing, unparseable, or holding something other
    // than a dictionary.
    void bundlesWithoutUsableInfoPlist_data()
    {
        QTest::addColumn<BundleBuilder>("builder");
        QTest::newRow("no Info.plist") << BundleBuilder(QStringLiteral("My Tool.app")).withoutInfoPlist();
        QTest::newRow("Info.plist that does not decode")
            << BundleBuilder(QStringLiteral("My Tool.app"))
                   .infoPlistBytes("<?xml version=\"1.0\"?><plist><dict>");
        QTest::newRow("Info.plist holding a list")
            << BundleBuilder(QStringLiteral("My Tool.app"))
                   .infoPlistBytes(BundleBuilder::plist({}, Format::Xml).replace("<dict/>", "<array/>"));
    }

    // Each unusable Info.plist still yields an app, named after its file and identified by its
    // path, with nothing else filled in.
    void bundlesWithoutUsableInfoPlist()
    {
        QFETCH(BundleBuilder, builder);
        QTemporaryDir dir;
        const QString path = builder.build(dir.path());
        const std::optional<InstalledApp> app = makeInstalledApp(QUrl::fromLocalFile(path));
        QVERIFY(app.has_value());
        QCOMPARE(app->name, QStringLiteral("My Tool"));
        QCOMPARE(app->id, path);
        QCOMPARE(app->bundleId, std::nullopt);
        QCOMPARE(app->version, std::nullopt);
        QCOMPARE(app->architecture, AppArchitecture::unknown);
    }

    // The update check and the facts take the channel from the scan instead of reading every
    // Info.plist again.
    void scanTellsHowEachAppUpdates_data()
    {
        QTest::addColumn<BundleBuilder>("builder");
        QTest::addColumn<std::optional<UpdateSource>>("expected");

        const QString feed = QStringLiteral("https://example.org/appcast.xml");
        // Every row is a Tool.app built from the given Info.plist entries.
        const auto app = [](const QVariantMap &info) { return bundleWith(QStringLiteral("Tool.app"), info); };
        const UpdateSource sparkle = UpdateSource::sparkle(QUrl(feed));
        const UpdateSource store = UpdateSource::macAppStore();
        QTest::newRow("feed") << app(infoOf({{"SUFeedURL", feed}})) << std::optional(sparkle);
        // A feed in the Info.plist outranks a store receipt.
        QTest::newRow("feed wins over a receipt")
            << app(infoOf({{"SUFeedURL", feed}})).receipt() << std::optional(sparkle);
        QTest::newRow("receipt") << app({}).receipt() << std::optional(store);
        // A file: URL is not taken as a feed, so the receipt decides.
        QTest::newRow("feed that is no web address, receipt")
            << app(infoOf({{"SUFeedURL", QStringLiteral("file:///etc/passwd")}})).receipt()
            << std::optional(store);
        // The receipt is found even when there is no Info.plist to read.
        QTest::newRow("no Info.plist, receipt")
            << BundleBuilder(QStringLiteral("Tool.app")).withoutInfoPlist().receipt() << std::optional(store);
        // With no feed and no receipt, there is no update source.
        QTest::newRow("neither") << app(infoOf({{"CFBundleName", QStringLiteral("Tool")}}))
                                 << std::optional<UpdateSource>();
    }

    void scanTellsHowEachAppUpdates()
    {
        QFETCH(BundleBuilder, builder);
        QFETCH(std::optional<UpdateSource>, expected);

        QTemporaryDir dir;
        QVERIFY(!builder.build(dir.path()).isEmpty());
        // The folder holds just this one bundle, so the scan must list exactly one app.
        const InstalledAppScan scan = scanInstalledApps({QUrl::fromLocalFile(dir.path())}, logger());
        QCOMPARE(scan.apps.size(), 1);
        QCOMPARE(scan.apps.at(0).updateSource, expected);
    }

    // A plain file named like a bundle, and a path that does not exist, both give no app at all.
    // This is unlike a real bundle without an Info.plist.
    void noBundleNoApp()
    {
        QTemporaryDir dir;
        QFile plain(dir.filePath(QStringLiteral("Notes.app")));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        QCOMPARE(makeInstalledApp(QUrl::fromLocalFile(plain.fileName())), std::nullopt);
        QCOMPARE(makeInstalledApp(QUrl::fromLocalFile(dir.filePath(QStringLiteral("Gone.app")))),
                 std::nullopt);
    }

    // Only the 64-bit arm64 and x86_64 slices count. PowerPC plus x86_64 is Intel, while 32-bit
    // Intel alone or with PowerPC is unknown. A fat image gives universal whatever its slice order
    // or table width.
    void architecture_data()
    {
        QTest::addColumn<QByteArray>("executable");
        QTest::addColumn<AppArchitecture>("expected");

        QTest::newRow("fat arm64 and x86_64")
            << MachOBuilder::fat({MachOBuilder(CpuType::arm64), MachOBuilder(CpuType::x86_64)})
            << AppArchitecture::universal;
        QTest::newRow("fat, 64-bit table")
            << MachOBuilder::fat({MachOBuilder(CpuType::x86_64), MachOBuilder(CpuType::arm64)},
                                 MachOBuilder::FatWidth::Fat64)
            << AppArchitecture::universal;
        QTest::newRow("thin arm64") << thin(CpuType::arm64) << AppArchitecture::appleSilicon;
        QTest::newRow("thin x86_64") << thin(CpuType::x86_64) << AppArchitecture::intel;
        // The header's byte order does not change the answer.
        QTest::newRow("thin x86_64, big-endian header")
            << thin(CpuType::x86_64, Width::Bits64, Order::Big) << AppArchitecture::intel;
        QTest::newRow("32-bit Intel only") << thin(CpuType::x86, Width::Bits32) << AppArchitecture::unknown;
        QTest::newRow("fat PowerPC and 32-bit Intel")
            << MachOBuilder::fat({MachOBuilder(CpuType::powerPC, Width::Bits32, Order::Big),
                                  MachOBuilder(CpuType::x86, Width::Bits32)})
            << AppArchitecture::unknown;
        QTest::newRow("fat PowerPC and x86_64")
            << MachOBuilder::fat(
                   {MachOBuilder(CpuType::powerPC, Width::Bits32, Order::Big), MachOBuilder(CpuType::x86_64)})
            << AppArchitecture::intel;
        // Neither this file nor the shell script below is a Mach-O image, and both give unknown.
        QTest::newRow("Java class file")
            << QByteArray::fromHex("cafebabe0000003400") + QByteArray(100, 'j') << AppArchitecture::unknown;
        QTest::newRow("shell script") << QByteArray("#!/bin/sh\nexit 0\n") << AppArchitecture::unknown;
    }

    // The bundle is built around the given bytes as its executable, and only the architecture is
    // checked.
    void architecture()
    {
        QFETCH(QByteArray, executable);
        QFETCH(AppArchitecture, expected);

        QTemporaryDir dir;
        const QString path = BundleBuilder(QStringLiteral("Tool.app"))
                                 .executable(QStringLiteral("Tool"), executable)
                                 .build(dir.path());
        const std::optional<InstalledApp> app = makeInstalledApp(QUrl::fromLocalFile(path));
        QVERIFY(app.has_value());
        QCOMPARE(app->architecture, expected);
    }

    // Each name leads to something that is not a regular file inside Contents/MacOS.
    void executablesThatAreNotReadAreUnknown_data()
    {
        QTest::addColumn<QString>("executableName");
        QTest::newRow("named but missing") << QStringLiteral("Tool");
        // This path leaves Contents/MacOS. A reader that followed it would find a real arm64 image
        // and report appleSilicon.
        QTest::newRow("stepping out of Contents/MacOS") << QStringLiteral("../Resources/Tool");
        QTest::newRow("a FIFO") << QStringLiteral("Pipe");
        QTest::newRow("a folder") << QStringLiteral("Folder");
    }

    void executablesThatAreNotReadAreUnknown()
    {
        QFETCH(QString, executableName);

        QTemporaryDir dir;
        // A real arm64 executable sits where "../Resources/Tool" leads.
        const QString path = BundleBuilder(QStringLiteral("Tool.app"))
                                 .info(QStringLiteral("CFBundleExecutable"), executableName)
                                 .resource(QStringLiteral("Tool"), thin(CpuType::arm64))
                                 .folder(QStringLiteral("Contents/MacOS/Folder"))
                                 .build(dir.path());
        // Opening a FIFO for reading waits for a writer, so this row only finishes if the
        // executable is not opened like a plain file.
        QCOMPARE(::mkfifo(QFile::encodeName(path + QStringLiteral("/Contents/MacOS/Pipe")).constData(), 0600),
                 0);
        const std::optional<InstalledApp> app = makeInstalledApp(QUrl::fromLocalFile(path));
        QVERIFY(app.has_value());
        QCOMPARE(app->architecture, AppArchitecture::unknown);
    }

    // An empty list gives a scan equal to a default-constructed one, and the summary line is still
    // logged.
    void emptyFolderList()
    {
        QCOMPARE(scanInstalledApps({}, logger()), InstalledAppScan{});
        QVERIFY(m_log->readAll().endsWith(
            QStringLiteral(" [INFO] [scanner] scanned 0 apps across 0 directories\n")));
    }

    // "Loud.APP" and "Mixed.App" are left out, so the extension test keeps case. Sub/Deep.app is
    // left out because only the top level is read. Notes.app, a plain file, and Pipe.app, a FIFO,
    // are left out as well.
    void scanTakesTopLevelAppsOnce()
    {
        QTemporaryDir dir;
        const QString apps = dir.filePath(QStringLiteral("Apps"));
        buildNamed(apps, QStringLiteral("Editor.app"), QStringLiteral("Editor"));
        buildNamed(apps, QStringLiteral(".Hidden.app"), QStringLiteral("Hidden"));
        buildNamed(apps, QStringLiteral("Loud.APP"), QStringLiteral("Loud"));
        buildNamed(apps, QStringLiteral("Mixed.App"), QStringLiteral("Mixed"));
        buildNamed(apps + QStringLiteral("/Sub"), QStringLiteral("Deep.app"), QStringLiteral("Deep"));
        QVERIFY(!BundleBuilder(QStringLiteral("Bare.app")).withoutInfoPlist().build(apps).isEmpty());
        QFile notes(apps + QStringLiteral("/Notes.app"));
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.close();
        QCOMPARE(::mkfifo(QFile::encodeName(apps + QStringLiteral("/Pipe.app")).constData(), 0600), 0);
        const QString other = dir.filePath(QStringLiteral("Other"));
        buildNamed(other, QStringLiteral("Editor.app"), QStringLiteral("Editor"));
        // The same folder reached through a link is another path, so its apps count again.
        const QString link = dir.filePath(QStringLiteral("Link"));
        QVERIFY(QFile::link(other, link));

        // An empty folder URL names nothing, not the working directory.
        const QString workingDirectory = QDir::currentPath();
        // The working directory is moved to Other. If the empty URL were taken as the working
        // directory, another Editor.app would show up.
        QVERIFY(QDir::setCurrent(other));
        // The guard restores the working directory even when a QCOMPARE below returns early.
        const auto restore = qScopeGuard([&] { QDir::setCurrent(workingDirectory); });

        // Seven URLs are given. Apps appears again with a trailing slash, and a missing folder, an
        // empty URL and a file all add nothing.
        const QList<QUrl> folders{QUrl::fromLocalFile(apps),
                                  QUrl::fromLocalFile(dir.filePath(QStringLiteral("Missing"))),
                                  QUrl(),
                                  QUrl::fromLocalFile(apps + u'/'),
                                  QUrl::fromLocalFile(apps + QStringLiteral("/Notes.app")),
                                  QUrl::fromLocalFile(other),
                                  QUrl::fromLocalFile(link)};
        const QList<InstalledApp> found = scanInstalledApps(folders, logger()).apps;

        // The apps list once, despite being given twice. Sorting by name ignoring case gives Bare,
        // the three Editors in the order their folders were given (Apps, Other, Link), and last
        // .Hidden.app, whose name is "Hidden". The hidden file is still taken.
        QCOMPARE(pathsOf(found),
                 (QStringList{apps + QStringLiteral("/Bare.app"), apps + QStringLiteral("/Editor.app"),
                              other + QStringLiteral("/Editor.app"), link + QStringLiteral("/Editor.app"),
                              apps + QStringLiteral("/.Hidden.app")}));
        // The summary counts all seven URLs given, not just the folders that were read.
        QVERIFY(m_log->readAll().endsWith(
            QStringLiteral(" [INFO] [scanner] scanned 5 apps across 7 directories\n")));
    }

    // The names sort ignoring case, and an empty name sorts first. Equal names keep found order:
    // 2.app before 3.app in First, then 0.app from Second.
    void sortedByNameIgnoringCaseKeepingFoundOrder()
    {
        QTemporaryDir dir;
        const QString first = dir.filePath(QStringLiteral("First"));
        const QString second = dir.filePath(QStringLiteral("Second"));
        buildNamed(first, QStringLiteral("1.app"), QStringLiteral("beta"));
        buildNamed(first, QStringLiteral("2.app"), QStringLiteral("Alpha"));
        buildNamed(first, QStringLiteral("3.app"), QStringLiteral("alpha"));
        buildNamed(second, QStringLiteral("0.app"), QStringLiteral("ALPHA"));
        // The display name is empty and is taken as is, just as with "empty display name taken"
        // above.
        buildNamed(second, QStringLiteral("4.app"), QString());

        const QList<InstalledApp> found =
            scanInstalledApps({QUrl::fromLocalFile(first), QUrl::fromLocalFile(second)}, logger()).apps;

        QStringList names;
        for (const InstalledApp &app : found)
            names.append(app.name);
        QCOMPARE(names, (QStringList{QString(), QStringLiteral("Alpha"), QStringLiteral("alpha"),
                                     QStringLiteral("ALPHA"), QStringLiteral("beta")}));
        // The scan puts 0.app fourth, even though its file name comes first, because of its name
        // "ALPHA" and its later folder.
        QCOMPARE(pathsOf(found).at(3), second + QStringLiteral("/0.app"));
    }

    // A link whose end is not a bundle would have every reader and the size walk work through
    // whatever it leads to, the whole disk for a link to "/".
    void linksLeadingOutOfABundleAreNoApps()
    {
        QTemporaryDir dir;
        const QString apps = dir.filePath(QStringLiteral("Apps"));
        const QString real =
            bundleWith(QStringLiteral("Real.app"), infoOf({{"CFBundleName", QStringLiteral("Real")}}))
                .build(dir.filePath(QStringLiteral("Elsewhere")));
        const QString plain = dir.filePath(QStringLiteral("Plain"));
        buildNamed(plain, QStringLiteral("Inner.app"), QStringLiteral("Inner"));
        QVERIFY(QDir().mkpath(apps));
        // A link to a real bundle is accepted and is read through: the app is named "Real", from
        // the target's Info.plist, but keeps the link's path.
        QVERIFY(QFile::link(real, apps + QStringLiteral("/Linked.app")));
        // A link to the root, a link to a plain folder and a dangling link are all dropped without
        // being reported as unreadable.
        QVERIFY(QFile::link(QStringLiteral("/"), apps + QStringLiteral("/Root Link.app")));
        QVERIFY(QFile::link(plain, apps + QStringLiteral("/Folder Link.app")));
        QVERIFY(
            QFile::link(dir.filePath(QStringLiteral("Gone.app")), apps + QStringLiteral("/Dangling.app")));

        const InstalledAppScan scan = scanInstalledApps({QUrl::fromLocalFile(apps)}, logger());
        QCOMPARE(pathsOf(scan.apps), QStringList{apps + QStringLiteral("/Linked.app")});
        QCOMPARE(scan.apps.constFirst().name, QStringLiteral("Real"));
        QCOMPARE(scan.unreadable, QList<UnreadableItem>{});
    }

    void unreadableFoldersAndBundles_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<UnreadableItem::Kind>("kind");
        // The reason is the exact text expected both in the UnreadableItem and in the warning.
        QTest::addColumn<QString>("reason"); // empty: everything is read

        // A bundle failure names the file within the bundle, followed by the system's text for the
        // error number.
        const auto infoPlist = [](int error) -> QString {
            return QStringLiteral("Contents/Info.plist: ") + qt_error_string(error);
        };
        const auto folder = UnreadableItem::Kind::folder;
        const auto app = UnreadableItem::Kind::app;
        // The tests may run as the superuser, who reads whatever the permissions say, so most rows
        // break the entries themselves.
        QTest::newRow("missing folder: nothing to read") << u"missing folder"_s << folder << QString();
        // The folder is replaced by a link to itself, so opening it fails with ELOOP.
        QTest::newRow("folder is a link to itself")
            << u"looping folder"_s << folder << qt_error_string(ELOOP);
        QTest::newRow("folder is a file") << u"file folder"_s << folder << qt_error_string(ENOTDIR);
        // A FIFO gets the scanner's own reason instead of an errno text, since opening it is never
        // tried.
        QTest::newRow("Info.plist is a FIFO")
            << u"fifo plist"_s << app << u"Contents/Info.plist: Not a regular file"_s;
        QTest::newRow("Info.plist is a folder") << u"folder plist"_s << app << infoPlist(EISDIR);
        // The folder classes leave such names out, and no path the program forms reaches them.
        QTest::newRow("bundle named outside UTF-8")
            << u"name outside UTF-8"_s << app << u"its file name is not valid UTF-8"_s;
        // Rows that depend on permissions run only when not running as the superuser.
        if (::geteuid() != 0) {
            QTest::newRow("folder nobody may read")
                << u"locked folder"_s << folder << qt_error_string(EACCES);
            QTest::newRow("bundle nobody may read") << u"locked bundle"_s << app << infoPlist(EACCES);
        }
    }

    // Apps always holds one readable bundle. Other holds Secret.app, without an Info.plist, and
    // either the folder or the bundle is broken as the row says.
    void unreadableFoldersAndBundles()
    {
        QFETCH(QString, setup);
        QFETCH(UnreadableItem::Kind, kind);
        QFETCH(QString, reason);

        QTemporaryDir dir;
        const QString apps = dir.filePath(QStringLiteral("Apps"));
        buildNamed(apps, QStringLiteral("Readable.app"), QStringLiteral("Readable"));
        const QString other = dir.filePath(QStringLiteral("Other"));
        QVERIFY(QDir().mkpath(other));
        const QString bundle = bundleWith(QStringLiteral("Secret.app"), {}).withoutInfoPlist().build(other);
        const QString infoPlist = bundle + QStringLiteral("/Contents/Info.plist");
        // A folder failure is reported at the folder's path, and a bundle failure at the bundle's
        // path.
        QString expectedPath = kind == UnreadableItem::Kind::folder ? other : bundle;
        QString expectedName = u"Secret"_s;
        // Written and removed through the system's calls: the folder classes can't see them.
        QList<QByteArray> rawNames;
        // Puts the bundle back under its readable name and deletes the raw-named file, since the
        // folder classes that clean up the temporary folder do not see such names.
        const auto removeRawNames = qScopeGuard([&] {
            if (!rawNames.isEmpty())
                ::rename(rawNames.constFirst().constData(), QFile::encodeName(bundle).constData());
            for (const QByteArray &name : std::as_const(rawNames))
                ::unlink(name.constData());
        });
        if (setup == u"missing folder") {
            QVERIFY(QDir(other).removeRecursively());
        } else if (setup == u"looping folder") {
            QVERIFY(QDir(other).removeRecursively());
            // Other becomes a link pointing at itself.
            QVERIFY(QFile::link(other, other));
        } else if (setup == u"file folder") {
            QVERIFY(QDir(other).removeRecursively());
            // Opening the file for writing creates it empty, and it closes when it leaves scope.
            QFile file(other);
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else if (setup == u"fifo plist") {
            QCOMPARE(::mkfifo(QFile::encodeName(infoPlist).constData(), 0600), 0);
        } else if (setup == u"folder plist") {
            QVERIFY(QDir().mkpath(infoPlist));
        } else if (setup == u"name outside UTF-8") {
            // This byte on its own is not valid UTF-8.
            rawNames.append(QFile::encodeName(other) + "/Secr\xe9t.app");
            QCOMPARE(::rename(QFile::encodeName(bundle).constData(), rawNames.constFirst().constData()), 0);
            // A plain file so named is no bundle, as with any other name.
            rawNames.append(QFile::encodeName(other) + "/Not\xff.app");
            const int file = ::open(rawNames.constLast().constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
            QVERIFY(file >= 0);
            ::close(file);
            // The invalid byte shows as U+FFFD in both the reported path and the name.
            expectedPath = other + u"/Secr\uFFFDt.app"_s;
            expectedName = u"Secr\uFFFDt"_s;
        } else if (setup == u"locked folder") {
            // With no permissions at all, the folder cannot be listed.
            QVERIFY(QFile::setPermissions(other, {}));
        } else if (setup == u"locked bundle") {
            QVERIFY(QFile::setPermissions(bundle, {}));
        }
        // Gives the owner full access back so the temporary folder can be deleted. Paths that are
        // gone or are files are left alone.
        const auto restore = qScopeGuard([&] {
            const auto all = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
            QFile::setPermissions(other, all);
            QFile::setPermissions(bundle, all);
        });

        const InstalledAppScan scan =
            scanInstalledApps({QUrl::fromLocalFile(apps), QUrl::fromLocalFile(other)}, logger());

        const QString log = m_log->readAll();
        if (reason.isEmpty()) {
            QCOMPARE(scan.unreadable, QList<UnreadableItem>{});
            QVERIFY(!log.contains(QStringLiteral("[WARNING]")));
            return;
        }
        // Exactly one unreadable entry is expected, of the row's kind, at the expected path, with
        // the reason from the row.
        QCOMPARE(scan.unreadable, (QList<UnreadableItem>{{kind, expectedPath, reason}}));
        const QString warning =
            QStringLiteral(" [WARNING] [scanner] couldn't read %1 %2: %3\n")
                .arg(kind == UnreadableItem::Kind::folder ? u"folder"_s : u"app"_s, expectedPath, reason);
        // The warning line appears once, and it is the only warning in the log.
        QCOMPARE(log.count(warning), 1);
        QCOMPARE(log.count(QStringLiteral("[WARNING]")), 1);
        // The summary still counts both folders, and it counts whatever apps were listed.
        QVERIFY(log.endsWith(QStringLiteral(" [INFO] [scanner] scanned %1 apps across 2 directories\n")
                                 .arg(scan.apps.size())));
        // An unreadable folder gives no apps, so only Readable.app is left.
        if (kind == UnreadableItem::Kind::folder) {
            QCOMPARE(pathsOf(scan.apps), QStringList{apps + QStringLiteral("/Readable.app")});
            return;
        }
        // The bundle is still listed, under its file name and with nothing made up.
        QCOMPARE(pathsOf(scan.apps), (QStringList{apps + QStringLiteral("/Readable.app"), expectedPath}));
        const InstalledApp &secret = scan.apps.constLast();
        QCOMPARE(secret.name, expectedName);
        QCOMPARE(secret.readFailure, std::optional(reason));
        QCOMPARE(secret.bundleId, std::nullopt);
        QCOMPARE(secret.version, std::nullopt);
        QCOMPARE(secret.architecture, AppArchitecture::unknown);
        // The readable bundle has no read failure, so the failure belongs to Secret.app alone.
        QVERIFY(!scan.apps.constFirst().readFailure);
    }

    // Enough equal names that a sort which is not stable would show it, and enough bundles that
    // they are read on several threads.
    void manyEqualNamesKeepFoundOrder()
    {
        QTemporaryDir dir;
        QStringList expected;
        for (int i = 0; i < 300; ++i) {
            // Zero-padding to three digits, such as 7 becoming "007.app", makes the file names
            // sort like the numbers.
            const QString fileName = QStringLiteral("%1.app").arg(i, 3, 10, QLatin1Char('0'));
            // One name in three is "SAME" and the rest "same". Ignoring case these are all equal,
            // so the output must stay in found order, which is file-name order here.
            buildNamed(dir.path(), fileName, i % 3 == 0 ? QStringLiteral("SAME") : QStringLiteral("same"));
            expected.append(dir.filePath(fileName));
        }
        buildNamed(dir.path(), QStringLiteral("999.app"), QStringLiteral("a"));
        // "a" sorts before every "same", so 999.app comes first, even though it was built last.
        expected.prepend(dir.filePath(QStringLiteral("999.app")));

        QCOMPARE(pathsOf(scanInstalledApps({QUrl::fromLocalFile(dir.path())}, logger()).apps), expected);
    }

    void keptReadsServeWhileTheFilesStay_data()
    {
        QTest::addColumn<bool>("rewriteInfoPlist");
        QTest::addColumn<bool>("replaceExecutable");
        QTest::addColumn<QString>("name");
        QTest::addColumn<AppArchitecture>("architecture");

        // What the scan returns shows its source. "Kept" with appleSilicon means the kept reading
        // served, while "Renamed" or universal means the file was read again.
        QTest::newRow("nothing changed: what was kept")
            << false << false << QStringLiteral("Kept") << AppArchitecture::appleSilicon;
        QTest::newRow("Info.plist written again: read again")
            << true << false << QStringLiteral("Renamed") << AppArchitecture::appleSilicon;
        QTest::newRow("executable replaced: read again")
            << false << true << QStringLiteral("Kept") << AppArchitecture::universal;
        QTest::newRow("both") << true << true << QStringLiteral("Renamed") << AppArchitecture::universal;
    }

    void keptReadsServeWhileTheFilesStay()
    {
        QFETCH(bool, rewriteInfoPlist);
        QFETCH(bool, replaceExecutable);
        QFETCH(QString, name);
        QFETCH(AppArchitecture, architecture);

        QTemporaryDir dir;
        const QVariantMap info = infoOf({{"CFBundleDisplayName", QStringLiteral("Tool")},
                                         {"CFBundleIdentifier", QStringLiteral("com.example.tool")},
                                         {"CFBundleShortVersionString", QStringLiteral("1.0")},
                                         {"SUFeedURL", QStringLiteral("https://example.com/feed.xml")},
                                         {"LSMinimumSystemVersion", QStringLiteral("12.0")}});
        const QString path = bundleWith(QStringLiteral("Tool.app"), info)
                                 .executable(QStringLiteral("Tool"), thin(CpuType::x86_64))
                                 .build(dir.path());
        const QList<QUrl> folders{QUrl::fromLocalFile(dir.path())};

        // A scan that keeps what it read finds what one that keeps nothing finds, and so does the
        // next one, from what was kept.
        QHash<QString, ScannedBundle> kept;
        // The fourth argument is filled with what this scan read, keyed by bundle path.
        const InstalledAppScan first = scanInstalledApps(folders, logger(), {}, kept);
        QCOMPARE(first, scanInstalledApps(folders, logger()));
        QCOMPARE(kept.keys(), QStringList{path});
        // Only some keys are kept, and LSMinimumSystemVersion is not one of them.
        QVERIFY(!kept.value(path).infoPlist.info.contains(QStringLiteral("LSMinimumSystemVersion")));
        QHash<QString, ScannedBundle> again;
        // When nothing changed and change times are trusted, the kept readings serve, and they are
        // carried into the new map unchanged.
        QCOMPARE(scanInstalledApps(folders, logger(), kept, again, setsChangeTimes), first);
        QCOMPARE(again, kept);

        // What was kept differs from what the files hold, so that the scan tells which it read.
        QHash<QString, ScannedBundle> known = kept;
        // The kept name and processor types are changed so they no longer match the files: "Kept"
        // and arm64, where the files hold "Tool" and x86_64.
        QVariantMap keptInfo = known[path].infoPlist.info.values();
        keptInfo.insert(QStringLiteral("CFBundleDisplayName"), QStringLiteral("Kept"));
        known[path].infoPlist.info = InfoDictionary(keptInfo);
        known[path].executable.cpuTypes = {CpuType::arm64};
        // A truncating rewrite changes the file's identity, so the kept reading for that file no
        // longer applies.
        const auto rewrite = [&](const QString &relativePath, const QByteArray &bytes) {
            QFile file(path + u'/' + relativePath);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QCOMPARE(file.write(bytes), bytes.size());
        };
        if (rewriteInfoPlist) {
            QVariantMap renamed = info;
            renamed.insert(QStringLiteral("CFBundleDisplayName"), QStringLiteral("Renamed"));
            // CFBundleExecutable is added so the executable is still found as Tool after the
            // rewrite.
            renamed.insert(QStringLiteral("CFBundleExecutable"), QStringLiteral("Tool"));
            rewrite(QStringLiteral("Contents/Info.plist"), BundleBuilder::plist(renamed, Format::Xml));
        }
        if (replaceExecutable) {
            rewrite(QStringLiteral("Contents/MacOS/Tool"),
                    MachOBuilder::fat({MachOBuilder(CpuType::arm64), MachOBuilder(CpuType::x86_64)}));
        }

        QHash<QString, ScannedBundle> next;
        const InstalledAppScan scan = scanInstalledApps(folders, logger(), known, next, setsChangeTimes);
        QCOMPARE(scan.apps.size(), 1);
        QCOMPARE(scan.apps.constFirst().name, name);
        QCOMPARE(scan.apps.constFirst().architecture, architecture);
        // The identifier and feed are the same in the kept reading and in the files, so every row
        // gives the same ones.
        QCOMPARE(scan.apps.constFirst().bundleId, std::optional(QStringLiteral("com.example.tool")));
        QCOMPARE(scan.apps.constFirst().updateSource,
                 std::optional(UpdateSource::sparkle(QUrl(QStringLiteral("https://example.com/feed.xml")))));
        // What this scan keeps is what it gave.
        QCOMPARE(next.value(path).infoPlist.info.string(QStringLiteral("CFBundleDisplayName")),
                 std::optional(name));
        QCOMPARE(architectureOf(next.value(path).executable.cpuTypes), architecture);

        // A bundle that is gone is no longer kept.
        QVERIFY(QDir(path).removeRecursively());
        QHash<QString, ScannedBundle> afterRemoval;
        // No change-time decision is passed here, and with the bundle gone, no app and no kept
        // entry remain.
        QVERIFY(scanInstalledApps(folders, logger(), next, afterRemoval).apps.isEmpty());
        QVERIFY(afterRemoval.isEmpty());
    }

    void keptReadsServeOnlyWhereTheFileSystemShowsChanges_data()
    {
        QTest::addColumn<bool>("provesChanges");
        QTest::addColumn<QString>("changed");
        QTest::addColumn<QString>("version");
        QTest::addColumn<AppArchitecture>("architecture");

        // On a file system that proves changes this cannot happen; the kept readings stand.
        QTest::newRow("trusted, Info.plist") << true << u"Info.plist"_s << u"1.0"_s << AppArchitecture::intel;
        QTest::newRow("trusted, executable") << true << u"executable"_s << u"1.0"_s << AppArchitecture::intel;
        // Untrusted change times make the scan read again: the rewritten Info.plist gives 2.0, and
        // the rewritten executable gives appleSilicon.
        QTest::newRow("untrusted, Info.plist")
            << false << u"Info.plist"_s << u"2.0"_s << AppArchitecture::intel;
        QTest::newRow("untrusted, executable")
            << false << u"executable"_s << u"1.0"_s << AppArchitecture::appleSilicon;
        // Untrusted but unchanged, a fresh read gives the same answers as the kept ones.
        QTest::newRow("untrusted, nothing") << false << QString() << u"1.0"_s << AppArchitecture::intel;
    }

    // Where a file's change time is not the kernel's own (exFAT and FAT through FUSE), a file
    // written over in place to the same size, its times set back, keeps its identity.
    void keptReadsServeOnlyWhereTheFileSystemShowsChanges()
    {
        QFETCH(bool, provesChanges);
        QFETCH(QString, changed);
        QFETCH(QString, version);
        QFETCH(AppArchitecture, architecture);

        QTemporaryDir dir;
        QStringList paths;
        // Two bundles are built, so the test can check that one device is asked about once, not
        // once per bundle.
        for (const QString &name : {u"One"_s, u"Two"_s}) {
            const QVariantMap info =
                infoOf({{"CFBundleIdentifier", QString(u"com.example."_s + name.toLower())},
                        {"CFBundleShortVersionString", u"1.0"_s}});
            paths.append(
                bundleWith(name + u".app"_s, info).executable(name, thin(CpuType::x86_64)).build(dir.path()));
        }
        const QList<QUrl> folders{QUrl::fromLocalFile(dir.path())};
        QHash<QString, ScannedBundle> kept;
        // The first scan trusts change times and fills the cache for both bundles.
        scanInstalledApps(folders, logger(), {}, kept, setsChangeTimes);
        QCOMPARE(kept.size(), 2);

        const QString path = paths.constFirst();
        // This is a reference into the cache, so the identities set below are what the next scan
        // compares against.
        ScannedBundle &known = kept[path];
        if (changed == u"Info.plist") {
            const QString infoPath = path + u"/Contents/Info.plist"_s;
            QByteArray bytes = readFile(infoPath);
            // The check makes sure the swap hits. "1.0" and "2.0" are the same length, which keeps
            // the size that overwriteInPlace requires.
            QVERIFY(bytes.contains("<string>1.0</string>"));
            bytes.replace("<string>1.0</string>", "<string>2.0</string>");
            overwriteInPlace(infoPath, bytes, known.infoPlist.identity);
            // This file system tells the change by the change time, which such a file system does not
            // keep: it shows the file as it was.
            known.infoPlist.identity = *FileIdentity::of(infoPath);
        } else if (changed == u"executable") {
            const QString executablePath = path + u"/Contents/MacOS/One"_s;
            // A thin arm64 image is the same size as the thin x86_64 one, as the size check in
            // overwriteInPlace confirms.
            overwriteInPlace(executablePath, thin(CpuType::arm64), *known.executable.identity);
            // The kept identity is set to the file's new identity, so only the change-time
            // decision can cause a second read.
            known.executable.identity = FileIdentity::of(executablePath);
        }

        int decisions = 0;
        QHash<QString, ScannedBundle> next;
        const InstalledAppScan scan = scanInstalledApps(folders, logger(), kept, next, [&](const QString &) {
            ++decisions;
            return provesChanges;
        });
        QCOMPARE(scan.apps.size(), 2);
        // The apps have no names in their Info.plist and so are named after their files. "One"
        // sorts before "Two", so this is the bundle that was changed.
        const InstalledApp &app = scan.apps.constFirst();
        QCOMPARE(bundlePathText(app.path), path);
        QCOMPARE(app.version, std::optional(version));
        QCOMPARE(app.architecture, architecture);
        // What this scan keeps is what it gave.
        QCOMPARE(next.value(path).infoPlist.info.string(u"CFBundleShortVersionString"_s),
                 std::optional(version));
        QCOMPARE(architectureOf(next.value(path).executable.cpuTypes), architecture);
        // Every file is on one device, which is asked about once.
        QCOMPARE(decisions, 1);
    }

    // Every identity is five colon-separated numbers. One bad entry anywhere, such as four
    // numbers, a processor type below zero or a non-text Info value, rejects the whole document,
    // which then decodes to nothing.
    void keptFile_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<qsizetype>("bundles");

        QTest::newRow("two bundles")
            << QByteArray(R"({"/A.app": {"infoPlist": "1:2:3:4:5", "info": {"CFBundleName": "A"},
                                         "executable": "1:3:4:5:6", "cpuTypes": [16777228, 16777223]},
                              "/B.app": {"infoPlist": "1:7:3:4:5", "info": {}, "cpuTypes": []}})")
            << qsizetype(2);
        QTest::newRow("not JSON") << QByteArray("{\"/A.app\": ") << qsizetype(0);
        QTest::newRow("an identity of four numbers")
            << QByteArray(R"({"/A.app": {"infoPlist": "1:2:3:4", "info": {}, "cpuTypes": []}})")
            << qsizetype(0);
        QTest::newRow("a processor type below zero")
            << QByteArray(R"({"/A.app": {"infoPlist": "1:2:3:4:5", "info": {}, "cpuTypes": [-1]}})")
            << qsizetype(0);
        QTest::newRow("an entry that is not text")
            << QByteArray(
                   R"({"/A.app": {"infoPlist": "1:2:3:4:5", "info": {"CFBundleName": 7}, "cpuTypes": []}})")
            << qsizetype(0);
    }

    // The check runs in both directions: the document decodes to the expected count, and encoding
    // then decoding returns an equal map.
    void keptFile()
    {
        QFETCH(QByteArray, document);
        QFETCH(qsizetype, bundles);

        const QHash<QString, ScannedBundle> decoded = ScannedBundle::decodeFile(document);
        QCOMPARE(decoded.size(), bundles);
        // Written and read again, every entry comes back as it was.
        QCOMPARE(ScannedBundle::decodeFile(ScannedBundle::encodeFile(decoded)), decoded);
    }

    // Read at every start: what stands there instead of a file must neither hold up the scan
    // nor be taken for one.
    void keptFileThatIsNoFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a FIFO") << QStringLiteral("fifo");
        QTest::newRow("a folder") << QStringLiteral("folder");
        QTest::newRow("nothing") << QStringLiteral("nothing");
    }

    // A FIFO, a folder and a missing path all read as an empty cache, and the FIFO must not make
    // the read wait.
    void keptFileThatIsNoFile()
    {
        QFETCH(QString, kind);

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("scan.json"));
        if (kind == u"fifo")
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else if (kind == u"folder")
            QVERIFY(QDir().mkpath(path));
        QVERIFY(ScannedBundle::readFile(path).isEmpty());
    }
};

QTEST_GUILESS_MAIN(InstalledAppScannerTest)
#include "tst_InstalledAppScanner.moc"
