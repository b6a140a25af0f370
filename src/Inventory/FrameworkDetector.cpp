/*
 * Works out which user-interface framework an app bundle uses. detectFramework first checks for
 * telltale folders inside Contents in a fixed order (Electron, Flutter, Qt, Java, .NET). Only when
 * none of them is found does it open the bundle and pass its main executable to the supplied
 * function, then test the linked-library names in the order Catalyst, Qt, Tauri, SwiftUI, AppKit.
 * The first rule that holds decides. A folder that is missing or cannot be read lists as empty, so
 * its rule fails without an error.
 */
#include "Inventory/FrameworkDetector.h"

#include "Inventory/LinkedLibraryReader.h"
#include "Models/InstalledApp.h"
#include "Platform/Bundle.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace Quillmarten {

namespace {

constexpr qint64 tauriExecutableLimit = 15'000'000;

// The name is added after a slash as plain text, and nothing checks that the result exists.
QString pathIn(const QUrl &folder, const QString &name)
{
    return bundlePathText(folder) + u'/' + name;
}

// Every entry of the folder, hidden ones too; an unreadable or missing folder is empty.
QStringList namesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Unsorted);
}

// Callers choose the case rule: ".jre" must match exactly, while ".dll" and ".html" match in any
// case.
bool someNameEndsWith(const QString &folder, QLatin1StringView suffix, Qt::CaseSensitivity caseSensitivity)
{
    const QStringList names = namesIn(folder);
    return std::any_of(names.cbegin(), names.cend(),
                       [&](const QString &name) { return name.endsWith(suffix, caseSensitivity); });
}

} // namespace

AppFramework detectFramework(const QUrl &bundleURL)
{
    // Wraps the Mach-O reader's linkedLibraries so that both overloads share one rule path.
    return detectFramework(bundleURL,
                           [](const QUrl &executableURL) { return linkedLibraries(executableURL); });
}

AppFramework detectFramework(const QUrl &bundleURL, const LinkedLibrariesFunction &linkedLibraries)
{
    const QUrl contents = QUrl::fromLocalFile(pathIn(bundleURL, QStringLiteral("Contents")));
    const QString frameworks = pathIn(contents, QStringLiteral("Frameworks"));
    const auto exists = [](const QString &path) { return QFileInfo::exists(path); };

    // The order decides mixed bundles: one holding both the Electron and QtCore frameworks is
    // electron.
    if (exists(frameworks + QStringLiteral("/Electron Framework.framework")))
        return AppFramework::electron;
    if (exists(frameworks + QStringLiteral("/FlutterMacOS.framework")))
        return AppFramework::flutter;
    if (exists(frameworks + QStringLiteral("/QtCore.framework")))
        return AppFramework::qt;
    if (exists(pathIn(contents, QStringLiteral("Java"))) ||
        exists(pathIn(contents, QStringLiteral("runtime"))) || hasJavaPlugIn(contents))
        return AppFramework::java;
    if (looksLikeDotNet(contents))
        return AppFramework::dotNet;

    // The bundle is opened only here, so a bundle matched by a folder rule never has its
    // executable read.
    const std::optional<Bundle> bundle = Bundle::open(bundlePathText(bundleURL));
    const std::optional<QString> executable = bundle ? bundle->executablePath() : std::nullopt;
    // No bundle, or no executable path in it, leaves nothing to inspect.
    if (!executable)
        return AppFramework::unknown;
    const QUrl executableURL = QUrl::fromLocalFile(*executable);
    const QSet<QString> libraries = linkedLibraries(executableURL);

    // Tested before AppKit, so an executable linking both UIKit and AppKit counts as catalyst.
    if (libraries.contains(QStringLiteral("UIKit")) || libraries.contains(QStringLiteral("UIKitMacHelper")))
        return AppFramework::catalyst;
    // A prefix match, so any linked name beginning with "QtCore" counts, even when no
    // QtCore.framework sits in Frameworks.
    if (std::any_of(libraries.cbegin(), libraries.cend(),
                    [](const QString &name) { return name.startsWith(QLatin1String("QtCore")); }))
        return AppFramework::qt;
    // Runs before the SwiftUI and AppKit rules, since a Tauri executable may also link AppKit.
    if (looksLikeTauri(libraries, executableURL, contents))
        return AppFramework::tauri;
    // A main nib or storyboard means AppKit drives the interface even when SwiftUI is linked.
    if (libraries.contains(QStringLiteral("SwiftUI")) &&
        !bundle->info().contains(QStringLiteral("NSMainNibFile")) &&
        !bundle->info().contains(QStringLiteral("NSMainStoryboardFile")))
        return AppFramework::swiftUI;
    if (libraries.contains(QStringLiteral("AppKit")))
        return AppFramework::appKit;
    return AppFramework::unknown;
}

bool hasJavaPlugIn(const QUrl &contentsURL)
{
    return someNameEndsWith(pathIn(contentsURL, QStringLiteral("PlugIns")), QLatin1String(".jre"),
                            Qt::CaseSensitive);
}

bool looksLikeDotNet(const QUrl &contentsURL)
{
    return QFileInfo::exists(pathIn(contentsURL, QStringLiteral("MonoBundle"))) ||
           someNameEndsWith(pathIn(contentsURL, QStringLiteral("MacOS")), QLatin1String(".dll"),
                            Qt::CaseInsensitive);
}

bool looksLikeTauri(const QSet<QString> &libraries, const QUrl &executableURL, const QUrl &contentsURL)
{
    if (!libraries.contains(QStringLiteral("WebKit")) || libraries.contains(QStringLiteral("SwiftUI")))
        return false;
    const QFileInfo executable(bundlePathText(executableURL));
    // A missing or empty executable fails, as does one of 15,000,000 bytes or more.
    if (!executable.exists() || executable.size() < 1 || executable.size() >= tauriExecutableLimit)
        return false;
    return someNameEndsWith(pathIn(contentsURL, QStringLiteral("Resources")), QLatin1String(".html"),
                            Qt::CaseInsensitive);
}

} // namespace Quillmarten
