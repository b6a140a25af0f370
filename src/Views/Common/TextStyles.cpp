/*
 * Derives each text style's font from a base font, by default the application's. The base's size
 * is scaled by the style's factor, with a floor in points for the small styles, and the style's
 * weight is set. The other overloads start from the application font and then override the weight,
 * or the size.
 */
#include "Views/Common/TextStyles.h"

#include <QGuiApplication>

#include <algorithm>

namespace Quillmarten::TextStyles {

namespace {

struct StyleMetrics
{
    double scale;    // of the body size
    double smallest; // in points: the small styles stay readable under a small application font
    QFont::Weight weight;
};

StyleMetrics metrics(TextStyle style)
{
    switch (style) {
    case TextStyle::largeTitle:
        return {2.0, 0, QFont::Normal};
    case TextStyle::title2:
        return {1.3, 0, QFont::Normal};
    case TextStyle::title3:
        return {1.15, 0, QFont::Normal};
    case TextStyle::headline:
        return {1.0, 0, QFont::DemiBold};
    case TextStyle::body:
        return {1.0, 0, QFont::Normal};
    case TextStyle::callout:
        return {0.92, 8.5, QFont::Normal};
    case TextStyle::subheadline:
        return {0.86, 8, QFont::Normal};
    case TextStyle::caption:
        return {0.8, 7.5, QFont::Normal};
    case TextStyle::caption2:
        return {0.72, 7, QFont::Normal};
    }
    // Reached only for a value outside the enumerators; it sizes like body.
    return {1.0, 0, QFont::Normal};
}

} // namespace

QFont font(TextStyle style, const QFont &base)
{
    const StyleMetrics sizing = metrics(style);
    QFont font = base;
    if (base.pointSizeF() > 0) {
        // The floor never lifts a style above the body size.
        const double body = base.pointSizeF();
        // Example: a 9 point body gives caption max(7.2, min(7.5, 9)) = 7.5, and a 6 point body
        // gives max(4.8, 6) = 6.
        font.setPointSizeF(std::max(body * sizing.scale, std::min(sizing.smallest, body)));
    } else if (base.pixelSize() > 0) {
        // A pixel-sized base is scaled without a floor and never below 1 pixel; a base with
        // neither size keeps its size and only gets the weight.
        font.setPixelSize(std::max(1, qRound(base.pixelSize() * sizing.scale)));
    }
    font.setWeight(sizing.weight);
    return font;
}

QFont font(TextStyle style)
{
    return font(style, QGuiApplication::font());
}

QFont font(TextStyle style, QFont::Weight weight)
{
    QFont styled = font(style);
    styled.setWeight(weight);
    return styled;
}

QFont systemFont(qreal points, QFont::Weight weight)
{
    QFont font = QGuiApplication::font();
    font.setPixelSize(std::max(1, qRound(points)));
    font.setWeight(weight);
    return font;
}

} // namespace Quillmarten::TextStyles
