// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// The topics window and the topic dialog, driven by keys and clicks on a real database.
#include "CatalogueFixture.h"
#include "catalogue/UnidadNuevoTema.h"
#include "catalogue/UnidadPreguntas.h"
#include "catalogue/UnidadTemas.h"
#include "widgets/data/DbEdit.h"
#include "widgets/data/DbGrid.h"
#include "widgets/data/DbLookupComboBox.h"

#include <QAbstractItemModel>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QPointer>
#include <QToolButton>
#include <QToolTip>

using cataloguetests::BoxAnswers;
using cataloguetests::Fixture;
using cataloguetests::typeText;
using testsupport::ModalAnswer;
using testsupport::noModalExpected;
using testsupport::onNextModal;
using Dialog = QPointer<TFormNuevoTema>;

// The answers column in leavingNota_data holds this list type, and QTest keeps column values by
// meta-type. The macro specialises a Qt template, so it has to stand outside the unnamed namespace
// below.
Q_DECLARE_METATYPE(QList<QMessageBox::StandardButton>)

namespace {

// Searches the dialog's whole child tree by object name and type and gives null when nothing
// matches. The tests use the result without a check, so the names passed here must match the
// object names the dialog sets.
widgets::DbEdit *edit(QWidget *dialog, const char *name)
{
    return dialog->findChild<widgets::DbEdit *>(QLatin1String(name));
}

QToolButton *button(QWidget *dialog, const char *name)
{
    return dialog->findChild<QToolButton *>(QLatin1String(name));
}

// The dialog a modal window is, made active so that focus moves as the user sees it.
TFormNuevoTema *asDialog(QWidget *modal)
{
    // Gives null when the modal window is something else, such as a message box; callers test for
    // that before using the dialog.
    auto *dialog = qobject_cast<TFormNuevoTema *>(modal);
    if (dialog) {
        QApplication::setActiveWindow(dialog);
        // A failed activation only warns, so the handler still runs. Without an active window
        // hasFocus() is false for each box, and the warning explains the focus checks that then
        // fail.
        if (!QTest::qWaitForWindowActive(dialog))
            qWarning("the topic dialog did not become active");
    }
    return dialog;
}

// Where the focus is once the dialog is active again after a box closed (a window manager gives
// it back; the offscreen platform leaves no window active).
QWidget *refocused(QDialog *dialog)
{
    QApplication::setActiveWindow(dialog);
    if (!QTest::qWaitForWindowActive(dialog))
        qWarning("the dialog did not become active again");
    // Read from the application, not the dialog, so it is null when no window is active and a
    // comparison with a box then fails.
    return QApplication::focusWidget();
}

// The click comes first because it moves the focus as a user would, so the box that had it is left
// before typing starts. Ctrl+A then selects the old text, and the first typed character replaces
// all of it.
void replaceText(QWidget *box, const QString &text)
{
    QTest::mouseClick(box, Qt::LeftButton);
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    typeText(box, text);
}

} // namespace

// Each test adds its rows, calls openTemas and then drives the grid. Most dialog tests go through
// onDialog: the handler runs while the dialog is up and copies what it sees into locals, which the
// test compares after the dialog has closed. A QVERIFY that fails inside a handler returns from
// the handler only, so the test goes on to its later checks though it is already marked as failed.
class tst_UnidadTemas final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QTest calls init and cleanup around every test and around every row of a data table, so no
    // row sees what another one stored.
    void init();
    void cleanup();

    void windowShape();
    void rightClickShowsMainPopup();
    void rightClickOnARowMovesNothing();
    void gridOpensDialogInEditState_data();
    void gridOpensDialogInEditState();
    void functionKeysInGrid_data();
    void functionKeysInGrid();
    void modificarOnEmptyTableStartsNewRow();
    void gridAcceptsNoTypingAndDeletesNothing();
    void nuevoAceptarUntouchedStoresNothing();
    void nuevoStoresAndShowsEverywhere();
    void modificarTitleBarCloseDiscards();
    void escapeInTheDialogDoesNothing();
    void aceptarWithFocusInNombreStores_data();
    void aceptarWithFocusInNombreStores();
    void leavingNota_data();
    void leavingNota();
    void cancelar_data();
    void cancelar();
    void refusedRowKeepsDialogOpen_data();
    void refusedRowKeepsDialogOpen();
    void dialogShowsTheStartOfLongTexts();

private:
    // Opens the topics window on the rows added so far; focus in its grid.
    void openTemas();
    // Runs key on the grid; handler gets the dialog it opens (which it must leave closed).
    void onDialog(Qt::Key key, const std::function<void(TFormNuevoTema *)> &handler);
    // Asks the table with SQL instead of reading TTemas, so a test can tell a stored name from one
    // that is only in the row being edited.
    [[nodiscard]] QString nombre(const QString &id) const
    {
        return f->scalar(QStringLiteral("select Nombre from tema where ID = ?"), { id }).toString();
    }
    [[nodiscard]] int topics() const
    {
        return f->scalar(QStringLiteral("select count(*) from tema")).toInt();
    }

    // Holds the data and the popup menu the windows are built on, so it has to outlive them.
    std::unique_ptr<Fixture> f;
    // The window deletes itself on close. The QPointer then turns null, which lets
    // functionKeysInGrid see that F10 closed it and keeps the delete in cleanup from freeing it
    // twice.
    QPointer<TFormTemas> temas;
    // Set by openTemas and owned by the window. It is a plain pointer and is not reset, so don't
    // touch it once the window has closed.
    widgets::DbGrid *grid = nullptr;
};

void tst_UnidadTemas::init() { f = std::make_unique<Fixture>(); }

void tst_UnidadTemas::cleanup()
{
    // The window goes before the fixture because it was given references into it. Deleting a null
    // QPointer does nothing, which covers tests where the window is already gone.
    delete temas;
    f.reset();
}

void tst_UnidadTemas::openTemas()
{
    // Comes before the window is created, and after the test has added its rows.
    f->open();
    temas = f->addChild(new TFormTemas(*f->data, f->popup));
    grid = temas->findChild<widgets::DbGrid *>(QStringLiteral("DBGrid1"));
    QVERIFY(grid);
    grid->setFocus();
    // Focus may arrive only after some turns of the event loop, hence the retrying check. If it
    // fails, only this helper returns and the calling test carries on.
    QTRY_VERIFY(grid->hasFocus());
}

void tst_UnidadTemas::onDialog(Qt::Key key, const std::function<void(TFormNuevoTema *)> &handler)
{
    bool handled = false;
    qsizetype strayBoxes = 0;
    // Set up before the key is sent, so that it is already waiting when the dialog opens. The
    // lambda refers to locals of this function, so the function waits for it below before
    // returning.
    auto answer = onNextModal([&](QWidget *modal) {
        TFormNuevoTema *dialog = asDialog(modal);
        // Set even when the wrong window came up. That window is closed so the run doesn't hang,
        // and the objectName comparison below then fails with the name of what was shown.
        handled = true;
        if (!dialog) {
            modal->close();
            return;
        }
        handler(dialog);
        // Reached when the handler left the dialog open, on purpose or because one of its checks
        // failed. Closing it here must discard the edit without a question, so BoxAnswers gets no
        // answers and each box it sees is counted as stray.
        if (dialog->isVisible()) {
            BoxAnswers stray({});
            dialog->close();
            QApplication::processEvents();
            for (const testsupport::ModalSeen &box : stray.seen())
                qWarning("closing the dialog showed \"%s\"", qPrintable(box.text));
            strayBoxes += stray.seen().size();
        }
    });
    QTest::keyClick(grid, key);
    QVERIFY(answer->wait());
    QVERIFY(handled);
    QCOMPARE(strayBoxes, 0);
    QCOMPARE(answer->last().objectName, QStringLiteral("FormNuevoTema"));
    // Runs events still queued after the close, so the caller's checks see the settled state.
    QApplication::processEvents();
}

void tst_UnidadTemas::windowShape()
{
    f->db.addTopic(QStringLiteral("GEO"), QStringLiteral("Geografía"),
        QStringLiteral("Países, ríos y capitales"));
    f->db.addTopic(QStringLiteral("HIS"), QStringLiteral("Historia"),
        QStringLiteral("De la Antigüedad a hoy"));
    f->db.addTopic(QStringLiteral("CIE"), QStringLiteral("Ciencias"));
    openTemas();
    QCOMPARE(temas->objectName(), QStringLiteral("FormTemas"));
    QCOMPARE(temas->windowTitle(), QStringLiteral("Temas de las preguntas"));
    QCOMPARE(temas->sizeHint(), QSize(572, 375));
    // The F10 row of functionKeysInGrid and the QPointer member depend on this attribute.
    QVERIFY(temas->testAttribute(Qt::WA_DeleteOnClose));
    QCOMPARE(temas->menuGroup(), 1);
    QMenu *menu = temas->mergedMenu();
    QCOMPARE(menu->title(), QStringLiteral("Temas"));
    const QList<QAction *> actions = menu->actions();
    // The separator counts as an action: three commands and one separator make 4, which puts
    // ActCerrar at index 3.
    QCOMPARE(actions.size(), 4);
    QCOMPARE(actions[0]->objectName(), QStringLiteral("ActNuevo"));
    QCOMPARE(actions[1]->objectName(), QStringLiteral("ActModificar"));
    QVERIFY(actions[2]->isSeparator());
    QCOMPARE(actions[3]->objectName(), QStringLiteral("ActCerrar"));
    QCOMPARE(actions[0]->shortcut(), QKeySequence(Qt::Key_F4));
    QCOMPARE(actions[1]->shortcut(), QKeySequence(Qt::Key_F5));
    QCOMPARE(actions[3]->shortcut(), QKeySequence(Qt::Key_F10));
    QCOMPARE(grid->model()->columnCount(), 2);
    QCOMPARE(grid->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Nombre"));
    QCOMPARE(grid->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Nota"));
    QCOMPARE(grid->columnWidth(0), 255);
    QCOMPARE(grid->columnWidth(1), 267);

    // The buttons carry the actions' captions, but their hints show nowhere.
    for (const char *name : { "BotonNuevo", "BotonModificar", "BotonCerrar" }) {
        QToolButton *b = button(temas, name);
        QVERIFY(b);
        QVERIFY(b->defaultAction());
        QCOMPARE(b->text(), b->defaultAction()->text());
        // Sending the help event directly skips the hover delay, and sendEvent returns only after
        // the button has handled it, so the tooltip can be checked at once.
        QHelpEvent help(QEvent::ToolTip, b->rect().center(), b->mapToGlobal(b->rect().center()));
        QApplication::sendEvent(b, &help);
        QVERIFY(!QToolTip::isVisible());
    }
    cataloguetests::checkButtonWidths(
        temas, { { "BotonNuevo", 87 }, { "BotonModificar", 87 }, { "BotonCerrar", 57 } });
    // The parent is the MDI subwindow, so the picture includes the window frame.
    testsupport::grabToPng(temas->parentWidget(), QStringLiteral("temas"));
}

void tst_UnidadTemas::rightClickShowsMainPopup()
{
    f->db.addTopic(QStringLiteral("T1"), QStringLiteral("Historia"));
    openTemas();
    // A scroll area gets its mouse input through the viewport, so the event goes there and not to
    // the grid itself.
    QWidget *target = grid->viewport();
    const QPoint at = target->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
    QApplication::sendEvent(target, &event);
    QTRY_VERIFY(f->popup->isVisible());
    // An open popup menu grabs mouse and keyboard, so it is put away before the test ends.
    f->popup->hide();
}

void tst_UnidadTemas::rightClickOnARowMovesNothing()
{
    f->db.addTopic(QStringLiteral("T1"), QStringLiteral("Historia"));
    f->db.addTopic(QStringLiteral("T2"), QStringLiteral("Geografía"));
    f->db.addTopic(QStringLiteral("T3"), QStringLiteral("Ciencias"));
    openTemas();
    // recNo counts from 0, so this is the first row, T1. The right click below goes to model row
    // 2, the third one, so any move of the current row would show.
    QCOMPARE(f->data->TTemas.recNo(), 0);
    QWidget *target = grid->viewport();
    // visualRect gives viewport coordinates, which is what the mouse calls on the viewport expect.
    // The next check makes sure the third row is really in view, since a click outside it would
    // prove nothing.
    const QPoint at = grid->visualRect(grid->model()->index(2, 0)).center();
    QVERIFY(target->rect().contains(at));
    // As a window system gives it: the button goes down, the menu is asked for, the button up.
    QTest::mousePress(target, Qt::RightButton, {}, at);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
    QApplication::sendEvent(target, &event);
    QTRY_VERIFY(f->popup->isVisible());
    QTest::mouseRelease(target, Qt::RightButton, {}, at);
    f->popup->hide();
    // The popup shows; the current row stays, here and in every window on the topics table.
    QCOMPARE(f->data->TTemas.recNo(), 0);
    QCOMPARE(f->data->TTemas.asText(QStringLiteral("ID")), QStringLiteral("T1"));
    QCOMPARE(grid->currentIndex().row(), 0);
    // A left click still moves it.
    QTest::mouseClick(target, Qt::LeftButton, {}, at);
    // The same point is used as for the right click. This shows that the position does hit a row,
    // so the unchanged recNo above was not just a missed click.
    QTRY_COMPARE(f->data->TTemas.recNo(), 2);
}

void tst_UnidadTemas::gridOpensDialogInEditState_data()
{
    QTest::addColumn<bool>("doubleClick");
    QTest::newRow("Enter") << false;
    QTest::newRow("double-click") << true;
}

// Doesn't use onDialog, which can only open the dialog with a key. The second row is made current
// first, so the dialog has to show T2 and not merely the first row.
void tst_UnidadTemas::gridOpensDialogInEditState()
{
    QFETCH(bool, doubleClick);
    f->db.addTopic(QStringLiteral("T1"), QStringLiteral("Historia"));
    f->db.addTopic(QStringLiteral("T2"), QStringLiteral("Ciencia"), QStringLiteral("nota"));
    openTemas();
    const QRect second = grid->visualRect(grid->model()->index(1, 0));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, second.center());
    QCOMPARE(f->data->TTemas.recNo(), 1);

    // A start value that differs from the expected Edit, so a handler that never ran can't pass
    // the comparison.
    store::DataSetState state = store::DataSetState::Inactive;
    QString shownId;
    QString shownName;
    auto answer = onNextModal([&](QWidget *modal) {
        state = f->data->TTemas.state();
        if (TFormNuevoTema *dialog = asDialog(modal)) {
            shownId = edit(dialog, "DBEdit1")->text();
            shownName = edit(dialog, "DBEdit2")->text();
        }
        modal->close();
    });
    if (doubleClick)
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, second.center());
    else
        QTest::keyClick(grid, Qt::Key_Return);
    QVERIFY(answer->wait());
    QCOMPARE(answer->last().title, QStringLiteral("Edición de tema..."));
    QCOMPARE(state, store::DataSetState::Edit);
    QCOMPARE(shownId, QStringLiteral("T2"));
    QCOMPARE(shownName, QStringLiteral("Ciencia"));
    // Closing the dialog untouched must end the edit and leave the same row current.
    QCOMPARE(f->data->TTemas.state(), store::DataSetState::Browse);
    QCOMPARE(f->data->TTemas.recNo(), 1);
}

void tst_UnidadTemas::functionKeysInGrid_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("opensDialog");
    QTest::addColumn<int>("stateInDialog");
    QTest::newRow("F4 Nuevo") << int(Qt::Key_F4) << true << int(store::DataSetState::Insert);
    QTest::newRow("F5 Modificar") << int(Qt::Key_F5) << true << int(store::DataSetState::Edit);
    // The last value is only a filler: F10 opens no dialog, and that branch of the test doesn't
    // compare the state.
    QTest::newRow("F10 Cerrar") << int(Qt::Key_F10) << false << 0;
}

void tst_UnidadTemas::functionKeysInGrid()
{
    QFETCH(int, key);
    QFETCH(bool, opensDialog);
    QFETCH(int, stateInDialog);
    f->db.addTopic(QStringLiteral("T1"), QStringLiteral("Historia"));
    openTemas();
    int state = -1;
    // Also set up for F10. If a dialog opened by mistake, the handler would close it and count()
    // would no longer be 0.
    auto answer = onNextModal([&](QWidget *modal) {
        state = int(f->data->TTemas.state());
        modal->close();
    });
    QTest::keyClick(grid, Qt::Key(key));
    if (opensDialog) {
        QVERIFY(answer->wait());
        QCOMPARE(state, stateInDialog);
        QVERIFY(temas);
    } else {
        // Delete-on-close is deferred to the event loop, so the pointer turns null a little after
        // the key.
        QTRY_VERIFY(!temas);
        QCOMPARE(answer->count(), 0);
    }
    QCOMPARE(f->data->TTemas.state(), store::DataSetState::Browse);
    QCOMPARE(topics(), 1);
}

// With no row to edit, F5 has to start a new one, so the dataset is in Insert and not Edit. The
// handler leaves the dialog open; onDialog closes it, and the unfinished row must not stay in the
// dataset.
void tst_UnidadTemas::modificarOnEmptyTableStartsNewRow()
{
    openTemas();
    int state = -1;
    // A non-empty start value, so the later check for an empty ID proves that the text was read
    // from the dialog.
    QString id = QStringLiteral("unset");
    onDialog(Qt::Key_F5, [&](TFormNuevoTema *dialog) {
        state = int(f->data->TTemas.state());
        id = edit(dialog, "DBEdit1")->text();
    });
    QCOMPARE(state, int(store::DataSetState::Insert));
    QCOMPARE(id, QString());
    QCOMPARE(f->data->TTemas.recordCount(), 0);
}

void tst_UnidadTemas::gridAcceptsNoTypingAndDeletesNothing()
{
    f->db.addTopic(QStringLiteral("T1"), QStringLiteral("Historia"));
    f->db.addTopic(QStringLiteral("T2"), QStringLiteral("Ciencia"));
    openTemas();
    // Has to stay alive until count() is read below, since it does the watching while the keys are
    // sent.
    auto none = noModalExpected();
    typeText(grid, QStringLiteral("xyz"));
    QTest::keyClick(grid, Qt::Key_Delete);
    QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
    QTest::keyClick(grid, Qt::Key_Insert);
    QTest::keyClick(grid, Qt::Key_Backspace);
    // F2 is the usual edit key of Qt item views, so it is tried along with plain typing.
    QTest::keyClick(grid, Qt::Key_F2);
    QTest::qWait(100); // a box the keys opened would show by now
    QCOMPARE(none->count(), 0);
    QCOMPARE(f->data->TTemas.state(), store::DataSetState::Browse);
    // Checked in the dataset and in the table, as a row could vanish from one and not the other.
    QCOMPARE(f->data->TTemas.recordCount(), 2);
    QCOMPARE(topics(), 2);
    QCOMPARE(nombre(QStringLiteral("T1")), QStringLiteral("Historia"));
    QCOMPARE(nombre(QStringLiteral("T2")), QStringLiteral("Ciencia"));
}

void tst_UnidadTemas::nuevoAceptarUntouchedStoresNothing()
{
    f->db.addTopic(QStringLiteral("T1"), QStringLiteral("Historia"));
    openTemas();
    bool closed = false;
    onDialog(Qt::Key_F4, [&](TFormNuevoTema *dialog) {
        // The dialog opens with the focus in the ID box; other tests rely on this when they type
        // or press Tab there first.
        QVERIFY(edit(dialog, "DBEdit1")->hasFocus());
        QTest::mouseClick(button(dialog, "SpeedButton1"), Qt::LeftButton);
        // Noted inside the handler, because onDialog closes whatever is still open and the
        // difference couldn't be seen afterwards.
        closed = !dialog->isVisible();
    });
    QVERIFY(closed);
    QCOMPARE(topics(), 1);
    QCOMPARE(f->data->TTemas.state(), store::DataSetState::Browse);
    QCOMPARE(f->data->TTemas.recordCount(), 1);
}

void tst_UnidadTemas::nuevoStoresAndShowsEverywhere()
{
    f->db.addTopic(QStringLiteral("T1"), QStringLiteral("Historia"));
    openTemas();
    // Opened before the topic is added, so its list has to pick up a row stored later by another
    // window.
    auto *preguntas = f->addChild(new TFormPreguntas(*f->data, f->popup));
    // The window just added may have taken the activation. The topics window is made active again
    // so that its grid can hold the focus and get F4.
    f->area->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(temas->parentWidget()));
    grid->setFocus();
    QTRY_VERIFY(grid->hasFocus());

    onDialog(Qt::Key_F4, [&](TFormNuevoTema *dialog) {
        testsupport::grabToPng(dialog, QStringLiteral("nuevo-tema"));
        typeText(edit(dialog, "DBEdit1"), QStringLiteral("GEO"));
        QTest::keyClick(edit(dialog, "DBEdit1"), Qt::Key_Tab);
        QVERIFY(edit(dialog, "DBEdit2")->hasFocus());
        typeText(edit(dialog, "DBEdit2"), QStringLiteral("Geografía"));
        QTest::mouseClick(button(dialog, "SpeedButton1"), Qt::LeftButton);
        QVERIFY(!dialog->isVisible());
    });
    QCOMPARE(topics(), 2);
    QCOMPARE(nombre(QStringLiteral("GEO")), QStringLiteral("Geografía"));
    // An SQL NULL and an empty string both read as empty here, so either is accepted for a note
    // that was not filled in.
    QVERIFY(
        f->scalar(QStringLiteral("select Nota from tema where ID = 'GEO'")).toString().isEmpty());

    QAbstractItemModel *model = grid->model();
    QCOMPARE(model->rowCount(), 2);
    QStringList names;
    for (int row = 0; row < model->rowCount(); ++row)
        names << model->index(row, 0).data().toString();
    // Looks for the name anywhere in the grid, so the test doesn't depend on sort order. On
    // failure the message lists the names found.
    QVERIFY2(names.contains(QStringLiteral("Geografía")), qPrintable(names.join(u',')));

    auto *lookup
        = preguntas->findChild<widgets::DbLookupComboBox *>(QStringLiteral("DBLookupComboBox1"));
    QVERIFY(lookup);
    lookup->showPopup();
    QVERIFY(lookup->findText(QStringLiteral("Geografía")) >= 0);
    lookup->hidePopup();
    // cleanup deletes only temas, so this second window is removed here while the fixture it uses
    // still exists.
    delete preguntas;
}

void tst_UnidadTemas::modificarTitleBarCloseDiscards()
{
    f->db.addTopic(QStringLiteral("T1"), QStringLiteral("Historia"));
    openTemas();
    onDialog(Qt::Key_F5, [&](TFormNuevoTema *dialog) {
        replaceText(edit(dialog, "DBEdit2"), QStringLiteral("Otra cosa"));
        QTest::mouseClick(edit(dialog, "DBEdit1"), Qt::LeftButton); // written into the row
        // Makes sure the change has reached the row. Otherwise the close would only drop text in a
        // box, and the test wouldn't show that the row is rolled back.
        QVERIFY(f->data->TTemas.Modified());
        dialog->close();
        QVERIFY(!dialog->isVisible());
    });
    QCOMPARE(nombre(QStringLiteral("T1")), QStringLiteral("Historia"));
    QCOMPARE(f->data->TTemas.state(), store::DataSetState::Browse);
    QCOMPARE(f->data->TTemas.asText(QStringLiteral("Nombre")), QStringLiteral("Historia"));
}

void tst_UnidadTemas::escapeInTheDialogDoesNothing()
{
    f->db.addTopic(QStringLiteral("T1"), QStringLiteral("Historia"));
    openTemas();
    onDialog(Qt::Key_F5, [&](TFormNuevoTema *dialog) {
        widgets::DbEdit *name = edit(dialog, "DBEdit2");
        replaceText(name, QStringLiteral("Otra cosa"));
        QTest::mouseClick(edit(dialog, "DBEdit1"), Qt::LeftButton); // written into the row
        // Two different texts are now pending: "Otra cosa" in the row and "Otra más" only in the
        // box. If Escape undid either one, the checks below would tell which. A plain QDialog
        // would close on Escape.
        replaceText(name, QStringLiteral("Otra más"));
        // Created just before the key with no answers, so that a question box brought up by Escape
        // would be counted.
        BoxAnswers boxes({});
        QTest::keyClick(name, Qt::Key_Escape);
        QApplication::processEvents();
        // Neither closed nor asked, and neither the row nor the text typed is undone.
        QVERIFY(dialog->isVisible());
        QCOMPARE(boxes.seen().size(), 0);
        QCOMPARE(name->text(), QStringLiteral("Otra más"));
        QVERIFY(name->hasFocus());
        QCOMPARE(f->data->TTemas.state(), store::DataSetState::Edit);
        QCOMPARE(f->data->TTemas.asText(QStringLiteral("Nombre")), QStringLiteral("Otra cosa"));
        QVERIFY(f->data->TTemas.Modified());
    });
    // The title-bar close afterwards still discards the change.
    QCOMPARE(nombre(QStringLiteral("T1")), QStringLiteral("Historia"));
    QCOMPARE(f->data->TTemas.state(), store::DataSetState::Browse);
}

void tst_UnidadTemas::aceptarWithFocusInNombreStores_data()
{
    QTest::addColumn<bool>("altA");
    QTest::newRow("click") << false;
    QTest::newRow("Alt+A") << true;
}

void tst_UnidadTemas::aceptarWithFocusInNombreStores()
{
    QFETCH(bool, altA);
    f->db.addTopic(QStringLiteral("T1"), QStringLiteral("Historia"), QStringLiteral("vieja"));
    openTemas();
    onDialog(Qt::Key_F5, [&](TFormNuevoTema *dialog) {
        widgets::DbEdit *name = edit(dialog, "DBEdit2");
        // The new name is typed but the box is not left, so Aceptar itself has to get the text
        // into the row before storing it.
        replaceText(name, QStringLiteral("Historia antigua"));
        QVERIFY(name->hasFocus());
        if (altA)
            QTest::keyClick(name, Qt::Key_A, Qt::AltModifier);
        else
            QTest::mouseClick(button(dialog, "SpeedButton1"), Qt::LeftButton);
        QTRY_VERIFY(!dialog->isVisible());
    });
    QCOMPARE(nombre(QStringLiteral("T1")), QStringLiteral("Historia antigua"));
    // The note was not edited, so storing the name must leave it as it was.
    QCOMPARE(f->scalar(QStringLiteral("select Nota from tema where ID = 'T1'")).toString(),
        QStringLiteral("vieja"));
    QCOMPARE(f->data->TTemas.state(), store::DataSetState::Browse);
    QCOMPARE(grid->model()->index(0, 0).data().toString(), QStringLiteral("Historia antigua"));
}

void tst_UnidadTemas::leavingNota_data()
{
    QTest::addColumn<bool>("byClick"); // a click into Nombre instead of Tab
    // The answers in the order the boxes ask: first whether to save, then, after No, whether to
    // cancel the changes. Yes to the first leaves no second box, so the list also gives the
    // expected number of boxes.
    QTest::addColumn<QList<QMessageBox::StandardButton>>("answers");
    QTest::addColumn<bool>("staysOpen");
    QTest::addColumn<QString>("stored");
    using B = QMessageBox::StandardButton;
    QTest::newRow("Tab, Yes stores") << false << QList<B> { B::Yes } << false << "Nota nueva";
    QTest::newRow("Tab, No, Yes discards")
        << false << QList<B> { B::No, B::Yes } << false << "vieja";
    // No to both questions keeps the dialog open. The stored note is still "vieja" because it is
    // read after onDialog has closed the dialog and dropped the edit.
    QTest::newRow("Tab, No, No stays") << false << QList<B> { B::No, B::No } << true << "vieja";
    QTest::newRow("click, Yes stores") << true << QList<B> { B::Yes } << false << "Nota nueva";
}

void tst_UnidadTemas::leavingNota()
{
    QFETCH(bool, byClick);
    QFETCH(QList<QMessageBox::StandardButton>, answers);
    QFETCH(bool, staysOpen);
    QFETCH(QString, stored);
    f->db.addTopic(QStringLiteral("T1"), QStringLiteral("Historia"), QStringLiteral("vieja"));
    openTemas();
    QList<testsupport::ModalSeen> seen;
    bool open = false;
    bool focusInId = false;
    onDialog(Qt::Key_F5, [&](TFormNuevoTema *dialog) {
        widgets::DbEdit *nota = edit(dialog, "DBEdit3");
        QTest::keyClick(edit(dialog, "DBEdit1"), Qt::Key_Tab);
        QTest::keyClick(edit(dialog, "DBEdit2"), Qt::Key_Tab);
        QVERIFY(nota->hasFocus());
        QTest::keyClick(nota, Qt::Key_A, Qt::ControlModifier);
        typeText(nota, QStringLiteral("Nota nueva"));
        // Created after typing and before the box is left, since leaving it is what brings up the
        // question.
        BoxAnswers boxes(answers);
        if (byClick)
            QTest::mouseClick(edit(dialog, "DBEdit2"), Qt::LeftButton);
        else
            QTest::keyClick(nota, Qt::Key_Tab);
        QVERIFY(boxes.wait());
        QApplication::processEvents();
        // Copied out because boxes is destroyed when the handler ends, while the comparisons run
        // after that.
        seen = boxes.seen();
        open = dialog->isVisible();
        // The test of open comes first, so a dialog that has closed is not activated again.
        focusInId = open && refocused(dialog) == edit(dialog, "DBEdit1");
    });
    // Catches a missing or an extra question, and also guards the seen[0] access below, as a
    // failed comparison returns here.
    QCOMPARE(seen.size(), answers.size());
    QCOMPARE(seen[0].title, QStringLiteral("Validar datos..."));
    QCOMPARE(seen[0].text, QStringLiteral("¿Desea guardar los datos?"));
    QCOMPARE(seen[0].icon, QMessageBox::Question);
    if (seen.size() > 1) {
        QCOMPARE(seen[1].title, QStringLiteral("Cancelar datos..."));
        QCOMPARE(seen[1].text, QStringLiteral("¿Desea cancelar las modificaciones?"));
    }
    QCOMPARE(open, staysOpen);
    if (staysOpen)
        QVERIFY(focusInId);
    QCOMPARE(f->scalar(QStringLiteral("select Nota from tema where ID = 'T1'")).toString(), stored);
    QCOMPARE(f->data->TTemas.state(), store::DataSetState::Browse);
}

void tst_UnidadTemas::cancelar_data()
{
    QTest::addColumn<int>("key"); // F4 Nuevo or F5 Modificar
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("staysOpen");
    QTest::newRow("Modificar, Yes discards and closes")
        << int(Qt::Key_F5) << int(QMessageBox::Yes) << false;
    QTest::newRow("Modificar, No stays, focus in ID")
        << int(Qt::Key_F5) << int(QMessageBox::No) << true;
    // F4 adds T9 to the one stored topic only in the dataset. After Yes the count must be 1 again,
    // in the table as well as in the dataset.
    QTest::newRow("Nuevo, Yes drops the typed row")
        << int(Qt::Key_F4) << int(QMessageBox::Yes) << false;
}

void tst_UnidadTemas::cancelar()
{
    QFETCH(int, key);
    QFETCH(int, answer);
    QFETCH(bool, staysOpen);
    f->db.addTopic(QStringLiteral("T1"), QStringLiteral("Historia"));
    openTemas();
    bool open = false;
    bool focusInId = false;
    bool stillEditing = false;
    QString title;
    onDialog(Qt::Key(key), [&](TFormNuevoTema *dialog) {
        if (key == Qt::Key_F4)
            typeText(edit(dialog, "DBEdit1"), QStringLiteral("T9"));
        replaceText(edit(dialog, "DBEdit2"), QStringLiteral("Otra"));
        BoxAnswers box({ QMessageBox::StandardButton(answer) });
        // Alt+C is sent to the box being edited, so cancelling is tried with text that may not
        // have reached the row yet.
        QTest::keyClick(edit(dialog, "DBEdit2"), Qt::Key_C, Qt::AltModifier);
        QVERIFY(box.wait());
        QApplication::processEvents();
        title = box.seen().last().title;
        open = dialog->isVisible();
        focusInId = open && refocused(dialog) == edit(dialog, "DBEdit1");
        // Read while the dialog is still up: answering No must keep the edit going, but onDialog's
        // close ends it before the checks below run.
        stillEditing = f->data->TTemas.editing();
    });
    QCOMPARE(title, QStringLiteral("Cancelar datos..."));
    QCOMPARE(open, staysOpen);
    if (staysOpen) {
        QVERIFY(focusInId);
        QVERIFY(stillEditing);
    }
    // These checks hold for all three rows. Where No kept the dialog open, onDialog has closed it
    // since, and that close discards the change too.
    QCOMPARE(topics(), 1);
    QCOMPARE(nombre(QStringLiteral("T1")), QStringLiteral("Historia"));
    QCOMPARE(f->data->TTemas.state(), store::DataSetState::Browse);
    QCOMPARE(f->data->TTemas.recordCount(), 1);
}

// Both rows are refused because of the ID: T1 is already stored by the test, and the empty string
// leaves the new topic without one.
void tst_UnidadTemas::refusedRowKeepsDialogOpen_data()
{
    QTest::addColumn<QString>("id");
    QTest::newRow("duplicate ID") << QStringLiteral("T1");
    QTest::newRow("empty ID") << QString();
}

void tst_UnidadTemas::refusedRowKeepsDialogOpen()
{
    QFETCH(QString, id);
    f->db.addTopic(QStringLiteral("T1"), QStringLiteral("Historia"));
    openTemas();
    testsupport::ModalSeen error;
    bool open = false;
    store::DataSetState state = store::DataSetState::Inactive;
    QString shownId;
    QString shownName;
    onDialog(Qt::Key_F4, [&](TFormNuevoTema *dialog) {
        typeText(edit(dialog, "DBEdit1"), id);
        QTest::keyClick(edit(dialog, "DBEdit1"), Qt::Key_Tab);
        typeText(edit(dialog, "DBEdit2"), QStringLiteral("Repetido"));
        // Set up before the click, because Aceptar brings up the error box and something has to
        // answer it with Ok.
        BoxAnswers box({ QMessageBox::Ok });
        QTest::mouseClick(button(dialog, "SpeedButton1"), Qt::LeftButton);
        QVERIFY(box.wait());
        QApplication::processEvents();
        error = box.seen().last();
        open = dialog->isVisible();
        // Captured before onDialog closes the dialog. A refused store must leave the dataset in
        // Insert with both typed texts in place, so the user can correct the ID and try again.
        state = f->data->TTemas.state();
        shownId = edit(dialog, "DBEdit1")->text();
        shownName = edit(dialog, "DBEdit2")->text();
    });
    QCOMPARE(error.title, QStringLiteral("Norvalex Sabelot"));
    QCOMPARE(error.icon, QMessageBox::Critical);
    QVERIFY(!error.text.isEmpty());
    QVERIFY(open);
    QCOMPARE(state, store::DataSetState::Insert);
    QCOMPARE(shownId, id);
    QCOMPARE(shownName, QStringLiteral("Repetido"));
    // The dialog was closed afterwards: the refused row is gone, the stored one untouched.
    QCOMPARE(topics(), 1);
    QCOMPARE(nombre(QStringLiteral("T1")), QStringLiteral("Historia"));
    QCOMPARE(f->data->TTemas.state(), store::DataSetState::Browse);
}

void tst_UnidadTemas::dialogShowsTheStartOfLongTexts()
{
    // The ID has 20 characters; name and note have 200 each, a readable start of 20 plus 180
    // filler letters, so it is clear which end of the text a box shows.
    const QString id = QStringLiteral("ABCDEFGHIJKLMNOPQRST");
    const QString name = QStringLiteral("Comienzo del nombre ") + QString(180, QLatin1Char('n'));
    const QString note = QStringLiteral("Comienzo de la nota ") + QString(180, QLatin1Char('x'));
    f->db.addTopic(id, name, note);
    openTemas();
    QList<int> cursors;
    onDialog(Qt::Key_F5, [&](TFormNuevoTema *dialog) {
        for (const char *which : { "DBEdit1", "DBEdit2", "DBEdit3" }) {
            widgets::DbEdit *box = edit(dialog, which);
            // A line edit scrolls to keep its cursor in view, so position 0 means that the
            // beginning shows. Setting a text normally leaves the cursor at the end.
            cursors << box->cursorPosition(); // the start of the text is where the cursor is
        }
        QCOMPARE(edit(dialog, "DBEdit2")->text(), name);
        // The ID has the focus with its text selected: typing replaces it.
        QVERIFY(edit(dialog, "DBEdit1")->hasFocus());
        // The whole ID is selected while its cursor is at 0, so the selection has to run backwards
        // from the end; a plain select-all would put the cursor at 20.
        QCOMPARE(edit(dialog, "DBEdit1")->selectedText(), id);
    });
    // An empty list fails as well, so the check can't pass if no box was looked at. The outer
    // parentheses keep the macro from splitting its arguments at the commas in the braces.
    QCOMPARE(cursors, (QList<int> { 0, 0, 0 }));
}

// Supplies main() with the application object the widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(tst_UnidadTemas)
#include "tst_UnidadTemas.moc"
