#pragma once

#include <QByteArray>
#include <QIODevice>

#include <optional>

namespace Quillmarten {

// Exact reads at absolute offsets of a random-access device (a QFile or a QBuffer). Every
// request is checked against the device's size in 64-bit arithmetic before anything is read,
// so a length taken from the data can neither wrap around nor make the reader allocate more
// than the device holds.
class RandomAccessReader
{
public:
    explicit RandomAccessReader(QIODevice &device);

    quint64 size() const { return m_size; }

    // True when [offset, offset + length) lies inside the device.
    bool contains(quint64 offset, quint64 length) const;

    // Exactly `length` bytes from `offset`; none when the range is outside the device or the
    // device delivers fewer bytes.
    std::optional<QByteArray> read(quint64 offset, quint64 length);

    std::optional<quint32> readUInt32(quint64 offset, bool bigEndian);
    std::optional<quint64> readUInt64(quint64 offset, bool bigEndian);

private:
    template<typename T> std::optional<T> readNumber(quint64 offset, bool bigEndian);

    QIODevice &m_device;
    quint64 m_size = 0;
};

} // namespace Quillmarten
