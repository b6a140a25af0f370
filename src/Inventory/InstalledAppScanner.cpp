#include "Inventory/InstalledAppScanner.h"

#include "Models/NameCollation.h"
#include "Platform/MachOFile.h"

#include <QDir>
#include <QSet>

#include <algorithm>

namespace Quillmarten {

namespace {

// A present text wins even when it is empty; a value of another type counts as absent.
QString nameOf(const Bundle &bundle)
{
    const InfoDictionary &info = bundle.info();
    if (auto name = info.string(QStringLiteral("CFBundleDisplayName")))
        return *name;
    if (auto name = info.string(QStringLiteral("CFBundleName")))
        return *name;
    return bundle.nameWithoutExtension();
}

void sortByName(QList<InstalledApp> &apps)
{
    const QCollator collator = nameCollator();
    std::stable_sort(apps.begin(), apps.end(), [&](const InstalledApp &left, const InstalledApp &right) {
        return collator.compare(left.name, right.name) < 0;
    });
}

} // namespace

QList<InstalledApp> scanInstalledApps(const QList<QUrl> &folders, const AppLogger &logger)
{
    QList<InstalledApp> apps;
    QSet<QString> seenPaths;
    for (const QUrl &folderURL : folders) {
        const QString folderPath = bundlePathText(folderURL);
        // An empty path would list the working directory.
        if (folderPath.isEmpty())
            continue;
        const QDir folder(folderPath);
        // Hidden entries count; the name order keeps scans of one folder repeatable.
        const QStringList entries = folder.entryList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        for (const QString &entry : entries) {
            if (!isApplicationBundleName(entry))
                continue;
            const QString path = folder.filePath(entry);
            // Taken before the bundle is opened, so a path that fails is not tried again.
            if (seenPaths.contains(path))
                continue;
            seenPaths.insert(path);
            if (auto app = makeInstalledApp(QUrl::fromLocalFile(path)))
                apps.append(std::move(*app));
        }
    }
    sortByName(apps);
    logger.info(QStringLiteral("scanned %1 apps across %2 directories").arg(apps.size()).arg(folders.size()));
    return apps;
}

std::optional<InstalledApp> makeInstalledApp(const QUrl &bundleURL)
{
    const std::optional<Bundle> bundle = Bundle::open(bundlePathText(bundleURL));
    if (!bundle)
        return std::nullopt;
    InstalledApp app;
    app.bundleId = bundle->bundleIdentifier();
    app.id = app.bundleId.value_or(bundlePathText(bundleURL));
    app.name = nameOf(*bundle);
    app.version = bundle->info().string(QStringLiteral("CFBundleShortVersionString"));
    app.path = bundleURL;
    app.architecture = architectureOf(*bundle);
    return app;
}

AppArchitecture architectureOf(const Bundle &bundle)
{
    return architectureOf(bundle.executableArchitectures());
}

AppArchitecture architectureOf(const QList<quint32> &cpuTypes)
{
    const bool arm64 = cpuTypes.contains(CpuType::arm64);
    const bool x86_64 = cpuTypes.contains(CpuType::x86_64);
    if (arm64 && x86_64)
        return AppArchitecture::universal;
    if (arm64)
        return AppArchitecture::appleSilicon;
    if (x86_64)
        return AppArchitecture::intel;
    return AppArchitecture::unknown;
}

} // namespace Quillmarten
