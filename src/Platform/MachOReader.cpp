/*
 * Parses Mach-O headers through a RandomAccessReader that checks each offset it reads. readFrom
 * tells fat from thin by the first four bytes. readFat walks the big-endian slice table and calls
 * readImage per slice, while a thin input is one image spanning the whole reader. readImage
 * decodes the header in the image's own byte order and, for MachOParts::LoadCommands, passes a
 * bounded copy of the command area to walkLoadCommands, which fills in libraries and signature.
 */
#include "Platform/MachOReader.h"

#include "Platform/RandomAccessReader.h"
#include "Platform/RegularFile.h"

#include <QBuffer>
#include <QStringDecoder>
#include <QtEndian>

#include <algorithm>

namespace Quillmarten::MachOReader {

namespace {

// The first four bytes of each form, read as a little-endian number.
constexpr quint32 fat32Magic = 0xBEBAFECA;
constexpr quint32 fat64Magic = 0xBFBAFECA;
constexpr quint32 thin32Magic = 0xFEEDFACE;
constexpr quint32 thin64Magic = 0xFEEDFACF;
constexpr quint32 thin32SwappedMagic = 0xCEFAEDFE;
constexpr quint32 thin64SwappedMagic = 0xCFFAEDFE;

constexpr quint64 fat32EntrySize = 20;
constexpr quint64 fat64EntrySize = 32;
constexpr quint64 thin32HeaderSize = 28;
constexpr quint64 thin64HeaderSize = 32;

// Every caller has already checked that four bytes from `at` lie inside `bytes`.
quint32 number(const QByteArray &bytes, quint64 at, bool bigEndian)
{
    const char *p = bytes.constData() + at;
    return bigEndian ? qFromBigEndian<quint32>(p) : qFromLittleEndian<quint32>(p);
}

// The install name of a dylib command: from the name offset to the end of the command, cut
// at the first NUL; none when it is empty or not valid UTF-8.
std::optional<QString> installName(QByteArrayView command, quint32 nameOffset)
{
    QByteArrayView name = command.sliced(nameOffset);
    const qsizetype nul = name.indexOf('\0');
    if (nul >= 0)
        name = name.first(nul);
    if (name.isEmpty())
        return std::nullopt;
    // A leading byte-order mark is kept as a character of the name rather than dropped.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder.decode(name);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

void walkLoadCommands(const QByteArray &area, quint32 count, bool bigEndian, MachOImage &image)
{
    const quint64 size = static_cast<quint64>(area.size());
    quint64 p = 0;
    for (quint32 k = 0; k < count; ++k) {
        // Each command starts with its type and size, eight bytes in all; p never passes size,
        // because every step is bounded by the check below.
        if (size - p < 8)
            return;
        const quint32 cmd = number(area, p, bigEndian);
        const quint32 cmdSize = number(area, p + 4, bigEndian);
        // A size under 8 could stall or misalign the walk, and one past the area would read beyond
        // it; either ends the walk with what was found so far.
        if (cmdSize < 8 || cmdSize > size - p)
            return;
        const QByteArrayView command(area.constData() + p, cmdSize);
        if ((cmd == LoadCommand::loadDylib || cmd == LoadCommand::loadWeakDylib) && cmdSize >= 12) {
            const quint32 nameOffset = number(area, p + 8, bigEndian);
            // The offset must lie inside the command, so installName has at least one byte to
            // scan.
            if (nameOffset < cmdSize) {
                if (auto name = installName(command, nameOffset))
                    image.linkedLibraries.append(std::move(*name));
            }
        } else if (cmd == LoadCommand::codeSignature && cmdSize >= 16 && !image.codeSignature) {
            // Only the first signature command is kept; its data offset and size follow the
            // eight-byte command header.
            image.codeSignature =
                MachOCodeSignature{number(area, p + 8, bigEndian), number(area, p + 12, bigEndian)};
        }
        p += cmdSize;
    }
}

std::optional<MachOImage> readImage(RandomAccessReader &reader, quint64 base, quint64 size, MachOParts parts)
{
    if (!reader.contains(base, size))
        return std::nullopt;
    const auto magic = reader.readUInt32(base, false);
    if (!magic)
        return std::nullopt;

    MachOImage image;
    image.offset = base;
    image.size = size;
    // The magic is read little-endian, so the swapped values mark a big-endian image: file bytes
    // FE ED FA CE read as 0xCEFAEDFE.
    switch (*magic) {
    case thin32Magic:
        break;
    case thin64Magic:
        image.is64Bit = true;
        break;
    case thin32SwappedMagic:
        image.bigEndian = true;
        break;
    case thin64SwappedMagic:
        image.is64Bit = true;
        image.bigEndian = true;
        break;
    default:
        return std::nullopt;
    }
    const quint64 headerSize = image.is64Bit ? thin64HeaderSize : thin32HeaderSize;
    if (size < headerSize)
        return std::nullopt;
    const auto header = reader.read(base, headerSize);
    if (!header)
        return std::nullopt;
    image.cpuType = number(*header, 4, image.bigEndian);
    // Architectures needs only the processor type at offset 4, so the command area is never read.
    if (parts == MachOParts::Architectures)
        return image;

    const quint32 commandCount = number(*header, 16, image.bigEndian);
    // The area is cut to the declared size, the bytes left in the image and the cap: a 4000-byte
    // 64-bit slice claiming 5000 bytes reads 3968.
    const quint64 commandBytes =
        std::min<quint64>({number(*header, 20, image.bigEndian), size - headerSize, maxLoadCommandBytes});
    // No commands, too many, or an empty area still give an image, only without libraries or
    // signature.
    if (commandCount == 0 || commandCount > maxLoadCommands || commandBytes == 0)
        return image;
    if (const auto area = reader.read(base + headerSize, commandBytes))
        walkLoadCommands(*area, commandCount, image.bigEndian, image);
    return image;
}

std::optional<MachOFile> readFat(RandomAccessReader &reader, bool fat64, MachOParts parts)
{
    // Fat headers are always big-endian; the entry count follows the four-byte magic.
    const auto count = reader.readUInt32(4, true);
    if (!count || *count == 0 || *count > maxFatEntries)
        return std::nullopt;

    MachOFile file;
    file.container = fat64 ? MachOContainer::Fat64 : MachOContainer::Fat32;
    const quint64 entrySize = fat64 ? fat64EntrySize : fat32EntrySize;
    for (quint32 i = 0; i < *count; ++i) {
        // Entries follow the eight-byte fat header: fat32 entry 2 starts at 8 + 20 × 2 = 48.
        const quint64 entry = 8 + entrySize * i;
        const auto cpuType = reader.readUInt32(entry, true);
        std::optional<quint64> offset;
        std::optional<quint64> size;
        if (fat64) {
            offset = reader.readUInt64(entry + 8, true);
            size = reader.readUInt64(entry + 16, true);
        } else {
            offset = reader.readUInt32(entry + 8, true);
            size = reader.readUInt32(entry + 12, true);
        }
        // An unreadable field means the input ends inside the table, so no later entry can be read
        // either.
        if (!cpuType || !offset || !size)
            break; // the table is cut short
        if (*offset == 0 || *size == 0 || !reader.contains(*offset, *size))
            continue;
        // The table's type is recorded even when the slice then fails to parse, so cpuTypes can
        // hold more entries than images.
        file.cpuTypes.append(*cpuType);
        if (parts == MachOParts::LoadCommands) {
            if (auto image = readImage(reader, *offset, *size, parts))
                file.images.append(std::move(*image));
        }
    }
    return file;
}

std::optional<MachOFile> readFrom(RandomAccessReader &reader, MachOParts parts)
{
    const auto magic = reader.readUInt32(0, false);
    if (!magic)
        return std::nullopt;
    if (*magic == fat32Magic || *magic == fat64Magic)
        return readFat(reader, *magic == fat64Magic, parts);

    // Anything else must be one thin image spanning the whole input; an unknown magic yields none.
    auto image = readImage(reader, 0, reader.size(), parts);
    if (!image)
        return std::nullopt;
    MachOFile file;
    file.cpuTypes.append(image->cpuType);
    if (parts == MachOParts::LoadCommands)
        file.images.append(std::move(*image));
    return file;
}

} // namespace

std::optional<MachOFile> read(QIODevice &device, MachOParts parts)
{
    RandomAccessReader reader(device);
    return readFrom(reader, parts);
}

std::optional<MachOFile> read(const QByteArray &bytes, MachOParts parts)
{
    // QBuffer takes a pointer to a non-const array, hence the local one.
    QByteArray data = bytes;
    QBuffer buffer(&data);
    if (!buffer.open(QIODevice::ReadOnly))
        return std::nullopt;
    return read(buffer, parts);
}

std::optional<MachOFile> readFile(const QString &path, MachOParts parts)
{
    const RegularFile::Descriptor file = RegularFile::openDescriptor(path);
    if (!file.isOpen())
        return std::nullopt;
    RandomAccessReader reader(file);
    return readFrom(reader, parts);
}

} // namespace Quillmarten::MachOReader
