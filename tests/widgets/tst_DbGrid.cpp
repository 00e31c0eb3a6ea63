// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// The data grid on real tables: its row is the dataset's cursor both ways, what keys do in a
// read-only and in an editable grid, and that a big table is read only as far as it is shown.
#include "Fixture.h"
#include "widgets/data/DbGrid.h"
#include "widgets/data/DbGridModel.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>

using store::DataSetState;
using testsupport::answerBox;
using testsupport::noModalExpected;
using widgets::DbGrid;
using widgets::DbGridColumn;
using widgettests::Fixture;

namespace {

// The two columns each players grid here shows. Jugador has no title, so its header falls back to
// the field name; Activo is headed "Juega" and shows the stored 1 or 0 as "Sí" or "No", the
// entries of its pick list. The tests rely on this order and on the widths 200 and 49.
QList<DbGridColumn> playerColumns()
{
    return {
        { .field = QStringLiteral("Jugador"), .width = 200 },
        { .field = QStringLiteral("Activo"),
            .title = QStringLiteral("Juega"),
            .width = 49,
            .pickList = { QStringLiteral("Sí"), QStringLiteral("No") } },
    };
}

// Builds a grid on the players table and links it before the test calls f.open(), so the grid is
// already attached when the rows arrive. The object name depends on the mode, which keeps the two
// grids of gridFollowsCursorBothWays apart in one window.
DbGrid *playersGrid(Fixture &f, bool readOnly)
{
    auto *grid = f.add(new DbGrid);
    grid->setObjectName(readOnly ? QStringLiteral("ReadOnlyGrid") : QStringLiteral("PlayersGrid"));
    // The indicator takes model column 0 and pushes the fields along by one: Jugador is model
    // column 1 and Activo column 2 throughout these tests.
    grid->setIndicator(true);
    grid->setColumns(playerColumns());
    grid->setGridReadOnly(readOnly);
    grid->setRowSelect(readOnly);
    grid->setDataLink(&f.data->DJugadores);
    return grid;
}

// Clicks the middle of a cell. The row counts from 0 and the default column 1 is Jugador, the
// first one after the indicator. visualRect() answers in viewport coordinates, so the click has to
// go to the viewport and not to the grid, and the row must be scrolled into view.
void clickRow(DbGrid *grid, int row, int column = 1)
{
    const QModelIndex index = grid->model()->index(row, column);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(index).center());
}

// Keys reach whatever has the focus: the grid, or its cell editor once typing opened it.
QWidget *focused() { return QApplication::focusWidget(); }

// Sends the text one key at a time and asks for the focus again before each. With "Zoe" the grid
// gets the Z and opens its editor, which then gets the "o" and the "e"; a target fixed at the
// start would miss the editor. Characters must be in Latin-1, since each is sent as a single byte.
void typeText(const QString &text)
{
    for (const QChar c : text)
        QTest::keyClick(focused(), c.toLatin1());
}

} // namespace

// Each test builds its own Fixture, so rows and dataset state do not carry over from one to the
// next. A slot ending in _data supplies the rows for the test of the same name.
class tst_DbGrid : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void gridFollowsCursorBothWays();
    void titlesWidthsAndIndicator();
    void readOnlyGridChangesNothing_data();
    void readOnlyGridChangesNothing();
    void enterAndDoubleClickReported();
    void typingEditsAndMovingStores();
    void escapeUndoesCellThenRow();
    void insertKeyAndDownOnLastRow();
    void unchangedNewRowDroppedWhenLeft_data();
    void unchangedNewRowDroppedWhenLeft();
    void changedNewRowKeptWhenFocusLeaves();
    void ctrlDeleteAsksFirst_data();
    void ctrlDeleteAsksFirst();
    void ctrlDeleteOnEmptyTableAsksNothing();
    void pickListWritesAtOnce();
    void refusedRowStaysCurrent();
    void nameCellHolds200Characters();
    void bigTableReadOnlyAsFarAsShown();
    void closedDataSetShowsNothing();
};

// Two grids share one data source, so moving in either one, or moving the table itself, has to
// show in all three places. With four rows the cursor goes 2 by a click, 0 by First(), 2 by two
// Downs and 3 by Last().
void tst_DbGrid::gridFollowsCursorBothWays()
{
    Fixture f;
    for (const char *name : { "Ana", "Bea", "Cid", "Dan" })
        f.db.addPlayer(QString::fromLatin1(name), true);
    // One grid is editable and the other read-only, so both modes are checked as the source of a
    // move and as its follower.
    DbGrid *first = playersGrid(f, false);
    DbGrid *second = playersGrid(f, true);
    f.open();
    store::Table &players = f.data->TJugadores;

    // recNo() counts from 0 like the model's rows: a click on row 2 makes Cid, the third player,
    // current.
    clickRow(first, 2);
    QCOMPARE(players.recNo(), 2);
    QCOMPARE(first->currentIndex().row(), 2);
    QCOMPARE(second->currentIndex().row(), 2);

    players.First();
    QCOMPARE(first->currentIndex().row(), 0);
    QCOMPARE(second->currentIndex().row(), 0);

    second->setFocus();
    QTest::keyClick(second, Qt::Key_Down);
    QTest::keyClick(second, Qt::Key_Down);
    QCOMPARE(players.recNo(), 2);
    QCOMPARE(first->currentIndex().row(), 2);

    players.Last();
    QCOMPARE(first->currentIndex().row(), 3);
    QCOMPARE(second->currentIndex().row(), 3);
    // Clicks, arrows and moves alone must not have put the table into an editing state.
    QCOMPARE(players.state(), DataSetState::Browse);
}

void tst_DbGrid::titlesWidthsAndIndicator()
{
    Fixture f;
    f.db.addPlayer(QStringLiteral("Ana"), true);
    DbGrid *grid = playersGrid(f, false);
    f.open();
    QAbstractItemModel *model = grid->model();
    // Two fields plus the indicator column.
    QCOMPARE(model->columnCount(), 3);
    QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Jugador"));
    QCOMPARE(model->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Juega"));
    QCOMPARE(grid->columnWidth(1), 200);
    QCOMPARE(grid->columnWidth(2), 49);
    QCOMPARE(model->index(0, 1).data().toString(), QStringLiteral("Ana"));
    QCOMPARE(model->index(0, 2).data().toString(), QStringLiteral("Sí"));
    // Column 0 holds the mark for the current row. The test pins no particular character, only
    // that there is a mark while browsing and a different one while editing.
    const QString browsing = model->index(0, 0).data().toString();
    QVERIFY(!browsing.isEmpty());
    // The edit starts on the table and not through the grid, so the mark can change only if the
    // grid follows the dataset's state.
    f.data->TJugadores.Edit();
    const QString editing = model->index(0, 0).data().toString();
    QVERIFY(!editing.isEmpty());
    QVERIFY(editing != browsing);
    f.data->TJugadores.Cancel();
    testsupport::grabToPng(&f.window, QStringLiteral("widget-dbgrid"));
}

// Keys that could start an edit, add a row or delete one. They travel as plain ints, which QTest
// columns take without registering a type, and the test casts them back.
void tst_DbGrid::readOnlyGridChangesNothing_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("letter") << int(Qt::Key_X) << int(Qt::NoModifier);
    QTest::newRow("Delete") << int(Qt::Key_Delete) << int(Qt::NoModifier);
    QTest::newRow("Ctrl+Delete") << int(Qt::Key_Delete) << int(Qt::ControlModifier);
    QTest::newRow("Insert") << int(Qt::Key_Insert) << int(Qt::NoModifier);
    QTest::newRow("Down on last row") << int(Qt::Key_Down) << int(Qt::NoModifier);
    QTest::newRow("F2") << int(Qt::Key_F2) << int(Qt::NoModifier);
    QTest::newRow("Backspace") << int(Qt::Key_Backspace) << int(Qt::NoModifier);
    QTest::newRow("Space") << int(Qt::Key_Space) << int(Qt::NoModifier);
}

// Sends one key from the table above, then a letter and a Down that would carry any edit through
// to the database, and checks that the grid, the table and the stored rows are as before.
void tst_DbGrid::readOnlyGridChangesNothing()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    Fixture f;
    f.db.addPlayer(QStringLiteral("Ana"), true, 3);
    f.db.addPlayer(QStringLiteral("Bea"), false, 7);
    DbGrid *grid = playersGrid(f, true);
    f.open();
    // On Bea, the last row, Down has nowhere to go. An editable grid would append a row there, as
    // insertKeyAndDownOnLastRow shows.
    f.data->TJugadores.Last();
    grid->setFocus();
    auto watch = noModalExpected();
    QTest::keyClick(grid, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    // Goes to whatever has the focus now. If the key had wrongly opened an editor, Y would land in
    // it and the Down after it would store the row, so the mistake would reach the query below.
    QTest::keyClick(focused(), Qt::Key_Y);
    QTest::keyClick(focused(), Qt::Key_Down);
    // Lets the event loop run, so that a box or an editor that opens late is still noticed.
    QTest::qWait(50);
    QCOMPARE(watch->count(), 0);
    QCOMPARE(grid->cellEditor(), nullptr);
    QCOMPARE(f.data->TJugadores.state(), DataSetState::Browse);
    QCOMPARE(f.data->TJugadores.recordCount(), 2);
    // Reads the database itself, including Puntuacion, which the grid has no column for.
    QCOMPARE(
        f.db.rows(QStringLiteral("select Jugador, Activo, Puntuacion from jugador order by Id")),
        (QList<QVariantList> { { QStringLiteral("Ana"), 1, 3 }, { QStringLiteral("Bea"), 0, 7 } }));
}

// A read-only grid still reports keys and double clicks to its owner, which can act on them while
// the row itself stays untouched.
void tst_DbGrid::enterAndDoubleClickReported()
{
    Fixture f;
    f.db.addPlayer(QStringLiteral("Ana"), true);
    f.db.addPlayer(QStringLiteral("Bea"), true);
    DbGrid *grid = playersGrid(f, true);
    f.open();
    QSignalSpy keys(grid, &DbGrid::gridKeyPressed);
    QSignalSpy doubleClicks(grid, &DbGrid::gridDoubleClicked);
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Return);
    QTest::keyClick(grid, Qt::Key_A);
    QCOMPARE(keys.count(), 2);
    // The signal carries the character: Return comes as a carriage return, and the A key without
    // Shift as a lower-case "a".
    QCOMPARE(keys.at(0).at(0).value<QChar>(), QLatin1Char('\r'));
    QCOMPARE(keys.at(1).at(0).value<QChar>(), QLatin1Char('a'));

    // Aims at Bea while Ana is current, so the recNo() of 1 below shows that the double click also
    // moves the cursor.
    const QPoint cell = grid->visualRect(grid->model()->index(1, 1)).center();
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell);
    QCOMPARE(doubleClicks.count(), 1);
    QCOMPARE(f.data->TJugadores.recNo(), 1);
    // A double click on a title is reported like one on a cell, taking the count from 1 to 2. The
    // header has a viewport of its own, and 10 pixels past the left edge of section 1 is well
    // inside the Jugador column, which is 200 wide.
    QHeaderView *header = grid->horizontalHeader();
    QTest::mouseDClick(header->viewport(), Qt::LeftButton, {},
        QPoint(header->sectionViewportPosition(1) + 10, header->height() / 2));
    QCOMPARE(doubleClicks.count(), 2);
    QCOMPARE(f.data->TJugadores.state(), DataSetState::Browse);
}

// The whole path of an edit: the first letter opens the editor and puts the table into Edit, the
// text waits in the editor, and leaving the row stores it.
void tst_DbGrid::typingEditsAndMovingStores()
{
    Fixture f;
    const qint64 ana = f.db.addPlayer(QStringLiteral("Ana"), true);
    f.db.addPlayer(QStringLiteral("Bea"), true);
    DbGrid *grid = playersGrid(f, false);
    f.open();
    grid->setFocus();
    // Typing on a cell replaces its text instead of adding to it: the stored name ends up as
    // "Zoe", not "AnaZoe".
    typeText(QStringLiteral("Zoe"));
    QVERIFY(grid->cellEditor());
    QCOMPARE(f.data->TJugadores.state(), DataSetState::Edit);
    QCOMPARE(f.playerName(ana), QStringLiteral("Ana")); // nothing stored while typing
    // Down goes to the open editor, yet it still does three things: it writes the text into the
    // row, stores the row and moves on to Bea.
    QTest::keyClick(focused(), Qt::Key_Down);
    QCOMPARE(f.data->TJugadores.state(), DataSetState::Browse);
    QCOMPARE(f.data->TJugadores.recNo(), 1);
    QCOMPARE(grid->currentIndex().row(), 1);
    QCOMPARE(f.playerName(ana), QStringLiteral("Zoe"));
}

// Escape works in two steps. The first drops only the text in the open editor, the second cancels
// every change to the row. The test needs changes in two cells to tell the steps apart: Activo is
// already written when "Zed" is typed over the name.
void tst_DbGrid::escapeUndoesCellThenRow()
{
    Fixture f;
    const qint64 ana = f.db.addPlayer(QStringLiteral("Ana"), true);
    DbGrid *grid = playersGrid(f, false);
    f.open();
    store::Table &players = f.data->TJugadores;
    grid->setFocus();
    // Return writes the typed "n", so the row has a change before the name is typed.
    QTest::keyClick(grid, Qt::Key_Right);
    // One letter is enough to pick an entry from the list: "n" becomes "No".
    typeText(QStringLiteral("n"));
    QTest::keyClick(focused(), Qt::Key_Return);
    // Runs the event loop until the editor is gone; the keys sent to the grid after this must not
    // find it still open.
    QTRY_COMPARE(grid->cellEditor(), nullptr);
    QVERIFY(players.Modified());
    QTest::keyClick(grid, Qt::Key_Left);
    typeText(QStringLiteral("Zed"));

    QTest::keyClick(focused(), Qt::Key_Escape);
    QCOMPARE(grid->cellEditor(), nullptr);
    QCOMPARE(players.state(), DataSetState::Edit);
    // After the first Escape the name is back to "Ana" while Activo keeps its "No", and the row is
    // still being edited.
    QCOMPARE(players.asText(QStringLiteral("Jugador")), QStringLiteral("Ana"));
    QCOMPARE(players.asText(QStringLiteral("Activo")), QStringLiteral("No"));

    QTest::keyClick(focused(), Qt::Key_Escape);
    QCOMPARE(players.state(), DataSetState::Browse);
    // The second Escape brings back the stored value too, and the queries below confirm that the
    // database never got the change.
    QCOMPARE(players.asText(QStringLiteral("Activo")), QStringLiteral("Sí"));
    QCOMPARE(f.playerName(ana), QStringLiteral("Ana"));
    QCOMPARE(f.db.scalar(QStringLiteral("select Activo from jugador")).toInt(), 1);
}

// Covers both ways to add a row by key, and the conditions under which that row is dropped, kept
// single or stored.
void tst_DbGrid::insertKeyAndDownOnLastRow()
{
    Fixture f;
    f.db.addPlayer(QStringLiteral("Ana"), true);
    f.db.addPlayer(QStringLiteral("Bea"), true);
    DbGrid *grid = playersGrid(f, false);
    f.open();
    store::Table &players = f.data->TJugadores;
    grid->setFocus();

    // Insert: a new row before the current one.
    QTest::keyClick(grid, Qt::Key_Down);
    // Pressed on Bea at row 1: the new row takes position 1, Bea slides to 2 and the count goes
    // from 2 to 3, although nothing is in the database yet.
    QTest::keyClick(grid, Qt::Key_Insert);
    QCOMPARE(players.state(), DataSetState::Insert);
    QCOMPARE(players.recordCount(), 3);
    QCOMPARE(players.recNo(), 1);
    QCOMPARE(grid->currentIndex().row(), 1);
    QCOMPARE(grid->model()->index(2, 1).data().toString(), QStringLiteral("Bea"));
    // Cancelling removes the new row, so Bea is back at row 1 and the cursor is on her, the last
    // row, as the next step needs.
    QTest::keyClick(grid, Qt::Key_Escape);
    QCOMPARE(players.state(), DataSetState::Browse);
    QCOMPARE(players.recordCount(), 2);

    // Down on the last row: a new row at the end, and no second one after it.
    QCOMPARE(players.recNo(), 1);
    QTest::keyClick(grid, Qt::Key_Down);
    QCOMPARE(players.state(), DataSetState::Insert);
    QCOMPARE(players.recNo(), 2);
    QCOMPARE(grid->currentIndex().row(), 2);
    // The new row is now the last one and still unchanged. Another Down must not append again, so
    // the count stays at 3: Ana, Bea and the new row.
    QTest::keyClick(grid, Qt::Key_Down);
    QCOMPARE(players.recordCount(), 3);

    // The new row is stored by moving off it once it has a name and a value for Activo.
    typeText(QStringLiteral("Eva"));
    // Tab writes the name and moves to the Activo cell, because by default it moves between cells.
    // The tests that need it to leave the grid switch that off.
    QTest::keyClick(focused(), Qt::Key_Tab);
    typeText(QStringLiteral("s"));
    // Up leaves the row, and only this stores it: the table returns to Browse and the database
    // goes from 2 players to 3.
    QTest::keyClick(focused(), Qt::Key_Up);
    QCOMPARE(players.state(), DataSetState::Browse);
    QCOMPARE(f.players(), 3);
    QCOMPARE(
        f.db.scalar(QStringLiteral("select Activo from jugador where Jugador = 'Eva'")).toInt(), 1);
}

void tst_DbGrid::unchangedNewRowDroppedWhenLeft_data()
{
    QTest::addColumn<bool>("byFocus");
    QTest::newRow("focus goes to another control") << true;
    QTest::newRow("cursor moves off the row") << false;
}

// A new row that nobody filled in disappears without a word, whether the user goes to another
// control or to another row.
void tst_DbGrid::unchangedNewRowDroppedWhenLeft()
{
    QFETCH(bool, byFocus);
    Fixture f;
    f.db.addPlayer(QStringLiteral("Ana"), true);
    f.db.addPlayer(QStringLiteral("Bea"), true);
    DbGrid *grid = playersGrid(f, false);
    // Tab now hands the focus to the next control, which is the line edit added after the grid.
    grid->setTabMovesBetweenCells(false);
    auto *other = f.add(new QLineEdit);
    f.open();
    store::Table &players = f.data->TJugadores;
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Down);
    QTest::keyClick(grid, Qt::Key_Insert); // a new row between Ana and Bea
    QCOMPARE(players.recordCount(), 3);
    QCOMPARE(players.recNo(), 1);
    // Storing the empty row would fail with a message, as refusedRowStaysCurrent shows for a
    // missing Activo. Seeing no box means that the row was dropped and not sent to the database.
    auto watch = noModalExpected();
    if (byFocus) {
        QTest::keyClick(grid, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), other);
    } else {
        // The cursor stays at 1 although it moved: the rows were Ana, new, Bea, and once the new
        // one is gone Bea takes its place at row 1.
        QTest::keyClick(grid, Qt::Key_Down);
        QCOMPARE(players.recNo(), 1);
        QCOMPARE(grid->currentIndex().row(), 1);
        QCOMPARE(grid->model()->index(1, 1).data().toString(), QStringLiteral("Bea"));
    }
    QCOMPARE(players.state(), DataSetState::Browse);
    QCOMPARE(players.recordCount(), 2);
    QCOMPARE(watch->count(), 0);
    QCOMPARE(f.players(), 2);
}

// The counterpart of unchangedNewRowDroppedWhenLeft: one written cell is enough to keep the new
// row when the focus goes elsewhere.
void tst_DbGrid::changedNewRowKeptWhenFocusLeaves()
{
    Fixture f;
    f.db.addPlayer(QStringLiteral("Ana"), true);
    DbGrid *grid = playersGrid(f, false);
    grid->setTabMovesBetweenCells(false);
    auto *other = f.add(new QLineEdit);
    f.open();
    store::Table &players = f.data->TJugadores;
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Insert);
    typeText(QStringLiteral("Eva"));
    QTest::keyClick(focused(), Qt::Key_Return); // the name goes into the row
    QTRY_COMPARE(grid->cellEditor(), nullptr);
    QVERIFY(players.Modified());
    QTest::keyClick(grid, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), other);
    // Leaving the grid stores nothing and drops nothing.
    QCOMPARE(players.state(), DataSetState::Insert);
    QCOMPARE(players.asText(QStringLiteral("Jugador")), QStringLiteral("Eva"));
    // Ana is still the only stored player; the new row lives in the table alone until it is
    // posted.
    QCOMPARE(f.players(), 1);
}

// The button to press, and how many of the two players remain after it.
void tst_DbGrid::ctrlDeleteAsksFirst_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("left");
    QTest::newRow("Cancel keeps the row") << int(QMessageBox::Cancel) << 2;
    QTest::newRow("OK deletes it") << int(QMessageBox::Ok) << 1;
}

void tst_DbGrid::ctrlDeleteAsksFirst()
{
    QFETCH(int, answer);
    QFETCH(int, left);
    Fixture f;
    f.db.addPlayer(QStringLiteral("Ana"), true);
    f.db.addPlayer(QStringLiteral("Bea"), true);
    DbGrid *grid = playersGrid(f, false);
    f.open();
    grid->setFocus();
    // Moves to Bea, so that the test can tell the current row from the first one.
    QTest::keyClick(grid, Qt::Key_Down);
    // Has to be set up before the key: the question is asked and answered while keyClick() runs,
    // which is why done() is checked straight after it.
    auto box = answerBox(QMessageBox::StandardButton(answer));
    QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
    QVERIFY(box->done());
    QCOMPARE(box->last().title, QStringLiteral("Confirm"));
    QCOMPARE(box->last().text, QStringLiteral("Delete record?"));
    QCOMPARE(box->last().icon, QMessageBox::Question);
    QCOMPARE(f.players(), left);
    QCOMPARE(f.data->TJugadores.recordCount(), left);
    // Ana must be there after either answer; only the current row, Bea, may go.
    QCOMPARE(
        f.db.scalar(QStringLiteral("select count(*) from jugador where Jugador = 'Ana'")).toInt(),
        1);
}

// With no row to delete, the question must not come up at all.
void tst_DbGrid::ctrlDeleteOnEmptyTableAsksNothing()
{
    Fixture f;
    DbGrid *grid = playersGrid(f, false);
    f.open();
    grid->setFocus();
    auto watch = noModalExpected();
    QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(watch->count(), 0);
    QCOMPARE(f.data->TJugadores.state(), DataSetState::Browse);
}

// Compares the two ways to fill a pick list cell: an entry chosen from the open list goes into the
// row immediately, typed text when the row is left.
void tst_DbGrid::pickListWritesAtOnce()
{
    Fixture f;
    f.db.addPlayer(QStringLiteral("Ana"), true);
    f.db.addPlayer(QStringLiteral("Bea"), true);
    DbGrid *grid = playersGrid(f, false);
    f.open();
    store::Table &players = f.data->TJugadores;
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Right);
    // An entry chosen from the list is written at once.
    QTest::keyClick(grid, Qt::Key_F2);
    // A column with a pick list is edited in a combo box, while the name column gets a line edit.
    auto *combo = qobject_cast<QComboBox *>(grid->cellEditor());
    QVERIFY(combo);
    // Alt+Down opens the list. Down alone would leave the row, as it does further below.
    QTest::keyClick(focused(), Qt::Key_Down, Qt::AltModifier);
    QTRY_VERIFY(combo->view()->isVisible());
    // An open list is a widget of its own, so the keys go to its view and not to the combo.
    QTest::keyClick(combo->view(), Qt::Key_Down); // from "Sí" to "No"
    QTest::keyClick(combo->view(), Qt::Key_Return);
    QTRY_VERIFY(!combo->view()->isVisible());
    // "Written" here means into the table's row: Activo is already false, but the state is still
    // Edit and the row is stored only by the Down below.
    QCOMPARE(players.state(), DataSetState::Edit);
    QVERIFY(players.Modified());
    QCOMPARE(players.asBoolean(QStringLiteral("Activo")), false);
    QTest::keyClick(focused(), Qt::Key_Down); // Down on the closed list moves on a row
    QCOMPARE(players.recNo(), 1);
    QCOMPARE(players.state(), DataSetState::Browse);
    // Typed text is written when the row is left.
    QTest::keyClick(grid, Qt::Key_Right);
    typeText(QStringLiteral("n"));
    QVERIFY(qobject_cast<QComboBox *>(grid->cellEditor()));
    QCOMPARE(players.state(), DataSetState::Edit);
    // Leaves Bea's row with the "n" still in the editor; the text is written and the row stored on
    // the way to Ana, so both players end with 0.
    QTest::keyClick(focused(), Qt::Key_Up);
    QCOMPARE(players.recNo(), 0);
    QCOMPARE(players.state(), DataSetState::Browse);
    QCOMPARE(f.db.rows(QStringLiteral("select Activo from jugador order by Id")),
        (QList<QVariantList> { { 0 }, { 0 } }));
}

// When the database row cannot be stored, the move is called off: the user sees why, and stays on
// the row with the typed name still in place.
void tst_DbGrid::refusedRowStaysCurrent()
{
    Fixture f;
    f.db.addPlayer(QStringLiteral("Ana"), true);
    DbGrid *grid = playersGrid(f, false);
    f.open();
    store::Table &players = f.data->TJugadores;
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Down); // a new row at the end
    typeText(QStringLiteral("Eva"));
    QTest::keyClick(focused(), Qt::Key_Return);
    QTRY_COMPARE(grid->cellEditor(), nullptr);
    auto box = answerBox(QMessageBox::Ok);
    QTest::keyClick(grid, Qt::Key_Up); // Activo is empty: the row cannot be stored
    QVERIFY(box->done());
    QCOMPARE(box->last().text, QStringLiteral("Field 'Activo' must have a value."));
    // Still inserting, with the table and the grid both on row 1, so the missing value can be
    // filled in. A grid that had moved to Ana would no longer match the table's cursor.
    QCOMPARE(players.state(), DataSetState::Insert);
    QCOMPARE(players.recNo(), 1);
    QCOMPARE(grid->currentIndex().row(), 1);
    QCOMPARE(f.players(), 1);
}

void tst_DbGrid::nameCellHolds200Characters()
{
    Fixture f;
    f.db.addPlayer(QStringLiteral("Ana"), true);
    DbGrid *grid = playersGrid(f, false);
    f.open();
    grid->setFocus();
    typeText(QStringLiteral("B"));
    auto *editor = qobject_cast<QLineEdit *>(grid->cellEditor());
    QVERIFY(editor);
    // A plain QLineEdit allows 32767 characters, so this limit has to come from the grid's editor.
    QCOMPARE(editor->maxLength(), 200);
}

// The grid must know the full row count, yet load only the rows near those on show, even after a
// jump from one end to the other.
void tst_DbGrid::bigTableReadOnlyAsFarAsShown()
{
    Fixture f;
    constexpr int rows = 100000;
    // One statement makes all the rows: n counts from 1 up to the bound value, and each i becomes
    // a player. Names count from 1 and rows from 0, so row 99999 holds "Jugador 100000".
    f.db.exec(QStringLiteral(
                  "insert into jugador (Jugador, Activo, Puntuacion) "
                  "with recursive n(i) as (select 1 union all select i + 1 from n where i < ?) "
                  "select 'Jugador ' || i, 1, i from n"),
        { rows });
    DbGrid *grid = playersGrid(f, true);
    f.open();
    store::Table &players = f.data->TJugadores;
    QCOMPARE(grid->model()->rowCount(), rows);
    grid->setFocus();
    // Jumps over nearly 100000 rows in one key; none of those in between should be read on the
    // way.
    QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(players.recNo(), rows - 1);
    QTest::qWait(20); // let the grid paint the last rows
    QCOMPARE(grid->model()->index(rows - 1, 1).data().toString(), QStringLiteral("Jugador 100000"));
    // The limit of 400 leaves room for some rows around the visible ones but is far below the
    // total. The message prints the real number when the check fails.
    QVERIFY2(players.cachedRowCount() < 400, qPrintable(QString::number(players.cachedRowCount())));
    // Paging back loads other rows, and the cache has to stay under the same limit.
    QTest::keyClick(grid, Qt::Key_PageUp);
    QVERIFY(players.recNo() < rows - 1);
    QVERIFY2(players.cachedRowCount() < 400, qPrintable(QString::number(players.cachedRowCount())));
}

// A grid whose table is closed, or that has no data link at all, is empty and takes keys without
// an error box.
void tst_DbGrid::closedDataSetShowsNothing()
{
    Fixture f;
    f.db.addPlayer(QStringLiteral("Ana"), true);
    DbGrid *grid = playersGrid(f, false);
    auto *unbound = f.add(new DbGrid);
    f.open();
    // Closed only after it was open, so the grid has to let go of a row it already had.
    f.data->TJugadores.Close();
    QCOMPARE(grid->model()->rowCount(), 0);
    grid->setFocus();
    auto watch = noModalExpected();
    QTest::keyClick(grid, Qt::Key_Insert);
    QTest::keyClick(grid, Qt::Key_Down);
    QTest::keyClick(grid, Qt::Key_A);
    unbound->setFocus();
    QTest::keyClick(unbound, Qt::Key_Insert);
    QCOMPARE(watch->count(), 0);
    // Reopening is enough to fill the grid again and make its first row current; the link is not
    // set a second time.
    f.data->TJugadores.Open();
    QCOMPARE(grid->model()->rowCount(), 1);
    QCOMPARE(grid->currentIndex().row(), 0);
}

// Provides main() with a QApplication and runs the slots. The include after it is needed because a
// Q_OBJECT class defined in a .cpp file gets its moc code that way.
QTEST_MAIN(tst_DbGrid)
#include "tst_DbGrid.moc"
