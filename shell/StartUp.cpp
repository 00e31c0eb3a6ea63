#include "StartUp.h"

#include "Application.h"
#include "MenuPrincipal.h"
#include "store/ConexionBD.h"
#include "widgets/ErrorBox.h"
#include "widgets/WaitCursor.h"

#include <QMessageBox>

namespace shell {

std::unique_ptr<TFormPrincipal> startUp(const QStringList &arguments, int &status)
{
    status = 0;
    store::ConnectionSettings settings;
    try {
        settings = Application::connectionSettings(arguments);
        store::ConexionBD::checkEngine(settings);
    } catch (const CommandLineDone &done) {
        status = done.status;
        return nullptr;
    } catch (const std::exception &error) {
        // Without a database engine there is nothing to show: the program ends here.
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Application Error"),
            widgets::boxText(widgets::messageOf(error)), QMessageBox::Ok);
        box.setObjectName(QStringLiteral("ApplicationError"));
        box.exec();
        status = 1;
        return nullptr;
    }

    widgets::showWaitCursorWhileTheStoreWaits();
    auto principal = std::make_unique<TFormPrincipal>(settings);
    principal->showMaximized();
    principal->FormCreate();
    principal->createDialogsWhenShown();
    return principal;
}

} // namespace shell
