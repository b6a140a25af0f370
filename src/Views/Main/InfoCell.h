#pragma once

#include "Models/AppRow.h"
#include "Views/Main/AppTableColumn.h"
#include "Views/Main/MatrixCellView.h"

#include <QColor>
#include <QMarginsF>
#include <QPalette>
#include <QRectF>
#include <QString>

#include <optional>

class QPainter;

namespace Quillmarten {

// One fact cell of the information lens: a text in one of three styles, on a capsule for some
// values, with what assistive technologies read when that differs from the text. The cells use
// the table's font.
struct InfoCell
{
    enum class Tone
    {
        primary,
        secondary,
        accent,
    };

    enum class Capsule
    {
        none,
        // "Intel · Rosetta 2": system orange.
        rosetta,
        // Frameworks other than the platform's own: the secondary colour.
        framework,
        // An available update: the accent colour, white under the emphasised selection.
        update,
    };

    QString text;
    Tone tone = Tone::primary;
    Capsule capsule = Capsule::none;
    // None: the text is what is read.
    std::optional<QString> accessibilityLabel;
    bool monospacedDigits = false;

    // The text padding inside a capsule: 7 points left and right, 1 above and below.
    static constexpr QMarginsF capsulePadding{7, 1, 7, 1};
    static constexpr qreal leadingInset = 6;

    static InfoCell version(const AppRow &row);
    static InfoCell update(const AppRow &row);
    static InfoCell size(const AppRow &row);
    static InfoCell architecture(const AppRow &row);
    static InfoCell framework(const AppRow &row);
    // The cell of a facts column; empty for the other kinds.
    static InfoCell of(const AppRow &row, AppTableColumn::Kind kind);

    QString accessibleText() const { return accessibilityLabel.value_or(text); }

    QColor textColour(const QPalette &palette, BackgroundProminence prominence) const;
    // Transparent without a capsule.
    QColor capsuleFill(const QPalette &palette, BackgroundProminence prominence) const;

    // Draws the text leading-aligned and vertically centred in `cellRect`, on its capsule.
    void paint(QPainter &painter, const QRectF &cellRect, const QPalette &palette,
               BackgroundProminence prominence, Qt::LayoutDirection direction) const;

    bool operator==(const InfoCell &) const = default;
};

} // namespace Quillmarten
