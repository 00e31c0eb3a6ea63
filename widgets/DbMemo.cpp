#include "DbMemo.h"

#include "ErrorBox.h"
#include "store/DataLink.h"
#include "store/DataSet.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QTimer>

namespace widgets {

namespace {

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
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (m_binding.showing)
            return;
        if (!m_binding.link || !m_binding.link->dataSet().editing()) {
            // A change that came in by a way the key check does not see.
            if (!startEditing()) {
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
    if (m_binding.showing)
        return; // the control itself is writing or starting an edit
    const store::DataSet *ds = m_binding.link ? &m_binding.link->dataSet() : nullptr;
    const bool active = ds && ds->active() && ds->fieldIndex(m_binding.field) >= 0;
    if (m_binding.dirty && active && ds->editing())
        return;
    m_binding.dirty = false;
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
    m_binding.showing = true;
    setReadOnly(!writable);
    if (toPlainText() != value)
        setPlainText(value);
    m_binding.showing = false;
}

bool DbMemo::startEditing()
{
    if (!m_binding.link)
        return false;
    store::DataSet &ds = m_binding.link->dataSet();
    if (ds.editing())
        return true;
    bool writable = false;
    m_binding.showing = true;
    guarded([&] { writable = m_binding.link->edit(); });
    m_binding.showing = false;
    return writable;
}

void DbMemo::writeData()
{
    if (!m_binding.dirty || !m_binding.link)
        return;
    store::DataSet &ds = m_binding.link->dataSet();
    if (!ds.editing())
        return;
    m_binding.showing = true;
    try {
        ds.setText(m_binding.field, toPlainText());
    } catch (...) {
        m_binding.showing = false;
        throw;
    }
    m_binding.showing = false;
    m_binding.dirty = false;
}

void DbMemo::keyPressEvent(QKeyEvent *event)
{
    if (changesText(event) && (isReadOnly() || !startEditing())) {
        event->accept();
        showData();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void DbMemo::inputMethodEvent(QInputMethodEvent *event)
{
    if ((!event->commitString().isEmpty() || !event->preeditString().isEmpty())
        && (isReadOnly() || !startEditing())) {
        event->accept();
        showData();
        return;
    }
    QPlainTextEdit::inputMethodEvent(event);
}

void DbMemo::insertFromMimeData(const QMimeData *source)
{
    if (isReadOnly() || !startEditing()) {
        showData();
        return;
    }
    QPlainTextEdit::insertFromMimeData(source);
}

void DbMemo::focusOutEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusOutEvent(event);
    if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason)
        return;
    if (!guarded([this] { writeData(); }))
        QTimer::singleShot(0, this, [this] { setFocus(Qt::OtherFocusReason); });
}

} // namespace widgets
