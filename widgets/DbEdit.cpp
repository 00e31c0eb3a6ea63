#include "DbEdit.h"

#include "ErrorBox.h"
#include "store/DataLink.h"
#include "store/DataSet.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QTimer>

namespace widgets {

namespace {

// Whether a key would change the text of a line edit.
bool changesText(QKeyEvent *event)
{
    if (event == QKeySequence::Paste || event == QKeySequence::Cut || event == QKeySequence::Undo
        || event == QKeySequence::Redo || event == QKeySequence::DeleteEndOfWord
        || event == QKeySequence::DeleteStartOfWord || event == QKeySequence::DeleteEndOfLine
        || event == QKeySequence::DeleteCompleteLine)
        return true;
    if (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete)
        return true;
    const QString text = event->text();
    return !text.isEmpty() && text.at(0).isPrint()
        && !(event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier));
}

} // namespace

DbEdit::DbEdit(QWidget *parent)
    : QLineEdit(parent)
{
    connect(this, &QLineEdit::textEdited, this, [this] {
        if (m_binding.showing)
            return;
        if (!m_binding.link || !m_binding.link->dataSet().editing()) {
            // A change that came in by a way the key check does not see (a drop, say).
            const QString typed = text();
            if (!m_binding.startEditing()) {
                showData();
                return;
            }
            m_binding.showing = true;
            setText(typed);
            m_binding.showing = false;
        }
        m_binding.dirty = true;
    });
    showData();
}

DbEdit::~DbEdit() = default;

void DbEdit::setDataLink(store::DataLink *link, const QString &field)
{
    m_binding.bind(
        this, link, field, [this] { showData(); }, [this] { writeData(); });
}

void DbEdit::showData()
{
    const store::DataSet *ds = nullptr;
    if (!m_binding.mayShow(ds))
        return;
    const bool active = ds != nullptr;
    bool writable = false;
    QString value;
    int maxLength = 32767;
    if (active) {
        const store::FieldDef &def = ds->field(m_binding.field);
        writable = def.kind != store::FieldKind::AutoInc && ds->canModify()
            && (ds->editing() || m_binding.link->autoEdit());
        if (def.size > 0)
            maxLength = def.size;
        try {
            value = ds->asText(m_binding.field);
        } catch (const std::exception &) {
            value.clear();
        }
    }
    m_binding.showing = true;
    setMaxLength(maxLength);
    // Refused changes never reach the text: the box is read-only until the row may be written.
    setReadOnly(!writable);
    if (text() != value) {
        setText(value);
        setCursorPosition(0); // a long text shows from its start
    }
    m_binding.showing = false;
}

void DbEdit::writeData()
{
    if (m_binding.write(text()))
        showData(); // the value as the field now holds it ("s" becomes "Sí")
}

void DbEdit::keyPressEvent(QKeyEvent *event)
{
    if (changesText(event)) {
        if (isReadOnly() || !m_binding.startEditing()) {
            event->accept(); // refused: the stored value stays
            showData();
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

void DbEdit::inputMethodEvent(QInputMethodEvent *event)
{
    if ((!event->commitString().isEmpty() || !event->preeditString().isEmpty())
        && (isReadOnly() || !m_binding.startEditing())) {
        event->accept();
        showData();
        return;
    }
    QLineEdit::inputMethodEvent(event);
}

void DbEdit::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    // Entering selects the whole text; the cursor goes to its start, so a long text shows from
    // there (typing still replaces it all).
    if (hasSelectedText() && selectedText() == text())
        setSelection(static_cast<int>(text().size()), -static_cast<int>(text().size()));
}

void DbEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason)
        return;
    if (!guarded([this] { writeData(); })) {
        // The text stays, and so does the focus, until it can be written or is undone.
        QTimer::singleShot(0, this, [this] { setFocus(Qt::OtherFocusReason); });
    }
}

} // namespace widgets
