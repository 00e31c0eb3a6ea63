// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// The question banks teachers keep in other programs' formats (GIFT, Aiken, Moodle XML), each
// read into the catalogue through the same checks as a CSV file: what is stored, what is left
// out and listed, and the bad blocks with their lines.
#include "store/files/Catalogo.h"
#include "support/TestDatabase.h"

#include <QFile>
#include <QTest>

using namespace store::catalogo;
using testsupport::TestDatabase;

namespace {

QString banco(const char *name) { return QStringLiteral(BANCOS_DIR "/") + QLatin1String(name); }

QList<QStringList> questionRows(const TestDatabase &test)
{
    QList<QStringList> rows;
    for (const QVariantList &row : test.rows(QStringLiteral(
             "select Pregunta, RespuestaValida, Respuesta1, Respuesta2, Respuesta3, Tema, Grupo "
             "from pregunta"))) {
        QStringList texts;
        for (const QVariant &value : row)
            texts << value.toString();
        rows << texts;
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

QStringList q(const char *pregunta, const char *valida, const char *a, const char *b, const char *c,
    const char *tema, const char *grupo = "Grupo 2")
{
    return { QString::fromUtf8(pregunta), QString::fromUtf8(valida), QString::fromUtf8(a),
        QString::fromUtf8(b), QString::fromUtf8(c), QString::fromUtf8(tema),
        QString::fromUtf8(grupo) };
}

QStringList lineas(const QList<Problema> &problemas)
{
    QStringList lines;
    for (const Problema &p : problemas)
        lines << QStringLiteral("%1:%2").arg(p.linea).arg(p.motivo);
    return lines;
}

struct Caso {
    QString tema;
    QString grupo = QStringLiteral("Grupo 2");
    bool recortar = false;
};

} // namespace

Q_DECLARE_METATYPE(Caso)

class tst_Lectores : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void banks_data();
    void banks();
    void badBlocksAreRefusedWithTheirLines_data();
    void badBlocksAreRefusedWithTheirLines();
    void theFormatIsToldByContentAndName_data();
    void theFormatIsToldByContentAndName();
};

void tst_Lectores::banks_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<Caso>("caso");
    QTest::addColumn<QList<QStringList>>("stored");
    QTest::addColumn<QStringList>("omitidas"); // "line:start of the reason"
    QTest::addColumn<QStringList>("avisos"); // the end of each

    QTest::newRow("GIFT: comments, titles, categories, HTML, escapes, a blank")
        << banco("geografia-musica.gift") << Caso {}
        << QList<QStringList> {
               q("Dvořák estrenó su sinfonía _____ en Nueva York.", "«Del Nuevo Mundo»",
                   "n.º 5", "«Del Nuevo Mundo»", "n.º 3", "MUS"),
               q("¿Cuál es la capital de Francia?", "París", "París", "Roma", "Lyon", "GEO"),
               q("¿Cómo se escriben { y } en GIFT?", "Con \\ delante", "Con \\ delante",
                   "No se pueden", "Como = y ~", "MUS"),
               q("¿Qué río pasa por Sevilla?", "Guadalquivir", "Guadalquivir", "Ebro", "Tajo",
                   "GEO"),
           }
        << QStringList { QStringLiteral("19:es una pregunta de verdadero o falso"),
               QStringLiteral("21:tiene 4 opciones y en Sabelot cada pregunta tiene tres"),
               QStringLiteral("23:es una pregunta de respuesta corta"),
               QStringLiteral("25:es una pregunta de emparejar") }
        << QStringList {};
    QTest::newRow("GIFT: four options cut to three")
        << banco("geografia-musica.gift") << Caso { {}, QStringLiteral("Grupo 2"), true }
        << QList<QStringList> {
               q("Dvořák estrenó su sinfonía _____ en Nueva York.", "«Del Nuevo Mundo»",
                   "n.º 5", "«Del Nuevo Mundo»", "n.º 3", "MUS"),
               q("¿Cuál es la capital de Francia?", "París", "París", "Roma", "Lyon", "GEO"),
               q("¿Cómo se escriben { y } en GIFT?", "Con \\ delante", "Con \\ delante",
                   "No se pueden", "Como = y ~", "MUS"),
               q("¿Qué nota sigue a «mi»?", "fa", "re", "fa", "sol", "MUS"),
               q("¿Qué río pasa por Sevilla?", "Guadalquivir", "Guadalquivir", "Ebro", "Tajo",
                   "GEO"),
           }
        << QStringList { QStringLiteral("19:es una pregunta de verdadero o falso"),
               QStringLiteral("23:es una pregunta de respuesta corta"),
               QStringLiteral("25:es una pregunta de emparejar") }
        << QStringList { QStringLiteral(
               "línea 21: de sus 4 opciones se han quitado «la»") };
    QTest::newRow("Aiken: topic by its name from the import, four options left out")
        << banco("rios.aiken.txt")
        << Caso { QStringLiteral("geografía"), QStringLiteral("Grupo 4"), false }
        << QList<QStringList> { q("¿Cuál es el río más largo de la península ibérica?", "Tajo",
               "Tajo", "Ebro", "Duero", "GEO", "Grupo 4") }
        << QStringList { QStringLiteral(
               "7:tiene 4 opciones y en Sabelot cada pregunta tiene tres") }
        << QStringList {};
    QTest::newRow("Aiken: the right one and the first two wrong ones")
        << banco("rios.aiken.txt") << Caso { QStringLiteral("MUS"), QStringLiteral("Grupo 4"), true }
        << QList<QStringList> {
               q("¿Cuál es el río más largo de la península ibérica?", "Tajo", "Tajo", "Ebro",
                   "Duero", "MUS", "Grupo 4"),
               q("¿Quién compuso la ópera «Rusalka»?", "Antonín Dvořák", "Leoš Janáček",
                   "Antonín Dvořák", "Bedřich Smetana", "MUS", "Grupo 4"),
           }
        << QStringList {}
        << QStringList { QStringLiteral("línea 7: de sus 4 opciones se han quitado «Josef Suk»") };
    QTest::newRow("Moodle XML: categories, HTML, references, an image, other kinds")
        << banco("moodle.xml") << Caso {}
        << QList<QStringList> {
               q("¿Cuál es la capital de Portugal?", "Lisboa", "Lisboa", "Oporto", "Coímbra",
                   "GEO"),
               q("¿Es 5 < 7 && 7 > 5?", "Sí", "No", "Sí", "A veces", "GEO"),
               q("¿Quién escribió la «Sinfonía del Nuevo Mundo»?", "Antonín Dvořák",
                   "Antonín Dvořák", "Leoš Janáček", "Bedřich Smetana", "MUS"),
           }
        << QStringList { QStringLiteral("86:es una pregunta de tipo «truefalse»"),
               QStringLiteral("100:admite varias respuestas correctas"),
               QStringLiteral("118:tiene 4 opciones") }
        << QStringList { QStringLiteral("línea 12: se ha dejado fuera una imagen") };
}

void tst_Lectores::banks()
{
    QFETCH(QString, file);
    QFETCH(Caso, caso);
    QFETCH(QList<QStringList>, stored);
    QFETCH(QStringList, omitidas);
    QFETCH(QStringList, avisos);
    TestDatabase test;
    test.addTopic(QStringLiteral("GEO"), QStringLiteral("Geografía"));
    test.addTopic(QStringLiteral("MUS"), QStringLiteral("Música"));
    QSqlDatabase db = test.checker();
    Opciones opciones;
    opciones.tema = caso.tema;
    opciones.grupo = caso.grupo;
    opciones.lectura.recortar = caso.recortar;
    Resumen resumen;
    try {
        resumen = importarArchivos(db, { file }, opciones);
    } catch (const ImportError &error) {
        QFAIL(qPrintable(error.lineas().join(QLatin1Char('\n'))));
    }
    QCOMPARE(resumen.preguntas, stored.size());
    QCOMPARE(questionRows(test), stored);
    const QStringList left = lineas(resumen.omitidas);
    QCOMPARE(left.size(), omitidas.size());
    for (qsizetype i = 0; i < left.size(); ++i)
        QVERIFY2(left[i].startsWith(omitidas[i]), qPrintable(left[i]));
    QCOMPARE(resumen.avisos.size(), avisos.size());
    for (qsizetype i = 0; i < avisos.size(); ++i)
        QVERIFY2(resumen.avisos[i].endsWith(avisos[i]), qPrintable(resumen.avisos[i]));
}

void tst_Lectores::badBlocksAreRefusedWithTheirLines_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("grupo");
    QTest::addColumn<QStringList>("problems"); // "line:start of the reason"
    QTest::newRow("GIFT") << banco("malos.gift") << QStringLiteral("Grupo 1")
                          << QStringList { QStringLiteral("1:el título que empieza con «::»"),
                                 QStringLiteral("5:en las respuestas, «suelta» no va tras"),
                                 QStringLiteral("7:la llave «{» que abre aquí") };
    QTest::newRow("GIFT without a group")
        << banco("geografia-musica.gift") << QString()
        << QStringList(4, QStringLiteral("la pregunta no tiene grupo: un archivo GIFT no lo dice"));
    QTest::newRow("Aiken") << banco("malos.aiken.txt") << QStringLiteral("Grupo 1")
                           << QStringList { QStringLiteral("1:la pregunta no termina con la "
                                                           "línea «ANSWER:»"),
                                  QStringLiteral("10:«ANSWER: E» no es la letra") };
    QTest::newRow("Moodle XML not well formed")
        << banco("roto.xml") << QStringLiteral("Grupo 1")
        << QStringList { QStringLiteral("5:el XML no está bien formado") };
}

void tst_Lectores::badBlocksAreRefusedWithTheirLines()
{
    QFETCH(QString, file);
    QFETCH(QString, grupo);
    QFETCH(QStringList, problems);
    TestDatabase test;
    test.addTopic(QStringLiteral("GEO"), QStringLiteral("Geografía"));
    test.addTopic(QStringLiteral("MUS"), QStringLiteral("Música"));
    QSqlDatabase db = test.checker();
    Opciones opciones;
    opciones.tema = QStringLiteral("GEO");
    opciones.grupo = grupo;
    QStringList found;
    try {
        importarArchivos(db, { file }, opciones);
        QFAIL("imported a file with bad blocks");
    } catch (const ImportError &error) {
        found = lineas(error.problemas());
    }
    QCOMPARE(found.size(), problems.size());
    for (qsizetype i = 0; i < found.size(); ++i)
        QVERIFY2(found[i].contains(problems[i]), qPrintable(found[i]));
    QCOMPARE(test.scalar(QStringLiteral("select count(*) from pregunta")).toInt(), 0);
}

void tst_Lectores::theFormatIsToldByContentAndName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("from");
    QTest::addColumn<int>("stored");
    QTest::newRow("GIFT named .txt") << "banco.txt" << banco("geografia-musica.gift") << 4;
    QTest::newRow("Aiken named .txt") << "banco.txt" << banco("rios.aiken.txt") << 1;
    QTest::newRow("Moodle XML without .xml") << "cuestionario" << banco("moodle.xml") << 3;
    QTest::newRow("CSV named .txt")
        << "hoja.txt" << QStringLiteral(HOJAS_DIR "/tabuladores.tsv") << 3;
}

void tst_Lectores::theFormatIsToldByContentAndName()
{
    QFETCH(QString, name);
    QFETCH(QString, from);
    QFETCH(int, stored);
    QFile source(from);
    QVERIFY(source.open(QIODevice::ReadOnly));
    TestDatabase test;
    for (const char *id : { "GEO", "MUS", "LEN", "MAT", "BIO" })
        test.addTopic(QLatin1String(id), QStringLiteral("Tema ") + QLatin1String(id));
    test.addTopic(QStringLiteral("G2"), QStringLiteral("Geografía"));
    QSqlDatabase db = test.checker();
    Opciones opciones;
    opciones.tema = QStringLiteral("GEO");
    opciones.grupo = QStringLiteral("Grupo 2");
    QCOMPARE(importar(db, { { name, source.readAll() } }, opciones).preguntas, stored);
}

QTEST_GUILESS_MAIN(tst_Lectores)
#include "tst_Lectores.moc"
