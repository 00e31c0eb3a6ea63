// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// PostgreSQL through ODBC while the server goes away and comes back: an answer or an edit
// that cannot be stored shows the database's error and changes nothing; once the server is
// back the next one succeeds without restarting the program, and a score is stored exactly
// once.
#include "game/TPartida.h"
#include "store/connection/LinkState.h"
#include "store/connection/Sql.h"
#include "store/connection/StoreError.h"
#include "store/operations/Database.h"
#include "support/TestDatabase.h"

#include <QProcess>
#include <QTest>

using store::DataSetState;
using testsupport::errorOf;
using testsupport::TestDatabase;

namespace {

void server(const char *action)
{
    const QString command = qEnvironmentVariable("SABELOT_TEST_PG_SERVER");
    if (command.isEmpty())
        qFatal("SABELOT_TEST_PG_SERVER is not set: this test needs the server that scripts/test.sh "
               "starts");
    QProcess process;
    process.start(command, { QString::fromLatin1(action) });
    if (!process.waitForFinished(90000) || process.exitCode() != 0)
        qFatal(
            "the test server did not %s: %s", action, process.readAllStandardError().constData());
}

// The checker's own link dies with the server too.
void reconnect(const TestDatabase &test)
{
    QSqlDatabase checker = test.checker();
    checker.close();
    if (!checker.open())
        qFatal("the checker cannot reach the test server again");
}

QString password()
{
    QFile file(qEnvironmentVariable("SABELOT_TEST_PG_PASSWORD_FILE"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read the test server's password file");
    return QString::fromUtf8(file.readAll()).trimmed();
}

// Every message the program logs while the tests run, to check the password is never in one.
QStringList g_logged;
QtMessageHandler g_previous = nullptr;
void keepMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    g_logged << message;
    if (g_previous)
        g_previous(type, context, message);
}

struct Tally {
    int trials = 0;
    int survived = 0;
    int lost = 0;
};
Tally g_tally;

} // namespace

class tst_ServerAway : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { g_previous = qInstallMessageHandler(keepMessage); }
    void init() { server("status"); }
    void cleanup();
    void cleanupTestCase();
    void answerWhileServerAway_data();
    void answerWhileServerAway();
    void postWhileServerAway_data();
    void postWhileServerAway();
    void linkStateFollowsTheServer_data();
    void linkStateFollowsTheServer();
};

void tst_ServerAway::cleanup()
{
    // A failed check must not leave the server down for the next one.
    QProcess process;
    process.start(qEnvironmentVariable("SABELOT_TEST_PG_SERVER"), { QStringLiteral("status") });
    process.waitForFinished(30000);
    if (process.exitCode() != 0)
        server("start");
}

void tst_ServerAway::cleanupTestCase()
{
    qInstallMessageHandler(g_previous);
    QVERIFY(!g_logged.isEmpty()); // the re-opened connections were logged
    for (const QString &message : std::as_const(g_logged))
        QVERIFY2(!message.contains(password()), "the password must never be logged");
    QFile commandLine(QStringLiteral("/proc/self/cmdline"));
    QVERIFY(commandLine.open(QIODevice::ReadOnly));
    QVERIFY(!commandLine.readAll().contains(password().toUtf8()));
    qInfo("server away: trials %d, survived %d, lost %d", g_tally.trials, g_tally.survived,
        g_tally.lost);
}

void tst_ServerAway::answerWhileServerAway_data()
{
    // A reply lost after the server committed is made by tst_LostReply's proxy.
    QTest::addColumn<QByteArray>("how");
    QTest::newRow("fast stop") << QByteArray("stop");
    QTest::newRow("crash") << QByteArray("kill");
}

void tst_ServerAway::answerWhileServerAway()
{
    QFETCH(QByteArray, how);
    ++g_tally.trials;
    TestDatabase test;
    const qint64 ana = test.addPlayer(QStringLiteral("Ana"), true, 0);
    test.addPlayer(QStringLiteral("Berta"), true, 0);
    for (int i = 1; i <= 4; ++i)
        test.addQuestion(QStringLiteral("P%1").arg(i), QStringLiteral("bien"),
            QStringLiteral("bien"), QStringLiteral("mal"), QStringLiteral("peor"),
            QStringLiteral("T1"), QStringLiteral("Grupo 2"));
    const auto stored = [&] {
        return test.scalar(QStringLiteral("select Puntuacion from jugador where Id = ?"), { ana })
            .toLongLong();
    };

    store::ConexionBD connection(test.settings(), QStringLiteral("away"));
    connection.open();
    TPartida partida(connection);
    partida.Empezar(QStringLiteral("Grupo 2"));
    partida.Responder(Opcion::A);
    QCOMPARE(stored(), 10);
    const VistaPartida before = partida.vista();

    if (how == "kill") {
        // The test server commits without waiting for its disk; a commit that waits puts
        // everything before it on disk, so that the crash loses nothing that was stored.
        test.exec(QStringLiteral("set synchronous_commit = on"));
        test.exec(QStringLiteral("update jugador set Activo = Activo where Jugador = ?"),
            { QStringLiteral("Berta") });
    }
    server(how.constData());
    const QString first = errorOf([&] { partida.Responder(Opcion::A); });
    QVERIFY2(!first.isEmpty(), "an answer with the server away must fail");
    QCOMPARE(partida.vista(), before); // same question, same player, same scores
    const QString second = errorOf([&] { partida.Responder(Opcion::A); });
    QVERIFY2(!second.isEmpty(), "the server is still away");
    QCOMPARE(partida.vista(), before);
    for (const QString &message : { first, second })
        QVERIFY2(!message.contains(password()), "the password must never be shown");
    qInfo("while the server is away: %s | %s", qUtf8Printable(first), qUtf8Printable(second));

    server("start");
    reconnect(test);
    partida.Responder(Opcion::A); // no restart, no new connection made by hand
    QCOMPARE(stored(), 20);
    QCOMPARE(partida.vista().LPuntuacion, QStringLiteral("20"));
    QCOMPARE(partida.vista().LAcertadas, QStringLiteral("2"));
    QCOMPARE(partida.vista().TxtPregunta, QStringLiteral("P3"));
    QCOMPARE(partida.vista().LJugador, QStringLiteral("Ana"));
    partida.Responder(Opcion::A);
    QCOMPARE(stored(), 30);
    const qint64 expected = 30;
    if (stored() == expected)
        ++g_tally.survived;
    else
        ++g_tally.lost;
}

void tst_ServerAway::postWhileServerAway_data()
{
    QTest::addColumn<bool>("inserting");
    QTest::newRow("edit") << false;
    QTest::newRow("insert") << true;
}

void tst_ServerAway::postWhileServerAway()
{
    QFETCH(bool, inserting);
    ++g_tally.trials;
    TestDatabase test;
    test.addPlayer(QStringLiteral("Ana"), true, 5);
    store::Database db(test.settings());
    db.open();
    store::Table &players = db.TJugadores;
    if (inserting) {
        players.Append();
        players.setBoolean(QStringLiteral("Activo"), true);
        players.setInteger(QStringLiteral("Puntuacion"), 7);
    } else {
        players.Edit();
    }
    players.setText(QStringLiteral("Jugador"), QStringLiteral("Berta"));
    const DataSetState state = players.state();

    server("stop");
    const QString error = errorOf([&] { players.Post(); });
    QVERIFY2(!error.isEmpty(), "a store with the server away must fail");
    QCOMPARE(players.state(), state);
    QCOMPARE(players.asText(QStringLiteral("Jugador")), QStringLiteral("Berta"));
    QVERIFY(!error.contains(password()));

    server("start");
    reconnect(test);
    players.Post();
    QCOMPARE(players.state(), DataSetState::Browse);
    const QList<QVariantList> rows
        = test.rows(QStringLiteral("select Jugador from jugador order by Jugador"));
    const QList<QVariantList> expected = inserting
        ? QList<QVariantList> { { QStringLiteral("Ana") }, { QStringLiteral("Berta") } }
        : QList<QVariantList> { { QStringLiteral("Berta") } };
    QCOMPARE(rows, expected);
    // Later operations run on the connection made again.
    players.Refresh();
    QCOMPARE(players.recordCount(), expected.size());
    ++g_tally.survived;
}

void tst_ServerAway::linkStateFollowsTheServer_data()
{
    QTest::addColumn<QString>("driver");
    QTest::newRow("QODBC") << QStringLiteral("QODBC");
    QTest::newRow("QPSQL") << QStringLiteral("QPSQL");
}

void tst_ServerAway::linkStateFollowsTheServer()
{
    QFETCH(QString, driver);
    TestDatabase test;
    store::ConnectionSettings settings = test.settings();
    if (driver == QLatin1String("QPSQL")) {
        settings.driver = driver;
        settings.database = qEnvironmentVariable("SABELOT_TEST_PG_DATABASE");
        settings.host = qEnvironmentVariable("SABELOT_TEST_PG_HOST");
        settings.port = qEnvironmentVariable("SABELOT_TEST_PG_PORT").toInt();
    }
    store::ConexionBD connection(settings, QStringLiteral("enlace"));
    connection.open();
    QCOMPARE(store::linkState(connection.database()), store::LinkState::Alive);
    QVERIFY(!connection.reopenIfBroken()); // a live link is left as it is

    server("kill");
    // The client library learns it when the link is next used.
    QVERIFY(!errorOf([&] {
        store::sql::run(connection.database(), QStringLiteral("select 1"));
    }).isEmpty());
    QCOMPARE(store::linkState(connection.database()), store::LinkState::Broken);
    QVERIFY(!errorOf([&] { connection.reopenIfBroken(); }).isEmpty()); // still away

    server("start");
    reconnect(test);
    QVERIFY(connection.reopenIfBroken());
    QCOMPARE(store::linkState(connection.database()), store::LinkState::Alive);
    QSqlQuery query = store::sql::run(connection.database(), QStringLiteral("select 1"));
    QVERIFY(query.next());
}

QTEST_GUILESS_MAIN(tst_ServerAway)
#include "tst_ServerAway.moc"
