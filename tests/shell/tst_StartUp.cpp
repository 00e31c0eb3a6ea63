// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// The program's start-up sequence, the application object's services, and the program itself
// run as a user runs it.
#include "SabelotVersion.h"
#include "shell/Application.h"
#include "shell/MenuPrincipal.h"
#include "shell/StartUp.h"
#include "shell/UnidadPuntuaciones.h"
#include "store/connection/Espera.h"
#include "support/CutProxy.h"
#include "support/EarlierVersions.h"
#include "support/Gui.h"
#include "support/TestDatabase.h"
#include "widgets/ErrorBox.h"

#include <QDialog>
#include <QMdiArea>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

// Exercises start-up in two ways: in process through shell::startUp, which returns a main window
// or null and writes an exit status into its second argument, and as a separate process judged by
// exit code and output streams. Before calling startUp the tests arm a helper that either answers
// a message box or counts modal windows, because an unanswered modal would hold the call for good.
// The tests work on temporary folders and databases of their own, so they share no game data. Qt
// Test runs the slots in declaration order and feeds each row of a slot ending in _data to the
// slot of the same name without that ending.
class tst_StartUp final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void unknownDriverEndsBeforeAnyWindow();
    void unreadableSettingsFileEndsBeforeAnyWindow();
    void connectionThatCannotBeMadeLeavesTheTablesClosed_data();
    void connectionThatCannotBeMadeLeavesTheTablesClosed();
    void waitsShowTheWaitCursor();
    void startUpBuildsWindowsInOrder();
    void upgradeIsSaidOnceTheWindowIsUp();
    void copiaAsAUserRunsIt();
    void closingMainWindowEndsTheProgram();
    void sqliteStartLoadsNoServerLibrary();
    void versionAndHelpEndAtOnce_data();
    void versionAndHelpEndAtOnce();
    void commandsNeedNoDisplay_data();
    void commandsNeedNoDisplay();
    void accessibleDescriptions();
};

void tst_StartUp::unknownDriverEndsBeforeAnyWindow()
{
    QTemporaryDir dir;
    const QString settings = dir.filePath(QStringLiteral("sabelot.conf"));
    {
        // The inner block destroys the QFile before start-up runs, which flushes and closes it;
        // otherwise the settings could still sit in the write buffer when they are read.
        QFile file(settings);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[Database]\nDriver=QNOPE\n");
    }
    auto box = testsupport::answerBox(QMessageBox::Ok);
    // Minus one is a value no case here expects, so a later match on 1 or 0 proves that startUp
    // wrote the status itself.
    int status = -1;
    const auto principal = shell::startUp(
        { QStringLiteral("sabelot"), QStringLiteral("--settings"), settings }, status);
    QVERIFY(box->wait());
    // A null window together with status 1 is how a start that cannot go on is reported. A failed
    // connection differs: it still yields a window and status 0.
    QVERIFY(!principal);
    QCOMPARE(status, 1);
    QCOMPARE(box->last().title, QStringLiteral("Application Error"));
    QCOMPARE(box->last().icon, QMessageBox::Critical);
    // The box has to quote the driver name from the settings, so that the user can tell which
    // entry to correct.
    QVERIFY2(box->last().text.contains(QStringLiteral("QNOPE")), qPrintable(box->last().text));
    QVERIFY(testsupport::topLevelWindows<TFormPrincipal>().isEmpty());
}

void tst_StartUp::unreadableSettingsFileEndsBeforeAnyWindow()
{
    // A folder where the settings file should be: nothing can be read from it.
    QTemporaryDir dir;
    auto box = testsupport::answerBox(QMessageBox::Ok);
    int status = -1;
    // The folder itself is passed as the settings path. It exists but cannot be read as a file, so
    // this covers a failed read rather than a missing file.
    const auto principal = shell::startUp(
        { QStringLiteral("sabelot"), QStringLiteral("--settings"), dir.path() }, status);
    QVERIFY(box->wait());
    QVERIFY(!principal);
    QCOMPARE(status, 1);
    QCOMPARE(box->last().title, QStringLiteral("Application Error"));
    QVERIFY2(box->last().text.contains(dir.path()), qPrintable(box->last().text));
}

void tst_StartUp::connectionThatCannotBeMadeLeavesTheTablesClosed_data()
{
    QTest::addColumn<QByteArray>("database"); // the [Database] lines; %PORT% a silent server
    QTest::addColumn<QString>("expected");
    // The port text cannot be turned into a number, so the message is expected to name the
    // setting, Port, rather than a timeout.
    QTest::newRow("port that is not a number")
        << QByteArray("Driver=QPSQL\nHost=127.0.0.1\nPort=seventy\n") << QStringLiteral("Port");
    // The expected text is built from WaitSeconds, so the row follows the constant: a limit of 5,
    // say, would look for "no ha contestado en 5 segundos".
    QTest::newRow("host that does not answer")
        << QByteArray("Driver=QPSQL\nHost=127.0.0.1\nPort=%PORT%\n")
        << QStringLiteral("no ha contestado en %1 segundos").arg(store::ConexionBD::WaitSeconds);
}

void tst_StartUp::connectionThatCannotBeMadeLeavesTheTablesClosed()
{
    QFETCH(QByteArray, database);
    QFETCH(QString, expected);
    // The server must stay alive until startUp returns, since the row with %PORT% connects to it
    // and relies on getting no answer.
    const testsupport::SilentServer silent;
    // A row without the placeholder passes through unchanged, so both rows share this code.
    database.replace("%PORT%", QByteArray::number(silent.port()));

    QTemporaryDir dir;
    const QString settings = dir.filePath(QStringLiteral("sabelot.conf"));
    {
        QFile file(settings);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[Database]\n" + database);
    }
    // The password is handed over through the environment and is not written to the settings file.
    qputenv("SABELOT_PASSWORD", "not-a-secret");
    auto box = testsupport::answerBox(QMessageBox::Ok);
    int status = -1;
    const auto principal = shell::startUp(
        { QStringLiteral("sabelot"), QStringLiteral("--settings"), settings }, status);
    // Removed before the first check that follows, because a failing QVERIFY returns from the
    // function at once and would leave the variable set for later tests.
    qunsetenv("SABELOT_PASSWORD");
    // The central error handler said it, and start-up went on with the tables closed.
    QVERIFY(box->wait());
    QCOMPARE(box->last().title, QStringLiteral("Norvalex Sabelot"));
    QCOMPARE(box->last().icon, QMessageBox::Critical);
    QVERIFY2(box->last().text.contains(expected), qPrintable(box->last().text));
    // A window and status 0 show that a failed connection does not end the program. The three
    // checks on the tables below then show that it runs without data.
    QVERIFY(principal);
    QCOMPARE(status, 0);
    QVERIFY(principal->isVisible());
    QVERIFY(!principal->datos().TJugadores.active());
    QVERIFY(!principal->datos().TPreguntas.active());
    QVERIFY(!principal->datos().TTemas.active());
    principal->close();
}

void tst_StartUp::waitsShowTheWaitCursor()
{
    testsupport::TestDatabase db;
    auto none = testsupport::noModalExpected();
    int status = -1;
    const auto principal = shell::startUp(
        { QStringLiteral("sabelot"), QStringLiteral("--database"), db.settings().database },
        status);
    QVERIFY(principal);
    QVERIFY(!QGuiApplication::overrideCursor());
    {
        const store::Espera espera; // what the store holds around a call that may wait
        QVERIFY(QGuiApplication::overrideCursor());
        QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        {
            // Waits may nest. Qt keeps override cursors on a stack, so the inner object must undo
            // only its own share when it goes.
            const store::Espera nested;
            QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        }
        // The outer wait is still in force here. An inner destructor that cleared the cursor
        // altogether would fail at this point, and one that left an entry behind would fail after
        // the outer block.
        QVERIFY(QGuiApplication::overrideCursor());
    }
    QVERIFY(!QGuiApplication::overrideCursor());
    QCOMPARE(none->count(), 0);
    principal->close();
}

void tst_StartUp::upgradeIsSaidOnceTheWindowIsUp()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sabelot.db"));
    // The file has to exist in its earlier form before startUp opens it, or there would be nothing
    // to upgrade and no notice to show.
    testsupport::makeEarlierFile(path, 0);
    auto box = testsupport::answerBox(QMessageBox::Ok);
    int status = -1;
    const auto principal
        = shell::startUp({ QStringLiteral("sabelot"), QStringLiteral("--database"), path }, status);
    QVERIFY(principal);
    // The notice may come only after startUp has returned, so the test waits for it here instead
    // of reading the count straight away.
    QVERIFY(box->wait());
    QCOMPARE(box->count(), 1);
    QCOMPARE(box->last().icon, QMessageBox::Information);
    QCOMPARE(box->last().title, widgets::applicationTitle());
    // The upgrade keeps a copy beside the database, named by adding a suffix to the full path:
    // sabelot.db gives sabelot.db.antes-de-la-version-4. The notice must contain that path and the
    // file must exist.
    const QString copy = path + QStringLiteral(".antes-de-la-version-4");
    QVERIFY2(box->last().text.contains(copy), qPrintable(box->last().text));
    QVERIFY(QFile::exists(copy));
    QVERIFY(principal->datos().TPreguntas.active());
    principal->close();

    // Once upgraded, nothing more is said.
    auto none = testsupport::noModalExpected();
    // Same path, now already upgraded by the first start.
    const auto again
        = shell::startUp({ QStringLiteral("sabelot"), QStringLiteral("--database"), path }, status);
    QVERIFY(again);
    // Lets a notice queued for after start-up appear before the count is read; without it a late
    // box could go unnoticed.
    QCoreApplication::processEvents();
    QCOMPARE(none->count(), 0);
    again->close();
}

void tst_StartUp::copiaAsAUserRunsIt()
{
    testsupport::TestDatabase db;
    QTemporaryDir dir;
    // Both verbs must behave alike. Each writes to a file named after itself, copia.db and
    // copy.db, so the second run does not meet the first one's result.
    for (const char *verb : { "copia", "copy" }) {
        const QString copy = dir.filePath(QLatin1String(verb) + QStringLiteral(".db"));
        QProcess process;
        process.start(QStringLiteral(SABELOT_PROGRAM),
            { QStringLiteral("--database"), db.settings().database, QLatin1String(verb), copy });
        QVERIFY(process.waitForFinished(30000));
        // Read before the checks so that a failing exit code or message can print what the program
        // said. The success message is itself expected on standard error.
        const QByteArray err = process.readAllStandardError();
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QVERIFY2(process.exitCode() == 0, err.constData());
        QVERIFY2(err.contains("copiada a"), err.constData());
        QVERIFY(testsupport::integrityOk(copy));
        // Beyond being a sound database, the copy must hold the same content as its source, so the
        // two dumps are compared.
        QCOMPARE(testsupport::dumpOf(copy), testsupport::dumpOf(db.settings().database));
    }
}

void tst_StartUp::startUpBuildsWindowsInOrder()
{
    testsupport::TestDatabase db;
    // One player gives the record count checked below a known value of 1.
    db.addPlayer(QStringLiteral("Ana"), true, 10);
    auto none = testsupport::noModalExpected();
    int status = -1;
    const auto principal = shell::startUp(
        { QStringLiteral("sabelot"), QStringLiteral("--database"), db.settings().database },
        status);
    QVERIFY(principal);
    QCOMPARE(status, 0);
    QVERIFY(QTest::qWaitForWindowExposed(principal.get()));
    QVERIFY(principal->isMaximized());
    QVERIFY(principal->datos().TJugadores.active());
    QVERIFY(principal->datos().TPreguntas.active());
    QVERIFY(principal->datos().TTemas.active());
    QCOMPARE(principal->datos().TJugadores.recordCount(), 1);
    // The wizard, then the scores window: both there once the main window is shown, both hidden.
    QTRY_VERIFY(principal->formJugadores() && principal->formPuntuaciones());
    QDialog *wizard = principal->formJugadores();
    TFormPuntuaciones *scores = principal->formPuntuaciones();
    QVERIFY(wizard);
    QVERIFY(scores);
    QVERIFY(!wizard->isVisible());
    QVERIFY(!scores->isVisible());
    // Direct children are listed in the order they were added to the parent, so a position in this
    // list stands for the order of creation.
    const QList<QDialog *> dialogs = principal->findChildren<QDialog *>(Qt::FindDirectChildrenOnly);
    // Checked first because indexOf gives -1 for a missing item: with the scores window at 0, a
    // missing wizard would pass the comparison below as -1 < 0.
    QVERIFY(dialogs.indexOf(wizard) >= 0);
    QVERIFY(dialogs.indexOf(wizard) < dialogs.indexOf(scores));
    QCOMPARE(none->count(), 0);
    principal->close();
}

void tst_StartUp::closingMainWindowEndsTheProgram()
{
    // The program itself: it runs until its main window closes, then ends with status 0.
    testsupport::TestDatabase db;
    const QString program = QStringLiteral(SABELOT_PROGRAM);
    QVERIFY2(QFile::exists(program), qPrintable(program));
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Makes the program finish by itself after starting, as nobody is there to close the window;
    // otherwise the wait below would run to its 30 seconds and fail.
    env.insert(QStringLiteral("SABELOT_QUIT_AFTER_START"), QStringLiteral("1"));
    process.setProcessEnvironment(env);
    process.start(program, { QStringLiteral("--database"), db.settings().database });
    QVERIFY(process.waitForFinished(30000));
    // Comes before the exit code, which means nothing if the process crashed.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
}

void tst_StartUp::sqliteStartLoadsNoServerLibrary()
{
    // A game on the embedded default needs neither PostgreSQL's client library nor the ODBC
    // driver manager (nor what they bring: TLS, Kerberos, LDAP…): the dynamic loader, asked to
    // say every library it opens, never names them.
    testsupport::TestDatabase db;
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("SABELOT_QUIT_AFTER_START"), QStringLiteral("1"));
    // Makes the glibc loader report on standard error the files it handles, including libraries
    // opened at run time such as Qt plugins.
    env.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("files"));
    process.setProcessEnvironment(env);
    process.start(
        QStringLiteral(SABELOT_PROGRAM), { QStringLiteral("--database"), db.settings().database });
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitCode(), 0);
    QStringList opened;
    for (const QByteArray &line : process.readAllStandardError().split('\n')) {
        // Takes the text between "file=" and the next space; 5 is the length of "file=". A line
        // holding "file=libQt6Sql.so.6 [0]" adds "libQt6Sql.so.6", and lines without the mark are
        // skipped.
        if (const qsizetype at = line.indexOf("file="); at >= 0)
            opened << QString::fromLocal8Bit(line.mid(at + 5).split(' ').first());
    }
    // Guards the negative checks below: with an empty list they would pass without proving
    // anything.
    QVERIFY2(opened.filter(QStringLiteral("libQt6Sql")).size() > 0,
        "the dynamic loader said nothing of the libraries it opened");
    QVERIFY2(opened.filter(QStringLiteral("sqlite")).size() > 0, qPrintable(opened.join(' ')));
    // The filter matches part of a name, so "libpq.so" also catches a versioned "libpq.so.5" or a
    // full path.
    for (const char *server : { "libpq.so", "libodbc.so", "libodbcinst.so", "sabelot_engine" })
        QVERIFY2(opened.filter(QLatin1String(server)).isEmpty(),
            qPrintable(
                QStringLiteral("%1 opened: %2").arg(QLatin1String(server), opened.join(' '))));
}

void tst_StartUp::versionAndHelpEndAtOnce_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<int>("status");
    QTest::newRow("version") << "--version" << 0;
    QTest::newRow("help") << "--help" << 0;
    // A command line that cannot be understood gives 2, distinct from the 1 of a start that
    // failed.
    QTest::newRow("unknown option") << "--nope" << 2;
}

void tst_StartUp::versionAndHelpEndAtOnce()
{
    QFETCH(QString, option);
    QFETCH(int, status);
    auto none = testsupport::noModalExpected();
    int result = -1;
    // No window comes back even when the status is 0, so a caller has to read a null result
    // together with the status.
    QVERIFY(!shell::startUp({ QStringLiteral("sabelot"), option }, result));
    QCOMPARE(result, status);
    QCOMPARE(none->count(), 0);
}

void tst_StartUp::commandsNeedNoDisplay_data()
{
    QTest::addColumn<QStringList>("arguments"); // %DIR% is a fresh folder
    QTest::addColumn<int>("status");
    // An empty expected text here or in the next column leaves that stream unchecked, since any
    // output contains the empty string.
    QTest::addColumn<QByteArray>("output"); // on standard output
    QTest::addColumn<QByteArray>("error"); // on standard error
    // Without dashes, help is taken as a command name and refused; only --help prints the help.
    QTest::newRow("unknown command")
        << QStringList { "help" } << 2 << QByteArray() << QByteArray("Orden desconocida: help");
    QTest::newRow("unknown option") << QStringList { "--bogus" } << 2 << QByteArray()
                                    << QByteArray("Opción desconocida «bogus»");
    QTest::newRow("help lists the exit statuses")
        << QStringList { "--help" } << 0
        << QByteArray("Estado de salida:\n"
                      "  0  todo ha ido bien\n"
                      "  1  la orden ha fallado, o el programa no ha podido empezar\n"
                      "  2  la línea de órdenes está mal escrita\n")
        << QByteArray();
    QTest::newRow("version") << QStringList { "--version" } << 0
                             << QByteArray("Sabelot ") + sabelot::version << QByteArray();
    // The folder is fresh, so juego.db does not exist yet, and the export is still expected to
    // succeed.
    QTest::newRow("export") << QStringList { "--database", "%DIR%/juego.db", "export",
        "%DIR%/catalogo.csv" }
                            << 0 << QByteArray() << QByteArray("Catálogo exportado a");
    QTest::newRow("help names copia")
        << QStringList { "--help" } << 0 << QByteArray("copia DESTINO") << QByteArray();
    // Unlike export, copia refuses a missing database: the same absent juego.db gives 1 here and 0
    // in the export row.
    QTest::newRow("copia of a database that is not there")
        << QStringList { "--database", "%DIR%/juego.db", "copia", "%DIR%/copia.db" } << 1
        << QByteArray() << QByteArray("no existe");
    // A missing argument counts as a badly written command line, hence 2 rather than 1.
    QTest::newRow("copia without a destination")
        << QStringList { "copia" } << 2 << QByteArray() << QByteArray("Uso: sabelot copia DESTINO");
    QTest::newRow("import of a file that is not there")
        << QStringList { "--database", "%DIR%/juego.db", "import", "%DIR%/no-existe.csv" } << 1
        << QByteArray() << QByteArray("no-existe.csv");
}

void tst_StartUp::commandsNeedNoDisplay()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QByteArray, output);
    QFETCH(QByteArray, error);
    QTemporaryDir dir;
    // Changes the strings in place wherever the mark occurs, so one row can name both a database
    // and a second file in the same folder.
    arguments.replaceInStrings(QStringLiteral("%DIR%"), dir.path());
    // No display of any kind, and no platform named: a window could not even be tried.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : { "QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY" })
        env.remove(QString::fromLatin1(name));
    // Points the standard data and configuration folders at the temporary one, so that the
    // settings and game of whoever runs the tests play no part.
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.path());
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(SABELOT_PROGRAM), arguments);
    QVERIFY(process.waitForFinished(30000));
    const QByteArray out = process.readAllStandardOutput();
    const QByteArray err = process.readAllStandardError();
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    // QVERIFY2 is used in place of QCOMPARE so that a wrong status prints the program's own error
    // text.
    QVERIFY2(process.exitCode() == status, err.constData());
    QVERIFY2(out.contains(output), out.constData());
    QVERIFY2(err.contains(error), err.constData());
}

void tst_StartUp::accessibleDescriptions()
{
    // Registered twice: with SABELOT_AUTOMATION_IDS=1 every widget reports its objectName;
    // without it the descriptions are left to people (empty here).
    const bool ids = qEnvironmentVariable("SABELOT_AUTOMATION_IDS") == QLatin1String("1");
    testsupport::TestDatabase db;
    TFormPrincipal principal(db.settings());
    // The window is built directly and taken through its steps by hand, without startUp: shown,
    // then FormCreate, then the dialogs, which must exist before the toolbar action opens one of
    // them.
    principal.show();
    principal.FormCreate();
    principal.createDialogs();
    QVERIFY(QTest::qWaitForWindowExposed(&principal));
    auto *button = principal.toolBar()->findChild<QToolButton *>(QStringLiteral("ToolButton2"));
    QVERIFY(button);
    QCOMPARE(button->accessibleDescription(), ids ? QStringLiteral("ToolButton2") : QString());
    QCOMPARE(principal.accessibleDescription(), ids ? QStringLiteral("FormPrincipal") : QString());
    QCOMPARE(principal.clientArea()->accessibleDescription(),
        ids ? QStringLiteral("ClientArea") : QString());

    // A window shown later, and a description written for people, which is kept.
    QWidget *grid = nullptr;
    // Armed before the click because the scores window is modal: the click does not return until
    // this handler has closed it.
    auto answer = testsupport::onNextModal([&](QWidget *window) {
        grid = window->findChild<QWidget *>(QStringLiteral("DBGrid1"));
        QVERIFY(grid);
        QCOMPARE(grid->accessibleDescription(), ids ? QStringLiteral("DBGrid1") : QString());
        QCOMPARE(
            window->accessibleDescription(), ids ? QStringLiteral("FormPuntuaciones") : QString());
        // Ends the modal loop, which lets the mouse click below return.
        window->close();
    });
    // The toolbar makes its own button for an action, so the button is looked up through the
    // action and clicked as a user would.
    QTest::mouseClick(principal.toolBar()->widgetForAction(
                          principal.findChild<QAction *>(QStringLiteral("ActPuntuaciones"))),
        Qt::LeftButton);
    QVERIFY(answer->wait());
    QWidget described;
    described.setObjectName(QStringLiteral("Described"));
    // Set before the widget is shown, so the identifiers, when switched on, find a description
    // already there and must not replace it with "Described".
    described.setAccessibleDescription(QStringLiteral("Para personas"));
    described.show();
    QCOMPARE(described.accessibleDescription(), QStringLiteral("Para personas"));
    principal.close();
}

int main(int argc, char *argv[])
{
    // The program's own application class is used rather than the plain one a QTEST_MAIN would
    // create, so the tests run with its services, and it must exist before any widget does.
    shell::Application app(argc, argv);
    // Set before the tests run, since the connection test expects this exact title on its error
    // box.
    widgets::setApplicationTitle(QStringLiteral("Norvalex Sabelot"));
    tst_StartUp test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_StartUp.moc"
