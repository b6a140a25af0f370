#pragma once

#include "Platform/UpdateController.h"

#include <QObject>

#include <memory>

namespace Quillmarten {

// The program's one contact with its updater: mirrors the updater's can-check flag for the menu
// item "Check for Updates…" and starts the user's checks. What a check shows is the updater's:
// its result is announced by controller().checkFinished(). One per process, on the main thread.
class UpdaterViewModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool canCheckForUpdates READ canCheckForUpdates NOTIFY canCheckForUpdatesChanged)

public:
    // Over the updater of the program's own feed, which starts at once.
    explicit UpdaterViewModel(QObject *parent = nullptr);
    // Over `controller`, which it keeps for its whole life.
    explicit UpdaterViewModel(std::unique_ptr<UpdateController> controller, QObject *parent = nullptr);
    ~UpdaterViewModel() override;

    // The last value the updater reported; holds the updater's value from construction on.
    bool canCheckForUpdates() const { return m_canCheckForUpdates; }

    UpdateController &controller() const { return *m_controller; }

    // Hands the request to the updater without looking at the flag: the menu item is disabled
    // while it is false.
    void checkForUpdates();

Q_SIGNALS:
    void canCheckForUpdatesChanged(bool canCheckForUpdates);

private:
    void setCanCheckForUpdates(bool canCheck);

    std::unique_ptr<UpdateController> m_controller;
    bool m_canCheckForUpdates = false;
};

} // namespace Quillmarten
