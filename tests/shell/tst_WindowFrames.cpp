// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// The windows' sizes under a real X server with a window manager, which puts its frame round
// them only once they are shown: the scores window's outer size, the others' client areas.
#include "catalogue/UnidadNuevoTema.h"
#include "game/UnidadJugadores.h"
#include "game/UnidadJugar.h"
#include "shell/UnidadPuntuaciones.h"
#include "store/operations/Database.h"
#include "support/TestDatabase.h"
#include "widgets/Centre.h"

#include <QApplication>
#include <QGuiApplication>
#include <QTest>

#include <memory>

class tst_WindowFrames final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void scoresWindowOuterSize();
    void clientAreas();

private:
    // Shows window and waits until the window manager has framed it.
    static void frame(QWidget *window)
    {
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QTRY_VERIFY_WITH_TIMEOUT(widgets::outerGeometry(*window).size() != window->size(), 10000);
    }

    std::unique_ptr<testsupport::TestDatabase> db;
    std::unique_ptr<store::Database> data;
};

void tst_WindowFrames::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    db = std::make_unique<testsupport::TestDatabase>();
    db->addPlayer(QStringLiteral("Ana"), true, 20);
    db->addTopic(QStringLiteral("GEO"), QStringLiteral("Geografía"));
    data = std::make_unique<store::Database>(db->settings());
    data->open();
}

void tst_WindowFrames::scoresWindowOuterSize()
{
    TFormPuntuaciones scores(*data);
    frame(&scores);
    if (QTest::currentTestFailed())
        return;
    QTRY_COMPARE_WITH_TIMEOUT(widgets::outerGeometry(scores).size(), QSize(544, 375), 10000);
    QVERIFY(scores.width() < 544 && scores.height() < 375);
    // Centred on the screen, frame included, once the window system has carried out the move
    // (it may report the new size before the new place).
    const QRect screen = scores.screen()->availableGeometry();
    const auto offCentre = [&] {
        const QPoint off = widgets::outerGeometry(scores).center() - screen.center();
        return qMax(qAbs(off.x()), qAbs(off.y()));
    };
    QTRY_VERIFY2_WITH_TIMEOUT(offCentre() <= 1,
        qPrintable(QStringLiteral("outer %1,%2 %3 x %4 on %5 x %6")
                       .arg(widgets::outerGeometry(scores).x())
                       .arg(widgets::outerGeometry(scores).y())
                       .arg(widgets::outerGeometry(scores).width())
                       .arg(widgets::outerGeometry(scores).height())
                       .arg(screen.width())
                       .arg(screen.height())),
        10000);
}

void tst_WindowFrames::clientAreas()
{
    TFormJugadores wizard(*data);
    frame(&wizard);
    QCOMPARE(wizard.size(), QSize(536, 348));

    data->TTemas.Edit();
    auto *dialog = new TFormNuevoTema(*data);
    frame(dialog);
    QCOMPARE(dialog->size(), QSize(358, 124));
    dialog->close(); // frees itself

    auto *game = new TFormJugar(data->connection, QStringLiteral("Grupo 1"));
    frame(game);
    QVERIFY(game->width() >= 538);
    QCOMPARE(game->height(), 298);
    game->close(); // frees itself
    QApplication::processEvents();
}

QTEST_MAIN(tst_WindowFrames)
#include "tst_WindowFrames.moc"
