// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// The find line over 1,000,000 questions: for 1, 2, 3 and 5 typed characters, the time to the
// first match shown (found, the table moved onto it and its texts read) and to its "n de N",
// on SQLite and on PostgreSQL through ODBC, with the index and the slow way (one pass over the
// table, which 1 and 2 characters always take).
//
//   bench_buscar [--data=DIR] [--rounds=N] [--sqlite-only | --server-only]
//
// SQLite works on a copy of the benchmarks' file of a million questions (made on the first run,
// its index too, whose build is timed). The server is the test server of scripts/test.sh
// (tests/support/pg-fixture.sh), in the benchmarks' own schema; its trigram indexes are made
// here, timed, on a connection of their own (QPSQL) without the program's bound of 10 s. Beside
// them, the statement the server ran before the program's letter table (lower() and 27 accented
// letters), for the figures of before. Each figure is the median of the rounds.
#include "BenchData.h"
#include "BenchGame.h"
#include "store/connection/Sql.h"
#include "store/operations/BuscarPregunta.h"
#include "store/operations/Database.h"
#include "store/operations/IndiceBusqueda.h"
#include "store/operations/Plegado.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr qint64 Million = 1000000;

double milliseconds(const QElapsedTimer &timer)
{
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

const QStringList &shownFields()
{
    static const QStringList fields { QStringLiteral("Pregunta"), QStringLiteral("RespuestaValida"),
        QStringLiteral("Respuesta1"), QStringLiteral("Respuesta2"), QStringLiteral("Respuesta3"),
        QStringLiteral("Grupo"), QStringLiteral("LTema") };
    return fields;
}

// What a user types, a key at a time: a question's number and a word of its options.
const QStringList &typed()
{
    static const QStringList texts { QStringLiteral("98765"), QStringLiteral("terce") };
    return texts;
}

void measure(store::Database &db, const char *backend, const char *mode, bool indexed, int rounds)
{
    for (const QString &text : typed()) {
        for (const int n : { 1, 2, 3, 5 }) {
            const QString needle = text.left(n);
            const bool useIndex = indexed && store::BuscarPregunta::usaIndice(needle);
            if (indexed && !useIndex)
                continue; // the same one pass as the slow way
            std::vector<double> first;
            std::vector<double> counted;
            store::Cuenta cuenta;
            for (int round = 0; round < rounds; ++round) {
                db.TPreguntas.First();
                QElapsedTimer timer;
                timer.start();
                const bool ready
                    = useIndex && (db.connection.isSqlite() ? db.busqueda.preparar({}) : true);
                store::BuscarPregunta search(db.connection.database(), needle, ready);
                const QVariant key = search.primera(db.TPreguntas.currentKey(), false);
                if (!key.isNull())
                    db.TPreguntas.moveToKey(key);
                for (const QString &field : shownFields())
                    (void)db.TPreguntas.asText(field);
                first.push_back(milliseconds(timer));
                cuenta = search.cuenta(key);
                counted.push_back(milliseconds(timer));
            }
            std::printf("%-7s %-13s \"%s\" (%d): first match %8.1f ms, \"%d de %d\" %8.1f ms\n",
                backend, mode, qUtf8Printable(needle), n, median(first), cuenta.numero,
                cuenta.total, median(counted));
            std::fflush(stdout);
        }
    }
}

void sqlite(int rounds)
{
    const QString source = bench::questionsFile(Million);
    const QString path = bench::dataFolder() + QStringLiteral("/buscar-1000000.db");
    if (!QFile::exists(path) && !QFile::copy(source, path))
        qFatal("cannot copy %s", qPrintable(source));
    std::printf("SQLite file: %s\n", qPrintable(bench::describeStorage(bench::dataFolder())));
    store::ConnectionSettings settings;
    settings.database = path;
    store::Database db(settings);
    db.open();
    measure(db, "SQLite", "slow way", false, rounds);
    // The copy is the benchmark's own: its index is made anew, timed.
    store::sql::run(
        db.connection.database(), QStringLiteral("drop table if exists pregunta_busqueda"));
    store::sql::run(
        db.connection.database(), QStringLiteral("drop table if exists pregunta_busqueda_control"));
    QElapsedTimer timer;
    timer.start();
    if (!db.busqueda.preparar({}))
        qFatal("the index could not be made");
    std::printf("SQLite  index built: %.1f s\n", milliseconds(timer) / 1000);
    {
        // The next program to open the file checks the index once.
        store::ConexionBD again(settings, QStringLiteral("otra"));
        again.open();
        store::IndiceBusqueda index(again);
        timer.start();
        if (!index.preparar({}))
            qFatal("the index is not in step");
        std::printf("SQLite  index checked at the first search: %.1f ms\n", milliseconds(timer));
    }
    measure(db, "SQLite", "indexed", true, rounds);
}

// The one pass the server ran before the program's letter table.
void before(const QSqlDatabase &db, int rounds)
{
    for (const QString &text : typed()) {
        for (const int n : { 1, 2, 3, 5 }) {
            const QString needle = text.left(n);
            std::vector<double> times;
            int total = 0;
            for (int round = 0; round < rounds; ++round) {
                QElapsedTimer timer;
                timer.start();
                QSqlQuery scan = store::sql::run(db,
                    QStringLiteral("with p (f, t, n) as (select cast(? as text), cast(? as text), "
                                   "cast(? as text)) "
                                   "select count(*), coalesce(sum(case when Clave < ? then 1 else "
                                   "0 end), 0), min(case when Clave >= ? then Clave end), "
                                   "min(Clave) from pregunta, p "
                                   "where strpos(translate(lower(coalesce(Pregunta, '')), p.f, "
                                   "p.t), p.n) > 0 "
                                   "or strpos(translate(lower(coalesce(RespuestaValida, '')), "
                                   "p.f, p.t), p.n) > 0 "
                                   "or strpos(translate(lower(coalesce(Respuesta1, '')), p.f, "
                                   "p.t), p.n) > 0 "
                                   "or strpos(translate(lower(coalesce(Respuesta2, '')), p.f, "
                                   "p.t), p.n) > 0 "
                                   "or strpos(translate(lower(coalesce(Respuesta3, '')), p.f, "
                                   "p.t), p.n) > 0"),
                    { QStringLiteral("áàâäãåéèêëíìîïóòôöõúùûüýÿñç"),
                        QStringLiteral("aaaaaaeeeeiiiiooooouuuuyync"), needle, 0, 0 });
                if (store::sql::next(scan))
                    total = scan.value(0).toInt();
                times.push_back(milliseconds(timer));
            }
            std::printf("ODBC    before        \"%s\" (%d): one pass, \"n de %d\" %8.1f ms\n",
                qUtf8Printable(needle), n, total, median(times));
            std::fflush(stdout);
        }
    }
}

void server(int rounds)
{
    store::ConnectionSettings settings;
    settings.driver = QStringLiteral("QODBC");
    settings.database = QStringLiteral("sabelot");
    settings.passwordFile = qEnvironmentVariable("SABELOT_TEST_PG_PASSWORD_FILE");
    store::Database db(settings);
    db.connection.open();
    QSqlDatabase connection = db.connection.database();
    bench::useOwnSchema(connection, bench::Schema::Catalogue);
    bench::fillServerQuestions(connection, Million);
    db.TPreguntas.Open();
    // Without the indexes first, as a server the set-up script did not prepare.
    for (const char *column :
        { "pregunta", "respuestavalida", "respuesta1", "respuesta2", "respuesta3" })
        store::sql::run(connection,
            QStringLiteral("drop index if exists pregunta_plegada_%1").arg(QLatin1String(column)));
    measure(db, "ODBC", "slow way", false, rounds);
    measure(db, "ODBC", "no index", true, rounds);
    before(connection, rounds);
    QElapsedTimer timer;
    timer.start();
    {
        // The extension lives in the database's public schema.
        QSqlDatabase admin
            = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("indices"));
        admin.setHostName(qEnvironmentVariable("SABELOT_TEST_PG_HOST"));
        admin.setPort(qEnvironmentVariable("SABELOT_TEST_PG_PORT").toInt());
        admin.setDatabaseName(qEnvironmentVariable("SABELOT_TEST_PG_DATABASE"));
        admin.setUserName(qEnvironmentVariable("SABELOT_TEST_PG_USER"));
        QFile password(settings.passwordFile);
        if (!password.open(QIODevice::ReadOnly))
            qFatal("cannot read the test server's password file");
        QByteArray line = password.readLine();
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        admin.setPassword(QString::fromUtf8(line));
        if (!admin.open())
            qFatal("cannot connect for the indexes: %s", qPrintable(admin.lastError().text()));
        testsupport::requireTheFixturesDatabase(admin, "bench_buscar");
        QSqlQuery query(admin);
        for (const QString &statement :
            QStringList { QStringLiteral("set statement_timeout = 0"),
                QStringLiteral("set search_path to banco_catalogo, public") }
                + store::plegado::indicePostgres().split(QLatin1Char('\n'))
                + QStringList { QStringLiteral("analyze pregunta") }) {
            if (!query.exec(statement))
                qFatal("%s", qPrintable(query.lastError().text()));
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("indices"));
    std::printf("ODBC    the five trigram indexes made: %.1f s\n", milliseconds(timer) / 1000);
    measure(db, "ODBC", "indexed", true, rounds);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    bench::dataOption() = bench::takeOption(argc, argv, "data");
    const QString roundsText = bench::takeOption(argc, argv, "rounds");
    const bool sqliteOnly = bench::takeFlag(argc, argv, "sqlite-only");
    const bool serverOnly = bench::takeFlag(argc, argv, "server-only");
    const int rounds = roundsText.isEmpty() ? 5 : std::max(roundsText.toInt(), 1);
    if (!serverOnly)
        sqlite(rounds);
    if (sqliteOnly)
        return 0;
    if (qEnvironmentVariable("SABELOT_TEST_PG_PASSWORD_FILE").isEmpty()) {
        std::fprintf(stderr,
            "no test server (start tests/support/pg-fixture.sh, or give "
            "--sqlite-only)\n");
        return 1;
    }
    server(rounds);
    return 0;
}
