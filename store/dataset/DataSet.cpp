// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
#include "DataSet.h"

#include "store/connection/Plazo.h"
#include "store/connection/StoreError.h"

#include <QScopeGuard>

#include <limits>

namespace store {

namespace {

// Keeps the state, the cursor flags and the edit buffer of a set of rows whose storage is reached
// through the source methods. Edit and the inserts fill the buffer, setValue changes it, Post
// hands it to the source and Cancel drops it; moving to another row first finishes the pending
// edit. Row numbers given to callers count the unsaved row of an insert, while source numbers do
// not, and sourceIndex converts between them. Signals that carry a row number are sent once a
// caller has asked for numbers, which m_numbered records.
QString emptyDataSetMessage()
{
    return QStringLiteral("Cannot perform this operation on an empty dataset");
}

// Gives values one text form to be compared by, so that 5 and "5" match, and true matches 1. A
// null string means there is no key.
QString indexKey(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return {};
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    return value.toString();
}

} // namespace

DataSet::DataSet(QString name, QObject *parent)
    : QObject(parent)
    , m_name(std::move(name))
{
    setObjectName(m_name);
}

DataSet::~DataSet() = default;

void DataSet::setFields(QList<FieldDef> fields)
{
    for (const FieldDef &def : std::as_const(m_fields)) {
        // Drops all connections from the old looked-up dataset to this one, so setting fields
        // again does not leave handlers that run twice.
        if (def.lookupDataSet)
            disconnect(def.lookupDataSet, nullptr, this, nullptr);
    }
    m_fields = std::move(fields);
    for (const FieldDef &def : std::as_const(m_fields)) {
        if (def.kind != FieldKind::Lookup || !def.lookupDataSet)
            continue;
        const auto lookupChanged = [this] {
            // An index over a lookup field holds the other dataset's text, so it is dropped even
            // while this dataset is closed.
            forgetIndexes();
            if (!active())
                return;
            Q_EMIT valuesChanged();
            Q_EMIT recordChanged();
        };
        connect(def.lookupDataSet, &DataSet::reset, this, lookupChanged);
        connect(def.lookupDataSet, &DataSet::rowRemoved, this, lookupChanged);
        connect(def.lookupDataSet, &DataSet::rowChanged, this, [this, ds = def.lookupDataSet] {
            // Changes still in the other dataset's buffer are not passed on; the stateChanged
            // handler below does so once its edit ends.
            if (!ds->editing())
                Q_EMIT valuesChanged();
        });
        connect(def.lookupDataSet, &DataSet::stateChanged, this, [this, ds = def.lookupDataSet] {
            if (active() && !ds->editing()) {
                Q_EMIT valuesChanged();
                Q_EMIT recordChanged();
            }
        });
    }
    m_indexes.clear();
}

int DataSet::fieldIndex(const QString &fieldName) const
{
    // Names match without regard to case, and the first match wins.
    for (int i = 0; i < m_fields.size(); ++i) {
        if (m_fields[i].name.compare(fieldName, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int DataSet::requireField(const QString &fieldName) const
{
    const int index = fieldIndex(fieldName);
    if (index < 0)
        throw DataSetError(m_name, QStringLiteral("Field '%1' not found").arg(fieldName));
    return index;
}

const FieldDef &DataSet::field(const QString &fieldName) const
{
    return m_fields[requireField(fieldName)];
}

int DataSet::recordCount() const
{
    if (!active())
        return 0;
    // From now on somebody holds row numbers, so inserts, posts and removals must announce
    // positions. Until then they skip working them out.
    m_numbered = true;
    // With 5 stored rows and an insert under way this gives 6.
    return sourceCount() + (m_state == DataSetState::Insert ? 1 : 0);
}

int DataSet::recNo() const
{
    if (!active())
        return -1;
    m_numbered = true;
    if (m_state == DataSetState::Insert)
        return insertPosition();
    return sourceRecNo();
}

int DataSet::insertPosition() const
{
    // The new row takes the number of the row it goes before.
    if (m_appending)
        return sourceCount();
    // With no current row the source gives -1, and the new row takes position 0.
    return std::max(sourceRecNo(), 0);
}

bool DataSet::isEmpty() const
{
    if (!active())
        return true;
    return m_state != DataSetState::Insert && sourceEmpty();
}

int DataSet::sourceIndex(int row) const
{
    // With 5 stored rows and the new row at 2, row 1 stays 1, row 2 gives -1 (it exists in the
    // buffer alone), row 3 gives 2 and row 5 gives 4.
    if (m_state == DataSetState::Insert) {
        const int inserted = insertPosition();
        if (row == inserted)
            return -1;
        if (row > inserted)
            return row - 1;
    }
    return row;
}

void DataSet::requireActive() const
{
    if (!active())
        throw DataSetError(
            m_name, QStringLiteral("Cannot perform this operation on a closed dataset"));
}

void DataSet::requireEditing() const
{
    requireActive();
    if (!editing())
        throw DataSetError(m_name, QStringLiteral("Dataset not in edit or insert mode"));
}

void DataSet::setState(DataSetState state)
{
    const bool changed = state != m_state;
    m_state = state;
    // Cleared even when the state stays the same; just the signal depends on a real change.
    m_modified = false;
    if (changed)
        Q_EMIT stateChanged();
}

void DataSet::forgetIndexes() const { m_indexes.clear(); }

void DataSet::moveCursor(bool bof, bool eof)
{
    // Sets the flags and tells listeners; the caller has already moved the source's cursor.
    m_bof = bof;
    m_eof = eof;
    Q_EMIT recordChanged();
}

void DataSet::Open()
{
    if (active())
        return;
    // A looked-up dataset opens as part of this one: when this one cannot be opened, what was
    // opened for it is closed again.
    QList<DataSet *> openedHere;
    const auto closeOpenedHere = [&openedHere] {
        for (DataSet *lookup : std::as_const(openedHere))
            lookup->Close();
    };
    try {
        for (const FieldDef &def : std::as_const(m_fields)) {
            if (def.kind == FieldKind::Lookup && def.lookupDataSet
                && !def.lookupDataSet->active()) {
                def.lookupDataSet->Open();
                // Listed after its Open has returned, so a lookup that failed to open, or was open
                // before, is not closed here.
                openedHere << def.lookupDataSet;
            }
        }
    } catch (...) {
        closeOpenedHere();
        throw;
    }
    Q_EMIT aboutToReset();
    try {
        openSource();
        (void)sourceFirst();
    } catch (...) {
        // aboutToReset has been sent, so reset must follow on failure too, or listeners would stay
        // waiting for it.
        Q_EMIT reset();
        closeOpenedHere();
        throw;
    }
    forgetIndexes();
    m_numbered = false;
    m_buffer.clear();
    m_written.clear();
    m_appending = false;
    // Assigned directly instead of through setState, which would send stateChanged before the
    // cursor flags are right.
    m_state = DataSetState::Browse;
    m_modified = false;
    // Whether there is a first row is all that opening needs to know.
    const bool empty = sourceEmpty();
    m_bof = true;
    m_eof = empty;
    Q_EMIT reset();
    Q_EMIT stateChanged();
    Q_EMIT recordChanged();
}

void DataSet::Close()
{
    if (!active())
        return;
    Q_EMIT aboutToReset();
    // Closing does not finish a pending edit as the moves do: what was not posted is dropped.
    // Looked-up datasets that Open opened stay open.
    m_buffer.clear();
    m_written.clear();
    m_appending = false;
    closeSource();
    forgetIndexes();
    m_numbered = false;
    m_cursor = -1;
    m_bof = true;
    m_eof = true;
    // The state changes before reset goes out, so listeners that read again at that signal find a
    // closed dataset with no rows.
    setState(DataSetState::Inactive);
    Q_EMIT reset();
    Q_EMIT recordChanged();
}

void DataSet::writeControls()
{
    if (editing())
        Q_EMIT updateRecord();
}

void DataSet::finishPendingEdit()
{
    if (!editing())
        return;
    // The controls write first, because what they hold may be the first change to the row and
    // m_modified decides the next step. If Post throws, the edit stays open and the caller's move
    // does not happen.
    writeControls();
    if (m_modified)
        Post();
    else
        Cancel();
}

void DataSet::First()
{
    requireActive();
    finishPendingEdit();
    const bool found = sourceFirst();
    // With no rows, both flags end up true.
    moveCursor(true, !found);
}

void DataSet::Last()
{
    requireActive();
    finishPendingEdit();
    const bool found = sourceLast();
    moveCursor(!found, true);
}

void DataSet::Next()
{
    requireActive();
    finishPendingEdit();
    // Arriving on the last row leaves m_eof false; it turns true on the next step, which finds
    // nothing further. A loop that runs until the end therefore still handles the last row.
    if (sourceEmpty())
        moveCursor(true, true);
    else if (sourceNext())
        moveCursor(false, false);
    else
        moveCursor(false, true); // on the last row, which stays current
}

void DataSet::Prior()
{
    requireActive();
    finishPendingEdit();
    if (sourceEmpty())
        moveCursor(true, true);
    else if (sourcePrior())
        moveCursor(false, false);
    else
        moveCursor(true, false); // on the first row, which stays current
}

void DataSet::moveTo(int row)
{
    requireActive();
    const int current = recNo();
    if (row == current)
        return; // staying on the row being edited keeps the edit
    // State, position and count are noted before the pending edit is finished, since that may
    // change all three.
    const bool wasInsert = m_state == DataSetState::Insert;
    const int insertedAt = current;
    const int countBefore = recordCount();
    finishPendingEdit();
    // With 5 stored rows and an unchanged new row at 2, a request for row 4 means source row 3:
    // the count falls from 6 to 5, so 4 becomes 3. Had the row been posted, the count would stay 6
    // and so would the request.
    if (wasInsert && recordCount() < countBefore && row > insertedAt)
        --row; // the unchanged new row was dropped, so the rows below moved up
    const int count = recordCount();
    if (count == 0) {
        moveCursor(true, true);
        return;
    }
    // The count is asked again after the edit, and a request outside it lands on the nearest end.
    row = std::clamp(row, 0, count - 1);
    sourceSeek(row);
    moveCursor(false, false);
}

bool DataSet::moveToKey(const QVariant &key)
{
    requireActive();
    finishPendingEdit();
    if (key.isNull())
        return false;
    // A key among the rows at hand needs just a seek. Otherwise the source is asked to read around
    // the key, which can replace its rows and so is enclosed in a reset.
    const int row = sourceKeyRow(key);
    if (row >= 0) {
        sourceSeek(row);
        moveCursor(false, false);
        return true;
    }
    Q_EMIT aboutToReset();
    bool found = false;
    try {
        found = sourceReadAround(key);
    } catch (...) {
        Q_EMIT reset();
        throw;
    }
    if (found) {
        forgetIndexes();
        // Numbers handed out before the new read no longer stand, so position signals stop until
        // somebody asks again.
        m_numbered = false;
        m_bof = false;
        m_eof = false;
    }
    // Sent whether or not the key was found, to answer aboutToReset; flags and indexes change just
    // when it was.
    Q_EMIT reset();
    if (found)
        Q_EMIT recordChanged();
    return found;
}

void DataSet::startInsert(bool atEnd)
{
    // Cancel puts these flags back, since the insert clears both.
    m_bofBeforeInsert = m_bof;
    m_eofBeforeInsert = m_eof;
    // The new row starts with null values and no field marked as written.
    m_buffer = QVariantList(m_fields.size());
    m_written = QList<bool>(m_fields.size(), false);
    // The source's cursor stays on the row that was current, where Cancel comes back to.
    m_appending = atEnd || sourceEmpty();
    // insertPosition reads m_appending, so that is set first. The position is announced while the
    // count still lacks the new row, and confirmed after the state has added it.
    const int position = m_numbered ? insertPosition() : -1;
    if (m_numbered)
        Q_EMIT aboutToInsertRow(position);
    m_bof = false;
    m_eof = false;
    setState(DataSetState::Insert);
    forgetIndexes();
    if (m_numbered)
        Q_EMIT rowInserted(position);
    Q_EMIT recordChanged();
}

void DataSet::Insert()
{
    requireActive();
    if (!canModify())
        throw DataSetError(m_name, QStringLiteral("Cannot modify a read-only dataset"));
    // There is one buffer, so a row still being edited must be posted or cancelled before a new
    // one starts.
    finishPendingEdit();
    startInsert(false);
}

void DataSet::Append()
{
    requireActive();
    if (!canModify())
        throw DataSetError(m_name, QStringLiteral("Cannot modify a read-only dataset"));
    finishPendingEdit();
    startInsert(true);
}

void DataSet::Edit()
{
    requireActive();
    // A second call must not reload the buffer, which would lose the values already set.
    if (editing())
        return;
    if (!canModify())
        throw DataSetError(m_name, QStringLiteral("Cannot modify a read-only dataset"));
    // There is no row to edit, so the user gets a new one instead.
    if (isEmpty()) {
        Insert();
        return;
    }
    m_buffer = sourceCurrent();
    // The buffer holds the whole row; these marks let the source tell which fields were set during
    // this edit.
    m_written = QList<bool>(m_fields.size(), false);
    setState(DataSetState::Edit);
    Q_EMIT recordChanged();
}

void DataSet::checkRequired() const
{
    for (int i = 0; i < m_fields.size(); ++i) {
        const FieldDef &def = m_fields[i];
        if (def.required && def.stored() && (m_buffer[i].isNull() || !m_buffer[i].isValid()))
            throw FieldError(QStringLiteral("Field '%1' must have a value").arg(def.name));
    }
}

void DataSet::Post()
{
    requireEditing();
    writeControls();
    // Runs before the check, so the hook can still fill a required field or stop the post by
    // throwing.
    if (m_beforePost)
        m_beforePost(*this);
    checkRequired();
    const Plazo plazo; // one bound for the row's store, a lost reply's settling included
    if (m_state == DataSetState::Insert) {
        insertSourceRow(m_appending, m_buffer, m_written);
        m_appending = false;
    } else {
        updateSourceRow(m_buffer, m_written);
    }
    // Reached once the source has taken the row. A throw from the hook, the check or the store
    // comes earlier and leaves the dataset editing with its buffer, so the user can correct it and
    // post again.
    m_buffer.clear();
    m_written.clear();
    forgetIndexes();
    setState(DataSetState::Browse);
    // A new row was announced when its insert began, so here it has merely changed. The state is
    // Browse already, so recNo gives the source's row and not the insert position.
    if (m_numbered)
        Q_EMIT rowChanged(recNo());
    Q_EMIT recordChanged();
    // Comes last, with the row stored and the dataset browsing; an exception from this hook does
    // not undo the store.
    if (m_afterPost)
        m_afterPost(*this);
}

void DataSet::markModified()
{
    requireEditing();
    // Makes finishPendingEdit post the row instead of cancelling it even when setValue was not
    // called.
    m_modified = true;
}

void DataSet::Cancel()
{
    if (!editing())
        return;
    // Whatever way it leaves, what was kept beside the row is dropped with it.
    const auto dropped = qScopeGuard([this] {
        if (m_afterCancel)
            m_afterCancel();
    });
    if (m_state == DataSetState::Insert) {
        // Taken while the state is still Insert and m_appending is still set, as insertPosition
        // depends on both.
        const int position = m_numbered ? insertPosition() : -1;
        if (m_numbered)
            Q_EMIT aboutToRemoveRow(position);
        m_buffer.clear();
        m_written.clear();
        m_appending = false;
        // The row count drops with the state; the source's cursor never left the row that was
        // current before the insert.
        m_state = DataSetState::Browse;
        m_modified = false;
        // Back to the flags from before the insert, and both true when there are no rows.
        m_bof = m_bofBeforeInsert || sourceEmpty();
        m_eof = m_eofBeforeInsert || sourceEmpty();
        if (m_numbered)
            Q_EMIT rowRemoved(position);
        Q_EMIT stateChanged();
        Q_EMIT recordChanged();
        return;
    }
    m_buffer.clear();
    m_written.clear();
    setState(DataSetState::Browse);
    if (m_numbered)
        Q_EMIT rowChanged(recNo());
    Q_EMIT recordChanged();
}

void DataSet::Delete()
{
    requireActive();
    if (m_state == DataSetState::Insert) {
        // The new row was not stored yet, so deleting it is just a cancel.
        Cancel();
        return;
    }
    if (isEmpty())
        throw DataSetError(m_name, emptyDataSetMessage());
    if (!canModify())
        throw DataSetError(m_name, QStringLiteral("Cannot modify a read-only dataset"));
    // Asked before the delete, while the row still has its number.
    const int row = m_numbered ? recNo() : -1;
    {
        const Plazo plazo;
        // The stored row goes first. If this throws, no removal has been announced, the row is
        // still listed and a pending edit keeps its buffer.
        deleteSourceRow();
    }
    m_buffer.clear();
    m_written.clear();
    if (m_numbered)
        Q_EMIT aboutToRemoveRow(row);
    // Dropped from the source's rows between the two signals, so listeners see the count change
    // exactly there.
    dropSourceRow();
    forgetIndexes();
    const bool empty = sourceEmpty();
    m_bof = empty;
    m_eof = empty;
    if (m_numbered)
        Q_EMIT rowRemoved(row);
    setState(DataSetState::Browse);
    Q_EMIT recordChanged();
}

void DataSet::Refresh()
{
    requireActive();
    finishPendingEdit();
    Q_EMIT aboutToReset();
    try {
        refreshSource();
    } catch (...) {
        Q_EMIT reset();
        throw;
    }
    forgetIndexes();
    // The rows may be others now, so old numbers are void until asked for again.
    m_numbered = false;
    const bool empty = sourceEmpty();
    m_bof = empty;
    m_eof = empty;
    Q_EMIT reset();
    Q_EMIT recordChanged();
}

bool DataSet::sourceFirst()
{
    m_cursor = sourceCount() > 0 ? 0 : -1;
    return m_cursor >= 0;
}

bool DataSet::sourceLast()
{
    // With no rows this gives -1, the value that stands for no current row.
    m_cursor = sourceCount() - 1;
    return m_cursor >= 0;
}

bool DataSet::sourceNext()
{
    // At the end the cursor does not move, so Next can keep the last row current.
    if (m_cursor < 0 || m_cursor + 1 >= sourceCount())
        return false;
    ++m_cursor;
    return true;
}

bool DataSet::sourcePrior()
{
    if (m_cursor <= 0)
        return false;
    --m_cursor;
    return true;
}

void DataSet::insertSourceRow(bool, const QVariantList &, const QList<bool> &)
{
    throw DataSetError(m_name, QStringLiteral("Cannot modify a read-only dataset"));
}

void DataSet::updateSourceRow(const QVariantList &, const QList<bool> &)
{
    throw DataSetError(m_name, QStringLiteral("Cannot modify a read-only dataset"));
}

void DataSet::deleteSourceRow()
{
    throw DataSetError(m_name, QStringLiteral("Cannot modify a read-only dataset"));
}

void DataSet::dropSourceRow() { }

void DataSet::refreshSource()
{
    // Saved before closing. The place is kept by number, not by key: with the cursor at 7 and 5
    // rows after reading again it becomes 4, and with none it becomes -1.
    const int row = m_cursor;
    closeSource();
    openSource();
    const int count = sourceCount();
    m_cursor = count == 0 ? -1 : std::clamp(row, 0, count - 1);
}

QVariant DataSet::bufferedValue(int row, int index) const
{
    if (!active() || row < 0 || row >= recordCount())
        return {};
    const FieldDef &def = m_fields[index];
    // The row being edited is read from the buffer, unsaved changes included; other rows come from
    // the source after their number is converted.
    if (editing() && row == recNo()) {
        if (def.kind == FieldKind::Lookup)
            return lookupValue(def, m_buffer);
        return m_buffer.value(index);
    }
    const int source = sourceIndex(row);
    if (source < 0)
        return {};
    const QVariantList values = sourceRow(source);
    if (def.kind == FieldKind::Lookup)
        return lookupValue(def, values);
    return values.value(index);
}

QVariant DataSet::lookupValue(const FieldDef &def, const QVariantList &values) const
{
    if (!def.lookupDataSet)
        return {};
    const int keyIndex = fieldIndex(def.keyField);
    if (keyIndex < 0)
        return {};
    // The key comes from the same values as the rest of the row, so during an edit the looked-up
    // text follows the unsaved key at once.
    const QVariant key = values.value(keyIndex);
    if (key.isNull() || !key.isValid())
        return {};
    const QVariant result
        = def.lookupDataSet->lookup(def.lookupKeyField, key, def.lookupResultField);
    if (result.isNull() || !result.isValid())
        return {};
    QString text = result.toString();
    // Shortens the text returned and nothing stored: with size 3, "abcdef" comes out as "abc".
    if (def.size > 0 && text.size() > def.size)
        text.truncate(def.size);
    return text;
}

QVariant DataSet::currentValue(int index) const
{
    if (!active())
        return {};
    const FieldDef &def = m_fields[index];
    // Like bufferedValue for the current row, but without asking for a row number, so reading
    // fields does not set m_numbered here.
    if (editing()) {
        if (def.kind == FieldKind::Lookup)
            return lookupValue(def, m_buffer);
        return m_buffer.value(index);
    }
    if (sourceEmpty())
        return {};
    const QVariantList values = sourceCurrent();
    if (def.kind == FieldKind::Lookup)
        return lookupValue(def, values);
    return values.value(index);
}

QVariant DataSet::value(const QString &fieldName) const
{
    return currentValue(requireField(fieldName));
}

QVariant DataSet::storedValue(const QString &fieldName) const
{
    const int index = requireField(fieldName);
    // Gives the value as it was before the edit, not the buffer's. A new row has no such value, so
    // the answer is null.
    if (!active() || m_state == DataSetState::Insert || sourceEmpty() || !m_fields[index].stored())
        return {};
    return sourceCurrent().value(index);
}

void DataSet::rowsRewritten(const QString &fieldName, const QVariant &from, const QVariant &to)
{
    const int index = requireField(fieldName);
    if (!active())
        return;
    // The stored rows changed without passing through this dataset, so its copies and indexes are
    // out of date.
    forgetSourceRows();
    forgetIndexes();
    // An open edit is brought into line too, but directly: going through setValue would mark the
    // field as written and the row as modified.
    if (editing() && indexKey(m_buffer.value(index)) == indexKey(from))
        m_buffer[index] = to;
    Q_EMIT valuesChanged();
    Q_EMIT recordChanged();
}

QVariant DataSet::valueAt(int row, const QString &fieldName) const
{
    return bufferedValue(row, requireField(fieldName));
}

QString DataSet::shownText(int index, const QVariant &v) const
{
    if (v.isNull() || !v.isValid())
        return {};
    if (m_fields[index].kind == FieldKind::Boolean)
        return booleanText(v);
    return v.toString();
}

QString DataSet::textAt(int row, const QString &fieldName) const
{
    const int index = requireField(fieldName);
    return shownText(index, bufferedValue(row, index));
}

QString DataSet::asText(const QString &fieldName) const
{
    const int index = requireField(fieldName);
    return shownText(index, currentValue(index));
}

qint64 DataSet::asInteger(const QString &fieldName) const
{
    const QVariant v = value(fieldName);
    // Null reads as 0, so a caller that must tell the two apart asks isNull.
    if (v.isNull() || !v.isValid())
        return 0;
    if (m_fields[requireField(fieldName)].kind == FieldKind::Boolean)
        return normaliseBoolean(v).toBool() ? 1 : 0;
    return v.toLongLong();
}

bool DataSet::asBoolean(const QString &fieldName) const
{
    return normaliseBoolean(value(fieldName)).toBool();
}

bool DataSet::isNull(const QString &fieldName) const
{
    const QVariant v = value(fieldName);
    return v.isNull() || !v.isValid();
}

QVariant DataSet::converted(const FieldDef &def, const QVariant &v) const
{
    if (v.isNull() || !v.isValid())
        return {};
    switch (def.kind) {
    case FieldKind::AutoInc:
    case FieldKind::Integer: {
        bool ok = false;
        const qlonglong number = v.toLongLong(&ok);
        if (!ok)
            throw FieldError(QStringLiteral("'%1' is not a valid integer value for field '%2'")
                                 .arg(v.toString(), def.name));
        // Values travel as 64-bit numbers but must fit in 32 bits: 2147483647 passes and
        // 2147483648 is refused.
        if (number < std::numeric_limits<qint32>::min()
            || number > std::numeric_limits<qint32>::max())
            throw FieldError(QStringLiteral("%1 is not a valid value for field '%2'. "
                                            "The allowed range is %3 to %4")
                                 .arg(QString::number(number), def.name,
                                     QString::number(std::numeric_limits<qint32>::min()),
                                     QString::number(std::numeric_limits<qint32>::max())));
        return number;
    }
    case FieldKind::Boolean:
        return normaliseBoolean(v);
    case FieldKind::Text:
    case FieldKind::Memo: {
        const QString text = v.toString();
        // size() counts UTF-16 units, so a character outside the basic plane, such as an emoji,
        // uses two places. Longer text is refused, not cut.
        if (def.size > 0 && text.size() > def.size)
            throw FieldError(QStringLiteral("El campo «%1» admite como máximo %2 caracteres")
                                 .arg(def.name)
                                 .arg(def.size));
        // PostgreSQL cannot keep it and its ODBC driver cuts the text there without a word.
        if (text.contains(QChar(0)))
            throw FieldError(
                QStringLiteral("El campo «%1» no admite el carácter nulo (U+0000)").arg(def.name));
        // Empty text is kept as null, so a required field left blank is caught by checkRequired.
        if (text.isEmpty())
            return {};
        return text;
    }
    case FieldKind::Lookup:
        break;
    }
    return v;
}

void DataSet::setValue(const QString &fieldName, const QVariant &newValue)
{
    requireEditing();
    const int index = requireField(fieldName);
    const FieldDef &def = m_fields[index];
    if (def.kind == FieldKind::AutoInc)
        throw FieldError(QStringLiteral("Field '%1' cannot be modified").arg(def.name));
    if (def.kind == FieldKind::Lookup) {
        // Choosing a looked-up value stores the key of the first row that holds it.
        QVariant key;
        // Null or empty text skips the search and leaves the key null, which clears the choice.
        if (!newValue.isNull() && newValue.isValid() && !newValue.toString().isEmpty()) {
            if (!def.lookupDataSet)
                throw FieldError(QStringLiteral("Field '%1' cannot be modified").arg(def.name));
            const int row = def.lookupDataSet->locate(def.lookupResultField, newValue);
            if (row < 0)
                throw FieldError(QStringLiteral("'%1' is not a valid value for field '%2'")
                                     .arg(newValue.toString(), def.name));
            // locate and valueAt number rows the same way, so this holds even while the other
            // dataset has an insert open.
            key = def.lookupDataSet->valueAt(row, def.lookupKeyField);
        }
        // The key field's own setValue converts, marks and announces it. Nothing is buffered for
        // the lookup field, whose value is worked out from the key, so its fieldChanged must
        // follow.
        setValue(def.keyField, key);
        Q_EMIT fieldChanged(def.name);
        return;
    }
    // Converted before anything is marked, so a refused value leaves the buffer and the flags as
    // they were.
    m_buffer[index] = converted(def, newValue);
    m_written[index] = true;
    m_modified = true;
    Q_EMIT fieldChanged(def.name);
    if (m_numbered)
        Q_EMIT rowChanged(recNo());
    Q_EMIT recordChanged();
}

void DataSet::setText(const QString &fieldName, const QString &text)
{
    const FieldDef &def = field(fieldName);
    switch (def.kind) {
    case FieldKind::Boolean: {
        const std::optional<bool> parsed = parseBoolean(text, def.name);
        setValue(fieldName, parsed ? QVariant(*parsed) : QVariant());
        return;
    }
    case FieldKind::Integer:
    case FieldKind::AutoInc: {
        // " 42 " gives 42 and blanks alone give null, while "4x" is refused with the text as it
        // was typed.
        const QString trimmed = text.trimmed();
        if (trimmed.isEmpty()) {
            setValue(fieldName, QVariant());
            return;
        }
        bool ok = false;
        const qlonglong number = trimmed.toLongLong(&ok);
        if (!ok)
            throw FieldError(QStringLiteral("'%1' is not a valid integer value for field '%2'")
                                 .arg(text, def.name));
        setValue(fieldName, number);
        return;
    }
    default:
        // Passed on untrimmed; for a lookup field the text must match the looked-up value as it
        // stands.
        setValue(fieldName, text);
    }
}

void DataSet::setInteger(const QString &fieldName, qint64 newValue)
{
    setValue(fieldName, static_cast<qlonglong>(newValue));
}

void DataSet::setBoolean(const QString &fieldName, bool newValue) { setValue(fieldName, newValue); }

int DataSet::locate(const QString &fieldName, const QVariant &wanted) const
{
    if (!active())
        return -1;
    // The answer is a row number, so position signals are needed from now on.
    m_numbered = true;
    const int index = requireField(fieldName);
    auto found = m_indexes.find(index);
    // The first search on a field reads all source rows into a hash kept until forgetIndexes;
    // later ones are a single lookup. It is built from stored rows, so an unposted edit is not
    // found by its new value.
    if (found == m_indexes.end()) {
        QHash<QString, int> rows;
        const int count = sourceCount();
        for (int source = 0; source < count; ++source) {
            const QVariant v = m_fields[index].kind == FieldKind::Lookup
                ? lookupValue(m_fields[index], sourceRow(source))
                : sourceRow(source).value(index);
            const QString key = indexKey(v);
            // Nulls are left out and the first of several equal values wins: for 7, 9, 7 a search
            // for 7 gives row 0.
            if (!key.isNull() && !rows.contains(key))
                rows.insert(key, source);
        }
        found = m_indexes.insert(index, rows);
    }
    const QString key = indexKey(wanted);
    if (key.isNull())
        return -1;
    const auto hit = found->constFind(key);
    if (hit == found->constEnd())
        return -1;
    int row = *hit;
    // The index holds source numbers. With the new row at 2, a hit on source row 2 is reported as
    // 3, and one on row 1 stays 1.
    if (m_state == DataSetState::Insert && row >= insertPosition())
        ++row;
    return row;
}

QVariant DataSet::lookup(
    const QString &keyField, const QVariant &key, const QString &resultField) const
{
    const int row = locate(keyField, key);
    if (row < 0)
        return {};
    // Undoes the shift that locate added for an open insert. The result is read from the stored
    // row, even while that row is being edited.
    const int source = sourceIndex(row);
    if (source < 0)
        return {};
    return sourceRow(source).value(requireField(resultField));
}

} // namespace store
