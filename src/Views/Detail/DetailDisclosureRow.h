#pragma once

#include "Views/Detail/CollapsibleBody.h"

#include <QPointer>
#include <QString>
#include <QWidget>

class QVBoxLayout;

namespace Quillmarten {

class DisclosureHeader;
class ExpansionState;

// A row of a card that opens to show more: a chevron and the title, in the secondary colour and
// the card's font, and under them, while open, the content.
class DetailDisclosureRow : public QWidget
{
    Q_OBJECT

public:
    // `expansion` belongs to the caller and must outlive the row.
    DetailDisclosureRow(const QString &title, ExpansionState &expansion, DetailContentBuilder content,
                        QWidget *parent = nullptr);

    bool isExpanded() const;
    void rebuildContent();

    DisclosureHeader *header() const { return m_header; }
    QVBoxLayout *contentLayout() const { return m_content; }

private:
    void showExpansion(bool animate);

    QPointer<ExpansionState> m_expansion;
    DisclosureHeader *m_header;
    QVBoxLayout *m_content;
    CollapsibleBody *m_body;
};

} // namespace Quillmarten
