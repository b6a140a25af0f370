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
    if (device.isOpen() && device.isReadable() && !device.isSequential()) {
        const qint64 size = device.size();
        m_size = size > 0 ? static_cast<quint64>(size) : 0;
#if defined(Q_OS_UNIX)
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
    return offset <= m_size && length <= m_size - offset;
}

std::optional<QByteArray> RandomAccessReader::read(quint64 offset, quint64 length)
{
    if (!contains(offset, length) || length > quint64(std::numeric_limits<qsizetype>::max()))
        return std::nullopt;
    if (length > windowBytes) {
        QByteArray bytes = readAt(offset, length);
        if (static_cast<quint64>(bytes.size()) != length)
            return std::nullopt;
        return bytes;
    }
    const bool inWindow =
        offset >= m_windowOffset && offset - m_windowOffset + length <= quint64(m_window.size());
    if (!inWindow) {
        m_window = readAt(offset, std::min(windowBytes, m_size - offset));
        m_windowOffset = offset;
        if (quint64(m_window.size()) < length)
            return std::nullopt;
    }
    return m_window.mid(qsizetype(offset - m_windowOffset), qsizetype(length));
}

QByteArray RandomAccessReader::readAt(quint64 offset, quint64 length)
{
#if defined(Q_OS_UNIX)
    // One positioned read instead of a seek and a read.
    if (m_handle >= 0) {
        QByteArray bytes(static_cast<qsizetype>(length), Qt::Uninitialized);
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t count = ::pread(m_handle, bytes.data() + done, size_t(bytes.size() - done),
                                          off_t(offset + quint64(done)));
            if (count < 0 && errno == EINTR)
                continue;
            if (count <= 0)
                break;
            done += count;
        }
        bytes.truncate(done);
        return bytes;
    }
#endif
    if (m_device == nullptr || !m_device->seek(static_cast<qint64>(offset)))
        return {};
    return m_device->read(static_cast<qint64>(length));
}

template<typename T> std::optional<T> RandomAccessReader::readNumber(quint64 offset, bool bigEndian)
{
    const auto bytes = read(offset, sizeof(T));
    if (!bytes)
        return std::nullopt;
    return bigEndian ? qFromBigEndian<T>(bytes->constData()) : qFromLittleEndian<T>(bytes->constData());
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
