// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// The smallest Qt main window, to time Sabelot's start-up against: it starts, shows a maximised
// main window with a menu bar, and quits as soon as the window has been shown. With
// SABELOT_BENCH_REPORT set it then prints its resident and peak sizes, "after=… peak=…" (KiB),
// the floor of the benchmarks' memory figures. With SABELOT_REPORT_START=1 it prints "shown"
// once the shown window's first events are handled and "painted" once its first paint is done,
// and quits then, as the program does for bench_startup.
#include "BenchMemory.h"

#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QMenuBar>
#include <QTimer>

#include <cstdio>

namespace {

class FirstPaint final : public QObject {
public:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_painted) {
            m_painted = true;
            QTimer::singleShot(0, qApp, [] {
                std::printf("painted\n");
                std::fflush(stdout);
                QCoreApplication::quit();
            });
        }
        return false;
    }

private:
    bool m_painted = false;
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("bare"));
    window.menuBar()->addMenu(QStringLiteral("Menu"));
    FirstPaint firstPaint;
    const bool report = qEnvironmentVariable("SABELOT_REPORT_START") == QLatin1String("1");
    if (report)
        window.installEventFilter(&firstPaint);
    window.showMaximized();
    if (report) {
        QTimer::singleShot(0, &app, [] {
            std::printf("shown\n");
            std::fflush(stdout);
        });
    } else {
        QTimer::singleShot(0, &app, &QCoreApplication::quit);
    }
    const int result = app.exec();
    if (qEnvironmentVariableIsSet("SABELOT_BENCH_REPORT")) {
        const bench::Memory used = bench::memory();
        std::printf("after=%ld peak=%ld\n", used.resident, used.peak);
    }
    return result;
}
