// Every wait has a bound: a server that accepts the connection and never answers, and a row
// another connection holds locked, are given a few seconds, then the program says what did not
// answer and nothing has moved. Also what the connection is given: only the first line of the
// password file, and no text with a NUL character through the PostgreSQL driver.
#include "game/TPartida.h"
#include "store/Database.h"
#include "store/StoreError.h"
#include "support/CutProxy.h"
#include "support/TestDatabase.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using testsupport::errorOf;
using testsupport::TestDatabase;

namespace {

// A server that takes connections and never says a word.
quint16 g_silentPort = 0;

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

store::ConnectionSettings odbc(const QString &dsn)
{
    store::ConnectionSettings settings;
    settings.driver = QStringLiteral("QODBC");
    settings.database = dsn;
    settings.passwordFile = qEnvironmentVariable("SABELOT_TEST_PG_PASSWORD_FILE");
    return settings;
}

// The bound every wait is given, as the messages state it.
QString bound(const QString &text) { return text.arg(store::ConexionBD::WaitSeconds); }

} // namespace

class tst_Waits : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void silentServer_data();
    void silentServer();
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
    file.write(password().toUtf8() + "\r\nuna nota de quien la guardó\n");
    file.close();
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0600) == 0);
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
    QCoreApplication app(argc, argv);
    tst_Waits test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_Waits.moc"
