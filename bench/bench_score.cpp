// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// A right answer (Responder, which stores the score and the answer's key and log row in one
// statement) and a wrong one (its log row, no points) beside a bare prepared UPDATE of the score
// on the same connection, and the undo of a right answer (Deshacer, one compensating row) beside
// the right answer: on an SQLite file in a folder on disk (not tmpfs) with synchronous=FULL, and
// on PostgreSQL through ODBC when the test server is up. Prints the storage the file is on, the
// median time of one call (p50) and the ratios.
//   SABELOT_BENCH_DISK  the folder for the SQLite file (default /var/tmp/sabelot-bench-score)
#include "BenchGame.h"
#include "BenchStorage.h"
#include "game/TPartida.h"
#include "store/connection/ConexionBD.h"
#include "store/connection/Sql.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>

#include <benchmark/benchmark.h>

namespace {

// A SQLite file is made afresh, as the benchmarks' own.
store::ConnectionSettings ownFile(store::ConnectionSettings settings)
{
    if (settings.isSqlite())
        bench::makeOwnSqliteFile(settings.database);
    return settings;
}

// The benchmark's own file, or its own schema on the test server, with its player and questions;
// they are taken away again at the end, so another benchmark's tables see nothing of them.
struct Game {
    Game(store::ConnectionSettings settings, const QString &name)
        : connection(ownFile(std::move(settings)), name)
    {
        connection.open();
        if (!connection.isSqlite())
            bench::useOwnSchema(connection.database(), bench::Schema::Scores);
        playerId = bench::prepareGame(connection.database(), 2000);
    }
    ~Game() { bench::removeGame(connection.database()); }
    Game(const Game &) = delete;
    Game &operator=(const Game &) = delete;
    store::ConexionBD connection;
    qint64 playerId = 0;
};

// The games of the cases, by backend; main ends them while Qt's SQL drivers are still there.
std::map<QString, std::unique_ptr<Game>> &games()
{
    static std::map<QString, std::unique_ptr<Game>> all;
    return all;
}

bool haveServer() { return !qEnvironmentVariable("SABELOT_TEST_PG_PASSWORD_FILE").isEmpty(); }

// The ODBC cases need the test server; without it they say so and measure nothing.
bool serverMissing(benchmark::State &state, const QString &backend)
{
    if (backend != QLatin1String("odbc") || haveServer())
        return false;
    state.SkipWithError("the PostgreSQL test server is not running (tests/support/pg-fixture.sh)");
    return true;
}

// Times every call of one round on its own and leaves the round's median, in ms, as counter p50.
class Calls final {
public:
    explicit Calls(benchmark::State &state)
        : m_state(state)
    {
    }
    ~Calls()
    {
        if (m_times.empty())
            return;
        std::nth_element(m_times.begin(), m_times.begin() + static_cast<long>(m_times.size() / 2),
            m_times.end());
        m_state.counters["p50"] = m_times[m_times.size() / 2];
    }
    Calls(const Calls &) = delete;
    Calls &operator=(const Calls &) = delete;
    template <typename Call> void time(Call &&call)
    {
        const auto start = std::chrono::steady_clock::now();
        call();
        m_times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }

private:
    benchmark::State &m_state;
    std::vector<double> m_times;
};

Game &gameFor(const QString &backend)
{
    auto &game = games()[backend];
    if (!game) {
        store::ConnectionSettings settings;
        if (backend == QLatin1String("odbc")) {
            settings.driver = QStringLiteral("QODBC");
            settings.database = QStringLiteral("sabelot");
            settings.passwordFile = qEnvironmentVariable("SABELOT_TEST_PG_PASSWORD_FILE");
        } else {
            settings.database = bench::diskFolder() + QStringLiteral("/score.db");
        }
        game = std::make_unique<Game>(settings, QStringLiteral("score-") + backend);
    }
    return *game;
}

void responder(benchmark::State &state, const QString &backend)
{
    if (serverMissing(state, backend))
        return;
    Game &game = gameFor(backend);
    TPartida partida(game.connection);
    partida.Empezar(bench::GameGroup);
    {
        Calls calls(state);
        for (auto _ : state) {
            if (!partida.quedanPreguntas()) {
                state.PauseTiming();
                partida.Empezar(bench::GameGroup);
                state.ResumeTiming();
            }
            calls.time([&] { partida.Responder(Opcion::A); });
        }
    }
    if (!partida.jugadas().registra())
        state.SkipWithError("the database's jugada is not the answer log: no log row is written");
    partida.Terminar();
}

// The game's one player answers wrong: the turn comes back to her on the same question, and
// each answer leaves its log row, with no points.
void wrongAnswer(benchmark::State &state, const QString &backend)
{
    if (serverMissing(state, backend))
        return;
    Game &game = gameFor(backend);
    TPartida partida(game.connection);
    partida.Empezar(bench::GameGroup);
    if (!partida.jugadas().registra()) {
        state.SkipWithError("the database's jugada is not the answer log: no log row is written");
        return;
    }
    {
        Calls calls(state);
        for (auto _ : state)
            calls.time([&] { partida.Responder(Opcion::B); });
    }
    partida.Terminar();
}

// Each round answers right (not timed) and takes the answer back (timed): the game stays on
// its first question, and the score where it was.
void deshacer(benchmark::State &state, const QString &backend)
{
    if (serverMissing(state, backend))
        return;
    Game &game = gameFor(backend);
    TPartida partida(game.connection);
    partida.Empezar(bench::GameGroup);
    if (!partida.jugadas().conClave()) {
        state.SkipWithError("the database has no table jugada: a score cannot be taken back");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        partida.Responder(Opcion::A);
        state.ResumeTiming();
        partida.Deshacer();
    }
    partida.Terminar();
}

void bareUpdate(benchmark::State &state, const QString &backend)
{
    if (serverMissing(state, backend))
        return;
    Game &game = gameFor(backend);
    QSqlQuery update(game.connection.database());
    store::sql::prepare(
        update, QStringLiteral("update jugador set Puntuacion = Puntuacion + 10 where Id = ?"));
    {
        Calls calls(state);
        for (auto _ : state) {
            calls.time([&] {
                update.bindValue(0, static_cast<qlonglong>(game.playerId));
                store::sql::exec(update);
            });
        }
    }
    // Keep the score in range for the next run.
    store::sql::run(game.connection.database(),
        QStringLiteral("update jugador set Puntuacion = 0 where Id = ?"), { game.playerId });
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
            const auto p50 = run.counters.find("p50");
            if (p50 != run.counters.end())
                m_p50[run.run_name.function_name] = p50->second.value;
        }
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        for (const char *backend : { "sqlite", "odbc" }) {
            const auto bareP50 = m_p50.find(std::string("bareUpdate/") + backend);
            for (const auto &[name, what] :
                { std::pair { "responder/", "right answer with its log row" },
                    std::pair { "wrongAnswer/", "wrong answer with its log row" } }) {
                const auto call = m_p50.find(std::string(name) + backend);
                if (call == m_p50.end() || bareP50 == m_p50.end())
                    continue;
                std::printf("%s: %s: p50 %.3f ms (bare update %.3f ms, ratio %.2f; limit 1.50)\n",
                    backend, what, call->second, bareP50->second, call->second / bareP50->second);
            }
            const auto answer = m_median.find(std::string("responder/") + backend);
            const auto bare = m_median.find(std::string("bareUpdate/") + backend);
            if (answer == m_median.end() || bare == m_median.end())
                continue;
            std::printf("%s: Responder %.3f ms, bare UPDATE %.3f ms: %.2f x (limit 1.50 x)\n",
                backend, answer->second, bare->second, answer->second / bare->second);
            const auto undo = m_median.find(std::string("deshacer/") + backend);
            if (undo != m_median.end())
                std::printf("%s: Deshacer %.3f ms, Responder %.3f ms: %.2f x (limit 1.50 x)\n",
                    backend, undo->second, answer->second, undo->second / answer->second);
        }
    }

private:
    std::map<std::string, double> m_median;
    std::map<std::string, double> m_p50;
};

} // namespace

BENCHMARK_CAPTURE(responder, sqlite, QStringLiteral("sqlite"))
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(wrongAnswer, sqlite, QStringLiteral("sqlite"))
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(bareUpdate, sqlite, QStringLiteral("sqlite"))
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(deshacer, sqlite, QStringLiteral("sqlite"))
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(responder, odbc, QStringLiteral("odbc"))
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(wrongAnswer, odbc, QStringLiteral("odbc"))
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(bareUpdate, odbc, QStringLiteral("odbc"))
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(deshacer, odbc, QStringLiteral("odbc"))
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString folder = bench::diskFolder();
    std::printf(
        "SQLite file in %s; WAL, synchronous=FULL\n", qPrintable(bench::describeStorage(folder)));
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    games().clear(); // before the application, and Qt's SQL drivers, go
    return 0;
}
