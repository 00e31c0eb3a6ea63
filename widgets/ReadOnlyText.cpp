/*
 * Draws a read-only text box with its own layout, caret, selection, clipboard, drag and
 * screen-reader support. setText() cuts the text into paragraphs, ensureLaidOut() breaks them into
 * lines when they are first needed, and keys and mouse then move an anchor and a caret, which are
 * positions in the whole text. The vertical scroll bar counts lines; the top paragraph, top line
 * and a leftover fraction say where the view starts, and heights are measured from that top
 * paragraph. Code that changes the selection keeps the old anchor and caret for
 * selectionChanged(), which repaints and tells screen readers.
 */
#include "ReadOnlyText.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDrag>
#include <QFocusEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleHints>
#include <QStyleOption>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextDocumentWriter>
#include <QTextLayout>

#include <algorithm>
#include <climits>
#include <cmath>
#include <mutex>

namespace widgets {

namespace {

// The room a plain text box leaves around its text.
constexpr qreal Margin = 4;

// The line separator is not among the breaks: it starts a new line inside its paragraph, and
// toPlainText() turns it into a line feed later.
bool breaksParagraph(QChar c)
{
    switch (c.unicode()) {
    case u'\n':
    case u'\r':
    case QChar::ParagraphSeparator:
    case 0xfdd0: // the marks a text document keeps for the start and end of a frame
    case 0xfdd1:
        return true;
    default:
        return false;
    }
}

// The characters a text cursor stops at as the edge of a word.
bool separatesWords(QChar c)
{
    // The underscore is not listed, so endOfWord() runs over "a_b" as one word but stops at the
    // hyphen in "a-b".
    switch (c.unicode()) {
    case u'.':
    case u',':
    case u'?':
    case u'!':
    case u'@':
    case u'#':
    case u'$':
    case u':':
    case u';':
    case u'-':
    case u'<':
    case u'>':
    case u'[':
    case u']':
    case u'(':
    case u')':
    case u'{':
    case u'}':
    case u'=':
    case u'/':
    case u'+':
    case u'%':
    case u'&':
    case u'^':
    case u'*':
    case u'\'':
    case u'"':
    case u'`':
    case u'~':
    case u'|':
    case u'\\':
        return true;
    default:
        return false;
    }
}

int cursorWidth()
{
    return QApplication::style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr);
}

// What follows the tab is shown beside the menu entry and nothing more. The action gets no
// shortcut from it; the keys themselves are handled in keyPressEvent().
QString withShortcut(const QString &text, QKeySequence::StandardKey key)
{
    if (QCoreApplication::testAttribute(Qt::AA_DontShowShortcutsInContextMenus))
        return text;
    return text + QLatin1Char('\t') + QKeySequence(key).toString(QKeySequence::NativeText);
}

void setThemeIcon(QAction *action, const QString &name)
{
    // A theme without this name gives a null icon, and the action is then left as it was.
    const QIcon icon = QIcon::fromTheme(name);
    if (!icon.isNull())
        action->setIcon(icon);
}

// What a screen reader reads of the box: its name, its whole text, the selection and the caret.
class ReadOnlyTextAccessible final : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit ReadOnlyTextAccessible(ReadOnlyText *box)
        : QAccessibleWidget(box, QAccessible::EditableText)
    {
    }

    [[nodiscard]] ReadOnlyText *box() const { return static_cast<ReadOnlyText *>(widget()); }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return box()->toPlainText();
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.selectableText = true;
        s.multiLine = true;
        s.readOnly = true;
        return s;
    }

    void *interface_cast(QAccessible::InterfaceType t) override
    {
        // The text interface is the second base and has its own address inside the object, so the
        // pointer must be cast to that base before it becomes a void pointer.
        if (t == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    void selection(int selectionIndex, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = 0;
        // The box has one selection, number 0; another number, or nothing selected, gives the
        // empty range 0 to 0. The caret may stand before the anchor, so the two are put in order
        // below.
        if (selectionIndex != 0 || !box()->hasSelection())
            return;
        *startOffset = std::min(box()->anchorPosition(), box()->cursorPosition());
        *endOffset = std::max(box()->anchorPosition(), box()->cursorPosition());
    }
    int selectionCount() const override { return box()->hasSelection() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override
    {
        // There is room for one selection, so adding one replaces what was selected.
        setSelection(0, startOffset, endOffset);
    }
    void removeSelection(int selectionIndex) override
    {
        // Putting both ends at the caret drops the selection and leaves the caret where it is.
        if (selectionIndex == 0)
            box()->select(box()->cursorPosition(), box()->cursorPosition());
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override
    {
        if (selectionIndex == 0)
            box()->select(startOffset, endOffset);
    }
    int cursorPosition() const override { return box()->cursorPosition(); }
    void setCursorPosition(int position) override { box()->select(position, position); }
    QString text(int startOffset, int endOffset) const override
    {
        return box()->accessibleText(startOffset, endOffset);
    }
    int characterCount() const override { return box()->length(); }
    QRect characterRect(int offset) const override
    {
        const QRect inViewport = box()->characterRect(offset);
        // Screen readers work in screen coordinates and the box in those of its viewport;
        // offsetAtPoint() converts the other way.
        return QRect(box()->viewport()->mapToGlobal(inViewport.topLeft()), inViewport.size());
    }
    int offsetAtPoint(const QPoint &point) const override
    {
        const QPoint inViewport = box()->viewport()->mapFromGlobal(point);
        if (!box()->viewport()->rect().contains(inViewport))
            return -1;
        return box()->positionAt(inViewport);
    }
    void scrollToSubstring(int startIndex, int endIndex) override
    {
        // The end is brought into view first and the start last, so that the start is the one left
        // in view when the two do not fit together.
        box()->ensureVisible(endIndex);
        box()->ensureVisible(startIndex);
    }
    // The piece of text of the kind asked for around an offset, before it and after it, as a
    // plain text box gives them: the one before is the one around the offset just before the
    // piece at hand, the one after the one around the offset at the piece's end.
    QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int *startOffset,
        int *endOffset) const override
    {
        return piece(box()->textBoundary(offset, type), startOffset, endOffset);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int *startOffset,
        int *endOffset) const override
    {
        const auto around = box()->textBoundary(offset, type);
        // At the first piece this is -1, and the first piece itself is given again.
        const int before = around.first - 1;
        return piece(
            before >= 0 ? box()->textBoundary(before, type) : around, startOffset, endOffset);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int *startOffset,
        int *endOffset) const override
    {
        return piece(box()->textBoundary(box()->textBoundary(offset, type).second, type),
            startOffset, endOffset);
    }
    QString attributes(int offset, int *startOffset, int *endOffset) const override
    {
        *startOffset = 0;
        *endOffset = box()->length();
        // The text carries no attributes, so it is one run from 0 to its length; an offset outside
        // it gets an empty run at that offset.
        if (offset < 0 || offset > box()->length())
            *startOffset = *endOffset = offset;
        return QString();
    }

private:
    QString piece(std::pair<int, int> range, int *startOffset, int *endOffset) const
    {
        *startOffset = range.first;
        *endOffset = range.second;
        return box()->accessibleText(range.first, range.second);
    }
};

// Qt asks its factories by class name, and nullptr lets it go on to the next one. The name
// includes the namespace, so renaming either means changing the string too, or screen readers
// would get a general widget interface without the text.
QAccessibleInterface *accessibleFor(const QString &className, QObject *object)
{
    if (className == QLatin1String("widgets::ReadOnlyText") && object && object->isWidgetType())
        return new ReadOnlyTextAccessible(static_cast<ReadOnlyText *>(object));
    return nullptr;
}

} // namespace

// A stretch of text between two breaks, with its place in the whole. Positions count the
// characters and one for each break: "ab", break, "cd" gives the first paragraph start 0 and end
// 2, the second start 3 and end 5. The break is not stored; it is the step from end() to the next
// start.
struct ReadOnlyText::Paragraph {
    int start = 0;
    QString text; // as laid out: line separators and no-break spaces kept
    // Null from setText() until ensureLaidOut() has run, so code that reads it has to call that
    // first.
    std::unique_ptr<QTextLayout> layout;
    int firstLine = 0; // the number of its first line, counted through the whole text
    [[nodiscard]] int end() const { return start + static_cast<int>(text.size()); }
};

ReadOnlyText::ReadOnlyText(QWidget *parent)
    : QAbstractScrollArea(parent)
{
    // The factory serves the whole program: the first box installs it and later boxes must not add
    // it again.
    static std::once_flag accessible;
    std::call_once(accessible, [] { QAccessible::installFactory(accessibleFor); });
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setCursor(Qt::IBeamCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_KeyCompression);
    setInputMethodHints(Qt::ImhMultiLine);
    horizontalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setSingleStep(1);
    // actionTriggered comes before the bar takes over its new value, so pageUpDown() can put its
    // own line in place of a plain step of pageStep() lines. Paging with the bar moves the view
    // and leaves the caret where it is.
    connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this, [this](int action) {
        if (action == QAbstractSlider::SliderPageStepAdd)
            pageUpDown(true, false, false);
        else if (action == QAbstractSlider::SliderPageStepSub)
            pageUpDown(false, false, false);
    });
    // Leaves one empty paragraph behind. Other methods read m_paragraphs.back() and
    // m_paragraphs[m_topParagraph] without asking whether there is one.
    setText(QString());
}

ReadOnlyText::~ReadOnlyText() = default;

void ReadOnlyText::setText(const QString &text)
{
    // The second test lets the constructor's call through, where the texts are equal but no
    // paragraph exists yet.
    if (text == m_text && !m_paragraphs.empty())
        return;
    // The old text and the area it covered must be read before the paragraphs are cleared. The
    // copy of the text is made only when an assistive tool is listening.
    const QString before = QAccessible::isActive() ? accessibleText(0, m_length) : QString();
    const QRect oldArea = textArea();
    m_text = text;
    m_paragraphs.clear();
    Paragraph paragraph;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!breaksParagraph(c)) {
            paragraph.text.append(c);
            continue;
        }
        // A carriage return with its line feed is one break and takes one position, so m_length
        // can be less than text.size(): "a", return, line feed, "b" has four characters and the
        // length 3.
        if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
            ++i;
        const int next = paragraph.end() + 1;
        m_paragraphs.push_back(std::move(paragraph));
        paragraph = Paragraph();
        paragraph.start = next;
    }
    // What follows the last break becomes a paragraph even when it is empty: "ab" with a break
    // after it gives two paragraphs and the length 3.
    m_length = paragraph.end();
    m_paragraphs.push_back(std::move(paragraph));
    // The marks into the old text are reset before adjustScrollBars() runs, because that lays out
    // the new paragraphs and reads the top paragraph and line; an old index could lie past the end
    // of the new list.
    m_laidOut = false;
    m_topParagraph = 0;
    m_topLine = 0;
    m_fraction = 0;
    m_position = 0;
    m_anchor = 0;
    m_cursorX = -1;
    m_clickedWord = { -1, -1 };
    m_clickedParagraph = { -1, -1 };
    m_mightStartDrag = false;
    adjustScrollBars();
    if (verticalScrollBar()->value() != 0)
        verticalScrollBar()->setValue(0);
    // Only the rows the old and the new text cover change.
    viewport()->update(oldArea | textArea());
    if (QAccessible::isActive()) {
        QAccessibleTextUpdateEvent changed(this, 0, before, accessibleText(0, m_length));
        QAccessible::updateAccessibility(&changed);
    }
}

// The part of the viewport the text shown covers, its caret and selection included: the whole
// width, from the top of the first paragraph shown to the bottom of the last, a pixel more each
// way; the whole viewport while the text is scrolled or not yet laid out.
QRect ReadOnlyText::textArea() const
{
    const QRect all = viewport()->rect();
    if (!m_laidOut || m_topParagraph != 0 || m_topLine != 0 || horizontalScrollBar()->value() != 0)
        return all;
    const qreal top = contentOffset().y();
    qreal bottom = top;
    // Stops once the bottom has passed the viewport, so a long text is not walked to its end.
    for (int p = 0; p < static_cast<int>(m_paragraphs.size()) && bottom <= all.height(); ++p)
        bottom += paragraphHeight(p);
    return QRectF(0, top, all.width(), bottom - top)
        .toAlignedRect()
        .adjusted(0, -1, 0, 1)
        .intersected(all);
}

QString ReadOnlyText::toPlainText() const
{
    QString plain;
    plain.reserve(m_length);
    for (const Paragraph &paragraph : m_paragraphs) {
        if (paragraph.start > 0)
            plain.append(QLatin1Char('\n'));
        plain.append(paragraph.text);
    }
    // One character replaces one, and each break has added one above, so the result has m_length
    // characters and an index into it equals a position in the box.
    for (QChar &c : plain) {
        if (c == QChar::LineSeparator)
            c = u'\n';
        else if (c == QChar::Nbsp)
            c = u' ';
    }
    return plain;
}

// Joins the parts of the paragraphs that lie in the range, with a paragraph separator for each
// break inside it. In "ab", break, "cd", the range 1 to 4 takes "b", then a separator because the
// second paragraph's start 3 is after 1, then "c": three characters for three positions. Bounds
// outside the text are clamped, and reversed ones are put in order.
QString ReadOnlyText::textRange(int start, int end) const
{
    start = std::clamp(start, 0, m_length);
    end = std::clamp(end, 0, m_length);
    if (end < start)
        std::swap(start, end);
    QString range;
    for (const Paragraph &paragraph : m_paragraphs) {
        if (paragraph.end() < start || paragraph.start > end)
            continue;
        if (paragraph.start > start)
            range.append(QChar::ParagraphSeparator);
        const int from = std::max(start, paragraph.start) - paragraph.start;
        const int to = std::min(end, paragraph.end()) - paragraph.start;
        range.append(QStringView(paragraph.text).mid(from, to - from));
    }
    return range;
}

QString ReadOnlyText::accessibleText(int start, int end) const
{
    // One character for one, which keeps a screen reader's offsets right.
    return textRange(start, end).replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
}

std::pair<int, int> ReadOnlyText::textBoundary(int offset, QAccessible::TextBoundaryType type) const
{
    ensureLaidOut();
    // An offset outside the text is read where the caret stands, as a text cursor that refuses
    // the move would.
    const int at = offset >= 0 && offset <= m_length ? offset : m_position;
    const Paragraph &paragraph = m_paragraphs[paragraphAt(at)];
    switch (type) {
    case QAccessible::CharBoundary:
        return { at, movedPosition(at, Move::NextCharacter) };
    case QAccessible::WordBoundary:
        return wordAt(at);
    case QAccessible::SentenceBoundary: {
        QTextBoundaryFinder sentences(QTextBoundaryFinder::Sentence, paragraph.text);
        const int within = at - paragraph.start;
        sentences.setPosition(within);
        int first = within;
        int last = static_cast<int>(paragraph.text.size());
        // An offset that is itself the start of a sentence is kept as the start. Otherwise the
        // finder goes back to the boundary before, and must be set to the offset again before it
        // looks for the end.
        if (!(sentences.boundaryReasons() & QTextBoundaryFinder::StartOfItem)) {
            const auto previous = sentences.toPreviousBoundary();
            first = previous != -1 ? static_cast<int>(previous) : 0;
            sentences.setPosition(within);
        }
        if (const auto next = sentences.toNextBoundary(); next != -1)
            last = static_cast<int>(next);
        return { paragraph.start + first, paragraph.start + last };
    }
    case QAccessible::LineBoundary: {
        const int start = movedPosition(at, Move::StartOfLine);
        return { start, movedPosition(start, Move::EndOfLine) };
    }
    case QAccessible::ParagraphBoundary:
        return { paragraph.start, paragraph.end() };
    case QAccessible::NoBoundary:
        break;
    }
    return { 0, m_length };
}

QString ReadOnlyText::selectedText() const { return textRange(m_anchor, m_position); }

// Sets both ends of the selection, clamped to the text; equal ends just place the caret. The
// remembered column and the clicked word or paragraph belong to an earlier gesture and are
// dropped, so that a later shift-click extends from the new anchor by characters.
void ReadOnlyText::select(int anchor, int position)
{
    const int oldAnchor = m_anchor;
    const int oldPosition = m_position;
    m_anchor = std::clamp(anchor, 0, m_length);
    m_position = std::clamp(position, 0, m_length);
    m_cursorX = -1;
    m_clickedWord = { -1, -1 };
    m_clickedParagraph = { -1, -1 };
    ensureCursorVisible();
    selectionChanged(oldAnchor, oldPosition);
}

void ReadOnlyText::selectAll()
{
    // Unlike select(), this does not scroll: the caret goes to the end of the text while the view
    // stays where it is.
    const int oldAnchor = m_anchor;
    const int oldPosition = m_position;
    m_anchor = 0;
    m_position = m_length;
    m_cursorX = -1;
    selectionChanged(oldAnchor, oldPosition);
}

// The same formats a plain text box puts on the clipboard: plain text, HTML and OpenDocument,
// made from a document of the box's text and font.
QMimeData *ReadOnlyText::selectionMimeData() const
{
    // The box's positions are used in the document as they are, which relies on insertText()
    // breaking paragraphs at the same characters as setText(), with return and line feed as one.
    // Whoever gets the returned object owns it; the clipboard and the drag both take it over.
    QTextDocument document;
    document.setDefaultFont(font());
    QTextCursor cursor(&document);
    cursor.insertText(m_text);
    cursor.setPosition(m_anchor);
    cursor.setPosition(m_position, QTextCursor::KeepAnchor);
    const QTextDocumentFragment fragment(cursor);
    auto *mime = new QMimeData;
    mime->setText(fragment.toPlainText());
    mime->setData(QStringLiteral("text/html"), fragment.toHtml().toUtf8());
    QBuffer odf;
    QTextDocumentWriter writer(&odf, "ODF");
    if (writer.write(fragment))
        mime->setData(QStringLiteral("application/vnd.oasis.opendocument.text"), odf.data());
    return mime;
}

void ReadOnlyText::copy() const
{
    if (hasSelection())
        QGuiApplication::clipboard()->setMimeData(selectionMimeData());
}

void ReadOnlyText::setClipboardSelection() const
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    // The selection clipboard is a second one, found on systems such as X11; where
    // supportsSelection() is false nothing happens.
    if (hasSelection() && clipboard->supportsSelection())
        clipboard->setMimeData(selectionMimeData(), QClipboard::Selection);
}

QMenu *ReadOnlyText::createStandardContextMenu(const QPoint &)
{
    // A child of the box, which would otherwise keep it for as long as the box lives; a caller
    // done with it sooner has to see to its deletion.
    auto *menu = new QMenu(this);
    // The texts are looked up under the name of Qt's own text control, so that Qt's translations
    // serve them too.
    QAction *copying
        = menu->addAction(withShortcut(QCoreApplication::translate("QWidgetTextControl", "&Copy"),
                              QKeySequence::Copy),
            this, &ReadOnlyText::copy);
    copying->setEnabled(hasSelection());
    copying->setObjectName(QStringLiteral("edit-copy"));
    setThemeIcon(copying, QStringLiteral("edit-copy"));
    menu->addSeparator();
    QAction *all = menu->addAction(
        withShortcut(QCoreApplication::translate("QWidgetTextControl", "Select All"),
            QKeySequence::SelectAll),
        this, &ReadOnlyText::selectAll);
    all->setEnabled(m_length > 0);
    all->setObjectName(QStringLiteral("select-all"));
    setThemeIcon(all, QStringLiteral("edit-select-all"));
    return menu;
}

// Lays the text out as a plain text box does: lines as wide as the viewport less the margins,
// each paragraph under the one before.
void ReadOnlyText::ensureLaidOut() const
{
    // The work is done once for each change: setText() and relayout() clear the mark, and methods
    // that read the lines call this first.
    if (m_laidOut)
        return;
    m_laidOut = true;
    // m_widest starts at the viewport's width and grows for text that sticks out. In a viewport
    // 200 wide the lines get 192, a margin of 4 going off each side; while no width is known they
    // get a practically endless one, and wrapping plays no part.
    m_widest = std::max<qreal>(m_laidOutWidth, 0);
    qreal available = m_laidOutWidth > 0 ? m_laidOutWidth : qreal(INT_MAX);
    available -= 2 * Margin;
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    int lines = 0;
    for (Paragraph &paragraph : m_paragraphs) {
        paragraph.layout = std::make_unique<QTextLayout>(paragraph.text, font(), viewport());
        QTextLayout &layout = *paragraph.layout;
        layout.setCacheEnabled(true);
        layout.setTextOption(option);
        layout.beginLayout();
        qreal height = 0;
        qreal widest = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLeadingIncluded(true);
            line.setLineWidth(available);
            // Heights begin at 0 in each paragraph; where it stands among the others is worked out
            // by paragraphGeometry().
            line.setPosition(QPointF(Margin, height));
            height += line.height();
            // A font with negative leading draws its lines closer together, by whole pixels: a
            // leading of -1.5 takes 1 off.
            if (line.leading() < 0)
                height += std::ceil(line.leading());
            widest = std::max(widest, line.naturalTextWidth() + 2 * Margin);
        }
        layout.endLayout();
        paragraph.firstLine = lines;
        lines += layout.lineCount();
        m_widest = std::max(m_widest, widest);
    }
}

// Marks the layout as out of date and no more; the callers run adjustScrollBars() next, which lays
// the text out anew. The remembered column is measured in the old lines, so it goes too.
void ReadOnlyText::relayout()
{
    m_laidOut = false;
    m_cursorX = -1;
    viewport()->update();
}

int ReadOnlyText::paragraphAt(int position) const
{
    // Finds the first paragraph that starts after position and takes the one before it. With
    // starts 0, 3 and 7, position 2 gives paragraph 0, position 3 gives 1, and a position past the
    // end gives the last.
    const auto after = std::upper_bound(m_paragraphs.cbegin(), m_paragraphs.cend(), position,
        [](int p, const Paragraph &paragraph) { return p < paragraph.start; });
    return std::max(0, static_cast<int>(after - m_paragraphs.cbegin()) - 1);
}

QTextLine ReadOnlyText::lineAt(int position) const
{
    ensureLaidOut();
    const Paragraph &paragraph = m_paragraphs[paragraphAt(position)];
    return paragraph.layout->lineForTextPosition(position - paragraph.start);
}

qreal ReadOnlyText::paragraphHeight(int paragraph) const
{
    ensureLaidOut();
    // Measured from 0 to the bottom of the last line. The last paragraph also carries the margin
    // under the text; the margin above the text comes from verticalOffset().
    QRectF bounds(QPointF(0, 0), m_paragraphs[paragraph].layout->boundingRect().bottomRight());
    if (paragraph + 1 == static_cast<int>(m_paragraphs.size()))
        bounds.adjust(0, 0, 0, Margin);
    return bounds.height();
}

qreal ReadOnlyText::verticalOffset(int paragraph, int line) const
{
    ensureLaidOut();
    qreal offset = 0;
    const QTextLayout &layout = *m_paragraphs[paragraph].layout;
    if (line > 0 && line <= layout.lineCount())
        offset = layout.lineAt(line - 1).naturalTextRect().bottom();
    if (paragraph == 0 && line == 0)
        offset -= Margin;
    return offset;
}

qreal ReadOnlyText::verticalOffset() const
{
    return verticalOffset(m_topParagraph, m_topLine) + m_fraction;
}

// Added to content coordinates this gives viewport coordinates; the mouse handlers subtract it to
// go the other way.
QPointF ReadOnlyText::contentOffset() const
{
    const QScrollBar *bar = horizontalScrollBar();
    // In a right-to-left box the bar runs backwards: at its maximum x is 0 and the left edge of
    // the text shows.
    const int x = isRightToLeft() ? bar->maximum() - bar->value() : bar->value();
    return { -static_cast<qreal>(x), -verticalOffset() };
}

QRectF ReadOnlyText::paragraphGeometry(int paragraph) const
{
    ensureLaidOut();
    qreal y = 0;
    // The top paragraph stands at 0, those under it at positive heights and those above it at
    // negative ones. The loops pass each paragraph in between, so a place far from the view takes
    // longer to find.
    for (int p = m_topParagraph; p < paragraph; ++p)
        y += paragraphHeight(p);
    for (int p = m_topParagraph; p > paragraph; --p)
        y -= paragraphHeight(p - 1);
    const QTextLayout &layout = *m_paragraphs[paragraph].layout;
    qreal width = layout.boundingRect().right();
    if (layout.lineCount() == 1)
        width = std::max(width, layout.lineAt(0).naturalTextWidth());
    return { 0, y, width + Margin, paragraphHeight(paragraph) };
}

QRectF ReadOnlyText::positionRect(int position) const
{
    const int p = paragraphAt(position);
    const QPointF where = paragraphGeometry(p).topLeft();
    const Paragraph &paragraph = m_paragraphs[p];
    const int relative = position - paragraph.start;
    const QTextLine line = paragraph.layout->lineForTextPosition(relative);
    if (!line.isValid())
        return { where.x(), where.y(), static_cast<qreal>(cursorWidth()), 10 };
    return { where.x() + line.cursorToX(relative), where.y() + line.y(),
        static_cast<qreal>(cursorWidth()), line.height() };
}

QRect ReadOnlyText::cursorRect() const
{
    QRect r = positionRect(m_position).toRect();
    r.translate(static_cast<int>(contentOffset().x()), -static_cast<int>(verticalOffset()));
    return r;
}

QRect ReadOnlyText::characterRect(int position) const
{
    position = std::clamp(position, 0, m_length);
    QRectF r = positionRect(position);
    const int p = paragraphAt(position);
    const Paragraph &paragraph = m_paragraphs[p];
    const int relative = position - paragraph.start;
    const QTextLine line = paragraph.layout->lineForTextPosition(relative);
    // At the end of a paragraph there is no character to measure, and the rectangle keeps the
    // caret's width.
    if (line.isValid() && relative < paragraph.text.size())
        r.setWidth(line.cursorToX(relative + 1) - line.cursorToX(relative));
    r.translate(contentOffset());
    return r.toAlignedRect();
}

// Takes a point in content coordinates and finds the text position for it. The search starts at
// the top paragraph, goes down while the point lies below the paragraph and up while it lies
// above, and stops at the first or last one, so a point outside the text still gets a position.
int ReadOnlyText::hitTest(const QPointF &point) const
{
    ensureLaidOut();
    int p = m_topParagraph;
    const int count = static_cast<int>(m_paragraphs.size());
    qreal y = 0;
    qreal height = paragraphHeight(p);
    while (p + 1 < count && height + y <= point.y()) {
        y += height;
        ++p;
        height = paragraphHeight(p);
    }
    while (p > 0 && y > point.y()) {
        y -= height;
        --p;
        height = paragraphHeight(p);
    }
    const Paragraph &paragraph = m_paragraphs[p];
    const QPointF inside(point.x(), point.y() - y);
    int offset = 0;
    for (int i = 0; i < paragraph.layout->lineCount(); ++i) {
        const QTextLine line = paragraph.layout->lineAt(i);
        const QRectF r = line.naturalTextRect();
        if (r.top() > inside.y()) {
            offset = std::min(offset, line.textStart());
        } else if (r.bottom() <= inside.y()) {
            offset = std::max(offset, line.textStart() + line.textLength());
        } else {
            offset = line.xToCursor(inside.x(), QTextLine::CursorBetweenCharacters);
            break;
        }
    }
    return paragraph.start + offset;
}

int ReadOnlyText::positionAt(const QPoint &point) const
{
    return hitTest(QPointF(point) - contentOffset());
}

// Sets both bars from the layout, as is needed after a change of text, font, size or visibility.
// The vertical bar counts lines: its maximum is the first line shown when the end of the text is
// in view, and its page is the number of lines shown then.
void ReadOnlyText::adjustScrollBars()
{
    ensureLaidOut();
    // Setting the range can change the bar's value on the way, and scrollContentsBy() would then
    // move the view by half-set bars. The flag holds it back, and setTopLine() settles the view
    // once at the end.
    m_adjustingScrollBars = true;
    QScrollBar *bar = verticalScrollBar();
    const int lines = m_paragraphs.back().firstLine + m_paragraphs.back().layout->lineCount();
    int maximum = 0;
    int page = 0;
    if (isVisible()) {
        // The last lines that fit in the viewport whole: the bar stops where they show.
        const qreal visible = viewport()->rect().height() - Margin - 1;
        // A viewport 105 high leaves 100. Of ten one-line paragraphs 15 high, the last being 19
        // with its margin, six fit (94) and a seventh would make 109, so the maximum becomes 4 and
        // the page 6.
        qreal y = 0;
        int fromBottom = 0;
        for (int p = static_cast<int>(m_paragraphs.size()) - 1; p >= 0; --p) {
            y += paragraphHeight(p);
            const QTextLayout &layout = *m_paragraphs[p].layout;
            if (y > visible) {
                // The paragraph that does not fit whole may still give its lower lines: those that
                // start at or below the height that has to be cut off.
                int line = 0;
                while (line < layout.lineCount()
                    && layout.lineAt(line).naturalTextRect().top() < y - visible)
                    ++line;
                if (line < layout.lineCount())
                    fromBottom += layout.lineCount() - line;
                break;
            }
            fromBottom += layout.lineCount();
        }
        maximum = std::max(0, lines - fromBottom);
        page = fromBottom;
    } else {
        // While the box is hidden its final height is not settled, so the range is a rough one
        // that reaches to the last line; showEvent() works it out again.
        maximum = std::max(0, lines - 1);
        const int spacing = fontMetrics().lineSpacing();
        page = spacing != 0 ? viewport()->height() / spacing : 0;
    }
    bar->setRange(0, maximum);
    bar->setPageStep(page);
    // After a new layout the old top line may lie beyond the end of its paragraph. Counted through
    // the whole text and held within the bar's range, it still leads setTopLine() to a line that
    // exists.
    bar->setValue(m_paragraphs[m_topParagraph].firstLine + m_topLine);
    // A text no wider than the viewport gives 0 or less here, and a maximum below the minimum
    // leaves 0 as the one value allowed.
    horizontalScrollBar()->setRange(0, static_cast<int>(m_widest) - viewport()->width());
    horizontalScrollBar()->setPageStep(viewport()->width());
    m_adjustingScrollBars = false;
    setTopLine(bar->value());
}

void ReadOnlyText::setTopLine(int visualLine)
{
    ensureLaidOut();
    QScrollBar *bar = verticalScrollBar();
    const auto paragraphOfLine = [this](int line) {
        int p = 0;
        while (
            p + 1 < static_cast<int>(m_paragraphs.size()) && m_paragraphs[p + 1].firstLine <= line)
            ++p;
        return p;
    };
    visualLine = std::max(0, visualLine);
    int p = paragraphOfLine(visualLine);
    int line = visualLine - m_paragraphs[p].firstLine;
    if (visualLine > bar->maximum()) {
        p = paragraphOfLine(bar->maximum());
        line = bar->maximum() - m_paragraphs[p].firstLine;
    }
    // When this changes the bar's value, scrollContentsBy() calls setTopLine() again and that
    // inner call moves the view; the outer one then finds the top in place and returns.
    bar->setValue(visualLine);
    if (p == m_topParagraph && line == m_topLine)
        return;
    // A plain text box moves its pixels by whole ones and keeps the fraction left over, so that
    // the text stays where the scroll put it; the same offset is kept here.
    if (isVisible() && viewport()->updatesEnabled()) {
        const qreal moved = -paragraphGeometry(p).y() + verticalOffset() - verticalOffset(p, line);
        const int whole = static_cast<int>(moved);
        m_fraction = whole != 0 ? moved - whole : 0;
    } else {
        m_fraction = 0;
    }
    m_topParagraph = p;
    m_topLine = line;
    bar->setValue(m_paragraphs[p].firstLine + line);
    viewport()->update();
}

void ReadOnlyText::scrollContentsBy(int dx, int)
{
    if (m_adjustingScrollBars)
        return;
    // The distance handed in is not used for the height, because it counts lines and not pixels;
    // the bar's value names the line to show.
    setTopLine(verticalScrollBar()->value());
    if (dx != 0)
        viewport()->update();
}

void ReadOnlyText::ensureVisible(int position)
{
    ensureLaidOut();
    position = std::clamp(position, 0, m_length);
    const QRectF visible = QRectF(viewport()->rect()).translated(-contentOffset());
    int p = paragraphAt(position);
    const QRectF place = paragraphGeometry(p);
    const QTextLine line = lineAt(position);
    const QRectF lineRect = line.naturalTextRect().translated(place.topLeft());
    if (lineRect.bottom() >= visible.bottom()) {
        // Scrolled so that the line is the last one shown.
        const qreal height = visible.height();
        // Goes up from the line until a viewport's height is filled, then skips the lines that
        // would be cut off at the top. With one-line paragraphs 15 high, a height of 100 and the
        // position in paragraph 20, h reaches 105 at paragraph 14; its line does not fit, so last,
        // which is 15, becomes the top and six lines show.
        qreal h = line.naturalTextRect().bottom();
        int last = p;
        while (h < height && p > 0) {
            last = p;
            --p;
            h += paragraphHeight(p);
        }
        const QTextLayout &layout = *m_paragraphs[p].layout;
        const qreal offset = verticalOffset(p, 0);
        int l = 0;
        while (l < layout.lineCount()) {
            if (h - offset - layout.lineAt(l).naturalTextRect().top() <= height)
                break;
            ++l;
        }
        if (l >= layout.lineCount()) {
            p = last;
            l = 0;
        }
        setTopLine(m_paragraphs[p].firstLine + l);
    } else if (lineRect.top() < visible.top()) {
        // A line above the view becomes the first one shown; a line already in view moves nothing.
        setTopLine(m_paragraphs[p].firstLine + line.lineNumber());
    }
}

void ReadOnlyText::ensureCursorVisible()
{
    const QRect visible = viewport()->rect();
    const QRect cursor = cursorRect();
    if (cursor.top() < visible.top() || cursor.bottom() > visible.bottom())
        ensureVisible(m_position);
    if (cursor.left() < visible.left() || cursor.right() > visible.right()) {
        QScrollBar *bar = horizontalScrollBar();
        // The caret's x was taken before a possible vertical scroll, which does not change it. The
        // bar is set to put the caret in the middle: at 500 in the text, with a viewport 200 wide,
        // it asks for 400, and the bar holds that within its range.
        const int x
            = cursor.center().x() + static_cast<int>(-contentOffset().x()) - visible.width() / 2;
        bar->setValue(isRightToLeft() ? bar->maximum() - x : x);
    }
}

void ReadOnlyText::paintEvent(QPaintEvent *event)
{
    ensureLaidOut();
    QPainter painter(viewport());
    QPointF offset = contentOffset();
    QRect exposed = event->rect();
    const QRect area = viewport()->rect();
    painter.setBrushOrigin(offset);
    // The right margin stays clear, as in a plain text box.
    const int maxX = static_cast<int>(
        offset.x() + std::max<qreal>(area.width(), m_widest) - Margin + cursorWidth());
    exposed.setRight(std::min(exposed.right(), maxX));
    painter.setClipRect(exposed);
    const QPalette colours = palette();
    painter.setPen(colours.text().color());

    QList<QTextLayout::FormatRange> selections;
    QTextCharFormat selected;
    if (hasSelection()) {
        // Without the focus the selection stays visible, in the palette's inactive colours.
        const QPalette::ColorGroup group = m_hasFocus ? QPalette::Active : QPalette::Inactive;
        selected.setBackground(colours.brush(group, QPalette::Highlight));
        selected.setForeground(colours.brush(group, QPalette::HighlightedText));
        QStyleOption option;
        option.initFrom(this);
        if (style()->styleHint(QStyle::SH_RichText_FullWidthSelection, &option, this))
            selected.setProperty(QTextFormat::FullWidthSelection, true);
    }
    const bool caret = m_cursorOn && isEnabled();
    const int from = std::min(m_anchor, m_position);
    const int to = std::max(m_anchor, m_position);
    // Starts at the top paragraph, from which contentOffset() is measured, and ends below the
    // viewport. A paragraph outside the exposed part is not drawn, but its height still has to be
    // added to offset for those that follow.
    for (int p = m_topParagraph; p < static_cast<int>(m_paragraphs.size()); ++p) {
        const Paragraph &paragraph = m_paragraphs[p];
        const qreal height = paragraphHeight(p);
        const qreal top = offset.y();
        if (top + height >= exposed.top() && top <= exposed.bottom()) {
            // The one more stands for the break after the paragraph: a selection holding just that
            // break still gets a range, and a caret at the paragraph's end is drawn here and not
            // in the next paragraph.
            const int length = static_cast<int>(paragraph.text.size()) + 1;
            selections.clear();
            if (from != to && from - paragraph.start < length && to - paragraph.start > 0) {
                QTextLayout::FormatRange range;
                // Negative when the selection began in a paragraph above, and the range runs past
                // the text when it goes on below; the layout paints the part that it has.
                range.start = from - paragraph.start;
                range.length = to - from;
                range.format = selected;
                selections.append(range);
            }
            paragraph.layout->draw(&painter, offset, selections, exposed);
            if (caret && m_position >= paragraph.start && m_position < paragraph.start + length)
                paragraph.layout->drawCursor(
                    &painter, offset, m_position - paragraph.start, cursorWidth());
        }
        offset.ry() += height;
        if (offset.y() > area.height())
            break;
    }
}

void ReadOnlyText::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // A new height leaves the line breaks as they are, a new width does not. The width is stored
    // before the bars are adjusted, since the new layout reads it.
    if (viewport()->width() != m_laidOutWidth) {
        m_laidOutWidth = viewport()->width();
        relayout();
    }
    adjustScrollBars();
}

void ReadOnlyText::showEvent(QShowEvent *event)
{
    QAbstractScrollArea::showEvent(event);
    // While the box was hidden the bar got its rough range; now that isVisible() is true the exact
    // one can be set.
    adjustScrollBars();
}

void ReadOnlyText::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::ApplicationFontChange:
        relayout();
        adjustScrollBars();
        break;
    case QEvent::ActivationChange:
        // A window that is no longer active may not get the release that ends a drag, and the
        // timer would go on scrolling.
        if (!isActiveWindow())
            m_autoScrollTimer.stop();
        break;
    case QEvent::LayoutDirectionChange:
        viewport()->update();
        break;
    default:
        break;
    }
}

bool ReadOnlyText::event(QEvent *event)
{
    if (event->type() == QEvent::ContextMenu
        && static_cast<QContextMenuEvent *>(event)->reason() == QContextMenuEvent::Keyboard) {
        // From the keyboard the menu opens at the caret.
        ensureCursorVisible();
        const QPoint at = cursorRect().center();
        QContextMenuEvent atCaret(QContextMenuEvent::Keyboard, at, viewport()->mapToGlobal(at));
        // The copy stands in for the event that came, so whether it is accepted is carried over
        // both ways.
        atCaret.setAccepted(event->isAccepted());
        const bool done = QAbstractScrollArea::event(&atCaret);
        event->setAccepted(atCaret.isAccepted());
        return done;
    }
    return QAbstractScrollArea::event(event);
}

void ReadOnlyText::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = createStandardContextMenu(event->pos());
    // popup() returns at once, so the menu has to outlive this method; it deletes itself when it
    // closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

// Works out where a move leads without making it. The answer -1 means that there is no line above
// or below; at the ends of the text the character and word moves give position back. Left, Right
// and the word moves follow the paragraph's writing direction, so in right-to-left text Left leads
// to the next character.
int ReadOnlyText::movedPosition(int position, Move move) const
{
    ensureLaidOut();
    const int p = paragraphAt(position);
    const Paragraph &paragraph = m_paragraphs[p];
    const QTextLayout &layout = *paragraph.layout;
    const int relative = position - paragraph.start;
    const QTextLine line = layout.lineForTextPosition(relative);
    const bool rightToLeft = paragraph.text.isRightToLeft();
    // At the edge of a paragraph one step crosses the break, which the layouts know nothing of.
    // Elsewhere the layout does the step, so that a character made of several code units is passed
    // as one.
    const auto previous = [&](QTextLayout::CursorMode mode) {
        if (position == 0)
            return 0;
        if (position == paragraph.start)
            return position - 1;
        return paragraph.start + layout.previousCursorPosition(relative, mode);
    };
    const auto next = [&](QTextLayout::CursorMode mode) {
        if (position == m_length)
            return position;
        if (position == paragraph.end())
            return position + 1;
        return paragraph.start + layout.nextCursorPosition(relative, mode);
    };
    // Used by Up and Down. The column remembered by moveCursor() goes before the caret's own x,
    // which may have been pulled in by a short line.
    const qreal x = m_cursorX >= 0 ? m_cursorX : line.isValid() ? line.cursorToX(relative) : 0;
    switch (move) {
    case Move::Start:
        return 0;
    case Move::End:
        return m_length;
    case Move::StartOfLine:
        return paragraph.start + (line.isValid() ? line.textStart() : 0);
    case Move::EndOfLine: {
        if (!line.isValid() || line.textLength() == 0)
            return paragraph.end();
        // The end of a wrapped line is also the start of the next, where the caret would be drawn.
        // A line ending in a space therefore stops before it: "hola " at 0, five characters long,
        // gives 4 and not 5.
        int end = std::min(paragraph.start + line.textStart() + line.textLength(), m_length);
        if (line.lineNumber() < layout.lineCount() - 1
            && paragraph.text.at(line.textStart() + line.textLength() - 1).isSpace())
            --end;
        return end;
    }
    case Move::StartOfParagraph:
        return paragraph.start;
    case Move::EndOfParagraph:
        return paragraph.end();
    case Move::Left:
        return rightToLeft ? next(QTextLayout::SkipCharacters)
                           : previous(QTextLayout::SkipCharacters);
    case Move::Right:
        return rightToLeft ? previous(QTextLayout::SkipCharacters)
                           : next(QTextLayout::SkipCharacters);
    case Move::NextCharacter:
        return next(QTextLayout::SkipCharacters);
    case Move::WordLeft:
        return rightToLeft ? next(QTextLayout::SkipWords) : previous(QTextLayout::SkipWords);
    case Move::WordRight:
        return rightToLeft ? previous(QTextLayout::SkipWords) : next(QTextLayout::SkipWords);
    case Move::Up: {
        if (line.lineNumber() > 0)
            return paragraph.start + layout.lineAt(line.lineNumber() - 1).xToCursor(x);
        if (p == 0)
            return -1;
        const Paragraph &above = m_paragraphs[p - 1];
        const int count = above.layout->lineCount();
        return count ? above.start + above.layout->lineAt(count - 1).xToCursor(x) : above.start;
    }
    case Move::Down: {
        if (line.lineNumber() + 1 < layout.lineCount())
            return paragraph.start + layout.lineAt(line.lineNumber() + 1).xToCursor(x);
        if (p + 1 >= static_cast<int>(m_paragraphs.size()))
            return -1;
        const Paragraph &below = m_paragraphs[p + 1];
        return below.layout->lineCount() ? below.start + below.layout->lineAt(0).xToCursor(x)
                                         : below.start;
    }
    }
    return position;
}

bool ReadOnlyText::moveCursor(Move move, bool keepAnchor)
{
    const bool vertical = move == Move::Up || move == Move::Down;
    if (vertical && m_cursorX < 0) {
        const QTextLine line = lineAt(m_position);
        m_cursorX = line.isValid()
            ? line.cursorToX(m_position - m_paragraphs[paragraphAt(m_position)].start)
            : -1;
    }
    const int moved = movedPosition(m_position, move);
    // There is no line in that direction, so anchor and caret stay; the loops in pageUpDown() end
    // on this false.
    if (moved < 0)
        return false;
    const bool changed = moved != m_position;
    m_position = moved;
    if (!keepAnchor)
        m_anchor = m_position;
    if (!vertical)
        m_cursorX = -1;
    return changed;
}

// Places the caret without scrolling or repainting, so the caller has to follow with
// selectionChanged(). With keepAnchor the clicked word or paragraph is kept, because the gesture
// it belongs to is still going on.
void ReadOnlyText::setCursorPosition(int position, bool keepAnchor)
{
    m_position = std::clamp(position, 0, m_length);
    if (!keepAnchor) {
        m_anchor = m_position;
        m_clickedWord = { -1, -1 };
        m_clickedParagraph = { -1, -1 };
    }
    m_cursorX = -1;
}

// Called after a change with the values from before it; when nothing differs it does nothing. A
// real change also ends a run of page keys by clearing m_pageYValid, so pageUpDown() has to set
// that mark again after its own call.
void ReadOnlyText::selectionChanged(int oldAnchor, int oldPosition)
{
    if (oldAnchor == m_anchor && oldPosition == m_position)
        return;
    m_pageYValid = false;
    viewport()->update();
    if (!QAccessible::isActive())
        return;
    if (oldPosition != m_position) {
        QAccessibleTextCursorEvent moved(this, m_position);
        QAccessible::updateAccessibility(&moved);
    }
    // The second test reports a selection that has just gone, which hasSelection() alone would
    // miss.
    if (hasSelection() || oldAnchor != oldPosition) {
        QAccessibleTextSelectionEvent selection(this, m_anchor, m_position);
        QAccessible::updateAccessibility(&selection);
    }
}

bool ReadOnlyText::cursorKey(QKeyEvent *event)
{
    struct Binding {
        QKeySequence::StandardKey key;
        Move move;
        bool keepAnchor;
    };
    static const Binding bindings[] = {
        { QKeySequence::MoveToNextChar, Move::Right, false },
        { QKeySequence::MoveToPreviousChar, Move::Left, false },
        { QKeySequence::SelectNextChar, Move::Right, true },
        { QKeySequence::SelectPreviousChar, Move::Left, true },
        { QKeySequence::SelectNextWord, Move::WordRight, true },
        { QKeySequence::SelectPreviousWord, Move::WordLeft, true },
        { QKeySequence::SelectStartOfLine, Move::StartOfLine, true },
        { QKeySequence::SelectEndOfLine, Move::EndOfLine, true },
        { QKeySequence::SelectStartOfBlock, Move::StartOfParagraph, true },
        { QKeySequence::SelectEndOfBlock, Move::EndOfParagraph, true },
        { QKeySequence::SelectStartOfDocument, Move::Start, true },
        { QKeySequence::SelectEndOfDocument, Move::End, true },
        { QKeySequence::SelectPreviousLine, Move::Up, true },
        { QKeySequence::SelectNextLine, Move::Down, true },
        { QKeySequence::MoveToNextWord, Move::WordRight, false },
        { QKeySequence::MoveToPreviousWord, Move::WordLeft, false },
        { QKeySequence::MoveToEndOfBlock, Move::EndOfParagraph, false },
        { QKeySequence::MoveToStartOfBlock, Move::StartOfParagraph, false },
        { QKeySequence::MoveToNextLine, Move::Down, false },
        { QKeySequence::MoveToPreviousLine, Move::Up, false },
        { QKeySequence::MoveToStartOfLine, Move::StartOfLine, false },
        { QKeySequence::MoveToEndOfLine, Move::EndOfLine, false },
        { QKeySequence::MoveToStartOfDocument, Move::Start, false },
        { QKeySequence::MoveToEndOfDocument, Move::End, false },
    };
    // The table is searched from the top and the first match counts. Which keys match depends on
    // the platform. The page keys are not in it, as keyPressEvent() takes them before it comes
    // here.
    const auto found = std::find_if(std::cbegin(bindings), std::cend(bindings),
        [event](const Binding &binding) { return event->matches(binding.key); });
    if (found == std::cend(bindings))
        return false;
    Move move = found->move;
    if (found->keepAnchor && (move == Move::Up || move == Move::Down)) {
        // Selecting up from the first line, or down from the last, goes to the text's edge.
        const int p = paragraphAt(m_position);
        const QTextLine line = lineAt(m_position);
        if (move == Move::Up && p == 0 && line.isValid() && line.lineNumber() == 0)
            move = Move::Start;
        else if (move == Move::Down && p + 1 == static_cast<int>(m_paragraphs.size())
            && line.isValid() && line.lineNumber() == m_paragraphs[p].layout->lineCount() - 1)
            move = Move::End;
    }
    const int oldAnchor = m_anchor;
    const int oldPosition = m_position;
    moveCursor(move, found->keepAnchor);
    ensureCursorVisible();
    selectionChanged(oldAnchor, oldPosition);
    // True even when the caret could not move, so that an arrow key at the edge of the text does
    // not go on to the window.
    return true;
}

// Moves the view by about a screen, ending on a whole line, and with moveCaret takes the caret
// along to the same height in the viewport. The scroll comes first, since the caret's target is
// worked out from the new top.
void ReadOnlyText::pageUpDown(bool down, bool keepAnchor, bool moveCaret)
{
    ensureLaidOut();
    if (moveCaret) {
        ensureCursorVisible();
        // The caret's height in the viewport is kept from one page key to the next. Measured anew
        // each time it could drift, because the caret stops at whole lines.
        if (!m_pageYValid)
            m_pageY = positionRect(m_position).top() - verticalOffset();
    }
    qreal lastY = m_pageY;
    const int count = static_cast<int>(m_paragraphs.size());
    const QRectF visibleNow = QRectF(viewport()->rect()).translated(-contentOffset());
    const int oldAnchor = m_anchor;
    const int oldPosition = m_position;
    if (down) {
        int p = m_topParagraph;
        qreal h = 0;
        bool atEnd = false;
        // Looks for the first line that is not wholly in view and makes it the top one. At the
        // start of a text of one-line paragraphs 15 high, a viewport of 100 ends at 96 because of
        // the margin; paragraphs 0 to 5 fill 90, so paragraph 6 comes to the top.
        while (h + paragraphHeight(p) <= visibleNow.bottom()) {
            if (p + 1 >= count) {
                atEnd = true;
                // The end of the text is in view and nothing scrolls; the bottom edge as target
                // sends the caret to the last line.
                lastY = visibleNow.bottom();
                break;
            }
            h += paragraphHeight(p);
            ++p;
        }
        if (!atEnd) {
            const QTextLayout &layout = *m_paragraphs[p].layout;
            const qreal rest = visibleNow.bottom() - h;
            int line = 0;
            while (line < layout.lineCount() - 1
                && layout.lineAt(line).naturalTextRect().bottom() <= rest)
                ++line;
            setTopLine(m_paragraphs[p].firstLine + line);
        }
        if (moveCaret) {
            // Until here lastY was a height in the viewport; with the new offset it becomes a
            // content height. The caret then goes down line by line until it reaches that height
            // or there is no further line.
            lastY += verticalOffset();
            while (moveCursor(Move::Down, keepAnchor) && positionRect(m_position).top() < lastY) { }
        }
    } else {
        const QRectF visible = visibleNow.translated(0, -visibleNow.height());
        int p = m_topParagraph;
        qreal h = 0;
        // Goes up until the paragraph holding the new top edge is found. With one-line paragraphs
        // 15 high, paragraph 20 at the top and a viewport of 100, h reaches -105 at paragraph 13.
        // Its line starts 5 too high, so paragraph 14 becomes the top and 14 to 19 fill the screen
        // above.
        while (h >= visible.top()) {
            if (p == 0) {
                // The view already shows the start, so the target is set to the top edge and the
                // caret goes up to the first line.
                if (m_topParagraph == 0 && m_topLine == 0)
                    lastY = 0;
                break;
            }
            --p;
            h -= paragraphHeight(p);
        }
        const QTextLayout &layout = *m_paragraphs[p].layout;
        const qreal rest = visible.top() - h;
        int line = 0;
        while (line < layout.lineCount() && layout.lineAt(line).naturalTextRect().top() < rest)
            ++line;
        if (line == layout.lineCount()) {
            // No line of this paragraph starts low enough, so the next paragraph gives the top
            // line. If that is the one already at the top the view would not move, and the last
            // line of this paragraph is taken instead.
            if (p + 1 < count && p + 1 != m_topParagraph) {
                ++p;
                line = 0;
            } else {
                --line;
            }
        }
        setTopLine(m_paragraphs[p].firstLine + line);
        if (moveCaret) {
            lastY += verticalOffset();
            while (moveCursor(Move::Up, keepAnchor) && positionRect(m_position).top() > lastY) { }
        }
    }
    if (moveCaret) {
        ensureCursorVisible();
        selectionChanged(oldAnchor, oldPosition);
        if (keepAnchor)
            setClipboardSelection();
        // Must come after selectionChanged(), which has cleared the mark if the caret moved.
        m_pageYValid = true;
    }
}

void ReadOnlyText::keyPressEvent(QKeyEvent *event)
{
    if (event == QKeySequence::SelectPreviousPage || event == QKeySequence::SelectNextPage) {
        event->accept();
        pageUpDown(event == QKeySequence::SelectNextPage, true, true);
        return;
    }
    if (event == QKeySequence::MoveToPreviousPage || event == QKeySequence::MoveToNextPage) {
        event->accept();
        pageUpDown(event == QKeySequence::MoveToNextPage, false, true);
        return;
    }
    // Space goes on by a screen and shift-space goes back. Both run through the bar's action and
    // so through pageUpDown() without the caret.
    if (event->key() == Qt::Key_Space) {
        event->accept();
        verticalScrollBar()->triggerAction(event->modifiers() & Qt::ShiftModifier
                ? QAbstractSlider::SliderPageStepSub
                : QAbstractSlider::SliderPageStepAdd);
        return;
    }
    if (event == QKeySequence::SelectAll) {
        event->accept();
        selectAll();
        setClipboardSelection();
        return;
    }
    if (event == QKeySequence::Copy) {
        event->accept();
        copy();
        return;
    }
    if (cursorKey(event)) {
        event->accept();
        m_cursorOn = true;
        setClipboardSelection();
        ensureCursorVisible();
        return;
    }
    // Nothing else is taken: the key goes on to the window.
    event->ignore();
    QAbstractScrollArea::keyPressEvent(event);
}

void ReadOnlyText::mousePressEvent(QMouseEvent *event)
{
    // In content coordinates, as hitTest() needs them. mouseMoveEvent() measures the drag distance
    // from m_pressPoint in the same coordinates.
    const QPointF at = event->position() - contentOffset();
    m_pressPoint = at.toPoint();
    m_mightStartDrag = false;
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const int oldAnchor = m_anchor;
    const int oldPosition = m_position;
    m_mousePressed = true;
    // The timer is started by a double click and runs for the double-click interval; a press in
    // that time and close to the same point is the third click.
    if (m_tripleClickTimer.isActive()
        && (at - m_tripleClickPoint).toPoint().manhattanLength()
            < QApplication::startDragDistance()) {
        // A third click selects the paragraph with its line break.
        m_anchor = m_position = movedPosition(m_position, Move::StartOfParagraph);
        m_position = movedPosition(m_position, Move::EndOfParagraph);
        // This step takes the break along. In the last paragraph there is none, and the position
        // stays at the end of the text.
        m_position = movedPosition(m_position, Move::NextCharacter);
        m_cursorX = -1;
        m_clickedParagraph = { m_anchor, m_position };
        m_tripleClickTimer.stop();
    } else {
        const int position = hitTest(at);
        // Shift extends by the unit the selection began with. The paragraph is asked for before
        // the word, because a third click leaves the word of its double click set.
        if (event->modifiers() == Qt::ShiftModifier) {
            if (m_clickedParagraph.first != m_clickedParagraph.second)
                extendParagraphwise(position);
            else if (m_clickedWord.first != m_clickedWord.second)
                extendWordwise(position, at.x());
            else
                setCursorPosition(position, true);
        } else {
            if (hasSelection() && position >= std::min(m_anchor, m_position)
                && position <= std::max(m_anchor, m_position)) {
                // Pressed on the selection: a drag may carry it away.
                m_mightStartDrag = true;
                // Anchor and caret are unchanged, so there is nothing to report. What the press
                // meant is decided by the next move or by the release.
                return;
            }
            setCursorPosition(position, false);
        }
    }
    selectionChanged(oldAnchor, oldPosition);
}

void ReadOnlyText::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF at = event->position() - contentOffset();
    if (!(event->buttons() & Qt::LeftButton))
        return;
    // A pointer resting outside the viewport sends no moves, so a timer takes over the scrolling
    // until it comes back inside. Moves that were made from touch or other input do not start it.
    if (event->source() == Qt::MouseEventNotSynthesized) {
        if (viewport()->rect().contains(event->position().toPoint()))
            m_autoScrollTimer.stop();
        else if (!m_autoScrollTimer.isActive())
            m_autoScrollTimer.start(100, this);
    }
    // After a double click m_mousePressed is not set, but the clicked word or paragraph lets the
    // move through, and the selection grows by that unit.
    if (!(m_mousePressed || m_mightStartDrag || m_clickedWord.first != m_clickedWord.second
            || m_clickedParagraph.first != m_clickedParagraph.second))
        return;
    // As long as it is open whether this becomes a drag, the move must not change the selection
    // that would be dragged.
    if (m_mightStartDrag) {
        if ((at.toPoint() - m_pressPoint).manhattanLength() > QApplication::startDragDistance())
            startDrag();
        return;
    }
    const int oldAnchor = m_anchor;
    const int oldPosition = m_position;
    const int position = hitTest(at);
    if (m_clickedParagraph.first != m_clickedParagraph.second)
        extendParagraphwise(position);
    else if (m_clickedWord.first != m_clickedWord.second)
        extendWordwise(position, at.x());
    else if (m_mousePressed)
        setCursorPosition(position, true);
    selectionChanged(oldAnchor, oldPosition);
}

void ReadOnlyText::mouseReleaseEvent(QMouseEvent *event)
{
    const int oldAnchor = m_anchor;
    const int oldPosition = m_position;
    // startDrag() clears the mark, so a press that did become a drag does not come in here.
    if (m_mightStartDrag && (event->button() & Qt::LeftButton)) {
        // A click on the selection that did not drag it puts the caret there.
        m_mousePressed = false;
        m_position = m_anchor = hitTest(event->position() - contentOffset());
        m_cursorX = -1;
        m_mightStartDrag = false;
    }
    if (m_mousePressed) {
        m_mousePressed = false;
        setClipboardSelection();
    }
    if (m_autoScrollTimer.isActive()) {
        m_autoScrollTimer.stop();
        // The timer scrolls after it has moved the caret, so its last step may have left the caret
        // out of view.
        ensureCursorVisible();
    }
    selectionChanged(oldAnchor, oldPosition);
}

void ReadOnlyText::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const QPointF at = event->position() - contentOffset();
    m_mightStartDrag = false;
    const int oldAnchor = m_anchor;
    const int oldPosition = m_position;
    m_position = m_anchor = hitTest(at);
    m_cursorX = -1;
    const QTextLine line = lineAt(m_position);
    // On an empty line there is no word to take. The two ends of m_clickedWord are then equal,
    // which the other handlers read as no word clicked.
    if (line.isValid() && line.textLength() > 0) {
        const auto [start, end] = wordAt(m_position);
        m_anchor = start;
        m_position = end;
    }
    m_clickedWord = { m_anchor, m_position };
    m_tripleClickPoint = at;
    m_tripleClickTimer.start(QApplication::doubleClickInterval(), this);
    selectionChanged(oldAnchor, oldPosition);
    setClipboardSelection();
}

// Where a text cursor's "start of word" move from position lands, and whether it moved.
std::pair<int, bool> ReadOnlyText::startOfWord(int position) const
{
    ensureLaidOut();
    const Paragraph &paragraph = m_paragraphs[paragraphAt(position)];
    const int relative = position - paragraph.start;
    const int length = static_cast<int>(paragraph.text.size());
    if (relative == 0)
        return { position, false };
    const QChar before = paragraph.text.at(relative - 1);
    // After a space or a mark at the paragraph's end there is no word to go back into.
    if (relative == length && (before.isSpace() || separatesWords(before)))
        return { position, false };
    // One step forward first, so that a position at the start of a word finds that word and not
    // the one before: in "uno dos", position 4 looks back from 5 and gives 4, where looking back
    // from 4 would give 0.
    const int from = relative < length ? position + 1 : position;
    const Paragraph &of = m_paragraphs[paragraphAt(from)];
    const int found = from == of.start
        ? from - 1
        : of.start + of.layout->previousCursorPosition(from - of.start, QTextLayout::SkipWords);
    return { found, found != from };
}

// Where a text cursor's "end of word" move from position lands, and whether it moved.
std::pair<int, bool> ReadOnlyText::endOfWord(int position) const
{
    const Paragraph &paragraph = m_paragraphs[paragraphAt(position)];
    const QString &text = paragraph.text;
    const int length = static_cast<int>(text.size());
    int relative = position - paragraph.start;
    if (relative >= length)
        return { position, false };
    // A run of marks counts as a word of its own: in "fin..." position 0 ends at 3 and position 3
    // at 6. On a space neither loop moves, and the position comes back with false.
    if (separatesWords(text.at(relative))) {
        ++relative;
        while (relative < length && separatesWords(text.at(relative)))
            ++relative;
    } else {
        while (
            relative < length && !text.at(relative).isSpace() && !separatesWords(text.at(relative)))
            ++relative;
    }
    return { paragraph.start + relative, paragraph.start + relative != position };
}

// The word a double click at position selects.
std::pair<int, int> ReadOnlyText::wordAt(int position) const
{
    // The end is sought from the start found and not from position: in "uno dos", position 5 gives
    // start 4 and end 7.
    const int start = startOfWord(position).first;
    return { start, endOfWord(start).first };
}

// Within the word or paragraph first clicked, the selection is that word or paragraph again.
bool ReadOnlyText::withinClicked(std::pair<int, int> clicked, int position)
{
    const auto [first, last] = clicked;
    if (position < std::min(first, last) || position > std::max(first, last))
        return false;
    // The first end becomes the anchor and the last the caret, so a selection that had grown to
    // the other side gets its direction back.
    m_anchor = first;
    m_position = last;
    return true;
}

void ReadOnlyText::extendWordwise(int position, qreal mouseX)
{
    if (withinClicked(m_clickedWord, position))
        return;
    const auto [first, last] = m_clickedWord;
    const int from = std::min(first, last);
    const int to = std::max(first, last);
    const auto [wordStart, startMoved] = startOfWord(position);
    // From here on the selection changes only when a word is found under the pointer; each early
    // return leaves it as the last move made it.
    if (!startMoved)
        return;
    const QTextLine line = lineAt(wordStart);
    if (!line.isValid())
        return;
    const Paragraph &paragraph = m_paragraphs[paragraphAt(wordStart)];
    const qreal startX = line.cursorToX(wordStart - paragraph.start);
    const auto [wordEnd, endMoved] = endOfWord(wordStart);
    if (!endMoved)
        return;
    // The two x values are compared on one line's scale, so a word whose ends belong to different
    // lines is left out.
    if (lineAt(wordEnd).textStart() != line.textStart() || wordEnd == wordStart)
        return;
    const qreal endX = line.cursorToX(wordEnd - paragraph.start);
    if (mouseX < startX || mouseX > endX)
        return;
    // The word first selected stays selected on whichever side the selection grows.
    m_anchor = position < last ? to : from;
    // The caret goes to the nearer edge of the word: for one from x 40 to 80, the pointer at 55
    // gives its start and at 65 its end.
    m_position = mouseX - startX < endX - mouseX ? wordStart : wordEnd;
    m_cursorX = -1;
    setClipboardSelection();
}

void ReadOnlyText::extendParagraphwise(int position)
{
    if (withinClicked(m_clickedParagraph, position))
        return;
    const auto [first, last] = m_clickedParagraph;
    const int from = std::min(first, last);
    const int to = std::max(first, last);
    // With "ab", "cd" and "ef" as paragraphs and the middle one clicked, the clicked range is 3 to
    // 6. Position 1 selects from 6 back to 0; position 7 selects from 3 to 8, the end of the text.
    // Going down, the break after the paragraph is taken along where there is one.
    if (position < last) {
        m_anchor = to;
        m_position = movedPosition(position, Move::StartOfParagraph);
    } else {
        m_anchor = from;
        m_position = movedPosition(position, Move::EndOfParagraph);
        m_position = movedPosition(m_position, Move::NextCharacter);
    }
    m_cursorX = -1;
    setClipboardSelection();
}

void ReadOnlyText::startDrag()
{
    // exec() runs its own event loop until the drop, and the release may not come back to the box.
    // Marks left set would let a later move go on selecting or start a second drag.
    m_mousePressed = false;
    m_mightStartDrag = false;
    auto *drag = new QDrag(this);
    drag->setMimeData(selectionMimeData());
    // Copying is the one action offered, as nothing can be taken out of this text. Qt deletes the
    // QDrag object itself.
    drag->exec(Qt::CopyAction, Qt::CopyAction);
}

void ReadOnlyText::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
    // m_hasFocus chooses the colours of the selection, while m_cursorOn decides whether the caret
    // is drawn; both need a repaint.
    m_hasFocus = true;
    m_cursorOn = true;
    viewport()->update();
}

void ReadOnlyText::focusOutEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusOutEvent(event);
    m_hasFocus = false;
    m_cursorOn = false;
    viewport()->update();
}

void ReadOnlyText::wheelEvent(QWheelEvent *event)
{
    // The text keeps its size: the wheel with Ctrl neither zooms nor scrolls.
    if (event->modifiers() & Qt::ControlModifier) {
        event->accept();
        return;
    }
    QAbstractScrollArea::wheelEvent(event);
}

void ReadOnlyText::timerEvent(QTimerEvent *event)
{
    // The time for a third click is over. The timer would repeat, so it has to be stopped by hand.
    if (event->timerId() == m_tripleClickTimer.timerId()) {
        m_tripleClickTimer.stop();
        return;
    }
    if (event->timerId() != m_autoScrollTimer.timerId()) {
        QAbstractScrollArea::timerEvent(event);
        return;
    }
    // While a selection is dragged out of the box the text scrolls, faster the farther away.
    const QRect visible = viewport()->rect();
    const QPoint at = viewport()->mapFromGlobal(QCursor::pos());
    // A still pointer sends no events, so a move is made up from where it is now and the selection
    // follows the scrolling text. If the pointer is back inside the viewport, that call also stops
    // the timer.
    QMouseEvent moved(QEvent::MouseMove, at, viewport()->mapTo(window(), at), QCursor::pos(),
        Qt::LeftButton, Qt::LeftButton, QGuiApplication::keyboardModifiers());
    mouseMoveEvent(&moved);
    // How far the pointer is outside, negative when it is inside. With a viewport 100 high, 120
    // gives 120 - 100 = 20 and -20 gives 119 - 100 = 19, since bottom() is 99.
    const int deltaY
        = std::max(at.y() - visible.top(), visible.bottom() - at.y()) - visible.height();
    const int deltaX
        = std::max(at.x() - visible.left(), visible.right() - at.x()) - visible.width();
    int delta = std::max(deltaX, deltaY);
    if (delta < 0)
        return;
    delta = std::max(delta, 7);
    // The wait shrinks with the square of the distance: 100 ms at 7 pixels or fewer, 12 ms at 20,
    // 1 ms at 70 and none beyond that. The lower bound of 7 also keeps the divisor from being 0.
    m_autoScrollTimer.start(4900 / (delta * delta), this);
    if (deltaY > 0)
        verticalScrollBar()->triggerAction(at.y() < visible.center().y()
                ? QAbstractSlider::SliderSingleStepSub
                : QAbstractSlider::SliderSingleStepAdd);
    if (deltaX > 0)
        horizontalScrollBar()->triggerAction(at.x() < visible.center().x()
                ? QAbstractSlider::SliderSingleStepSub
                : QAbstractSlider::SliderSingleStepAdd);
}

} // namespace widgets
