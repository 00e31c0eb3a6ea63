// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
#include "DbTextBox.h"

#include "store/dataset/DataLink.h"
#include "store/dataset/DataSet.h"

#include <QContextMenuEvent>
#include <QDropEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTimer>

#include <memory>
#include <type_traits>

namespace widgets {

namespace {

template <typename Box> constexpr bool OneLine = std::is_base_of_v<QLineEdit, Box>;

// Whether a key would change the text of the box.
template <typename Box> bool changesText(QKeyEvent *event)
{
    if (event == QKeySequence::Paste || event == QKeySequence::Cut || event == QKeySequence::Undo
        || event == QKeySequence::Redo || event == QKeySequence::DeleteEndOfWord
        || event == QKeySequence::DeleteStartOfWord || event == QKeySequence::DeleteEndOfLine
        || event == QKeySequence::DeleteCompleteLine)
        return true;
    if (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete)
        return true;
    if constexpr (!OneLine<Box>) {
        if (event == QKeySequence::InsertParagraphSeparator
            || event == QKeySequence::InsertLineSeparator || event->key() == Qt::Key_Return
            || event->key() == Qt::Key_Enter)
            return true;
    }
    const QString text = event->text();
    const bool typed = !text.isEmpty()
        && (text.at(0).isPrint() || (!OneLine<Box> && text.at(0) == QLatin1Char('\t')));
    return typed && !(event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier));
}

} // namespace

template <typename Box>
DbTextBox<Box>::DbTextBox(QWidget *parent)
    : Box(parent)
    , m_binding(new FieldBinding(
          this, [this](const store::DataSet *ds) { showField(ds); },
          [this](store::DataSet &ds) { ds.setText(m_binding->field(), shownText()); }))
{
    if constexpr (OneLine<Box>) {
        QObject::connect(this, &QLineEdit::textEdited, this, [this] { textChangedByUser(); });
    } else {
        Box::setTabChangesFocus(true); // Tab goes on to the next control, as in the other boxes
        QObject::connect(this, &QPlainTextEdit::textChanged, this, [this] { textChangedByUser(); });
    }
    m_binding->showData();
}

template <typename Box> DbTextBox<Box>::~DbTextBox() = default;

template <typename Box>
void DbTextBox<Box>::setDataLink(store::DataLink *link, const QString &field)
{
    m_binding->setDataLink(link, field);
}

template <typename Box> QString DbTextBox<Box>::shownText() const
{
    if constexpr (OneLine<Box>)
        return Box::text();
    else
        return Box::toPlainText();
}

template <typename Box> void DbTextBox<Box>::showField(const store::DataSet *ds)
{
    QString value;
    int maxLength = 32767; // QLineEdit's own
    if (ds) {
        if (const int size = ds->field(m_binding->field()).size; size > 0)
            maxLength = size;
        try {
            value = ds->asText(m_binding->field());
        } catch (const std::exception &) {
            value.clear();
        }
    }
    // Refused changes never reach the text: the box is read-only until the row may be written.
    Box::setReadOnly(!ds || !m_binding->writable(*ds));
    if constexpr (OneLine<Box>) {
        Box::setMaxLength(maxLength);
        if (Box::text() != value) {
            Box::setText(value);
            Box::setCursorPosition(0); // a long text shows from its start
        }
    } else {
        if (Box::toPlainText() != value)
            Box::setPlainText(value);
    }
}

template <typename Box> bool DbTextBox<Box>::mayChange()
{
    if (!Box::isReadOnly() && m_binding->startEditing())
        return true;
    m_binding->showData();
    return false;
}

template <typename Box> void DbTextBox<Box>::textChangedByUser()
{
    if (m_binding->showing())
        return;
    const store::DataLink *link = m_binding->link();
    if ((!link || !link->dataSet().editing()) && !m_binding->startEditing()) {
        // Not while the box itself is still busy with the change.
        QTimer::singleShot(0, this, [this] { m_binding->showData(); });
        return;
    }
    m_binding->changed();
}

template <typename Box> void DbTextBox<Box>::keyPressEvent(QKeyEvent *event)
{
    if (changesText<Box>(event) && !mayChange()) {
        event->accept(); // refused: the stored value stays
        return;
    }
    Box::keyPressEvent(event);
}

template <typename Box> void DbTextBox<Box>::inputMethodEvent(QInputMethodEvent *event)
{
    if ((!event->commitString().isEmpty() || !event->preeditString().isEmpty()) && !mayChange()) {
        event->accept();
        return;
    }
    Box::inputMethodEvent(event);
}

template <typename Box> void DbTextBox<Box>::dropEvent(QDropEvent *event)
{
    if (!mayChange()) {
        event->ignore();
        return;
    }
    Box::dropEvent(event);
}

template <typename Box> void DbTextBox<Box>::focusInEvent(QFocusEvent *event)
{
    Box::focusInEvent(event);
    if constexpr (OneLine<Box>) {
        // Entering selects the whole text; the cursor goes to its start, so a long text shows
        // from there (typing still replaces it all).
        if (Box::hasSelectedText() && Box::selectedText() == Box::text())
            Box::setSelection(
                static_cast<int>(Box::text().size()), -static_cast<int>(Box::text().size()));
    }
}

template <typename Box> void DbTextBox<Box>::focusOutEvent(QFocusEvent *event)
{
    Box::focusOutEvent(event);
    m_binding->focusLeft(event);
}

template <typename Box> void DbTextBox<Box>::contextMenuEvent(QContextMenuEvent *event)
{
    // The whole edit menu, as the system shows it: while the text may not be changed, the
    // entries that would change it are there, disabled.
    const bool locked = Box::isReadOnly();
    QStringList lockedEntries;
    if (locked) {
        const std::unique_ptr<QMenu> lockedMenu(Box::createStandardContextMenu());
        for (const QAction *action : lockedMenu->actions())
            lockedEntries << action->text();
    }
    QMenu *menu = nullptr;
    if constexpr (OneLine<Box>) {
        Box::setReadOnly(false); // only then are they all listed
        menu = Box::createStandardContextMenu();
        Box::setReadOnly(locked);
    } else {
        const Qt::TextInteractionFlags flags = Box::textInteractionFlags();
        if (locked)
            Box::setTextInteractionFlags(
                Qt::TextEditorInteraction); // only then are they all listed
        menu = Box::createStandardContextMenu();
        Box::setTextInteractionFlags(flags);
    }
    if (locked) {
        for (QAction *action : menu->actions()) {
            if (!action->isSeparator() && !lockedEntries.contains(action->text()))
                action->setEnabled(false);
        }
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

template class DbTextBox<QLineEdit>;
template class DbTextBox<QPlainTextEdit>;

} // namespace widgets
