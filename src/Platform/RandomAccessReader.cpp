#include "Platform/RandomAccessReader.h"

#include <QtEndian>

#include <limits>

namespace Quillmarten {

RandomAccessReader::RandomAccessReader(QIODevice &device)
    : m_device(device)
{
    if (m_device.isOpen() && m_device.isReadable() && !m_device.isSequential()) {
        const qint64 size = m_device.size();
        m_size = size > 0 ? static_cast<quint64>(size) : 0;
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
    if (!m_device.seek(static_cast<qint64>(offset)))
        return std::nullopt;
    QByteArray bytes = m_device.read(static_cast<qint64>(length));
    if (static_cast<quint64>(bytes.size()) != length)
        return std::nullopt;
    return bytes;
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
