// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// The time per answer in the game window, on a clock moved by hand: running out passes the
// turn, P stops and starts it, + and - change it, and nothing counts while a box or the
// standings cover the game. Without a limit there is no clock at all.
#include "GameWindow.h"
#include "game/UnidadJugar.h"
#include "support/Gui.h"

#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

using namespace gametest;

namespace {

// Key presses reach the window's actions only while it is the active window, so this runs after it
// is shown, and again once another window has opened. A timeout only warns; the comparisons that
// follow would then fail.
void activate(QWidget *window)
{
    QApplication::setActiveWindow(window);
    if (!QTest::qWaitForWindowActive(window))
        qWarning("the game window did not become active");
}

// A missing timer aborts the run inside child(), so a test that gets a pointer back knows the
// timer exists, running or not.
QTimer *ticker(QWidget *window) { return child<QTimer>(window, "Cronometro"); }

// A game with a limit on a clock that stands still until a test adds milliseconds to now. The
// timer still ticks in real time, so a label that depends on a tick is awaited with QTRY_COMPARE,
// while one changed directly by a key is compared at once.
struct Timed : Fixture {
    qint64 now = 1000;
    TFormJugar *window = nullptr;

    explicit Timed(int seconds = 30)
    {
        window = new TFormJugar(connection, QStringLiteral("Grupo 3"));
        // The lambda reads now afresh on each call, so adding 10 * 1000 to it is ten seconds gone
        // for the window.
        window->tiempo(seconds, [this] { return now; });
        window->show();
        if (!QTest::qWaitForWindowExposed(window))
            qWarning("the game window was not exposed");
        activate(window);
    }
    [[nodiscard]] QString left() const { return label(window, "LTiempo"); }
};

} // namespace

// Each test builds its own fixture, with its own database and window, so none depends on what
// another left behind.
class tst_Cronometro final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void noLimitNoClock();
    void runningOutPassesTheTurn();
    void pausedByP();
    void changedByPlusAndMinus();
    void heldWhileTheStandingsAreShown();
    void heldWhileABoxIsShown();
    void answerKeysStay();
    void roomSeesTheTime();
};

void tst_Cronometro::noLimitNoClock()
{
    Fixture f;
    TFormJugar *window = f.play();
    activate(window);
    // play() never calls tiempo(), so there is no clock object here, though the timer, label and
    // actions can still be found by name.
    QVERIFY(!window->reloj());
    QVERIFY(!ticker(window)->isActive());
    QVERIFY(child<QLabel>(window, "LTiempo")->isHidden());
    for (const char *name : { "ActPausa", "ActMasTiempo", "ActMenosTiempo" })
        QVERIFY2(!child<QAction>(window, name)->isVisible(), name);
    // Kept from before the keys, to show that they do not even put up a message.
    const QString message = label(window, "LMensaje");
    for (int key : { Qt::Key_P, Qt::Key_Plus, Qt::Key_Minus })
        QTest::keyClick(window, key);
    QCOMPARE(label(window, "LMensaje"), message);
    QCOMPARE(label(window, "LJugador"), QStringLiteral("P1"));
    QVERIFY(child<QLabel>(window, "LTiempo")->isHidden());
}

void tst_Cronometro::runningOutPassesTheTurn()
{
    Timed t;
    QVERIFY(ticker(t.window)->isActive());
    QVERIFY(child<QLabel>(t.window, "LTiempo")->isVisible());
    QCOMPARE(t.left(), QStringLiteral("Quedan 30 s"));
    t.now += 10 * 1000;
    QTRY_COMPARE(t.left(), QStringLiteral("Quedan 20 s"));
    QCOMPARE(label(t.window, "LJugador"), QStringLiteral("P1"));
    // 10 + 20 s is exactly the limit of 30: the turn passes when nothing is left, not a second
    // later. P2 follows P1 because the player between them is inactive.
    t.now += 20 * 1000;
    QTRY_COMPARE(label(t.window, "LJugador"), QStringLiteral("P2"));
    QCOMPARE(label(t.window, "LVeredicto"), QStringLiteral("Se acabó el tiempo."));
    QCOMPARE(box(t.window, "TxtPregunta"), QStringLiteral("Q1: ¿cuánto es uno?"));
    QVERIFY(!anyMarked(t.window));
    // The next player has the whole time; nobody scored.
    QCOMPARE(t.left(), QStringLiteral("Quedan 30 s"));
    // In order of Id. The -1 is P2, whose score was never stored: running out does not write even
    // a zero.
    QCOMPARE(t.scores(), (QList<QVariantList> { { 100 }, { 5 }, { -1 }, { 0 } }));
    testsupport::grabToPng(t.window, QStringLiteral("game-clock"));
    // Closed, the game's timer stops with it.
    QPointer<QTimer> timer = ticker(t.window);
    t.window->close();
    // Closing may delete the window and its timer with it; the QPointer is then null, which counts
    // as stopped.
    QVERIFY(!timer || !timer->isActive());
}

void tst_Cronometro::pausedByP()
{
    Timed t;
    t.now += 5 * 1000;
    QTRY_COMPARE(t.left(), QStringLiteral("Quedan 25 s"));
    QTest::keyClick(t.window, Qt::Key_P);
    QCOMPARE(t.left(), QStringLiteral("En pausa: 25 s"));
    // Far more than the 25 s left, so if paused time counted, the turn would pass.
    t.now += 100 * 1000;
    QTest::keyClick(t.window, Qt::Key_P);
    QCOMPARE(t.left(), QStringLiteral("Quedan 25 s"));
    t.now += 5 * 1000;
    QTRY_COMPARE(t.left(), QStringLiteral("Quedan 20 s"));
    QCOMPARE(label(t.window, "LJugador"), QStringLiteral("P1"));
    // An answer given while paused: the next turn counts from the whole time.
    QTest::keyClick(t.window, Qt::Key_P);
    // B is wrong for Q1, so the turn goes to P2. The further second below shows that the answer
    // ended the pause too.
    clickOption(t.window, QLatin1Char('B'));
    QCOMPARE(t.left(), QStringLiteral("Quedan 30 s"));
    t.now += 1000;
    QTRY_COMPARE(t.left(), QStringLiteral("Quedan 29 s"));
}

void tst_Cronometro::changedByPlusAndMinus()
{
    Timed t;
    // Each press is worth ten seconds and the limit is no ceiling: 30 to 40, then 30, then 20.
    QTest::keyClick(t.window, Qt::Key_Plus);
    QCOMPARE(t.left(), QStringLiteral("Quedan 40 s"));
    QTest::keyClick(t.window, Qt::Key_Minus);
    QTest::keyClick(t.window, Qt::Key_Minus);
    QCOMPARE(t.left(), QStringLiteral("Quedan 20 s"));
    // 19.5 of 20 s leave half a second, shown as 1 s: the label rounds up, so it does not read 0
    // while time remains.
    t.now += 19 * 1000 + 500;
    QTRY_COMPARE(t.left(), QStringLiteral("Quedan 1 s"));
    // Taking time away does not make it run out: the clock does that.
    QTest::keyClick(t.window, Qt::Key_Minus);
    QCOMPARE(t.left(), QStringLiteral("Quedan 1 s"));
    QCOMPARE(label(t.window, "LJugador"), QStringLiteral("P1"));
    // The half second was left as it was by the refused key, so another 500 ms is enough to end
    // the turn.
    t.now += 500;
    QTRY_COMPARE(label(t.window, "LJugador"), QStringLiteral("P2"));
    // The entries of the context menu do the same.
    child<QAction>(t.window, "ActMasTiempo")->trigger();
    // 30 + 10: what P1 added and took away does not carry over to P2's turn.
    QCOMPARE(t.left(), QStringLiteral("Quedan 40 s"));
}

void tst_Cronometro::heldWhileTheStandingsAreShown()
{
    Timed t;
    QTest::keyClick(t.window, Qt::Key_F7);
    QVERIFY(child<QTableWidget>(t.window, "Clasificacion")->isVisible());
    QVERIFY(t.window->reloj()->retenido());
    // More than three times the limit, yet the full 30 s are there on return, since held time is
    // not counted.
    t.now += 100 * 1000;
    QTest::keyClick(t.window, Qt::Key_Escape);
    QVERIFY(child<QTableWidget>(t.window, "Clasificacion")->isHidden());
    QCOMPARE(t.left(), QStringLiteral("Quedan 30 s"));
    t.now += 1000;
    QTRY_COMPARE(t.left(), QStringLiteral("Quedan 29 s"));
    QCOMPARE(label(t.window, "LJugador"), QStringLiteral("P1"));
}

void tst_Cronometro::heldWhileABoxIsShown()
{
    Timed t;
    t.now += 10 * 1000;
    QTRY_COMPARE(t.left(), QStringLiteral("Quedan 20 s"));
    bool held = false;
    // Set up before exec(), which blocks until the box closes; the lambda runs meanwhile. The hold
    // is noted there and checked afterwards, because it is over by then.
    auto answer = testsupport::onNextModal([&](QWidget *modal) {
        held = t.window->reloj()->retenido();
        t.now += 100 * 1000; // the box stays up long after the time is gone
        modal->close();
    });
    // The box has no parent, so the hold cannot depend on the game window owning it.
    QMessageBox box(QMessageBox::Information, QStringLiteral("Aviso"),
        QStringLiteral("Un momento."), QMessageBox::Ok);
    box.exec();
    QVERIFY(answer->done());
    QVERIFY(held);
    QVERIFY(!t.window->reloj()->retenido());
    QCOMPARE(t.left(), QStringLiteral("Quedan 20 s"));
    QCOMPARE(label(t.window, "LJugador"), QStringLiteral("P1"));
    t.now += 5 * 1000;
    QTRY_COMPARE(t.left(), QStringLiteral("Quedan 15 s"));
    QCOMPARE(label(t.window, "LJugador"), QStringLiteral("P1"));
}

void tst_Cronometro::answerKeysStay()
{
    Timed t;
    QTest::keyClick(t.window, Qt::Key_B, Qt::AltModifier); // P1 is wrong
    QTRY_COMPARE(label(t.window, "LJugador"), QStringLiteral("P2"));
    QCOMPARE(label(t.window, "LVeredicto"), QStringLiteral("Respuesta incorrecta."));
    // Counted from P2's own 30 s: 30 - 7 = 23.
    t.now += 7 * 1000;
    QTRY_COMPARE(t.left(), QStringLiteral("Quedan 23 s"));
    QTest::keyClick(t.window, Qt::Key_A, Qt::AltModifier); // P2 is right
    QTRY_COMPARE(box(t.window, "TxtPregunta"), QStringLiteral("Q2: ¿cuánto es seis?"));
    QCOMPARE(t.left(), QStringLiteral("Quedan 30 s"));
    // The clock's own entries come before the room's window in the context menu.
    QStringList entries;
    for (QAction *action : t.window->actions()) {
        if (action->isVisible() && !action->isSeparator())
            entries << action->text();
    }
    // Hidden entries and separators were left out above, so position 4 counts only what the user
    // sees: four entries, then the clock's three.
    QCOMPARE(entries.mid(4, 3),
        (QStringList { "Parar o seguir el reloj", "Diez segundos más", "Diez segundos menos" }));
    QCOMPARE(entries.last(), QStringLiteral("Pantalla para el público"));
}

void tst_Cronometro::roomSeesTheTime()
{
    Timed t;
    QTest::keyClick(t.window, Qt::Key_F8);
    TFormJugar *room = t.window->publico();
    QVERIFY(room);
    QVERIFY(QTest::qWaitForWindowExposed(room));
    // Opening the room's window can take the activation away, and the keys below are meant for the
    // game window.
    activate(t.window);
    QCOMPARE(label(room, "LTiempo"), QStringLiteral("Quedan 30 s"));
    t.now += 12 * 1000;
    QTRY_COMPARE(label(room, "LTiempo"), QStringLiteral("Quedan 18 s"));
    QTest::keyClick(t.window, Qt::Key_P);
    QCOMPARE(label(room, "LTiempo"), QStringLiteral("En pausa: 18 s"));
    QTest::keyClick(t.window, Qt::Key_P);
    // 12 + 18 s make up the 30; the pause between them adds nothing because now did not move.
    t.now += 18 * 1000;
    QTRY_COMPARE(label(room, "LJugador"), QStringLiteral("P2"));
    QCOMPARE(label(room, "LVeredicto"), QStringLiteral("Se acabó el tiempo."));
    QCOMPARE(label(room, "LTiempo"), QStringLiteral("Quedan 30 s"));
    testsupport::grabToPng(room, QStringLiteral("publico-clock"));
}

QTEST_MAIN(tst_Cronometro)
#include "tst_Cronometro.moc"
