// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// A topic given a new ID in the topic dialog takes its questions along, in one transaction on
// both engines; a new ID the database refuses changes nothing.
#include "CatalogueFixture.h"
#include "catalogue/UnidadNuevoTema.h"
#include "catalogue/UnidadPreguntas.h"
#include "catalogue/UnidadTemas.h"
#include "widgets/data/DbEdit.h"
#include "widgets/data/DbGrid.h"
#include "widgets/data/DbLookupComboBox.h"
#include "widgets/data/DbMemo.h"
#include "widgets/data/DbNavigator.h"

#include <QMdiSubWindow>
#include <QPointer>
#include <QToolButton>

using cataloguetests::BoxAnswers;
using cataloguetests::Fixture;
using cataloguetests::typeText;
using testsupport::onNextModal;

namespace {

// What is left pending in the questions window while the topic is renamed.
enum class Pending { Nothing, ChangedQuestion, NewQuestionOfTheTopic };

// Ctrl+A selects the old text so that the first typed character replaces it. An empty text types
// nothing and would leave the old one selected but in place, so Backspace removes it instead.
void replaceText(QWidget *box, const QString &text)
{
    box->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    if (text.isEmpty())
        QTest::keyClick(box, Qt::Key_Backspace);
    else
        typeText(box, text);
}

} // namespace

// Lets addColumn and QFETCH carry the enum through QVariant. The macro specialises a template of
// Qt's, so it has to stand at global scope, outside the unnamed namespace that holds the enum.
Q_DECLARE_METATYPE(Pending)

class tst_GuardarTema final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void newIdCarriesTheQuestions_data();
    void newIdCarriesTheQuestions();
    void refusedNewIdChangesNothing_data();
    void refusedNewIdChangesNothing();

private:
    void openWindows();
    void leavePending(Pending pending);
    // Opens the topic dialog on GEO with F5 and gives it the new ID; handler then sees the
    // dialog still open after "Aceptar" (or nothing, when it closed).
    void renameGeo(const QString &newId, const std::function<void(TFormNuevoTema *)> &handler);
    // Makes the window that holds child the active one, so that the focus and keys that follow
    // reach it. A failed check here returns from this helper alone; the calling test runs on with
    // the failure recorded.
    void activate(QWidget *child) const
    {
        // The frame first: after a modal window the offscreen platform leaves none active.
        QApplication::setActiveWindow(&f->frame);
        QVERIFY(QTest::qWaitForWindowActive(&f->frame));
        // The MDI area activates subwindows, not the forms inside them, so the form's parent is
        // what gets passed on.
        auto *sub = qobject_cast<QMdiSubWindow *>(child->parentWidget());
        f->area->setActiveSubWindow(sub);
        QTRY_COMPARE(f->area->activeSubWindow(), sub);
    }
    // Counts rows in the database and not in the window's table, so a question still being
    // inserted is left out: GEO counts 2 while a third one is pending.
    [[nodiscard]] int questionsOf(const QString &topic) const
    {
        return f->scalar(QStringLiteral("select count(*) from pregunta where Tema = ?"), { topic })
            .toInt();
    }
    // Wraps the whole list in one QVariant so that a single comparison covers IDs, names and
    // number of rows. The order by makes the result comparable: GEO with Geografía, then HIST with
    // Historia.
    [[nodiscard]] QVariant topicIds() const
    {
        return QVariant::fromValue(
            f->db.rows(QStringLiteral("select ID, Nombre from tema order by ID")));
    }

    std::unique_ptr<Fixture> f;
    // QPointer turns null when a window is destroyed by other means, so the deletes in cleanup()
    // stay valid either way.
    QPointer<TFormPreguntas> preguntas;
    QPointer<TFormTemas> temas;
};

// Runs before each data row, so every case starts from the same counts: two questions under GEO,
// one under HIST. The expected numbers in both tests derive from these.
void tst_GuardarTema::init()
{
    f = std::make_unique<Fixture>();
    f->db.addTopic(QStringLiteral("GEO"), QStringLiteral("Geografía"));
    f->db.addTopic(QStringLiteral("HIST"), QStringLiteral("Historia"));
    f->db.addQuestion(QStringLiteral("¿Capital de Francia?"), QStringLiteral("París"),
        QStringLiteral("Roma"), QStringLiteral("París"), QStringLiteral("Berlín"),
        QStringLiteral("GEO"), QStringLiteral("Grupo 3"));
    f->db.addQuestion(QStringLiteral("¿Río más largo?"), QStringLiteral("Amazonas"),
        QStringLiteral("Nilo"), QStringLiteral("Amazonas"), QStringLiteral("Danubio"),
        QStringLiteral("GEO"), QStringLiteral("Grupo 3"));
    f->db.addQuestion(QStringLiteral("¿Año de la toma de la Bastilla?"), QStringLiteral("1789"),
        QStringLiteral("1789"), QStringLiteral("1815"), QStringLiteral("1492"),
        QStringLiteral("HIST"), QStringLiteral("Grupo 3"));
}

// The windows were built on the fixture's data and popup, so they go first and the fixture last.
void tst_GuardarTema::cleanup()
{
    delete temas;
    delete preguntas;
    f.reset();
}

void tst_GuardarTema::openWindows()
{
    // Comes before the windows because both are built on the fixture's data. They share its
    // tables, which is how a rename in the topics window can reach the row shown in the questions
    // window.
    f->open();
    preguntas = f->addChild(new TFormPreguntas(*f->data, f->popup));
    temas = f->addChild(new TFormTemas(*f->data, f->popup));
}

// Puts the questions window into the wanted state and leaves it there, with no Post. The row stays
// pending while renameGeo() works in the other window.
void tst_GuardarTema::leavePending(Pending pending)
{
    if (pending == Pending::Nothing)
        return;
    activate(preguntas);
    auto *memo = preguntas->findChild<widgets::DbMemo *>(QStringLiteral("DBMemo1"));
    // F4 starts a new row and F5 edits the current one, which is the first GEO question.
    QTest::keyClick(memo, pending == Pending::NewQuestionOfTheTopic ? Qt::Key_F4 : Qt::Key_F5);
    if (pending == Pending::ChangedQuestion) {
        // Typed and not yet written into the row: the memo holds it while the dialog is open.
        replaceText(memo, QStringLiteral("¿Capital de Francia, hoy?"));
        return;
    }
    // In the order of DBMemo1 to DBMemo5: question, valid answer, three options. The valid answer
    // equals the second option, so a later Post has no reason to ask whether an unanswerable
    // question should be stored.
    const QStringList texts { QStringLiteral("¿Montaña más alta?"), QStringLiteral("Everest"),
        QStringLiteral("K2"), QStringLiteral("Everest"), QStringLiteral("Aneto") };
    for (int i = 0; i < texts.size(); ++i) {
        // The memo names count from 1, so i = 0 fills DBMemo1 and i = 4 fills DBMemo5.
        auto *box = preguntas->findChild<widgets::DbMemo *>(QStringLiteral("DBMemo%1").arg(i + 1));
        box->setFocus(Qt::OtherFocusReason);
        typeText(box, texts[i]);
    }
    auto *lookup
        = preguntas->findChild<widgets::DbLookupComboBox *>(QStringLiteral("DBLookupComboBox1"));
    lookup->setFocus(Qt::OtherFocusReason);
    typeText(lookup, QStringLiteral("geo")); // the new question's Tema is GEO now
    // Confirms that the pending row refers to GEO before the rename; otherwise the later checks on
    // its Tema would prove nothing.
    QCOMPARE(f->data->TPreguntas.asText(QStringLiteral("Tema")), QStringLiteral("GEO"));
}

void tst_GuardarTema::renameGeo(
    const QString &newId, const std::function<void(TFormNuevoTema *)> &handler)
{
    activate(temas);
    auto *grid = temas->findChild<widgets::DbGrid *>(QStringLiteral("DBGrid1"));
    grid->setFocus();
    QTRY_VERIFY(grid->hasFocus());
    // The dialog edits the current topic, so the cursor is put on the first row and the next check
    // confirms that it is GEO.
    f->data->TTemas.First();
    QCOMPARE(f->data->TTemas.asText(QStringLiteral("ID")), QStringLiteral("GEO"));
    // A check that fails inside the lambda leaves the lambda and not this method, so the outcome
    // is kept here and verified after the wait.
    bool seen = false;
    // Set up before F5 so that it is already waiting when the dialog appears. A different modal
    // window is closed at once, leaving seen false, so the test fails instead of hanging.
    auto answer = onNextModal([&](QWidget *modal) {
        auto *dialog = qobject_cast<TFormNuevoTema *>(modal);
        seen = dialog != nullptr;
        if (!dialog) {
            modal->close();
            return;
        }
        QApplication::setActiveWindow(dialog);
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        replaceText(dialog->findChild<widgets::DbEdit *>(QStringLiteral("DBEdit1")), newId);
        // An accepted ID closes the dialog and a refused one leaves it visible. Visibility is
        // therefore what decides between a pointer and null for the handler.
        QTest::mouseClick(
            dialog->findChild<QToolButton *>(QStringLiteral("SpeedButton1")), Qt::LeftButton);
        // Runs while the dialog is still open, so the handler can read its controls and the state
        // of the tables. It should copy what it needs, since the dialog is closed right after.
        handler(dialog->isVisible() ? dialog : nullptr);
        if (dialog->isVisible())
            dialog->close(); // the title-bar button: what is pending is dropped
    });
    QTest::keyClick(grid, Qt::Key_F5);
    QVERIFY(answer->wait());
    QVERIFY(seen);
    // Lets events still queued from the closing dialog run before the caller checks tables and
    // windows.
    QApplication::processEvents();
}

void tst_GuardarTema::newIdCarriesTheQuestions_data()
{
    QTest::addColumn<Pending>("pending");
    QTest::newRow("nothing pending") << Pending::Nothing;
    QTest::newRow("a changed question pending") << Pending::ChangedQuestion;
    QTest::newRow("a new question of the topic pending") << Pending::NewQuestionOfTheTopic;
}

// Checks the rename first in the database, then in the questions window's current row, and finally
// by posting what was pending.
void tst_GuardarTema::newIdCarriesTheQuestions()
{
    QFETCH(Pending, pending);
    openWindows();
    leavePending(pending);
    // Browse, Edit or Insert, depending on the data row. The rename has to leave it as it was, so
    // it is recorded beforehand.
    const store::DataSetState questionState = f->data->TPreguntas.state();
    bool closed = false;
    renameGeo(QStringLiteral("GEOG"), [&](TFormNuevoTema *dialog) { closed = !dialog; });
    QVERIFY(closed);
    QCOMPARE(f->data->TTemas.state(), store::DataSetState::Browse);
    QCOMPARE(topicIds(),
        QVariant::fromValue(
            QList<QVariantList> { { "GEOG", "Geografía" }, { "HIST", "Historia" } }));
    // The two GEO questions move over, so GEO goes from 2 to 0 and GEOG from 0 to 2. A pending new
    // question is in neither count yet.
    QCOMPARE(questionsOf(QStringLiteral("GEO")), 0);
    QCOMPARE(questionsOf(QStringLiteral("GEOG")), 2);
    QCOMPARE(questionsOf(QStringLiteral("HIST")), 1);

    // The questions window shows the topic of its question still, and its pending row goes on.
    store::Table &questions = f->data->TPreguntas;
    auto *lookup
        = preguntas->findChild<widgets::DbLookupComboBox *>(QStringLiteral("DBLookupComboBox1"));
    QCOMPARE(questions.state(), questionState);
    // The row in memory must follow the rename too: a pending row still holding GEO would be
    // posted with an ID that no topic has now.
    QCOMPARE(questions.asText(QStringLiteral("Tema")), QStringLiteral("GEOG"));
    QCOMPARE(questions.asText(QStringLiteral("LTema")), QStringLiteral("Geografía"));
    QCOMPARE(lookup->currentText(), QStringLiteral("Geografía"));
    if (pending == Pending::Nothing)
        return;
    activate(preguntas);
    // Created before the click so that a box raised by Post would be counted.
    auto none = testsupport::noModalExpected();
    QTest::mouseClick(preguntas->findChild<widgets::DbNavigator *>(QStringLiteral("DBNavigator1"))
                          ->button(widgets::NavButton::Post),
        Qt::LeftButton);
    QCOMPARE(none->count(), 0);
    QCOMPARE(questions.state(), store::DataSetState::Browse);
    QCOMPARE(questionsOf(QStringLiteral("GEO")), 0);
    // An edited question was already among the two, so the count stays 2; a new one makes it 3.
    // Searching by the edited wording shows that the pending text and the new topic ID were stored
    // together.
    if (pending == Pending::ChangedQuestion) {
        QCOMPARE(questionsOf(QStringLiteral("GEOG")), 2);
        QCOMPARE(f->scalar(QStringLiteral("select Tema from pregunta where Pregunta = ?"),
                      { QStringLiteral("¿Capital de Francia, hoy?") })
                     .toString(),
            QStringLiteral("GEOG"));
    } else {
        QCOMPARE(questionsOf(QStringLiteral("GEOG")), 3);
    }
}

// Two different refusals: HIST collides with an existing topic, and the empty string leaves the
// topic without an ID.
void tst_GuardarTema::refusedNewIdChangesNothing_data()
{
    QTest::addColumn<QString>("newId");
    QTest::newRow("the ID of another topic") << QStringLiteral("HIST");
    QTest::newRow("no ID at all") << QString();
}

void tst_GuardarTema::refusedNewIdChangesNothing()
{
    QFETCH(QString, newId);
    openWindows();
    leavePending(Pending::NewQuestionOfTheTopic);
    const QVariant before = topicIds();
    // Filled in by the handler and checked after renameGeo() returns. The starting values differ
    // from the expected ones, so a handler that did not run cannot pass: Inactive is not Edit, and
    // open is false.
    testsupport::ModalSeen error;
    bool open = false;
    store::DataSetState state = store::DataSetState::Inactive;
    QString shownId;
    auto boxes
        = std::make_unique<BoxAnswers>(QList<QMessageBox::StandardButton> { QMessageBox::Ok });
    // The error box has to be waited for first, because last() needs a list that is not empty.
    renameGeo(newId, [&](TFormNuevoTema *dialog) {
        QVERIFY(boxes->wait());
        error = boxes->seen().last();
        open = dialog != nullptr;
        state = f->data->TTemas.state();
        if (dialog)
            shownId = dialog->findChild<widgets::DbEdit *>(QStringLiteral("DBEdit1"))->text();
        // Nothing has changed, not even inside the transaction that was rolled back.
        QCOMPARE(topicIds(), before);
        // Still 2, because the third GEO question is pending in the window and not in the table.
        QCOMPARE(questionsOf(QStringLiteral("GEO")), 2);
    });
    QCOMPARE(error.title, QStringLiteral("Norvalex Sabelot"));
    QCOMPARE(error.icon, QMessageBox::Critical);
    QVERIFY(!error.text.isEmpty());
    QVERIFY(open); // the dialog stayed open with the row still being edited
    QCOMPARE(state, store::DataSetState::Edit);
    // What the user typed stays in the box for correction. In the row with no ID, a null QString
    // and the box's empty text compare equal.
    QCOMPARE(shownId, newId);

    // Closed with its title-bar button: the topic and its questions are as they were.
    QCOMPARE(f->data->TTemas.state(), store::DataSetState::Browse);
    QCOMPARE(topicIds(), before);
    QCOMPARE(questionsOf(QStringLiteral("GEO")), 2);
    QCOMPARE(questionsOf(QStringLiteral("HIST")), 1);
    store::Table &questions = f->data->TPreguntas;
    // The refused rename has not disturbed the other window: its new row is still being inserted
    // and still belongs to GEO.
    QCOMPARE(questions.state(), store::DataSetState::Insert);
    QCOMPARE(questions.asText(QStringLiteral("Tema")), QStringLiteral("GEO"));
    QCOMPARE(questions.asText(QStringLiteral("LTema")), QStringLiteral("Geografía"));
    // The program goes on: the topics can be read and the pending question stored.
    f->data->TTemas.Refresh();
    // Stores the question left pending since before the refusal, which takes GEO from 2 to 3.
    questions.Post();
    QCOMPARE(questionsOf(QStringLiteral("GEO")), 3);
}

QTEST_MAIN(tst_GuardarTema)
#include "tst_GuardarTema.moc"
