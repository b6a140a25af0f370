#pragma once

#include "Views/Detail/CollapsibleBody.h"

#include <QMargins>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QVBoxLayout;

namespace Quillmarten {

class DisclosureHeader;
class ExpansionState;

// A titled card of the detail pane. With an expansion state, its header opens and closes it;
// without one it is always open and its header is the title alone. While open, the content
// stands on a rounded card in the card's font, with the footer, when given, under it in orange.
class DetailGroup : public QWidget
{
    Q_OBJECT

public:
    // `expansion` belongs to the caller and must outlive the card; null: the card stays open.
    DetailGroup(const QString &title, bool compact, const std::optional<QString> &footer,
                ExpansionState *expansion, DetailContentBuilder content, QWidget *parent = nullptr);

    bool isCompact() const { return m_compact; }
    bool isExpanded() const;
    // Builds the content anew while the card is open.
    void rebuildContent();
    // Puts another footer under the content, or none; the rest of the card stays as it is.
    void setFooter(const std::optional<QString> &footer);

    DisclosureHeader *header() const { return m_header; }
    // The stack the content builder fills.
    QVBoxLayout *contentLayout() const { return m_content; }
    QLabel *footerLabel() const { return m_footer; }

    // The card's text and padding: caption text and 4 by 8 when compact, callout text and 6 by 10
    // otherwise.
    static QFont contentFont(bool compact);
    static QMargins contentPadding(bool compact);

private:
    void showExpansion(bool animate);

    bool m_compact;
    QPointer<ExpansionState> m_expansion;
    DisclosureHeader *m_header;
    QWidget *m_card;
    QVBoxLayout *m_content;
    QVBoxLayout *m_bodyStack;
    QLabel *m_footer = nullptr;
    CollapsibleBody *m_body;
};

} // namespace Quillmarten
