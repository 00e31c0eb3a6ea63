// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// A link lost while a statement waits on the server for a row another computer holds: the
// server does not notice, and the old statement would commit when the row is released. The
// program ends the server process that ran it before it looks for the answer's key; one it
// cannot end (stopped with SIGSTOP) leaves the answer "not known" and its key never used again.
// A key found holding another answer is a fault said as one, never credited. On QPSQL and QODBC,
// for a score and for a new row.
#include "game/TPartida.h"
#include "store/connection/StoreError.h"
#include "store/operations/Database.h"
#include "store/operations/GuardarTema.h"
#include "store/operations/Jugadas.h"
#include "support/CutProxy.h"
#include "support/TestDatabase.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <csignal>
#include <memory>
#include <thread>

using testsupport::CutProxy;
using testsupport::errorOf;
using testsupport::TestDatabase;

namespace {

std::unique_ptr<CutProxy> g_proxy;

struct Tally {
    int trials = 0;
    int survived = 0;
    int lost = 0;
};
Tally g_fence;
Tally g_stopped;
Tally g_rows;
Tally g_faults;
Tally g_deadlocks;

store::ConnectionSettings throughProxy(const QString &driver)
{
    store::ConnectionSettings settings;
    settings.driver = driver;
    settings.passwordFile = qEnvironmentVariable("SABELOT_TEST_PG_PASSWORD_FILE");
    if (driver == QLatin1String("QODBC")) {
        settings.database = QStringLiteral("sabelot-proxy");
    } else {
        settings.database = QStringLiteral("sabelot");
        settings.host = QStringLiteral("127.0.0.1");
        settings.port = g_proxy->port();
    }
    return settings;
}

store::ConnectionSettings direct()
{
    store::ConnectionSettings settings;
    settings.driver = QStringLiteral("QPSQL");
    settings.database = QStringLiteral("sabelot");
    settings.host = QStringLiteral("127.0.0.1");
    settings.port = static_cast<quint16>(qEnvironmentVariableIntValue("SABELOT_TEST_PG_PORT"));
    settings.passwordFile = qEnvironmentVariable("SABELOT_TEST_PG_PASSWORD_FILE");
    return settings;
}

// Watches the server from a connection of its own, in a thread of its own: once a statement
// waits for a lock, optionally stops its process with SIGSTOP, then drops the program's link
// where the server cannot see it; optionally the server is then out of reach for a while.
class LinkDropper final {
public:
    enum Then { Back, Away, Stopped };
    explicit LinkDropper(Then then)
        : m_thread([this, then] { run(then); })
    {
    }
    ~LinkDropper()
    {
        m_quit.store(true);
        m_thread.join();
        resume();
    }
    LinkDropper(const LinkDropper &) = delete;
    LinkDropper &operator=(const LinkDropper &) = delete;
    [[nodiscard]] bool dropped() const { return m_dropped.load(); }
    [[nodiscard]] qint64 waiter() const { return m_waiter.load(); }
    // Lets a stopped process go on.
    void resume()
    {
        if (m_stopped.exchange(false))
            (void)::kill(static_cast<pid_t>(m_waiter.load()), SIGCONT);
    }

private:
    void run(Then then)
    {
        {
            store::ConexionBD watcher(direct(), QStringLiteral("watcher"));
            watcher.open();
            for (int i = 0; i < 3000 && !m_quit.load(); ++i) {
                QSqlQuery query(watcher.database());
                if (query.exec(QStringLiteral("select pid from pg_stat_activity where "
                                              "wait_event_type = 'Lock' and pid <> "
                                              "pg_backend_pid()"))
                    && query.next()) {
                    m_waiter.store(query.value(0).toLongLong());
                    break;
                }
                QThread::msleep(10);
            }
        }
        if (m_waiter.load() == 0)
            return;
        if (then == Away)
            g_proxy->refuse(true);
        if (then == Stopped) {
            if (::kill(static_cast<pid_t>(m_waiter.load()), SIGSTOP) != 0)
                qFatal("cannot stop the server process %lld", m_waiter.load());
            m_stopped.store(true);
        }
        g_proxy->dropClients();
        m_dropped.store(true);
    }

    std::atomic<bool> m_quit { false };
    std::atomic<bool> m_dropped { false };
    std::atomic<bool> m_stopped { false };
    std::atomic<qint64> m_waiter { 0 };
    std::thread m_thread;
};

void addQuestions(const TestDatabase &test)
{
    for (int i = 1; i <= 6; ++i)
        test.addQuestion(QStringLiteral("P%1").arg(i), QStringLiteral("bien"),
            QStringLiteral("bien"), QStringLiteral("mal"), QStringLiteral("peor"),
            QStringLiteral("T1"), QStringLiteral("Grupo 2"));
}

Opcion option(const VistaPartida &vista, bool right)
{
    const bool a = vista.MA == QLatin1String("bien");
    const bool b = vista.MB == QLatin1String("bien");
    if (right)
        return a ? Opcion::A : b ? Opcion::B : Opcion::C;
    return !a ? Opcion::A : !b ? Opcion::B : Opcion::C;
}

qint64 scoreOf(const TestDatabase &test, qint64 id)
{
    return test.scalar(QStringLiteral("select Puntuacion from jugador where Id = ?"), { id })
        .toLongLong();
}

// Whether a statement still waits for a lock, after the row is released.
bool anyWaiter(const TestDatabase &test)
{
    return test.scalar(QStringLiteral(
                           "select count(*) from pg_stat_activity where wait_event_type = 'Lock'"))
               .toInt()
        > 0;
}

void settle(const TestDatabase &test)
{
    for (int i = 0; i < 500 && anyWaiter(test); ++i)
        QThread::msleep(10);
}

} // namespace

class tst_Fence : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanupTestCase();
    void cleanup()
    {
        g_proxy->refuse(false);
        g_proxy->releaseServers();
    }
    void oldStatementNeverCommitsAfterTheFence_data();
    void oldStatementNeverCommitsAfterTheFence();
    void stoppedServerProcessLeavesTheAnswerNotKnown_data();
    void stoppedServerProcessLeavesTheAnswerNotKnown();
    void wrongAnswerNotKnownPassesTheTurn_data();
    void wrongAnswerNotKnownPassesTheTurn();
    void keyHoldingAnotherAnswerIsAFault_data();
    void keyHoldingAnotherAnswerIsAFault();
    void newRowNeverStoredByTheOldStatement_data();
    void newRowNeverStoredByTheOldStatement();
    void renameDeadlockSaidInSpanish_data();
    void renameDeadlockSaidInSpanish();
};

void tst_Fence::cleanupTestCase()
{
    qInfo("lost link during a lock wait, old statement ended before the key is looked for: "
          "trials %d, survived %d, lost %d",
        g_fence.trials, g_fence.survived, g_fence.lost);
    qInfo("lost link during a lock wait, server process stopped: answer not known, key retired: "
          "trials %d, survived %d, lost %d",
        g_stopped.trials, g_stopped.survived, g_stopped.lost);
    qInfo("lost link during a lock wait on a new row, old statement ended: trials %d, survived "
          "%d, lost %d",
        g_rows.trials, g_rows.survived, g_rows.lost);
    qInfo("key found holding another answer (another player, or an undo): said as a fault, "
          "nothing credited: trials %d, survived %d, lost %d",
        g_faults.trials, g_faults.survived, g_faults.lost);
    qInfo("deadlock during a topic rename: said in Spanish before the engine's words, stored on "
          "the try again: trials %d, survived %d, lost %d",
        g_deadlocks.trials, g_deadlocks.survived, g_deadlocks.lost);
}

namespace {

void drivers()
{
    QTest::addColumn<QString>("driver");
    QTest::newRow("QPSQL") << QStringLiteral("QPSQL");
    QTest::newRow("QODBC") << QStringLiteral("QODBC");
}

} // namespace

void tst_Fence::oldStatementNeverCommitsAfterTheFence_data() { drivers(); }

void tst_Fence::oldStatementNeverCommitsAfterTheFence()
{
    QFETCH(QString, driver);
    ++g_fence.trials;
    TestDatabase test;
    const qint64 ana = test.addPlayer(QStringLiteral("Ana"), true, 0);
    const qint64 berta = test.addPlayer(QStringLiteral("Berta"), true, 0);
    addQuestions(test);
    store::ConexionBD connection(throughProxy(driver), QStringLiteral("fence"));
    connection.open();
    TPartida partida(connection);
    partida.Empezar(QStringLiteral("Grupo 2"));
    const VistaPartida before = partida.vista();
    QCOMPARE(before.LJugador, QStringLiteral("Ana"));

    // Another computer holds Ana's row; Ana's right answer waits for it, its link drops and
    // the server is out of reach for a moment.
    QSqlDatabase holder = test.checker();
    QVERIFY(holder.transaction());
    test.exec(QStringLiteral("update jugador set Activo = Activo where Id = ?"), { ana });
    QString error;
    {
        LinkDropper dropper(LinkDropper::Away);
        error = errorOf([&] { partida.Responder(option(partida.vista(), true)); });
        QVERIFY(dropper.dropped());
    }
    qInfo("%s", qUtf8Printable(error));
    QVERIFY2(error.contains(QStringLiteral("Cuando vuelva")), qPrintable(error));
    QCOMPARE(partida.vista(), before);
    QVERIFY(partida.jugadas().pendiente());
    g_proxy->refuse(false);

    // Back: the next click looks for the answer (the old statement still waits, unseen by the
    // server), does not find it, and Ana's wrong answer passes the turn to Berta. Then the
    // row is released.
    partida.Responder(option(partida.vista(), false));
    QCOMPARE(partida.vista().LJugador, QStringLiteral("Berta"));
    QVERIFY(holder.commit());
    settle(test);
    QCOMPARE(scoreOf(test, ana), 0);

    // Berta's right answer takes the next key; the first holds Ana's wrong answer (which did
    // not wait for her held row), nothing of the old statement.
    partida.Responder(option(partida.vista(), true));
    QCOMPARE(partida.vista().LPuntuacion, QStringLiteral("10"));
    const QList<QVariantList> rows = test.rows(QStringLiteral(
        "select Jugador, Puntos, case when Acierto then 1 else 0 end from jugada order by "
        "Secuencia"));
    const QList<QVariantList> expected { { ana, 0, 0 }, { berta, 10, 1 } };
    const bool exact = scoreOf(test, ana) == 0 && scoreOf(test, berta) == 10 && rows.size() == 2;
    ++(exact ? g_fence.survived : g_fence.lost);
    QCOMPARE(scoreOf(test, ana), 0);
    QCOMPARE(scoreOf(test, berta), 10);
    QCOMPARE(rows.size(), expected.size());
    for (qsizetype i = 0; i < rows.size(); ++i)
        QCOMPARE((QList<qint64> {
                     rows[i][0].toLongLong(), rows[i][1].toLongLong(), rows[i][2].toLongLong() }),
            (QList<qint64> { expected[i][0].toLongLong(), expected[i][1].toLongLong(),
                expected[i][2].toLongLong() }));
}

void tst_Fence::stoppedServerProcessLeavesTheAnswerNotKnown_data() { drivers(); }

void tst_Fence::stoppedServerProcessLeavesTheAnswerNotKnown()
{
    QFETCH(QString, driver);
    ++g_stopped.trials;
    TestDatabase test;
    const qint64 ana = test.addPlayer(QStringLiteral("Ana"), true, 0);
    const qint64 berta = test.addPlayer(QStringLiteral("Berta"), true, 0);
    addQuestions(test);
    store::ConexionBD connection(throughProxy(driver), QStringLiteral("fence"));
    connection.open();
    TPartida partida(connection);
    partida.Empezar(QStringLiteral("Grupo 2"));
    const VistaPartida before = partida.vista();
    const int key = partida.jugadas().secuencia();

    QSqlDatabase holder = test.checker();
    QVERIFY(holder.transaction());
    test.exec(QStringLiteral("update jugador set Activo = Activo where Id = ?"), { ana });
    QString error;
    {
        LinkDropper dropper(LinkDropper::Stopped);
        error = errorOf([&] { partida.Responder(option(partida.vista(), true)); });
        QVERIFY(dropper.dropped());
        qInfo("%s", qUtf8Printable(error));
        QVERIFY2(error.contains(QStringLiteral("No se sabe si esta respuesta se ha guardado")),
            qPrintable(error));
        QCOMPARE(partida.vista(), before);
        QVERIFY(!partida.jugadas().pendiente());
        QCOMPARE(partida.jugadas().secuencia(), key + 1); // retired
        dropper.resume();
    }
    QVERIFY(holder.commit());
    settle(test);

    // The stopped statement may or may not have committed; whatever it did is under its own
    // key, Ana's wrong answer is under the next, and Berta's answer after it.
    partida.Responder(option(partida.vista(), false));
    QCOMPARE(partida.vista().LJugador, QStringLiteral("Berta"));
    partida.Responder(option(partida.vista(), true));
    QCOMPARE(partida.vista().LPuntuacion, QStringLiteral("10"));
    const QList<QVariantList> rows = test.rows(
        QStringLiteral("select Secuencia, Jugador, Puntos from jugada order by Secuencia"));
    qInfo("stored: %lld rows", static_cast<long long>(rows.size()));
    QVERIFY(rows.size() == 2 || rows.size() == 3);
    QCOMPARE(rows.last(), (QVariantList { key + 2, berta, 10 }));
    QCOMPARE(rows.at(rows.size() - 2), (QVariantList { key + 1, ana, 0 }));
    if (rows.size() == 3)
        QCOMPARE(rows.first(), (QVariantList { key, ana, 10 }));
    const bool exact = scoreOf(test, berta) == 10 && scoreOf(test, ana) == 10 * (rows.size() - 2);
    ++(exact ? g_stopped.survived : g_stopped.lost);
    QVERIFY(exact);
}

void tst_Fence::wrongAnswerNotKnownPassesTheTurn_data() { drivers(); }

void tst_Fence::wrongAnswerNotKnownPassesTheTurn()
{
    QFETCH(QString, driver);
    ++g_stopped.trials;
    TestDatabase test;
    const qint64 ana = test.addPlayer(QStringLiteral("Ana"), true, 0);
    const qint64 berta = test.addPlayer(QStringLiteral("Berta"), true, 0);
    addQuestions(test);
    store::ConexionBD connection(throughProxy(driver), QStringLiteral("fence"));
    connection.open();
    TPartida partida(connection);
    partida.Empezar(QStringLiteral("Grupo 2"));
    const int key = partida.jugadas().secuencia();

    // Another computer holds the log (a wrong answer waits for no player): Ana's wrong answer
    // waits for it, its server process is stopped and its link drops.
    QSqlDatabase holder = test.checker();
    QVERIFY(holder.transaction());
    test.exec(QStringLiteral("lock table jugada in share mode"));
    QString error;
    {
        LinkDropper dropper(LinkDropper::Stopped);
        error = errorOf([&] { partida.Responder(option(partida.vista(), false)); });
        QVERIFY(dropper.dropped());
        qInfo("%s", qUtf8Printable(error));
        QVERIFY2(error.contains(QStringLiteral("No se sabe si esta respuesta se ha guardado")),
            qPrintable(error));
        // The turn has passed all the same; the answer is not taken back, its key is retired.
        QCOMPARE(partida.vista().LJugador, QStringLiteral("Berta"));
        QCOMPARE(partida.vista().Veredicto, TPartida::textoIncorrecta());
        QVERIFY(!partida.puedeDeshacer());
        QVERIFY(!partida.jugadas().pendiente());
        QCOMPARE(partida.jugadas().secuencia(), key + 1);
        dropper.resume();
    }
    QVERIFY(holder.commit());
    settle(test);

    // Berta's right answer is under the next key, and can be taken back; Ana's cannot.
    partida.Responder(option(partida.vista(), true));
    QCOMPARE(partida.vista().LPuntuacion, QStringLiteral("10"));
    QVERIFY(partida.puedeDeshacer());
    partida.Deshacer();
    QCOMPARE(partida.vista().LJugador, QStringLiteral("Berta"));
    QVERIFY(!partida.puedeDeshacer());
    const QList<QVariantList> rows = test.rows(
        QStringLiteral("select Secuencia, Jugador, Puntos from jugada order by Secuencia"));
    qInfo("stored: %lld rows", static_cast<long long>(rows.size()));
    QVERIFY(rows.size() == 2 || rows.size() == 3);
    QCOMPARE(rows.at(rows.size() - 2), (QVariantList { key + 1, berta, 10 }));
    QCOMPARE(rows.last(), (QVariantList { key + 2, berta, -10 }));
    if (rows.size() == 3)
        QCOMPARE(rows.first(), (QVariantList { key, ana, 0 }));
    const bool exact = scoreOf(test, berta) == 0 && scoreOf(test, ana) == 0;
    ++(exact ? g_stopped.survived : g_stopped.lost);
    QVERIFY(exact);
}

void tst_Fence::keyHoldingAnotherAnswerIsAFault_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<bool>("samePlayer");
    for (const char *driver : { "QPSQL", "QODBC" }) {
        QTest::addRow("%s, another player", driver) << QString::fromLatin1(driver) << false;
        QTest::addRow("%s, an undo of the same player", driver)
            << QString::fromLatin1(driver) << true;
    }
}

void tst_Fence::keyHoldingAnotherAnswerIsAFault()
{
    QFETCH(QString, driver);
    QFETCH(bool, samePlayer);
    ++g_faults.trials;
    TestDatabase test;
    const qint64 ana = test.addPlayer(QStringLiteral("Ana"), true, 0);
    const qint64 berta = test.addPlayer(QStringLiteral("Berta"), true, 0);
    addQuestions(test);
    store::ConexionBD connection(throughProxy(driver), QStringLiteral("fence"));
    connection.open();
    TPartida partida(connection);
    partida.Empezar(QStringLiteral("Grupo 2"));
    const VistaPartida before = partida.vista();
    // A row already under the game's next key, as a statement that committed late would leave.
    test.exec(QStringLiteral("insert into jugada (Partida, Secuencia, Jugador, Puntos, Deshace) "
                             "values (?, ?, ?, ?, ?)"),
        { partida.jugadas().partida(), partida.jugadas().secuencia(), samePlayer ? ana : berta,
            samePlayer ? -10 : 10,
            samePlayer ? QVariant(7) : QVariant(QMetaType::fromType<int>()) });
    const QString error = errorOf([&] { partida.Responder(option(partida.vista(), true)); });
    qInfo("%s", qUtf8Printable(error));
    QVERIFY2(error.contains(QStringLiteral("Fallo de Sabelot")), qPrintable(error));
    QCOMPARE(partida.vista(), before);
    QCOMPARE(scoreOf(test, ana), 0);
    // The next try takes the next key and is stored.
    partida.Responder(option(partida.vista(), true));
    QCOMPARE(partida.vista().LPuntuacion, QStringLiteral("10"));
    ++(scoreOf(test, ana) == 10 ? g_faults.survived : g_faults.lost);
    QCOMPARE(scoreOf(test, ana), 10);
}

void tst_Fence::newRowNeverStoredByTheOldStatement_data() { drivers(); }

void tst_Fence::newRowNeverStoredByTheOldStatement()
{
    QFETCH(QString, driver);
    ++g_rows.trials;
    TestDatabase test;
    store::Database db(throughProxy(driver));
    db.open();
    store::Table &players = db.TJugadores;
    players.Append();
    players.setText(QStringLiteral("Jugador"), QStringLiteral("Berta"));
    players.setBoolean(QStringLiteral("Activo"), true);
    // Another computer holds the table against new rows.
    QSqlDatabase holder = test.checker();
    QVERIFY(holder.transaction());
    test.exec(QStringLiteral("lock table jugador in share mode"));
    QString error;
    {
        LinkDropper dropper(LinkDropper::Back);
        error = errorOf([&] { players.Post(); });
        QVERIFY(dropper.dropped());
    }
    qInfo("%s", qUtf8Printable(error));
    QVERIFY2(error.contains(QStringLiteral("bloqueada")), qPrintable(error));
    QCOMPARE(players.state(), store::DataSetState::Insert);
    QVERIFY(holder.commit());
    settle(test);
    const auto bertas = [&] {
        return test
            .scalar(QStringLiteral("select count(*) from jugador where Jugador = ?"),
                { QStringLiteral("Berta") })
            .toInt();
    };
    QCOMPARE(bertas(), 0);
    players.Post(); // the user's try again
    ++(bertas() == 1 ? g_rows.survived : g_rows.lost);
    QCOMPARE(bertas(), 1);
}

void tst_Fence::renameDeadlockSaidInSpanish_data() { drivers(); }

void tst_Fence::renameDeadlockSaidInSpanish()
{
    QFETCH(QString, driver);
    ++g_deadlocks.trials;
    TestDatabase test;
    test.addTopic(QStringLiteral("GEO"), QStringLiteral("Geografía"));
    test.addQuestion(QStringLiteral("P1"), QStringLiteral("bien"), QStringLiteral("bien"),
        QStringLiteral("mal"), QStringLiteral("peor"), QStringLiteral("GEO"),
        QStringLiteral("Grupo 2"));
    store::Database db(throughProxy(driver));
    db.open();
    store::Table &temas = db.TTemas;
    temas.Edit();
    temas.setText(QStringLiteral("ID"), QStringLiteral("GEOG"));
    // Another computer holds the topic's row, and once the rename waits for it, asks for the
    // questions the rename holds: each waits for the other.
    std::atomic<bool> held { false };
    std::thread other([&held] {
        store::ConexionBD connection(direct(), QStringLiteral("other"));
        connection.open();
        QSqlDatabase otherDb = connection.database();
        if (!otherDb.transaction())
            qFatal("no transaction");
        QSqlQuery hold(otherDb);
        if (!hold.exec(QStringLiteral("update tema set Nombre = Nombre where ID = 'GEO'")))
            qFatal("cannot hold the topic");
        held.store(true);
        for (int i = 0; i < 3000; ++i) {
            QSqlQuery waiting(otherDb);
            if (waiting.exec(QStringLiteral("select 1 from pg_stat_activity where "
                                            "wait_event_type = 'Lock'"))
                && waiting.next())
                break;
            QThread::msleep(10);
        }
        QSqlQuery cross(otherDb);
        (void)cross.exec(QStringLiteral("update pregunta set Tema = Tema where Tema = 'GEO'"));
        otherDb.rollback();
    });
    while (!held.load())
        QThread::msleep(10);
    const QString error = errorOf([&] { store::guardarTema(db); });
    other.join();
    qInfo("%s", qUtf8Printable(error));
    // The server undid the rename: said first, the engine's words after.
    QVERIFY2(
        error.startsWith(QStringLiteral("Otra conexión a la base de datos")), qPrintable(error));
    QVERIFY2(error.contains(QStringLiteral("No se ha guardado nada")), qPrintable(error));
    QVERIFY(error.indexOf(QLatin1String("deadlock")) > error.indexOf(QStringLiteral("No se ha")));
    QCOMPARE(temas.state(), store::DataSetState::Edit);
    QCOMPARE(test.scalar(QStringLiteral("select count(*) from tema where ID = 'GEO'")).toInt(), 1);
    store::guardarTema(db); // the user's try again
    QCOMPARE(test.scalar(QStringLiteral("select count(*) from tema where ID = 'GEOG'")).toInt(), 1);
    QCOMPARE(test.scalar(QStringLiteral("select Tema from pregunta")).toString(),
        QStringLiteral("GEOG"));
    ++g_deadlocks.survived;
}

int main(int argc, char **argv)
{
    g_proxy = std::make_unique<CutProxy>(
        static_cast<quint16>(qEnvironmentVariableIntValue("SABELOT_TEST_PG_PORT")));
    QTemporaryDir dir;
    testsupport::addDataSource(dir.path(), "sabelot-proxy", g_proxy->port());
    QCoreApplication app(argc, argv);
    tst_Fence test;
    const int status = QTest::qExec(&test, argc, argv);
    g_proxy.reset();
    return status;
}

#include "tst_Fence.moc"
