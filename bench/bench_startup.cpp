// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up as a whole process, beside the smallest Qt main window (bare_window): each round
// starts every case once, in turn, and times from the start of the process to its "shown" line
// (the main window shown, its first events handled) and to its "painted" line (its first paint
// done). Sabelot starts on a database of 100,000 and of 1,000,000 questions (the benchmarks'
// question files, see bench_store). It needs a display: run it under xvfb-run.
//   bench_startup [--rounds=N] [--data=DIR] [--peer=PROGRAM]
// --peer adds another build of the program at 100,000 questions (an earlier one, say), timed in
// the same rounds.
#include "BenchData.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

struct Times {
    double shown = 0;
    double painted = 0;
};

std::optional<Times> startOnce(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("SABELOT_REPORT_START"), QStringLiteral("1"));
    process.setProcessEnvironment(environment);
    QElapsedTimer clock;
    clock.start();
    process.start(program, arguments);
    Times times;
    QByteArray pending;
    while (times.painted == 0 && process.waitForReadyRead(30000)) {
        pending += process.readAllStandardOutput();
        const double now = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        if (times.shown == 0 && pending.contains("shown\n"))
            times.shown = now;
        if (pending.contains("painted\n"))
            times.painted = now;
    }
    process.waitForFinished(30000);
    if (times.shown == 0 || times.painted == 0 || process.exitCode() != 0) {
        std::fprintf(stderr, "%s did not report its start\n", qPrintable(program));
        return std::nullopt;
    }
    return times;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    bench::dataOption() = bench::takeOption(argc, argv, "data");
    const QString roundsText = bench::takeOption(argc, argv, "rounds");
    const int rounds = roundsText.isEmpty() ? 15 : roundsText.toInt();
    const QString peer = bench::takeOption(argc, argv, "peer");
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        std::fprintf(stderr, "bench_startup needs a display: run it under xvfb-run -a\n");
        return 2;
    }
    const QString here = QCoreApplication::applicationDirPath();
    struct Case {
        QString name;
        QString program;
        QStringList arguments;
        std::vector<double> shown;
        std::vector<double> painted;
    };
    std::vector<Case> cases;
    cases.push_back(
        { QStringLiteral("bare Qt window"), here + QStringLiteral("/bare_window"), {}, {}, {} });
    for (const qint64 rows : { 100000, 1000000 })
        cases.push_back(
            { QStringLiteral("Sabelot, %1 questions").arg(rows), QStringLiteral(SABELOT_PROGRAM),
                { QStringLiteral("-d"), bench::questionsFile(rows) }, {}, {} });
    if (!peer.isEmpty())
        cases.push_back({ QStringLiteral("%1, 100000 questions").arg(peer), peer,
            { QStringLiteral("-d"), bench::questionsFile(100000) }, {}, {} });
    std::printf("platform %s; %d rounds, the cases in turn\n",
        qPrintable(qEnvironmentVariable("QT_QPA_PLATFORM", QStringLiteral("xcb"))), rounds);
    for (Case &c : cases) // once each before timing: the files in the page cache
        startOnce(c.program, c.arguments);
    for (int round = 0; round < rounds; ++round) {
        for (Case &c : cases) {
            const std::optional<Times> times = startOnce(c.program, c.arguments);
            if (!times)
                return 1;
            c.shown.push_back(times->shown);
            c.painted.push_back(times->painted);
        }
    }
    const double bareShown = median(cases.front().shown);
    const double barePainted = median(cases.front().painted);
    std::printf("| case | shown (median) | ÷ bare | first paint (median) | ÷ bare | target |\n");
    std::printf("|---|---|---|---|---|---|\n");
    for (const Case &c : cases) {
        const double shown = median(c.shown);
        const double painted = median(c.painted);
        std::printf("| %s | %.1f ms | %.2f | %.1f ms | %.2f | %s |\n", qPrintable(c.name), shown,
            shown / bareShown, painted, painted / barePainted,
            &c == &cases.front() ? "" : "≤ 1.3 both");
    }
    return 0;
}
