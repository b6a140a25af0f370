/*
 * Builds a disclosure row: a row-title header over a CollapsibleBody whose layout is the content
 * stack. Header clicks toggle the caller's ExpansionState, and each change of that state is passed
 * on to both header and body, animated only while the row is visible.
 */
#include "Views/Detail/DetailDisclosureRow.h"

#include "Views/Detail/DisclosureHeader.h"
#include "Views/Detail/ExpansionState.h"

#include <QVBoxLayout>

namespace Quillmarten {

namespace {

constexpr int stackSpacing = 4;
constexpr int verticalPadding = 3;

} // namespace

DetailDisclosureRow::DetailDisclosureRow(const QString &title, ExpansionState &expansion,
                                         DetailContentBuilder content, QWidget *parent)
    : QWidget(parent)
    , m_expansion(&expansion)
    , m_header(new DisclosureHeader(DisclosureHeader::Kind::rowTitle, title, true, this))
    , m_content(new QVBoxLayout)
{
    m_content->setContentsMargins(0, 0, 0, 0);
    m_content->setSpacing(0);
    // The body keeps m_content as the stack its builder fills and also takes it as its own layout.
    m_body = new CollapsibleBody(m_content, std::move(content), this);
    m_body->setLayout(m_content);

    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, verticalPadding, 0, verticalPadding);
    stack->setSpacing(stackSpacing);
    stack->addWidget(m_header);
    stack->addWidget(m_body);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);

    connect(m_header, &QAbstractButton::clicked, &expansion, &ExpansionState::toggle);
    connect(&expansion, &ExpansionState::expandedChanged, this, [this] { showExpansion(isVisible()); });
    // Sets the initial state without animation; if the state is already open, the content is built
    // now.
    showExpansion(false);
}

bool DetailDisclosureRow::isExpanded() const
{
    // The state is held through a QPointer, so once it has been deleted the row reads as closed.
    return m_expansion && m_expansion->isExpanded();
}

void DetailDisclosureRow::rebuildContent()
{
    m_body->rebuildContent();
}

void DetailDisclosureRow::showExpansion(bool animate)
{
    const bool expanded = isExpanded();
    m_header->setExpanded(expanded, animate);
    m_body->setExpanded(expanded, animate);
}

} // namespace Quillmarten
