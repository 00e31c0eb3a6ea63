// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// The questions window's find line over the starter catalogue: Ctrl+F, typing, Enter, Escape;
// questions added while the window is open, by the program and by another program; names with
// the accents of other languages. On SQLite and on the server.
#include "CatalogueFixture.h"
#include "catalogue/UnidadPreguntas.h"
#include "store/files/Catalogo.h"

#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProgressDialog>

using cataloguetests::Fixture;
using cataloguetests::typeText;

namespace {

// The fields a needle may be found in, as matches and shownMatches read them. The select in stored
// names the same five columns by hand, so a field added here has to be added there too.
const QStringList Texts = { QStringLiteral("Pregunta"), QStringLiteral("RespuestaValida"),
    QStringLiteral("Respuesta1"), QStringLiteral("Respuesta2"), QStringLiteral("Respuesta3") };

// Lower case without accents, by Unicode's decomposition: what the search is expected to ignore.
QString fold(const QString &text)
{
    // NormalizationForm_D splits an accented letter into its base and a combining mark, and the
    // marks are dropped: "RÍO" becomes R, I, U+0301, O and comes out as "rio"; "ñ" comes out as
    // "n". A letter that Unicode does not decompose, such as "Ł", is only put in lower case.
    QString out;
    for (const QChar c : text.normalized(QString::NormalizationForm_D)) {
        if (c.category() != QChar::Mark_NonSpacing)
            out += c.toLower();
    }
    return out;
}

bool matches(const store::DataSet &questions, int row, const QString &needle)
{
    // Both sides are folded, so needle may come with capitals and accents. It has to lie whole
    // within one field; words spread over two fields are no match.
    for (const QString &field : Texts) {
        if (fold(questions.textAt(row, field)).contains(fold(needle)))
            return true;
    }
    return false;
}

// The question shown, without numbering the table's rows.
bool shownMatches(const store::DataSet &questions, const QString &needle)
{
    for (const QString &field : Texts) {
        if (fold(questions.asText(field)).contains(fold(needle)))
            return true;
    }
    return false;
}

// Counts the progress boxes shown.
class BoxWatch final : public QObject {
public:
    // Installed on the application, the filter sees the events of every widget, so a box is
    // counted whoever creates it. Each showing counts, also a second one of the same box.
    BoxWatch() { qApp->installEventFilter(this); }
    ~BoxWatch() override { qApp->removeEventFilter(this); }
    int shown = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && qobject_cast<QProgressDialog *>(watched))
            ++shown;
        // The base class returns false, which lets the event go on to its receiver: the watch
        // counts without changing what the program does.
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

// Qt Test runs init and cleanup round each test, and round each row of a _data slot, so every case
// starts from a fresh database, a new window and the first question. The tests press keys as a
// user would, then compare the count label and the question shown with counts made independently
// by expected or stored.
class tst_BarraBuscar final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void hiddenUntilCtrlF();
    void typingFindsIgnoringCaseAndAccents_data();
    void typingFindsIgnoringCaseAndAccents();
    void enterGoesRoundEveryMatch();
    void nothingFoundStaysPut();
    void escapeClosesAndGivesTheRoomBack();
    void aQuestionAddedWhileOpenShiftsNoHit_data();
    void aQuestionAddedWhileOpenShiftsNoHit();
    void namesWithTheAccentsOfOtherLanguages_data();
    void namesWithTheAccentsOfOtherLanguages();
    void anotherProgramsQuestionIsFound();

private:
    [[nodiscard]] QLineEdit *edit() const
    {
        return form->findChild<QLineEdit *>(QStringLiteral("EditBuscar"));
    }
    // The label reads "2 de 14": the place of the match shown, then how many there are. The tests
    // split it at the spaces, where section 0 is the place and section 2 the total.
    [[nodiscard]] QString count() const
    {
        return form->findChild<QLabel *>(QStringLiteral("LBuscar"))->text();
    }
    // The very table the window was built on, so moveTo here changes the question the window
    // shows, and recNo tells where a search has landed.
    [[nodiscard]] store::Table &questions() const { return f->data->TPreguntas; }
    [[nodiscard]] int expected(const QString &needle) const
    {
        // Counts questions and not occurrences: one that holds needle in two fields adds 1, as it
        // is one match in the label.
        int n = 0;
        for (int row = 0; row < questions().recordCount(); ++row)
            n += matches(questions(), row, needle) ? 1 : 0;
        return n;
    }

    // How many questions hold needle, as another connection reads them.
    [[nodiscard]] int stored(const QString &needle) const
    {
        int n = 0;
        for (const QVariantList &values :
            f->db.rows(QStringLiteral("select Pregunta, RespuestaValida, Respuesta1, Respuesta2, "
                                      "Respuesta3 from pregunta"))) {
            bool found = false;
            for (const QVariant &value : values)
                found = found || fold(value.toString()).contains(fold(needle));
            n += found ? 1 : 0;
        }
        return n;
    }
    // Adds a question through the program's own table, as F4 and the post button do.
    void addQuestion(
        const QString &question, const QString &valid, const QString &b, const QString &c) const
    {
        // Nothing is stored until Post. The valid answer goes into Respuesta1 as well, so that it
        // is among the three offered, and the topic is the lowest ID there is, so it names an
        // existing one.
        store::Table &table = questions();
        table.Insert();
        table.setText(QStringLiteral("Pregunta"), question);
        table.setText(QStringLiteral("RespuestaValida"), valid);
        table.setText(QStringLiteral("Respuesta1"), valid);
        table.setText(QStringLiteral("Respuesta2"), b);
        table.setText(QStringLiteral("Respuesta3"), c);
        table.setText(QStringLiteral("Tema"),
            f->scalar(QStringLiteral("select min(ID) from tema")).toString());
        table.setText(QStringLiteral("Grupo"), QStringLiteral("Grupo 1"));
        table.Post();
    }

    std::unique_ptr<Fixture> f;
    // The frame owns the window once it is added, so this is a guarded pointer: it turns null if
    // the window is destroyed by other means.
    QPointer<TFormPreguntas> form;
};

void tst_BarraBuscar::init()
{
    // The order matters: the starter catalogue is written through the checking connection first,
    // open then opens the program's tables over those rows, and only then is the window built on
    // them.
    f = std::make_unique<Fixture>();
    QSqlDatabase db = f->db.checker();
    store::catalogo::cargarInicial(db);
    f->open();
    form = f->addChild(new TFormPreguntas(*f->data, f->popup));
    // Activation comes from the window system some time after the request, so it is waited for
    // rather than checked once.
    QTRY_VERIFY(form->isActiveWindow());
}

void tst_BarraBuscar::cleanup()
{
    // The window goes first, while the tables and the popup menu it was given still exist; f owns
    // both.
    delete form;
    f.reset();
}

void tst_BarraBuscar::hiddenUntilCtrlF()
{
    QWidget *bar = form->findChild<QWidget *>(QStringLiteral("BarraBuscar"));
    QVERIFY(bar);
    QVERIFY(!bar->isVisible());
    const QSize before = form->size();
    // Sent to a text box and not to the window itself, so the shortcut has to work while the user
    // is in the middle of a field.
    QTest::keyClick(
        form->findChild<QWidget *>(QStringLiteral("DBMemo1")), Qt::Key_F, Qt::ControlModifier);
    QVERIFY(bar->isVisible());
    QCOMPARE(QApplication::focusWidget(), edit());
    // Below the boxes, with room made for it.
    QVERIFY(bar->geometry().top()
        >= form->findChild<QWidget *>(QStringLiteral("DBComboBox1"))->geometry().bottom());
    QVERIFY(form->height() >= bar->geometry().bottom());
    // Fitting is not enough: the window has to have grown, so a line squeezed into the old height
    // fails here.
    QVERIFY(form->height() > before.height());
}

void tst_BarraBuscar::typingFindsIgnoringCaseAndAccents_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("plain"); // the same without accents and in lower case
    QTest::newRow("plain") << QStringLiteral("rio") << QStringLiteral("rio");
    QTest::newRow("capitals and accent") << QStringLiteral("RÍO") << QStringLiteral("rio");
    // Here the typed text is the plain one and the accent is in the stored "España"; the row above
    // has it the other way round, with the accent typed.
    QTest::newRow("ñ and accent") << QStringLiteral("Espana") << QStringLiteral("espana");
}

void tst_BarraBuscar::typingFindsIgnoringCaseAndAccents()
{
    QFETCH(QString, typed);
    QFETCH(QString, plain);
    const int total = expected(plain);
    // With a single match, "1 de 1" would say little about the numbering, so the catalogue must
    // hold several.
    QVERIFY(total > 1);
    QTest::keyClick(form, Qt::Key_F, Qt::ControlModifier);
    typeText(edit(), typed);
    QCOMPARE(count(), QStringLiteral("1 de %1").arg(total));
    // The first match from the question shown: no question before it matches.
    const int at = questions().recNo();
    QVERIFY(matches(questions(), at, plain));
    // The window starts at the first question, so the first match is also number 1; a match in an
    // earlier row would mean that the search skipped it.
    for (int row = 0; row < at; ++row)
        QVERIFY(!matches(questions(), row, plain));
    testsupport::grabToPng(form->parentWidget(), QStringLiteral("preguntas-buscar"));
}

void tst_BarraBuscar::enterGoesRoundEveryMatch()
{
    const QString needle = QStringLiteral("capital");
    const int total = expected(needle);
    QVERIFY(total > 2);
    questions().moveTo(10); // from a question in the middle
    QTest::keyClick(form, Qt::Key_F, Qt::ControlModifier);
    typeText(edit(), needle);
    // The first entry is the match typing found, and each Enter adds one, which makes total + 1
    // entries. With three matches the rows might be 12, 40, 5, 12 and the counts "2 de 3", "3 de
    // 3", "1 de 3", "2 de 3".
    QList<int> rows { questions().recNo() };
    QStringList counts { count() };
    for (int i = 0; i < total; ++i) {
        QTest::keyClick(edit(), Qt::Key_Return);
        rows << questions().recNo();
        counts << count();
    }
    // Every match once, in the table's order from the tenth row on, then round again.
    QVERIFY(rows.first() >= 10);
    QCOMPARE(rows.last(), rows.first());
    // The last entry repeats the first, so it is left out. std::unique drops only neighbouring
    // duplicates, hence the sort; total distinct rows then mean that no match came twice and none
    // was missed.
    QList<int> sorted = rows.mid(0, total);
    std::sort(sorted.begin(), sorted.end());
    QCOMPARE(std::unique(sorted.begin(), sorted.end()) - sorted.begin(), total);
    for (const int row : std::as_const(rows))
        QVERIFY(matches(questions(), row, needle));
    // The number is the match's place in the whole table and not in the walk. Starting at row 10
    // with a match above it, the first hit must therefore be numbered higher than 1.
    const int first = static_cast<int>(counts.first().section(QLatin1Char(' '), 0, 0).toInt());
    QVERIFY(first > 1);
    QCOMPARE(counts.last(), counts.first());
    QVERIFY(counts.contains(QStringLiteral("1 de %1").arg(total)));
    QVERIFY(counts.contains(QStringLiteral("%1 de %1").arg(total)));
}

void tst_BarraBuscar::nothingFoundStaysPut()
{
    QTest::keyClick(form, Qt::Key_F, Qt::ControlModifier);
    typeText(edit(), QStringLiteral("capital"));
    const int found = questions().recNo();
    // Added to the text already there, making "capital zzqx", which no question holds. The
    // question found before stays shown, and Enter with no matches must not move it either.
    typeText(edit(), QStringLiteral(" zzqx"));
    QCOMPARE(count(), QStringLiteral("0 de 0"));
    QCOMPARE(questions().recNo(), found);
    QTest::keyClick(edit(), Qt::Key_Return);
    QCOMPARE(questions().recNo(), found);
}

void tst_BarraBuscar::escapeClosesAndGivesTheRoomBack()
{
    // addSubWindow wraps the form in a QMdiSubWindow, which becomes its parent. The size is
    // compared on that outer window, since it is the room taken in the frame.
    QMdiSubWindow *sub = qobject_cast<QMdiSubWindow *>(form->parentWidget());
    QVERIFY(sub);
    const QSize before = sub->size();
    QTest::keyClick(form, Qt::Key_F, Qt::ControlModifier);
    typeText(edit(), QStringLiteral("capital"));
    const int found = questions().recNo();
    QTest::keyClick(edit(), Qt::Key_Escape);
    QWidget *bar = form->findChild<QWidget *>(QStringLiteral("BarraBuscar"));
    QVERIFY(!bar->isVisible());
    QCOMPARE(sub->size(), before);
    QCOMPARE(questions().recNo(), found); // the question found stays shown
    // The focus must come back into the window when the line that had it is hidden, or the next
    // key would not reach the window. With no focus at all both sides are false and the check
    // fails.
    QVERIFY(form->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == form);
}

void tst_BarraBuscar::aQuestionAddedWhileOpenShiftsNoHit_data()
{
    QTest::addColumn<int>("from"); // the question shown when the new one is added
    QTest::newRow("at the first question") << 0;
    QTest::newRow("in the middle") << 10;
}

void tst_BarraBuscar::aQuestionAddedWhileOpenShiftsNoHit()
{
    QFETCH(int, from);
    const QString needle = QStringLiteral("espana");
    // Row 0 is shown already when the window opens, so only a later row needs a move.
    if (from > 0)
        questions().moveTo(from);
    // Stored before the question shown, where the window puts a new one.
    addQuestion(QStringLiteral("¿Cuántas patas tiene una araña?"), QStringLiteral("Ocho"),
        QStringLiteral("Seis"), QStringLiteral("Diez"));
    // The question just added folds to "arana" and not "espana", so it is no match itself; it only
    // pushes the rows after it down by one, and a hit remembered by its old row number would show
    // the wrong question. The count comes from the other connection, and the checks below read the
    // question shown, so nothing here asks the program's table for a row by number.
    const int total = stored(needle);
    QVERIFY(total > 2);
    QTest::keyClick(form, Qt::Key_F, Qt::ControlModifier);
    typeText(edit(), needle);
    QVERIFY2(shownMatches(questions(), needle),
        qPrintable(questions().asText(QStringLiteral("Pregunta"))));
    QStringList counts { count() };
    QStringList shown { questions().asText(QStringLiteral("Pregunta")) };
    // One match is shown already, so total - 1 presses reach the rest without coming round to the
    // first again.
    for (int i = 1; i < total; ++i) {
        QTest::keyClick(edit(), Qt::Key_Return);
        QVERIFY2(shownMatches(questions(), needle),
            qPrintable(questions().asText(QStringLiteral("Pregunta"))));
        counts << count();
        shown << questions().asText(QStringLiteral("Pregunta"));
    }
    QStringList numbers;
    for (const QString &c : std::as_const(counts))
        numbers << c.section(QLatin1Char(' '), 0, 0);
    // Compared as numbers, because as text "10" would sort before "2" and the list could not equal
    // 1, 2, 3 and so on.
    std::sort(numbers.begin(), numbers.end(),
        [](const QString &a, const QString &b) { return a.toInt() < b.toInt(); });
    QStringList every;
    for (int i = 1; i <= total; ++i)
        every << QString::number(i);
    QCOMPARE(numbers, every); // each match once, numbered 1 to n
    QVERIFY(counts.contains(QStringLiteral("%1 de %1").arg(total)));

    // F5 then edits the question found.
    const QString found = questions().asText(QStringLiteral("Pregunta"));
    QTest::keyClick(form, Qt::Key_F5);
    QCOMPARE(questions().state(), store::DataSetState::Edit);
    QCOMPARE(questions().asText(QStringLiteral("Pregunta")), found);
    // Leaves the edit with nothing stored before addQuestion starts a new record in the same
    // table.
    questions().Cancel();

    // A question added that holds the text is found at once, and counted.
    addQuestion(QStringLiteral("¿Dónde está Toledo?"), QStringLiteral("En España"),
        QStringLiteral("En Italia"), QStringLiteral("En Francia"));
    // The find line was last given this same needle and is not cleared here, so the text typed
    // after Ctrl+F has to replace the old one: "espanaespana" would be found nowhere.
    QTest::keyClick(form, Qt::Key_F, Qt::ControlModifier);
    typeText(edit(), needle);
    // The new question holds "España" in two fields, RespuestaValida and Respuesta1, and still
    // adds only one to the total.
    QCOMPARE(count().section(QLatin1Char(' '), 2), QString::number(total + 1));
    QVERIFY(shownMatches(questions(), needle));
    // There are total + 1 matches now and the loop allows as many presses, a full round, so the
    // new question is met wherever it stands among them. The comparison after the loop decides.
    for (int i = 0; i <= total
         && questions().asText(QStringLiteral("Pregunta")) != QLatin1String("¿Dónde está Toledo?");
         ++i)
        QTest::keyClick(edit(), Qt::Key_Return);
    QCOMPARE(questions().asText(QStringLiteral("Pregunta")), QStringLiteral("¿Dónde está Toledo?"));
}

void tst_BarraBuscar::namesWithTheAccentsOfOtherLanguages_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("field"); // where the name is
    QTest::newRow("copied from the question")
        << QStringLiteral("Dvořák") << QStringLiteral("RespuestaValida");
    QTest::newRow("without accents")
        << QStringLiteral("dvorak") << QStringLiteral("RespuestaValida");
    QTest::newRow("capitals") << QStringLiteral("JANÁČEK") << QStringLiteral("Respuesta2");
    QTest::newRow("plain") << QStringLiteral("janacek") << QStringLiteral("Respuesta2");
    // The needle runs across the space and stops inside the second word of "Leoš Janáček", so a
    // match need not be made of whole words.
    QTest::newRow("first and last name")
        << QStringLiteral("leos jan") << QStringLiteral("Respuesta2");
    // "Ł" does not decompose, so removing marks does not turn it into "L". It is typed as itself
    // here, and the row differs from the stored "Łódź" only in case.
    QTest::newRow("Polish") << QStringLiteral("ŁÓDŹ") << QStringLiteral("Pregunta");
    QTest::newRow("German") << QStringLiteral("strasse") << QStringLiteral("Respuesta3");
}

void tst_BarraBuscar::namesWithTheAccentsOfOtherLanguages()
{
    QFETCH(QString, typed);
    QFETCH(QString, field);
    // Written by another program, as a teacher's import would.
    const QString row
        = QStringLiteral("¿Quién nació cerca de Łódź y compuso la Sinfonía del Nuevo Mundo?");
    // Stored through the test's own connection after the window opened, so the program's table had
    // no part in the insertion and the search has to pick the row up.
    f->db.addQuestion(row, QStringLiteral("Antonín Dvořák"), QStringLiteral("Antonín Dvořák"),
        QStringLiteral("Leoš Janáček"), QStringLiteral("Johann Strasse"),
        f->scalar(QStringLiteral("select min(ID) from tema")).toString(),
        QStringLiteral("Grupo 3"));
    QTest::keyClick(form, Qt::Key_F, Qt::ControlModifier);
    typeText(edit(), typed);
    // The only match allowed is the new question, so none of the names typed may occur in the
    // starter catalogue.
    QCOMPARE(count(), QStringLiteral("1 de 1"));
    QCOMPARE(questions().asText(QStringLiteral("Pregunta")), row);
    QVERIFY(!questions().asText(field).isEmpty());
}

void tst_BarraBuscar::anotherProgramsQuestionIsFound()
{
    // Made before the first key, so that the box shown while the index is first built is counted.
    BoxWatch boxes;
    QTest::keyClick(form, Qt::Key_F, Qt::ControlModifier);
    typeText(edit(), QStringLiteral("capital"));
    // Counted before the Slovak question is added, so the last search must give total + 1.
    const int total = stored(QStringLiteral("capital"));
    QCOMPARE(count(), QStringLiteral("1 de %1").arg(total));
    // SQLite's index is made once, behind the box; the server has its own.
    const bool sqlite = testsupport::backend() == testsupport::Backend::Sqlite;
    // Seven letters were typed and each changes the text searched for, yet only one box may have
    // been shown; the longer text below must use the same index.
    QCOMPARE(boxes.shown, sqlite ? 1 : 0);
    typeText(edit(), QStringLiteral(" de"));
    QCOMPARE(boxes.shown, sqlite ? 1 : 0);

    f->db.addQuestion(QStringLiteral("¿Cuál es la capital de Eslovaquia?"),
        QStringLiteral("Bratislava"), QStringLiteral("Bratislava"), QStringLiteral("Košice"),
        QStringLiteral("Nitra"), f->scalar(QStringLiteral("select min(ID) from tema")).toString(),
        QStringLiteral("Grupo 2"));
    edit()->clear();
    // "Košice" stands only in Respuesta2 of the new question, so finding it proves that the other
    // connection's row was read.
    typeText(edit(), QStringLiteral("kosice"));
    QCOMPARE(count(), QStringLiteral("1 de 1"));
    QCOMPARE(questions().asText(QStringLiteral("RespuestaValida")), QStringLiteral("Bratislava"));
    // Another program's change shows in the check kept with the index, which is made again.
    QCOMPARE(boxes.shown, sqlite ? 2 : 0);
    edit()->clear();
    typeText(edit(), QStringLiteral("capital"));
    // Only the total is compared: the search starts from the question just found and not from the
    // top, so the place need not be 1.
    QCOMPARE(count().section(QLatin1Char(' '), 2), QString::number(total + 1));
    // Nothing was written since the index was made again, so this search reuses it and the number
    // of boxes stays at 2.
    QCOMPARE(boxes.shown, sqlite ? 2 : 0);
}

// Makes the QApplication that the widgets need and runs the slots of the class. As the Q_OBJECT
// class is defined in a .cpp file, its moc output has to be included after it.
QTEST_MAIN(tst_BarraBuscar)
#include "tst_BarraBuscar.moc"
