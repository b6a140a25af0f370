#include "Platform/Bundle.h"

#include "Platform/MachOReader.h"
#include "Platform/PathComponent.h"
#include "Platform/RegularFile.h"

#include <QFileInfo>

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

Bundle::Bundle(QString path, InfoDictionary info)
    : m_path(std::move(path))
    , m_info(std::move(info))
{}

std::optional<Bundle> Bundle::open(const QString &path)
{
    if (path.isEmpty() || !QFileInfo(path).isDir())
        return std::nullopt;
    Bundle bundle(path, {});
    if (const auto bytes = bundle.readFile(QStringLiteral("Contents/Info.plist"), maxInfoPlistBytes)) {
        if (auto info = InfoDictionary::fromBytes(*bytes))
            bundle.m_info = std::move(*info);
    }
    return bundle;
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
