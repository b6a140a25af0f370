/*
 * Builds a titled card: a header over a CollapsibleBody whose layout stacks the rounded card
 * background, which holds the content stack, and an optional footer label. The builder fills
 * m_content inside the card, while the body animates the whole stack, footer included. With an
 * ExpansionState, header clicks toggle it and its changes are passed on to header and body;
 * without one the card reads as always open.
 */
#include "Views/Detail/DetailGroup.h"

#include "Views/Common/Palette.h"
#include "Views/Common/TextStyles.h"
#include "Views/Detail/DisclosureHeader.h"
#include "Views/Detail/ExpansionState.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace Quillmarten {

namespace {

constexpr int stackSpacing = 6;
constexpr qreal cornerRadius = 8;

// The rounded, faintly filled background of a card's content.
class CardBackground : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Palette::cardFill(palette()));
        painter.drawRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    }
};

} // namespace

DetailGroup::DetailGroup(const QString &title, bool compact, const std::optional<QString> &footer,
                         ExpansionState *expansion, DetailContentBuilder content, QWidget *parent)
    : QWidget(parent)
    , m_compact(compact)
    , m_expansion(expansion)
    , m_header(new DisclosureHeader(DisclosureHeader::Kind::cardTitle, title, expansion != nullptr, this))
    , m_card(new CardBackground)
    , m_content(new QVBoxLayout)
    , m_bodyStack(new QVBoxLayout)
{
    m_content->setSpacing(0);
    // The content gathers at the top instead of spreading out when the card has spare height.
    m_content->setAlignment(Qt::AlignTop);
    m_content->setContentsMargins(contentPadding(compact));
    m_card->setLayout(m_content);
    m_card->setFont(contentFont(compact));

    m_bodyStack->setContentsMargins(0, 0, 0, 0);
    m_bodyStack->setSpacing(stackSpacing);
    m_bodyStack->addWidget(m_card);
    // Called before the body exists; it touches only m_bodyStack, so the footer lands after the
    // card.
    setFooter(footer);
    // The body builds into and clears m_content only, so the card background and the footer stay
    // across openings and closings.
    m_body = new CollapsibleBody(m_content, std::move(content), this);
    m_body->setLayout(m_bodyStack);

    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(stackSpacing);
    stack->addWidget(m_header);
    stack->addWidget(m_body);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);

    if (m_expansion) {
        connect(m_header, &QAbstractButton::clicked, m_expansion.data(), &ExpansionState::toggle);
        connect(m_expansion.data(), &ExpansionState::expandedChanged, this,
                [this] { showExpansion(isVisible()); });
    }
    // Without an expansion state isExpanded is true, so the card opens here at once and builds its
    // content.
    showExpansion(false);
}

bool DetailGroup::isExpanded() const
{
    // A null state, either never given or deleted since, counts as open.
    return !m_expansion || m_expansion->isExpanded();
}

void DetailGroup::rebuildContent()
{
    m_body->rebuildContent();
}

void DetailGroup::setFooter(const std::optional<QString> &footer)
{
    if (!footer) {
        // Deleting the label also removes it from m_bodyStack.
        delete m_footer;
        m_footer = nullptr;
        return;
    }
    if (m_footer) {
        m_footer->setText(*footer);
        return;
    }
    m_footer = new QLabel(*footer);
    m_footer->setTextFormat(Qt::PlainText);
    m_footer->setWordWrap(true);
    m_footer->setFont(TextStyles::font(TextStyle::caption));
    QPalette orange = m_footer->palette();
    // A copy of the label's palette with only the text colour changed.
    orange.setColor(QPalette::WindowText, Palette::tint(Palette::Tint::orange));
    m_footer->setPalette(orange);
    // Appended after the card, so the footer sits below the content.
    m_bodyStack->addWidget(m_footer);
}

QFont DetailGroup::contentFont(bool compact)
{
    return TextStyles::font(compact ? TextStyle::caption : TextStyle::callout);
}

QMargins DetailGroup::contentPadding(bool compact)
{
    return compact ? QMargins(8, 4, 8, 4) : QMargins(10, 6, 10, 6);
}

void DetailGroup::showExpansion(bool animate)
{
    const bool expanded = isExpanded();
    m_header->setExpanded(expanded, animate);
    m_body->setExpanded(expanded, animate);
}

} // namespace Quillmarten
