// The game logic on a real database: turns, judging, scores stored at once, and the rules for
// the end of a group, an empty group and a game without players.
#include "game/TPartida.h"
#include "store/ConexionBD.h"
#include "store/StoreError.h"
#include "support/TestDatabase.h"

#include <QTest>

using testsupport::errorOf;
using testsupport::TestDatabase;

namespace {

Opcion opcion(QChar letter)
{
    return letter == QLatin1Char('A') ? Opcion::A
        : letter == QLatin1Char('B')  ? Opcion::B
                                      : Opcion::C;
}

// Three players and two questions whose right answers are A (Q1) and C (Q2).
struct Fixture {
    TestDatabase test;
    qint64 p1 = test.addPlayer(QStringLiteral("P1"), true, 100);
    qint64 off = test.addPlayer(QStringLiteral("Fuera"), false, 0);
    qint64 p2 = test.addPlayer(QStringLiteral("P2"), true, QVariant());
    qint64 p3 = test.addPlayer(QStringLiteral("P3"), true, 0);
    Fixture()
    {
        test.addQuestion(QStringLiteral("Q1"), QStringLiteral("uno"), QStringLiteral("uno"),
            QStringLiteral("dos"), QStringLiteral("tres"), QStringLiteral("T"),
            QStringLiteral("Grupo 3"));
        test.addQuestion(QStringLiteral("Q2"), QStringLiteral("seis"), QStringLiteral("cuatro"),
            QStringLiteral("cinco"), QStringLiteral("seis"), QStringLiteral("T"),
            QStringLiteral("Grupo 3"));
        test.addQuestion(QStringLiteral("otro grupo"), QStringLiteral("x"), QStringLiteral("x"),
            QStringLiteral("y"), QStringLiteral("z"), QStringLiteral("T"),
            QStringLiteral("Grupo 4"));
    }
    int score(qint64 id) const
    {
        return test.scalar(QStringLiteral("select Puntuacion from jugador where Id = ?"), { id })
            .toInt();
    }
};

} // namespace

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
};

void tst_TPartida::queriesAreThePrograms()
{
    TestDatabase test;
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
    QTest::newRow("right scores and keeps the turn")
        << "BA"
        << "P2"
        << "Q2"
        << "10"
        << "1" << QList<int> { 100, 10, 0 } << "Respuesta correcta.";
    QTest::newRow("wrong again passes to P3")
        << "BAA"
        << "P3"
        << "Q2"
        << "0"
        << "0" << QList<int> { 100, 10, 0 } << "Respuesta incorrecta.";
    QTest::newRow("last player wraps to the first")
        << "BAAB"
        << "P1"
        << "Q2"
        << "100"
        << "0" << QList<int> { 100, 10, 0 } << "Respuesta incorrecta.";
    QTest::newRow("first player scores on Q2")
        << "BAABC"
        << "P1"
        << ""
        << "110"
        << "1" << QList<int> { 110, 10, 0 } << "Respuesta correcta.";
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
    partida.Responder(Opcion::A);
    partida.Responder(Opcion::C);
    QCOMPARE(partida.vista().LMensaje, QStringLiteral("No quedan más preguntas en este grupo."));
    QCOMPARE(partida.vista().MA, QString());
    QVERIFY(!partida.quedanPreguntas());
    for (const Opcion o : { Opcion::A, Opcion::B, Opcion::C })
        partida.Responder(o); // the empty options match nothing that scores
    QCOMPARE(f.score(f.p1), 120);
    QCOMPARE(partida.vista().LPuntuacion, QStringLiteral("120"));
    QCOMPARE(partida.vista().LJugador, QStringLiteral("P1"));
}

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
    QTest::newRow("matches no option") << "Roma"
                                       << "B" << false;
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
    f.test.exec(QStringLiteral("delete from jugador where Id = ?"), { f.p1 });
    QVERIFY(!errorOf([&] { partida.Responder(Opcion::A); }).isEmpty());
    QCOMPARE(partida.vista(), before); // same player, same question, same display
    QCOMPARE(partida.QGrupo.recNo(), 0);
    partida.Responder(Opcion::B); // the game goes on: a wrong answer passes the turn
    QCOMPARE(partida.vista().LJugador, QStringLiteral("P2"));
    QCOMPARE(partida.vista().TxtPregunta, QStringLiteral("Q1"));
}

void tst_TPartida::overflowStoresNothing()
{
    TestDatabase test;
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
    QCOMPARE(partida.vista().TxtPregunta, QStringLiteral("Q"));

    // The stored value may have grown since the game read it: still nothing is stored.
    test.exec(QStringLiteral("update jugador set Puntuacion = 2147483630 where Id = ?"), { id });
    partida.Empezar(QStringLiteral("Grupo 1"));
    test.exec(QStringLiteral("update jugador set Puntuacion = 2147483645 where Id = ?"), { id });
    QCOMPARE(errorOf([&] { partida.Responder(Opcion::A); }), QStringLiteral("Integer overflow"));
    QCOMPARE(test.scalar(QStringLiteral("select Puntuacion from jugador where Id = ?"), { id })
                 .toLongLong(),
        2147483645LL);
}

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
    for (int i = 0; i < 3; ++i)
        partida.Responder(Opcion::B);
    QCOMPARE(partida.vista().LJugador, QStringLiteral("P1")); // three players, not four
    partida.Responder(Opcion::B);
    QCOMPARE(partida.vista().LJugador, QStringLiteral("P2"));
    // A new game reads the players again (in whatever order the database now returns them).
    partida.Empezar(QStringLiteral("Grupo 3"));
    QSet<QString> seen;
    for (int i = 0; i < 4; ++i) {
        seen.insert(partida.vista().LJugador);
        partida.Responder(Opcion::B);
    }
    QCOMPARE(seen, (QSet<QString> { "P1", "Otro", "P3", "Fuera" }));
}

QTEST_GUILESS_MAIN(tst_TPartida)
#include "tst_TPartida.moc"
