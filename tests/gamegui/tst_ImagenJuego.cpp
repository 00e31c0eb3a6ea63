// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// The question's picture in the game window and the room's window, on both engines: beside the
// boxes while the question has one, every text still shown whole, read once per question and
// decoded once per question and size; gone with the next question, the boxes back where they
// are without one.
#include "GameWindow.h"
#include "game/UnidadJugar.h"
#include "store/connection/ConexionBD.h"
#include "store/operations/Imagenes.h"
#include "support/Gui.h"
#include "support/TestDatabase.h"

#include <QAction>
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTest>

using namespace gametest;
using testsupport::TestDatabase;

namespace {

// The flag the question asks about, 3:2.
store::Imagen flag()
{
    QImage image(450, 300, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xbc, 0x00, 0x2d));
    painter.drawEllipse(QPointF(225, 150), 90, 90);
    painter.setPen(QColor(0xc0, 0xc0, 0xc0));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(image.rect().adjusted(0, 0, -1, -1));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return { .datos = bytes, .tipo = QStringLiteral("image/png"), .ancho = 450, .alto = 300 };
}

struct Room {
    TestDatabase db;
    store::ConexionBD connection { db.settings() };
    qint64 first = 0;
    Room(bool picture)
    {
        db.addPlayer(QStringLiteral("Ana"), true, 0);
        db.addPlayer(QStringLiteral("Luis"), true, 0);
        db.addQuestion(QStringLiteral("¿De qué país es esta bandera?"), QStringLiteral("Japón"),
            QStringLiteral("Japón"), QStringLiteral("Corea del Sur"), QStringLiteral("Bangladés"),
            QStringLiteral("GEO"), QStringLiteral("Grupo 7"));
        db.addQuestion(QStringLiteral("¿Cuál es la capital de Perú?"), QStringLiteral("Lima"),
            QStringLiteral("Arequipa"), QStringLiteral("Lima"), QStringLiteral("Trujillo"),
            QStringLiteral("GEO"), QStringLiteral("Grupo 7"));
        first = db.scalar(QStringLiteral("select min(Clave) from pregunta")).toLongLong();
        if (picture)
            store::imagenes::guardar(db.checker(), first, flag());
        connection.open();
    }
    ~Room() { qDeleteAll(testsupport::topLevelWindows<TFormJugar>()); }
    TFormJugar *play()
    {
        auto *window = new TFormJugar(connection, QStringLiteral("Grupo 7"));
        window->show();
        if (!QTest::qWaitForWindowExposed(window))
            qWarning("the game window was not exposed");
        return window;
    }
};

QRect panel(QWidget *window, const char *name) { return child<QWidget>(window, name)->geometry(); }

void checkBeside(TFormJugar *window)
{
    QLabel *picture = window->lienzoImagen();
    QVERIFY(picture->isVisible());
    // Drawn at the size of its place (to the pixel the scaling rounds).
    QVERIFY(std::abs(picture->pixmap().width() - picture->width()) <= 1);
    QVERIFY(std::abs(picture->pixmap().height() - picture->height()) <= 1);
    // In the picture's proportions, 3:2 (to the pixel the scaling rounds).
    QVERIFY(std::abs(2 * picture->width() - 3 * picture->height()) <= 4);
    for (const char *name : { "Panel3", "Panel4", "Panel5", "Panel6" })
        QVERIFY2(panel(window, name).right() < picture->x(), name);
    QVERIFY(window->rect().contains(picture->geometry()));
    for (const char *name : { "TxtPregunta", "MA", "MB", "MC" })
        QVERIFY2(shownWhole(child<QPlainTextEdit>(window, name)), name);
}

} // namespace

class tst_ImagenJuego : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void besideTheBoxesWhileTheQuestionHasOne();
    void theRoomsWindowShowsItToo();
};

void tst_ImagenJuego::besideTheBoxesWhileTheQuestionHasOne()
{
    // Where the boxes stand without a picture, at the designed size.
    QRect designed;
    {
        Room plain(false);
        TFormJugar *window = plain.play();
        QVERIFY(!window->lienzoImagen()->isVisible());
        QCOMPARE(window->imagenesDibujadas(), 0);
        designed = panel(window, "Panel3");
    }
    Room room(true);
    TFormJugar *window = room.play();
    const QSize opened = window->size();
    QCOMPARE(box(window, "TxtPregunta"), QStringLiteral("¿De qué país es esta bandera?"));
    checkBeside(window);
    QVERIFY(panel(window, "Panel3").width() < designed.width());
    QCOMPARE(window->imagenesLeidas(), 1);
    QCOMPARE(window->imagenesDibujadas(), 1);
    testsupport::grabToPng(window, QStringLiteral("game-picture"));
    const QSize small = window->lienzoImagen()->size();

    // Grown for a room: drawn again, once, larger; read no more.
    window->resize(1920, 1080);
    QTRY_COMPARE(window->size(), QSize(1920, 1080));
    QApplication::processEvents();
    checkBeside(window);
    QVERIFY(window->lienzoImagen()->width() > small.width());
    QCOMPARE(window->imagenesLeidas(), 1);
    QCOMPARE(window->imagenesDibujadas(), 2);
    window->resize(1920, 1080);
    QApplication::processEvents();
    QCOMPARE(window->imagenesDibujadas(), 2);

    // The next question has none: the boxes are back where they stand without one.
    window->resize(opened);
    QTRY_COMPARE(window->size(), opened);
    window->findChild<QAction *>(QStringLiteral("ActPasar"))->trigger();
    QCOMPARE(box(window, "TxtPregunta"), QStringLiteral("¿Cuál es la capital de Perú?"));
    QVERIFY(!window->lienzoImagen()->isVisible());
    QCOMPARE(panel(window, "Panel3"), designed);
    QCOMPARE(window->imagenesLeidas(), 2);
}

void tst_ImagenJuego::theRoomsWindowShowsItToo()
{
    Room room(true);
    TFormJugar *window = room.play();
    window->findChild<QAction *>(QStringLiteral("ActPublico"))->trigger();
    QTRY_VERIFY(window->publico() && window->publico()->isVisible());
    TFormJugar *publico = window->publico();
    QTRY_VERIFY(publico->lienzoImagen()->isVisible());
    checkBeside(publico);
    // Passing takes it away there too.
    window->findChild<QAction *>(QStringLiteral("ActPasar"))->trigger();
    QTRY_VERIFY(!publico->lienzoImagen()->isVisible());
}

QTEST_MAIN(tst_ImagenJuego)
#include "tst_ImagenJuego.moc"
