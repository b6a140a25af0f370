#pragma once

#include <QFont>

namespace Quillmarten {

// The text-style roles the windows name, from the largest to the smallest.
enum class TextStyle
{
    largeTitle,
    title2,
    title3,
    headline,
    body,
    callout,
    subheadline,
    caption,
    caption2,
};

// Fonts of the text styles, all derived from the application font (the body size), so that the
// user's font choice scales every window alike.
namespace TextStyles {

QFont font(TextStyle style);
QFont font(TextStyle style, QFont::Weight weight);
// From another base font than the application's.
QFont font(TextStyle style, const QFont &base);

// The application's font at a fixed size, for the few places that give one. The size is in points
// as the windows are described with them, which are device-independent pixels, not typographic
// points: a 12 point glyph is 12 pixels high on a standard screen whatever its dots per inch.
QFont systemFont(qreal points, QFont::Weight weight);

} // namespace TextStyles

} // namespace Quillmarten
