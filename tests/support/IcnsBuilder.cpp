#include "IcnsBuilder.h"

#include <QBuffer>
#include <QImageWriter>
#include <QtEndian>

#include <algorithm>
#include <stdexcept>

namespace Quillmarten {

namespace {

QByteArray bigEndian(quint32 value)
{
    QByteArray bytes(4, Qt::Uninitialized);
    qToBigEndian(value, bytes.data());
    return bytes;
}

} // namespace

IcnsBuilder &IcnsBuilder::image(const QImage &image)
{
    QByteArray file;
    QBuffer buffer(&file);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, QByteArrayLiteral("icns"));
    if (!writer.write(image))
        throw std::runtime_error("the ICNS writer refused the image");
    // Take the writer's entries without its table of contents.
    qsizetype offset = 8;
    while (offset + 8 <= file.size()) {
        const quint32 length = qFromBigEndian<quint32>(file.constData() + offset + 4);
        if (length < 8 || offset + length > file.size())
            throw std::runtime_error("the ICNS writer wrote a broken entry");
        if (file.mid(offset, 4) != "TOC ")
            m_entries.append(file.mid(offset, length));
        offset += length;
    }
    return *this;
}

IcnsBuilder &IcnsBuilder::entry(const QByteArray &type, const QByteArray &data)
{
    m_entries.append(type.leftJustified(4, ' ', true) + bigEndian(quint32(data.size() + 8)) + data);
    return *this;
}

IcnsBuilder &IcnsBuilder::monoWithMask(const QByteArray &type, int side)
{
    // One bit a pixel, the icon's rows then the mask's; every bit set: black and opaque.
    const qsizetype bytes = qsizetype(side) * side / 8;
    return entry(type, QByteArray(bytes * 2, char(0xff)));
}

IcnsBuilder &IcnsBuilder::colourWithMask(const QByteArray &type, const QByteArray &maskType, int side,
                                         const QColor &colour)
{
    // Each channel in turn, red, green, blue, as runs: a control byte of 0x80 + n stands for
    // n + 3 copies of the byte after it (at most 130).
    QByteArray data;
    for (const int value : {colour.red(), colour.green(), colour.blue()}) {
        for (int left = side * side; left > 0;) {
            const int run = std::min(left, 130);
            if (run >= 3) {
                data += char(0x80 + run - 3);
                data += char(value);
            } else {
                // A literal run: a control byte of n stands for the n + 1 bytes after it.
                data += char(run - 1);
                data += QByteArray(run, char(value));
            }
            left -= run;
        }
    }
    entry(type, data);
    return entry(maskType, QByteArray(qsizetype(side) * side, char(0xff)));
}

QByteArray IcnsBuilder::build() const
{
    QByteArray body;
    for (const QByteArray &entry : m_entries)
        body += entry;
    return "icns" + bigEndian(quint32(body.size() + 8)) + body;
}

QImage IcnsBuilder::filled(int side, const QColor &colour)
{
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

} // namespace Quillmarten
