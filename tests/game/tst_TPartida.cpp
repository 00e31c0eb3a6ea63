// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// The game logic on a real database: turns, judging, scores stored at once, and the rules for
// the end of a group, an empty group and a game without players.
#include "game/TPartida.h"
#include "store/connection/ConexionBD.h"
#include "store/connection/StoreError.h"
#include "support/TestDatabase.h"

#include <QScopeGuard>
#include <QTest>

using testsupport::errorOf;
using testsupport::TestDatabase;

namespace {

// Anything but A or B becomes C, so callers that also accept P or U must test for those letters
// before calling this.
Opcion opcion(QChar letter)
{
    return letter == QLatin1Char('A') ? Opcion::A
        : letter == QLatin1Char('B')  ? Opcion::B
                                      : Opcion::C;
}

// Three players and two questions whose right answers are A (Q1) and C (Q2).
struct Fixture {
    // Declared first because the default initialisers below run in declaration order and call
    // addPlayer on it. Moving an id above it would use a database not yet constructed.
    TestDatabase test;
    qint64 p1 = test.addPlayer(QStringLiteral("P1"), true, 100);
    // The inactive player is added between P1 and P2, so a game that forgot to filter on Activo
    // would hand him the turn straight after P1.
    qint64 off = test.addPlayer(QStringLiteral("Fuera"), false, 0);
    // P2 starts with a null score. The game has to show it as 0 and count from 0, and
    // logKeepsEveryAction checks that it stays null while P2 scores nothing.
    qint64 p2 = test.addPlayer(QStringLiteral("P2"), true, QVariant());
    qint64 p3 = test.addPlayer(QStringLiteral("P3"), true, 0);
    Fixture()
    {
        // The second text is the valid answer and the next three are the options in their stored
        // places. Here "uno" equals the first option, so A is right; for Q2 "seis" equals the
        // third, so C is right.
        test.addQuestion(QStringLiteral("Q1"), QStringLiteral("uno"), QStringLiteral("uno"),
            QStringLiteral("dos"), QStringLiteral("tres"), QStringLiteral("T"),
            QStringLiteral("Grupo 3"));
        test.addQuestion(QStringLiteral("Q2"), QStringLiteral("seis"), QStringLiteral("cuatro"),
            QStringLiteral("cinco"), QStringLiteral("seis"), QStringLiteral("T"),
            QStringLiteral("Grupo 3"));
        // This one belongs to another group and must not turn up in a game of "Grupo 3". If it
        // did, answering Q2 would show it instead of ending the group.
        test.addQuestion(QStringLiteral("otro grupo"), QStringLiteral("x"), QStringLiteral("x"),
            QStringLiteral("y"), QStringLiteral("z"), QStringLiteral("T"),
            QStringLiteral("Grupo 4"));
    }
    // Reads the score from the database and not from the game's display, so a test can tell what
    // was stored from what is shown. A null comes back as 0 through toInt, so a test that cares
    // about the difference has to ask for isNull itself.
    int score(qint64 id) const
    {
        return test.scalar(QStringLiteral("select Puntuacion from jugador where Id = ?"), { id })
            .toInt();
    }
};

} // namespace

// Qt Test runs the private slots as tests, in the order they are declared. A slot whose name ends
// in _data is not a test: it runs before the slot of the same name and fills the table of rows
// that QFETCH and QTEST read.
class tst_TPartida : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void queriesAreThePrograms();
    void startShowsFirstPlayerAndQuestion();
    void turns_data();
    void turns();
    void noScoringOnceTheGroupIsDone();
    void emptyGroup();
    void noActivePlayers();
    void validAnswerMustMatchExactly_data();
    void validAnswerMustMatchExactly();
    void failedStoreMovesNothing();
    void overflowStoresNothing();
    void twoGamesScoringOnePlayerAddUp();
    void laterChangesDoNotJoinARunningGame();
    void shuffledGameAsksEveryQuestionOnce();
    void passShowsTheAnswerAndStoresNoScore();
    void logKeepsEveryAction_data();
    void logKeepsEveryAction();
    void logNamesTheOptionAsTheQuestionKeepsIt();
    void timeRunningOutIsAWrongAnswer();
    void timeRunningOutIsLoggedAsSuch_data();
    void timeRunningOutIsLoggedAsSuch();
    void undoReturnsToTheStart();
    void undoTakesBackOnlyItsOwnPoints();
    void undoWithoutAnswersTable();
    void failedUndoChangesNothing();
    void undoKeepsTheFloor();
    void standings_data();
    void standings();
};

void tst_TPartida::queriesAreThePrograms()
{
    TestDatabase test;
    // The connection is not opened and no game is started, so the two queries are compared as the
    // constructor leaves them.
    store::ConexionBD connection(test.settings());
    TPartida partida(connection);
    QCOMPARE(partida.QJugadores.sql(),
        (QStringList { "select *", "from jugador", "where Activo = true" }));
    QCOMPARE(partida.QGrupo.sql(),
        (QStringList { "select *", "from pregunta", "where Grupo = :PGrupo" }));
}

void tst_TPartida::startShowsFirstPlayerAndQuestion()
{
    Fixture f;
    store::ConexionBD connection(f.test.settings());
    connection.open();
    TPartida partida(connection);
    partida.Empezar(QStringLiteral("Grupo 3"));
    // The whole display is compared, so the fields not set here, such as the verdict and the
    // option marks, must still have their default values when a game starts.
    VistaPartida expected;
    expected.LMensaje = QStringLiteral("P1, Responde a la pregunta:");
    expected.LJugador = QStringLiteral("P1");
    expected.LPuntuacion = QStringLiteral("100"); // the stored score, from the start
    expected.LAcertadas = QStringLiteral("0");
    expected.TxtPregunta = QStringLiteral("Q1");
    expected.MA = QStringLiteral("uno");
    expected.MB = QStringLiteral("dos");
    expected.MC = QStringLiteral("tres");
    QCOMPARE(partida.vista(), expected);
}

// Each row plays its letters from a fresh start with P1 on Q1, where A is right on Q1 and C on Q2.
// A wrong answer hands the same question to the next player; a right one adds 10 and the same
// player goes on to the next question.
void tst_TPartida::turns_data()
{
    QTest::addColumn<QString>("answers"); // one letter per answer
    QTest::addColumn<QString>("player"); // whose turn it is afterwards
    QTest::addColumn<QString>("question");
    QTest::addColumn<QString>("score"); // LPuntuacion
    QTest::addColumn<QString>("right"); // LAcertadas
    QTest::addColumn<QList<int>>("stored"); // P1, P2, P3 in the database
    QTest::addColumn<QString>("verdict");
    QTest::newRow("wrong passes the question")
        << "B"
        << "P2"
        << "Q1"
        << "0"
        << "0" << QList<int> { 100, 0, 0 } << "Respuesta incorrecta.";
    // P1 misses Q1 with B and P2 gets it with A: null counts as 0, so 10 is stored, and P2 keeps
    // the turn on Q2.
    QTest::newRow("right scores and keeps the turn")
        << "BA"
        << "P2"
        << "Q2"
        << "10"
        << "1" << QList<int> { 100, 10, 0 } << "Respuesta correcta.";
    // P2 misses Q2, so the display changes to P3's own figures. P2's 10 points stay in the
    // database though the score shown is 0.
    QTest::newRow("wrong again passes to P3")
        << "BAA"
        << "P3"
        << "Q2"
        << "0"
        << "0" << QList<int> { 100, 10, 0 } << "Respuesta incorrecta.";
    // P3 misses too and the turn returns to P1, stepping over the inactive player. The count of
    // right answers is P1's own, still 0.
    QTest::newRow("last player wraps to the first")
        << "BAAB"
        << "P1"
        << "Q2"
        << "100"
        << "0" << QList<int> { 100, 10, 0 } << "Respuesta incorrecta.";
    // P1 answers the last question, so the question text is empty. The turn and the verdict stay
    // as that answer left them.
    QTest::newRow("first player scores on Q2")
        << "BAABC"
        << "P1"
        << ""
        << "110"
        << "1" << QList<int> { 110, 10, 0 } << "Respuesta correcta.";
    // Two right answers by one player add up from the stored score: 100 + 10 + 10 = 120.
    QTest::newRow("all right in a row") << "AC"
                                        << "P1"
                                        << ""
                                        << "120"
                                        << "2" << QList<int> { 120, 0, 0 } << "Respuesta correcta.";
}

void tst_TPartida::turns()
{
    QFETCH(QString, answers);
    QFETCH(QList<int>, stored);
    Fixture f;
    store::ConexionBD connection(f.test.settings());
    connection.open();
    TPartida partida(connection);
    partida.Empezar(QStringLiteral("Grupo 3"));
    for (const QChar letter : answers)
        partida.Responder(opcion(letter));
    const VistaPartida &vista = partida.vista();
    QTEST(vista.LJugador, "player");
    QTEST(vista.TxtPregunta, "question");
    QTEST(vista.LPuntuacion, "score");
    QTEST(vista.LAcertadas, "right");
    QTEST(vista.Veredicto, "verdict");
    // The option marks must be cleared again once an answer has been judged, whether it was right
    // or wrong.
    QVERIFY(!vista.OA && !vista.OB && !vista.OC);
    QCOMPARE((QList<int> { f.score(f.p1), f.score(f.p2), f.score(f.p3) }), stored);
    QCOMPARE(f.score(f.off), 0);
}

void tst_TPartida::noScoringOnceTheGroupIsDone()
{
    Fixture f;
    store::ConexionBD connection(f.test.settings());
    connection.open();
    TPartida partida(connection);
    partida.Empezar(QStringLiteral("Grupo 3"));
    // A is right on Q1 and C on Q2, so these two answers finish the group with P1 at 120.
    partida.Responder(Opcion::A);
    partida.Responder(Opcion::C);
    QCOMPARE(partida.vista().LMensaje, QStringLiteral("No quedan más preguntas en este grupo."));
    // The options are emptied along with the question. A later answer then has no option text that
    // could match.
    QCOMPARE(partida.vista().MA, QString());
    QVERIFY(!partida.quedanPreguntas());
    for (const Opcion o : { Opcion::A, Opcion::B, Opcion::C })
        partida.Responder(o); // the empty options match nothing that scores
    QCOMPARE(f.score(f.p1), 120);
    QCOMPARE(partida.vista().LPuntuacion, QStringLiteral("120"));
    QCOMPARE(partida.vista().LJugador, QStringLiteral("P1"));
}

// An empty group gets a message of its own, different from the one shown when the questions of a
// group have been used up. Answering must raise no error, store no score and leave no option
// marked.
void tst_TPartida::emptyGroup()
{
    Fixture f;
    store::ConexionBD connection(f.test.settings());
    connection.open();
    TPartida partida(connection);
    partida.Empezar(QStringLiteral("Grupo 11"));
    QCOMPARE(partida.vista().LMensaje, QStringLiteral("No hay preguntas en este grupo."));
    QCOMPARE(partida.vista().TxtPregunta, QString());
    partida.Responder(Opcion::B);
    QCOMPARE(f.score(f.p1), 100);
    QVERIFY(!partida.vista().OB);
}

// The group does have a question, so only the lack of active players can bring up this message.
// Answering with the right option must not give points to the inactive player either.
void tst_TPartida::noActivePlayers()
{
    TestDatabase test;
    const qint64 off = test.addPlayer(QStringLiteral("Fuera"), false, 0);
    test.addQuestion(QStringLiteral("Q"), QStringLiteral("a"), QStringLiteral("a"),
        QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("T"), QStringLiteral("Grupo 1"));
    store::ConexionBD connection(test.settings());
    connection.open();
    TPartida partida(connection);
    partida.Empezar(QStringLiteral("Grupo 1"));
    QCOMPARE(partida.vista().LMensaje, QStringLiteral("No hay jugadores activos en esta partida."));
    QCOMPARE(partida.vista().LJugador, QString());
    partida.Responder(Opcion::A);
    QCOMPARE(
        test.scalar(QStringLiteral("select Puntuacion from jugador where Id = ?"), { off }).toInt(),
        0);
}

// The question has the options París, Lyon and Lyon in that order, and each row changes only the
// stored valid answer. A comparison that ignored case or trimmed blanks and line breaks would
// wrongly score in the rows where the text differs just in those.
void tst_TPartida::validAnswerMustMatchExactly_data()
{
    QTest::addColumn<QString>("valid");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("right");
    QTest::newRow("same text") << "París"
                               << "A" << true;
    QTest::newRow("other case") << "parís"
                                << "A" << false;
    QTest::newRow("trailing blank") << "París "
                                    << "A" << false;
    QTest::newRow("line break") << "París\n"
                                << "A" << false;
    // When the valid answer matches none of the options the question cannot be won, and answering
    // it still goes through as a plain wrong answer.
    QTest::newRow("matches no option") << "Roma"
                                       << "B" << false;
    // The answer is judged by the text of the option and not by its place, so with two equal
    // options both B and C score.
    QTest::newRow("two options equal: first") << "Lyon"
                                              << "B" << true;
    QTest::newRow("two options equal: second") << "Lyon"
                                               << "C" << true;
}

void tst_TPartida::validAnswerMustMatchExactly()
{
    QFETCH(QString, valid);
    QFETCH(QString, answer);
    QFETCH(bool, right);
    TestDatabase test;
    const qint64 id = test.addPlayer(QStringLiteral("Ana"), true, 0);
    test.addQuestion(QStringLiteral("¿Capital de Francia?"), valid, QStringLiteral("París"),
        QStringLiteral("Lyon"), QStringLiteral("Lyon"), QStringLiteral("T"),
        QStringLiteral("Grupo 1"));
    store::ConexionBD connection(test.settings());
    connection.open();
    TPartida partida(connection);
    partida.Empezar(QStringLiteral("Grupo 1"));
    partida.Responder(opcion(answer.at(0)));
    // Ana starts at 0, so the stored score tells directly whether the answer counted.
    QCOMPARE(
        test.scalar(QStringLiteral("select Puntuacion from jugador where Id = ?"), { id }).toInt(),
        right ? 10 : 0);
}

void tst_TPartida::failedStoreMovesNothing()
{
    Fixture f;
    store::ConexionBD connection(f.test.settings());
    connection.open();
    TPartida partida(connection);
    partida.Empezar(QStringLiteral("Grupo 3"));
    const VistaPartida before = partida.vista();
    // The game read its players when it started and still has P1 in turn. Deleting the row behind
    // its back makes the next write of the score fail.
    f.test.exec(QStringLiteral("delete from jugador where Id = ?"), { f.p1 });
    // A right answer has to be stored before the game moves on. As the store fails, the display
    // and the place in the questions must be as they were.
    QVERIFY(!errorOf([&] { partida.Responder(Opcion::A); }).isEmpty());
    QCOMPARE(partida.vista(), before); // same player, same question, same display
    QCOMPARE(partida.QGrupo.recNo(), 0);
    // The game goes on: a wrong answer passes the turn, though its row for a player who is
    // gone is refused, and said so; it is then taken back with nothing to take back.
    const QString wrong = errorOf([&] { partida.Responder(Opcion::B); });
    QVERIFY2(wrong.contains(QStringLiteral("ya no está en la base de datos")), qPrintable(wrong));
    // Unlike the failed right answer, this one does take effect: the error is raised, yet the turn
    // has passed and the verdict is shown. There were no points to lose.
    QCOMPARE(partida.vista().LJugador, QStringLiteral("P2"));
    QCOMPARE(partida.vista().TxtPregunta, QStringLiteral("Q1"));
    QCOMPARE(partida.vista().Veredicto, TPartida::textoIncorrecta());
    QVERIFY(partida.puedeDeshacer());
    // The refused answer left no row in jugada, so undoing it only puts the display back. The
    // count below shows that the undo writes no row either.
    partida.Deshacer();
    QCOMPARE(partida.vista(), before);
    QCOMPARE(f.test.scalar(QStringLiteral("select count(*) from jugada")).toInt(), 0);
    // A pass for the gone player is said too, and the question passes all the same.
    const QString passed = errorOf([&] { partida.Pasar(); });
    QVERIFY2(passed.contains(QStringLiteral("ya no está en la base de datos")), qPrintable(passed));
    // P1's pass moves both the question and the turn, to Q2 and P2, even though the error was
    // raised.
    QCOMPARE(partida.vista().TxtPregunta, QStringLiteral("Q2"));
    QCOMPARE(partida.vista().LJugador, QStringLiteral("P2"));
    QCOMPARE(partida.vista().Veredicto, QStringLiteral("La respuesta era: uno"));
    QCOMPARE(f.test.scalar(QStringLiteral("select count(*) from jugada")).toInt(), 0);
}

void tst_TPartida::overflowStoresNothing()
{
    TestDatabase test;
    // The largest 32-bit integer is 2147483647. Adding 10 to 2147483640 gives 2147483650, which is
    // 3 too many.
    const qint64 id = test.addPlayer(QStringLiteral("Ana"), true, 2147483640);
    test.addQuestion(QStringLiteral("Q"), QStringLiteral("a"), QStringLiteral("a"),
        QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("T"), QStringLiteral("Grupo 1"));
    store::ConexionBD connection(test.settings());
    connection.open();
    TPartida partida(connection);
    partida.Empezar(QStringLiteral("Grupo 1"));
    QCOMPARE(errorOf([&] { partida.Responder(Opcion::A); }), QStringLiteral("Integer overflow"));
    QCOMPARE(test.scalar(QStringLiteral("select Puntuacion from jugador where Id = ?"), { id })
                 .toLongLong(),
        2147483640LL);
    // The question is still open after the refused score, so the game has not moved past an answer
    // it could not store.
    QCOMPARE(partida.vista().TxtPregunta, QStringLiteral("Q"));

    // The stored value may have grown since the game read it: still nothing is stored.
    test.exec(QStringLiteral("update jugador set Puntuacion = 2147483630 where Id = ?"), { id });
    // The game now reads 2147483630, which has room for 10 more. The row is then raised to
    // 2147483645, where 10 more would give 2147483655, so a check against the value read at the
    // start would let it through. The limit has to hold for the value stored at the moment of the
    // update.
    partida.Empezar(QStringLiteral("Grupo 1"));
    test.exec(QStringLiteral("update jugador set Puntuacion = 2147483645 where Id = ?"), { id });
    QCOMPARE(errorOf([&] { partida.Responder(Opcion::A); }), QStringLiteral("Integer overflow"));
    QCOMPARE(test.scalar(QStringLiteral("select Puntuacion from jugador where Id = ?"), { id })
                 .toLongLong(),
        2147483645LL);
}

// Both games read a score of 5 when they start. Had they written back totals of their own, the
// three answers would store 15, 15 and 25 and lose points. Adding 10 to the stored value each time
// gives 5 + 30 = 35.
void tst_TPartida::twoGamesScoringOnePlayerAddUp()
{
    TestDatabase test;
    const qint64 id = test.addPlayer(QStringLiteral("Ana"), true, 5);
    for (int i = 0; i < 3; ++i)
        test.addQuestion(QStringLiteral("Q%1").arg(i), QStringLiteral("a"), QStringLiteral("a"),
            QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("T"),
            QStringLiteral("Grupo 1"));
    store::ConexionBD connection(test.settings());
    connection.open();
    TPartida one(connection);
    TPartida two(connection);
    one.Empezar(QStringLiteral("Grupo 1"));
    two.Empezar(QStringLiteral("Grupo 1"));
    one.Responder(Opcion::A);
    two.Responder(Opcion::A);
    one.Responder(Opcion::A);
    QCOMPARE(
        test.scalar(QStringLiteral("select Puntuacion from jugador where Id = ?"), { id }).toInt(),
        35);
}

void tst_TPartida::laterChangesDoNotJoinARunningGame()
{
    Fixture f;
    store::ConexionBD connection(f.test.settings());
    connection.open();
    TPartida partida(connection);
    partida.Empezar(QStringLiteral("Grupo 3"));
    f.test.exec(QStringLiteral("update jugador set Activo = ? where Id = ?"), { true, f.off });
    f.test.exec(QStringLiteral("update jugador set Jugador = 'Otro' where Id = ?"), { f.p2 });
    // B is wrong on Q1, so the question stays while the turn goes from P1 to P2 to P3 and back to
    // P1. With the newly activated player in the game, the third answer would lead to him instead.
    for (int i = 0; i < 3; ++i)
        partida.Responder(Opcion::B);
    QCOMPARE(partida.vista().LJugador, QStringLiteral("P1")); // three players, not four
    partida.Responder(Opcion::B);
    // The name is the one read at the start, not "Otro", although the row has already been
    // changed.
    QCOMPARE(partida.vista().LJugador, QStringLiteral("P2"));
    // A new game reads the players again (in whatever order the database now returns them).
    partida.Empezar(QStringLiteral("Grupo 3"));
    // Names are gathered in a set because the order is left open. Four turns that yield exactly
    // these four names also show that nobody gets a second turn before the others have had one.
    QSet<QString> seen;
    for (int i = 0; i < 4; ++i) {
        seen.insert(partida.vista().LJugador);
        partida.Responder(Opcion::B);
    }
    QCOMPARE(seen, (QSet<QString> { "P1", "Otro", "P3", "Fuera" }));
}

namespace {

// A group of five questions, each with its right answer in a different place; returns each
// question with its options as stored.
QList<QStringList> addFiveQuestions(const TestDatabase &test)
{
    const char *rows[][4] = { { "¿Cuál es la capital de Perú?", "Arequipa", "Lima", "Trujillo" },
        { "¿Cuál es el país más extenso del mundo?", "Rusia", "Canadá", "China" },
        { "¿En qué continente está Kenia?", "Asia", "Oceanía", "África" },
        { "¿Cuál es el río más largo de Europa?", "El Volga", "El Danubio", "El Rin" },
        { "¿Cuál es la capital de Australia?", "Sídney", "Canberra", "Melbourne" } };
    // The place of the right option in its row, counted from 0. For the five questions this makes
    // B, A, C, A and B the right letters when the options are not shuffled, and other tests rely
    // on B being right on the first one.
    const int right[] = { 1, 0, 2, 0, 1 };
    QList<QStringList> added;
    for (int i = 0; i < 5; ++i) {
        // The 1 skips the question text at the head of the row: for the first question 1 + 1 picks
        // rows[0][2], "Lima". The texts have accents, so they are read as UTF-8.
        test.addQuestion(QString::fromUtf8(rows[i][0]), QString::fromUtf8(rows[i][1 + right[i]]),
            QString::fromUtf8(rows[i][1]), QString::fromUtf8(rows[i][2]),
            QString::fromUtf8(rows[i][3]), QStringLiteral("GEO"), QStringLiteral("Grupo 7"));
        // The question comes first and its options after it, so callers use [0] for the text and
        // mid(1) for the options in their stored places.
        added.append({ QString::fromUtf8(rows[i][0]), QString::fromUtf8(rows[i][1]),
            QString::fromUtf8(rows[i][2]), QString::fromUtf8(rows[i][3]) });
    }
    return added;
}

// One question as a player saw it, with the options in the order A, B, C, so that two runs through
// a group can be compared.
struct Asked {
    QString question;
    QStringList options;
};

// Passes through the whole group, noting each question and its options as shown.
QList<Asked> passThrough(TPartida &partida)
{
    QList<Asked> asked;
    // The loop ends because a pass moves the question on. The texts are noted before the pass,
    // which replaces them in the display. Passing stores no points, so the scores are still
    // untouched afterwards, though the turn has moved and passes may have been logged.
    while (partida.quedanPreguntas()) {
        const VistaPartida &vista = partida.vista();
        asked.append({ vista.TxtPregunta, { vista.MA, vista.MB, vista.MC } });
        partida.Pasar();
    }
    return asked;
}

// The three players' game, started on "Grupo 3".
struct Started : Fixture {
    // The players and questions are already in the database by now, since the base class is
    // constructed first. The connection has to be open before Empezar reads them.
    Started()
    {
        connection.open();
        partida.Empezar(QStringLiteral("Grupo 3"));
    }
    // The connection must stay declared before the game that uses it. It is then constructed
    // earlier and destroyed later than the game, and both go before the database in the base
    // class.
    store::ConexionBD connection { test.settings() };
    TPartida partida { connection };
};

// Ana alone on the five questions, with a game of her own on the program's connection.
struct Ana {
    // Only the connection is opened here. The test calls Empezar itself, so it can set shuffling
    // or a seed first.
    explicit Ana(int score)
        : id(test.addPlayer(QStringLiteral("Ana"), true, score))
        , questions(addFiveQuestions(test))
    {
        connection.open();
    }
    [[nodiscard]] qint64 stored() const
    {
        return test.scalar(QStringLiteral("select Puntuacion from jugador where Id = ?"), { id })
            .toLongLong();
    }
    // The order of these members matters: the player and the questions are added through the
    // database, and the game needs the connection. Members are initialised in this order whatever
    // the constructor's list says.
    TestDatabase test;
    qint64 id;
    QList<QStringList> questions;
    store::ConexionBD connection { test.settings() };
    TPartida partida { connection };
};

} // namespace

// Plays the group once unshuffled as a reference, then with a fixed seed, and compares the two
// question by question. The same seed is then played again, this time answering, to show that the
// draw repeats and that judging follows the moved options.
void tst_TPartida::shuffledGameAsksEveryQuestionOnce()
{
    Ana one(0);
    const QList<QStringList> &stored = one.questions;
    TestDatabase &test = one.test;
    TPartida &partida = one.partida;

    partida.Empezar(QStringLiteral("Grupo 7"));
    const QList<Asked> inOrder = passThrough(partida);
    QCOMPARE(inOrder.size(), 5);
    for (int i = 0; i < 5; ++i) {
        // Without shuffling, the database's order and the stored places.
        QCOMPARE(inOrder[i].question, stored[i][0]);
        QCOMPARE(inOrder[i].options, stored[i].mid(1));
    }

    // Shuffling and its seed are set before Empezar, which makes the draw. They stay set for the
    // next Empezar too, which is why the replay below does not repeat this call.
    partida.barajar(true, 20261218);
    partida.Empezar(QStringLiteral("Grupo 7"));
    QCOMPARE(partida.semilla(), quint64(20261218));
    const QList<Asked> drawn = passThrough(partida);
    QCOMPARE(drawn.size(), 5);
    QStringList questions;
    bool reordered = false;
    bool optionsMoved = false;
    for (int i = 0; i < 5; ++i) {
        questions << drawn[i].question;
        reordered = reordered || drawn[i].question != inOrder[i].question;
        // A shuffled question can be in another position, so its unshuffled twin is looked up by
        // text.
        const auto same = std::find_if(inOrder.begin(), inOrder.end(),
            [&](const Asked &a) { return a.question == drawn[i].question; });
        QVERIFY(same != inOrder.end());
        QStringList a = same->options;
        QStringList b = drawn[i].options;
        // This has to be compared before the two lists are sorted. Once sorted, they must be equal
        // and would no longer show that an option had moved.
        optionsMoved = optionsMoved || a != b;
        a.sort();
        b.sort();
        QCOMPARE(b, a); // the same three options, in places of their own
    }
    questions.removeDuplicates();
    QCOMPARE(questions.size(), 5); // every question once
    // A shuffle may leave a question or its options where they were, so it is enough that one of
    // the five moved. The fixed seed keeps the outcome the same from run to run.
    QVERIFY(reordered);
    QVERIFY(optionsMoved);

    // The same seed draws the same game; the right answer is found by its text.
    partida.Empezar(QStringLiteral("Grupo 7"));
    int score = 0;
    for (int i = 0; i < 5; ++i) {
        const VistaPartida &vista = partida.vista();
        QCOMPARE(vista.TxtPregunta, drawn[i].question);
        QCOMPARE((QStringList { vista.MA, vista.MB, vista.MC }), drawn[i].options);
        // The valid answer is read from the database by the question's text and then looked up
        // among the options as drawn, since the stored letter no longer says where it is shown.
        const QString valid = test.scalar(QStringLiteral("select RespuestaValida from pregunta "
                                                         "where Pregunta = ?"),
                                      { vista.TxtPregunta })
                                  .toString();
        // The place, 0 to 2, is cast to Opcion further down, which relies on A, B and C having the
        // values 0, 1 and 2. The wrong answer given first is B when the right one is at place 0
        // and A otherwise, so the two can't coincide.
        const int place = static_cast<int>(drawn[i].options.indexOf(valid));
        // A wrong one first, then the right one: only the right one scores.
        partida.Responder(place == 0 ? Opcion::B : Opcion::A);
        QCOMPARE(partida.vista().Veredicto, TPartida::textoIncorrecta());
        QCOMPARE(partida.vista().tipoVeredicto, TipoVeredicto::Incorrecta);
        // Ana is the only player, so after her wrong answer the turn comes back to her on the same
        // question and she can still win it.
        partida.Responder(static_cast<Opcion>(place));
        QCOMPARE(partida.vista().Veredicto, TPartida::textoCorrecta());
        QCOMPARE(partida.vista().tipoVeredicto, TipoVeredicto::Correcta);
        score += 10;
        QCOMPARE(one.stored(), score);
    }
    QVERIFY(partida.terminada());

    // Another game draws again.
    partida.barajar(true);
    // Without a seed in the call the game has to choose one. The seeds are compared and not the
    // draws, because two different seeds may still happen to draw the same order.
    partida.Empezar(QStringLiteral("Grupo 7"));
    QVERIFY(partida.semilla() != 20261218);
}

// P1 passes Q1 and P2 passes Q2, which ends the group with the turn at P3. Both passes must be
// logged with no points, no option and Acierto false: a null Acierto would make "not Acierto" null
// too, and the row would not be counted.
void tst_TPartida::passShowsTheAnswerAndStoresNoScore()
{
    Started f;
    TPartida &partida = f.partida;
    QVERIFY(partida.puedePasar());
    QCOMPARE(partida.vista().tipoVeredicto, TipoVeredicto::Ninguno);
    partida.Pasar();
    // As after a wrong answer the turn passes, but the question moves on too.
    QCOMPARE(partida.vista().Veredicto, QStringLiteral("La respuesta era: uno"));
    QCOMPARE(partida.vista().tipoVeredicto, TipoVeredicto::Pasada);
    QCOMPARE(partida.vista().LJugador, QStringLiteral("P2"));
    QCOMPARE(partida.vista().TxtPregunta, QStringLiteral("Q2"));
    QCOMPARE(partida.vista().LAcertadas, QStringLiteral("0"));
    partida.Pasar();
    QCOMPARE(partida.vista().Veredicto, QStringLiteral("La respuesta era: seis"));
    QCOMPARE(partida.vista().LJugador, QStringLiteral("P3"));
    QVERIFY(partida.terminada());
    QVERIFY(!partida.puedePasar());
    // A copy is kept so that the display can be compared after one more pass, which must neither
    // change it nor add a third row to the log.
    const VistaPartida done = partida.vista();
    partida.Pasar(); // after the last question, nothing
    QCOMPARE(partida.vista(), done);
    QCOMPARE(
        (QList<int> { f.score(f.p1), f.score(f.p2), f.score(f.p3) }), (QList<int> { 100, 0, 0 }));
    // The log keeps the two passes, with no points.
    QCOMPARE(f.test
                 .scalar(QStringLiteral("select count(*) from jugada where Puntos = 0 and "
                                        "Opcion is null and not Acierto"))
                 .toInt(),
        2);
}

namespace {

// The actions of a string on a game: a letter answers, P passes, U undoes. The display after
// each is returned.
QList<VistaPartida> play(TPartida &partida, const QString &actions)
{
    QList<VistaPartida> seen;
    for (const QChar letter : actions) {
        // P and U have to be picked out before opcion sees them, as it would turn both into answer
        // C.
        if (letter == QLatin1Char('P'))
            partida.Pasar();
        else if (letter == QLatin1Char('U'))
            partida.Deshacer();
        else
            partida.Responder(opcion(letter));
        seen << partida.vista();
    }
    return seen;
}

// The rows of jugada, in order, as "Secuencia Player Puntos Deshace Question Opcion Acierto"
// (a dash for a null); without the log's columns only the first four.
QStringList logRows(const TestDatabase &test, bool log)
{
    // The question is joined with a left join because the row of an undo names no question and
    // would otherwise drop out. The case turns Acierto into 1 or 0 however the driver returns a
    // boolean, and with no else a null stays null and is printed as a dash.
    const QString text = log
        ? QStringLiteral("select j.Secuencia, l.Jugador, j.Puntos, j.Deshace, p.Pregunta, "
                         "j.Opcion, case when j.Acierto then 1 when not j.Acierto then 0 end "
                         "from jugada j join jugador l on l.Id = j.Jugador left join pregunta p "
                         "on p.Clave = j.Pregunta order by j.Secuencia")
        : QStringLiteral("select j.Secuencia, l.Jugador, j.Puntos, j.Deshace from jugada j "
                         "join jugador l on l.Id = j.Jugador order by j.Secuencia");
    QStringList rows;
    for (const QVariantList &row : test.rows(text)) {
        QStringList words;
        for (const QVariant &value : row)
            words << (value.isNull() ? QStringLiteral("-") : value.toString());
        rows << words.join(QLatin1Char(' '));
    }
    return rows;
}

} // namespace

// A row such as "1 P1 0 - Q1 B 0" reads: first in the game, P1, no points, undoes nothing,
// question Q1, option B, not right. Without the log columns only actions that move points leave a
// row, so a wrong answer or a pass leaves none and takes no number.
void tst_TPartida::logKeepsEveryAction_data()
{
    QTest::addColumn<QString>("actions");
    QTest::addColumn<QStringList>("logged"); // with the answer log
    QTest::addColumn<QStringList>("stored"); // on a database whose jugada has no log columns
    QTest::newRow("wrong") << "B" << QStringList { "1 P1 0 - Q1 B 0" } << QStringList {};
    QTest::newRow("right") << "A" << QStringList { "1 P1 10 - Q1 A 1" }
                           << QStringList { "1 P1 10 -" };
    QTest::newRow("pass") << "P" << QStringList { "1 P1 0 - Q1 - 0" } << QStringList {};
    // The undo adds row 2, whose Deshace names row 1. It has no question, option or result of its
    // own, hence the three dashes.
    QTest::newRow("wrong undone") << "BU" << QStringList { "1 P1 0 - Q1 B 0", "2 P1 0 1 - - -" }
                                  << QStringList {};
    // Taking back a right answer is stored in both kinds of database, as a row of -10 that points
    // to the row it cancels.
    QTest::newRow("right undone") << "AU" << QStringList { "1 P1 10 - Q1 A 1", "2 P1 -10 1 - - -" }
                                  << QStringList { "1 P1 10 -", "2 P1 -10 1" };
    QTest::newRow("pass undone") << "PU" << QStringList { "1 P1 0 - Q1 - 0", "2 P1 0 1 - - -" }
                                 << QStringList {};
    // P1 and P2 miss Q1, P3 gets it and then passes Q2, which ends the group. The last C therefore
    // does nothing, and five actions give four rows. Without the log P3's points are the only row,
    // numbered 1.
    QTest::newRow("turns and questions") << "BCAPC"
                                         << QStringList { "1 P1 0 - Q1 B 0", "2 P2 0 - Q1 C 0",
                                                "3 P3 10 - Q1 A 1", "4 P3 0 - Q2 - 0" }
                                         << QStringList { "1 P3 10 -" };
    // After the undo P1 has Q1 again and answers both questions. With the log the numbers run on
    // to 4; without it the wrong answer and its undo left nothing, so the two right answers are 1
    // and 2.
    QTest::newRow("undo, then the game goes on")
        << "BUAC"
        << QStringList { "1 P1 0 - Q1 B 0", "2 P1 0 1 - - -", "3 P1 10 - Q1 A 1",
               "4 P1 10 - Q2 C 1" }
        << QStringList { "1 P1 10 -", "2 P1 10 -" };
}

// Plays the same actions on a database with the full log and on one without its columns, and
// requires the same display after each action. With the log, scores must also match their rows:
// for "BUAC" P1 has 100 + 0 + 0 + 10 + 10 = 120.
void tst_TPartida::logKeepsEveryAction()
{
    QFETCH(QString, actions);
    QFETCH(QStringList, logged);
    QFETCH(QStringList, stored);
    // Declared outside the block so that the displays outlive the first game, which is gone with
    // its database object before the second is made.
    QList<VistaPartida> withLog;
    {
        Started f;
        QVERIFY(f.partida.jugadas().registra());
        withLog = play(f.partida, actions);
        QCOMPARE(logRows(f.test, true), logged);
        // Every score is what it was plus the points of its rows.
        QCOMPARE(f.test
                     .scalar(QStringLiteral("select count(*) from jugador l where "
                                            "coalesce(Puntuacion, 0) <> case Jugador when 'P1' "
                                            "then 100 else 0 end + (select coalesce(sum(Puntos), "
                                            "0) from jugada where Jugador = l.Id)"))
                     .toInt(),
            0);
        // A score never stored stays so: P2 only answers wrong or passes here.
        QVERIFY(
            f.test.scalar(QStringLiteral("select Puntuacion from jugador where Id = ?"), { f.p2 })
                .isNull());
    }
    // A database made before the log: its jugada keeps only the scores, and every display is
    // the same.
    Fixture f;
    f.test.dropResults();
    // With these three columns gone the game must report that it keeps no log (registra) while it
    // can still number its rows and take answers back (conClave). The columns have to go before
    // Empezar, which looks at what the database keeps.
    f.test.exec(QStringLiteral("alter table jugada drop column Pregunta"));
    f.test.exec(QStringLiteral("alter table jugada drop column Opcion"));
    f.test.exec(QStringLiteral("alter table jugada drop column Acierto"));
    // On a server another schema's log of the same name is not the game's.
    const bool server = testsupport::backend() == testsupport::Backend::Odbc;
    if (server) {
        f.test.exec(QStringLiteral("create schema otro_programa"));
        // This table does have the log's columns. A game that looked them up by table name alone
        // would find them here and then fail to write to its own jugada, which lacks them.
        f.test.exec(QStringLiteral("create table otro_programa.jugada (Partida bigint, Pregunta "
                                   "bigint, Opcion varchar(1), Acierto boolean)"));
    }
    // A failed QCOMPARE returns from the test at once, so the schema is dropped by a guard.
    // Declared after the fixture and before the connection, it runs once the game's connection is
    // gone and while the test database is still there.
    const auto dropOther = qScopeGuard([&] {
        if (server)
            f.test.exec(QStringLiteral("drop schema otro_programa cascade"));
    });
    store::ConexionBD connection(f.test.settings());
    connection.open();
    TPartida partida(connection);
    partida.Empezar(QStringLiteral("Grupo 3"));
    QVERIFY(partida.jugadas().conClave());
    QVERIFY(!partida.jugadas().registra());
    // An older database is no reason to warn the players, so no notice is expected.
    QCOMPARE(partida.aviso(), QString());
    QCOMPARE(play(partida, actions), withLog);
    QCOMPARE(logRows(f.test, false), stored);
}

void tst_TPartida::logNamesTheOptionAsTheQuestionKeepsIt()
{
    Fixture f;
    store::ConexionBD connection(f.test.settings());
    connection.open();
    TPartida partida(connection);
    // A draw that does not show "dos" (Respuesta2 of Q1) as option B.
    quint64 seed = 1;
    // The seeds are tried in order from 1 until Q1 comes first with "dos" away from B. Q1 must be
    // the question shown, since P1 answers it straight away.
    for (;; ++seed) {
        partida.barajar(true, seed);
        partida.Empezar(QStringLiteral("Grupo 3"));
        if (partida.vista().TxtPregunta == QLatin1String("Q1")
            && partida.vista().MB != QLatin1String("dos"))
            break;
    }
    // "dos" is not at B, so it can only be A or C. The check that follows confirms that it was
    // found at one of them.
    const Opcion shown = partida.vista().MA == QLatin1String("dos") ? Opcion::A : Opcion::C;
    QCOMPARE(partida.vista().MC == QLatin1String("dos"), shown == Opcion::C);
    partida.Responder(shown);
    QCOMPARE(partida.vista().Veredicto, TPartida::textoIncorrecta());
    // The player chose A or C on the screen, yet the log says B, the place of "dos" in the stored
    // question. Rows from differently shuffled games can thus be compared.
    QCOMPARE(logRows(f.test, true), QStringList { "1 P1 0 - Q1 B 0" });
}

void tst_TPartida::timeRunningOutIsAWrongAnswer()
{
    Started f;
    TPartida &partida = f.partida;
    partida.agotarTiempo(); // P1 runs out on Q1: P2 gets it
    QCOMPARE(partida.vista().LJugador, QStringLiteral("P2"));
    QCOMPARE(partida.vista().TxtPregunta, QStringLiteral("Q1"));
    QCOMPARE(partida.vista().Veredicto, QStringLiteral("Se acabó el tiempo."));
    QCOMPARE(partida.vista().tipoVeredicto, TipoVeredicto::Incorrecta);
    QCOMPARE(partida.vista().LAcertadas, QStringLiteral("0"));
    QVERIFY(!partida.vista().OA && !partida.vista().OB && !partida.vista().OC);
    QCOMPARE(f.score(f.p1), 100);
    partida.Responder(Opcion::A); // P2 is right
    QCOMPARE(partida.vista().TxtPregunta, QStringLiteral("Q2"));
    // P2 was right and kept the turn, so the first call is P2's time and the second P3's. Neither
    // changes a score, and Q2 stays open for P1.
    partida.agotarTiempo();
    partida.agotarTiempo(); // P3, then back to the first player
    QCOMPARE(partida.vista().LJugador, QStringLiteral("P1"));
    QCOMPARE(f.score(f.p2), 10);
    QCOMPARE(f.score(f.p3), 0);
    QCOMPARE(f.score(f.p1), 100);
    // Taken back like any wrong answer.
    QVERIFY(partida.puedeDeshacer());
    partida.Deshacer();
    // Only the last action is undone, which was P3's time running out, so the turn goes back to P3
    // and not to P2.
    QCOMPARE(partida.vista().LJugador, QStringLiteral("P3"));
    // Once the group is done, running out does nothing.
    while (partida.quedanPreguntas())
        partida.Pasar();
    const VistaPartida done = partida.vista();
    partida.agotarTiempo();
    QCOMPARE(partida.vista().LJugador, done.LJugador);
    QCOMPARE(partida.vista().Veredicto, done.Veredicto);
}

void tst_TPartida::timeRunningOutIsLoggedAsSuch_data()
{
    QTest::addColumn<bool>("withColumn"); // jugada has Agotado
    QTest::newRow("jugada with Agotado") << true;
    QTest::newRow("jugada of before Agotado") << false;
}

void tst_TPartida::timeRunningOutIsLoggedAsSuch()
{
    QFETCH(bool, withColumn);
    Fixture f;
    // The column is dropped before the game starts, because Empezar looks at what jugada can hold.
    if (!withColumn)
        f.test.exec(QStringLiteral("alter table jugada drop column Agotado"));
    store::ConexionBD connection(f.test.settings());
    connection.open();
    TPartida partida(connection);
    partida.Empezar(QStringLiteral("Grupo 3"));
    // The log is kept in both rows of data: a missing Agotado costs only that mark, not the log
    // itself.
    QVERIFY(partida.jugadas().registra());
    partida.agotarTiempo(); // P1, out of time
    partida.Pasar(); // P2 passes
    partida.Responder(Opcion::B); // P3 is wrong
    partida.agotarTiempo(); // P1 again
    partida.Deshacer(); // which is taken back
    // P1 runs out on Q1, P2 passes it, P3 misses Q2 and P1 runs out on Q2, which row 5 takes back.
    // In these columns an answer out of time looks just like a pass, with no option and no points;
    // only Agotado tells them apart.
    QCOMPARE(logRows(f.test, true),
        (QStringList { "1 P1 0 - Q1 - 0", "2 P2 0 - Q1 - 0", "3 P3 0 - Q2 B 0", "4 P1 0 - Q2 - 0",
            "5 P1 0 4 - - -" }));
    if (!withColumn)
        return;
    // Only the answers whose time ran out say so; a pass looks the same otherwise.
    QList<QVariantList> agotadas;
    // Row 4 keeps its mark even though row 5 undid it, and neither the pass nor the undo has one.
    // The numbers go through toInt so that they compare equal to the ints expected whatever type
    // the driver returned.
    for (const QVariantList &row : f.test.rows(
             QStringLiteral("select Secuencia from jugada where Agotado order by Secuencia")))
        agotadas << QVariantList { row.value(0).toInt() };
    QCOMPARE(agotadas, (QList<QVariantList> { { 1 }, { 4 } }));
    QCOMPARE(f.score(f.p1), 100);
    QCOMPARE(f.score(f.p3), 0);
}

void tst_TPartida::undoReturnsToTheStart()
{
    Started f;
    TPartida &partida = f.partida;
    QVERIFY(!partida.puedeDeshacer());
    // wrong, right, pass, right: each display kept to compare after its undo
    QList<VistaPartida> before;
    QList<QList<int>> stored;
    const auto scores = [&] { return QList<int> { f.score(f.p1), f.score(f.p2), f.score(f.p3) }; };
    // Notes the display and the stored scores before acting, so that the last entry in each list
    // is the state the next undo must bring back.
    const auto act = [&](char what) {
        before << partida.vista();
        stored << scores();
        if (what == 'P')
            partida.Pasar();
        else
            partida.Responder(opcion(QLatin1Char(what)));
    };
    // P1 misses Q1, P2 gets it right, and P2 then passes Q2. That ends the group with P3 in turn,
    // so the first undo has to reopen a finished game.
    act('B');
    act('A');
    act('P');
    QCOMPARE(partida.vista().LJugador, QStringLiteral("P3"));
    QVERIFY(partida.terminada());
    // The undos run from the newest action to the oldest, matching takeLast. Both the display and
    // the database must return to the state before each action.
    while (!before.isEmpty()) {
        QVERIFY(partida.puedeDeshacer());
        partida.Deshacer();
        QCOMPARE(partida.vista(), before.takeLast());
        QCOMPARE(scores(), stored.takeLast());
        QVERIFY(!partida.terminada());
    }
    QVERIFY(!partida.puedeDeshacer());
    const VistaPartida start = partida.vista();
    partida.Deshacer(); // at the start, nothing more
    QCOMPARE(partida.vista(), start);
    // The game goes on from its start as a new one would.
    partida.Responder(Opcion::A);
    QCOMPARE(partida.vista().LPuntuacion, QStringLiteral("110"));
    QCOMPARE(partida.vista().LAcertadas, QStringLiteral("1"));
    QCOMPARE(partida.vista().TxtPregunta, QStringLiteral("Q2"));
    QCOMPARE(f.score(f.p1), 110);
    // Every undo left its own row, which names the answer it undid.
    QStringList rows;
    for (const QVariantList &row : f.test.rows(QStringLiteral(
             "select Secuencia, Puntos, coalesce(Deshace, 0) from jugada order by Secuencia")))
        rows << QStringLiteral("%1 %2 %3")
                    .arg(row[0].toInt())
                    .arg(row[1].toInt())
                    .arg(row[2].toInt());
    // Rows 4, 5 and 6 undo rows 3, 2 and 1, and only the one for P2's right answer carries -10. No
    // row is deleted and no number is used again, so the new answer is row 7.
    QCOMPARE(
        rows, (QStringList { "1 0 0", "2 10 0", "3 0 0", "4 0 3", "5 -10 2", "6 0 1", "7 10 0" }));
}

void tst_TPartida::undoTakesBackOnlyItsOwnPoints()
{
    Ana one(5);
    one.partida.Empezar(QStringLiteral("Grupo 7"));
    // B is "Lima", the right answer to the first question, so Ana goes from 5 to 15. The 40 added
    // next make 55, and the undo takes off 10 and leaves 45, where writing back the old score of 5
    // would lose the 40.
    one.partida.Responder(Opcion::B);
    // Another computer scores for Ana meanwhile, then the answer is taken back.
    one.test.exec(
        QStringLiteral("update jugador set Puntuacion = Puntuacion + 40 where Id = ?"), { one.id });
    one.partida.Deshacer();
    QCOMPARE(one.stored(), 45);
    // The display goes back to what the game showed before the answer, so it reads 5 while the
    // database holds 45.
    QCOMPARE(one.partida.vista().LPuntuacion, QStringLiteral("5"));
    // No floor: taking back 10 from a score that another computer lowered goes below zero.
    one.partida.Responder(Opcion::B);
    one.test.exec(QStringLiteral("update jugador set Puntuacion = 0 where Id = ?"), { one.id });
    one.partida.Deshacer();
    QCOMPARE(one.stored(), -10);
}

void tst_TPartida::undoWithoutAnswersTable()
{
    Started f;
    // Started has already begun a game that saw the table. The drop therefore takes effect for the
    // game only with the second Empezar below.
    f.test.dropTable(QStringLiteral("jugada"));
    // On a server another schema's table of the same name is not the game's: statements find
    // the search path's tables only.
    const bool server = testsupport::backend() == testsupport::Backend::Odbc;
    if (server) {
        f.test.exec(QStringLiteral("create schema otro_programa"));
        // A lookup by name alone would find this table and take it for the game's log.
        f.test.exec(QStringLiteral("create table otro_programa.jugada (Partida bigint)"));
    }
    const auto dropOther = qScopeGuard([&] {
        if (server)
            f.test.exec(QStringLiteral("drop schema otro_programa cascade"));
    });
    TPartida &partida = f.partida;
    partida.Empezar(QStringLiteral("Grupo 3")); // it looks again at what the database keeps
    partida.Responder(Opcion::B); // wrong: nothing was stored, so it can be taken back
    QVERIFY(partida.puedeDeshacer());
    partida.Deshacer();
    QCOMPARE(partida.vista().LJugador, QStringLiteral("P1"));
    partida.Responder(Opcion::A); // right: stored with no key to take it back by
    QCOMPARE(f.score(f.p1), 110);
    // The points are in the player's score, but without jugada there is no row an undo could point
    // to. The game must say so and leave both display and score alone if asked anyway.
    QVERIFY(!partida.puedeDeshacer());
    const VistaPartida after = partida.vista();
    partida.Deshacer();
    QCOMPARE(partida.vista(), after);
    QCOMPARE(f.score(f.p1), 110);
}

void tst_TPartida::failedUndoChangesNothing()
{
    Started f;
    TPartida &partida = f.partida;
    partida.Responder(Opcion::A);
    const VistaPartida after = partida.vista();
    // With the player's row gone the 10 points cannot be taken off, so the undo has to fail as a
    // whole.
    f.test.exec(QStringLiteral("delete from jugador where Id = ?"), { f.p1 });
    QVERIFY(!errorOf([&] { partida.Deshacer(); }).isEmpty());
    QCOMPARE(partida.vista(), after);
    // The undo stays available after the failure. The single row left in jugada is that of the
    // answer: no row may be written for an undo that did not happen.
    QVERIFY(partida.puedeDeshacer());
    QCOMPARE(f.test.scalar(QStringLiteral("select count(*) from jugada")).toInt(), 1);
}

void tst_TPartida::undoKeepsTheFloor()
{
    // The 32-bit floor holds for a take-back too.
    Ana one(0);
    one.partida.Empezar(QStringLiteral("Grupo 7"));
    one.partida.Responder(Opcion::B);
    QCOMPARE(one.partida.vista().Veredicto, TPartida::textoCorrecta());
    // The smallest 32-bit integer is -2147483648. Taking 10 from -2147483645 would give
    // -2147483655, below the floor, so the undo is refused, the stored score is kept and the
    // display still shows the 10 points.
    one.test.exec(
        QStringLiteral("update jugador set Puntuacion = -2147483645 where Id = ?"), { one.id });
    QCOMPARE(errorOf([&] { one.partida.Deshacer(); }), QStringLiteral("Integer overflow"));
    QCOMPARE(one.stored(), -2147483645LL);
    QCOMPARE(one.partida.vista().LPuntuacion, QStringLiteral("10"));
}

void tst_TPartida::standings_data()
{
    QTest::addColumn<QString>("answers"); // one letter per answer, P for a pass
    QTest::addColumn<QStringList>("expected"); // place, name, points, total
    // Nobody has points in this game yet, so the stored total decides: P1 is first with 100, and
    // P2 and P3 share second place. P2's null score counts as 0.
    QTest::newRow("at the start: by total, all first in this game")
        << "" << QStringList { "1 P1 0 100", "2 P2 0 0", "2 P3 0 0" };
    // P2 has only 10 in total but won them in this game, so P2 goes ahead of P1 and the 100 stored
    // before it began.
    QTest::newRow("points in this game come before the total")
        << "BA" << QStringList { "1 P2 10 10", "2 P1 0 100", "3 P3 0 0" };
    // P2 wins Q1 and misses Q2, which P3 then wins. Equal in points and total, they share first
    // place, and P1 comes third and not second: a shared place uses up the one after it.
    QTest::newRow("equal points, then by total")
        << "BAAC" << QStringList { "1 P2 10 10", "1 P3 10 10", "3 P1 0 100" };
}

void tst_TPartida::standings()
{
    QFETCH(QString, answers);
    QFETCH(QStringList, expected);
    Started f;
    TPartida &partida = f.partida;
    for (const QChar letter : answers) {
        if (letter == QLatin1Char('P'))
            partida.Pasar();
        else
            partida.Responder(opcion(letter));
    }
    QStringList seen;
    for (const PuestoClasificacion &puesto : partida.clasificacion())
        seen << QStringLiteral("%1 %2 %3 %4")
                    .arg(puesto.puesto)
                    .arg(puesto.jugador)
                    .arg(puesto.puntos)
                    .arg(puesto.total);
    QCOMPARE(seen, expected);
}

// A main function with a QCoreApplication and no GUI, so the tests run without a display. The moc
// file is included after it because the Q_OBJECT class is declared in this source file and not in
// a header.
QTEST_GUILESS_MAIN(tst_TPartida)
#include "tst_TPartida.moc"
