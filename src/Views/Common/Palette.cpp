/*
 * Turns named tints, verdicts and palette roles into colours. Tints and verdict glyphs come from
 * switches over their enumerations. The role functions read the Active group of a palette, so a
 * window that is not active gets the same colours as one that is. Derived colours mix two roles
 * with blend() or thin one with withOpacity(). The overloads without a palette read the
 * application palette, so a widget's own palette does not reach them.
 */
#include "Views/Common/Palette.h"

#include <QGuiApplication>

#include <algorithm>

namespace Quillmarten::Palette {

namespace {

// A theme's window text is either dark or light; what reads as "secondary" or as a faint fill
// is a share of it over the window's own colour.
constexpr double secondaryShare = 0.6;
// Example: opaque black text at this share gives a fill of alpha 0.07 over whatever lies under the
// card.
constexpr double cardFillShare = 0.07;
constexpr double quietSelectionShare = 0.12;

} // namespace

QColor tint(Tint tint)
{
    // Mid tones that stay legible as text on light and on dark windows, and as fills behind white.
    switch (tint) {
    case Tint::green:
        return QColor(0x2f, 0xa8, 0x4f);
    case Tint::orange:
        return QColor(0xf0, 0x8a, 0x00);
    case Tint::yellow:
        return QColor(0xf5, 0xc2, 0x00);
    case Tint::red:
        return QColor(0xe5, 0x3e, 0x35);
    case Tint::gray:
        return QColor(0x8a, 0x8a, 0x90);
    case Tint::blue:
        return QColor(0x1f, 0x7a, 0xf0);
    case Tint::pink:
        return QColor(0xf0, 0x3c, 0x6e);
    case Tint::white:
        return QColor(Qt::white);
    }
    // Reached only for a value outside the enumeration, such as one made by a cast.
    return QColor(Qt::black);
}

QColor verdictColor(std::optional<CommunityResult> result, VerdictSurface surface)
{
    // A missing verdict is blue in a table cell and gray in the chip, in step with verdictGlyph().
    if (!result)
        return tint(surface == VerdictSurface::cell ? Tint::blue : Tint::gray);
    switch (*result) {
    case CommunityResult::worksFine:
        return tint(Tint::green);
    case CommunityResult::someProblems:
        return tint(Tint::orange);
    case CommunityResult::doesntWork:
        return tint(Tint::red);
    case CommunityResult::conflicting:
        return tint(Tint::gray);
    }
    return tint(Tint::gray);
}

std::optional<QString> verdictGlyph(std::optional<CommunityResult> result, VerdictSurface surface)
{
    if (!result) {
        if (surface == VerdictSurface::cell)
            return QStringLiteral("?");
        return std::nullopt;
    }
    switch (*result) {
    case CommunityResult::worksFine:
        return QStringLiteral("\u2713");
    case CommunityResult::someProblems:
        return QStringLiteral("!");
    case CommunityResult::doesntWork:
        return QStringLiteral("\u2715");
    case CommunityResult::conflicting:
        return QStringLiteral("~");
    }
    return std::nullopt;
}

QColor primaryText(const QPalette &palette)
{
    return palette.color(QPalette::Active, QPalette::WindowText);
}

QColor secondaryText(const QPalette &palette)
{
    // Example: black text on a white window gives 0.4 in each channel, a mid gray; white text on a
    // black window gives 0.6.
    return blend(palette.color(QPalette::Active, QPalette::Window), primaryText(palette), secondaryShare);
}

QColor accent(const QPalette &palette)
{
    return palette.color(QPalette::Active, QPalette::Highlight);
}

QColor windowBackground(const QPalette &palette)
{
    return palette.color(QPalette::Active, QPalette::Window);
}

QColor textBackground(const QPalette &palette)
{
    return palette.color(QPalette::Active, QPalette::Base);
}

QColor cardFill(const QPalette &palette)
{
    return withOpacity(primaryText(palette), cardFillShare);
}

QColor rowBackground(const QPalette &palette, bool evenRow)
{
    return palette.color(QPalette::Active, evenRow ? QPalette::Base : QPalette::AlternateBase);
}

QColor selection(const QPalette &palette, bool emphasised)
{
    if (emphasised)
        return palette.color(QPalette::Active, QPalette::Highlight);
    // The base moved 12% toward the text: on white with black text each channel becomes 0.88.
    return blend(textBackground(palette), primaryText(palette), quietSelectionShare);
}

QColor primaryText()
{
    return primaryText(QGuiApplication::palette());
}

QColor secondaryText()
{
    return secondaryText(QGuiApplication::palette());
}

QColor accent()
{
    return accent(QGuiApplication::palette());
}

QColor windowBackground()
{
    return windowBackground(QGuiApplication::palette());
}

QColor cardFill()
{
    return cardFill(QGuiApplication::palette());
}

QColor blend(const QColor &base, const QColor &over, double fraction)
{
    // A fraction outside 0 to 1 is clamped, so the result never leaves the span between the two
    // colours. Both are converted to RGB first, so colours given in other specs mix channel by
    // channel.
    const double share = std::clamp(fraction, 0.0, 1.0);
    const QColor from = base.toRgb();
    const QColor to = over.toRgb();
    const auto mix = [share](double a, double b) { return a + (b - a) * share; };
    // Example: base red (1, 0, 0) and over blue (0, 0, 1) at 0.25 give (0.75, 0, 0.25), with alpha
    // 1 from both.
    return QColor::fromRgbF(float(mix(from.redF(), to.redF())), float(mix(from.greenF(), to.greenF())),
                            float(mix(from.blueF(), to.blueF())), float(mix(from.alphaF(), to.alphaF())));
}

QColor withOpacity(QColor colour, double opacity)
{
    // Alpha is scaled, not replaced: a colour already at alpha 0.5 with opacity 0.5 ends at 0.25.
    colour.setAlphaF(float(colour.alphaF() * std::clamp(opacity, 0.0, 1.0)));
    return colour;
}

} // namespace Quillmarten::Palette
