#pragma once

#include "Platform/MachOFile.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace Quillmarten {

// Builds Mach-O executables for tests: a header, the chosen load commands and, when asked,
// a code-signature blob that an LC_CODE_SIGNATURE command points at.
//   MachOBuilder(CpuType::arm64).dylib(u"/usr/lib/libSystem.B.dylib"_s).build();
//   MachOBuilder::fat({MachOBuilder(CpuType::arm64), MachOBuilder(CpuType::x86_64)});
class MachOBuilder
{
public:
    enum class Width
    {
        Bits32,
        Bits64,
    };
    enum class ByteOrder
    {
        Little,
        Big,
    };
    enum class FatWidth
    {
        Fat32,
        Fat64,
    };

    explicit MachOBuilder(quint32 cpuType = CpuType::arm64, Width width = Width::Bits64,
                          ByteOrder order = ByteOrder::Little);

    // An LC_LOAD_DYLIB (or the given dylib-shaped command) naming `installName`.
    MachOBuilder &dylib(const QString &installName, quint32 command = LoadCommand::loadDylib);
    // A dylib-shaped command with a raw name field and an explicit name offset.
    MachOBuilder &dylibBytes(const QByteArray &name, quint32 nameOffset = 24,
                             quint32 command = LoadCommand::loadDylib);
    // Any load command: cmd, cmdsize (8 + payload, padded), payload.
    MachOBuilder &loadCommand(quint32 command, const QByteArray &payload);
    // Bytes appended to the load commands exactly as given (cmd and cmdsize included).
    MachOBuilder &rawLoadCommand(const QByteArray &bytes);
    // Appends `blob` after the load commands and adds an LC_CODE_SIGNATURE pointing at it.
    MachOBuilder &codeSignature(const QByteArray &blob);
    // Overrides the header's ncmds or sizeofcmds.
    MachOBuilder &commandCount(quint32 count);
    MachOBuilder &commandBytes(quint32 size);

    quint32 cpuType() const { return m_cpuType; }
    QByteArray build() const;

    // A fat file holding the images, each slice starting at a multiple of `alignment` bytes.
    static QByteArray fat(const QList<MachOBuilder> &images, FatWidth width = FatWidth::Fat32,
                          qsizetype alignment = 4096);

    // Writes a 32-bit number into `bytes` at `offset`.
    static void putUInt32(QByteArray &bytes, qsizetype offset, quint32 value, ByteOrder order);

private:
    QByteArray number(quint32 value) const;

    quint32 m_cpuType;
    Width m_width;
    ByteOrder m_order;
    QByteArray m_commands;
    quint32 m_commandCount = 0;
    std::optional<QByteArray> m_signature;
    std::optional<quint32> m_commandCountOverride;
    std::optional<quint32> m_commandBytesOverride;
};

} // namespace Quillmarten
