// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// Windows used just after the PostgreSQL server restarted, through ODBC and through the
// PostgreSQL driver: the connection is made again on the way, and a game starts or a table is
// read at once, with no error and no second try.
#include "GameWindow.h"
#include "game/UnidadJugadores.h"
#include "game/UnidadJugar.h"
#include "store/connection/ConexionBD.h"
#include "store/operations/Database.h"
#include "support/Gui.h"
#include "support/TestDatabase.h"
#include "widgets/data/DbNavigator.h"

#include <QApplication>
#include <QProcess>
#include <QTest>
#include <QToolButton>

using gametest::box;
using gametest::clickOption;
using gametest::label;
using testsupport::TestDatabase;

namespace {

// Runs the server command with one word, such as "restart", and waits up to 90 seconds for it. Any
// failure ends the whole program through qFatal(), since the tests mean nothing with the server in
// an unknown state.
void server(const char *action)
{
    const QString command = qEnvironmentVariable("SABELOT_TEST_PG_SERVER");
    if (command.isEmpty())
        qFatal("SABELOT_TEST_PG_SERVER is not set: this test needs the server of "
               "tests/support/pg-fixture.sh");
    QProcess process;
    process.start(command, { QString::fromLatin1(action) });
    if (!process.waitForFinished(90000) || process.exitCode() != 0)
        qFatal(
            "the test server did not %s: %s", action, process.readAllStandardError().constData());
}

// Gives the fixture's settings as they are for ODBC. For the PostgreSQL driver it replaces the
// driver, database, host and port with those of the test server, and the other settings stay the
// fixture's.
store::ConnectionSettings settingsFor(const TestDatabase &test, const QString &driver)
{
    store::ConnectionSettings settings = test.settings();
    if (driver == QLatin1String("QPSQL")) {
        settings.driver = driver;
        settings.database = qEnvironmentVariable("SABELOT_TEST_PG_DATABASE");
        settings.host = qEnvironmentVariable("SABELOT_TEST_PG_HOST");
        settings.port = qEnvironmentVariable("SABELOT_TEST_PG_PORT").toInt();
    }
    return settings;
}

// Opens the fixture's own connection again after a restart. Copies of a QSqlDatabase share one
// connection, so opening this copy mends the one the fixture uses.
void reconnect(const TestDatabase &test)
{
    QSqlDatabase checker = test.checker(); // its link died with the server too
    checker.close();
    if (!checker.open())
        qFatal("the checker cannot reach the test server again");
}

// Shows a game on "Grupo 3", the group the test questions are added to. The window is made on the
// heap, and cleanup() deletes it if a test stops before closing it.
TFormJugar *play(store::ConexionBD &connection)
{
    auto *window = new TFormJugar(connection, QStringLiteral("Grupo 3"));
    window->show();
    if (!QTest::qWaitForWindowExposed(window))
        qWarning("the game window was not exposed");
    return window;
}

// Counts over all the tests of the run. A trial is counted when a test starts and a survival on
// its last line, so the difference is the tests that failed. A loss is a score that did not reach
// the database.
struct Tally {
    int trials = 0;
    int survived = 0;
    int lost = 0;
};
Tally g_tally;

} // namespace

class tst_ServidorReiniciado final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup();
    void cleanupTestCase();
    void firstGameAfterRestartStarts_data();
    void firstGameAfterRestartStarts();
    void wizardAfterRestartReadsThePlayers_data() { firstGameAfterRestartStarts_data(); }
    void wizardAfterRestartReadsThePlayers();
};

// Runs after each test, failed ones included, so it deletes the game windows that a test stopped
// halfway left open.
void tst_ServidorReiniciado::cleanup()
{
    qDeleteAll(testsupport::topLevelWindows<TFormJugar>());
    // A failed check must not leave the server down for the next one.
    QProcess process;
    process.start(qEnvironmentVariable("SABELOT_TEST_PG_SERVER"), { QStringLiteral("status") });
    process.waitForFinished(30000);
    // A status other than zero is taken as a stopped server.
    if (process.exitCode() != 0)
        server("start");
}

void tst_ServidorReiniciado::cleanupTestCase()
{
    qInfo("server restarted while idle: trials %d, survived %d, lost %d", g_tally.trials,
        g_tally.survived, g_tally.lost);
}

// Gives one run per driver. The wizard's test uses these rows as well.
void tst_ServidorReiniciado::firstGameAfterRestartStarts_data()
{
    QTest::addColumn<QString>("driver");
    QTest::newRow("QODBC") << QStringLiteral("QODBC");
    QTest::newRow("QPSQL") << QStringLiteral("QPSQL");
}

// Plays once to put the connection to use, restarts the server while nothing is running, and then
// starts a second game that has to work on the first try.
void tst_ServidorReiniciado::firstGameAfterRestartStarts()
{
    QFETCH(QString, driver);
    ++g_tally.trials;
    TestDatabase test;
    const qint64 ana = test.addPlayer(QStringLiteral("Ana"), true, 0);
    test.addPlayer(QStringLiteral("Berta"), true, 0);
    // The right text is also option A, so a click on A answers any of the three questions well.
    for (int i = 1; i <= 3; ++i)
        test.addQuestion(QStringLiteral("P%1").arg(i), QStringLiteral("bien"),
            QStringLiteral("bien"), QStringLiteral("mal"), QStringLiteral("peor"),
            QStringLiteral("T1"), QStringLiteral("Grupo 3"));
    store::ConexionBD connection(settingsFor(test, driver), QStringLiteral("reinicio"));
    connection.open();
    // The number grows when the connection is made again. It is kept here to show later that the
    // second game did not run on the old link.
    const quint64 before = connection.generation();
    {
        // The block ends this watch for dialogs before the restart, so that the second game is
        // watched from zero.
        auto none = testsupport::noModalExpected();
        TFormJugar *first = play(connection);
        QCOMPARE(label(first, "LJugador"), QStringLiteral("Ana"));
        first->close();
        QCOMPARE(none->count(), 0);
    }

    server("restart");
    reconnect(test);

    auto none = testsupport::noModalExpected();
    TFormJugar *window = play(connection);
    QApplication::processEvents();
    // The text of any dialog is logged before the count is checked, because a failed check leaves
    // the test at once.
    for (const testsupport::ModalSeen &seen : none->seen())
        qWarning("shown: %s", qPrintable(seen.text));
    QCOMPARE(none->count(), 0);
    QVERIFY(window->partida());
    QCOMPARE(label(window, "LJugador"), QStringLiteral("Ana"));
    QCOMPARE(box(window, "TxtPregunta"), QStringLiteral("P1"));
    QVERIFY(connection.generation() > before); // made again, once
    // The game plays on the new connection, and the score is stored.
    clickOption(window, QLatin1Char('A'));
    QCOMPARE(none->count(), 0);
    // Read through the fixture's connection and not the game's, so it shows what is really stored:
    // Ana's 0 plus 10 for one right answer.
    const int stored
        = test.scalar(QStringLiteral("select Puntuacion from jugador where Id = ?"), { ana })
              .toInt();
    // Counted before the comparison, which would return first.
    if (stored != 10)
        ++g_tally.lost;
    QCOMPARE(stored, 10);
    window->close();
    ++g_tally.survived;
}

// The same restart with the wizard open: its players table has to be read again through the
// navigator's refresh button.
void tst_ServidorReiniciado::wizardAfterRestartReadsThePlayers()
{
    QFETCH(QString, driver);
    ++g_tally.trials;
    TestDatabase test;
    test.addPlayer(QStringLiteral("Ana"), true, 0);
    store::Database datos(settingsFor(test, driver));
    datos.open();
    TFormJugadores wizard(datos);
    wizard.show();
    QVERIFY(QTest::qWaitForWindowExposed(&wizard));
    // Berta is added after the wizard has read the table. A count of 2 at the end therefore proves
    // a new read, as the rows held from before would give 1.
    test.addPlayer(QStringLiteral("Berta"), true, 0);

    server("restart");
    reconnect(test);
    // The players table reads its rows again on the new connection, without a word.
    auto none = testsupport::noModalExpected();
    auto *navigator = wizard.findChild<widgets::DbNavigator *>(QStringLiteral("DBNavigator1"));
    QVERIFY(navigator);
    QToolButton *refresh = navigator->button(widgets::NavButton::Refresh);
    QVERIFY(refresh && refresh->isEnabled());
    QTest::mouseClick(refresh, Qt::LeftButton);
    QApplication::processEvents();
    for (const testsupport::ModalSeen &seen : none->seen())
        qWarning("shown: %s", qPrintable(seen.text));
    QCOMPARE(none->count(), 0);
    QCOMPARE(datos.TJugadores.recordCount(), 2);
    ++g_tally.survived;
}

QTEST_MAIN(tst_ServidorReiniciado)
#include "tst_ServidorReiniciado.moc"
