// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// The room's window of a game on a computer with three screens: it opens full screen on a screen
// that is not the host's, the one chosen last when it is there; it follows a whole game, never
// names the right answer before it is given, takes no input, and closing either window ends
// nothing else.
#include "GameWindow.h"
#include "game/UnidadJugar.h"
#include "support/Gui.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QScreen>
#include <QSettings>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace gametest;

namespace {

// The laptop the host plays on, and two projectors beside it (the platform lists them by name).
const char *const Screens = R"({"screens": [
    {"name": "a-portatil", "x": 0, "y": 0, "width": 1366, "height": 768, "dpi": 96, "dpr": 1},
    {"name": "b-proyector", "x": 1366, "y": 0, "width": 1920, "height": 1080, "dpi": 96, "dpr": 1},
    {"name": "c-pantalla", "x": 3286, "y": 0, "width": 1280, "height": 1024, "dpi": 96, "dpr": 1}
]})";

// Flattens what a window displays into one list in a fixed order: five labels, four text boxes,
// then one entry for each of the options A, B and C. Two windows that look alike give equal lists
// of twelve entries, so a test can compare the host's window with the room's, or a window with its
// own earlier state, in a single check.
QStringList shown(QWidget *window)
{
    QStringList texts;
    for (const char *name : { "LJugador", "LPuntuacion", "LAcertadas", "LMensaje", "LVeredicto" })
        texts << label(window, name);
    for (const char *name : { "TxtPregunta", "MA", "MB", "MC" })
        texts << box(window, name);
    // An option that is not marked still adds an empty entry. Without it, a mark on A in one
    // window and on B in the other would give the same list.
    for (QChar letter : { QLatin1Char('A'), QLatin1Char('B'), QLatin1Char('C') })
        texts << (option(window, letter)->isChecked() ? QStringLiteral("marked") : QString());
    return texts;
}

// Gives the standings as text, one string per row with its cells joined by blanks, such as "1. P2
// 20 20". A hidden table gives an empty list, so comparing two windows also tells whether just one
// of them shows the table.
QStringList standingRows(QWidget *window)
{
    QStringList rows;
    auto *table = child<QTableWidget>(window, "Clasificacion");
    if (table->isHidden())
        return rows;
    for (int row = 0; row < table->rowCount(); ++row) {
        QStringList cells;
        // Each cell must hold an item, for the pointer is used unchecked.
        for (int column = 0; column < table->columnCount(); ++column)
            cells << table->item(row, column)->text();
        rows << cells.join(QLatin1Char(' '));
    }
    return rows;
}

// Activation comes through the event loop, so it is asked for and then waited for. A timeout only
// warns: the checks that follow show what it broke.
void activate(QWidget *window)
{
    QApplication::setActiveWindow(window);
    if (!QTest::qWaitForWindowActive(window))
        qWarning("the game window did not become active");
}

QAction *action(QWidget *window, const char *name) { return child<QAction>(window, name); }

// Presses F8 on the host and returns the room's window, or null when none was opened. F8 switches
// the window on and off, so call this only while there is none. It also waits for the host to be
// active, since opening the room's window must leave the keyboard where it was.
TFormJugar *openRoom(TFormJugar *host)
{
    QTest::keyClick(host, Qt::Key_F8);
    TFormJugar *room = host->publico();
    if (room && !QTest::qWaitForWindowExposed(room))
        qWarning("the room's window was not exposed");
    if (!QTest::qWaitForWindowActive(host))
        qWarning("the host's window did not stay active");
    return room;
}

} // namespace

class tst_Publico final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void opensFullScreenOnAnotherScreen();
    void remembersTheScreenChosen();
    void followsAWholeGame();
    void neverTellsTheRightAnswerBeforeItIsGiven();
    void takesNoInput();
    void closingEitherEndsNothingElse();
    void comesLastInTheMenu();

private:
    // One settings directory for the whole run, deleted with the test object. The user's own
    // settings are not touched.
    QTemporaryDir m_settings;
};

// Both formats are sent to the temporary directory before a test makes a QSettings, or the
// remembered screen would be written among the user's settings. The screen count shows that the
// platform took the list written by main(); the tests find screens by position and name.
void tst_Publico::initTestCase()
{
    QVERIFY(m_settings.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settings.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_settings.path());
    QCOMPARE(QGuiApplication::screens().size(), 3);
}

// Runs before each test, so that a screen or an option remembered by one test does not decide what
// the next one sees.
void tst_Publico::init() { QSettings().clear(); }

// With nothing remembered, the room takes the first screen that is not the host's. The host
// therefore has to start on the first one for the names below to hold.
void tst_Publico::opensFullScreenOnAnotherScreen()
{
    Fixture f;
    TFormJugar *host = f.play();
    QCOMPARE(host->screen()->name(), QStringLiteral("a-portatil"));
    activate(host);
    TFormJugar *room = openRoom(host);
    QVERIFY(room);
    QVERIFY(room->esPublico());
    QVERIFY(!host->esPublico());
    QVERIFY(action(host, "ActPublico")->isChecked());
    QCOMPARE(room->screen()->name(), QStringLiteral("b-proyector"));
    // Window state and geometry change through events after the window is shown, so these two
    // checks are tried again until they hold.
    QTRY_VERIFY(room->isFullScreen());
    QTRY_COMPARE(room->geometry(), room->screen()->geometry());
    // The contents grow with the screen instead of staying small in a corner: at 1920 by 1080 the
    // factor has to pass 3.5.
    QVERIFY(room->escala() > 3.5);
    QCOMPARE(shown(room), shown(host));
    // The host keeps the keyboard: the next key is the host's.
    QVERIFY(QApplication::activeWindow() == host);
    // F6 gives the answer on the host, and the room's label is read straight after, with no wait:
    // it has to change within the same key press.
    QTest::keyClick(host, Qt::Key_F6);
    QCOMPARE(label(room, "LVeredicto"), QStringLiteral("La respuesta era: uno"));
    testsupport::grabToPng(room, QStringLiteral("publico"));
    // F8 again takes it away.
    QTest::keyClick(host, Qt::Key_F8);
    QTRY_VERIFY(!host->publico());
    QVERIFY(!action(host, "ActPublico")->isChecked());
}

// Covers both sides of the remembered screen: it is used while it is free, and passed over when
// the host is on it.
void tst_Publico::remembersTheScreenChosen()
{
    Fixture f;
    TFormJugar *host = f.play();
    activate(host);
    TFormJugar *room = openRoom(host);
    QCOMPARE(room->screen()->name(), QStringLiteral("b-proyector"));
    // The host takes it to the other projector; closed there, it opens there next time.
    QScreen *other = QGuiApplication::screens().at(2);
    room->setScreen(other);
    // The three screens lie side by side, so the third begins at x = 1366 + 1920 = 3286. Taking
    // its geometry puts the window wholly there.
    room->setGeometry(other->geometry());
    QTRY_COMPARE(room->screen(), other);
    room->close();
    // The room's window has to be gone before openRoom() runs again, or F8 would take it as the
    // one to close.
    QTRY_VERIFY(!host->publico());
    // The screen is stored as its index, name and top left corner, with bars between: the third
    // screen has index 2 and starts at 3286,0.
    QCOMPARE(QSettings().value(QStringLiteral("Juego/PantallaPublico")).toString(),
        QStringLiteral("2|c-pantalla|3286,0"));
    room = openRoom(host);
    QCOMPARE(room->screen()->name(), QStringLiteral("c-pantalla"));
    QTRY_COMPARE(room->geometry(), other->geometry());

    // A remembered screen that is now the host's own is not taken: the room needs another.
    room->close();
    QTRY_VERIFY(!host->publico());
    // The setting is written by hand to name the host's own screen. The room must then fall back
    // to the second screen, as on first use.
    QSettings().setValue(
        QStringLiteral("Juego/PantallaPublico"), QStringLiteral("0|a-portatil|0,0"));
    room = openRoom(host);
    QCOMPARE(room->screen()->name(), QStringLiteral("b-proyector"));
}

// Plays one group from start to end on the host and compares both windows after each step, undo
// and standings included.
void tst_Publico::followsAWholeGame()
{
    Fixture f;
    TFormJugar *host = f.play();
    activate(host);
    TFormJugar *room = openRoom(host);
    QVERIFY(room);
    // Compares the texts and the standings of the two windows; the step's name goes into the
    // failure message. A failed check returns from the lambda and not from the test, so the steps
    // after it still run.
    const auto same = [&](const char *step) {
        QVERIFY2(shown(room) == shown(host), step);
        QVERIFY2(standingRows(room) == standingRows(host), step);
    };
    same("start");
    clickOption(host, QLatin1Char('B')); // P1 is wrong: P2 gets Q1
    QCOMPARE(label(room, "LJugador"), QStringLiteral("P2"));
    QCOMPARE(label(room, "LVeredicto"), QStringLiteral("Respuesta incorrecta."));
    same("wrong");
    // Undo is followed too: the turn goes back from P2 to P1 in the room's window.
    QTest::keyClick(host, Qt::Key_Z, Qt::ControlModifier); // taken back
    QCOMPARE(label(room, "LJugador"), QStringLiteral("P1"));
    same("undone");
    clickOption(host, QLatin1Char('B'));
    same("wrong again");
    clickOption(host, QLatin1Char('A')); // P2 is right: Q2
    QCOMPARE(box(room, "TxtPregunta"), QStringLiteral("Q2: ¿cuánto es seis?"));
    same("right");
    QTest::keyClick(host, Qt::Key_F7);
    QVERIFY(child<QTableWidget>(room, "Clasificacion")->isVisible());
    same("standings");
    QCOMPARE(standingRows(room).size(), 3);
    QTest::keyClick(host, Qt::Key_Escape); // any key takes them away, from both
    QVERIFY(child<QTableWidget>(room, "Clasificacion")->isHidden());
    same("standings gone");
    // The standings come up by themselves at the end of the group, without F7.
    clickOption(host, QLatin1Char('C')); // the last question: the group is done
    QVERIFY(child<QTableWidget>(room, "Clasificacion")->isVisible());
    same("done");
    // P2 answered both questions right, A and then C, and so leads.
    QCOMPARE(standingRows(room).first(), QStringLiteral("1. P2 20 20"));
    testsupport::grabToPng(room, QStringLiteral("publico-clasificacion"));
}

// The hint is switched on in the host's window, where it must appear, and then looked for in the
// room's window before and after each answer.
void tst_Publico::neverTellsTheRightAnswerBeforeItIsGiven()
{
    Fixture f;
    TFormJugar *host = f.play();
    activate(host);
    TFormJugar *room = openRoom(host);
    QCOMPARE(host->windowTitle(), QStringLiteral("Juego..."));
    // Asked for, the host's own window names the right option; the room's never does.
    QVERIFY(!action(host, "ActVerRespuesta")->isChecked()); // off until chosen
    action(host, "ActVerRespuesta")->trigger();
    QCOMPARE(host->windowTitle(), QStringLiteral("Juego... (correcta: A)"));
    QCOMPARE(QSettings().value(QStringLiteral("Juego/VerRespuesta")).toBool(), true);
    // Lists where a window gives the answer away: the object names of the controls whose tips or
    // descriptions contain "correcta", and "title" for the window's title. findChildren() leaves
    // out the window itself, so the title is looked at apart. An empty list means nothing was
    // told.
    const auto tells = [](QWidget *window) {
        QStringList found;
        for (QWidget *widget : window->findChildren<QWidget *>()) {
            for (const QString &text : { widget->toolTip(), widget->accessibleDescription(),
                     widget->statusTip(), widget->whatsThis() }) {
                if (text.contains(QStringLiteral("correcta")))
                    found << widget->objectName();
            }
        }
        if (window->windowTitle().contains(QStringLiteral("correcta")))
            found << QStringLiteral("title");
        return found;
    };
    QCOMPARE(tells(room), QStringList());
    QVERIFY(!label(room, "LVeredicto").contains(QStringLiteral("uno")));
    clickOption(host, QLatin1Char('B'));
    QCOMPARE(tells(room), QStringList());
    // A right answer brings the second question, whose right option is C. The host's title moves
    // on from A to C, and the room's window still tells nothing.
    clickOption(host, QLatin1Char('A'));
    QCOMPARE(host->windowTitle(), QStringLiteral("Juego... (correcta: C)"));
    QCOMPARE(tells(room), QStringList());
    // Without a room's window the host's window may be the room's: it names nothing.
    room->close();
    QTRY_VERIFY(!host->publico());
    QCOMPARE(host->windowTitle(), QStringLiteral("Juego..."));
}

// Sends the room's window clicks, keys and a menu request, several of which act when the host gets
// them, and then checks that neither window nor the scores moved.
void tst_Publico::takesNoInput()
{
    Fixture f;
    TFormJugar *host = f.play();
    activate(host);
    TFormJugar *room = openRoom(host);
    const QStringList before = shown(host);
    // A window with no actions has no shortcuts of theirs to run and no entries for a menu.
    QCOMPARE(room->actions().size(), 0);
    clickOption(room, QLatin1Char('B'));
    QTest::mouseDClick(child<QPlainTextEdit>(room, "MA")->viewport(), Qt::LeftButton);
    for (int key : { Qt::Key_F6, Qt::Key_F7, Qt::Key_F8, Qt::Key_F11, Qt::Key_Space })
        QTest::keyClick(room, key);
    QTest::keyClick(room, Qt::Key_A, Qt::AltModifier);
    QTest::keyClick(room, Qt::Key_Z, Qt::ControlModifier);
    QWidget *panel = child<QWidget>(room, "Panel1");
    // The event is sent straight to the panel, so its handling is over when sendEvent() returns
    // and a menu, if one opened, would already be the active popup.
    QContextMenuEvent menu(
        QContextMenuEvent::Mouse, QPoint(10, 10), panel->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(panel, &menu);
    QVERIFY(!QApplication::activePopupWidget());
    QCOMPARE(shown(host), before);
    QCOMPARE(shown(room), before);
    QVERIFY(!room->isHidden());
    QVERIFY(!child<QTableWidget>(room, "Clasificacion")->isVisible());
    // The scores have to stay as they were. P1 is at 100 here, and a right answer would make it
    // 110.
    QCOMPARE(f.scores(), (QList<QVariantList> { { 100 }, { 5 }, { -1 }, { 0 } }));
    QVERIFY(host->publico() == room);
}

// Closes the room's window first and plays on, then opens another and closes the host's, so both
// orders are covered.
void tst_Publico::closingEitherEndsNothingElse()
{
    Fixture f;
    TFormJugar *host = f.play();
    activate(host);
    TFormJugar *room = openRoom(host);
    room->close();
    QTRY_VERIFY(!host->publico());
    QVERIFY(host->isVisible());
    // The game goes on without the room's window: the right answer takes P1 from 100 to 110.
    clickOption(host, QLatin1Char('A'));
    QCOMPARE(label(host, "LPuntuacion"), QStringLiteral("110"));

    room = openRoom(host);
    QCOMPARE(shown(room), shown(host));
    const QStringList last = shown(host);
    // A QPointer turns null when its window is deleted, so it can show both that this window
    // outlives the host and that it frees itself once closed.
    QPointer<TFormJugar> kept = room;
    host->close(); // frees itself
    QTRY_VERIFY(testsupport::topLevelWindows<TFormJugar>().size() == 1);
    QVERIFY(kept);
    QVERIFY(kept->isVisible());
    // With the host gone, the room keeps showing the last state of the game.
    QCOMPARE(shown(kept), last);
    kept->close();
    QTRY_VERIFY(!kept);
}

// Counts from the end of the list: the room's action is last, the one for the answer comes before
// it, and a separator comes before both. The size is checked first, so that the third from the end
// exists.
void tst_Publico::comesLastInTheMenu()
{
    Fixture f;
    TFormJugar *host = f.play();
    const QList<QAction *> actions = host->actions();
    QVERIFY(actions.size() >= 3);
    QCOMPARE(actions.last()->objectName(), QStringLiteral("ActPublico"));
    QCOMPARE(actions.last()->text(), QStringLiteral("Pantalla para el público"));
    QCOMPARE(actions.last()->shortcut(), QKeySequence(Qt::Key_F8));
    QCOMPARE(actions.at(actions.size() - 2)->objectName(), QStringLiteral("ActVerRespuesta"));
    QVERIFY(actions.at(actions.size() - 3)->isSeparator());
}

// Written out in place of QTEST_MAIN, because the list of screens has to be on disk and named in
// the environment before QApplication is made. The temporary directory is declared before the
// application and so outlives it.
int main(int argc, char **argv)
{
    // The screens come from a file the offscreen platform reads when the program starts.
    QTemporaryDir screens;
    const QString config = QDir(screens.path()).filePath(QStringLiteral("pantallas.json"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly) || file.write(Screens) < 0)
        qFatal("cannot write %s", qPrintable(config));
    // Closing writes out what is still buffered; the platform would otherwise read a short file.
    file.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config));
    QApplication app(argc, argv);
    tst_Publico test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_Publico.moc"
