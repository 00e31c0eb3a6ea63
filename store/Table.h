// A dataset over a whole table: it holds only the row keys, in order, and rows are fetched
// from the database in small batches as they are looked at, so a table of a million rows opens
// quickly and costs little memory.
#pragma once

#include "DataSet.h"

#include <QCache>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <optional>
#include <vector>

namespace store {

class ConexionBD;

class Table final : public DataSet {
    Q_OBJECT

public:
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

protected:
    void openSource() override;
    void closeSource() override;
    [[nodiscard]] int sourceCount() const override;
    [[nodiscard]] bool sourceEmpty() const override;
    [[nodiscard]] QVariantList sourceRow(int row) const override;
    void insertSourceRow(
        int position, const QVariantList &values, const QList<bool> &written) override;
    void updateSourceRow(int row, const QVariantList &values, const QList<bool> &written) override;
    void deleteSourceRow(int row) override;
    void dropSourceRow(int row) override;
    int refreshSource(int currentRow) override;
    void forgetSourceRows() override { forgetRows(); }

private:
    [[nodiscard]] QSqlDatabase database() const;
    QSqlQuery run(const QString &text, const QVariantList &values = {}) const;
    // Every write: refused on a read-only database, stepped to its end, errors explained.
    QList<QVariantList> write(const QString &text, const QVariantList &values) const;
    [[nodiscard]] bool rowPresent(const QVariant &key) const;
    [[nodiscard]] QString keySequence();
    QVariant insertOnce(
        const QString &sequence, QStringList columns, QStringList placeholders, QVariantList bound);
    void readStoredRow(const QVariant &key);
    void chooseKey();
    void readKeys();
    // The row keys are read when first needed: opening reads only the first one.
    void ensureKeys() const;
    void readIntegerKeys();
    void fetchAround(int row) const;
    [[nodiscard]] QVariant keyAt(int row) const;
    [[nodiscard]] QString keyParameter() const;
    void forget(const QVariant &key) const;
    void replaceKey(int row, const QVariant &key);
    [[nodiscard]] QVariantList readRow(const QVariant &key) const;

    QString m_tableName;
    ConexionBD &m_connection;
    bool m_readOnly = false;
    // The row identity: SQLite's rowid, or a key column, or PostgreSQL's ctid.
    QString m_keyExpression;
    bool m_keyIsTid = false;
    bool m_integerKeys = true;
    bool m_keysRead = false;
    QVariant m_firstKey;
    std::vector<qint64> m_intKeys;
    QVariantList m_otherKeys;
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
    };
    std::optional<PendingInsert> m_pendingInsert;
};

} // namespace store
