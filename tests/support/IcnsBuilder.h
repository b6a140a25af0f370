#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>

namespace Quillmarten {

// Builds ICNS icon files for tests from entries that Qt's ICNS writer encodes, plus raw
// entries of any type and content:
//   IcnsBuilder().image(IcnsBuilder::filled(16, Qt::red)).image(IcnsBuilder::filled(512, Qt::blue)).build();
class IcnsBuilder
{
public:
    // The entry the writer makes for `image` (it picks the type by size and scales the image to
    // the nearest square size the format has).
    IcnsBuilder &image(const QImage &image);
    // An entry with a four-letter type and the bytes that follow its header.
    IcnsBuilder &entry(const QByteArray &type, const QByteArray &data);

    // The entries of the old formats, square and of one colour:
    // a 1-bit black icon with its mask ("ics#" 16, "ICN#" 32, "ich#" 48)...
    IcnsBuilder &monoWithMask(const QByteArray &type, int side);
    // ...and a 24-bit colour icon in the format's run-length coding ("is32", "il32", "ih32") with
    // its opaque 8-bit mask ("s8mk", "l8mk", "h8mk").
    IcnsBuilder &colourWithMask(const QByteArray &type, const QByteArray &maskType, int side,
                                const QColor &colour);

    // The file: "icns", its length, then the entries in the order given.
    QByteArray build() const;

    // A square image of one colour.
    static QImage filled(int side, const QColor &colour);

private:
    QList<QByteArray> m_entries; // each with its eight-byte header
};

} // namespace Quillmarten
