/*
 * Collects the names of the libraries a Mach-O executable links against, from a parsed file, raw
 * bytes or a file path. The byte and path forms parse only load commands through MachOReader and
 * pass the result to the first form, which does the filtering; input that does not parse gives an
 * empty set.
 */
#include "Inventory/LinkedLibraryReader.h"

#include "Models/InstalledApp.h"
#include "Platform/MachOReader.h"

namespace Quillmarten {

namespace {

// "/usr/lib/libz.dylib" and "/usr/lib/libz.dylib/" both give "libz.dylib"; "/" stays "/".
QString lastPathComponent(QString path)
{
    // Trailing slashes go first so section() does not return an empty last part; size > 1 keeps
    // "/" itself.
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path == u"/" ? path : path.section(u'/', -1);
}

} // namespace

QSet<QString> LinkedLibraryReader::linkedLibraries(const MachOFile &file)
{
    QSet<QString> names;
    // A 64-bit fat table gives no names, whatever its slices hold.
    if (file.container == MachOContainer::Fat64)
        return names;
    for (const MachOImage &image : file.images) {
        if (!image.is64Bit || image.bigEndian)
            continue;
        // The set joins names across slices, so a library linked by several slices appears once.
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
