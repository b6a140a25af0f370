#pragma once

#include <QLabel>

namespace Quillmarten {

// One line of plain text, cut with an ellipsis at its end when it does not fit, with the whole
// text as its tooltip. The text can be selected by mouse and keyboard; a copy that reaches the
// ellipsis copies the rest of the whole text, not the ellipsis.
class ElidedLabel : public QLabel
{
    Q_OBJECT

public:
    explicit ElidedLabel(const QString &text = {}, QWidget *parent = nullptr);

    QString fullText() const { return m_fullText; }
    void setFullText(const QString &text);
    bool isElided() const { return m_elided; }
    // What a copy puts on the clipboard: the selection, completed from the whole text when it
    // reaches the ellipsis.
    QString textToCopy() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void elide();

    QString m_fullText;
    bool m_elided = false;
};

} // namespace Quillmarten
