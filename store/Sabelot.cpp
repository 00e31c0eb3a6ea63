// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// The program's entry point: the command line is read first, and what needs no window (help,
// version, import, export) runs without a display; then the title, the main window (which
// opens the store), the new-game wizard and the scores window, and the event loop until the
// main window closes.
#include "shell/Application.h"
#include "shell/CommandLine.h"
#include "shell/MenuPrincipal.h"
#include "shell/StartUp.h"
#include "widgets/ErrorBox.h"

#include <QCoreApplication>
#include <QTimer>

int main(int argc, char *argv[])
{
    shell::CommandLine line;
    {
        QCoreApplication core(argc, argv);
        shell::prepareApplication(core);
        line = shell::parseCommandLine(QCoreApplication::arguments());
        if (!line.needsWindows())
            return shell::runCommand(line);
    }
    shell::Application app(argc, argv);
    widgets::setApplicationTitle(QStringLiteral("Norvalex Sabelot"));

    int status = 0;
    const std::unique_ptr<TFormPrincipal> principal = shell::startUp(line, status);
    if (!principal)
        return status;
    // Game windows stand on their own: the program ends with the main window, not the last one.
    QObject::connect(principal.get(), &TFormPrincipal::closed, &app, &QCoreApplication::quit,
        Qt::QueuedConnection);
    // For smoke tests of an installed program: start, then close the main window at once.
    if (qEnvironmentVariable("SABELOT_QUIT_AFTER_START") == QLatin1String("1"))
        QTimer::singleShot(0, principal.get(), &QWidget::close);
    // For the start-up benchmark: says when the main window is shown and when it has been
    // painted, then closes it.
    if (qEnvironmentVariable("SABELOT_REPORT_START") == QLatin1String("1"))
        shell::reportStart(*principal);
    return app.exec();
}
