#include "App/UpdaterViewModel.h"

#include "Updates/AppcastUpdateController.h"

namespace Quillmarten {

UpdaterViewModel::UpdaterViewModel(QObject *parent)
    : UpdaterViewModel(
          std::make_unique<AppcastUpdateController>(AppcastUpdateController::Dependencies::live()), parent)
{}

UpdaterViewModel::UpdaterViewModel(std::unique_ptr<UpdateController> controller, QObject *parent)
    : QObject(parent)
    , m_controller(std::move(controller))
{
    // Every value is written as it is reported, on the thread that reports it, so the menu
    // follows the updater at once; the updater reports on the main thread.
    connect(m_controller.get(), &UpdateController::canCheckForUpdatesChanged, this,
            &UpdaterViewModel::setCanCheckForUpdates, Qt::DirectConnection);
    setCanCheckForUpdates(m_controller->canCheckForUpdates());
}

UpdaterViewModel::~UpdaterViewModel() = default;

void UpdaterViewModel::checkForUpdates()
{
    m_controller->checkForUpdates();
}

void UpdaterViewModel::setCanCheckForUpdates(bool canCheck)
{
    if (m_canCheckForUpdates == canCheck)
        return;
    m_canCheckForUpdates = canCheck;
    Q_EMIT canCheckForUpdatesChanged(canCheck);
}

} // namespace Quillmarten
