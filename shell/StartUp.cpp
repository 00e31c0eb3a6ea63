/*
 * Turns a command line into either a finished console command or a main window, with the exit
 * status handed back through status. Settings are read and the engine checked before the window is
 * built, so a failure there ends in a box and a null pointer. The overload for raw arguments
 * parses them and passes on the result.
 */
#include "StartUp.h"

#include "CommandLine.h"
#include "MenuPrincipal.h"
#include "store/ConexionBD.h"
#include "widgets/ErrorBox.h"
#include "widgets/WaitCursor.h"

#include <QMessageBox>

namespace shell {

std::unique_ptr<TFormPrincipal> startUp(const CommandLine &line, int &status)
{
    if (!line.needsWindows()) {
        status = runCommand(line);
        return nullptr;
    }
    status = ExitOk;
    store::ConnectionSettings settings;
    try {
        settings = connectionSettings(line);
        store::ConexionBD::checkEngine(settings);
    } catch (const std::exception &error) {
        // Without a database engine there is nothing to show: the program ends here.
        (void)widgets::showBox(QMessageBox::Critical, QStringLiteral("Application Error"),
            widgets::boxText(widgets::messageOf(error)), QMessageBox::Ok, QMessageBox::Ok, nullptr,
            QStringLiteral("ApplicationError"));
        status = ExitFailed;
        return nullptr;
    }

    widgets::showWaitCursorWhileTheStoreWaits();
    auto principal = std::make_unique<TFormPrincipal>(settings);
    principal->showMaximized();
    principal->FormCreate();
    principal->createDialogsWhenShown();
    if (!line.files.isEmpty()) {
        // Offered once the event loop runs, over the main window.
        TFormPrincipal *window = principal.get();
        // The lambda copies the files and the separator, since line may be gone when the event
        // loop makes the call. With window as the context object, Qt drops the call if the window
        // is destroyed first.
        QMetaObject::invokeMethod(
            window,
            [window, files = line.files, separator = line.separator] {
                window->importar(files, separator);
            },
            Qt::QueuedConnection);
    }
    return principal;
}

std::unique_ptr<TFormPrincipal> startUp(const QStringList &arguments, int &status)
{
    return startUp(parseCommandLine(arguments), status);
}

} // namespace shell
