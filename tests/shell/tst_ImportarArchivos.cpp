// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// CSV files dropped on the main window, or named with --importar: the check with its progress
// dialog, the summary box, the import once confirmed, and what cancelling leaves behind.
#include "ShellFixture.h"
#include "game/UnidadJugar.h"
#include "shell/ImportarArchivos.h"
#include "shell/MenuPrincipal.h"
#include "shell/StartUp.h"
#include "store/connection/Sql.h"
#include "store/operations/Database.h"
#include "store/operations/Textos.h"
#include "support/Gui.h"

#include <QAbstractItemView>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTranslator>
#include <QUrl>

#include <cstdio>
#include <functional>
#include <map>

using shelltest::Frame;

namespace {

// HOJAS_DIR has to be a string literal, since it is joined to the slash when compiling.
QString hoja(const char *name) { return QStringLiteral(HOJAS_DIR "/") + QLatin1String(name); }

// Acts on the import's windows as each one shows: every action is queued, so it runs in the
// window's own event loop (a modal exec, or the events the import processes between pieces).
class Script final : public QObject {
public:
    using Action = std::function<void(QWidget *)>;

    // A filter on the application sees the events of its objects whoever created them, so the
    // import's windows need not be known beforehand. A Script has to exist before the import
    // starts, or windows shown earlier are not counted.
    Script() { qApp->installEventFilter(this); }
    ~Script() override { qApp->removeEventFilter(this); }

    // The n-th showing (from 1) of the window called name gets action.
    Script &on(const QString &name, int n, Action action)
    {
        // A second action for the same name and showing replaces the first. Returning the script
        // lets calls be chained.
        m_actions[{ name, n }] = std::move(action);
        return *this;
    }
    // A name that was never shown gives 0, so tests can also check that a window did not appear.
    [[nodiscard]] int shown(const QString &name) const { return m_shown.value(name); }
    // The summary's text and list as they were shown.
    QString resumen;
    QString lista;
    // The text of the latest message box shown.
    QString mensaje;

protected:
    // Watches Show events, counts each new window under its object name, keeps its texts and
    // queues the action registered for that showing. It returns false on every path, so the events
    // still reach their windows.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The widget test comes before the static_cast below, which is valid for widgets alone.
        if (event->type() != QEvent::Show || !watched->isWidgetType())
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        // Child widgets get Show events too; just the windows are counted.
        if (!widget->isWindow())
            return false;
        // A window shown again (a progress dialog shows itself too) counts once.
        for (const QPointer<QWidget> &seen : std::as_const(m_windows)) {
            // The list holds QPointers, which turn null when a window is destroyed. A later window
            // that happens to get the same address is therefore still counted as new.
            if (seen == widget)
                return false;
        }
        m_windows << widget;
        const QString name = widget->objectName();
        // Counted per name and from 1. The progress dialog for checking and the one for storing
        // share a name, so the second is showing 2 of "ProgresoImportacion".
        const int n = ++m_shown[name];
        // Read at the moment of showing, because the queued action may close the window, and tests
        // read these texts after it has gone. A window without these controls leaves the earlier
        // texts as they were.
        if (const auto *label = widget->findChild<QLabel *>(QStringLiteral("LResumen")))
            resumen = label->text();
        if (const auto *list
            = widget->findChild<QPlainTextEdit *>(QStringLiteral("ListaProblemas")))
            lista = list->toPlainText();
        if (const auto *box = qobject_cast<QMessageBox *>(widget))
            mensaje = box->text();
        const auto found = m_actions.find({ name, n });
        if (found != m_actions.end()) {
            // The window may be destroyed before the queued call runs; the pointer is then null
            // and the action is skipped.
            QPointer<QWidget> target(widget);
            const Action action = found->second;
            // With the script as context, a call still waiting is dropped when the script is
            // destroyed.
            QMetaObject::invokeMethod(
                this,
                [target, action] {
                    if (target)
                        action(target);
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    std::map<std::pair<QString, int>, Action> m_actions;
    QHash<QString, int> m_shown;
    QList<QPointer<QWidget>> m_windows;
};

// Makes an action that presses the named button. The picture is saved first, since the click may
// close the window. Both names are kept as plain pointers, so pass string literals or other text
// that outlives the action.
Script::Action click(const char *button, const char *picture = nullptr)
{
    return [button, picture](QWidget *window) {
        if (picture)
            testsupport::grabToPng(window, QLatin1String(picture));
        auto *target = window->findChild<QPushButton *>(QLatin1String(button));
        QVERIFY2(target, button);
        QTest::mouseClick(target, Qt::LeftButton);
    };
}

Script::Action cancelProgress()
{
    return [](QWidget *window) {
        auto *progress = qobject_cast<QProgressDialog *>(window);
        QVERIFY(progress);
        // The progress dialog's push button is its cancel button, so it is found by type and needs
        // no name.
        auto *cancel = progress->findChild<QPushButton *>();
        QVERIFY(cancel);
        QTest::mouseClick(cancel, Qt::LeftButton);
    };
}

// Drags files over the main window and drops them there, then lets the import run.
void drop(QWidget *window, const QStringList &files)
{
    // The events keep just a pointer to this data, so it has to outlive both of them.
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString &file : files)
        urls << QUrl::fromLocalFile(file);
    mime.setUrls(urls);
    const QPoint at = window->rect().center();
    // A drop follows an accepted drag, so the enter event goes first and its acceptance is
    // checked. sendEvent delivers at once, with no real drag by the platform.
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent dropped(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &dropped);
    QVERIFY(dropped.isAccepted());
    // The import starts from the event loop and not inside the drop. This call runs it with its
    // dialogs, so callers can check the outcome as soon as drop returns.
    QCoreApplication::processEvents();
}

// Writes a sheet with the given number of different questions under topic GEO, which the test's
// database must already have for the rows to be valid.
QString bigFile(const QTemporaryDir &dir, int questions)
{
    QString path = dir.filePath(QStringLiteral("muchas.csv"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    file.write("Pregunta;RespuestaValida;Respuesta1;Respuesta2;Respuesta3;Tema;Grupo\r\n");
    for (int i = 0; i < questions; ++i) {
        // For i = 12 the row is "¿Cuánto es 12 más uno?";13;13;12;"12; o dos";GEO;Grupo 2, the
        // group coming from 12 % 11 + 1. The right answer repeats the first option, and the quoted
        // third option contains the separator, so quoting is tested on each row.
        const QByteArray n = QByteArray::number(i);
        file.write("\"¿Cuánto es " + n + " más uno?\";" + QByteArray::number(i + 1) + ";"
            + QByteArray::number(i + 1) + ";" + n + ";\"" + n + "; o dos\";GEO;Grupo "
            + QByteArray::number(i % 11 + 1) + "\r\n");
    }
    // The QFile is destroyed on return, which writes out what it still buffers before the caller
    // uses the path.
    return path;
}

// Types a file's path into Qt's file dialog, as a user does, and presses Enter.
void chooseFile(QFileDialog *dialog, const QString &path, const QString &picture)
{
    // The folder is set first, so that the bare file name typed below is looked up there.
    dialog->setDirectory(QFileInfo(path).absolutePath());
    // This is the name of the edit box in Qt's own file dialog; a native dialog of the platform
    // would have no such child.
    auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    QVERIFY(name);
    name->setText(QFileInfo(path).fileName());
    // The picture comes before Return, which accepts the dialog.
    testsupport::grabToPng(dialog, picture);
    QTest::keyClick(name, Qt::Key_Return);
}

// A snapshot to compare before and after an import: the number of questions and their total
// length, the topics in full and the number of players. Scores are not in it, so a test that cares
// about them has to read them itself.
QList<QVariantList> everything(const testsupport::TestDatabase &db)
{
    // sum over an empty table is null; coalesce turns it into 0.
    QList<QVariantList> rows = db.rows(
        QStringLiteral("select count(*), coalesce(sum(length(Pregunta)), 0) from pregunta"));
    // Ordered by ID, so that two snapshots of the same topics compare equal.
    rows << db.rows(QStringLiteral("select ID, Nombre, Nota from tema order by ID"));
    rows << db.rows(QStringLiteral("select count(*) from jugador"));
    return rows;
}

} // namespace

// Most tests follow one pattern: build a Frame with a few rows, register actions in a Script, drop
// files on the main window, then compare what was shown with what is in the database.
class tst_ImportarArchivos final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void bigFileShowsProgressAndCancelLeavesTheDatabase_data();
    void bigFileShowsProgressAndCancelLeavesTheDatabase();
    void confirmedImportShowsInTheOpenWindows();
    void badRowsAreListedAndCanBeCopied();
    void dropIsRefusedWhileARowIsPending();
    void importarOnTheCommandLineOffersTheFiles();
    void fileReplacedBetweenTheChecksAndTheStore_data();
    void fileReplacedBetweenTheChecksAndTheStore();
    void gameAnswerWhileImportingIsRefused();
    void menuImportsABankAndExportsTheCatalogue();
    void finishedImportCountsInSpanish();
};

void tst_ImportarArchivos::bigFileShowsProgressAndCancelLeavesTheDatabase_data()
{
    // Chooses the stage that is cancelled: the check, before a summary exists, or the store, after
    // the import has been confirmed.
    QTest::addColumn<bool>("whileStoring");
    QTest::newRow("cancel while checking") << false;
    QTest::newRow("cancel while storing") << true;
}

void tst_ImportarArchivos::bigFileShowsProgressAndCancelLeavesTheDatabase()
{
    QFETCH(bool, whileStoring);
    QTemporaryDir dir;
    // Large enough for the progress dialog to appear; the small sheets of
    // confirmedImportShowsInTheOpenWindows finish without one.
    const QString file = bigFile(dir, 100000);
    Frame frame([](const testsupport::TestDatabase &db) {
        // GEO makes the rows of the big file valid, and the stored question gives the comparison
        // at the end something to lose.
        db.addTopic(QStringLiteral("GEO"), QStringLiteral("Geografía"));
        db.addQuestion(QStringLiteral("¿Ya estaba?"), QStringLiteral("Sí"), QStringLiteral("Sí"),
            QStringLiteral("No"), QStringLiteral("Quizá"), QStringLiteral("GEO"),
            QStringLiteral("Grupo 1"));
    });
    const QList<QVariantList> before = everything(frame.db);
    const QString progress = QStringLiteral("ProgresoImportacion");
    Script script;
    // To cancel the store, the summary has to be confirmed first, and the dialog to cancel is then
    // the second one. To cancel the check, the first dialog is enough and no summary follows.
    if (whileStoring)
        script.on(QStringLiteral("ResumenImportacion"), 1, click("BotonImportar"))
            .on(progress, 2, cancelProgress());
    else
        script.on(progress, 1, cancelProgress());
    drop(frame.principal.get(), { file });
    QCOMPARE(script.shown(progress), whileStoring ? 2 : 1);
    QCOMPARE(script.shown(QStringLiteral("ResumenImportacion")), whileStoring ? 1 : 0);
    if (whileStoring)
        QVERIFY2(script.resumen.startsWith(QStringLiteral("Se importarán 0 temas, 100000 "
                                                          "preguntas y 0 jugadores.")),
            qPrintable(script.resumen));
    // Cancelling leaves the tables as they were, even when part of the rows had been sent to the
    // store.
    QCOMPARE(everything(frame.db), before);
    // The program's own open table is checked too, not just the database behind it.
    QCOMPARE(frame.principal->datos().TPreguntas.recordCount(), 1);
}

void tst_ImportarArchivos::confirmedImportShowsInTheOpenWindows()
{
    Frame frame([](const testsupport::TestDatabase &db) {
        for (const char *id : { "GEO", "LEN", "MAT" })
            db.addTopic(QLatin1String(id), QStringLiteral("Tema ") + QLatin1String(id));
        db.addQuestion(QStringLiteral("¿Cuál es la capital de Francia?"), QStringLiteral("París"),
            QStringLiteral("París"), QStringLiteral("Roma"), QStringLiteral("Madrid"),
            QStringLiteral("GEO"), QStringLiteral("Grupo 1"));
    });
    // The topics window is opened before the import, so the last checks show that it is refreshed
    // and not merely read afresh when opened.
    frame.principal->ActTemasExecute();
    store::Database &datos = frame.principal->datos();
    QCOMPARE(datos.TTemas.recordCount(), 3);
    QTemporaryDir dir;
    const QString topics = dir.filePath(QStringLiteral("temas.csv"));
    QFile file(topics);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // BIO is new. GEO has the name and empty note of the stored topic, so it counts as a repeat
    // and is skipped.
    file.write("ID;Nombre;Nota\r\nBIO;Biología;Seres vivos\r\nGEO;Tema GEO;\r\n");
    file.close();

    Script script;
    script.on(QStringLiteral("ResumenImportacion"), 1, click("BotonImportar", "importar-resumen"));
    // Three files dropped together make one import with a single summary.
    drop(frame.principal.get(),
        { topics, hoja("excel-punto-y-coma.csv"), hoja("windows-1252.csv") });
    QCOMPARE(script.shown(QStringLiteral("ResumenImportacion")), 1);
    QCOMPARE(script.shown(QStringLiteral("ProgresoImportacion")), 0); // small files
    const QStringList lines = script.resumen.split(QLatin1Char('\n'));
    QCOMPARE(lines.value(0), QStringLiteral("Se importarán 1 tema, 5 preguntas y 0 jugadores."));
    // Repeated rows are left out and counted apart from those to be imported; they do not block
    // the import as a row with a problem does.
    QCOMPARE(lines.value(1), QStringLiteral("Omitidas por repetidas: 1 pregunta, 1 tema."));
    QVERIFY2(lines.value(2).endsWith(
                 QStringLiteral("windows-1252.csv se ha leído como Windows-1252, porque no está "
                                "en UTF-8.")),
        qPrintable(lines.value(2)));
    // Stored, and shown by the windows that were open.
    QCOMPARE(frame.db.scalar(QStringLiteral("select count(*) from pregunta")).toInt(), 6);
    QCOMPARE(datos.TTemas.recordCount(), 4);
    QCOMPARE(datos.TPreguntas.recordCount(), 6);
    QMdiSubWindow *temas = frame.child(QStringLiteral("FormTemas"));
    QVERIFY(temas);
    auto *grid = temas->findChild<QAbstractItemView *>();
    QVERIFY(grid);
    QCOMPARE(grid->model()->rowCount(), 4);
}

void tst_ImportarArchivos::badRowsAreListedAndCanBeCopied()
{
    Frame frame([](const testsupport::TestDatabase &db) {
        db.addTopic(QStringLiteral("GEO"), QStringLiteral("Geografía"));
    });
    const QList<QVariantList> before = everything(frame.db);
    Script script;
    script.on(QStringLiteral("ResumenImportacion"), 1, [](QWidget *window) {
        testsupport::grabToPng(window, QStringLiteral("importar-problemas"));
        // Copy before close: once the window is closed there is no list left to copy.
        click("BotonCopiar")(window);
        click("BotonCerrar")(window);
    });
    // Emptied first, so that the text compared below can come from this copy alone.
    QApplication::clipboard()->clear();
    drop(frame.principal.get(), { hoja("espacios.csv") });
    QCOMPARE(script.shown(QStringLiteral("ResumenImportacion")), 1);
    // Two bad rows stop the whole import, including the good one that the summary also counts.
    QVERIFY2(script.resumen.startsWith(
                 QStringLiteral("No se importará nada: hay 2 filas con problemas.")),
        qPrintable(script.resumen));
    QVERIFY2(script.resumen.contains(QStringLiteral("Las demás filas están bien: 0 temas, 1 "
                                                    "pregunta y 0 jugadores.")),
        qPrintable(script.resumen));
    QVERIFY(script.resumen.contains(QStringLiteral("Todas las diferencias son blancos")));
    const QStringList listed = script.lista.split(QLatin1Char('\n'));
    QCOMPARE(listed.size(), 2);
    // The dot makes a blank visible: «Roma» and «Roma·» differ just by it, which is what the
    // closing note about blanks refers to.
    QVERIFY2(listed[0].endsWith(QStringLiteral("espacios.csv», línea 2: la respuesta válida «Roma» "
                                               "no es igual a ninguna de las tres opciones; la más "
                                               "parecida es «Roma·» (opción A)")),
        qPrintable(listed[0]));
    // The copy holds the whole list, with the files' paths, and the closing note.
    const QStringList copied = QApplication::clipboard()->text().split(QLatin1Char('\n'));
    // Two listed rows and the closing note.
    QCOMPARE(copied.size(), 3);
    // The window shows the bare file name and the copy the full path. Dropping the opening « with
    // mid(1) and putting « and the folder in front turns «espacios.csv» into the form expected in
    // the copy.
    for (int i = 0; i < 2; ++i)
        QCOMPARE(copied[i],
            QStringLiteral("«") + QFileInfo(HOJAS_DIR).absoluteFilePath() + QLatin1Char('/')
                + listed[i].mid(1));
    QVERIFY(copied[2].startsWith(QStringLiteral("Todas las diferencias son blancos")));
    QCOMPARE(everything(frame.db), before);
}

void tst_ImportarArchivos::dropIsRefusedWhileARowIsPending()
{
    Frame frame([](const testsupport::TestDatabase &db) {
        db.addTopic(QStringLiteral("GEO"), QStringLiteral("Geografía"));
    });
    store::Database &datos = frame.principal->datos();
    // Leaves a new row pending in the questions table, which is the state in which an import has
    // to be refused.
    datos.TPreguntas.Insert();
    Script script;
    script.on(QStringLiteral("ImportarRechazado"), 1, [](QWidget *window) {
        auto *box = qobject_cast<QMessageBox *>(window);
        QVERIFY(box);
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    });
    drop(frame.principal.get(), { hoja("excel-punto-y-coma.csv") });
    QCOMPARE(script.shown(QStringLiteral("ImportarRechazado")), 1);
    QCOMPARE(script.mensaje,
        QStringLiteral("No se puede importar mientras hay una fila de preguntas a medio editar: "
                       "guárdala o cancélala y vuelve a intentarlo."));
    QCOMPARE(script.shown(QStringLiteral("ResumenImportacion")), 0);
    // The refusal neither stores nor discards the pending row: the table is still inserting and
    // the database still has no question.
    QCOMPARE(datos.TPreguntas.state(), store::DataSetState::Insert);
    QCOMPARE(frame.db.scalar(QStringLiteral("select count(*) from pregunta")).toInt(), 0);
    // Drops the pending row, so that the main window closes with nothing half edited.
    datos.TPreguntas.Cancel();
}

void tst_ImportarArchivos::importarOnTheCommandLineOffersTheFiles()
{
    if (testsupport::backend() != testsupport::Backend::Sqlite)
        return; // --database names an SQLite file
    QTemporaryDir dir;
    const QString database = dir.filePath(QStringLiteral("juego.db"));
    Script script;
    script.on(QStringLiteral("ResumenImportacion"), 1, click("BotonImportar"));
    const QString settings = dir.filePath(QStringLiteral("sabelot.conf"));
    // Creates an empty settings file. The temporary QFile closes it at the end of the statement,
    // before the program reads it.
    QFile(settings).open(QIODevice::WriteOnly);
    int status = -1;
    const std::unique_ptr<TFormPrincipal> principal
        = shell::startUp({ QStringLiteral("sabelot"), QStringLiteral("--settings"), settings,
                             QStringLiteral("--database"), database, QStringLiteral("--importar"),
                             hoja("tabuladores.tsv") },
            status);
    QVERIFY(principal);
    // startUp returns before the files are offered; the summary appears when events are processed,
    // as the next two lines show.
    QCOMPARE(script.shown(QStringLiteral("ResumenImportacion")), 0); // once the loop runs
    QCoreApplication::processEvents();
    QCOMPARE(script.shown(QStringLiteral("ResumenImportacion")), 1);
    QVERIFY2(script.resumen.startsWith(
                 QStringLiteral("Se importarán 0 temas, 3 preguntas y 0 jugadores.")),
        qPrintable(script.resumen));
    store::Database &datos = principal->datos();
    // This answer has a comma in it. Finding it whole shows that in a tab-separated file a comma
    // does not split a field.
    QSqlQuery query = store::sql::run(datos.connection.database(),
        QStringLiteral("select count(*) from pregunta where Respuesta2 = ?"),
        { QStringLiteral("nadie, nunca") });
    QVERIFY(query.next());
    QCOMPARE(query.value(0).toInt(), 1);
    // Ends the query before the window that owns the connection is closed.
    query.finish();
    principal->close();
}

void tst_ImportarArchivos::fileReplacedBetweenTheChecksAndTheStore_data()
{
    QTest::addColumn<bool>("inPlace"); // rewritten in the same file, or a new file renamed over it
    QTest::newRow("renamed over it") << false;
    QTest::newRow("rewritten in place") << true;
}

// Swaps the sheet for one that adds a player while the summary is on screen, then confirms.
// Whichever way it was swapped, the player must not get in.
void tst_ImportarArchivos::fileReplacedBetweenTheChecksAndTheStore()
{
    QFETCH(bool, inPlace);
    Frame frame([](const testsupport::TestDatabase &db) {
        db.addTopic(QStringLiteral("GEO"), QStringLiteral("Geografía"));
    });
    QTemporaryDir dir;
    const QString sheet = dir.filePath(QStringLiteral("hoja.csv"));
    const auto write = [](const QString &path, const QByteArray &bytes) {
        QFile file(path);
        // A failed check returns from this lambda alone and marks the test as failed; the test
        // itself goes on.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(bytes), bytes.size());
    };
    write(sheet,
        "Pregunta,RespuestaValida,Respuesta1,Respuesta2,Respuesta3,Tema,Grupo\r\n"
        "¿Capital de Francia?,París,París,Roma,Madrid,GEO,Grupo 1\r\n");
    const QByteArray intruder = "Jugador,Activo,Puntuacion\r\nIntruso,Sí,999999\r\n";
    Script script;
    script.on(QStringLiteral("ResumenImportacion"), 1, [&](QWidget *window) {
        // Between the check the summary shows and the store.
        if (inPlace) {
            // Changes the contents of the very file that was checked, so the import has to notice
            // it and stop with an error.
            write(sheet, intruder);
        } else {
            // Here just the name changes hands: the checked file keeps its contents for whoever
            // has it open.
            write(sheet + QStringLiteral(".new"), intruder);
            // The C function replaces an existing target on POSIX systems, whereas QFile::rename
            // refuses when the new name is taken.
            QVERIFY(::rename(QFile::encodeName(sheet + QStringLiteral(".new")).constData(),
                        QFile::encodeName(sheet).constData())
                == 0);
        }
        click("BotonImportar")(window);
    });
    // Waits for the error box of the in-place case. In the renamed case no box may come, which
    // count() checks below.
    auto box = testsupport::onNextModal([](QWidget *window) { window->close(); });
    drop(frame.principal.get(), { sheet });
    QVERIFY2(script.resumen.startsWith(QStringLiteral("Se importarán 0 temas, 1 pregunta")),
        qPrintable(script.resumen));
    QCOMPARE(frame.db
                 .scalar(QStringLiteral("select count(*) from jugador where Jugador = ?"),
                     { QStringLiteral("Intruso") })
                 .toInt(),
        0);
    if (inPlace) {
        QVERIFY(box->wait());
        qInfo("%s", qUtf8Printable(box->last().text));
        QVERIFY2(box->last().text.contains(QStringLiteral("ha cambiado desde que se comprobó")),
            qPrintable(box->last().text));
        // The change stops the import as a whole: not even the question shown in the summary is
        // stored.
        QCOMPARE(frame.db.scalar(QStringLiteral("select count(*) from pregunta")).toInt(), 0);
    } else {
        // The file that was checked is still open: it is what goes in.
        QCOMPARE(box->count(), 0);
        QCOMPARE(frame.db.scalar(QStringLiteral("select count(*) from pregunta")).toInt(), 1);
    }
    // Static, so that it counts across the two data rows. A row that fails returns before this
    // line, so the closing message needs both to have passed.
    static int trials = 0;
    if (++trials == 2)
        qInfo("file replaced between the check and the store (renamed over, rewritten in place): "
              "what is stored is what the summary showed: trials 2, survived 2, lost 0");
}

void tst_ImportarArchivos::gameAnswerWhileImportingIsRefused()
{
    QTemporaryDir dir;
    const QString file = bigFile(dir, 100000);
    // Filled in by the callback below, which runs while the Frame is being built; the score
    // queries need this id.
    qint64 ana = 0;
    Frame frame([&](const testsupport::TestDatabase &db) {
        db.addTopic(QStringLiteral("GEO"), QStringLiteral("Geografía"));
        db.addQuestion(QStringLiteral("¿Capital de Francia?"), QStringLiteral("París"),
            QStringLiteral("París"), QStringLiteral("Roma"), QStringLiteral("Madrid"),
            QStringLiteral("GEO"), QStringLiteral("Grupo 1"));
        ana = db.addPlayer(QStringLiteral("Ana"), true, 0);
    });
    const QList<QVariantList> before = everything(frame.db);
    // A game in a window of its own, on the program's one connection.
    auto *game = new TFormJugar(frame.principal->datos().connection, QStringLiteral("Grupo 1"));
    // The window deletes itself on closing, so game may not be used after the close at the end.
    game->setAttribute(Qt::WA_DeleteOnClose);
    game->show();
    QVERIFY(QTest::qWaitForWindowExposed(game));
    const auto label
        = [&](const char *name) { return game->findChild<QLabel *>(QLatin1String(name))->text(); };
    const QString progress = QStringLiteral("ProgresoImportacion");
    // Starts at a value the check below rejects, so an action that never ran cannot pass.
    Qt::WindowModality modality = Qt::NonModal;
    QString refusal;
    QString verdict;
    Script script;
    // The second progress dialog belongs to the store, when the transaction is open; the first,
    // for the check, is left to finish.
    script.on(QStringLiteral("ResumenImportacion"), 1, click("BotonImportar"))
        .on(progress, 2, [&](QWidget *window) {
            modality = window->windowModality();
            // The game's right answer while the import's transaction is open.
            auto box = testsupport::onNextModal([](QWidget *shown) { shown->close(); });
            auto *optionA = game->findChild<QRadioButton *>(QStringLiteral("OA"));
            QVERIFY(optionA);
            // The test sends the click straight to the option, so it reaches the game even though
            // the progress dialog is application modal.
            QTest::mouseClick(optionA, Qt::LeftButton, {}, QPoint(8, optionA->height() / 2));
            if (box->wait())
                refusal = box->last().text;
            // Read before cancelling, to record what the player sees while the import still holds
            // the connection.
            verdict = label("LVeredicto") + QLatin1Char(' ') + label("LPuntuacion");
            // Cancels after the game's answer, so the import is rolled back with the answer
            // already tried. An answer written inside that transaction would have been lost with
            // it.
            cancelProgress()(window);
        });
    drop(frame.principal.get(), { file });
    QCOMPARE(script.shown(progress), 2);
    qInfo("game answer while importing: %s", qUtf8Printable(refusal));
    QCOMPARE(modality, Qt::ApplicationModal);
    QVERIFY2(refusal.contains(QStringLiteral("ocupada con una importación")), qPrintable(refusal));
    QVERIFY2(!verdict.contains(QStringLiteral("Respuesta correcta")), qPrintable(verdict));
    // Cancelled: nothing of the import, and the answer was never in its transaction.
    QCOMPARE(everything(frame.db), before);
    // The score is read by itself, because the snapshot above does not include it.
    QCOMPARE(frame.db.scalar(QStringLiteral("select Puntuacion from jugador where Id = ?"), { ana })
                 .toInt(),
        0);
    // Once the import is over, the same answer is stored.
    auto none = testsupport::noModalExpected();
    auto *optionA = game->findChild<QRadioButton *>(QStringLiteral("OA"));
    QTest::mouseClick(optionA, Qt::LeftButton, {}, QPoint(8, optionA->height() / 2));
    QCOMPARE(none->count(), 0);
    // A right answer adds 10 to Ana's 0, which shows that the game and the connection still work
    // after the refusal.
    QCOMPARE(frame.db.scalar(QStringLiteral("select Puntuacion from jugador where Id = ?"), { ana })
                 .toInt(),
        10);
    game->close();
    qInfo("import cancelled while a game answers: the answer refused at once, nothing stored "
          "by either: trials 1, survived 1, lost 0");
}

void tst_ImportarArchivos::menuImportsABankAndExportsTheCatalogue()
{
    Frame frame([](const testsupport::TestDatabase &db) {
        db.addTopic(QStringLiteral("GEO"), QStringLiteral("Geografía"));
        db.addTopic(QStringLiteral("MUS"), QStringLiteral("Música"));
    });
    TFormPrincipal &principal = *frame.principal;
    // Qt's own dialogs speak Spanish in the program, as here.
    QTranslator spanish;
    // If Qt's Spanish translation is not installed, the test goes on with the dialogs in their
    // default language; no check below depends on it.
    if (spanish.load(
            QStringLiteral("qtbase_es"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&spanish);
    // After the menu's last group: a separator, then the import and the export (and the
    // results after them); the popup keeps six.
    const QList<QAction *> menu = principal.menuSabelot()->actions();
    // Actions 0 to 5 are those the popup also has, 6 is the separator, 7 the import, 8 the export
    // and 9 the results.
    QCOMPARE(menu.size(), 10);
    QVERIFY(menu[6]->isSeparator());
    QCOMPARE(menu[7]->text(), QStringLiteral("Importar preguntas…"));
    QCOMPARE(menu[8]->text(), QStringLiteral("Exportar el catálogo…"));
    QCOMPARE(principal.popupMenu()->actions().size(), 6);
    QCOMPARE(principal.popupMenu()->actions()[5]->text(), menu[5]->text());

    const QString bank = QStringLiteral(BANCOS_DIR "/geografia-musica.gift");
    QString bankText;
    QString summary;
    // The import opens three modal windows in turn: the file dialog, the options for the bank and
    // the summary. Their handlers are queued in that order before the menu action is triggered.
    auto modals = testsupport::onNextModal([&](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        QVERIFY2(dialog, qPrintable(modal->metaObject()->className()));
        // Several files can be picked at once, as with a drop.
        QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFiles);
        chooseFile(dialog, bank, QStringLiteral("importar-dialogo"));
    });
    modals->thenCall([&](QWidget *modal) {
        QCOMPARE(modal->objectName(), QStringLiteral("OpcionesBanco"));
        bankText = modal->findChild<QLabel *>()->text();
        auto *grupo = modal->findChild<QComboBox *>(QStringLiteral("ComboGrupo"));
        // The bank's questions go to the group chosen here; the count in the database below is
        // made by this same name.
        grupo->setCurrentIndex(grupo->findText(QStringLiteral("Grupo 6")));
        testsupport::grabToPng(modal, QStringLiteral("importar-gift-opciones"));
        QTest::mouseClick(
            modal->findChild<QPushButton *>(QStringLiteral("BotonSeguir")), Qt::LeftButton);
    });
    modals->thenCall([&](QWidget *modal) {
        QCOMPARE(modal->objectName(), QStringLiteral("ResumenImportacion"));
        summary = modal->findChild<QLabel *>(QStringLiteral("LResumen"))->text();
        testsupport::grabToPng(modal, QStringLiteral("importar-gift-resumen"));
        QTest::mouseClick(
            modal->findChild<QPushButton *>(QStringLiteral("BotonImportar")), Qt::LeftButton);
    });
    menu[7]->trigger();
    QVERIFY(modals->wait());
    QVERIFY2(bankText.contains(QLatin1String("GIFT")), qPrintable(bankText));
    QVERIFY2(
        summary.startsWith(QStringLiteral("Se importarán 0 temas, 4 preguntas y 0 jugadores.")),
        qPrintable(summary));
    // Questions that do not fit the program's form are listed with their line and the reason, and
    // do not stop the other 4 from being imported.
    QVERIFY2(summary.contains(QStringLiteral("Sin importar, porque Sabelot no tiene sitio para "
                                             "ellas: 4 preguntas:\n  «geografia-musica.gift», "
                                             "línea 19: es una pregunta de verdadero o falso")),
        qPrintable(summary));
    QCOMPARE(frame.db
                 .scalar(QStringLiteral("select count(*) from pregunta where Grupo = ?"),
                     { QStringLiteral("Grupo 6") })
                 .toInt(),
        4);
    // The finished import says what it stored, in a box that waits for nobody.
    const QList<QMessageBox *> boxes = testsupport::topLevelWindows<QMessageBox>();
    // The box is not modal, so it is found among the open windows and has to be closed by hand.
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.first()->objectName(), QStringLiteral("ImportacionTerminada"));
    QCOMPARE(boxes.first()->text(), QStringLiteral("Importadas 4 preguntas y 0 temas."));
    boxes.first()->close();
    // Lets go of the import's handlers before those for the export are set up.
    modals.reset();

    // The export: the type of file chosen in the dialog is the format.
    QTemporaryDir dir;
    // Given without an extension on purpose: the chosen filter supplies it, so para-moodle is
    // written as para-moodle.gift.
    const QString exported = dir.filePath(QStringLiteral("para-moodle"));
    auto save = testsupport::onNextModal([&](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        QVERIFY(dialog);
        QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
        dialog->selectNameFilter(QStringLiteral("GIFT, para Moodle (*.gift)"));
        chooseFile(dialog, exported, QStringLiteral("exportar-dialogo"));
    });
    // The second modal window is the message that the export is done; its text is checked below.
    save->thenClick(QMessageBox::Ok);
    menu[8]->trigger();
    QVERIFY(save->wait());
    QCOMPARE(save->last().text,
        QStringLiteral("Catálogo exportado a %1.gift.").arg(QDir::toNativeSeparators(exported)));
    QFile gift(exported + QStringLiteral(".gift"));
    QVERIFY(gift.open(QIODevice::ReadOnly));
    const QByteArray text = gift.readAll();
    // The category is built from the topic and the group, here MUS and Grupo 6.
    QVERIFY2(text.contains("$CATEGORY: $course$/top/MUS/Grupo 6\n"), text.constData());
    // In GIFT an equals sign marks a right answer. One for each question gives 4, the number
    // imported above.
    QCOMPARE(text.count("\t="), 4);
}

void tst_ImportarArchivos::finishedImportCountsInSpanish()
{
    store::catalogo::Resumen resumen;
    resumen.preguntas = 5010;
    resumen.temas = 12;
    // Thousands are separated by a dot. The players, not set here, are left out of the sentence,
    // while a zero number of topics is still named, as the box in the menu test shows.
    QCOMPARE(shell::importadas(resumen), QStringLiteral("Importadas 5.010 preguntas y 12 temas"));
    resumen.preguntas = 1;
    resumen.temas = 1;
    resumen.jugadores = 1234567;
    // One of a kind takes the singular, and with three parts a comma joins the first two and «y»
    // the last.
    QCOMPARE(shell::importadas(resumen),
        QStringLiteral("Importadas 1 pregunta, 1 tema y 1.234.567 jugadores"));
    // The two sides of the limit: the dot first appears at 1000.
    QCOMPARE(store::miles(999), QStringLiteral("999"));
    QCOMPARE(store::miles(1000), QStringLiteral("1.000"));
}

QTEST_MAIN(tst_ImportarArchivos)
#include "tst_ImportarArchivos.moc"
