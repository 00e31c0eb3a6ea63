// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// The guide on F1, pressed where a user presses it: the main window, a child window, a game
// window, and the modal wizard and scores window; and the line an empty main window shows.
#include "ShellFixture.h"
#include "game/UnidadJugar.h"
#include "shell/Application.h"
#include "shell/Ayuda.h"
#include "support/Gui.h"
#include "widgets/ErrorBox.h"

#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>

#include <memory>

using shelltest::Frame;

namespace {

// Passed to Frame as its before() step, so these rows are in the database when the main window is
// built. The question goes in after the topic GEO that it names, and its group "Grupo 1" is the
// one startGame opens, so the two strings must change together.
void addGame(const testsupport::TestDatabase &db)
{
    db.addPlayer(QStringLiteral("Ana"), true, 0);
    db.addPlayer(QStringLiteral("Luis"), true, 0);
    db.addTopic(QStringLiteral("GEO"), QStringLiteral("Geografía"));
    db.addQuestion(QStringLiteral("¿Cuál es la capital de Portugal?"), QStringLiteral("Lisboa"),
        QStringLiteral("Oporto"), QStringLiteral("Lisboa"), QStringLiteral("Braga"),
        QStringLiteral("GEO"), QStringLiteral("Grupo 1"));
}

// A game window, shown and active, as the wizard opens it; it must go before the frame's
// connection does.
std::unique_ptr<TFormJugar> startGame(const Frame &frame)
{
    // The window works on the main window's own connection. Callers declare the returned pointer
    // after their Frame, so reverse destruction order drops the game first.
    auto game = std::make_unique<TFormJugar>(
        frame.principal->datos().connection, QStringLiteral("Grupo 1"));
    game->show();
    QApplication::setActiveWindow(game.get());
    // QVERIFY fails with a bare return, which a function returning a pointer cannot use, so a
    // window that is not exposed only logs a warning and the test goes on.
    if (!QTest::qWaitForWindowExposed(game.get()))
        qWarning("the game window was not exposed");
    return game;
}

// What F1 left on screen, read at once (a modal helper must not see it close).
struct Seen {
    // The defaults describe "no guide came up", which is what pressF1 returns when there is none.
    bool shown = false;
    QWidget *parent = nullptr;
    Qt::WindowModality modality = Qt::NonModal;
    QString title;
    QString documentTitle;
    bool modalOnTop = false;
};

// keyClick delivers the key before it returns, so the guide can be read on the next line. The
// values are copied out because the guide may be closed or deleted by the time a test compares
// them; the parent pointer is only good for comparing while that window lives.
Seen pressF1(QWidget *where)
{
    QTest::keyClick(where, Qt::Key_F1);
    Seen seen;
    TFormAyuda *help = TFormAyuda::current();
    if (!help)
        return seen;
    seen.shown = help->isVisible();
    seen.parent = help->parentWidget();
    seen.modality = help->windowModality();
    seen.title = help->windowTitle();
    seen.documentTitle = help->browser()->documentTitle();
    seen.modalOnTop = QApplication::activeModalWidget() == help;
    return seen;
}

// A failing check here returns from this helper only: the failure is recorded, but the calling
// test runs on. Callers therefore still test TFormAyuda::current() before they use it.
void checkGuide(const Seen &seen)
{
    QVERIFY(seen.shown);
    QCOMPARE(seen.title, QStringLiteral("Ayuda de Sabelot"));
    QCOMPARE(seen.documentTitle, QStringLiteral("Guía de Sabelot"));
}

// Pixels of the client area that no child window covers and that differ from its plain colour.
int hintPixels(const Frame &frame, const QColor &plain)
{
    QMdiArea *area = frame.principal->clientArea();
    const QImage image = area->viewport()->grab().toImage();
    // The grabbed image is in device pixels, child window geometry in logical ones. With a ratio
    // of 2, image pixel (300, 100) is compared with the windows as point (150, 50).
    const qreal ratio = image.devicePixelRatio();
    int differing = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QPoint point(qRound(x / ratio), qRound(y / ratio));
            bool covered = false;
            for (const QMdiSubWindow *sub : area->subWindowList())
                covered = covered || (sub->isVisible() && sub->geometry().contains(point));
            // The comparison is exact, so a single pixel off the plain colour counts. That makes 0
            // a strict "nothing drawn", while tests for the hint ask only for more than 0.
            if (!covered && image.pixel(x, y) != plain.rgb())
                ++differing;
        }
    }
    return differing;
}

} // namespace

// Qt Test runs the private slots in the order declared, once per row where a slot has a _data
// partner, and calls cleanup after each run. Every test builds its own Frame, so no database or
// window is shared between them.
class tst_Ayuda final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup();

    void f1ShowsGuideOverTheWindow_data();
    void f1ShowsGuideOverTheWindow();
    void f1OverModalWindowIsModalToIt_data();
    void f1OverModalWindowIsModalToIt();
    void guideMovesToTheNextWindowWhereItWasRead();
    void guideShowsEveryPictureAndLink();
    void otherKeysLeaveGuideClosed_data();
    void otherKeysLeaveGuideClosed();

    void emptyFrameSaysWhereToStart();

    void screenshots();
};

// By now the test's Frame is gone, and a guide parented to one of its windows with it. One that is
// still alive is deleted here so that the next row starts without a guide; deleting null does
// nothing.
void tst_Ayuda::cleanup() { delete TFormAyuda::current(); }

void tst_Ayuda::f1ShowsGuideOverTheWindow_data()
{
    QTest::addColumn<QString>("where");
    QTest::newRow("main window") << "principal";
    QTest::newRow("topics child window") << "temas";
    QTest::newRow("questions child window") << "preguntas";
    QTest::newRow("game window") << "juego";
}

void tst_Ayuda::f1ShowsGuideOverTheWindow()
{
    QFETCH(QString, where);
    Frame frame(addGame);
    std::unique_ptr<TFormJugar> game;
    QWidget *target = frame.principal.get();
    // A topics or questions window sits inside the main window's MDI area, so the guide is still
    // expected to belong to the main window. Only the game, a top-level window, becomes the parent
    // itself.
    QWidget *expectedParent = frame.principal.get();
    if (where == QLatin1String("temas") || where == QLatin1String("preguntas")) {
        frame.click(where == QLatin1String("temas") ? "ActTemas" : "ActPreguntas");
        QMdiSubWindow *sub = frame.principal->clientArea()->activeSubWindow();
        QVERIFY(sub);
        // A real key press arrives at the focused widget and travels up from there, so F1 is sent
        // to that widget, or to the form itself when nothing in it has the focus.
        target = sub->widget()->focusWidget() ? sub->widget()->focusWidget() : sub->widget();
    } else if (where == QLatin1String("juego")) {
        game = startGame(frame);
        target = game->focusWidget() ? game->focusWidget() : game.get();
        expectedParent = game.get();
    }
    const Seen seen = pressF1(target);
    checkGuide(seen);
    QCOMPARE(seen.parent, expectedParent);
    QCOMPARE(seen.modality, Qt::NonModal);
    // The guide leaves the window it came over as it was.
    QVERIFY(target->window()->isVisible());
}

void tst_Ayuda::f1OverModalWindowIsModalToIt_data()
{
    QTest::addColumn<QString>("child"); // a child window opened first, or none
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("window");
    QTest::newRow("wizard") << ""
                            << "ActNuevoJuego"
                            << "FormJugadores";
    QTest::newRow("scores window") << ""
                                   << "ActPuntuaciones"
                                   << "FormPuntuaciones";
    // This row opens a child window first, so the modal dialog comes up with the topics window
    // already there.
    QTest::newRow("topic dialog") << "ActTemas"
                                  << "ActNuevo"
                                  << "FormNuevoTema";
}

void tst_Ayuda::f1OverModalWindowIsModalToIt()
{
    QFETCH(QString, child);
    QFETCH(QString, action);
    QFETCH(QString, window);
    Frame frame(addGame);
    if (!child.isEmpty())
        frame.click(child.toLatin1().constData());
    // A QPointer turns null when its window is destroyed, so the last step cannot match a stale
    // address.
    QPointer<QWidget> modal;
    Seen seen;
    bool overModal = false;
    bool modalStillOpen = false;
    // The steps are queued before the action is triggered, since a modal window can hold trigger()
    // until it closes. They answer in turn the modal window, the guide over it, and the same
    // window once the guide has gone.
    auto answer = std::make_unique<testsupport::ModalAnswer>();
    answer
        ->thenCall([&](QWidget *shown) {
            modal = shown;
            QWidget *focus = shown->focusWidget() ? shown->focusWidget() : shown;
            seen = pressF1(focus);
            // Compared here, while the window surely exists, and kept as a bool for the checks
            // after it has closed.
            overModal = seen.parent == shown;
            // Without a guide to answer next, the window must not stay open for ever.
            if (!seen.shown)
                qobject_cast<QDialog *>(shown)->reject();
        })
        .thenCall([&](QWidget *help) {
            // The guide, on top of the modal window, is read and closed there.
            QCOMPARE(help, TFormAyuda::current());
            QTest::keyClick(help, Qt::Key_Escape);
        })
        .thenCall([&](QWidget *again) {
            modalStillOpen = again == modal && again->isVisible();
            again->close();
        });
    // findChild searches the whole tree under the main window, open child windows included.
    auto *command = frame.principal->findChild<QAction *>(action);
    QVERIFY(command);
    command->trigger();
    QVERIFY(answer->wait());
    QCOMPARE(answer->seen().at(0).objectName, window);
    QCOMPARE(answer->seen().at(1).objectName, QStringLiteral("FormAyuda"));
    checkGuide(seen);
    QVERIFY(overModal);
    QCOMPARE(seen.modality, Qt::WindowModal);
    QVERIFY(seen.modalOnTop);
    QVERIFY(modalStillOpen);
    // Closed with the window it came over (the topic dialog frees itself on close).
    QVERIFY(!TFormAyuda::current() || !TFormAyuda::current()->isVisible());
}

void tst_Ayuda::guideMovesToTheNextWindowWhereItWasRead()
{
    Frame frame(addGame);
    checkGuide(pressF1(frame.principal.get()));
    TFormAyuda *help = TFormAyuda::current();
    QVERIFY(help);
    QScrollBar *bar = help->browser()->verticalScrollBar();
    // With nothing to scroll, the position would be 0 before and after, and the later comparison
    // would prove nothing. Halfway down, a jump to either end shows up.
    QVERIFY(bar->maximum() > 0);
    bar->setValue(bar->maximum() / 2);
    const int place = bar->value();

    std::unique_ptr<TFormJugar> game = startGame(frame);
    const Seen seen = pressF1(game.get());
    checkGuide(seen);
    QCOMPARE(TFormAyuda::current(), help); // one help window, not a second one
    QCOMPARE(seen.parent, game.get());
    QCOMPARE(help->browser()->verticalScrollBar()->value(), place);

    // F1 in the guide itself keeps it where it is.
    QCOMPARE(pressF1(help->browser()).parent, game.get());
    QCOMPARE(TFormAyuda::current(), help);

    // Closing the game window takes the guide with it; the next F1 opens it again.
    game.reset();
    // The guide was a child of the game window and is deleted with it, so help dangles from here
    // on and must not be used again.
    QVERIFY(!TFormAyuda::current());
    checkGuide(pressF1(frame.principal.get()));
}

void tst_Ayuda::guideShowsEveryPictureAndLink()
{
    Frame frame;
    checkGuide(pressF1(frame.principal.get()));
    QVERIFY(TFormAyuda::current());
    QTextBrowser *browser = TFormAyuda::current()->browser();
    QTextDocument *document = browser->document();
    // Names are gathered over the whole document before any link is checked, because a link may
    // point forward to an anchor further down.
    QStringList anchors;
    QStringList links;
    QStringList pictures;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            anchors << format.anchorNames();
            // Only links within the guide are collected. The leading # is cut off, so "#menu" is
            // looked up as the anchor name "menu".
            if (format.isAnchor() && format.anchorHref().startsWith(QLatin1Char('#')))
                links << format.anchorHref().mid(1);
            if (format.isImageFormat())
                pictures << format.toImageFormat().name();
        }
    }
    // An empty list would let the loop below pass without checking a picture.
    QVERIFY(pictures.size() >= 5);
    for (const QString &picture : pictures) {
        const QVariant data = browser->loadResource(
            QTextDocument::ImageResource, browser->source().resolved(QUrl(picture)));
        QImage image;
        // The resource may come back as a decoded image or as raw bytes. A missing one yields no
        // bytes, the image stays null, and the check fails with the picture's name.
        if (data.userType() == QMetaType::QImage)
            image = data.value<QImage>();
        else
            image.loadFromData(data.toByteArray());
        QVERIFY2(!image.isNull(), qPrintable(picture));
    }
    QVERIFY(!links.isEmpty());
    for (const QString &link : links)
        QVERIFY2(anchors.contains(link), qPrintable(link));
}

void tst_Ayuda::otherKeysLeaveGuideClosed_data()
{
    // The modifiers travel as int in the table and are cast back to Qt::KeyboardModifiers when the
    // key is sent.
    QTest::addColumn<int>("modifiers");
    QTest::newRow("shift+f1") << int(Qt::ShiftModifier);
    QTest::newRow("ctrl+f1") << int(Qt::ControlModifier);
    QTest::newRow("alt+f1") << int(Qt::AltModifier);
}

void tst_Ayuda::otherKeysLeaveGuideClosed()
{
    QFETCH(int, modifiers);
    Frame frame;
    QTest::keyClick(frame.principal.get(), Qt::Key_F1, Qt::KeyboardModifiers(modifiers));
    QVERIFY(!TFormAyuda::current());
}

void tst_Ayuda::emptyFrameSaysWhereToStart()
{
    Frame frame;
    QMdiArea *area = frame.principal->clientArea();
    // The reference colour for hintPixels: any uncovered pixel that differs from it is taken as
    // part of the hint.
    const QColor plain = area->palette().color(QPalette::Dark);
    QVERIFY(area->subWindowList().isEmpty());
    QVERIFY(hintPixels(frame, plain) > 0);

    frame.click("ActTemas");
    QCOMPARE(area->subWindowList().size(), 1);
    QCOMPARE(hintPixels(frame, plain), 0);
    frame.click("ActPreguntas");
    QCOMPARE(area->subWindowList().size(), 2);
    QCOMPARE(hintPixels(frame, plain), 0);

    // The first window closed leaves the other: still nothing.
    frame.child(QStringLiteral("FormTemas"))->close();
    // A closed child window may leave the list only once the event loop has run, so the size is
    // polled instead of read once.
    QTRY_COMPARE(area->subWindowList().size(), 1);
    QCOMPARE(hintPixels(frame, plain), 0);
    frame.child(QStringLiteral("FormPreguntas"))->close();
    QTRY_VERIFY(area->subWindowList().isEmpty());
    QVERIFY(hintPixels(frame, plain) > 0);

    // A frame of another size draws it again in its middle.
    frame.principal->showNormal();
    // The new size can arrive some time after showNormal(), so the test waits for it before
    // looking for the hint again.
    QTRY_COMPARE(frame.principal->size(), QSize(538, 195));
    QVERIFY(hintPixels(frame, plain) > 0);
}

void tst_Ayuda::screenshots()
{
    Frame frame(addGame);
    // Frame shows the window maximized; a fixed size keeps the picture from depending on the
    // screen. The short wait lets pending layout and paint events run before the grab.
    frame.principal->resize(1024, 700);
    QTest::qWait(50);
    testsupport::grabToPng(frame.principal.get(), QStringLiteral("principal"));
    checkGuide(pressF1(frame.principal.get()));
    TFormAyuda *help = TFormAyuda::current();
    QVERIFY(help);
    QVERIFY(QTest::qWaitForWindowExposed(help));
    testsupport::grabToPng(help, QStringLiteral("ayuda"));
}

// Written out in place of QTEST_MAIN so that the tests run under shell::Application, with the
// application title set before any window is built. The exit code is the result of qExec, which is
// nonzero when a test fails.
int main(int argc, char *argv[])
{
    shell::Application app(argc, argv);
    widgets::setApplicationTitle(QStringLiteral("Norvalex Sabelot"));
    tst_Ayuda test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_Ayuda.moc"
