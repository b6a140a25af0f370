#pragma once

#include "ViewModels/CommandValues.h"

#include <QHash>
#include <QObject>
#include <QPointer>

#include <optional>
#include <unordered_map>

class QWindow;

namespace Quillmarten {

class AppListViewModel;

// Lets the menus act on the window in front without knowing the windows. Each window publishes
// its values here (the main window its list view model, a report command and an open-detail
// command; a detail window only a report command) and replaces them whenever they change; the
// router exposes the values of the window that has the focus, or none when that window published
// nothing or no window has the focus. Main thread only.
class CommandRouter : public QObject
{
    Q_OBJECT
    Q_PROPERTY(Quillmarten::AppListViewModel *listViewModel READ listViewModel NOTIFY valuesChanged)
    Q_PROPERTY(
        std::optional<Quillmarten::ReportCommand> reportCommand READ reportCommand NOTIFY valuesChanged)
    Q_PROPERTY(std::optional<Quillmarten::OpenDetailCommand> openDetailCommand READ openDetailCommand NOTIFY
                   valuesChanged)

public:
    // Follows QGuiApplication's focus window from now on; the application object must exist.
    explicit CommandRouter(QObject *parent = nullptr);
    ~CommandRouter() override;

    // A window's values stay published until replaced, withdrawn, or the window is destroyed.
    void setListViewModel(QWindow *window, AppListViewModel *model);
    void setReportCommand(QWindow *window, std::optional<ReportCommand> command);
    void setOpenDetailCommand(QWindow *window, std::optional<OpenDetailCommand> command);
    void withdraw(QWindow *window);

    // The window whose values are exposed: the focus window, or the window it is a child of,
    // when that window published something; null otherwise.
    QWindow *frontWindow() const { return m_front; }
    AppListViewModel *listViewModel() const;
    std::optional<ReportCommand> reportCommand() const;
    std::optional<OpenDetailCommand> openDetailCommand() const;

Q_SIGNALS:
    // The window in front changed, or it published other values.
    void valuesChanged();

private:
    struct Published
    {
        QPointer<AppListViewModel> listViewModel;
        std::optional<ReportCommand> reportCommand;
        std::optional<OpenDetailCommand> openDetailCommand;
    };

    void focusWindowChanged(QWindow *window);
    void windowDestroyed(QWindow *window);
    Published &publishedBy(QWindow *window);
    void didPublish(QWindow *window);
    const Published *front() const;
    QWindow *registeredAncestor(QWindow *window) const;

    // A standard map, so that a window's entry is made in place rather than moved into it.
    std::unordered_map<QWindow *, Published> m_published;
    // The last focus window that was not a popup; menus and tooltips do not count as windows in
    // front.
    QPointer<QWindow> m_focus;
    // Only a key into m_published: it is withdrawn before the window is gone.
    QWindow *m_front = nullptr;
};

} // namespace Quillmarten
