#pragma once

#include "Platform/RegularFile.h"

#include <QByteArray>
#include <QIODevice>

#include <array>
#include <optional>

namespace Quillmarten {

// Exact reads at absolute offsets of a random-access device (a QFile or a QBuffer). Every
// request is checked against the device's size in 64-bit arithmetic before anything is read,
// so a length taken from the data can neither wrap around nor make the reader allocate more
// than the device holds. Small reads are served from one window of the device kept in memory,
// so walking a header field by field costs one system call per window rather than two per field.
class RandomAccessReader
{
public:
    explicit RandomAccessReader(QIODevice &device);
    // Reads the file through positioned reads of its descriptor, which must outlive the reader.
    explicit RandomAccessReader(const RegularFile::Descriptor &file);

    quint64 size() const { return m_size; }

    // True when [offset, offset + length) lies inside the device.
    bool contains(quint64 offset, quint64 length) const;

    // Exactly `length` bytes from `offset`; none when the range is outside the device or the
    // device delivers fewer bytes.
    std::optional<QByteArray> read(quint64 offset, quint64 length);

    std::optional<quint32> readUInt32(quint64 offset, bool bigEndian);
    std::optional<quint64> readUInt64(quint64 offset, bool bigEndian);

private:
    // Up to `length` bytes from `offset` into `into`, fewer at the end of the device or on an
    // error; returns how many.
    quint64 readAt(quint64 offset, quint64 length, char *into);
    // `length` bytes from `offset` as they stand in the window, read into it first if need be;
    // null when the device does not hold them. For reads no larger than the window.
    const char *inWindow(quint64 offset, quint64 length);
    template<typename T> std::optional<T> readNumber(quint64 offset, bool bigEndian);

    // Reads no larger than this go through the window; one page holds a whole fat table, or a
    // thin image's header and, mostly, its load commands.
    static constexpr quint64 windowBytes = 4096;

    QIODevice *m_device = nullptr;
    quint64 m_size = 0;
    int m_handle = -1; // of a file, read with pread() instead of through m_device
    // Kept in the reader, which lives on the stack of the one reading a header: a window on the
    // heap would cost every bundle of a scan an allocation and, in a new process, fresh pages.
    std::array<char, windowBytes> m_window;
    quint64 m_windowSize = 0;
    quint64 m_windowOffset = 0;
};

} // namespace Quillmarten
