// The program's entry point: title, settings, the main window (which opens the store), the
// new-game wizard and the scores window, then the event loop.
#include "shell/Application.h"
#include "shell/MenuPrincipal.h"
#include "store/ConexionBD.h"
#include "store/StoreError.h"
#include "widgets/ErrorBox.h"

#include <QCommandLineParser>
#include <QMessageBox>

int main(int argc, char *argv[])
{
    shell::Application app(argc, argv);
    widgets::setApplicationTitle(QStringLiteral("Norvalex Sabelot"));

    store::ConnectionSettings settings;
    try {
        settings = shell::Application::connectionSettings(app.arguments());
        shell::Application::checkEngine(settings);
    } catch (const shell::CommandLineDone &done) {
        return done.status;
    } catch (const std::exception &error) {
        // Without a database engine there is nothing to show: the program ends here.
        QMessageBox::critical(nullptr, QStringLiteral("Application Error"),
            widgets::boxText(widgets::messageOf(error)));
        return 1;
    }

    TFormPrincipal principal(settings);
    principal.showMaximized();
    principal.FormCreate();
    principal.createDialogs();
    return app.exec();
}
