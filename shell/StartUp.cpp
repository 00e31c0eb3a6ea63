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
    ImportRequest import;
    try {
        settings = Application::connectionSettings(arguments, &import);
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
    if (!import.files.isEmpty()) {
        // Offered once the event loop runs, over the main window.
        TFormPrincipal *window = principal.get();
        QMetaObject::invokeMethod(
            window, [window, import] { window->importar(import.files, import.separator); },
            Qt::QueuedConnection);
    }
    return principal;
}

} // namespace shell
