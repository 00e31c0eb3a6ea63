// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// The question banks teachers keep in other programs' formats (GIFT, Aiken, Moodle XML), each
// read into the catalogue through the same checks as a CSV file: what is stored, what is left
// out and listed, and the bad blocks with their lines.
#include "store/files/Catalogo.h"
#include "store/files/Ordenes.h"
#include "support/TestDatabase.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

using namespace store::catalogo;
using testsupport::TestDatabase;

namespace {

// BANCOS_DIR has to be a string literal supplied by the build, since it is joined to "/" by the
// preprocessor inside QStringLiteral. The name is read as Latin-1, so bank files need plain ASCII
// names here.
QString banco(const char *name) { return QStringLiteral(BANCOS_DIR "/") + QLatin1String(name); }

// Reads back what was really stored, as texts and without the rowid, so that two databases can be
// compared even when their keys differ. The column order is the argument order of q().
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
    // The select has no order by, so the rows are sorted here, field by field and by code unit.
    // Expected lists have to be written in that same order or QCOMPARE fails on rows that are all
    // there.
    std::sort(rows.begin(), rows.end());
    return rows;
}

// One expected row, with its fields in the order questionRows selects them. The texts are UTF-8
// literals, and the default group is the one a default Caso gives to the import.
QStringList q(const char *pregunta, const char *valida, const char *a, const char *b, const char *c,
    const char *tema, const char *grupo = "Grupo 2")
{
    return { QString::fromUtf8(pregunta), QString::fromUtf8(valida), QString::fromUtf8(a),
        QString::fromUtf8(b), QString::fromUtf8(c), QString::fromUtf8(tema),
        QString::fromUtf8(grupo) };
}

// Joins line and reason as "19:es una pregunta...", so that one string comparison checks both the
// place and the start of the message.
QStringList lineas(const QList<Problema> &problemas)
{
    QStringList lines;
    for (const Problema &p : problemas)
        lines << QStringLiteral("%1:%2").arg(p.linea).arg(p.motivo);
    return lines;
}

// The import options that change from row to row in banks(). Caso {} gives no topic, «Grupo 2» and
// no cutting, so the topics stored must then come from the bank itself.
struct Caso {
    QString tema;
    QString grupo = QStringLiteral("Grupo 2");
    bool recortar = false;
};

} // namespace

// Lets a test table hold a Caso in a QVariant for addColumn and QFETCH. The macro specialises a Qt
// template, so it has to stay outside the unnamed namespace and after the complete type.
Q_DECLARE_METATYPE(Caso)

class tst_Lectores : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs these slots as tests, and a slot ending in _data fills the table for the slot
    // of the same name. Rename the two together, or the test runs without its rows and QFETCH
    // fails.
    void banks_data();
    void banks();
    void badBlocksAreRefusedWithTheirLines_data();
    void badBlocksAreRefusedWithTheirLines();
    void theFormatIsToldByContentAndName_data();
    void theFormatIsToldByContentAndName();
    void aLargeMoodleFileReadsAsAWholeOne_data();
    void aLargeMoodleFileReadsAsAWholeOne();
    void exportForMoodleComesBackTheSame_data();
    void exportForMoodleComesBackTheSame();
    void exportForASpanishSpreadsheet();
    void spanishCommandsWithTheirOptions();
};

// The stored lists follow the sort of questionRows: «D» comes before «¿», and «¿Cuál» before
// «¿Cómo», because u (U+0075) is lower than ó (U+00F3). A new expected row must be put at its
// place in that order, not at its place in the file.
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
    // The topic is given as «geografía» in lower case and the rows come back with GEO, so the
    // import accepts a topic's name as well as its ID, whatever the case of its first letter.
    QTest::newRow("Aiken: topic by its name from the import, four options left out")
        << banco("rios.aiken.txt")
        << Caso { QStringLiteral("geografía"), QStringLiteral("Grupo 4"), false }
        << QList<QStringList> { q("¿Cuál es el río más largo de la península ibérica?", "Tajo",
               "Tajo", "Ebro", "Duero", "GEO", "Grupo 4") }
        << QStringList { QStringLiteral(
               "7:tiene 4 opciones y en Sabelot cada pregunta tiene tres") }
        << QStringList {};
    // The right answer is the second option in the file and stays second: cutting drops the last
    // wrong option and does not reorder the others. Here the topic is given by its ID.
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
        << QStringList { QStringLiteral(
               "línea 12: se ha dejado fuera una imagen: aquí no se importan imágenes") };
}

// Imports one bank into a fresh database and checks the result twice: the counts and messages the
// import returns, and the rows found in the table.
void tst_Lectores::banks()
{
    QFETCH(QString, file);
    QFETCH(Caso, caso);
    QFETCH(QList<QStringList>, stored);
    QFETCH(QStringList, omitidas);
    QFETCH(QStringList, avisos);
    TestDatabase test;
    // The expected rows hold these IDs, while a bank or the import options may use the names, so
    // both have to match what banks_data expects.
    test.addTopic(QStringLiteral("GEO"), QStringLiteral("Geografía"));
    test.addTopic(QStringLiteral("MUS"), QStringLiteral("Música"));
    QSqlDatabase db = test.checker();
    Opciones opciones;
    opciones.tema = caso.tema;
    opciones.grupo = caso.grupo;
    opciones.lectura.recortar = caso.recortar;
    Resumen resumen;
    // The importer refuses a file by throwing. Catching it here puts the importer's own lines in
    // the test's failure message; QFAIL then returns, so the checks below run only on a finished
    // import.
    try {
        resumen = importarArchivos(db, { file }, opciones);
    } catch (const ImportError &error) {
        QFAIL(qPrintable(error.lineas().join(QLatin1Char('\n'))));
    }
    QCOMPARE(resumen.preguntas, stored.size());
    QCOMPARE(questionRows(test), stored);
    const QStringList left = lineas(resumen.omitidas);
    // The sizes are compared first because QCOMPARE leaves the function on a mismatch, which keeps
    // the index in the loop below inside both lists.
    QCOMPARE(left.size(), omitidas.size());
    for (qsizetype i = 0; i < left.size(); ++i)
        QVERIFY2(left[i].startsWith(omitidas[i]), qPrintable(left[i]));
    // Warnings are matched by their end and omissions by their start, so the tables need to spell
    // out only the part that matters of each message.
    QCOMPARE(resumen.avisos.size(), avisos.size());
    for (qsizetype i = 0; i < avisos.size(); ++i)
        QVERIFY2(resumen.avisos[i].endsWith(avisos[i]), qPrintable(resumen.avisos[i]));
}

// Apart from the row without a group, these are banks with faults in the file itself. The GIFT and
// Aiken rows expect several problems from one file, so reading must go on past the first bad
// block; the XML row expects just one.
void tst_Lectores::badBlocksAreRefusedWithTheirLines_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("grupo");
    QTest::addColumn<QStringList>("problems"); // "line:start of the reason"
    QTest::newRow("GIFT") << banco("malos.gift") << QStringLiteral("Grupo 1")
                          << QStringList { QStringLiteral("1:el título que empieza con «::»"),
                                 QStringLiteral("5:en las respuestas, «suelta» no va tras"),
                                 QStringLiteral("7:la llave «{» que abre aquí") };
    // A sound file, refused only because no group is given. It lists four problems, one for each
    // question that banks() stores from it without cutting; the four questions of other kinds add
    // none.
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

// Expects the import to throw, collects the problems and then checks that the database was left
// empty.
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
    // The topic is given in every row, so that in the row without a group the group is the only
    // thing missing.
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
    // Uses contains and not startsWith because the row without a group gives its reason with no
    // line number in front.
    for (qsizetype i = 0; i < found.size(); ++i)
        QVERIFY2(found[i].contains(problems[i]), qPrintable(found[i]));
    // One bad block refuses the whole file: no question may stay behind, not even from blocks read
    // before the fault.
    QCOMPARE(test.scalar(QStringLiteral("select count(*) from pregunta")).toInt(), 0);
}

// The name handed to the importer is separate from the file the bytes come from, so each row can
// pair real content with a name that does not tell its format.
void tst_Lectores::theFormatIsToldByContentAndName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("from");
    QTest::addColumn<int>("stored");
    // Qt Test turns a plain literal into a QString for a QString column. The counts 4, 1 and 3 of
    // the three banks are those of banks() without cutting.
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
    // Here «Geografía» is the name of G2, and GEO is called «Tema GEO», unlike in banks(). Only
    // the number stored is compared below, so the topic each question lands on is not checked.
    test.addTopic(QStringLiteral("G2"), QStringLiteral("Geografía"));
    QSqlDatabase db = test.checker();
    Opciones opciones;
    opciones.tema = QStringLiteral("GEO");
    opciones.grupo = QStringLiteral("Grupo 2");
    // Passes name and bytes as a pair instead of a path, which is what lets the name differ from
    // the file on disk.
    QCOMPARE(importar(db, { { name, source.readAll() } }, opciones).preguntas, stored);
}

// Crosses two difficulties: texts that look like markup, and a fault early or late in the file.
// Questions 40 and 9000 are both multiple choice, so the fault is not inside a question that would
// be left out for its kind.
void tst_Lectores::aLargeMoodleFileReadsAsAWholeOne_data()
{
    QTest::addColumn<bool>("trap"); // every text holds "<question" in a CDATA section
    QTest::addColumn<int>("broken"); // the question with a bare "&"; -1 none
    QTest::newRow("plain") << false << -1;
    QTest::newRow("<question inside the texts") << true << -1;
    QTest::newRow("a fault near the end") << false << 9000;
    QTest::newRow("a fault near the start, <question inside") << true << 40;
}

// Writes a bank while counting its lines, so that the expected line of each omitted question is
// known exactly. A sound file is then checked by its counts and lines, and a broken one by where
// its fault is reported.
void tst_Lectores::aLargeMoodleFileReadsAsAWholeOne()
{
    QFETCH(bool, trap);
    QFETCH(int, broken);
    // A bank of a whole course, over a megabyte.
    constexpr int Questions = 10000;
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<quiz>\n<!-- un banco -->\n";
    int line = 4;
    QStringList omitted;
    int stored = 0;
    for (int i = 0; i < Questions; ++i) {
        const QByteArray n = QByteArray::number(i);
        // A category opens each run of 1000 questions, GEO by its ID and then Música by its name,
        // in turn. It must be written and counted before the question's own line is noted.
        if (i % 1000 == 0) {
            xml += "  <question type=\"category\">\n    <category><text>$course$/top/"
                + QByteArray(i % 2000 == 0 ? "GEO" : "Música") + "</text></category>\n"
                + "  </question>\n";
            line += 3;
        }
        const bool other = i % 500 == 7;
        if (other)
            omitted << QStringLiteral("%1:es una pregunta de tipo «truefalse»").arg(line);
        else
            ++stored;
        // Inside CDATA the trap is only text to an XML reader. A plain search for tags would
        // instead see a new question opening and a comment that has no end.
        xml += "  <question type=\"" + QByteArray(other ? "truefalse" : "multichoice")
            + "\">\n    <questiontext format=\"html\">\n      <text><![CDATA[<p>Pregunta " + n
            + (trap ? " <question type=\"multichoice\"> y <!-- sin fin" : "")
            + "</p>]]></text>\n    </questiontext>\n";
        xml += "    <single>true</single>\n";
        xml += "    <answer fraction=\"100\"><text>Sí " + QByteArray(i == broken ? "& " : "") + n
            + "</text></answer>\n" + "    <answer fraction=\"0\"><text>No</text></answer>\n"
            + "    <answer fraction=\"0\"><text>Quizá</text></answer>\n  </question>\n";
        line += 9;
    }
    xml += "</quiz>\n";
    // Guards the test itself: if the texts were shortened, it could pass without trying a large
    // file any more.
    QVERIFY(xml.size() > (1 << 20));
    TestDatabase test;
    test.addTopic(QStringLiteral("GEO"), QStringLiteral("Geografía"));
    test.addTopic(QStringLiteral("MUS"), QStringLiteral("Música"));
    QSqlDatabase db = test.checker();
    Opciones opciones;
    // No topic is given, so each question has to take it from the last category before it, however
    // far back that is.
    opciones.grupo = QStringLiteral("Grupo 1");
    if (broken < 0) {
        const Resumen resumen = importar(db, { { QStringLiteral("grande.xml"), xml } }, opciones);
        QCOMPARE(resumen.preguntas, stored);
        QCOMPARE(lineas(resumen.omitidas).size(), omitted.size());
        for (qsizetype i = 0; i < omitted.size(); ++i)
            QVERIFY2(lineas(resumen.omitidas)[i].startsWith(omitted[i]),
                qPrintable(lineas(resumen.omitidas)[i]));
        // Each topic gets five runs of 1000 less two omitted in each, 4990, which is half of 9980.
        // A category lost or applied too late would upset the balance.
        QCOMPARE(test.scalar(QStringLiteral("select count(*) from pregunta where Tema = ?"),
                         { QStringLiteral("MUS") })
                     .toInt(),
            stored / 2);
        return;
    }
    // The fault where Qt's reader of the whole file finds it.
    QXmlStreamReader whole(xml);
    // atEnd() is also true after an error, so the loop stops at the fault and the reader keeps the
    // line and column where it found it.
    while (!whole.atEnd())
        whole.readNext();
    // Makes sure the file really is broken, since the position compared below would otherwise be
    // the end of the document.
    QVERIFY(whole.hasError());
    try {
        importar(db, { { QStringLiteral("grande.xml"), xml } }, opciones);
        QFAIL("imported a file that is not well formed");
    } catch (const ImportError &error) {
        // A single problem, at the same line and column as for the reader given the whole file, so
        // positions have to be counted from the start of the file however the importer reads it.
        QCOMPARE(error.problemas().size(), 1);
        QCOMPARE(error.problemas().first().linea, static_cast<int>(whole.lineNumber()));
        QCOMPARE(error.problemas().first().columna, static_cast<int>(whole.columnNumber()));
    }
    // With the fault in question 9000, thousands of sound questions come before it, and none of
    // them may remain.
    QCOMPARE(test.scalar(QStringLiteral("select count(*) from pregunta")).toInt(), 0);
}

void tst_Lectores::exportForMoodleComesBackTheSame_data()
{
    // The format travels as an int and is cast back in the test, so the enum needs no metatype of
    // its own.
    QTest::addColumn<int>("formato");
    QTest::newRow("GIFT") << static_cast<int>(FormatoExportacion::Gift);
    QTest::newRow("Moodle XML") << static_cast<int>(FormatoExportacion::Moodle);
}

// Exports one database, imports the result into another and compares the rows of both, so writer
// and reader are tested against each other and not against a fixed text.
void tst_Lectores::exportForMoodleComesBackTheSame()
{
    QFETCH(int, formato);
    // Both databases need the same IDs, because the topic is one of the columns compared at the
    // end.
    const auto addTopics = [](const TestDatabase &db) {
        db.addTopic(QStringLiteral("GEO"), QStringLiteral("Geografía"));
        db.addTopic(QStringLiteral("MUS"), QStringLiteral("Música"));
    };
    TestDatabase source;
    addTopics(source);
    // Texts with every character GIFT and XML mark, line breaks, and two equal options.
    source.addQuestion(QStringLiteral("¿Qué dice {a} = ~b # c: \\\\ d?\nSegunda línea"),
        QStringLiteral("~uno="), QStringLiteral("{dos}"), QStringLiteral("~uno="),
        QStringLiteral("tres#: <b>&amp;</b>"), QStringLiteral("GEO"), QStringLiteral("Grupo 10"));
    // GIFT takes a leading [html] as a text format, a line starting with // as a comment and
    // $CATEGORY: as a category. Written without protection, this text and the two questions after
    // it would come back changed or not at all.
    source.addQuestion(QStringLiteral("[html] no es un formato aquí"), QStringLiteral("Sí"),
        QStringLiteral("Sí"), QStringLiteral("Sí"), QStringLiteral("No"), QStringLiteral("MUS"),
        QStringLiteral("Grupo 1"));
    source.addQuestion(QStringLiteral("// ni un comentario"), QStringLiteral("Dvořák"),
        QStringLiteral("Janáček"), QStringLiteral("Smetana"), QStringLiteral("Dvořák"),
        QStringLiteral("MUS"), QStringLiteral("Grupo 11"));
    source.addQuestion(QStringLiteral("$CATEGORY: ni una categoría"), QStringLiteral("a"),
        QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("GEO"),
        QStringLiteral("Grupo 3"));
    OpcionesExportacion opciones;
    opciones.formato = static_cast<FormatoExportacion>(formato);
    const QByteArray exported = exportar(source.checker(), opciones);

    TestDatabase target;
    addTopics(target);
    QSqlDatabase db = target.checker();
    // The name carries the usual ending of its format, as a file saved by a user would.
    const QString name = opciones.formato == FormatoExportacion::Gift ? QStringLiteral("c.gift")
                                                                      : QStringLiteral("c.xml");
    try {
        // No options are passed, so topic and group must come out of the exported bytes. The four
        // questions have four different groups, which shows up any group carried over from the
        // question before.
        const Resumen resumen = importar(db, { { name, exported } });
        QCOMPARE(resumen.preguntas, 4);
        QVERIFY(resumen.omitidas.isEmpty());
    } catch (const ImportError &error) {
        // The exported text is added to the message because the lines reported refer to it, and it
        // exists only in memory.
        QFAIL(qPrintable(error.lineas().join(QLatin1Char('\n')) + QLatin1Char('\n')
            + QString::fromUtf8(exported)));
    }
    QCOMPARE(questionRows(target), questionRows(source));
}

// With paraHoja the CSV uses semicolons, starts with a byte order mark and ends its lines with CR
// LF. A semicolon inside both the topic's name and the question checks the quoting on the way out
// and back.
void tst_Lectores::exportForASpanishSpreadsheet()
{
    TestDatabase source;
    source.addTopic(QStringLiteral("GEO"), QStringLiteral("Geografía; física"));
    source.addQuestion(QStringLiteral("¿Capital; de Francia?"), QStringLiteral("París"),
        QStringLiteral("París"), QStringLiteral("Roma, Italia"), QStringLiteral("Lyon"),
        QStringLiteral("GEO"), QStringLiteral("Grupo 1"));
    OpcionesExportacion opciones;
    opciones.paraHoja = true;
    const QByteArray exported = exportar(source.checker(), opciones);
    // The three bytes are the UTF-8 byte order mark. The hex escape ends at the T only because T
    // is no hex digit; a header starting with A to F would need the literal split after \xBF.
    QVERIFY(exported.startsWith("\xEF\xBB\xBFTipo;ID;Nombre;Nota;Pregunta;"));
    // After the type come three empty fields, ID, Nombre and Nota. The question is quoted for its
    // semicolon, while «Roma, Italia» is not, since the comma separates nothing here.
    QVERIFY2(exported.contains("Pregunta;;;;\"¿Capital; de Francia?\";París;París;Roma, "
                               "Italia;Lyon;GEO;Grupo 1\r\n"),
        exported.constData());
    // This database starts without topics, so the one counted below must come from the exported
    // file.
    TestDatabase target;
    QSqlDatabase db = target.checker();
    const Resumen resumen = importar(db, { { QStringLiteral("hoja.csv"), exported } });
    QCOMPARE(resumen.temas, 1);
    QCOMPARE(questionRows(target), questionRows(source));
}

// Runs the commands from words to output and state, against a database file in a temporary folder
// that is removed at the end.
void tst_Lectores::spanishCommandsWithTheirOptions()
{
    if (testsupport::backend() != testsupport::Backend::Sqlite)
        return; // a file of its own: the embedded default only
    QTemporaryDir dir;
    store::ConnectionSettings settings;
    settings.database = dir.filePath(QStringLiteral("banco.db"));
    {
        store::ConexionBD connection(settings);
        connection.open(); // the starter catalogue, with its topic GEO
    }
    store::OpcionesOrden opciones;
    opciones.tema = QStringLiteral("GEO");
    opciones.grupo = QStringLiteral("Grupo 5");
    const store::ResultadoOrden imported = store::ejecutarOrden(
        { QStringLiteral("importar"), banco("geografia-musica.gift") }, settings, opciones);
    // The errors are compared before the state, so that a failure shows the messages and not just
    // a number.
    QCOMPARE(imported.errores, QStringList {});
    QCOMPARE(imported.estado, 0);
    // What is left out is said, with its lines, before the count.
    QVERIFY2(imported.salida.contains(QStringLiteral("  «%1», línea 19: es una pregunta de "
                                                     "verdadero o falso")
                                          .arg(banco("geografia-musica.gift"))),
        qPrintable(imported.salida.join(QLatin1Char('\n'))));
    QVERIFY2(imported.salida.last().startsWith(
                 QStringLiteral("Importados: 0 temas, 4 preguntas y 0 jugadores")),
        qPrintable(imported.salida.last()));

    const QString gift = dir.filePath(QStringLiteral("banco.gift"));
    // The options of the import are used again, with only the export format added.
    opciones.exportacion.formato = FormatoExportacion::Gift;
    const store::ResultadoOrden exported
        = store::ejecutarOrden({ QStringLiteral("exportar"), gift }, settings, opciones);
    QCOMPARE(exported.estado, 0);
    QFile file(gift);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The category line carries topic and group together, as topic/group under $course$/top.
    QVERIFY(file.readAll().contains("$CATEGORY: $course$/top/MUS/Grupo 5\n"));
    // Without a file to write to, the command ends with state 2, unlike the 0 of the two that
    // worked.
    QCOMPARE(store::ejecutarOrden({ QStringLiteral("exportar") }, settings).estado, 2);
}

// Starts a QCoreApplication, so the tests need no display. The .moc include after it is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(tst_Lectores)
#include "tst_Lectores.moc"
