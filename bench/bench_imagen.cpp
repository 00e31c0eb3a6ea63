// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// The questions' pictures at work, on an SQLite file on disk: the game window at 1920 × 1080
// painting a question with a 4-megapixel picture beside the same question without one (the
// picture's decoding and scaling timed apart, once per question and size); the questions window
// opened on a question with a picture beside one without; and how often a picture is read and
// decoded while a game walks its questions. Prints the medians and their ratios.
//   SABELOT_BENCH_DISK  the folder for the SQLite file (default /var/tmp/sabelot-bench-score)
#include "BenchStorage.h"
#include "catalogue/UnidadPreguntas.h"
#include "game/UnidadJugar.h"
#include "store/connection/ConexionBD.h"
#include "store/connection/Sql.h"
#include "store/operations/Database.h"
#include "store/operations/Imagenes.h"
#include "widgets/ImagenPregunta.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int Rounds = 41;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A photograph-like 4-megapixel JPEG (2309 × 1732), stored as another program might have.
store::Imagen fourMegapixels()
{
    QImage image(2309, 1732, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, image.width(), image.height());
    gradient.setColorAt(0, Qt::darkBlue);
    gradient.setColorAt(1, Qt::yellow);
    painter.fillRect(image.rect(), gradient);
    for (int i = 0; i < 400; ++i)
        painter.fillRect((i * 97) % image.width(), (i * 53) % image.height(), 60, 40,
            QColor::fromHsv((i * 13) % 360, 200, 220));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return { .datos = bytes,
        .tipo = QStringLiteral("image/jpeg"),
        .ancho = image.width(),
        .alto = image.height() };
}

void addQuestions(const QSqlDatabase &db, const QString &group, int count)
{
    for (int i = 0; i < count; ++i)
        store::sql::write(db,
            QStringLiteral("insert into Pregunta (Pregunta, RespuestaValida, Respuesta1, "
                           "Respuesta2, Respuesta3, Tema, Grupo) values (?, ?, ?, ?, ?, ?, ?)"),
            { QStringLiteral("¿De qué país es la bandera de la imagen?"), QStringLiteral("Japón"),
                QStringLiteral("Japón"), QStringLiteral("Corea del Sur"),
                QStringLiteral("Bangladés"), QString(), group });
}

// The time of each paint of the game window at 1920 × 1080, the question on the table kept.
std::vector<double> paints(TFormJugar &window)
{
    std::vector<double> times;
    for (int i = 0; i < Rounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        (void)window.grab();
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    return times;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    store::ConnectionSettings settings;
    settings.database = bench::diskFolder() + QStringLiteral("/imagen.db");
    QFile::remove(settings.database);
    settings.starterCatalogue = false;
    store::ConexionBD connection(settings, QStringLiteral("banco"));
    connection.open();
    QSqlDatabase db = connection.database();
    store::sql::write(db, QStringLiteral("insert into Jugador (Jugador, Activo) values (?, ?)"),
        { QStringLiteral("Ana"), true });
    addQuestions(db, QStringLiteral("Grupo 1"), Rounds); // with a picture
    addQuestions(db, QStringLiteral("Grupo 2"), Rounds); // without
    const store::Imagen picture = fourMegapixels();
    store::sql::write(db,
        QStringLiteral("insert into Imagen (Clave, Datos, Tipo, Ancho, Alto) select Clave, ?, ?, "
                       "?, ? from Pregunta where Grupo = ?"),
        { picture.datos, picture.tipo, picture.ancho, picture.alto, QStringLiteral("Grupo 1") });
    std::printf("picture: %d x %d JPEG, %lld bytes\n", picture.ancho, picture.alto,
        static_cast<long long>(picture.datos.size()));

    // Decoding and scaling alone, at the size the game window gives it at 1920 x 1080.
    double paintWith = 0;
    double paintWithout = 0;
    QSize drawnAt;
    for (const bool with : { true, false }) {
        TFormJugar window(connection, with ? QStringLiteral("Grupo 1") : QStringLiteral("Grupo 2"));
        window.resize(1920, 1080);
        window.show();
        QApplication::processEvents();
        window.resize(1920, 1080);
        QApplication::processEvents();
        const double median_ = median(paints(window));
        (with ? paintWith : paintWithout) = median_;
        if (with)
            drawnAt = window.lienzoImagen()->size();
        // Walking the group, and growing the window, read and decode as the counts say.
        if (with) {
            const int readBefore = window.imagenesLeidas();
            QAction *pass = window.findChild<QAction *>(QStringLiteral("ActPasar"));
            for (int i = 0; i < 10; ++i) {
                pass->trigger();
                QApplication::processEvents();
                (void)window.grab();
            }
            std::printf("10 questions passed: %d reads of a picture, %d decodes (window size "
                        "unchanged)\n",
                window.imagenesLeidas() - readBefore, window.imagenesDibujadas() - 1);
        }
        window.close();
    }
    std::vector<double> decodes;
    for (int i = 0; i < 11; ++i) {
        QElapsedTimer timer;
        timer.start();
        const QImage image = imagen::dibujar(picture, drawnAt);
        decodes.push_back(timer.nsecsElapsed() / 1e6);
        if (image.isNull())
            return 1;
    }
    std::printf("game window 1920x1080, paint: with the picture %.2f ms, without %.2f ms, ratio "
                "%.2f (limit 1.5)\n",
        paintWith, paintWithout, paintWith / paintWithout);
    std::printf("decoding and scaling the picture to %d x %d, once per question and size: %.2f "
                "ms\n",
        drawnAt.width(), drawnAt.height(), median(decodes));

    // The questions window opened on a question with a picture, and on one without: the
    // 4-megapixel picture as another program stored it, then as this program stores it (scaled
    // to 1920 px when stored).
    QString porQue;
    const std::optional<store::Imagen> stored = imagen::preparar(picture.datos, &porQue);
    if (!stored)
        return 1;
    for (const store::Imagen &shown : { picture, *stored }) {
        store::sql::write(db,
            QStringLiteral("update Imagen set Datos = ?, Tipo = ?, Ancho = ?, Alto = ?"),
            { shown.datos, shown.tipo, shown.ancho, shown.alto });
        store::Database datos(settings);
        datos.open();
        QMenu popup;
        std::vector<double> openWith;
        std::vector<double> openWithout;
        for (int i = 0; i < Rounds; ++i) {
            for (const bool with : { true, false }) {
                // The first question is one with a picture, the last one without.
                if (with)
                    datos.TPreguntas.First();
                else
                    datos.TPreguntas.Last();
                QElapsedTimer timer;
                timer.start();
                auto *form = new TFormPreguntas(datos, &popup);
                form->show();
                QApplication::processEvents();
                (with ? openWith : openWithout).push_back(timer.nsecsElapsed() / 1e6);
                if (with != form->imagenMostrada().has_value())
                    return 1;
                delete form;
            }
        }
        std::printf("questions window opened (picture %d x %d, %lld bytes): on a question with "
                    "it %.2f ms, without %.2f ms, ratio %.2f (limit 2); the first opening, which "
                    "decodes the preview, %.2f ms\n",
            shown.ancho, shown.alto, static_cast<long long>(shown.datos.size()), median(openWith),
            median(openWithout), median(openWith) / median(openWithout), openWith.front());
    }
    return 0;
}
