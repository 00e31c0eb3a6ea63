// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// The SQLite file on a real small disk: full (a tmpfs with a few kilobytes left, so that writes
// fail with ENOSPC at the commit), and mounted read-only. Every failure is shown, the display
// and the file agree after each step, the file stays sound, and a backup that cannot be written
// leaves the earlier one whole. Runs through disk-faults.sh, which makes the small disk a tmpfs
// where the machine lets it mount one, or a folder limited by a preloaded library elsewhere.
#include "game/TPartida.h"
#include "store/connection/Sql.h"
#include "store/connection/StoreError.h"
#include "store/files/Ordenes.h"
#include "store/operations/Database.h"
#include "support/EarlierVersions.h"
#include "support/SmallDisk.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <sys/stat.h>
#include <unistd.h>

using testsupport::errorOf;
using testsupport::SmallDisk;

namespace {

// makeDatabase puts every question in this group and the games played on its files start with it,
// so each question is one they can ask.
const QString Group = QStringLiteral("Grupo 3");
const QString DiskFull = QStringLiteral("No queda espacio en el disco");

// Only the path is set; everything else keeps the defaults of ConnectionSettings.
store::ConnectionSettings sqliteAt(const QString &path)
{
    store::ConnectionSettings settings;
    settings.database = path;
    return settings;
}

// A database made by the program itself, with player Ana and questions whose right answer is A.
qint64 makeDatabase(const QString &path, int questions)
{
    // Opening makes the file with its tables and first contents. The deletes then leave what the
    // tests count on: exactly the given number of questions, and Ana alone with 0 points. Returns
    // Ana's row id.
    store::ConexionBD setup(sqliteAt(path), QStringLiteral("setup"));
    setup.open();
    QSqlDatabase db = setup.database();
    store::sql::run(db, QStringLiteral("delete from pregunta"));
    for (int i = 0; i < questions; ++i)
        store::sql::write(db,
            QStringLiteral("insert into pregunta (Pregunta, RespuestaValida, Respuesta1, "
                           "Respuesta2, Respuesta3, Tema, Grupo) values (?, ?, ?, ?, ?, ?, ?)"),
            { QStringLiteral("Pregunta número %1, con algo de texto para ocupar sitio").arg(i),
                QStringLiteral("sí"), QStringLiteral("sí"), QStringLiteral("no"),
                QStringLiteral("quizá"), QStringLiteral("T1"), Group });
    const QList<QVariantList> id = store::sql::write(db,
        QStringLiteral("insert into jugador (Jugador, Activo, Puntuacion) values (?, ?, 0) "
                       "returning Id"),
        { QStringLiteral("Ana"), true });
    // Runs after the insert, since it needs Ana's id to know which row to keep.
    store::sql::run(db, QStringLiteral("delete from jugador where Id <> ?"), { id[0][0] });
    return id.at(0).at(0).toLongLong();
}

// A connection of its own, as another program reading the file would make.
class Reader final {
public:
    // The name is a fresh UUID because Qt replaces an existing connection when another is added
    // under the same name.
    explicit Reader(const QString &path)
        : m_name(QUuid::createUuid().toString())
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
        if (!db.open())
            qFatal("the reader cannot open the file");
    }
    // The class keeps the name and not a QSqlDatabase: a handle still alive here would make
    // removeDatabase complain.
    ~Reader() { QSqlDatabase::removeDatabase(m_name); }
    // Gives an invalid QVariant when there is no row. The query ends with the call, so the reader
    // keeps no read open in the file between checks, and each call sees what has been committed by
    // then.
    QVariant scalar(const QString &text, const QVariantList &values = {}) const
    {
        QSqlQuery query = store::sql::run(QSqlDatabase::database(m_name), text, values);
        return query.next() ? query.value(0) : QVariant();
    }
    [[nodiscard]] bool sound() const
    {
        // SQLite answers with the single row "ok" for a sound file and with descriptions of the
        // problems otherwise, so the first value decides.
        return scalar(QStringLiteral("pragma integrity_check")).toString() == QLatin1String("ok");
    }
    void close() { QSqlDatabase::database(m_name).close(); }

private:
    QString m_name;
};

// A file that cannot be read gives the same empty bytes as an empty one, so the two full-disk
// backup tests check the size of the earlier backup before they compare with it.
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// trials equals survived plus lost, as count() adds to exactly one of the two each time.
struct Tally {
    int trials = 0;
    int survived = 0;
    int lost = 0;
    void count(bool agrees)
    {
        ++trials;
        ++(agrees ? survived : lost);
    }
};

} // namespace

// Qt Test runs the slots in this order and calls a test once for each row of the _data function
// that bears its name. Each test that needs a small disk makes its own, so how full one leaves it
// does not matter to the next.
class tst_DiskFaults : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void gameOnFullDisk_data();
    void gameOnFullDisk();
    void postOnFullDisk_data();
    void postOnFullDisk();
    void firstStartOnFullDisk_data();
    void firstStartOnFullDisk();
    void exportOnFullDiskKeepsTheEarlierFile();
    void readOnlyFileSystemOpensForPlay();
    void readOnlyFileSystemWithUnsavedChangesIsRefused();
    void upgradeOnFullDiskLeavesTheFileAsItWas();
    void copiaOnFullDiskKeepsTheEarlierFile();
    void copiaToAFolderThatCannotBeWritten();
};

void tst_DiskFaults::initTestCase() { qInfo("full disk method: %s", SmallDisk::methodName()); }

void tst_DiskFaults::gameOnFullDisk_data()
{
    // Both rows must bring at least one refusal within twelve answers, as gameOnFullDisk checks;
    // with much more room every answer could be stored and that check would fail.
    QTest::addColumn<int>("freeKiB");
    QTest::newRow("4 KiB left") << 4;
    QTest::newRow("40 KiB left") << 40;
}

// Gives twelve right answers with almost no room and compares, after each, the game's view with
// what a separate connection reads. A refused answer must leave the whole view as it was; an
// accepted one must show in both places.
void tst_DiskFaults::gameOnFullDisk()
{
    QFETCH(int, freeKiB);
    SmallDisk disk;
    const QString path = disk.filePath(QStringLiteral("sabelot.db"));
    const qint64 ana = makeDatabase(path, 40);
    store::ConexionBD connection(sqliteAt(path), QStringLiteral("game"));
    connection.open();
    TPartida partida(connection);
    partida.Empezar(Group);
    Reader reader(path);
    // Filled last: the file, the game and the reader are already open, so what runs short is the
    // storing of an answer.
    disk.fill(qint64 { freeKiB } * 1024);

    Tally tally;
    int failures = 0;
    for (int answer = 0; answer < 12; ++answer) {
        const VistaPartida before = partida.vista();
        const QString error = errorOf([&] { partida.Responder(Opcion::A); });
        if (!error.isEmpty()) {
            ++failures;
            QVERIFY2(error.contains(DiskFull) && error.contains(path), qPrintable(error));
            QCOMPARE(partida.vista(), before); // nothing moved
        } else {
            QCOMPARE(partida.vista().Veredicto, TPartida::textoCorrecta());
        }
        // Read as text, the way the view holds its score, so the two can be compared as they are.
        const QString stored
            = reader.scalar(QStringLiteral("select Puntuacion from jugador where Id = ?"), { ana })
                  .toString();
        tally.count(stored == partida.vista().LPuntuacion && reader.sound());
        QCOMPARE(partida.vista().LPuntuacion, stored);
        QVERIFY(reader.sound());
    }
    QVERIFY2(failures > 0, "the disk was never full: the test proves nothing");
    qInfo("full disk, game (%d KiB left): trials %d, survived %d, lost %d (%d answers refused)",
        freeKiB, tally.trials, tally.survived, tally.lost, failures);

    // Room again: the next answer is stored, and counted once.
    disk.emptyFiller();
    // A right answer is worth 10 points, so a display of 20 must become 30; 40 would mean that an
    // answer refused earlier had been counted after all.
    const QString shownBefore = partida.vista().LPuntuacion;
    partida.Responder(Opcion::A);
    QCOMPARE(partida.vista().LPuntuacion, QString::number(shownBefore.toInt() + 10));
    QCOMPARE(reader.scalar(QStringLiteral("select Puntuacion from jugador where Id = ?"), { ana })
                 .toString(),
        partida.vista().LPuntuacion);
    // One stored row for each 10 points: a score of 30 asks for three rows, and a refused answer
    // left in the log would make a fourth.
    QCOMPARE(reader.scalar(QStringLiteral("select count(*) from jugada")).toInt(),
        partida.vista().LPuntuacion.toInt() / 10);
}

void tst_DiskFaults::postOnFullDisk_data()
{
    // The name goes into the SQL text and also picks the Table object, where anything other than
    // "Pregunta" is taken as the players.
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("inserting");
    QTest::newRow("questions, edited") << "Pregunta"
                                       << "Pregunta" << false;
    QTest::newRow("players, edited") << "Jugador"
                                     << "Jugador" << false;
    QTest::newRow("players, new rows") << "Jugador"
                                       << "Jugador" << true;
}

// Posts five long texts with 8 KiB left and checks each against counts read by a separate
// connection, taken before and after. A refused post must leave nothing in the file, an accepted
// one must be there exactly once.
void tst_DiskFaults::postOnFullDisk()
{
    QFETCH(QString, table);
    QFETCH(QString, field);
    QFETCH(bool, inserting);
    SmallDisk disk;
    const QString path = disk.filePath(QStringLiteral("sabelot.db"));
    makeDatabase(path, 5);
    store::Database db(sqliteAt(path));
    db.open();
    store::Table &rows = table == QLatin1String("Pregunta") ? db.TPreguntas : db.TJugadores;
    Reader reader(path);
    disk.fill(qint64 { 8 } * 1024);

    Tally tally;
    int failures = 0;
    // Makes each row take up room, so that the disk runs out within the five posts.
    const QString longText = QString(150, QLatin1Char('n'));
    for (int i = 0; i < 5; ++i) {
        // The number makes each round's text unique, so withText counts this post alone.
        const QString text = QStringLiteral("Texto nuevo %1 ").arg(i) + longText;
        const int countBefore
            = reader.scalar(QStringLiteral("select count(*) from %1").arg(table)).toInt();
        if (inserting) {
            rows.Append();
            rows.setBoolean(QStringLiteral("Activo"), true);
        } else {
            rows.moveTo(i);
            rows.Edit();
        }
        rows.setText(field, text);
        const QString error = errorOf([&] { rows.Post(); });
        const int countAfter
            = reader.scalar(QStringLiteral("select count(*) from %1").arg(table)).toInt();
        const int withText
            = reader
                  .scalar(QStringLiteral("select count(*) from %1 where %2 = ?").arg(table, field),
                      { text })
                  .toInt();
        bool agrees = reader.sound();
        if (!error.isEmpty()) {
            ++failures;
            QVERIFY2(error.contains(DiskFull), qPrintable(error));
            // The row stays as the user left it, and the file has nothing of it.
            QCOMPARE(
                rows.state(), inserting ? store::DataSetState::Insert : store::DataSetState::Edit);
            QCOMPARE(rows.asText(field), text);
            // Both counts are needed: withText finds a row with the new text, and the total finds
            // a row that came or went without it.
            agrees = agrees && withText == 0 && countAfter == countBefore;
            // Gives up the refused row, so that the next round does not start in the middle of
            // this edit.
            rows.Cancel();
        } else {
            QCOMPARE(rows.state(), store::DataSetState::Browse);
            QCOMPARE(rows.asText(field), text);
            // With 5 rows before, an insert must give 6 and an edit must still give 5.
            agrees = agrees && withText == 1 && countAfter == countBefore + (inserting ? 1 : 0);
        }
        tally.count(agrees);
        QVERIFY(agrees);
    }
    QVERIFY2(failures > 0, "the disk was never full: the test proves nothing");
    qInfo("full disk, posts to %s (%s): trials %d, survived %d, lost %d (%d refused)",
        qUtf8Printable(table), inserting ? "new rows" : "edits", tally.trials, tally.survived,
        tally.lost, failures);
}

void tst_DiskFaults::firstStartOnFullDisk_data()
{
    QTest::addColumn<int>("freeKiB");
    QTest::newRow("8 KiB left") << 8;
    QTest::newRow("64 KiB left") << 64;
    QTest::newRow("1 MiB left") << 1024;
}

// The rows do not say which outcome to expect, so either is accepted: open() makes the whole
// database, or it reports the full disk and leaves no file. Anything in between fails.
void tst_DiskFaults::firstStartOnFullDisk()
{
    QFETCH(int, freeKiB);
    SmallDisk disk;
    // Filled before the file exists, so that creating it is what runs short.
    disk.fill(qint64 { freeKiB } * 1024);
    // The test does not make the folder datos itself; that is left to open().
    const QString path = disk.filePath(QStringLiteral("datos/sabelot.db"));
    store::Database db(sqliteAt(path));
    const QString error = errorOf([&] { db.open(); });
    if (error.isEmpty()) {
        // Made whole: the catalogue is there and the file is sound.
        QVERIFY(db.TPreguntas.recordCount() >= 110);
        // The reader is made on this branch only, because opening a SQLite file that is not there
        // can create it, and the other branch checks that no file is left.
        Reader reader(path);
        QVERIFY(reader.sound());
        qInfo("full disk, first start (%d KiB left): made whole; trials 1, survived 1, lost 0",
            freeKiB);
        return;
    }
    // entryList() gives an empty list for a folder that does not exist, so the check below also
    // holds when datos was never made.
    QVERIFY2(error.contains(DiskFull), qPrintable(error));
    // Nothing half made is left for the next start to take as a database.
    QCOMPARE(QDir(disk.filePath(QStringLiteral("datos")))
                 .entryList(QDir::Files | QDir::Hidden | QDir::System),
        QStringList());
    qInfo("full disk, first start (%d KiB left): refused, nothing left; trials 1, survived 1, "
          "lost 0",
        freeKiB);
}

// The database is in an ordinary temporary folder and only the backup is on the small disk, so
// reading has the room it needs and writing the backup is what fails.
void tst_DiskFaults::exportOnFullDiskKeepsTheEarlierFile()
{
    QTemporaryDir home;
    const QString path = home.filePath(QStringLiteral("sabelot.db"));
    makeDatabase(path, 100);
    SmallDisk disk;
    const QString backup = disk.filePath(QStringLiteral("catalogo.csv"));
    const QStringList command { QStringLiteral("export"), backup };
    // An estado of 0 means the order was carried out; the failing runs below must give 1.
    QCOMPARE(store::ejecutarOrden(command, sqliteAt(path)).estado, 0);
    const QByteArray earlier = contentOf(backup);
    // The room given later is half this size, so a tiny or empty backup would make the rest of the
    // test meaningless.
    QVERIFY(earlier.size() > 8192);

    // A bigger catalogue, which no longer fits.
    {
        // In a block of its own, so that this connection is gone before the order opens the file.
        store::ConexionBD more(sqliteAt(path), QStringLiteral("more"));
        more.open();
        // Inserts every question again with " (bis)" added to its text, which turns 100 questions
        // into 200.
        store::sql::write(more.database(),
            QStringLiteral("insert into pregunta (Pregunta, RespuestaValida, Respuesta1, "
                           "Respuesta2, Respuesta3, Tema, Grupo) select Pregunta || ' (bis)', "
                           "RespuestaValida, Respuesta1, Respuesta2, Respuesta3, Tema, Grupo "
                           "from pregunta"));
    }
    // The earlier file keeps its own space. If it has 20000 bytes, 10000 are left for a new one
    // that needs more than 20000.
    disk.fill(earlier.size() / 2);
    QCOMPARE(store::ejecutarOrden(command, sqliteAt(path)).estado, 1);
    // Worked out before the checks, which return on a failure, so that the result is printed
    // either way.
    const bool whole = contentOf(backup) == earlier;
    QStringList left = QDir(disk.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    // The filler is what takes up the room on the small disk, not something the order left.
    left.removeAll(QStringLiteral(".filler"));
    qInfo("full disk, export over an earlier backup: trials 1, survived %d, lost %d", whole ? 1 : 0,
        whole ? 0 : 1);
    QVERIFY2(whole, "the earlier backup must survive");
    QCOMPARE(left, QStringList { QStringLiteral("catalogo.csv") }); // no temporary file left

    // A new file that does not fit is not left behind, cut short.
    const QString fresh = disk.filePath(QStringLiteral("nuevo.csv"));
    // The disk is as full as before, but here there is no earlier file under the name.
    QCOMPARE(store::ejecutarOrden({ QStringLiteral("export"), fresh }, sqliteAt(path)).estado, 1);
    QVERIFY(!QFile::exists(fresh));
}

// Three right answers show 30 points although nothing can be stored, while an edit of a player is
// refused with a message that names the file. Once the database is closed, the file must have the
// same bytes as before.
void tst_DiskFaults::readOnlyFileSystemOpensForPlay()
{
    SmallDisk disk;
    if (!disk.canMakeReadOnly())
        QSKIP("a read-only file system needs a mount, which this machine refuses");
    const QString path = disk.filePath(QStringLiteral("sabelot.db"));
    const qint64 ana = makeDatabase(path, 5);
    const QByteArray before = contentOf(path);
    disk.makeReadOnly();
    {
        store::Database db(sqliteAt(path));
        db.open();
        QVERIFY(db.connection.isReadOnly());
        QCOMPARE(db.TJugadores.asText(QStringLiteral("Jugador")), QStringLiteral("Ana"));
        TPartida partida(db.connection);
        partida.Empezar(Group);
        QCOMPARE(partida.aviso(), TPartida::textoSoloLectura());
        for (int i = 0; i < 3; ++i)
            QCOMPARE(errorOf([&] { partida.Responder(Opcion::A); }), QString());
        QCOMPARE(partida.vista().LPuntuacion, QStringLiteral("30"));
        QCOMPARE(partida.vista().LAcertadas, QStringLiteral("3"));

        // Editing may begin; the refusal comes at Post(), and the row stays in Edit until
        // Cancel().
        db.TJugadores.Edit();
        db.TJugadores.setText(QStringLiteral("Jugador"), QStringLiteral("Berta"));
        const QString error = errorOf([&] { db.TJugadores.Post(); });
        QVERIFY2(error.contains(QStringLiteral("es de solo lectura")) && error.contains(path),
            qPrintable(error));
        QCOMPARE(db.TJugadores.state(), store::DataSetState::Edit);
        db.TJugadores.Cancel();
        // The display says 30, but the stored score must still be 0.
        QSqlQuery score = store::sql::run(db.connection.database(),
            QStringLiteral("select Puntuacion from jugador where Id = ?"), { ana });
        QVERIFY(score.next());
        QCOMPARE(score.value(0).toInt(), 0);
    }
    QCOMPARE(contentOf(path), before);
    // No journal, -wal or -shm file may be left beside the database.
    QCOMPARE(QDir(disk.path()).entryList(QDir::Files), QStringList { "sabelot.db" });
    qInfo("read-only file system: trials 1, survived 1, lost 0");
}

void tst_DiskFaults::readOnlyFileSystemWithUnsavedChangesIsRefused()
{
    SmallDisk disk;
    if (!disk.canMakeReadOnly())
        QSKIP("a read-only file system needs a mount, which this machine refuses");
    const QString path = disk.filePath(QStringLiteral("sabelot.db"));
    const QString copy = disk.filePath(QStringLiteral("copia.db"));
    makeDatabase(path, 5);
    {
        // A copy taken while the program ran: its last changes are still in the -wal file.
        store::ConexionBD running(sqliteAt(path), QStringLiteral("running"));
        running.open();
        // With automatic checkpoints off, SQLite does not move the next change from the -wal file
        // into the main file, so the main file copied below lacks the 70 points.
        store::sql::run(running.database(), QStringLiteral("pragma wal_autocheckpoint = 0"));
        store::sql::write(running.database(), QStringLiteral("update jugador set Puntuacion = 70"));
        // Copied while the connection is open, because closing the last connection makes SQLite
        // checkpoint the -wal file and delete it.
        QVERIFY(QFile::copy(path, copy));
        QVERIFY(QFile::copy(path + QStringLiteral("-wal"), copy + QStringLiteral("-wal")));
    }
    disk.makeReadOnly();
    // The main file alone would show an older state without saying so, so open() has to fail with
    // an error that names the -wal file.
    store::ConexionBD connection(sqliteAt(copy), QStringLiteral("copy"));
    const QString error = errorOf([&] { connection.open(); });
    QVERIFY2(error.contains(QStringLiteral("copia.db-wal")), qPrintable(error));
}

// Opens a copy of the same earlier file with more and more room and sorts each round by how it
// ended: not opened, copy refused, upgrade refused or upgraded. Whenever it opened, the game must
// be playable on that connection.
void tst_DiskFaults::upgradeOnFullDiskLeavesTheFileAsItWas()
{
    // A file of version 1 whose Pregunta is most of it: its copy fits where the upgrade, which
    // writes Pregunta once more, may not.
    QTemporaryDir home;
    const QString earlier = home.filePath(QStringLiteral("anterior.db"));
    testsupport::makeEarlierFile(earlier, 1, 300);
    const QByteArray dumpBefore = testsupport::dumpOf(earlier);
    const qint64 size = QFileInfo(earlier).size();
    const QString copyName = QStringLiteral("sabelot.db.antes-de-la-version-4");
    Tally tally;
    int copyFailed = 0;
    int upgradeFailed = 0;
    int upgraded = 0;
    // Goes in steps of an eighth from no room to three times the file's size, 25 rounds for a size
    // that divides by 8: with 80 KiB it tries 0, 10, 20 and so on up to 240.
    for (qint64 room = 0; room <= 3 * size; room += size / 8) {
        SmallDisk disk;
        const QString path = disk.filePath(QStringLiteral("sabelot.db"));
        // Copied before the disk is filled, so room is what is left beside the database.
        QVERIFY(QFile::copy(earlier, path));
        disk.fill(room);
        store::ConexionBD connection(sqliteAt(path), QStringLiteral("upgrade"));
        const QString error = errorOf([&] { connection.open(); });
        // A start may give one notice at most, and its text tells how the upgrade went; value(0)
        // gives an empty text when there is none.
        const QStringList avisos = connection.tomarAvisos();
        const QString aviso = avisos.value(0);
        // What is in the file is looked at with room again: a reader needs some of its own.
        disk.emptyFiller();
        bool agrees = avisos.size() <= 1;
        if (!error.isEmpty()) {
            // Not even opened: nothing was tried.
            agrees = agrees && avisos.isEmpty() && testsupport::dumpOf(path) == dumpBefore
                && !QFile::exists(disk.filePath(copyName));
        } else if (aviso.contains(QStringLiteral("se ha actualizado a la versión 4"))) {
            ++upgraded;
            // Success asks for two things: the copy holds the contents from before, and the
            // database itself says version 4 and has the expected number of questions.
            agrees = agrees && testsupport::dumpOf(disk.filePath(copyName)) == dumpBefore
                && testsupport::RawFile(path).scalar(QStringLiteral("pragma user_version")).toInt()
                    == 4
                && testsupport::RawFile(path)
                        .scalar(QStringLiteral("select count(*) from Pregunta"))
                        .toInt()
                    == 298;
        } else {
            // A start with neither an error nor a notice also comes here; both flags are then
            // false and the round counts as lost.
            const bool atCopy = aviso.contains(QStringLiteral("no se ha actualizado, porque"));
            const bool atUpgrade = aviso.contains(QStringLiteral("No se ha podido actualizar"));
            // The copy comes before the upgrade. If the copy fails, none may remain under its
            // name; if the upgrade fails, the finished copy must be there with the earlier
            // contents.
            ++(atCopy ? copyFailed : upgradeFailed);
            // Either step says the disk is full, and the file is as it was.
            agrees = agrees && (atCopy || atUpgrade)
                && aviso.contains(QStringLiteral("espacio en el disco"))
                && aviso.contains(
                    QStringLiteral("puedes jugar con lo que tiene"), Qt::CaseInsensitive)
                && testsupport::dumpOf(path) == dumpBefore
                && (atCopy ? !QFile::exists(disk.filePath(copyName))
                           : testsupport::dumpOf(disk.filePath(copyName)) == dumpBefore);
        }
        // The connection is still open, so SQLite's -wal and -shm files may stand beside the
        // database; any other name fails the round.
        QStringList left = QDir(disk.path()).entryList(QDir::Files | QDir::Hidden);
        for (const QString &known : { QStringLiteral(".filler"), QStringLiteral("sabelot.db"),
                 QStringLiteral("sabelot.db-wal"), QStringLiteral("sabelot.db-shm"), copyName })
            left.removeAll(known);
        agrees = agrees && left.isEmpty(); // no temporary copy left behind
        // The game plays on what the file has, on the same connection.
        if (error.isEmpty()) {
            // The disk has room again, so the one answer must be stored. It adds 10 points: the
            // check takes Ana to start at 30 and any other player at 0, whichever of them the game
            // shows.
            TPartida partida(connection);
            partida.Empezar(testsupport::UpgradeGroup);
            const QString answered = errorOf([&] { partida.Responder(Opcion::A); });
            agrees = agrees && answered.isEmpty()
                && partida.vista().tipoVeredicto == TipoVeredicto::Correcta
                && testsupport::RawFile(path)
                        .scalar(QStringLiteral("select Puntuacion from Jugador where Jugador = "
                                               "?"),
                            { partida.vista().LJugador })
                        .toInt()
                    == (partida.vista().LJugador == QLatin1String("Ana") ? 40 : 10);
        }
        // Closed first, so that the file is checked with the answer written and without this
        // round's connection on it.
        connection.close();
        agrees = agrees && testsupport::integrityOk(path);
        // A round that disagrees is reported and counted, not failed at once, so that every amount
        // of room is tried before the checks after the loop.
        if (!agrees)
            qWarning("room %lld bytes: error «%s», notice «%s»", static_cast<long long>(room),
                qPrintable(error), qPrintable(aviso));
        tally.count(agrees);
    }
    qInfo("full disk, upgrade at start-up: trials %d, survived %d, lost %d (copy refused %d, "
          "upgrade refused %d, upgraded %d)",
        tally.trials, tally.survived, tally.lost, copyFailed, upgradeFailed, upgraded);
    QCOMPARE(tally.lost, 0);
    // The disk ran out in each of the two steps, and there was room for both at last.
    QVERIFY(copyFailed > 0);
    QVERIFY(upgradeFailed > 0);
    QVERIFY(upgraded > 0);
}

// Follows the same course as the export test, but this order writes a database, so the surviving
// copy is also checked for soundness and not only byte by byte.
void tst_DiskFaults::copiaOnFullDiskKeepsTheEarlierFile()
{
    QTemporaryDir home;
    const QString path = home.filePath(QStringLiteral("sabelot.db"));
    makeDatabase(path, 100);
    SmallDisk disk;
    const QString backup = disk.filePath(QStringLiteral("copia.db"));
    const QStringList command { QStringLiteral("copia"), backup };
    QCOMPARE(store::ejecutarOrden(command, sqliteAt(path)).estado, 0);
    const QByteArray earlier = contentOf(backup);
    QVERIFY(earlier.size() > 8192);
    {
        store::ConexionBD more(sqliteAt(path), QStringLiteral("more"));
        more.open();
        store::sql::write(more.database(),
            QStringLiteral("insert into pregunta (Pregunta, RespuestaValida, Respuesta1, "
                           "Respuesta2, Respuesta3, Tema, Grupo) select Pregunta || ' (bis)', "
                           "RespuestaValida, Respuesta1, Respuesta2, Respuesta3, Tema, Grupo "
                           "from pregunta"));
    }
    // Half the earlier copy's size is left, while the new copy has to hold twice as many
    // questions.
    disk.fill(earlier.size() / 2);
    QCOMPARE(store::ejecutarOrden(command, sqliteAt(path)).estado, 1);
    const bool whole = contentOf(backup) == earlier;
    QStringList left = QDir(disk.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    left.removeAll(QStringLiteral(".filler"));
    qInfo("full disk, copia over an earlier copy: trials 1, survived %d, lost %d", whole ? 1 : 0,
        whole ? 0 : 1);
    QVERIFY2(whole, "the earlier copy must survive");
    QCOMPARE(left, QStringList { QStringLiteral("copia.db") }); // no temporary file left
    // Looking into the copy as a database may need room on the same disk, so the filler goes first
    // and the disk is filled again below.
    disk.emptyFiller();
    QVERIFY(testsupport::integrityOk(backup));

    // A new file that does not fit is not left behind, cut short.
    disk.fill(earlier.size() / 2);
    const QString fresh = disk.filePath(QStringLiteral("nueva.db"));
    QCOMPARE(store::ejecutarOrden({ QStringLiteral("copia"), fresh }, sqliteAt(path)).estado, 1);
    QVERIFY(!QFile::exists(fresh));
}

// Uses what the machine allows: a read-only mount where it can be made, otherwise a folder without
// write permission. The checks that follow are the same for both.
void tst_DiskFaults::copiaToAFolderThatCannotBeWritten()
{
    QTemporaryDir home;
    const QString path = home.filePath(QStringLiteral("sabelot.db"));
    makeDatabase(path, 20);
    SmallDisk disk;
    QTemporaryDir closed;
    QString folder;
    if (disk.canMakeReadOnly()) {
        folder = disk.path();
    } else if (::geteuid() != 0) {
        folder = closed.path();
    } else {
        QSKIP("a folder root cannot write needs a mount, which this machine refuses");
    }
    const QString backup = folder + QStringLiteral("/copia.db");
    // Written while the folder still allows it, so that there is an earlier copy to keep.
    QCOMPARE(store::ejecutarOrden({ QStringLiteral("copia"), backup }, sqliteAt(path)).estado, 0);
    const QByteArray earlier = contentOf(backup);
    if (disk.canMakeReadOnly())
        disk.makeReadOnly();
    else
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0555) == 0);
    QCOMPARE(store::ejecutarOrden({ QStringLiteral("copia"), backup }, sqliteAt(path)).estado, 1);
    QCOMPARE(contentOf(backup), earlier);
    // Hidden files are listed too, so a temporary file left by the refused order would be found.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList { "copia.db" });
    const QString fresh = folder + QStringLiteral("/nueva.db");
    QCOMPARE(store::ejecutarOrden({ QStringLiteral("copia"), fresh }, sqliteAt(path)).estado, 1);
    QVERIFY(!QFile::exists(fresh));
    // Gives the write permission back, so that QTemporaryDir can remove the folder and the copy in
    // it.
    if (!disk.canMakeReadOnly())
        (void)::chmod(QFile::encodeName(folder).constData(), 0700);
}

QTEST_GUILESS_MAIN(tst_DiskFaults)
#include "tst_DiskFaults.moc"
