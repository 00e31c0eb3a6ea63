/*
 * Keeps a multi-line text box in step with one field of the linked dataset. A change by key, input
 * method or paste first has to get the row into editing; if that is refused, showData puts the
 * stored value back. Accepted changes only mark the binding dirty, and the text goes into the row
 * through writeData, called by the binding or when focus leaves the box. The binding's showing
 * flag separates text set by showData from text changed by the user.
 */
#include "DbMemo.h"

#include "ErrorBox.h"
#include "store/DataLink.h"
#include "store/DataSet.h"

#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QTimer>

namespace widgets {

namespace {

// Whether the key would alter the text. Shortcuts are tested before the plain text because Ctrl+V
// yields no printable character, while Ctrl+A and the arrow keys end up false, so selecting and
// moving still work in a read-only box.
bool changesText(QKeyEvent *event)
{
    if (event == QKeySequence::Paste || event == QKeySequence::Cut || event == QKeySequence::Undo
        || event == QKeySequence::Redo || event == QKeySequence::DeleteEndOfWord
        || event == QKeySequence::DeleteStartOfWord || event == QKeySequence::DeleteEndOfLine
        || event == QKeySequence::DeleteCompleteLine
        || event == QKeySequence::InsertParagraphSeparator
        || event == QKeySequence::InsertLineSeparator)
        return true;
    switch (event->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return true;
    default:
        break;
    }
    const QString text = event->text();
    return !text.isEmpty() && (text.at(0).isPrint() || text.at(0) == QLatin1Char('\t'))
        && !(event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier));
}

} // namespace

DbMemo::DbMemo(QWidget *parent)
    : QPlainTextEdit(parent)
{
    setTabChangesFocus(true); // Tab goes on to the next control, as in the other boxes
    // Text set by showData also fires textChanged; without the showing test each display of a row
    // would count as typing and try to start editing.
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (m_binding.showing)
            return;
        if (!m_binding.link || !m_binding.link->dataSet().editing()) {
            // A change that came in by a way the key check does not see.
            if (!m_binding.startEditing()) {
                // Put off until control returns to the event loop, since replacing the text here
                // would happen while the editor is still applying the change.
                QTimer::singleShot(0, this, [this] { showData(); });
                return;
            }
        }
        m_binding.dirty = true;
    });
    showData();
}

DbMemo::~DbMemo() = default;

void DbMemo::setDataLink(store::DataLink *link, const QString &field)
{
    m_binding.bind(
        this, link, field, [this] { showData(); }, [this] { writeData(); });
}

void DbMemo::showData()
{
    const store::DataSet *ds = nullptr;
    if (!m_binding.mayShow(ds))
        return;
    const bool active = ds != nullptr;
    bool writable = false;
    QString value;
    if (active) {
        const store::FieldDef &def = ds->field(m_binding.field);
        writable = def.kind != store::FieldKind::AutoInc && ds->canModify()
            && (ds->editing() || m_binding.link->autoEdit());
        try {
            value = ds->asText(m_binding.field);
        } catch (const std::exception &) {
            value.clear();
        }
    }
    // The flag must enclose setPlainText, which emits textChanged at once. Equal text is not set
    // again, as that would lose the cursor position and the undo history.
    m_binding.showing = true;
    setReadOnly(!writable);
    if (toPlainText() != value)
        setPlainText(value);
    m_binding.showing = false;
}

void DbMemo::writeData() { m_binding.write(toPlainText()); }

void DbMemo::keyPressEvent(QKeyEvent *event)
{
    // The read-only test comes first, so startEditing is not even tried on a locked box; editing
    // has to begin before the base class alters the text.
    if (changesText(event) && (isReadOnly() || !m_binding.startEditing())) {
        event->accept();
        showData();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void DbMemo::inputMethodEvent(QInputMethodEvent *event)
{
    // An event with neither committed nor preedit text passes through, so that a composition can
    // still be ended or cleared.
    if ((!event->commitString().isEmpty() || !event->preeditString().isEmpty())
        && (isReadOnly() || !m_binding.startEditing())) {
        event->accept();
        showData();
        return;
    }
    QPlainTextEdit::inputMethodEvent(event);
}

void DbMemo::insertFromMimeData(const QMimeData *source)
{
    if (isReadOnly() || !m_binding.startEditing()) {
        showData();
        return;
    }
    QPlainTextEdit::insertFromMimeData(source);
}

void DbMemo::contextMenuEvent(QContextMenuEvent *event)
{
    // The whole edit menu, as the system shows it: while the text may not be changed, the
    // entries that would change it are there, disabled.
    const bool locked = isReadOnly();
    const Qt::TextInteractionFlags flags = textInteractionFlags();
    if (locked)
        setTextInteractionFlags(Qt::TextEditorInteraction); // only then are they all listed
    QMenu *menu = createStandardContextMenu();
    // The real flags return before the menu opens, so the box is editable only while the menu is
    // built. Entries are matched by object name, which does not change with the language.
    if (locked) {
        setTextInteractionFlags(flags);
        static const QStringList changing = { QStringLiteral("edit-undo"),
            QStringLiteral("edit-redo"), QStringLiteral("edit-cut"), QStringLiteral("edit-paste"),
            QStringLiteral("edit-delete") };
        for (QAction *action : menu->actions()) {
            if (changing.contains(action->objectName()))
                action->setEnabled(false);
        }
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void DbMemo::focusOutEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusOutEvent(event);
    // Opening a menu or switching to another window does not count as leaving the box, so the
    // pending text stays unwritten.
    if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason)
        return;
    // If the write does not succeed, the focus comes back to this box, by a queued call because
    // the current focus change is not finished yet.
    if (!guarded([this] { writeData(); }))
        QTimer::singleShot(0, this, [this] { setFocus(Qt::OtherFocusReason); });
}

} // namespace widgets
