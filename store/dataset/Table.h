// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// A dataset over a whole table. It walks the rows by their keys, a page at a time next to the
// rows at hand (on SQLite's rowid or the table's one-column primary key, whose index the engine
// already has), and holds only the rows it has lately looked at: a table of a million rows
// opens and goes to its last row as fast as a table of a thousand. Row numbers, which only grids
// ask for, read the list of every key once. A table without such a key (PostgreSQL's ctid
// alone) reads its key list when it opens.
#pragma once

#include "DataSet.h"
#include "KeyWindow.h"
#include "store/connection/ConexionBD.h"

#include <QCache>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <functional>
#include <optional>

namespace store {

class ConexionBD;
class DatabaseError;

class Table final : public DataSet {
    Q_OBJECT

public:
    // Something the program keeps in step with a table's rows (an index of its own over them):
    // told of every row this table stores, changes or deletes, in the same transaction as the
    // write, so that both are stored or neither. SQLite only.
    class Seguidor {
    public:
        virtual ~Seguidor() = default;
        // Whether it is there to be kept in step now; when not, writes go as they would.
        [[nodiscard]] virtual bool siguiendo() = 0;
        // key's row is about to change or go: what was kept of it goes.
        virtual void quitar(const QVariant &key) = 0;
        // key's row was stored or changed.
        virtual void poner(const QVariant &key) = 0;
        // quitar or poner failed (what it keeps was damaged or taken away by someone else): the
        // write goes on without it, and it is looked at again before it is used.
        virtual void perdido() = 0;
    };
    void setSeguidor(Seguidor *seguidor) { m_seguidor = seguidor; }

    // tableName is written as the program spells it ("Jugador"); both engines resolve it.
    Table(QString name, QString tableName, QList<FieldDef> fields, ConexionBD &connection,
        QObject *parent = nullptr);
    ~Table() override;

    [[nodiscard]] const QString &tableName() const { return m_tableName; }
    [[nodiscard]] bool canModify() const override { return !m_readOnly; }
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    // The number of rows a fetch asks for at once.
    static constexpr int BatchSize = 64;
    // Whether a row's values are held in memory (for tests and benchmarks).
    [[nodiscard]] bool isCached(int row) const;
    [[nodiscard]] int cachedRowCount() const;
    // Forgets the rows held in memory; they are read again when next looked at.
    void forgetRows() { m_rows.clear(); }
    // The key of the stored row at the cursor (after an insert is stored, the new row's); null
    // when there is none. keyExpression() names it: "rowid", a key column, or "ctid".
    [[nodiscard]] QVariant currentKey() const override { return m_window.current(); }
    [[nodiscard]] const QString &keyExpression() const { return m_keyExpression; }

protected:
    void openSource() override;
    void closeSource() override;
    bool sourceFirst() override;
    bool sourceLast() override;
    bool sourceNext() override;
    bool sourcePrior() override;
    [[nodiscard]] bool sourceEmpty() const override;
    [[nodiscard]] QVariantList sourceCurrent() const override;
    [[nodiscard]] int sourceCount() const override;
    [[nodiscard]] int sourceRecNo() const override;
    void sourceSeek(int row) override;
    [[nodiscard]] int sourceKeyRow(const QVariant &key) const override;
    bool sourceReadAround(const QVariant &key) override;
    [[nodiscard]] QVariantList sourceRow(int row) const override;
    void insertSourceRow(
        bool atEnd, const QVariantList &values, const QList<bool> &written) override;
    void updateSourceRow(const QVariantList &values, const QList<bool> &written) override;
    void deleteSourceRow() override;
    void dropSourceRow() override;
    void refreshSource() override;
    void forgetSourceRows() override { forgetRows(); }

private:
    [[nodiscard]] QSqlDatabase database() const;
    // Every read; run once more when it found the link broken and the connection is made again.
    QSqlQuery run(const QString &text, const QVariantList &values = {}) const;
    // The next row of a query run here; a read that ends early is explained and thrown.
    bool step(QSqlQuery &query) const;
    // Every write: refused on a read-only database, stepped to its end, errors explained.
    QList<QVariantList> write(const QString &text, const QVariantList &values) const;
    // The values in columns of the row under key, when there is one.
    [[nodiscard]] std::optional<QVariantList> storedRow(
        const QVariant &key, const QStringList &columns) const;
    // Whether row (as storedRow read it) is the row of values: a row of other values under
    // its key is a fault, thrown.
    [[nodiscard]] bool isRow(const std::optional<QVariantList> &row, const QVariant &key,
        const QStringList &columns, const QVariantList &values) const;
    [[nodiscard]] QString keySequence();
    // After a failed change: when the server did not answer within the bound, throws the
    // error that says the change may or may not be stored, ending in outcome.
    void unanswered(const DatabaseError &error, const QString &outcome) const;
    // Runs write with the follower told, in one transaction, when there is one to tell: before
    // the write of the row under before (a change or a deletion), after it of the row whose key
    // write returns (a new or changed row).
    QVariant followed(const QVariant &before, bool after, const std::function<QVariant()> &write);
    QVariant insertOnce(
        const QString &sequence, QStringList columns, QStringList placeholders, QVariantList bound);
    void readStoredRow(const QVariant &key);
    void chooseKey();
    void chooseKeyOnServer();
    [[nodiscard]] DatabaseError noSuchTable() const;
    [[nodiscard]] QVariant keyOf(const QVariant &raw) const;
    [[nodiscard]] QVariantList valuesOf(const QSqlQuery &query) const;
    // A page of rows next to bound, in walking order; their values go to the cache.
    [[nodiscard]] KeyWindow::Page readPage(
        const QVariant &bound, bool forwards, bool inclusive) const;
    // Every key of the table in key order: one text from the engine, or pages of keys.
    [[nodiscard]] KeyList readKeys() const;
    [[nodiscard]] KeyList readIntegerKeys() const;
    [[nodiscard]] KeyList readTextKeys() const;
    // A key the table no longer holds (someone else deleted its row) keeps its place in keys.
    void keepKey(KeyList &keys, const QVariant &key) const;
    // Numbers the rows: the window then holds every key.
    void numberRows() const;
    void fetchAround(int row) const;
    // The key as a bound value and as a selected column: a row's place (ctid) travels as text.
    [[nodiscard]] QString keyParameter() const;
    [[nodiscard]] QString keySelect() const;
    void forget(const QVariant &key) const;
    [[nodiscard]] QVariantList readRow(const QVariant &key) const;

    QString m_tableName;
    ConexionBD &m_connection;
    bool m_readOnly = false;
    // The row identity: SQLite's rowid, or a key column, or PostgreSQL's ctid.
    QString m_keyExpression;
    // The connection (its generation) the key was chosen on.
    std::optional<quint64> m_keyChosenFor;
    bool m_keyIsTid = false;
    bool m_integerKeys = true;
    // Whether the engine has an index on the key, so that the rows are walked by key ranges.
    bool m_keyRanges = true;
    mutable KeyWindow m_window;
    // The number of rows, once counted; -1 until then.
    mutable int m_count = -1;
    mutable QCache<QString, QVariantList> m_rows;
    QString m_columnList;
    // The sequence of the key column (PostgreSQL), for the key column it was looked up for.
    QString m_sequence;
    QString m_sequenceFor;
    // An insert whose reply was lost while the server stayed away: tried again with the same
    // values, it keeps its key, and is looked for before it is stored.
    struct PendingInsert {
        QVariant key;
        QVariantList values;
        // The server process that ran the statement whose reply was lost.
        ServerProcess process;
    };
    std::optional<PendingInsert> m_pendingInsert;
    Seguidor *m_seguidor = nullptr;
};

} // namespace store
