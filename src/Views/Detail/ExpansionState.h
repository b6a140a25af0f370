#pragma once

#include <QObject>

namespace Quillmarten {

// Whether a card or a disclosure row is open. The view that owns the card keeps it (so that it
// can keep it per application) and hands it in; the card shows it and toggles it.
class ExpansionState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool expanded READ isExpanded WRITE setExpanded NOTIFY expandedChanged)

public:
    explicit ExpansionState(bool expanded, QObject *parent = nullptr);

    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded);
    void toggle() { setExpanded(!m_expanded); }

Q_SIGNALS:
    void expandedChanged(bool expanded);

private:
    bool m_expanded;
};

} // namespace Quillmarten
