#include "Platform/Bundle.h"

#include "Platform/MachOReader.h"
#include "Platform/PathComponent.h"
#include "Platform/RegularFile.h"

#include <QFile>
#include <QFileInfo>

#include <cstdlib>
#include <sys/stat.h>

namespace Quillmarten {

namespace {

QString withoutTrailingSlashes(const QString &path)
{
    qsizetype end = path.size();
    while (end > 1 && path.at(end - 1) == u'/')
        --end;
    return path.left(end);
}

} // namespace

bool isApplicationBundleName(const QString &fileName)
{
    return fileName.size() > 4 && fileName.endsWith(QLatin1String(".app"));
}

Bundle::Bundle(QString path, InfoDictionary info)
    : m_path(std::move(path))
    , m_info(std::move(info))
{}

std::optional<Bundle> Bundle::open(const QString &path)
{
    if (!folder(path))
        return std::nullopt;
    Bundle bundle(path, {});
    if (const auto bytes = bundle.readFile(QStringLiteral("Contents/Info.plist"), maxInfoPlistBytes)) {
        if (auto info = InfoDictionary::fromBytes(*bytes))
            bundle.m_info = std::move(*info);
    }
    return bundle;
}

std::optional<QString> Bundle::folder(const QString &path)
{
    const QString own = withoutTrailingSlashes(path);
    if (own.isEmpty() || own.contains(QChar(u'\0')))
        return std::nullopt;
    const QByteArray native = QFile::encodeName(own);
    struct stat status;
    if (::lstat(native.constData(), &status) != 0)
        return std::nullopt;
    if (S_ISDIR(status.st_mode))
        return own;
    if (!S_ISLNK(status.st_mode))
        return std::nullopt;

    char *resolved = ::realpath(native.constData(), nullptr);
    if (!resolved)
        return std::nullopt;
    const QString target = QFile::decodeName(resolved);
    std::free(resolved);
    if (::stat(QFile::encodeName(target).constData(), &status) != 0 || !S_ISDIR(status.st_mode) ||
        !isApplicationBundleName(QFileInfo(target).fileName()))
        return std::nullopt;
    return target;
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
    return dot > 0 ? name.left(dot) : name;
}

QString Bundle::filePath(const QString &relativePath) const
{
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
    if (!name || !isPlainFileName(*name))
        return std::nullopt;
    return filePath(QStringLiteral("Contents/MacOS/") + *name);
}

std::optional<QString> Bundle::executablePath() const
{
    const auto path = executableCandidate();
    if (!path || !QFileInfo(*path).isFile())
        return std::nullopt;
    return path;
}

QList<quint32> Bundle::executableArchitectures() const
{
    // The reader takes regular files only, which spares a test of the path beforehand.
    const auto path = executableCandidate();
    if (!path)
        return {};
    const auto file = MachOReader::readFile(*path, MachOParts::Architectures);
    return file ? file->cpuTypes : QList<quint32>{};
}

} // namespace Quillmarten
