// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// The questions window with pictures, on the real database: a picture dropped onto the window
// or taken away waits in the question's edit, is stored by Post and undone by Cancel; another
// computer's picture shows after Refresh; a hostile file says why and changes nothing; on a
// database without the table the commands are greyed with the reason.
#include "CatalogueFixture.h"
#include "catalogue/UnidadPreguntas.h"
#include "store/operations/Imagenes.h"

#include <QAction>
#include <QBuffer>
#include <QDropEvent>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QTemporaryDir>
#include <QUrl>

using cataloguetests::BoxAnswers;
using cataloguetests::Fixture;

namespace {

QByteArray pngBytes(int width, int height, QColor colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QString fileWith(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// Drops the file at path onto the window, as a file manager does.
void dropFile(QWidget *window, const QString &path)
{
    QMimeData mime;
    mime.setUrls({ QUrl::fromLocalFile(path) });
    const QPoint at(100, 100);
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &drop);
}

} // namespace

class tst_ImagenPreguntas : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void pictureThroughEditPostAndCancel();
    void anotherComputersPictureAfterRefresh();
    void reopenedWindowShowsThePictureStoredNow();
    void hostileFileSaysWhyAndChangesNothing();
    void commandsAtTheEndOfTheContextMenu();
    void greyedWithoutTheTable();

private:
    void openPreguntas();
    [[nodiscard]] qint64 clave() const
    {
        return f->scalar(QStringLiteral("select min(Clave) from pregunta")).toLongLong();
    }
    [[nodiscard]] std::optional<store::Imagen> stored() const
    {
        return store::imagenes::leer(f->db.checker(), clave());
    }
    [[nodiscard]] QLabel *area() const { return form->areaImagen(); }
    [[nodiscard]] QAction *action(const char *name) const
    {
        return form->findChild<QAction *>(QLatin1String(name));
    }

    std::unique_ptr<Fixture> f;
    QPointer<TFormPreguntas> form;
    QTemporaryDir dir;
};

void tst_ImagenPreguntas::init()
{
    f = std::make_unique<Fixture>();
    f->db.addTopic(QStringLiteral("T1"), QStringLiteral("Geografía"));
    f->db.addQuestion(QStringLiteral("¿Qué bandera es?"), QStringLiteral("Japón"),
        QStringLiteral("Japón"), QStringLiteral("Corea"), QStringLiteral("China"),
        QStringLiteral("T1"), QStringLiteral("Grupo 3"));
}

void tst_ImagenPreguntas::cleanup()
{
    delete form;
    f.reset();
}

void tst_ImagenPreguntas::openPreguntas()
{
    f->open();
    form = f->addChild(new TFormPreguntas(*f->data, f->popup));
    QTRY_VERIFY(form->isActiveWindow());
}

void tst_ImagenPreguntas::pictureThroughEditPostAndCancel()
{
    openPreguntas();
    store::Table &preguntas = f->data->TPreguntas;
    const int designed = form->height();
    QVERIFY(!area()->isVisible());
    QVERIFY(action("ActImagen")->isEnabled());
    QVERIFY(!action("ActQuitarImagen")->isEnabled());

    // Dropped: shown at once, in the edit, nothing stored yet.
    const QString red = fileWith(dir, QStringLiteral("roja.png"), pngBytes(200, 100, Qt::red));
    dropFile(form, red);
    QVERIFY(preguntas.editing());
    QVERIFY(preguntas.Modified());
    QTRY_VERIFY(area()->isVisible());
    QVERIFY(form->height() > designed);
    QVERIFY(!area()->pixmap().isNull());
    QCOMPARE(
        area()->pixmap().toImage().pixelColor(area()->pixmap().width() / 2, 2), QColor(Qt::red));
    QVERIFY(!stored());
    // Cancel undoes it, and the window is as it was.
    preguntas.Cancel();
    QVERIFY(!area()->isVisible());
    QCOMPARE(form->height(), designed);
    QVERIFY(!stored());

    // Post stores it under the question's key.
    dropFile(form, red);
    preguntas.Post();
    QVERIFY(!preguntas.editing());
    const std::optional<store::Imagen> kept = stored();
    QVERIFY(kept);
    QCOMPARE(kept->tipo, QStringLiteral("image/png"));
    QCOMPARE(QSize(kept->ancho, kept->alto), QSize(200, 100));
    QVERIFY(area()->isVisible());
    QVERIFY(action("ActQuitarImagen")->isEnabled());
    testsupport::grabToPng(form->parentWidget(), QStringLiteral("questions-picture"));

    // Another picture in its place, cancelled: the stored one shows again.
    dropFile(form, fileWith(dir, QStringLiteral("azul.png"), pngBytes(50, 50, Qt::blue)));
    QCOMPARE(form->imagenMostrada()->ancho, 50);
    preguntas.Cancel();
    QCOMPARE(form->imagenMostrada(), kept);
    QCOMPARE(stored(), kept);

    // Taken away: gone from the window at once, from the database at Post.
    action("ActQuitarImagen")->trigger();
    QVERIFY(preguntas.editing());
    QVERIFY(!area()->isVisible());
    QCOMPARE(stored(), kept);
    preguntas.Post();
    QVERIFY(!stored());
    QCOMPARE(form->height(), designed);
    QCOMPARE(f->scalar(QStringLiteral("select count(*) from imagen")).toInt(), 0);
}

void tst_ImagenPreguntas::anotherComputersPictureAfterRefresh()
{
    openPreguntas();
    QVERIFY(!area()->isVisible());
    // Another computer gives the question a picture.
    store::imagenes::guardar(f->db.checker(), clave(),
        { .datos = pngBytes(30, 60, Qt::green),
            .tipo = QStringLiteral("image/png"),
            .ancho = 30,
            .alto = 60 });
    f->data->TPreguntas.Refresh();
    QTRY_VERIFY(area()->isVisible());
    QCOMPARE(form->imagenMostrada()->alto, 60);
    // And takes it away.
    store::imagenes::quitar(f->db.checker(), clave());
    f->data->TPreguntas.Refresh();
    QTRY_VERIFY(!area()->isVisible());
}

// The preview kept for the next window is the stored picture's: another computer's picture of
// the same size shows in the window opened after it.
void tst_ImagenPreguntas::reopenedWindowShowsThePictureStoredNow()
{
    const auto picture = [](QColor colour) {
        return store::Imagen { .datos = pngBytes(80, 40, colour),
            .tipo = QStringLiteral("image/png"),
            .ancho = 80,
            .alto = 40 };
    };
    const auto middle = [this] {
        const QImage shown = area()->pixmap().toImage();
        return shown.pixelColor(shown.width() / 2, shown.height() / 2);
    };
    store::imagenes::guardar(f->db.checker(), clave(), picture(Qt::green));
    openPreguntas();
    QTRY_VERIFY(area()->isVisible());
    QCOMPARE(middle(), QColor(Qt::green));
    delete form;
    form = f->addChild(new TFormPreguntas(*f->data, f->popup));
    QTRY_VERIFY(area()->isVisible());
    QCOMPARE(middle(), QColor(Qt::green));
    delete form;
    store::imagenes::guardar(f->db.checker(), clave(), picture(Qt::magenta));
    form = f->addChild(new TFormPreguntas(*f->data, f->popup));
    QTRY_VERIFY(area()->isVisible());
    QCOMPARE(middle(), QColor(Qt::magenta));
}

void tst_ImagenPreguntas::hostileFileSaysWhyAndChangesNothing()
{
    openPreguntas();
    const QString svg = fileWith(dir, QStringLiteral("fuera.svg"),
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"><image "
        "href=\"/etc/passwd\" width=\"5\" height=\"5\"/></svg>");
    BoxAnswers answers({ QMessageBox::Ok });
    dropFile(form, svg);
    QVERIFY(answers.wait());
    QVERIFY2(answers.seen().first().text.contains(QStringLiteral("No se puede usar esta imagen")),
        qPrintable(answers.seen().first().text));
    QVERIFY(answers.seen().first().text.contains(QStringLiteral("/etc/passwd")));
    QVERIFY(!f->data->TPreguntas.editing());
    QVERIFY(!area()->isVisible());
    QVERIFY(!stored());
}

void tst_ImagenPreguntas::commandsAtTheEndOfTheContextMenu()
{
    openPreguntas();
    Q_EMIT form->customContextMenuRequested(QPoint(300, 300));
    QTRY_VERIFY(f->popup->isVisible());
    const QList<QAction *> actions = f->popup->actions();
    QVERIFY(actions.size() >= 3);
    QCOMPARE(actions.first()->text(), QStringLiteral("Temas")); // the frame's own first
    QCOMPARE(actions.at(actions.size() - 2)->text(), QStringLiteral("Imagen…"));
    QCOMPARE(actions.last()->text(), QStringLiteral("Quitar imagen"));
    f->popup->close();
    // The frame's menu is its own again for the other windows.
    QTRY_COMPARE(f->popup->actions().size(), 1);
}

void tst_ImagenPreguntas::greyedWithoutTheTable()
{
    f->db.exec(QStringLiteral("drop table imagen"));
    openPreguntas();
    QVERIFY(!action("ActImagen")->isEnabled());
    QVERIFY(!action("ActQuitarImagen")->isEnabled());
    QVERIFY2(action("ActImagen")->toolTip().contains(QStringLiteral("la tabla imagen")),
        qPrintable(action("ActImagen")->toolTip()));
    QVERIFY(!form->acceptDrops());
    QVERIFY(!area()->isVisible());
}

QTEST_MAIN(tst_ImagenPreguntas)
#include "tst_ImagenPreguntas.moc"
