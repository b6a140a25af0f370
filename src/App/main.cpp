#include "App/QuillmartenApp.h"
#include "Logging/QtMessageFilter.h"
#include "Platform/BackendConfig.h"

#include <QApplication>
#include <QMessageBox>

using namespace Quillmarten;

int main(int argc, char *argv[])
{
    // From the first message on, Qt's included: each is one line on the terminal.
    const QtMessageFilter messages;
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillmarten"));
    QApplication::setOrganizationName(QStringLiteral("Quillmarten"));
    QApplication::setApplicationVersion(QuillmartenApp::programVersion());

    // Every service address comes from the deployment settings; without them nothing can work.
    try {
        BackendConfig::shared();
    } catch (const BackendConfigError &error) {
        QMessageBox::critical(
            nullptr, QApplication::applicationName(),
            QApplication::translate("main", "Quillmarten can’t start: %1").arg(error.message()));
        return 1;
    }

    QuillmartenApp app(QuillmartenApp::Dependencies::live());
    app.start();
    return application.exec();
}
