/*
 * Checks which framework detectFramework reports for an app bundle. Each row describes a bundle
 * through a Layout: its folders, its empty files, its extra Info.plist keys and an optional arm64
 * executable that links the given install names. rulesInOrder builds that bundle in a temporary
 * folder. It then runs the detector once with a reader that counts its calls and once with the
 * default reader. The rows are ordered to show precedence. Folder and file rules decide without
 * opening the executable, while library rules need it read.
 */
#include "BundleBuilder.h"
#include "MachOBuilder.h"

#include "Inventory/FrameworkDetector.h"
#include "Inventory/LinkedLibraryReader.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Quillmarten;

// Registering AppFramework lets it serve as a QTest data column.
Q_DECLARE_METATYPE(AppFramework)

namespace {

// The name is used twice in the pattern, and arg fills both places, so "AppKit" gives
// /System/Library/Frameworks/AppKit.framework/Versions/A/AppKit.
QString framework(const char *name)
{
    return QStringLiteral("/System/Library/Frameworks/%1.framework/Versions/A/%1").arg(QLatin1String(name));
}

const QString appKit = framework("AppKit");
const QString swiftUI = framework("SwiftUI");
const QString webKit = framework("WebKit");
const QString uiKit = framework("UIKit");
// UIKitMacHelper lives under the iOS support private frameworks, so it does not follow the
// framework() pattern.
const QString uiKitMacHelper = QStringLiteral("/System/iOSSupport/System/Library/PrivateFrameworks/"
                                              "UIKitMacHelper.framework/Versions/A/UIKitMacHelper");
// This is an @rpath-relative install name, the kind a bundled Qt links, and not a system path.
const QString qtCore = QStringLiteral("@rpath/QtCore.framework/Versions/5/QtCore");

// How one test bundle looks.
struct Layout
{
    QStringList folders = {}; // relative to the bundle
    QStringList files = {};   // relative to the bundle, empty
    // Install names the executable links; no executable at all when absent.
    std::optional<QStringList> libraries = QStringList{};
    // Zero never pads, because the built image is always larger.
    qint64 executableSize = 0; // padded up to this size when larger than the image
    QStringList infoKeys = {}; // extra Info.plist keys, each with a text value
};

} // namespace

Q_DECLARE_METATYPE(Layout)

class FrameworkDetectorTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rulesInOrder_data()
    {
        QTest::addColumn<Layout>("layout");
        QTest::addColumn<AppFramework>("expected");
        QTest::addColumn<bool>("readsExecutable");

        const QString frameworks = QStringLiteral("Contents/Frameworks/");
        // Each row carries a tag, the layout, the verdict expected and whether the executable must
        // be opened to reach it.
        const auto row = [](const char *tag, const Layout &layout, AppFramework expected, bool reads) {
            QTest::newRow(tag) << layout << expected << reads;
        };
        const QStringList appKitOnly{appKit};

        // Folder and file rules, each beating every later one.
        row("Electron before Qt",
            {.folders = {frameworks + u"Electron Framework.framework", frameworks + u"QtCore.framework"},
             .libraries = appKitOnly},
            AppFramework::electron, false);
        row("Flutter", {.folders = {frameworks + u"FlutterMacOS.framework", QStringLiteral("Contents/Java")}},
            AppFramework::flutter, false);
        row("Qt framework folder",
            {.folders = {frameworks + u"QtCore.framework", QStringLiteral("Contents/Java")}},
            AppFramework::qt, false);
        row("Java folder",
            {.folders = {QStringLiteral("Contents/Java"), QStringLiteral("Contents/MonoBundle")}},
            AppFramework::java, false);
        row("runtime folder", {.folders = {QStringLiteral("Contents/runtime")}}, AppFramework::java, false);
        row("Java plug-in", {.folders = {QStringLiteral("Contents/PlugIns/jdk-17.jre")}}, AppFramework::java,
            false);
        // The check for .jre ignores no case, so "runtime.JRE" is missed and the verdict falls
        // through to the AppKit library rule, which reads the executable.
        row("Java plug-in test keeps case",
            {.folders = {QStringLiteral("Contents/PlugIns/runtime.JRE")}, .libraries = appKitOnly},
            AppFramework::appKit, true);
        // The MonoBundle folder settles the verdict before the UIKit library is ever looked at.
        row("MonoBundle",
            {.folders = {QStringLiteral("Contents/MonoBundle")}, .libraries = QStringList{uiKit}},
            AppFramework::dotNet, false);
        // The .dll check ignores case, so "Tool.DLL" counts.
        row(".NET assembly in any case",
            {.files = {QStringLiteral("Contents/MacOS/Tool.DLL")}, .libraries = QStringList{uiKit}},
            AppFramework::dotNet, false);

        // No executable.
        row("no executable", {.libraries = std::nullopt}, AppFramework::unknown, false);

        // Library rules.
        row("UIKitMacHelper beats SwiftUI and AppKit",
            {.libraries = QStringList{swiftUI, appKit, uiKitMacHelper}}, AppFramework::catalyst, true);
        // UIKit alone is enough for Catalyst, and it outranks the QtCore library linked next to
        // it.
        row("UIKit", {.libraries = QStringList{uiKit, qtCore}}, AppFramework::catalyst, true);
        row("QtCore by prefix", {.libraries = QStringList{appKit, qtCore}}, AppFramework::qt, true);
        // Neither name begins with "@rpath/QtCore" as written, so the case-sensitive prefix check
        // misses both and AppKit decides.
        row("QtCore prefix keeps case",
            {.libraries = QStringList{appKit, QStringLiteral("@rpath/qtcore.dylib"),
                                      QStringLiteral("@rpath/libQtCore.dylib")}},
            AppFramework::appKit, true);
        // The executable is padded to 14,999,999 bytes, one under the limit, so WebKit plus AppKit
        // plus the index page gives Tauri. The page name "index.HTML" also shows that its case is
        // ignored.
        row("Tauri just below the size limit",
            {.files = {QStringLiteral("Contents/Resources/index.HTML")},
             .libraries = QStringList{webKit, appKit},
             .executableSize = 14'999'999},
            AppFramework::tauri, true);
        // At exactly 15,000,000 bytes the Tauri rule no longer applies, and AppKit decides.
        row("Tauri size limit reached",
            {.files = {QStringLiteral("Contents/Resources/index.HTML")},
             .libraries = QStringList{webKit, appKit},
             .executableSize = 15'000'000},
            AppFramework::appKit, true);
        // Only an .html page counts, so index.htm leaves the verdict to AppKit.
        row("Tauri without a page",
            {.files = {QStringLiteral("Contents/Resources/index.htm")},
             .libraries = QStringList{webKit, appKit}},
            AppFramework::appKit, true);
        row("WebKit with SwiftUI is no Tauri",
            {.files = {QStringLiteral("Contents/Resources/index.html")},
             .libraries = QStringList{webKit, swiftUI}},
            AppFramework::swiftUI, true);
        // A main nib key turns SwiftUI plus AppKit into AppKit.
        row("SwiftUI with a main nib",
            {.libraries = QStringList{swiftUI, appKit}, .infoKeys = {QStringLiteral("NSMainNibFile")}},
            AppFramework::appKit, true);
        row("SwiftUI with a main storyboard",
            {.libraries = QStringList{swiftUI, appKit}, .infoKeys = {QStringLiteral("NSMainStoryboardFile")}},
            AppFramework::appKit, true);
        // With the SwiftUI rule skipped and no AppKit linked, no rule is left to match.
        row("SwiftUI with a main nib, no AppKit",
            {.libraries = QStringList{swiftUI}, .infoKeys = {QStringLiteral("NSMainNibFile")}},
            AppFramework::unknown, true);
        row("SwiftUI", {.libraries = QStringList{swiftUI, appKit}}, AppFramework::swiftUI, true);
        row("AppKit", {.libraries = appKitOnly}, AppFramework::appKit, true);
        // The executable is read, but a library outside every rule gives unknown.
        row("nothing known", {.libraries = QStringList{QStringLiteral("/usr/lib/libSystem.B.dylib")}},
            AppFramework::unknown, true);
    }

    // Runs one row. It builds the bundle, then checks both the verdict and whether the library
    // reader was called at all.
    void rulesInOrder()
    {
        QFETCH(Layout, layout);
        QFETCH(AppFramework, expected);
        QFETCH(bool, readsExecutable);

        QTemporaryDir dir;
        BundleBuilder builder(QStringLiteral("Sample.app"));
        for (const QString &folder : layout.folders)
            builder.folder(folder);
        for (const QString &file : layout.files)
            builder.file(file, {});
        for (const QString &key : layout.infoKeys)
            builder.info(key, QStringLiteral("Main"));
        if (layout.libraries) {
            MachOBuilder image(CpuType::arm64);
            for (const QString &library : *layout.libraries)
                image.dylib(library);
            QByteArray bytes = image.build();
            // The image is only ever grown with zero bytes, never cut, so a size below the image's
            // own leaves the image as built.
            if (layout.executableSize > bytes.size())
                bytes.resize(layout.executableSize, '\0');
            builder.executable(QStringLiteral("Sample"), bytes);
        }
        const QUrl bundle = QUrl::fromLocalFile(builder.build(dir.path()));

        int reads = 0;
        // This wraps the real reader, so the verdict is the same as with the default reader and
        // only the number of calls is recorded.
        const auto counting = [&](const QUrl &executable) {
            ++reads;
            return linkedLibraries(executable);
        };
        QCOMPARE(detectFramework(bundle, counting), expected);
        // Rows decided by folders or files must never call the reader, and rows decided by
        // libraries must call it.
        QCOMPARE(reads > 0, readsExecutable);
        // A second run through the default reader must give the same verdict.
        QCOMPARE(detectFramework(bundle), expected);
    }
};

QTEST_GUILESS_MAIN(FrameworkDetectorTest)
#include "tst_FrameworkDetector.moc"
