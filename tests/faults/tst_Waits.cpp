// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// Every wait has a bound: a server that accepts the connection and never answers, one that goes
// silent once connected (its processes stopped, a route that stops forwarding), and a row
// another connection holds locked, also behind another waiter, are given one bound, then the
// program says what did not answer and what is known of the answer. Also what the connection
// is given: keepalives and a user timeout on its socket, only the first line of the password
// file, and no text with a NUL character through the PostgreSQL driver.
#include "game/TPartida.h"
#include "store/connection/Espera.h"
#include "store/connection/Sql.h"
#include "store/connection/StoreError.h"
#include "store/connection/Vigia.h"
#include "store/operations/Database.h"
#include "support/CutProxy.h"
#include "support/TestDatabase.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

#include <libpq-fe.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/stat.h>

using testsupport::CutProxy;
using testsupport::errorOf;
using testsupport::TestDatabase;

namespace {

// A server that takes connections and never says a word.
quint16 g_silentPort = 0;
// Between the program and the test server, to stop forwarding.
std::unique_ptr<CutProxy> g_proxy;
// The longest click of the tests that make the server silent, in milliseconds.
qint64 g_longest = 0;

// What the windows are told of the store's waits: true when one begins, false when it ends.
QList<bool> g_avisos;
void keepAviso(bool waiting) { g_avisos << waiting; }

void server(const char *action)
{
    QProcess process;
    process.start(qEnvironmentVariable("SABELOT_TEST_PG_SERVER"), { QString::fromLatin1(action) });
    if (!process.waitForFinished(90000) || process.exitCode() != 0)
        qFatal(
            "the test server did not %s: %s", action, process.readAllStandardError().constData());
}

// Gives the password that the tests look for in error texts. qFatal ends the whole run when the
// file cannot be read, so the checks do not go on without it.
QString password()
{
    QFile file(qEnvironmentVariable("SABELOT_TEST_PG_PASSWORD_FILE"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read the test server's password file");
    QByteArray content = file.readAll();
    while (content.endsWith('\n'))
        content.chop(1);
    return QString::fromUtf8(content);
}

// The port is a parameter because the same settings lead to either server: g_silentPort for the
// one that does not answer, SABELOT_TEST_PG_PORT for the real one.
store::ConnectionSettings qpsql(quint16 port)
{
    store::ConnectionSettings settings;
    settings.driver = QStringLiteral("QPSQL");
    settings.database = QStringLiteral("sabelot");
    settings.host = QStringLiteral("127.0.0.1");
    settings.port = port;
    settings.passwordFile = qEnvironmentVariable("SABELOT_TEST_PG_PASSWORD_FILE");
    return settings;
}

// Host and port are left out because an ODBC data source name carries them, so the name alone
// decides which server is reached.
store::ConnectionSettings odbc(const QString &dsn)
{
    store::ConnectionSettings settings;
    settings.driver = QStringLiteral("QODBC");
    settings.database = dsn;
    settings.passwordFile = qEnvironmentVariable("SABELOT_TEST_PG_PASSWORD_FILE");
    return settings;
}

quint16 serverPort()
{
    return static_cast<quint16>(qEnvironmentVariableIntValue("SABELOT_TEST_PG_PORT"));
}

// The program's connection, straight to the server or through the proxy.
store::ConnectionSettings program(const QString &driver, bool throughProxy)
{
    if (driver == QLatin1String("QPSQL"))
        return qpsql(throughProxy ? g_proxy->port() : serverPort());
    return odbc(throughProxy ? QStringLiteral("sabelot-proxy") : QStringLiteral("sabelot"));
}

qint64 addGame(const TestDatabase &test)
{
    const qint64 ana = test.addPlayer(QStringLiteral("Ana"), true, 0);
    for (int i = 1; i <= 4; ++i)
        test.addQuestion(QStringLiteral("P%1").arg(i), QStringLiteral("bien"),
            QStringLiteral("bien"), QStringLiteral("mal"), QStringLiteral("peor"),
            QStringLiteral("T1"), QStringLiteral("Grupo 2"));
    return ana;
}

qint64 scoreOf(const TestDatabase &test, qint64 id)
{
    return test.scalar(QStringLiteral("select Puntuacion from jugador where Id = ?"), { id })
        .toLongLong();
}

// Waits until count (of the server's backends, on a pid) finds one, or none when gone.
void waitForBackend(
    const TestDatabase &test, const QString &count, const QVariant &pid, bool gone = false)
{
    for (int i = 0; i < 600; ++i) {
        const int found = test.scalar(count, { pid }).toInt();
        if ((found == 0) == gone)
            return;
        QTest::qWait(50);
    }
    qFatal("the backend never reached: %s", qPrintable(count));
}

// The bound every wait is given, as the messages state it.
QString bound(const QString &text) { return text.arg(store::ConexionBD::WaitSeconds); }

} // namespace

class tst_Waits : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void silentServer_data();
    void silentServer();
    void keepalivesOnTheLink_data();
    void keepalivesOnTheLink();
    void silentOnceConnected_data();
    void silentOnceConnected();
    void silentDuringAnEdit_data();
    void silentDuringAnEdit();
    void secondWaiterBehindAHeldRow_data();
    void secondWaiterBehindAHeldRow();
    void cleanup();
    void cleanupTestCase();
    void lockedRow();
    void onlyTheFirstLineIsThePassword();
    void nulRefusedThroughThePostgresqlDriver();
};

void tst_Waits::silentServer_data()
{
    QTest::addColumn<QString>("driver");
    QTest::newRow("QPSQL") << QStringLiteral("QPSQL");
    QTest::newRow("QODBC") << QStringLiteral("QODBC");
}

void tst_Waits::silentServer()
{
    QFETCH(QString, driver);
    const store::ConnectionSettings settings
        = driver == QLatin1String("QPSQL") ? qpsql(g_silentPort) : odbc("sabelot-silent");
    store::Database db(settings);
    // Bounded by the connect timeout; without it this waits for ever.
    const QString error = errorOf([&] { db.open(); });
    qInfo("%s", qUtf8Printable(error));
    QVERIFY2(error.contains(bound(QStringLiteral("no ha contestado en %1 segundos"))),
        qPrintable(error));
    QVERIFY(!db.TJugadores.active());
    QVERIFY(!error.contains(password()));
    qInfo("silent server (%s): trials 1, survived 1, lost 0", qUtf8Printable(driver));
}

void tst_Waits::keepalivesOnTheLink_data()
{
    QTest::addColumn<QString>("driver");
    QTest::newRow("QPSQL") << QStringLiteral("QPSQL");
    QTest::newRow("QODBC") << QStringLiteral("QODBC");
}

void tst_Waits::keepalivesOnTheLink()
{
    QFETCH(QString, driver);
    // The socket the connection opened, as the system holds it.
    const store::Vigia::Sockets before = store::Vigia::sockets();
    store::ConexionBD connection(program(driver, false), QStringLiteral("enlace"));
    connection.open();
    int fd = -1;
    for (const auto &socket : store::Vigia::sockets()) {
        if (std::find(before.cbegin(), before.cend(), socket) == before.cend())
            fd = socket.first;
    }
    QVERIFY(fd >= 0);
    const auto option = [fd](int level, int name) {
        int value = -1;
        socklen_t length = sizeof value;
        if (::getsockopt(fd, level, name, &value, &length) != 0)
            return -1;
        return value;
    };
    const int bound = store::ConexionBD::WaitSeconds;
    QCOMPARE(option(SOL_SOCKET, SO_KEEPALIVE), 1);
    QCOMPARE(option(IPPROTO_TCP, TCP_KEEPIDLE), bound / 2);
    QCOMPARE(option(IPPROTO_TCP, TCP_KEEPINTVL), 1);
    QCOMPARE(option(IPPROTO_TCP, TCP_KEEPCNT), bound / 2);
    QCOMPARE(option(IPPROTO_TCP, TCP_USER_TIMEOUT), bound * 1000);
}

void tst_Waits::silentOnceConnected_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<bool>("stall"); // the proxy stops forwarding; else the server is stopped
    for (const char *driver : { "QPSQL", "QODBC" }) {
        QTest::addRow("%s, server stopped (SIGSTOP)", driver)
            << QString::fromLatin1(driver) << false;
        QTest::addRow("%s, proxy stops forwarding", driver) << QString::fromLatin1(driver) << true;
    }
}

void tst_Waits::silentOnceConnected()
{
    QFETCH(QString, driver);
    QFETCH(bool, stall);
    TestDatabase test;
    const qint64 ana = addGame(test);
    store::ConexionBD connection(program(driver, stall), QStringLiteral("silencio"));
    connection.open();
    TPartida partida(connection);
    partida.Empezar(QStringLiteral("Grupo 2"));
    partida.Responder(Opcion::A);
    QCOMPARE(scoreOf(test, ana), 10);
    const VistaPartida before = partida.vista();
    QSqlQuery backend
        = store::sql::run(connection.database(), QStringLiteral("select pg_backend_pid()"));
    QVERIFY(backend.next());
    const QVariant pid = backend.value(0);
    backend.finish();

    // The server keeps the link open and answers nothing; the peer's system acknowledges.
    if (stall)
        g_proxy->stall(true);
    else
        server("pause");
    g_avisos.clear();
    store::Espera::setAviso(&keepAviso);
    QElapsedTimer clock;
    clock.start();
    const QString error = errorOf([&] { partida.Responder(Opcion::A); });
    const qint64 took = clock.elapsed();
    store::Espera::setAviso(nullptr);
    if (stall)
        g_proxy->stall(false);
    else
        server("resume");
    // The wait cursor shows once, from the click's first statement to its verdict.
    QCOMPARE(g_avisos, QList<bool>({ true, false }));
    g_longest = std::max(g_longest, took);
    qInfo("after %.1f s: %s", double(took) / 1000, qUtf8Printable(error));
    QVERIFY2(error.contains(bound(QStringLiteral("no ha contestado en %1 segundos")))
            && error.contains(QStringLiteral("no se sabe")),
        qPrintable(error));
    QCOMPARE(partida.vista(), before);

    // The statement the server was sent may still commit once it goes on; its backend then
    // finds the link gone. The next click asks for the key and counts the answer once.
    waitForBackend(
        test, QStringLiteral("select count(*) from pg_stat_activity where pid = ?"), pid, true);
    partida.Responder(Opcion::A);
    const qint64 stored = scoreOf(test, ana);
    QCOMPARE(QString::number(stored), partida.vista().LPuntuacion);
    QCOMPARE(test.scalar(QStringLiteral("select count(*) from jugada")).toLongLong(), stored / 10);
    qInfo("silent server once connected (%s, %s): trials 1, survived 1, lost 0; the click took "
          "%.1f s",
        qUtf8Printable(driver), stall ? "proxy stops forwarding" : "SIGSTOP", double(took) / 1000);
}

void tst_Waits::silentDuringAnEdit_data()
{
    QTest::addColumn<QString>("driver");
    QTest::newRow("QPSQL") << QStringLiteral("QPSQL");
    QTest::newRow("QODBC") << QStringLiteral("QODBC");
}

void tst_Waits::silentDuringAnEdit()
{
    QFETCH(QString, driver);
    TestDatabase test;
    test.addPlayer(QStringLiteral("Ana"), true, 5);
    store::Database db(program(driver, false));
    db.open();
    QSqlQuery backend
        = store::sql::run(db.connection.database(), QStringLiteral("select pg_backend_pid()"));
    QVERIFY(backend.next());
    const QVariant pid = backend.value(0);
    backend.finish();
    db.TJugadores.Edit();
    db.TJugadores.setText(QStringLiteral("Jugador"), QStringLiteral("Berta"));

    server("pause");
    QElapsedTimer clock;
    clock.start();
    const QString error = errorOf([&] { db.TJugadores.Post(); });
    const qint64 took = clock.elapsed();
    server("resume");
    g_longest = std::max(g_longest, took);
    qInfo("after %.1f s: %s", double(took) / 1000, qUtf8Printable(error));
    QVERIFY2(error.contains(bound(QStringLiteral("no ha contestado en %1 segundos")))
            && error.contains(QStringLiteral("no se sabe")),
        qPrintable(error));
    QCOMPARE(db.TJugadores.state(), store::DataSetState::Edit);

    // Stored once the server goes on, or not: posting again stores it either way.
    waitForBackend(
        test, QStringLiteral("select count(*) from pg_stat_activity where pid = ?"), pid, true);
    db.TJugadores.Post();
    QCOMPARE(db.TJugadores.state(), store::DataSetState::Browse);
    QCOMPARE(test.scalar(QStringLiteral("select Jugador from jugador")).toString(),
        QStringLiteral("Berta"));
    qInfo("silent server during an edit (%s, SIGSTOP): trials 1, survived 1, lost 0; the post "
          "took %.1f s",
        qUtf8Printable(driver), double(took) / 1000);
}

void tst_Waits::secondWaiterBehindAHeldRow_data()
{
    QTest::addColumn<QString>("driver");
    QTest::newRow("QPSQL") << QStringLiteral("QPSQL");
    QTest::newRow("QODBC") << QStringLiteral("QODBC");
}

void tst_Waits::secondWaiterBehindAHeldRow()
{
    QFETCH(QString, driver);
    TestDatabase test;
    const qint64 ana = addGame(test);
    store::ConexionBD connection(program(driver, false), QStringLiteral("segundo"));
    connection.open();
    TPartida partida(connection);
    partida.Empezar(QStringLiteral("Grupo 2"));
    const VistaPartida before = partida.vista();

    // One connection holds Ana's row; another program waits for it, and gives up after 3 s,
    // when the program behind it starts waiting on the row itself.
    QSqlDatabase holder = test.checker();
    QVERIFY(holder.transaction());
    test.exec(QStringLiteral("update jugador set Activo = Activo where Id = ?"), { ana });
    const QByteArray port = QByteArray::number(serverPort());
    const QByteArray secret = password().toUtf8();
    const char *keys[] = { "host", "port", "dbname", "user", "password", nullptr };
    const char *values[]
        = { "127.0.0.1", port.constData(), "sabelot", "sysdba", secret.constData(), nullptr };
    PGconn *first = PQconnectdbParams(keys, values, 0);
    QVERIFY2(PQstatus(first) == CONNECTION_OK, PQerrorMessage(first));
    const int firstPid = PQbackendPID(first);
    const QByteArray update = "set lock_timeout = '3s'; update jugador set Puntuacion = "
                              "Puntuacion + 10 where Id = "
        + QByteArray::number(ana);
    QVERIFY(PQsendQuery(first, update.constData()) == 1);
    waitForBackend(test,
        QStringLiteral("select count(*) from pg_stat_activity where pid = ? and "
                       "wait_event_type = 'Lock'"),
        firstPid);

    QElapsedTimer clock;
    clock.start();
    const QString error = errorOf([&] { partida.Responder(Opcion::A); });
    const qint64 took = clock.elapsed();
    qInfo("after %.1f s: %s", double(took) / 1000, qUtf8Printable(error));
    // The PostgreSQL driver passes on the server's context, which names the row it waited for;
    // psqlODBC does not, and the message says only that the server did not finish in time.
    QVERIFY2(error.contains(bound(QStringLiteral("en %1 segundos")))
            && error.contains(QStringLiteral("no se ha guardado nada"), Qt::CaseInsensitive)
            && (driver == QLatin1String("QODBC") || error.contains(QStringLiteral("bloqueada"))),
        qPrintable(error));
    QCOMPARE(partida.vista(), before);
    while (PGresult *result = PQgetResult(first))
        PQclear(result);
    PQfinish(first);
    QVERIFY(holder.commit());
    QCOMPARE(scoreOf(test, ana), 0);

    partida.Responder(Opcion::A);
    QCOMPARE(scoreOf(test, ana), 10);
    QCOMPARE(partida.vista().LPuntuacion, QStringLiteral("10"));
    qInfo("second waiter behind a held row (%s): trials 1, survived 1, lost 0; refused after "
          "%.1f s",
        qUtf8Printable(driver), double(took) / 1000);
}

void tst_Waits::cleanup()
{
    // A failed check must not leave the server silent for the next one.
    store::Espera::setAviso(nullptr);
    g_proxy->stall(false);
    server("resume");
}

void tst_Waits::cleanupTestCase()
{
    qInfo("silent server once connected: longest click %.1f s (bound %d s)",
        double(g_longest) / 1000, store::ConexionBD::WaitSeconds);
}

void tst_Waits::lockedRow()
{
    TestDatabase test;
    const qint64 ana = test.addPlayer(QStringLiteral("Ana"), true, 0);
    for (int i = 1; i <= 3; ++i)
        test.addQuestion(QStringLiteral("P%1").arg(i), QStringLiteral("bien"),
            QStringLiteral("bien"), QStringLiteral("mal"), QStringLiteral("peor"),
            QStringLiteral("T1"), QStringLiteral("Grupo 2"));
    store::Database db(odbc(QStringLiteral("sabelot")));
    db.open();
    TPartida partida(db.connection);
    partida.Empezar(QStringLiteral("Grupo 2"));
    const VistaPartida before = partida.vista();

    // Another connection holds Ana's row in a transaction it does not end.
    QSqlDatabase holder = test.checker();
    QVERIFY(holder.transaction());
    test.exec(QStringLiteral("update jugador set Activo = Activo where Id = ?"), { ana });
    const QString error = errorOf([&] { partida.Responder(Opcion::A); });
    qInfo("%s", qUtf8Printable(error));
    QVERIFY2(error.contains(QStringLiteral("tiene esta fila bloqueada"))
            && error.contains(bound(QStringLiteral("en %1 segundos"))),
        qPrintable(error));
    QCOMPARE(partida.vista(), before);
    db.TJugadores.Edit();
    db.TJugadores.setText(QStringLiteral("Jugador"), QStringLiteral("Ana María"));
    QVERIFY(errorOf([&] { db.TJugadores.Post(); }).contains(QStringLiteral("bloqueada")));
    QCOMPARE(db.TJugadores.state(), store::DataSetState::Edit);
    QVERIFY(holder.commit());

    // Released: both go through, once.
    db.TJugadores.Post();
    partida.Responder(Opcion::A);
    QCOMPARE(
        test.scalar(QStringLiteral("select Puntuacion from jugador where Id = ?"), { ana }).toInt(),
        10);
    QCOMPARE(partida.vista().LPuntuacion, QStringLiteral("10"));
    QCOMPARE(
        test.scalar(QStringLiteral("select Jugador from jugador where Id = ?"), { ana }).toString(),
        QStringLiteral("Ana María"));
    qInfo("locked row: trials 1, survived 1, lost 0");
}

void tst_Waits::onlyTheFirstLineIsThePassword()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("password"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // With a CRLF ending and a second line, the password matches only if the reader stops at the
    // first line and drops the carriage return as well.
    file.write(password().toUtf8() + "\r\nuna nota de quien la guardó\n");
    file.close();
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0600) == 0);
    // Each driver gets its own copy of the settings, pointed at the same two-line file. The
    // connection is destroyed at the end of each pass, before its name is used again.
    for (store::ConnectionSettings settings : { odbc(QStringLiteral("sabelot")),
             qpsql(static_cast<quint16>(qEnvironmentVariableIntValue("SABELOT_TEST_PG_PORT"))) }) {
        settings.passwordFile = path;
        store::ConexionBD connection(settings, QStringLiteral("first-line"));
        connection.open();
        QVERIFY(connection.isOpen());
    }
}

void tst_Waits::nulRefusedThroughThePostgresqlDriver()
{
    TestDatabase test;
    store::Database db(
        qpsql(static_cast<quint16>(qEnvironmentVariableIntValue("SABELOT_TEST_PG_PORT"))));
    db.open();
    db.TJugadores.Append();
    db.TJugadores.setBoolean(QStringLiteral("Activo"), true);
    const QString error = errorOf([&] {
        // The refusal has to come from setText, before any Post. Read as a C string this value
        // would end after P and the rest would be lost silently.
        db.TJugadores.setText(
            QStringLiteral("Jugador"), QStringLiteral("P") + QChar(0) + QStringLiteral("oculto"));
    });
    QVERIFY2(
        error.contains(QStringLiteral("carácter nulo")) && error.contains(QLatin1String("Jugador")),
        qPrintable(error));
    db.TJugadores.Cancel();
    QCOMPARE(test.scalar(QStringLiteral("select count(*) from jugador")).toInt(), 0);
}

int main(int argc, char **argv)
{
    testsupport::SilentServer silent;
    g_silentPort = silent.port();
    // A data source that leads to the silent server, beside the test server's own.
    QTemporaryDir dir;
    testsupport::addDataSource(dir.path(), "sabelot-silent", silent.port());
    g_proxy = std::make_unique<CutProxy>(serverPort());
    QTemporaryDir proxyDir;
    testsupport::addDataSource(proxyDir.path(), "sabelot-proxy", g_proxy->port());
    QCoreApplication app(argc, argv);
    tst_Waits test;
    const int failed = QTest::qExec(&test, argc, argv);
    g_proxy.reset();
    return failed;
}

#include "tst_Waits.moc"
