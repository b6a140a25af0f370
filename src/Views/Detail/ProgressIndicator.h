#pragma once

#include <QTimer>
#include <QWidget>

class QPainter;

namespace Quillmarten {

// The turning indicator of work whose length is unknown: twelve spokes, the brightest one
// moving round once a second. It turns only while it is visible.
class ProgressIndicator : public QWidget
{
    Q_OBJECT

public:
    // `side` in points.
    explicit ProgressIndicator(qreal side, QWidget *parent = nullptr);

    static constexpr int frameCount = 12;
    static constexpr int frameMilliseconds = 1000 / frameCount;

    QSize sizeHint() const override;

    // One frame of the indicator, centred on `centre`, `side` across; `step` counts the frames.
    static void paint(QPainter &painter, const QPointF &centre, qreal side, int step, const QColor &colour);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    qreal m_side;
    int m_step = 0;
    QTimer m_turn;
};

} // namespace Quillmarten
