/*
 * Builds a fixed set of made-up Mac applications, each with its compatibility reports and
 * developer statements, and turns it into what a local backend and the program's inventory read.
 * The table in entries() is the single source. applications() exposes it, and seed() converts it
 * into a database tree, a sign-in account and store lookup answers. writeStaticFiles() writes
 * update feeds and download pages, and writeApplications() writes real bundles with Mach-O
 * executables and icons. backendConfig() points a deployment at the same base URL that seed() and
 * the written files embed, so every call should get the same baseURL.
 */
#include "demodata/DemoData.h"

#include "BundleBuilder.h"
#include "IcnsBuilder.h"
#include "Inventory/SourceDirectoryStore.h"
#include "LocalBackendProcess.h"
#include "MachOBuilder.h"
#include "Models/DatabasePaths.h"
#include "Platform/BackendConfig.h"
#include "Platform/UrlPath.h"
#include "Platform/UserDefaults.h"
#include "TestFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLinearGradient>
#include <QMap>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QVersionNumber>

namespace Quillmarten::DemoData {

namespace {

// Counts of one application version on one release.
struct Reports
{
    const char *release;
    // Version with commas for dots; it becomes a key inside the release's object in the catalog
    // record.
    const char *version;
    // These three counts are written under the keys "Works fine", "Some problems" and "Doesn't
    // work".
    int worksFine;
    int someProblems;
    int doesntWork;
};

// A developer's word on one release.
struct Statement
{
    const char *release;
    // Free text copied as is into the record, such as "supported", "unsupported" or "under
    // review".
    const char *status;
    const char *appVersion;
};

// All catalog data for one application. Empty lists give an empty statuses object and no
// developer_status key.
struct Record
{
    QList<Reports> reports;
    QList<Statement> statements;
};

// The record is ignored for an application whose match is none, because seed() leaves it out of
// the catalog.
struct Entry
{
    Application application;
    Record record;
};

// Every framework and processor kind the inventory tells apart appears at least once; most
// applications have a catalog record under their own identifier, three only under their name,
// one only under a name that shares most of its words, and one has none. Most have reports on the
// newest release, where the table's focus starts when no known macOS release runs.
const QList<Entry> &entries()
{
    // Built once on first use by a function-local static and returned by reference, so the list
    // and its strings live as long as the program.
    static const QList<Entry> list = [] {
        // Sets every field except update and newerVersion, which keep Application's defaults.
        // Entries that need those fields set them afterwards. The colour comes from a "#rrggbb"
        // string parsed by QColor.
        const auto app = [](const char *name, const char *bundleId, const char *version, const char *build,
                            AppArchitecture architecture, AppFramework framework, const char *colour,
                            Match match, const char *recordName, const char *recordBundleId,
                            const char *developer) {
            Application application;
            application.name = QString::fromUtf8(name);
            application.bundleId = QString::fromUtf8(bundleId);
            application.version = QString::fromUtf8(version);
            application.build = QString::fromUtf8(build);
            application.architecture = architecture;
            application.framework = framework;
            application.colour = QColor(QString::fromUtf8(colour));
            application.match = match;
            application.recordName = QString::fromUtf8(recordName);
            application.recordBundleId = QString::fromUtf8(recordBundleId);
            application.developer = QString::fromUtf8(developer);
            return application;
        };
        using A = AppArchitecture;
        using F = AppFramework;

        QList<Entry> entries;
        entries.append(
            {app("Lumen Browser", "com.lumenlabs.browser", "3.4.1", "3410", A::universal, F::electron,
                 "#2563eb", Match::bundleId, "Lumen Browser", "com.lumenlabs.browser", "Lumen Labs"),
             {{{"macos27", "3,4,1", 21, 1, 0},
               {"macos26", "3,4,1", 14, 2, 0},
               {"macos15", "3,4,1", 40, 3, 1},
               {"macos15", "3,3,0", 12, 0, 0},
               {"macos14", "3,3,0", 25, 1, 0},
               {"ventura", "3,2,0", 8, 2, 0},
               {"monterey", "3,0,0", 3, 0, 0}},
              {{"macos27", "supported", "3.4"},
               {"macos26", "supported", "3.4"},
               {"macos15", "supported", "3.3"}}}});

        // A feed update channel makes bundle() write SUFeedURL and makes writeStaticFiles() write
        // a feed listing 2.1.0 (build 210) and 2.3.0 (build 230).
        Application harbor =
            app("Harbor Notes", "app.harbornotes.mac", "2.1.0", "210", A::appleSilicon, F::swiftUI, "#d97706",
                Match::bundleId, "Harbor Notes", "app.harbornotes.mac", "Harbor Software");
        harbor.update = UpdateChannel::feed;
        harbor.newerVersion = QStringLiteral("2.3.0");
        entries.append({harbor,
                        {{{"macos27", "2,1,0", 2, 5, 1},
                          {"macos26", "2,1,0", 1, 4, 2},
                          {"macos15", "2,1,0", 18, 1, 0},
                          {"macos14", "2,0,0", 9, 0, 0}},
                         {{"macos15", "supported", "2.1"}}}});

        // The installed bundle identifier differs from the catalog's, so only the name can link
        // them. The record is still stored under the slug of recordName.
        entries.append(
            {app("Pixel Forge", "com.example.pixelforge.classic", "5.2", "520", A::intel, F::appKit,
                 "#dc2626", Match::name, "Pixel Forge", "com.pixelforge.PixelForge", "Pixel Forge Ltd"),
             {{{"macos27", "5,2", 0, 0, 4},
               {"macos26", "5,2", 0, 1, 6},
               {"macos15", "5,2", 2, 5, 1},
               {"macos14", "5,1", 11, 0, 0},
               {"ventura", "5,0", 7, 0, 0},
               {"big-sur", "4,8", 4, 0, 0}},
              {{"macos26", "unsupported", "5.2"}}}});

        entries.append(
            {app("Stellar Chart", "org.stellarchart.desktop", "1.8.2", "182", A::universal, F::qt, "#7c3aed",
                 Match::bundleId, "Stellar Chart", "org.stellarchart.desktop", "Stellar Chart Project"),
             {{{"macos15", "1,8,2", 3, 3, 0}, {"macos14", "1,8,0", 6, 0, 0}, {"ventura", "1,7,5", 2, 0, 0}},
              {}}});

        entries.append({app("Ledger Desk", "com.example.ledgerdesk.java", "11.0.3", "1103", A::intel, F::java,
                            "#059669", Match::name, "Ledger Desk", "net.ledgerdesk.app", "Ledger Desk AG"),
                        {{{"macos27", "11,0,3", 3, 0, 0},
                          {"macos26", "11,0,3", 5, 0, 0},
                          {"macos15", "11,0,3", 9, 2, 0},
                          {"monterey", "10,4", 1, 0, 1}},
                         {{"macos26", "supported", "11.0"}}}});

        entries.append({app("Tidepool", "io.tidepool.mac", "0.9.4", "94", A::appleSilicon, F::flutter,
                            "#0891b2", Match::bundleId, "Tidepool", "io.tidepool.mac", "Tidepool Studio"),
                        {{{"macos27", "0,9,4", 2, 2, 0}, {"macos15", "0,9,4", 4, 0, 0}}, {}}});

        // The App Store channel gives the bundle a receipt, and seed() adds a lookup answer
        // offering 5.2.
        Application mosaic =
            app("Mosaic Board", "com.mosaicboard.mac", "5.0", "500", A::appleSilicon, F::catalyst, "#db2777",
                Match::bundleId, "Mosaic Board", "com.mosaicboard.mac", "Mosaic Apps");
        mosaic.update = UpdateChannel::appStore;
        mosaic.newerVersion = QStringLiteral("5.2");
        entries.append({mosaic,
                        {{{"macos27", "5,0", 7, 0, 0},
                          {"macos26", "5,0", 6, 1, 0},
                          {"macos15", "5,0", 22, 0, 0},
                          {"macos14", "4,9", 13, 2, 0}},
                         {{"macos26", "supported", "5.0"}}}});

        entries.append({app("Ferrous Terminal", "dev.ferrous.terminal", "0.14.0", "140", A::universal,
                            F::tauri, "#ea580c", Match::bundleId, "Ferrous Terminal", "dev.ferrous.terminal",
                            "Ferrous Developers"),
                        {{{"macos27", "0,14,0", 0, 1, 2},
                          {"macos15", "0,14,0", 0, 0, 3},
                          {"macos14", "0,13,2", 5, 1, 0}},
                         {}}});

        entries.append(
            {app("Budget Pilot", "com.example.budgetpilot.mono", "4.1", "410", A::intel, F::dotNet, "#65a30d",
                 Match::name, "Budget Pilot", "com.budgetpilot.mac", "Budget Pilot Inc."),
             {{{"macos14", "4,1", 2, 2, 2}, {"ventura", "4,0", 8, 0, 0}},
              {{"macos15", "under review", "4.1"}}}});

        entries.append(
            {app("Cobalt Photo Studio", "com.cobaltphoto.studio", "2.0", "200", A::universal, F::appKit,
                 "#1e40af", Match::suggestion, "Cobalt Photo", "com.cobaltphoto.editor", "Cobalt Imaging"),
             {{{"macos15", "2,0", 7, 0, 0}, {"macos14", "1,9", 3, 0, 0}}, {}}});

        // With match none and empty record fields it gets no catalog record. Its unknown processor
        // gives a 32-bit big-endian PowerPC executable, and its unknown framework links only
        // libSystem.
        entries.append({app("Vintage Abacus", "com.example.vintage-abacus", "1.0", "1", A::unknown,
                            F::unknown, "#78716c", Match::none, "", "", ""),
                        {}});
        return entries;
    }();
    return list;
}

// bundle() names feeds under this path in SUFeedURL and writeStaticFiles() writes them here, so
// the two agree.
const QString staticFeedPath = QStringLiteral("/feeds/");
// writeStaticFiles() writes the program's own feed here, and backendConfig() points updateFeedURL
// at it.
const QString programFeedPath = QStringLiteral("/appcast/quillmarten.xml");
// Holds the download pages that items in the program's feed link to.
const QString downloadsPath = QStringLiteral("/downloads/");
// The pages of the local backend's web site that the demo's outside links name.
const QString storePath = QStringLiteral("/store/");
// Each statement's reference is this path followed by the application's recordKey.
const QString statementPath = QStringLiteral("/statement/");

QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

QString feedFileName(const Application &application)
{
    // The file name is the slug of the application name, so two applications with the same slug
    // would share one feed file.
    return makeSlug(application.name) + QStringLiteral(".xml");
}

// Builds the JSON for one catalog record. Reports are grouped as release, then version, then
// counts; statements are keyed by release.
QJsonObject catalogRecord(const Entry &entry, const QUrl &baseURL)
{
    const Application &application = entry.application;
    QJsonObject osxReports;
    for (const Reports &reports : entry.record.reports) {
        // Rows for the same release merge: the existing release object is read, extended and put
        // back. Lumen Browser's two macos15 rows end up as one macos15 object with keys "3,4,1"
        // and "3,3,0". A repeated version on the same release overwrites the earlier row.
        QJsonObject release = osxReports.value(text(reports.release)).toObject();
        release.insert(text(reports.version),
                       QJsonObject{{QStringLiteral("Works fine"), reports.worksFine},
                                   {QStringLiteral("Some problems"), reports.someProblems},
                                   {QStringLiteral("Doesn't work"), reports.doesntWork},
                                   {QStringLiteral("updated_at"), QStringLiteral("2025-10-14T09:30:00Z")}});
        // QJsonObject values are copies, so without this insert the release object changed above
        // would be lost.
        osxReports.insert(text(reports.release), release);
    }
    QJsonObject osxStatements;
    // Only one statement per release is kept; a later one for the same release replaces the
    // earlier one.
    for (const Statement &statement : entry.record.statements) {
        osxStatements.insert(
            text(statement.release),
            QJsonObject{
                {QStringLiteral("status"), text(statement.status)},
                {QStringLiteral("appVersion"), text(statement.appVersion)},
                {QStringLiteral("reference"),
                 urlByAppendingPath(baseURL, QString(statementPath + recordKey(application))).toString()},
                {QStringLiteral("updated_by"), application.developer},
                {QStringLiteral("updated_at"), QStringLiteral("2025-09-30T12:00:00Z")}});
    }
    // bundle_id_osx holds recordBundleId rather than the installed bundleId, so name-matched
    // entries carry an identifier the installed bundle does not have.
    QJsonObject record{
        {QStringLiteral("slug"), recordKey(application)},
        {QStringLiteral("name"), application.recordName},
        {QStringLiteral("developer"), application.developer},
        {QStringLiteral("platforms"), QJsonArray{QStringLiteral("osx")}},
        {QStringLiteral("bundle_id_osx"), QJsonArray{application.recordBundleId}},
        {QStringLiteral("macos_architecture"), 64},
        {QStringLiteral("statuses"), QJsonObject{{QStringLiteral("osx"), osxReports}}},
    };
    // Records without statements get no developer_status key at all, rather than an empty one.
    if (!osxStatements.isEmpty())
        record.insert(QStringLiteral("developer_status"),
                      QJsonObject{{QStringLiteral("osx"), osxStatements}});
    return record;
}

// Builds an RSS feed with one item per (version, build) pair, in the order given.
QByteArray appcast(const QString &title, const QList<std::pair<QString, QString>> &releases,
                   const QUrl &pageBase)
{
    QString items;
    for (const auto &[version, build] : releases) {
        QString link;
        // A link is added only for a valid pageBase. It names "<slug of title>-<version>.html"
        // under that base. Application feeds pass an empty QUrl, so their items have no link.
        if (pageBase.isValid()) {
            link = QStringLiteral("<link>") +
                   urlByAppendingPath(pageBase,
                                      QString(makeSlug(title) + u'-' + version + QStringLiteral(".html")))
                       .toString()
                       .toHtmlEscaped() +
                   QStringLiteral("</link>");
        }
        // The multi-argument arg() fills all placeholders in one pass. The version fills both %2
        // slots (title and short version), %3 the link line and %4 the build.
        items +=
            QStringLiteral("  <item>\n    <title>%1 %2</title>\n    %3\n"
                           "    <sparkle:version>%4</sparkle:version>\n"
                           "    <sparkle:shortVersionString>%2</sparkle:shortVersionString>\n  </item>\n")
                .arg(title.toHtmlEscaped(), version, link, build);
    }
    // The channel title is escaped the same way as the item titles.
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                           "<rss version=\"2.0\" "
                           "xmlns:sparkle=\"https://quillmarten.example/xml-namespaces/appcast\">\n"
                           "<channel>\n  <title>%1</title>\n")
                .arg(title.toHtmlEscaped()) +
            items + QStringLiteral("</channel>\n</rss>\n"))
        .toUtf8();
}

// Builds a minimal HTML page whose title and heading carry the version.
QByteArray downloadPage(const QString &version)
{
    return QStringLiteral(
               "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Quillmarten %1</title></head>\n"
               "<body><h1>Quillmarten %1</h1>\n"
               "<p>This page stands for the download page of a new version. The local demo "
               "offers nothing to download.</p></body></html>\n")
        .arg(version)
        .toUtf8();
}

// Sets value at the nested path and returns the changed copy, since QJsonObject has value
// semantics. A missing or non-object key on the way becomes an empty object, so
// ["users","demo-user","username"] creates both levels. The path must not be empty.
QJsonObject withValueAt(QJsonObject node, QStringList path, const QJsonValue &value)
{
    const QString key = path.takeFirst();
    node.insert(key, path.isEmpty() ? value : withValueAt(node.value(key).toObject(), path, value));
    return node;
}

// A rounded square in the application's colour with its initials.
QImage icon(const Application &application)
{
    // Drawn at 512 px, which IcnsBuilder receives as the only image.
    constexpr int side = 512;
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, 0, side);
    gradient.setColorAt(0, application.colour.lighter(135));
    gradient.setColorAt(1, application.colour.darker(115));
    QPainterPath shape;
    // A 40 px margin on every side leaves a 432 px square with 96 px corner radius.
    shape.addRoundedRect(QRectF(40, 40, side - 80, side - 80), 96, 96);
    painter.fillPath(shape, gradient);

    QString initials;
    // Takes the first letter of at most two words: "Lumen Browser" gives "LB" and "Tidepool" gives
    // "T". SkipEmptyParts guarantees front() has a character.
    for (const QString &word : application.name.split(u' ', Qt::SkipEmptyParts)) {
        if (initials.size() < 2)
            initials += word.front().toUpper();
    }
    QFont font;
    // A single initial is drawn larger (240 px) than a pair (190 px).
    font.setPixelSize(initials.size() > 1 ? 190 : 240);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 0, side, side), Qt::AlignCenter, initials);
    painter.end();
    return image;
}

// The load commands the executable lists. libSystem always comes first, and every framework except
// catalyst and unknown adds AppKit last.
QList<QString> linkedLibraries(AppFramework framework)
{
    const QString system = QStringLiteral("/System/Library/Frameworks/");
    const QString appKit = system + QStringLiteral("AppKit.framework/Versions/C/AppKit");
    QList<QString> libraries{QStringLiteral("/usr/lib/libSystem.B.dylib")};
    // The switch names every enum value without a default, so a compiler warning can flag a new
    // framework that is not handled.
    switch (framework) {
    case AppFramework::swiftUI:
        libraries << system + QStringLiteral("SwiftUI.framework/Versions/A/SwiftUI") << appKit;
        break;
    case AppFramework::catalyst:
        // Catalyst links UIKit through the iOSSupport path and does not link AppKit.
        libraries << QStringLiteral(
            "/System/iOSSupport/System/Library/Frameworks/UIKit.framework/Versions/A/UIKit");
        break;
    case AppFramework::qt:
        libraries << QStringLiteral("@rpath/QtCore.framework/Versions/A/QtCore") << appKit;
        break;
    case AppFramework::flutter:
        libraries << QStringLiteral("@rpath/FlutterMacOS.framework/Versions/A/FlutterMacOS") << appKit;
        break;
    case AppFramework::tauri:
        libraries << system + QStringLiteral("WebKit.framework/Versions/A/WebKit") << appKit;
        break;
    case AppFramework::unknown:
        break;
    case AppFramework::appKit:
    case AppFramework::electron:
    case AppFramework::java:
    case AppFramework::dotNet:
        libraries << appKit;
        break;
    }
    return libraries;
}

QByteArray executable(const Application &application)
{
    // Builds one slice for the given processor, carrying the same library list as every other
    // slice.
    const auto image = [&](quint32 cpuType, MachOBuilder::Width width, MachOBuilder::ByteOrder order) {
        MachOBuilder builder(cpuType, width, order);
        for (const QString &library : linkedLibraries(application.framework))
            builder.dylib(library);
        return builder;
    };
    constexpr auto bits64 = MachOBuilder::Width::Bits64;
    constexpr auto little = MachOBuilder::ByteOrder::Little;
    switch (application.architecture) {
    case AppArchitecture::universal:
        // Universal gives a fat file with an arm64 slice followed by an x86_64 slice.
        return MachOBuilder::fat(
            {image(CpuType::arm64, bits64, little), image(CpuType::x86_64, bits64, little)});
    case AppArchitecture::appleSilicon:
        return image(CpuType::arm64, bits64, little).build();
    case AppArchitecture::intel:
        return image(CpuType::x86_64, bits64, little).build();
    // Breaking out here falls through to the code after the switch.
    case AppArchitecture::unknown:
        break;
    }
    // A processor the inventory does not name.
    return image(CpuType::powerPC, MachOBuilder::Width::Bits32, MachOBuilder::ByteOrder::Big).build();
}

BundleBuilder bundle(const Application &application, const QUrl &baseURL)
{
    BundleBuilder builder(application.name + QStringLiteral(".app"));
    // The executable is named after the application, and the icon resource "AppIcon.icns" matches
    // CFBundleIconFile. Builds 1103 (Ledger Desk) and 1 (Vintage Abacus) are odd and keep the
    // builder's default plist format; every other build in the table is even and gives binary.
    builder.info(QStringLiteral("CFBundleName"), application.name)
        .info(QStringLiteral("CFBundleIdentifier"), application.bundleId)
        .info(QStringLiteral("CFBundleShortVersionString"), application.version)
        .info(QStringLiteral("CFBundleVersion"), application.build)
        .info(QStringLiteral("CFBundlePackageType"), QStringLiteral("APPL"))
        .info(QStringLiteral("CFBundleIconFile"), QStringLiteral("AppIcon"))
        .info(QStringLiteral("LSMinimumSystemVersion"), QStringLiteral("11.0"))
        .executable(application.name, executable(application))
        .resource(QStringLiteral("AppIcon.icns"), IcnsBuilder().image(icon(application)).build());
    // Both forms of Info.plist occur in the wild.
    if (application.build.toInt() % 2 == 0)
        builder.plistFormat(BundleBuilder::PlistFormat::Binary);

    // Marks each framework the way the bundle shows it: Electron, Qt and Flutter as an embedded
    // framework, Java and .NET as a folder, Tauri as an HTML resource.
    switch (application.framework) {
    case AppFramework::electron:
        builder.framework(QStringLiteral("Electron Framework.framework"));
        break;
    case AppFramework::qt:
        builder.framework(QStringLiteral("QtCore.framework"));
        break;
    case AppFramework::flutter:
        builder.framework(QStringLiteral("FlutterMacOS.framework"));
        break;
    case AppFramework::java:
        builder.folder(QStringLiteral("Contents/Java"));
        break;
    case AppFramework::dotNet:
        builder.folder(QStringLiteral("Contents/MonoBundle"));
        break;
    case AppFramework::tauri:
        builder.resource(QStringLiteral("index.html"),
                         QByteArrayLiteral("<!DOCTYPE html><title>Terminal</title>"));
        break;
    case AppFramework::appKit:
    case AppFramework::swiftUI:
    case AppFramework::catalyst:
    case AppFramework::unknown:
        break;
    }
    // The feed URL uses the same path and file name that writeStaticFiles() writes, so the
    // bundle's feed resolves against the same baseURL.
    switch (application.update) {
    case UpdateChannel::feed:
        builder.info(
            QStringLiteral("SUFeedURL"),
            urlByAppendingPath(baseURL, QString(staticFeedPath + feedFileName(application))).toString());
        break;
    case UpdateChannel::appStore:
        builder.receipt();
        break;
    case UpdateChannel::none:
        break;
    }
    return builder;
}

// Every file and folder below `root` by relative path, with the bytes of each file; empty when
// there is no such folder.
QMap<QString, std::optional<QByteArray>> folderContents(const QString &root)
{
    // Keys are relative paths; the value is empty for a real directory and holds the bytes for a
    // file or symbolic link. Comparing two such maps compares names, kinds and contents together.
    QMap<QString, std::optional<QByteArray>> contents;
    const QDir base(root);
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo entry = it.fileInfo();
        contents.insert(base.relativeFilePath(path),
                        entry.isDir() && !entry.isSymLink() ? std::nullopt : std::optional(readFile(path)));
    }
    return contents;
}

} // namespace

// Copies of the table's applications, in table order, with their records left out.
QList<Application> applications()
{
    QList<Application> list;
    for (const Entry &entry : entries())
        list.append(entry.application);
    return list;
}

Account account()
{
    // The fixed account that seed() registers and files its report under.
    return {QStringLiteral("demo-user"), QStringLiteral("demo@quillmarten.example"), QStringLiteral("demo")};
}

QString recordKey(const Application &application)
{
    // Uses the slug of recordName, not of name, so Cobalt Photo Studio is keyed by the slug of
    // "Cobalt Photo".
    return makeSlug(application.recordName);
}

QString newPassword()
{
    // Thirty-two characters: the letters without l and o, and the digits 2 to 9.
    static const QString alphabet = QStringLiteral("abcdefghijkmnpqrstuvwxyz23456789");
    QString password;
    // Gives three groups of four joined by hyphens, 14 characters in all. Twelve draws from 32
    // symbols give 60 random bits from the system generator.
    for (int group = 0; group < 3; ++group) {
        if (group > 0)
            password += u'-';
        for (int i = 0; i < 4; ++i)
            password += alphabet.at(QRandomGenerator::system()->bounded(int(alphabet.size())));
    }
    return password;
}

QJsonObject seed(const QString &apiKey, const QString &password, const QUrl &baseURL)
{
    const Account demo = account();
    QJsonObject catalog;
    QJsonArray lookup;
    for (const Entry &entry : entries()) {
        const Application &application = entry.application;
        // Entries with match none get no catalog record. Every other entry is stored under its
        // recordKey.
        if (application.match != Match::none)
            catalog.insert(recordKey(application), catalogRecord(entry, baseURL));
        // Each App Store application gets a lookup answer keyed by its bundle identifier, offering
        // newerVersion as the store's version.
        if (application.update == UpdateChannel::appStore) {
            lookup.append(QJsonObject{
                {QStringLiteral("bundleId"), application.bundleId},
                {QStringLiteral("results"),
                 QJsonArray{QJsonObject{
                     {QStringLiteral("kind"), QStringLiteral("mac-software")},
                     {QStringLiteral("bundleId"), application.bundleId},
                     {QStringLiteral("trackName"), application.name},
                     {QStringLiteral("sellerName"), application.developer},
                     {QStringLiteral("version"), application.newerVersion},
                     {QStringLiteral("trackViewUrl"),
                      urlByAppendingPath(baseURL, QString(storePath + application.bundleId)).toString()}}}}});
        }
    }

    // One report the account made earlier, kept where the program files it.
    const Application &reported = entries().constFirst().application;
    // A fixed identifier means repeated seeding writes the report to the same keys.
    const QString reportId = QStringLiteral("-ODemoReport00000001");
    // The same report is stored twice, under the application's status reports and under the user's
    // own reports.
    const QJsonObject report{
        {QStringLiteral("platform"), QStringLiteral("osx")},
        {QStringLiteral("platformVersion"), QStringLiteral("macos15")},
        {QStringLiteral("appVersion"), reported.version},
        {QStringLiteral("status"), QStringLiteral("Works fine")},
        {QStringLiteral("note"), QStringLiteral("Smooth since the first day.")},
        {QStringLiteral("user"), demo.username},
        {QStringLiteral("via"), QString(QStringLiteral("macapp:") + programVersion())},
        {QStringLiteral(".priority"), 1760000000},
    };

    // Keys here are slash-separated paths. Their order does not matter, because withValueAt()
    // merges each into the tree.
    const QJsonObject database{
        {QStringLiteral("v3/apps"), catalog},
        {QString(QStringLiteral("providers/uids/") + demo.uid), demo.username},
        {QString(QStringLiteral("users/") + demo.username + QStringLiteral("/username")), demo.username},
        {DatabasePaths::statusReport(recordKey(reported), reportId), report},
        {QString(DatabasePaths::userReports(demo.username, recordKey(reported)) + u'/' + reportId), report},
    };
    // The seed holds the tree itself, not paths into it.
    QJsonObject tree;
    // Each key is split on "/", so "v3/apps" nests the whole catalog two levels deep.
    for (auto it = database.begin(); it != database.end(); ++it)
        tree = withValueAt(tree, it.key().split(u'/'), it.value());

    // The seed carries the database tree, a single password account built from the demo uid and
    // email, and the store lookup answers.
    return QJsonObject{
        {QStringLiteral("apiKey"), apiKey},
        {QStringLiteral("projectId"), QStringLiteral("quillmarten-demo")},
        {QStringLiteral("database"), tree},
        {QStringLiteral("accounts"),
         QJsonArray{LocalBackendProcess::account(demo.uid, demo.email, password)}},
        {QStringLiteral("lookup"), lookup},
    };
}

// Returns an empty string on success, or a message naming the first file that could not be
// written. Every path starts with "/", so appending it to root stays inside the folder.
QString writeStaticFiles(const QString &folder, const QUrl &baseURL)
{
    const QString root = QDir(folder).absolutePath();
    // Links in the program's feed point at download pages under this base.
    const QUrl pages = urlByAppendingPath(baseURL, downloadsPath);
    // The program's feed lists the current and the next version, each using its version string as
    // the build.
    QList<std::pair<QString, QByteArray>> files{
        {programFeedPath,
         appcast(QStringLiteral("Quillmarten"),
                 {{programVersion(), programVersion()}, {newerProgramVersion(), newerProgramVersion()}},
                 pages)},
        {downloadsPath + QStringLiteral("quillmarten-") + newerProgramVersion() + QStringLiteral(".html"),
         downloadPage(newerProgramVersion())},
        {downloadsPath + QStringLiteral("quillmarten-") + programVersion() + QStringLiteral(".html"),
         downloadPage(programVersion())},
    };
    for (const Application &application : applications()) {
        if (application.update != UpdateChannel::feed)
            continue;
        // Dots are removed to make the build: "2.3.0" becomes "230".
        const QString newerBuild = QString(application.newerVersion).remove(u'.');
        files.append(
            {staticFeedPath + feedFileName(application),
             appcast(application.name,
                     {{application.version, application.build}, {application.newerVersion, newerBuild}},
                     QUrl())});
    }
    for (const auto &[path, bytes] : files) {
        const QString file = root + path;
        // Parent folders are made per file. Writing stops at the first failure, and files already
        // written stay.
        if (!QDir().mkpath(QFileInfo(file).absolutePath()) || !writeFile(file, bytes))
            return QStringLiteral("cannot write ") + file;
    }
    return {};
}

QString writeApplications(const QString &folder, const QUrl &baseURL)
{
    // Returns an empty string on success, or a message naming what failed.
    if (!QDir().mkpath(folder))
        return QStringLiteral("cannot create ") + folder;
    // Each bundle is made beside the folder first. One that is already there as it would be made
    // stays untouched, so that its modification date holds and the program's application-info
    // cache still stands for it at the next start.
    QTemporaryDir staging(QFileInfo(folder).absolutePath() + QStringLiteral("/.bundles-XXXXXX"));
    // The staging folder and anything left in it go away when staging is destroyed, including
    // bundles that matched and were skipped.
    if (!staging.isValid())
        return QStringLiteral("cannot create a folder beside ") + folder;
    for (const Application &application : applications()) {
        // An empty path means the bundle could not be built.
        const QString made = bundle(application, baseURL).build(staging.path());
        if (made.isEmpty())
            return QStringLiteral("cannot write the bundle ") + application.name;
        // Only the demo's own bundles are replaced; anything else in the folder stays.
        const QString target = QDir(folder).filePath(application.name + QStringLiteral(".app"));
        // A folder with identical names, kinds and bytes counts as already there; a missing target
        // gives an empty map and never matches.
        if (folderContents(made) == folderContents(target))
            continue;
        // The old bundle is removed first, because rename does not replace an existing folder.
        QDir(target).removeRecursively();
        if (!QDir().rename(made, target))
            return QStringLiteral("cannot write the bundle ") + application.name;
    }
    return {};
}

// Takes the deployment by value, so every key it does not set, including the other uploadPolicy
// keys, passes through unchanged.
QJsonObject backendConfig(QJsonObject deployment, const QUrl &baseURL)
{
    // Joins a path onto baseURL, so every address below points at the same local backend.
    const auto address = [&](const QString &path) { return urlByAppendingPath(baseURL, path).toString(); };
    deployment.insert(QStringLiteral("databaseURL"), baseURL.toString());
    deployment.insert(QStringLiteral("authSignInURL"),
                      address(QStringLiteral("/v1/accounts:signInWithPassword")));
    deployment.insert(QStringLiteral("authTokenURL"), address(QStringLiteral("/v1/token")));
    deployment.insert(QStringLiteral("iconBaseURL"), address(QStringLiteral("/icons/")));
    deployment.insert(QStringLiteral("appStoreLookupURL"), baseURL.toString());
    deployment.insert(QStringLiteral("websiteURL"), baseURL.toString());
    deployment.insert(QStringLiteral("updateFeedURL"), address(programFeedPath));
    QJsonObject policy = deployment.value(QStringLiteral("uploadPolicy")).toObject();
    policy.insert(QStringLiteral("bucketEndpoint"), address(QStringLiteral("/icons/")));
    deployment.insert(QStringLiteral("uploadPolicy"), policy);
    return deployment;
}

QString putSourceFolderFirst(const QString &defaultsFile, const QString &folder)
{
    // The program sets such a file aside itself, carries over what it can of it and tells the
    // user; set aside here, it would be gone without a word.
    if (UserDefaults::unreadableReason(defaultsFile))
        return {};
    UserDefaults defaults(defaultsFile);
    // Comparisons use the standardized form of the path, so different spellings of the same folder
    // count as one.
    const QString first =
        SourceDirectoryStore::standardizedPath(QUrl::fromLocalFile(QDir(folder).absolutePath()));
    // Puts the folder first and then the stored paths in their order, skipping any that
    // standardize to the folder, up to maxDirectories in all. Stored [A, folder, B] with a limit
    // of 3 gives [folder, A, B]; no stored value gives [folder]. Stored paths keep their own
    // spelling.
    const auto firstOf = [first](const std::optional<QStringList> &stored) {
        QStringList folders{first};
        for (const QString &path : stored.value_or(QStringList())) {
            if (folders.size() < SourceDirectoryStore::maxDirectories &&
                SourceDirectoryStore::standardizedPath(QUrl::fromLocalFile(path)) != first)
                folders.append(path);
        }
        return folders;
    };
    // Written only when it changes, so that a file that may not be written but already holds the
    // folder first is no trouble.
    const QString key = SourceDirectoryStore::settingsKey();
    const std::optional<QStringList> stored = defaults.stringListValue(key);
    // An absent value never equals a list, so a file without the key is always written.
    if (stored == firstOf(stored))
        return {};
    defaults.change([key, firstOf](QJsonObject &settings) {
        // The list is computed again from the settings as change() sees them, not from the value
        // read above.
        settings.insert(key, QJsonArray::fromStringList(firstOf(UserDefaults::textsOf(settings.value(key)))));
    });
    defaults.flush();
    // The settings keep the folders in memory when they cannot be saved.
    if (const std::optional<QString> failure = defaults.saveFailure())
        return u"cannot write the settings file " + defaults.fileName() + u": " + *failure;
    return {};
}

QString programVersion()
{
    // Comes from the build macro QUILLMARTEN_VERSION.
    return QStringLiteral(QUILLMARTEN_VERSION);
}

QString newerProgramVersion()
{
    // Raises the minor number and zeroes the patch: "2.4.1" gives "2.5.0". A version with only a
    // major number reads its minor as 0, so "3" gives "3.1.0".
    const QVersionNumber current = QVersionNumber::fromString(programVersion());
    return QVersionNumber(current.majorVersion(), current.minorVersion() + 1, 0).toString();
}

} // namespace Quillmarten::DemoData
