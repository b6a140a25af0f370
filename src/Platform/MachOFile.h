#pragma once

#include <QList>
#include <QStringList>

#include <optional>

namespace Quillmarten {

// Processor types as Mach-O headers record them.
namespace CpuType {
inline constexpr quint32 x86 = 7;
inline constexpr quint32 x86_64 = 0x01000007;
inline constexpr quint32 arm = 12;
inline constexpr quint32 arm64 = 0x0100000C;
inline constexpr quint32 powerPC = 18;
} // namespace CpuType

// Load-command numbers this program reads.
namespace LoadCommand {
inline constexpr quint32 loadDylib = 0xC;
inline constexpr quint32 loadWeakDylib = 0x80000018;
inline constexpr quint32 codeSignature = 0x1D;
} // namespace LoadCommand

enum class MachOContainer
{
    Thin,
    Fat32,
    Fat64,
};

// Where an image's code signature lies: `dataOffset` counts from the start of the image (the
// slice, in a fat file), as the LC_CODE_SIGNATURE command records it.
struct MachOCodeSignature
{
    quint32 dataOffset = 0;
    quint32 dataSize = 0;

    bool operator==(const MachOCodeSignature &) const = default;
};

// One thin Mach-O image: the whole file, or one slice of a fat file.
struct MachOImage
{
    quint32 cpuType = 0; // from the image's own header
    bool is64Bit = false;
    bool bigEndian = false;
    quint64 offset = 0; // of the image from the start of the file
    quint64 size = 0;
    // Install names of the LC_LOAD_DYLIB and LC_LOAD_WEAK_DYLIB commands in command order,
    // each cut at its first NUL; names that are empty or not valid UTF-8 are left out.
    QStringList linkedLibraries;
    std::optional<MachOCodeSignature> codeSignature;

    bool operator==(const MachOImage &) const = default;
};

struct MachOFile
{
    MachOContainer container = MachOContainer::Thin;
    // The processor types of the file: a thin file's header type, or the type of every usable
    // entry of a fat table, in table order.
    QList<quint32> cpuTypes;
    // The readable thin images, in file order. Empty when load commands were not asked for.
    QList<MachOImage> images;

    bool operator==(const MachOFile &) const = default;
};

} // namespace Quillmarten
