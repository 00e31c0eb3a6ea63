// The program's entry point: title, settings, the main window (which opens the store), the
// new-game wizard and the scores window, then the event loop until the main window closes.
#include "SabelotVersion.h"
#include "shell/Application.h"
#include "shell/MenuPrincipal.h"
#include "shell/StartUp.h"
#include "widgets/ErrorBox.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTimer>
#include <QTranslator>

#include <cstdio>

int main(int argc, char *argv[])
{
    if (shell::Application::wantsCommand(argc, argv)) {
        // import and export need no display.
        QCoreApplication core(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("Sabelot"));
        QCoreApplication::setOrganizationName(QStringLiteral("Norvalex"));
        QCoreApplication::setApplicationVersion(QString::fromLatin1(sabelot::version));
        QTranslator translator;
        if (translator.load(
                QStringLiteral("qtbase_es"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            QCoreApplication::installTranslator(&translator);
        try {
            (void)shell::Application::connectionSettings(core.arguments());
        } catch (const shell::CommandLineDone &done) {
            return done.status;
        } catch (const std::exception &error) {
            std::fprintf(stderr, "%s\n", qPrintable(widgets::boxText(widgets::messageOf(error))));
            return 1;
        }
        return 0;
    }
    shell::Application app(argc, argv);
    widgets::setApplicationTitle(QStringLiteral("Norvalex Sabelot"));

    int status = 0;
    const std::unique_ptr<TFormPrincipal> principal = shell::startUp(app.arguments(), status);
    if (!principal)
        return status;
    // Game windows stand on their own: the program ends with the main window, not the last one.
    QObject::connect(principal.get(), &TFormPrincipal::closed, &app, &QCoreApplication::quit,
        Qt::QueuedConnection);
    // For smoke tests of an installed program: start, then close the main window at once.
    if (qEnvironmentVariable("SABELOT_QUIT_AFTER_START") == QLatin1String("1"))
        QTimer::singleShot(0, principal.get(), &QWidget::close);
    return app.exec();
}
