// The questions table at 1,000, 100,000 and 1,000,000 rows on one SQLite file: our table's
// Open, Last, Next and Edit+Post beside QSqlTableModel reaching its last row, with the resident
// memory each adds. A right answer beside the bare score statement is bench_score's.
#include "store/Database.h"
#include "store/Schema.h"
#include "store/Sql.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QSqlTableModel>

#include <algorithm>
#include <cstdio>

#include <benchmark/benchmark.h>
#include <unistd.h>

namespace {

double residentMiB()
{
    FILE *statm = std::fopen("/proc/self/statm", "r");
    long pages = 0;
    long resident = 0;
    if (statm) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE))
        / (1024.0 * 1024.0);
}

QString dataFolder()
{
    QString folder = qEnvironmentVariable("SABELOT_BENCH_DATA");
    if (folder.isEmpty())
        folder = QDir::tempPath() + QStringLiteral("/sabelot-bench");
    QDir().mkpath(folder);
    return folder;
}

// One SQLite file per size, made once and kept for later runs.
QString questionsFile(int rows)
{
    QString path = dataFolder() + QStringLiteral("/preguntas-%1.db").arg(rows);
    if (QFile::exists(path))
        return path;
    const QString partial = path + QStringLiteral(".part");
    QFile::remove(partial);
    {
        QSqlDatabase db
            = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("maker"));
        db.setDatabaseName(partial);
        db.open();
        store::schema::create(db);
        db.transaction();
        QSqlQuery insert(db);
        insert.prepare(
            QStringLiteral("insert into pregunta (Pregunta, RespuestaValida, Respuesta1, "
                           "Respuesta2, Respuesta3, Tema, Grupo) values (?, ?, ?, ?, ?, ?, ?)"));
        for (int i = 0; i < rows; ++i) {
            insert.bindValue(0,
                QStringLiteral("¿Cuál es la respuesta correcta a la pregunta número %1?").arg(i));
            insert.bindValue(1, QStringLiteral("Respuesta %1").arg(i));
            insert.bindValue(2, QStringLiteral("Respuesta %1").arg(i));
            insert.bindValue(3, QStringLiteral("Otra respuesta %1").arg(i));
            insert.bindValue(4, QStringLiteral("Tercera respuesta %1").arg(i));
            insert.bindValue(5, QStringLiteral("T%1").arg(i % 12));
            insert.bindValue(6, QStringLiteral("Grupo %1").arg(i % 11 + 1));
            insert.exec();
        }
        db.commit();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("maker"));
    QFile::rename(partial, path);
    return path;
}

store::ConnectionSettings sqliteSettings(int rows)
{
    store::ConnectionSettings settings;
    settings.database = questionsFile(rows);
    return settings;
}

// Open, then one move (First or Last), with the resident memory the open table adds.
void openThen(benchmark::State &state, void (store::DataSet::*move)())
{
    const auto settings = sqliteSettings(static_cast<int>(state.range(0)));
    double added = 0;
    for (auto _ : state) {
        state.PauseTiming();
        store::Database db(settings);
        db.connection.open();
        const double before = residentMiB();
        state.ResumeTiming();
        db.TPreguntas.Open();
        (db.TPreguntas.*move)();
        benchmark::DoNotOptimize(db.TPreguntas.asText(QStringLiteral("Pregunta")));
        state.PauseTiming();
        added = std::max(added, residentMiB() - before);
        state.ResumeTiming();
    }
    state.counters["rss_added_MiB"] = added;
}

void ourOpenFirst(benchmark::State &state) { openThen(state, &store::DataSet::First); }

void ourOpenLast(benchmark::State &state) { openThen(state, &store::DataSet::Last); }

struct OpenTable {
    explicit OpenTable(int rows)
        : db(sqliteSettings(rows))
    {
        db.open();
    }
    store::Database db;
};

void ourLast(benchmark::State &state)
{
    OpenTable open(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        open.db.TPreguntas.Last();
        benchmark::DoNotOptimize(open.db.TPreguntas.asText(QStringLiteral("Pregunta")));
        state.PauseTiming();
        open.db.TPreguntas.First();
        state.ResumeTiming();
    }
    state.counters["rss_MiB"] = residentMiB();
}

void ourThousandNext(benchmark::State &state)
{
    OpenTable open(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            open.db.TPreguntas.Next();
            benchmark::DoNotOptimize(open.db.TPreguntas.asText(QStringLiteral("Pregunta")));
        }
        state.PauseTiming();
        open.db.TPreguntas.First();
        state.ResumeTiming();
    }
    state.counters["rss_MiB"] = residentMiB();
}

void ourEditPost(benchmark::State &state)
{
    OpenTable open(static_cast<int>(state.range(0)));
    open.db.TPreguntas.moveTo(open.db.TPreguntas.recordCount() / 2);
    int n = 0;
    for (auto _ : state) {
        open.db.TPreguntas.Edit();
        open.db.TPreguntas.setText(
            QStringLiteral("Respuesta3"), QStringLiteral("Cambiada %1").arg(++n));
        open.db.TPreguntas.Post();
    }
    state.counters["rss_MiB"] = residentMiB();
}

// What a grid asks of the dataset for the next screenful: 30 rows of two columns, page after
// page, so that rows not yet read are fetched as a user scrolling down would cause.
void pageStep(benchmark::State &state)
{
    OpenTable open(static_cast<int>(state.range(0)));
    store::Table &table = open.db.TPreguntas;
    const int count = table.recordCount();
    const bool cold = state.range(1) != 0;
    int first = 0;
    for (auto _ : state) {
        if (cold) {
            // Nothing of the next screenful is in memory yet, whatever the table's size.
            state.PauseTiming();
            table.forgetRows();
            state.ResumeTiming();
        }
        for (int row = first; row < first + 30; ++row) {
            benchmark::DoNotOptimize(table.textAt(row % count, QStringLiteral("Pregunta")));
            benchmark::DoNotOptimize(table.textAt(row % count, QStringLiteral("LTema")));
        }
        first = (first + 30) % count;
    }
}

// The questions window's "Último" then "Primero": both moves and the shown row's fields.
void lastThenFirst(benchmark::State &state)
{
    OpenTable open(static_cast<int>(state.range(0)));
    store::Table &table = open.db.TPreguntas;
    const QStringList shown { QStringLiteral("Pregunta"), QStringLiteral("RespuestaValida"),
        QStringLiteral("Respuesta1"), QStringLiteral("Respuesta2"), QStringLiteral("Respuesta3"),
        QStringLiteral("Grupo"), QStringLiteral("LTema") };
    for (auto _ : state) {
        table.Last();
        for (const QString &field : shown)
            benchmark::DoNotOptimize(table.asText(field));
        table.First();
        for (const QString &field : shown)
            benchmark::DoNotOptimize(table.asText(field));
    }
}

void peerSelectToLast(benchmark::State &state)
{
    const auto settings = sqliteSettings(static_cast<int>(state.range(0)));
    double added = 0;
    for (auto _ : state) {
        state.PauseTiming();
        store::ConexionBD connection(settings, QStringLiteral("peer"));
        connection.open();
        double before = residentMiB();
        {
            QSqlTableModel model(nullptr, connection.database());
            model.setTable(QStringLiteral("Pregunta"));
            state.ResumeTiming();
            model.select();
            while (model.canFetchMore())
                model.fetchMore();
            benchmark::DoNotOptimize(model.data(model.index(model.rowCount() - 1, 0)));
            state.PauseTiming();
            added = std::max(added, residentMiB() - before);
        }
        state.ResumeTiming();
    }
    state.counters["rss_added_MiB"] = added;
}

} // namespace

BENCHMARK(ourOpenFirst)
    ->Arg(1000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(ourOpenLast)
    ->Arg(1000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(ourLast)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(ourThousandNext)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(ourEditPost)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(pageStep)
    ->Args({ 1000, 0 })
    ->Args({ 1000000, 0 })
    ->Args({ 1000, 1 })
    ->Args({ 1000000, 1 })
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(lastThenFirst)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(peerSelectToLast)
    ->Arg(1000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
