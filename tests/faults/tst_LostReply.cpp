// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// PostgreSQL replies lost for real: a proxy between the program and the server cuts the link
// either before the score statement reaches the server or once the server has committed it and
// answered, and another connection writes the same player meanwhile. Every time the stored sum
// is exact, also when the lost reply is that of an undo or of the answer then undone; the answer
// log keeps every wrong answer, pass and undo once; a new row is stored once; without the table
// of stored answers the program says that it cannot tell, and never stores again on its own.
#include "game/TPartida.h"
#include "store/connection/StoreError.h"
#include "store/operations/Database.h"
#include "store/operations/GuardarTema.h"
#include "store/operations/Jugadas.h"
#include "support/CutProxy.h"
#include "support/TestDatabase.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

using testsupport::CutProxy;
using testsupport::errorOf;
using testsupport::TestDatabase;

namespace {

// Made by main before the first connection and reset after the last test, so throughProxy() can
// read its port at any point in between. All the tests share it: what one row leaves set on it
// reaches the next unless cleanup() undoes it.
std::unique_ptr<CutProxy> g_proxy;

// One row adds to trials as it starts and to survived or lost only near its end. A check that
// fails before that point returns from the test at once, so trials can be greater than survived
// plus lost.
struct Tally {
    int trials = 0;
    int survived = 0;
    int lost = 0;
};
// Shared by scoreStoredExactlyOnce (20 rows), undoStoredExactlyOnce (8) and keyLookupCut (2), so a
// full run counts 30 trials. withoutAnswersTableNeverStoresTwice adds nothing here.
Tally g_scores;
Tally g_log;
// Counts newRowStoredOnce only; the rows without a known key are checked but not tallied.
Tally g_rows;
Tally g_renames;

// The program's connection, through the proxy.
store::ConnectionSettings throughProxy(const QString &driver)
{
    store::ConnectionSettings settings;
    settings.driver = driver;
    settings.user = QStringLiteral("sysdba");
    settings.passwordFile = qEnvironmentVariable("SABELOT_TEST_PG_PASSWORD_FILE");
    // With ODBC the database is the name of a data source, and the proxy's port is in the entry
    // that main adds under this name. The PostgreSQL driver takes host and port directly from the
    // settings.
    if (driver == QLatin1String("QODBC")) {
        settings.database = QStringLiteral("sabelot-proxy");
    } else {
        settings.database = QStringLiteral("sabelot");
        settings.host = QStringLiteral("127.0.0.1");
        settings.port = g_proxy->port();
    }
    return settings;
}

// Another computer: its own connection straight to the server.
store::ConnectionSettings direct()
{
    // Names the data source "sabelot" and not "sabelot-proxy", so this connection can still write
    // while the proxy refuses the program's.
    store::ConnectionSettings settings;
    settings.driver = QStringLiteral("QODBC");
    settings.database = QStringLiteral("sabelot");
    settings.passwordFile = qEnvironmentVariable("SABELOT_TEST_PG_PASSWORD_FILE");
    return settings;
}

// Reads through the test database and not through the program's connection, so the sum can be
// checked while the program is cut off.
qint64 scoreOf(const TestDatabase &test, qint64 id)
{
    return test.scalar(QStringLiteral("select Puntuacion from jugador where Id = ?"), { id })
        .toLongLong();
}

// The log's rows of a game, in order, as "Secuencia Player Puntos Deshace Question Opcion
// Acierto" (a dash for a null).
QStringList logOf(const TestDatabase &test, qint64 game)
{
    QStringList rows;
    // The left join keeps the rows without a question, such as those of an undo. The player's name
    // is the one in jugador now, not the one at the time of the answer, so a rename also changes
    // how earlier rows read here.
    for (const QVariantList &row : test.rows(
             QStringLiteral("select j.Secuencia, l.Jugador, j.Puntos, j.Deshace, p.Pregunta, "
                            "j.Opcion, case when j.Acierto then 1 when not j.Acierto then 0 end, "
                            "case when j.Agotado then 1 else 0 end from jugada j join jugador l "
                            "on l.Id = j.Jugador left join pregunta p on p.Clave = j.Pregunta "
                            "where j.Partida = ? order by j.Secuencia"),
             { game })) {
        QStringList words;
        // The last column, the time-out flag, is left out of the words because it is 0 or 1 and
        // never null; it only decides whether "agotado" is added.
        for (const QVariant &value : row.mid(0, row.size() - 1))
            words << (value.isNull() ? QStringLiteral("-") : value.toString());
        // An answer whose time ran out says so at the end.
        if (row.last().toInt() != 0)
            words << QStringLiteral("agotado");
        // An undo of row 2 worth 10 points reads "3 Ana -10 2 - - -": sequence 3, minus ten
        // points, undoes 2, and no question, option or result.
        rows << words.join(QLatin1Char(' '));
    }
    return rows;
}

void addQuestions(const TestDatabase &test)
{
    // Six questions with the same answers: A is right in each and B is wrong. The tests count on
    // their being asked in the order P1, P2, P3, so the question on show tells how many answers
    // the game has counted.
    for (int i = 1; i <= 6; ++i)
        test.addQuestion(QStringLiteral("P%1").arg(i), QStringLiteral("bien"),
            QStringLiteral("bien"), QStringLiteral("mal"), QStringLiteral("peor"),
            QStringLiteral("T1"), QStringLiteral("Grupo 2"));
}

} // namespace

// Qt Test runs each test once for every row of its _data function. A row makes its own
// TestDatabase and connection, arms the proxy just before the action whose statement is to be cut,
// checks with fired() that the cut took place, and then compares what the program shows with what
// the server holds.
class tst_LostReply : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanupTestCase();
    // Runs after every row, also after one that a failed check ended early. Otherwise a row that
    // stopped with the server "away" would keep all the later rows from connecting.
    void cleanup() { g_proxy->refuse(false); }
    void scoreStoredExactlyOnce_data();
    void scoreStoredExactlyOnce();
    void withoutAnswersTableNeverStoresTwice_data();
    void withoutAnswersTableNeverStoresTwice();
    void newRowStoredOnce_data();
    void newRowStoredOnce();
    void rowWithoutKnownKeyMayOrMayNotBeStored_data();
    void rowWithoutKnownKeyMayOrMayNotBeStored();
    void undoStoredExactlyOnce_data();
    void undoStoredExactlyOnce();
    void logStoredExactlyOnce_data();
    void logStoredExactlyOnce();
    void renameWhoseCommitIsCut_data();
    void renameWhoseCommitIsCut();
    void keyLookupCut_data();
    void keyLookupCut();
};

void tst_LostReply::cleanupTestCase()
{
    // The tallies are only printed. Whether the run passes is decided by the checks inside each
    // row.
    qInfo("lost reply, scores (proxy cut before the request or after the committed reply, "
          "another writer meanwhile): trials %d, survived %d, lost %d",
        g_scores.trials, g_scores.survived, g_scores.lost);
    qInfo("lost reply, the answer log (wrong answers, passes, their undos; proxy cut before the "
          "request or after the committed reply): trials %d, survived %d, lost %d",
        g_log.trials, g_log.survived, g_log.lost);
    qInfo("lost reply, new rows (proxy cut after the committed reply): trials %d, survived %d, "
          "lost %d",
        g_rows.trials, g_rows.survived, g_rows.lost);
    qInfo("lost reply, topic renames (proxy cut before the COMMIT or after its reply; told in "
          "Spanish what was stored): trials %d, survived %d, lost %d",
        g_renames.trials, g_renames.survived, g_renames.lost);
}

void tst_LostReply::scoreStoredExactlyOnce_data()
{
    QTest::addColumn<QString>("driver");
    // The cut travels as an int and is cast back to CutProxy::Cut when the proxy is armed.
    QTest::addColumn<int>("cut");
    // Whether the server stays out of reach after the cut (so that the writer comes between).
    QTest::addColumn<bool>("away");
    QTest::addColumn<QString>("writer");
    // Two drivers, two cuts and five cases (four writers with the server away, one with it back at
    // once) give 20 rows.
    for (const char *driver : { "QODBC", "QPSQL" }) {
        for (const auto &[cut, cutName] : { std::pair { CutProxy::Cut::BeforeRequest, "before" },
                 std::pair { CutProxy::Cut::AfterReply, "after commit" } }) {
            for (const char *writer : { "none", "another score", "no-op update", "rename" })
                QTest::addRow("%s, cut %s, %s", driver, cutName, writer) << QString::fromLatin1(
                    driver) << static_cast<int>(cut) << true << QString::fromLatin1(writer);
            // No writer here: the game reconnects and settles the answer inside the same call,
            // which leaves the test no moment to write in between.
            QTest::addRow("%s, cut %s, back at once", driver, cutName) << QString::fromLatin1(
                driver) << static_cast<int>(cut) << false << QStringLiteral("none");
        }
    }
}

void tst_LostReply::scoreStoredExactlyOnce()
{
    QFETCH(QString, driver);
    QFETCH(int, cut);
    QFETCH(bool, away);
    QFETCH(QString, writer);
    ++g_scores.trials;
    TestDatabase test;
    const qint64 ana = test.addPlayer(QStringLiteral("Ana"), true, 0);
    test.addPlayer(QStringLiteral("Berta"), true, 0);
    addQuestions(test);
    const auto stored = [&] {
        return test.scalar(QStringLiteral("select Puntuacion from jugador where Id = ?"), { ana })
            .toLongLong();
    };

    store::ConexionBD connection(throughProxy(driver), QStringLiteral("lost"));
    connection.open();
    TPartida partida(connection);
    partida.Empezar(QStringLiteral("Grupo 2"));
    // An empty notice means that the game found the table of answers. Without that table it shows
    // textoSinClave(), as the next test expects.
    QCOMPARE(partida.aviso(), QString());
    // The first answer goes through uncut, so the game already has 10 points and one logged row
    // when the link is lost on the second.
    partida.Responder(Opcion::A);
    QCOMPARE(stored(), 10);
    const VistaPartida before = partida.vista();

    // Set before the cut because the program may try to reconnect within the very call that loses
    // the link. The link already open keeps working until the proxy cuts it, so with AfterReply
    // the statement is still committed.
    g_proxy->refuse(away);
    g_proxy->arm(static_cast<CutProxy::Cut>(cut));
    const QString error = errorOf([&] { partida.Responder(Opcion::A); });
    // Without this check a row in which nothing was cut would pass as if it had survived a lost
    // reply.
    QVERIFY(g_proxy->fired());
    if (away) {
        QVERIFY2(!error.isEmpty(), "the answer cannot be stored while the server is away");
        // The view must not move, even when the server did commit the answer: the game does not
        // count points that it cannot confirm.
        QCOMPARE(partida.vista(), before);
        qInfo("%s", qUtf8Printable(error));
    } else {
        // The link came back at once: the game found out by itself and moved on.
        QCOMPARE(error, QString());
    }

    qint64 other = 0;
    // A second game adds ten points to the same player. The stored sum then no longer tells by
    // itself whether the cut answer arrived: 20 may be 10 + 10 of this game or 10 of each.
    if (writer == QLatin1String("another score")) {
        store::ConexionBD otherComputer(direct(), QStringLiteral("other"));
        otherComputer.open();
        store::Jugadas otherGame(otherComputer);
        otherGame.empezar();
        otherGame.anotar(ana, 10);
        other = 10;
    } else if (writer == QLatin1String("no-op update")) {
        // PostgreSQL writes a new version of each row even when the values stay the same, so the
        // row has been touched while the sum has not. The expected sum is still 30.
        test.exec(QStringLiteral("update jugador set Activo = Activo"));
    } else if (writer == QLatin1String("rename")) {
        // The retry has to find the player by Id, since the name no longer matches. The game goes
        // on showing "Ana", while the log, which joins on jugador, shows "Ana María".
        test.exec(QStringLiteral("update jugador set Jugador = ? where Id = ?"),
            { QStringLiteral("Ana María"), ana });
    }

    g_proxy->refuse(false);
    // With the server away the first call only settles the second answer and the next one gives
    // the third. Back at once, the second is already counted and one call is enough. Both ways end
    // at three answers, 30 points and P4.
    for (int answers = away ? 2 : 1; answers > 0; --answers)
        partida.Responder(Opcion::A); // no restart, no new connection made by hand
    // The view shows this game's own points, so it stays at 30 also when another game has raised
    // the stored sum to 40.
    QCOMPARE(partida.vista().LPuntuacion, QStringLiteral("30"));
    QCOMPARE(partida.vista().TxtPregunta, QStringLiteral("P4"));
    QCOMPARE(partida.vista().LJugador, QStringLiteral("Ana"));
    const qint64 expected = 30 + other;
    const qint64 sum = stored();
    // Three answers, three rows: the cut one may have been sent twice but must be kept once. The
    // other computer's answer belongs to another game and is not counted here.
    QCOMPARE(test.scalar(QStringLiteral("select count(*) from jugada where Partida = ?"),
                     { partida.jugadas().partida() })
                 .toInt(),
        3);
    const QString name
        = writer == QLatin1String("rename") ? QStringLiteral("Ana María") : QStringLiteral("Ana");
    QStringList logged;
    // Gives "2 Ana 10 - P2 A 1" for the cut answer, so its place, points and question must be
    // right as well as the number of rows.
    for (int i = 1; i <= 3; ++i)
        logged << QStringLiteral("%1 %2 10 - P%1 A 1").arg(i).arg(name);
    QCOMPARE(logOf(test, partida.jugadas().partida()), logged);
    // Counted before the last comparison because a failing QCOMPARE leaves the function, and the
    // row would then be in neither count.
    if (sum == expected)
        ++g_scores.survived;
    else
        ++g_scores.lost;
    QCOMPARE(sum, expected);
}

void tst_LostReply::withoutAnswersTableNeverStoresTwice_data()
{
    QTest::addColumn<QString>("driver");
    QTest::newRow("QODBC") << QStringLiteral("QODBC");
    QTest::newRow("QPSQL") << QStringLiteral("QPSQL");
}

void tst_LostReply::withoutAnswersTableNeverStoresTwice()
{
    QFETCH(QString, driver);
    TestDatabase test;
    test.dropTable(QStringLiteral("jugada")); // someone else's three tables
    const qint64 ana = test.addPlayer(QStringLiteral("Ana"), true, 0);
    addQuestions(test);
    store::ConexionBD connection(throughProxy(driver), QStringLiteral("lost"));
    connection.open();
    TPartida partida(connection);
    partida.Empezar(QStringLiteral("Grupo 2"));
    QCOMPARE(partida.aviso(), TPartida::textoSinClave());
    partida.Responder(Opcion::A);
    const VistaPartida before = partida.vista();
    // The proxy is not told to refuse, so the program could reconnect and send the statement again
    // at once. It must not, since nothing on the server can tell it whether the first one was
    // stored.
    g_proxy->arm(CutProxy::Cut::AfterReply);
    const QString error = errorOf([&] { partida.Responder(Opcion::A); });
    QVERIFY(g_proxy->fired());
    qInfo("%s", qUtf8Printable(error));
    QVERIFY2(error.contains(QStringLiteral("No se sabe si la puntuación se ha guardado")),
        qPrintable(error));
    // The game stays at its first answer although the server holds both. The sum of 20 is the
    // first 10 plus the cut 10; a repeat would have made it 30.
    QCOMPARE(partida.vista(), before);
    // Committed once, and not stored again although the link came back at once.
    QCOMPARE(
        test.scalar(QStringLiteral("select Puntuacion from jugador where Id = ?"), { ana }).toInt(),
        20);
}

void tst_LostReply::newRowStoredOnce_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<bool>("away");
    for (const char *driver : { "QODBC", "QPSQL" }) {
        QTest::addRow("%s, back at once", driver) << QString::fromLatin1(driver) << false;
        QTest::addRow("%s, user stores again later", driver) << QString::fromLatin1(driver) << true;
    }
}

void tst_LostReply::newRowStoredOnce()
{
    QFETCH(QString, driver);
    QFETCH(bool, away);
    ++g_rows.trials;
    TestDatabase test;
    // One row is there beforehand, so the counts below expect 2: Ana and a single Berta.
    test.addPlayer(QStringLiteral("Ana"), true, 5);
    store::Database db(throughProxy(driver));
    db.open();
    store::Table &players = db.TJugadores;
    players.Append();
    players.setText(QStringLiteral("Jugador"), QStringLiteral("Berta"));
    players.setBoolean(QStringLiteral("Activo"), true);
    const auto bertas = [&] {
        return test
            .scalar(QStringLiteral("select count(*) from jugador where Jugador = ?"),
                { QStringLiteral("Berta") })
            .toInt();
    };
    g_proxy->refuse(away);
    // The text picks the statement to cut: here the insert that Post() sends.
    g_proxy->arm(CutProxy::Cut::AfterReply, "insert into");
    const QString error = errorOf([&] { players.Post(); });
    QVERIFY(g_proxy->fired());
    if (away) {
        qInfo("%s", qUtf8Printable(error));
        QVERIFY(!error.isEmpty());
        // The row stays in Insert with its values, so the same Post() can be called again. That
        // second call has to recognise the row already stored, or there would be two Bertas.
        QCOMPARE(players.state(), store::DataSetState::Insert);
        QCOMPARE(bertas(), 1); // the server had stored it: only the reply was lost
        g_proxy->refuse(false);
        players.Post(); // the user's retry
    } else {
        QCOMPARE(error, QString());
    }
    QCOMPARE(players.state(), store::DataSetState::Browse);
    const int stored = bertas();
    QCOMPARE(players.recordCount(), 2);
    QCOMPARE(players.asText(QStringLiteral("Jugador")), QStringLiteral("Berta"));
    // The count before this is that of the rows held in memory. Reading them again from the server
    // would bring up a duplicate as a third row.
    players.Refresh();
    QCOMPARE(players.recordCount(), 2);
    if (stored == 1)
        ++g_rows.survived;
    else
        ++g_rows.lost;
    QCOMPARE(stored, 1);
}

void tst_LostReply::rowWithoutKnownKeyMayOrMayNotBeStored_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<QString>("table");
    // In both tables nothing proves afterwards that a row found there is the one just sent, unlike
    // the players in newRowStoredOnce, whose lost insert is settled.
    for (const char *driver : { "QODBC", "QPSQL" }) {
        QTest::addRow("%s, questions keyed by their place", driver)
            << QString::fromLatin1(driver) << QStringLiteral("Pregunta");
        QTest::addRow("%s, topics keyed by their typed ID", driver)
            << QString::fromLatin1(driver) << QStringLiteral("Tema");
    }
}

void tst_LostReply::rowWithoutKnownKeyMayOrMayNotBeStored()
{
    QFETCH(QString, driver);
    QFETCH(QString, table);
    TestDatabase test;
    // Someone else's questions table, without the hidden key: its rows have only their place.
    test.exec(QStringLiteral("drop table imagen"));
    test.exec(QStringLiteral("alter table pregunta drop column Clave"));
    store::Database db(throughProxy(driver));
    db.open();
    store::Table &rows = table == QLatin1String("Tema") ? db.TTemas : db.TPreguntas;
    rows.Append();
    // Filling whichever column comes first lets the same steps serve both tables; for Tema it is
    // the ID that the user types.
    rows.setText(rows.fields().first().name, QStringLiteral("GEO"));
    g_proxy->arm(CutProxy::Cut::AfterReply, "insert into");
    const QString error = errorOf([&] { rows.Post(); });
    QVERIFY(g_proxy->fired());
    qInfo("%s", qUtf8Printable(error));
    QVERIFY2(error.contains(QLatin1String("puede haberse guardado o no")), qPrintable(error));
    // The row is still being inserted, with the message as the only answer: storing it again is
    // left to the user.
    QCOMPARE(rows.state(), store::DataSetState::Insert);
    // It was committed once and was not stored again on its own.
    QCOMPARE(test.scalar(QStringLiteral("select count(*) from %1").arg(table)).toInt(), 1);
}

void tst_LostReply::undoStoredExactlyOnce_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<bool>("cutTheUndo"); // or the right answer that is then undone
    QTest::addColumn<bool>("away");
    for (const char *driver : { "QODBC", "QPSQL" }) {
        for (const bool undo : { true, false }) {
            for (const bool away : { false, true })
                QTest::addRow("%s, %s's reply lost, %s", driver, undo ? "undo" : "answer",
                    away ? "server away" : "back at once")
                    << QString::fromLatin1(driver) << undo << away;
        }
    }
}

void tst_LostReply::undoStoredExactlyOnce()
{
    QFETCH(QString, driver);
    QFETCH(bool, cutTheUndo);
    QFETCH(bool, away);
    ++g_scores.trials;
    TestDatabase test;
    addQuestions(test);
    const qint64 ana = test.addPlayer(QStringLiteral("Ana"), true, 0);
    const auto stored = [&] { return scoreOf(test, ana); };
    store::ConexionBD connection(throughProxy(driver), QStringLiteral("lost"));
    connection.open();
    TPartida partida(connection);
    partida.Empezar(QStringLiteral("Grupo 2"));
    partida.Responder(Opcion::A);
    // The state that the undo has to bring back: one answer counted, 10 points, P2 on show.
    const VistaPartida start = partida.vista();
    // The proxy is armed before exactly one of the two calls, so fired() below refers to the
    // answer or to the undo according to the row.
    if (!cutTheUndo) {
        g_proxy->refuse(away);
        g_proxy->arm(CutProxy::Cut::AfterReply);
    }
    const QString answerError = errorOf([&] { partida.Responder(Opcion::A); });
    QCOMPARE(stored(), 20); // committed, whether its reply came back or not
    if (cutTheUndo) {
        g_proxy->refuse(away);
        g_proxy->arm(CutProxy::Cut::AfterReply);
    }
    // When the answer was the one cut, the undo meets an answer whose fate is not settled yet.
    // With the server back at once both calls succeed; with it away it cannot be settled, and the
    // sum stays at 20.
    const QString undoError = errorOf([&] { partida.Deshacer(); });
    QVERIFY(g_proxy->fired());
    // With the server away at least one of the two calls must report an error; with it back at
    // once neither may.
    QCOMPARE(answerError.isEmpty() && undoError.isEmpty(), !away);
    // An undo whose reply is lost was still committed, so the sum is 20 - 10 = 10 even while the
    // server is away.
    QCOMPARE(stored(), cutTheUndo || !away ? 10 : 20); // an answer cut while away is undone later
    g_proxy->refuse(false);
    // If the cut undo is already stored, this retry must only find that out. Taking the points off
    // a second time would leave 0.
    if (away)
        partida.Deshacer(); // the host tries again once the server is back
    // Back where the first answer left the game, the stored sum exact.
    QCOMPARE(partida.vista(), start);
    QCOMPARE(partida.vista().TxtPregunta, QStringLiteral("P2"));
    const qint64 sum = stored();
    QCOMPARE(
        test.scalar(QStringLiteral("select count(*) from jugada where Deshace = ?"), { 2 }).toInt(),
        1);
    // An undo deletes nothing: it adds a row with the opposite points that names the row undone,
    // so the log adds up to the stored sum, 10 + 10 - 10 = 10.
    QCOMPARE(logOf(test, partida.jugadas().partida()),
        (QStringList { "1 Ana 10 - P1 A 1", "2 Ana 10 - P2 A 1", "3 Ana -10 2 - - -" }));
    if (sum == 10)
        ++g_scores.survived;
    else
        ++g_scores.lost;
    QCOMPARE(sum, 10);
}

void tst_LostReply::logStoredExactlyOnce_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<QString>("action"); // the one whose statement is cut
    QTest::addColumn<int>("cut");
    QTest::addColumn<bool>("away");
    // Two drivers, six actions, two cuts, and the server away or not give 48 rows.
    for (const char *driver : { "QODBC", "QPSQL" }) {
        for (const char *action : { "wrong", "pass", "time out", "undo of a wrong answer",
                 "undo of a pass", "undo of a time out" }) {
            for (const auto &[cut, cutName] :
                { std::pair { CutProxy::Cut::BeforeRequest, "before" },
                    std::pair { CutProxy::Cut::AfterReply, "after commit" } }) {
                for (const bool away : { false, true })
                    QTest::addRow("%s, %s, cut %s, %s", driver, action, cutName,
                        away ? "server away" : "back at once")
                        << QString::fromLatin1(driver) << QString::fromLatin1(action)
                        << static_cast<int>(cut) << away;
            }
        }
    }
}

void tst_LostReply::logStoredExactlyOnce()
{
    QFETCH(QString, driver);
    QFETCH(QString, action);
    QFETCH(int, cut);
    QFETCH(bool, away);
    ++g_log.trials;
    TestDatabase test;
    const qint64 ana = test.addPlayer(QStringLiteral("Ana"), true, 0);
    const qint64 berta = test.addPlayer(QStringLiteral("Berta"), true, 0);
    addQuestions(test);
    store::ConexionBD connection(throughProxy(driver), QStringLiteral("lost"));
    connection.open();
    TPartida partida(connection);
    partida.Empezar(QStringLiteral("Grupo 2"));
    QVERIFY(partida.jugadas().registra());
    // The flags are read from the action's words, so their wording matters. "undo of a pass" sets
    // undo and pass; "undo of a wrong answer" sets only undo, and play() then falls through to the
    // wrong answer.
    const bool undo = action.startsWith(QLatin1String("undo"));
    const bool pass = action.endsWith(QLatin1String("pass"));
    const bool timeOut = action.endsWith(QLatin1String("time out"));
    const VistaPartida start = partida.vista();
    const auto play = [&] {
        if (pass)
            partida.Pasar();
        else if (timeOut)
            partida.agotarTiempo();
        else
            partida.Responder(Opcion::B); // "mal"
    };
    // For an undo, the action to be undone is played first over a whole link; only the undo itself
    // is cut.
    if (undo)
        play();
    const VistaPartida before = partida.vista();

    g_proxy->refuse(away);
    g_proxy->arm(static_cast<CutProxy::Cut>(cut));
    const QString error = errorOf([&] {
        if (undo)
            partida.Deshacer();
        else
            play();
    });
    QVERIFY(g_proxy->fired());
    QCOMPARE(error.isEmpty(), !away);
    if (away)
        qInfo("%s", qUtf8Printable(error));
    // An undo and a play differ when the row cannot be stored: the undo holds the game where it
    // was, while a wrong answer, pass or time out still hands over the turn and reports the error.
    if (undo) {
        // An undo that is not known to be stored changes nothing yet.
        QCOMPARE(partida.vista(), away ? before : start);
    } else {
        // The game went on as the rules say, whatever became of the row.
        QCOMPARE(partida.vista().LJugador, QStringLiteral("Berta"));
        // A pass gives Berta the next question; after a wrong answer or a time out she gets the
        // same one.
        QCOMPARE(partida.vista().TxtPregunta, pass ? QStringLiteral("P2") : QStringLiteral("P1"));
    }
    g_proxy->refuse(false);
    if (undo && away)
        partida.Deshacer(); // the host tries again once the server is back
    if (undo)
        QCOMPARE(partida.vista(), start);
    // This answer also shows what became of the earlier row. With a wrong answer cut before the
    // request and the server away, the log is still empty here; afterwards it must hold "1 Ana 0 -
    // P1 B 0" and then "2 Berta 10 - P1 A 1", in that order.
    partida.Responder(Opcion::A); // right, by whoever has the turn
    const QString question = !undo && pass ? QStringLiteral("P2") : QStringLiteral("P1");
    const QString who = undo ? QStringLiteral("Ana") : QStringLiteral("Berta");
    const QString first = pass ? QStringLiteral("1 Ana 0 - P1 - 0")
        : timeOut              ? QStringLiteral("1 Ana 0 - P1 - 0 agotado")
                               : QStringLiteral("1 Ana 0 - P1 B 0");
    // After an undo the turn is Ana's again on P1, so an undone pass gives three rows: "1 Ana 0 -
    // P1 - 0", "2 Ana 0 1 - - -" and "3 Ana 10 - P1 A 1".
    const QStringList expected = undo
        ? QStringList { first, QStringLiteral("2 Ana 0 1 - - -"),
              QStringLiteral("3 %1 10 - %2 A 1").arg(who, question) }
        : QStringList { first, QStringLiteral("2 %1 10 - %2 A 1").arg(who, question) };
    const QStringList logged = logOf(test, partida.jugadas().partida());
    // Worked out before the checks so that the tally is kept even if one fails. Only the last
    // right answer earns points: 10 for Ana after an undo, otherwise 10 for Berta.
    const bool exact = logged == expected && scoreOf(test, ana) == (undo ? 10 : 0)
        && scoreOf(test, berta) == (undo ? 0 : 10);
    ++(exact ? g_log.survived : g_log.lost);
    QCOMPARE(logged, expected);
    QCOMPARE(scoreOf(test, ana), undo ? 10 : 0);
    QCOMPARE(scoreOf(test, berta), undo ? 0 : 10);
}

void tst_LostReply::renameWhoseCommitIsCut_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<bool>("committed");
    for (const char *driver : { "QODBC", "QPSQL" }) {
        QTest::addRow("%s, reply of the COMMIT lost", driver)
            << QString::fromLatin1(driver) << true;
        QTest::addRow("%s, COMMIT never reaches the server", driver)
            << QString::fromLatin1(driver) << false;
    }
}

void tst_LostReply::renameWhoseCommitIsCut()
{
    QFETCH(QString, driver);
    QFETCH(bool, committed);
    ++g_renames.trials;
    TestDatabase test;
    test.addTopic(QStringLiteral("GEO"), QStringLiteral("Geografía"));
    test.addQuestion(QStringLiteral("P1"), QStringLiteral("bien"), QStringLiteral("bien"),
        QStringLiteral("mal"), QStringLiteral("peor"), QStringLiteral("GEO"),
        QStringLiteral("Grupo 2"));
    store::Database db(throughProxy(driver));
    db.open();
    store::Table &temas = db.TTemas;
    QCOMPARE(temas.asText(QStringLiteral("ID")), QStringLiteral("GEO"));
    temas.Edit();
    temas.setText(QStringLiteral("ID"), QStringLiteral("GEOG"));
    // Cut at the COMMIT, the rename's statements have already run, and the only doubt is whether
    // the whole of it took effect. Topic and questions must therefore change together or not at
    // all.
    g_proxy->armOn(committed ? CutProxy::Cut::AfterReply : CutProxy::Cut::BeforeRequest, "COMMIT");
    const QString error = errorOf([&] { store::guardarTema(db); });
    QVERIFY(g_proxy->fired());
    qInfo("%s", qUtf8Printable(error));
    const auto topics
        = [&] { return test.rows(QStringLiteral("select ID from tema order by ID")); };
    const auto questionTopics
        = [&] { return test.rows(QStringLiteral("select Tema from pregunta")); };
    if (committed) {
        // The server was asked: stored, so the rename is done, with nothing to tell.
        QCOMPARE(error, QString());
        QCOMPARE(temas.state(), store::DataSetState::Browse);
        QCOMPARE(temas.asText(QStringLiteral("ID")), QStringLiteral("GEOG"));
        QCOMPARE(topics(), (QList<QVariantList> { { QStringLiteral("GEOG") } }));
        // The question must follow its topic to the new ID.
        QCOMPARE(questionTopics(), (QList<QVariantList> { { QStringLiteral("GEOG") } }));
    } else {
        // Said in Spanish first: nothing was stored; the engine's words only after.
        QVERIFY2(error.contains(QStringLiteral("El cambio del tema GEO a GEOG no se ha guardado")),
            qPrintable(error));
        // indexOf() gives -1 when the text is missing, so the check for more than 0 asks both that
        // the advice is there and that something is said before it.
        const qsizetype said = error.indexOf(QStringLiteral("Vuelve a guardarlo"));
        QVERIFY(said > 0);
        QVERIFY2(error.indexOf(QLatin1String("server")) < 0
                || error.indexOf(QLatin1String("server")) > said,
            qPrintable(error));
        // Still in Edit with GEOG typed, so guardarTema() can simply be called again below.
        QCOMPARE(temas.state(), store::DataSetState::Edit);
        QCOMPARE(topics(), (QList<QVariantList> { { QStringLiteral("GEO") } }));
        store::guardarTema(db); // the user's try again
        QCOMPARE(temas.state(), store::DataSetState::Browse);
        QCOMPARE(topics(), (QList<QVariantList> { { QStringLiteral("GEOG") } }));
        QCOMPARE(questionTopics(), (QList<QVariantList> { { QStringLiteral("GEOG") } }));
    }
    // Reached only when every check has passed; a failed rename shows as a trial that did not
    // survive.
    ++g_renames.survived;
}

void tst_LostReply::keyLookupCut_data()
{
    QTest::addColumn<QString>("driver");
    QTest::newRow("QODBC") << QStringLiteral("QODBC");
    QTest::newRow("QPSQL") << QStringLiteral("QPSQL");
}

void tst_LostReply::keyLookupCut()
{
    QFETCH(QString, driver);
    ++g_scores.trials;
    TestDatabase test;
    const qint64 ana = test.addPlayer(QStringLiteral("Ana"), true, 0);
    addQuestions(test);
    store::ConexionBD connection(throughProxy(driver), QStringLiteral("lost"));
    connection.open();
    TPartida partida(connection);
    partida.Empezar(QStringLiteral("Grupo 2"));
    const VistaPartida before = partida.vista();
    // The answer's reply is lost while the server is away: it is pending.
    g_proxy->refuse(true);
    // The server commits the ten points and only the reply is lost, so from here on it holds 10
    // while the game still shows 0.
    g_proxy->arm(CutProxy::Cut::AfterReply);
    QVERIFY(!errorOf([&] { partida.Responder(Opcion::A); }).isEmpty());
    QVERIFY(partida.jugadas().pendiente());
    g_proxy->refuse(false);
    // Back, and the lookup of its key loses the link too: said first what is not known yet.
    g_proxy->armOn(CutProxy::Cut::BeforeRequest, "from jugada where Partida");
    const QString error = errorOf([&] { partida.Responder(Opcion::A); });
    QVERIFY(g_proxy->fired());
    qInfo("%s", qUtf8Printable(error));
    QVERIFY2(error.contains(QStringLiteral("Aún no se sabe si")), qPrintable(error));
    // The engine's own words may be missing, but if they are there they must come after the
    // Spanish sentence.
    const qsizetype engine = error.indexOf(QLatin1String("server"));
    QVERIFY2(
        engine < 0 || engine > error.indexOf(QStringLiteral("Aún no se sabe")), qPrintable(error));
    // A lookup that fails proves nothing either way, so the answer has to stay pending. Dropping
    // it would lose points already stored, and sending it as new could count them twice.
    QVERIFY(partida.jugadas().pendiente());
    QCOMPARE(partida.vista(), before);
    // The next click finds it stored, and counts it once.
    partida.Responder(Opcion::A);
    // The click that settles the pending answer does not count as another one: 10 points, not 20.
    // The next click is the second answer.
    QCOMPARE(partida.vista().LPuntuacion, QStringLiteral("10"));
    partida.Responder(Opcion::A);
    QCOMPARE(partida.vista().LPuntuacion, QStringLiteral("20"));
    const bool exact = scoreOf(test, ana) == 20;
    ++(exact ? g_scores.survived : g_scores.lost);
    QCOMPARE(scoreOf(test, ana), 20);
}

int main(int argc, char **argv)
{
    // The proxy listens before any connection is made, and a private list of data sources
    // adds one that goes through it.
    g_proxy = std::make_unique<CutProxy>(
        static_cast<quint16>(qEnvironmentVariableIntValue("SABELOT_TEST_PG_PORT")));
    // Lives until main returns, because its destructor removes the directory and the tests need
    // the data source for as long as they connect.
    QTemporaryDir dir;
    testsupport::addDataSource(dir.path(), "sabelot-proxy", g_proxy->port());

    QCoreApplication app(argc, argv);
    tst_LostReply test;
    // The result is 0 only when no test failed, and it becomes the exit code of the program.
    const int status = QTest::qExec(&test, argc, argv);
    // Ends the proxy while the application object still exists; left to itself, the global would
    // be destroyed only after main had returned.
    g_proxy.reset();
    return status;
}

#include "tst_LostReply.moc"
