// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// The bound text boxes and drop-down lists on real tables: what typing does through a link
// that starts editing and through one that does not, when the text is written, and how the
// group and topic lists show and choose their values.
#include "Fixture.h"
#include "store/connection/Schema.h"
#include "widgets/data/DbComboBox.h"
#include "widgets/data/DbEdit.h"
#include "widgets/data/DbGrid.h"
#include "widgets/data/DbLookupComboBox.h"
#include "widgets/data/DbMemo.h"
#include "widgets/data/DbNavigator.h"

#include <QAbstractItemView>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>

#include <memory>

using store::DataSetState;
using testsupport::noModalExpected;
using widgets::DbComboBox;
using widgets::DbEdit;
using widgets::DbLookupComboBox;
using widgets::DbMemo;
using widgettests::Fixture;

namespace {

// The casts tell the two kinds apart by their Qt base class: a DbEdit answers as a QLineEdit, a
// DbMemo as a QPlainTextEdit. Another kind of widget gives an empty text, so a comparison with a
// real value fails instead of crashing.
QString shownText(QWidget *control)
{
    if (auto *edit = qobject_cast<QLineEdit *>(control))
        return edit->text();
    if (auto *memo = qobject_cast<QPlainTextEdit *>(control))
        return memo->toPlainText();
    return {};
}

// Lets one data-driven test run on both kinds of text box. The control comes back without a
// parent, so the caller passes it to Fixture::add, whose layout puts it in the window, which then
// owns it. Binding is done before the tables are opened; the control fills itself when they open.
QWidget *boundControl(bool memo, store::DataLink *link, const QString &field)
{
    if (memo) {
        auto *control = new DbMemo;
        control->setDataLink(link, field);
        return control;
    }
    auto *control = new DbEdit;
    control->setDataLink(link, field);
    return control;
}

// The tests count on these four rows and their order: Arte is 0, Ciencias 1, Cine 2 and Historia
// 3, for the lists' indexes as for recNo(). Ciencias and Cine share "ci", so the third typed
// letter is the first that tells them apart.
void addTopics(Fixture &f)
{
    f.db.addTopic(QStringLiteral("ARTE"), QStringLiteral("Arte"));
    f.db.addTopic(QStringLiteral("CIEN"), QStringLiteral("Ciencias"));
    f.db.addTopic(QStringLiteral("CINE"), QStringLiteral("Cine"));
    f.db.addTopic(QStringLiteral("HIST"), QStringLiteral("Historia"));
}

// The topic is the ID and not the name. It need not exist in the topics table: lookupShowsAndLists
// stores "NADA" to get a question whose topic cannot be found.
void addQuestion(Fixture &f, const QString &topic, const QString &group = QStringLiteral("Grupo 1"))
{
    f.db.addQuestion(QStringLiteral("¿Pregunta?"), QStringLiteral("Sí"), QStringLiteral("A"),
        QStringLiteral("B"), QStringLiteral("C"), topic, group);
}

// The topic list of a question (of ARTE) being edited, with the focus, on the clock now.
DbLookupComboBox *editedQuestionsTopic(Fixture &f, qint64 &now)
{
    // The rows go in before f.open(), and Edit() needs the open table, so this order matters.
    addTopics(f);
    addQuestion(f, QStringLiteral("ARTE"));
    auto *lookup = f.add(new DbLookupComboBox);
    lookup->setDataLink(&f.data->DPreguntas, QStringLiteral("LTema"));
    // The clock reads the caller's variable by reference: a test adds to now between two keys to
    // let time pass without waiting, and now must be in scope while keys are sent.
    lookup->setClock([&now] { return now; });
    f.open();
    f.data->TPreguntas.Edit();
    lookup->setFocus();
    return lookup;
}

// Controls that have nothing to show: empty and read-only, and typing or choosing changes
// nothing and asks nothing.
void showNothingAndTakeNoTyping(
    DbEdit *edit, DbMemo *memo, DbComboBox *combo, DbLookupComboBox *lookup)
{
    // A failed QCOMPARE returns from this helper and not from the test that called it. A caller
    // with more steps after it has to ask QTest::currentTestFailed().
    QCOMPARE(edit->text(), QString());
    QVERIFY(edit->isReadOnly());
    QCOMPARE(memo->toPlainText(), QString());
    QVERIFY(memo->isReadOnly());
    QCOMPARE(combo->currentIndex(), -1);
    QCOMPARE(lookup->count(), 0);
    // The watch starts before the first key, so that a message box raised by the typing would be
    // counted below.
    auto watch = noModalExpected();
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("abc"));
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Down);
    lookup->setFocus();
    QTest::keyClick(lookup, Qt::Key_A);
    QCOMPARE(edit->text(), QString());
    QCOMPARE(combo->currentIndex(), -1);
    QCOMPARE(lookup->currentIndex(), -1);
    QCOMPARE(watch->count(), 0);
}

} // namespace

// Qt Test runs a slot ending in _data before the test of the same name, then runs that test once
// for each row. Each test builds its own Fixture, hence its own tables, window and controls, so
// none relies on what another one left behind.
class tst_DbControls : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void autoEditTypingStartsEdit_data();
    void autoEditTypingStartsEdit();
    void noAutoEditRefusesChanges_data();
    void noAutoEditRefusesChanges();
    void lockedBoxShowsTheWholeEditMenu_data();
    void lockedBoxShowsTheWholeEditMenu();
    void editFollowsCursorAndFieldWidth();
    void badTextKeepsFocusAndText();
    void inactiveOrUnboundShowsNothing();
    void controlsOutliveTheirTables();
    void reboundControlsOutliveTheirFirstLink();
    void comboShowsMatchingGroup_data();
    void comboShowsMatchingGroup();
    void comboChoiceWrittenOnLeaving();
    void comboRefusedWhileBrowsing();
    void lookupShowsAndLists();
    void lookupTypedLettersChoose();
    void lookupTypedTextStartsAfresh();
    void lookupWhileBrowsingMovesTopicsOnly();
    void lookupPopupGoesToTopic();
    void lookupOpenListTypedTextMovesHighlight();
};

void tst_DbControls::autoEditTypingStartsEdit_data()
{
    QTest::addColumn<bool>("memo");
    QTest::newRow("DbEdit") << false;
    QTest::newRow("DbMemo") << true;
}

// Follows one text through its three stages: typed in the control, written to the table's row when
// the focus leaves, and stored in the database by Post(). The players' link is the one that starts
// editing by itself, so no Edit() is called here.
void tst_DbControls::autoEditTypingStartsEdit()
{
    QFETCH(bool, memo);
    Fixture f;
    const qint64 ana = f.db.addPlayer(QStringLiteral("Ana"), true);
    QWidget *control = f.add(boundControl(memo, &f.data->DJugadores, QStringLiteral("Jugador")));
    auto *other = f.add(new QLineEdit);
    f.open();
    store::Table &players = f.data->TJugadores;
    QCOMPARE(shownText(control), QStringLiteral("Ana"));
    control->setFocus();
    // Puts the cursor behind the text, so that the letters are appended: "Ana" and "bel" give
    // "Anabel".
    QTest::keyClick(control, Qt::Key_End);
    QTest::keyClicks(control, QStringLiteral("bel"));
    QCOMPARE(players.state(), DataSetState::Edit);
    QCOMPARE(shownText(control), QStringLiteral("Anabel"));
    QVERIFY(!players.Modified()); // written only when the focus leaves
    // Taking the focus away is what makes the control write its text to the row; the other box is
    // there for this.
    other->setFocus();
    QVERIFY(players.Modified());
    QCOMPARE(players.asText(QStringLiteral("Jugador")), QStringLiteral("Anabel"));
    players.Post();
    // playerName() reads through the checker's separate connection, so this proves that the name
    // reached the database and not just the table's own copy of the row.
    QCOMPARE(f.playerName(ana), QStringLiteral("Anabel"));
}

// Two kinds of control by four ways of changing the text give eight rows. The word in "how" also
// selects the branch of the change lambda in the test, so a new word needs a branch there: an
// unknown one would run as "cut".
void tst_DbControls::noAutoEditRefusesChanges_data()
{
    QTest::addColumn<bool>("memo");
    QTest::addColumn<QString>("how");
    for (const bool memo : { false, true }) {
        const char *kind = memo ? "DbMemo" : "DbEdit";
        for (const char *how : { "typing", "Backspace", "paste", "cut" })
            QTest::addRow("%s, %s", kind, how) << memo << QString::fromLatin1(how);
    }
}

// Runs the same change twice, first on a row being browsed and then on one being edited. The
// second run shows that the keys do work, so that the first one's unchanged text comes from the
// refusal and not from a change that would have had no effect anyway.
void tst_DbControls::noAutoEditRefusesChanges()
{
    QFETCH(bool, memo);
    QFETCH(QString, how);
    Fixture f;
    addTopics(f);
    addQuestion(f, QStringLiteral("ARTE"));
    QWidget *control = f.add(boundControl(memo, &f.data->DPreguntas, QStringLiteral("Pregunta")));
    f.open();
    store::Table &questions = f.data->TPreguntas;
    control->setFocus();
    QTest::keyClick(control, Qt::Key_End);
    // Without text on the clipboard a paste would change nothing, refused or not.
    QGuiApplication::clipboard()->setText(QStringLiteral("pegado"));
    auto watch = noModalExpected();
    const auto change = [&] {
        if (how == QLatin1String("typing"))
            QTest::keyClicks(control, QStringLiteral("xyz"));
        else if (how == QLatin1String("Backspace"))
            QTest::keyClick(control, Qt::Key_Backspace);
        else if (how == QLatin1String("paste"))
            QTest::keyClick(control, Qt::Key_V, Qt::ControlModifier);
        else {
            // A cut needs a selection, so the whole text is selected first.
            QTest::keyClick(control, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(control, Qt::Key_X, Qt::ControlModifier);
        }
    };
    change();
    QCOMPARE(shownText(control), QStringLiteral("¿Pregunta?"));
    QCOMPARE(questions.state(), DataSetState::Browse);
    QCOMPARE(watch->count(), 0);

    // Once the row is being edited, the same change goes in.
    questions.Edit();
    // The cursor goes behind the text again and any selection left by the first run is dropped, so
    // that both runs start alike.
    control->setFocus();
    QTest::keyClick(control, Qt::Key_End);
    change();
    // The text is now "¿Pregunta?xyz" after typing, "¿Pregunta" after Backspace,
    // "¿Pregunta?pegado" after the paste and empty after the cut.
    QVERIFY(shownText(control) != QStringLiteral("¿Pregunta?"));
    // The focus is still in the control, so Post() itself has to collect the text that has not
    // been written to the row yet.
    questions.Post();
    QCOMPARE(f.db.scalar(QStringLiteral("select Pregunta from pregunta")).toString(),
        shownText(control));
}

void tst_DbControls::lockedBoxShowsTheWholeEditMenu_data()
{
    QTest::addColumn<bool>("memo");
    QTest::newRow("DbEdit") << false;
    QTest::newRow("DbMemo") << true;
}

// Opens the context menu twice, before and after Edit(), and compares the entries in order with
// their enabled state. The same list is expected of both kinds of control.
void tst_DbControls::lockedBoxShowsTheWholeEditMenu()
{
    QFETCH(bool, memo);
    Fixture f;
    addTopics(f);
    addQuestion(f, QStringLiteral("ARTE"));
    QWidget *control = f.add(boundControl(memo, &f.data->DPreguntas, QStringLiteral("Pregunta")));
    f.open();
    // Paste can be enabled only when the clipboard holds text, so the second list depends on this.
    QGuiApplication::clipboard()->setText(QStringLiteral("pegado"));
    // The menu's entries, without their accelerators and shortcuts, "(off)" after a disabled one.
    const auto entries = [control, memo]() -> QStringList {
        // A scroll area such as the memo receives its mouse events on the viewport, a line edit on
        // itself. For a DbEdit the cast gives null, which is why area is used for the memo alone.
        auto *area = qobject_cast<QAbstractScrollArea *>(control);
        QWidget *target = memo ? area->viewport() : control;
        const QPoint at = target->rect().center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
        QApplication::sendEvent(target, &event);
        QStringList names;
        // Waits up to 250 times 20 ms, that is 5 s, for the menu to appear. If none does, the
        // empty list makes the caller's comparison fail.
        for (int i = 0; i < 250 && !QApplication::activePopupWidget(); ++i)
            QTest::qWait(20);
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return names;
        for (const QAction *action : menu->actions()) {
            if (action->isSeparator())
                continue;
            // Cuts the text at the tab that comes before the shortcut and then removes the
            // accelerator mark: "&Undo", a tab and "Ctrl+Z" become "Undo".
            QString name = action->text().section(QLatin1Char('\t'), 0, 0);
            name.remove(QLatin1Char('&'));
            names << name + (action->isEnabled() ? QString() : QStringLiteral(" (off)"));
        }
        // Closed here so that the next call does not find this menu still open and read its old
        // entries.
        menu->close();
        return names;
    };
    // While the row may not be written, what would change the text is there, disabled.
    QCOMPARE(entries(),
        (QStringList { "Undo (off)", "Redo (off)", "Cut (off)", "Copy (off)", "Paste (off)",
            "Delete (off)", "Select All" }));
    // Editing the row turns on Paste alone. Nothing has been typed, so there is nothing to undo,
    // and nothing is selected, so Cut, Copy and Delete stay off.
    f.data->TPreguntas.Edit();
    QCOMPARE(entries(),
        (QStringList { "Undo (off)", "Redo (off)", "Cut (off)", "Copy (off)", "Paste",
            "Delete (off)", "Select All" }));
    QCOMPARE(shownText(control), QStringLiteral("¿Pregunta?"));
}

// Two boxes on one link show two fields of the same row and follow it together, when the cursor
// moves and when the program, not the user, changes or cancels the row. The boolean field appears
// as "Sí" or "No".
void tst_DbControls::editFollowsCursorAndFieldWidth()
{
    Fixture f;
    f.db.addPlayer(QStringLiteral("Ana"), true);
    f.db.addPlayer(QStringLiteral("Bea"), false);
    auto *edit = f.add(new DbEdit);
    edit->setDataLink(&f.data->DJugadores, QStringLiteral("Jugador"));
    auto *active = f.add(new DbEdit);
    active->setDataLink(&f.data->DJugadores, QStringLiteral("Activo"));
    f.open();
    QCOMPARE(edit->maxLength(), 200);
    QCOMPARE(edit->text(), QStringLiteral("Ana"));
    QCOMPARE(active->text(), QStringLiteral("Sí"));
    f.data->TJugadores.Next();
    QCOMPARE(edit->text(), QStringLiteral("Bea"));
    QCOMPARE(active->text(), QStringLiteral("No"));
    f.data->TJugadores.Edit();
    f.data->TJugadores.setText(QStringLiteral("Jugador"), QStringLiteral("Berta"));
    QCOMPARE(edit->text(), QStringLiteral("Berta"));
    f.data->TJugadores.Cancel();
    QCOMPARE(edit->text(), QStringLiteral("Bea"));
}

// Leaving a box whose text the field cannot take raises a message, gives the focus back and keeps
// both the text and the edit, so that the user can correct it. The second half makes that
// correction.
void tst_DbControls::badTextKeepsFocusAndText()
{
    Fixture f;
    f.db.addPlayer(QStringLiteral("Ana"), true);
    auto *active = f.add(new DbEdit);
    active->setDataLink(&f.data->DJugadores, QStringLiteral("Activo"));
    auto *other = f.add(new QLineEdit);
    f.open();
    active->setFocus();
    active->selectAll();
    QTest::keyClicks(active, QStringLiteral("tal"));
    // The answer is prepared before the focus moves, because moving it is what brings up the
    // message box.
    auto box = testsupport::answerBox(QMessageBox::Ok);
    other->setFocus();
    QVERIFY(box->wait());
    QCOMPARE(
        box->last().text, QStringLiteral("'tal' is not a valid boolean value for field 'Activo'"));
    // Asks the window for its focus widget, which holds even while the window is not the active
    // one, and retries because the focus may come back only after more events have run.
    QTRY_COMPARE(f.window.focusWidget(), active);
    f.show(); // back in the window once the box has gone
    QCOMPARE(active->text(), QStringLiteral("tal"));
    QCOMPARE(f.data->TJugadores.state(), DataSetState::Edit);
    active->selectAll();
    // A beginning is enough for a boolean: "n" is accepted and the box then shows the full "No".
    QTest::keyClicks(active, QStringLiteral("n"));
    other->setFocus();
    QCOMPARE(active->text(), QStringLiteral("No"));
    QCOMPARE(f.data->TJugadores.asBoolean(QStringLiteral("Activo")), false);
}

// Covers two reasons for an empty control: edit is bound to a table that is still closed, while
// the memo and both lists have no link at all. The combo has its items and must still show none of
// them as chosen.
void tst_DbControls::inactiveOrUnboundShowsNothing()
{
    Fixture f;
    f.db.addPlayer(QStringLiteral("Ana"), true);
    auto *edit = f.add(new DbEdit);
    edit->setDataLink(&f.data->DJugadores, QStringLiteral("Jugador"));
    auto *unbound = f.add(new DbEdit);
    auto *memo = f.add(new DbMemo);
    auto *combo = f.add(new DbComboBox);
    combo->setItems(store::GrupoPregunta());
    auto *lookup = f.add(new DbLookupComboBox);
    f.show(); // the tables stay closed
    QVERIFY(unbound->isReadOnly());
    showNothingAndTakeNoTyping(edit, memo, combo, lookup);
    // The helper's failure does not end this test by itself, and the steps below would only add
    // misleading failures.
    if (QTest::currentTestFailed())
        return;
    // Opening the connection and this one table is enough to bring the bound box to life, without
    // binding it again.
    f.data->connection.open();
    f.data->TJugadores.Open();
    QCOMPARE(edit->text(), QStringLiteral("Ana"));
    QVERIFY(!edit->isReadOnly());
}

// A Fixture normally destroys its window before its data, as its members go in reverse order.
// Resetting data here forces the opposite order: the controls remain while the tables and links
// they were bound to are gone, and they must not reach for them.
void tst_DbControls::controlsOutliveTheirTables()
{
    Fixture f;
    addTopics(f);
    addQuestion(f, QStringLiteral("CINE"));
    auto *edit = f.add(new DbEdit);
    edit->setDataLink(&f.data->DTemas, QStringLiteral("Nombre"));
    auto *memo = f.add(new DbMemo);
    memo->setDataLink(&f.data->DPreguntas, QStringLiteral("Pregunta"));
    auto *combo = f.add(new DbComboBox);
    combo->setItems(store::GrupoPregunta());
    combo->setDataLink(&f.data->DPreguntas, QStringLiteral("Grupo"));
    auto *lookup = f.add(new DbLookupComboBox);
    lookup->setDataLink(&f.data->DPreguntas, QStringLiteral("LTema"));
    f.open();
    // Shows that the list was filled before, so that finding it empty afterwards means it was
    // cleared.
    QCOMPARE(lookup->currentText(), QStringLiteral("Cine"));
    // The tables and their links go (as when the main window closes before its children).
    f.data.reset();
    showNothingAndTakeNoTyping(edit, memo, combo, lookup);
}

// Every control bound to one link and then to another follows the second alone: the first
// link's end, which the control no longer follows, takes nothing from it.
void tst_DbControls::reboundControlsOutliveTheirFirstLink()
{
    Fixture f;
    addTopics(f);
    addQuestion(f, QStringLiteral("ARTE"), QStringLiteral("Grupo 1"));
    addQuestion(f, QStringLiteral("CINE"), QStringLiteral("Grupo 2"));
    // A link of the test's own on the same table, so that it can be destroyed while the table and
    // the second link live on.
    auto first = std::make_unique<store::DataLink>(f.data->TPreguntas, true);
    store::DataLink *second = &f.data->DPreguntas;
    auto *edit = f.add(new DbEdit);
    auto *combo = f.add(new DbComboBox);
    combo->setItems(store::GrupoPregunta());
    auto *lookup = f.add(new DbLookupComboBox);
    auto *navigator = f.add(new widgets::DbNavigator);
    auto *grid = f.add(new widgets::DbGrid);
    grid->setColumns({ { QStringLiteral("Grupo"), {}, 80, {}, false } });
    // The order matters: the first link is bound first and the second replaces it, so the second
    // is the one that the controls must follow.
    for (store::DataLink *link : { first.get(), second }) {
        edit->setDataLink(link, QStringLiteral("Grupo"));
        combo->setDataLink(link, QStringLiteral("Grupo"));
        lookup->setDataLink(link, QStringLiteral("LTema"));
        navigator->setDataLink(link);
        grid->setDataLink(link);
    }
    f.open();
    // Destroyed after opening, when the controls already have something to lose, and before the
    // cursor moves, so that the checks below depend on the second link alone.
    first.reset();
    store::Table &questions = f.data->TPreguntas;
    // Goes to the second of the two questions, whose group and topic differ from the first's. A
    // control that had stopped following would still show "Grupo 1" or "Arte".
    questions.Last();
    QCOMPARE(edit->text(), QStringLiteral("Grupo 2"));
    QCOMPARE(combo->currentText(), QStringLiteral("Grupo 2"));
    QCOMPARE(lookup->currentText(), QStringLiteral("Cine"));
    QCOMPARE(lookup->count(), 4);
    // On the last of two rows there is a way back but none forward, so First is enabled and Last
    // is not.
    QVERIFY(navigator->button(widgets::NavButton::First)->isEnabled());
    QVERIFY(!navigator->button(widgets::NavButton::Last)->isEnabled());
    QCOMPARE(grid->dataLink(), second);
    QCOMPARE(grid->currentIndex().row(), 1);
}

// The expected number is the item's index, counted from 0: "Grupo 3" is item 2, and "gRUPO 11"
// finds item 10 because case is ignored. The list ends at 11, so "Grupo 12" has no item and gives
// -1, as the empty text does.
void tst_DbControls::comboShowsMatchingGroup_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("shown");
    QTest::newRow("exact") << "Grupo 3" << 2;
    QTest::newRow("other case") << "gRUPO 11" << 10;
    QTest::newRow("unknown") << "Grupo 12" << -1;
    QTest::newRow("empty") << "" << -1;
}

void tst_DbControls::comboShowsMatchingGroup()
{
    QFETCH(QString, stored);
    QFETCH(int, shown);
    Fixture f;
    addTopics(f);
    addQuestion(f, QStringLiteral("ARTE"), stored);
    auto *combo = f.add(new DbComboBox);
    combo->setItems(store::GrupoPregunta());
    combo->setDataLink(&f.data->DPreguntas, QStringLiteral("Grupo"));
    f.open();
    QCOMPARE(combo->count(), 11);
    QVERIFY(!combo->isEditable());
    QCOMPARE(combo->currentIndex(), shown);
}

// A choice reaches the row in two ways: when the focus leaves the combo, or when Post() stores the
// row with the focus still in it.
void tst_DbControls::comboChoiceWrittenOnLeaving()
{
    Fixture f;
    addTopics(f);
    addQuestion(f, QStringLiteral("ARTE"), QStringLiteral("grupo 2"));
    auto *combo = f.add(new DbComboBox);
    combo->setItems(store::GrupoPregunta());
    combo->setDataLink(&f.data->DPreguntas, QStringLiteral("Grupo"));
    auto *other = f.add(new QLineEdit);
    f.open();
    store::Table &questions = f.data->TPreguntas;
    questions.Edit();
    combo->setFocus();
    // The stored "grupo 2" matches item 1 despite its case, so one step down gives "Grupo 3".
    QTest::keyClick(combo, Qt::Key_Down);
    QCOMPARE(combo->currentText(), QStringLiteral("Grupo 3"));
    QCOMPARE(questions.asText(QStringLiteral("Grupo")), QStringLiteral("grupo 2")); // not yet
    other->setFocus();
    QCOMPARE(questions.asText(QStringLiteral("Grupo")), QStringLiteral("Grupo 3"));

    // The row being stored also takes the choice.
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Down);
    questions.Post();
    QCOMPARE(f.db.scalar(QStringLiteral("select Grupo from pregunta")).toString(),
        QStringLiteral("Grupo 4"));
}

// Without an edit in progress, the keys must neither move the choice nor start an edit.
void tst_DbControls::comboRefusedWhileBrowsing()
{
    Fixture f;
    addTopics(f);
    addQuestion(f, QStringLiteral("ARTE"), QStringLiteral("Grupo 5"));
    auto *combo = f.add(new DbComboBox);
    combo->setItems(store::GrupoPregunta());
    combo->setDataLink(&f.data->DPreguntas, QStringLiteral("Grupo"));
    auto *other = f.add(new QLineEdit);
    f.open();
    combo->setFocus();
    // One step down and two up do not cancel out: if the keys were obeyed, the list would go from
    // 5 to 6, 5 and 4, and the next check would fail.
    QTest::keyClick(combo, Qt::Key_Down);
    QTest::keyClick(combo, Qt::Key_Up);
    QTest::keyClick(combo, Qt::Key_Up);
    QCOMPARE(combo->currentText(), QStringLiteral("Grupo 5"));
    other->setFocus();
    QCOMPARE(f.data->TPreguntas.state(), DataSetState::Browse);
    QCOMPARE(f.db.scalar(QStringLiteral("select Grupo from pregunta")).toString(),
        QStringLiteral("Grupo 5"));
}

// The list takes its items from the topics table and its choice from the question's topic ID. An
// ID that no topic has, "NADA", leaves it without a choice.
void tst_DbControls::lookupShowsAndLists()
{
    Fixture f;
    addTopics(f);
    addQuestion(f, QStringLiteral("CINE"));
    addQuestion(f, QStringLiteral("NADA"));
    auto *lookup = f.add(new DbLookupComboBox);
    lookup->setDataLink(&f.data->DPreguntas, QStringLiteral("LTema"));
    f.open();
    QCOMPARE(lookup->maxVisibleItems(), 7);
    QCOMPARE(lookup->count(), 4);
    QCOMPARE(lookup->itemText(0), QStringLiteral("Arte"));
    QCOMPARE(lookup->itemText(3), QStringLiteral("Historia"));
    QCOMPARE(lookup->currentText(), QStringLiteral("Cine"));
    f.data->TPreguntas.Next();
    QCOMPARE(lookup->currentIndex(), -1);

    // A topic added to the topics table is listed at once.
    store::Table &topics = f.data->TTemas;
    topics.Append();
    topics.setText(QStringLiteral("ID"), QStringLiteral("MUS"));
    topics.setText(QStringLiteral("Nombre"), QStringLiteral("Música"));
    topics.Post();
    QCOMPARE(lookup->count(), 5);
    QCOMPARE(lookup->itemText(4), QStringLiteral("Música"));
}

// Successive letters build one word, and the choice is the first topic that begins with it: "c"
// and "ci" give Ciencias, "cin" gives Cine. The steps of 500 ms stay well below the 2 s after
// which a new word begins.
void tst_DbControls::lookupTypedLettersChoose()
{
    Fixture f;
    qint64 now = 1000;
    DbLookupComboBox *lookup = editedQuestionsTopic(f, now);
    store::Table &questions = f.data->TPreguntas;
    QTest::keyClick(lookup, Qt::Key_C);
    QCOMPARE(lookup->currentText(), QStringLiteral("Ciencias"));
    now += 500;
    QTest::keyClick(lookup, Qt::Key_I);
    QCOMPARE(lookup->currentText(), QStringLiteral("Ciencias"));
    now += 500;
    QTest::keyClick(lookup, Qt::Key_N);
    QCOMPARE(lookup->typedText(), QStringLiteral("cin"));
    QCOMPARE(lookup->currentText(), QStringLiteral("Cine"));
    QCOMPARE(f.data->TTemas.recNo(), 2);
    QCOMPARE(questions.asText(QStringLiteral("Tema")), QStringLiteral("CINE")); // written at once
    now += 500;
    QTest::keyClick(lookup, Qt::Key_Z); // no topic begins with "cinz": the letter is dropped
    QCOMPARE(lookup->typedText(), QStringLiteral("cin"));
    questions.Post();
    QCOMPARE(f.db.scalar(QStringLiteral("select Tema from pregunta")).toString(),
        QStringLiteral("CINE"));
}

void tst_DbControls::lookupTypedTextStartsAfresh()
{
    Fixture f;
    addTopics(f);
    // A name of 40 equal letters, so that a long run of the same key goes on matching and only the
    // limit on the typed text can stop it from growing.
    f.db.addTopic(QStringLiteral("LARGO"), QString(40, QLatin1Char('a')));
    addQuestion(f, QStringLiteral("ARTE"));
    auto *lookup = f.add(new DbLookupComboBox);
    lookup->setDataLink(&f.data->DPreguntas, QStringLiteral("LTema"));
    qint64 now = 1000;
    lookup->setClock([&now] { return now; });
    f.open();
    f.data->TPreguntas.Edit();
    lookup->setFocus();
    QTest::keyClick(lookup, Qt::Key_C);
    now += DbLookupComboBox::TypeResetMs; // exactly 2 s: still the same word
    QTest::keyClick(lookup, Qt::Key_I);
    QCOMPARE(lookup->typedText(), QStringLiteral("ci"));
    // One millisecond past the limit starts a new word. Had "h" been added to the old one, "cih"
    // would match no topic and the letter would be dropped.
    now += DbLookupComboBox::TypeResetMs + 1;
    QTest::keyClick(lookup, Qt::Key_H);
    QCOMPARE(lookup->typedText(), QStringLiteral("h"));
    QCOMPARE(lookup->currentText(), QStringLiteral("Historia"));
    QCOMPARE(f.data->TPreguntas.asText(QStringLiteral("Tema")), QStringLiteral("HIST"));

    // A new word again. "Arte" matches its first letter only; from "aa" on, the long name is the
    // one topic left. All 40 keys fall on the same clock time, so they form one word, of which
    // TypeMaxLength letters are kept.
    now += DbLookupComboBox::TypeResetMs + 1;
    for (int i = 0; i < 40; ++i)
        QTest::keyClick(lookup, Qt::Key_A);
    QCOMPARE(lookup->typedText(), QString(DbLookupComboBox::TypeMaxLength, QLatin1Char('a')));
    QCOMPARE(f.data->TPreguntas.asText(QStringLiteral("Tema")), QStringLiteral("LARGO"));
}

// Typing in the list of a question that is not being edited still moves the topics table's cursor,
// here to Historia in row 3. The question, its state and the name shown stay as they were, and no
// message appears.
void tst_DbControls::lookupWhileBrowsingMovesTopicsOnly()
{
    Fixture f;
    addTopics(f);
    addQuestion(f, QStringLiteral("ARTE"));
    auto *lookup = f.add(new DbLookupComboBox);
    lookup->setDataLink(&f.data->DPreguntas, QStringLiteral("LTema"));
    f.open();
    lookup->setFocus();
    auto watch = noModalExpected();
    QTest::keyClick(lookup, Qt::Key_H);
    QCOMPARE(f.data->TTemas.recNo(), 3);
    QCOMPARE(lookup->currentText(), QStringLiteral("Arte"));
    QCOMPARE(f.data->TPreguntas.state(), DataSetState::Browse);
    QCOMPARE(f.db.scalar(QStringLiteral("select Tema from pregunta")).toString(),
        QStringLiteral("ARTE"));
    QCOMPARE(watch->count(), 0);
}

void tst_DbControls::lookupPopupGoesToTopic()
{
    Fixture f;
    addTopics(f);
    addQuestion(f, QStringLiteral("CINE"));
    addQuestion(f, QString());
    auto *lookup = f.add(new DbLookupComboBox);
    lookup->setDataLink(&f.data->DPreguntas, QStringLiteral("LTema"));
    f.open();
    store::Table &topics = f.data->TTemas;
    // Moves the topics' cursor away from Cine, so that finding it in row 2 after the list opens
    // proves that opening moved it.
    topics.Last();
    lookup->setFocus();
    QTest::keyClick(lookup, Qt::Key_Down, Qt::AltModifier);
    QTRY_VERIFY(lookup->view()->isVisible());
    QCOMPARE(topics.recNo(), 2);
    QCOMPARE(lookup->view()->currentIndex().row(), 2);
    // Choosing from the list writes the topic's ID once the row may be written.
    f.data->TPreguntas.Edit();
    QTest::keyClick(lookup->view(), Qt::Key_Down);
    QTest::keyClick(lookup->view(), Qt::Key_Return);
    QTRY_VERIFY(!lookup->view()->isVisible());
    QCOMPARE(topics.recNo(), 3);
    QCOMPARE(f.data->TPreguntas.asText(QStringLiteral("Tema")), QStringLiteral("HIST"));
    QCOMPARE(lookup->currentText(), QStringLiteral("Historia"));
    // Drops the choice of Historia, so that the move to the next question starts from an unchanged
    // row.
    f.data->TPreguntas.Cancel();

    // A question without a topic opens the list on the first one.
    f.data->TPreguntas.Next();
    // Moved to the end again, so that row 0 below can only come from opening the list. The first
    // topic is pointed at but not chosen: the index stays -1, also after Escape.
    topics.Last();
    QTest::keyClick(lookup, Qt::Key_Down, Qt::AltModifier);
    QTRY_VERIFY(lookup->view()->isVisible());
    QCOMPARE(topics.recNo(), 0);
    QCOMPARE(lookup->currentIndex(), -1);
    QTest::keyClick(lookup->view(), Qt::Key_Escape);
    QTRY_VERIFY(!lookup->view()->isVisible());
    QCOMPARE(lookup->currentIndex(), -1);
}

// With the list open, typed letters move the highlight and leave the question's row alone; Return
// or a click makes the choice and writes it. The keys go to the view, which has the keyboard while
// the list is open.
void tst_DbControls::lookupOpenListTypedTextMovesHighlight()
{
    Fixture f;
    qint64 now = 1000;
    DbLookupComboBox *lookup = editedQuestionsTopic(f, now);
    store::Table &questions = f.data->TPreguntas;
    QTest::keyClick(lookup, Qt::Key_Down, Qt::AltModifier);
    QTRY_VERIFY(lookup->view()->isVisible());
    QAbstractItemView *list = lookup->view();
    const auto highlighted = [list] { return list->currentIndex().row(); };

    QTest::keyClick(list, Qt::Key_C);
    QCOMPARE(highlighted(), 1); // Ciencias
    // Qt's own item search would take a repeated letter as a step to the next match, here Cine in
    // row 2. Staying in row 1 shows that the list's own rule applies.
    QTest::keyClick(list, Qt::Key_C); // no topic begins with "cc": the highlight stays
    QCOMPARE(highlighted(), 1);
    QCOMPARE(lookup->typedText(), QStringLiteral("c"));
    now += 1500; // longer than the view's own search waits, within the list's 2 s
    QTest::keyClick(list, Qt::Key_I);
    QTest::keyClick(list, Qt::Key_N);
    QCOMPARE(lookup->typedText(), QStringLiteral("cin"));
    QCOMPARE(highlighted(), 2); // Cine
    // Moving the highlight chooses nothing yet.
    QCOMPARE(questions.asText(QStringLiteral("Tema")), QStringLiteral("ARTE"));
    QVERIFY(!questions.Modified());
    // Past the limit, so "h" begins a new word instead of being refused as "cinh".
    now += DbLookupComboBox::TypeResetMs + 1;
    QTest::keyClick(list, Qt::Key_H);
    QCOMPARE(lookup->typedText(), QStringLiteral("h"));
    QCOMPARE(highlighted(), 3); // Historia
    QTest::keyClick(list, Qt::Key_Return);
    QTRY_VERIFY(!list->isVisible());
    QCOMPARE(questions.asText(QStringLiteral("Tema")), QStringLiteral("HIST"));
    QCOMPARE(lookup->currentText(), QStringLiteral("Historia"));
    QCOMPARE(f.data->TTemas.recNo(), 3);

    // Open again: the typed text points the highlight, a click chooses another topic.
    QTest::keyClick(lookup, Qt::Key_Down, Qt::AltModifier);
    QTRY_VERIFY(list->isVisible());
    now += DbLookupComboBox::TypeResetMs + 1;
    QTest::keyClick(list, Qt::Key_A);
    QCOMPARE(highlighted(), 0);
    // Takes the row from the model and its place from the view, so the click lands on Cine
    // wherever it is drawn. The highlight is on Arte at this point, so the stored CINE must come
    // from the click.
    const QModelIndex cine = lookup->model()->index(2, lookup->modelColumn());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(cine).center());
    QTRY_VERIFY(!list->isVisible());
    QCOMPARE(questions.asText(QStringLiteral("Tema")), QStringLiteral("CINE"));
    questions.Post();
    QCOMPARE(f.db.scalar(QStringLiteral("select Tema from pregunta")).toString(),
        QStringLiteral("CINE"));
}

// Makes a main function with the application object that widgets need before the first one is
// built. The moc file follows because the class with Q_OBJECT is declared in this source file and
// not in a header.
QTEST_MAIN(tst_DbControls)
#include "tst_DbControls.moc"
