// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
#include "DbGridModel.h"

#include "LinkFollower.h"
#include "store/dataset/DataLink.h"
#include "store/dataset/DataSet.h"
#include "widgets/ErrorBox.h"

#include <exception>

namespace widgets {

namespace {

// Adapts a dataset to a Qt table model without copying any records: row and column counts, texts
// and flags are read from the dataset when a view asks. Dataset signals, hooked up in
// connectDataSet, become the begin/end and dataChanged notifications views rely on. An optional
// indicator column in front shifts the field columns by one, so column lookups go through
// columnAt. While m_resetting is set, between the dataset's two reset signals, no cell content is
// handed out and no change is announced. Writes go the other way, from setData through writeCell
// to the link and the dataset's current record.
const QString &markBrowse()
{
    static const QString text = QStringLiteral("\u25B6"); // ▶
    return text;
}

const QString &markEdit()
{
    static const QString text = QStringLiteral("\u270E"); // ✎
    return text;
}

const QString &markInsert()
{
    static const QString text = QStringLiteral("\u2731"); // ✱
    return text;
}

} // namespace

// The follower's callback drops all rows from the views. When the dataset has already announced a
// reset, beginResetModel was called in connectDataSet and only the closing half is due here;
// otherwise both halves run, so the calls stay paired.
DbGridModel::DbGridModel(QObject *parent)
    : QAbstractTableModel(parent)
    , m_follower(new LinkFollower(this, [this] {
        if (!m_resetting)
            beginResetModel();
        m_resetting = false;
        m_markedRow = -1;
        endResetModel();
    }))
{
}

DbGridModel::~DbGridModel() = default;

store::DataSet *DbGridModel::dataSet() const { return m_follower->dataSet(); }

store::DataLink *DbGridModel::dataLink() const { return m_follower->link(); }

// The link changes between the begin and end of a reset because rowCount and data read through it
// at once. Passing a link whose dataset is absent leaves m_markedRow at -1 and connects nothing.
void DbGridModel::setDataLink(store::DataLink *link)
{
    beginResetModel();
    m_follower->setDataLink(link);
    m_markedRow = -1;
    connectDataSet();
    if (store::DataSet *ds = dataSet())
        m_markedRow = ds->recNo();
    endResetModel();
}

void DbGridModel::connectDataSet()
{
    store::DataSet *ds = dataSet();
    if (!ds)
        return;
    // The flag makes a second aboutToReset harmless and lets the reset handler ignore a reset that
    // was never announced, so beginResetModel and endResetModel stay balanced.
    m_follower->on(ds, &store::DataSet::aboutToReset, [this] {
        if (m_resetting)
            return;
        m_resetting = true;
        beginResetModel();
    });
    m_follower->on(ds, &store::DataSet::reset, [this] {
        if (!m_resetting)
            return;
        m_resetting = false;
        endResetModel();
        m_markedRow = dataSet() ? dataSet()->recNo() : -1;
    });
    // Qt wants beginInsertRows before the count grows. Since rowCount asks the dataset directly,
    // this must hang on the signal sent ahead of the insertion, not on rowInserted.
    m_follower->on(
        ds, &store::DataSet::aboutToInsertRow, [this](int row) { beginInsertRows({}, row, row); });
    m_follower->on(ds, &store::DataSet::rowInserted, [this](int) {
        endInsertRows();
        // Row numbers after the insertion point have shifted, so the remembered row could now name
        // another record. The removal handler forgets it for the same reason.
        m_markedRow = -1;
    });
    m_follower->on(
        ds, &store::DataSet::aboutToRemoveRow, [this](int row) { beginRemoveRows({}, row, row); });
    m_follower->on(ds, &store::DataSet::rowRemoved, [this](int) {
        endRemoveRows();
        m_markedRow = -1;
    });
    m_follower->on(ds, &store::DataSet::rowChanged, [this](int row) { rowsChanged(row, row); });
    m_follower->on(ds, &store::DataSet::valuesChanged, [this] { rowsChanged(0, rowCount() - 1); });
    m_follower->on(ds, &store::DataSet::recordChanged, [this] { cursorMoved(); });
    m_follower->on(ds, &store::DataSet::stateChanged, [this] { cursorMoved(); });
}

// Clamps the range to the rows that exist. With an empty dataset valuesChanged passes 0 and -1,
// first exceeds last, and nothing is emitted. Without columns there is no valid bottom-right
// index, hence the early return.
void DbGridModel::rowsChanged(int first, int last)
{
    if (m_resetting || columnCount() == 0)
        return;
    const int count = rowCount();
    first = std::max(first, 0);
    last = std::min(last, count - 1);
    if (first > last)
        return;
    Q_EMIT dataChanged(index(first, 0), index(last, columnCount() - 1));
}

void DbGridModel::cursorMoved()
{
    // Only the indicator column shows where the cursor is.
    if (m_resetting || !m_indicator)
        return;
    const int count = rowCount();
    const int current = dataSet() ? dataSet()->recNo() : -1;
    // Moving from row 3 to row 5 repaints the indicator cell of 3, then of 5. A mere state change
    // on row 5 skips this step and repaints 5 once, as its marker may differ.
    if (m_markedRow >= 0 && m_markedRow < count && m_markedRow != current)
        Q_EMIT dataChanged(index(m_markedRow, 0), index(m_markedRow, 0));
    if (current >= 0 && current < count)
        Q_EMIT dataChanged(index(current, 0), index(current, 0));
    m_markedRow = current;
}

void DbGridModel::setColumns(const QList<DbGridColumn> &columns)
{
    beginResetModel();
    m_columns = columns;
    endResetModel();
}

// Showing or hiding the indicator renumbers every field column, so views need a full reset and not
// just a repaint.
void DbGridModel::setIndicator(bool indicator)
{
    if (indicator == m_indicator)
        return;
    beginResetModel();
    m_indicator = indicator;
    endResetModel();
}

void DbGridModel::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    rowsChanged(0, rowCount() - 1);
}

// With the indicator shown, model column 0 gives -1 and so nullptr, and column 1 gives the first
// entry. The pointer refers into m_columns, so don't keep it across setColumns.
const DbGridColumn *DbGridModel::columnAt(int column) const
{
    const int at = column - firstFieldColumn();
    if (at < 0 || at >= m_columns.size())
        return nullptr;
    return &m_columns[at];
}

QString DbGridModel::indicatorText() const
{
    const store::DataSet *ds = dataSet();
    if (!ds)
        return {};
    switch (ds->state()) {
    case store::DataSetState::Edit:
        return markEdit();
    case store::DataSetState::Insert:
        return markInsert();
    case store::DataSetState::Browse:
        return markBrowse();
    case store::DataSetState::Inactive:
        break;
    }
    return {};
}

// A table has no child rows, so any valid parent gets 0; the same holds for columnCount.
int DbGridModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    const store::DataSet *ds = dataSet();
    return ds ? ds->recordCount() : 0;
}

int DbGridModel::columnCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    return static_cast<int>(m_columns.size()) + firstFieldColumn();
}

QVariant DbGridModel::data(const QModelIndex &index, int role) const
{
    const store::DataSet *ds = dataSet();
    // Between aboutToReset and reset the dataset's rows may be in flux, so cells read as empty
    // until the reset ends.
    if (!ds || !index.isValid() || m_resetting)
        return {};
    const DbGridColumn *column = columnAt(index.column());
    if (!column) {
        // Only the cursor's row carries a marker; on other rows the indicator cell stays blank.
        if (role == Qt::DisplayRole && index.row() == ds->recNo())
            return indicatorText();
        if (role == Qt::TextAlignmentRole)
            return Qt::AlignCenter;
        return {};
    }
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        try {
            // A column naming a field the dataset lacks shows empty cells.
            if (ds->fieldIndex(column->field) < 0)
                return {};
            return ds->textAt(index.row(), column->field);
        } catch (const std::exception &) {
            // A row that cannot be read shows empty; the error surfaces on the next operation.
            return {};
        }
    // Whole numbers line up on the right; other kinds, and unknown fields, on the left.
    case Qt::TextAlignmentRole: {
        const int at = ds->fieldIndex(column->field);
        if (at >= 0) {
            const store::FieldKind kind = ds->fields()[at].kind;
            if (kind == store::FieldKind::Integer || kind == store::FieldKind::AutoInc)
                return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        }
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    }
    default:
        return {};
    }
}

QVariant DbGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    const DbGridColumn *column = columnAt(section);
    if (!column)
        return QString();
    return column->title.isEmpty() ? column->field : column->title;
}

// Judges grid, dataset and column but not the row: writeCell compares that with recNo() itself.
// AutoInc fields are refused whatever the column says.
bool DbGridModel::cellEditable(const QModelIndex &index) const
{
    const store::DataSet *ds = dataSet();
    if (m_readOnly || !ds || !ds->active() || !index.isValid())
        return false;
    const DbGridColumn *column = columnAt(index.column());
    if (!column || column->readOnly)
        return false;
    const int at = ds->fieldIndex(column->field);
    if (at < 0 || ds->fields()[at].kind == store::FieldKind::AutoInc)
        return false;
    if (!ds->canModify())
        return false;
    return true;
}

Qt::ItemFlags DbGridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (cellEditable(index))
        result |= Qt::ItemIsEditable;
    return result;
}

bool DbGridModel::writeCell(const QModelIndex &index, const QString &text)
{
    store::DataSet *ds = dataSet();
    // setText takes no row and writes to the current record, so an index on another row must be
    // turned away here.
    if (!ds || !cellEditable(index) || index.row() != ds->recNo())
        return false;
    const DbGridColumn *column = columnAt(index.column());
    if (!ds->editing() && ds->textAt(index.row(), column->field) == text)
        return true; // nothing changed: no edit is started
    if (!dataLink()->edit())
        return false;
    // Reached with an edit running, so the comparison is with the text the field holds now. An
    // equal text counts as success and leaves the field untouched.
    if (ds->asText(column->field) == text)
        return true;
    ds->setText(column->field, text);
    return true;
}

// Item-view entry point for writeCell, which can throw. The result starts as false, so a write
// that fails inside guarded is reported as not done. No dataChanged is emitted here; repaints
// depend on the dataset signals.
bool DbGridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole)
        return false;
    bool written = false;
    guarded([&] { written = writeCell(index, value.toString()); });
    return written;
}

} // namespace widgets
