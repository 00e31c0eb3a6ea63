// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// The record navigator on a real table: which buttons a dataset's state allows, what each
// click does, and the question asked before a row is deleted.
#include "Fixture.h"
#include "widgets/data/DbEdit.h"
#include "widgets/data/DbNavigator.h"

#include <QToolButton>

using store::DataSetState;
using testsupport::answerBox;
using widgets::DbNavigator;
using widgets::NavButton;
using widgettests::Fixture;

namespace {

// The order matters. buttonsNamedAndHinted matches its names and hints to it by position and takes
// the first four as the moves, and the expected strings in enabling_data list the buttons in this
// order.
const QList<NavButton> allButtons = { NavButton::First, NavButton::Prior, NavButton::Next,
    NavButton::Last, NavButton::Insert, NavButton::Delete, NavButton::Edit, NavButton::Post,
    NavButton::Cancel, NavButton::Refresh };

// Turns the enabled buttons into one string, such as "Insert Edit Refresh", so that a failed
// comparison shows the whole set at once. It is empty when all are disabled, and hidden buttons
// count as well.
QString enabledButtons(const DbNavigator *navigator)
{
    QStringList names;
    for (const NavButton which : allButtons) {
        if (navigator->button(which)->isEnabled())
            names << navigator->button(which)->objectName();
    }
    return names.join(QLatin1Char(' '));
}

// Links the navigator before the test opens the table, so its buttons have to follow the opening
// and each later change of state.
DbNavigator *playersNavigator(Fixture &f)
{
    auto *navigator = f.add(new DbNavigator);
    navigator->setDataLink(&f.data->DJugadores);
    return navigator;
}

// Clicks the button with the mouse as a user would, so a disabled button does nothing.
// navigator->click() takes another way in, without the mouse.
void click(DbNavigator *navigator, NavButton which)
{
    QTest::mouseClick(navigator->button(which), Qt::LeftButton);
}

} // namespace

// Each test sets up its own Fixture and navigator; nothing is shared except the helpers above.
class tst_DbNavigator : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void buttonsNamedAndHinted();
    void enabling_data();
    void enabling();
    void unboundNavigatorIsDisabled();
    void cancelledInsertOnEmptyTableKeepsMovesDisabled();
    void clicksRunTheOperations();
    void deleteAsksFirst_data();
    void deleteAsksFirst();
    void postWritesBoundTextFirst();
};

void tst_DbNavigator::buttonsNamedAndHinted()
{
    Fixture f;
    DbNavigator *navigator = playersNavigator(f);
    // Hides the other five buttons. They still exist, and the loop below checks their names, hints
    // and icons too.
    navigator->setVisibleButtons({ NavButton::First, NavButton::Prior, NavButton::Next,
        NavButton::Last, NavButton::Refresh });
    navigator->setFlat(true);
    f.open();
    // Object names, position by position as in allButtons; enabledButtons() builds its strings
    // from them.
    const QStringList names = { "First", "Prior", "Next", "Last", "Insert", "Delete", "Edit",
        "Post", "Cancel", "Refresh" };
    const QStringList hints = { QStringLiteral("Primero"), QStringLiteral("Anterior"),
        QStringLiteral("Siguiente"), QStringLiteral("Último"), QStringLiteral("Añadir nuevo"),
        QStringLiteral("Eliminar actual"), QStringLiteral("Editar para modificar datos"),
        QStringLiteral("Validar datos introducidos"),
        QStringLiteral("Cancelar introducción de datos"),
        QStringLiteral("Actualizar base de datos") };
    for (int i = 0; i < allButtons.size(); ++i) {
        QToolButton *button = navigator->button(allButtons[i]);
        QCOMPARE(button->objectName(), names[i]);
        QCOMPARE(DbNavigator::hint(allButtons[i]), hints[i]);
        QCOMPARE(button->toolTip(), hints[i]);
        QCOMPARE(button->accessibleName(), hints[i]);
        QCOMPARE(button->cursor().shape(), Qt::PointingHandCursor);
        QVERIFY(!button->icon().isNull());
        QVERIFY(button->autoRaise());
        // The same five as passed to setVisibleButtons(): the first four moves and Refresh.
        const bool shown = i < 4 || allButtons[i] == NavButton::Refresh;
        QCOMPARE(button->isVisible(), shown);
        // Holding the mouse down steps on through the rows. Only Prior and Next may do this; a
        // repeating Delete or Insert would act again and again.
        const bool repeats = allButtons[i] == NavButton::Prior || allButtons[i] == NavButton::Next;
        QCOMPARE(button->autoRepeat(), repeats);
    }
    // In milliseconds: the first repeat comes after 400, the following ones every 100.
    QCOMPARE(navigator->button(NavButton::Prior)->autoRepeatDelay(), 400);
    QCOMPARE(navigator->button(NavButton::Next)->autoRepeatInterval(), 100);
    testsupport::grabToPng(navigator, QStringLiteral("widget-dbnavigator"));
}

// Each row gives the number of players, one action to take and the buttons that must then be
// enabled. First and Prior depend on the table's beginning flag, Next and Last on its end flag,
// and not on how many rows there are.
void tst_DbNavigator::enabling_data()
{
    QTest::addColumn<int>("players");
    QTest::addColumn<QString>("setUp");
    QTest::addColumn<QString>("enabled");
    QTest::newRow("closed") << 1 << "close"
                            << "";
    // An empty table is at its beginning and its end at once, so no move is open, and there is
    // nothing to delete. Edit stays enabled even so.
    QTest::newRow("empty") << 0 << ""
                           << "Insert Edit Refresh";
    // Opening sets only the beginning flag. Next and Last are therefore enabled although there is
    // no second row.
    QTest::newRow("one row, just opened") << 1 << ""
                                          << "Next Last Insert Delete Edit Refresh";
    // Last() turns it round: the end flag is set and the beginning flag cleared, on the very same
    // row.
    QTest::newRow("one row, after Last") << 1 << "last"
                                         << "First Prior Insert Delete Edit Refresh";
    // moveTo(1) reaches the last row without setting the end flag, so all four moves are open.
    QTest::newRow("two rows, on the second") << 2 << "next"
                                             << "First Prior Next Last Insert Delete Edit Refresh";
    // Post and Cancel take over from Edit; the moves stay as they were before the edit began.
    QTest::newRow("editing") << 1 << "edit"
                             << "Next Last Insert Delete Post Cancel Refresh";
    // A new row clears both end flags, so the moves are open (they store or drop the row).
    QTest::newRow("inserting into empty")
        << 0 << "insert"
        << "First Prior Next Last Insert Delete Post Cancel Refresh";
    // Nothing that changes rows is offered, and Refresh is off as well; only the moves away from
    // the beginning remain.
    QTest::newRow("read-only table") << 2 << "readonly"
                                     << "Next Last";
}

// Brings the table into the state named by setUp and compares the whole set of buttons, so one
// enabled by mistake fails just like one missing.
void tst_DbNavigator::enabling()
{
    QFETCH(int, players);
    QFETCH(QString, setUp);
    QFETCH(QString, enabled);
    Fixture f;
    for (int i = 0; i < players; ++i)
        f.db.addPlayer(QStringLiteral("Jugador %1").arg(i), true);
    DbNavigator *navigator = playersNavigator(f);
    store::Table &table = f.data->TJugadores;
    // Set before the table opens, while the other actions need it open and come after f.open(). An
    // empty setUp matches none of them and leaves the table as opened.
    if (setUp == QLatin1String("readonly"))
        table.setReadOnly(true);
    f.open();
    if (setUp == QLatin1String("close"))
        table.Close();
    else if (setUp == QLatin1String("last"))
        table.Last();
    else if (setUp == QLatin1String("next"))
        table.moveTo(1);
    else if (setUp == QLatin1String("edit"))
        table.Edit();
    else if (setUp == QLatin1String("insert"))
        table.Insert();
    QCOMPARE(enabledButtons(navigator), enabled);
}

void tst_DbNavigator::unboundNavigatorIsDisabled()
{
    Fixture f;
    auto *navigator = f.add(new DbNavigator);
    f.show();
    QCOMPARE(enabledButtons(navigator), QString());
    // Tries both ways in: the mouse on a disabled button, then the direct call, which does not
    // depend on the button being enabled.
    QTest::mouseClick(navigator->button(NavButton::Next), Qt::LeftButton);
    navigator->click(NavButton::Insert); // nothing to act on, and no error
}

// Insert clears both end flags, so cancelling it on an empty table has to set both again.
// Otherwise the four moves would stay enabled with no row to move to.
void tst_DbNavigator::cancelledInsertOnEmptyTableKeepsMovesDisabled()
{
    Fixture f;
    DbNavigator *navigator = playersNavigator(f);
    f.open();
    store::Table &table = f.data->TJugadores;
    click(navigator, NavButton::Insert);
    QCOMPARE(table.state(), DataSetState::Insert);
    click(navigator, NavButton::Cancel);
    QCOMPARE(table.state(), DataSetState::Browse);
    QVERIFY(table.bof());
    QVERIFY(table.eof());
    QCOMPARE(enabledButtons(navigator), QStringLiteral("Insert Edit Refresh"));
    // Going through it twice changes nothing either.
    click(navigator, NavButton::Insert);
    click(navigator, NavButton::Cancel);
    QCOMPARE(enabledButtons(navigator), QStringLiteral("Insert Edit Refresh"));
}

// Walks through the buttons on three players and checks the table after each click, so every step
// starts from where the one before left the cursor.
void tst_DbNavigator::clicksRunTheOperations()
{
    Fixture f;
    for (const char *name : { "Ana", "Bea", "Cid" })
        f.db.addPlayer(QString::fromLatin1(name), true);
    DbNavigator *navigator = playersNavigator(f);
    f.open();
    store::Table &table = f.data->TJugadores;
    click(navigator, NavButton::Next);
    QCOMPARE(table.recNo(), 1);
    click(navigator, NavButton::Last);
    QCOMPARE(table.recNo(), 2);
    // Last sets the end flag, and the button has to follow at once.
    QVERIFY(!navigator->button(NavButton::Next)->isEnabled());
    click(navigator, NavButton::Prior);
    QCOMPARE(table.recNo(), 1);
    click(navigator, NavButton::First);
    QCOMPARE(table.recNo(), 0);
    click(navigator, NavButton::Insert);
    QCOMPARE(table.state(), DataSetState::Insert);
    QCOMPARE(table.recordCount(), 4);
    click(navigator, NavButton::Cancel);
    QCOMPARE(table.state(), DataSetState::Browse);
    QCOMPARE(table.recordCount(), 3);
    click(navigator, NavButton::Edit);
    QCOMPARE(table.state(), DataSetState::Edit);
    // Changes the row in the table directly, with no bound control involved, so Post has only the
    // row itself to store.
    table.setText(QStringLiteral("Jugador"), QStringLiteral("Ada"));
    click(navigator, NavButton::Post);
    QCOMPARE(table.state(), DataSetState::Browse);
    QCOMPARE(
        f.db.scalar(QStringLiteral("select count(*) from jugador where Jugador = 'Ada'")).toInt(),
        1);

    // Goes straight into the database, so the open table still has 3 rows; only Refresh reads the
    // fourth.
    f.db.addPlayer(QStringLiteral("Dan"), true);
    click(navigator, NavButton::Refresh);
    QCOMPARE(table.recordCount(), 4);
}

void tst_DbNavigator::deleteAsksFirst_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("left");
    QTest::newRow("Cancel keeps the row") << int(QMessageBox::Cancel) << 2;
    QTest::newRow("OK deletes it") << int(QMessageBox::Ok) << 1;
}

// The navigator asks the same question as the grid does for Ctrl+Delete, and only OK deletes. The
// table has just been opened, so the current row is Ana and Bea must survive either answer.
void tst_DbNavigator::deleteAsksFirst()
{
    QFETCH(int, answer);
    QFETCH(int, left);
    Fixture f;
    f.db.addPlayer(QStringLiteral("Ana"), true);
    f.db.addPlayer(QStringLiteral("Bea"), true);
    DbNavigator *navigator = playersNavigator(f);
    f.open();
    // Must be waiting before the click, because the box opens and is answered while the click is
    // being handled.
    auto box = answerBox(QMessageBox::StandardButton(answer));
    click(navigator, NavButton::Delete);
    QVERIFY(box->done());
    // One click, one question.
    QCOMPARE(box->count(), 1);
    QCOMPARE(box->last().title, QStringLiteral("Confirm"));
    QCOMPARE(box->last().text, QStringLiteral("Delete record?"));
    QCOMPARE(box->last().icon, QMessageBox::Question);
    QCOMPARE(f.players(), left);
    QCOMPARE(
        f.db.scalar(QStringLiteral("select count(*) from jugador where Jugador = 'Bea'")).toInt(),
        1);
}

// Text still sitting in a bound box has to reach the row before Post stores it, even though the
// box never lost the focus.
void tst_DbNavigator::postWritesBoundTextFirst()
{
    Fixture f;
    const qint64 ana = f.db.addPlayer(QStringLiteral("Ana"), true);
    DbNavigator *navigator = playersNavigator(f);
    auto *edit = f.add(new widgets::DbEdit);
    edit->setDataLink(&f.data->DJugadores, QStringLiteral("Jugador"));
    f.open();
    edit->setFocus();
    // Selects "Ana" so that the typed name replaces it.
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("Eva"));
    // Typing alone starts the edit, and this is what enables the Post button for the click below.
    QCOMPARE(f.data->TJugadores.state(), DataSetState::Edit);
    click(navigator, NavButton::Post); // the box keeps the focus: the dataset asks it for its text
    QCOMPARE(f.data->TJugadores.state(), DataSetState::Browse);
    // Read from the database: had the row been stored before the box gave up its text, the name
    // would still be "Ana".
    QCOMPARE(f.playerName(ana), QStringLiteral("Eva"));
}

// Supplies main() and runs the slots; the moc include below belongs to the Q_OBJECT class defined
// in this .cpp file.
QTEST_MAIN(tst_DbNavigator)
#include "tst_DbNavigator.moc"
