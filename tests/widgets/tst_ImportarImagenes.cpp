// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// The pictures a CSV names in its Imagen column, on the real database: each is a file beside the
// CSV, checked as the questions window checks it and stored with its question in the import's
// one transaction; a picture that cannot be used refuses its row, with the row's line.
#include "store/files/Catalogo.h"
#include "store/operations/Imagenes.h"
#include "support/TestDatabase.h"
#include "widgets/ImagenPregunta.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

using namespace store::catalogo;
using testsupport::TestDatabase;

namespace {

// A picture of one colour. The sizes asked for here stay far below the longest side at which
// preparar scales, so the tests can compare these bytes directly with the ones stored.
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

void write(const QString &path, const QByteArray &bytes)
{
    // Opening a file for writing does not create its folders, so they are made first. A write that
    // falls short ends the run, since the test would otherwise judge a file it did not mean to
    // make.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

QByteArray csvWith(const QStringList &pictures)
{
    QByteArray text
        = "Pregunta,RespuestaValida,Respuesta1,Respuesta2,Respuesta3,Tema,Grupo,Imagen\n";
    for (qsizetype i = 0; i < pictures.size(); ++i)
        text += QStringLiteral("¿Pregunta %1?,Sí,Sí,No,Quizá,T1,Grupo 1,\"%2\"\n")
                    .arg(i + 1)
                    .arg(pictures[i])
                    .toUtf8();
    return text;
}

// The importer gets the picture check as a function. Options without it refuse a row that names a
// picture, which the last row of the refusals covers.
Opciones conComprobacion()
{
    Opciones opciones;
    opciones.imagen = &imagen::preparar;
    return opciones;
}

// Turns the problems of an ImportError into lines such as "3:reason", in the order the error holds
// them. An empty list means that body did not throw; any other exception passes through and fails
// the test.
QStringList problemsOf(const std::function<void()> &body)
{
    try {
        body();
    } catch (const ImportError &error) {
        QStringList lines;
        for (const Problema &p : error.problemas())
            lines << QStringLiteral("%1:%2").arg(p.linea).arg(p.motivo);
        return lines;
    }
    return {};
}

} // namespace

class tst_ImportarImagenes : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void picturesBesideTheCsvAreStoredWithTheirQuestions();
    void aPictureThatCannotBeUsedRefusesItsRow_data();
    void aPictureThatCannotBeUsedRefusesItsRow();
    void picturesAreUndoneWithTheirQuestions();
    void exportedPicturesComeBackWhole();
    void aQuestionBankCarriesItsPicture();

private:
    // One folder for all the tests of the class, removed with the object. Each test writes its CSV
    // into a subfolder of its own, so none finds another's files beside it.
    QTemporaryDir dir;
};

void tst_ImportarImagenes::picturesBesideTheCsvAreStoredWithTheirQuestions()
{
    TestDatabase test;
    test.addTopic(QStringLiteral("T1"), QStringLiteral("Banderas"));
    const QByteArray red = pngBytes(200, 100, Qt::red);
    const QByteArray blue = pngBytes(30, 60, Qt::blue);
    write(dir.filePath(QStringLiteral("banco/roja.png")), red);
    write(dir.filePath(QStringLiteral("banco/dibujos/azul.png")), blue);
    const QString csv = dir.filePath(QStringLiteral("banco/preguntas.csv"));
    // Folders as a spreadsheet on Windows writes them, too.
    write(csv,
        csvWith({ QStringLiteral("roja.png"), QString(), QStringLiteral("dibujos\\azul.png") }));
    QSqlDatabase db = test.checker();
    const Resumen resumen = importarArchivos(db, { csv }, conComprobacion());
    // All three questions count, the one without a picture too.
    QCOMPARE(resumen.preguntas, 3);
    // The inner join leaves out question 2, which names no picture, so two rows are expected:
    // questions 1 and 3.
    const QList<QVariantList> stored = test.rows(
        QStringLiteral("select p.Pregunta, i.Datos, i.Tipo, i.Ancho, i.Alto from pregunta p join "
                       "imagen i on i.Clave = p.Clave order by p.Pregunta"));
    QCOMPARE(stored.size(), 2);
    QCOMPARE(stored[0][0].toString(), QStringLiteral("¿Pregunta 1?"));
    // The file's bytes are stored untouched, not merely a picture that looks the same.
    QCOMPARE(stored[0][1].toByteArray(), red);
    QCOMPARE(stored[0][2].toString(), QStringLiteral("image/png"));
    QCOMPARE(QSize(stored[0][3].toInt(), stored[0][4].toInt()), QSize(200, 100));
    QCOMPARE(stored[1][0].toString(), QStringLiteral("¿Pregunta 3?"));
    QCOMPARE(stored[1][1].toByteArray(), blue);
}

void tst_ImportarImagenes::aPictureThatCannotBeUsedRefusesItsRow_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<QString>("said");
    // This file lies one level above malo, the folder of the CSV. It is a good picture, so the
    // three rows that lead to it can only be refused for where it is.
    const QString outside = dir.filePath(QStringLiteral("fuera.png"));
    write(outside, pngBytes(10, 10, Qt::green));
    // A folder with a picture's name: the ending alone must not make it pass for a file.
    QDir().mkpath(dir.filePath(QStringLiteral("malo/carpeta.png")));
    // The link's own name lies inside the CSV's folder; only following it shows that the picture
    // is outside.
    QVERIFY(QFile::link(outside, dir.filePath(QStringLiteral("malo/enlace.png"))));
    QByteArray truncated = pngBytes(300, 300, Qt::yellow);
    // Half of the file keeps the start of a PNG, so it is found and recognised, and fails only
    // when the picture itself is checked.
    truncated.truncate(truncated.size() / 2);
    write(dir.filePath(QStringLiteral("malo/rota.png")), truncated);
    write(dir.filePath(QStringLiteral("malo/buena.png")), pngBytes(10, 10, Qt::green));
    QTest::newRow("a whole path") << outside << true << QStringLiteral("no una ruta completa");
    QTest::newRow("up and out") << QStringLiteral("../fuera.png") << true
                                << QStringLiteral("fuera de la carpeta del CSV");
    QTest::newRow("a link that leads out")
        << QStringLiteral("enlace.png") << true << QStringLiteral("fuera de la carpeta del CSV");
    QTest::newRow("a folder") << QStringLiteral("carpeta.png") << true
                              << QStringLiteral("no es un archivo");
    QTest::newRow("missing") << QStringLiteral("falta.png") << true
                             << QStringLiteral("no existe el archivo de la imagen «falta.png»");
    QTest::newRow("truncated") << QStringLiteral("rota.png") << true
                               << QStringLiteral("«rota.png»: No se puede usar esta imagen");
    // The file is good and in the right place; what is missing is the check in the options.
    QTest::newRow("no check given")
        << QStringLiteral("buena.png") << false << QStringLiteral("aquí no se importan imágenes");
}

void tst_ImportarImagenes::aPictureThatCannotBeUsedRefusesItsRow()
{
    QFETCH(QString, name);
    QFETCH(bool, checked);
    QFETCH(QString, said);
    TestDatabase test;
    test.addTopic(QStringLiteral("T1"), QStringLiteral("Banderas"));
    const QString csv = dir.filePath(QStringLiteral("malo/preguntas.csv"));
    // The good row first: the import stores all the rows or none.
    write(csv, csvWith({ QStringLiteral("buena.png"), name }));
    QSqlDatabase db = test.checker();
    // Only the last row passes plain options; the others import with the check in place, and each
    // reason comes back with its line number.
    const QStringList problems = problemsOf(
        [&] { (void)importarArchivos(db, { csv }, checked ? conComprobacion() : Opciones {}); });
    QVERIFY2(!problems.isEmpty(), "imported");
    QVERIFY2(problems.last().startsWith(QStringLiteral("3:")) && problems.last().contains(said),
        qPrintable(problems.join(QLatin1Char('\n'))));
    // The good row must not stay behind either: neither its question nor its picture.
    QCOMPARE(test.scalar(QStringLiteral("select count(*) from pregunta")).toInt(), 0);
    QCOMPARE(test.scalar(QStringLiteral("select count(*) from imagen")).toInt(), 0);
}

void tst_ImportarImagenes::picturesAreUndoneWithTheirQuestions()
{
    TestDatabase test;
    test.addTopic(QStringLiteral("T1"), QStringLiteral("Banderas"));
    write(dir.filePath(QStringLiteral("deshecha/roja.png")), pngBytes(20, 20, Qt::red));
    const QString csv = dir.filePath(QStringLiteral("deshecha/preguntas.csv"));
    write(csv, csvWith({ QStringLiteral("roja.png") }));
    Opciones opciones = conComprobacion();
    bool reached = false;
    // Throws with the import under way, as a lost database would, to show that questions and
    // pictures are undone together.
    opciones.antesDeGuardar = [&] {
        reached = true;
        throw store::DatabaseError(QStringLiteral("corte"));
    };
    QSqlDatabase db = test.checker();
    QVERIFY_THROWS_EXCEPTION(store::StoreError, (void)importarArchivos(db, { csv }, opciones));
    // Without this the test could pass on an earlier error, one thrown before there was anything
    // to undo.
    QVERIFY(reached);
    QCOMPARE(test.scalar(QStringLiteral("select count(*) from pregunta")).toInt(), 0);
    QCOMPARE(test.scalar(QStringLiteral("select count(*) from imagen")).toInt(), 0);
}

// Exported into a folder beside the CSV and imported into a new database: the same questions,
// with the same picture bytes.
void tst_ImportarImagenes::exportedPicturesComeBackWhole()
{
    TestDatabase source;
    source.addTopic(QStringLiteral("T1"), QStringLiteral("Banderas"));
    for (const char *question : { "¿Roja?", "¿Dibujo?", "¿Sin imagen?" })
        source.addQuestion(QString::fromUtf8(question), QStringLiteral("Sí"), QStringLiteral("Sí"),
            QStringLiteral("No"), QStringLiteral("Quizá"), QStringLiteral("T1"),
            QStringLiteral("Grupo 2"));
    // Pictures are stored under the question's key, which the database assigns, so it is looked up
    // by the question's text.
    const auto claveDe = [&](const char *question) {
        return source
            .scalar(QStringLiteral("select Clave from pregunta where Pregunta = ?"),
                { QString::fromUtf8(question) })
            .toLongLong();
    };
    QString porQue;
    const std::optional<store::Imagen> red = imagen::preparar(pngBytes(120, 80, Qt::red), &porQue);
    // An SVG goes the same way as a PNG, so the round trip covers both a raster and a vector
    // picture.
    const std::optional<store::Imagen> drawing = imagen::preparar(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"20\"><rect "
        "width=\"40\" height=\"20\" fill=\"blue\"/></svg>",
        &porQue);
    QVERIFY2(red && drawing, qPrintable(porQue));
    store::imagenes::guardar(source.checker(), claveDe("¿Roja?"), *red);
    store::imagenes::guardar(source.checker(), claveDe("¿Dibujo?"), *drawing);

    const QString csv = dir.filePath(QStringLiteral("ida/banco.csv"));
    // The folder has to be there before the export: the call to exportar is an argument of write
    // below, so it runs first and puts the pictures in ida/banco-imagenes before write could
    // create anything.
    QDir().mkpath(QFileInfo(csv).absolutePath());
    OpcionesExportacion opciones;
    opciones.carpetaImagenes = carpetaImagenesDe(csv);
    // The pictures' folder takes its name from the CSV and lies beside it: banco.csv gives
    // banco-imagenes.
    QCOMPARE(opciones.carpetaImagenes, dir.filePath(QStringLiteral("ida/banco-imagenes")));
    write(csv, exportar(source.checker(), opciones));
    // Two files for three questions, as one of them has no picture.
    QCOMPARE(QDir(opciones.carpetaImagenes).entryList(QDir::Files).size(), 2);

    TestDatabase target;
    QSqlDatabase db = target.checker();
    const Resumen resumen = importarArchivos(db, { csv }, conComprobacion());
    // The target starts with no topic of its own, so this one has to come from the CSV.
    QCOMPARE(resumen.temas, 1);
    QCOMPARE(resumen.preguntas, 3);
    // The left join keeps the question without a picture, with nulls in the last four columns. The
    // keys are left out because the two databases number their questions separately.
    const QString pictures = QStringLiteral(
        "select p.Pregunta, p.RespuestaValida, p.Respuesta1, p.Respuesta2, p.Respuesta3, p.Tema, "
        "p.Grupo, i.Datos, i.Tipo, i.Ancho, i.Alto from pregunta p left join imagen i on i.Clave "
        "= p.Clave order by p.Pregunta");
    const QList<QVariantList> back = target.rows(pictures);
    QCOMPARE(back, source.rows(pictures));
    QCOMPARE(back.size(), 3);
    // Sorted by text the questions are ¿Dibujo?, ¿Roja? and ¿Sin imagen?, so the red one is at
    // index 1; column 7 is Datos, after the question, its four answer columns, the topic and the
    // group.
    QCOMPARE(back[1][0].toString(), QStringLiteral("¿Roja?"));
    QCOMPARE(back[1][7].toByteArray(), red->datos);

    // Without a picture in the database, the CSV is written as before: no Imagen column.
    TestDatabase plain;
    plain.addTopic(QStringLiteral("T1"), QStringLiteral("Banderas"));
    // The options still name a pictures' folder, so the column must be missing because there is no
    // picture to export.
    QVERIFY(!exportar(plain.checker(), opciones).contains("Imagen"));
}

// A Moodle XML question whose text carries one picture keeps it, through the same checks; one
// that fails them, or two pictures, are left out with a note and the question is imported.
void tst_ImportarImagenes::aQuestionBankCarriesItsPicture()
{
    TestDatabase test;
    test.addTopic(QStringLiteral("T1"), QStringLiteral("Banderas"));
    const QByteArray red = pngBytes(40, 30, Qt::red);
    QByteArray truncated = pngBytes(300, 300, Qt::yellow);
    truncated.truncate(truncated.size() / 2);
    // Builds a question whose text shows each file with an img tag and carries its bytes in a file
    // element; the two match by name, 0.png, 1.png and so on. The question takes up one line of
    // the XML, which the line numbers in the notes depend on.
    const auto question = [](const char *text, const QList<QByteArray> &files) {
        QByteArray xml = QByteArray("<question type=\"multichoice\"><name><text>q</text></name>"
                                    "<questiontext format=\"html\"><text><![CDATA[<p>")
            + text + "</p>";
        for (qsizetype i = 0; i < files.size(); ++i)
            xml += "<img src=\"@@PLUGINFILE@@/" + QByteArray::number(i) + ".png\">";
        // The HTML ends here: the file elements must stand outside the CDATA section to be read as
        // XML and not as text of the question.
        xml += "]]></text>";
        for (qsizetype i = 0; i < files.size(); ++i)
            xml += "<file name=\"" + QByteArray::number(i)
                + ".png\" path=\"/\" encoding=\"base64\">" + files[i].toBase64() + "</file>";
        return xml
            + "</questiontext><single>true</single><answer fraction=\"100\"><text>Sí</text>"
              "</answer><answer fraction=\"0\"><text>No</text></answer><answer "
              "fraction=\"0\"><text>Quizá</text></answer></question>\n";
    };
    const QByteArray xml = QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<quiz>\n"
                                      "<question type=\"category\"><category><text>$course$/top/"
                                      "T1/Grupo 1</text></category></question>\n")
        + question("¿Roja?", { red }) + question("¿Rota?", { truncated })
        + question("¿Dos?", { red, red }) + "</quiz>\n";
    QSqlDatabase db = test.checker();
    const Resumen resumen
        = importar(db, { { QStringLiteral("banco.xml"), xml } }, conComprobacion());
    QCOMPARE(resumen.preguntas, 3);
    // One note for ¿Rota? and one for ¿Dos?, whose two pictures share a note; ¿Roja? gives none.
    QCOMPARE(resumen.avisos.size(), 2);
    QVERIFY2(resumen.avisos[0].contains(
                 QStringLiteral("línea 5: se ha dejado fuera una imagen: No se puede usar")),
        qPrintable(resumen.avisos.join(QLatin1Char('\n'))));
    QVERIFY2(resumen.avisos[1].endsWith(QStringLiteral("línea 6: se han dejado fuera 2 imágenes")),
        qPrintable(resumen.avisos.join(QLatin1Char('\n'))));
    const QList<QVariantList> stored = test.rows(QStringLiteral(
        "select p.Pregunta, i.Datos from pregunta p join imagen i on i.Clave = p.Clave"));
    // The join finds only ¿Roja?: from ¿Dos? neither picture is kept, though each would be good
    // alone.
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored[0][0].toString(), QStringLiteral("¿Roja?"));
    QCOMPARE(stored[0][1].toByteArray(), red);
}

QTEST_MAIN(tst_ImportarImagenes)
#include "tst_ImportarImagenes.moc"
