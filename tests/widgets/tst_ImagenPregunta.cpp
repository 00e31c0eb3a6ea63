// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// A question's picture: what is refused before it is stored (a decompression bomb, a truncated
// PNG, an SVG that refers to files or addresses, text that is no picture), what is scaled once
// when stored, and the picture kept in the table Imagen under the question's Clave on the real
// database: stored, replaced, seen by another connection, taken away, gone with its question.
#include "support/TestDatabase.h"
#include "widgets/ImagenPregunta.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>
#include <QTest>

using testsupport::TestDatabase;

namespace {

// The buffer writes straight into bytes, so the whole file is there when the writer returns. A
// quality of -1 leaves the choice to the format's own default. A format that cannot be written
// here ends the run with qFatal, since no row built on it would mean anything.
QByteArray encoded(const QImage &image, const char *format, int quality = -1)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    if (!writer.write(image))
        qFatal("cannot write a %s picture: %s", format, qPrintable(writer.errorString()));
    return bytes;
}

// A picture with something drawn on it, so that a decode that goes wrong shows.
QImage drawn(int width, int height, QImage::Format format = QImage::Format_RGB32)
{
    QImage image(width, height, format);
    image.fill(Qt::white);
    // A one-bit picture stays one flat colour, so its PNG is tiny however many pixels it has; the
    // bomb row counts on that.
    if (format == QImage::Format_Mono)
        return image;
    QPainter painter(&image);
    painter.fillRect(0, 0, width / 2, height / 2, Qt::red);
    // The blue part starts at the half and takes the rest, so odd sizes still reach the far edges:
    // at width 5 it starts at 2 and is 3 wide, and a 1 × 1 picture is all blue.
    painter.fillRect(width / 2, height / 2, width - width / 2, height - height / 2, Qt::blue);
    return image;
}

// The text in before goes ahead of the root element, the place for an XML declaration and a
// DOCTYPE. The size is fixed at 200 × 100, which the expected sizes further down rely on.
QByteArray svg(const QByteArray &body, const QByteArray &before = {})
{
    return before
        + "<svg xmlns=\"http://www.w3.org/2000/svg\" "
          "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"200\" height=\"100\">"
        + body + "</svg>";
}

// A one-pixel PNG as a data: address.
QByteArray dataPng() { return "data:image/png;base64," + encoded(drawn(1, 1), "png").toBase64(); }

// The lowest key in the table: the key of the only question where a test adds just one, and the
// start of the pair where it adds two.
qint64 firstQuestion(const TestDatabase &test)
{
    return test.scalar(QStringLiteral("select min(Clave) from pregunta")).toLongLong();
}

} // namespace

class tst_ImagenPregunta : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void refusesHostileFiles_data();
    void refusesHostileFiles();
    void acceptsAndScalesOnce_data();
    void acceptsAndScalesOnce();
    void drawsAtTheSizeShown();
    void storedUnderTheQuestionsKey();
    void goneWithItsQuestion();
};

void tst_ImagenPregunta::refusesHostileFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // A fragment of the reason expected, so a file that is refused on other grounds fails its row
    // too.
    QTest::addColumn<QString>("why");
    // 20 megapixels of one bit each: a file of a few kilobytes that decodes to 80 MB.
    const QByteArray bomb = encoded(drawn(5000, 4000, QImage::Format_Mono), "png");
    // The row means something only while the file is small: a limit on the bytes must not be what
    // refuses it.
    QVERIFY(bomb.size() < 100'000);
    QTest::newRow("decompression bomb, PNG") << bomb << QStringLiteral("16 megapíxeles");
    // 4001 × 4000 is 16,004,000 pixels. The accepted JPEG of 4000 × 4000 has exactly 16,000,000,
    // so the two rows hold the limit from both sides.
    QTest::newRow("decompression bomb, JPEG")
        << encoded(drawn(4001, 4000), "jpeg", 10) << QStringLiteral("4001 × 4000 píxeles");
    const QByteArray png = encoded(drawn(300, 200), "png");
    // The first half still holds the signature and the header with the size, so this file looks
    // right until its pixels are decoded.
    QTest::newRow("truncated PNG")
        << png.left(png.size() / 2) << QStringLiteral("no se puede leer");
    // A PNG's signature takes 8 bytes and its header chunk 25, so 30 bytes end inside that chunk's
    // checksum. The fragment is part of every refusal's opening, so the row asks for a refusal and
    // not for one particular reason.
    QTest::newRow("PNG cut inside its header") << png.left(30) << QStringLiteral("No se puede");
    QTest::newRow("empty") << QByteArray() << QStringLiteral("vacío");
    QTest::newRow("text that is no picture")
        << QByteArray("Pregunta;Respuesta\n") << QStringLiteral("no es PNG, JPEG, WebP ni SVG");
    // In this row and the next ones that point outside the file, the message must quote the
    // reference itself, so that whoever made the drawing can find it.
    QTest::newRow("SVG <image> of a local file")
        << svg("<image href=\"/home/ana/foto.png\" width=\"10\" height=\"10\"/>")
        << QStringLiteral("/home/ana/foto.png");
    QTest::newRow("SVG xlink:href of a file address")
        << svg("<image xlink:href=\"file:///etc/passwd\" width=\"10\" height=\"10\"/>")
        << QStringLiteral("file:///etc/passwd");
    QTest::newRow("SVG <use> of another file")
        << svg("<use href=\"otro.svg#a\"/>") << QStringLiteral("otro.svg#a");
    QTest::newRow("SVG fill from an address")
        << svg("<rect width=\"10\" height=\"10\" fill=\"url(http://ejemplo.es/p.svg#g)\"/>")
        << QStringLiteral("http://ejemplo.es/p.svg#g");
    QTest::newRow("SVG style that imports")
        << svg("<style>@import url(estilo.css);</style><rect width=\"1\" height=\"1\"/>")
        << QStringLiteral("estilo.css");
    // The entity is declared in the DOCTYPE, ahead of the root element, and used in the text; the
    // refusal must speak of entities, not of the address.
    QTest::newRow("SVG with an external entity") << svg("<text>&fuera;</text>",
        "<?xml version=\"1.0\"?>\n<!DOCTYPE svg [<!ENTITY fuera SYSTEM "
        "\"file:///etc/passwd\">]>\n") << QStringLiteral("entidades");
    QTest::newRow("SVG not well formed")
        << QByteArray("<svg><rect></svg>") << QStringLiteral("bien formado");
    QTest::newRow("XML that is no SVG")
        << QByteArray("<html><body/></html>") << QStringLiteral("no es un SVG");
    // The x's alone are 8,388,608 bytes, exactly 8 MiB, so the tags around them take the file
    // over. The rest is an empty drawing, which leaves the length as the only thing to refuse.
    QTest::newRow("SVG over 8 MiB")
        << svg("<!--" + QByteArray(8 * 1024 * 1024, 'x') + "-->") << QStringLiteral("8 MiB");
}

void tst_ImagenPregunta::refusesHostileFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, why);
    QString porQue;
    const std::optional<store::Imagen> imagen = imagen::preparar(bytes, &porQue);
    QVERIFY(!imagen);
    // The fixed opening and the row's own fragment are checked apart, and a failure prints the
    // whole message received.
    QVERIFY2(
        porQue.startsWith(QStringLiteral("No se puede usar esta imagen: ")), qPrintable(porQue));
    QVERIFY2(porQue.contains(why), qPrintable(porQue));
}

void tst_ImagenPregunta::acceptsAndScalesOnce_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<QSize>("stored");
    // True when the bytes stored must be the very bytes given, with no decoding and encoding in
    // between.
    QTest::addColumn<bool>("asGiven");
    QTest::newRow("small PNG, kept as given")
        << encoded(drawn(300, 200), "png") << QStringLiteral("image/png") << QSize(300, 200)
        << true;
    // Exactly at the pixel limit, so it is accepted, and then its longest side comes down from
    // 4000 to 1920.
    QTest::newRow("16 megapixels of JPEG, scaled")
        << encoded(drawn(4000, 4000), "jpeg", 60) << QStringLiteral("image/jpeg")
        << QSize(1920, 1920) << false;
    // The factor is 1920 / 3000 = 0.64, which takes the height from 1000 to 640: the proportions
    // are kept.
    QTest::newRow("wide WebP, scaled") << encoded(drawn(3000, 1000), "webp")
                                       << QStringLiteral("image/webp") << QSize(1920, 640) << false;
    // A longest side of exactly 1920 is not over the limit, so the file must not be encoded again.
    QTest::newRow("tall PNG at the longest side, kept")
        << encoded(drawn(500, 1920), "png") << QStringLiteral("image/png") << QSize(500, 1920)
        << true;
    // None of these references leaves the file: a data: address and two fragments. No element here
    // has the id g, and the row still expects the drawing to be accepted.
    const QByteArray inner = svg("<image href=\"" + dataPng()
        + "\" width=\"10\" height=\"10\"/><use href=\"#r\"/><rect id=\"r\" width=\"5\" "
          "height=\"5\" fill=\"url(#g)\"/>");
    QTest::newRow("SVG of data: and its own elements")
        << inner << QStringLiteral("image/svg+xml") << QSize(200, 100) << true;
}

void tst_ImagenPregunta::acceptsAndScalesOnce()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, tipo);
    QFETCH(QSize, stored);
    QFETCH(bool, asGiven);
    QString porQue;
    const std::optional<store::Imagen> imagen = imagen::preparar(bytes, &porQue);
    QVERIFY2(imagen, qPrintable(porQue));
    QCOMPARE(imagen->tipo, tipo);
    QCOMPARE(QSize(imagen->ancho, imagen->alto), stored);
    // The comparison works both ways: a picture to be scaled must also come out with other bytes
    // than it had.
    QCOMPARE(imagen->datos == bytes, asGiven);
    // What is stored is read back at the size it says, and is not scaled again.
    if (tipo != QLatin1String("image/svg+xml")) {
        const QImage back = QImage::fromData(imagen->datos);
        QCOMPARE(back.size(), stored);
        // A second pass over the stored bytes must change nothing; otherwise a JPEG or WebP would
        // lose quality each time it went through.
        const std::optional<store::Imagen> again = imagen::preparar(imagen->datos, &porQue);
        QVERIFY(again);
        QCOMPARE(again->datos, imagen->datos);
    }
}

void tst_ImagenPregunta::drawsAtTheSizeShown()
{
    QString porQue;
    const std::optional<store::Imagen> png
        = imagen::preparar(encoded(drawn(400, 200), "png"), &porQue);
    QVERIFY(png);
    // The 400 × 200 picture is fitted into the square with its proportions kept, a factor of 1/4,
    // so it comes out 100 × 50. The red part then covers x below 50 and y below 25, and the blue
    // part the opposite quarter, where the two pixels are taken.
    const QImage shown = imagen::dibujar(*png, QSize(100, 100));
    QCOMPARE(shown.size(), QSize(100, 50));
    QCOMPARE(QColor(shown.pixel(10, 10)), QColor(Qt::red));
    QCOMPARE(QColor(shown.pixel(90, 40)), QColor(Qt::blue));
    const std::optional<store::Imagen> vector
        = imagen::preparar(svg("<rect width=\"200\" height=\"100\" fill=\"#00ff00\"/>"), &porQue);
    QVERIFY(vector);
    // A vector picture grows to fill the space: 200 × 100 fits 1000 × 1000 at a factor of 5. The
    // pixel at (900, 400) lies outside the original size, so it proves the drawing was really
    // enlarged.
    const QImage big = imagen::dibujar(*vector, QSize(1000, 1000));
    QCOMPARE(big.size(), QSize(1000, 500));
    QCOMPARE(QColor(big.pixel(900, 400)), QColor(Qt::green));
    // A stored row that is no picture any more, or an SVG another program stored with a file in
    // it, draws nothing and does not crash.
    store::Imagen broken = *png;
    // Only the bytes are cut: the type and the size still describe a whole picture, as they would
    // in a damaged row.
    broken.datos.truncate(broken.datos.size() / 3);
    QVERIFY(imagen::dibujar(broken, QSize(100, 100)).isNull());
    store::Imagen outside = *vector;
    // These bytes are put in place without going through preparar, so dibujar has to turn the
    // outside reference down on its own.
    outside.datos = svg("<image href=\"/etc/x.png\" width=\"9\" height=\"9\"/>");
    QVERIFY(imagen::dibujar(outside, QSize(100, 100)).isNull());
    // A default QSize is invalid, -1 × -1, and must give a null image.
    QVERIFY(imagen::dibujar(*png, QSize()).isNull());
}

void tst_ImagenPregunta::storedUnderTheQuestionsKey()
{
    TestDatabase test;
    test.addQuestion(QStringLiteral("¿Qué bandera es?"), QStringLiteral("Italia"),
        QStringLiteral("Italia"), QStringLiteral("Irlanda"), QStringLiteral("México"),
        QStringLiteral("T"), QStringLiteral("Grupo 1"));
    const qint64 clave = firstQuestion(test);
    // Two connections play two computers: what one stores the other must read without being opened
    // again.
    store::ConexionBD one(test.settings(), QStringLiteral("uno"));
    store::ConexionBD other(test.settings(), QStringLiteral("otro"));
    one.open();
    other.open();
    QVERIFY(store::imagenes::hay(one.database()));
    QCOMPARE(store::imagenes::porQueNo(one.database()), QString());
    // A question without a picture reads as an empty optional, not as an error.
    QVERIFY(!store::imagenes::leer(one.database(), clave));
    QString porQue;
    // Bytes of every value, a zero among them, kept exactly.
    const std::optional<store::Imagen> first
        = imagen::preparar(encoded(drawn(64, 32), "png"), &porQue);
    QVERIFY(first);
    // Makes sure the comparison below can notice bytes cut or changed at a zero.
    QVERIFY(first->datos.contains('\0'));
    store::imagenes::guardar(one.database(), clave, *first);
    QCOMPARE(store::imagenes::leer(other.database(), clave), first);
    // Another picture takes its place; the other computer sees the new one.
    const std::optional<store::Imagen> second
        = imagen::preparar(encoded(drawn(40, 80), "jpeg"), &porQue);
    QVERIFY(second);
    // The new picture differs in type, size and bytes and comes from the other connection, so the
    // whole row has to change.
    store::imagenes::guardar(other.database(), clave, *second);
    QCOMPARE(store::imagenes::leer(one.database(), clave), second);
    // One row, so the second picture replaced the first instead of joining it.
    QCOMPARE(test.scalar(QStringLiteral("select count(*) from imagen")).toInt(), 1);
    store::imagenes::quitar(one.database(), clave);
    QVERIFY(!store::imagenes::leer(other.database(), clave));
    store::imagenes::quitar(one.database(), clave); // nothing left to take away
}

void tst_ImagenPregunta::goneWithItsQuestion()
{
    TestDatabase test;
    for (const char *text : { "¿Uno?", "¿Dos?" })
        test.addQuestion(QString::fromUtf8(text), QStringLiteral("a"), QStringLiteral("a"),
            QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("T"),
            QStringLiteral("Grupo 1"));
    const qint64 gone = firstQuestion(test);
    store::ConexionBD connection(test.settings());
    connection.open();
    QString porQue;
    const std::optional<store::Imagen> picture
        = imagen::preparar(encoded(drawn(8, 8), "png"), &porQue);
    QVERIFY(picture);
    store::imagenes::guardar(connection.database(), gone, *picture);
    // The second question is expected at the next key, which holds while the fresh database
    // numbers its questions one after another.
    store::imagenes::guardar(connection.database(), gone + 1, *picture);
    // The question is deleted with plain SQL and no store function is asked to remove its picture;
    // the neighbour's picture must stay.
    test.exec(QStringLiteral("delete from pregunta where Clave = ?"), { gone });
    QVERIFY(!store::imagenes::leer(connection.database(), gone));
    QVERIFY(store::imagenes::leer(connection.database(), gone + 1));
    // A database without the table says why, and nothing is read from it.
    test.exec(QStringLiteral("drop table imagen"));
    // A connection opened after the table was dropped, so it meets the database without it from
    // the start.
    store::ConexionBD without(test.settings(), QStringLiteral("sin"));
    without.open();
    (void)without.tomarAvisos();
    QVERIFY(!store::imagenes::hay(without.database()));
    // An empty text from porQueNo means that pictures can be kept, as the test above checks; here
    // there must be a reason.
    QVERIFY(!store::imagenes::porQueNo(without.database()).isEmpty());
}

QTEST_MAIN(tst_ImagenPregunta)
#include "tst_ImagenPregunta.moc"
