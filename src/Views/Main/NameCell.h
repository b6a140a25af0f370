#pragma once

#include "Models/AppRow.h"

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;

namespace Quillmarten {

class AppIconCache;

// The catalog's developer and the installed version, joined by " · " when both are there; "Not in
// catalog" for an application without a match or a version; "Couldn't be read" for a bundle that
// could not be read.
QString appSubtitle(const AppRow &row);
// The name, and ", " and the subtitle unless that is empty.
QString nameAccessibilityLabel(const AppRow &row);

// The table's first column: the application's icon, its installed name and the subtitle below it.
struct NameCell
{
    static constexpr qreal iconSize = 28;
    static constexpr qreal spacing = 8;
    static constexpr qreal lineSpacing = 1;
    // From the cell's leading edge to the icon.
    static constexpr qreal leadingInset = 6;

    QFont nameFont;
    QFont subtitleFont;
    QColor nameColour;
    QColor subtitleColour;

    // Draws the icon (once it is decoded), the name and the subtitle, each cut to one line.
    void paint(QPainter &painter, const QRectF &cellRect, const AppRow &row, AppIconCache &icons,
               Qt::LayoutDirection direction) const;
    // The height the name and the subtitle take together.
    qreal textHeight() const;
};

} // namespace Quillmarten
