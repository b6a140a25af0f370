#pragma once

#include "ViewModels/WindowFrames.h"

#include <QList>
#include <QObject>
#include <QPointer>

class QWidget;

namespace Quillmarten {

class UserDefaults;

// Opens each window where the last window of its kind was, and remembers where a window is when it
// closes, in the user's settings (WindowFrames). A remembered place is put back on a screen that
// shows it whole, and a window that would open exactly on another of its kind steps aside from it.
// Main thread only.
class WindowPlacement : public QObject
{
    Q_OBJECT

public:
    // `defaults` must outlive the placement.
    explicit WindowPlacement(UserDefaults &defaults, QObject *parent = nullptr);

    // Before `window` is first shown: puts it where the last window of `kind` was (leaves it as it
    // is when none is remembered), and remembers its frame whenever it closes.
    void place(QWidget &window, WindowKind kind);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Placed
    {
        QPointer<QWidget> window;
        WindowKind kind;
        // Placed from a remembered frame, and not shown since.
        bool checkWhenShown = false;
        // The frame it returns to when it is not maximised, in the measure place() puts it back
        // with: its place with the desktop's decorations (pos()) and the size of its content.
        // Where place() put it, then wherever it last stood in its normal state. Qt's own
        // normalGeometry() cannot serve: it is the content's place when the user maximised the
        // window, yet the frame's when it was maximised before it was first shown.
        QRect normalFrame;
    };

    // Moves a shown window whose decorations reach past its screen back onto it.
    void keepOnScreen(QWidget &window) const;
    void remember(const Placed &placed);
    // The available area of the screen that shows most of `outer`, or of the primary screen.
    static QRect screenFor(const QRect &outer);
    // What the desktop adds around a window's content (title bar, borders), as the program's open
    // windows show it; none before a window was shown.
    QSize decoration(const QWidget &window) const;

    WindowFrames m_frames;
    QList<Placed> m_windows;
};

} // namespace Quillmarten
