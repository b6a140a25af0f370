#pragma once

#include <QPushButton>
#include <QTimer>

namespace Quillmarten {

// A push button that, while its work runs, shows a small turning progress indicator in place of
// its label. It keeps the label's size meanwhile, so the buttons beside it stay put, and keeps
// the label as its accessible name.
class ProgressButton : public QPushButton
{
    Q_OBJECT

public:
    explicit ProgressButton(const QString &text, QWidget *parent = nullptr);

    bool isBusy() const { return m_busy; }
    void setBusy(bool busy);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void updateTurning();

    bool m_busy = false;
    int m_step = 0;
    QTimer m_turn;
};

} // namespace Quillmarten
