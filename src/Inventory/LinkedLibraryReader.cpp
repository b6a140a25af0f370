#include "Inventory/LinkedLibraryReader.h"

#include "Models/InstalledApp.h"
#include "Platform/MachOReader.h"

namespace Quillmarten {

namespace {

QString lastPathComponent(const QString &path)
{
    qsizetype end = path.size();
    while (end > 1 && path.at(end - 1) == u'/')
        --end;
    if (end == 1 && path.at(0) == u'/')
        return QStringLiteral("/");
    return path.first(end).section(u'/', -1);
}

} // namespace

QSet<QString> LinkedLibraryReader::linkedLibraries(const MachOFile &file)
{
    QSet<QString> names;
    if (file.container == MachOContainer::Fat64)
        return names;
    for (const MachOImage &image : file.images) {
        if (!image.is64Bit || image.bigEndian)
            continue;
        for (const QString &installName : image.linkedLibraries)
            names.insert(lastPathComponent(installName));
    }
    return names;
}

QSet<QString> LinkedLibraryReader::linkedLibraries(const QByteArray &bytes)
{
    const auto file = MachOReader::read(bytes, MachOParts::LoadCommands);
    return file ? linkedLibraries(*file) : QSet<QString>{};
}

QSet<QString> linkedLibraries(const QUrl &executableURL)
{
    const auto file = MachOReader::readFile(bundlePathText(executableURL), MachOParts::LoadCommands);
    return file ? LinkedLibraryReader::linkedLibraries(*file) : QSet<QString>{};
}

} // namespace Quillmarten
