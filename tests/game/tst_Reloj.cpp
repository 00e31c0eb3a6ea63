// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// The time for one answer, on a source of time moved by hand: it runs out, stops while paused or
// held, takes seconds added and taken away, and starts again whole for a new turn.
#include "game/Reloj.h"

#include <QTest>

class tst_Reloj final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void noLimitNeverRunsOut();
    void limitsStayInTheirRange_data();
    void limitsStayInTheirRange();
    void runsOut();
    void pausedCountsNothing();
    void heldCountsNothing();
    void secondsAddedAndTaken();
    void newTurnHasTheWholeTime();
};

namespace {

struct Hand {
    qint64 now = 5000;
    Reloj reloj { [this] { return now; } };
};

} // namespace

void tst_Reloj::noLimitNeverRunsOut()
{
    Hand hand;
    QVERIFY(!hand.reloj.activo());
    hand.now += 1000 * 1000;
    QVERIFY(!hand.reloj.agotado());
    hand.reloj.sumar(10);
    QCOMPARE(hand.reloj.segundos(), 0);
}

void tst_Reloj::limitsStayInTheirRange_data()
{
    QTest::addColumn<int>("asked");
    QTest::addColumn<int>("limit");
    QTest::newRow("none") << 0 << 0;
    QTest::newRow("below") << 3 << 10;
    QTest::newRow("least") << 10 << 10;
    QTest::newRow("between") << 45 << 45;
    QTest::newRow("most") << 120 << 120;
    QTest::newRow("above") << 600 << 120;
}

void tst_Reloj::limitsStayInTheirRange()
{
    QFETCH(int, asked);
    QFETCH(int, limit);
    Hand hand;
    hand.reloj.fijar(asked);
    QCOMPARE(hand.reloj.limite(), limit);
    QCOMPARE(hand.reloj.segundos(), limit);
}

void tst_Reloj::runsOut()
{
    Hand hand;
    hand.reloj.fijar(30);
    hand.now += 100;
    QCOMPARE(hand.reloj.segundos(), 30); // a second begun counts whole
    hand.now += 29 * 1000 - 100;
    QCOMPARE(hand.reloj.segundos(), 1);
    QVERIFY(!hand.reloj.agotado());
    hand.now += 999;
    QVERIFY(!hand.reloj.agotado());
    hand.now += 1;
    QVERIFY(hand.reloj.agotado());
    QCOMPARE(hand.reloj.restante(), 0);
    hand.now += 5000;
    QCOMPARE(hand.reloj.restante(), 0);
}

void tst_Reloj::pausedCountsNothing()
{
    Hand hand;
    hand.reloj.fijar(20);
    hand.now += 5000;
    hand.reloj.pausar(true);
    QVERIFY(hand.reloj.enPausa());
    hand.now += 60 * 1000;
    QCOMPARE(hand.reloj.segundos(), 15);
    QVERIFY(!hand.reloj.agotado());
    hand.reloj.pausar(false);
    hand.now += 4000;
    QCOMPARE(hand.reloj.segundos(), 11);
}

void tst_Reloj::heldCountsNothing()
{
    Hand hand;
    hand.reloj.fijar(10);
    hand.now += 2000;
    hand.reloj.retener(true);
    hand.now += 30 * 1000;
    QCOMPARE(hand.reloj.segundos(), 8);
    // Paused and held at once: both must go before it counts again.
    hand.reloj.pausar(true);
    hand.reloj.retener(false);
    hand.now += 30 * 1000;
    QCOMPARE(hand.reloj.segundos(), 8);
    hand.reloj.pausar(false);
    hand.now += 8000;
    QVERIFY(hand.reloj.agotado());
}

void tst_Reloj::secondsAddedAndTaken()
{
    Hand hand;
    hand.reloj.fijar(30);
    hand.now += 25 * 1000;
    QCOMPARE(hand.reloj.segundos(), 5);
    hand.reloj.sumar(10);
    QCOMPARE(hand.reloj.segundos(), 15);
    hand.reloj.sumar(-10);
    hand.reloj.sumar(-10);
    // Taking time away never makes it run out: one second is left to it.
    QCOMPARE(hand.reloj.restante(), 1000);
    QVERIFY(!hand.reloj.agotado());
    hand.now += 1000;
    QVERIFY(hand.reloj.agotado());
    // Added while paused, it is there when the pause ends.
    hand.reloj.reiniciar();
    hand.reloj.pausar(true);
    hand.reloj.sumar(10);
    QCOMPARE(hand.reloj.segundos(), 40);
}

void tst_Reloj::newTurnHasTheWholeTime()
{
    Hand hand;
    hand.reloj.fijar(60);
    hand.now += 59 * 1000;
    hand.reloj.pausar(true);
    hand.reloj.reiniciar();
    QVERIFY(!hand.reloj.enPausa());
    QCOMPARE(hand.reloj.segundos(), 60);
    hand.now += 60 * 1000;
    QVERIFY(hand.reloj.agotado());
}

QTEST_GUILESS_MAIN(tst_Reloj)
#include "tst_Reloj.moc"
