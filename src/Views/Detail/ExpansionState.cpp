/*
 * Stores one open-or-closed flag; setExpanded emits expandedChanged only on a real change, so
 * toggle always signals.
 */
#include "Views/Detail/ExpansionState.h"

namespace Quillmarten {

ExpansionState::ExpansionState(bool expanded, QObject *parent)
    : QObject(parent)
    , m_expanded(expanded)
{}

void ExpansionState::setExpanded(bool expanded)
{
    if (expanded == m_expanded)
        return;
    m_expanded = expanded;
    Q_EMIT expandedChanged(m_expanded);
}

} // namespace Quillmarten
