// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// The windows at work: the questions window going to its last and first question on a small and
// a huge table; and from a click on an option button of the game window to the redrawn window,
// one stored score included, beside the whole score statement alone (the answer's row in
// jugada, whose trigger adds to the score) and a bare UPDATE, on the same SQLite connection in
// a folder on disk with synchronous=FULL; prints the ratios of the medians.
//   SABELOT_BENCH_DISK  the folder for the game's SQLite file (default
//   /var/tmp/sabelot-bench-score)
// First, --clicks=N clicks (1,000 by default) each split into the time spent storing the score
// and the rest, with the p50 and p99 of both: on SQLite, and through ODBC on the test server
// when SABELOT_TEST_PG_PASSWORD_FILE names one (the test command's throw-away server).
// bench_gui --case=window --rows=N [--data=DIR] opens the questions window alone in this process
// on N questions, goes to the last one and prints its resident and peak sizes (bench_store runs
// it beside bare_window); --data and SABELOT_BENCH_DATA name the question files' folder as for
// bench_store.
#include "BenchData.h"
#include "BenchGame.h"
#include "BenchStorage.h"
#include "catalogue/UnidadPreguntas.h"
#include "game/UnidadJugar.h"
#include "store/connection/ConexionBD.h"
#include "store/connection/Espera.h"
#include "store/connection/Sql.h"
#include "store/operations/Database.h"
#include "store/operations/Jugadas.h"
#include "widgets/data/DbNavigator.h"

#include <QApplication>
#include <QMenu>
#include <QRadioButton>
#include <QSqlQuery>
#include <QToolButton>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

namespace {

struct Setup {
    std::unique_ptr<store::ConexionBD> connection;
    qint64 playerId = 0;
    Setup()
    {
        store::ConnectionSettings settings;
        settings.database = bench::diskFolder() + QStringLiteral("/gui.db");
        bench::makeOwnSqliteFile(settings.database);
        connection = std::make_unique<store::ConexionBD>(settings);
        connection->open();
        playerId = bench::prepareGame(connection->database(), 20000);
    }
};

Setup &setup()
{
    static Setup s;
    return s;
}

// The same game on the test server through ODBC, in the benchmarks' own schema there; nullptr
// when no test server is given.
struct ServerSetup {
    std::unique_ptr<store::ConexionBD> connection;
    qint64 playerId = 0;
    ServerSetup()
    {
        store::ConnectionSettings settings;
        settings.driver = QStringLiteral("QODBC");
        settings.database = QStringLiteral("sabelot");
        settings.passwordFile = qEnvironmentVariable("SABELOT_TEST_PG_PASSWORD_FILE");
        connection = std::make_unique<store::ConexionBD>(settings, QStringLiteral("server"));
        connection->open();
        bench::useOwnSchema(connection->database(), bench::Schema::Scores);
        playerId = bench::prepareGame(connection->database(), 20000);
    }
};

ServerSetup *serverSetup()
{
    if (qEnvironmentVariableIsEmpty("SABELOT_TEST_PG_PASSWORD_FILE"))
        return nullptr;
    static ServerSetup s;
    return &s;
}

// A shown game window on the benchmarks' group, whose option A is always right; renew() puts a
// new game in its place once the group's questions run out.
class Game final {
public:
    explicit Game(store::ConexionBD &connection)
        : m_connection(connection)
    {
        renew();
    }
    [[nodiscard]] bool done() const { return !m_window->partida()->quedanPreguntas(); }
    void renew()
    {
        m_window = std::make_unique<TFormJugar>(m_connection, bench::GameGroup);
        m_window->show();
        QApplication::processEvents();
        m_option = m_window->findChild<QRadioButton *>(QStringLiteral("OA"));
    }
    [[nodiscard]] QRadioButton *rightOption() const { return m_option; }

private:
    store::ConexionBD &m_connection;
    std::unique_ptr<TFormJugar> m_window;
    QRadioButton *m_option = nullptr;
};

void clickToRedraw(benchmark::State &state)
{
    Setup &s = setup();
    Game game(*s.connection);
    for (auto _ : state) {
        if (game.done()) {
            state.PauseTiming();
            game.renew();
            state.ResumeTiming();
        }
        game.rightOption()->click();
        if (state.range(0) == 0)
            QApplication::processEvents(); // paints what the answer changed
        else {
            state.PauseTiming();
            QApplication::processEvents();
            state.ResumeTiming();
        }
    }
    QSqlQuery check = store::sql::run(
        s.connection->database(), QStringLiteral("select Puntuacion from jugador"));
    check.next();
    state.counters["stored_points"] = check.value(0).toDouble();
}

// What a right answer stores, alone: one row in jugada, whose trigger adds the points.
void scoreAlone(benchmark::State &state)
{
    Setup &s = setup();
    store::Jugadas jugadas(*s.connection);
    jugadas.empezar();
    for (auto _ : state)
        jugadas.anotar(s.playerId, 10);
    store::sql::run(s.connection->database(), QStringLiteral("update jugador set Puntuacion = 0"));
}

void scoreStatement(benchmark::State &state)
{
    Setup &s = setup();
    QSqlQuery update(s.connection->database());
    update.prepare(QStringLiteral(
        "update jugador set Puntuacion = coalesce(Puntuacion, 0) + 10 where Id = ?"));
    for (auto _ : state) {
        update.bindValue(0, static_cast<qlonglong>(s.playerId));
        update.exec();
    }
}

// The store's waits seen from outside: Espera tells when the first of nested waits begins and when
// the last ends, so the time a click spends in the database is the sum of those spans.
std::chrono::steady_clock::time_point g_waitBegan;
std::chrono::nanoseconds g_waited {};
void countWait(bool waiting)
{
    const auto now = std::chrono::steady_clock::now();
    if (waiting)
        g_waitBegan = now;
    else
        g_waited += now - g_waitBegan;
}

double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    const auto at = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
    return values[at];
}

// clicks clicks on a right option, each to the redrawn window, split into the time spent in the
// database (the score's commit) and the rest: what the window itself costs a player.
void clickSplit(store::ConexionBD &connection, const char *where, int clicks)
{
    store::Espera::setAviso(&countWait);
    std::vector<double> without;
    std::vector<double> commit;
    without.reserve(static_cast<std::size_t>(clicks));
    commit.reserve(static_cast<std::size_t>(clicks));
    Game game(connection);
    for (int i = 0; i < clicks; ++i) {
        if (game.done())
            game.renew();
        g_waited = {};
        const auto began = std::chrono::steady_clock::now();
        game.rightOption()->click();
        QApplication::processEvents();
        const std::chrono::duration<double, std::milli> whole
            = std::chrono::steady_clock::now() - began;
        const std::chrono::duration<double, std::milli> stored = g_waited;
        commit.push_back(stored.count());
        without.push_back(whole.count() - stored.count());
    }
    store::Espera::setAviso(nullptr);
    std::printf("%s: click without the commit: p99 %.3f ms (p50 %.3f ms) over %d clicks; "
                "target within one frame at 120 Hz, 8.3 ms\n",
        where, percentile(without, 0.99), percentile(without, 0.5), clicks);
    std::printf("%s: the commit: p50 %.3f ms, p99 %.3f ms\n", where, percentile(commit, 0.5),
        percentile(commit, 0.99));
    std::fflush(stdout);
}

// The questions window on a file of questions, opened as the main window opens it, shown.
struct QuestionsWindow {
    explicit QuestionsWindow(qint64 rows)
        : datos([&] {
            store::ConnectionSettings settings;
            settings.database = bench::questionsFile(rows);
            return settings;
        }())
    {
        datos.open();
        window = std::make_unique<TFormPreguntas>(datos, &popup);
        window->show();
        QApplication::processEvents();
    }
    // A button of the window's navigator, clicked with the window redrawn after it.
    void click(widgets::NavButton which) const
    {
        window->findChild<widgets::DbNavigator *>(QStringLiteral("DBNavigator1"))
            ->button(which)
            ->click();
        QApplication::processEvents();
    }
    store::Database datos;
    QMenu popup;
    std::unique_ptr<TFormPreguntas> window;
};

// The questions window's "Último" then "Primero": both clicks, with the window redrawn after
// each.
void questionsLastFirst(benchmark::State &state)
{
    const QuestionsWindow questions(state.range(0));
    for (auto _ : state) {
        questions.click(widgets::NavButton::Last);
        questions.click(widgets::NavButton::First);
    }
}

// The questions window at its last question, alone in this process: "after=… peak=…" (KiB).
int windowAtLast(qint64 rows)
{
    const QuestionsWindow questions(rows);
    questions.click(widgets::NavButton::Last);
    const bench::Memory used = bench::memory();
    std::printf("after=%ld peak=%ld\n", used.resident, used.peak);
    return 0;
}

} // namespace

BENCHMARK(questionsLastFirst)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(clickToRedraw)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(scoreAlone)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(scoreStatement)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// Prints, after the runs, a click beside the score it stores.
class RatioReporter final : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (!run.error_occurred && run.aggregate_name == "median")
                m_median[run.run_name.function_name
                    + (run.run_name.args.empty() ? "" : "/" + run.run_name.args)]
                    = run.GetAdjustedRealTime();
        }
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const auto click = m_median.find("clickToRedraw/0");
        const auto whole = m_median.find("scoreAlone");
        const auto bare = m_median.find("scoreStatement");
        if (click == m_median.end() || whole == m_median.end() || bare == m_median.end())
            return;
        std::printf("click to the redrawn window %.3f ms, the whole score statement alone %.3f ms: "
                    "%.2f x (target 1.50 x); bare UPDATE %.3f ms: %.2f x\n",
            click->second, whole->second, click->second / whole->second, bare->second,
            click->second / bare->second);
    }

private:
    std::map<std::string, double> m_median;
};

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::dataOption() = bench::takeOption(argc, argv, "data");
    const QString caseName = bench::takeOption(argc, argv, "case");
    const QString clicks = bench::takeOption(argc, argv, "clicks");
    const qint64 rows = bench::takeOption(argc, argv, "rows").toLongLong();
    if (caseName == QLatin1String("window"))
        return windowAtLast(rows);
    benchmark::Initialize(&argc, argv);
    const QString folder = bench::diskFolder();
    std::printf(
        "SQLite file in %s; WAL, synchronous=FULL\n", qPrintable(bench::describeStorage(folder)));
    const int count = clicks.isEmpty() ? 1000 : clicks.toInt();
    clickSplit(*setup().connection, "SQLite on disk, synchronous=FULL", count);
    if (ServerSetup *server = serverSetup())
        clickSplit(*server->connection, "PostgreSQL through ODBC", count);
    else
        std::printf("PostgreSQL through ODBC: not run (no test server: see the README)\n");
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
