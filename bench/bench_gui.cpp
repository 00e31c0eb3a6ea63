// The windows at work: the questions window going to its last and first question on a small and
// a huge table; and from a click on an option button of the game window to the redrawn window,
// one stored score included, beside the score statement alone on the same SQLite connection.
// bench_gui --case=window --rows=N [--data=DIR] opens the questions window alone in this process
// on N questions, goes to the last one and prints its resident and peak sizes (bench_store runs
// it beside bare_window); --data and SABELOT_BENCH_DATA name the question files' folder as for
// bench_store.
#include "BenchData.h"
#include "BenchGame.h"
#include "catalogue/UnidadPreguntas.h"
#include "game/UnidadJugar.h"
#include "store/ConexionBD.h"
#include "store/Database.h"
#include "store/Sql.h"
#include "widgets/DbNavigator.h"

#include <QApplication>
#include <QMenu>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QToolButton>

#include <memory>

#include <benchmark/benchmark.h>

namespace {

struct Setup {
    QTemporaryDir dir;
    std::unique_ptr<store::ConexionBD> connection;
    qint64 playerId = 0;
    Setup()
    {
        store::ConnectionSettings settings;
        settings.database = dir.filePath(QStringLiteral("gui.db"));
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

void clickToRedraw(benchmark::State &state)
{
    Setup &s = setup();
    auto window = std::make_unique<TFormJugar>(*s.connection, QStringLiteral("Grupo 9"));
    window->show();
    QApplication::processEvents();
    auto *option = window->findChild<QRadioButton *>(QStringLiteral("OA"));
    for (auto _ : state) {
        if (!window->partida()->quedanPreguntas()) {
            state.PauseTiming();
            window = std::make_unique<TFormJugar>(*s.connection, QStringLiteral("Grupo 9"));
            window->show();
            QApplication::processEvents();
            option = window->findChild<QRadioButton *>(QStringLiteral("OA"));
            state.ResumeTiming();
        }
        option->click();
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
BENCHMARK(scoreStatement)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::dataOption() = bench::takeOption(argc, argv, "data");
    const QString caseName = bench::takeOption(argc, argv, "case");
    const qint64 rows = bench::takeOption(argc, argv, "rows").toLongLong();
    if (caseName == QLatin1String("window"))
        return windowAtLast(rows);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
