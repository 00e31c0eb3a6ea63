// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// The new-game wizard on a real database, driven by clicks and keys: its pages, the group
// warning, the state kept between showings, and the games it opens.
#include "game/UnidadJugadores.h"
#include "game/UnidadJugar.h"
#include "store/operations/Database.h"
#include "support/Gui.h"
#include "support/TestDatabase.h"
#include "widgets/data/DbGrid.h"
#include "widgets/data/DbGridModel.h"
#include "widgets/data/DbNavigator.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScopeGuard>
#include <QSettings>
#include <QSpinBox>
#include <QStyleHints>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <memory>

using testsupport::TestDatabase;

namespace {

// A database with three players and two questions, and the wizard on top of it. Bea and Carlos
// play and Ana does not, so a game starts with Bea unless a test switches Ana on. Members are
// destroyed in reverse order, which takes the wizard away before the data it refers to.
struct Fixture {
    TestDatabase db;
    std::unique_ptr<store::Database> data;
    std::unique_ptr<TFormJugadores> wizard;

    Fixture()
    {
        db.addPlayer(QStringLiteral("Ana"), false, 0);
        db.addPlayer(QStringLiteral("Bea"), true, 30);
        db.addPlayer(QStringLiteral("Carlos"), true, 0);
        db.addQuestion(QStringLiteral("¿Capital de Francia?"), QStringLiteral("París"),
            QStringLiteral("Roma"), QStringLiteral("París"), QStringLiteral("Lima"),
            QStringLiteral("T"), QStringLiteral("Grupo 2"));
        db.addQuestion(QStringLiteral("¿Dos y dos?"), QStringLiteral("cuatro"),
            QStringLiteral("cuatro"), QStringLiteral("cinco"), QStringLiteral("tres"),
            QStringLiteral("T"), QStringLiteral("Grupo 5"));
    }
    ~Fixture()
    {
        // The game windows use the connection, so they go first.
        for (TFormJugar *game : games())
            delete game;
    }

    // Opens the tables and shows the wizard; the tests show it without exec() so that clicks
    // can be made between its pages (exec() only adds the modal loop).
    void open()
    {
        // The tables are open before the wizard is built on them. Tests that need rows of their
        // own add them before calling open().
        data = std::make_unique<store::Database>(db.settings());
        data->open();
        wizard = std::make_unique<TFormJugadores>(*data);
        show();
    }
    // Also brings the same wizard back after it was closed or hidden, with the page and group it
    // kept. It waits for the window to be active, because the focus checks and typed keys depend
    // on that.
    void show()
    {
        wizard->show();
        QApplication::setActiveWindow(wizard.get());
        QVERIFY(QTest::qWaitForWindowActive(wizard.get()));
    }

    // Looks among the open windows of the application, so it finds games whoever opened them.
    // Tests do not rely on the order of the list.
    [[nodiscard]] static QList<TFormJugar *> games()
    {
        return testsupport::topLevelWindows<TFormJugar>();
    }

    // Stops the program when the control is missing, so callers can use the result unchecked.
    template <typename T = QWidget> T *child(const char *name) const
    {
        T *found = wizard->findChild<T *>(QString::fromLatin1(name));
        if (!found)
            qFatal("no control %s", name);
        return found;
    }

    // The page shown, by name; empty when none or more than one is.
    [[nodiscard]] QString page() const
    {
        QStringList shown;
        for (const char *name : { "P1", "P2", "P3" }) {
            if (child(name)->isVisible())
                shown << QString::fromLatin1(name);
        }
        // With two pages showing, the names come back joined, as "P1+P2", which matches no
        // expected page and says in the failure what was seen.
        return shown.size() == 1 ? shown.first() : shown.join(QLatin1Char('+'));
    }

    // On the first page this closes the wizard without a game.
    void back() const { QTest::mouseClick(child("SpeedButton1"), Qt::LeftButton); }
    // On the last page this starts the game, or warns when no group is chosen.
    void next() const { QTest::mouseClick(child("SpeedButton2"), Qt::LeftButton); }

    // Clicks the group in the list, so the second page has to be the one shown. The match is exact
    // because "Grupo 1" is also the beginning of "Grupo 10" and "Grupo 11".
    void chooseGroup(const QString &grupo) const
    {
        auto *list = child<QListWidget>("LGrupo");
        const QList<QListWidgetItem *> items = list->findItems(grupo, Qt::MatchExactly);
        QCOMPARE(items.size(), 1);
        QTest::mouseClick(
            list->viewport(), Qt::LeftButton, {}, list->visualItemRect(items.first()).center());
    }
};

// The label must exist, for it is used unchecked.
QString text(QWidget *window, const char *name)
{
    return window->findChild<QLabel *>(QString::fromLatin1(name))->text();
}

// Types text as key presses into whatever has the focus, accented letters included.
void typeText(const QString &text)
{
    for (const QChar c : text) {
        // The focus is looked up again for each letter, because the first one may open a cell
        // editor that takes the focus from the grid.
        QWidget *target = QApplication::focusWidget();
        // Plain ASCII goes as an ordinary key click. A letter such as "í" is sent as a key event
        // that carries its text, with no key code of its own.
        if (c.unicode() < 0x80)
            QTest::keyClick(target, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// Ana's row (the first) in the players grid, column 1 the name, 2 "Juega".
QPoint cellCentre(widgets::DbGrid *grid, int row, int column)
{
    // The model counts one column more than the grid's own list: "Juega" is entry 1 in columns()
    // and column 2 here. The point is in viewport coordinates, as the clicks need.
    return grid->visualRect(grid->model()->index(row, column)).center();
}

} // namespace

// Each test builds its own Fixture, but the settings file is shared and not cleared between tests.
// A test that changes a remembered choice has to put it back.
class tst_UnidadJugadores : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void looksAsDesigned();
    void firstUse();
    void backOnFirstPageClosesWithoutGame();
    void reopenedWizardStartsAtOnce();
    void titleBarCloseKeepsPageAndGroup();
    void execReturnsWhenTheGameStarts();
    void enterStartsNoGame();
    void escapeDoesNothing();
    void pendingRowIsStoredBeforeTheGame();
    void refusedPendingRowStartsNoGame();
    void nextGameRereadsThePlayers();
    void openGamesCanBeClosedTogether();
    void juegaCellTakesTypedText_data();
    void juegaCellTakesTypedText();
    void juegaListChoiceIsWrittenAtOnce();
    void nameTypedRightAfterAClickLandsWhole();
    void buttonsAreReachedByTabNotByClicks();
    void shuffleIsChosenAndRemembered();
    void timePerAnswerIsChosenAndRemembered();
    void missedOnlyIsChosenAndRemembered();

private:
    // The settings file of these tests, never the user's.
    QTemporaryDir m_settings;
};

// Both formats are redirected before a wizard is made, so the choices it remembers are neither
// read from nor written to the user's settings.
void tst_UnidadJugadores::initTestCase()
{
    QVERIFY(m_settings.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settings.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_settings.path());
}

// Fixes the measures, texts and starting state of the wizard's window, so a change of layout shows
// up here.
void tst_UnidadJugadores::looksAsDesigned()
{
    Fixture f;
    f.open();
    QCOMPARE(f.wizard->objectName(), QStringLiteral("FormJugadores"));
    QCOMPARE(f.wizard->windowTitle(), QStringLiteral("Jugadores de la partida..."));
    QCOMPARE(f.wizard->size(), QSize(536, 348));
    // Equal minimum and maximum sizes mean that the window cannot be resized.
    QCOMPARE(f.wizard->minimumSize(), f.wizard->maximumSize());
    QVERIFY(!(f.wizard->windowFlags()
        & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint
            | Qt::WindowContextHelpButtonHint)));
    QCOMPARE(f.page(), QStringLiteral("P1"));
    // The three pages lie on the same spot, one shown at a time. They start at x = 80 and are 456
    // wide, which reaches the window's full width of 536.
    for (const char *name : { "P1", "P2", "P3" })
        QCOMPARE(f.child(name)->geometry(), QRect(80, 2, 456, 305));
    QCOMPARE(f.child("SpeedButton1")->geometry(), QRect(82, 316, 144, 30));
    QCOMPARE(f.child("SpeedButton2")->geometry(), QRect(390, 316, 144, 30));
    QCOMPARE(f.child<QToolButton>("SpeedButton1")->text(), QStringLiteral("<< Atrás"));
    QCOMPARE(f.child<QToolButton>("SpeedButton2")->text(), QStringLiteral("Siguiente >>"));
    QCOMPARE(f.child("SpeedButton2")->cursor().shape(), Qt::PointingHandCursor);

    auto *list = f.child<QListWidget>("LGrupo");
    QStringList groups;
    for (int row = 0; row < list->count(); ++row)
        groups << list->item(row)->text();
    QCOMPARE(groups.size(), 11);
    QCOMPARE(groups.first(), QStringLiteral("Grupo 1"));
    QCOMPARE(groups.last(), QStringLiteral("Grupo 11"));
    // No group is chosen at first; the warning tested in firstUse() depends on it.
    QVERIFY(list->selectedItems().isEmpty());
    QCOMPARE(list->selectionMode(), QAbstractItemView::SingleSelection);
    QCOMPARE(f.wizard->grupoSeleccionado(), QString());
    QCOMPARE(list->visualItemRect(list->item(0)).height(), 19);

    auto *navigator = f.child<widgets::DbNavigator>("DBNavigator1");
    QCOMPARE(navigator->geometry(), QRect(1, 19, 450, 37));
    // isHidden() asks about the button itself, whether or not its window is on screen: Edit was
    // left out on purpose and Refresh was not.
    QVERIFY(navigator->button(widgets::NavButton::Edit)->isHidden());
    QVERIFY(!navigator->button(widgets::NavButton::Refresh)->isHidden());
    auto *grid = f.child<widgets::DbGrid>("DBGrid1");
    QCOMPARE(grid->geometry(), QRect(1, 59, 450, 242));
    QCOMPARE(grid->columns().size(), 2);
    QCOMPARE(grid->columns().at(1).title, QStringLiteral("Juega"));
    QCOMPARE(grid->columns().at(1).pickList, (QStringList { "Sí", "No" }));
    QCOMPARE(grid->gridModel()->rowCount(), 3);
}

// Goes through the whole wizard: on to the last page without a group, back to choose one, back
// again to the first page, and on to the game.
void tst_UnidadJugadores::firstUse()
{
    Fixture f;
    f.open();
    testsupport::grabToPng(f.wizard.get(), QStringLiteral("wizard-p1"));
    f.next();
    QCOMPARE(f.page(), QStringLiteral("P2"));
    f.next();
    QCOMPARE(f.page(), QStringLiteral("P3"));
    testsupport::grabToPng(f.wizard.get(), QStringLiteral("wizard-p3"));

    // Takes the number of buttons of the message box, or -1 if the dialog is of another kind. The
    // lambda runs while the click on "Siguiente >>" is still waiting for an answer, so it has to
    // be set up before that click.
    int buttons = 0;
    auto warning = testsupport::onNextModal([&buttons](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        buttons = box ? int(box->buttons().size()) : -1;
        if (box)
            box->button(QMessageBox::Ok)->click();
    });
    f.next();
    QVERIFY(warning->done());
    QCOMPARE(warning->last().className, QStringLiteral("QMessageBox"));
    QCOMPARE(warning->last().title, QStringLiteral("Selección de grupo..."));
    QCOMPARE(warning->last().text,
        QStringLiteral("Debes seleccionar un grupo de preguntas para jugar."));
    QCOMPARE(warning->last().icon, QMessageBox::Warning);
    QCOMPARE(buttons, 1);
    // The warning changes nothing: the wizard stays open on the same page and no game exists.
    QCOMPARE(f.page(), QStringLiteral("P3"));
    QVERIFY(f.wizard->isVisible());
    QVERIFY(Fixture::games().isEmpty());

    f.back();
    QCOMPARE(f.page(), QStringLiteral("P2"));
    f.chooseGroup(QStringLiteral("Grupo 2"));
    QCOMPARE(f.wizard->grupoSeleccionado(), QStringLiteral("Grupo 2"));
    testsupport::grabToPng(f.wizard.get(), QStringLiteral("wizard-p2"));
    f.back();
    QCOMPARE(f.page(), QStringLiteral("P1"));
    // The group chosen before has to survive the way back to the first page, or the next click
    // would bring the warning again.
    f.next();
    f.next();
    QCOMPARE(f.page(), QStringLiteral("P3"));
    auto none = testsupport::noModalExpected();
    f.next();
    QVERIFY(none->seen().isEmpty());
    QVERIFY(!f.wizard->isVisible());
    QCOMPARE(f.wizard->result(), int(QDialog::Accepted));
    const QList<TFormJugar *> games = Fixture::games();
    QCOMPARE(games.size(), 1);
    TFormJugar *game = games.first();
    QVERIFY(QTest::qWaitForWindowExposed(game));
    // The game is a window of its own and not modal, so the wizard can be used again while it is
    // open.
    QVERIFY(game->isWindow());
    QVERIFY(!game->isModal());
    QCOMPARE(game->grupo(), QStringLiteral("Grupo 2"));
    // Ana comes first in the table but does not play, so the turn is Bea's.
    QCOMPARE(text(game, "LJugador"), QStringLiteral("Bea"));
    QCOMPARE(game->findChild<QPlainTextEdit *>(QStringLiteral("TxtPregunta"))->toPlainText(),
        QStringLiteral("¿Capital de Francia?"));
}

// Going back from the first page counts as a cancel: the result is Rejected, and the wizard shows
// the first page again next time.
void tst_UnidadJugadores::backOnFirstPageClosesWithoutGame()
{
    Fixture f;
    f.open();
    f.back();
    QVERIFY(!f.wizard->isVisible());
    QCOMPARE(f.wizard->result(), int(QDialog::Rejected));
    QVERIFY(Fixture::games().isEmpty());
    f.show();
    QCOMPARE(f.page(), QStringLiteral("P1"));
}

// After a game has started, the wizard comes back on its last page with the group still chosen, so
// one click is enough for another game.
void tst_UnidadJugadores::reopenedWizardStartsAtOnce()
{
    Fixture f;
    f.open();
    f.next();
    f.chooseGroup(QStringLiteral("Grupo 5"));
    f.next();
    f.next();
    QCOMPARE(Fixture::games().size(), 1);
    f.show();
    QCOMPARE(f.page(), QStringLiteral("P3"));
    QCOMPARE(f.wizard->grupoSeleccionado(), QStringLiteral("Grupo 5"));
    f.next();
    QVERIFY(!f.wizard->isVisible());
    const QList<TFormJugar *> games = Fixture::games();
    QCOMPARE(games.size(), 2);
    for (TFormJugar *game : games)
        QCOMPARE(game->grupo(), QStringLiteral("Grupo 5"));
    // Two windows on the same group still play two separate games.
    QVERIFY(games.at(0)->partida() != games.at(1)->partida());
}

// Closing by the title bar is not a cancel: the wizard comes back in the same place, on the same
// page and with the same group.
void tst_UnidadJugadores::titleBarCloseKeepsPageAndGroup()
{
    Fixture f;
    f.open();
    f.next();
    f.chooseGroup(QStringLiteral("Grupo 11"));
    QVERIFY(f.wizard->close());
    QVERIFY(!f.wizard->isVisible());
    QVERIFY(Fixture::games().isEmpty());
    const QPoint place = f.wizard->pos();
    f.show();
    QCOMPARE(f.wizard->pos(), place);
    QCOMPARE(f.page(), QStringLiteral("P2"));
    QCOMPARE(f.wizard->grupoSeleccionado(), QStringLiteral("Grupo 11"));
}

void tst_UnidadJugadores::execReturnsWhenTheGameStarts()
{
    Fixture f;
    f.open();
    f.next();
    f.chooseGroup(QStringLiteral("Grupo 2"));
    f.next();
    // exec() shows the dialog itself, so the wizard that open() left showing is hidden first.
    f.wizard->hide();
    // As the main window does it: exec() blocks until the players press "Siguiente >>".
    auto driver = testsupport::onNextModal([&f](QWidget *modal) {
        QCOMPARE(modal, f.wizard.get());
        f.next();
    });
    QCOMPARE(f.wizard->exec(), int(QDialog::Accepted));
    QVERIFY(driver->done());
    QCOMPARE(Fixture::games().size(), 1);
}

// Everything is ready on the last page, where one press of "Siguiente >>" would start the game.
// Enter must not count as that press, though a dialog often gives it to a default button.
void tst_UnidadJugadores::enterStartsNoGame()
{
    Fixture f;
    f.open();
    f.next();
    f.chooseGroup(QStringLiteral("Grupo 2"));
    f.next();
    QTest::keyClick(f.wizard.get(), Qt::Key_Return);
    QTest::keyClick(f.wizard.get(), Qt::Key_Enter);
    QVERIFY(f.wizard->isVisible());
    QVERIFY(Fixture::games().isEmpty());
}

// A QDialog closes on Escape by default, and the wizard must not. The watch for dialogs covers all
// three pages.
void tst_UnidadJugadores::escapeDoesNothing()
{
    Fixture f;
    f.open();
    auto none = testsupport::noModalExpected();
    // On every page, with the focus on the page's own control and on the dialog itself.
    auto *grid = f.child<widgets::DbGrid>("DBGrid1");
    grid->setFocus(Qt::OtherFocusReason);
    // The focus may arrive a little after it is asked for, so it is waited for before the key is
    // sent to the grid.
    QTRY_VERIFY(grid->hasFocus());
    QTest::keyClick(grid, Qt::Key_Escape);
    QTest::keyClick(f.wizard.get(), Qt::Key_Escape);
    QVERIFY(f.wizard->isVisible());
    QCOMPARE(f.page(), QStringLiteral("P1"));
    f.next();
    f.chooseGroup(QStringLiteral("Grupo 2"));
    QTest::keyClick(f.child("LGrupo"), Qt::Key_Escape);
    QVERIFY(f.wizard->isVisible());
    QCOMPARE(f.page(), QStringLiteral("P2"));
    f.next();
    QTest::keyClick(f.wizard.get(), Qt::Key_Escape);
    QVERIFY(f.wizard->isVisible());
    QCOMPARE(f.page(), QStringLiteral("P3"));
    QCOMPARE(f.wizard->grupoSeleccionado(), QStringLiteral("Grupo 2"));
    QVERIFY(Fixture::games().isEmpty());
    QCOMPARE(none->count(), 0);
}

// A row still being edited on the first page has to be stored when the game starts, or the game
// would read the players without the change.
void tst_UnidadJugadores::pendingRowIsStoredBeforeTheGame()
{
    Fixture f;
    f.open();
    auto *grid = f.child<widgets::DbGrid>("DBGrid1");
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
        grid->visualRect(grid->model()->index(0, 2)).center());
    QCOMPARE(f.data->TJugadores.asText(QStringLiteral("Jugador")), QStringLiteral("Ana"));
    // Ana is switched on in the grid; the row is not stored by moving off it.
    QTest::keyClick(grid, Qt::Key_S);
    QCOMPARE(f.data->TJugadores.state(), store::DataSetState::Edit);
    // The fixture reads what is stored, so it still sees 0 while the grid's row is being edited.
    QCOMPARE(
        f.db.scalar(QStringLiteral("select Activo from jugador where Jugador = 'Ana'")).toInt(), 0);
    f.next();
    f.chooseGroup(QStringLiteral("Grupo 2"));
    f.next();
    auto none = testsupport::noModalExpected();
    f.next();
    QVERIFY(none->seen().isEmpty());
    QCOMPARE(
        f.db.scalar(QStringLiteral("select Activo from jugador where Jugador = 'Ana'")).toInt(), 1);
    QCOMPARE(f.data->TJugadores.state(), store::DataSetState::Browse);
    const QList<TFormJugar *> games = Fixture::games();
    QCOMPARE(games.size(), 1);
    // Ana now plays and comes before Bea, so the game has read the row just stored.
    QCOMPARE(text(games.first(), "LJugador"), QStringLiteral("Ana"));
}

// When the pending row cannot be stored, no game may start: the error is shown and the wizard
// stays on its last page.
void tst_UnidadJugadores::refusedPendingRowStartsNoGame()
{
    Fixture f;
    f.open();
    auto *grid = f.child<widgets::DbGrid>("DBGrid1");
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Insert); // a new row, with no Activo yet
    // The keys go to whatever has the focus after Insert, so that the name lands in the new row.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Dani"));
    f.next();
    f.chooseGroup(QStringLiteral("Grupo 2"));
    f.next();
    // Made ready before the click, because the error box waits inside that click for its Ok.
    auto error = testsupport::answerBox(QMessageBox::Ok);
    f.next();
    QVERIFY(error->done());
    QCOMPARE(error->last().text, QStringLiteral("Field 'Activo' must have a value."));
    QCOMPARE(error->last().title, QStringLiteral("Norvalex Sabelot"));
    QVERIFY(f.wizard->isVisible());
    QCOMPARE(f.page(), QStringLiteral("P3"));
    QVERIFY(Fixture::games().isEmpty());
    // The table still has its first three players, so the new row was not stored.
    QCOMPARE(f.db.scalar(QStringLiteral("select count(*) from jugador")).toInt(), 3);
}

// A second game from the same wizard must read the players again and not use those of the first.
void tst_UnidadJugadores::nextGameRereadsThePlayers()
{
    Fixture f;
    f.open();
    f.next();
    f.chooseGroup(QStringLiteral("Grupo 2"));
    f.next();
    f.next();
    QList<TFormJugar *> games = Fixture::games();
    QCOMPARE(games.size(), 1);
    QCOMPARE(text(games.first(), "LJugador"), QStringLiteral("Bea"));
    QPointer<TFormJugar> first = games.first();
    QVERIFY(first->close());
    // A closed game is deleted later, from the event loop, and the QPointer turns null when it is.
    // The list of games below would count it until then.
    QTRY_VERIFY(first.isNull());

    // Ana is switched on and her row stored by moving to the next one.
    f.show();
    // The wizard comes back on its last page, and two steps back lead to the players.
    f.back();
    f.back();
    QCOMPARE(f.page(), QStringLiteral("P1"));
    auto *grid = f.child<widgets::DbGrid>("DBGrid1");
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
        grid->visualRect(grid->model()->index(0, 2)).center());
    QTest::keyClick(grid, Qt::Key_S);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); // "S" goes into the row
    // Return closes the cell's editor, and the next key is for the grid, so the editor has to be
    // gone first.
    QTRY_COMPARE(grid->cellEditor(), nullptr);
    QTest::keyClick(grid, Qt::Key_Down);
    QCOMPARE(
        f.db.scalar(QStringLiteral("select Activo from jugador where Jugador = 'Ana'")).toInt(), 1);
    f.next();
    f.next();
    f.next();
    games = Fixture::games();
    QCOMPARE(games.size(), 1);
    QCOMPARE(text(games.first(), "LJugador"), QStringLiteral("Ana"));
}

// Starts two games from one wizard and closes both with a single call. They are held by QPointer
// because they delete themselves.
void tst_UnidadJugadores::openGamesCanBeClosedTogether()
{
    Fixture f;
    f.open();
    f.next();
    f.chooseGroup(QStringLiteral("Grupo 2"));
    f.next();
    f.next();
    f.show();
    f.next();
    QList<QPointer<TFormJugar>> games;
    for (TFormJugar *game : Fixture::games())
        games << game;
    QCOMPARE(games.size(), 2);
    f.wizard->cerrarJuegos();
    QTRY_VERIFY(games.at(0).isNull() && games.at(1).isNull());
}

// Texts typed into the "Juega" cell and what becomes of each. Capitals do not matter and the first
// letter is enough, so "s", "S", "sí" and "SÍ" all become "Sí".
void tst_UnidadJugadores::juegaCellTakesTypedText_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("post"); // stored by the navigator's post button, or the cell left first
    QTest::addColumn<QString>("refusal"); // the error box's text; empty when the text is taken
    QTest::addColumn<QString>("shown"); // the cell's value once taken
    // The typed text fills the %1, blanks included, so the message has to quote it as it was
    // written.
    const QString refused = QStringLiteral("'%1' is not a valid boolean value for field 'Activo'");
    QTest::newRow("s") << "s" << false << QString() << "Sí";
    QTest::newRow("S") << "S" << false << QString() << "Sí";
    QTest::newRow("sí") << "sí" << false << QString() << "Sí";
    QTest::newRow("SÍ") << "SÍ" << false << QString() << "Sí";
    QTest::newRow("Sí, stored at once") << "Sí" << true << QString() << "Sí";
    QTest::newRow("n") << "n" << false << QString() << "No";
    QTest::newRow("NO") << "NO" << false << QString() << "No";
    QTest::newRow("nO, stored at once") << "nO" << true << QString() << "No";
    // The accent counts, and so does every other letter: "si", "nos" and " s" are refused although
    // they come close to a valid word.
    QTest::newRow("si without its accent") << "si" << false << refused.arg("si") << "";
    QTest::newRow("SI") << "SI" << false << refused.arg("SI") << "";
    QTest::newRow("x") << "x" << false << refused.arg("x") << "";
    QTest::newRow("x, stored at once") << "x" << true << refused.arg("x") << "";
    QTest::newRow("more than the word") << "nos" << false << refused.arg("nos") << "";
    QTest::newRow("a leading blank") << " s" << false << refused.arg(" s") << "";
    // An empty text is not refused when the cell is left. The row fails later, when it is stored
    // without a value.
    QTest::newRow("empty") << "" << false << QString() << "";
}

// Types into Ana's cell, whose value is "No", and leaves it in one of two ways. The test then ends
// in one of three: the text is refused, the empty field stops the row from being stored, or the
// row is stored.
void tst_UnidadJugadores::juegaCellTakesTypedText()
{
    QFETCH(QString, typed);
    QFETCH(bool, post);
    QFETCH(QString, refusal);
    QFETCH(QString, shown);
    Fixture f;
    f.open();
    store::Table &players = f.data->TJugadores;
    auto *grid = f.child<widgets::DbGrid>("DBGrid1");
    auto *navigator = f.child<widgets::DbNavigator>("DBNavigator1");
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cellCentre(grid, 0, 2));
    QTest::keyClick(grid, Qt::Key_F2);
    QVERIFY(grid->cellEditor());
    // With nothing to type, Backspace deletes the selected value.
    if (typed.isEmpty())
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
    else
        typeText(typed); // the value is selected, so typing replaces it
    QCOMPARE(players.state(), store::DataSetState::Edit);
    // Reads the database at each call and not once, so it can be asked again after the row is
    // stored.
    const auto stored = [&f] {
        return f.db.scalar(QStringLiteral("select Activo from jugador where Jugador = 'Ana'"));
    };

    // One Ok is ready for whichever box comes, on leaving the cell or on storing the row. A count
    // of 0 shows that none has come yet.
    auto box = testsupport::answerBoxes({ QMessageBox::Ok });
    // The post button is pressed with the editor still open, so it has to take the typed text
    // first. Shift+Tab just moves to the cell on the left.
    if (post)
        QTest::mouseClick(navigator->button(widgets::NavButton::Post), Qt::LeftButton);
    else
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    if (!refusal.isEmpty()) {
        QVERIFY(box->done());
        QCOMPARE(box->count(), 1);
        QCOMPARE(box->last().text, refusal); // it ends in a quote, which takes no full stop
        QCOMPARE(box->last().title, QStringLiteral("Norvalex Sabelot"));
        // The text stays in the cell to be mended, and nothing was written.
        QVERIFY(grid->cellEditor());
        QCOMPARE(grid->currentIndex().column(), 2);
        // Once the wizard is active again, the cell keeps the focus.
        QApplication::setActiveWindow(f.wizard.get());
        QVERIFY(QTest::qWaitForWindowActive(f.wizard.get()));
        QWidget *focus = QApplication::focusWidget();
        // The focus may be on the editor itself or on a part inside it, as in an editable combo
        // box.
        QVERIFY(focus == grid->cellEditor() || grid->cellEditor()->isAncestorOf(focus));
        auto *combo = qobject_cast<QComboBox *>(grid->cellEditor());
        QVERIFY(combo);
        QCOMPARE(combo->currentText(), typed);
        QCOMPARE(players.state(), store::DataSetState::Edit);
        // The field keeps its old value while the cell shows the refused text.
        QCOMPARE(players.asText(QStringLiteral("Activo")), QStringLiteral("No"));
        QCOMPARE(stored().toInt(), 0);
        return;
    }
    QCOMPARE(box->count(), 0);
    QCOMPARE(players.asText(QStringLiteral("Activo")), shown);
    // Shift+Tab went from column 2 to column 1 of the same row, so the change is in the record but
    // not in the database. The post button now stores it.
    if (!post) {
        QCOMPARE(grid->currentIndex().column(), 1); // the cell was left, the row was not
        QCOMPARE(players.state(), store::DataSetState::Edit);
        QVERIFY(players.Modified());
        QTest::mouseClick(navigator->button(widgets::NavButton::Post), Qt::LeftButton);
    }
    if (shown.isEmpty()) {
        // An empty text empties the field, and such a row cannot be stored.
        QVERIFY(box->done());
        QCOMPARE(box->last().text, QStringLiteral("Field 'Activo' must have a value."));
        QCOMPARE(players.state(), store::DataSetState::Edit);
        QCOMPARE(stored().toInt(), 0);
        return;
    }
    QCOMPARE(box->count(), 0);
    QCOMPARE(players.state(), store::DataSetState::Browse);
    // Ana starts at 0, so the rows that end in "No" store the value she had; for them the return
    // to Browse above shows that the row was posted.
    QCOMPARE(stored().toInt(), shown == QStringLiteral("Sí") ? 1 : 0);
    QCOMPARE(grid->model()->index(0, 2).data().toString(), shown);
}

// A value picked from the list goes into the field at once, while the editor is still open. The
// row is stored afterwards, on moving off it.
void tst_UnidadJugadores::juegaListChoiceIsWrittenAtOnce()
{
    Fixture f;
    f.open();
    store::Table &players = f.data->TJugadores;
    auto *grid = f.child<widgets::DbGrid>("DBGrid1");
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cellCentre(grid, 0, 2));
    QTest::keyClick(grid, Qt::Key_F2);
    auto *combo = qobject_cast<QComboBox *>(grid->cellEditor());
    QVERIFY(combo);
    QVERIFY(combo->isEditable());
    // Alt+Down opens the list of a combo box; the list appears through events, so it is waited
    // for.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down, Qt::AltModifier);
    QTRY_VERIFY(combo->view()->isVisible());
    const QModelIndex si = combo->model()->index(0, 0);
    QCOMPARE(si.data().toString(), QStringLiteral("Sí"));
    QTest::mouseClick(
        combo->view()->viewport(), Qt::LeftButton, {}, combo->view()->visualRect(si).center());
    QTRY_VERIFY(!combo->view()->isVisible());
    QCOMPARE(players.state(), store::DataSetState::Edit);
    QVERIFY(players.Modified());
    QCOMPARE(players.asText(QStringLiteral("Activo")), QStringLiteral("Sí"));
    QCOMPARE(combo->currentText(), QStringLiteral("Sí"));
    // Moving to another row stores it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    // Record numbers start at 0 here, so 1 is the second row, and Ana's has been left.
    QCOMPARE(players.recNo(), 1);
    QCOMPARE(players.state(), store::DataSetState::Browse);
    QCOMPARE(
        f.db.scalar(QStringLiteral("select Activo from jugador where Jugador = 'Ana'")).toInt(), 1);
}

void tst_UnidadJugadores::nameTypedRightAfterAClickLandsWhole()
{
    Fixture f;
    f.open();
    store::Table &players = f.data->TJugadores;
    auto *grid = f.child<widgets::DbGrid>("DBGrid1");
    // However long a double-click may take, the keys typed within it are not lost.
    QStyleHints *hints = QGuiApplication::styleHints();
    const int interval = hints->mouseDoubleClickInterval();
    // A minute is long enough for both clicks and all the typing to fall within one double-click.
    // The guard puts the old value back even when a check fails and leaves the test early.
    hints->setMouseDoubleClickInterval(60000);
    const auto restore = qScopeGuard([&] { hints->setMouseDoubleClickInterval(interval); });
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cellCentre(grid, 0, 1));
    QCOMPARE(grid->currentIndex(), grid->model()->index(0, 1)); // the cell already current
    // A second click on the current cell is the case in which a grid may wait to see whether a
    // double-click follows.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cellCentre(grid, 0, 1));
    QTest::keyClick(grid, Qt::Key_F2);
    QVERIFY(grid->cellEditor());
    // All the letters have to arrive, the first one included, and replace the old name.
    typeText(QStringLiteral("Eva María"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_COMPARE(grid->cellEditor(), nullptr);
    QCOMPARE(players.asText(QStringLiteral("Jugador")), QStringLiteral("Eva María"));

    // Typing at once after a click does the same.
    QTest::keyClick(grid, Qt::Key_Down);
    QCOMPARE(players.recNo(), 1);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cellCentre(grid, 1, 1));
    typeText(QStringLiteral("Berta"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_COMPARE(grid->cellEditor(), nullptr);
    QCOMPARE(players.asText(QStringLiteral("Jugador")), QStringLiteral("Berta"));
    // Moving up stores the second row, as moving down stored the first, so both new names are in
    // the database.
    QTest::keyClick(grid, Qt::Key_Up);
    QCOMPARE(f.db.rows(QStringLiteral("select Jugador from jugador order by Id")),
        (QList<QVariantList> { { "Eva María" }, { "Berta" }, { "Carlos" } }));
}

// The two buttons take the focus from Tab and not from the mouse, so a click on them does not pull
// it out of the page.
void tst_UnidadJugadores::buttonsAreReachedByTabNotByClicks()
{
    Fixture f;
    f.open();
    // On the first page Tab goes from cell to cell, and on from the last one.
    auto *grid = f.child<widgets::DbGrid>("DBGrid1");
    grid->setFocus();
    // Ctrl+End and End lead to the last cell of the last row; from there Tab has no further cell
    // and leaves the grid.
    QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(grid, Qt::Key_End);
    QTest::keyClick(grid, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), f.child("SpeedButton1"));
    f.next();
    auto *list = f.child<QListWidget>("LGrupo");
    list->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(list->hasFocus());
    // A click gives them no focus; Tab does.
    for (const char *name : { "SpeedButton1", "SpeedButton2" })
        QCOMPARE(f.child(name)->focusPolicy(), Qt::TabFocus);
    QTest::keyClick(list, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), f.child("SpeedButton1"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), f.child("SpeedButton2"));
    // And Space presses the one that has the focus.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QCOMPARE(f.page(), QStringLiteral("P3"));
    QVERIFY(Fixture::games().isEmpty());
}

// Plays one game with the choice off and one with it on, then makes new wizards to see what was
// remembered.
void tst_UnidadJugadores::shuffleIsChosenAndRemembered()
{
    Fixture f;
    f.open();
    f.next();
    f.chooseGroup(QStringLiteral("Grupo 2"));
    f.next();
    auto *box = f.child<QCheckBox>("CBarajar");
    QVERIFY(box->isVisible());
    // The caption holds an "&" for its Alt key, so it is taken out before comparing. The
    // accessible name has none.
    QCOMPARE(box->text().remove(QLatin1Char('&')),
        QStringLiteral("Barajar las preguntas y las opciones"));
    QCOMPARE(box->accessibleName(), QStringLiteral("Barajar las preguntas y las opciones"));
    QVERIFY(!box->isChecked()); // off until chosen
    f.next();
    QCOMPARE(Fixture::games().size(), 1);
    QVERIFY(!Fixture::games().first()->partida()->barajada());

    // Alt+B ticks it, and the next game shuffles.
    f.show();
    QTest::keyClick(f.wizard.get(), Qt::Key_B, Qt::AltModifier);
    QTRY_VERIFY(box->isChecked());
    f.next();
    QCOMPARE(Fixture::games().size(), 2);
    // Counted over both games, as their order is not fixed: the first must stay unshuffled
    // although the box was ticked later.
    int shuffled = 0;
    for (TFormJugar *game : Fixture::games())
        shuffled += game->partida()->barajada() ? 1 : 0;
    QCOMPARE(shuffled, 1);

    // A wizard made on the next run finds the choice in the settings file.
    QCOMPARE(QSettings().value(QStringLiteral("Juego/Barajar")).toBool(), true);
    TFormJugadores again(*f.data);
    QVERIFY(again.findChild<QCheckBox *>(QStringLiteral("CBarajar"))->isChecked());
    // Unticking is remembered as well, and it leaves the shared settings as the other tests expect
    // them.
    box->setChecked(false);
    TFormJugadores third(*f.data);
    QVERIFY(!third.findChild<QCheckBox *>(QStringLiteral("CBarajar"))->isChecked());
}

// The limit goes from none through ten-second steps up to two minutes, and belongs to each game
// from its start.
void tst_UnidadJugadores::timePerAnswerIsChosenAndRemembered()
{
    Fixture f;
    f.open();
    f.next();
    f.chooseGroup(QStringLiteral("Grupo 2"));
    f.next();
    auto *time = f.child<QSpinBox>("CTiempo");
    QVERIFY(time->isVisible());
    QCOMPARE(time->accessibleName(), QStringLiteral("Tiempo por respuesta"));
    // The label's Alt key passes the focus to its buddy, which is how Alt+T below reaches the box.
    QCOMPARE(f.child<QLabel>("LabelTiempo")->buddy(), time);
    QCOMPARE(time->text(), QStringLiteral("Sin límite")); // no clock until one is chosen
    f.next();
    QCOMPARE(Fixture::games().size(), 1);
    QVERIFY(!Fixture::games().first()->reloj());

    // Alt+T reaches it; Up gives ten seconds more each time.
    f.show();
    QTest::keyClick(f.wizard.get(), Qt::Key_T, Qt::AltModifier);
    QTRY_COMPARE(QApplication::focusWidget(), time);
    // Three steps up from no limit give 10, 20 and 30 seconds.
    for (int step = 0; step < 3; ++step)
        QTest::keyClick(time, Qt::Key_Up);
    QCOMPARE(time->text(), QStringLiteral("30 s"));
    f.next();
    QCOMPARE(Fixture::games().size(), 2);
    // A game without a clock counts as 0. The limits are sorted because the order of the windows
    // is not fixed, so one game without a clock and one of 30 seconds give 0, 30.
    QList<int> limits;
    for (TFormJugar *game : Fixture::games())
        limits << (game->reloj() ? game->reloj()->limite() : 0);
    std::sort(limits.begin(), limits.end());
    QCOMPARE(limits, (QList<int> { 0, 30 }));

    // Typed, less than ten seconds is ten, more than two minutes is two minutes.
    time->setValue(5);
    QCOMPARE(time->value(), 10);
    time->setValue(500);
    QCOMPARE(time->value(), 120);
    // A wizard made on the next run finds the choice in the settings file.
    QCOMPARE(QSettings().value(QStringLiteral("Juego/TiempoPorRespuesta")).toInt(), 120);
    TFormJugadores again(*f.data);
    QCOMPARE(again.findChild<QSpinBox *>(QStringLiteral("CTiempo"))->value(), 120);
    // Zero is not raised to ten: it means no limit. This too is remembered, and puts the shared
    // settings back.
    time->setValue(0);
    TFormJugadores third(*f.data);
    QCOMPARE(third.findChild<QSpinBox *>(QStringLiteral("CTiempo"))->text(),
        QStringLiteral("Sin límite"));
}

// Uses one group with a missed question and one without, and checks that a game can start on both.
void tst_UnidadJugadores::missedOnlyIsChosenAndRemembered()
{
    Fixture f;
    // Bea missed the question of Grupo 2 an hour ago; nobody missed the one of Grupo 5.
    const qint64 bea = f.db.scalar(QStringLiteral("select Id from jugador where Jugador = ?"),
                               { QStringLiteral("Bea") })
                           .toLongLong();
    const qint64 clave = f.db.scalar(QStringLiteral("select Clave from pregunta where Grupo = ?"),
                                 { QStringLiteral("Grupo 2") })
                             .toLongLong();
    // Records that Bea answered the question of "Grupo 2" with A and got it wrong. The keys were
    // read from the database because the row must point to the real player and question.
    f.db.exec(QStringLiteral("insert into jugada (Partida, Secuencia, Jugador, Puntos, Pregunta, "
                             "Opcion, Acierto) values (1, 1, ?, 0, ?, 'A', ?)"),
        { bea, clave, false });
    f.open();
    f.next();
    f.chooseGroup(QStringLiteral("Grupo 2"));
    f.next();
    auto *box = f.child<QCheckBox>("CFalladas");
    auto *periodo = f.child<QComboBox>("CPeriodoFalladas");
    QVERIFY(box->isVisible());
    QCOMPARE(box->text().remove(QLatin1Char('&')), QStringLiteral("Solo las preguntas falladas"));
    QCOMPARE(box->accessibleName(), QStringLiteral("Solo las preguntas falladas"));
    QVERIFY(!box->isChecked()); // off until chosen
    // The period means something only together with the box, so it stays disabled until the box is
    // ticked.
    QVERIFY(!periodo->isEnabled());
    QCOMPARE(periodo->currentText(), QStringLiteral("últimos 30 días"));
    // Alt+F ticks it; the game asks only what these players missed.
    QTest::keyClick(f.wizard.get(), Qt::Key_F, Qt::AltModifier);
    QTRY_VERIFY(box->isChecked());
    QVERIFY(periodo->isEnabled());
    f.next();
    QCOMPARE(Fixture::games().size(), 1);
    const TPartida *partida = Fixture::games().first()->partida();
    QVERIFY(partida);
    QCOMPARE(partida->vista().TxtPregunta, QStringLiteral("¿Capital de Francia?"));
    // On a group with nothing missed the game says so.
    f.show();
    // The wizard comes back on its last page, so one step back is the list of groups.
    f.back();
    f.chooseGroup(QStringLiteral("Grupo 5"));
    f.next();
    periodo->setCurrentIndex(3); // este curso
    f.next();
    QCOMPARE(Fixture::games().size(), 2);
    // Either of the two windows may come first, so the message is looked for in both.
    bool said = false;
    for (TFormJugar *game : Fixture::games())
        said = said || game->partida()->vista().LMensaje == TPartida::textoSinFalladas();
    QVERIFY(said);
    // A wizard made on the next run finds both choices in the settings file.
    TFormJugadores again(*f.data);
    QVERIFY(again.findChild<QCheckBox *>(QStringLiteral("CFalladas"))->isChecked());
    QCOMPARE(again.findChild<QComboBox *>(QStringLiteral("CPeriodoFalladas"))->currentIndex(), 3);
    // Only the box is unticked; the period keeps its last value in the settings.
    box->setChecked(false);
    TFormJugadores third(*f.data);
    QVERIFY(!third.findChild<QCheckBox *>(QStringLiteral("CFalladas"))->isChecked());
}

QTEST_MAIN(tst_UnidadJugadores)
#include "tst_UnidadJugadores.moc"
