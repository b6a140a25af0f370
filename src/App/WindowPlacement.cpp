#include "App/WindowPlacement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace Quillmarten {

namespace {

// Neither maximised nor minimised: where it stands is where it returns to.
bool inNormalState(const QWidget &window)
{
    return !(window.windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen));
}

// A frame's place is that of the window with its title bar and borders, as QWidget::pos() gives it
// and move() takes it; its size is that of the content, which does not depend on the desktop's
// decorations.
QRect frameOf(const QWidget &window)
{
    return QRect(window.pos(), window.size());
}

QSize minimumOf(const QWidget &window)
{
    return window.minimumSizeHint().expandedTo(window.minimumSize());
}

} // namespace

WindowPlacement::WindowPlacement(UserDefaults &defaults, QObject *parent)
    : QObject(parent)
    , m_frames(defaults)
{}

void WindowPlacement::place(QWidget &window, WindowKind kind)
{
    m_windows.removeIf([](const Placed &placed) { return !placed.window; });
    auto placed = std::find_if(m_windows.begin(), m_windows.end(),
                               [&](const Placed &known) { return known.window == &window; });
    if (placed == m_windows.end()) {
        window.installEventFilter(this);
        placed = m_windows.insert(m_windows.end(), Placed{&window, kind, false, QRect()});
    }

    const std::optional<WindowFrame> frame = m_frames.frame(kind);
    if (!frame)
        return;
    const QSize around = decoration(window);
    const QRect outer(frame->rect.topLeft(), frame->rect.size() + around);
    const QRect available = screenFor(outer);
    QList<QRect> taken;
    for (const Placed &other : std::as_const(m_windows)) {
        if (other.kind == kind && other.window && other.window != &window && other.window->isVisible())
            taken.append(other.window->frameGeometry());
    }
    const QRect shown = WindowFrames::cascaded(
        WindowFrames::fitted(outer, available, minimumOf(window) + around), taken, available);
    window.resize(shown.size() - around);
    window.move(shown.topLeft());
    placed->normalFrame = QRect(shown.topLeft(), shown.size() - around);
    if (frame->maximized)
        window.setWindowState(window.windowState() | Qt::WindowMaximized);
    // The first window of a start cannot know the desktop's decorations before it is shown.
    placed->checkWhenShown = true;
}

bool WindowPlacement::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    const bool shown = type == QEvent::Show;
    // Closing hides the window; so does quitting, which closes every window first.
    const bool closed = type == QEvent::Hide && !event->spontaneous();
    const bool changed = type == QEvent::Move || type == QEvent::Resize || type == QEvent::WindowStateChange;
    if (!shown && !closed && !changed)
        return QObject::eventFilter(watched, event);
    for (Placed &placed : m_windows) {
        if (placed.window != watched)
            continue;
        QWidget &window = *placed.window;
        if (closed) {
            remember(placed);
            break;
        }
        if (window.isVisible() && inNormalState(window))
            placed.normalFrame = frameOf(window);
        if (shown && placed.checkWhenShown) {
            placed.checkWhenShown = false;
            // Once the window is on the screen, with its decorations around it.
            QTimer::singleShot(0, this, [window = placed.window, this] {
                if (window)
                    keepOnScreen(*window);
            });
        }
        break;
    }
    return QObject::eventFilter(watched, event);
}

void WindowPlacement::keepOnScreen(QWidget &window) const
{
    const QRect outer = window.frameGeometry();
    const QRect available = screenFor(outer);
    if (window.isMaximized() || available.contains(outer))
        return;
    const QSize around = outer.size() - window.size();
    const QRect shown = WindowFrames::fitted(outer, available, minimumOf(window) + around);
    window.resize(shown.size() - around);
    window.move(shown.topLeft());
}

void WindowPlacement::remember(const Placed &placed)
{
    const QWidget &window = *placed.window;
    WindowFrame frame;
    frame.maximized = window.isMaximized();
    // It comes back maximised, and to its normal frame when it is restored.
    frame.rect =
        inNormalState(window) || !placed.normalFrame.isValid() ? frameOf(window) : placed.normalFrame;
    if (frame.rect.isEmpty())
        return;
    m_frames.setFrame(placed.kind, frame);
}

QSize WindowPlacement::decoration(const QWidget &window) const
{
    const auto around = [](const QWidget &shown) { return shown.frameGeometry().size() - shown.size(); };
    if (window.isVisible())
        return around(window);
    for (const Placed &placed : m_windows) {
        if (placed.window && placed.window->isVisible())
            return around(*placed.window);
    }
    return QSize(0, 0);
}

QRect WindowPlacement::screenFor(const QRect &outer)
{
    QList<QRect> screens;
    for (const QScreen *screen : QGuiApplication::screens())
        screens.append(screen->availableGeometry());
    const QScreen *primary = QGuiApplication::primaryScreen();
    return WindowFrames::screenFor(outer, screens, primary ? primary->availableGeometry() : outer);
}

} // namespace Quillmarten
