#pragma once

#include <QString>
#include <QWidget>

#include <optional>

class QLabel;

namespace Quillmarten {

class ElidedLabel;

// One fact of a card: its name on the left in the secondary colour, its value on the right,
// selectable and cut at the end when it does not fit, with the whole value as tooltip. Read out
// as one element: the label, ": " and the accessibility text, or the value when there is none.
class DetailRow : public QWidget
{
    Q_OBJECT

public:
    DetailRow(const QString &label, const QString &value, const std::optional<QString> &accessibilityText,
              QWidget *parent = nullptr);
    DetailRow(const QString &label, const QString &value, QWidget *parent = nullptr);

    QString label() const;
    QString value() const;
    ElidedLabel *valueLabel() const { return m_value; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void applyPalette();

    QLabel *m_label;
    ElidedLabel *m_value;
};

} // namespace Quillmarten
