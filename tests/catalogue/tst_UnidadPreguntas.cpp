// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// The questions window, driven by keys and clicks on a real database.
#include "CatalogueFixture.h"
#include "catalogue/UnidadPreguntas.h"
#include "widgets/data/DbComboBox.h"
#include "widgets/data/DbLookupComboBox.h"
#include "widgets/data/DbMemo.h"
#include "widgets/data/DbNavigator.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPointer>
#include <QToolButton>

using cataloguetests::Fixture;
using cataloguetests::typeText;
using testsupport::answerBox;
using testsupport::noModalExpected;

namespace {

// How the focus goes away from the topic list. OpenDropDown is the odd one out: the list opens its
// own popup, which must not be taken for leaving it.
enum class Leave { Tab, Backtab, ClickMemo, OpenDropDown };

// The ways a row being edited in the window gets stored.
enum class Store { PostButton, NextButton, TopicListExit, Nuevo };

// Compared word for word with the text of the box, so a change of wording in the window has to be
// made here as well.
const QString noWinner = QStringLiteral(
    "La respuesta válida no es igual a ninguna de las tres opciones: ningún jugador podrá "
    "acertar esta pregunta. ¿Quieres guardarla de todos modos?");

} // namespace

// Both enums are columns of data tables and travel through QVariant, which needs these
// declarations at global scope.
Q_DECLARE_METATYPE(Leave)
Q_DECLARE_METATYPE(Store)

class tst_UnidadPreguntas final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void windowShape();
    void controlsAreNamedByTheirLabels_data();
    void controlsAreNamedByTheirLabels();
    void rightClick_data();
    void rightClick();
    void typingEditsOnlyAfterModificar();
    void choosingTopicAndTabbingOutAsks_data();
    void choosingTopicAndTabbingOutAsks();
    void leavingTopicList_data();
    void leavingTopicList();
    void newQuestionByKeyboard();
    void questionsCannotBeDeleted();
    void functionKeysRunThisWindowsActions();
    void topicDropDownShowsSevenRows();
    void questionNobodyCanAnswerAsksFirst_data();
    void questionNobodyCanAnswerAsksFirst();
    void unchangedRowNobodyCanAnswerAsksNothing();
    void textMenuIsTheEditMenu_data();
    void textMenuIsTheEditMenu();

private:
    void openPreguntas();
    // Finds a control by object name and type, and gives null when none fits. W may be a base
    // class: QWidget is enough for sending keys, and QComboBox for reading the current text.
    template <typename W> W *child(const char *name) const
    {
        return form->findChild<W *>(QLatin1String(name));
    }
    // Reads the stored value from the database, so an unposted edit does not show in it. A column
    // name cannot be a bound parameter, so it goes in through arg() while the question text is
    // bound.
    [[nodiscard]] QVariant column(const QString &name) const
    {
        // The test rows are told apart by their question text, which no test changes.
        return f->scalar(QStringLiteral("select %1 from pregunta where Pregunta = ?").arg(name),
            { QStringLiteral("¿Capital de Francia?") });
    }
    [[nodiscard]] int questions() const
    {
        return f->scalar(QStringLiteral("select count(*) from pregunta")).toInt();
    }

    std::unique_ptr<Fixture> f;
    // Turns null when the window deletes itself on closing. One test waits for that, and cleanup()
    // then deletes a null pointer, which does nothing.
    QPointer<TFormPreguntas> form;
};

// One question whose valid answer, París, is also its second option, so storing it unchanged
// raises no doubt. It belongs to T1, which lets a test tell a stored change to T2 from none.
void tst_UnidadPreguntas::init()
{
    f = std::make_unique<Fixture>();
    f->db.addTopic(QStringLiteral("T1"), QStringLiteral("Geografía"));
    f->db.addTopic(QStringLiteral("T2"), QStringLiteral("Historia"));
    f->db.addTopic(QStringLiteral("T3"), QStringLiteral("Ciencias"));
    f->db.addQuestion(QStringLiteral("¿Capital de Francia?"), QStringLiteral("París"),
        QStringLiteral("Roma"), QStringLiteral("París"), QStringLiteral("Berlín"),
        QStringLiteral("T1"), QStringLiteral("Grupo 3"));
}

// The window goes before the fixture whose data and popup it was built with.
void tst_UnidadPreguntas::cleanup()
{
    delete form;
    f.reset();
}

// Called by each test and not by init(), so that a test can first add rows or topics of its own
// and have them loaded when the window opens.
void tst_UnidadPreguntas::openPreguntas()
{
    f->open();
    form = f->addChild(new TFormPreguntas(*f->data, f->popup));
    // Focus and key presses depend on the window being active, so the tests do not start until it
    // is.
    QTRY_VERIFY(form->isActiveWindow());
}

void tst_UnidadPreguntas::windowShape()
{
    openPreguntas();
    QCOMPARE(form->objectName(), QStringLiteral("FormPreguntas"));
    QCOMPARE(form->windowTitle(), QStringLiteral("Altas/Bajas de preguntas"));
    QCOMPARE(form->sizeHint(), QSize(564, 316));
    QVERIFY(form->testAttribute(Qt::WA_DeleteOnClose));
    QCOMPARE(form->menuGroup(), 2);
    QMenu *menu = form->mergedMenu();
    QCOMPARE(menu->title(), QStringLiteral("Preguntas"));
    const QList<QAction *> actions = menu->actions();
    QCOMPARE(actions.size(), 4);
    QCOMPARE(actions[0]->text(), QStringLiteral("Nuevo"));
    QCOMPARE(actions[1]->text(), QStringLiteral("Modificar"));
    QVERIFY(actions[2]->isSeparator());
    QCOMPARE(actions[3]->text(), QStringLiteral("Cerrar"));

    // Opened at its design size, every control is wholly inside the window.
    QVERIFY(form->width() >= 564 && form->height() >= 316);
    // Only direct children, because geometry() is relative to the parent: a nested widget's
    // rectangle could not be compared with the form's own. Hidden controls and those that are
    // windows themselves are skipped below.
    const QList<QWidget *> controls = form->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (QWidget *control : controls) {
        if (control->isVisible() && !control->isWindow())
            QVERIFY2(form->rect().contains(control->geometry()), qPrintable(control->objectName()));
    }
    // The lists read the stored row.
    QCOMPARE(child<QComboBox>("DBComboBox1")->currentText(), QStringLiteral("Grupo 3"));
    // The group list is complete and not limited to the stored value; its last entry is Grupo 11,
    // which the keyboard test reaches with End.
    QCOMPARE(child<QComboBox>("DBComboBox1")->count(), 11);
    QCOMPARE(child<QComboBox>("DBLookupComboBox1")->currentText(), QStringLiteral("Geografía"));
    QCOMPARE(child<widgets::DbMemo>("DBMemo2")->toPlainText(), QStringLiteral("París"));
    cataloguetests::checkButtonWidths(
        form, { { "BotonNuevo", 73 }, { "BotonModificar", 73 }, { "BotonCerrar", 54 } });
    testsupport::grabToPng(form->parentWidget(), QStringLiteral("preguntas"));
}

void tst_UnidadPreguntas::controlsAreNamedByTheirLabels_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");
    QTest::newRow("question") << "DBMemo1"
                              << "Pregunta";
    QTest::newRow("valid answer") << "DBMemo2"
                                  << "Respuesta Válida";
    QTest::newRow("option A") << "DBMemo3"
                              << "Opción A";
    QTest::newRow("option B") << "DBMemo4"
                              << "Opción B";
    QTest::newRow("option C") << "DBMemo5"
                              << "Opción C";
    QTest::newRow("group") << "DBComboBox1"
                           << "Grupo";
    QTest::newRow("topic") << "DBLookupComboBox1"
                           << "Tema";
}

// Compares the whole list of labels with a list of one, so a control with no label fails as much
// as one claimed by two.
void tst_UnidadPreguntas::controlsAreNamedByTheirLabels()
{
    QFETCH(QString, control);
    QFETCH(QString, name);
    openPreguntas();
    QWidget *widget = form->findChild<QWidget *>(control);
    QVERIFY(widget);
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
    QVERIFY(accessible);
    // Screen readers name a control by the label that points at it.
    QStringList labels;
    // Gives the accessible objects that act as labels for this control, each paired with its
    // relation.
    const auto relations = accessible->relations(QAccessible::Label);
    for (const auto &relation : relations)
        labels << relation.first->text(QAccessible::Name);
    QCOMPARE(labels, QStringList { name });
}

// Text boxes bring up a menu of their own; the other controls fall back on the main window's
// popup.
void tst_UnidadPreguntas::rightClick_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<bool>("mainPopup");
    QTest::newRow("question text") << "DBMemo1" << false;
    QTest::newRow("option C text") << "DBMemo5" << false;
    QTest::newRow("group list") << "DBComboBox1" << true;
    QTest::newRow("label") << "Label1" << true;
}

void tst_UnidadPreguntas::rightClick()
{
    QFETCH(QString, control);
    QFETCH(bool, mainPopup);
    openPreguntas();
    QWidget *target = form->findChild<QWidget *>(control);
    QVERIFY(target);
    // A scroll area's mouse and context menu events arrive at its viewport, so the event is sent
    // there, as a real click would be.
    if (auto *area = qobject_cast<QAbstractScrollArea *>(target))
        target = area->viewport();
    const QPoint at = target->rect().center();
    // Carries the position twice, relative to the target and on the screen.
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
    QApplication::sendEvent(target, &event);
    QTRY_VERIFY(QApplication::activePopupWidget());
    QWidget *shown = QApplication::activePopupWidget();
    // One comparison serves both kinds of row: it is true for the main popup and false for a text
    // box's own menu.
    QCOMPARE(shown == f->popup, mainPopup);
    QVERIFY(qobject_cast<QMenu *>(shown));
    // Closed here so that no popup is left holding the input when the window is destroyed.
    shown->close();
}

// The same keys are typed twice, first while browsing, where the text must stay Roma, and then
// after F5, where they must be taken.
void tst_UnidadPreguntas::typingEditsOnlyAfterModificar()
{
    openPreguntas();
    auto *memo = child<widgets::DbMemo>("DBMemo3");
    QTest::mouseClick(memo->viewport(), Qt::LeftButton);
    QTRY_VERIFY(memo->hasFocus());
    typeText(memo, QStringLiteral("xyz"));
    QCOMPARE(memo->toPlainText(), QStringLiteral("Roma"));
    QCOMPARE(f->data->TPreguntas.state(), store::DataSetState::Browse);

    QTest::keyClick(memo, Qt::Key_F5);
    QCOMPARE(f->data->TPreguntas.state(), store::DataSetState::Edit);
    QVERIFY(child<widgets::DbMemo>("DBMemo1")->hasFocus());
    // F5 has moved the focus to the first memo, so this one is clicked again. Ctrl+End then puts
    // the cursor after the last letter wherever the click landed, which makes the result Roma +
    // xyz = Romaxyz.
    QTest::mouseClick(memo->viewport(), Qt::LeftButton);
    QTest::keyClick(memo, Qt::Key_End, Qt::ControlModifier);
    typeText(memo, QStringLiteral("xyz"));
    QCOMPARE(memo->toPlainText(), QStringLiteral("Romaxyz"));

    auto *navigator = child<widgets::DbNavigator>("DBNavigator1");
    QTest::mouseClick(navigator->button(widgets::NavButton::Post), Qt::LeftButton);
    QCOMPARE(f->data->TPreguntas.state(), store::DataSetState::Browse);
    // Read back from the database: leaving the edit state alone would not show that the text was
    // stored.
    QCOMPARE(column(QStringLiteral("Respuesta1")).toString(), QStringLiteral("Romaxyz"));
}

// With No the database keeps T1 although the row in the window already holds T2, and the edit goes
// on.
void tst_UnidadPreguntas::choosingTopicAndTabbingOutAsks_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("storedTopic");
    QTest::addColumn<bool>("editing");
    QTest::newRow("Yes stores the topic") << int(QMessageBox::Yes) << "T2" << false;
    QTest::newRow("No leaves the row being edited") << int(QMessageBox::No) << "T1" << true;
}

// Chooses a topic with the mouse, as a user would, and then leaves the list with Tab to bring up
// the question about storing.
void tst_UnidadPreguntas::choosingTopicAndTabbingOutAsks()
{
    QFETCH(int, answer);
    QFETCH(QString, storedTopic);
    QFETCH(bool, editing);
    openPreguntas();
    QTest::keyClick(child<QWidget>("DBMemo1"), Qt::Key_F5);
    QCOMPARE(f->data->TPreguntas.state(), store::DataSetState::Edit);

    auto *lookup = child<widgets::DbLookupComboBox>("DBLookupComboBox1");
    QTest::mouseClick(lookup, Qt::LeftButton);
    QAbstractItemView *list = lookup->view();
    QTRY_VERIFY(list->isVisible());
    const int row = lookup->findText(QStringLiteral("Historia"));
    // findText() gives -1 when there is no such entry, and the click below would then have no row
    // to aim at.
    QVERIFY(row >= 0);
    const QRect entry = list->visualRect(list->model()->index(row, lookup->modelColumn()));
    // A drop-down ignores the release of the click that opened it for a double-click time.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, entry.center());
    QTRY_VERIFY(!list->isVisible());
    QCOMPARE(lookup->currentText(), QStringLiteral("Historia"));
    // The choice is in the row's Tema at once, as an ID and not as the name shown, but nothing is
    // stored until the question is answered.
    QCOMPARE(f->data->TPreguntas.asText(QStringLiteral("Tema")), QStringLiteral("T2"));
    QTRY_VERIFY(lookup->hasFocus());

    // Must be waiting before Tab is pressed, because leaving the list is what raises the box.
    auto box = answerBox(QMessageBox::StandardButton(answer));
    QTest::keyClick(lookup, Qt::Key_Tab);
    QVERIFY(box->wait());
    QCOMPARE(box->count(), 1);
    QCOMPARE(box->last().title, QStringLiteral("Validar datos..."));
    QCOMPARE(box->last().text, QStringLiteral("¿Desea guardar los datos?"));
    QCOMPARE(box->last().icon, QMessageBox::Question);
    QCOMPARE(column(QStringLiteral("Tema")).toString(), storedTopic);
    QCOMPARE(f->data->TPreguntas.editing(), editing);
    QCOMPARE(questions(), 1);
}

// The question belongs to leaving the list while a row is being edited. While browsing there is
// nothing to store, and the drop-down is still part of the list.
void tst_UnidadPreguntas::leavingTopicList_data()
{
    QTest::addColumn<bool>("editing");
    QTest::addColumn<Leave>("leave");
    QTest::addColumn<bool>("asks");
    QTest::newRow("browsing, Tab") << false << Leave::Tab << false;
    QTest::newRow("browsing, click into a text") << false << Leave::ClickMemo << false;
    QTest::newRow("editing, Tab") << true << Leave::Tab << true;
    QTest::newRow("editing, Shift+Tab") << true << Leave::Backtab << true;
    QTest::newRow("editing, click into a text") << true << Leave::ClickMemo << true;
    QTest::newRow("editing, its own drop-down") << true << Leave::OpenDropDown << false;
}

void tst_UnidadPreguntas::leavingTopicList()
{
    QFETCH(bool, editing);
    QFETCH(Leave, leave);
    QFETCH(bool, asks);
    openPreguntas();
    if (editing)
        QTest::keyClick(child<QWidget>("DBMemo1"), Qt::Key_F5);
    auto *group = child<QComboBox>("DBComboBox1");
    auto *lookup = child<widgets::DbLookupComboBox>("DBLookupComboBox1");
    // The list is entered by Tab from the group box before it, so that it has really received the
    // focus before it loses it.
    group->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(group->hasFocus());
    QTest::keyClick(group, Qt::Key_Tab);
    QTRY_VERIFY(lookup->hasFocus());

    // Either an answer is ready or a box counts as a failure. No is used so that nothing is stored
    // and one set of final checks fits all the rows.
    auto box = asks ? answerBox(QMessageBox::No) : noModalExpected();
    switch (leave) {
    case Leave::Tab:
        QTest::keyClick(lookup, Qt::Key_Tab);
        break;
    case Leave::Backtab:
        QTest::keyClick(lookup, Qt::Key_Backtab, Qt::ShiftModifier);
        break;
    case Leave::ClickMemo:
        QTest::mouseClick(child<widgets::DbMemo>("DBMemo2")->viewport(), Qt::LeftButton);
        break;
    case Leave::OpenDropDown:
        QTest::keyClick(lookup, Qt::Key_Down, Qt::AltModifier);
        QTRY_VERIFY(lookup->view()->isVisible());
        break;
    }
    if (asks) {
        QVERIFY(box->wait());
        QCOMPARE(box->last().text, QStringLiteral("¿Desea guardar los datos?"));
    } else {
        QTest::qWait(100); // a box would show by now
        QCOMPARE(box->count(), 0);
    }
    // Closes the popup before the last checks, since a failing check would return and leave it
    // open.
    if (leave == Leave::OpenDropDown)
        lookup->hidePopup();
    // Holds for every row: browsing stays browsing, and an edit goes on after No as well as when
    // nothing was asked.
    QCOMPARE(f->data->TPreguntas.editing(), editing);
    QCOMPARE(column(QStringLiteral("Tema")).toString(), QStringLiteral("T1"));
}

// Enters a whole question without the mouse, which also checks the tab order: five memos, the
// group, the topic.
void tst_UnidadPreguntas::newQuestionByKeyboard()
{
    openPreguntas();
    QTest::keyClick(child<QWidget>("DBMemo2"), Qt::Key_F4);
    QCOMPARE(f->data->TPreguntas.state(), store::DataSetState::Insert);
    auto *first = child<widgets::DbMemo>("DBMemo1");
    QVERIFY(first->hasFocus());
    QVERIFY(first->toPlainText().isEmpty());
    const QStringList texts { QStringLiteral("¿Río más largo?"), QStringLiteral("Amazonas"),
        QStringLiteral("Nilo"), QStringLiteral("Amazonas"), QStringLiteral("Danubio") };
    for (int i = 0; i < texts.size(); ++i) {
        // Types into whatever has the focus instead of looking the memo up, so a wrong tab order
        // fails at the name check: after the first Tab, i is 1 and DBMemo2 is expected.
        QWidget *memo = QApplication::focusWidget();
        QCOMPARE(memo->objectName(), QStringLiteral("DBMemo%1").arg(i + 1));
        typeText(memo, texts[i]);
        QTest::keyClick(memo, Qt::Key_Tab);
    }
    auto *group = child<QComboBox>("DBComboBox1");
    QVERIFY(group->hasFocus());
    // End jumps to the last entry of the list.
    QTest::keyClick(group, Qt::Key_End);
    QCOMPARE(group->currentText(), QStringLiteral("Grupo 11"));
    QTest::keyClick(group, Qt::Key_Tab);
    auto *lookup = child<widgets::DbLookupComboBox>("DBLookupComboBox1");
    QVERIFY(lookup->hasFocus());
    // Two letters are enough for the list to pick the matching topic; Geografía and Ciencias do
    // not start with them.
    typeText(lookup, QStringLiteral("hi"));
    QCOMPARE(lookup->currentText(), QStringLiteral("Historia"));

    auto box = answerBox(QMessageBox::Yes);
    QTest::keyClick(lookup, Qt::Key_Tab);
    QVERIFY(box->wait());
    QCOMPARE(f->data->TPreguntas.state(), store::DataSetState::Browse);
    // The question from init() plus this one.
    QCOMPARE(questions(), 2);
    const QList<QVariantList> rows = f->db.rows(
        QStringLiteral(
            "select RespuestaValida, Respuesta1, Respuesta2, Respuesta3, Tema, Grupo from pregunta "
            "where Pregunta = ?"),
        { texts[0] });
    // Exactly one row, so the posted insert was not stored twice; it also guards the indexing
    // below.
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0][0].toString(), texts[1]);
    QCOMPARE(rows[0][1].toString(), texts[2]);
    QCOMPARE(rows[0][2].toString(), texts[3]);
    QCOMPARE(rows[0][3].toString(), texts[4]);
    // The ID of Historia is what gets stored, not the name that the list shows.
    QCOMPARE(rows[0][4].toString(), QStringLiteral("T2"));
    QCOMPARE(rows[0][5].toString(), QStringLiteral("Grupo 11"));
}

// Tries the usual ways to delete a row, the navigator's button and Ctrl+Delete, and then plain
// Delete and Backspace, which must not alter the text while browsing.
void tst_UnidadPreguntas::questionsCannotBeDeleted()
{
    openPreguntas();
    auto *navigator = child<widgets::DbNavigator>("DBNavigator1");
    QVERIFY(!navigator->button(widgets::NavButton::Delete)->isVisible());
    QVERIFY(!navigator->button(widgets::NavButton::Insert)->isVisible());
    QVERIFY(!navigator->button(widgets::NavButton::Edit)->isVisible());
    auto none = noModalExpected();
    auto *memo = child<widgets::DbMemo>("DBMemo1");
    QTest::mouseClick(memo->viewport(), Qt::LeftButton);
    QTest::keyClick(memo, Qt::Key_Delete, Qt::ControlModifier);
    QTest::keyClick(memo, Qt::Key_Delete);
    QTest::keyClick(memo, Qt::Key_Backspace);
    QTest::keyClick(child<QWidget>("DBComboBox1"), Qt::Key_Delete, Qt::ControlModifier);
    // Gives a confirmation box time to appear; without the wait a late one would go unnoticed.
    QTest::qWait(100);
    QCOMPARE(none->count(), 0);
    QCOMPARE(questions(), 1);
    QCOMPARE(column(QStringLiteral("Respuesta1")).toString(), QStringLiteral("Roma"));
    QCOMPARE(f->data->TPreguntas.state(), store::DataSetState::Browse);
}

void tst_UnidadPreguntas::functionKeysRunThisWindowsActions()
{
    openPreguntas();
    auto *memo = child<widgets::DbMemo>("DBMemo4");
    memo->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(memo->hasFocus());
    QTest::keyClick(memo, Qt::Key_F5);
    QCOMPARE(f->data->TPreguntas.state(), store::DataSetState::Edit);
    // Sent to the widget that has the focus, because F5 has just moved it away from DBMemo4.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F10);
    // Waits for the QPointer to turn null, which happens when the window is destroyed and not
    // merely hidden.
    QTRY_VERIFY(!form);
    // The row being edited stays so after the window closes; the table is the main window's.
    QCOMPARE(f->data->TPreguntas.state(), store::DataSetState::Edit);
}

void tst_UnidadPreguntas::topicDropDownShowsSevenRows()
{
    // Adds T4 to T12, nine topics, to the three from init(). That makes 12, more than the
    // drop-down can show without scrolling.
    for (int i = 4; i <= 12; ++i)
        f->db.addTopic(QStringLiteral("T%1").arg(i), QStringLiteral("Tema %1").arg(i));
    openPreguntas();
    auto *lookup = child<widgets::DbLookupComboBox>("DBLookupComboBox1");
    QCOMPARE(lookup->count(), 12);
    lookup->showPopup();
    QAbstractItemView *view = lookup->view();
    QTRY_VERIFY(view->isVisible());
    int whole = 0;
    // Counts the entries that lie wholly inside the viewport, so one cut off at the lower edge
    // does not count as shown.
    for (int row = 0; row < lookup->count(); ++row) {
        if (view->viewport()->rect().contains(view->visualRect(view->model()->index(row, 0))))
            ++whole;
    }
    testsupport::grabToPng(view->window(), QStringLiteral("preguntas-lista-temas"));
    // The popup is closed before the comparison, which would return on failure and leave it open.
    lookup->hidePopup();
    QCOMPARE(whole, 7);
}

// The valid answer must equal an option exactly: Paris lacks the accent, paris the capital too,
// and one value ends in a space. Berlín passes because it is the third option, whether or not it
// is the right answer. NoButton marks the row in which nothing is asked.
void tst_UnidadPreguntas::questionNobodyCanAnswerAsksFirst_data()
{
    QTest::addColumn<Store>("how");
    QTest::addColumn<QString>("valid"); // typed as the valid answer
    QTest::addColumn<int>("answer"); // to the question, when it is asked
    QTest::newRow("post button, Yes") << Store::PostButton << "Paris" << int(QMessageBox::Yes);
    QTest::newRow("post button, No") << Store::PostButton << "Paris" << int(QMessageBox::No);
    QTest::newRow("next button, Yes") << Store::NextButton << "paris" << int(QMessageBox::Yes);
    QTest::newRow("next button, No") << Store::NextButton << "París " << int(QMessageBox::No);
    QTest::newRow("leaving the topic list, Yes")
        << Store::TopicListExit << "Lyon" << int(QMessageBox::Yes);
    QTest::newRow("leaving the topic list, No")
        << Store::TopicListExit << "Lyon" << int(QMessageBox::No);
    QTest::newRow("Nuevo, Yes") << Store::Nuevo << "Paris" << int(QMessageBox::Yes);
    QTest::newRow("Nuevo, No") << Store::Nuevo << "Paris" << int(QMessageBox::No);
    QTest::newRow("an answer that is an option asks nothing")
        << Store::PostButton << "Berlín" << int(QMessageBox::NoButton);
}

// Changes the valid answer, stores the row in one of four ways, and checks which boxes came up and
// whether the operation went through or was given up whole.
void tst_UnidadPreguntas::questionNobodyCanAnswerAsksFirst()
{
    QFETCH(Store, how);
    QFETCH(QString, valid);
    QFETCH(int, answer);
    // A second question, so that the Next button has a row to move to. It takes recNo 1, because
    // the count starts at 0.
    f->db.addQuestion(QStringLiteral("¿Dos y dos?"), QStringLiteral("Cuatro"),
        QStringLiteral("Cuatro"), QStringLiteral("Tres"), QStringLiteral("Cinco"),
        QStringLiteral("T3"), QStringLiteral("Grupo 1"));
    openPreguntas();
    store::Table &preguntas = f->data->TPreguntas;
    auto *navigator = child<widgets::DbNavigator>("DBNavigator1");
    auto *memo = child<widgets::DbMemo>("DBMemo2");
    QTest::keyClick(memo, Qt::Key_F5);
    // F5 has moved the focus to DBMemo1, so it is brought back here before the old answer is
    // selected and typed over.
    memo->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(memo, Qt::Key_A, Qt::ControlModifier);
    typeText(memo, valid);

    const bool asked = answer != int(QMessageBox::NoButton);
    // The boxes expected, in the order they appear. Leaving the topic list asks first whether to
    // store at all, and that needs a Yes to reach the second question: Lyon with No gives Yes, No.
    // Berlín gives an empty list.
    QList<QMessageBox::StandardButton> answers;
    if (how == Store::TopicListExit)
        answers << QMessageBox::Yes; // "¿Desea guardar los datos?"
    if (asked)
        answers << QMessageBox::StandardButton(answer);
    // Set up before the action, since the boxes come up while it is being carried out.
    auto boxes = testsupport::answerBoxes(answers);
    switch (how) {
    case Store::PostButton:
        QTest::mouseClick(navigator->button(widgets::NavButton::Post), Qt::LeftButton);
        break;
    case Store::NextButton:
        QTest::mouseClick(navigator->button(widgets::NavButton::Next), Qt::LeftButton);
        break;
    case Store::TopicListExit: {
        auto *lookup = child<widgets::DbLookupComboBox>("DBLookupComboBox1");
        lookup->setFocus(Qt::OtherFocusReason);
        // The list must really have the focus, or Tab would not count as leaving it.
        QTRY_VERIFY(lookup->hasFocus());
        QTest::keyClick(lookup, Qt::Key_Tab);
        break;
    }
    case Store::Nuevo:
        // F4 asks for a new row while this one is still being edited, so the edited row has to be
        // stored first.
        QTest::keyClick(memo, Qt::Key_F4);
        break;
    }
    QVERIFY(boxes->wait());
    QCOMPARE(boxes->count(), answers.size()); // and no error box
    if (asked) {
        const testsupport::ModalSeen &question = boxes->last();
        QCOMPARE(question.title, QStringLiteral("Validar datos..."));
        QCOMPARE(question.text, noWinner);
        QCOMPARE(question.icon, QMessageBox::Question);
    }
    // Looked up by the first question's text, so the second question cannot be mistaken for it.
    const QString stored = column(QStringLiteral("RespuestaValida")).toString();
    if (answer == int(QMessageBox::No)) {
        // The whole operation is given up, the move or the new row included; the edit goes on.
        QCOMPARE(stored, QStringLiteral("París"));
        QCOMPARE(preguntas.state(), store::DataSetState::Edit);
        // Still on the first row: after No, the Next button must not have moved, and the typed
        // answer is still in the memo.
        QCOMPARE(preguntas.recNo(), 0);
        QCOMPARE(memo->toPlainText(), valid);
        QCOMPARE(questions(), 2);
        return;
    }
    QCOMPARE(stored, valid);
    // Also 2 after Nuevo, because the new row is pending and not yet in the database.
    QCOMPARE(questions(), 2);
    switch (how) {
    case Store::NextButton:
        // Moved on from 0 to 1 once the edited row was stored.
        QCOMPARE(preguntas.recNo(), 1);
        QCOMPARE(preguntas.state(), store::DataSetState::Browse);
        break;
    case Store::Nuevo:
        QCOMPARE(preguntas.state(), store::DataSetState::Insert);
        break;
    default:
        QCOMPARE(preguntas.state(), store::DataSetState::Browse);
        QCOMPARE(preguntas.recNo(), 0);
    }
}

// Complements the test above: the row's answer matches none of its options, yet editing and
// leaving it without a change must raise no box.
void tst_UnidadPreguntas::unchangedRowNobodyCanAnswerAsksNothing()
{
    // Rows stored that way before still load, and an edit that changes nothing stores nothing.
    f->db.addQuestion(QStringLiteral("¿Sin acierto?"), QStringLiteral("Ninguna"),
        QStringLiteral("Una"), QStringLiteral("Otra"), QStringLiteral("La última"),
        QStringLiteral("T2"), QStringLiteral("Grupo 2"));
    openPreguntas();
    store::Table &preguntas = f->data->TPreguntas;
    auto *navigator = child<widgets::DbNavigator>("DBNavigator1");
    // Moves from the first row to the one added here; the next check confirms it by its valid
    // answer.
    QTest::mouseClick(navigator->button(widgets::NavButton::Next), Qt::LeftButton);
    QCOMPARE(child<widgets::DbMemo>("DBMemo2")->toPlainText(), QStringLiteral("Ninguna"));
    auto none = noModalExpected();
    QTest::keyClick(child<QWidget>("DBMemo1"), Qt::Key_F5);
    QCOMPARE(preguntas.state(), store::DataSetState::Edit);
    // Leaving the row ends its edit. With nothing changed there is nothing to store, so the move
    // goes through unasked, from recNo 1 back to 0.
    QTest::mouseClick(navigator->button(widgets::NavButton::Prior), Qt::LeftButton);
    QCOMPARE(preguntas.recNo(), 0);
    QCOMPARE(preguntas.state(), store::DataSetState::Browse);
    QCOMPARE(none->count(), 0);
}

void tst_UnidadPreguntas::textMenuIsTheEditMenu_data()
{
    QTest::addColumn<bool>("editing");
    QTest::newRow("browsing") << false;
    QTest::newRow("editing") << true;
}

void tst_UnidadPreguntas::textMenuIsTheEditMenu()
{
    QFETCH(bool, editing);
    // Paste is enabled only with something to paste, so the clipboard is filled first and the
    // result does not depend on what it held before.
    QApplication::clipboard()->setText(QStringLiteral("pegado"));
    openPreguntas();
    auto *memo = child<widgets::DbMemo>("DBMemo1");
    if (editing)
        QTest::keyClick(memo, Qt::Key_F5);
    // Opens the memo's menu and waits for it, up to 250 turns of 20 ms, about 5 seconds. Returns
    // null if no popup came or if it is not a menu, which the callers check.
    const auto openMenu = [memo]() -> QMenu * {
        QWidget *target = memo->viewport();
        const QPoint at = target->rect().center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
        QApplication::sendEvent(target, &event);
        for (int i = 0; i < 250 && !QApplication::activePopupWidget(); ++i)
            QTest::qWait(20);
        return qobject_cast<QMenu *>(QApplication::activePopupWidget());
    };
    // Turns a menu into its object names in order, with " (off)" added to the disabled ones, so
    // one list comparison covers presence, order and state.
    const auto entries = [](QMenu *menu) {
        QStringList names;
        for (QAction *action : menu->actions()) {
            if (!action->isSeparator())
                names << action->objectName()
                        + (action->isEnabled() ? QString() : QStringLiteral(" (off)"));
        }
        return names;
    };
    QMenu *menu = openMenu();
    QVERIFY(menu);
    QVERIFY(menu != f->popup);
    // Suffix for the entries that change the text: empty while editing, " (off)" while browsing.
    const QString off = editing ? QString() : QStringLiteral(" (off)");
    // Nothing selected yet, nothing to undo.
    QCOMPARE(entries(menu),
        (QStringList { "edit-undo (off)", "edit-redo (off)", "edit-cut (off)", "edit-copy (off)",
            "edit-paste" + off, "edit-delete (off)", "select-all" }));
    // Select all is the last entry, as the comparison above has just confirmed. It is clicked
    // through the menu, so the test covers what it does and not just that it is there.
    QAction *selectAll = menu->actions().last();
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(selectAll).center());
    QTRY_VERIFY(!menu->isVisible());
    QVERIFY(memo->textCursor().hasSelection());

    // Opened again because the entries depend on the selection. Copy is now on in both modes,
    // since it changes nothing; cut and delete also need the row to be in edit.
    menu = openMenu();
    QVERIFY(menu);
    QCOMPARE(entries(menu),
        (QStringList { "edit-undo (off)", "edit-redo (off)", "edit-cut" + off, "edit-copy",
            "edit-paste" + off, "edit-delete" + off, "select-all" }));
    menu->close();
    // The memo is writable exactly while its row is being edited, and opening the menu twice has
    // not touched the text.
    QCOMPARE(memo->isReadOnly(), !editing);
    QCOMPARE(memo->toPlainText(), QStringLiteral("¿Capital de Francia?"));
}

QTEST_MAIN(tst_UnidadPreguntas)
#include "tst_UnidadPreguntas.moc"
