// The game's read-only text view beside the box it stands in for: a read-only QPlainTextEdit set
// up as the game window set up its question and options. Both get the same text at the same
// size; what they paint, how far they scroll, what the keys and the mouse select and copy, and
// what a screen reader reads must be the same.
#include "widgets/Colours.h"
#include "widgets/ReadOnlyText.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QImage>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <QTextCursor>
#include <QWheelEvent>

#include <memory>

using widgets::ReadOnlyText;

namespace {

// Put on the clipboard before each copy. A box that copies nothing then gives this text back, not
// something left there by the other box.
const QString sentinel = QStringLiteral("(lo que había en el portapapeles)");

// The families are tried in order, so the font used depends on what is installed, but it is the
// same for both boxes. A size in pixels keeps the text's height independent of the screen's
// resolution in dots per inch.
QFont gameFont(int pixels)
{
    QFont f;
    f.setFamilies({ QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
        QStringLiteral("DejaVu Sans") });
    f.setPixelSize(pixels);
    f.setBold(true);
    return f;
}

// What the game window's form and its look gave each box, in the order it gave it.
void lookLikeTheGame(QAbstractScrollArea *box, int pixels)
{
    box->setFrameShape(QFrame::NoFrame);
    // The vertical bar is always there, so the width left for the text, and with it the line
    // breaks, doesn't depend on how long the text is.
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setFont(gameFont(pixels));
    box->setFrameShape(QFrame::NoFrame);
    widgets::useToolTipColours(box, QPalette::Base, QPalette::Text, QColor(0x00, 0x00, 0xff));
}

// The two boxes side by side in one window, the same size, the same text.
struct Pair {
    // The window is the parent of both boxes and deletes them, so the two pointers are good for as
    // long as the Pair lives.
    QWidget window;
    QPlainTextEdit *edit = nullptr;
    ReadOnlyText *view = nullptr;

    // The order is look, geometry, showing, activation and then text, so both boxes lay out their
    // text at their final size and in their final font. On return both stand at the start of the
    // text with nothing selected.
    Pair(const QString &text, QSize size, int pixels)
    {
        edit = new QPlainTextEdit(&window);
        edit->setTabChangesFocus(true);
        edit->setUndoRedoEnabled(false);
        edit->setReadOnly(true);
        // This has to follow setReadOnly(), which sets the interaction flags itself and would
        // leave selection by the mouse only. The key tests need selection by the keyboard too.
        edit->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
        view = new ReadOnlyText(&window);
        // The casts give both pointers the one type that the list needs. Passing both boxes
        // through the same function means that a difference found later comes from the boxes and
        // not from their settings.
        for (QAbstractScrollArea *box :
            { static_cast<QAbstractScrollArea *>(edit), static_cast<QAbstractScrollArea *>(view) })
            lookLikeTheGame(box, pixels);
        edit->setGeometry(QRect(QPoint(0, 0), size));
        // The boxes stand 10 pixels apart: at 160x90 the view starts at x = 170 and the window is
        // 330x90.
        view->setGeometry(QRect(QPoint(size.width() + 10, 0), size));
        window.resize(2 * size.width() + 10, size.height());
        window.show();
        // Focus and the colours of a selection depend on the window being active. Without that the
        // comparisons would mean little, so the whole program stops here and not just one row.
        QApplication::setActiveWindow(&window);
        if (!QTest::qWaitForWindowActive(&window))
            qFatal("the window was never active");
        // The text as the game window put it into its box: within the box's one document.
        QTextCursor cursor(edit->document());
        // Inserting over the selected document replaces its content and leaves the cursor at the
        // end of the new text, which is why the cursor and the scroll bar are put back afterwards.
        cursor.select(QTextCursor::Document);
        cursor.insertText(text);
        // A new text is read from its start, with nothing selected.
        edit->setTextCursor(QTextCursor(edit->document()));
        edit->verticalScrollBar()->setValue(0);
        view->setText(text);
        // Lets pending layout, scroll bar and paint events run, so that the tests measure settled
        // boxes.
        QApplication::processEvents();
    }
};

// The texts both boxes are given, by name.
const QList<std::pair<const char *, QString>> &texts()
{
    // Between them the texts cover wrapping, an empty paragraph, a word wider than the narrow
    // boxes, a space that must not break, a line break inside a paragraph, a tab, and no text at
    // all.
    static const QList<std::pair<const char *, QString>> list = {
        { "short", QStringLiteral("¿Capital de Francia?") },
        { "long, wrapping",
            QStringLiteral("¿Cuál de estos ríos atraviesa más países antes de llegar al mar, "
                           "contando solo los que toca su cauce principal y no sus afluentes, "
                           "según los mapas que usamos en clase este trimestre?") },
        { "paragraphs",
            QStringLiteral("Primera línea.\nSegunda línea, algo más larga que la primera.\n\n"
                           "Cuarta, tras una vacía.") },
        { "accents and ñ",
            QStringLiteral(
                "¿En qué año llegó Colón? Año, niño, pingüino, ÁÉÍÓÚ, Ñandú y cigüeña.") },
        { "very long word",
            QStringLiteral(
                "La palabra esternocleidomastoideoesternocleidomastoideoesternocleidomastoideo "
                "no cabe.") },
        { "no-break space, line separator, tab",
            QStringLiteral("Mide 10\u00a0km de largo,\u2028sin\tcontar el desvío del puente "
                           "viejo.") },
        { "empty", QString() },
    };
    return list;
}

// Each text at each size.
void addTextsAtSizes()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("pixels");
    const QList<std::tuple<const char *, QSize, int>> sizes = { { "490x34", QSize(490, 34), 15 },
        { "160x90", QSize(160, 90), 16 }, { "735x102", QSize(735, 102), 16 } };
    for (const auto &[name, text] : texts()) {
        // Seven texts at three sizes give 21 rows, tagged like "short, 490x34".
        for (const auto &[sizeName, size, pixels] : sizes)
            QTest::addRow("%s, %s", name, sizeName) << text << size << pixels;
    }
}

// A picture of the box's left half in the colour of its top left corner alone.
QImage blank(QSize size, const QImage &like)
{
    // Copying from the grabbed picture gives the same size and format as the part it is compared
    // with, so only the pixels can differ. The left half keeps clear of the scroll bar, which
    // would differ from the background even if no text were painted.
    QImage image = like.copy(0, 0, size.width() / 2, size.height());
    image.fill(like.pixel(1, 1));
    return image;
}

// Describes how two pictures differ and saves both in the temporary directory for a look by eye.
// The row's name goes into the file names, so a later run of the same row overwrites its pictures.
QString differences(const QImage &edit, const QImage &view, const QString &row)
{
    // Checked first because the loops below use the bounds of one picture to read pixels from
    // both.
    if (edit.size() != view.size())
        return QStringLiteral("sizes differ");
    int count = 0;
    // Starts as a null rectangle, and uniting that with a pixel gives just the pixel. If (3,4) and
    // (10,6) differ, the result is 2 pixels within (3,4 8x3).
    QRect where;
    for (int y = 0; y < edit.height(); ++y) {
        for (int x = 0; x < edit.width(); ++x) {
            if (edit.pixel(x, y) != view.pixel(x, y)) {
                ++count;
                where |= QRect(x, y, 1, 1);
            }
        }
    }
    QString file = row;
    // Each run of other characters becomes one hyphen, so "accents and ñ, 160x90" turns into
    // "accents-and-160x90".
    file.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("-"));
    const QString base = QDir::temp().filePath(QStringLiteral("tst_ReadOnlyText-") + file);
    edit.save(base + QStringLiteral("-edit.png"));
    view.save(base + QStringLiteral("-view.png"));
    return QStringLiteral("%1 pixels differ within (%2,%3 %4x%5); pictures in %6-*.png")
        .arg(count)
        .arg(where.x())
        .arg(where.y())
        .arg(where.width())
        .arg(where.height())
        .arg(base);
}

// A key sequence as the rows name it: keys apart by spaces, "xN" repeats the key before.
QList<QKeyCombination> keys(const QString &sequence)
{
    QList<QKeyCombination> list;
    for (const QString &word : sequence.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (word.startsWith(QLatin1Char('x'))) {
            const int times = word.mid(1).toInt();
            // Counts from 1 because the key is already in the list once: "Shift+Right x5" adds
            // four copies to make five. A repeat needs a key before it, as last() has no meaning
            // on an empty list.
            for (int i = 1; i < times; ++i)
                list.append(list.last());
            continue;
        }
        const QKeySequence parsed(word);
        // A word such as "Ctrl+Shift+Right" is a single combination, so the first entry of the
        // parsed sequence is all of it.
        list.append(parsed[0]);
    }
    return list;
}

// Takes the focus for this box and so away from the other one. The selection made here stays when
// the focus moves on, which lets the tests drive one box after the other and compare them at the
// end.
void press(QWidget *box, const QList<QKeyCombination> &sequence)
{
    box->setFocus();
    for (const QKeyCombination key : sequence)
        QTest::keyClick(box, key.key(), key.keyboardModifiers());
}

// Returns what Ctrl+C put on the clipboard, or the sentinel if the box copied nothing. The key
// goes straight to the box, which needn't have the focus.
QString clipboardAfterCopy(QWidget *box)
{
    QApplication::clipboard()->setText(sentinel);
    QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
    return QApplication::clipboard()->text();
}

// From a press at from (unless the button is already down there) to a release at to.
void drag(QWidget *viewport, QPoint from, QPoint to, bool press = true)
{
    if (press)
        QTest::mousePress(viewport, Qt::LeftButton, {}, from);
    // Moves in four equal steps, the last of them exactly on the end point: from x = 9 to x = 245
    // the moves go to 68, 127, 186 and 245.
    for (int step = 1; step <= 4; ++step) {
        const QPoint at = from + (to - from) * step / 4;
        // No button changes in a move, but the left one is given as held, which is how a box tells
        // dragging from mere hovering.
        QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton,
            Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
    }
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);
}

// Gives null both when the box has no accessible interface and when that interface offers no text,
// so callers check before using it. The interface belongs to Qt's accessibility cache and is not
// to be deleted.
QAccessibleTextInterface *textInterface(QWidget *box)
{
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(box);
    return accessible ? accessible->textInterface() : nullptr;
}

// The range runs from start up to but not including end. The -1 pair stands for no selection,
// which keeps it apart from an empty range at position 0.
struct Selection {
    int start = -1;
    int end = -1;
    friend bool operator==(const Selection &, const Selection &) = default;
};

Selection accessibleSelection(QAccessibleTextInterface *text)
{
    if (text->selectionCount() == 0)
        return {};
    Selection s;
    text->selection(0, &s.start, &s.end);
    return s;
}

// QCOMPARE finds this overload through the argument's type and prints, for example, "[2, 7)" when
// a comparison fails. The string is allocated here and QCOMPARE frees it.
char *toString(const Selection &s)
{
    return QTest::toString(QStringLiteral("[%1, %2)").arg(s.start).arg(s.end));
}

} // namespace

// Four of the tests share one table of texts and sizes. The key test has its own, since it varies
// the keys at a single size.
class tst_ReadOnlyText : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void paintsWhatThePlainTextBoxPaints_data() { addTextsAtSizes(); }
    void paintsWhatThePlainTextBoxPaints();
    void scrollsAsFarAsThePlainTextBox_data() { addTextsAtSizes(); }
    void scrollsAsFarAsThePlainTextBox();
    void keysSelectAndCopyTheSame_data();
    void keysSelectAndCopyTheSame();
    void mouseSelectsTheSame_data() { addTextsAtSizes(); }
    void mouseSelectsTheSame();
    void readsTheSameToAScreenReader_data() { addTextsAtSizes(); }
    void readsTheSameToAScreenReader();
};

void tst_ReadOnlyText::paintsWhatThePlainTextBoxPaints()
{
    QFETCH(QString, text);
    QFETCH(QSize, size);
    QFETCH(int, pixels);
    Pair pair(text, size, pixels);
    // Only one box at a time can have the focus, and with it a caret, so both give it up before
    // the pictures are taken.
    pair.edit->clearFocus();
    pair.view->clearFocus();
    QVERIFY(!pair.edit->hasFocus() && !pair.view->hasFocus());
    const QImage edit = pair.edit->grab().toImage();
    const QImage view = pair.view->grab().toImage();
    // There is text to compare: the box's left half holds more than its background colour.
    if (!text.isEmpty())
        QVERIFY(edit.copy(0, 0, size.width() / 2, size.height()) != blank(size, edit));
    QVERIFY2(edit == view, qPrintable(differences(edit, view, QTest::currentDataTag())));

    // A selection left behind when the focus went elsewhere is painted alike.
    for (QWidget *box : { static_cast<QWidget *>(pair.edit), static_cast<QWidget *>(pair.view) }) {
        // press() sets the focus, so it is cleared again after the keys and both selections are
        // painted as those of a box without focus.
        press(box, keys(QStringLiteral("Ctrl+Right Shift+Down Shift+Right x3")));
        box->clearFocus();
    }
    // Makes sure that the next pictures really show a selection. An empty text has nothing to
    // select.
    QVERIFY(text.isEmpty() || pair.edit->textCursor().hasSelection());
    const QImage editSelected = pair.edit->grab().toImage();
    const QImage viewSelected = pair.view->grab().toImage();
    QVERIFY2(editSelected == viewSelected,
        qPrintable(differences(editSelected, viewSelected,
            QTest::currentDataTag() + QStringLiteral(" with a selection"))));

    // Scrolled to the end, the rows shown are the same too.
    pair.edit->verticalScrollBar()->setValue(pair.edit->verticalScrollBar()->maximum());
    // Each box goes to its own maximum, so a different scroll range would show here as different
    // rows.
    pair.view->verticalScrollBar()->setValue(pair.view->verticalScrollBar()->maximum());
    const QImage editEnd = pair.edit->grab().toImage();
    const QImage viewEnd = pair.view->grab().toImage();
    QVERIFY2(editEnd == viewEnd,
        qPrintable(differences(
            editEnd, viewEnd, QTest::currentDataTag() + QStringLiteral(" scrolled to the end"))));
}

void tst_ReadOnlyText::scrollsAsFarAsThePlainTextBox()
{
    QFETCH(QString, text);
    QFETCH(QSize, size);
    QFETCH(int, pixels);
    Pair pair(text, size, pixels);
    const QScrollBar *edit = pair.edit->verticalScrollBar();
    const QScrollBar *view = pair.view->verticalScrollBar();
    QCOMPARE(view->minimum(), edit->minimum());
    QCOMPARE(view->maximum(), edit->maximum());
    QCOMPARE(view->pageStep(), edit->pageStep());
    QCOMPARE(view->isEnabled(), edit->isEnabled());
    QCOMPARE(
        pair.view->horizontalScrollBar()->maximum(), pair.edit->horizontalScrollBar()->maximum());
    // A turn of the mouse wheel scrolls as far in both.
    for (QAbstractScrollArea *box : { static_cast<QAbstractScrollArea *>(pair.edit),
             static_cast<QAbstractScrollArea *>(pair.view) }) {
        const QPoint at(10, 10);
        // An angle of -120 is one notch of the wheel downwards. The event goes to the viewport,
        // where a real wheel event would arrive, and the scroll area passes it on to its bar.
        QWheelEvent wheel(at, box->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120),
            Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(box->viewport(), &wheel);
    }
    // If there is anywhere to scroll, the wheel must have moved the plain text box. Otherwise two
    // boxes stuck at 0 would count as equal.
    QVERIFY(edit->maximum() == 0 || edit->value() > 0);
    QCOMPARE(view->value(), edit->value());
}

void tst_ReadOnlyText::keysSelectAndCopyTheSame_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("sequence");
    // With the seven texts these 11 sequences give 77 rows. In "¿Capital de Francia?",
    // "Shift+Right x5" selects "¿Capi", and nine steps right with three back leave "¿Capit".
    // Several sequences move before selecting, so that a selection also starts inside the text or
    // runs backwards.
    const QStringList sequences = {
        QStringLiteral("Shift+Right x5"),
        QStringLiteral("Shift+Right x9 Shift+Left x3"),
        QStringLiteral("Shift+Down"),
        QStringLiteral("Shift+Down x3"),
        QStringLiteral("Shift+End"),
        QStringLiteral("Down Shift+End"),
        QStringLiteral("Down End Shift+Home"),
        QStringLiteral("Ctrl+Shift+Right x3"),
        QStringLiteral("Ctrl+Right x2 Ctrl+Shift+Right Shift+Right"),
        QStringLiteral("Ctrl+End Ctrl+Shift+Left x2"),
        QStringLiteral("Ctrl+A"),
    };
    for (const auto &[name, text] : texts()) {
        for (const QString &sequence : sequences)
            QTest::addRow("%s, %s", name, qPrintable(sequence)) << text << sequence;
    }
}

void tst_ReadOnlyText::keysSelectAndCopyTheSame()
{
    QFETCH(QString, text);
    QFETCH(QString, sequence);
    // Narrow enough for the long texts to take several rows, so that Down and End move by rows.
    Pair pair(text, QSize(220, 90), 16);
    press(pair.edit, keys(sequence));
    press(pair.view, keys(sequence));
    QCOMPARE(pair.view->selectedText(), pair.edit->textCursor().selectedText());
    // The selected text doesn't tell which way the selection was made. "Down End Shift+Home"
    // leaves the caret before the anchor, and the next key would depend on that, so both ends are
    // compared.
    QCOMPARE(pair.view->cursorPosition(), pair.edit->textCursor().position());
    QCOMPARE(pair.view->anchorPosition(), pair.edit->textCursor().anchor());
    // Kept in a string of its own before the other box overwrites the clipboard. The copy is
    // checked besides selectedText() because a paragraph break is a different character in each:
    // U+2029 in the cursor's text, a newline in the plain text copied.
    const QString editCopy = clipboardAfterCopy(pair.edit);
    QCOMPARE(clipboardAfterCopy(pair.view), editCopy);
    // The row the caret ended on is shown in both.
    QCOMPARE(pair.view->verticalScrollBar()->value(), pair.edit->verticalScrollBar()->value());
}

void tst_ReadOnlyText::mouseSelectsTheSame()
{
    QFETCH(QString, text);
    QFETCH(QSize, size);
    QFETCH(int, pixels);
    Pair pair(text, size, pixels);
    const int row = pair.edit->fontMetrics().lineSpacing();
    // From inside the first row to the middle of the second (or below the text).
    const QPoint from(9, row / 2 + 4);
    const QPoint to(size.width() / 2, row * 3 / 2 + 4);
    for (QAbstractScrollArea *box : { static_cast<QAbstractScrollArea *>(pair.edit),
             static_cast<QAbstractScrollArea *>(pair.view) })
        drag(box->viewport(), from, to);
    QVERIFY(text.isEmpty() || pair.edit->textCursor().hasSelection());
    QCOMPARE(pair.view->selectedText(), pair.edit->textCursor().selectedText());
    // Each call puts the sentinel on the clipboard anew, so it doesn't matter which of the two
    // runs first.
    QCOMPARE(clipboardAfterCopy(pair.view), clipboardAfterCopy(pair.edit));

    // A double click selects the word under it.
    const QPoint word(size.width() / 3, row / 2 + 4);
    for (QAbstractScrollArea *box : { static_cast<QAbstractScrollArea *>(pair.edit),
             static_cast<QAbstractScrollArea *>(pair.view) })
        QTest::mouseDClick(box->viewport(), Qt::LeftButton, {}, word);
    QCOMPARE(pair.view->selectedText(), pair.edit->textCursor().selectedText());
    QCOMPARE(clipboardAfterCopy(pair.view), clipboardAfterCopy(pair.edit));

    // Dragged on from a double click, the selection grows by whole words.
    for (QAbstractScrollArea *box : { static_cast<QAbstractScrollArea *>(pair.edit),
             static_cast<QAbstractScrollArea *>(pair.view) }) {
        QWidget *viewport = box->viewport();
        QTest::mouseClick(viewport, Qt::LeftButton, {}, from);
        // Built by hand because QTest::mouseDClick() ends with a release. Here the button has to
        // stay down so that drag(), told not to press again, carries on from the double click.
        QMouseEvent twice(QEvent::MouseButtonDblClick, from, viewport->mapToGlobal(from),
            Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &twice);
        drag(viewport, from, to, false);
    }
    QCOMPARE(pair.view->selectedText(), pair.edit->textCursor().selectedText());
    QCOMPARE(clipboardAfterCopy(pair.view), clipboardAfterCopy(pair.edit));
}

void tst_ReadOnlyText::readsTheSameToAScreenReader()
{
    QFETCH(QString, text);
    QFETCH(QSize, size);
    QFETCH(int, pixels);
    Pair pair(text, size, pixels);
    QAccessibleTextInterface *edit = textInterface(pair.edit);
    QAccessibleTextInterface *view = textInterface(pair.view);
    // Both pointers are checked before use, since QVERIFY leaves the test at once and everything
    // below calls through them.
    QVERIFY(edit);
    QVERIFY2(view, "the view offers no text to a screen reader");
    QCOMPARE(QAccessible::queryAccessibleInterface(pair.view)->text(QAccessible::Value),
        QAccessible::queryAccessibleInterface(pair.edit)->text(QAccessible::Value));
    QCOMPARE(view->characterCount(), edit->characterCount());
    const int count = edit->characterCount();
    QCOMPARE(view->text(0, count), edit->text(0, count));
    // A piece from the middle shows whether offsets are counted alike. The 20 characters of
    // "¿Capital de Francia?" give the range 6 to 13, which is "al de F".
    QCOMPARE(view->text(count / 3, count * 2 / 3), edit->text(count / 3, count * 2 / 3));
    QCOMPARE(accessibleSelection(view), accessibleSelection(edit));
    QCOMPARE(view->cursorPosition(), edit->cursorPosition());
    // The character, word, sentence, line and paragraph a screen reader asks for around a
    // place in the text, before it and after it.
    using Piece = QString (QAccessibleTextInterface::*)(
        int, QAccessible::TextBoundaryType, int *, int *) const;
    const QList<std::pair<const char *, Piece>> pieces
        = { { "at", &QAccessibleTextInterface::textAtOffset },
              { "before", &QAccessibleTextInterface::textBeforeOffset },
              { "after", &QAccessibleTextInterface::textAfterOffset } };
    for (const QAccessible::TextBoundaryType boundary :
        { QAccessible::CharBoundary, QAccessible::WordBoundary, QAccessible::SentenceBoundary,
            QAccessible::LineBoundary, QAccessible::ParagraphBoundary, QAccessible::NoBoundary }) {
        // For 20 characters the offsets are 0, 1, 6, 10, 19 and 20, the last being the place after
        // the text. For an empty text the list also holds 1 and -1, and the check below drops
        // them.
        for (const int offset : { 0, 1, count / 3, count / 2, count - 1, count }) {
            if (offset < 0 || offset > count)
                continue;
            for (const auto &[name, function] : pieces) {
                // Nothing comes before the first piece (and a plain text box warns).
                int atStart = 0;
                int atEnd = 0;
                // Finds where the piece around the offset starts. Only the "before" function, at
                // index 1 of the list, is skipped when that is 0, so the order of the list matters
                // here.
                edit->textAtOffset(offset, boundary, &atStart, &atEnd);
                if (function == pieces.at(1).second && atStart == 0)
                    continue;
                // No offset is -2, and neither is the -1 that stands for no piece, so a function
                // that leaves its results unset is told apart from one that reports nothing found.
                int editStart = -2;
                int editEnd = -2;
                int viewStart = -2;
                int viewEnd = -2;
                const QString editText = (edit->*function)(offset, boundary, &editStart, &editEnd);
                const QString viewText = (view->*function)(offset, boundary, &viewStart, &viewEnd);
                const QString where = QStringLiteral("text %1 %2, boundary %3: [%4, %5) «%6» "
                                                     "instead of [%7, %8) «%9»")
                                          .arg(QLatin1String(name))
                                          .arg(offset)
                                          .arg(boundary)
                                          .arg(viewStart)
                                          .arg(viewEnd)
                                          .arg(viewText)
                                          .arg(editStart)
                                          .arg(editEnd)
                                          .arg(editText);
                // The bounds are compared as well as the text, because the same word or character
                // can occur at more than one place.
                QVERIFY2(viewText == editText && viewStart == editStart && viewEnd == editEnd,
                    qPrintable(where));
            }
        }
    }

    // After a selection by the keys, and after one the screen reader makes.
    press(pair.edit, keys(QStringLiteral("Ctrl+Right Ctrl+Shift+Right x2")));
    press(pair.view, keys(QStringLiteral("Ctrl+Right Ctrl+Shift+Right x2")));
    QCOMPARE(accessibleSelection(view), accessibleSelection(edit));
    QCOMPARE(view->cursorPosition(), edit->cursorPosition());
    // The interface changes the selection of the box itself: for 20 characters it runs from 5 to
    // 10. That is why the selected text is also read from the boxes below, and not only through
    // the interface.
    edit->setSelection(0, count / 4, count / 2);
    view->setSelection(0, count / 4, count / 2);
    QCOMPARE(accessibleSelection(view), accessibleSelection(edit));
    QCOMPARE(pair.view->selectedText(), pair.edit->textCursor().selectedText());
    QCOMPARE(view->cursorPosition(), edit->cursorPosition());
}

// Supplies a QApplication, which the widgets, the clipboard and the window activation above depend
// on, before any test runs.
QTEST_MAIN(tst_ReadOnlyText)
#include "tst_ReadOnlyText.moc"
