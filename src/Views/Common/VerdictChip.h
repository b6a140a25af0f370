#pragma once

#include "Views/Common/VerdictChipModel.h"

#include <QWidget>

namespace Quillmarten {

// The coloured capsule of a detail header: the verdict's glyph and text in the verdict's colour
// on a faint fill of the same colour. Read out as one element, by the model's label alone.
class VerdictChip : public QWidget
{
    Q_OBJECT

public:
    explicit VerdictChip(QWidget *parent = nullptr);
    explicit VerdictChip(const VerdictChipModel &model, QWidget *parent = nullptr);

    const VerdictChipModel &model() const { return m_model; }
    void setModel(const VerdictChipModel &model);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct Layout
    {
        QFont glyphFont;
        QFont textFont;
        QRectF glyph; // empty without a glyph
        QRectF text;
        QSize size;
    };
    Layout layout() const;

    VerdictChipModel m_model;
};

} // namespace Quillmarten
