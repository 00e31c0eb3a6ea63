// A right answer (Responder, which stores the score and the answer's key in one statement)
// beside a bare prepared UPDATE of the score on the same connection: on an SQLite file in a
// folder on disk (not tmpfs) with synchronous=FULL, and on PostgreSQL through ODBC when the
// test server is up. Prints the storage the file is on and the ratio of the two.
//   SABELOT_BENCH_DISK  the folder for the SQLite file (default /var/tmp/sabelot-bench-score)
#include "BenchGame.h"
#include "game/TPartida.h"
#include "store/ConexionBD.h"
#include "store/Sql.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>
#include <map>
#include <memory>

#include <benchmark/benchmark.h>
#include <sys/vfs.h>

namespace {

QString diskFolder()
{
    QString folder = qEnvironmentVariable("SABELOT_BENCH_DISK");
    if (folder.isEmpty())
        folder = QStringLiteral("/var/tmp/sabelot-bench-score");
    QDir().mkpath(folder);
    return folder;
}

QString storageOf(const QString &folder)
{
    struct statfs info { };
    if (::statfs(QFile::encodeName(folder).constData(), &info) != 0)
        return QStringLiteral("unknown");
    switch (static_cast<unsigned long>(info.f_type)) {
    case 0xEF53UL:
        return QStringLiteral("ext2/3/4 (disk)");
    case 0x58465342UL:
        return QStringLiteral("xfs (disk)");
    case 0x9123683EUL:
        return QStringLiteral("btrfs (disk)");
    case 0x01021994UL:
        return QStringLiteral("tmpfs (memory, not a disk!)");
    default:
        return QStringLiteral("type 0x%1").arg(static_cast<unsigned long>(info.f_type), 0, 16);
    }
}

struct Game {
    Game(store::ConnectionSettings settings, const QString &name)
        : connection(std::move(settings), name)
    {
        connection.open();
        playerId = bench::prepareGame(connection.database(), 2000);
    }
    store::ConexionBD connection;
    qint64 playerId = 0;
};

bool haveServer() { return !qEnvironmentVariable("SABELOT_TEST_PG_PASSWORD_FILE").isEmpty(); }

Game &gameFor(const QString &backend)
{
    static std::map<QString, std::unique_ptr<Game>> games;
    auto &game = games[backend];
    if (!game) {
        store::ConnectionSettings settings;
        if (backend == QLatin1String("odbc")) {
            settings.driver = QStringLiteral("QODBC");
            settings.database = QStringLiteral("sabelot");
            settings.passwordFile = qEnvironmentVariable("SABELOT_TEST_PG_PASSWORD_FILE");
        } else {
            settings.database = diskFolder() + QStringLiteral("/score.db");
        }
        game = std::make_unique<Game>(settings, QStringLiteral("score-") + backend);
    }
    return *game;
}

void responder(benchmark::State &state, const QString &backend)
{
    if (backend == QLatin1String("odbc") && !haveServer()) {
        state.SkipWithError(
            "the PostgreSQL test server is not running (tests/support/pg-fixture.sh)");
        return;
    }
    Game &game = gameFor(backend);
    TPartida partida(game.connection);
    partida.Empezar(QStringLiteral("Grupo 9"));
    for (auto _ : state) {
        if (!partida.quedanPreguntas()) {
            state.PauseTiming();
            partida.Empezar(QStringLiteral("Grupo 9"));
            state.ResumeTiming();
        }
        partida.Responder(Opcion::A);
    }
    if (partida.jugadas().conClave() == false)
        state.SkipWithError("the database has no table jugada: the key is not written");
    partida.Terminar();
}

void bareUpdate(benchmark::State &state, const QString &backend)
{
    if (backend == QLatin1String("odbc") && !haveServer()) {
        state.SkipWithError(
            "the PostgreSQL test server is not running (tests/support/pg-fixture.sh)");
        return;
    }
    Game &game = gameFor(backend);
    QSqlQuery update(game.connection.database());
    store::sql::prepare(update,
        QStringLiteral(
            "update jugador set Puntuacion = coalesce(Puntuacion, 0) + 10 where Id = ?"));
    for (auto _ : state) {
        update.bindValue(0, static_cast<qlonglong>(game.playerId));
        store::sql::exec(update);
    }
    // Keep the score in range for the next run.
    store::sql::run(
        game.connection.database(), QStringLiteral("update jugador set Puntuacion = 0"));
}

// Prints, after the runs, each backend's Responder against its bare UPDATE.
class RatioReporter final : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (run.error_occurred || run.aggregate_name != "median")
                continue;
            m_median[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        for (const char *backend : { "sqlite", "odbc" }) {
            const auto answer = m_median.find(std::string("responder/") + backend);
            const auto bare = m_median.find(std::string("bareUpdate/") + backend);
            if (answer == m_median.end() || bare == m_median.end())
                continue;
            std::printf("%s: Responder %.3f ms, bare UPDATE %.3f ms: %.2f x (limit 1.50 x)\n",
                backend, answer->second, bare->second, answer->second / bare->second);
        }
    }

private:
    std::map<std::string, double> m_median;
};

} // namespace

BENCHMARK_CAPTURE(responder, sqlite, QStringLiteral("sqlite"))
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(bareUpdate, sqlite, QStringLiteral("sqlite"))
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(responder, odbc, QStringLiteral("odbc"))
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(bareUpdate, odbc, QStringLiteral("odbc"))
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString folder = diskFolder();
    std::printf("SQLite file in %s, on %s; WAL, synchronous=FULL\n", qPrintable(folder),
        qPrintable(storageOf(folder)));
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
