#pragma once

#include <QAbstractButton>
#include <QVariantAnimation>

namespace Quillmarten {

// The header of a card or of a disclosure row: a chevron that turns down while open and the
// title, clickable across the whole width. A card title is small, bold, upper case and marked
// as a heading; a row title is ordinary text in the surrounding font. A card that cannot be
// collapsed shows its title alone, as a heading that takes no clicks.
class DisclosureHeader : public QAbstractButton
{
    Q_OBJECT

public:
    enum class Kind
    {
        cardTitle,
        rowTitle,
    };

    DisclosureHeader(Kind kind, const QString &title, bool collapsible, QWidget *parent = nullptr);

    bool isCollapsible() const { return m_collapsible; }
    bool isExpanded() const { return m_expanded; }
    // Turns the chevron, over the expansion's duration when `animate`.
    void setExpanded(bool expanded, bool animate);
    // The chevron's current turn in degrees: 0 pointing right, 90 pointing down.
    qreal chevronAngle() const { return m_angle; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool hitButton(const QPoint &position) const override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QFont titleFont() const;
    QFont chevronFont() const;
    qreal chevronSide() const;

    Kind m_kind;
    bool m_collapsible;
    bool m_expanded = false;
    qreal m_angle = 0;
    QVariantAnimation m_turn;
};

} // namespace Quillmarten
