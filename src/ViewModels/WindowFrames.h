#pragma once

#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

#include <optional>

namespace Quillmarten {

class UserDefaults;

// Where a window was: its place and size, and whether it filled the screen.
struct WindowFrame
{
    QRect rect;
    bool maximized = false;

    bool operator==(const WindowFrame &) const = default;
};

// The kinds of window that open where the last one of their kind was.
enum class WindowKind
{
    main,
    // Every "app-detail" window shares one frame.
    detail,
    settings,
};

// The windows' frames, kept in the user's settings under one key per kind of window, and the rules
// that put a remembered frame back on a screen. The settings file is the user's to edit: a value
// that is not a frame reads as none.
class WindowFrames
{
public:
    // "mainWindowFrame", "detailWindowFrame", "settingsWindowFrame".
    static QString settingsKey(WindowKind kind);

    // `defaults` must outlive the frames.
    explicit WindowFrames(UserDefaults &defaults);

    // The remembered frame; none when nothing is stored or the stored value is not a frame.
    std::optional<WindowFrame> frame(WindowKind kind) const;
    void setFrame(WindowKind kind, const WindowFrame &frame);

    // The available area of the screen that shows most of `rect`; `primary` when none shows any of
    // it (its screen is gone).
    static QRect screenFor(const QRect &rect, const QList<QRect> &available, const QRect &primary);

    // `rect` on `available`: no larger than it (but never below `minimum`), and moved into it
    // where it reaches past an edge.
    static QRect fitted(const QRect &rect, const QRect &available, const QSize &minimum);

    // `rect`, moved down and to the right while it would lie exactly on one of `taken` (a second
    // window of a kind opens beside the first), and back to the top left of `available` where it
    // would leave it.
    static QRect cascaded(const QRect &rect, const QList<QRect> &taken, const QRect &available);

private:
    UserDefaults &m_defaults;
};

} // namespace Quillmarten
