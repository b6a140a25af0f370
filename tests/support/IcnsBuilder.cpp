#include "IcnsBuilder.h"

#include <QBuffer>
#include <QImageWriter>
#include <QtEndian>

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
