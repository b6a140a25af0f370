#pragma once

#include <QEasingCurve>
#include <QPropertyAnimation>
#include <QWidget>

#include <chrono>
#include <functional>

class QVBoxLayout;

namespace Quillmarten {

// Every card and disclosure row opens and closes over this time, easing in and out.
inline constexpr std::chrono::milliseconds expansionDuration{150};
inline constexpr QEasingCurve::Type expansionEasing = QEasingCurve::InOutQuad;

// Fills a card's content stack; called each time the card opens, never while it is closed.
using DetailContentBuilder = std::function<void(QVBoxLayout &content)>;

// Shows `widget`, made for a parent already on screen, now rather than on the next turn of the
// event loop, unless its owner hid it on purpose.
void showUnlessHidden(QWidget &widget);

// The part of a card or a disclosure row under its header. Its content is built when it opens
// and dropped when it has closed; in between it grows or shrinks.
class CollapsibleBody : public QWidget
{
    Q_OBJECT

public:
    // `content` is the stack, inside this body, that `build` fills.
    CollapsibleBody(QVBoxLayout *content, DetailContentBuilder build, QWidget *parent = nullptr);

    bool isExpanded() const { return m_expanded; }
    // Grows or shrinks over the expansion's duration when `animate`, else changes at once.
    void setExpanded(bool expanded, bool animate);
    // Builds the content anew while open, for an owner whose data changed.
    void rebuildContent();

private:
    void buildContent();
    void dropContent();
    int openHeight() const;

    QVBoxLayout *m_content;
    DetailContentBuilder m_build;
    bool m_expanded = false;
    QPropertyAnimation m_resize;
};

} // namespace Quillmarten
