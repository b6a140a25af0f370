#pragma once

#include "Views/Detail/ToneLabel.h"

#include <QLabel>

#include <optional>

namespace Quillmarten {

// One line of plain text, cut with an ellipsis (at its end unless told otherwise) when it does not
// fit, with the whole text as its tooltip. The text can be selected by mouse and keyboard; a copy
// that holds the ellipsis copies the part of the whole text it stands for, not the ellipsis.
class ElidedLabel : public QLabel
{
    Q_OBJECT

public:
    explicit ElidedLabel(const QString &text = {}, QWidget *parent = nullptr);

    QString fullText() const { return m_fullText; }
    void setFullText(const QString &text);
    bool isElided() const { return m_elided; }
    // Where the ellipsis goes; Qt::ElideRight unless set.
    Qt::TextElideMode elideMode() const { return m_elideMode; }
    void setElideMode(Qt::TextElideMode mode);
    // Keeps the text in `tone` as the palette changes; without one the label takes its palette as
    // it is given.
    void setTone(TextTone tone);
    // What a copy puts on the clipboard: the selection, with the cut part of the whole text in
    // place of the ellipsis when the selection holds it.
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
    // Where the ellipsis stands in the shown text of a cut text.
    qsizetype ellipsisPosition() const;

    QString m_fullText;
    bool m_elided = false;
    Qt::TextElideMode m_elideMode = Qt::ElideRight;
    std::optional<TextTone> m_tone;
};

} // namespace Quillmarten
