// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// The results over a log of 10,000,000 answers to 1,000,000 questions, on an SQLite file on disk
// and on PostgreSQL through ODBC when the test server is up: each list for each period, and the
// draw of a game of missed questions (each against 100 ms); then a right answer with its log row
// and summaries beside a bare prepared UPDATE on the same connection (against 1.5 x).
//   The log is made once by SQL in the benchmark's own file (--data=DIR or SABELOT_BENCH_DATA)
//   or its own schema on the server, and kept: 300 players, 25,000 answers a day over 400 days,
//   each day on 2,500 of the questions, three right in five.
#include "BenchData.h"
#include "BenchGame.h"
#include "BenchStorage.h"
#include "store/connection/ConexionBD.h"
#include "store/connection/Schema.h"
#include "store/connection/Sql.h"
#include "store/operations/Jugadas.h"
#include "store/operations/Resultados.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlError>

#include <cstdio>
#include <map>
#include <memory>

#include <benchmark/benchmark.h>

namespace {

// The row counts are also the test for reusing a kept log: Data's constructor compares them with
// what the tables hold, so changing Answers or Questions makes the next run delete and refill
// everything. A change to Players alone does not trigger that, and fillLog's SQL has the same 300
// as a literal, so the two must change together.
constexpr qint64 Answers = 10'000'000;
constexpr qint64 Questions = 1'000'000;
constexpr int Players = 300;

// Only looks at whether the variable is set; nothing is contacted. With the variable set and the
// server down, the run gets past this test and fails later, when it connects.
bool haveServer() { return !qEnvironmentVariable("SABELOT_TEST_PG_PASSWORD_FILE").isEmpty(); }

// Fills the log by SQL: answer i is on day i % 400 before today, on one of that day's 2,500
// questions, by player (i / 400) % 300 (every player every day), right unless i % 5 >= 3. Games of
// 50 answers.
void fillLog(QSqlDatabase db, bool sqlite)
{
    QElapsedTimer clock;
    clock.start();
    std::fprintf(stderr, "filling the log (%lld answers)...\n", static_cast<long long>(Answers));
    // The log's rows name players and questions as an offset from the lowest key, so the keys must
    // run without gaps from there. The lowest is read because a refill after a delete need not
    // begin at 1.
    const QList<QVariantList> bases = store::sql::write(db,
        QStringLiteral("select (select min(Id) from jugador), (select min(Clave) from pregunta)"));
    const qint64 player = bases.isEmpty() ? 1 : bases.first().value(0).toLongLong();
    const qint64 question = bases.isEmpty() ? 1 : bases.first().value(1).toLongLong();
    const QString columns
        = QStringLiteral("insert into jugada (Partida, Secuencia, Jugador, Puntos, "
                         "Hora, Deshace, Pregunta, Opcion, Acierto) ");
    // Both branches compute the same rows. For i = 1,000,403: game 20008, place 4 in it, day 3
    // back, player offset 2501 % 300 = 101, and i % 5 = 3, so wrong with 0 points. Its question
    // offset is (3 * 2503 + 2501 % 2500) * 7919 = 7510 * 7919 = 59,471,690, and % 1,000,000 gives
    // 471,690. As 7919 shares no factor with 1,000,000, a day's 2,500 questions are all different,
    // and its 25,000 answers meet each one ten times.
    if (sqlite) {
        // The values are bound by position. Here the series' limit stands first in the text, so
        // Answers - 1 comes first; in the PostgreSQL statement the series is at the end and so is
        // its limit. The limit is the last i: the series starts at 0.
        store::sql::run(db,
            columns
                + QStringLiteral(
                    "with recursive n(i) as (select 0 union all select i + 1 from n "
                    "where i < ?) select i / 50, i % 50 + 1, ? + (i / 400) % 300, case when "
                    "i % 5 < 3 then 10 else 0 end, datetime('now', '-' || (i % 400) "
                    "|| ' days', '-' || ((i * 37) % 86400) || ' seconds'), null, ? "
                    "+ ((i % 400) * 2503 + (i / 400) % 2500) * 7919 % ?, case i % 5 "
                    "when 0 then 'A' when 1 then 'B' when 2 then 'C' when 3 then 'A' "
                    "else null end, i % 5 < 3 from n"),
            { Answers - 1, player, question, Questions });
    } else {
        // The series has to stay bigint: the product with 7919 reaches about 7.9 billion, more
        // than a 32-bit integer holds.
        store::sql::run(db,
            columns
                + QStringLiteral(
                    "select i / 50, i % 50 + 1, cast(? as integer) + (i / 400) % 300, case "
                    "when i % 5 < 3 then 10 else 0 end, now() - (i % 400) * "
                    "interval '1 day' - ((i * 37) % 86400) * interval '1 second', "
                    "null, cast(? as bigint) + ((i % 400) * 2503 + (i / 400) % 2500) "
                    "* 7919 % cast(? as bigint), case i % 5 when 0 then 'A' when 1 "
                    "then 'B' when 2 then 'C' when 3 then 'A' end, i % 5 < 3 from "
                    "generate_series(cast(0 as bigint), cast(? as bigint)) as n(i)"),
            { player, question, Questions, Answers - 1 });
    }
    std::fprintf(stderr, "log filled in %.1f s\n", static_cast<double>(clock.elapsed()) / 1000);
    // What an upgrade does to a database that has a log and no summaries yet.
    clock.restart();
    // fillCatalogue has dropped the trigger and both summary tables, so the insert above ran
    // without per-row summary work. The clock was restarted so that the two times are told apart.
    store::schema::crearResumenes(db);
    std::fprintf(stderr, "summaries of %lld answers added in %.1f s\n",
        static_cast<long long>(Answers), static_cast<double>(clock.elapsed()) / 1000);
    // The tables have just been filled in bulk, so the planner's statistics are refreshed here;
    // without them the timed queries could get plans chosen for tables of another size.
    store::sql::run(db, QStringLiteral("analyze"));
}

// The tables without the summaries, the players and the questions.
void fillCatalogue(QSqlDatabase db, bool sqlite)
{
    // PostgreSQL names a trigger within its table and needs the "on jugada"; SQLite's statement
    // does not accept it.
    if (sqlite) {
        store::sql::run(db, QStringLiteral("drop trigger if exists jugada_resumen"));
    } else {
        store::sql::run(db, QStringLiteral("drop trigger if exists jugada_resumen on jugada"));
    }
    store::sql::run(db, QStringLiteral("drop table if exists resumen_pregunta"));
    store::sql::run(db, QStringLiteral("drop table if exists resumen_jugador"));
    // The first five players are the active ones. Data reads them back in Id order as the players
    // of the falladas draw, and the first of them gives all the stored answers.
    for (int i = 0; i < Players; ++i)
        store::sql::run(db,
            QStringLiteral("insert into jugador (Jugador, Activo, Puntuacion) values (?, ?, 0)"),
            { QStringLiteral("Jugador %1").arg(i + 1), i < 5 });
    if (sqlite) {
        // Groups and topics go round by i: i = 13 is in topic T1 and in "Grupo 3" (13 % 11 + 1).
        // About one question in eleven, 90,909 of them, is in "Grupo 3", the group the filtered
        // lists and the falladas draw ask for.
        store::sql::run(db,
            QStringLiteral("insert into pregunta (Pregunta, RespuestaValida, Respuesta1, "
                           "Respuesta2, Respuesta3, Tema, Grupo) with recursive n(i) as (select 0 "
                           "union all select i + 1 from n where i < ?) select '¿Pregunta número ' "
                           "|| i || '?', 'a', 'a', 'b', 'c', 'T' || (i % 12), 'Grupo ' || (i % 11 "
                           "+ 1) from n"),
            { Questions - 1 });
    } else {
        store::sql::run(db,
            QStringLiteral("insert into pregunta (Pregunta, RespuestaValida, Respuesta1, "
                           "Respuesta2, Respuesta3, Tema, Grupo) select '¿Pregunta número ' || i "
                           "|| '?', 'a', 'a', 'b', 'c', 'T' || (i % 12), 'Grupo ' || (i % 11 + 1) "
                           "from generate_series(0, cast(? as bigint)) as n(i)"),
            { Questions - 1 });
    }
}

// One backend ready to measure: its open connection and the ids the benchmarks use. Building it
// either accepts the log kept from an earlier run or deletes and makes everything again, which can
// take long, so dataFor builds it once per backend and shares it.
struct Data {
    explicit Data(const QString &backend)
        : connection(settingsFor(backend), QStringLiteral("resultados-") + backend)
    {
        connection.open();
        QSqlDatabase db = connection.database();
        const bool sqlite = connection.isSqlite();
        if (!sqlite)
            bench::useOwnSchema(db, bench::Schema::Results);
        // Has to stay ahead of the deletes and drops below, and after the schema is chosen, so
        // that it looks at the tables those statements would reach.
        bench::requireOwnDatabase(db);
        // Made whole once: the questions, then the log, then its summaries. The log's games
        // are numbered from 0; the answers the benchmark stores go to games of random numbers,
        // half of them below 0.
        QSqlQuery count = store::sql::run(db,
            QStringLiteral("select (select count(*) from pregunta), (select count(*) from "
                           "jugada where Partida between 0 and ?)"),
            { Answers / 50 - 1 });
        // All parts must be there: every question, every row of games 0 to 199,999, and the
        // summaries. A fill that broke off part way fails one of these and is done again. The
        // summaries are asked about only when both counts match.
        const bool made = count.next() && count.value(0).toLongLong() == Questions
            && count.value(1).toLongLong() == Answers && store::schema::guardaResumenes(db);
        // Ends the read before the fill. SQLite refuses to drop a table while a select on the same
        // connection is still open.
        count.finish();
        if (!made) {
            // The log is made on a connection of the benchmark's own, with no bound: the
            // program's connection gives every statement the bound of a click.
            const QString name = QStringLiteral("resultados-fill");
            {
                // The inner block is there for this handle: Qt wants every QSqlDatabase copy of a
                // connection gone before removeDatabase is called on its name.
                QSqlDatabase fill = sqlite ? db : ownServerConnection(name);
                if (!sqlite) {
                    store::sql::run(fill, QStringLiteral("set statement_timeout = 0"));
                    // A new connection starts with the server's default path, so it is set by
                    // hand. It must name the schema that the program's connection works in, or the
                    // log would be filled where the benchmarks do not read it.
                    store::sql::run(fill, QStringLiteral("set search_path to banco_resultados"));
                    bench::requireOwnDatabase(fill);
                }
                // The log goes first because its rows hold the keys of players and questions.
                store::sql::run(fill, QStringLiteral("delete from jugada"));
                store::sql::run(fill, QStringLiteral("delete from jugador"));
                store::sql::run(fill, QStringLiteral("delete from pregunta"));
                fillCatalogue(fill, sqlite);
                fillLog(fill, sqlite);
                // On SQLite, fill is the program's own connection, still needed for the
                // measurements, so only the server's extra one is closed and removed.
                if (!sqlite)
                    fill.close();
            }
            if (!sqlite)
                QSqlDatabase::removeDatabase(name);
        }
        // The answer benchmarks call active.first(), which needs at least one entry.
        for (const QVariantList &row : store::sql::write(
                 db, QStringLiteral("select Id from jugador where Activo = true order by Id")))
            active << row.value(0).toLongLong();
        const QList<QVariantList> one = store::sql::write(
            db, QStringLiteral("select min(Clave) from pregunta where Grupo = 'Grupo 3'"));
        pregunta = one.value(0).value(0).toLongLong();
    }

    // Opens a plain ODBC connection under the given name, leaving the caller to close and remove
    // it. A missing password file or a failed open ends the whole program through qFatal.
    static QSqlDatabase ownServerConnection(const QString &name)
    {
        QFile file(qEnvironmentVariable("SABELOT_TEST_PG_PASSWORD_FILE"));
        if (!file.open(QIODevice::ReadOnly))
            qFatal("cannot read the test server's password file");
        QString password = QString::fromUtf8(file.readAll()).trimmed();
        // In an ODBC connection string a value in braces may contain characters such as ';', and a
        // closing brace inside it is written twice. A password p;a}b therefore goes out as
        // {p;a}}b}.
        password.replace(QLatin1Char('}'), QStringLiteral("}}"));
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name);
        db.setDatabaseName(QStringLiteral("sabelot"));
        db.setUserName(QStringLiteral("sysdba"));
        db.setPassword(QLatin1Char('{') + password + QLatin1Char('}'));
        if (!db.open())
            qFatal("cannot reach the test server: %s", qPrintable(db.lastError().text()));
        return db;
    }

    // Static because it runs in the constructor's initializer list, before any member exists.
    static store::ConnectionSettings settingsFor(const QString &backend)
    {
        store::ConnectionSettings settings;
        if (backend == QLatin1String("odbc")) {
            settings.driver = QStringLiteral("QODBC");
            settings.database = QStringLiteral("sabelot");
            settings.passwordFile = qEnvironmentVariable("SABELOT_TEST_PG_PASSWORD_FILE");
            return settings;
        }
        settings.database = bench::dataFolder() + QStringLiteral("/resultados-10M.db");
        // Only a missing file is created. An existing one is kept as it is, since it may hold the
        // finished log.
        if (!QFile::exists(settings.database))
            bench::makeOwnSqliteFile(settings.database);
        settings.starterCatalogue = false;
        return settings;
    }

    store::ConexionBD connection;
    QList<qint64> active;
    qint64 pregunta = 0;
};

// Holds the Data of each backend from its first use until main clears the map, so that repetitions
// and different benchmarks share one connection and one log.
std::map<QString, std::unique_ptr<Data>> &all()
{
    static std::map<QString, std::unique_ptr<Data>> data;
    return data;
}

// Returns the shared Data, building it on first use, or null after marking the run as skipped;
// callers must then return without entering their loop. They call it before the timed loop, so
// connecting and filling are not measured.
Data *dataFor(benchmark::State &state, const QString &backend)
{
    if (backend == QLatin1String("odbc") && !haveServer()) {
        state.SkipWithError(
            "the PostgreSQL test server is not running (tests/support/pg-fixture.sh)");
        return nullptr;
    }
    auto &data = all()[backend];
    if (!data)
        data = std::make_unique<Data>(backend);
    return data.get();
}

enum class Cual { Semana, Mes, MesEntero, Curso, Entre };

// All periods are counted from the day of the run, so the dates covered, and the rows found,
// differ from one day to another.
store::Periodo periodoDe(Cual cual)
{
    const QDate hoy = QDate::currentDate();
    using store::resultados::Tipo;
    switch (cual) {
    case Cual::Semana:
        return store::resultados::periodo(Tipo::Semana, hoy);
    case Cual::Mes:
        return store::resultados::periodo(Tipo::Mes, hoy);
    case Cual::MesEntero: {
        // The last month of 31 days, whole: "este mes" on its last day.
        QDate first(hoy.year(), hoy.month(), 1);
        // Steps back before testing, so the current, perhaps unfinished, month is never taken.
        // From 10 March 2026 it passes February (28 days) and stops at January, giving 1 to 31
        // January: both ends belong to the period, hence 30 days added and not 31.
        do
            first = first.addMonths(-1);
        while (first.daysInMonth() != 31);
        return { first, first.addDays(30) };
    }
    case Cual::Curso:
        return store::resultados::periodo(Tipo::Curso, hoy);
    case Cual::Entre:
        break;
    }
    // Five weeks that begin on a Thursday and end ten days ago: days, weeks and days again.
    const QDate hasta = hoy.addDays(-10);
    // Qt counts Monday as 1, so 4 is Thursday. With today 15 June 2026, hasta is Friday 5 June, 35
    // days before is Friday 1 May, and one step back gives Thursday 30 April. The start moves by
    // at most six days, so the period has 36 to 42 dates.
    QDate desde = hasta.addDays(-35);
    while (desde.dayOfWeek() != 4)
        desde = desde.addDays(-1);
    return { desde, hasta };
}

// Times the list of questions for one period and group; an empty grupo stands for all groups. The
// period is worked out before the loop so that only the query and the reading of its rows count.
// The row total goes out as a counter, which shows whether a fast time came from a short list.
void preguntas(benchmark::State &state, const QString &backend, Cual cual, const QString &grupo)
{
    Data *data = dataFor(state, backend);
    if (!data)
        return;
    const store::Periodo periodo = periodoDe(cual);
    qsizetype rows = 0;
    for (auto _ : state)
        rows = store::resultados::preguntas(
            data->connection.database(), periodo, grupo, 500 /* the window's */)
                   .size();
    state.counters["rows"] = static_cast<double>(rows);
}

void jugadores(benchmark::State &state, const QString &backend, Cual cual)
{
    Data *data = dataFor(state, backend);
    if (!data)
        return;
    const store::Periodo periodo = periodoDe(cual);
    qsizetype rows = 0;
    for (auto _ : state)
        rows = store::resultados::jugadores(data->connection.database(), periodo).size();
    state.counters["rows"] = static_cast<double>(rows);
}

void falladas(benchmark::State &state, const QString &backend)
{
    Data *data = dataFor(state, backend);
    if (!data)
        return;
    // The draw uses all active players together, over the last 30 days up to today.
    const store::Periodo periodo = store::resultados::ultimosDias(30, QDate::currentDate());
    qsizetype rows = 0;
    for (auto _ : state)
        rows = store::resultados::falladas(
            data->connection.database(), data->active, QStringLiteral("Grupo 3"), periodo)
                   .size();
    state.counters["rows"] = static_cast<double>(rows);
}

// A right answer through Jugadas: its log row, the score and the summaries in one statement.
void respuesta(benchmark::State &state, const QString &backend)
{
    Data *data = dataFor(state, backend);
    if (!data)
        return;
    store::Jugadas jugadas(data->connection);
    // Starting and ending the game stay outside the loop, so only the storing of answers is timed.
    // The answers remain in the database; the check in Data's constructor counts only the log's
    // own game numbers.
    jugadas.empezar();
    for (auto _ : state)
        jugadas.anotar(data->active.first(), 10);
    jugadas.terminar();
}

// The same without the summaries' trigger, put back afterwards: what the summaries cost.
void respuestaSinResumenes(benchmark::State &state, const QString &backend)
{
    Data *data = dataFor(state, backend);
    if (!data)
        return;
    QSqlDatabase db = data->connection.database();
    // There is no "if exists" because the trigger has to be there: the function runs several
    // times, and each call counts on the one before having put it back at its end.
    store::sql::run(db,
        data->connection.isSqlite() ? QStringLiteral("drop trigger jugada_resumen")
                                    : QStringLiteral("drop trigger jugada_resumen on jugada"));
    store::Jugadas jugadas(data->connection);
    jugadas.empezar();
    for (auto _ : state)
        jugadas.anotar(data->active.first(), 10);
    jugadas.terminar();
    // Must run before any other benchmark uses this backend, since they all share the connection
    // and its tables, and respuesta would otherwise be timed without the summaries.
    store::schema::crearResumenes(db);
}

// A right answer as a game stores it, with its question, option and verdict: the game's own
// statement, prepared once on the same connection. Each round answers the next of the 2,500
// questions already answered today, as a class's game does.
void respuestaCompleta(benchmark::State &state, const QString &backend)
{
    Data *data = dataFor(state, backend);
    if (!data)
        return;
    const qint64 base = store::sql::write(
        data->connection.database(), QStringLiteral("select min(Clave) from pregunta"))
                            .value(0)
                            .value(0)
                            .toLongLong();
    store::Jugadas jugadas(data->connection);
    jugadas.empezar();
    store::Jugadas::Respuesta answer;
    answer.jugador = data->active.first();
    answer.puntos = 10;
    answer.opcion = QStringLiteral("A");
    answer.acierto = true;
    qint64 round = 0;
    for (auto _ : state) {
        // The same formula as fillLog's with day 0, so the answers land on questions the log
        // already has for that day. Round 1 gives offset 7919 and round 200 gives 1,583,800 %
        // 1,000,000 = 583,800; round 2500 is back at offset 0.
        answer.pregunta = base + ((round++ % 2500) * 7919) % Questions;
        jugadas.anotar(answer);
    }
    jugadas.terminar();
}

// The yardstick for the answer benchmarks: it adds the same 10 points to the same player on the
// same connection, with no log row. The statement is prepared once, before the loop, so a round
// costs only the bind and the execution; coalesce makes a null score count as 0.
void bareUpdate(benchmark::State &state, const QString &backend)
{
    Data *data = dataFor(state, backend);
    if (!data)
        return;
    QSqlQuery update(data->connection.database());
    store::sql::prepare(update,
        QStringLiteral(
            "update jugador set Puntuacion = coalesce(Puntuacion, 0) + 10 where Id = ?"));
    for (auto _ : state) {
        update.bindValue(0, static_cast<qlonglong>(data->active.first()));
        store::sql::exec(update);
    }
}

// Prints, after the runs, every list against 100 ms and each answer against 1.5 x the bare
// UPDATE.
class Reporter final : public benchmark::ConsoleReporter {
public:
    // Keeps the medians while the library reports, for Finalize to judge. Each benchmark runs five
    // repetitions and hands over only aggregates, of which the median is the one least moved by a
    // single slow repetition. Skipped runs carry an error and leave no entry.
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (run.error_occurred || run.aggregate_name != "median")
                continue;
            // function_name is the name as registered, such as "respuesta/sqlite", without the
            // repetition suffix of the full run name, so Finalize can look it up by that text. The
            // time is in the benchmark's own unit, milliseconds for all of them here.
            m_median[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        for (const auto &[name, ms] : m_median) {
            // The prefix "respuesta" covers all three answer benchmarks; they and the bare UPDATE
            // are compared with each other below and not with the 100 ms.
            if (name.rfind("respuesta", 0) == 0 || name.rfind("bareUpdate", 0) == 0)
                continue;
            std::printf("%-40s %8.3f ms %s\n", name.c_str(), ms,
                ms <= 100 ? "(<= 100 ms)" : "(OVER 100 ms)");
        }
        for (const char *backend : { "sqlite", "odbc" }) {
            // With no bare UPDATE for a backend, because the server was not there or a filter left
            // it out, there is nothing to divide by and its comparison is passed over.
            const auto bare = m_median.find(std::string("bareUpdate/") + backend);
            if (bare == m_median.end())
                continue;
            for (const char *which :
                { "respuesta", "respuestaCompleta", "respuestaSinResumenes" }) {
                const auto answer = m_median.find(std::string(which) + "/" + backend);
                if (answer != m_median.end())
                    std::printf("%s: %s %.3f ms, bare UPDATE %.3f ms: %.2f x (limit 1.50 x)\n",
                        backend, which, answer->second, bare->second,
                        answer->second / bare->second);
            }
        }
        std::printf("SQLite file: %s\n", qPrintable(bench::describeStorage(bench::dataFolder())));
    }

private:
    std::map<std::string, double> m_median;
};

// Registers the same 20 benchmarks for each backend, the server's too when it is not available:
// those are skipped when they run. The backend must stay the last part of the name, since Finalize
// builds "bareUpdate/sqlite" and the like to find its medians.
void registerAll()
{
    const std::pair<const char *, Cual> periodos[]
        = { { "semana", Cual::Semana }, { "mes", Cual::Mes }, { "mes31", Cual::MesEntero },
              { "curso", Cual::Curso }, { "entre", Cual::Entre } };
    for (const char *backend : { "sqlite", "odbc" }) {
        const QString b = QString::fromLatin1(backend);
        for (const auto &[name, cual] : periodos) {
            for (const char *grupo : { "grupo3", "todos" }) {
                // Compared as std::string because == on two char pointers would compare addresses
                // and not text.
                const QString g
                    = std::string(grupo) == "grupo3" ? QStringLiteral("Grupo 3") : QString();
                benchmark::RegisterBenchmark(
                    (std::string("preguntas/") + name + "/" + grupo + "/" + backend).c_str(),
                    [b, c = cual, g](benchmark::State &state) { preguntas(state, b, c, g); })
                    ->Unit(benchmark::kMillisecond)
                    ->Repetitions(5)
                    ->ReportAggregatesOnly(true);
            }
            // The initializer in the capture gives the lambda its own copy of the structured
            // binding; before C++20 a binding cannot be captured by its name alone. The copy is
            // needed anyway, as the lambda runs after this function has returned.
            benchmark::RegisterBenchmark((std::string("jugadores/") + name + "/" + backend).c_str(),
                [b, c = cual](benchmark::State &state) { jugadores(state, b, c); })
                ->Unit(benchmark::kMillisecond)
                ->Repetitions(5)
                ->ReportAggregatesOnly(true);
        }
        benchmark::RegisterBenchmark((std::string("falladas/") + backend).c_str(),
            [b](benchmark::State &state) { falladas(state, b); })
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(5)
            ->ReportAggregatesOnly(true);
        for (const auto &[name, body] : std::initializer_list<
                 std::pair<const char *, void (*)(benchmark::State &, const QString &)>> {
                 { "respuesta", respuesta }, { "respuestaCompleta", respuestaCompleta },
                 { "respuestaSinResumenes", respuestaSinResumenes },
                 { "bareUpdate", bareUpdate } }) {
            benchmark::RegisterBenchmark((std::string(name) + "/" + backend).c_str(),
                [b, body = body](benchmark::State &state) { body(state, b); })
                ->Unit(benchmark::kMillisecond)
                ->Repetitions(5)
                ->ReportAggregatesOnly(true);
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Taken before the library reads the arguments and before any benchmark runs, because the
    // SQLite file's folder is asked for when the first Data is built.
    bench::dataOption() = bench::takeOption(argc, argv, "data");
    registerAll();
    benchmark::Initialize(&argc, argv);
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Closes the database connections while the QCoreApplication still exists. Left to the static
    // map's own destruction, they would go only after main had returned and app was gone.
    all().clear();
    benchmark::Shutdown();
    return 0;
}
