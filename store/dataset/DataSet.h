// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// A dataset: rows read from the database behind one cursor shared by every control bound to it,
// with the four states, the Modified flag, BOF/EOF and the operations every window relies on.
#pragma once

#include "Field.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>

namespace store {

enum class DataSetState { Inactive, Browse, Edit, Insert };

class DataSet : public QObject {
    Q_OBJECT

public:
    explicit DataSet(QString name, QObject *parent = nullptr);
    ~DataSet() override;

    // The component name, put in front of state errors ("TJugadores: ...").
    [[nodiscard]] const QString &name() const { return m_name; }

    void Open();
    void Close();
    void First();
    void Prior();
    void Next();
    void Last();
    void Insert(); // a new empty row before the current one
    void Append(); // a new empty row after the last one
    void Edit();
    void Post();
    void Cancel();
    void Delete();
    void Refresh();

    // Writes any text still being typed in a bound control, then stores the row when it was
    // changed and drops it otherwise. Nothing happens in browse state.
    void finishPendingEdit();
    // Has the bound controls write into the row what they still hold unwritten (edit or insert
    // state only); Modified() then tells whether the row was changed.
    void writeControls();

    // Moves the cursor to row (0-based) after finishing a pending edit; the grid uses it.
    // Row numbers, like recNo() and recordCount(), may cost a pass over a table's rows: only
    // grids, whose tables are small, ask for them.
    void moveTo(int row);
    // Moves the cursor onto the row whose key (the table's own: SQLite's rowid, a key column)
    // is key, after finishing a pending edit, without numbering the rows; false, with the
    // cursor where it was, when no row has that key. Rows stored here since the rows were last
    // read may then come back where their key puts them, as after a Refresh.
    bool moveToKey(const QVariant &key);
    // The current row's key; null when there is none or the dataset has no key of its own.
    [[nodiscard]] virtual QVariant currentKey() const { return {}; }

    // Runs in Post once the bound controls have written their text, before the row is checked
    // and stored; it may throw Abort to give up the post and whatever operation asked for it.
    using BeforePost = std::function<void(const DataSet &)>;
    void setBeforePost(BeforePost check) { m_beforePost = std::move(check); }
    // Something kept beside the row (a question's picture), changed while the row is edited and
    // stored or dropped with it: afterPost runs once Post has stored the row (the dataset is in
    // browse state on it, its key known; what it throws is Post's), afterCancel once Cancel has
    // dropped the edit. markModified says the row was changed though no field was.
    void setAfterPost(std::function<void(const DataSet &)> done) { m_afterPost = std::move(done); }
    void setAfterCancel(std::function<void()> dropped) { m_afterCancel = std::move(dropped); }
    void markModified();

    [[nodiscard]] DataSetState state() const { return m_state; }
    [[nodiscard]] bool active() const { return m_state != DataSetState::Inactive; }
    [[nodiscard]] bool editing() const
    {
        return m_state == DataSetState::Edit || m_state == DataSetState::Insert;
    }
    [[nodiscard]] bool Modified() const { return m_modified; }
    [[nodiscard]] bool bof() const { return m_bof; }
    [[nodiscard]] bool eof() const { return m_eof; }
    [[nodiscard]] bool isEmpty() const;
    [[nodiscard]] int recordCount() const;
    // The current row, 0-based; -1 when there is none.
    [[nodiscard]] int recNo() const;
    // Whether rows can be inserted, changed and deleted (false for queries).
    [[nodiscard]] virtual bool canModify() const { return false; }

    [[nodiscard]] const QList<FieldDef> &fields() const { return m_fields; }
    // Case-insensitive, since PostgreSQL folds unquoted names to lower case; -1 when unknown.
    [[nodiscard]] int fieldIndex(const QString &fieldName) const;
    [[nodiscard]] const FieldDef &field(const QString &fieldName) const;

    // The current row. An empty dataset or an empty value reads as an empty text or 0.
    [[nodiscard]] QVariant value(const QString &fieldName) const;
    [[nodiscard]] QString asText(const QString &fieldName) const; // booleans as "Sí"/"No"
    [[nodiscard]] qint64 asInteger(const QString &fieldName) const;
    [[nodiscard]] bool asBoolean(const QString &fieldName) const;
    [[nodiscard]] bool isNull(const QString &fieldName) const;

    // The current row's value as the table holds it, before any pending change; null for a new
    // row. Stored fields only.
    [[nodiscard]] QVariant storedValue(const QString &fieldName) const;

    // A statement of the program's own has rewritten rows of the table behind this dataset,
    // their keys kept: fieldName went from `from` to `to`. The rows are read again as they are
    // looked at, and a row being edited that held `from` there holds `to`, its other pending
    // changes kept.
    void rowsRewritten(const QString &fieldName, const QVariant &from, const QVariant &to);

    // Any row, without moving the cursor; the row being edited shows its pending values.
    [[nodiscard]] QVariant valueAt(int row, const QString &fieldName) const;
    [[nodiscard]] QString textAt(int row, const QString &fieldName) const;

    // Writing needs edit or insert state. setText parses the display form of the field's kind
    // (integers, "Sí"/"No" for booleans; an empty text empties the field).
    void setValue(const QString &fieldName, const QVariant &value);
    void setText(const QString &fieldName, const QString &text);
    void setInteger(const QString &fieldName, qint64 value);
    void setBoolean(const QString &fieldName, bool value);

    // The first row (in the dataset's order) whose field equals value, compared as a whole
    // value; -1 when none. Pending edits are not searched.
    [[nodiscard]] int locate(const QString &fieldName, const QVariant &wanted) const;
    // resultField of the first row whose keyField equals key; null when there is none.
    [[nodiscard]] QVariant lookup(
        const QString &keyField, const QVariant &key, const QString &resultField) const;

Q_SIGNALS:
    void stateChanged();
    // The cursor moved, or the current row's values changed.
    void recordChanged();
    void fieldChanged(const QString &fieldName);
    // Bound controls write into the row what they still hold unwritten.
    void updateRecord();
    // Row bookkeeping for item models. The row signals carry row numbers, and come only once
    // someone has asked for row numbers or the count since the rows were last read (a model
    // always has): a table walked by its keys then numbers its rows.
    void aboutToReset();
    void reset();
    void aboutToInsertRow(int row);
    void rowInserted(int row);
    void aboutToRemoveRow(int row);
    void rowRemoved(int row);
    void rowChanged(int row);
    // Shown values of any row may have changed (a looked-up dataset changed), rows did not.
    void valuesChanged();

protected:
    void setFields(QList<FieldDef> fields);

    // What a concrete dataset supplies: its stored rows behind a cursor of its own, and how to
    // write them. The defaults keep the cursor as a row number, for rows held in memory.
    virtual void openSource() = 0;
    virtual void closeSource() = 0;
    // Cursor moves over the stored rows; false, with the cursor where it was, when there is no
    // such row.
    virtual bool sourceFirst();
    virtual bool sourceLast();
    virtual bool sourceNext();
    virtual bool sourcePrior();
    // Whether there are no stored rows (the cursor is on none).
    [[nodiscard]] virtual bool sourceEmpty() const { return sourceCount() == 0; }
    // Values of the row at the cursor, one per field of fields() (lookup fields hold null).
    [[nodiscard]] virtual QVariantList sourceCurrent() const { return sourceRow(m_cursor); }
    // Row numbers: the number of stored rows, the cursor's row (-1 when there is none), a move
    // onto row, and the values of row.
    [[nodiscard]] virtual int sourceCount() const = 0;
    [[nodiscard]] virtual int sourceRecNo() const { return m_cursor; }
    virtual void sourceSeek(int row) { m_cursor = row; }
    // key's row number when the rows are numbered already and one has that key; -1 otherwise.
    [[nodiscard]] virtual int sourceKeyRow(const QVariant &key) const
    {
        (void)key;
        return -1;
    }
    // Reads the rows again around key's row, with the cursor on it; false, with nothing
    // changed, when no stored row has that key.
    virtual bool sourceReadAround(const QVariant &key)
    {
        (void)key;
        return false;
    }
    [[nodiscard]] virtual QVariantList sourceRow(int row) const = 0;
    // Stores a new row before the cursor's (after the last one when atEnd, or when there is no
    // row) and puts the cursor on it. written[i] tells whether field i was written since the
    // insert began; fields never written keep the database's default.
    virtual void insertSourceRow(
        bool atEnd, const QVariantList &values, const QList<bool> &written);
    // Stores the fields of the cursor's row that were written since the edit began.
    virtual void updateSourceRow(const QVariantList &values, const QList<bool> &written);
    // Deletes the cursor's row from the database; dropSourceRow then forgets it and moves the
    // cursor to the row after it, or to the one before when it was the last.
    virtual void deleteSourceRow();
    virtual void dropSourceRow();
    // Reads the rows again; the cursor stays on its row, or on the one that took its place.
    virtual void refreshSource();
    // Forgets the values of stored rows held in memory, so that they are read again.
    virtual void forgetSourceRows() { }

private:
    [[nodiscard]] QVariant bufferedValue(int row, int fieldIndex) const;
    [[nodiscard]] QVariant lookupValue(const FieldDef &def, const QVariantList &values) const;
    [[nodiscard]] int requireField(const QString &fieldName) const;
    void requireActive() const;
    void requireEditing() const;
    void setState(DataSetState state);
    void moveCursor(bool bof, bool eof);
    void startInsert(bool atEnd);
    // Where the row being inserted stands: a row number.
    [[nodiscard]] int insertPosition() const;
    [[nodiscard]] QVariant currentValue(int fieldIndex) const;
    [[nodiscard]] QString shownText(int fieldIndex, const QVariant &value) const;
    void checkRequired() const;
    [[nodiscard]] QVariant converted(const FieldDef &def, const QVariant &value) const;
    [[nodiscard]] int sourceIndex(int row) const;
    void forgetIndexes() const;

    QString m_name;
    QList<FieldDef> m_fields;
    DataSetState m_state = DataSetState::Inactive;
    bool m_modified = false;
    bool m_bof = true;
    bool m_eof = true;
    // Whether anyone has asked for row numbers or the count since the rows were last read: a
    // grid's model then follows the rows coming and going by their numbers.
    mutable bool m_numbered = false;
    // The cursor of the default sources, a row number.
    int m_cursor = -1;
    // Pending values of the row in edit or insert, and which of them have been written.
    QVariantList m_buffer;
    QList<bool> m_written;
    // The row being inserted goes after the last row rather than before the current one.
    bool m_appending = false;
    // The end flags when the insert began: Cancel puts them back.
    bool m_bofBeforeInsert = true;
    bool m_eofBeforeInsert = true;
    BeforePost m_beforePost;
    std::function<void(const DataSet &)> m_afterPost;
    std::function<void()> m_afterCancel;
    // locate() indexes: field index -> value text -> first row.
    mutable QHash<int, QHash<QString, int>> m_indexes;
};

} // namespace store
