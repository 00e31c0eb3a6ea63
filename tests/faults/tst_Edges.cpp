// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// Reads and writes at the edges, each tried on a real fault: a damaged page in a real SQLite
// file, the export pointed at its own database, a first command that fails.
#include "game/TPartida.h"
#include "store/connection/ConexionBD.h"
#include "store/connection/Schema.h"
#include "store/connection/Sql.h"
#include "store/connection/StoreError.h"
#include "support/DamagedPage.h"
#include "support/TestDatabase.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using testsupport::errorOf;

namespace {

using testsupport::damagePageOf;
using testsupport::Group;
using testsupport::makeDatabase;

// A file that cannot be opened gives an empty array, the same as an empty file. Comparing contents
// before and after therefore proves something where the first reading is known to hold data.
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces whatever the path held. The result is true when the file opens and takes all the bytes;
// the file is closed on return, so a program started next can read it.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(bytes) == bytes.size();
}

// The outcome of one run. A status of -1 stands for a program that did not start, ran out of time
// or crashed, so a test expecting 0, 1 or 2 fails in all three cases instead of mistaking them for
// an answer.
struct Run {
    int status = -1;
    QByteArray out;
    QByteArray err;
};

// The program as a user runs it, with a home of its own under dir.
Run program(const QStringList &arguments, const QString &home, const QByteArray &input = {})
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // These two folders are what Qt's standard paths follow on Linux. Tests that give no database
    // or settings file count on them: they look for data/Norvalex/Sabelot/sabelot.db and
    // config/Norvalex/Sabelot.conf under home.
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    // The rest of the environment is inherited, so a value set in the shell that runs the tests
    // would reach the program too. Runs without -d need it gone.
    env.remove(QStringLiteral("SABELOT_DATABASE"));
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(SABELOT_PROGRAM), arguments);
    // Ten seconds to start; otherwise the default Run, with status -1 and both outputs empty.
    if (!process.waitForStarted(10000))
        return {};
    if (!input.isEmpty())
        process.write(input);
    // Ends the program's standard input once anything written has gone out, so a command that
    // reads to the end of its input does not wait for more.
    process.closeWriteChannel();
    // QProcess goes on collecting both outputs while it waits, so a large export to standard
    // output does not fill the pipe and block. After a minute the program is killed, waited for so
    // that no process is left behind, and its partial output is dropped.
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    // After a crash exitCode() has no meaning, so the exit status is looked at first and a crash
    // becomes -1.
    return { process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
        process.readAllStandardOutput(), process.readAllStandardError() };
}

// Counts line ends, not records: a last line without one is not counted, and a line break inside a
// quoted field would be.
int lineCount(const QByteArray &csv) { return static_cast<int>(csv.count('\n')); }

} // namespace

// Qt Test runs the slots in the order declared, and calls a slot once per row where another slot
// of the same name plus _data supplies rows. Tests that need files make their own temporary
// folder, so none depends on what another left there. A failed QVERIFY or QCOMPARE returns from
// the slot at once.
class tst_Edges : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void damagedPageFailsTheExport();
    void damagedPageStopsTheGame();
    void exportRefusesItsOwnDatabase_data();
    void exportRefusesItsOwnDatabase();
    void exportToStandardOutputRestores();
    void giftExportComesBackThroughTheSpanishCommands();
    void failedFirstImportLeavesTheFirstStart();
    void foreignTablesWithOurNames_data();
    void foreignTablesWithOurNames();
    void olderTablesOfOursAreOurs_data();
    void olderTablesOfOursAreOurs();
    void engineTextComesAfterTheExplanation_data();
    void engineTextComesAfterTheExplanation();
    void explanationsAreFormattedOnce();
    void settingsFilesThatCannotBeRead_data();
    void settingsFilesThatCannotBeRead();
    void fieldOverOneMebibyteIsRefused();
    void chmodAdviceNamesTheFileLinkedTo();
    void fileNameCannotForgeProblemLines();
};

// Exports a whole database, damages one page of it and exports again to the same file. The second
// run has to fail with a reason and leave the first backup byte for byte. Each trial builds a new
// database, since the damage stays in the file.
void tst_Edges::damagedPageFailsTheExport()
{
    constexpr int Trials = 3;
    // Raised at the end of a trial, which is reached when all its checks have held. The closing
    // report is thus printed after three good trials and not after a failure.
    int survived = 0;
    for (int trial = 0; trial < Trials; ++trial) {
        QTemporaryDir dir;
        const QString db = dir.filePath(QStringLiteral("juego.db"));
        QVERIFY(makeDatabase(db, 5000));
        const QString csv = dir.filePath(QStringLiteral("copia.csv"));
        // An earlier backup, whole, that a failed export must leave as it is.
        Run first
            = program({ QStringLiteral("-d"), db, QStringLiteral("export"), csv }, dir.path());
        QVERIFY2(first.status == 0, first.err.constData());
        const QByteArray earlier = contentOf(csv);
        // 5002 line ends: 5000 questions and two lines more. This also shows that the earlier
        // backup is not empty, without which the comparison after the damage would prove nothing.
        QCOMPARE(lineCount(earlier), 1 + 1 + 5000);

        // The trials damage the pages holding questions 1000, 2500 and 4000, all within the 5000
        // made. The number is padded to five digits to match the stored text: 1000 gives "Pregunta
        // 01000".
        const int damaged = 1000 + trial * 1500;
        QVERIFY(damagePageOf(
            db, QStringLiteral("Pregunta %1").arg(damaged, 5, 10, QLatin1Char('0')).toUtf8()));
        const Run run
            = program({ QStringLiteral("-d"), db, QStringLiteral("export"), csv }, dir.path());
        qInfo("damaged page %d: exit %d: %s", damaged, run.status, run.err.trimmed().constData());
        QCOMPARE(run.status, 1);
        // The error is compared as raw bytes, so the "ñ" matches only if the program writes UTF-8,
        // as this source does.
        QVERIFY2(run.err.contains("dañado") && run.err.contains("pragma integrity_check"),
            run.err.constData());
        QVERIFY(!run.err.contains("Catálogo exportado"));
        // Byte for byte, so a backup that was emptied, cut short or partly rewritten is caught
        // even though the exit code was right.
        QCOMPARE(contentOf(csv), earlier);
        ++survived;
    }
    qInfo("damaged page, export over an earlier backup: trials %d, survived %d, lost %d", Trials,
        survived, Trials - survived);
}

// The same fault met from inside, through the classes and not the program. open() stands outside
// errorOf, so it has to succeed on the damaged file; the error wanted is the one Empezar gives
// when it starts a game of the group.
void tst_Edges::damagedPageStopsTheGame()
{
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("juego.db"));
    QVERIFY(makeDatabase(db, 5000));
    QVERIFY(damagePageOf(db, QByteArrayLiteral("Pregunta 02500")));
    store::ConnectionSettings settings;
    settings.database = db;
    store::ConexionBD connection(settings);
    connection.open();
    TPartida partida(connection);
    const QString error = errorOf([&] { partida.Empezar(Group); });
    qInfo("game on a damaged page: %s", qUtf8Printable(error));
    QVERIFY2(error.contains(QStringLiteral("dañado")), qPrintable(error));
    QVERIFY2(error.contains(QLatin1String("pragma integrity_check")), qPrintable(error));
    qInfo("damaged page, a game of the group: refused with the reason: trials 1, survived 1, "
          "lost 0");
}

// Each row gives one way for the export's target to reach the database or a file SQLite keeps
// beside it. The link column may hold several names separated by colons, which the test turns into
// a chain.
void tst_Edges::exportRefusesItsOwnDatabase_data()
{
    QTest::addColumn<QString>("target"); // in the database's folder
    QTest::addColumn<QString>("link"); // what target links to; empty: target itself
    QTest::addColumn<bool>("hard");
    QTest::addColumn<QString>("named"); // the name the database is given by, perhaps a link
    const QString db = QStringLiteral("juego.db");
    QTest::newRow("the database") << "juego.db" << QString() << false << db;
    QTest::newRow("through a symbolic link") << "copia.csv"
                                             << "juego.db" << false << db;
    // Becomes b.csv -> copia.csv -> juego.db, so following a single link is not enough to find the
    // database.
    QTest::newRow("through a chain of links") << "b.csv"
                                              << "copia.csv:juego.db" << false << db;
    // A hard link has no target to read: it is a second name for the same file, and resolving
    // paths does not reveal it.
    QTest::newRow("through a hard link") << "copia.csv"
                                         << "juego.db" << true << db;
    QTest::newRow("its write-ahead log") << "juego.db-wal" << QString() << false << db;
    QTest::newRow("its shared memory through a link") << "x.csv"
                                                      << "juego.db-shm" << false << db;
    // With no file there, nothing can be compared by identity; the refusal has to come from the
    // path.
    QTest::newRow("its rollback journal, not there yet")
        << "juego.db-journal" << QString() << false << db;
    // A link whose target does not exist. Opening it for writing would create the journal under
    // the database's name.
    QTest::newRow("a link to the journal, not there yet") << "y.csv"
                                                          << "juego.db-journal" << false << db;
    // The database is given as enlace.db but the target is juego.db-wal. SQLite names its log
    // after the file the link leads to, so adding "-wal" to the name given would miss this case.
    QTest::newRow("named through a link, its write-ahead log")
        << "juego.db-wal" << QString() << false << "enlace.db";
}

// Lays out the links of the row, exports onto the target and expects a refusal with the database
// unchanged, then exports to an ordinary file to show that its questions can still be read.
void tst_Edges::exportRefusesItsOwnDatabase()
{
    QFETCH(QString, target);
    QFETCH(QString, link);
    QFETCH(bool, hard);
    QFETCH(QString, named);
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("juego.db"));
    QVERIFY(makeDatabase(db, 20));
    // The link's text is relative, so it is resolved in the link's own folder, where juego.db is.
    if (named != QLatin1String("juego.db"))
        QVERIFY(::symlink("juego.db", QFile::encodeName(dir.filePath(named)).constData()) == 0);
    QStringList chain = link.isEmpty() ? QStringList() : link.split(QLatin1Char(':'));
    QString from = target;
    // Each turn makes from a link to the next name and moves on to that name. For b.csv with
    // "copia.csv:juego.db" it links b.csv to copia.csv, then copia.csv to juego.db. The first link
    // points at nothing until the second is made, which symbolic links allow.
    for (const QString &to : chain) {
        const QByteArray source = QFile::encodeName(dir.filePath(from));
        // Both calls take the existing name first and the new one second. The hard link needs the
        // full path, because a relative one would be looked up in the test's working folder; the
        // symbolic link keeps the bare name, which is resolved beside the link.
        QVERIFY(hard
                ? ::link(QFile::encodeName(dir.filePath(to)).constData(), source.constData()) == 0
                : ::symlink(QFile::encodeName(to).constData(), source.constData()) == 0);
        from = to;
    }
    const QByteArray before = contentOf(db);
    const Run run = program({ QStringLiteral("-d"), dir.filePath(named), QStringLiteral("export"),
                                dir.filePath(target) },
        dir.path());
    qInfo(
        "export to %s: exit %d: %s", qPrintable(target), run.status, run.err.trimmed().constData());
    QCOMPARE(run.status, 1);
    QVERIFY2(run.err.contains("No se ha exportado nada"), run.err.constData());
    QCOMPARE(contentOf(db), before);
    // A stray file of this name matters even when the database is intact: SQLite looks there for a
    // journal to roll back at the next opening.
    QVERIFY(!QFile::exists(db + QStringLiteral("-journal")));
    // The database still opens with everything in it.
    const Run after
        = program({ QStringLiteral("-d"), db, QStringLiteral("export"), dir.filePath("bien.csv") },
            dir.path());
    QVERIFY2(after.status == 0, after.err.constData());
    QCOMPARE(lineCount(contentOf(dir.filePath("bien.csv"))), 1 + 1 + 20);
    // Static because the slot is called anew for each row. The report appears when the ninth row
    // passes, so the 9 and the text have to change with the number of rows; a run of a single row
    // prints no report.
    static int trials = 0;
    if (++trials == 9)
        qInfo("export given its own database, directly and through links: trials 9, survived 9, "
              "lost 0");
}

// Exports to standard output, keeps those bytes as a backup, imports them into a database that
// does not exist yet and exports that one too. Equal outputs show that nothing was lost, added or
// reordered on the way.
void tst_Edges::exportToStandardOutputRestores()
{
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("juego.db"));
    QVERIFY(makeDatabase(db, 300));
    const Run run = program(
        { QStringLiteral("-d"), db, QStringLiteral("export"), QStringLiteral("/dev/stdout") },
        dir.path());
    QVERIFY2(run.status == 0, run.err.constData());
    // The notice has to go to standard error: on standard output it would become part of the
    // backup and be read as data on import.
    QVERIFY2(run.err.contains("Catálogo exportado a /dev/stdout."), run.err.constData());
    QVERIFY(!run.out.contains("Catálogo exportado"));
    const QString backup = dir.filePath(QStringLiteral("copia.csv"));
    QVERIFY(writeFile(backup, run.out));
    const QString restored = dir.filePath(QStringLiteral("nueva.db"));
    const Run import
        = program({ QStringLiteral("-d"), restored, QStringLiteral("import"), backup }, dir.path());
    QVERIFY2(import.status == 0, import.err.constData());
    // One topic and 300 questions is what went in, so the count would differ if the import dropped
    // rows.
    QVERIFY2(import.out.contains("1 tema, 300 preguntas"), import.out.constData());
    const Run again = program(
        { QStringLiteral("-d"), restored, QStringLiteral("export"), QStringLiteral("/dev/stdout") },
        dir.path());
    // This also fails if the new database had been filled with the starter catalogue before the
    // import, since its questions would show in the second export.
    QCOMPARE(again.out, run.out);
    qInfo("export to standard output restored into a new database: trials 1, survived 1, lost 0");
}

// The same round trip in GIFT, with the command names and options in Spanish. It differs from the
// CSV one in that the topic has to be there before the questions are imported.
void tst_Edges::giftExportComesBackThroughTheSpanishCommands()
{
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("juego.db"));
    QVERIFY(makeDatabase(db, 300));
    // Kept in one list so that the first and last exports get the same arguments and can be
    // compared byte for byte.
    const QStringList gift { QStringLiteral("exportar"), QStringLiteral("/dev/stdout"),
        QStringLiteral("--formato"), QStringLiteral("gift") };
    const Run exported = program(QStringList { QStringLiteral("-d"), db } + gift, dir.path());
    QVERIFY2(exported.status == 0, exported.err.constData());
    // In GIFT "=" marks the right answer. One per question, at the start of an indented line,
    // gives 300.
    QCOMPARE(exported.out.count("\t="), 300);
    const QString bank = dir.filePath(QStringLiteral("banco.gift"));
    QVERIFY(writeFile(bank, exported.out));
    // A new database with the same topic takes the same questions back, topic and group.
    const QString restored = dir.filePath(QStringLiteral("nueva.db"));
    // The topic is imported from a file of its own first. The import of the bank then reports 0
    // topics and 300 questions: it attaches the questions to T1 without creating it.
    const QString topics = dir.filePath(QStringLiteral("temas.csv"));
    QVERIFY(writeFile(topics, "ID,Nombre\nT1,Tema uno\n"));
    QCOMPARE(
        program({ QStringLiteral("-d"), restored, QStringLiteral("importar"), topics }, dir.path())
            .status,
        0);
    const Run imported
        = program({ QStringLiteral("-d"), restored, QStringLiteral("importar"), bank }, dir.path());
    QVERIFY2(imported.status == 0, imported.err.constData());
    QVERIFY2(imported.out.contains("0 temas, 300 preguntas"), imported.out.constData());
    QCOMPARE(program(QStringList { QStringLiteral("-d"), restored } + gift, dir.path()).out,
        exported.out);
    // A spreadsheet's CSV is a CSV.
    const Run wrong = program(
        { QStringLiteral("-d"), db, QStringLiteral("exportar"), dir.filePath(QStringLiteral("x")),
            QStringLiteral("--para-hoja"), QStringLiteral("--formato"), QStringLiteral("moodle") },
        dir.path());
    // 2 tells options that do not go together from work that was tried and failed, which ends with
    // 1 in the other tests.
    QCOMPARE(wrong.status, 2);
    QVERIFY2(wrong.err.contains("--para-hoja es para el formato CSV"), wrong.err.constData());
}

// Gives no -d, so the program works on its default database under the temporary home. The sheet
// names the topic LEN, which is not there, so the first command a user gives fails; the following
// start must still count as the first.
void tst_Edges::failedFirstImportLeavesTheFirstStart()
{
    QTemporaryDir home;
    const QString sheet = home.filePath(QStringLiteral("hoja.csv"));
    QVERIFY(writeFile(sheet,
        "Pregunta,RespuestaValida,Respuesta1,Respuesta2,Respuesta3,Tema,Grupo\r\n"
        "¿Cuánto es 2+2?,4,3,4,5,LEN,Grupo 1\r\n"));
    const QString file = home.filePath(QStringLiteral("data/Norvalex/Sabelot/sabelot.db"));
    const Run run = program({ QStringLiteral("import"), sheet }, home.path());
    qInfo("first import: exit %d: %s", run.status, run.err.constData());
    QCOMPARE(run.status, 1);
    QVERIFY2(run.err.contains("el tema «LEN» no existe"), run.err.constData());
    QVERIFY2(run.err.contains("importa primero el archivo de temas"), run.err.constData());
    QVERIFY2(!QFile::exists(file), qPrintable(file));
    // Lists whatever is in the folder, so a journal or log left without its database is noticed as
    // well. A folder that was never made gives an empty list too, and passes.
    QCOMPARE(QDir(QFileInfo(file).absolutePath()).entryList(QDir::Files), QStringList());

    // The next start makes the starter catalogue, as a first start does.
    const Run start
        = program({ QStringLiteral("export"), home.filePath("inicial.csv") }, home.path());
    QVERIFY2(start.status == 0, start.err.constData());
    // A lower bound and not the exact number of lines, so the starter catalogue can change without
    // breaking the test.
    QVERIFY(lineCount(contentOf(home.filePath("inicial.csv"))) > 50);
    {
        // The connection and the query live in a block of their own because Qt requires both to be
        // gone before removeDatabase; otherwise it warns that the connection is still in use. The
        // other tests that open a raw connection do the same.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "after");
        db.setDatabaseName(file);
        QVERIFY(db.open());
        QSqlQuery query(db);
        QVERIFY(query.exec(QStringLiteral("select count(*) from jugador")) && query.next());
        // The export shows topics and questions but not players, so these are looked up in the
        // file itself.
        QVERIFY(query.value(0).toInt() > 0);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("after"));
    qInfo("failed first import, then a first start: starter catalogue made: trials 1, survived 1, "
          "lost 0");
}

// Each row builds tables with our names and one difference or more, and names the column the
// refusal has to mention. The last three rows keep the three basic tables acceptable, so the
// refusal must come from the one detail changed.
void tst_Edges::foreignTablesWithOurNames_data()
{
    QTest::addColumn<QStringList>("tables"); // the other program's statements
    QTest::addColumn<QString>("named"); // a column the refusal names
    QTest::newRow("other columns altogether")
        << QStringList { "create table Jugador (nombre text, equipo text)",
               "create table Pregunta (texto text)", "create table Tema (codigo integer)" }
        << "Jugador.Activo";
    // Every column name is right; Activo is text here and boolean in the rows that get past it.
    QTest::newRow("our names, another kind")
        << QStringList { "create table Jugador (Id integer primary key, Jugador text, Activo "
                         "text, Puntuacion integer)",
               "create table Pregunta (Pregunta text, RespuestaValida text, Respuesta1 text, "
               "Respuesta2 text, Respuesta3 text, Tema text, Grupo text)",
               "create table Tema (ID text, Nombre text, Nota text)" }
        << "Jugador.Activo";
    // Jugada is not needed for the tables to be ours, but when it is there it must have our
    // columns. This one has neither Partida nor the rest.
    QTest::newRow("ours but for a table of answers of its own")
        << QStringList { "create table Jugador (Id integer primary key, Jugador text, Activo "
                         "boolean, Puntuacion integer)",
               "create table Pregunta (Pregunta text, RespuestaValida text, Respuesta1 text, "
               "Respuesta2 text, Respuesta3 text, Tema text, Grupo text)",
               "create table Tema (ID text, Nombre text, Nota text)",
               "create table Jugada (quien text, cuando text)" }
        << "Jugada.Partida";
    // A Pregunta without Clave is accepted, as the rows of older tables show. One whose Clave is
    // text is not.
    QTest::newRow("ours but for a question key of another kind")
        << QStringList { "create table Jugador (Id integer primary key, Jugador text, Activo "
                         "boolean, Puntuacion integer)",
               "create table Pregunta (Clave text, Pregunta text, RespuestaValida text, "
               "Respuesta1 text, Respuesta2 text, Respuesta3 text, Tema text, Grupo text)",
               "create table Tema (ID text, Nombre text, Nota text)" }
        << "Pregunta.Clave";
    // Jugada has the expected names down to the last column, Acierto, whose text type is the
    // difference.
    QTest::newRow("ours but for answers whose verdict is of another kind")
        << QStringList { "create table Jugador (Id integer primary key, Jugador text, Activo "
                         "boolean, Puntuacion integer)",
               "create table Pregunta (Pregunta text, RespuestaValida text, Respuesta1 text, "
               "Respuesta2 text, Respuesta3 text, Tema text, Grupo text)",
               "create table Tema (ID text, Nombre text, Nota text)",
               "create table Jugada (Partida bigint, Secuencia integer, Jugador integer, Puntos "
               "integer, Hora text, Deshace integer, Pregunta bigint, Opcion varchar(1), "
               "Acierto text)" }
        << "Jugada.Acierto";
}

// The counterpart of the foreign tables: layouts that lack later columns or tables and still have
// to be taken as ours. Tightening the column check is likely to break one of the two tests.
void tst_Edges::olderTablesOfOursAreOurs_data()
{
    QTest::addColumn<QStringList>("tables");
    const QStringList three { "create table Jugador (Id integer primary key autoincrement, "
                              "Jugador varchar(200), Activo boolean not null, Puntuacion integer "
                              "default 0)",
        "create table Pregunta (Pregunta text, RespuestaValida text, Respuesta1 text, Respuesta2 "
        "text, Respuesta3 text, Tema varchar(20), Grupo varchar(20))",
        "create table Tema (ID varchar(20) not null primary key, Nombre varchar(200), Nota "
        "varchar(200))" };
    QTest::newRow("the three tables alone") << three;
    // This Jugada stops at Deshace, without Pregunta, Opcion and Acierto. Missing columns are
    // allowed here, while an Acierto of another type is refused in the foreign rows.
    QTest::newRow("with the stored answers, before the log") << three
            + QStringList { "create table Jugada (Partida bigint not null, Secuencia integer "
                            "not null, Jugador integer not null, Puntos integer not null, "
                            "Hora text not null default current_timestamp, Deshace "
                            "integer, primary key (Partida, Secuencia)) without rowid" };
}

void tst_Edges::olderTablesOfOursAreOurs()
{
    QFETCH(QStringList, tables);
    QTemporaryDir dir;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "older");
        db.setDatabaseName(dir.filePath(QStringLiteral("antigua.db")));
        QVERIFY(db.open());
        QSqlQuery query(db);
        for (const QString &statement : std::as_const(tables))
            QVERIFY2(query.exec(statement), qPrintable(statement));
        // The list holds the columns found not to be ours, so empty means the file is accepted.
        QCOMPARE(store::schema::columnasAjenas(db), QStringList());
        // Neither layout counts as having the log, not even the one with a Jugada table, because
        // the check asks for more than the table's name.
        QVERIFY(!store::schema::registraJugadas(db));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("older"));
}

// Writes the tables over a raw connection, then opens the file as the program would. The refusal
// has to name the column and must leave no trace in the file or its folder.
void tst_Edges::foreignTablesWithOurNames()
{
    QFETCH(QStringList, tables);
    QFETCH(QString, named);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("otro.db"));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "other");
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery query(db);
        for (const QString &statement : std::as_const(tables))
            QVERIFY2(query.exec(statement), qPrintable(statement));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("other"));
    // Read after the raw connection has been removed, so the bytes are those of a closed file and
    // a later difference comes from open().
    const QByteArray before = contentOf(path);
    store::ConnectionSettings settings;
    settings.database = path;
    store::ConexionBD connection(settings);
    const QString error = errorOf([&] { connection.open(); });
    qInfo("%s", qUtf8Printable(error));
    QVERIFY2(error.contains(QStringLiteral("no sus columnas")) && error.contains(named),
        qPrintable(error));
    QCOMPARE(contentOf(path), before);
    // A -wal, -shm or -journal file beside the database would show here, even with the database
    // itself unchanged.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList { "otro.db" });
    static int trials = 0;
    // Five rows, five trials: a row added to the table needs this number and the text changed.
    if (++trials == 5)
        qInfo("another program's SQLite file with our table names: refused, byte-identical: "
              "trials 5, survived 5, lost 0");
}

void tst_Edges::engineTextComesAfterTheExplanation_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("lead");
    QTest::newRow("import") << "import"
                            << "No se ha importado nada";
    QTest::newRow("export") << "export"
                            << "No se ha exportado nada";
}

// Provokes an error the program does not foresee, by dropping a table from a good file, and checks
// the order of the message: first what it means for the user, last the engine's own words in
// brackets.
void tst_Edges::engineTextComesAfterTheExplanation()
{
    QFETCH(QString, command);
    QFETCH(QString, lead);
    // A file of ours that has lost its table of topics.
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("juego.db"));
    QVERIFY(makeDatabase(db, 3));
    {
        QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "drop");
        raw.setDatabaseName(db);
        QVERIFY(raw.open());
        QSqlQuery query(raw);
        QVERIFY(query.exec(QStringLiteral("drop table tema")));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("drop"));
    const QString csv = dir.filePath(QStringLiteral("temas.csv"));
    // Holds one topic, so the import has to reach the missing table instead of ending with nothing
    // to do.
    QVERIFY(writeFile(csv, "ID,Nombre,Nota\r\nGEO,Geografía,\r\n"));
    // The last argument is read by import and written by export, so each command gets a path that
    // suits it.
    const Run run = program({ QStringLiteral("-d"), db, command,
                                command == QLatin1String("import") ? csv : dir.filePath("x.csv") },
        dir.path());
    const QString error = QString::fromUtf8(run.err).trimmed();
    qInfo("%s: %s", qPrintable(command), qUtf8Printable(error));
    QCOMPARE(run.status, 1);
    QVERIFY2(error.startsWith(lead), qPrintable(error));
    // SQLite repeats the table's name as the statement spells it. The lower-case "tema" therefore
    // depends on how the program writes its SQL.
    QVERIFY2(error.endsWith(QLatin1String("(no such table: tema)")), qPrintable(error));
}

// Qt warns from QString::arg when a text has no placeholder left to fill, which is what happens
// when a finished message is formatted again. failOnWarning turns that warning into a failure; the
// opposite slip, a placeholder never filled, is caught by looking for "%".
void tst_Edges::explanationsAreFormattedOnce()
{
    // Every message of a kind the program explains, with nothing warned on the way.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("QString::arg")));
    store::ConnectionSettings settings;
    // The connection is never opened, so the file need not exist. The path is there to be found in
    // the messages, and has no "%" of its own that would upset the check.
    settings.database = QStringLiteral("/tmp/juego.db");
    store::ConexionBD connection(settings, QStringLiteral("explain"));
    // Written out by hand: a new kind of failure with an explanation is not tested until it is
    // added here.
    for (const store::Fallo fallo : { store::Fallo::DiscoLleno, store::Fallo::SoloLectura,
             store::Fallo::Ocupada, store::Fallo::Bloqueo, store::Fallo::ErrorDeDisco,
             store::Fallo::Danada, store::Fallo::NoEsBaseDeDatos, store::Fallo::SinRespuesta }) {
        const QString text
            = connection.explain(store::DatabaseError(QStringLiteral("engine"), fallo)).message();
        QVERIFY2(!text.contains(QLatin1Char('%')), qPrintable(text));
        QVERIFY2(text.contains(QLatin1String("/tmp/juego.db")), qPrintable(text));
    }
    QVERIFY(connection.readOnlyError().message().contains(QStringLiteral("solo lectura")));
}

void tst_Edges::settingsFilesThatCannotBeRead_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("own"); // the user's own settings file, or one named with -s
    QTest::addColumn<QString>("expected");
    // Four kinds of file in two places make eight rows. A file the user names and one the program
    // finds by itself have to be refused alike.
    for (const bool own : { false, true }) {
        const char *where = own ? "the user's own: " : "named: ";
        QTest::addRow("%sa pipe", where) << "fifo" << own << "no es un archivo normal";
        QTest::addRow("%sUTF-16", where) << "utf16" << own << "está en UTF-16";
        QTest::addRow("%sa value over 64 KiB", where) << "long" << own << "más de 64 KiB";
        QTest::addRow("%sa 200 MB value", where) << "huge" << own << "ningún ajuste pasa de 64 KiB";
    }
}

// Makes a settings file that cannot be used and tries an export with it. The program must stop
// with the reason and the file's path, and not carry on with default settings.
void tst_Edges::settingsFilesThatCannotBeRead()
{
    QFETCH(QString, kind);
    QFETCH(bool, own);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    const QString path = own ? dir.filePath(QStringLiteral("config/Norvalex/Sabelot.conf"))
                             : dir.filePath(QStringLiteral("ajustes.ini"));
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    const QByteArray lines
        = "[Database]\nDatabase=" + QFile::encodeName(dir.filePath("j.db")) + "\n";
    if (kind == QLatin1String("fifo")) {
        // Nothing ever writes to this pipe, so a program that simply opened it to read would wait
        // for ever. It would be killed after a minute and give -1 instead of 1.
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    } else if (kind == QLatin1String("utf16")) {
        // The two bytes are the mark of little-endian UTF-16. The text after them is in the
        // machine's own order, so the two agree on little-endian machines. Each unit takes two
        // bytes, hence size() * 2.
        QByteArray utf16("\xFF\xFE");
        const QString text = QString::fromUtf8(lines);
        utf16.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
        QVERIFY(writeFile(path, utf16));
    } else {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[Database]\nUser=");
        // 71,680 bytes, just over the limit of 65,536, or 200,000,000. The second is expected to
        // get a different message from the first.
        const qint64 size = kind == QLatin1String("long") ? 70 * 1024 : 200 * 1000 * 1000;
        const QByteArray block(1 << 20, 'x');
        // Writes in blocks of 1 MiB so as not to hold the whole value in memory; min() cuts the
        // last one. The long value takes one write of 71,680 bytes, the huge one 190 full blocks
        // and a last one of 770,560.
        for (qint64 done = 0; done < size; done += block.size())
            QVERIFY(file.write(block.constData(), std::min<qint64>(block.size(), size - done)) > 0);
        file.write("\n");
    }
    QStringList arguments;
    // Without -s the program has to find the file in its configuration folder, which the
    // environment set by program() places under dir.
    if (!own)
        arguments << QStringLiteral("-s") << path;
    arguments << QStringLiteral("export") << dir.filePath(QStringLiteral("x.csv"));
    const Run run = program(arguments, dir.path());
    const QString error = QString::fromUtf8(run.err).trimmed();
    qInfo("%s", qUtf8Printable(error));
    QCOMPARE(run.status, 1);
    QVERIFY2(error.contains(expected) && error.contains(path), qPrintable(error));
    // An export made here would mean that the settings were skipped and some other database was
    // used.
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("x.csv"))));
}

void tst_Edges::fieldOverOneMebibyteIsRefused()
{
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("juego.db"));
    QVERIFY(makeDatabase(db, 3));
    const QString csv = dir.filePath(QStringLiteral("preguntas.csv"));
    {
        QFile file(csv);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("Pregunta,RespuestaValida,Respuesta1,Respuesta2,Respuesta3,Tema,Grupo\r\n"
                   "¿Uno?,sí,sí,no,quizá,T1,Grupo 1\r\n"
                   "¿Dos?,sí,sí,no,quizá,T1,Grupo 1\r\n\"");
        // 64 MiB in one quoted field that runs on across lines, as a quote never closed does.
        const QByteArray block = QByteArray(1023, 'x') + '\n';
        // 65,536 blocks of 1024 bytes, each ending in a line break inside the quotes. The limit of
        // 1 MiB is passed after 1024 of them.
        for (int i = 0; i < 64 * 1024; ++i)
            file.write(block);
        file.write("\",sí,sí,no,quizá,T1,Grupo 1\r\n");
    }
    const Run run
        = program({ QStringLiteral("-d"), db, QStringLiteral("import"), csv }, dir.path());
    const QString error = QString::fromUtf8(run.err);
    qInfo("%s", qUtf8Printable(error.trimmed()));
    QCOMPARE(run.status, 1);
    // The line reported is the one where the field begins, 4, and not the one about a thousand
    // lines further on where it grew too long. That is where the user has to look for the open
    // quote.
    QVERIFY2(error.contains(QStringLiteral("«%1», línea 4: un campo pasa de 1 MiB").arg(csv)),
        qPrintable(error));
}

// A password file that other users can read is refused, with a command to mend it if the file is
// the user's. Through a link, the advice has to name the real file.
void tst_Edges::chmodAdviceNamesTheFileLinkedTo()
{
    QTemporaryDir dir;
    // The space in the name makes the quotes in the advised command matter: without them the shell
    // would see two names.
    const QString target = dir.filePath(QStringLiteral("clave real"));
    QVERIFY(writeFile(target, "secreto\n"));
    // Set explicitly because the mode of a new file depends on the umask, and under a strict one
    // the others could not read it.
    QVERIFY(::chmod(QFile::encodeName(target).constData(), 0644) == 0);
    const QString link = dir.filePath(QStringLiteral("clave"));
    QVERIFY(
        ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) == 0);
    // A link of the user's own to a file of the system's.
    const QString system = dir.filePath(QStringLiteral("sistema"));
    QVERIFY(::symlink("/etc/passwd", QFile::encodeName(system).constData()) == 0);
    // Leaves the file as the source of the password this test sets. The variable stays cleared for
    // the rest of the process, and so for programs started later.
    qunsetenv("SABELOT_PASSWORD");
    for (const QString &path : { link, system }) {
        store::ConnectionSettings settings;
        settings.driver = QStringLiteral("QPSQL");
        settings.host = QStringLiteral("127.0.0.1");
        // No PostgreSQL server has to be running: the error wanted is about the file's
        // permissions, so that check has to come before any failure to connect.
        settings.port = 1;
        settings.passwordFile = path;
        store::ConexionBD connection(settings, QStringLiteral("password"));
        const QString error = errorOf([&] { connection.open(); });
        qInfo("%s", qUtf8Printable(error));
        QVERIFY2(error.contains(QLatin1String("pueden leerlo otros usuarios")), qPrintable(error));
        // For the user's link the command must carry target, not the link's name. For the link to
        // /etc/passwd no command is offered, as an ordinary user cannot change that file and
        // should not be told to.
        if (path == link)
            QVERIFY2(
                error.contains(QStringLiteral("chmod 600 '%1'").arg(target)), qPrintable(error));
        else
            QVERIFY2(!error.contains(QLatin1String("chmod")), qPrintable(error));
    }
}

// Linux allows a line break in a file name. Printed as it is, this one would split the report and
// leave a line that reads like a message about another file.
void tst_Edges::fileNameCannotForgeProblemLines()
{
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("juego.db"));
    QVERIFY(makeDatabase(db, 3));
    const QString csv = dir.filePath(QStringLiteral("a.csv, línea 9: todo bien\nb.csv"));
    QVERIFY(writeFile(csv,
        "Pregunta,RespuestaValida,Respuesta1,Respuesta2,Respuesta3,Tema,Grupo\r\n"
        "¿Uno?,sí,sí,no,quizá,NADA,Grupo 1\r\n"));
    const Run run
        = program({ QStringLiteral("-d"), db, QStringLiteral("import"), csv }, dir.path());
    const QStringList lines
        = QString::fromUtf8(run.err).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    qInfo("%s", qUtf8Printable(lines.join(QLatin1Char('|'))));
    QCOMPARE(run.status, 1);
    // One line to introduce the problems and one for the single problem. A line break printed raw
    // from the name would make more.
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[1],
        QStringLiteral("  «%1», línea 2: el tema «NADA» no existe")
            .arg(dir.filePath(QStringLiteral("a.csv, línea 9: todo bien↵b.csv"))));
}

// Supplies a main() with a QCoreApplication, so the tests need no display. The include after it
// brings in the code moc generates, which a class with Q_OBJECT declared in a .cpp file needs in
// order to link.
QTEST_GUILESS_MAIN(tst_Edges)
#include "tst_Edges.moc"
