#pragma once

#include "Models/CommunityResult.h"
#include "Models/VersionCell.h"
#include "Views/Common/Symbols.h"
#include "Views/Common/VerdictBadgePainting.h"

#include <QColor>
#include <QList>
#include <QPalette>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

class QPainter;

namespace Quillmarten {

// How strongly the selection of the row a cell stands in is drawn: `increased` while it is the
// emphasised highlight of the focused table.
enum class BackgroundProminence
{
    standard,
    increased,
};

// Whether the window that shows a cell is the key (active) window.
enum class ControlActiveState
{
    key,
    active,
    inactive,
};

// The platform colours the focus column's tint is made from.
struct CellBackgroundColours
{
    // The alternating row backgrounds, even row first; may be empty.
    QList<QColor> alternating;
    QColor textBackground;
    QColor accent;

    static CellBackgroundColours from(const QPalette &palette);
};

// One compatibility cell: a round badge in the verdict's colour with its glyph, a developer seal
// at the badge's corner when the developer has made a statement, the focus column's tint, a help
// text and what assistive technologies read. It holds no state; the table paints one per release
// cell through paint() and takes the texts from here.
struct MatrixCellView
{
    using Seal = VerdictSeal;

    // Both tables centre the badge in a frame of this size.
    static constexpr QSizeF frameSize{64, 44};
    static constexpr qreal defaultBadgeSize = 22;

    std::optional<VersionCell> cell;
    bool isFocus = false;
    bool isEvenRow = true;
    bool isSelected = false;
    std::optional<QString> appName;
    std::optional<QString> versionName;
    BackgroundProminence backgroundProminence = BackgroundProminence::standard;
    ControlActiveState controlActiveState = ControlActiveState::key;
    qreal badgeSize = defaultBadgeSize;

    std::optional<CommunityResult> result() const;
    QColor badgeColour() const;
    QString glyph() const;
    // None without a developer statement.
    std::optional<Seal> seal() const;
    // The tint behind the cell; none when nothing is drawn behind it.
    std::optional<QColor> background(const CellBackgroundColours &colours) const;

    // The verdict line, then the developer's statement on a line of its own when there is one.
    QString helpText() const;
    QString accessibilityLabel() const;
    // The counts sentence, and the developer sentence after ". " when there is one.
    QString accessibilityValue() const;

    // The row's alternating background with a tenth of the accent colour mixed in.
    static QColor rowBackgroundColour(const CellBackgroundColours &colours, bool isEvenRow);
    // "<app>, <release>: <verdict word>", leaving out what is absent.
    static QString cellAccessibilityLabel(const std::optional<QString> &appName,
                                          const std::optional<QString> &versionName,
                                          std::optional<CommunityResult> result);

    // Where the badge and the seal's disc go in a cell of `cellRect`.
    QRectF badgeRect(const QRectF &cellRect) const;
    QRectF sealDiscRect(const QRectF &cellRect, Qt::LayoutDirection direction) const;

    // Draws the background, the badge and the seal into `cellRect`.
    void paint(QPainter &painter, const QRectF &cellRect, const QPalette &palette,
               const CellBackgroundColours &colours, Qt::LayoutDirection direction = Qt::LeftToRight) const;
};

} // namespace Quillmarten
