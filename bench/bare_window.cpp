// The smallest Qt main window, to time Sabelot's start-up against: it starts, shows a maximised
// main window with a menu bar, and quits as soon as the window has been shown. With
// SABELOT_BENCH_REPORT set it then prints its resident and peak sizes, "after=… peak=…" (KiB),
// the floor of the benchmarks' memory figures.
#include "BenchMemory.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QTimer>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("bare"));
    window.menuBar()->addMenu(QStringLiteral("Menu"));
    window.showMaximized();
    QTimer::singleShot(0, &app, &QCoreApplication::quit);
    const int result = app.exec();
    if (qEnvironmentVariableIsSet("SABELOT_BENCH_REPORT")) {
        const bench::Memory used = bench::memory();
        std::printf("after=%ld peak=%ld\n", used.resident, used.peak);
    }
    return result;
}
