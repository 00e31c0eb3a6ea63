// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
#include "DbGrid.h"

#include "DbGridModel.h"
#include "LinkFollower.h"
#include "store/dataset/DataLink.h"
#include "store/dataset/DataSet.h"
#include "widgets/ConfirmDelete.h"
#include "widgets/ErrorBox.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTimer>

#include <functional>

namespace widgets {

namespace {

// The line of text a cell editor holds: the editor itself, or the edit part of a pick list.
QLineEdit *textOf(QWidget *editor)
{
    if (auto *combo = qobject_cast<QComboBox *>(editor))
        return combo->lineEdit();
    return qobject_cast<QLineEdit *>(editor);
}

} // namespace

// The cell editors: a line edit bounded by the field's width, or, for a column with a pick list,
// an edit with a drop-down list of the entries. Typed text is written when the cell is left or
// the row is stored; an entry chosen from the list is written at once.
class DbGridDelegate final : public QStyledItemDelegate {
public:
    DbGridDelegate(DbGridModel *model, std::function<void(QWidget *)> textEdited,
        std::function<void(int)> rowKey, QObject *parent)
        : QStyledItemDelegate(parent)
        , m_model(model)
        , m_textEdited(std::move(textEdited))
        , m_rowKey(std::move(rowKey))
    {
    }

    [[nodiscard]] QWidget *editor() const { return m_editor; }
    [[nodiscard]] QModelIndex editorIndex() const { return m_editorIndex; }

    QWidget *createEditor(
        QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        const DbGridColumn *column = m_model->columnAt(index.column());
        m_editorIndex = index;
        QWidget *editor = nullptr;
        QLineEdit *line = nullptr;
        if (column && !column->pickList.isEmpty()) {
            auto *combo = new QComboBox(parent);
            combo->setObjectName(QStringLiteral("PickList"));
            combo->setFrame(false);
            combo->setEditable(true);
            combo->setInsertPolicy(QComboBox::NoInsert);
            combo->setCompleter(nullptr); // what is typed is what gets checked
            combo->addItems(column->pickList);
            connect(combo, &QComboBox::activated, combo,
                [this, combo](int chosen) { choose(combo, chosen); });
            editor = combo;
            line = combo->lineEdit();
        } else {
            line = new QLineEdit(parent);
            line->setObjectName(QStringLiteral("CellEditor"));
            line->setFrame(false);
            editor = line;
        }
        if (store::DataSet *ds = m_model->dataSet(); ds && column) {
            const int at = ds->fieldIndex(column->field);
            if (at >= 0 && ds->fields()[at].size > 0)
                line->setMaxLength(ds->fields()[at].size);
        }
        connect(line, &QLineEdit::textEdited, editor, [this, editor] { m_textEdited(editor); });
        m_editor = editor;
        return editor;
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        QLineEdit *line = textOf(editor);
        if (!line || line->isModified())
            return;
        const QString text = index.data(Qt::EditRole).toString();
        if (auto *combo = qobject_cast<QComboBox *>(editor))
            combo->setCurrentIndex(combo->findText(text, Qt::MatchFixedString));
        line->setText(text);
        line->selectAll(); // typing replaces the value, as in the other cells
    }

    void setModelData(
        QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        QLineEdit *line = textOf(editor);
        if (line && line->isModified() && model->setData(index, line->text()))
            line->setModified(false);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Up and Down on a closed pick list move between rows, as in the other cells; the row
        // move writes the typed text first, or stays when the field refuses it.
        auto *combo = qobject_cast<QComboBox *>(watched);
        if (combo && event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            const bool rowKey = key->key() == Qt::Key_Up || key->key() == Qt::Key_Down
                || key->key() == Qt::Key_PageUp || key->key() == Qt::Key_PageDown;
            if (rowKey && !(key->modifiers() & Qt::AltModifier) && !combo->view()->isVisible()) {
                m_rowKey(key->key());
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(watched, event);
    }

    void destroyEditor(QWidget *editor, const QModelIndex &index) const override
    {
        if (editor == m_editor)
            m_editorIndex = QPersistentModelIndex();
        QStyledItemDelegate::destroyEditor(editor, index);
    }

private:
    void choose(QComboBox *combo, int chosen) const
    {
        if (chosen < 0 || !m_editorIndex.isValid())
            return;
        QLineEdit *line = combo->lineEdit();
        // The list also reports the entry a finished text matches, when nothing was typed.
        if (!line->isModified()
            && m_editorIndex.data(Qt::EditRole).toString() == combo->itemText(chosen))
            return;
        line->setText(combo->itemText(chosen));
        line->setModified(true);
        m_textEdited(combo); // starts the edit, as typing does
        if (line->isModified())
            setModelData(combo, m_model, m_editorIndex);
    }

    DbGridModel *m_model;
    std::function<void(QWidget *)> m_textEdited;
    std::function<void(int)> m_rowKey;
    mutable QPointer<QWidget> m_editor;
    mutable QPersistentModelIndex m_editorIndex;
};

namespace {

constexpr int IndicatorWidth = 18;

const QAbstractItemView::EditTriggers editableTriggers = QAbstractItemView::DoubleClicked
    | QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed
    | QAbstractItemView::AnyKeyPressed;

bool isTyping(const QKeyEvent *event)
{
    const QString text = event->text();
    if (text.isEmpty() || !text.at(0).isPrint())
        return false;
    return !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

bool isNavigation(int key)
{
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return true;
    default:
        return false;
    }
}

} // namespace

DbGrid::DbGrid(QWidget *parent)
    : QTableView(parent)
    , m_follower(new LinkFollower(this, [this] { followCursor(); }))
    , m_model(new DbGridModel(this))
{
    m_delegate = new DbGridDelegate(
        m_model, [this](QWidget *editor) { cellTextEdited(editor); },
        [this](int key) { rowKey(key); }, this);
    setModel(m_model);
    setItemDelegate(m_delegate);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(editableTriggers);
    setTabKeyNavigation(m_tabs);
    setWordWrap(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->viewport()->installEventFilter(this);
    m_clickEdit.setSingleShot(true);
    connect(&m_clickEdit, &QTimer::timeout, this, [this] {
        if (!cellEditor() && currentIndex().isValid())
            QAbstractItemView::edit(currentIndex());
    });
    connect(qApp, &QApplication::focusChanged, this, &DbGrid::focusMoved);
}

DbGrid::~DbGrid()
{
    // The application tells of focus moves while this grid's own children are being destroyed.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
}

store::DataLink *DbGrid::dataLink() const { return m_follower->link(); }

void DbGrid::setDataLink(store::DataLink *link)
{
    m_follower->setDataLink(link);
    store::DataSet *ds = m_follower->dataSet();
    // While rows come and go the view moves its current index on its own; that is no move of
    // the user's, so it must not move the dataset (which would store or drop a pending row).
    if (ds) {
        for (auto signal : { &store::DataSet::aboutToInsertRow, &store::DataSet::aboutToRemoveRow })
            m_follower->on(ds, signal, [this] { m_following = true; });
        m_follower->on(ds, &store::DataSet::aboutToReset, [this] { m_following = true; });
    }
    m_model->setDataLink(link); // the model hears of every change before the grid does
    if (ds) {
        const auto followed = [this] {
            m_following = false;
            followCursor();
        };
        for (auto signal : { &store::DataSet::rowInserted, &store::DataSet::rowRemoved })
            m_follower->on(ds, signal, followed);
        m_follower->on(ds, &store::DataSet::recordChanged, [this] { followCursor(); });
        m_follower->on(ds, &store::DataSet::reset, followed);
        m_follower->on(ds, &store::DataSet::stateChanged, [this] { stateChanged(); });
        m_follower->on(ds, &store::DataSet::updateRecord, [this] { writeEditor(); });
    }
    setColumns(m_model->columns());
}

void DbGrid::setColumns(const QList<DbGridColumn> &columns)
{
    m_model->setColumns(columns);
    const int first = m_model->firstFieldColumn();
    if (first > 0) {
        horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
        setColumnWidth(0, IndicatorWidth);
    }
    for (int i = 0; i < columns.size(); ++i)
        setColumnWidth(first + i, columns[i].width);
    followCursor();
}

const QList<DbGridColumn> &DbGrid::columns() const { return m_model->columns(); }

void DbGrid::setGridReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    m_model->setReadOnly(readOnly);
    setEditTriggers(readOnly ? QAbstractItemView::NoEditTriggers : editableTriggers);
}

void DbGrid::setRowSelect(bool rowSelect)
{
    setSelectionBehavior(
        rowSelect ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
}

void DbGrid::setIndicator(bool indicator)
{
    m_model->setIndicator(indicator);
    setColumns(m_model->columns());
}

void DbGrid::setTabMovesBetweenCells(bool tabs)
{
    m_tabs = tabs;
    setTabKeyNavigation(tabs);
}

QWidget *DbGrid::cellEditor() const
{
    QWidget *editor = m_delegate->editor();
    return editor && m_delegate->editorIndex().isValid() ? editor : nullptr;
}

void DbGrid::keyboardSearch(const QString &) { }

bool DbGrid::canChange() const
{
    return !m_readOnly && dataLink() && dataLink()->dataSet().active()
        && dataLink()->dataSet().canModify();
}

void DbGrid::followCursor()
{
    if (m_moving || !dataLink())
        return;
    const store::DataSet &ds = dataLink()->dataSet();
    const int row = ds.recNo();
    if (!ds.active() || row < 0 || row >= m_model->rowCount())
        return;
    const QModelIndex current = currentIndex();
    if (current.isValid() && current.row() == row)
        return;
    int column = current.isValid() ? current.column() : m_model->firstFieldColumn();
    column = std::max(column, m_model->firstFieldColumn());
    if (column >= m_model->columnCount())
        column = 0;
    const QModelIndex target = m_model->index(row, column);
    if (!target.isValid())
        return;
    m_following = true;
    QItemSelectionModel::SelectionFlags flags = QItemSelectionModel::ClearAndSelect;
    if (selectionBehavior() == QAbstractItemView::SelectRows)
        flags |= QItemSelectionModel::Rows;
    selectionModel()->setCurrentIndex(target, flags);
    scrollTo(target);
    m_following = false;
}

void DbGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    m_clickEdit.stop();
    if (!m_following && keepsRefusedText(previous)) {
        // The cell is not left while the field refuses what was typed into it.
        m_following = true;
        QItemSelectionModel::SelectionFlags flags = QItemSelectionModel::ClearAndSelect;
        if (selectionBehavior() == QAbstractItemView::SelectRows)
            flags |= QItemSelectionModel::Rows;
        selectionModel()->setCurrentIndex(previous, flags);
        m_following = false;
        if (QWidget *editor = cellEditor())
            editor->setFocus(Qt::OtherFocusReason);
        return;
    }
    // The base class first writes an open cell editor into the row it belonged to.
    QTableView::currentChanged(current, previous);
    if (m_following || !dataLink() || !current.isValid())
        return;
    store::DataSet &ds = dataLink()->dataSet();
    if (!ds.active() || current.row() == ds.recNo())
        return;
    m_moving = true;
    guarded([&] { ds.moveTo(current.row()); });
    m_moving = false;
    followCursor(); // a refused move puts the grid back on the dataset's row
}

void DbGrid::stateChanged()
{
    // Once the row is stored or dropped, what the cell editor holds is no longer pending.
    if (!dataLink() || dataLink()->dataSet().editing())
        return;
    if (QWidget *editor = cellEditor()) {
        if (QLineEdit *line = textOf(editor))
            line->setModified(false);
        QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

bool DbGrid::keepsRefusedText(const QModelIndex &cell)
{
    QWidget *editor = cellEditor();
    QLineEdit *line = textOf(editor);
    if (!line || !line->isModified() || !cell.isValid() || m_delegate->editorIndex() != cell)
        return false;
    QTableView::commitData(editor); // a refused text is shown by the error box and stays typed
    return line->isModified();
}

bool DbGrid::focusInAnotherWindow() const
{
    const QWidget *focus = QApplication::focusWidget();
    return !focus || focus->window() != window();
}

void DbGrid::commitData(QWidget *editor)
{
    // The focus going to a box (an error box, say) neither writes nor closes the cell editor.
    if (focusInAnotherWindow())
        return;
    QTableView::commitData(editor);
}

void DbGrid::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    if (focusInAnotherWindow())
        return;
    QLineEdit *line = textOf(editor);
    if (hint == QAbstractItemDelegate::RevertModelCache) {
        if (line)
            line->setModified(false); // Esc undoes the text being typed
    } else if (line && line->isModified()) {
        editor->setFocus(Qt::OtherFocusReason); // the field refused it: the text stays to be mended
        return;
    }
    QTableView::closeEditor(editor, hint);
}

void DbGrid::cellTextEdited(QWidget *editor)
{
    QLineEdit *line = textOf(editor);
    if (!line || !dataLink())
        return;
    bool writable = false;
    guarded([&] { writable = dataLink()->edit(); });
    if (!writable) {
        line->setText(m_delegate->editorIndex().data(Qt::EditRole).toString());
        line->setModified(false);
    }
}

void DbGrid::writeEditor()
{
    QLineEdit *line = textOf(cellEditor());
    if (!line || !line->isModified())
        return;
    // Errors go to whoever is storing the row, which then stays as it was.
    m_model->writeCell(m_delegate->editorIndex(), line->text());
    line->setModified(false);
}

bool DbGrid::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    if (trigger == QAbstractItemView::SelectedClicked) {
        // The view would wait out the double-click time itself and drop every key typed
        // meanwhile; here a key, a double-click or a move ends the wait.
        if (canChange() && m_model->cellEditable(index) && index == currentIndex() && !cellEditor())
            m_clickEdit.start(QApplication::doubleClickInterval());
        return false;
    }
    m_clickEdit.stop();
    if (trigger != QAbstractItemView::NoEditTriggers) {
        if (!canChange() || !m_model->cellEditable(index))
            return false;
        const store::DataSet &ds = dataLink()->dataSet();
        if (index.row() != ds.recNo())
            return false;
        if (!ds.editing() && !dataLink()->autoEdit())
            return false;
    }
    return QTableView::edit(index, trigger, event);
}

void DbGrid::rowKey(int key)
{
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return;
    const int rows = m_model->rowCount();
    if (key == Qt::Key_Down && current.row() == rows - 1 && canChange()) {
        store::DataSet &ds = dataLink()->dataSet();
        if (ds.state() != store::DataSetState::Insert || ds.Modified())
            guarded([&] { ds.Append(); });
        return;
    }
    const int page = std::max(1, viewport()->height() / std::max(1, rowHeight(current.row())) - 1);
    int row = current.row();
    switch (key) {
    case Qt::Key_Up:
        row -= 1;
        break;
    case Qt::Key_Down:
        row += 1;
        break;
    case Qt::Key_PageUp:
        row -= page;
        break;
    case Qt::Key_PageDown:
        row += page;
        break;
    default:
        return;
    }
    row = std::clamp(row, 0, rows - 1);
    if (row != current.row())
        setCurrentIndex(m_model->index(row, current.column()));
}

void DbGrid::deleteRow()
{
    // Like the navigator's delete button, which an empty dataset disables.
    if (!canChange() || dataLink()->dataSet().isEmpty())
        return;
    if (!confirmDelete(this))
        return;
    guarded([&] { dataLink()->dataSet().Delete(); });
}

void DbGrid::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        Q_EMIT gridKeyPressed(QLatin1Char('\r'));
        event->accept();
        return;
    }
    if (canChange()) {
        store::DataSet &ds = dataLink()->dataSet();
        if (key == Qt::Key_Insert && modifiers == Qt::NoModifier) {
            event->accept();
            guarded([&] { ds.Insert(); });
            return;
        }
        if (key == Qt::Key_Delete && modifiers == Qt::ControlModifier) {
            event->accept();
            deleteRow();
            return;
        }
        if (key == Qt::Key_Escape && modifiers == Qt::NoModifier) {
            event->accept();
            guarded([&] { ds.Cancel(); });
            return;
        }
        if (key == Qt::Key_Down && modifiers == Qt::NoModifier
            && currentIndex().row() == m_model->rowCount() - 1) {
            event->accept();
            rowKey(key); // an untouched new row at the end is not followed by another one
            return;
        }
    }
    if (isTyping(event)) {
        Q_EMIT gridKeyPressed(event->text().at(0));
        event->accept();
        if (!m_readOnly && currentIndex().isValid())
            edit(currentIndex(), QAbstractItemView::AnyKeyPressed, event);
        return;
    }
    if (m_readOnly && !isNavigation(key)) {
        event->ignore();
        return;
    }
    QTableView::keyPressEvent(event);
}

void DbGrid::mousePressEvent(QMouseEvent *event)
{
    // Only the left button moves the current row; the right one asks for a menu and moves
    // nothing, in this grid nor in any other window on the same dataset.
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    QTableView::mousePressEvent(event);
}

void DbGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    m_clickEdit.stop();
    QTableView::mouseDoubleClickEvent(event);
    Q_EMIT gridDoubleClicked();
}

bool DbGrid::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == horizontalHeader()->viewport() && event->type() == QEvent::MouseButtonDblClick)
        Q_EMIT gridDoubleClicked();
    return QTableView::eventFilter(watched, event);
}

QModelIndex DbGrid::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    if (cursorAction != MoveNext && cursorAction != MovePrevious)
        return QTableView::moveCursor(cursorAction, modifiers);
    const QModelIndex current = currentIndex();
    const int first = m_model->firstFieldColumn();
    const int last = m_model->columnCount() - 1;
    const int rows = m_model->rowCount();
    if (!current.isValid() || last < first || rows == 0)
        return m_model->index(std::max(dataLink() ? dataLink()->dataSet().recNo() : 0, 0), first);
    int row = current.row();
    int column = std::max(current.column(), first);
    if (cursorAction == MoveNext) {
        if (column < last)
            ++column;
        else if (row < rows - 1) {
            ++row;
            column = first;
        }
    } else {
        if (column > first)
            --column;
        else if (row > 0) {
            --row;
            column = last;
        }
    }
    return m_model->index(row, column);
}

void DbGrid::focusInEvent(QFocusEvent *event)
{
    QTableView::focusInEvent(event);
    // A cell editor still open (its text refused while a box was shown) keeps the focus.
    if (state() == QAbstractItemView::EditingState) {
        if (QWidget *editor = cellEditor())
            editor->setFocus(event->reason());
    }
}

void DbGrid::focusMoved(QWidget *old, QWidget *now)
{
    // A new row left untouched is dropped when the focus goes to another control of the
    // window; not when it goes to the grid's own cell editor, a drop-down or another window.
    if (!old || !now || !dataLink())
        return;
    if (old != this && !isAncestorOf(old))
        return;
    if (now == this || isAncestorOf(now))
        return;
    if (now->window() != window() || (now->window()->windowFlags() & Qt::Popup) == Qt::Popup)
        return;
    store::DataSet &ds = dataLink()->dataSet();
    if (ds.state() == store::DataSetState::Insert && !ds.Modified())
        guarded([&] { ds.Cancel(); });
}

} // namespace widgets
