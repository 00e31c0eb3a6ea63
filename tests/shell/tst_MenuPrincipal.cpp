// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// The main window driven as a user drives it: toolbar clicks, menu entries, keys, the boxes.
#include "ShellFixture.h"
#include "shell/Application.h"
#include "shell/UnidadPuntuaciones.h"
#include "store/operations/Database.h"
#include "support/Gui.h"
#include "widgets/ErrorBox.h"
#include "widgets/MdiChild.h"
#include "widgets/data/DbGrid.h"
#include "widgets/data/DbGridModel.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QToolButton>

#include <stdexcept>

using shelltest::Frame;
using testsupport::ModalAnswer;

namespace {

// The cell texts of a grid, row by row.
QList<QStringList> gridTexts(const widgets::DbGrid *grid)
{
    QList<QStringList> rows;
    const QAbstractItemModel *model = grid->model();
    for (int r = 0; r < model->rowCount(); ++r) {
        QStringList row;
        // A null value turns into an empty string here, which is how Beto's missing score appears
        // in the expected rows.
        for (int c = 0; c < model->columnCount(); ++c)
            row << model->index(r, c).data().toString();
        rows << row;
    }
    return rows;
}

// The point is in the viewport's coordinates, so a click on it must be sent to grid->viewport(),
// not to the grid.
QPoint cellCentre(const widgets::DbGrid *grid, int row, int column)
{
    return grid->visualRect(grid->model()->index(row, column)).center();
}

// Three players whose names sort in the order they are added. Tests count on Ana at row 0, Beto at
// row 1 and Carla at row 2, on the null score of Beto, and on 30 being a score that Ana alone has.
void addPlayers(const testsupport::TestDatabase &db)
{
    db.addPlayer(QStringLiteral("Ana"), true, 30);
    db.addPlayer(QStringLiteral("Beto"), true, QVariant());
    db.addPlayer(QStringLiteral("Carla"), false, 0);
}

} // namespace

// Each test builds its own Frame, so no test depends on what another left behind. A function
// passed to Frame fills or damages the database before the program opens its tables. Whatever must
// answer a modal window is set up before the click that shows it, and what the callback saw is
// kept in locals and compared after wait(). The slots ending in _data give the rows that QFETCH
// reads in the test of the same name.
class tst_MenuPrincipal final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void frameShowsTheFiveCommands_data();
    void frameShowsTheFiveCommands();
    void frameIsMaximisedWithItsCaption();
    void rightClickOnClientAreaShowsPopup();

    void puntuacionesListsEveryPlayer();
    void puntuacionesReadsScoresAgainOnEachShowing();
    void puntuacionesCentredOnlyTheFirstTime();
    void scoresGridSharesPlayersCursor();
    void scoresGridAcceptsNoKey_data();
    void scoresGridAcceptsNoKey();
    void escapeLeavesScoresOpen();

    void nuevoJuegoShowsWizardModally();

    void commandOpensItsChild_data();
    void commandOpensItsChild();
    void secondCommandRestoresAndRaises_data();
    void secondCommandRestoresAndRaises();
    void closedChildReopensFresh();
    void menusMergeAndUnmerge();
    void childKeysAnswerOutsideChildren_data();
    void childKeysAnswerOutsideChildren();
    void childKeysInsideChildAnswerThere();
    void f4InAListOfTheQuestionsWindow_data();
    void f4InAListOfTheQuestionsWindow();
    void f10NeverOpensMenuBar();

    void errorInHandlerShowsBoxAndGoesOn_data();
    void errorInHandlerShowsBoxAndGoesOn();
    void missingPlayersTableIsReportedAndProgramGoesOn();
    void missingQuestionsTableLeavesTopicsClosed();

    void salirClosesTheProgram_data();
    void salirClosesTheProgram();
    void pendingRowAskedOnClose_data();
    void pendingRowAskedOnClose();
    void questionNobodyCanAnswerAskedOnClose_data();
    void questionNobodyCanAnswerAskedOnClose();
    void failingStoreKeepsProgramOpen();

    void screenshots();
};

void tst_MenuPrincipal::frameShowsTheFiveCommands_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<int>("position"); // in the menu and the popup, separator counted
    QTest::newRow("nuevo juego") << "ActNuevoJuego"
                                 << "Nuevo juego"
                                 << "Empieza un nuevo juego" << 0;
    QTest::newRow("puntuaciones") << "ActPuntuaciones"
                                  << "Puntuaciones"
                                  << "Muestra las puntuaciones de los jugadores" << 1;
    QTest::newRow("temas") << "ActTemas"
                           << "Temas"
                           << "Temas para preguntas" << 2;
    QTest::newRow("preguntas") << "ActPreguntas"
                               << "Preguntas"
                               << "Preguntas (altas/bajas/modificaciones)" << 3;
    // Four commands take positions 0 to 3 and the separator takes 4, so "Salir" is at 5.
    QTest::newRow("salir") << "ActCerrar"
                           << "Salir"
                           << "Cierra Sabelot Quelar" << 5;
}

void tst_MenuPrincipal::frameShowsTheFiveCommands()
{
    QFETCH(QString, action);
    QFETCH(QString, caption);
    QFETCH(QString, hint);
    QFETCH(int, position);
    Frame frame;
    auto *act = frame.principal->findChild<QAction *>(action);
    QVERIFY(act);
    QCOMPARE(act->text(), caption);
    QVERIFY(!act->icon().isNull());

    // widgetForAction gives a plain QWidget; the cast yields null for anything but a tool button,
    // and the next check catches that.
    auto *button = qobject_cast<QToolButton *>(frame.principal->toolBar()->widgetForAction(act));
    QVERIFY(button);
    QCOMPARE(button->text(), caption);
    QCOMPARE(button->toolTip(), hint);
    QCOMPARE(button->size(), QSize(72, 36));
    QCOMPARE(button->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    QCOMPARE(button->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(frame.principal->toolBar()->windowTitle(), QStringLiteral("Menú Principal"));

    // The toolbar, the menu and the popup hold the same entries in the same order.
    QCOMPARE(frame.principal->toolBar()->actions().indexOf(act), position);
    // value() gives null for a position past the end, so a menu that is too short fails the
    // comparison instead of being read out of range.
    QCOMPARE(frame.principal->menuSabelot()->actions().value(position), act);
    QCOMPARE(frame.principal->popupMenu()->actions().value(position), act);
    QVERIFY(frame.principal->menuSabelot()->actions().at(4)->isSeparator());
    QVERIFY(frame.principal->popupMenu()->actions().at(4)->isSeparator());
    QVERIFY(frame.principal->toolBar()->actions().at(4)->isSeparator());
    // With no child window open, the menu bar holds the program's own menu and nothing merged.
    QCOMPARE(frame.menuTitles(), QStringList { QStringLiteral("Sabelot") });
}

void tst_MenuPrincipal::frameIsMaximisedWithItsCaption()
{
    Frame frame;
    QCOMPARE(frame.principal->objectName(), QStringLiteral("FormPrincipal"));
    QCOMPARE(frame.principal->windowTitle(), QStringLiteral("Norvalex Sabelot v. 1.0.2.10 BETA A"));
    QVERIFY(frame.principal->isMaximized());
    QVERIFY(!frame.principal->windowIcon().isNull());
    // Leaving the maximised state brings out the normal size and position that lie behind it.
    frame.principal->showNormal();
    // The window system may apply the new size late, so it is retried; the position is compared
    // once the size has settled.
    QTRY_COMPARE(frame.principal->size(), QSize(538, 195));
    QCOMPARE(frame.principal->pos(), QPoint(128, 201));
}

void tst_MenuPrincipal::rightClickOnClientAreaShowsPopup()
{
    Frame frame;
    QWidget *viewport = frame.principal->clientArea()->viewport();
    QMenu *popup = frame.principal->popupMenu();
    // A right-click sends the context-menu request the way the platform does.
    QContextMenuEvent event(
        QContextMenuEvent::Mouse, QPoint(40, 40), viewport->mapToGlobal(QPoint(40, 40)));
    QApplication::sendEvent(viewport, &event);
    // Opening the popup may take a turn of the event loop, so its visibility is retried before the
    // click that needs its geometry.
    QTRY_VERIFY(popup->isVisible());
    // Choosing "Puntuaciones" in the popup shows the scores window.
    auto answer = testsupport::onNextModal([](QWidget *modal) { modal->close(); });
    QTest::mouseClick(
        popup, Qt::LeftButton, {}, popup->actionGeometry(frame.action("ActPuntuaciones")).center());
    QVERIFY(answer->wait());
    // last() is the record taken when the window was seen, so it can be read after the window has
    // closed.
    QCOMPARE(answer->last().objectName, QStringLiteral("FormPuntuaciones"));
}

void tst_MenuPrincipal::puntuacionesListsEveryPlayer()
{
    Frame frame(addPlayers);
    QList<QStringList> shown;
    // Starts false, so the check after wait() also fails if the callback stopped before reading
    // it.
    bool modal = false;
    QString title;
    auto answer = testsupport::onNextModal([&](QWidget *window) {
        auto *form = qobject_cast<TFormPuntuaciones *>(window);
        QVERIFY(form);
        modal = form->isModal();
        title = form->windowTitle();
        // The rows are copied while the window is open, and the comparison after it closes works
        // on that copy.
        shown = gridTexts(form->grid());
        QCOMPARE(form->grid()->horizontalHeader()->isVisible(), true);
        QCOMPARE(form->grid()->model()->headerData(0, Qt::Horizontal).toString(),
            QStringLiteral("Jugador"));
        QCOMPARE(form->grid()->model()->headerData(1, Qt::Horizontal).toString(),
            QStringLiteral("Puntuación"));
        // The widths, like the grid's place below, are exact pixels of the layout; a change of the
        // form's design must change them here too.
        QCOMPARE(form->grid()->columnWidth(0), 330);
        QCOMPARE(form->grid()->columnWidth(1), 78);
        QCOMPARE(form->grid()->geometry(), QRect(66, 42, 451, 270));
        form->close();
    });
    frame.click("ActPuntuaciones");
    QVERIFY(answer->wait());
    QVERIFY(modal);
    QCOMPARE(title, QStringLiteral("Puntuaciones..."));
    const QList<QStringList> expected {
        { QStringLiteral("Ana"), QStringLiteral("30") },
        { QStringLiteral("Beto"), QString() },
        { QStringLiteral("Carla"), QStringLiteral("0") },
    };
    QCOMPARE(shown, expected);
    // Closing hides the window; it lives on for the next showing.
    QVERIFY(frame.principal->formPuntuaciones());
    QVERIFY(!frame.principal->formPuntuaciones()->isVisible());
}

void tst_MenuPrincipal::puntuacionesReadsScoresAgainOnEachShowing()
{
    Frame frame(addPlayers);
    {
        // This first answer lives in a block of its own, so it is gone before the one for the
        // second showing is set up.
        auto answer = testsupport::onNextModal([](QWidget *window) { window->close(); });
        frame.click("ActPuntuaciones");
        QVERIFY(answer->wait());
    }
    // A game stores its scores behind the players table's back.
    frame.db.exec(
        QStringLiteral("update jugador set Puntuacion = Puntuacion + 10 where Jugador = ?"),
        { QStringLiteral("Ana") });
    QString score;
    auto answer = testsupport::onNextModal([&](QWidget *window) {
        score = qobject_cast<TFormPuntuaciones *>(window)
                    ->grid()
                    ->model()
                    ->index(0, 1)
                    .data()
                    .toString();
        window->close();
    });
    frame.click("ActPuntuaciones");
    QVERIFY(answer->wait());
    // Ana starts with 30 and the update adds 10. A 30 here would mean that the second showing used
    // the rows read for the first.
    QCOMPARE(score, QStringLiteral("40"));
}

void tst_MenuPrincipal::puntuacionesCentredOnlyTheFirstTime()
{
    Frame frame(addPlayers);
    QRect first;
    {
        auto answer = testsupport::onNextModal([&](QWidget *window) {
            first = window->frameGeometry();
            // Moves the window away from the centre before closing it. If the second showing
            // centred it again, this shift would be lost.
            window->move(window->pos() + QPoint(-50, 30));
            window->close();
        });
        frame.click("ActPuntuaciones");
        QVERIFY(answer->wait());
    }
    const QRect screen = frame.principal->screen()->availableGeometry();
    QCOMPARE(first.size(), QSize(544, 375));
    // QRect::center() rounds to whole pixels, so the two centres may differ by one even when the
    // window is centred.
    QVERIFY(qAbs(first.center().x() - screen.center().x()) <= 1);
    QVERIFY(qAbs(first.center().y() - screen.center().y()) <= 1);
    QPoint second;
    auto answer = testsupport::onNextModal([&](QWidget *window) {
        second = window->frameGeometry().topLeft();
        window->close();
    });
    frame.click("ActPuntuaciones");
    QVERIFY(answer->wait());
    // Both positions include the window frame, so they can be compared directly: 50 pixels to the
    // left and 30 down from the first.
    QCOMPARE(second, first.topLeft() + QPoint(-50, 30));
}

void tst_MenuPrincipal::scoresGridSharesPlayersCursor()
{
    Frame frame(addPlayers);
    // A second grid on the same table, as the wizard has.
    widgets::DbGrid other;
    // Both grids hang on the same data link, so a move in one moves the table's cursor, and the
    // other grid must follow it.
    other.setDataLink(&frame.principal->datos().DJugadores);
    other.setColumns({ { QStringLiteral("Jugador"), QStringLiteral("Jugador"), 100 } });
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&other));

    // No row has the number -1, so a value the callback did not fill in fails its comparison.
    int afterClick = -1;
    int otherAfterClick = -1;
    int afterKey = -1;
    int otherAfterKey = -1;
    int scoresOnOpen = -1;
    // Puts the cursor on Carla, row 2 counted from 0. The scores window must open on that row and
    // not go back to the first.
    frame.principal->datos().TJugadores.Last();
    QCOMPARE(other.currentIndex().row(), 2);
    auto answer = testsupport::onNextModal([&](QWidget *window) {
        auto *grid = qobject_cast<TFormPuntuaciones *>(window)->grid();
        scoresOnOpen = grid->currentIndex().row();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cellCentre(grid, 1, 0));
        afterClick = frame.principal->datos().TJugadores.recNo();
        otherAfterClick = other.currentIndex().row();
        // The click left the cursor on row 1, so Up takes it to row 0, in the table as well as in
        // the other grid.
        QTest::keyClick(grid, Qt::Key_Up);
        afterKey = frame.principal->datos().TJugadores.recNo();
        otherAfterKey = other.currentIndex().row();
        window->close();
    });
    frame.click("ActPuntuaciones");
    QVERIFY(answer->wait());
    QCOMPARE(scoresOnOpen, 2);
    QCOMPARE(afterClick, 1);
    QCOMPARE(otherAfterClick, 1);
    QCOMPARE(afterKey, 0);
    QCOMPARE(otherAfterKey, 0);
}

// Each row is a series of keys that could delete, edit or append a record in a grid that allows
// it. A key is kept as one int with its modifiers in the high bits, so that a shortcut fits in the
// same list as a plain key.
void tst_MenuPrincipal::scoresGridAcceptsNoKey_data()
{
    QTest::addColumn<QList<int>>("keys");
    QTest::newRow("delete") << QList<int> { Qt::Key_Delete };
    QTest::newRow("ctrl+delete") << QList<int> {
        (Qt::ControlModifier | Qt::Key_Delete).toCombined()
    };
    QTest::newRow("typing") << QList<int> { Qt::Key_Z, Qt::Key_Return };
    QTest::newRow("f2 then typing") << QList<int> { Qt::Key_F2, Qt::Key_9, Qt::Key_Return };
    QTest::newRow("insert") << QList<int> { Qt::Key_Insert };
    // End goes to the last row, and the two Downs then try to leave it, which would append an
    // empty row in a grid that allows it.
    QTest::newRow("down past the end") << QList<int> { Qt::Key_End, Qt::Key_Down, Qt::Key_Down };
    QTest::newRow("backspace") << QList<int> { Qt::Key_Backspace, Qt::Key_Tab };
}

void tst_MenuPrincipal::scoresGridAcceptsNoKey()
{
    QFETCH(QList<int>, keys);
    Frame frame(addPlayers);
    // The whole table is read before and after in the order of Id, so that a changed value shows
    // up as well as a row gained or lost.
    const auto before = frame.db.rows(
        QStringLiteral("select Id, Jugador, Activo, Puntuacion from jugador order by Id"));
    // Starts as a state that the check rejects, so a callback that did not run cannot pass for an
    // untouched table.
    store::DataSetState state = store::DataSetState::Inactive;
    int rows = -1;
    auto answer = testsupport::onNextModal([&](QWidget *window) {
        auto *grid = qobject_cast<TFormPuntuaciones *>(window)->grid();
        grid->setFocus();
        // Takes the int apart again: the bits under the modifier mask go in as modifiers and the
        // rest as the key. Ctrl+Delete is 0x05000007, which gives Ctrl, 0x04000000, and Delete,
        // 0x01000007.
        for (int key : keys)
            QTest::keyClick(grid, Qt::Key(key & ~Qt::KeyboardModifierMask),
                Qt::KeyboardModifiers(key & Qt::KeyboardModifierMask));
        // Read while the window is still open, so an edit or insert that a key had begun would be
        // seen before closing could end it.
        state = frame.principal->datos().TJugadores.state();
        rows = frame.principal->datos().TJugadores.recordCount();
        window->close();
    });
    frame.click("ActPuntuaciones");
    QVERIFY(answer->wait());
    QCOMPARE(answer->count(), 1); // no box asked anything either
    QCOMPARE(state, store::DataSetState::Browse);
    QCOMPARE(rows, 3);
    QCOMPARE(frame.db.rows(
                 QStringLiteral("select Id, Jugador, Activo, Puntuacion from jugador order by Id")),
        before);
}

void tst_MenuPrincipal::escapeLeavesScoresOpen()
{
    Frame frame(addPlayers);
    bool visible = false;
    auto answer = testsupport::onNextModal([&](QWidget *window) {
        auto *grid = qobject_cast<TFormPuntuaciones *>(window)->grid();
        grid->setFocus();
        // Esc goes to the grid and then to the window itself, as either could act on it; a Qt
        // dialog, for one, is rejected by Esc unless told otherwise.
        QTest::keyClick(grid, Qt::Key_Escape);
        QTest::keyClick(window, Qt::Key_Escape);
        // Lets a close that was only queued take place before the visibility is read.
        QApplication::processEvents();
        visible = window->isVisible();
        window->close();
    });
    frame.click("ActPuntuaciones");
    QVERIFY(answer->wait());
    QVERIFY(visible);
    QCOMPARE(answer->count(), 1);
}

void tst_MenuPrincipal::nuevoJuegoShowsWizardModally()
{
    Frame frame(addPlayers);
    // The wizard exists, hidden, before the command is first chosen; the loop checks that each
    // showing uses this same object.
    QDialog *wizard = frame.principal->formJugadores();
    QVERIFY(wizard);
    QVERIFY(!wizard->isVisible());
    for (int showing = 0; showing < 2; ++showing) {
        QWidget *seen = nullptr;
        bool modal = false;
        auto answer = testsupport::onNextModal([&](QWidget *window) {
            seen = window;
            modal = window->isModal();
            // Leaves the wizard by cancelling, so that the loop can show it a second time.
            qobject_cast<QDialog *>(window)->reject();
        });
        frame.click("ActNuevoJuego");
        QVERIFY(answer->wait());
        QCOMPARE(seen, wizard); // the same wizard every time
        QCOMPARE(answer->last().objectName, QStringLiteral("FormJugadores"));
        QVERIFY(modal);
        QVERIFY(!wizard->isVisible());
    }
}

void tst_MenuPrincipal::commandOpensItsChild_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("child");
    QTest::addColumn<QString>("menu");
    QTest::newRow("temas") << "ActTemas"
                           << "FormTemas"
                           << "Temas";
    QTest::newRow("preguntas") << "ActPreguntas"
                               << "FormPreguntas"
                               << "Preguntas";
}

void tst_MenuPrincipal::commandOpensItsChild()
{
    QFETCH(QString, action);
    QFETCH(QString, child);
    QFETCH(QString, menu);
    Frame frame;
    // Notes any modal window that appears while it lives; its count is read at the end and must be
    // 0.
    auto none = testsupport::noModalExpected();
    // The temporary byte array lives until the end of this statement, so its pointer is valid for
    // the length of the call.
    frame.click(action.toLatin1().constData());
    QCOMPARE(frame.children().size(), 1);
    QMdiSubWindow *sub = frame.child(child);
    QVERIFY(sub);
    QVERIFY(sub->isVisible());
    QCOMPARE(frame.principal->clientArea()->activeSubWindow(), sub);
    // Nothing of the window is cut off: it gets the size it was laid out for.
    const QSize design = sub->widget()->sizeHint();
    // A widget that has no size to recommend gives an invalid hint, and then there is nothing to
    // compare with.
    if (design.isValid()) {
        QVERIFY(sub->widget()->width() >= design.width());
        QVERIFY(sub->widget()->height() >= design.height());
    }
    QCOMPARE(frame.menuTitles(), (QStringList { QStringLiteral("Sabelot"), menu }));
    // Painting is held back while a child is opened. Left off, the main window would stop being
    // redrawn.
    QVERIFY(frame.principal->updatesEnabled());
    QCOMPARE(none->count(), 0);
}

void tst_MenuPrincipal::secondCommandRestoresAndRaises_data()
{
    QTest::addColumn<int>("state"); // Qt::WindowState the topics window is put in
    QTest::newRow("normal") << int(Qt::WindowNoState);
    QTest::newRow("minimised") << int(Qt::WindowMinimized);
    QTest::newRow("maximised") << int(Qt::WindowMaximized);
}

void tst_MenuPrincipal::secondCommandRestoresAndRaises()
{
    QFETCH(int, state);
    Frame frame;
    frame.click("ActTemas");
    QMdiSubWindow *temas = frame.child(QStringLiteral("FormTemas"));
    QVERIFY(temas);
    // Remembers the form inside the frame. It turns null if the form is destroyed, so the
    // comparison below fails if the second command made a new form.
    const QPointer<QWidget> first = temas->widget();
    // The "normal" row does neither, so there the window is just covered by the questions window.
    if (state == Qt::WindowMinimized)
        temas->showMinimized();
    else if (state == Qt::WindowMaximized)
        temas->showMaximized();
    frame.click("ActPreguntas"); // the questions window comes in front
    QCOMPARE(frame.principal->clientArea()->activeSubWindow(),
        frame.child(QStringLiteral("FormPreguntas")));

    frame.click("ActTemas");
    // Still two windows: the command must find the topics window again and not add a third.
    QCOMPARE(frame.children().size(), 2);
    QCOMPARE(frame.child(QStringLiteral("FormTemas")), temas);
    QCOMPARE(temas->widget(), first.data());
    QVERIFY(!temas->isMinimized());
    // The maximised window also comes back in its normal state, not as it was left.
    QVERIFY(!temas->isMaximized());
    QVERIFY(temas->widget()->isVisible());
    QCOMPARE(frame.principal->clientArea()->activeSubWindow(), temas);
    // StackingOrder lists the windows from the bottom up, so the last one is in front.
    QCOMPARE(frame.principal->clientArea()->subWindowList(QMdiArea::StackingOrder).last(), temas);
    QCOMPARE(
        frame.menuTitles(), (QStringList { QStringLiteral("Sabelot"), QStringLiteral("Temas") }));
}

void tst_MenuPrincipal::closedChildReopensFresh()
{
    Frame frame;
    frame.click("ActTemas");
    // Turns null when the form is destroyed, which is how the test tells a destroyed window from a
    // hidden one.
    QPointer<QWidget> first = frame.child(QStringLiteral("FormTemas"))->widget();
    QVERIFY(first);
    // The window's own "Cerrar" closes it; it is destroyed with its frame.
    auto *cerrar = first->findChild<QAction *>(QStringLiteral("ActCerrar"));
    QVERIFY(cerrar);
    cerrar->trigger();
    // The destruction may wait for the event loop, so the check is repeated until the pointer is
    // null.
    QTRY_VERIFY(!first);
    QTRY_COMPARE(frame.children().size(), 0);
    QCOMPARE(frame.menuTitles(), QStringList { QStringLiteral("Sabelot") });

    // With no child left, the command has to build a new window, and its menu has been taken out
    // of the bar before that.
    frame.click("ActTemas");
    QCOMPARE(frame.children().size(), 1);
    QVERIFY(frame.child(QStringLiteral("FormTemas")));
    QVERIFY(frame.child(QStringLiteral("FormTemas"))->widget()->isVisible());
}

void tst_MenuPrincipal::menusMergeAndUnmerge()
{
    Frame frame;
    const QString sabelot = QStringLiteral("Sabelot");
    frame.click("ActTemas");
    QCOMPARE(frame.menuTitles(), (QStringList { sabelot, QStringLiteral("Temas") }));
    frame.click("ActPreguntas");
    // The menu of the active window takes the place of the other's; the bar does not collect both.
    QCOMPARE(frame.menuTitles(), (QStringList { sabelot, QStringLiteral("Preguntas") }));

    // A click into the topics window makes it active again, and its menu comes back.
    QMdiSubWindow *temas = frame.child(QStringLiteral("FormTemas"));
    // Eight pixels below the top edge and halfway across falls on the title bar, away from the
    // buttons at its ends.
    QTest::mouseClick(temas, Qt::LeftButton, {}, QPoint(temas->width() / 2, 8));
    QTRY_COMPARE(frame.principal->clientArea()->activeSubWindow(), temas);
    QCOMPARE(frame.menuTitles(), (QStringList { sabelot, QStringLiteral("Temas") }));

    // The merged menu is the child's own, with its commands.
    QAction *merged = frame.principal->menuBar()->actions().at(1);
    QVERIFY(merged->menu());
    // Compares the menu object itself, not its title, so a copy with the same name would fail. The
    // cast goes from the widget to its MdiChild side and needs the runtime type.
    QCOMPARE(merged->menu(), dynamic_cast<widgets::MdiChild *>(temas->widget())->mergedMenu());

    temas->close();
    QTRY_COMPARE(frame.children().size(), 1);
    // Closing the active window hands the activation to the one that is left, and its menu comes
    // in. This goes through events, hence the retries.
    QTRY_COMPARE(frame.menuTitles(), (QStringList { sabelot, QStringLiteral("Preguntas") }));
    frame.child(QStringLiteral("FormPreguntas"))->close();
    QTRY_COMPARE(frame.children().size(), 0);
    QTRY_COMPARE(frame.menuTitles(), QStringList { sabelot });
}

// F4 and F5 are both expected to start a new question, whose state is Insert, and F10 to close the
// questions window, written as -1. The rows differ in where the key is pressed: on the main
// window, on a toolbar button or in a separate window.
void tst_MenuPrincipal::childKeysAnswerOutsideChildren_data()
{
    QTest::addColumn<QString>("where"); // where the focus is when the key is pressed
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("state"); // of the questions table afterwards; -1: window closed
    QTest::newRow("frame F4") << "frame" << int(Qt::Key_F4) << int(store::DataSetState::Insert);
    QTest::newRow("frame F5") << "frame" << int(Qt::Key_F5) << int(store::DataSetState::Insert);
    QTest::newRow("frame F10") << "frame" << int(Qt::Key_F10) << -1;
    QTest::newRow("toolbar F4") << "toolbar" << int(Qt::Key_F4) << int(store::DataSetState::Insert);
    QTest::newRow("game window F4")
        << "window" << int(Qt::Key_F4) << int(store::DataSetState::Insert);
    QTest::newRow("game window F10") << "window" << int(Qt::Key_F10) << -1;
}

void tst_MenuPrincipal::childKeysAnswerOutsideChildren()
{
    QFETCH(QString, where);
    QFETCH(int, key);
    QFETCH(int, state);
    Frame frame;
    frame.click("ActTemas");
    frame.click("ActPreguntas"); // activated last: its keys answer
    QPointer<QWidget> preguntas = frame.child(QStringLiteral("FormPreguntas"))->widget();
    QPointer<QWidget> temas = frame.child(QStringLiteral("FormTemas"))->widget();

    QLineEdit gameWindow; // another window of the program, as a game window is
    QWidget *target = frame.principal.get();
    if (where == QLatin1String("toolbar")) {
        target = frame.principal->toolBar()->widgetForAction(frame.action("ActTemas"));
    } else if (where == QLatin1String("window")) {
        gameWindow.show();
        // Makes the extra window the active one from within Qt, without waiting for a window
        // manager to agree.
        QApplication::setActiveWindow(&gameWindow);
        gameWindow.setFocus();
        target = &gameWindow;
    }
    QTest::keyClick(target, Qt::Key(key));
    if (state < 0) {
        // The key closes the window, but its destruction can come later, so this is retried.
        QTRY_VERIFY(!preguntas);
    } else {
        QVERIFY(preguntas);
        // Checked at once, without a retry: the key must have been acted on by the time keyClick
        // returns.
        QCOMPARE(int(frame.principal->datos().TPreguntas.state()), state);
    }
    QVERIFY(temas); // the other child is not touched
    // Both children know these keys, so a topics table still in Browse shows that the key reached
    // one of them and not both.
    QCOMPARE(frame.principal->datos().TTemas.state(), store::DataSetState::Browse);
    // Ends the insert the key began; a row left pending is what makes the main window ask its
    // question when it closes.
    frame.principal->datos().TPreguntas.Cancel();
}

void tst_MenuPrincipal::childKeysInsideChildAnswerThere()
{
    Frame frame;
    frame.click("ActTemas");
    frame.click("ActPreguntas");
    QPointer<QWidget> preguntas = frame.child(QStringLiteral("FormPreguntas"))->widget();
    QPointer<QWidget> temas = frame.child(QStringLiteral("FormTemas"))->widget();
    // With the focus inside the topics window, its own F10 closes it, not the questions window.
    QMdiSubWindow *temasSub = frame.child(QStringLiteral("FormTemas"));
    // The questions window was opened last, so the topics window must be made active first, by a
    // click on its title bar.
    QTest::mouseClick(temasSub, Qt::LeftButton, {}, QPoint(temasSub->width() / 2, 8));
    QTRY_COMPARE(frame.principal->clientArea()->activeSubWindow(), temasSub);
    auto *grid = temas->findChild<widgets::DbGrid *>();
    QVERIFY(grid);
    grid->setFocus();
    // The key counts as pressed inside the child when the focus is really there, so the test waits
    // for it.
    QTRY_VERIFY(grid->hasFocus());
    QTest::keyClick(grid, Qt::Key_F10);
    QTRY_VERIFY(!temas);
    // The questions window must survive: a key handled in the active child must not also go to the
    // other one.
    QVERIFY(preguntas);
}

void tst_MenuPrincipal::f4InAListOfTheQuestionsWindow_data()
{
    QTest::addColumn<QString>("list");
    QTest::newRow("group list") << "DBComboBox1";
    QTest::newRow("topic list") << "DBLookupComboBox1";
}

void tst_MenuPrincipal::f4InAListOfTheQuestionsWindow()
{
    QFETCH(QString, list);
    // A stored question gives the window a record to stand on, and the topics and the group give
    // the lists something to show.
    Frame frame([](const testsupport::TestDatabase &db) {
        addPlayers(db);
        db.addTopic(QStringLiteral("T1"), QStringLiteral("Geografía"));
        db.addTopic(QStringLiteral("T2"), QStringLiteral("Historia"));
        db.addQuestion(QStringLiteral("¿Capital de Francia?"), QStringLiteral("París"),
            QStringLiteral("Roma"), QStringLiteral("París"), QStringLiteral("Berlín"),
            QStringLiteral("T1"), QStringLiteral("Grupo 3"));
    });
    frame.click("ActTemas");
    frame.click("ActPreguntas");
    QPointer<QWidget> preguntas = frame.child(QStringLiteral("FormPreguntas"))->widget();
    auto *combo = preguntas->findChild<QComboBox *>(list);
    QVERIFY(combo);
    combo->setFocus(Qt::OtherFocusReason);
    // The key has to arrive with the focus in the list, since that is where a combo box would act
    // on it itself.
    QTRY_VERIFY(combo->hasFocus());
    auto none = testsupport::noModalExpected();
    // By Qt's default F4 drops down the list of a combo box, so here two handlers compete for the
    // same key.
    QTest::keyClick(combo, Qt::Key_F4);
    // The result is noted first and the list closed before the check, so that a failure does not
    // leave a popup holding the mouse and keyboard.
    const bool dropped = combo->view()->isVisible();
    combo->hidePopup();
    // The window's "Nuevo" answers the key, as it does everywhere in it; the list stays closed.
    QVERIFY(!dropped);
    QCOMPARE(frame.principal->datos().TPreguntas.state(), store::DataSetState::Insert);
    // The new question starts with the focus in the question's text, so it has to leave the list.
    QTRY_VERIFY(preguntas->findChild<QWidget *>(QStringLiteral("DBMemo1"))->hasFocus());
    QCOMPARE(frame.principal->datos().TTemas.state(), store::DataSetState::Browse);
    QCOMPARE(none->count(), 0);
    frame.principal->datos().TPreguntas.Cancel();
}

void tst_MenuPrincipal::f10NeverOpensMenuBar()
{
    Frame frame;
    QTest::keyClick(frame.principal.get(), Qt::Key_F10);
    // Gives a menu that opens through a later event the time to do so; checked at once, it could
    // be missed.
    QTest::qWait(50);
    QVERIFY(!frame.principal->menuBar()->activeAction());
    QVERIFY(!frame.principal->menuSabelot()->isVisible());
    // Looks for any popup of the program, not just the menu checked above.
    QCOMPARE(QApplication::activePopupWidget(), nullptr);
}

// A full stop is added when the last character sorts after the stop itself, whose code is 46. The
// "a" of "Sin memoria" is 97 and the "2" of "Error 42" is 50, so both get one. A stop, ")" with 41
// and "!" with 33 do not, so those texts stay as they are.
void tst_MenuPrincipal::errorInHandlerShowsBoxAndGoesOn_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("a stop is added") << "Sin memoria"
                                     << "Sin memoria.";
    QTest::newRow("a digit sorts after the stop") << "Error 42"
                                                  << "Error 42.";
    QTest::newRow("already a stop") << "Sin memoria."
                                    << "Sin memoria.";
    QTest::newRow("a bracket sorts before it") << "Sin memoria (3)"
                                               << "Sin memoria (3)";
    QTest::newRow("an exclamation too") << "Fallo!"
                                        << "Fallo!";
}

void tst_MenuPrincipal::errorInHandlerShowsBoxAndGoesOn()
{
    QFETCH(QString, message);
    QFETCH(QString, shown);
    Frame frame;
    // Replaces what builds the topics window by a function that throws, so the error arises in the
    // middle of the command. The name is given in lower case although the form is called
    // FormTemas.
    frame.principal->setChildFactory(QStringLiteral("formtemas"),
        [message]() -> QWidget * { throw std::runtime_error(message.toStdString()); });
    bool paintingWhileBoxShows = false;
    auto answer = testsupport::onNextModal([&](QWidget *box) {
        // Read while the box is on the screen: painting must be back on before the box shows, or
        // the window behind it would not be redrawn.
        paintingWhileBoxShows = frame.principal->updatesEnabled();
        qobject_cast<QMessageBox *>(box)->button(QMessageBox::Ok)->click();
    });
    frame.click("ActTemas");
    QVERIFY(answer->wait());
    QCOMPARE(answer->last().title, QStringLiteral("Norvalex Sabelot"));
    QCOMPARE(answer->last().icon, QMessageBox::Critical);
    QCOMPARE(answer->last().text, shown);
    // Painting was resumed although the window could not be made, and the program goes on.
    QVERIFY(paintingWhileBoxShows);
    QVERIFY(frame.principal->updatesEnabled());
    // The failed window leaves no empty frame behind in the client area.
    QCOMPARE(frame.children().size(), 0);
    QVERIFY(frame.principal->isVisible());
    // Another command still works after the error, so the failure ended that one command and not
    // the program.
    frame.click("ActPreguntas");
    QVERIFY(frame.child(QStringLiteral("FormPreguntas")));
}

void tst_MenuPrincipal::missingPlayersTableIsReportedAndProgramGoesOn()
{
    // Set up before the Frame, because the box comes up while the Frame is being built and would
    // have nobody to answer it. It is held by a pointer so that it can be dropped before the next
    // answer is set up.
    auto opening = std::make_unique<ModalAnswer>();
    opening->thenClick(QMessageBox::Ok);
    Frame frame(
        [](const testsupport::TestDatabase &db) { db.dropTable(QStringLiteral("jugador")); });
    QVERIFY(opening->wait());
    QCOMPARE(opening->last().title, QStringLiteral("Norvalex Sabelot"));
    QCOMPARE(opening->last().icon, QMessageBox::Critical);
    QVERIFY(opening->last().text.endsWith(QLatin1Char('.')));
    // Has to go before the second ModalAnswer is made, or two of them would be waiting for the
    // same windows.
    opening.reset();
    // The rest of the opening was skipped: the tables are closed, the program runs.
    QVERIFY(!frame.principal->datos().TJugadores.active());
    QVERIFY(!frame.principal->datos().TPreguntas.active());

    // "Puntuaciones" reports the closed table, then shows the (empty) list.
    auto answer = std::make_unique<ModalAnswer>();
    int rows = -1;
    // The steps are used up in order: Ok for the error box that comes first, then the callback for
    // the scores window.
    answer->thenClick(QMessageBox::Ok).thenCall([&](QWidget *window) {
        rows = qobject_cast<TFormPuntuaciones *>(window)->grid()->model()->rowCount();
        window->close();
    });
    frame.click("ActPuntuaciones");
    QVERIFY(answer->wait());
    // Two modal windows, no more: the error is reported once, and the scores window follows.
    QCOMPARE(answer->seen().size(), 2);
    const testsupport::ModalSeen error = answer->seen().first();
    QCOMPARE(error.title, QStringLiteral("Norvalex Sabelot"));
    QCOMPARE(error.icon, QMessageBox::Critical);
    // The message begins with the name of the table that could not be read, which tells this error
    // from the one at the opening.
    QVERIFY2(error.text.startsWith(QStringLiteral("TJugadores: ")), qPrintable(error.text));
    QVERIFY(error.text.endsWith(QLatin1Char('.')));
    QCOMPARE(answer->seen().at(1).objectName, QStringLiteral("FormPuntuaciones"));
    QCOMPARE(rows, 0);
    QVERIFY(frame.principal->isVisible());
}

void tst_MenuPrincipal::missingQuestionsTableLeavesTopicsClosed()
{
    // As in the test before, the box appears while the Frame is built, so its answer has to be
    // waiting already.
    auto opening = std::make_unique<ModalAnswer>();
    opening->thenClick(QMessageBox::Ok);
    Frame frame(
        [](const testsupport::TestDatabase &db) { db.dropTable(QStringLiteral("pregunta")); });
    QVERIFY(opening->wait());
    QCOMPARE(opening->last().title, QStringLiteral("Norvalex Sabelot"));
    // The comparison minds the case: the message names "Pregunta" with a capital, though the table
    // is dropped as "pregunta".
    QVERIFY2(opening->last().text.contains(QStringLiteral("Pregunta")),
        qPrintable(opening->last().text));
    opening.reset();
    // The players opened before the failure; the topics open only with the questions.
    QVERIFY(frame.principal->datos().TJugadores.active());
    QVERIFY(!frame.principal->datos().TPreguntas.active());
    QVERIFY(!frame.principal->datos().TTemas.active());
}

void tst_MenuPrincipal::salirClosesTheProgram_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("toolbar") << "toolbar";
    QTest::newRow("menu by keys") << "menu";
    QTest::newRow("title bar") << "window";
}

void tst_MenuPrincipal::salirClosesTheProgram()
{
    QFETCH(QString, how);
    Frame frame(addPlayers);
    // A child window is open, so the test also shows that one without pending changes does not
    // hold up the closing.
    frame.click("ActTemas");
    // Counts the signal that the main window sends on closing; one closing must send it once.
    QSignalSpy closed(frame.principal.get(), &TFormPrincipal::closed);
    auto none = testsupport::noModalExpected();
    if (how == QLatin1String("toolbar")) {
        frame.click("ActCerrar");
    } else if (how == QLatin1String("menu")) {
        // Open "Sabelot" from the menu bar, go up from the bottom to "Salir" (the last entry of
        // the menu's own groups; the groups after it come first going up), choose it.
        QMenuBar *bar = frame.principal->menuBar();
        QTest::mouseClick(
            bar, Qt::LeftButton, {}, bar->actionGeometry(bar->actions().first()).center());
        QMenu *menu = frame.principal->menuSabelot();
        QTRY_VERIFY(menu->isVisible());
        auto *salir = frame.principal->findChild<QAction *>(QStringLiteral("ActCerrar"));
        // Going up from a menu with nothing chosen starts at its last entry. The number of entries
        // bounds the loop, so a "Salir" that cannot be reached ends in the failed comparison below
        // and not in an endless loop.
        for (int step = 0; step < menu->actions().size() && menu->activeAction() != salir; ++step)
            QTest::keyClick(menu, Qt::Key_Up);
        QCOMPARE(menu->activeAction(), salir);
        QTest::keyClick(menu, Qt::Key_Return);
    } else {
        // close() gives true when the window accepts the closing, that is, when nothing in it
        // refused.
        QVERIFY(frame.principal->close());
    }
    QTRY_COMPARE(closed.count(), 1);
    QVERIFY(!frame.principal->isVisible());
    QCOMPARE(none->count(), 0);
}

void tst_MenuPrincipal::pendingRowAskedOnClose_data()
{
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<QString>("stored");
    QTest::newRow("yes stores") << QMessageBox::Yes << "Zoe";
    QTest::newRow("no discards") << QMessageBox::No << "Ana";
}

void tst_MenuPrincipal::pendingRowAskedOnClose()
{
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(QString, stored);
    Frame frame(addPlayers);
    // Taken by reference: the edit below is made in the very table that the main window examines
    // when it closes.
    store::DataSet &players = frame.principal->datos().TJugadores;
    players.First();
    players.Edit();
    // The new name is in the record being edited but not yet in the database, and this is what the
    // question on closing is about.
    players.setText(QStringLiteral("Jugador"), QStringLiteral("Zoe"));
    QSignalSpy closed(frame.principal.get(), &TFormPrincipal::closed);
    auto box = testsupport::answerBox(answer);
    frame.click("ActCerrar");
    QVERIFY(box->wait());
    QCOMPARE(box->count(), 1);
    QCOMPARE(box->last().title, QStringLiteral("Validar datos..."));
    QCOMPARE(box->last().text, QStringLiteral("¿Desea guardar los datos?"));
    QCOMPARE(box->last().icon, QMessageBox::Question);
    QTRY_COMPARE(closed.count(), 1);
    QVERIFY(!frame.principal->isVisible());
    // Both answers end the edit, Yes by storing it and No by dropping it, so the table is back in
    // Browse either way.
    QCOMPARE(players.state(), store::DataSetState::Browse);
    // The row is looked up by its score because its name is what may have changed: 30 points
    // belong to Zoe after Yes and still to Ana after No.
    QCOMPARE(frame.db.scalar(QStringLiteral("select Jugador from jugador where Puntuacion = 30"))
                 .toString(),
        stored);
}

void tst_MenuPrincipal::questionNobodyCanAnswerAskedOnClose_data()
{
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::newRow("yes stores and closes") << QMessageBox::Yes;
    QTest::newRow("no keeps the program open and the edit going") << QMessageBox::No;
}

void tst_MenuPrincipal::questionNobodyCanAnswerAskedOnClose()
{
    QFETCH(QMessageBox::StandardButton, answer);
    Frame frame([](const testsupport::TestDatabase &db) {
        db.addTopic(QStringLiteral("GEO"), QStringLiteral("Geografía"));
        db.addQuestion(QStringLiteral("¿Capital de Italia?"), QStringLiteral("Roma"),
            QStringLiteral("Roma"), QStringLiteral("Milán"), QStringLiteral("Turín"),
            QStringLiteral("GEO"), QStringLiteral("Grupo 1"));
    });
    frame.click("ActPreguntas");
    QVERIFY(frame.child(QStringLiteral("FormPreguntas")));
    store::DataSet &questions = frame.principal->datos().TPreguntas;
    questions.Edit();
    // Differs from the option "Roma" only in its first letter. That is enough for the second
    // question, so the comparison with the options minds the case.
    questions.setText(QStringLiteral("RespuestaValida"), QStringLiteral("roma"));
    QSignalSpy closed(frame.principal.get(), &TFormPrincipal::closed);
    // The first Yes agrees to store the data. The second answer is for the warning that none of
    // the options matches, and it decides whether the storing goes ahead.
    auto boxes = testsupport::answerBoxes({ QMessageBox::Yes, answer });
    frame.click("ActCerrar");
    QVERIFY(boxes->wait());
    QCOMPARE(boxes->count(), 2);
    QCOMPARE(boxes->seen().at(0).text, QStringLiteral("¿Desea guardar los datos?"));
    QCOMPARE(boxes->seen().at(1).title, QStringLiteral("Validar datos..."));
    QVERIFY(boxes->seen().at(1).text.startsWith(
        QStringLiteral("La respuesta válida no es igual a ninguna de las tres opciones")));
    // Read straight from the database, not from the table's record, so it shows what was really
    // written.
    const QString stored
        = frame.db.scalar(QStringLiteral("select RespuestaValida from pregunta")).toString();
    if (answer == QMessageBox::Yes) {
        QTRY_COMPARE(closed.count(), 1);
        QCOMPARE(stored, QStringLiteral("roma"));
        return;
    }
    QCOMPARE(closed.count(), 0);
    QVERIFY(frame.principal->isVisible());
    // No takes back the whole closing: the edit stays open with the typed "roma", while the
    // database still holds "Roma".
    QCOMPARE(questions.state(), store::DataSetState::Edit);
    QCOMPARE(questions.asText(QStringLiteral("RespuestaValida")), QStringLiteral("roma"));
    QCOMPARE(stored, QStringLiteral("Roma"));
    // Drops the edit that was kept open, so that no pending row is left when the Frame goes.
    questions.Cancel();
}

void tst_MenuPrincipal::failingStoreKeepsProgramOpen()
{
    Frame frame(addPlayers);
    store::DataSet &players = frame.principal->datos().TJugadores;
    players.Insert(); // Activo is required and stays empty
    players.setText(QStringLiteral("Jugador"), QStringLiteral("Nadie"));
    QSignalSpy closed(frame.principal.get(), &TFormPrincipal::closed);
    // Yes asks to store the row, which fails for want of a value, and Ok closes the error box that
    // follows.
    auto boxes = testsupport::answerBoxes({ QMessageBox::Yes, QMessageBox::Ok });
    frame.click("ActCerrar");
    QVERIFY(boxes->wait());
    QCOMPARE(boxes->seen().at(1).title, QStringLiteral("Norvalex Sabelot"));
    QCOMPARE(boxes->seen().at(1).icon, QMessageBox::Critical);
    QCOMPARE(boxes->seen().at(1).text, QStringLiteral("Field 'Activo' must have a value."));
    // Gives a closing that was only delayed the time to happen, so that the count of 0 below means
    // something.
    QTest::qWait(50);
    QCOMPARE(closed.count(), 0);
    QVERIFY(frame.principal->isVisible());
    // The failed store leaves the new row as it was, still being inserted, so the user can
    // complete it or cancel it.
    QCOMPARE(players.state(), store::DataSetState::Insert);
    // The three players of addPlayers are still the whole table; nothing of the failed row was
    // written.
    QCOMPARE(frame.db.scalar(QStringLiteral("select count(*) from jugador")).toInt(), 3);
    // Drops the row that cannot be stored before the Frame is taken down.
    players.Cancel();
}

void tst_MenuPrincipal::screenshots()
{
    Frame frame([](const testsupport::TestDatabase &db) {
        addPlayers(db);
        db.addPlayer(QStringLiteral("Dolores Fuertes"), true, 120);
        db.addTopic(QStringLiteral("HIS"), QStringLiteral("Historia"),
            QStringLiteral("Fechas y personajes"));
        db.addTopic(QStringLiteral("GEO"), QStringLiteral("Geografía"));
    });
    // Gives the picture of the whole main window a size that does not depend on the screen it was
    // maximised on.
    frame.principal->resize(1024, 700);
    frame.click("ActTemas");
    QVERIFY(frame.child(QStringLiteral("FormTemas")));
    // Lets the topics window be painted before the picture is taken.
    QTest::qWait(50);
    testsupport::grabToPng(frame.principal.get(), QStringLiteral("principal-temas"));
    // The scores window is modal, so its picture is taken inside the callback, while it is open.
    auto answer = testsupport::onNextModal([](QWidget *window) {
        QTest::qWait(50);
        testsupport::grabToPng(window, QStringLiteral("puntuaciones"));
        window->close();
    });
    frame.click("ActPuntuaciones");
    QVERIFY(answer->wait());
}

int main(int argc, char *argv[])
{
    // Has to exist before the first window; being declared before the test, it is also destroyed
    // after it.
    shell::Application app(argc, argv);
    // This program does not go through the start-up, so the title that the tests expect on the
    // error boxes is set here.
    widgets::setApplicationTitle(QStringLiteral("Norvalex Sabelot"));
    tst_MenuPrincipal test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_MenuPrincipal.moc"
