// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// Importing questions from CSV as a whole process: `sabelot --database DB import FILE` beside
// the sqlite3 shell's `.import` of the same file into the same schema, round after round in the
// same run, each a fresh process measured from start to exit (wall time and peak resident
// memory). The data folder is --data=DIR, else SABELOT_BENCH_DATA, else ~/.cache/sabelot-bench,
// as for bench_store; the storage it is on is printed, since a folder in memory hides the cost of
// the commit.
//   build/dev/bench/bench_import                      100,000 and 1,000,000 questions
//   build/dev/bench/bench_import --benchmark_filter=1000000
#include "BenchData.h"
#include "BenchProcess.h"
#include "store/connection/Schema.h"
#include "store/connection/Sql.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

#include <benchmark/benchmark.h>

namespace {

// Builds the CSV once per row count and reuses it in later runs, going by its name alone. After a
// change to the rows written here, the old preguntas-N.csv must be deleted to take effect.
QString csvFile(int rows)
{
    QString path = QDir(bench::dataFolder()).filePath(QStringLiteral("preguntas-%1.csv").arg(rows));
    if (QFile::exists(path))
        return path;
    // The rows go to a .part file that gets its final name only at the end, so a run stopped
    // halfway leaves nothing that the exists check would accept as complete.
    QFile file(path + QStringLiteral(".part"));
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(file.fileName()));
    QByteArray csv = "Pregunta,RespuestaValida,Respuesta1,Respuesta2,Respuesta3,Tema,Grupo\n";
    for (int i = 0; i < rows; ++i) {
        const QByteArray n = QByteArray::number(i);
        // The comma inside the first quoted field and the doubled quotes in Tercera make both
        // importers do real CSV parsing. Row 13 gets topic T1 (13 % 12) and Grupo 3 (13 % 11 + 1);
        // topics stay within the T0 to T11 that templateDatabase() inserts.
        csv += "\"¿Cuál es la respuesta, de verdad, a la pregunta " + n + "?\",Respuesta " + n
            + ",Respuesta " + n + ",Otra " + n + ",\"Tercera \"\"" + n + "\"\"\",T"
            + QByteArray::number(i % 12) + ",Grupo " + QByteArray::number(i % 11 + 1) + "\n";
        // Flushing at about 1 MiB keeps the million-row file from being built whole in memory.
        if (csv.size() > (1 << 20)) {
            file.write(csv);
            csv.clear();
        }
    }
    file.write(csv);
    file.close();
    QFile::rename(file.fileName(), path);
    return path;
}

// The schema and the twelve topics the questions name, copied afresh before every process.
QString templateDatabase()
{
    QString path = QDir(bench::dataFolder()).filePath(QStringLiteral("plantilla.db"));
    if (QFile::exists(path))
        return path;
    {
        // The inner scope ends the handle's life before removeDatabase(), which Qt requires: a
        // connection must have no QSqlDatabase left when it is removed.
        QSqlDatabase db
            = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("plantilla"));
        db.setDatabaseName(path);
        if (!db.open())
            qFatal("cannot create %s", qPrintable(path));
        // WAL mode is recorded in the database file itself, so the copies inherit it.
        store::sql::run(db, QStringLiteral("pragma journal_mode = wal")).finish();
        store::schema::create(db);
        for (int t = 0; t < 12; ++t)
            store::sql::run(db, QStringLiteral("insert into tema (ID, Nombre) values (?, ?)"),
                { QStringLiteral("T%1").arg(t), QStringLiteral("Tema %1").arg(t) });
        // Closing the last connection moves the WAL's content into the main file, which is why
        // freshCopy() can copy that one file.
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("plantilla"));
    return path;
}

// QFile::copy does not overwrite, so the previous round's database must go first, and with it the
// -wal and -shm files, which belong to the old content.
QString freshCopy(const QString &name)
{
    QString path = QDir(bench::dataFolder()).filePath(name);
    for (const char *suffix : { "", "-wal", "-shm" })
        QFile::remove(path + QLatin1String(suffix));
    if (!QFile::copy(templateDatabase(), path))
        qFatal("cannot copy the template database to %s", qPrintable(path));
    return path;
}

struct Rounds {
    std::vector<double> ours, shell, oursPeak, shellPeak;
};
std::map<int, Rounds> results;

void importQuestions(benchmark::State &state)
{
    const int rows = static_cast<int>(state.range(0));
    const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (shell.isEmpty()) {
        state.SkipWithError("the sqlite3 shell is not installed (Debian package sqlite3)");
        return;
    }
    const QString csv = csvFile(rows);
    // Created only once the shell is found, so a skipped benchmark leaves no entry and main takes
    // no median of an empty list.
    Rounds &rounds = results[rows];
    for (auto _ : state) {
        // The copy is made while the arguments are built, before the process starts, so its cost
        // stays out of the measured time.
        const bench::Run ours
            = bench::runProcess({ QStringLiteral(SABELOT_PROGRAM), QStringLiteral("--database"),
                freshCopy(QStringLiteral("ours.db")), QStringLiteral("import"), csv });
        // The table already exists, so .import would store the header line as a question without
        // --skip 1.
        const bench::Run peer = bench::runProcess({ shell, freshCopy(QStringLiteral("sqlite3.db")),
            QStringLiteral(".import --csv --skip 1 %1 pregunta").arg(csv) });
        // The library expects seconds: 1500 ms is passed as 1.5. Only sabelot's time becomes the
        // benchmark's own; the shell's appears in the counters.
        state.SetIterationTime(ours.ms / 1000.0);
        rounds.ours.push_back(ours.ms);
        rounds.shell.push_back(peer.ms);
        rounds.oursPeak.push_back(ours.peakMiB);
        rounds.shellPeak.push_back(peer.peakMiB);
    }
    state.counters["sqlite3_ms"] = bench::median(rounds.shell);
    // Below 1 means sabelot was faster: medians of 1200 and 1500 ms give 0.80.
    state.counters["ratio"] = bench::median(rounds.ours) / bench::median(rounds.shell);
    state.counters["peak_MiB"] = *std::max_element(rounds.oursPeak.begin(), rounds.oursPeak.end());
}

} // namespace

BENCHMARK(importQuestions)
    ->Arg(100000)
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
    std::printf("\n%-34s %12s %16s %7s %14s %14s\n", "import, whole process (medians)", "ours",
        "sqlite3 .import", "ratio", "ours peak", "sqlite3 peak");
    for (const auto &[rows, r] : results) {
        std::printf("%-34s %9.0f ms %13.0f ms %7.2f %10.1f MiB %10.1f MiB\n",
            qPrintable(QStringLiteral("%L1 questions").arg(rows)), bench::median(r.ours),
            bench::median(r.shell), bench::median(r.ours) / bench::median(r.shell),
            *std::max_element(r.oursPeak.begin(), r.oursPeak.end()),
            *std::max_element(r.shellPeak.begin(), r.shellPeak.end()));
    }
    return 0;
}
