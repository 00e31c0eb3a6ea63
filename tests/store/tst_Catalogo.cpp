// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// The catalogue files: the starter set, the checks made before anything is imported, and a
// round trip through export and import.
#include "store/connection/ConexionBD.h"
#include "store/connection/Schema.h"
#include "store/connection/Sql.h"
#include "store/files/Catalogo.h"
#include "store/files/Ordenes.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace store::catalogo;
using testsupport::TestDatabase;

namespace {

// Runs the body and turns the problems of an ImportError into texts of the form line:reason, so a
// test can check both with one prefix, such as 3: for the third line of the CSV. It returns an
// empty list when nothing is thrown. An exception that is not an ImportError passes through to the
// caller.
QStringList problemsOf(const std::function<void()> &body)
{
    try {
        body();
    } catch (const ImportError &error) {
        // The reason is filled in last, so a percent marker inside it is not taken for a
        // placeholder.
        QStringList lines;
        for (const Problema &p : error.problemas())
            lines << QStringLiteral("%1:%2").arg(p.linea).arg(p.motivo);
        return lines;
    }
    return {};
}

// The table name is pasted into the SQL because a placeholder can stand for a value but not for a
// table, so pass plain literals here.
int count(const TestDatabase &test, const char *table)
{
    return test.scalar(QStringLiteral("select count(*) from %1").arg(QLatin1String(table))).toInt();
}

// Every line an import refused with; empty when it imported.
QStringList linesOf(const std::function<void()> &body)
{
    // Unlike problemsOf, this keeps the complete wording of each line, with the file name and
    // position in front, as in «f.csv», línea 2, columna 8. Use it where that wording is what is
    // being tested.
    try {
        body();
    } catch (const ImportError &error) {
        return error.lineas();
    }
    return {};
}

// HOJAS_DIR has to expand to a string literal, since it is joined to the slash by literal
// concatenation while compiling.
QString hoja(const char *name) { return QStringLiteral(HOJAS_DIR "/") + QLatin1String(name); }

// The column order is the order of the expected lists in the spreadsheet and line break tests, so
// changing one means changing the others. There is no order by: questionRows sorts the result
// itself.
const QString AllQuestions = QStringLiteral(
    "select Pregunta, RespuestaValida, Respuesta1, Respuesta2, Respuesta3, Tema, Grupo "
    "from pregunta");

// Reads the whole question table as plain texts, sorted, so that two databases or an expected list
// can be compared without depending on insertion order or on how the backend sorts.
QList<QStringList> questionRows(const TestDatabase &test)
{
    QList<QStringList> rows;
    for (const QVariantList &row : test.rows(AllQuestions)) {
        // Converting each value to text lets a row be compared with a QStringList; a null column
        // would become an empty text.
        QStringList texts;
        for (const QVariant &value : row)
            texts << value.toString();
        rows << texts;
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Has to run before questions are imported, because a question whose topic is neither stored nor
// imported along with it is refused. The expected rows of the sample files use LEN, MAT and BIO;
// the CSV texts written in the tests use GEO.
void addTopics(const TestDatabase &test)
{
    for (const char *id : { "GEO", "LEN", "MAT", "BIO" })
        test.addTopic(QLatin1String(id), QStringLiteral("Tema ") + QLatin1String(id));
}

// Returns the raw bytes: the file is opened without the Text flag, so line ends are not translated
// and two exports can be compared byte for byte.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    // QVERIFY leaves its function with a bare return, which does not fit a function that returns a
    // value, so an unreadable file ends the whole run here.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return file.readAll();
}

} // namespace

// Qt Test runs the private slots in the order declared. A slot ending in _data fills a table, and
// its namesake then runs once for each row of it. Each test creates its own database, so none
// depends on rows left by another, and a new test should keep to that.
class tst_Catalogo : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void starterCatalogueIsComplete();
    void badRowsAreReportedAndNothingIsImported();
    void badFiles_data();
    void badFiles();
    void roundTrip();
    void firstStartLoadsTheStarterCatalogueOnce();
    void spreadsheetFiles_data();
    void spreadsheetFiles();
    void csvErrorsSayWhereInSpanish_data();
    void csvErrorsSayWhereInSpanish();
    void differencesAreMadeVisible();
    void sameFileTwiceIsSkipped();
    void repeatedRowsAreLeftOut();
    void nulCharacterIsRefusedBeforeAnythingIsStored();
    void checkingWritesNothing();
    void cancelledImportStoresNothing();
    void backupRestoresWholeIntoANewFile();
    void goodRowsLeaveOutUnknownTopics();
    void unusedColumnsAreNamed();
    void lineBreaksInACellAreStoredAsTheWindowsStoreThem_data();
    void lineBreaksInACellAreStoredAsTheWindowsStoreThem();
    void fileProblemsAreWordedAsFileProblems_data();
    void fileProblemsAreWordedAsFileProblems();
    void aFolderAmongGoodFilesLeavesTheirCount();
    void aTitleRowAboveTheHeaderIsSkipped();
    void aTopicInOtherCaseSuggestsItsId();
    void playersWithoutActivoAreActive();
};

// Loads the starter set into a test database and checks the result through SQL as well as through
// the returned summary, so a wrong count in the summary would not hide a gap in the data.
void tst_Catalogo::starterCatalogueIsComplete()
{
    TestDatabase test;
    QSqlDatabase db = test.checker();
    const Resumen resumen = cargarInicial(db);
    QVERIFY(resumen.temas >= 10);
    QCOMPARE(resumen.jugadores, 2);
    // Goes through the program's own list of groups, so a group added there without at least ten
    // starter questions makes this fail and prints the group's name.
    for (const QString &grupo : store::GrupoPregunta()) {
        const int questions
            = test.scalar(
                      QStringLiteral("select count(*) from pregunta where Grupo = ?"), { grupo })
                  .toInt();
        QVERIFY2(questions >= 10, qPrintable(grupo));
    }
    // Every valid answer is one of three distinct options.
    QCOMPARE(
        test
            .scalar(QStringLiteral(
                "select count(*) from pregunta where RespuestaValida not in (Respuesta1, "
                "Respuesta2, Respuesta3) "
                "or Respuesta1 = Respuesta2 or Respuesta2 = Respuesta3 or Respuesta1 = Respuesta3"))
            .toInt(),
        0);
    // Both starter players have to be active, not merely present.
    QCOMPARE(
        test.scalar(QStringLiteral("select count(*) from jugador where Activo = true")).toInt(), 2);
}

void tst_Catalogo::badRowsAreReportedAndNothingIsImported()
{
    TestDatabase test;
    test.addTopic(QStringLiteral("GEO"), QStringLiteral("Geografía"));
    const QByteArray csv = "Pregunta,RespuestaValida,Respuesta1,Respuesta2,Respuesta3,Tema,Grupo\n"
                           "\"¿Bien, o no?\",Sí,Sí,No,Quizá,GEO,Grupo 1\n"
                           "¿Mal?,Roma,París,Lyon,Niza,GEO,Grupo 2\n"
                           "\"Varias\nlíneas\",a,a,b,c,GEO,Grupo 3\n"
                           "¿Grupo?,a,a,b,c,GEO,Grupo 12\n"
                           "¿Tema?,a,a,b,c,NADA,Grupo 4\n"
                           "¿Corta?,a,a,b\n";
    QSqlDatabase db = test.checker();
    const QStringList problems = problemsOf([&] {
        importar(db, { { QStringLiteral("p.csv"), csv } });
    });
    // One problem for each bad row, in the order of the text. This also shows that checking goes
    // on after the first fault, so a user sees them all at once.
    QCOMPARE(problems.size(), 4);
    QVERIFY2(problems[0].startsWith(QLatin1String("3:"))
            && problems[0].contains(QLatin1String("ninguna")),
        qPrintable(problems[0]));
    // The group is well formed but not among the accepted ones, and the reason has to quote it.
    QVERIFY2(problems[1].startsWith(QLatin1String("6:"))
            && problems[1].contains(QLatin1String("Grupo 12")),
        qPrintable(problems[1]));
    QVERIFY2(
        problems[2].startsWith(QLatin1String("7:")) && problems[2].contains(QLatin1String("NADA")),
        qPrintable(problems[2]));
    // The last row stops after four cells: question, valid answer and two options. The first
    // column without a cell is Respuesta3, and that is the one named.
    QVERIFY2(problems[3].startsWith(QLatin1String("8:"))
            && problems[3].contains(QLatin1String("falta la columna Respuesta3")),
        qPrintable(problems[3]));
    QCOMPARE(count(test, "pregunta"), 0);
}

// Each row holds a CSV text and the beginning of the single problem it must give. The number
// before the colon is the line blamed.
void tst_Catalogo::badFiles_data()
{
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<QString>("problem");
    QTest::newRow("unknown header") << QByteArray("a,b,c\n1,2,3\n") << "1:la cabecera";
    QTest::newRow("missing column")
        << QByteArray("Pregunta,RespuestaValida,Respuesta1,Respuesta2,Tema,Grupo\n")
        << "1:falta la columna Respuesta3";
    QTest::newRow("open quote") << QByteArray("ID,Nombre\n\"GEO,Geo\n")
                                << "2:el texto CSV no es válido";
    QTest::newRow("line of a row after a multi-line field")
        << QByteArray("ID,Nombre,Nota\nA,Uno,\"dos\nlíneas\"\n\n,Sin ID,x\n")
        << "5:el tema no tiene ID";
    // The two rows share an ID and differ in the name, which is a conflict. Two identical rows
    // would be skipped as repeated instead, as repeatedRowsAreLeftOut shows.
    QTest::newRow("duplicate topic")
        << QByteArray("ID,Nombre\nX,Uno\nX,Dos\n") << "3:el tema «X» ya aparece en la línea 2";
    // Column names are compared without regard to case, so ID and id are the same column named
    // twice.
    QTest::newRow("column named twice")
        << QByteArray("ID,Nombre,id\nX,Uno,Y\n")
        << "1:la columna ID está dos veces en la cabecera (columnas 1 y 3)";
    QTest::newRow("unknown header says the separator")
        << QByteArray("a;b;c\n1;2;3\n") << "1:la cabecera no nombra las columnas";
    // The length is given because the text contains a zero byte; without it QByteArray would stop
    // there, and the test would lose the character it is about.
    QTest::newRow("NUL in a topic") << QByteArray("ID,Nombre\nX,Un\0o\n", 17)
                                    << "2:el campo «Nombre» no admite el carácter nulo (U+0000)";
    QTest::newRow("empty topic ID") << QByteArray("ID,Nombre\n,Uno\n") << "2:el tema no tiene ID";
    // Si without the accent is refused, while repeatedRowsAreLeftOut imports players with Sí and
    // No.
    QTest::newRow("bad boolean") << QByteArray("Jugador,Activo\nAna,Si\n")
                                 << "2:'Si' is not a valid boolean value for field 'Activo'";
}

// Runs each text against its own database and asks for exactly one problem, so a fault that set
// off further reports would also fail.
void tst_Catalogo::badFiles()
{
    QFETCH(QByteArray, csv);
    QFETCH(QString, problem);
    TestDatabase test;
    QSqlDatabase db = test.checker();
    const QStringList problems = problemsOf([&] {
        importar(db, { { QStringLiteral("f.csv"), csv } });
    });
    QCOMPARE(problems.size(), 1);
    QVERIFY2(problems[0].startsWith(problem), qPrintable(problems[0]));
    // Adding the two tables is enough, because the rows in these texts are topics or players; the
    // one question header has no rows below it.
    QCOMPARE(count(test, "tema") + count(test, "jugador"), 0);
}

// Exports one database and imports the result into another. The values are chosen to strain the
// CSV quoting: commas, double quotes, line breaks, blanks at both ends and characters outside
// ASCII must all come back unchanged.
void tst_Catalogo::roundTrip()
{
    TestDatabase source;
    source.addTopic(QStringLiteral("T1"), QStringLiteral("Ciencia, \"exacta\""),
        QStringLiteral("nota\ncon salto"));
    // This topic has no note, unlike T1, so the export also has to cope with a missing value.
    source.addTopic(QStringLiteral("T2"), QStringLiteral("Año niño"), QString());
    source.addQuestion(QStringLiteral("¿Qué dijo \"él\", y por qué?\nSegunda línea"),
        QStringLiteral(" con blanco "), QStringLiteral(" con blanco "), QStringLiteral("b,c"),
        QStringLiteral("\"d\""), QStringLiteral("T1"), QStringLiteral("Grupo 10"));
    source.addQuestion(QStringLiteral("Ñandú"), QStringLiteral("€"), QStringLiteral("£"),
        QStringLiteral("€"), QStringLiteral("¥"), QStringLiteral("T2"), QStringLiteral("Grupo 1"));
    const QByteArray exported = exportar(source.checker());

    TestDatabase target;
    QSqlDatabase db = target.checker();
    const Resumen resumen = importar(db, { { QStringLiteral("export.csv"), exported } });
    QCOMPARE(resumen.temas, 2);
    QCOMPARE(resumen.preguntas, 2);
    // The coalesce makes a missing note and an empty one equal, so the comparison does not depend
    // on which of the two comes back for T2.
    const QString topics
        = QStringLiteral("select ID, Nombre, coalesce(Nota, '') from tema order by ID");
    // This query is ordered, unlike AllQuestions, because the rows of both databases are compared
    // directly and without sorting them first.
    const QString questions = QStringLiteral(
        "select Pregunta, RespuestaValida, Respuesta1, Respuesta2, Respuesta3, Tema, Grupo "
        "from pregunta order by Pregunta");
    QCOMPARE(target.rows(topics), source.rows(topics));
    QCOMPARE(target.rows(questions), source.rows(questions));
    // The contents were compared row by row above; here a second export is only required to have
    // the same number of bytes.
    QCOMPARE(exportar(target.checker()).size(), exported.size());
}

// Opens a database file that does not exist yet, removes one question, and opens the file again.
// If the second opening loaded the starter set once more, the removed question would be back.
void tst_Catalogo::firstStartLoadsTheStarterCatalogueOnce()
{
    if (testsupport::backend() != testsupport::Backend::Sqlite)
        return; // the embedded default only
    QTemporaryDir dir;
    store::ConnectionSettings settings;
    settings.database = dir.filePath(QStringLiteral("nuevo.db"));
    int questions = 0;
    {
        // The inner block destroys the first connection before the file is opened again, so the
        // second opening is a fresh start on an existing database.
        store::ConexionBD connection(settings);
        connection.open();
        QSqlQuery query = store::sql::run(
            connection.database(), QStringLiteral("select count(*) from pregunta"));
        query.next();
        questions = query.value(0).toInt();
        // rowid is SQLite's own row number, which is fine here because other backends have already
        // left the test.
        store::sql::run(
            connection.database(), QStringLiteral("delete from pregunta where rowid = 1"));
    }
    QVERIFY(questions >= 110);
    store::ConexionBD again(settings);
    again.open();
    QSqlQuery query
        = store::sql::run(again.database(), QStringLiteral("select count(*) from pregunta"));
    query.next();
    QCOMPARE(query.value(0).toInt(), questions - 1); // an existing database is never touched
}

// Each case names a sample file, one row it must yield, and whether a notice about the encoding is
// expected.
void tst_Catalogo::spreadsheetFiles_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("question"); // one of the rows, exactly as it must be stored
    QTest::addColumn<bool>("windows1252");
    // The option nadie; nunca contains the separator of this file, so it survives only if quoted
    // cells are respected. The line break in the question must be stored as a single line feed
    // although the file uses CRLF.
    QTest::newRow("Excel: semicolons, BOM, CRLF, quoted line breaks")
        << hoja("excel-punto-y-coma.csv")
        << QStringList { QStringLiteral("Completa el refrán:\nA quien madruga…"),
               QStringLiteral("Dios le ayuda"), QStringLiteral("Dios le ayuda"),
               QStringLiteral("nadie; nunca"), QStringLiteral("el sol le da"),
               QStringLiteral("LEN"), QStringLiteral("Grupo 2") }
        << false;
    // Here the separator is the tab, so the comma in nadie, nunca is ordinary text and must not
    // split the cell.
    QTest::newRow("tabs") << hoja("tabuladores.tsv")
                          << QStringList { QStringLiteral("Completa el refrán:\nA quien madruga…"),
                                 QStringLiteral("Dios le ayuda"), QStringLiteral("Dios le ayuda"),
                                 QStringLiteral("nadie, nunca"), QStringLiteral("el sol le da"),
                                 QStringLiteral("LEN"), QStringLiteral("Grupo 2") }
                          << false;
    // The euro sign tells Windows-1252 from Latin-1: the byte 0x80 is € in the first and a control
    // character in the second.
    QTest::newRow("Windows-1252") << hoja("windows-1252.csv")
                                  << QStringList { QStringLiteral("¿Qué símbolo es «€»?"),
                                         QStringLiteral("El del euro"),
                                         QStringLiteral("El del euro"),
                                         QStringLiteral("El de la libra"),
                                         QStringLiteral("El del año"), QStringLiteral("MAT"),
                                         QStringLiteral("Grupo 3") }
                                  << true;
}

// Separator and encoding are not passed in, so importarArchivos has to find both from the file
// alone.
void tst_Catalogo::spreadsheetFiles()
{
    QFETCH(QString, file);
    QFETCH(QStringList, question);
    QFETCH(bool, windows1252);
    TestDatabase test;
    addTopics(test);
    QSqlDatabase db = test.checker();
    const Resumen resumen = importarArchivos(db, { file });
    QCOMPARE(resumen.preguntas, 3);
    QCOMPARE(count(test, "pregunta"), 3);
    const QList<QStringList> rows = questionRows(test);
    QVERIFY2(rows.contains(question), qPrintable(rows.first().join(QLatin1Char('|'))));
    // A file that is not UTF-8 is imported, but the user is told once; the other files must give
    // no notice at all.
    QCOMPARE(resumen.avisos.size(), windows1252 ? 1 : 0);
    if (windows1252) {
        QVERIFY(resumen.avisos.first().contains(QLatin1String("Windows-1252")));
        // A second row from the same file, with ñ, ü and accented vowels, so that the decoding is
        // not judged by one row alone.
        const QStringList nandu { QStringLiteral("¿Qué ave corre más que un caballo?"),
            QStringLiteral("El ñandú"), QStringLiteral("El ñandú"), QStringLiteral("La cigüeña"),
            QStringLiteral("El pingüino"), QStringLiteral("BIO"), QStringLiteral("Grupo 9") };
        QVERIFY(rows.contains(nandu));
    }
}

void tst_Catalogo::csvErrorsSayWhereInSpanish_data()
{
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("why");
    QTest::newRow("quote inside a field")
        << QByteArray("ID;Nombre\nA;Dice \"hola\"\n") << "«f.csv», línea 2, columna 8:"
        << "hay unas comillas en medio de un campo";
    // After the closing quote in column 7 comes a blank in column 8, where a separator was due.
    // The message quotes that blank and names the separator found for the file, here the comma.
    QTest::newRow("text after the closing quote")
        << QByteArray("ID,Nombre\nA,\"Uno\" y dos\n") << "«f.csv», línea 2, columna 8:"
        << "tras cerrar las comillas de un campo viene « » en lugar del separador (coma)";
    QTest::newRow("quote never closed")
        << QByteArray("ID,Nombre,Nota\nA,Uno,x\nB,\"Dos\nC,Tres,y\n")
        << "«f.csv», línea 3, columna 3:"
        << "unas comillas que se abren aquí no se cierran";
}

// The position must open the line, while the reason may come anywhere after it. The word error
// must not appear, and one faulty text must give one line.
void tst_Catalogo::csvErrorsSayWhereInSpanish()
{
    QFETCH(QByteArray, csv);
    QFETCH(QString, where);
    QFETCH(QString, why);
    TestDatabase test;
    QSqlDatabase db = test.checker();
    const QStringList lines = linesOf([&] { importar(db, { { QStringLiteral("f.csv"), csv } }); });
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines[0].startsWith(where) && lines[0].contains(why), qPrintable(lines[0]));
    QVERIFY2(!lines[0].contains(QLatin1String("error")), qPrintable(lines[0]));
    QCOMPARE(count(test, "tema"), 0);
}

// Checks that a difference the eye would miss is shown: blanks are drawn as a middle dot and the
// closest option is named with its letter.
void tst_Catalogo::differencesAreMadeVisible()
{
    TestDatabase test;
    addTopics(test);
    QSqlDatabase db = test.checker();
    const QStringList lines = linesOf([&] { importarArchivos(db, { hoja("espacios.csv") }); });
    QCOMPARE(lines.size(), 3);
    // Compared from the end, because the line begins with the path of the file, which depends on
    // where the samples are.
    QVERIFY2(lines[0].endsWith(QStringLiteral("línea 2: la respuesta válida «Roma» no es igual a "
                                              "ninguna de las tres opciones; la más parecida es "
                                              "«Roma·» (opción A)")),
        qPrintable(lines[0]));
    QVERIFY2(lines[1].contains(QStringLiteral("línea 4:"))
            && lines[1].contains(QStringLiteral("«Madrid·» (opción C)")),
        qPrintable(lines[1]));
    // Every difference is only a blank at an end: one line says so.
    QVERIFY2(lines[2].startsWith(QLatin1String("Todas las diferencias son blancos")),
        qPrintable(lines[2]));
    QCOMPARE(count(test, "pregunta"), 0);
    // One text with each kind of blank: a space becomes ·, a tab becomes →, and the pair CR LF
    // becomes a single ↵, not two marks.
    QCOMPARE(visible(QStringLiteral(" a\tb  c\r\nd ")), QStringLiteral("·a→b··c↵d·"));

    // Another kind of difference: no such line.
    const QStringList mixed = linesOf([&] {
        // P1 differs by a blank at the end but P2 fails for its group, so the closing line about
        // blanks would not be true. Two lines are expected, one for each row.
        importar(db,
            { { QStringLiteral("g.csv"),
                QByteArray("Pregunta,RespuestaValida,Respuesta1,Respuesta2,Respuesta3,Tema,Grupo\n"
                           "P1,Roma,\"Roma \",b,c,GEO,Grupo 1\nP2,a,a,b,c,GEO,Grupo 12\n") } });
    });
    QCOMPARE(mixed.size(), 2);
    QVERIFY2(
        mixed[1].contains(QStringLiteral("el grupo «Grupo 12» no existe")), qPrintable(mixed[1]));
}

// A question already stored is skipped and counted as repeated rather than stored twice or
// refused.
void tst_Catalogo::sameFileTwiceIsSkipped()
{
    TestDatabase test;
    addTopics(test);
    QSqlDatabase db = test.checker();
    const QString file = hoja("excel-punto-y-coma.csv");
    QCOMPARE(importarArchivos(db, { file }).preguntas, 3);
    const QList<QStringList> before = questionRows(test);
    const Resumen again = importarArchivos(db, { file });
    QCOMPARE(again.preguntas, 0);
    QCOMPARE(again.preguntasRepetidas, 3);
    // The text mentions questions alone: kinds with nothing repeated are left out of it.
    QCOMPARE(again.repetidas(), QStringLiteral("omitidas por repetidas: 3 preguntas"));
    QCOMPARE(questionRows(test), before);

    // The same file twice in one import: the second copy is left out too.
    TestDatabase other;
    addTopics(other);
    QSqlDatabase otherDb = other.checker();
    // Nothing is stored yet when the second copy is checked, so rows must be compared with those
    // accepted earlier in the same import as well as with the database.
    const Resumen both = importarArchivos(otherDb, { file, file });
    QCOMPARE(both.preguntas, 3);
    QCOMPARE(both.preguntasRepetidas, 3);
    QCOMPARE(questionRows(other), before);
}

// Shows what makes a row a repetition for each kind. The first line of each file repeats something
// stored; HIS also repeats within its own file.
void tst_Catalogo::repeatedRowsAreLeftOut()
{
    TestDatabase test;
    test.addTopic(QStringLiteral("GEO"), QStringLiteral("Geografía"), QStringLiteral("mundo"));
    test.addPlayer(QStringLiteral("Ana"), true, 30);
    test.addQuestion(QStringLiteral("¿Río más largo?"), QStringLiteral("Nilo"),
        QStringLiteral("Nilo"), QStringLiteral("Amazonas"), QStringLiteral("Ebro"),
        QStringLiteral("GEO"), QStringLiteral("Grupo 7"));
    QSqlDatabase db = test.checker();
    // The question about HIS is accepted because the topic comes in with an earlier file of the
    // same import.
    const Resumen resumen = importar(db,
        { { QStringLiteral("t.csv"),
              QByteArray("ID,Nombre,Nota\nGEO,Geografía,mundo\nHIS,Historia,\nHIS,Historia,\n") },
            { QStringLiteral("p.csv"),
                QByteArray("Pregunta,RespuestaValida,Respuesta1,Respuesta2,Respuesta3,Tema,Grupo\n"
                           "¿Río más largo?,Nilo,Nilo,Amazonas,Ebro,GEO,Grupo 7\n"
                           "¿Río más largo?,Nilo,Nilo,Amazonas,Ebro,HIS,Grupo 7\n") },
            { QStringLiteral("j.csv"),
                QByteArray("Jugador,Activo,Puntuacion\nAna,No,30\nAna,Sí,40\n") } });
    QCOMPARE(resumen.temas, 1);
    // GEO matches the stored topic and the second HIS matches the first, which makes two repeated
    // topics and one new.
    QCOMPARE(resumen.temasRepetidos, 2);
    QCOMPARE(resumen.preguntas, 1); // another topic: another question
    QCOMPARE(resumen.preguntasRepetidas, 1);
    QCOMPARE(resumen.jugadores, 1); // another score: another player
    // The stored Ana was added with true and 30 and the file has No and 30, yet the row counts as
    // repeated: the active flag does not make another player.
    QCOMPARE(resumen.jugadoresRepetidos, 1);
    QCOMPARE(resumen.repetidas(),
        QStringLiteral("omitidas por repetidas: 1 pregunta, 2 temas, 1 jugador"));
    QCOMPARE(count(test, "tema"), 2);
    QCOMPARE(count(test, "pregunta"), 2);
    QCOMPARE(count(test, "jugador"), 2);

    // A stored ID with other content is refused, naming both versions.
    const QStringList lines = linesOf([&] {
        // The name here ends in a blank, the one difference from the stored topic. Topics are
        // identified by ID, so it can be neither a repetition nor a new topic.
        importar(db,
            { { QStringLiteral("t.csv"), QByteArray("ID,Nombre,Nota\nGEO,Geografía ,mundo\n") } });
    });
    QCOMPARE(lines,
        QStringList { QStringLiteral("«t.csv», línea 2: el tema «GEO» ya está en la base de datos "
                                     "con otro contenido: allí «Geografía», «mundo»; aquí "
                                     "«Geografía·», «mundo»") });
}

void tst_Catalogo::nulCharacterIsRefusedBeforeAnythingIsStored()
{
    TestDatabase test;
    test.addTopic(QStringLiteral("GEO"), QStringLiteral("Geografía"));
    QSqlDatabase db = test.checker();
    const QByteArray csv
        = QByteArray("Pregunta,RespuestaValida,Respuesta1,Respuesta2,Respuesta3,Tema,Grupo\n"
                     "Visible,a,a,b,c,GEO,Grupo 1\n")
        + QByteArray("P\0oculto,a,a,b,c,GEO,Grupo 1\n", 27);
    const QStringList lines = linesOf([&] {
        importar(db, { { QStringLiteral("nul.csv"), csv } });
    });
    QCOMPARE(lines,
        QStringList { QStringLiteral(
            "«nul.csv», línea 3: el campo «Pregunta» no admite el carácter nulo (U+0000)") });
    QCOMPARE(count(test, "pregunta"), 0);
}

// With escribir set to false the import runs its checks and returns the same counts, but leaves
// the tables as they were.
void tst_Catalogo::checkingWritesNothing()
{
    TestDatabase test;
    addTopics(test);
    QSqlDatabase db = test.checker();
    Opciones check;
    check.escribir = false;
    const Resumen resumen = importarArchivos(db, { hoja("tabuladores.tsv") }, check);
    QCOMPARE(resumen.preguntas, 3);
    QCOMPARE(count(test, "pregunta"), 0);
    // The same check after the file went in finds every row repeated.
    importarArchivos(db, { hoja("tabuladores.tsv") });
    // The check compares with the stored rows too, so the summary tells beforehand what a real
    // import would skip.
    QCOMPARE(importarArchivos(db, { hoja("tabuladores.tsv") }, check).preguntasRepetidas, 3);
    QCOMPARE(count(test, "pregunta"), 3);
}

// Stops an import from its progress callback. The callback returns true to go on and false to
// stop.
void tst_Catalogo::cancelledImportStoresNothing()
{
    TestDatabase test;
    addTopics(test);
    QByteArray csv = "Pregunta,RespuestaValida,Respuesta1,Respuesta2,Respuesta3,Tema,Grupo\n";
    // Grows the text to at least 3 MiB, that is 3 << 20 = 3145728 bytes, so that progress is
    // reported more than once and there is something left to cancel.
    for (int i = 0; csv.size() < (3 << 20); ++i)
        csv += "Pregunta " + QByteArray::number(i) + ",a,a,b,c,GEO,Grupo 1\n";
    QSqlDatabase db = test.checker();
    Opciones opciones;
    int calls = 0;
    bool inRange = true;
    opciones.progreso = [&](qint64 done, qint64 total) {
        // The result is gathered in a flag and verified after the import, because QVERIFY cannot
        // be used in a lambda that returns a value.
        inRange = inRange && done <= total;
        // The first call gives 1 < 2 and goes on; the second gives 2 < 2, which is false, and
        // cancels.
        return ++calls < 2; // stop after the first piece
    };
    bool cancelled = false;
    // Cancelling has its own exception, apart from ImportError, since the file itself has no fault
    // to report.
    try {
        importar(db, { { QStringLiteral("big.csv"), csv } }, opciones);
    } catch (const ImportCancelled &) {
        cancelled = true;
    }
    QVERIFY(cancelled);
    QVERIFY(inRange);
    // Once the callback has said stop it must not be called again.
    QCOMPARE(calls, 2);
    QCOMPARE(count(test, "pregunta"), 0);
    // The connection is usable afterwards: no transaction was left open.
    QCOMPARE(importarArchivos(db, { hoja("tabuladores.tsv") }).preguntas, 3);
}

// Follows a backup through the same commands a user would run: export, import into a file that
// does not exist, and export again. Equal bytes in both exports mean that no row was lost, added,
// changed or moved.
void tst_Catalogo::backupRestoresWholeIntoANewFile()
{
    if (testsupport::backend() != testsupport::Backend::Sqlite)
        return; // a new file: the embedded default only
    QTemporaryDir dir;
    store::ConnectionSettings original;
    original.database = dir.filePath(QStringLiteral("original.db"));
    {
        // A database in use: the starter catalogue and a few rows of a teacher's.
        store::ConexionBD connection(original);
        // Opening a new file loads the starter set, which also supplies the topics other than BIO
        // that the sample file needs.
        connection.open();
        QSqlDatabase db = connection.database();
        // The topic BIO is brought in by the first text, so the questions about it in the second
        // one are accepted. The block then ends and closes the connection before the commands open
        // the same file.
        importar(db,
            { { QStringLiteral("t.csv"), QByteArray("ID,Nombre\nBIO,Biología\n") },
                { QStringLiteral("w.csv"), readAll(hoja("windows-1252.csv")) } });
    }
    const QString first = dir.filePath(QStringLiteral("copia.csv"));
    QCOMPARE(store::ejecutarOrden({ QStringLiteral("export"), first }, original).estado, 0);

    store::ConnectionSettings restored;
    restored.database = dir.filePath(QStringLiteral("nuevo.db"));
    QVERIFY(!QFile::exists(restored.database));
    QCOMPARE(store::ejecutarOrden({ QStringLiteral("import"), first }, restored).estado, 0);
    const QString second = dir.filePath(QStringLiteral("copia2.csv"));
    QCOMPARE(store::ejecutarOrden({ QStringLiteral("export"), second }, restored).estado, 0);
    // Compared as bytes, so the order of the rows counts as well as their contents.
    QCOMPARE(readAll(second), readAll(first));

    // Once more into the same database: every row is already there.
    QCOMPARE(store::ejecutarOrden({ QStringLiteral("import"), first }, restored).estado, 0);
    const QString third = dir.filePath(QStringLiteral("copia3.csv"));
    QCOMPARE(store::ejecutarOrden({ QStringLiteral("export"), third }, restored).estado, 0);
    QCOMPARE(readAll(third), readAll(first));
}

const QByteArray CabeceraPreguntas
    = "Pregunta,RespuestaValida,Respuesta1,Respuesta2,Respuesta3,Tema,Grupo\n";

// Catches the exception itself instead of using linesOf, because the total and the summary it
// carries are what is tested.
void tst_Catalogo::goodRowsLeaveOutUnknownTopics()
{
    TestDatabase test;
    test.addTopic(QStringLiteral("GEO"), QStringLiteral("Geografía"));
    QSqlDatabase db = test.checker();
    // Four rows: one good, one with a topic nobody has, two other faults.
    const QByteArray csv = CabeceraPreguntas
        + "¿Bien?,a,a,b,c,GEO,Grupo 1\n"
          "¿Tema?,a,a,b,c,NADA,Grupo 2\n"
          "¿Grupo?,a,a,b,c,GEO,Grupo 12\n"
          "¿Válida?,z,a,b,c,GEO,Grupo 3\n";
    try {
        importar(db, { { QStringLiteral("p.csv"), csv } });
        QFAIL("imported a file with bad rows");
    } catch (const ImportError &error) {
        // The unknown topic, the unknown group and the valid answer z, which is not among the
        // options, make three problems.
        QCOMPARE(error.total(), 3);
        // The summary of a refused import counts the rows that passed the checks, here one,
        // although nothing was stored.
        QCOMPARE(error.resumen().preguntas, 1);
    }
    QCOMPARE(count(test, "pregunta"), 0);
}

// Extra columns do not stop an import. Their cells are ignored, and one notice names them in the
// order of the header, so Respuesta4 is listed although it stands between used columns.
void tst_Catalogo::unusedColumnsAreNamed()
{
    TestDatabase test;
    test.addTopic(QStringLiteral("GEO"), QStringLiteral("Geografía"));
    QSqlDatabase db = test.checker();
    const QByteArray csv = "Pregunta,RespuestaValida,Respuesta1,Respuesta2,Respuesta3,Respuesta4,"
                           "Tema,Grupo,Explicacion,Foto\n"
                           "¿Río?,Nilo,Nilo,Ebro,Tajo,Duero,GEO,Grupo 1,Es el más largo,rio.png\n";
    const Resumen resumen = importar(db, { { QStringLiteral("p.csv"), csv } });
    QCOMPARE(resumen.preguntas, 1);
    QCOMPARE(resumen.avisos,
        QStringList {
            QStringLiteral("p.csv: Columnas que no se usan: Respuesta4, Explicacion, Foto") });
}

void tst_Catalogo::lineBreaksInACellAreStoredAsTheWindowsStoreThem_data()
{
    QTest::addColumn<QByteArray>("end");
    QTest::newRow("CRLF") << QByteArray("\r\n");
    QTest::newRow("LF") << QByteArray("\n");
    QTest::newRow("CR alone") << QByteArray("\r");
}

// The rows themselves end in CRLF in every case; what changes is the line end inside the quoted
// cells. All three forms must be stored as one line feed.
void tst_Catalogo::lineBreaksInACellAreStoredAsTheWindowsStoreThem()
{
    QFETCH(QByteArray, end);
    TestDatabase test;
    test.addTopic(QStringLiteral("GEO"), QStringLiteral("Geografía"));
    QSqlDatabase db = test.checker();
    // The break is in the valid answer and in the first option as well, because both must still be
    // equal once their line ends are converted.
    const QByteArray csv
        = "Pregunta,RespuestaValida,Respuesta1,Respuesta2,Respuesta3,Tema,Grupo\r\n"
          "\"Primera"
        + end + "segunda\",\"a" + end + "b\",\"a" + end + "b\",c,d,GEO,Grupo 1\r\n";
    QCOMPARE(importar(db, { { QStringLiteral("p.csv"), csv } }).preguntas, 1);
    const QList<QStringList> stored { { QStringLiteral("Primera\nsegunda"), QStringLiteral("a\nb"),
        QStringLiteral("a\nb"), QStringLiteral("c"), QStringLiteral("d"), QStringLiteral("GEO"),
        QStringLiteral("Grupo 1") } };
    QCOMPARE(questionRows(test), stored);
}

// The marker %1 stands for the full path, known once the temporary folder exists. An empty content
// means that the file is not created.
void tst_Catalogo::fileProblemsAreWordedAsFileProblems_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content"); // empty: no such file
    QTest::addColumn<QString>("line");
    QTest::newRow("missing") << "falta.csv" << QByteArray() << "«%1»: no se puede leer";
    QTest::newRow("xlsx") << "banco.xlsx" << QByteArray("PK\x03\x04\x14\x00\x06\x00", 8)
                          << "«%1»: es un libro de hoja de cálculo, no un archivo CSV: guárdalo "
                             "como CSV";
    // The name says CSV but the content does not, so a spreadsheet has to be recognised by its
    // first bytes and not by its extension.
    QTest::newRow("ods named .csv") << "banco.csv"
                                    << QByteArray("PK\x03\x04\x14\x00\x00\x08", 8)
            + "mimetypeapplication/vnd.oasis.opendocument"
                                    << "«%1»: es un libro de hoja de cálculo, no un archivo CSV";
    QTest::newRow("old xls") << "banco.xls"
                             << QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1\x00\x00", 10)
                             << "«%1»: es un libro de hoja de cálculo";
}

// These faults belong to the file as a whole, so the message must not mention a line number.
void tst_Catalogo::fileProblemsAreWordedAsFileProblems()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, line);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    if (!content.isEmpty()) {
        // The QFile closes at the end of this block, which writes out its contents before the
        // import reads them.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    TestDatabase test;
    QSqlDatabase db = test.checker();
    const QStringList lines = linesOf([&] { importarArchivos(db, { path }); });
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines[0].startsWith(line.arg(path)), qPrintable(lines[0]));
    QVERIFY2(!lines[0].contains(QLatin1String("línea")), qPrintable(lines[0]));
}

// One unreadable entry among many must not hide the state of the rest: it is reported once, and
// the good files are still counted.
void tst_Catalogo::aFolderAmongGoodFilesLeavesTheirCount()
{
    TestDatabase test;
    addTopics(test);
    QTemporaryDir dir;
    QStringList paths;
    for (int i = 0; i < 100; ++i) {
        const QString path = dir.filePath(QStringLiteral("p%1.csv").arg(i));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The number in each question keeps them different; equal questions would be skipped as
        // repeated and the count would fall short of 100.
        file.write(
            CabeceraPreguntas + "¿Pregunta " + QByteArray::number(i) + "?,a,a,b,c,GEO,Grupo 1\n");
        paths << path;
    }
    const QString folder = dir.filePath(QStringLiteral("carpeta"));
    QVERIFY(QDir().mkdir(folder));
    // Placed in the middle, so that reaching 100 shows that the files after the folder are read as
    // well as those before it.
    paths.insert(50, folder);
    QSqlDatabase db = test.checker();
    try {
        importarArchivos(db, paths);
        QFAIL("imported with a folder among the files");
    } catch (const ImportError &error) {
        QCOMPARE(error.lineas(),
            QStringList { QStringLiteral("«%1»: es una carpeta, no un archivo").arg(folder) });
        QCOMPARE(error.resumen().preguntas, 100);
    }
    // The files the desktop keeps open from the check to the store say the same.
    ArchivosAbiertos abiertos(paths);
    // The second way of checking, through files held open, must give the same problem and the same
    // count.
    try {
        abiertos.comprobar(db, {});
        QFAIL("checked a folder as a file");
    } catch (const ImportError &error) {
        QCOMPARE(error.total(), 1);
        QCOMPARE(error.resumen().preguntas, 100);
    }
    QCOMPARE(count(test, "pregunta"), 0);
}

// Spreadsheets often carry a title above the table. When the first row is no header but the second
// one is, the first is skipped with a notice.
void tst_Catalogo::aTitleRowAboveTheHeaderIsSkipped()
{
    TestDatabase test;
    addTopics(test);
    QSqlDatabase db = test.checker();
    const Resumen resumen = importar(db,
        { { QStringLiteral("p.csv"),
            "Banco de preguntas de 2º;;;;;;\n"
            "Pregunta;RespuestaValida;Respuesta1;Respuesta2;Respuesta3;Tema;Grupo\n"
            "¿Capital de Francia?;París;Roma;París;Lyon;GEO;Grupo 1\n" } });
    QCOMPARE(resumen.preguntas, 1);
    // The notice quotes the title without its empty trailing cells and says which line was taken
    // as the header.
    QCOMPARE(resumen.avisos,
        QStringList { QStringLiteral("p.csv: la línea 1 («Banco de preguntas de 2º») es un "
                                     "título y no se ha importado; la cabecera es la línea 2") });
    // A first row that is no header, and a second row that is no header either: refused.
    const QStringList problems = problemsOf([&] {
        importar(db, { { QStringLiteral("q.csv"), "Banco\nOtra cosa\n" } });
    });
    QCOMPARE(problems.size(), 1);
    QVERIFY2(problems[0].startsWith(QLatin1String("1:la cabecera")), qPrintable(problems[0]));
}

// Topic IDs are compared with regard to case, so geo is not taken for GEO. The row is refused with
// a suggestion and not corrected silently.
void tst_Catalogo::aTopicInOtherCaseSuggestsItsId()
{
    TestDatabase test;
    addTopics(test);
    QSqlDatabase db = test.checker();
    const QStringList problems = problemsOf([&] {
        importar(
            db, { { QStringLiteral("p.csv"), CabeceraPreguntas + "¿Río?,a,a,b,c,geo,Grupo 1\n" } });
    });
    QCOMPARE(problems,
        QStringList { QStringLiteral("2:el tema «geo» no existe; el más parecido es «GEO»") });
}

// A header without Activo is accepted and its players are stored as active. Luis also has an empty
// score, which does not stop him from being imported.
void tst_Catalogo::playersWithoutActivoAreActive()
{
    TestDatabase test;
    QSqlDatabase db = test.checker();
    const Resumen resumen = importar(
        db, { { QStringLiteral("j.csv"), QByteArray("Jugador,Puntuacion\nAna,3\nLuis,\n") } });
    QCOMPARE(resumen.jugadores, 2);
    QCOMPARE(
        test.scalar(QStringLiteral("select count(*) from jugador where Activo = true")).toInt(), 2);
}

// Gives a main function with a QCoreApplication, enough for tests that show no windows. The moc
// output is included below it because the class with Q_OBJECT is declared in a source file and not
// in a header.
QTEST_GUILESS_MAIN(tst_Catalogo)
#include "tst_Catalogo.moc"
