// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// The host's commands in the game window, by keys, clicks and its context menu, on both
// engines: passing a question, taking answers back to the start with the stored scores checked
// after each step, the standings, a shuffled game, and the window grown for a room.
#include "GameWindow.h"
#include "game/UnidadJugar.h"
#include "store/connection/ConexionBD.h"
#include "support/Gui.h"
#include "support/TestDatabase.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

using namespace gametest;
using testsupport::TestDatabase;

namespace {

// Everything the window shows, in one text per control, to compare one moment with another.
QStringList shown(QWidget *window)
{
    // The marks on the option buttons are not part of this list, so a test that cares about them
    // has to ask anyMarked as well.
    QStringList texts;
    for (const char *name : { "LJugador", "LPuntuacion", "LAcertadas", "LMensaje", "LVeredicto" })
        texts << label(window, name);
    for (const char *name : { "TxtPregunta", "MA", "MB", "MC" })
        texts << box(window, name);
    return texts;
}

// The table is a child of the window even while hidden, so tests ask isVisible whether the
// standings are up. If the control is missing, child ends the run with qFatal.
QTableWidget *standings(QWidget *window) { return child<QTableWidget>(window, "Clasificacion"); }

// Gives one text per row with the cells joined by spaces, such as "1. P2 10 10", so a whole table
// compares in one step. Each cell needs an item, because a cell never set gives a null pointer,
// which is used here without a check.
QStringList standingRows(QWidget *window)
{
    QStringList rows;
    QTableWidget *table = standings(window);
    for (int row = 0; row < table->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < table->columnCount(); ++column)
            cells << table->item(row, column)->text();
        rows << cells.join(QLatin1Char(' '));
    }
    return rows;
}

// A right-click's context-menu request on widget; the menu that opens (it blocks until closed)
// has entry chosen with the mouse, or is closed when entry is empty or off. Returns the menu's
// entries as shown, "(off)" after those that cannot be chosen.
QStringList contextMenu(QWidget *widget, const QString &entry, QPoint at = QPoint(10, 10))
{
    QStringList entries;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible())
            return;
        poll.stop();
        QAction *chosen = nullptr;
        for (QAction *action : menu->actions()) {
            if (action->isSeparator() || !action->isVisible())
                continue; // what the menu shows
            entries << action->text()
                    + (action->isEnabled() ? QString() : QStringLiteral(" (off)"));
            if (action->text() == entry && action->isEnabled())
                chosen = action;
        }
        if (chosen)
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(chosen).center());
        else
            menu->close();
    });
    poll.start();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &event);
    return entries;
}

// Qt fires window shortcuts only in the active window, and QApplication::focusWidget is null
// without one, so tests call this before sending keys. A failure only warns here; the checks that
// follow then show it.
void activate(QWidget *window)
{
    QApplication::setActiveWindow(window);
    if (!QTest::qWaitForWindowActive(window))
        qWarning("the game window did not become active");
}

// Players and questions as the starter catalogue has them.
struct Room {
    // Declared before connection, whose initializer reads db.settings(). Members are destroyed in
    // reverse, so the connection goes before the database.
    TestDatabase db;
    store::ConexionBD connection { db.settings() };
    Room()
    {
        // These scores add up to 240, a figure the shuffled game counts on when it checks the
        // final sum.
        db.addPlayer(QStringLiteral("Ana"), true, 120);
        db.addPlayer(QStringLiteral("Luis"), true, 80);
        db.addPlayer(QStringLiteral("Marta"), true, 40);
        // Each row holds the question, the right answer and then the three options. The right
        // answer must repeat one of the options letter for letter, because answer() finds it by
        // comparing texts.
        const char *rows[][5] = {
            { "¿Cuál es la montaña más alta del mundo sobre el nivel del mar?", "El Everest",
                "El K2", "El Everest", "El Aconcagua" },
            { "¿Cuál es la capital de Perú?", "Lima", "Arequipa", "Lima", "Trujillo" },
            { "¿Cuál es el país más extenso del mundo?", "Rusia", "Rusia", "Canadá", "China" },
            { "¿Cuál es el desierto cálido más grande del mundo?", "El Sahara", "El Sahara",
                "El desierto de Gobi", "El desierto de Atacama" },
            { "¿A orillas de qué gran estuario se encuentra la ciudad de Buenos Aires?",
                "El Río de la Plata", "El Río de la Plata", "El río Amazonas", "El río Orinoco" },
            { "¿Cuál es la montaña más alta de América?", "El Aconcagua", "El Chimborazo",
                "El Denali", "El Aconcagua" },
        };
        for (const auto &row : rows)
            db.addQuestion(QString::fromUtf8(row[0]), QString::fromUtf8(row[1]),
                QString::fromUtf8(row[2]), QString::fromUtf8(row[3]), QString::fromUtf8(row[4]),
                QStringLiteral("GEO"), QStringLiteral("Grupo 7"));
        connection.open();
    }
    // The destructor body runs before the members are destroyed, so the windows are deleted while
    // the connection they were built on still exists.
    ~Room() { qDeleteAll(testsupport::topLevelWindows<TFormJugar>()); }
    TFormJugar *play(std::optional<quint64> seed = {})
    {
        auto *window = new TFormJugar(connection, QStringLiteral("Grupo 7"));
        // Set before the window is shown, so that the first question on display already belongs to
        // the drawn order. Without a seed, barajar is not called at all.
        if (seed)
            window->barajar(true, seed);
        window->show();
        if (!QTest::qWaitForWindowExposed(window))
            qWarning("the game window was not exposed");
        return window;
    }
    // The question's text serves as the key, so texts must be unique in the table. An unknown
    // question gives an empty string.
    [[nodiscard]] QString valid(const QString &question) const
    {
        return db
            .scalar(QStringLiteral("select RespuestaValida from pregunta where Pregunta = ?"),
                { question })
            .toString();
    }
    // Clicks the option whose text is the right answer (right) or another one.
    void answer(QWidget *window, bool right) const
    {
        const QString validText = valid(box(window, "TxtPregunta"));
        const QStringList options { box(window, "MA"), box(window, "MB"), box(window, "MC") };
        // With options El K2, El Everest, El Aconcagua, place is 1: the right choice is 'A' + 1 =
        // B, the wrong one (1 + 1) % 3 = 2, so C. From place 2 the wrong choice wraps round to A.
        // If no box held the valid text, place would be -1 and a right answer would look for a
        // button named "O@", which ends the run in child().
        const int place = static_cast<int>(options.indexOf(validText));
        const int chosen = right ? place : (place + 1) % 3;
        clickOption(window, QChar(u'A' + chosen));
    }
};

} // namespace

// Each slot builds its own Fixture or Room, so no test relies on what another left in the
// database, and they can be run singly or in a different order.
class tst_JuegoAnfitrion : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void passThenUndo();
    void answersUndoneBackToTheStart();
    void undoOfAScoreNeedsTheAnswersTable();
    void contextMenusOfferTheCommands();
    void standingsWithTies();
    void shuffledGameAsksEveryQuestionOnce();
    void windowGrowsInProportion();
    void nextQuestionShowsFromItsStart();
    void passedLongAnswerIsShownWhole();
    void fullScreen();
};

void tst_JuegoAnfitrion::passThenUndo()
{
    Fixture f;
    TFormJugar *window = f.play();
    activate(window);
    const QStringList start = shown(window);
    auto none = testsupport::noModalExpected();
    QTest::keyClick(window, Qt::Key_F6);
    QCOMPARE(label(window, "LVeredicto"), QStringLiteral("La respuesta era: uno"));
    QCOMPARE(label(window, "LJugador"), QStringLiteral("P2"));
    QCOMPARE(label(window, "LMensaje"), QStringLiteral("P2, Responde a la pregunta:"));
    QCOMPARE(box(window, "TxtPregunta"), QStringLiteral("Q2: ¿cuánto es seis?"));
    QCOMPARE(f.scores(), (QList<QVariantList> { { 100 }, { 5 }, { -1 }, { 0 } }));
    // Ctrl+Z from within a box returns to the passed question.
    auto *question = child<QPlainTextEdit>(window, "TxtPregunta");
    QTest::mouseClick(question->viewport(), Qt::LeftButton, {}, QPoint(4, 8));
    QTest::keyClick(question, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(shown(window), start);
    QVERIFY(!anyMarked(window));
    // Passing the last question ends the group; after that F6 does nothing.
    QTest::keyClick(window, Qt::Key_F6);
    QTest::keyClick(window, Qt::Key_F6);
    QVERIFY(standings(window)->isVisible());
    QTest::keyClick(window, Qt::Key_Escape); // takes the standings away, and nothing else
    QVERIFY(!standings(window)->isVisible());
    const QStringList done = shown(window);
    QCOMPARE(label(window, "LVeredicto"), QStringLiteral("La respuesta era: seis"));
    QTest::keyClick(window, Qt::Key_F6);
    QCOMPARE(shown(window), done);
    QVERIFY(none->seen().isEmpty());
    QCOMPARE(f.scores(), (QList<QVariantList> { { 100 }, { 5 }, { -1 }, { 0 } }));
}

// Keeps the display and the scores from before each answer and then walks back through them in
// reverse. The answers are P1 wrong on Q1, P2 right on Q1 and P2 wrong on Q2; a right answer
// leaves the turn with the same player, which is why P3 is next.
void tst_JuegoAnfitrion::answersUndoneBackToTheStart()
{
    Fixture f;
    TFormJugar *window = f.play();
    activate(window);
    QList<QStringList> displays;
    QList<QList<QVariantList>> stored;
    for (const char letter : { 'B', 'A', 'A' }) {
        // Recorded before the click, so the last entry in each list is the state that the next
        // undo must bring back.
        displays << shown(window);
        stored << f.scores();
        clickOption(window, QLatin1Char(letter));
    }
    QCOMPARE(label(window, "LJugador"), QStringLiteral("P3"));
    QCOMPARE(f.scores(), (QList<QVariantList> { { 100 }, { 5 }, { 10 }, { 0 } }));
    // Back one by one, by key, by the window's menu, by key: display and database each time.
    auto none = testsupport::noModalExpected();
    QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(shown(window), displays.takeLast());
    // The answer taken back was P2's wrong one, so the 10 points earned before it must still be
    // there.
    QCOMPARE(f.scores(), stored.takeLast());
    contextMenu(child<QWidget>(window, "Panel1"), QStringLiteral("Deshacer la última respuesta"));
    QCOMPARE(shown(window), displays.takeLast());
    // The 10 of P2 taken back; the empty score it had counts as 0.
    stored.takeLast();
    QCOMPARE(f.scores(), (QList<QVariantList> { { 100 }, { 5 }, { 0 }, { 0 } }));
    QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(shown(window), displays.takeLast());
    // P1's wrong answer never changed a score, so this undo leaves the database as it was, with P2
    // at 0 and not empty again.
    QCOMPARE(f.scores(), (QList<QVariantList> { { 100 }, { 5 }, { 0 }, { 0 } }));
    QCOMPARE(label(window, "LJugador"), QStringLiteral("P1"));
    QCOMPARE(label(window, "LVeredicto"), QString());
    // At the start there is nothing more to take back.
    QVERIFY(!window->findChild<QAction *>(QStringLiteral("ActDeshacer"))->isEnabled());
    // The action is off, so the key must change nothing: P1 keeps the turn and, as checked next,
    // no message box appears.
    QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(label(window, "LJugador"), QStringLiteral("P1"));
    QVERIFY(none->seen().isEmpty());
    // And the game plays on from there.
    clickOption(window, QLatin1Char('A'));
    QCOMPARE(label(window, "LPuntuacion"), QStringLiteral("110"));
    QCOMPARE(f.scores(), (QList<QVariantList> { { 110 }, { 5 }, { 0 }, { 0 } }));
}

void tst_JuegoAnfitrion::undoOfAScoreNeedsTheAnswersTable()
{
    Fixture f;
    // Dropped before the window is made, so the game runs without the table from its first
    // question.
    f.db.dropTable(QStringLiteral("jugada"));
    // A server says once that a lost reply cannot be told without that table.
    auto notice = testsupport::backend() == testsupport::Backend::Odbc
        ? testsupport::answerBox(QMessageBox::Ok)
        : testsupport::noModalExpected();
    // The watcher above is set up first, so that a box raised while play() is still running finds
    // its answer waiting.
    TFormJugar *window = f.play();
    QVERIFY(notice->wait());
    activate(window);
    auto *undo = window->findChild<QAction *>(QStringLiteral("ActDeshacer"));
    clickOption(window, QLatin1Char('B')); // wrong: nothing stored, so it can be taken back
    QVERIFY(undo->isEnabled());
    QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(label(window, "LJugador"), QStringLiteral("P1"));
    clickOption(window, QLatin1Char('A')); // right: stored with no key to take it back by
    QVERIFY(!undo->isEnabled());
    // The undo key is pressed although the action is off. Display and stored 110 must both stay,
    // since a right answer cannot be taken back here.
    const QStringList after = shown(window);
    QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(shown(window), after);
    QCOMPARE(f.scores().first(), QVariantList { 110 });
    // Entry 1 is the undo command, after the pass command, in the order that
    // contextMenusOfferTheCommands checks. The empty entry name makes the helper close the menu
    // without choosing.
    QCOMPARE(contextMenu(child<QWidget>(window, "Panel2"), QString()).at(1),
        QStringLiteral("Deshacer la última respuesta (off)"));
}

void tst_JuegoAnfitrion::contextMenusOfferTheCommands()
{
    Fixture f;
    TFormJugar *window = f.play();
    activate(window);
    QCOMPARE(contextMenu(child<QWidget>(window, "Panel1"), QString()),
        (QStringList { "Pasar: mostrar la respuesta", "Deshacer la última respuesta (off)",
            "Clasificación", "Pantalla completa", "Ver aquí la respuesta correcta",
            "Pantalla para el público" }));
    // Chosen from the question box's own menu, which keeps its copy command.
    auto *question = child<QPlainTextEdit>(window, "TxtPregunta");
    const QStringList entries
        = contextMenu(question->viewport(), QStringLiteral("Pasar: mostrar la respuesta"));
    QVERIFY2(entries.contains(QStringLiteral("Pasar: mostrar la respuesta")),
        qPrintable(entries.join(QLatin1Char('|'))));
    QCOMPARE(label(window, "LVeredicto"), QStringLiteral("La respuesta era: uno"));
    QCOMPARE(box(window, "TxtPregunta"), QStringLiteral("Q2: ¿cuánto es seis?"));
    for (const QString &entry : entries)
        QVERIFY2(
            !entry.contains(QStringLiteral("Pegar")) && !entry.contains(QStringLiteral("Paste")),
            qPrintable(entry));
    contextMenu(child<QWidget>(window, "Panel3"), QStringLiteral("Clasificación"));
    QVERIFY(standings(window)->isVisible());
    QCOMPARE(standings(window)->accessibleName(), QStringLiteral("Clasificación"));
}

void tst_JuegoAnfitrion::standingsWithTies()
{
    Fixture f;
    TFormJugar *window = f.play();
    activate(window);
    // P2 and P3 each answer one right; P1 none, with more stored from earlier games.
    for (const char letter : { 'B', 'A', 'A', 'C' })
        clickOption(window, QLatin1Char(letter));
    // The last question answered: the standings show by themselves, over empty boxes.
    QTableWidget *table = standings(window);
    QVERIFY(table->isVisible());
    // Cells are place and name, points in this game, and stored score. P2 and P3 share place 1, so
    // the next place is 3. P1 comes last despite its 100, because this game's points count first.
    const QStringList expected { "1. P2 10 10", "1. P3 10 10", "3. P1 0 100" };
    QCOMPARE(standingRows(window), expected);
    QCOMPARE(table->horizontalHeaderItem(2)->text(), QStringLiteral("En esta partida"));
    for (const char *name : { "TxtPregunta", "MA", "MB", "MC" })
        QCOMPARE(box(window, name), QString());
    QCOMPARE(QApplication::focusWidget(), table);

    // The arrows read it row by row; the next other key takes it away, and does nothing else.
    QTest::keyClick(table, Qt::Key_Down);
    QVERIFY(table->isVisible());
    // Records what lies under the table, so that the space key can be shown to close the standings
    // without acting on the game.
    const QStringList under = shown(window);
    QTest::keyClick(table, Qt::Key_Space);
    QVERIFY(!table->isVisible());
    QCOMPARE(shown(window), under);
    // F7 shows them again until the next click, which answers nothing.
    QTest::keyClick(window, Qt::Key_F7);
    QVERIFY(table->isVisible());
    // The click lands on the table's viewport, which covers the boxes, and must close the table
    // without reaching what is below.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
    QVERIFY(!table->isVisible());
    clickOption(window, QLatin1Char('A'));
    QCOMPARE(f.scores(), (QList<QVariantList> { { 100 }, { 5 }, { 10 }, { 10 } }));
    // Mid-game, F7 over the question; F7 again takes it away.
    QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(label(window, "LJugador"), QStringLiteral("P3"));
    QTest::keyClick(window, Qt::Key_F7);
    // The undo took back P3's 10, so P1 and P3 both have 0 in this game, yet they get places 2 and
    // 3 because their stored scores differ. A place is shared only when both figures are equal, as
    // with P2 and P3 above.
    QCOMPARE(standingRows(window), (QStringList { "1. P2 10 10", "2. P1 0 100", "3. P3 0 0" }));
    QTest::keyClick(window, Qt::Key_F7);
    QVERIFY(!table->isVisible());
    QCOMPARE(label(window, "LJugador"), QStringLiteral("P3"));
}

void tst_JuegoAnfitrion::shuffledGameAsksEveryQuestionOnce()
{
    Room room;
    const quint64 seed = 7;
    TFormJugar *window = room.play(seed);
    activate(window);
    QVERIFY(window->partida()->barajada());
    QCOMPARE(window->partida()->semilla(), seed);
    // The order the same seed draws for the game logic alone.
    TPartida drawn(room.connection);
    // The seed is set before Empezar, so the questions are drawn shuffled from the start, as in
    // the window.
    drawn.barajar(true, seed);
    drawn.Empezar(QStringLiteral("Grupo 7"));
    QStringList order;
    while (drawn.quedanPreguntas()) {
        // The options are joined in the order A, B, C, so the comparison with the window covers
        // their places as well as the order of the questions.
        order << drawn.vista().TxtPregunta + QLatin1Char('|') + drawn.vista().MA + QLatin1Char('|')
                + drawn.vista().MB + QLatin1Char('|') + drawn.vista().MC;
        // Passing goes through the questions without storing points, so this rehearsal does not
        // disturb the sum checked at the end.
        drawn.Pasar();
    }
    drawn.Terminar();

    QStringList asked;
    QStringList questions;
    bool optionsMoved = false;
    int n = 0;
    // The boxes are empty once the last question is answered, and that ends the loop.
    while (!box(window, "TxtPregunta").isEmpty()) {
        const QString question = box(window, "TxtPregunta");
        asked << question + QLatin1Char('|') + box(window, "MA") + QLatin1Char('|')
                + box(window, "MB") + QLatin1Char('|') + box(window, "MC");
        questions << question;
        // Counts rows whose first two stored options stand where A and B show them; zero means the
        // options were moved. Two suffice, as the third place follows from them. Peru's options
        // are stored as Arequipa, Lima, Trujillo, so showing Lima under A gives 0. Once true, the
        // flag spares further queries.
        optionsMoved = optionsMoved
            || room.db
                    .scalar(QStringLiteral("select count(*) from pregunta where Pregunta = ? "
                                           "and Respuesta1 = ? and Respuesta2 = ?"),
                        { question, box(window, "MA"), box(window, "MB") })
                    .toInt()
                == 0;
        if (++n == 3)
            testsupport::grabToPng(window, QStringLiteral("game-shuffled"));
        // Ana misses first, Luis then gets it right: judged by the text, wherever it stands.
        if (label(window, "LJugador") == QLatin1String("Ana")) {
            room.answer(window, false);
            QCOMPARE(label(window, "LVeredicto"), QStringLiteral("Respuesta incorrecta."));
        }
        room.answer(window, true);
        QCOMPARE(label(window, "LVeredicto"), QStringLiteral("Respuesta correcta."));
    }
    QCOMPARE(asked, order);
    QCOMPARE(asked.size(), 6);
    questions.removeDuplicates();
    // Six distinct texts out of six asked: none was repeated, so none of the six was left out.
    QCOMPARE(questions.size(), 6);
    QVERIFY(optionsMoved);
    QVERIFY(standings(window)->isVisible());
    testsupport::grabToPng(window, QStringLiteral("game-standings"));
    // The starting scores plus 10 points for each of the six questions, each answered right once.
    QCOMPARE(room.db.scalar(QStringLiteral("select sum(Puntuacion) from jugador")).toInt(),
        120 + 80 + 40 + 60);
}

void tst_JuegoAnfitrion::windowGrowsInProportion()
{
    Room room;
    // A long question and a long option: they wrap and scroll, at any size.
    room.db.exec(QStringLiteral("delete from pregunta"));
    room.db.addQuestion(QStringLiteral("¿Qué científico español recibió el Premio Nobel de "
                                       "Fisiología o Medicina en 1906 por sus estudios sobre la "
                                       "estructura del sistema nervioso y de las neuronas, y es "
                                       "considerado el padre de la neurociencia moderna?"),
        QStringLiteral("Santiago Ramón y Cajal"),
        QStringLiteral("Severo Ochoa, bioquímico asturiano, Premio Nobel de Fisiología o "
                       "Medicina en 1959 junto a Arthur Kornberg"),
        QStringLiteral("Santiago Ramón y Cajal"), QStringLiteral("Gregorio Marañón"),
        QStringLiteral("CIE"), QStringLiteral("Grupo 7"));
    TFormJugar *window = room.play();
    activate(window);
    QCOMPARE(window->size(), QSize(538, 298));
    QCOMPARE(window->escala(), 1.0);
    const auto panel = [&](const char *name) { return child<QWidget>(window, name)->geometry(); };
    QCOMPARE(panel("Panel4"), QRect(44, 180, 490, 34));
    auto *question = child<QPlainTextEdit>(window, "TxtPregunta");
    auto *a = child<QPlainTextEdit>(window, "MA");
    QVERIFY(question->verticalScrollBar()->maximum() > 0); // it scrolls
    QVERIFY(a->verticalScrollBar()->maximum() > 0);

    window->resize(2 * 538, 2 * 298);
    QTRY_COMPARE(window->escala(), 2.0);
    QCOMPARE(child<QLabel>(window, "LJugador")->font().pixelSize(), 38);
    QCOMPARE(child<QLabel>(window, "LMensaje")->font().pixelSize(), 38);
    QCOMPARE(question->font().pixelSize(), 32);
    QCOMPARE(a->font().pixelSize(), 30);
    QCOMPARE(option(window, QLatin1Char('B'))->font().pixelSize(), 38);
    QCOMPARE(panel("Panel1"), QRect(0, 2, 1070, 162));
    // The question and option A both need more than their designed room: they share it, the
    // panels stay in their order within the designed frame, and no line is cut.
    QCOMPARE(panel("Panel3").top(), 238);
    QCOMPARE(panel("Panel6").bottom(), 2 * (257 + 34) - 1);
    QVERIFY(panel("Panel3").bottom() < panel("Panel4").top());
    QVERIFY(panel("Panel4").bottom() < panel("Panel5").top());
    QVERIFY(panel("Panel5").bottom() < panel("Panel6").top());
    for (const char *name : { "TxtPregunta", "MA", "MB", "MC" }) {
        auto *edit = child<QPlainTextEdit>(window, name);
        QVERIFY2(cutLines(edit).isEmpty(), qPrintable(cutLines(edit).join(QLatin1Char(' '))));
    }
    for (const char *letter : { "A", "B", "C" }) {
        const QRect mark
            = child<QWidget>(window, (QByteArray("O") + letter).constData())->geometry();
        const QRect box = panel((QByteArray("Panel") + char('4' + (letter[0] - 'A'))).constData());
        QVERIFY2(mark.top() >= box.top() && mark.top() < box.bottom(), letter);
    }
    // Nothing is cut: every label shows its whole text, the boxes wrap.
    for (const char *name : { "LabelJugador", "LJugador", "LabelPuntuacion", "LPuntuacion",
             "LabelAcertadas", "LAcertadas", "LMensaje" }) {
        auto *l = child<QLabel>(window, name);
        QVERIFY2(
            l->sizeHint().width() <= l->width() && l->sizeHint().height() <= l->height() + 2, name);
    }
    auto *radio = option(window, QLatin1Char('A'));
    QVERIFY(radio->sizeHint().width() <= radio->width());
    for (QPlainTextEdit *edit : { question, a }) {
        QVERIFY(!edit->horizontalScrollBar()->isVisible());
        QCOMPARE(edit->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    }
    // Twice the size holds the long option whole; the question, longer still, scrolls.
    QVERIFY(shownWhole(a));
    QVERIFY(!shownWhole(question));
    testsupport::grabToPng(window, QStringLiteral("game-2x"));

    // Grown in one direction only, the boxes share the room by what their texts need.
    window->resize(538, 400);
    QTRY_COMPARE(window->escala(), 1.0);
    QCOMPARE(question->font().pixelSize(), 16);
    QCOMPARE(panel("Panel3").top(), 119);
    QCOMPARE(panel("Panel6").bottom(), 257 + 34 - 1 + 102);
    QVERIFY(panel("Panel3").height() > 57);
    QVERIFY(panel("Panel4").height() > 34);
    for (QPlainTextEdit *edit : { question, a })
        QVERIFY2(cutLines(edit).isEmpty(), qPrintable(cutLines(edit).join(QLatin1Char(' '))));
    window->resize(538, 298);
    QCOMPARE(panel("Panel4"), QRect(44, 180, 490, 34));
    QCOMPARE(child<QLabel>(window, "LJugador")->font().pixelSize(), 19);
}

void tst_JuegoAnfitrion::nextQuestionShowsFromItsStart()
{
    Room room;
    room.db.exec(QStringLiteral("delete from pregunta"));
    for (int i = 1; i <= 2; ++i) {
        QString question;
        for (int line = 1; line <= 10; ++line)
            question
                += QStringLiteral("Pregunta %1, línea %2 de una pregunta larga. ").arg(i).arg(line);
        room.db.addQuestion(question, QStringLiteral("Sí"), QStringLiteral("Sí"),
            QStringLiteral("No"), QStringLiteral("Quizá"), QStringLiteral("T"),
            QStringLiteral("Grupo 7"));
    }
    TFormJugar *window = room.play();
    activate(window);
    auto *question = child<QPlainTextEdit>(window, "TxtPregunta");
    QScrollBar *bar = question->verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    bar->setValue(bar->maximum()); // the room has read the first question to its end
    clickOption(window, QLatin1Char('A'));
    QVERIFY(box(window, "TxtPregunta").startsWith(QStringLiteral("Pregunta 2, línea 1")));
    QCOMPARE(bar->value(), 0);
}

void tst_JuegoAnfitrion::passedLongAnswerIsShownWhole()
{
    Room room;
    room.db.exec(QStringLiteral("delete from pregunta"));
    const QString ceviche = QStringLiteral("Pescado o marisco crudo marinado en cítricos");
    room.db.addQuestion(QStringLiteral("¿Qué es el ceviche?"), ceviche,
        QStringLiteral("Una sopa fría de tomate y hortalizas"), ceviche,
        QStringLiteral("Un guiso de legumbres"), QStringLiteral("GAS"), QStringLiteral("Grupo 7"));
    // A second question keeps the pass from ending the group, and its short verdict is needed for
    // the last part of the test.
    room.db.addQuestion(QStringLiteral("¿Cuál es la capital de Perú?"), QStringLiteral("Lima"),
        QStringLiteral("Arequipa"), QStringLiteral("Lima"), QStringLiteral("Trujillo"),
        QStringLiteral("GEO"), QStringLiteral("Grupo 7"));
    TFormJugar *window = room.play();
    activate(window);
    QTest::keyClick(window, Qt::Key_F6);
    auto *verdict = child<QLabel>(window, "LVeredicto");
    QCOMPARE(verdict->text(), QStringLiteral("La respuesta era: ") + ceviche);
    // The whole answer is there to read, clear of the score and the count beside it.
    QVERIFY(verdict->sizeHint().width() <= verdict->width());
    QVERIFY(verdict->geometry().right() < child<QWidget>(window, "Panel1")->width());
    for (const char *name : { "LPuntuacion", "LAcertadas" }) {
        auto *number = child<QLabel>(window, name);
        // Measured by the width of the number's text and not of its label, so the verdict may
        // extend over the label's unused part but not over the digits.
        QVERIFY2(number->x() + number->sizeHint().width() < verdict->x(), name);
    }
    testsupport::grabToPng(window, QStringLiteral("game-passed"));
    // A short verdict goes back to its place.
    room.answer(window, true);
    QCOMPARE(verdict->text(), QStringLiteral("Respuesta correcta."));
    QCOMPARE(verdict->width(), 278);
    // QRect's right() is left + width - 1, so the edge at base size is 250 + 278 - 1 = 527. The
    // last two terms add any growth of the window beyond 538, as the verdict keeps to the right
    // side.
    QCOMPARE(verdict->geometry().right(), 250 + 278 - 1 + window->width() - 538);
}

void tst_JuegoAnfitrion::fullScreen()
{
    Room room;
    // A fixed seed gives the same question and options on each run, so the picture saved at the
    // end can be compared.
    TFormJugar *window = room.play(20261218);
    activate(window);
    room.answer(window, false);
    room.answer(window, true);
    QTest::keyClick(window, Qt::Key_F11);
    // The window system changes the window's state in its own time, so these checks retry until it
    // has happened.
    QTRY_VERIFY(window->isFullScreen());
    QTRY_VERIFY(window->escala() > 1.0);
    QVERIFY(window->findChild<QAction *>(QStringLiteral("ActPantallaCompleta"))->isChecked());
    QTest::keyClick(window, Qt::Key_F11);
    QTRY_VERIFY(!window->isFullScreen());
    QTRY_COMPARE(window->size(), QSize(538, 298));
    QCOMPARE(window->escala(), 1.0);

    // A projector's screen: 1920 x 1080.
    window->resize(1920, 1080);
    // 1920 / 538 is about 3.57 and 1080 / 298 about 3.62; the smaller one counts, so the scale
    // should pass 3.5. The font is then 19 * 3.57, rounded to 68 pixels.
    QTRY_VERIFY(window->escala() > 3.5);
    QCOMPARE(child<QLabel>(window, "LJugador")->font().pixelSize(),
        static_cast<int>(std::lround(19 * window->escala())));
    testsupport::grabToPng(window, QStringLiteral("game-1920x1080"));
}

// Supplies main() with a QApplication, which the widgets need. The moc file is included after it
// because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(tst_JuegoAnfitrion)
#include "tst_JuegoAnfitrion.moc"
