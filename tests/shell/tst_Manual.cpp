// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// The windows as a new user first sees them, on the starter catalogue the program makes at its
// first start: the pictures of the README and of the guide (written when
// SABELOT_SCREENSHOTS_DIR is set), and a check that what they show is that catalogue.
#include "game/UnidadJugar.h"
#include "shell/Application.h"
#include "shell/MenuPrincipal.h"
#include "shell/StartUp.h"
#include "store/connection/ConexionBD.h"
#include "support/Gui.h"

#include <QAbstractButton>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

// Starts the program through its own start-up in a new user's home, drives it with mouse clicks,
// saves pictures on the way and checks some texts and one stored score. initTestCase makes the
// main window that both tests share; cleanupTestCase closes and destroys it. The tests open
// windows through click, and wizardAndGame asks validAnswer for the right answer, read over the
// main window's own connection. Qt Test runs the slots in the order they are declared, so the game
// is over before the catalogue windows open.
class tst_Manual : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void wizardAndGame();
    void catalogueWindows();

private:
    void click(const char *action) const;
    [[nodiscard]] QString validAnswer(const QString &question) const;

    std::unique_ptr<TFormPrincipal> m_principal;
};

void tst_Manual::initTestCase()
{
    int status = -1;
    m_principal = shell::startUp({ QStringLiteral("sabelot") }, status);
    QVERIFY(m_principal);
    m_principal->resize(1024, 700);
    // Mouse clicks need a window that is on the screen, so a main window that does not show up in
    // time fails here, before the tests.
    QVERIFY(QTest::qWaitForWindowExposed(m_principal.get()));
}

void tst_Manual::cleanupTestCase()
{
    // Qt Test runs this even when initTestCase has failed, and then the pointer may be null.
    if (m_principal)
        m_principal->close();
    m_principal.reset();
}

void tst_Manual::click(const char *action) const
{
    QAction *found = m_principal->findChild<QAction *>(QString::fromLatin1(action));
    QVERIFY(found);
    // Clicks the toolbar's button instead of triggering the action, so the test takes the same
    // path as the user's mouse.
    QTest::mouseClick(m_principal->toolBar()->widgetForAction(found), Qt::LeftButton);
}

QString tst_Manual::validAnswer(const QString &question) const
{
    QSqlQuery query(m_principal->datos().connection.database());
    // The question is bound as a value because its text may hold quotes.
    query.prepare(QStringLiteral("select RespuestaValida from pregunta where Pregunta = ?"));
    query.addBindValue(question);
    // A failed query and a question that is not found both give an empty string, which the caller
    // must reject.
    if (!query.exec() || !query.next())
        return {};
    return query.value(0).toString();
}

// The wizard's three pages with the starter players and a game on the world's geography: Ana
// answers right, then wrong, and the turn is Luis's.
void tst_Manual::wizardAndGame()
{
    // A row of the list counted from 0, so 6 is the seventh entry; game->grupo() confirms the
    // choice further down.
    const int geografia = 6; // "Grupo 7"
    // Set up before the click on "Nuevo juego", since this callback is what turns the pages while
    // the wizard is modal.
    auto wizard = testsupport::onNextModal([](QWidget *dialog) {
        // Runs the event loop for a moment so that the page is painted before its picture is
        // taken.
        QTest::qWait(50);
        testsupport::grabToPng(dialog, QStringLiteral("manual-asistente-jugadores"));
        auto *next = dialog->findChild<QAbstractButton *>(QStringLiteral("SpeedButton2"));
        QTest::mouseClick(next, Qt::LeftButton);
        auto *groups = dialog->findChild<QListWidget *>(QStringLiteral("LGrupo"));
        // A list widget takes its mouse events in the viewport, and visualItemRect gives its
        // rectangle in the viewport's coordinates.
        QTest::mouseClick(groups->viewport(), Qt::LeftButton, {},
            groups->visualItemRect(groups->item(geografia)).center());
        QTest::qWait(50);
        testsupport::grabToPng(dialog, QStringLiteral("manual-asistente-grupos"));
        QTest::mouseClick(next, Qt::LeftButton);
        QTest::qWait(50);
        testsupport::grabToPng(dialog, QStringLiteral("manual-asistente-empezar"));
        QTest::mouseClick(next, Qt::LeftButton);
    });
    click("ActNuevoJuego");
    QVERIFY(wizard->wait());

    TFormJugar *game = nullptr;
    // The macro repeats the whole expression, assignment included, until a game window is shown;
    // game is valid from here on.
    QTRY_VERIFY((game = testsupport::shownWindow<TFormJugar>()));
    QCOMPARE(game->grupo(), QStringLiteral("Grupo 7"));
    auto *player = game->findChild<QLabel *>(QStringLiteral("LJugador"));
    QTRY_COMPARE(player->text(), QStringLiteral("Ana"));

    // The option that holds the valid answer, then one that does not.
    const auto options = [game] {
        // Pairs button OA with text MA, OB with MB and OC with MC. The list is built again for
        // each answer because the texts change with the question.
        QList<std::pair<QRadioButton *, QString>> list;
        for (const char *name : { "A", "B", "C" })
            list.append(
                { game->findChild<QRadioButton *>(QStringLiteral("O") + QLatin1String(name)),
                    game->findChild<QPlainTextEdit *>(QStringLiteral("M") + QLatin1String(name))
                        ->toPlainText() });
        return list;
    };
    const auto answer = [&](bool right) {
        const QString question
            = game->findChild<QPlainTextEdit *>(QStringLiteral("TxtPregunta"))->toPlainText();
        const QString valid = validAnswer(question);
        QVERIFY2(!valid.isEmpty(), qPrintable(question));
        for (const auto &[button, text] : options()) {
            // With right set, this takes the first option equal to the valid answer; without it,
            // the first that differs. If B is valid, answer(true) clicks B and answer(false)
            // clicks A.
            if ((text == valid) == right) {
                QTest::mouseClick(button, Qt::LeftButton);
                return;
            }
        }
        QFAIL("no option to mark");
    };
    answer(true);
    QCOMPARE(player->text(), QStringLiteral("Ana"));
    answer(false);
    QCOMPARE(player->text(), QStringLiteral("Luis"));
    QCOMPARE(game->findChild<QLabel *>(QStringLiteral("LVeredicto"))->text(),
        QStringLiteral("Respuesta incorrecta."));
    QTest::qWait(50);
    testsupport::grabToPng(game, QStringLiteral("manual-juego"));
    game->close();
    // Lets the events of the closing run before the score is read from the database.
    QApplication::processEvents();

    QSqlQuery scores(m_principal->datos().connection.database());
    scores.prepare(QStringLiteral("select Puntuacion from jugador where Jugador = ?"));
    scores.addBindValue(QStringLiteral("Ana"));
    QVERIFY(scores.exec() && scores.next());
    // One right and one wrong answer leave Ana with 10 points in the table.
    QCOMPARE(scores.value(0).toInt(), 10);
}

// The topics and questions windows in the main window on the starter catalogue, and the scores.
void tst_Manual::catalogueWindows()
{
    click("ActTemas");
    QMdiArea *area = m_principal->clientArea();
    // The count is 1 again for the questions window further down because the windows are closed in
    // between.
    QTRY_COMPARE(area->subWindowList().size(), 1);
    QTest::qWait(50);
    testsupport::grabToPng(m_principal.get(), QStringLiteral("manual-temas"));
    area->closeAllSubWindows();

    click("ActPreguntas");
    QTRY_COMPARE(area->subWindowList().size(), 1);
    QWidget *preguntas = area->subWindowList().constFirst();
    // The editor must show the record on which the questions table stands, which ties the picture
    // to the catalogue.
    QCOMPARE(preguntas->findChild<QPlainTextEdit *>(QStringLiteral("DBMemo1"))->toPlainText(),
        m_principal->datos().TPreguntas.asText(QStringLiteral("Pregunta")));
    QTest::qWait(50);
    testsupport::grabToPng(preguntas, QStringLiteral("manual-preguntas"));
    area->closeAllSubWindows();

    auto scores = testsupport::onNextModal([](QWidget *window) {
        QTest::qWait(50);
        testsupport::grabToPng(window, QStringLiteral("manual-puntuaciones"));
        window->close();
    });
    click("ActPuntuaciones");
    QVERIFY(scores->wait());
}

int main(int argc, char *argv[])
{
    // Declared first and so destroyed last: the folder outlives the application and the test that
    // work in it.
    QTemporaryDir home;
    // Comes before the application object and the start-up, so that both already find the new
    // home.
    testsupport::becomeNewUser(home);
    shell::Application app(argc, argv);
    tst_Manual test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_Manual.moc"
