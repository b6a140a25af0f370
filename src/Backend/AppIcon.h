#pragma once

#include <QByteArray>
#include <QImage>
#include <QUrl>

#include <optional>

namespace Quillmarten {

// The application's icon for a new catalog record. Everything here works on QImage alone and
// keeps no state between calls, so it may run on any thread.

// Icon files larger than this are not read.
inline constexpr qint64 maxIconFileBytes = 32 * 1024 * 1024;

// The icon of the bundle at the file URL: the ".icns" resource that "CFBundleIconFile" names
// (with or without its extension), else the generic application icon. Sizes are in points;
// the image's device pixel ratio tells pixels from points.
std::optional<QImage> appIconImage(const QUrl &bundleURL);

// The bundle's own icon alone: none when it names none or its icon does not decode.
std::optional<QImage> bundleIconImage(const QUrl &bundleURL);

// appIconImage() as PNG, its larger side at most `size` points.
std::optional<QByteArray> appIconPNG(const QUrl &bundleURL, double size);

// `icon` as PNG (8-bit RGBA): scaled down so that its larger side is `size`, each side rounded
// half away from zero, and never scaled up. None when a side ends up below one point.
std::optional<QByteArray> iconPNG(const QImage &icon, double size);

// The largest entry of ICNS bytes that decodes; none when no entry does.
std::optional<QImage> largestIcnsImage(const QByteArray &icns);

// The icon that stands for an application that has none of its own: drawn here, not taken from
// the desktop's theme, so that every installation uploads the same picture.
QImage genericAppIcon();

} // namespace Quillmarten
