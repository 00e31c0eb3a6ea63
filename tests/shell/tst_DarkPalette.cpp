// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// Every window under a dark theme: texts on the backgrounds the windows fix themselves (aqua,
// olive) and on the tooltip colour, and the navigator's pictures, must stay readable. The
// windows are pictured as <name>-oscuro.png for a person to look at.
#include "ShellFixture.h"
#include "game/UnidadJugar.h"
#include "shell/UnidadPuntuaciones.h"
#include "support/Gui.h"
#include "widgets/Colours.h"
#include "widgets/data/DbNavigator.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QHash>
#include <QImage>
#include <QListWidget>
#include <QScopeGuard>
#include <QToolButton>

using shelltest::Frame;

namespace {

// How well the most different colour of a widget stands out from its commonest one, its
// background: text shows in the colour it is drawn in at the heart of its strokes.
double legibility(QWidget *widget, QRect area = QRect())
{
    // A scroll area draws its content in its viewport, so that is what gets measured; its frame
    // and scroll bars would add colours that are not text.
    if (auto *scrolled = qobject_cast<QAbstractScrollArea *>(widget))
        widget = scrolled->viewport();
    // No area given means the whole widget. This comes after the switch to the viewport, so the
    // rectangle is the viewport's own.
    if (area.isNull())
        area = widget->rect();
    // Taken from the whole window, so that what shows through a transparent control is there.
    QWidget *window = widget->window();
    const QRect place(widget->mapTo(window, area.topLeft()), area.size());
    // RGB32 stores one opaque 32-bit value per pixel, so a scan line can be read as QRgb and equal
    // colours fall on the same key of the hash.
    const QImage image = window->grab(place).toImage().convertToFormat(QImage::Format_RGB32);
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            ++counts[line[x]];
    }
    QRgb background = 0;
    // Starting below zero lets the first colour counted become the background; after that a colour
    // must be strictly commoner to replace it.
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    }
    // This is the floor of the result. An empty picture leaves no colour to compare and returns
    // 1.0, which fails even the lowest limit used here, 1.8.
    double best = 1.0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        best = std::max(best, widgets::contrast(QColor(it.key()), QColor(background)));
    return best;
}

// Two players and two topics give the grids a row 1 besides the current row 0. The right answer,
// París, is the second option, so option A (Roma) is a wrong one for the game test.
void addRows(const testsupport::TestDatabase &db)
{
    db.addPlayer(QStringLiteral("Ana"), true, 30);
    db.addPlayer(QStringLiteral("Luis"), false, 10);
    db.addTopic(QStringLiteral("GEO"), QStringLiteral("Geografía"), QStringLiteral("Países"));
    db.addTopic(QStringLiteral("HIST"), QStringLiteral("Historia"), QStringLiteral("Fechas"));
    db.addQuestion(QStringLiteral("¿Capital de Francia?"), QStringLiteral("París"),
        QStringLiteral("Roma"), QStringLiteral("París"), QStringLiteral("Berlín"),
        QStringLiteral("GEO"), QStringLiteral("Grupo 1"));
}

// The text of a row that is not the current one, whose colours the selection does not change.
double cellLegibility(QWidget *view, int row, int column)
{
    auto *items = qobject_cast<QAbstractItemView *>(view);
    if (!items)
        qFatal("not a list or grid");
    // visualRect answers in viewport coordinates, so the viewport is passed and not the view. The
    // row must exist: an invalid index gives a null rectangle, which legibility takes as the whole
    // viewport.
    return legibility(items->viewport(), items->visualRect(items->model()->index(row, column)));
}

// Finds a control by object name and type at any depth. A missing one ends the test program
// through qFatal, so callers use the result without testing it for null.
template <typename T = QWidget> T *child(QWidget *window, const char *name)
{
    T *found = window->findChild<T *>(QString::fromLatin1(name));
    if (!found)
        qFatal("no control %s", name);
    return found;
}

} // namespace

// A text must stand out at least this much (the usual rule for body text).
#define QVERIFY_READABLE(widget)                                                                   \
    QVERIFY2(legibility(widget) >= 4.5,                                                            \
        qPrintable(QStringLiteral("%1: %2").arg((widget)->objectName()).arg(legibility(widget))))

// The palette is set once for the whole run, while each test builds its own Frame on the rows of
// addRows. Dialogs are measured from inside a onNextModal callback, which has to be in place
// before the click or key that opens them.
class tst_DarkPalette final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void catalogueWindows();
    void topicDialog();
    void wizardAndGame();
    void scoresWindow();

private:
    // The navigator's pictures show (as pictures need, 3:1): bright when the button can be
    // used, dimmer when not.
    static void navigatorVisible(widgets::DbNavigator *navigator)
    {
        for (QToolButton *button : navigator->findChildren<QToolButton *>()) {
            if (button->isHidden())
                continue;
            const double shown = legibility(button);
            // A failed check returns from this helper alone: the test is marked as failed, but its
            // caller goes on. A disabled button that reaches 2.0 passes, an enabled one with the
            // same figure does not.
            QVERIFY2(shown >= (button->isEnabled() ? 3.0 : 1.8),
                qPrintable(QStringLiteral("%1 (%2): %3")
                               .arg(button->objectName(), button->isEnabled() ? "on" : "off")
                               .arg(shown)));
        }
    }
};

// Qt Test runs this before the first test function, so the windows made later start out with the
// dark palette.
void tst_DarkPalette::initTestCase()
{
    // A dark theme, as a dark desktop gives it: light text on dark grounds, dark tooltips too.
    QPalette dark;
    const QColor window(53, 53, 53);
    const QColor light(235, 235, 235);
    dark.setColor(QPalette::Window, window);
    dark.setColor(QPalette::WindowText, light);
    dark.setColor(QPalette::Base, QColor(35, 35, 35));
    dark.setColor(QPalette::AlternateBase, window);
    // Deliberately different from Base (30 against 35): the tests compare a control's Base with
    // this colour, and equal values could not tell a control that follows the tooltip colour from
    // one left with the theme's Base.
    dark.setColor(QPalette::ToolTipBase, QColor(30, 30, 30));
    dark.setColor(QPalette::ToolTipText, light);
    dark.setColor(QPalette::PlaceholderText, QColor(150, 150, 150));
    dark.setColor(QPalette::Text, light);
    dark.setColor(QPalette::Button, window);
    dark.setColor(QPalette::ButtonText, light);
    dark.setColor(QPalette::BrightText, Qt::red);
    dark.setColor(QPalette::Highlight, QColor(42, 130, 218));
    dark.setColor(QPalette::HighlightedText, Qt::black);
    // Setting a role without a group sets it for all groups, so the dimmer disabled texts have to
    // come after the calls above or they would be overwritten.
    for (const QPalette::ColorRole role :
        { QPalette::WindowText, QPalette::Text, QPalette::ButtonText })
        dark.setColor(QPalette::Disabled, role, QColor(127, 127, 127));
    QApplication::setPalette(dark);
}

void tst_DarkPalette::catalogueWindows()
{
    Frame frame(addRows);
    frame.click("ActTemas");
    QWidget *temas = frame.child(QStringLiteral("FormTemas"))->widget();
    QVERIFY(cellLegibility(child(temas, "DBGrid1"), 1, 0) >= 4.5);
    // The grid takes the tooltip colour as its background, (30, 30, 30) here, and not the theme's
    // Base.
    QCOMPARE(child(temas, "DBGrid1")->palette().color(QPalette::Base),
        QApplication::palette().color(QPalette::ToolTipBase));
    navigatorVisible(child<widgets::DbNavigator>(temas, "DBNavigator1"));
    testsupport::grabToPng(frame.principal.get(), QStringLiteral("principal-temas-oscuro"));
    // The parent is the MDI subwindow, so the picture includes its title bar and frame.
    testsupport::grabToPng(temas->parentWidget(), QStringLiteral("temas-oscuro"));

    frame.click("ActPreguntas");
    QWidget *preguntas = frame.child(QStringLiteral("FormPreguntas"))->widget();
    for (const char *name : { "DBMemo1", "DBMemo2", "Label1", "DBComboBox1", "DBLookupComboBox1" })
        QVERIFY_READABLE(child(preguntas, name));
    navigatorVisible(child<widgets::DbNavigator>(preguntas, "DBNavigator1"));
    testsupport::grabToPng(preguntas->parentWidget(), QStringLiteral("preguntas-oscuro"));
}

void tst_DarkPalette::topicDialog()
{
    Frame frame(addRows);
    frame.click("ActTemas");
    QWidget *temas = frame.child(QStringLiteral("FormTemas"))->widget();
    // The figures are gathered while the dialog is open and checked once it has closed, so one
    // unreadable control does not stop the others from being measured.
    QList<QPair<QString, double>> seen;
    auto answer = testsupport::onNextModal([&](QWidget *dialog) {
        const auto closing = qScopeGuard([dialog] { dialog->close(); }); // also when a check fails
        for (const char *name : { "Label1", "Label2", "Label3", "DBEdit1", "DBEdit2", "DBEdit3",
                 "SpeedButton1", "SpeedButton2" })
            seen << qMakePair(QString::fromLatin1(name), legibility(child(dialog, name)));
        // The olive is the dialog's own, and so is its black text.
        QCOMPARE(dialog->palette().color(QPalette::WindowText), QColor(Qt::black));
        // The edit boxes do not take the olive: their ground is the tooltip colour, as in the
        // topics grid.
        QCOMPARE(child(dialog, "DBEdit2")->palette().color(QPalette::Base),
            QApplication::palette().color(QPalette::ToolTipBase));
        testsupport::grabToPng(dialog, QStringLiteral("nuevo-tema-oscuro"));
    });
    QTest::keyClick(child(temas, "DBGrid1"), Qt::Key_F5);
    QVERIFY(answer->wait());
    // Shows that the callback measured its eight controls; an empty list would pass the loop below
    // without checking anything.
    QCOMPARE(seen.size(), 8);
    for (const auto &[name, shown] : seen)
        QVERIFY2(shown >= 4.5, qPrintable(QStringLiteral("%1: %2").arg(name).arg(shown)));
}

void tst_DarkPalette::wizardAndGame()
{
    Frame frame(addRows);
    // Becomes true once the wizard's checks have passed. A failed check returns from the callback
    // early, and the guard then closes the wizard so that its modal loop can end.
    bool checked = false;
    auto answer = testsupport::onNextModal([&](QWidget *wizard) {
        const auto closing = qScopeGuard([wizard, &checked] {
            if (!checked)
                wizard->close(); // a check failed
        });
        const auto next
            = [wizard] { QTest::mouseClick(child(wizard, "SpeedButton2"), Qt::LeftButton); };
        QVERIFY_READABLE(child(wizard, "Label1"));
        // Row 1 is the second player: column 1 holds the name and column 2 whether the player is
        // active.
        QVERIFY(cellLegibility(child(wizard, "DBGrid1"), 1, 1) >= 4.5); // Luis
        QVERIFY(cellLegibility(child(wizard, "DBGrid1"), 1, 2) >= 4.5); // No
        QCOMPARE(child(wizard, "DBGrid1")->palette().color(QPalette::Text), QColor(Qt::black));
        navigatorVisible(child<widgets::DbNavigator>(wizard, "DBNavigator1"));
        testsupport::grabToPng(wizard, QStringLiteral("wizard-p1-oscuro"));
        next();
        QVERIFY_READABLE(child(wizard, "Label2"));
        QVERIFY(cellLegibility(child(wizard, "LGrupo"), 3, 0) >= 4.5);
        auto *list = child<QListWidget>(wizard, "LGrupo");
        // A group is chosen before moving on to the third page. The legibility of row 3 was
        // measured before this, with the selection still untouched.
        list->setCurrentRow(0);
        testsupport::grabToPng(wizard, QStringLiteral("wizard-p2-oscuro"));
        next();
        QVERIFY_READABLE(child(wizard, "Label3"));
        QVERIFY_READABLE(child(wizard, "Label4"));
        // Held to 3.0, the figure for a usable navigator picture, and not to the 4.5 for text.
        QVERIFY(legibility(child(wizard, "SpeedButton1")) >= 3.0);
        testsupport::grabToPng(wizard, QStringLiteral("wizard-p3-oscuro"));
        // Set before the last click: from here on the wizard closes by starting the game, and the
        // guard must leave it alone.
        checked = true;
        next(); // starts the game
    });
    frame.click("ActNuevoJuego");
    QVERIFY(answer->wait());
    // A check that fails inside the callback does not return from this function, so the flag is
    // tested here before the game is looked for.
    QVERIFY(checked);
    TFormJugar *game = testsupport::shownWindow<TFormJugar>();
    QVERIFY(game);
    QVERIFY(QTest::qWaitForWindowExposed(game));
    auto *option = child<QWidget>(game, "OA");
    // Clicks near the left edge at mid height, where the radio button has its indicator. Answering
    // also fills the verdict label, which is measured next.
    QTest::mouseClick(option, Qt::LeftButton, {}, QPoint(8, option->height() / 2)); // wrong
    for (const char *name : { "LJugador", "LabelPuntuacion", "LMensaje", "LVeredicto",
             "TxtPregunta", "MA", "MC", "OB" })
        QVERIFY_READABLE(child(game, name));
    QCOMPARE(child(game, "TxtPregunta")->palette().color(QPalette::Base),
        QApplication::palette().color(QPalette::ToolTipBase));
    testsupport::grabToPng(game, QStringLiteral("game-oscuro"));
    game->close();
}

void tst_DarkPalette::scoresWindow()
{
    Frame frame(addRows);
    // Stays 0 if the callback never measures, and 0 fails the check at the end.
    double shown = 0;
    auto answer = testsupport::onNextModal([&](QWidget *scores) {
        const auto closing = qScopeGuard([scores] { scores->close(); });
        // Keeps the worse of the two cells of the second row, so a single limit covers both.
        shown = std::min(cellLegibility(child(scores, "DBGrid1"), 1, 0),
            cellLegibility(child(scores, "DBGrid1"), 1, 1));
        testsupport::grabToPng(scores, QStringLiteral("puntuaciones-oscuro"));
    });
    frame.click("ActPuntuaciones");
    QVERIFY(answer->wait());
    QVERIFY2(shown >= 4.5, qPrintable(QString::number(shown)));
}

QTEST_MAIN(tst_DarkPalette)
#include "tst_DarkPalette.moc"
