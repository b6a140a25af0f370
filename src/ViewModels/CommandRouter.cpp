/*
 * Tracks which registered window is in front and hands out that window's published values. Each
 * setter creates or updates the window's entry through publishedBy, which also watches for the
 * window's destruction, and then calls didPublish to work the front window out again from the last
 * focus. A focus change does the same. Withdrawal and destruction drop the entry. The front window
 * is the nearest window in the focus window's parent chain that has an entry, and valuesChanged
 * fires when that window changes or when it publishes again.
 */
#include "ViewModels/CommandRouter.h"

#include "ViewModels/AppListViewModel.h"

#include <QGuiApplication>
#include <QWindow>

namespace Quillmarten {

CommandRouter::CommandRouter(QObject *parent)
    : QObject(parent)
{
    // Only records the current focus: nothing is published yet, so the front window stays null
    // until some window publishes.
    focusWindowChanged(QGuiApplication::focusWindow());
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &CommandRouter::focusWindowChanged);
}

CommandRouter::~CommandRouter() = default;

void CommandRouter::setListViewModel(QWindow *window, AppListViewModel *model)
{
    publishedBy(window).listViewModel = model;
    didPublish(window);
}

void CommandRouter::setReportCommand(QWindow *window, std::optional<ReportCommand> command)
{
    publishedBy(window).reportCommand = std::move(command);
    didPublish(window);
}

void CommandRouter::setOpenDetailCommand(QWindow *window, std::optional<OpenDetailCommand> command)
{
    publishedBy(window).openDetailCommand = std::move(command);
    didPublish(window);
}

void CommandRouter::withdraw(QWindow *window)
{
    // The signal fires only when the withdrawn window was in front. Another registered window in
    // the focus window's parent chain may then take its place.
    if (m_published.erase(window) > 0 && window == m_front) {
        m_front = registeredAncestor(m_focus);
        Q_EMIT valuesChanged();
    }
}

void CommandRouter::windowDestroyed(QWindow *window)
{
    // The window is half gone: its parents are not asked again. The focus moves on by itself.
    if (m_published.erase(window) > 0 && window == m_front) {
        m_front = nullptr;
        Q_EMIT valuesChanged();
    }
}

AppListViewModel *CommandRouter::listViewModel() const
{
    const Published *published = front();
    return published ? published->listViewModel.data() : nullptr;
}

std::optional<ReportCommand> CommandRouter::reportCommand() const
{
    const Published *published = front();
    return published ? published->reportCommand : std::nullopt;
}

std::optional<OpenDetailCommand> CommandRouter::openDetailCommand() const
{
    const Published *published = front();
    return published ? published->openDetailCommand : std::nullopt;
}

void CommandRouter::focusWindowChanged(QWindow *window)
{
    if (window && (window->type() == Qt::Popup || window->type() == Qt::ToolTip))
        return;
    m_focus = window;
    QWindow *front = registeredAncestor(window);
    if (front != m_front) {
        m_front = front;
        Q_EMIT valuesChanged();
    }
}

CommandRouter::Published &CommandRouter::publishedBy(QWindow *window)
{
    Q_ASSERT(window);
    if (!m_published.contains(window)) {
        // The values go with the window; `destroyed` comes while the pointer is still a usable key.
        connect(window, &QObject::destroyed, this, [this, window] { windowDestroyed(window); });
    }
    // The destroyed connection is made only for a window that has no entry yet, so a window that
    // publishes several times is connected once. try_emplace builds the entry in place, or returns
    // the existing one.
    return m_published.try_emplace(window).first->second;
}

void CommandRouter::didPublish(QWindow *window)
{
    // The first values of the focus window (or of the window it belongs to) bring it to the front.
    QWindow *front = registeredAncestor(m_focus);
    // A window already in front leaves the front unchanged, but its values did change, so the
    // signal still fires. A window that is not in front changes nothing that is exposed.
    if (front == window || front != m_front) {
        m_front = front;
        Q_EMIT valuesChanged();
    }
}

const CommandRouter::Published *CommandRouter::front() const
{
    // publishedBy asserts that windows are not null, so a null front finds no entry and gives
    // null.
    const auto published = m_published.find(m_front);
    return published == m_published.end() ? nullptr : &published->second;
}

QWindow *CommandRouter::registeredAncestor(QWindow *window) const
{
    for (; window; window = window->parent()) {
        if (m_published.contains(window))
            return window;
    }
    return nullptr;
}

} // namespace Quillmarten
