// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// A whole copy of the database as whole processes: `sabelot --database DB copia OUT` beside the
// sqlite3 shell's `.backup OUT` of the same file, one after the other in every round, each a
// fresh process measured from start to exit. The data folder is --data=DIR, else
// SABELOT_BENCH_DATA, else ~/.cache/sabelot-bench, as for bench_store; the storage it is on is
// printed, since a folder in memory hides the cost of writing the copy.
//   build/dev/bench/bench_copia                       1,000,000 questions
#include "BenchData.h"
#include "BenchProcess.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cstdio>
#include <map>
#include <vector>

#include <benchmark/benchmark.h>

namespace {

struct Rounds {
    std::vector<double> ours, shell;
    qint64 bytes = 0;
};
std::map<int, Rounds> results;

// The copies of the round before go first: each round writes a new file.
QString target(const QString &name)
{
    const QString path = QDir(bench::dataFolder()).filePath(name);
    for (const char *suffix : { "", "-wal", "-shm", "-journal" })
        QFile::remove(path + QLatin1String(suffix));
    return path;
}

void copyDatabase(benchmark::State &state)
{
    const int rows = static_cast<int>(state.range(0));
    const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (shell.isEmpty()) {
        state.SkipWithError("the sqlite3 shell is not installed (Debian package sqlite3)");
        return;
    }
    const QString database = bench::questionsFile(rows);
    Rounds &rounds = results[rows];
    rounds.bytes = QFileInfo(database).size();
    for (auto _ : state) {
        const bench::Run ours
            = bench::runProcess({ QStringLiteral(SABELOT_PROGRAM), QStringLiteral("--database"),
                database, QStringLiteral("copia"), target(QStringLiteral("copia-sabelot.db")) });
        const bench::Run peer = bench::runProcess({ shell, database,
            QStringLiteral(".backup %1").arg(target(QStringLiteral("copia-sqlite3.db"))) });
        state.SetIterationTime(ours.ms / 1000.0);
        rounds.ours.push_back(ours.ms);
        rounds.shell.push_back(peer.ms);
    }
    state.counters["sqlite3_ms"] = bench::median(rounds.shell);
    state.counters["ratio"] = bench::median(rounds.ours) / bench::median(rounds.shell);
}

} // namespace

BENCHMARK(copyDatabase)
    ->Arg(1000000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    bench::dataOption() = bench::takeOption(argc, argv, "data");
    std::printf("data folder %s\n", qPrintable(bench::describeStorage(bench::dataFolder())));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\n%-34s %12s %16s %7s %10s\n", "copy, whole process (medians)", "sabelot copia",
        "sqlite3 .backup", "ratio", "file");
    for (const auto &[rows, r] : results)
        std::printf("%-34s %10.0f ms %13.0f ms %7.2f %6.0f MiB\n",
            qPrintable(QStringLiteral("%L1 questions").arg(rows)), bench::median(r.ours),
            bench::median(r.shell), bench::median(r.ours) / bench::median(r.shell),
            static_cast<double>(r.bytes) / (1024.0 * 1024.0));
    return 0;
}
