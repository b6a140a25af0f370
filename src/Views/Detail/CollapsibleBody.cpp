/*
 * Opens and closes a body widget by animating its maximumHeight, building its content through the
 * builder when it opens and deleting that content once it has closed. setExpanded records the
 * target state and starts from where the body stands on screen, which is the animation's current
 * cap if one is running. The animation's finished handler then either lifts the height cap or
 * hides the body and clears its content. rebuildContent swaps the content in place while open and
 * keeps keyboard focus across the swap.
 */
#include "Views/Detail/CollapsibleBody.h"

#include "Views/Common/KeyboardFocus.h"

#include <QLayout>
#include <QVBoxLayout>

namespace Quillmarten {

namespace {

// Empties the layout depth-first, deleting each item's widget and then the item itself; a nested
// layout is emptied before its own item is deleted.
void clear(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QLayout *inner = item->layout())
            clear(inner);
        delete item->widget();
        delete item;
    }
}

// Recurses into nested layouts so that every widget added to an already visible body is shown at
// once.
void showNow(const QLayout &layout)
{
    for (int i = 0; i < layout.count(); ++i) {
        QLayoutItem *item = layout.itemAt(i);
        if (const QLayout *inner = item->layout())
            showNow(*inner);
        else if (QWidget *widget = item->widget())
            showUnlessHidden(*widget);
    }
}

} // namespace

void showUnlessHidden(QWidget &widget)
{
    // Only a widget that is hidden and carries the explicit show/hide flag, that is one hidden by
    // an explicit hide(), is left as it is.
    if (!(widget.isHidden() && widget.testAttribute(Qt::WA_WState_ExplicitShowHide)))
        widget.setVisible(true);
}

CollapsibleBody::CollapsibleBody(QVBoxLayout *content, DetailContentBuilder build, QWidget *parent)
    : QWidget(parent)
    , m_content(content)
    , m_build(std::move(build))
    , m_resize(this, "maximumHeight")
{
    m_resize.setDuration(int(expansionDuration.count()));
    m_resize.setEasingCurve(expansionEasing);
    // When the animation ends, an open body drops its height cap so it can follow later changes of
    // its content, and a closed one is hidden and its content deleted.
    connect(&m_resize, &QPropertyAnimation::finished, this, [this] {
        if (m_expanded) {
            setMaximumHeight(QWIDGETSIZE_MAX);
        } else {
            hide();
            dropContent();
        }
    });
    hide();
}

void CollapsibleBody::setExpanded(bool expanded, bool animate)
{
    if (expanded == m_expanded)
        return;
    m_expanded = expanded;
    // Read before stop(): mid-animation the cap, not height(), is where the body stands, so a
    // reversal starts from there. For example, closing halfway through a 0 to 200 opening, at a
    // cap of 100, animates from 100 to 0.
    const int from = m_resize.state() == QAbstractAnimation::Running ? maximumHeight() : height();
    m_resize.stop();

    if (expanded) {
        if (m_content->isEmpty())
            buildContent();
        if (!animate) {
            setMaximumHeight(QWIDGETSIZE_MAX);
            show();
            return;
        }
        // A hidden body grows from 0; one still visible, for instance mid-close, grows from its
        // current cap.
        setMaximumHeight(isVisible() ? from : 0);
        show();
        m_resize.setStartValue(maximumHeight());
        m_resize.setEndValue(openHeight());
        m_resize.start();
        return;
    }

    // With nothing on screen to shrink, the body is hidden and its content dropped at once.
    if (!animate || !isVisible()) {
        hide();
        dropContent();
        return;
    }
    m_resize.setStartValue(from);
    m_resize.setEndValue(0);
    m_resize.start();
}

void CollapsibleBody::rebuildContent()
{
    // A closed body holds no content; the next opening builds it from the builder.
    if (!m_expanded)
        return;
    // The header and the rest of the card stay; a control of the old content that held the
    // keyboard focus hands it to its successor, which must be on show to take it.
    const KeyboardFocus::KeptFocus kept(parentWidget() ? *parentWidget() : *this);
    dropContent();
    buildContent();
    showNow(*m_content);
}

void CollapsibleBody::buildContent()
{
    if (m_build)
        m_build(*m_content);
}

void CollapsibleBody::dropContent()
{
    clear(m_content);
}

// The end height of the opening animation: a height-for-width layout is measured at the parent's
// content width, and any other layout uses sizeHint.
int CollapsibleBody::openHeight() const
{
    QLayout *own = layout();
    if (own && own->hasHeightForWidth()) {
        // A closed body has no width of its own yet; it will be as wide as its card.
        const int openWidth = parentWidget() ? parentWidget()->contentsRect().width() : width();
        return own->totalHeightForWidth(openWidth);
    }
    return sizeHint().height();
}

} // namespace Quillmarten
