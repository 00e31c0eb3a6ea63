// A box that shows a text it never lets anyone change: laid out once when the text changes and
// painted from that layout, it reads, selects, copies and scrolls as a read-only QPlainTextEdit
// does and looks the same, without a text document behind it.
#pragma once

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QBasicTimer>
#include <QPlainTextEdit>
#include <QPoint>
#include <QString>

#include <memory>
#include <utility>
#include <vector>

class QMenu;
class QMimeData;
class QTextLayout;
class QTextLine;

namespace widgets {

class ReadOnlyText final : public QAbstractScrollArea {
    Q_OBJECT

public:
    explicit ReadOnlyText(QWidget *parent = nullptr);
    ~ReadOnlyText() override;

    // A new text is shown from its start with nothing selected; the same text again leaves the
    // selection and the scroll position as they are.
    void setText(const QString &text);
    [[nodiscard]] const QString &text() const { return m_text; }
    // The text as a plain text box gives it: every line break a '\n', no-break spaces as spaces.
    [[nodiscard]] QString toPlainText() const;
    // The text always wraps at the box's width.
    [[nodiscard]] QPlainTextEdit::LineWrapMode lineWrapMode() const
    {
        return QPlainTextEdit::WidgetWidth;
    }

    // Positions count characters of the text, one for each line break between paragraphs.
    [[nodiscard]] int length() const { return m_length; }
    [[nodiscard]] int cursorPosition() const { return m_position; }
    [[nodiscard]] int anchorPosition() const { return m_anchor; }
    [[nodiscard]] bool hasSelection() const { return m_position != m_anchor; }
    // The selected text, paragraphs apart by U+2029 as a text cursor gives them.
    [[nodiscard]] QString selectedText() const;
    // The text from start to end, paragraphs apart by U+2029.
    [[nodiscard]] QString textRange(int start, int end) const;
    // The same with every paragraph ending in '\n', as a screen reader is given it.
    [[nodiscard]] QString accessibleText(int start, int end) const;
    // The character, word, sentence, line or paragraph around offset, as a screen reader asks
    // for it.
    [[nodiscard]] std::pair<int, int> textBoundary(
        int offset, QAccessible::TextBoundaryType type) const;
    void select(int anchor, int position);
    void selectAll();
    void copy() const;
    // The copy and select-all menu of a read-only text box, for the caller to add to and show.
    [[nodiscard]] QMenu *createStandardContextMenu(const QPoint &position);
    // Viewport coordinates.
    [[nodiscard]] QRect cursorRect() const;
    [[nodiscard]] QRect characterRect(int position) const;
    [[nodiscard]] int positionAt(const QPoint &point) const;
    void ensureVisible(int position);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    struct Paragraph;
    enum class Move {
        Start,
        End,
        StartOfLine,
        EndOfLine,
        StartOfParagraph,
        EndOfParagraph,
        Left,
        Right,
        WordLeft,
        WordRight,
        Up,
        Down,
        NextCharacter,
    };

    void relayout();
    [[nodiscard]] QRect textArea() const;
    void ensureLaidOut() const;
    void adjustScrollBars();
    void setTopLine(int line);
    [[nodiscard]] int paragraphAt(int position) const;
    [[nodiscard]] QTextLine lineAt(int position) const;
    [[nodiscard]] qreal paragraphHeight(int paragraph) const;
    [[nodiscard]] qreal verticalOffset() const;
    [[nodiscard]] qreal verticalOffset(int paragraph, int line) const;
    [[nodiscard]] QPointF contentOffset() const;
    // A paragraph's place measured from the top of the first one shown.
    [[nodiscard]] QRectF paragraphGeometry(int paragraph) const;
    [[nodiscard]] QRectF positionRect(int position) const;
    [[nodiscard]] int hitTest(const QPointF &contentsPoint) const;
    [[nodiscard]] int movedPosition(int position, Move move) const;
    bool moveCursor(Move move, bool keepAnchor);
    bool cursorKey(QKeyEvent *event);
    void pageUpDown(bool down, bool keepAnchor, bool moveCaret);
    void ensureCursorVisible();
    void setCursorPosition(int position, bool keepAnchor);
    void selectionChanged(int oldAnchor, int oldPosition);
    void setClipboardSelection() const;
    bool withinClicked(std::pair<int, int> clicked, int position);
    void extendWordwise(int position, qreal mouseX);
    void extendParagraphwise(int position);
    [[nodiscard]] std::pair<int, bool> startOfWord(int position) const;
    [[nodiscard]] std::pair<int, bool> endOfWord(int position) const;
    [[nodiscard]] std::pair<int, int> wordAt(int position) const;
    [[nodiscard]] QMimeData *selectionMimeData() const;
    void startDrag();

    QString m_text;
    int m_length = 0;
    mutable std::vector<Paragraph> m_paragraphs;
    mutable bool m_laidOut = false;
    mutable qreal m_laidOutWidth = -1;
    mutable qreal m_widest = 0;
    int m_topParagraph = 0;
    int m_topLine = 0;
    qreal m_fraction = 0;
    int m_position = 0;
    int m_anchor = 0;
    qreal m_cursorX = -1;
    // Where the caret stood in the viewport before the last page up or down.
    qreal m_pageY = 0;
    bool m_pageYValid = false;
    bool m_hasFocus = false;
    bool m_cursorOn = false;
    bool m_mousePressed = false;
    bool m_mightStartDrag = false;
    QPoint m_pressPoint;
    // The word a double click selected and the paragraph a triple click did: dragging from them
    // grows the selection by words or by paragraphs.
    std::pair<int, int> m_clickedWord { -1, -1 };
    std::pair<int, int> m_clickedParagraph { -1, -1 };
    QPointF m_tripleClickPoint;
    QBasicTimer m_tripleClickTimer;
    QBasicTimer m_autoScrollTimer;
    bool m_adjustingScrollBars = false;
};

} // namespace widgets
