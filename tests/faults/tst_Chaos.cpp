// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// Three programs on one server, through a proxy that cuts their links, scoring the same three
// players with right and wrong answers and undos, while the server is killed and started
// again, links are cut (before a request, after the committed reply, in the middle of a reply,
// and unseen by the server while a statement waits for a held row) and another computer holds
// players' rows, some past the bound of a click. At the end, per game and per player, what
// each program shows is what is stored, apart from the answers it said were not known; per
// game, the answer log's rows are those the program was told are stored, apart from the same;
// every player's score is the sum of its stored answers; nothing is left pending.
//   SABELOT_CHAOS_CLICKS   clicks per program (default 150)
//   SABELOT_CHAOS_SECONDS  the most the clicking may last (default 75)
#include "store/connection/ConexionBD.h"
#include "support/CutProxy.h"
#include "support/TestDatabase.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <memory>

using testsupport::CutProxy;
using testsupport::TestDatabase;

namespace {

// Made in main before the test runs, because its port is needed for the ODBC data source, and
// destroyed there once the test has returned.
std::unique_ptr<CutProxy> g_proxy;

// The loop that holds rows picks an index with random.bounded(3), so the list must keep three
// names; a fourth would be checked at the end but never held.
const QStringList &players()
{
    static const QStringList names
        = { QStringLiteral("Ana"), QStringLiteral("Berta"), QStringLiteral("Carla") };
    return names;
}

// Unset, not a number, zero and negative all give the fallback, so SABELOT_CHAOS_SEED=0 is the
// same as no seed.
int setting(const char *name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : fallback;
}

// The server, taken away and brought back by the fixture's command.
void server(const char *what)
{
    QProcess process;
    // The command gets one argument, "kill" or "start". The call blocks until the command ends,
    // and a failure aborts the whole run through qFatal, since the test cannot go on without the
    // server.
    process.start(qEnvironmentVariable("SABELOT_TEST_PG_SERVER"), { QString::fromLatin1(what) });
    if (!process.waitForFinished(90000) || process.exitCode() != 0)
        qFatal("the test server did not %s: %s", what, process.readAllStandardError().constData());
}

// Another computer: a connection straight to the server, made anew when it broke.
class Computer final {
public:
    explicit Computer(QString name)
        : m_name(std::move(name))
    {
    }
    ~Computer()
    {
        // The connection exists only once db() has been called. The handle from database() is a
        // temporary that is gone before removeDatabase, which must not find a handle still in use.
        if (QSqlDatabase::contains(m_name)) {
            QSqlDatabase::database(m_name, false).close();
            QSqlDatabase::removeDatabase(m_name);
        }
    }
    Computer(const Computer &) = delete;
    Computer &operator=(const Computer &) = delete;

    // Adds the connection on the first call and afterwards only reopens it when it is closed. A
    // failed open is not reported here: the caller sees it through isOpen() or through the prepare
    // that fails.
    QSqlDatabase db()
    {
        if (!QSqlDatabase::contains(m_name)) {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_name);
            db.setHostName(QStringLiteral("127.0.0.1"));
            db.setPort(qEnvironmentVariableIntValue("SABELOT_TEST_PG_PORT"));
            db.setDatabaseName(QStringLiteral("sabelot"));
            db.setUserName(QStringLiteral("sysdba"));
            QFile file(qEnvironmentVariable("SABELOT_TEST_PG_PASSWORD_FILE"));
            if (file.open(QIODevice::ReadOnly))
                db.setPassword(QString::fromUtf8(file.readLine()).trimmed());
            // Bounds each attempt, in seconds, so a server that does not answer cannot stall the
            // loop that drives the chaos for long.
            db.setConnectOptions(QStringLiteral("connect_timeout=2"));
        }
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        if (!db.isOpen())
            (void)db.open();
        return db;
    }
    // Values are bound by position, one for each question mark. On a failure the connection is
    // closed, which also ends any transaction the caller had begun and frees the rows it held.
    bool exec(const QString &text, const QVariantList &values = {})
    {
        QSqlDatabase connection = db();
        QSqlQuery query(connection);
        if (!query.prepare(text)) {
            connection.close();
            return false;
        }
        for (int i = 0; i < values.size(); ++i)
            query.bindValue(i, values[i]);
        if (!query.exec()) {
            connection.close(); // made anew next time
            return false;
        }
        return true;
    }

private:
    QString m_name;
};

// One child program as the test sees it. Its standard output gathers in output, which is parsed
// once the program has ended; its standard error goes straight to the file log. Once clicking is
// false it is not set again.
struct Program {
    std::unique_ptr<QProcess> process;
    QString log;
    QByteArray output;
    bool clicking = true;
};

} // namespace

class tst_Chaos : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void threeProgramsOneServer();
};

// The order matters: players, questions and the commit setting are in place before the programs
// start, every disturbance is lifted before they are left to settle, and the comparisons begin
// only when all three have exited, so nothing is still being written while it is read.
void tst_Chaos::threeProgramsOneServer()
{
    const int clicks = setting("SABELOT_CHAOS_CLICKS", 150);
    const int seconds = setting("SABELOT_CHAOS_SECONDS", 75);
    const int fixedSeed = setting("SABELOT_CHAOS_SEED", 0);
    // The shift leaves 31 bits, so the printed seed fits the int that setting() reads back:
    // 4000000000 becomes 2000000000, below the limit of 2147483647.
    const quint32 seed = fixedSeed > 0 ? static_cast<quint32>(fixedSeed)
                                       : QRandomGenerator::system()->generate() >> 1;
    qInfo("chaos seed %u (SABELOT_CHAOS_SEED repeats the programs' clicks)", seed);
    // Drives the disturbances too, but when the draws are made depends on the clock, so a repeated
    // seed does not repeat them exactly.
    QRandomGenerator random(seed);
    TestDatabase test;
    QHash<QString, qint64> ids;
    for (const QString &name : players())
        ids.insert(name, test.addPlayer(name, true, 0));
    for (int i = 1; i <= 40; ++i)
        test.addQuestion(QStringLiteral("P%1").arg(i), QStringLiteral("bien"),
            QStringLiteral("bien"), QStringLiteral("mal"), QStringLiteral("peor"),
            QStringLiteral("T1"), QStringLiteral("Grupo 2"));

    // The throw-away server does not wait for its log (synchronous_commit off), so that a kill
    // could take back what it had said was committed; not here, where kills are the point.
    test.exec(QStringLiteral("alter database sabelot set synchronous_commit = on"));
    // Undoes the setting from a destructor because a failing QVERIFY returns from the middle of
    // the test. Declared after test, it is destroyed first, while the database object still
    // exists. The checker is reopened since a kill may have broken its link; if that fails, the
    // reset is not tried.
    struct Durable {
        const TestDatabase &test;
        ~Durable()
        {
            QSqlDatabase checker = test.checker();
            checker.close();
            if (checker.open())
                test.exec(QStringLiteral("alter database sabelot reset synchronous_commit"));
        }
    } durable { test };

    // Two programs through QPSQL, one through ODBC, all through the proxy.
    // Each program's log: its clicks and what it was told. SABELOT_CHAOS_KEEP keeps them.
    QTemporaryDir logs;
    if (qEnvironmentVariableIsSet("SABELOT_CHAOS_KEEP")) {
        logs.setAutoRemove(false);
        qInfo("chaos: the programs' logs are in %s", qPrintable(logs.path()));
    }
    std::vector<Program> programs(3);
    const QStringList drivers
        = { QStringLiteral("QPSQL"), QStringLiteral("QODBC"), QStringLiteral("QPSQL") };
    for (size_t i = 0; i < programs.size(); ++i) {
        Program &program = programs[i];
        program.process = std::make_unique<QProcess>();
        program.log = logs.filePath(QStringLiteral("program%1.log").arg(i));
        program.process->setStandardErrorFile(program.log);
        const bool odbc = drivers[static_cast<int>(i)] == QLatin1String("QODBC");
        // Each program gets the proxy's port, not the server's. The ODBC one names the data source
        // written in main, the others the database itself. With seed 10 the programs get 11, 12
        // and 13, so their sequences differ from each other and from this test's.
        program.process->start(
            QCoreApplication::applicationDirPath() + QStringLiteral("/faults_driver"),
            { QStringLiteral("chaos"), drivers[static_cast<int>(i)],
                odbc ? QStringLiteral("sabelot-proxy") : QStringLiteral("sabelot"),
                QString::number(g_proxy->port()),
                qEnvironmentVariable("SABELOT_TEST_PG_PASSWORD_FILE"), QStringLiteral("Grupo 2"),
                QString::number(clicks), QString::number(seconds),
                QString::number(seed + static_cast<quint32>(i) + 1) });
        QVERIFY(program.process->waitForStarted());
    }

    // The chaos, until every program has made its clicks.
    Computer holder(QStringLiteral("holder"));
    // A connection of its own: it is closed after a failed query, and on the holder's connection
    // that would let go of the held row.
    Computer watcher(QStringLiteral("watcher"));
    int kills = 0;
    int cuts = 0;
    int held = 0;
    // releaseAt, dropAt and dropDuringHold mean something only while this is true, and each hold
    // sets them anew. The times are milliseconds on clock.
    bool holding = false;
    bool dropDuringHold = false;
    qint64 releaseAt = 0;
    qint64 dropAt = 0;
    qint64 nextEvent = 1000;
    QElapsedTimer clock;
    clock.start();
    const qint64 bound = qint64 { store::ConexionBD::WaitSeconds } * 1000;
    // Takes in what each program has written so far, so the loop goes through all of them even
    // when the first is still clicking. The word clicks counts only at the start of a line. A
    // program that ended early counts as done; otherwise the chaos would go on until the time
    // limit.
    const auto clicking = [&] {
        bool any = false;
        for (Program &program : programs) {
            program.output += program.process->readAllStandardOutput();
            if (program.output.contains("\nclicks ") || program.output.startsWith("clicks ")
                || program.process->state() == QProcess::NotRunning)
                program.clicking = false;
            any = any || program.clicking;
        }
        return any;
    };
    // The programs get their own limit in seconds; this one, 75 + 60 = 135 s by default, is for a
    // program that does not keep to it.
    while (clicking() && clock.elapsed() < qint64 { seconds + 60 } * 1000) {
        // QProcess notices output and the end of a process through the event loop; without this
        // call clicking() would stay true until the time limit.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(20);
        const qint64 now = clock.elapsed();
        if (holding && dropDuringHold && now >= dropAt) {
            // A statement may be waiting for the held row: its link drops unseen.
            QSqlQuery waiting(watcher.db());
            // Any session that waits for a lock will do: the query does not ask which row or which
            // program.
            const bool waits = waiting.exec(QStringLiteral(
                                   "select 1 from pg_stat_activity where wait_event_type = "
                                   "'Lock'"))
                && waiting.next();
            // No waiting session is a normal answer; only an error closes the watcher's
            // connection.
            if (!waits && waiting.lastError().isValid())
                watcher.db().close(); // made anew next time
            // Without a waiting statement the drop comes anyway, bound milliseconds after dropAt.
            // If the row is released before that, this hold has no drop, because the block needs
            // holding.
            if (waits || now >= dropAt + bound) {
                // Half of the drops also refuse new connections for 100 to 599 ms. Refusing starts
                // before the drop, so a program that reconnects at once is turned away as well.
                const bool away = random.bounded(2) == 0;
                if (away)
                    g_proxy->refuse(true);
                g_proxy->dropClients();
                ++cuts;
                if (away) {
                    QThread::msleep(random.bounded(100, 600));
                    g_proxy->refuse(false);
                }
                dropDuringHold = false;
            }
        }
        // Placed after the drop, so that when both are due in one pass the link falls while the
        // row is still held.
        if (holding && now >= releaseAt) {
            (void)holder.db().commit();
            holding = false;
        }
        if (now < nextEvent)
            continue;
        // The gap, 800 to 2499 ms, runs from the start of this pass. When an event takes longer
        // than that, such as a kill with a slow start, the next one follows at once.
        nextEvent = now + random.bounded(800, 2500);
        // Out of 100: 0 to 9 kills the server, 10 to 21 cuts before a request, 22 to 33 after the
        // reply, 34 to 44 in the middle of it, and 45 to 99 holds a row. While a row is held, that
        // last range does nothing.
        const quint32 pick = random.bounded(100);
        if (pick < 10) {
            // The kill would end the holder's transaction anyway; ending it first keeps holding in
            // step with the lock. Rolling back loses nothing, as the update changes no value.
            if (holding) {
                (void)holder.db().rollback();
                holding = false;
            }
            server("kill");
            ++kills;
            QThread::msleep(random.bounded(100, 1500));
            server("start");
            g_proxy->releaseServers();
        } else if (pick < 45) {
            const CutProxy::Cut how = pick < 22 ? CutProxy::Cut::BeforeRequest
                : pick < 34                     ? CutProxy::Cut::AfterReply
                                                : CutProxy::Cut::MidReply;
            g_proxy->arm(how);
            ++cuts;
        } else if (!holding) {
            // Another computer holds a player's row: for a moment, or past the bound.
            const QString name = players().at(static_cast<int>(random.bounded(3)));
            QSqlDatabase db = holder.db();
            // isOpen() can stay true after the server has died, so the broken link shows itself
            // only when transaction() fails. This event then passes without a hold.
            if (db.isOpen() && !db.transaction())
                db.close(); // broken by a kill: made anew next time
            else if (db.isOpen()) {
                // Writing the column onto itself leaves the data alone but locks the row until the
                // transaction ends, so a program that updates the same player has to wait.
                if (holder.exec(QStringLiteral("update jugador set Activo = Activo where Id = ?"),
                        { ids.value(name) })) {
                    holding = true;
                    ++held;
                    // One hold in three outlasts the bound by 500 to 2499 ms; the others last 300
                    // to 2999 ms.
                    releaseAt = now
                        + (random.bounded(3) == 0 ? bound + random.bounded(500, 2500)
                                                  : random.bounded(300, 3000));
                    // Seven holds in ten also plan a dropped link, due 100 to 999 ms after the
                    // hold began.
                    dropDuringHold = random.bounded(10) < 7;
                    dropAt = now + random.bounded(100, 1000);
                } else {
                    (void)db.rollback();
                }
            }
        }
    }
    // The loop may end in the middle of a hold, and a row left locked would keep the programs from
    // settling.
    if (holding)
        (void)holder.db().commit();
    g_proxy->disarm();
    g_proxy->refuse(false);
    g_proxy->releaseServers();

    // The programs settle what is pending and end.
    for (Program &program : programs) {
        // waitForFinished() returns false for a process that has already ended, so the state is
        // asked first.
        if (program.process->state() != QProcess::NotRunning)
            QVERIFY2(program.process->waitForFinished(120000), "a program did not end");
        program.output += program.process->readAllStandardOutput();
        if (program.process->exitCode() != 0) {
            QFile log(program.log);
            (void)log.open(QIODevice::ReadOnly);
            qWarning("program output: %s\n%s", program.output.constData(),
                log.readAll().right(4000).constData());
        }
        QCOMPARE(program.process->exitCode(), 0);
        QVERIFY2(program.output.contains("\ndone\n"), program.output.constData());
    }

    // What each program was told, against what is stored.
    QSqlDatabase checker = test.checker();
    checker.close();
    QVERIFY2(checker.open(), qPrintable(checker.lastError().text()));
    int totalClicks = 0;
    // Differences are counted and warned about instead of failing at the first, so one run shows
    // them all. Three checks add to it: points shown, log rows and players' scores.
    int mismatches = 0;
    int unknown = 0;
    int unknownStored = 0;
    int faults = 0;
    int pending = 0;
    qint64 longest = 0;
    int games = 0;
    int logged = 0;
    for (const Program &program : programs) {
        // retired holds, for each game, the Secuencia values of the answers said to be not known,
        // and told the log rows printed. A game line must come before the shown lines of the same
        // game, whose check looks its keys up here.
        QHash<qint64, QList<int>> retired;
        QHash<qint64, QStringList> told;
        for (const QByteArray &line : program.output.split('\n')) {
            const QList<QByteArray> words = line.split(' ');
            if (words.first() == "game") {
                ++games;
                const qint64 game = words.value(1).toLongLong();
                QList<int> keys;
                // "game 12 3,7" gives the keys 3 and 7; "game 12 -" gives none, but the game is
                // still entered and its log still compared.
                if (words.value(2) != "-")
                    for (const QByteArray &key : words.value(2).split(','))
                        keys << key.toInt();
                retired.insert(game, keys);
                for (const int key : keys) {
                    ++unknown;
                    // Such an answer may be stored or not, so this count goes into the report
                    // only.
                    unknownStored += test.scalar(QStringLiteral("select count(*) from jugada "
                                                                "where Partida = ? and Secuencia "
                                                                "= ?"),
                                             { game, key })
                                         .toInt();
                }
            } else if (words.first() == "logged") {
                // The search starts at 7, just past "logged ", and so finds the space after the
                // game's number: "logged 12 1 5 10 - 8 2 1" leaves "1 5 10 - 8 2 1", the form the
                // stored rows are given below.
                told[words.value(1).toLongLong()]
                    << QString::fromUtf8(line.mid(line.indexOf(' ', 7) + 1));
            } else if (words.first() == "shown") {
                const qint64 game = words.value(1).toLongLong();
                const QString name = QString::fromUtf8(words.value(2));
                const qint64 shown = words.value(3).toLongLong();
                QStringList notRetired;
                QVariantList values { game, ids.value(name) };
                const QList<int> keys = retired.value(game);
                QString text = QStringLiteral("select coalesce(sum(Puntos), 0) from jugada where "
                                              "Partida = ? and Jugador = ?");
                // Each key adds a condition and its value in the same order, since values are
                // bound by position: keys 3 and 7 give two conditions and the values game, player,
                // 3, 7.
                for (const int key : keys) {
                    text += QStringLiteral(" and Secuencia <> ?");
                    values << key;
                }
                const qint64 stored = test.scalar(text, values).toLongLong();
                if (stored != shown) {
                    ++mismatches;
                    qWarning("game %lld, %s: shown %lld, stored %lld", game, qPrintable(name),
                        shown, stored);
                }
            } else if (words.first() == "clicks") {
                qInfo("program: %s", line.constData());
                totalClicks += words.value(1).toInt();
                faults += words.value(7).toInt();
                longest = std::max(longest, words.value(9).toLongLong());
                pending += words.value(11).toInt();
            }
        }
        // The log of each game against what the program was told, the retired keys apart.
        for (auto game = retired.cbegin(); game != retired.cend(); ++game) {
            QStringList stored;
            for (const QVariantList &row :
                test.rows(QStringLiteral("select Secuencia, Jugador, Puntos, Deshace, Pregunta, "
                                         "Opcion, case when Acierto then 1 when not Acierto "
                                         "then 0 end from jugada where Partida = ? order by "
                                         "Secuencia"),
                    { game.key() })) {
                if (game.value().contains(row.value(0).toInt()))
                    continue;
                QStringList words;
                // Null becomes "-", and the query has already turned Acierto into 1, 0 or null, so
                // the text does not depend on how a driver spells a boolean. The lists are
                // compared in order, so a program has to print its rows by Secuencia too.
                for (const QVariant &value : row)
                    words << (value.isNull() ? QStringLiteral("-") : value.toString());
                stored << words.join(QLatin1Char(' '));
            }
            // A game without logged lines gives an empty list here, so any stored row beyond the
            // retired ones is a mismatch.
            const QStringList expected = told.value(game.key());
            logged += static_cast<int>(expected.size());
            if (stored != expected) {
                ++mismatches;
                qWarning("game %lld: the log holds\n  %s\nbut the program was told\n  %s",
                    game.key(), qPrintable(stored.join(QStringLiteral("\n  "))),
                    qPrintable(expected.join(QStringLiteral("\n  "))));
            }
        }
    }
    // No key is left out here: whether or not a program learned the fate of an answer, its row and
    // its points in the score must be stored together or not at all.
    for (const QString &name : players()) {
        const qint64 score = test.scalar(QStringLiteral("select Puntuacion from jugador where "
                                                        "Id = ?"),
                                     { ids.value(name) })
                                 .toLongLong();
        const qint64 sum = test.scalar(QStringLiteral("select coalesce(sum(Puntos), 0) from "
                                                      "jugada where Jugador = ?"),
                                   { ids.value(name) })
                               .toLongLong();
        if (score != sum) {
            ++mismatches;
            qWarning("%s: score %lld, sum of stored answers %lld", qPrintable(name), score, sum);
        }
    }
    qInfo("chaos: %d games; %d answers not known (said so; %d of them stored), faults said: %d, "
          "left pending: %d; %d log rows as each program was told",
        games, unknown, unknownStored, faults, pending, logged);
    qInfo("chaos: 3 programs, %d clicks, %d server kills, %d cuts, %d held rows; shown ≠ stored: "
          "%d; longest click: %.1f s",
        totalClicks, kills, cuts, held, mismatches, static_cast<double>(longest) / 1000.0);
    QCOMPARE(mismatches, 0);
    QCOMPARE(faults, 0);
    QCOMPARE(pending, 0);
}

// Written out instead of using a Qt Test main macro, because the proxy must exist before its port
// can go into the data source.
int main(int argc, char **argv)
{
    g_proxy = std::make_unique<CutProxy>(
        static_cast<quint16>(qEnvironmentVariableIntValue("SABELOT_TEST_PG_PORT")));
    QTemporaryDir dir;
    testsupport::addDataSource(dir.path(), "sabelot-proxy", g_proxy->port());
    QCoreApplication app(argc, argv);
    tst_Chaos test;
    const int status = QTest::qExec(&test, argc, argv);
    // Destroyed here, while app still exists, and not with the globals after main.
    g_proxy.reset();
    return status;
}

#include "tst_Chaos.moc"
