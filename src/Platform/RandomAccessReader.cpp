/*
 * Serves reads at absolute offsets, either through positioned reads of a file descriptor or
 * through seek and read on a QIODevice. readAt() chooses between the two. inWindow() keeps one
 * page of the device cached for small reads, and readNumber() decodes integers from that page.
 * read() sends requests larger than the window straight to readAt(), into a fresh buffer.
 * contains() is checked first in each path, so no range past m_size reaches the device.
 */
#include "Platform/RandomAccessReader.h"

#include <QFileDevice>
#include <QtEndian>

#include <cerrno>

#include <algorithm>
#include <limits>

#if defined(Q_OS_UNIX)
#include <unistd.h>
#endif

namespace Quillmarten {

RandomAccessReader::RandomAccessReader(QIODevice &device)
    : m_device(&device)
{
    // A closed, unreadable or sequential device keeps size 0, so contains() rejects every read of
    // one byte or more.
    if (device.isOpen() && device.isReadable() && !device.isSequential()) {
        const qint64 size = device.size();
        m_size = size > 0 ? static_cast<quint64>(size) : 0;
#if defined(Q_OS_UNIX)
        // Only a QFileDevice exposes a descriptor; a QBuffer keeps m_handle at -1 and is read
        // through seek and read.
        if (const auto *file = qobject_cast<const QFileDevice *>(&device))
            m_handle = file->handle();
#endif
    }
}

RandomAccessReader::RandomAccessReader(const RegularFile::Descriptor &file)
{
    if (file.isOpen()) {
        m_handle = file.fd();
        m_size = file.size() > 0 ? static_cast<quint64>(file.size()) : 0;
    }
}

bool RandomAccessReader::contains(quint64 offset, quint64 length) const
{
    // The subtraction happens only after offset <= m_size holds, so offset + length is never
    // formed and cannot wrap around.
    return offset <= m_size && length <= m_size - offset;
}

std::optional<QByteArray> RandomAccessReader::read(quint64 offset, quint64 length)
{
    // The second test keeps the length within what a QByteArray can hold.
    if (!contains(offset, length) || length > quint64(std::numeric_limits<qsizetype>::max()))
        return std::nullopt;
    if (length > windowBytes) {
        QByteArray bytes(static_cast<qsizetype>(length), Qt::Uninitialized);
        if (readAt(offset, length, bytes.data()) != length)
            return std::nullopt;
        return bytes;
    }
    const char *bytes = inWindow(offset, length);
    if (!bytes)
        return std::nullopt;
    return QByteArray(bytes, qsizetype(length));
}

const char *RandomAccessReader::inWindow(quint64 offset, quint64 length)
{
    if (!contains(offset, length) || length > windowBytes)
        return nullptr;
    // The whole range must lie in the window; with the window at 4096 holding 4096 bytes, offset
    // 8190 with length 4 ends at 8194 and misses.
    const bool inside = offset >= m_windowOffset && offset - m_windowOffset + length <= m_windowSize;
    if (!inside) {
        // Refills from the requested offset, up to a page or to the end of the device, so the
        // request starts the window.
        m_windowSize = readAt(offset, std::min(windowBytes, m_size - offset), m_window.data());
        m_windowOffset = offset;
        // After a short read, m_windowSize records what actually arrived, which later hit tests
        // rely on.
        if (m_windowSize < length)
            return nullptr;
    }
    return m_window.data() + (offset - m_windowOffset);
}

quint64 RandomAccessReader::readAt(quint64 offset, quint64 length, char *into)
{
#if defined(Q_OS_UNIX)
    // One positioned read instead of a seek and a read.
    if (m_handle >= 0) {
        quint64 done = 0;
        while (done < length) {
            const ssize_t count = ::pread(m_handle, into + done, size_t(length - done), off_t(offset + done));
            // A read interrupted by a signal is retried; zero at end of file or any other error
            // ends the loop with the bytes read so far.
            if (count < 0 && errno == EINTR)
                continue;
            if (count <= 0)
                break;
            done += quint64(count);
        }
        return done;
    }
#endif
    if (m_device == nullptr || !m_device->seek(static_cast<qint64>(offset)))
        return 0;
    const qint64 count = m_device->read(into, static_cast<qint64>(length));
    return count > 0 ? quint64(count) : 0;
}

template<typename T> std::optional<T> RandomAccessReader::readNumber(quint64 offset, bool bigEndian)
{
    const char *bytes = inWindow(offset, sizeof(T));
    if (!bytes)
        return std::nullopt;
    // The pointer overloads of qFromBigEndian and qFromLittleEndian read unaligned bytes, so any
    // offset into the window works.
    return bigEndian ? qFromBigEndian<T>(bytes) : qFromLittleEndian<T>(bytes);
}

std::optional<quint32> RandomAccessReader::readUInt32(quint64 offset, bool bigEndian)
{
    return readNumber<quint32>(offset, bigEndian);
}

std::optional<quint64> RandomAccessReader::readUInt64(quint64 offset, bool bigEndian)
{
    return readNumber<quint64>(offset, bigEndian);
}

} // namespace Quillmarten
