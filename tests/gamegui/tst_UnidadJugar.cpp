// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// The game window on a real database, driven by clicks and keys: a whole game of three players,
// read-only question boxes, errors shown without losing the display, two games side by side.
#include "GameWindow.h"
#include "game/UnidadJugar.h"
#include "store/connection/ConexionBD.h"
#include "support/EarlierVersions.h"
#include "support/Gui.h"
#include "support/TestDatabase.h"

#include <QApplication>
#include <QClipboard>
#include <QFontInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <sys/stat.h>

using namespace gametest;
using testsupport::TestDatabase;

// Builds a TFormJugar per test, sends it real input events, then compares what its labels and
// boxes show with what the database holds. The tests share no state: each makes its own database
// and connection, usually through Fixture, and the window reads its players and questions when it
// is first shown, so data must be altered before that point to affect the start and after it to
// provoke a failure in mid-game. Message boxes are modal, so the object that answers or counts
// them is created before the input that may raise one. Windows made by play() belong to the
// fixture's connection and are used only within that test.
class tst_UnidadJugar : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void windowIsATopLevelGameWindow();
    void hashesUntilTheGameStarts();
    void wholeGame();
    // Qt Test pairs a slot ending in _data with the slot of the same name without it: the first
    // fills a table, and the second runs once per row. Renaming one without the other breaks the
    // pairing.
    void boxesCannotBeChanged_data();
    void boxesCannotBeChanged();
    void boxesCanBeCopied();
    void tabSkipsUnmarkedOptions();
    void altLetterAnswers();
    void twoGamesScoringOnePlayerAddUp();
    void failedStoreKeepsTheDisplay();
    void failedLogOfAWrongAnswerPassesTheTurn();
    void failedStartOffersToTryAgain();
    void readOnlyDatabaseIsSaidOnce();
    void ctrlZOnAFileOfTheThreeTablesOnceUpgraded();
    void closingFreesTheWindow();
    void longTextsAreShownWhole();
    void textsFitWhenTheWindowGrows_data();
    void textsFitWhenTheWindowGrows();
    void roomWindowOnTheOnlyScreen();
    void controlsStandWhereDesigned_data();
    void controlsStandWhereDesigned();
    void screenshot();
};

// Checks the window before and after it is shown. The size is compared before show(), because the
// window may widen for a long message once a game has started.
void tst_UnidadJugar::windowIsATopLevelGameWindow()
{
    Fixture f;
    // A widget with a parent is normally embedded in it; here the window must stay a separate one
    // despite its owner. The owner also frees it if a failed check returns early from the test.
    QWidget owner;
    auto *window = new TFormJugar(f.connection, QStringLiteral("Grupo 3"), &owner);
    QCOMPARE(window->objectName(), QStringLiteral("FormJugar"));
    QVERIFY(window->isWindow());
    QCOMPARE(window->windowTitle(), QStringLiteral("Juego..."));
    QVERIFY(window->testAttribute(Qt::WA_DeleteOnClose));
    const Qt::WindowFlags flags = window->windowFlags();
    QVERIFY(flags & Qt::WindowSystemMenuHint);
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QCOMPARE(window->size(), QSize(538, 298));
    QVERIFY(!window->isModal());
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // The designed fonts, or the metric-compatible ones standing in for them.
    const QFont font = child<QLabel>(window, "LJugador")->font();
    QCOMPARE(font.pixelSize(), 19);
    // QFontInfo reports the family actually matched on this machine, while QFont only repeats the
    // one requested, so the substitution is visible only through QFontInfo.
    QVERIFY2(QStringList({ "Arial", "Liberation Sans", "DejaVu Sans" })
                 .contains(QFontInfo(font).family()),
        qPrintable(QFontInfo(font).family()));
    QCOMPARE(child<QPlainTextEdit>(window, "TxtPregunta")->font().pixelSize(), 16);
    QVERIFY(child<QPlainTextEdit>(window, "TxtPregunta")->font().bold());
    QCOMPARE(child<QPlainTextEdit>(window, "MB")->font().pixelSize(), 15);
    delete window;
}

// Construction and start are separate steps: the constructor leaves placeholders and no partida(),
// and showing the window is what loads the first player and question. The checks before show()
// would fail if the constructor began to read the game.
void tst_UnidadJugar::hashesUntilTheGameStarts()
{
    Fixture f;
    auto window = std::make_unique<TFormJugar>(f.connection, QStringLiteral("Grupo 3"));
    for (const char *name : { "LJugador", "LPuntuacion", "LAcertadas" })
        QCOMPARE(label(window.get(), name), QStringLiteral("#"));
    QCOMPARE(label(window.get(), "LMensaje"), QString());
    QVERIFY(!window->partida());
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QVERIFY(window->partida());
    QCOMPARE(label(window.get(), "LJugador"), QStringLiteral("P1"));
    // The score shown is the one stored when the game started.
    QCOMPARE(label(window.get(), "LPuntuacion"), QStringLiteral("100"));
    QCOMPARE(label(window.get(), "LAcertadas"), QStringLiteral("0"));
    QCOMPARE(label(window.get(), "LMensaje"), QStringLiteral("P1, Responde a la pregunta:"));
    QCOMPARE(box(window.get(), "TxtPregunta"), QStringLiteral("Q1: ¿cuánto es uno?"));
    QCOMPARE(box(window.get(), "MA"), QStringLiteral("uno"));
    QCOMPARE(box(window.get(), "MB"), QStringLiteral("dos"));
    QCOMPARE(box(window.get(), "MC"), QStringLiteral("tres"));
    QCOMPARE(label(window.get(), "LVeredicto"), QString());
    QVERIFY(!anyMarked(window.get()));
}

// Plays two questions to the end and compares the whole display and all stored scores after each
// click. A wrong answer hands the same question to the next active player; a right one adds 10,
// keeps the turn and moves to the next question.
void tst_UnidadJugar::wholeGame()
{
    Fixture f;
    TFormJugar *window = f.play();
    // One click and the full state expected after it. The stored field lists every player's score
    // in table order, so a point given to the wrong row is caught. The second row, 5, belongs to a
    // player who is not active and must never get a turn.
    struct Step {
        char click;
        const char *player;
        const char *score;
        const char *right;
        const char *message;
        const char *question;
        const char *verdict;
        QList<QVariantList> stored;
    };
    // P2 is stored as -1 but shown as 0, and the first right answer stores 10, not 9. P1 starts
    // from 100 and ends at 110, while the count of right answers starts at 0 for each player in
    // this game.
    const Step steps[] = {
        { 'B', "P2", "0", "0", "P2, Responde a la pregunta:", "Q1: ¿cuánto es uno?",
            "Respuesta incorrecta.", { { 100 }, { 5 }, { -1 }, { 0 } } },
        { 'A', "P2", "10", "1", "P2, Responde a la pregunta:", "Q2: ¿cuánto es seis?",
            "Respuesta correcta.", { { 100 }, { 5 }, { 10 }, { 0 } } },
        { 'A', "P3", "0", "0", "P3, Responde a la pregunta:", "Q2: ¿cuánto es seis?",
            "Respuesta incorrecta.", { { 100 }, { 5 }, { 10 }, { 0 } } },
        // After the last player the turn goes back to the first.
        { 'B', "P1", "100", "0", "P1, Responde a la pregunta:", "Q2: ¿cuánto es seis?",
            "Respuesta incorrecta.", { { 100 }, { 5 }, { 10 }, { 0 } } },
        { 'C', "P1", "110", "1", "No quedan más preguntas en este grupo.", "",
            "Respuesta correcta.", { { 110 }, { 5 }, { 10 }, { 0 } } },
        // Once the group is done nobody scores any more.
        { 'A', "P1", "110", "1", "No quedan más preguntas en este grupo.", "",
            "Respuesta correcta.", { { 110 }, { 5 }, { 10 }, { 0 } } },
        { 'C', "P1", "110", "1", "No quedan más preguntas en este grupo.", "",
            "Respuesta correcta.", { { 110 }, { 5 }, { 10 }, { 0 } } },
    };
    int n = 0;
    for (const Step &step : steps) {
        // QVERIFY2 prints this text on failure, which tells the steps apart when the same check
        // runs on every turn of the loop.
        const QByteArray where = "step " + QByteArray::number(++n);
        // Created anew for each step, before the click, so that a box is counted against the step
        // that raised it.
        auto none = testsupport::noModalExpected();
        clickOption(window, QLatin1Char(step.click));
        QVERIFY2(none->seen().isEmpty(), where);
        QCOMPARE(f.scores(), step.stored);
        QCOMPARE(label(window, "LJugador"), QString::fromUtf8(step.player));
        QCOMPARE(label(window, "LPuntuacion"), QString::fromUtf8(step.score));
        QCOMPARE(label(window, "LAcertadas"), QString::fromUtf8(step.right));
        QCOMPARE(label(window, "LMensaje"), QString::fromUtf8(step.message));
        QCOMPARE(label(window, "LVeredicto"), QString::fromUtf8(step.verdict));
        QCOMPARE(box(window, "TxtPregunta"), QString::fromUtf8(step.question));
        QVERIFY2(!anyMarked(window), where);
    }
}

// Crosses the four boxes with seven ways of editing, 28 rows in all. Both paste shortcuts are
// listed because a text box handles Ctrl+V and Shift+Insert alike.
void tst_UnidadJugar::boxesCannotBeChanged_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QKeySequence>("keys");
    const QStringList boxes { "TxtPregunta", "MA", "MB", "MC" };
    for (const QString &name : boxes) {
        const QByteArray n = name.toLatin1();
        QTest::newRow(n + " typing") << name << QKeySequence(Qt::Key_X);
        QTest::newRow(n + " delete") << name << QKeySequence(Qt::Key_Delete);
        QTest::newRow(n + " backspace") << name << QKeySequence(Qt::Key_Backspace);
        QTest::newRow(n + " return") << name << QKeySequence(Qt::Key_Return);
        QTest::newRow(n + " paste") << name << QKeySequence(Qt::CTRL | Qt::Key_V);
        QTest::newRow(n + " cut") << name << QKeySequence(Qt::CTRL | Qt::Key_X);
        QTest::newRow(n + " shift+insert") << name << QKeySequence(Qt::SHIFT | Qt::Key_Insert);
    }
}

// Tries each key twice: once with the whole text selected and once with the cursor at the end. The
// two states catch different edits: Delete does nothing at the end of a text but would empty a
// selected one.
void tst_UnidadJugar::boxesCannotBeChanged()
{
    QFETCH(QString, box);
    QFETCH(QKeySequence, keys);
    Fixture f;
    TFormJugar *window = f.play();
    // Key events and focus depend on the window being active, and a platform without a window
    // manager does not activate it by itself.
    QApplication::setActiveWindow(window);
    QVERIFY(QTest::qWaitForWindowActive(window));
    // A text found in none of the boxes: a paste that worked would show it, and a cut that worked
    // would replace it on the clipboard.
    QApplication::clipboard()->setText(QStringLiteral("pegado"));
    auto *edit = child<QPlainTextEdit>(window, box.toLatin1().constData());
    const QString before = edit->toPlainText();
    QVERIFY(!before.isEmpty());
    // The text area of a QPlainTextEdit is its viewport, which receives the mouse, while keys go
    // to the edit itself.
    QTest::mouseClick(edit->viewport(), Qt::LeftButton, {}, QPoint(4, 8));
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier); // everything selected
    QTest::keySequence(edit, keys);
    // End drops the selection and leaves the cursor after the last character, where typing,
    // Backspace or Return would alter an editable box.
    QTest::keyClick(edit, Qt::Key_End);
    QTest::keySequence(edit, keys);
    QCOMPARE(edit->toPlainText(), before);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("pegado"));
    // Nothing else moved either.
    QCOMPARE(label(window, "LJugador"), QStringLiteral("P1"));
    QCOMPARE(f.scores(), (QList<QVariantList> { { 100 }, { 5 }, { -1 }, { 0 } }));
}

// The counterpart of the previous test: being read-only must not take away selection and copying.
// "dos" is option B of the first question.
void tst_UnidadJugar::boxesCanBeCopied()
{
    Fixture f;
    TFormJugar *window = f.play();
    QApplication::setActiveWindow(window);
    QVERIFY(QTest::qWaitForWindowActive(window));
    auto *edit = child<QPlainTextEdit>(window, "MB");
    QTest::mouseClick(edit->viewport(), Qt::LeftButton, {}, QPoint(4, 8));
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("dos"));
}

// Walks the focus chain with Tab from the question. The option buttons must stay out of it while
// none is marked, which is the state the window returns to after each answer.
void tst_UnidadJugar::tabSkipsUnmarkedOptions()
{
    Fixture f;
    TFormJugar *window = f.play();
    QApplication::setActiveWindow(window);
    QVERIFY(QTest::qWaitForWindowActive(window));
    auto *question = child<QPlainTextEdit>(window, "TxtPregunta");
    QTest::mouseClick(question->viewport(), Qt::LeftButton, {}, QPoint(4, 8));
    QCOMPARE(QApplication::focusWidget(), question);
    // Five names for four boxes: the fourth Tab closes the circle and the fifth shows that it goes
    // round again in the same order.
    const char *order[] = { "MA", "MB", "MC", "TxtPregunta", "MA" };
    for (const char *name : order) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), QString::fromLatin1(name));
    }
    // After an answer made with the mouse, Tab still goes round the four boxes only.
    clickOption(window, QLatin1Char('B'));
    // Clicking an option may move the focus, so the walk is put back at the question before the
    // same order is expected again.
    QTest::mouseClick(question->viewport(), Qt::LeftButton, {}, QPoint(4, 8));
    for (const char *name : order) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), QString::fromLatin1(name));
    }
}

// Answers without the mouse. Alt+A is right for Q1 and takes P1 from 100 to 110; the focus is then
// on an option, and Space picks it for Q2, where A is wrong, so the turn passes to P2.
void tst_UnidadJugar::altLetterAnswers()
{
    Fixture f;
    TFormJugar *window = f.play();
    QApplication::setActiveWindow(window);
    QVERIFY(QTest::qWaitForWindowActive(window));
    QTest::keyClick(window, Qt::Key_A, Qt::AltModifier);
    // Polled, since the answer may arrive only after the key event has returned.
    QTRY_COMPARE(label(window, "LAcertadas"), QStringLiteral("1"));
    QCOMPARE(f.scores().first(), QVariantList { 110 });
    QVERIFY(!anyMarked(window));
    // Space on the focused option answers too.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QTRY_COMPARE(label(window, "LJugador"), QStringLiteral("P2"));
    QVERIFY(!anyMarked(window));
}

// Two windows over one connection each play P1 from a stored 100. Three right answers must store
// 130, so each one has to add 10 to the value in the database. If a window wrote its own total
// instead, the writes would be 110, 110 and 120, and a point would be lost.
void tst_UnidadJugar::twoGamesScoringOnePlayerAddUp()
{
    Fixture f;
    TFormJugar *first = f.play();
    TFormJugar *second = f.play();
    QVERIFY(first->partida() != second->partida());
    clickOption(first, QLatin1Char('A'));
    clickOption(second, QLatin1Char('A'));
    clickOption(first, QLatin1Char('C'));
    QCOMPARE(f.scores().first(), QVariantList { 130 });
    // Each window shows the score as its own game knows it.
    QCOMPARE(label(first, "LPuntuacion"), QStringLiteral("120"));
    QCOMPARE(label(second, "LPuntuacion"), QStringLiteral("110"));
    QCOMPARE(label(first, "LMensaje"), QStringLiteral("No quedan más preguntas en este grupo."));
    QCOMPARE(label(second, "LMensaje"), QStringLiteral("P1, Responde a la pregunta:"));
}

// A right answer that cannot be stored must leave the game as it was: same player, score and
// question, no verdict, and the option unmarked so that it can be chosen again.
void tst_UnidadJugar::failedStoreKeepsTheDisplay()
{
    Fixture f;
    TFormJugar *window = f.play();
    // Dropped after the game has started, so the window already holds its players and only the
    // store of the score fails.
    f.db.dropTable(QStringLiteral("jugador"));
    auto answer = testsupport::answerBox(QMessageBox::Ok);
    clickOption(window, QLatin1Char('A'));
    QVERIFY(answer->done());
    QCOMPARE(answer->last().title, QStringLiteral("Norvalex Sabelot"));
    QCOMPARE(answer->last().icon, QMessageBox::Critical);
    QVERIFY(window->isVisible());
    QCOMPARE(label(window, "LJugador"), QStringLiteral("P1"));
    QCOMPARE(label(window, "LPuntuacion"), QStringLiteral("100"));
    QCOMPARE(label(window, "LAcertadas"), QStringLiteral("0"));
    QCOMPARE(box(window, "TxtPregunta"), QStringLiteral("Q1: ¿cuánto es uno?"));
    QCOMPARE(label(window, "LVeredicto"), QString());
    QVERIFY(!anyMarked(window));
}

// Undo on a database that open() has first had to bring up from an earlier layout. The right
// answer takes Ana from 30 to 40, and Ctrl+Z must bring both the label and the file back to 30.
void tst_UnidadJugar::ctrlZOnAFileOfTheThreeTablesOnceUpgraded()
{
    QTemporaryDir dir;
    store::ConnectionSettings settings;
    settings.database = dir.filePath(QStringLiteral("sabelot.db"));
    testsupport::makeEarlierFile(settings.database, 0);
    store::ConexionBD connection(settings);
    connection.open();
    // Taking one notice shows that open() reported the upgrade, which confirms that the file
    // really was an earlier one.
    QCOMPARE(connection.tomarAvisos().size(), 1);
    // Reads the file through separate access instead of the game's connection, so it sees what was
    // really saved.
    const auto score = [&] {
        return testsupport::RawFile(settings.database)
            .scalar(QStringLiteral("select Puntuacion from Jugador where Jugador = ?"),
                { QStringLiteral("Ana") })
            .toInt();
    };
    auto none = testsupport::noModalExpected();
    auto *window = new TFormJugar(connection, testsupport::UpgradeGroup);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QApplication::setActiveWindow(window);
    QVERIFY(QTest::qWaitForWindowActive(window));
    clickOption(window, QLatin1Char('A'));
    QCOMPARE(label(window, "LPuntuacion"), QStringLiteral("40"));
    QCOMPARE(score(), 40);
    QVERIFY(window->findChild<QAction *>(QStringLiteral("ActDeshacer"))->isEnabled());
    QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(label(window, "LPuntuacion"), QStringLiteral("30"));
    QCOMPARE(score(), 30);
    QCOMPARE(none->count(), 0);
    window->close();
}

// Unlike a right answer that fails to be stored, a wrong one changes no score, so the game has no
// reason to stop: the error is shown and the turn still passes to P2 with the same question.
void tst_UnidadJugar::failedLogOfAWrongAnswerPassesTheTurn()
{
    Fixture f;
    TFormJugar *window = f.play();
    // Only the row of the player whose turn it is goes; the tables stay, so the error concerns
    // this player and not the whole database.
    f.db.exec(QStringLiteral("delete from jugador where Id = ?"), { f.p1 });
    auto answer = testsupport::answerBox(QMessageBox::Ok);
    clickOption(window, QLatin1Char('B'));
    QVERIFY(answer->done());
    QCOMPARE(answer->last().title, QStringLiteral("Norvalex Sabelot"));
    QCOMPARE(answer->last().icon, QMessageBox::Critical);
    QVERIFY2(answer->last().text.contains(QStringLiteral("ya no está en la base de datos")),
        qPrintable(answer->last().text));
    // Judged wrong, the turn passed as the rules say, nothing shown as stored.
    QCOMPARE(label(window, "LVeredicto"), QStringLiteral("Respuesta incorrecta."));
    QCOMPARE(label(window, "LJugador"), QStringLiteral("P2"));
    QCOMPARE(label(window, "LMensaje"), QStringLiteral("P2, Responde a la pregunta:"));
    QCOMPARE(box(window, "TxtPregunta"), QStringLiteral("Q1: ¿cuánto es uno?"));
    QVERIFY(!anyMarked(window));
    // The failed answer must not leave a row behind in the log.
    QCOMPARE(f.db.scalar(QStringLiteral("select count(*) from jugada")).toInt(), 0);
}

// On a file that cannot be written, the game warns once at the start and then keeps the score only
// on display: 40 becomes 60 after two right answers, while the stored value is still 40 at the
// end.
void tst_UnidadJugar::readOnlyDatabaseIsSaidOnce()
{
    TestDatabase db;
    db.addPlayer(QStringLiteral("Ana"), true, 40);
    // Three questions, Q0 to Q2, with A right in each. Two answers leave Q2 on display, so the
    // game is still under way when its state is checked.
    for (int i = 0; i < 3; ++i)
        db.addQuestion(QStringLiteral("Q%1").arg(i), QStringLiteral("a"), QStringLiteral("a"),
            QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("T"),
            QStringLiteral("Grupo 3"));
    // The test's own connection is closed before the mode changes, and the game's connection is
    // opened after it, so the latter finds the file read-only from the start.
    db.checker().close();
    const QByteArray file = QFile::encodeName(db.settings().database);
    QVERIFY(::chmod(file.constData(), 0444) == 0);
    store::ConexionBD connection(db.settings());
    connection.open();
    auto notice = testsupport::answerBox(QMessageBox::Ok);
    auto *window = new TFormJugar(connection, QStringLiteral("Grupo 3"));
    window->show();
    // The box comes up as a result of showing the window, so the test waits for it instead of
    // expecting it to be done when show() returns.
    QVERIFY(notice->wait());
    QCOMPARE(notice->count(), 1);
    QCOMPARE(notice->last().title, QStringLiteral("Norvalex Sabelot"));
    QCOMPARE(notice->last().icon, QMessageBox::Information);
    QCOMPARE(notice->last().text,
        QStringLiteral("La base de datos es de solo lectura: las puntuaciones de esta partida no "
                       "se guardarán."));
    // Then the game plays on, without a box for each right answer.
    auto none = testsupport::noModalExpected();
    for (int i = 0; i < 2; ++i)
        clickOption(window, QLatin1Char('A'));
    QCOMPARE(none->count(), 0);
    QCOMPARE(label(window, "LPuntuacion"), QStringLiteral("60"));
    QCOMPARE(box(window, "TxtPregunta"), QStringLiteral("Q2"));
    window->close();
    // The mode is restored before the test's connection is opened again to read the stored score.
    QVERIFY(::chmod(file.constData(), 0644) == 0);
    QVERIFY(db.checker().open());
    QCOMPARE(db.scalar(QStringLiteral("select Puntuacion from jugador")).toInt(), 40);
}

// Takes the window through a failed start, a failed retry and a successful one. Until a game
// exists, partida() is null, the labels keep their placeholders and clicks on the options have no
// effect.
void tst_UnidadJugar::failedStartOffersToTryAgain()
{
    Fixture f;
    // Renamed and not dropped, so the same questions can be put back later in the test.
    f.db.exec(QStringLiteral("alter table pregunta rename to pregunta_aparte"));
    auto answer = testsupport::answerBox(QMessageBox::Ok);
    TFormJugar *window = f.play();
    QVERIFY(answer->wait());
    QCOMPARE(answer->last().icon, QMessageBox::Critical);
    // Released before the next watcher is created, so that only one is in charge of boxes at a
    // time.
    answer.reset();
    QVERIFY(window->isVisible());
    QVERIFY(!window->partida());
    QCOMPARE(label(window, "LJugador"), QStringLiteral("#"));
    QCOMPARE(label(window, "LMensaje"),
        QStringLiteral("No se ha podido empezar la partida: pulsa F5 para volver a intentarlo."));
    auto none = testsupport::noModalExpected();
    clickOption(window, QLatin1Char('A'));
    QVERIFY(none->seen().isEmpty());
    none.reset();
    QVERIFY(!anyMarked(window));
    QCOMPARE(label(window, "LJugador"), QStringLiteral("#"));
    testsupport::grabToPng(window, QStringLiteral("juego-sin-empezar"));
    // The box gave the window back (a window manager does so; offscreen it is done here).
    QApplication::setActiveWindow(window);
    QVERIFY(QTest::qWaitForWindowActive(window));

    // Still failing: said again, and offered again.
    auto again = testsupport::answerBox(QMessageBox::Ok);
    QTest::keyClick(window, Qt::Key_F5);
    QVERIFY(again->wait());
    QCOMPARE(again->count(), 1);
    again.reset();
    QVERIFY(!window->partida());
    QCOMPARE(label(window, "LJugador"), QStringLiteral("#"));
    QApplication::setActiveWindow(window);
    QVERIFY(QTest::qWaitForWindowActive(window));

    // Once the questions are back, F5 starts the game in the same window.
    f.db.exec(QStringLiteral("alter table pregunta_aparte rename to pregunta"));
    auto quiet = testsupport::noModalExpected();
    QTest::keyClick(window, Qt::Key_F5);
    QVERIFY(window->partida());
    QCOMPARE(label(window, "LJugador"), QStringLiteral("P1"));
    QCOMPARE(label(window, "LMensaje"), QStringLiteral("P1, Responde a la pregunta:"));
    QCOMPARE(box(window, "TxtPregunta"), QStringLiteral("Q1: ¿cuánto es uno?"));
    // A game under way is not started again by the key.
    clickOption(window, QLatin1Char('A'));
    QCOMPARE(label(window, "LPuntuacion"), QStringLiteral("110"));
    // The question tells whether F5 restarted the game: a new one would begin again at Q1, but it
    // would read the stored 110 as its score, so the score alone could not show the difference.
    QTest::keyClick(window, Qt::Key_F5);
    QCOMPARE(label(window, "LPuntuacion"), QStringLiteral("110"));
    QCOMPARE(box(window, "TxtPregunta"), QStringLiteral("Q2: ¿cuánto es seis?"));
    QCOMPARE(quiet->count(), 0);
}

// Closing must delete the window without losing the score already stored, and the next window must
// read the tables afresh instead of reusing the earlier game's lists.
void tst_UnidadJugar::closingFreesTheWindow()
{
    Fixture f;
    QPointer<TFormJugar> window = f.play();
    clickOption(window, QLatin1Char('A'));
    QVERIFY(window->close());
    // Qt deletes a window with WA_DeleteOnClose from the event loop, after close() has returned,
    // so the pointer is polled.
    QTRY_VERIFY(window.isNull());
    QCOMPARE(f.scores().first(), QVariantList { 110 });
    // A new game reads the players and questions again.
    f.db.exec(QStringLiteral("update jugador set Activo = ? where Jugador = ?"),
        { true, QStringLiteral("Fuera") });
    // The player activated above stands between P1 and P2 in the table, so a wrong answer from P1
    // now leads to that player, with the stored score of 5.
    TFormJugar *next = f.play();
    QCOMPARE(label(next, "LJugador"), QStringLiteral("P1"));
    QCOMPARE(box(next, "TxtPregunta"), QStringLiteral("Q1: ¿cuánto es uno?"));
    clickOption(next, QLatin1Char('B'));
    QCOMPARE(label(next, "LJugador"), QStringLiteral("Fuera"));
    QCOMPARE(label(next, "LPuntuacion"), QStringLiteral("5"));
}

void tst_UnidadJugar::longTextsAreShownWhole()
{
    TestDatabase db;
    const QString name = QStringLiteral("Maximiliano Bartolomé de la Santísima Trinidad");
    db.addPlayer(name, true, 0);
    QString question;
    for (int line = 1; line <= 12; ++line)
        question += QStringLiteral("Línea %1 de una pregunta muy larga. ").arg(line);
    db.addQuestion(question, QStringLiteral("a"), QStringLiteral("a"), QStringLiteral("b"),
        QStringLiteral("c"), QStringLiteral("T"), QStringLiteral("Grupo 1"));
    store::ConexionBD connection(db.settings());
    connection.open();
    TFormJugar window(connection, QStringLiteral("Grupo 1"));
    // This window lives on the stack, so Qt must not delete it on close. It is declared after the
    // connection and is therefore destroyed before it.
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The message line needs more room than the designed width: the window grows to show it.
    auto *message = child<QLabel>(&window, "LMensaje");
    QCOMPARE(message->text(), name + QStringLiteral(", Responde a la pregunta:"));
    QVERIFY(window.width() > 538);
    QVERIFY(message->sizeHint().width() <= message->width());
    QVERIFY(message->geometry().right() < child<QWidget>(&window, "Panel2")->width());
    // The question scrolls inside its box.
    auto *box = child<QPlainTextEdit>(&window, "TxtPregunta");
    QCOMPARE(box->toPlainText(), question);
    QVERIFY(box->verticalScrollBar()->maximum() > 0);
    window.resize(window.width(), 400);
    // All the extra height goes to the question: 400 - 298 = 102 more pixels turn its panel from
    // 57 into 159.
    QCOMPARE(box->parentWidget()->height(), 57 + 400 - 298);
    // The last panel keeps its height of 34 and moves down by the same 102. QRect::bottom() is the
    // last row inside the rectangle, hence the -1: 257 + 34 - 1 = 290 as designed, 392 here.
    QCOMPARE(child<QWidget>(&window, "Panel6")->geometry().bottom(), 257 + 34 - 1 + 400 - 298);
    window.close();
}

// The flag says whether all of each option must be visible. At 560x310 there is hardly more room
// than designed, so the long options may scroll, though no line may be cut in half.
void tst_UnidadJugar::textsFitWhenTheWindowGrows_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("optionsWhole");
    QTest::newRow("1920x1080") << QSize(1920, 1080) << true;
    QTest::newRow("1280x1024") << QSize(1280, 1024) << true;
    QTest::newRow("3840x2160") << QSize(3840, 2160) << true;
    QTest::newRow("1366x768") << QSize(1366, 768) << true;
    QTest::newRow("tall and narrow") << QSize(600, 900) << true;
    QTest::newRow("barely larger") << QSize(560, 310) << false;
}

// A full screen with a long name, a long question and options of one, two and three lines: the
// message wraps inside its panel, and every box shows whole lines only.
void tst_UnidadJugar::textsFitWhenTheWindowGrows()
{
    QFETCH(QSize, size);
    QFETCH(bool, optionsWhole);
    TestDatabase db;
    const QString player = QStringLiteral("Maximiliano Bartolomé de la Santísima Trinidad");
    db.addPlayer(player, true, 0);
    db.addQuestion(QStringLiteral("¿Qué científico español recibió el Premio Nobel de Fisiología "
                                  "o Medicina en 1906 por sus estudios sobre la estructura del "
                                  "sistema nervioso?"),
        QStringLiteral("Santiago Ramón y Cajal"),
        QStringLiteral("Severo Ochoa, bioquímico asturiano, Premio Nobel de Fisiología o "
                       "Medicina en 1959 junto a Arthur Kornberg por la síntesis del ARN"),
        QStringLiteral("Santiago Ramón y Cajal"),
        QStringLiteral("Gregorio Marañón, médico, historiador y escritor madrileño, autor de "
                       "ensayos sobre el Conde-Duque de Olivares, Enrique IV de Castilla, "
                       "Tiberio y Antonio Pérez, miembro de cinco de las Reales Academias"),
        QStringLiteral("CIE"), QStringLiteral("Grupo 1"));
    store::ConexionBD connection(db.settings());
    connection.open();
    TFormJugar window(connection, QStringLiteral("Grupo 1"));
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.resize(size);
    // The window system may apply a resize later, and the measurements below need the final
    // layout.
    QTRY_COMPARE(window.size(), size);

    auto *message = child<QLabel>(&window, "LMensaje");
    QCOMPARE(message->text(), player + QStringLiteral(", Responde a la pregunta:"));
    // Measures the text wrapped at the label's real width. The height limit, 1 << 20 pixels, is
    // far beyond any screen, so the result is the height the text needs and not the height
    // available.
    const QRect needed = QFontMetrics(message->font())
                             .boundingRect(QRect(0, 0, message->width(), 1 << 20), Qt::TextWordWrap,
                                 message->text());
    QVERIFY2(needed.width() <= message->width() && needed.height() <= message->height(),
        qPrintable(QStringLiteral("%1x%2 in %3x%4")
                       .arg(needed.width())
                       .arg(needed.height())
                       .arg(message->width())
                       .arg(message->height())));
    const QRect panel2 = child<QWidget>(&window, "Panel2")->geometry();
    // The label's geometry is relative to Panel2, so it is compared with the panel's height; the
    // panels themselves are compared with each other in their parent's coordinates.
    QVERIFY(message->geometry().bottom() < panel2.height());
    QVERIFY(panel2.bottom() < child<QWidget>(&window, "Panel3")->y());

    // Goes down the stack from the question to the last option, checking that each panel starts
    // below the last row of the one before it.
    QRect previous = child<QWidget>(&window, "Panel3")->geometry();
    for (const char *name : { "Panel4", "Panel5", "Panel6" }) {
        const QRect panel = child<QWidget>(&window, name)->geometry();
        QVERIFY2(previous.bottom() < panel.top(), name);
        previous = panel;
    }
    QVERIFY(previous.bottom() < window.height());
    for (const char *name : { "TxtPregunta", "MA", "MB", "MC" }) {
        auto *edit = child<QPlainTextEdit>(&window, name);
        QVERIFY2(cutLines(edit).isEmpty(),
            qPrintable(QStringLiteral("%1: ").arg(QLatin1String(name))
                + cutLines(edit).join(QLatin1Char(' '))));
    }
    if (optionsWhole) {
        for (const char *name : { "MA", "MB", "MC" })
            QVERIFY2(shownWhole(child<QPlainTextEdit>(&window, name)), name);
    }
    if (size == QSize(1920, 1080))
        testsupport::grabToPng(&window, QStringLiteral("game-full-screen-long-texts"));
    window.close();
}

// With one screen F8 opens the room's window as an ordinary one, for the host to take to a
// projector; it shows what the game shows.
void tst_UnidadJugar::roomWindowOnTheOnlyScreen()
{
    // A precondition: the ordinary, movable window is expected only when there is no second
    // screen.
    QCOMPARE(QGuiApplication::screens().size(), 1);
    Fixture f;
    TFormJugar *window = f.play();
    QApplication::setActiveWindow(window);
    QVERIFY(QTest::qWaitForWindowActive(window));
    QTest::keyClick(window, Qt::Key_F8);
    TFormJugar *room = window->publico();
    QVERIFY(room);
    QVERIFY(QTest::qWaitForWindowExposed(room));
    QVERIFY(!room->isFullScreen());
    QCOMPARE(room->size(), QSize(538, 298));
    QCOMPARE(room->screen(), window->screen());
    QCOMPARE(room->windowTitle(), QStringLiteral("Pantalla para el público"));
    clickOption(window, QLatin1Char('B'));
    // The wrong answer changes all three labels, the verdict from empty to a text, so equality
    // here shows that the room's window follows the game and did not just copy it on opening.
    for (const char *name : { "LJugador", "LMensaje", "LVeredicto" })
        QCOMPARE(label(room, name), label(window, name));
    QCOMPARE(box(room, "TxtPregunta"), box(window, "TxtPregunta"));
    room->close();
    // Closing the room's window must also clear the game window's pointer to it; this may happen
    // on a later pass of the event loop, so it is polled.
    QTRY_VERIFY(!window->publico());
}

// Positions are relative to each control's parent. The labels count from their panel, as LMensaje
// at (5, 5) does, while OA, OB and OC count from the window, level with Panel4, Panel5 and Panel6.
void tst_UnidadJugar::controlsStandWhereDesigned_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QPoint>("place");
    QTest::newRow("Panel1") << "Panel1" << QPoint(0, 1);
    QTest::newRow("LJugador") << "LJugador" << QPoint(109, 6);
    QTest::newRow("LPuntuacion") << "LPuntuacion" << QPoint(109, 34);
    QTest::newRow("LAcertadas") << "LAcertadas" << QPoint(109, 58);
    QTest::newRow("Panel2") << "Panel2" << QPoint(0, 84);
    QTest::newRow("LMensaje") << "LMensaje" << QPoint(5, 5);
    QTest::newRow("Panel3") << "Panel3" << QPoint(0, 119);
    QTest::newRow("Panel4") << "Panel4" << QPoint(44, 180);
    QTest::newRow("Panel5") << "Panel5" << QPoint(44, 218);
    QTest::newRow("Panel6") << "Panel6" << QPoint(44, 257);
    QTest::newRow("OA") << "OA" << QPoint(5, 189);
    QTest::newRow("OB") << "OB" << QPoint(7, 225);
    QTest::newRow("OC") << "OC" << QPoint(5, 264);
}

void tst_UnidadJugar::controlsStandWhereDesigned()
{
    QFETCH(QString, name);
    QFETCH(QPoint, place);
    Fixture f;
    TFormJugar *window = f.play();
    QCOMPARE(window->size(), QSize(538, 298));
    QWidget *control = child<QWidget>(window, name.toLatin1().constData());
    QCOMPARE(control->pos(), place);
}

// Saves a picture after a wrong answer, so that it includes a verdict and a passed turn; the label
// check makes sure the picture is taken in that state.
void tst_UnidadJugar::screenshot()
{
    Fixture f;
    TFormJugar *window = f.play();
    clickOption(window, QLatin1Char('B'));
    QCOMPARE(label(window, "LVeredicto"), QStringLiteral("Respuesta incorrecta."));
    testsupport::grabToPng(window, QStringLiteral("game"));
}

// Supplies main() with a QApplication and runs the slots. The .moc include after it is needed
// because the Q_OBJECT class is declared in this .cpp and not in a header.
QTEST_MAIN(tst_UnidadJugar)
#include "tst_UnidadJugar.moc"
