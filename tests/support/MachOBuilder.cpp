/*
 * Assembles Mach-O images byte by byte for tests. Builder methods append encoded load commands to
 * m_commands and count them. build() writes the header in the builder's byte order, then the
 * commands, then an optional code signature at a 16-byte boundary; the header's counts can be
 * overridden. fat() builds each image and lays the slices out behind a big-endian table at the
 * given alignment.
 */
#include "MachOBuilder.h"

#include <QtEndian>

namespace Quillmarten {

namespace {

constexpr quint32 executableFileType = 2;

qsizetype alignedUp(qsizetype value, qsizetype alignment)
{
    // Rounds up to a multiple: 13 with alignment 8 gives (13+7)/8*8 = 16, and an exact multiple
    // stays as it is.
    return (value + alignment - 1) / alignment * alignment;
}

void appendBigEndian(QByteArray &bytes, quint32 value)
{
    char raw[4];
    qToBigEndian(value, raw);
    bytes.append(raw, 4);
}

void appendBigEndian64(QByteArray &bytes, quint64 value)
{
    char raw[8];
    qToBigEndian(value, raw);
    bytes.append(raw, 8);
}

} // namespace

MachOBuilder::MachOBuilder(quint32 cpuType, Width width, ByteOrder order)
    : m_cpuType(cpuType)
    , m_width(width)
    , m_order(order)
{}

QByteArray MachOBuilder::number(quint32 value) const
{
    QByteArray bytes(4, '\0');
    putUInt32(bytes, 0, value, m_order);
    return bytes;
}

MachOBuilder &MachOBuilder::dylib(const QString &installName, quint32 command)
{
    return dylibBytes(installName.toUtf8(), 24, command);
}

MachOBuilder &MachOBuilder::dylibBytes(const QByteArray &name, quint32 nameOffset, quint32 command)
{
    // name offset, timestamp, current version, compatibility version, then the name itself
    QByteArray payload = number(nameOffset) + number(2) + number(0x10000) + number(0x10000);
    // With the default offset the name follows the 16 payload bytes, 24 bytes from the command
    // start once cmd and cmdsize are counted.
    payload += name;
    payload += '\0';
    return loadCommand(command, payload);
}

MachOBuilder &MachOBuilder::loadCommand(quint32 command, const QByteArray &payload)
{
    const qsizetype alignment = m_width == Width::Bits64 ? 8 : 4;
    QByteArray padded = payload;
    // Pads the whole command, 8-byte cmd and cmdsize included, to a multiple of 8 (64-bit) or 4; a
    // 21-byte payload in 64-bit becomes 24, for a 32-byte command.
    padded.resize(alignedUp(8 + payload.size(), alignment) - 8, '\0');
    return rawLoadCommand(number(command) + number(quint32(8 + padded.size())) + padded);
}

MachOBuilder &MachOBuilder::rawLoadCommand(const QByteArray &bytes)
{
    m_commands += bytes;
    ++m_commandCount;
    return *this;
}

MachOBuilder &MachOBuilder::codeSignature(const QByteArray &blob)
{
    m_signature = blob;
    return *this;
}

MachOBuilder &MachOBuilder::commandCount(quint32 count)
{
    m_commandCountOverride = count;
    return *this;
}

MachOBuilder &MachOBuilder::commandBytes(quint32 size)
{
    m_commandBytesOverride = size;
    return *this;
}

QByteArray MachOBuilder::build() const
{
    const bool is64 = m_width == Width::Bits64;
    const qsizetype headerSize = is64 ? 32 : 28;
    QByteArray commands = m_commands;
    quint32 count = m_commandCount;
    qsizetype signatureOffset = 0;
    if (m_signature) {
        // The 16 bytes are the signature command added below. With a 32-byte header and 40 command
        // bytes, 88 rounds up to 96.
        const qsizetype commandsEnd = headerSize + commands.size() + 16;
        signatureOffset = alignedUp(commandsEnd, 16);
        commands += number(LoadCommand::codeSignature) + number(16) + number(quint32(signatureOffset)) +
                    number(quint32(m_signature->size()));
        ++count;
    }

    QByteArray image;
    image += number(is64 ? 0xFEEDFACF : 0xFEEDFACE);
    image += number(m_cpuType);
    image += number(m_cpuType == CpuType::x86_64 ? 3 : 0);
    image += number(executableFileType);
    image += number(m_commandCountOverride.value_or(count));
    image += number(m_commandBytesOverride.value_or(quint32(commands.size())));
    image += number(0);
    if (is64)
        image += number(0);
    image += commands;
    if (m_signature) {
        // Zero-fills from the end of the commands up to signatureOffset.
        image.resize(signatureOffset, '\0');
        image += *m_signature;
    }
    return image;
}

QByteArray MachOBuilder::fat(const QList<MachOBuilder> &images, FatWidth width, qsizetype alignment)
{
    const bool fat64 = width == FatWidth::Fat64;
    const qsizetype entrySize = fat64 ? 32 : 20;
    QByteArray table;
    appendBigEndian(table, fat64 ? 0xCAFEBABF : 0xCAFEBABE);
    appendBigEndian(table, quint32(images.size()));

    QByteArray slices;
    // The first slice starts past the 8-byte fat header and all table entries, rounded up to
    // `alignment`.
    qsizetype offset = alignedUp(8 + entrySize * images.size(), alignment);
    for (const MachOBuilder &builder : images) {
        const QByteArray image = builder.build();
        appendBigEndian(table, builder.cpuType());
        appendBigEndian(table, builder.cpuType() == CpuType::x86_64 ? 3 : 0);
        if (fat64) {
            appendBigEndian64(table, quint64(offset));
            appendBigEndian64(table, quint64(image.size()));
            // The alignment is stored as its power of two, the trailing-zero count; 4096 gives 12.
            appendBigEndian(table, quint32(qCountTrailingZeroBits(quint64(alignment))));
            appendBigEndian(table, 0);
        } else {
            appendBigEndian(table, quint32(offset));
            appendBigEndian(table, quint32(image.size()));
            appendBigEndian(table, quint32(qCountTrailingZeroBits(quint64(alignment))));
        }
        // Pads the slices so this image lands at `offset` in the final file, counted from where
        // the slices begin.
        slices.resize(offset - alignedUp(8 + entrySize * images.size(), alignment), '\0');
        slices += image;
        offset = alignedUp(offset + image.size(), alignment);
    }
    // Padding the table to `alignment` makes it end exactly where the first slice's offset points.
    table.resize(alignedUp(table.size(), alignment), '\0');
    return table + slices;
}

void MachOBuilder::putUInt32(QByteArray &bytes, qsizetype offset, quint32 value, ByteOrder order)
{
    if (bytes.size() < offset + 4)
        bytes.resize(offset + 4, '\0');
    if (order == ByteOrder::Big)
        qToBigEndian(value, bytes.data() + offset);
    else
        qToLittleEndian(value, bytes.data() + offset);
}

} // namespace Quillmarten
