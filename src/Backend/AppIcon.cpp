#include "Backend/AppIcon.h"

#include "Models/InstalledApp.h"
#include "Platform/Bundle.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QtEndian>

#include <algorithm>
#include <utility>

#include <cmath>

namespace Quillmarten {

namespace {

// Like removing a path extension: only the last one goes, and a leading dot starts none.
QString withoutExtension(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > 0 ? name.left(dot) : name;
}

// The entries of an ICNS file, each checked to lie inside the bytes, without the table of
// contents, in a container whose lengths agree with what it holds. The decoder trusts the
// lengths it reads (and a table of contents over the entries themselves), so a few bytes that
// claim a huge entry would make it allocate that much. Entries after the first one that does
// not fit are dropped; none when no entry is left.
std::optional<QByteArray> checkedIcns(const QByteArray &icns)
{
    constexpr qint64 headerBytes = 8;
    if (icns.size() < headerBytes || !icns.startsWith("icns"))
        return std::nullopt;
    const qint64 end = std::min<qint64>(qFromBigEndian<quint32>(icns.constData() + 4), icns.size());
    QByteArray entries;
    qint64 offset = headerBytes;
    while (offset + headerBytes <= end) {
        const qint64 length = qFromBigEndian<quint32>(icns.constData() + offset + 4);
        if (length < headerBytes || length > end - offset)
            break;
        if (QByteArrayView(icns.constData() + offset, 4) != "TOC ")
            entries += QByteArrayView(icns.constData() + offset, length);
        offset += length;
    }
    if (entries.isEmpty())
        return std::nullopt;
    QByteArray header("icns\0\0\0\0", 8);
    qToBigEndian(quint32(entries.size() + headerBytes), header.data() + 4);
    return header + entries;
}

// Bits of colour an ICNS entry type holds: the old 1-bit icons ("ICN#", "ich#", ...) and the
// 4- and 8-bit indexed ones decode to the same image format as colour entries, so only the
// type tells them apart.
int icnsColourDepth(const QByteArray &subType)
{
    // A variant entry is named "<variant>-<type>".
    const QByteArray type = subType.right(4);
    if (type.endsWith('#'))
        return 1;
    static const QByteArray indexed[] = {"icm4", "ics4", "icl4", "ich4", "icm8", "ics8", "icl8", "ich8"};
    for (const QByteArray &candidate : indexed) {
        if (type == candidate)
            return candidate.endsWith('4') ? 4 : 8;
    }
    return 32;
}

QImage drawGenericAppIcon()
{
    constexpr int side = 512;
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);

    // A rounded tile with a light frame, carrying a window with a title bar.
    const QRectF tile(40, 40, 432, 432);
    QLinearGradient background(tile.topLeft(), tile.bottomLeft());
    background.setColorAt(0, QColor(0x6f, 0x9c, 0xe8));
    background.setColorAt(1, QColor(0x2c, 0x5a, 0xb8));
    painter.setPen(QPen(QColor(255, 255, 255, 90), 8));
    painter.setBrush(background);
    painter.drawRoundedRect(tile, 96, 96);

    const QRectF window(124, 148, 264, 216);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 235));
    painter.drawRoundedRect(window, 24, 24);
    painter.setBrush(QColor(0x2c, 0x5a, 0xb8, 70));
    painter.drawRect(QRectF(window.left(), window.top() + 48, window.width(), 6));
    for (int dot = 0; dot < 3; ++dot)
        painter.drawEllipse(QPointF(window.left() + 32 + dot * 28, window.top() + 24), 9, 9);
    painter.end();
    return image;
}

} // namespace

std::optional<QImage> appIconImage(const QUrl &bundleURL)
{
    if (auto icon = bundleIconImage(bundleURL))
        return icon;
    return genericAppIcon();
}

std::optional<QImage> bundleIconImage(const QUrl &bundleURL)
{
    const auto bundle = Bundle::open(bundlePathText(bundleURL));
    if (!bundle)
        return std::nullopt;
    const auto iconFile = bundle->info().string(QStringLiteral("CFBundleIconFile"));
    if (!iconFile)
        return std::nullopt;
    // The name comes from the bundle: it may pick a file in Resources, nothing outside it.
    const QString name = withoutExtension(*iconFile);
    if (name.isEmpty() || name.contains(u'/') || name.contains(QChar(u'\0')) || name == u"." || name == u"..")
        return std::nullopt;
    const auto bytes = bundle->readFile(
        QStringLiteral("Contents/Resources/") + name + QStringLiteral(".icns"), maxIconFileBytes);
    if (!bytes)
        return std::nullopt;
    return largestIcnsImage(*bytes);
}

std::optional<QByteArray> appIconPNG(const QUrl &bundleURL, double size)
{
    const auto icon = appIconImage(bundleURL);
    if (!icon)
        return std::nullopt;
    return iconPNG(*icon, size);
}

std::optional<QByteArray> iconPNG(const QImage &icon, double size)
{
    if (icon.isNull())
        return std::nullopt;
    const QSizeF points = icon.deviceIndependentSize();
    double width = points.width();
    double height = points.height();
    const double largest = std::max(width, height);
    if (largest > size && largest > 0) {
        const double scale = size / largest;
        width = std::round(width * scale);
        height = std::round(height * scale);
    }
    if (!(width >= 1 && height >= 1))
        return std::nullopt;

    const QSize pixels(int(std::trunc(width)), int(std::trunc(height)));
    QImage bitmap =
        icon.size() == pixels ? icon : icon.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Always with an alpha channel, so that every icon is written as RGBA.
    bitmap = bitmap.convertToFormat(QImage::Format_ARGB32);
    bitmap.setDevicePixelRatio(1);
    if (bitmap.isNull())
        return std::nullopt;

    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, QByteArrayLiteral("png"));
    if (!writer.write(bitmap) || png.isEmpty())
        return std::nullopt;
    return png;
}

std::optional<QImage> largestIcnsImage(const QByteArray &icns)
{
    auto bytes = checkedIcns(icns);
    if (!bytes)
        return std::nullopt;
    QBuffer buffer(&*bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, QByteArrayLiteral("icns"));
    reader.setDecideFormatFromContent(false);

    // The reader cannot tell an entry's size before decoding it, and entries it cannot decode
    // (JPEG 2000) are passed over. Among entries of one size the one with more colour wins: an
    // old file holds a 1-bit picture beside the colour one of the same size.
    std::optional<QImage> largest;
    std::pair<qint64, int> largestRank;
    const int count = reader.imageCount();
    for (int index = 0; index < count; ++index) {
        if (!reader.jumpToImage(index))
            continue;
        const int depth = icnsColourDepth(reader.subType());
        QImage image = reader.read();
        if (image.isNull())
            continue;
        const std::pair<qint64, int> rank{qint64(image.width()) * image.height(), depth};
        if (!largest || rank > largestRank) {
            largest = std::move(image);
            largestRank = rank;
        }
    }
    return largest;
}

QImage genericAppIcon()
{
    static const QImage icon = drawGenericAppIcon();
    return icon;
}

} // namespace Quillmarten
