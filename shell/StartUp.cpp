// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
#include "StartUp.h"

#include "CommandLine.h"
#include "MenuPrincipal.h"
#include "store/connection/ConexionBD.h"
#include "widgets/ErrorBox.h"
#include "widgets/WaitCursor.h"

#include <QEvent>
#include <QMessageBox>
#include <QTimer>

#include <cstdio>

namespace shell {

std::unique_ptr<TFormPrincipal> startUp(const CommandLine &line, int &status)
{
    if (!line.needsWindows()) {
        status = runCommand(line);
        return nullptr;
    }
    // Stays ExitOk once the engine check has passed; only the catch below replaces it.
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
    // Opening the store comes after showMaximized, so a failure is reported with the frame already
    // up.
    principal->FormCreate();
    principal->createDialogsWhenShown();
    if (!line.files.isEmpty()) {
        // Offered once the event loop runs, over the main window.
        TFormPrincipal *window = principal.get();
        // Queued, the call waits for an event loop, which may run after line is gone: the lambda
        // holds its own copies of the files and separator. With window as context object, the call
        // is dropped if the window is destroyed first.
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

namespace {

// Hears the main window's first paint, and reports it once the paint is done.
class FirstPaint final : public QObject {
public:
    // The watched window is also the parent, so it deletes this filter along with itself.
    explicit FirstPaint(QWidget &window)
        : QObject(&window)
        , m_window(window)
    {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == &m_window && event->type() == QEvent::Paint && !m_painted) {
            // The filter sees the event before the window paints, so the report waits on a zero
            // timer until the paint is done. The flag keeps later paints from starting another
            // timer.
            m_painted = true;
            QTimer::singleShot(0, &m_window, [window = &m_window] {
                std::printf("painted\n");
                // Without the flush, a line written to a pipe could sit in the buffer and be timed
                // too late.
                std::fflush(stdout);
                window->close();
            });
        }
        return false;
    }

private:
    QWidget &m_window;
    bool m_painted = false;
};

} // namespace

void reportStart(TFormPrincipal &principal)
{
    new FirstPaint(principal);
    QTimer::singleShot(0, &principal, [] {
        std::printf("shown\n");
        std::fflush(stdout);
    });
}

} // namespace shell
