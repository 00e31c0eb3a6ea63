// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// The embedded SQLite file under faults: a game killed at any moment, a file another program
// holds locked, a file nobody may write, and settings that cannot work.
#include "game/TPartida.h"
#include "store/connection/StoreError.h"
#include "store/files/Ordenes.h"
#include "store/operations/Database.h"
#include "support/TestDatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSettings>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <csignal>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using testsupport::errorOf;
using testsupport::TestDatabase;

namespace {

// The one group shared by both sides of a test: addQuestions files its questions under it, and the
// games are started on it, by Empezar here or as an argument of the driver.
const QString Group = QStringLiteral("Grupo 3");

// The right text is also the first option given, and the tests that call Responder with Opcion::A
// count on that answer scoring 10. Questions are numbered from 0, so a game in this file is
// expected to show "Pregunta 0" and then "Pregunta 1".
void addQuestions(const TestDatabase &test, int count)
{
    QSqlDatabase db = test.checker();
    QVERIFY(db.transaction());
    for (int i = 0; i < count; ++i)
        test.addQuestion(QStringLiteral("Pregunta %1").arg(i), QStringLiteral("sí"),
            QStringLiteral("sí"), QStringLiteral("no"), QStringLiteral("quizá"),
            QStringLiteral("T1"), Group);
    QVERIFY(db.commit());
}

// The helper program is looked for beside the test's own executable, so the two have to be built
// into the same folder.
QString driverPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/faults_driver");
}

// What setpriv drops to make root follow the mode bits of files and folders.
const QString DropFileCapabilities
    = QStringLiteral("--bounding-set=-dac_override,-dac_read_search,-fowner");

// True when a program started through setpriv runs without those capabilities; false where
// dropping them is refused (a container without CAP_SETPCAP, say) or SABELOT_TEST_NO_SETPRIV is
// set, to try the fallback.
bool dropsFilePermissionCapabilities()
{
    if (qEnvironmentVariableIsSet("SABELOT_TEST_NO_SETPRIV"))
        return false;
    // Runs the harmless command "true" under the reduced set. A setpriv that is not installed, one
    // that ends with an error and one that takes over 30 seconds all give false, so the caller
    // needs only one fallback.
    QProcess probe;
    probe.start(QStringLiteral("setpriv"),
        { DropFileCapabilities, QStringLiteral("--"), QStringLiteral("true") });
    return probe.waitForFinished(30000) && probe.exitStatus() == QProcess::NormalExit
        && probe.exitCode() == 0;
}

// Asks the database and not the game, so a score that TPartida shows but has not stored is told
// apart from a stored one.
qint64 storedScore(const TestDatabase &test, qint64 id)
{
    return test.scalar(QStringLiteral("select Puntuacion from jugador where Id = ?"), { id })
        .toLongLong();
}

} // namespace

// Each test builds its own database or temporary folder, so none depends on the files of another.
// What they do share is the process: the umask and SABELOT_PASSWORD are changed by some tests and
// have to be put back or cleared by them. A slot ending in _data supplies the rows for the slot of
// the same name.
class tst_LocalFaults : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void killedGameKeepsEveryStoredScore();
    void lockedFileMakesTheAnswerWait();
    void lockedFileIsReportedBusy();
    void readOnlyFileOpensForPlay();
    void otherProgramsFileIsLeftUntouched();
    void folderNotWritableIsRefused();
    void exportWritesIntoDevicesAndPipes();
    void filesTheProgramMakesAreItsOwnersAlone();
    void pathsThatWouldMakeTheProgramWait_data();
    void pathsThatWouldMakeTheProgramWait();
    void passwordFileRules_data();
    void passwordFileRules();
    void memoryDatabaseImportIsRefused();
    void nulInASettingsPath();
    void unreadableSettingsFile();
    void settingsThatCannotWork_data();
    void settingsThatCannotWork();
};

// Plays and kills the same game 50 times on one file, then compares two counts: the stores the
// driver had printed before it died, and the stores found in the file, worked out from the score
// at 10 points each.
void tst_LocalFaults::killedGameKeepsEveryStoredScore()
{
    TestDatabase test;
    const qint64 ana = test.addPlayer(QStringLiteral("Ana"), true, 0);
    addQuestions(test, 2000);
    // The seed is printed with the result, so the same series of delays can be drawn again after a
    // failure.
    const quint32 seed = QRandomGenerator::global()->generate();
    QRandomGenerator random(seed);
    constexpr int Trials = 50;
    int survived = 0;
    int lost = 0;
    int extra = 0;
    for (int trial = 0; trial < Trials; ++trial) {
        // Read afresh in each trial, because the score goes on growing in the same file from one
        // killed game to the next.
        const qint64 before = storedScore(test, ana);
        QProcess game;
        game.start(driverPath(), { QStringLiteral("play"), test.settings().database, Group });
        QVERIFY2(game.waitForStarted(), qPrintable(game.errorString()));
        // The first output shows that the driver is up. Without this wait the short delay that
        // follows could run out while the process was still starting, and the kill would test
        // nothing.
        QVERIFY(game.waitForReadyRead(10000));
        // Killed anywhere from before its first store to a few dozen stores in.
        QThread::usleep(random.bounded(30000));
        ::kill(static_cast<pid_t>(game.processId()), SIGKILL);
        // The process has to be gone before its output is read for the last time and the file is
        // opened again; from here on no line and no store can be added.
        QVERIFY(game.waitForFinished(10000));
        int reported = 0;
        // Each "stored " line replaces the number of the one before, so the last one counts: after
        // "stored 3" and "stored 4", reported is 4. With no such line it stays 0, which is right
        // for a kill before the first store.
        for (const QByteArray &line : game.readAllStandardOutput().split('\n')) {
            if (line.startsWith("stored "))
                reported = line.mid(7).toInt();
        }

        // A new connection, as the next start of the program makes.
        const QString name = QStringLiteral("after-kill-%1").arg(trial);
        // Declared outside the block because the handle and its queries have to be destroyed
        // before removeDatabase, while the results are needed after it.
        bool clean = false;
        qint64 after = -1;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(test.settings().database);
            QVERIFY(db.open());
            QSqlQuery check(db);
            // SQLite answers with the single row "ok" when it finds no damage. This is also the
            // first read after the kill, so whatever the dead game left in its journal has been
            // dealt with before the score is read.
            QVERIFY(check.exec(QStringLiteral("pragma integrity_check")) && check.next());
            clean = check.value(0).toString() == QLatin1String("ok");
            QSqlQuery score(db);
            QVERIFY(score.prepare(QStringLiteral("select Puntuacion from jugador where Id = ?")));
            score.addBindValue(ana);
            QVERIFY(score.exec() && score.next());
            after = score.value(0).toLongLong();
        }
        QSqlDatabase::removeDatabase(name);
        // Every reported store is there; at most the one in flight when the kill came is more.
        const qint64 gained = (after - before) / 10;
        // With before 120 and after 160, gained is 4: the trial passes if the driver reported 4,
        // or 3 with one store still unprinted. A report of 5 means a lost store and a report of 2
        // means one too many. The remainder catches a score such as 164, which the division alone
        // would round down to 4.
        if (clean && gained >= reported && gained <= reported + 1 && (after - before) % 10 == 0)
            ++survived;
        else
            ++lost;
        // Adds up the stores that were committed but not yet printed. In a trial that passes this
        // is 0 or 1; it is shown for information and decides nothing.
        extra += static_cast<int>(gained - reported);
    }
    qInfo("crash (SIGKILL mid-game, seed %u): trials %d, survived %d, lost %d (stores committed "
          "before their line was printed: %d)",
        seed, Trials, survived, lost, extra);
    QCOMPARE(lost, 0);
}

namespace {

// Another program's write transaction on the same file, held until released.
class Locker final {
public:
    // Returns only once the lock is held, so the statement that follows in the test is certain to
    // meet it.
    explicit Locker(const QString &file)
        : m_thread([this, file] { run(file); })
    {
        while (!m_locked.load())
            QThread::usleep(1000);
    }
    ~Locker() { release(); }
    // Can be called again after it has finished: the thread is then no longer joinable and the
    // destructor's call does nothing. Two calls at the same moment are not allowed for, so a
    // thread that calls it must be joined before the Locker is destroyed.
    void release()
    {
        m_release.store(true);
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    // The connection is opened, used and removed inside this thread, since Qt lets a database
    // connection be used only by the thread that made it. Failures end the whole run with qFatal,
    // because the constructor would otherwise wait for ever for m_locked.
    void run(const QString &file)
    {
        const QString name = QStringLiteral("locker");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(file);
            if (!db.open())
                qFatal("locker cannot open the file");
            QSqlQuery query(db);
            // "immediate" takes SQLite's write lock at once. A plain "begin" would put it off
            // until the first write, and m_locked has to mean that the lock is held.
            if (!query.exec(QStringLiteral("begin immediate")))
                qFatal("locker cannot lock the file");
            // Sets each row to the value it already has: a real write that leaves the scores the
            // tests compare as they were.
            query.exec(QStringLiteral("update jugador set Activo = Activo"));
            m_locked.store(true);
            while (!m_release.load())
                QThread::usleep(1000);
            query.exec(QStringLiteral("commit"));
        }
        QSqlDatabase::removeDatabase(name);
    }

    // The flags come before m_thread because members are initialised in the order of declaration,
    // and the thread uses both as soon as it starts.
    std::atomic<bool> m_locked { false };
    std::atomic<bool> m_release { false };
    std::thread m_thread;
};

} // namespace

void tst_LocalFaults::lockedFileMakesTheAnswerWait()
{
    TestDatabase test;
    const qint64 ana = test.addPlayer(QStringLiteral("Ana"), true, 0);
    addQuestions(test, 3);
    store::ConexionBD connection(test.settings(), QStringLiteral("waiting"));
    connection.open();
    TPartida partida(connection);
    partida.Empezar(Group);
    // Taken after Empezar, so that the game starts undisturbed and the answer is what meets the
    // lock.
    Locker locker(test.settings().database);
    // The lock goes away while the answer waits for it.
    std::thread releaser([&locker] {
        // Long enough for the answer to find the file locked, and meant to end well before the
        // connection gives up; lockedFileIsReportedBusy covers a lock that outlasts the wait.
        QThread::msleep(300);
        locker.release();
    });
    // Runs in this thread and blocks until the releaser lets the lock go. It is not wrapped in
    // errorOf, since no error is expected here.
    partida.Responder(Opcion::A);
    releaser.join();
    // Exactly 10: the answer that waited was stored, and stored once.
    QCOMPARE(storedScore(test, ana), 10);
    QCOMPARE(partida.vista().LPuntuacion, QStringLiteral("10"));
}

void tst_LocalFaults::lockedFileIsReportedBusy()
{
    TestDatabase test;
    const qint64 ana = test.addPlayer(QStringLiteral("Ana"), true, 0);
    addQuestions(test, 3);
    store::ConexionBD connection(test.settings(), QStringLiteral("busy"));
    connection.open();
    TPartida partida(connection);
    partida.Empezar(Group);
    const VistaPartida before = partida.vista();
    {
        // Held to the end of the block, so it outlasts the wait of the connection and Responder
        // has to give up with an error.
        Locker locker(test.settings().database);
        const QString error = errorOf([&] { partida.Responder(Opcion::A); });
        qInfo("busy file: %s", qUtf8Printable(error));
        QVERIFY2(error.contains(QLatin1String("ocupada"))
                && error.contains(QDir::toNativeSeparators(test.settings().database)),
            qPrintable(error));
        // The refused answer must leave the game on the same question with the same score; that is
        // what allows the same click to be tried again below.
        QCOMPARE(partida.vista(), before);
    }
    QCOMPARE(storedScore(test, ana), 0);
    // The same answer on the same game object, now without the lock. A total of 10 shows that the
    // failed try left nothing behind that would be counted a second time.
    partida.Responder(Opcion::A);
    QCOMPARE(storedScore(test, ana), 10);
    qInfo("busy file: trials 1, survived 1, lost 0");
}

void tst_LocalFaults::readOnlyFileOpensForPlay()
{
    TestDatabase test;
    const qint64 ana = test.addPlayer(QStringLiteral("Ana"), true, 40);
    addQuestions(test, 3);
    test.checker().close(); // the file is left as a program leaves it when it ends
    const QString file = test.settings().database;
    // Takes the write bit from everybody, the owner included. It is done after the last handle of
    // the test is closed, so that nothing still has the file open for writing.
    QVERIFY(::chmod(QFile::encodeName(file).constData(), 0444) == 0);
    {
        store::Database db(test.settings());
        db.open();
        QVERIFY(db.connection.isReadOnly());
        QCOMPARE(db.TJugadores.asText(QStringLiteral("Jugador")), QStringLiteral("Ana"));
        TPartida partida(db.connection);
        partida.Empezar(Group);
        // The game says once that it keeps nothing, then plays without an error per answer.
        QCOMPARE(partida.aviso(), TPartida::textoSoloLectura());
        QCOMPARE(partida.vista().TxtPregunta, QStringLiteral("Pregunta 0"));
        // errorOf gives an empty text when nothing is thrown, so this asserts that the answer
        // passes without an error.
        QCOMPARE(errorOf([&] { partida.Responder(Opcion::A); }), QString());
        QCOMPARE(partida.vista().TxtPregunta, QStringLiteral("Pregunta 1"));
        // The 40 points from the file plus 10 for this answer, counted in the game alone: the
        // check after the file is writable again still finds 40.
        QCOMPARE(partida.vista().LPuntuacion, QStringLiteral("50"));

        // Play goes on without a word, but an edit of the table has to fail aloud, because the
        // user expects a changed name to be kept.
        db.TJugadores.Edit();
        db.TJugadores.setText(QStringLiteral("Jugador"), QStringLiteral("Berta"));
        const QString error = errorOf([&] { db.TJugadores.Post(); });
        qInfo("read-only file: %s", qUtf8Printable(error));
        QVERIFY2(error.contains(QLatin1String("solo lectura"))
                && error.contains(QDir::toNativeSeparators(file)),
            qPrintable(error));
        // The failed Post leaves the record in edit, so the typed text is not thrown away. Cancel
        // then drops it before the database is closed.
        QCOMPARE(db.TJugadores.state(), store::DataSetState::Edit);
        db.TJugadores.Cancel();
    }
    QVERIFY(::chmod(QFile::encodeName(file).constData(), 0644) == 0);
    QVERIFY(test.checker().open());
    QCOMPARE(storedScore(test, ana), 40);
    QCOMPARE(test.scalar(QStringLiteral("select Jugador from jugador")).toString(),
        QStringLiteral("Ana"));
}

namespace {

// A file that cannot be opened gives the same empty result as an empty file.
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Gives the type bits together with the permission bits, so callers either use S_ISCHR and
// S_ISFIFO or mask with 07777. A path that cannot be examined gives 0, which is no file type and
// none of the modes expected here.
mode_t modeOf(const QString &path)
{
    struct stat info { };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return info.st_mode;
}

} // namespace

void tst_LocalFaults::otherProgramsFileIsLeftUntouched()
{
    // Another program's database, in the journal mode it chose.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("clientes.db"));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "other");
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery query(db);
        QVERIFY(query.exec(QStringLiteral("create table cliente (nombre text)")));
        QVERIFY(query.exec(QStringLiteral("insert into cliente values ('Ana')")));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("other"));
    // Taken once the connection is closed and removed, so that the bytes are final before the
    // program touches the file.
    const QByteArray before = contentOf(path);
    store::ConnectionSettings settings;
    settings.database = path;
    {
        // The block closes the database before the bytes are compared, so that anything written on
        // closing would be noticed too.
        store::Database db(settings);
        const QString error = errorOf([&] { db.open(); });
        // The file has nothing but the table cliente with its column nombre, so the refusal has to
        // name the Jugador it did not find.
        QVERIFY2(error.contains(QLatin1String("Jugador")), qPrintable(error));
    }
    // Not a byte changed: no journal mode switched, no change counter bumped.
    QCOMPARE(contentOf(path), before);
    // One name in the list: no journal or other side file has been left beside the database
    // either.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList { "clientes.db" });
    qInfo("another program's file: trials 1, survived 1, lost 0");
}

void tst_LocalFaults::folderNotWritableIsRefused()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("compartida"));
    QVERIFY(QDir().mkpath(folder));
    const QString file = folder + QStringLiteral("/sabelot.db");
    {
        // The database is made while the folder can still be written, so the later refusal
        // concerns an existing and valid file, not one that could not be created.
        store::ConnectionSettings settings;
        settings.database = file;
        store::ConexionBD connection(settings, QStringLiteral("make"));
        connection.open();
    }
    // Readable by anyone, writable by no one: the mode bits say so and root, without the
    // capabilities that pass over them, has to follow them.
    for (const QString &path : { dir.path(), folder })
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0755) == 0);
    // The folder can still be entered and listed, but no file can be made in it. SQLite needs that
    // for its journal, so a database file its owner may write is not enough.
    QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0555) == 0);
    QVERIFY(::chmod(QFile::encodeName(file).constData(), 0644) == 0);
    const QStringList openIt { QStringLiteral("open"), file };
    QProcess other;
    // The temporary folder for the fallback lives until the end, and is a new one that the other
    // user may enter wherever this tree is.
    QTemporaryDir copyDir(QDir::tempPath() + QStringLiteral("/sabelot-driver-XXXXXX"));
    // Three ways to the same situation: an ordinary user is already bound by the mode bits; root
    // runs the driver through setpriv; and where that is refused, root runs a copy of it as
    // nobody. The checks after the branches are the same for all three.
    if (::geteuid() != 0) {
        other.start(driverPath(), openIt);
    } else if (dropsFilePermissionCapabilities()) {
        other.start(QStringLiteral("setpriv"),
            QStringList { DropFileCapabilities, QStringLiteral("--"), driverPath() } + openIt);
    } else {
        // Dropping capabilities is refused here: the driver is copied where the user nobody can
        // run it, wherever this tree is (under /root, say).
        QVERIFY(copyDir.isValid());
        // QTemporaryDir makes its folder for the owner alone, so without this the user nobody
        // could not reach the copy.
        QVERIFY(::chmod(QFile::encodeName(copyDir.path()).constData(), 0755) == 0);
        const QString copy = copyDir.filePath(QStringLiteral("faults_driver"));
        QVERIFY(QFile::copy(driverPath(), copy));
        QVERIFY(::chmod(QFile::encodeName(copy).constData(), 0755) == 0);
        qInfo("setpriv cannot drop capabilities here: the folder is tried as the user nobody");
        other.start(QStringLiteral("runuser"),
            QStringList {
                QStringLiteral("-u"), QStringLiteral("nobody"), QStringLiteral("--"), copy }
                + openIt);
    }
    QVERIFY(other.waitForFinished(30000));
    const QString error = QString::fromUtf8(other.readAllStandardError());
    QCOMPARE(other.exitCode(), 1);
    QVERIFY2(error.contains(QStringLiteral("No tienes permiso para escribir en la carpeta"))
            && error.contains(folder),
        qPrintable(error));
    ::chmod(QFile::encodeName(folder).constData(), 0755);
}

void tst_LocalFaults::exportWritesIntoDevicesAndPipes()
{
    TestDatabase test;
    test.addTopic(QStringLiteral("GEO"), QStringLiteral("Geografía"));
    QTemporaryDir dir;
    const QStringList header { QStringLiteral("export") };

    // A device node of the null device, made here so that nothing of the system is at stake.
    const QString device = dir.filePath(QStringLiteral("nulo"));
    // Needs root. The node is a second name for the null device, so a program that wrongly
    // replaced its target with a file would damage only this temporary folder.
    QVERIFY2(::mknod(QFile::encodeName(device).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0,
        "making a device node needs root, as the tests run");
    QCOMPARE(store::ejecutarOrden(header + QStringList { device }, test.settings()).estado, 0);
    QVERIFY(S_ISCHR(modeOf(device))); // written into, not replaced by a file

    // A pipe nobody reads from is refused at once instead of waiting for ever.
    const QString pipe = dir.filePath(QStringLiteral("tuberia"));
    QVERIFY(::mkfifo(QFile::encodeName(pipe).constData(), 0600) == 0);
    // Opening a pipe for writing normally blocks until somebody opens it for reading. Status 1
    // shows that the command came back with a failure instead.
    QCOMPARE(store::ejecutarOrden(header + QStringList { pipe }, test.settings()).estado, 1);
    QVERIFY(S_ISFIFO(modeOf(pipe)));

    // With a reader, the catalogue goes down the pipe. The reading end is open before the
    // command runs; the reader drains it meanwhile.
    const int readEnd = ::open(QFile::encodeName(pipe).constData(), O_RDONLY | O_NONBLOCK);
    QVERIFY(readEnd >= 0);
    // O_NONBLOCK was needed to open the reading end before there was a writer. It is cleared here
    // because read() would otherwise return an error on an empty pipe, and the reader's loop would
    // end too early.
    QVERIFY(::fcntl(readEnd, F_SETFL, 0) == 0);
    // A writing end of the test's own keeps the reader from seeing the end before the command
    // has begun.
    const int keepOpen = ::open(QFile::encodeName(pipe).constData(), O_WRONLY);
    QVERIFY(keepOpen >= 0);
    QByteArray received;
    // Reads in a thread of its own because a pipe holds only a limited amount: if the export
    // filled it with nobody reading, the command in this thread would never return. The loop ends
    // when read() gives 0, that is, when the last writing end is closed.
    std::thread reader([&] {
        char buffer[4096];
        ssize_t got = 0;
        while ((got = ::read(readEnd, buffer, sizeof buffer)) > 0)
            received.append(buffer, got);
    });
    const int status = store::ejecutarOrden(header + QStringList { pipe }, test.settings()).estado;
    ::close(keepOpen);
    // Only after keepOpen is closed: with that end still open the reader would never see the end
    // of the data and this join would hang. After it, received belongs to this thread alone.
    reader.join();
    ::close(readEnd);
    QCOMPARE(status, 0);
    QVERIFY2(received.contains("Geografía"), received.constData());
    QVERIFY(S_ISFIFO(modeOf(pipe)));
}

void tst_LocalFaults::filesTheProgramMakesAreItsOwnersAlone()
{
    // With no mask, the modes found below are the ones the program asked for, not ones trimmed by
    // the environment of whoever runs the test. The mask holds for the whole process, so the old
    // one is kept to be put back.
    const mode_t mask = ::umask(0);
    QTemporaryDir dir;
    // Neither "datos" nor "Sabelot" exists yet, so the program has to make both levels, and both
    // are checked.
    const QString folder = dir.filePath(QStringLiteral("datos/Sabelot"));
    const QString file = folder + QStringLiteral("/sabelot.db");
    store::ConnectionSettings settings;
    settings.database = file;
    {
        store::ConexionBD connection(settings, QStringLiteral("owner"));
        connection.open();
        for (const QString &path : { dir.filePath(QStringLiteral("datos")), folder })
            QCOMPARE(modeOf(path) & 07777, mode_t(0700));
        // Looked at while the connection is open, because SQLite normally removes the -wal and
        // -shm files when the last connection closes.
        for (const QString &path :
            { file, file + QStringLiteral("-wal"), file + QStringLiteral("-shm") })
            QCOMPARE(modeOf(path) & 07777, mode_t(0600));
    }
    const QString exported = dir.filePath(QStringLiteral("catalogo.csv"));
    QCOMPARE(store::ejecutarOrden({ QStringLiteral("export"), exported }, settings).estado, 0);
    // The exported catalogue may be read by others, unlike the database, but written only by its
    // owner. With the mask at 0, a program that relied on it would leave 0666 here.
    QCOMPARE(modeOf(exported) & 07777, mode_t(0644));
    ::umask(mask);
}

void tst_LocalFaults::pathsThatWouldMakeTheProgramWait_data()
{
    QTest::addColumn<QString>("setting");
    QTest::newRow("database") << QStringLiteral("Database");
    QTest::newRow("password file") << QStringLiteral("PasswordFile");
}

void tst_LocalFaults::pathsThatWouldMakeTheProgramWait()
{
    QFETCH(QString, setting);
    QTemporaryDir dir;
    const QString pipe = dir.filePath(QStringLiteral("tuberia"));
    QVERIFY(::mkfifo(QFile::encodeName(pipe).constData(), 0600) == 0);
    store::ConnectionSettings settings;
    if (setting == QLatin1String("Database")) {
        settings.database = pipe;
    } else {
        settings.driver = QStringLiteral("QPSQL");
        settings.database = QStringLiteral("sabelot");
        settings.host = QStringLiteral("127.0.0.1");
        // The error has to name the pipe, so the password file must be examined before the server
        // matters; no server is needed at this port.
        settings.port = 1;
        settings.passwordFile = pipe;
    }
    // The variable takes the place of the password file; if it were set, the pipe would never be
    // looked at.
    qunsetenv("SABELOT_PASSWORD");
    store::ConexionBD connection(settings, QStringLiteral("pipe"));
    // Refused at once: a pipe nobody writes to would keep the program waiting.
    const QString error = errorOf([&] { connection.open(); });
    QVERIFY2(error.contains(QLatin1String("no es un archivo normal")) && error.contains(pipe),
        qPrintable(error));
}

void tst_LocalFaults::passwordFileRules_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("path"); // empty: a file of the test's own
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("unexpected");
    // One byte more than the 4096 allowed. The file is given mode 0600 below, so its size is the
    // only reason left to refuse it.
    QTest::newRow("over 4 KiB") << QByteArray(4097, 'x') << QString()
                                << QStringLiteral("ocupa 4097 bytes") << QString();
    // For a file of the system the message must state the problem without suggesting chmod, as
    // following that advice would harm the machine.
    QTest::newRow("a system file others may read")
        << QByteArray() << QStringLiteral("/etc/passwd")
        << QStringLiteral("pueden leerlo otros usuarios") << QStringLiteral("chmod");
}

void tst_LocalFaults::passwordFileRules()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QFETCH(QString, unexpected);
    QTemporaryDir dir;
    // An empty path asks for a file made here from content; a path given by the row is used as it
    // stands and never written.
    if (path.isEmpty()) {
        path = dir.filePath(QStringLiteral("password"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0600) == 0);
    }
    store::ConnectionSettings settings;
    settings.driver = QStringLiteral("QPSQL");
    settings.host = QStringLiteral("127.0.0.1");
    settings.port = 1;
    settings.passwordFile = path;
    qunsetenv("SABELOT_PASSWORD");
    store::ConexionBD connection(settings, QStringLiteral("password"));
    const QString error = errorOf([&] { connection.open(); });
    QVERIFY2(error.contains(expected) && error.contains(path), qPrintable(error));
    // Every text contains the empty text, so without this condition a row that forbids nothing
    // would always fail.
    if (!unexpected.isEmpty())
        QVERIFY2(!error.contains(unexpected), qPrintable(error));
}

void tst_LocalFaults::memoryDatabaseImportIsRefused()
{
    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("temas.csv"));
    {
        // The block closes the file, which writes out what is buffered, before the program is
        // started to read it.
        QFile file(csv);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("ID,Nombre,Nota\nGEO,Geografía,\n");
    }
    QProcess program;
    // If ":memory:" were taken for a file name, the file would appear in this folder and the list
    // at the end would show it.
    program.setWorkingDirectory(dir.path());
    program.start(QStringLiteral(SABELOT_PROGRAM),
        { QStringLiteral("--database"), QStringLiteral(":memory:"), QStringLiteral("import"),
            csv });
    QVERIFY(program.waitForFinished(30000));
    const QString error = QString::fromUtf8(program.readAllStandardError());
    QCOMPARE(program.exitCode(), 1);
    QVERIFY2(error.contains(QLatin1String(":memory:")), qPrintable(error));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList { "temas.csv" });
}

void tst_LocalFaults::nulInASettingsPath()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sabelot.ini"));
    {
        // The block destroys the writer, which saves the value to disk, so that the second
        // QSettings really reads it from the file.
        QSettings writer(path, QSettings::IniFormat);
        // To a function that takes C strings this path ends at the null character and means the
        // file "a". The list at the end shows that no such file was made.
        writer.setValue(QStringLiteral("Database/Database"),
            dir.filePath(QStringLiteral("a")) + QChar(0) + QStringLiteral("b.db"));
    }
    QSettings settings(path, QSettings::IniFormat);
    const store::ConnectionSettings loaded = store::ConnectionSettings::load(settings);
    store::ConexionBD connection(loaded, QStringLiteral("nul"));
    const QString error = errorOf([&] { connection.open(); });
    QVERIFY2(error.contains(QStringLiteral("carácter nulo"))
            && error.contains(QLatin1String("Database")),
        qPrintable(error));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList { "sabelot.ini" });
}

void tst_LocalFaults::unreadableSettingsFile()
{
    // A folder where the file should be: nothing can be read from it.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sabelot.ini"));
    QVERIFY(QDir().mkpath(path));
    QSettings settings(path, QSettings::IniFormat);
    // Only load is called: the fault has to be reported when the settings are read, not put off
    // until a connection is opened with default values.
    const QString error = errorOf([&] { (void)store::ConnectionSettings::load(settings); });
    QVERIFY2(error.contains(QDir::toNativeSeparators(path)), qPrintable(error));
}

void tst_LocalFaults::settingsThatCannotWork_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("expected"); // a word the message must hold
    QTest::newRow("unknown driver")
        << QByteArray("[Database]\nDriver=QORACLE\n") << QStringLiteral("QORACLE");
    // The message has to name the setting at fault; text that is no number must not quietly become
    // port 0 or the default.
    QTest::newRow("bad port") << QByteArray("[Database]\nDriver=QPSQL\nPort=seventy\n")
                              << QStringLiteral("Port");
    QTest::newRow("missing password file") << QByteArray(
        "[Database]\nDriver=QPSQL\nHost=127.0.0.1\nPort=1\nPasswordFile=/nonexistent/secret\n")
                                           << QStringLiteral("/nonexistent/secret");
    QTest::newRow("unreachable server, password not shown")
        << QByteArray("[Database]\nDriver=QPSQL\nHost=127.0.0.1\nPort=1\n")
        << QStringLiteral("127.0.0.1");
}

void tst_LocalFaults::settingsThatCannotWork()
{
    QFETCH(QByteArray, ini);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sabelot.ini"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(ini);
    file.close();
    if (!ini.contains("PasswordFile")) // the environment would take the file's place
        qputenv("SABELOT_PASSWORD", "pw-NEVER-SHOWN-7");
    // Loading and opening are both inside, because some rows may fail while the settings are read
    // and others only on connecting. The test asks for the right message, not for the step that
    // gives it.
    const QString error = errorOf([&] {
        QSettings settings(path, QSettings::IniFormat);
        store::ConexionBD connection(
            store::ConnectionSettings::load(settings), QStringLiteral("settings"));
        connection.open();
    });
    // Cleared before the checks, since a failed check leaves the function at once and the password
    // would stay set for the next row.
    qunsetenv("SABELOT_PASSWORD");
    QVERIFY2(error.contains(expected), qPrintable(error));
    // Checked for every row, not only the unreachable server, so no message may carry the
    // password. In the row with a password file the variable was never set.
    QVERIFY2(!error.contains(QLatin1String("pw-NEVER-SHOWN-7")), qPrintable(error));
}

// Makes a QCoreApplication without any window system, which is enough for applicationDirPath,
// QProcess and the SQL drivers.
QTEST_GUILESS_MAIN(tst_LocalFaults)
#include "tst_LocalFaults.moc"
