/*
 * Opens an application bundle folder, named directly or through a link to a folder ending in
 * ".app", notes its modification time and reads Contents/Info.plist. In place of reading, it can
 * take a remembered dictionary when the plist's FileIdentity matches and the ChangeTimeTrust
 * accepts it. An absent folder gives no Bundle. A folder or plist that cannot be read gives a
 * Bundle whose m_readFailure holds the reason. The executable's path comes from
 * CFBundleExecutable, and its architectures from MachOReader, with the same remembering scheme.
 */
#include "Platform/Bundle.h"

#include "Platform/MachOReader.h"
#include "Platform/PathComponent.h"
#include "Platform/RegularFile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>

namespace Quillmarten {

namespace {

// Keeps at least one character, so "/" stays "/" and "/A/X.app//" becomes "/A/X.app".
QString withoutTrailingSlashes(const QString &path)
{
    qsizetype end = path.size();
    while (end > 1 && path.at(end - 1) == u'/')
        --end;
    return path.left(end);
}

// Where a bundle path leads: a bundle folder, nothing, or an entry that cannot be looked at.
struct Location
{
    // All three empty means nothing bundle-like is there; `failure` alone means an entry exists
    // but could not be examined.
    std::optional<QString> folder;
    std::optional<QString> failure;
    std::optional<QDateTime> modified; // of the folder, when there is one
};

// In UTC straight from the file system: a local time would read the time-zone rules for every
// bundle.
QDateTime modificationDateOf(const struct stat &status)
{
#ifdef Q_OS_DARWIN
    const timespec &modified = status.st_mtimespec;
#else
    const timespec &modified = status.st_mtim;
#endif
    // Nanoseconds are truncated to whole milliseconds: 5 s and 999,999,999 ns give 5999 ms.
    return QDateTime::fromMSecsSinceEpoch(qint64(modified.tv_sec) * 1000 + modified.tv_nsec / 1'000'000,
                                          Qt::UTC);
}

// Nothing there: no entry, a folder on the way that is none, or a loop of links.
bool isAbsent(int error)
{
    return error == ENOENT || error == ENOTDIR || error == ELOOP;
}

Location absentOrUnreadable(int error)
{
    // Any other error, such as a denied permission, becomes a failure carrying the system's
    // message.
    if (isAbsent(error))
        return {};
    return Location{std::nullopt, qt_error_string(error), std::nullopt};
}

Location locate(const QString &path)
{
    const QString own = withoutTrailingSlashes(path);
    // A NUL would cut the native name short, so such a path counts as nothing there.
    if (own.isEmpty() || own.contains(QChar(u'\0')))
        return {};
    const QByteArray native = QFile::encodeName(own);
    struct stat status;
    // lstat() keeps a link from being followed here; a real folder is taken whatever its name.
    if (::lstat(native.constData(), &status) != 0)
        return absentOrUnreadable(errno);
    if (S_ISDIR(status.st_mode))
        return Location{own, std::nullopt, modificationDateOf(status)};
    // A regular file or any other kind of entry is no bundle.
    if (!S_ISLNK(status.st_mode))
        return {};

    // realpath() follows the whole chain of links; the folder returned is the target, which must
    // itself be named like a bundle.
    char *resolved = ::realpath(native.constData(), nullptr);
    if (!resolved)
        return absentOrUnreadable(errno);
    const QString target = QFile::decodeName(resolved);
    // realpath() allocated the buffer with malloc, hence free().
    std::free(resolved);
    if (::stat(QFile::encodeName(target).constData(), &status) != 0)
        return absentOrUnreadable(errno);
    if (!S_ISDIR(status.st_mode) || !isApplicationBundleName(QFileInfo(target).fileName()))
        return {};
    return Location{target, std::nullopt, modificationDateOf(status)};
}

} // namespace

bool isApplicationBundleName(const QString &fileName)
{
    // ".app" alone (four characters) is refused, "X.app" is taken; the test is case-sensitive.
    return fileName.size() > 4 && fileName.endsWith(QLatin1String(".app"));
}

Bundle::Bundle(QString path, InfoDictionary info)
    : m_path(std::move(path))
    , m_info(std::move(info))
{}

std::optional<Bundle> Bundle::open(const QString &path)
{
    return open(path, false, nullptr, nullptr);
}

std::optional<Bundle> Bundle::openRemembering(const QString &path, const KnownInfoPlist *known,
                                              const ChangeTimeTrust &trust)
{
    return open(path, true, known, &trust);
}

std::optional<Bundle> Bundle::open(const QString &path, bool identify, const KnownInfoPlist *known,
                                   const ChangeTimeTrust *trust)
{
    // When `identify` is set and `known` is given, `trust` must not be null; only
    // openRemembering() does this.
    const Location location = locate(path);
    if (!location.folder && !location.failure)
        return std::nullopt;
    // The bundle keeps the caller's path, not the resolved folder, so filePath() still goes
    // through any link.
    Bundle bundle(path, {});
    if (location.failure) {
        bundle.m_readFailure = location.failure;
        return bundle;
    }
    bundle.m_modificationDate = location.modified;
    const QString infoPlist = QStringLiteral("Contents/Info.plist");
    const QString infoPath = bundle.filePath(infoPlist);
    // Taken before the read: a file that changes meanwhile is read again next time.
    const std::optional<FileIdentity> identity = identify ? FileIdentity::of(infoPath) : std::nullopt;
    // The remembered dictionary is reused only when the identity could be taken, matches the known
    // one and the trust accepts it.
    if (identity && known && known->identity == *identity && trust->trusts(*identity, infoPath)) {
        bundle.m_info = known->info;
        bundle.m_infoPlistIdentity = identity;
        return bundle;
    }
    std::variant<QByteArray, RegularFile::ReadFailure> content =
        RegularFile::read(infoPath, maxInfoPlistBytes);
    if (const QByteArray *bytes = std::get_if<QByteArray>(&content)) {
        // A plist that does not parse leaves the dictionary empty and records no failure, as a
        // missing plist does.
        if (auto info = InfoDictionary::fromBytes(*bytes)) {
            bundle.m_info = std::move(*info);
            bundle.m_infoPlistIdentity = identity;
        }
    } else if (const auto &failure = std::get<RegularFile::ReadFailure>(content); !failure.missing) {
        // For instance "Contents/Info.plist: " followed by the reader's reason.
        bundle.m_readFailure = infoPlist + u": " + failure.reason;
    }
    return bundle;
}

Bundle Bundle::unreachable(const QString &path, const QString &reason)
{
    // Touches no file: the path and reason are recorded as given.
    Bundle bundle(path, {});
    bundle.m_readFailure = reason;
    return bundle;
}

std::optional<QString> Bundle::folder(const QString &path)
{
    return locate(path).folder;
}

std::optional<QDateTime> Bundle::modificationDate(const QString &path)
{
    struct stat status;
    // stat() follows links here, unlike locate().
    if (path.contains(QChar(u'\0')) || ::stat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    return modificationDateOf(status);
}

QString Bundle::fileName() const
{
    return QFileInfo(withoutTrailingSlashes(m_path)).fileName();
}

QString Bundle::nameWithoutExtension() const
{
    // Only the last extension goes, and a leading dot does not start one.
    const QString name = fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    // "Foo.app" gives "Foo", "a.b.app" gives "a.b", ".hidden" stays ".hidden".
    return dot > 0 ? name.left(dot) : name;
}

QString Bundle::filePath(const QString &relativePath) const
{
    // Avoids a doubled "/" when the path was given with a trailing slash.
    if (m_path.endsWith(u'/'))
        return m_path + relativePath;
    return m_path + u'/' + relativePath;
}

bool Bundle::exists(const QString &relativePath) const
{
    return QFileInfo::exists(filePath(relativePath));
}

std::optional<QByteArray> Bundle::readFile(const QString &relativePath, qint64 maxBytes) const
{
    return RegularFile::readAll(filePath(relativePath), maxBytes);
}

std::optional<QString> Bundle::bundleIdentifier() const
{
    return m_info.string(QStringLiteral("CFBundleIdentifier"));
}

std::optional<QString> Bundle::executableCandidate() const
{
    const auto name = m_info.string(QStringLiteral("CFBundleExecutable"));
    // A name that isPlainFileName() refuses yields no candidate at all.
    if (!name || !isPlainFileName(*name))
        return std::nullopt;
    return filePath(QStringLiteral("Contents/MacOS/") + *name);
}

std::optional<QString> Bundle::executablePath() const
{
    const auto path = executableCandidate();
    // Unlike executableCandidate(), requires a file at the path.
    if (!path || !QFileInfo(*path).isFile())
        return std::nullopt;
    return path;
}

Bundle::KnownExecutable Bundle::executableArchitecturesRemembering(const KnownExecutable *known,
                                                                   const ChangeTimeTrust &trust) const
{
    const auto path = executableCandidate();
    if (!path)
        return {};
    // Taken before the read, as the Info.plist's is.
    const std::optional<FileIdentity> identity = FileIdentity::of(*path);
    // Two absent identities also match, and then the trust is not asked.
    if (known && known->identity == identity && (!identity || trust.trusts(*identity, *path)))
        return *known;
    // Without an identity no read is tried and the list is empty.
    return KnownExecutable{identity, identity ? executableArchitectures() : QList<quint32>{}};
}

QList<quint32> Bundle::executableArchitectures() const
{
    // The reader takes regular files only, which spares a test of the path beforehand.
    const auto path = executableCandidate();
    if (!path)
        return {};
    const auto file = MachOReader::readFile(*path, MachOParts::Architectures);
    // A file the reader cannot take yields an empty list, not an error.
    return file ? file->cpuTypes : QList<quint32>{};
}

} // namespace Quillmarten
