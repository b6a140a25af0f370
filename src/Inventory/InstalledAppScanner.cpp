#include "Inventory/InstalledAppScanner.h"

#include "Models/JsonCoding.h"
#include "Models/JsonText.h"
#include "Models/JsonValues.h"
#include "Models/NameCollation.h"
#include "Platform/FreedMemory.h"
#include "Platform/MachOFile.h"
#include "Platform/Parallel.h"
#include "Platform/RegularFile.h"
#include "Platform/StandardFolders.h"
#include "Updates/UpdateSourceRule.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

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

// Why a folder that is there cannot be listed; none when it can, or when nothing is there (a
// folder that does not exist is no failure: the standard folders are missing on many systems).
std::optional<QString> listingFailure(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    DIR *listing = ::opendir(native.constData());
    const int error = errno;
    if (listing) {
        ::closedir(listing);
        return std::nullopt;
    }
    if (error == ENOENT)
        return std::nullopt;
    return qt_error_string(error);
}

bool isValidUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoding runs when its result is taken.
    const QString decoded = decoder(bytes);
    Q_UNUSED(decoded)
    return !decoder.hasError();
}

// The program's paths are text, and a file name that is not UTF-8 does not survive the trip: the
// folder classes leave such an entry out of their listings, and a path decoded from its name leads
// nowhere. The folders among them named like a bundle are told of rather than passed over in
// silence: their names decoded, each fault replaced, in the order of their bytes.
QStringList bundlesNamedOutsideUtf8(const QString &folderPath)
{
    DIR *listing = ::opendir(QFile::encodeName(folderPath).constData());
    if (!listing)
        return {};
    QList<QByteArray> names;
    while (const dirent *entry = ::readdir(listing)) {
        const QByteArray name(entry->d_name);
        if (!name.endsWith(".app") || isValidUtf8(name))
            continue;
        struct stat status;
        if (::fstatat(::dirfd(listing), entry->d_name, &status, 0) == 0 && S_ISDIR(status.st_mode))
            names.append(name);
    }
    ::closedir(listing);
    std::sort(names.begin(), names.end());
    QStringList decoded;
    for (const QByteArray &name : std::as_const(names)) {
        const QString text = QFile::decodeName(name);
        if (isApplicationBundleName(text))
            decoded.append(text);
    }
    return decoded;
}

// The Info.plist entries a scan reads, all of them texts: a value of another type counts as
// absent, so only texts are kept.
const QStringList scannedKeys{
    QStringLiteral("CFBundleIdentifier"), QStringLiteral("CFBundleDisplayName"),
    QStringLiteral("CFBundleName"),       QStringLiteral("CFBundleShortVersionString"),
    QStringLiteral("CFBundleExecutable"), QStringLiteral("SUFeedURL")};

InfoDictionary scannedPart(const InfoDictionary &info)
{
    QVariantMap kept;
    for (const QString &key : scannedKeys) {
        if (const std::optional<QString> value = info.string(key))
            kept.insert(key, *value);
    }
    return InfoDictionary(std::move(kept));
}

InstalledApp installedApp(const Bundle &bundle, const QUrl &bundleURL, AppArchitecture architecture)
{
    InstalledApp app;
    app.bundleId = bundle.bundleIdentifier();
    app.id = app.bundleId.value_or(bundlePathText(bundleURL));
    app.name = nameOf(bundle);
    app.version = bundle.info().string(QStringLiteral("CFBundleShortVersionString"));
    app.path = bundleURL;
    app.architecture = architecture;
    app.readFailure = bundle.readFailure();
    return app;
}

// As makeInstalledApp(); with `kept` (and `trust`), remembering what was read there, and taking
// from `known` what is still as it was read.
std::optional<InstalledApp> readInstalledApp(const QUrl &bundleURL, const ScannedBundle *known,
                                             std::optional<ScannedBundle> *kept, const ChangeTimeTrust *trust)
{
    const QString path = bundlePathText(bundleURL);
    const std::optional<Bundle> bundle =
        kept ? Bundle::openRemembering(path, known ? &known->infoPlist : nullptr, *trust)
             : Bundle::open(path);
    if (!bundle)
        return std::nullopt;
    Bundle::KnownExecutable executable;
    if (kept)
        executable = bundle->executableArchitecturesRemembering(known ? &known->executable : nullptr, *trust);
    else
        executable.cpuTypes = bundle->executableArchitectures();
    InstalledApp app = installedApp(*bundle, bundleURL, architectureOf(executable.cpuTypes));
    app.updateSource = UpdateSourceRule::detect(*bundle);
    app.modificationDate = bundle->modificationDate();
    if (kept && bundle->infoPlistIdentity() && !app.readFailure)
        *kept =
            ScannedBundle{{*bundle->infoPlistIdentity(), scannedPart(bundle->info())}, std::move(executable)};
    return app;
}

// From twice this many bundles on, they are read on several threads.
constexpr size_t bundlesPerPart = 64;

void sortByName(QList<InstalledApp> &apps)
{
    const QCollator collator = nameCollator();
    std::stable_sort(apps.begin(), apps.end(), [&](const InstalledApp &left, const InstalledApp &right) {
        return collator.compare(left.name, right.name) < 0;
    });
}

const ScannedBundle *findKnown(const QHash<QString, ScannedBundle> &known, const QString &path)
{
    const auto found = known.constFind(path);
    return found == known.cend() ? nullptr : &*found;
}

InstalledAppScan scan(const QList<QUrl> &folders, const AppLogger &logger,
                      const QHash<QString, ScannedBundle> *known, QHash<QString, ScannedBundle> *kept,
                      const ChangeTimeTrust::Decision &setsChangeTimes)
{
    InstalledAppScan scan;
    // One per scan: a file system mounted since the last one is looked at again.
    const ChangeTimeTrust trust(setsChangeTimes);
    QSet<QString> seenPaths;
    const auto unreadable = [&](UnreadableItem::Kind kind, const QString &path, const QString &reason) {
        logger.warning(
            (kind == UnreadableItem::Kind::folder ? u"couldn't read folder "_s : u"couldn't read app "_s) +
            path + u": " + reason);
        scan.unreadable.append(UnreadableItem{kind, path, reason});
    };
    // The bundles in the order found; read on a few threads, since most of a scan is waiting for
    // the disk, and then taken in that order.
    QStringList paths;
    // Those among them that no path reaches (by their index in `paths`).
    QSet<qsizetype> unreachable;
    const QString nameNotUtf8 = QStringLiteral("its file name is not valid UTF-8");
    for (const QUrl &folderURL : folders) {
        const QString folderPath = bundlePathText(folderURL);
        // An empty path would list the working directory.
        if (folderPath.isEmpty())
            continue;
        if (const std::optional<QString> failure = listingFailure(folderPath)) {
            unreadable(UnreadableItem::Kind::folder, folderPath, *failure);
            continue;
        }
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
            paths.append(path);
        }
        for (const QString &entry : bundlesNamedOutsideUtf8(folderPath)) {
            const QString path = folder.filePath(entry);
            // Two such names may decode alike, or like a name that is UTF-8: the path already
            // stands for another bundle, which this one must not be taken for.
            if (seenPaths.contains(path)) {
                unreadable(UnreadableItem::Kind::app, path, nameNotUtf8);
                continue;
            }
            seenPaths.insert(path);
            unreachable.insert(paths.size());
            paths.append(path);
        }
    }

    std::vector<std::optional<InstalledApp>> read(size_t(paths.size()));
    std::vector<std::optional<ScannedBundle>> keptNow(kept ? read.size() : 0);
    const size_t partCount = scanReadingParts(paths.size());
    runInStretches(read.size(), partCount, [&](size_t, size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) {
            const QString &path = paths.at(qsizetype(i));
            read[i] =
                unreachable.contains(qsizetype(i))
                    ? installedApp(Bundle::unreachable(path, nameNotUtf8), QUrl::fromLocalFile(path),
                                   AppArchitecture::unknown)
                    : readInstalledApp(QUrl::fromLocalFile(path), known ? findKnown(*known, path) : nullptr,
                                       kept ? &keptNow[i] : nullptr, &trust);
        }
    });
    // The reading threads keep the pages of what they parsed for the next work they take; once
    // they add up, they go back.
    giveBackFreedMemoryOnceGrown();
    for (size_t i = 0; i < read.size(); ++i) {
        if (kept && keptNow[i])
            kept->insert(paths.at(qsizetype(i)), std::move(*keptNow[i]));
        if (!read[i])
            continue;
        if (read[i]->readFailure)
            unreadable(UnreadableItem::Kind::app, paths.at(qsizetype(i)), *read[i]->readFailure);
        scan.apps.append(std::move(*read[i]));
    }
    sortByName(scan.apps);
    logger.info(
        QStringLiteral("scanned %1 apps across %2 directories").arg(scan.apps.size()).arg(folders.size()));
    return scan;
}

} // namespace

InstalledAppScan scanInstalledApps(const QList<QUrl> &folders, const AppLogger &logger)
{
    return scan(folders, logger, nullptr, nullptr, {});
}

InstalledAppScan scanInstalledApps(const QList<QUrl> &folders, const AppLogger &logger,
                                   const QHash<QString, ScannedBundle> &known,
                                   QHash<QString, ScannedBundle> &kept,
                                   const ChangeTimeTrust::Decision &setsChangeTimes)
{
    return scan(folders, logger, &known, &kept, setsChangeTimes);
}

std::size_t scanReadingParts(qsizetype bundles)
{
    return stretchCount(size_t(bundles), bundlesPerPart);
}

std::optional<InstalledApp> makeInstalledApp(const QUrl &bundleURL)
{
    return readInstalledApp(bundleURL, nullptr, nullptr, nullptr);
}

QJsonObject ScannedBundle::encode() const
{
    QJsonObject info;
    for (auto it = infoPlist.info.values().cbegin(); it != infoPlist.info.values().cend(); ++it)
        info.insert(it.key(), it.value().toString());
    QJsonArray cpuTypes;
    for (const quint32 type : executable.cpuTypes)
        cpuTypes.append(qint64(type));
    QJsonObject object{{QStringLiteral("infoPlist"), infoPlist.identity.toText()},
                       {QStringLiteral("info"), info},
                       {QStringLiteral("cpuTypes"), cpuTypes}};
    if (executable.identity)
        object.insert(QStringLiteral("executable"), executable.identity->toText());
    return object;
}

namespace {

std::optional<FileIdentity> identity(const simdjson::dom::element &value)
{
    std::string_view text;
    if (value.get_string().get(text) != simdjson::SUCCESS)
        return std::nullopt;
    return FileIdentity::fromText(Json::toQString(text));
}

// None when the value is not one encode() gives.
std::optional<ScannedBundle> decodeBundle(const simdjson::dom::element &value)
{
    simdjson::dom::element infoPlist;
    simdjson::dom::object info;
    simdjson::dom::array cpuTypes;
    if (value["infoPlist"].get(infoPlist) != simdjson::SUCCESS ||
        value["info"].get_object().get(info) != simdjson::SUCCESS ||
        value["cpuTypes"].get_array().get(cpuTypes) != simdjson::SUCCESS)
        return std::nullopt;
    ScannedBundle bundle;
    const std::optional<FileIdentity> infoIdentity = identity(infoPlist);
    if (!infoIdentity)
        return std::nullopt;
    bundle.infoPlist.identity = *infoIdentity;
    QVariantMap values;
    for (const simdjson::dom::key_value_pair entry : info) {
        const std::optional<QString> text = Json::string(entry.value);
        if (!text)
            return std::nullopt;
        for (const QString &key : scannedKeys) {
            if (Json::spells(entry.key, key))
                values.insert(key, *text);
        }
    }
    bundle.infoPlist.info = InfoDictionary(std::move(values));
    simdjson::dom::element executable;
    if (value["executable"].get(executable) == simdjson::SUCCESS && !executable.is_null()) {
        bundle.executable.identity = identity(executable);
        if (!bundle.executable.identity)
            return std::nullopt;
    }
    for (const simdjson::dom::element type : cpuTypes) {
        const std::optional<qint64> number = Json::integer(type);
        if (!number || *number < 0 || *number > qint64(std::numeric_limits<quint32>::max()))
            return std::nullopt;
        bundle.executable.cpuTypes.append(quint32(*number));
    }
    return bundle;
}

} // namespace

QHash<QString, ScannedBundle> ScannedBundle::decodeFile(const QByteArray &data)
{
    // Read at every start, so with the parser the catalog is read with rather than the slower one
    // encodeFile() writes with.
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    simdjson::dom::object members;
    if (Json::parse(parser, data, root) != simdjson::SUCCESS ||
        root.get_object().get(members) != simdjson::SUCCESS)
        return {};
    QHash<QString, ScannedBundle> bundles;
    bundles.reserve(qsizetype(members.size()));
    for (const simdjson::dom::key_value_pair member : members) {
        std::optional<ScannedBundle> bundle = decodeBundle(member.value);
        if (!bundle)
            return {};
        bundles.insert(Json::toQString(member.key), std::move(*bundle));
    }
    return bundles;
}

QHash<QString, ScannedBundle> ScannedBundle::readFile(const QString &path)
{
    const std::optional<QByteArray> bytes = RegularFile::readAll(path, maxFileBytes);
    return bytes ? decodeFile(*bytes) : QHash<QString, ScannedBundle>();
}

QByteArray ScannedBundle::encodeFile(const QHash<QString, ScannedBundle> &bundles)
{
    return JsonCoding::encodeFile(bundles, &ScannedBundle::encode);
}

QString ScannedBundle::defaultPath()
{
    const QString folder = StandardFolders::caches();
    QDir().mkpath(folder);
    return folder + QStringLiteral("/scan.json");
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
