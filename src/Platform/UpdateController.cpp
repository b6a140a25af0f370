#include "Platform/UpdateController.h"

#include <QThread>

namespace Quillmarten {

UpdateController::UpdateController(QObject *parent)
    : QObject(parent)
{}

UpdateController::~UpdateController() = default;

void UpdateController::setCanCheckForUpdates(bool canCheck)
{
    // Whoever observes the flag reads it on the main thread and takes each value as it comes.
    Q_ASSERT(QThread::currentThread() == thread());
    if (m_canCheckForUpdates == canCheck)
        return;
    m_canCheckForUpdates = canCheck;
    Q_EMIT canCheckForUpdatesChanged(canCheck);
}

} // namespace Quillmarten
