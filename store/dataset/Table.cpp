// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
#include "Table.h"

#include "store/connection/ConexionBD.h"
#include "store/connection/Sql.h"
#include "store/connection/StoreError.h"
#include "store/connection/Vigia.h"

#include <QSet>
#include <QSqlField>
#include <QSqlIndex>
#include <QSqlRecord>

#include <algorithm>

namespace store {

namespace {

// The limit given to m_rows. A row read before may be missing from it later, so sourceCurrent()
// and sourceRow() read again what they do not find.
constexpr int CachedRows = 4096;

// Values as the driver should receive them: booleans as booleans, integers as 64-bit.
QVariant boundForm(const FieldDef &def, const QVariant &value)
{
    // A null still carries a type, so the driver knows what kind of null it binds.
    if (value.isNull() || !value.isValid()) {
        switch (def.kind) {
        case FieldKind::Boolean:
            return QVariant(QMetaType::fromType<bool>());
        case FieldKind::AutoInc:
        case FieldKind::Integer:
            return QVariant(QMetaType::fromType<int>());
        default:
            return QVariant(QMetaType::fromType<QString>());
        }
    }
    if (def.kind == FieldKind::Integer || def.kind == FieldKind::AutoInc)
        return static_cast<int>(value.toLongLong());
    return value;
}

} // namespace

Table::Table(QString name, QString tableName, QList<FieldDef> fields, ConexionBD &connection,
    QObject *parent)
    : DataSet(std::move(name), parent)
    , m_tableName(std::move(tableName))
    , m_connection(connection)
    , m_window([this](const QVariant &bound, bool forwards, bool inclusive) {
        // The window reads through this table with the key expression and column list of the
        // moment, so openSource() must have set both before the window moves.
        return readPage(bound, forwards, inclusive);
    })
    , m_rows(CachedRows)
{
    setFields(std::move(fields));
}

Table::~Table() = default;

// Asked for at each statement instead of kept: the second try in run() depends on this to reach
// the connection made again.
QSqlDatabase Table::database() const
{
    m_connection.ensureOpen();
    return m_connection.database();
}

void Table::chooseKey()
{
    // The server's catalogue is asked once per connection: a table's key does not change while
    // the program is connected (a connection made again asks again).
    const quint64 generation = m_connection.generation();
    if (m_keyChosenFor == generation)
        return;
    chooseKeyOnServer();
    // Set only once the choice has succeeded; when it throws, the next opening asks again.
    m_keyChosenFor = generation;
}

// Settles four members that must agree: the key's expression, whether it is the ctid, whether
// pages can be read by key range, and whether keys are integers. The readers and the window choose
// their form by them.
void Table::chooseKeyOnServer()
{
    m_keyIsTid = false;
    m_keyRanges = true;
    if (m_connection.isSqlite()) {
        if (!database().tables(QSql::Tables).contains(m_tableName, Qt::CaseInsensitive))
            throw noSuchTable();
        // In SQLite the rowid is an integer by which the table itself is ordered, so key ranges
        // can be walked without another index.
        m_keyExpression = QStringLiteral("rowid");
        m_integerKeys = true;
        return;
    }
    m_connection.ensureOpen();
    const CatalogoServidor::Tabla *table = m_connection.catalogo().tabla(m_tableName);
    if (!table)
        throw noSuchTable();
    // A hidden key column, or the table's one-column primary key, or else the row's place.
    QString keyColumn;
    // This column wins even over a primary key; the ranges are then given up below, unless it is
    // the primary key itself.
    if (table->columnas.contains(QStringLiteral("clave"), Qt::CaseInsensitive))
        keyColumn = QStringLiteral("Clave");
    if (keyColumn.isEmpty())
        keyColumn = table->clavePrimaria;
    if (keyColumn.isEmpty()) {
        for (const FieldDef &def : fields()) {
            if (def.kind == FieldKind::AutoInc)
                keyColumn = def.name;
        }
    }
    if (keyColumn.isEmpty()) {
        // PostgreSQL's ctid is the row's physical place and changes when the row is updated, so a
        // key of this form must be taken again from each update.
        m_keyExpression = QStringLiteral("ctid");
        m_keyIsTid = true;
        m_integerKeys = false;
        m_keyRanges = false;
        return;
    }
    m_keyExpression = keyColumn;
    // Only the primary key is sure to have an index to walk on.
    m_keyRanges = keyColumn.compare(table->clavePrimaria, Qt::CaseInsensitive) == 0;
    m_integerKeys = table->enteras.contains(keyColumn, Qt::CaseInsensitive);
}

DatabaseError Table::noSuchTable() const
{
    return DatabaseError(
        QStringLiteral("La tabla «%1» no existe en la base de datos").arg(m_tableName));
}

// The inner try repeats a failed statement once; the outer one explains whatever error leaves
// either run. Statements that must not run twice go through write() instead.
QSqlQuery Table::run(const QString &text, const QVariantList &values) const
{
    try {
        try {
            return sql::run(database(), text, values);
        } catch (const DatabaseError &) {
            // What comes through here reads (or draws a key, where a second draw only leaves a
            // gap): it may run once more on a connection made again.
            if (!m_connection.madeAgainForRead())
                throw;
            return sql::run(database(), text, values);
        }
    } catch (const DatabaseError &error) {
        // A busy or read-only SQLite file is said in words a player understands.
        throw m_connection.explain(error);
    }
}

// Fetching can fail after the statement has started well, so its errors are explained just as
// those of run() are.
bool Table::step(QSqlQuery &query) const
{
    try {
        return sql::next(query);
    } catch (const DatabaseError &error) {
        throw m_connection.explain(error);
    }
}

// The checks come before anything is sent. Unlike run(), a failure is not followed by a second
// try, since the first may have taken effect without its answer arriving.
QList<QVariantList> Table::write(const QString &text, const QVariantList &values) const
{
    if (m_connection.isReadOnly())
        throw m_connection.readOnlyError();
    m_connection.comprobarLibre();
    try {
        return sql::write(database(), text, values);
    } catch (const DatabaseError &error) {
        throw m_connection.explain(error);
    }
}

// The counterpart of keySelect(): a ctid is read out as a text such as "(0,1)" and cast back here
// when compared, so it can travel as a plain QString.
QString Table::keyParameter() const
{
    return m_keyIsTid ? QStringLiteral("cast(? as tid)") : QStringLiteral("?");
}

QString Table::keySelect() const
{
    return m_keyIsTid ? QStringLiteral("cast(ctid as text)") : m_keyExpression;
}

void Table::openSource()
{
    m_rows.clear();
    // The key must be chosen before the window is reset, which needs its form, and the column list
    // built before anything reads a page.
    chooseKey();
    QStringList columns;
    for (const FieldDef &def : fields()) {
        if (def.stored())
            columns << def.name;
    }
    m_columnList = columns.join(QStringLiteral(", "));
    // -1 means not counted; sourceCount() asks the database when it next needs the number.
    m_count = -1;
    m_window.reset(m_integerKeys);
    // Without ranges to walk, the keys are read at once: the window starts complete, with its
    // cursor on the first row if there is one.
    if (!m_keyRanges)
        m_window.fill(readKeys());
}

void Table::closeSource()
{
    m_window.reset(m_integerKeys);
    m_count = -1;
    m_rows.clear();
}

// Brings a key to the window's form. The same row must give the same text in keyText() and compare
// equal in the window, whatever type the driver returned.
QVariant Table::keyOf(const QVariant &raw) const
{
    return m_integerKeys ? QVariant(raw.toLongLong()) : QVariant(raw.toString());
}

QVariantList Table::valuesOf(const QSqlQuery &query) const
{
    // Column 0 is the key; the stored fields follow in order.
    const QList<FieldDef> &defs = fields();
    QVariantList values(defs.size());
    int column = 1;
    // Only a stored field uses up a column. For a stored, a lookup and a stored field, columns 1
    // and 2 fill places 0 and 2, and the lookup's place stays null.
    for (int i = 0; i < defs.size(); ++i) {
        if (defs[i].stored())
            values[i] = storedForm(defs[i], query.value(column++));
    }
    return values;
}

// Backward pages are ordered descending so that the limit keeps the rows nearest the bound;
// ascending order would give the first rows of the table. The values go into m_rows along with the
// keys, so walking over a page needs no further query per row.
KeyWindow::Page Table::readPage(const QVariant &bound, bool forwards, bool inclusive) const
{
    QString text;
    if (bound.isNull() && forwards)
        text = QStringLiteral("select %1, %2 from %3 order by %1 limit ?")
                   .arg(m_keyExpression, m_columnList, m_tableName);
    else if (bound.isNull())
        text = QStringLiteral("select %1, %2 from %3 order by %1 desc limit ?")
                   .arg(m_keyExpression, m_columnList, m_tableName);
    else if (forwards && inclusive)
        text = QStringLiteral("select %1, %2 from %3 where %1 >= ? order by %1 limit ?")
                   .arg(m_keyExpression, m_columnList, m_tableName);
    else if (forwards)
        text = QStringLiteral("select %1, %2 from %3 where %1 > ? order by %1 limit ?")
                   .arg(m_keyExpression, m_columnList, m_tableName);
    else if (inclusive)
        text = QStringLiteral("select %1, %2 from %3 where %1 <= ? order by %1 desc limit ?")
                   .arg(m_keyExpression, m_columnList, m_tableName);
    else
        text = QStringLiteral("select %1, %2 from %3 where %1 < ? order by %1 desc limit ?")
                   .arg(m_keyExpression, m_columnList, m_tableName);
    // Placeholders are filled in the order they appear, so the bound goes before the limit.
    QVariantList values;
    if (!bound.isNull())
        values << bound;
    values << BatchSize;
    QSqlQuery query = run(text, values);
    KeyWindow::Page page { KeyList(m_integerKeys) };
    int rows = 0;
    while (step(query)) {
        ++rows;
        const QVariant key = keyOf(query.value(0));
        page.keys.append(key);
        m_rows.insert(keyText(key), new QVariantList(valuesOf(query)));
    }
    // A short page proves the end. When the rows run out exactly at a full page, this stays false
    // and the next read, coming back empty, tells it.
    page.last = rows < BatchSize;
    return page;
}

bool Table::sourceFirst() { return m_window.first(); }

bool Table::sourceLast() { return m_window.last(); }

bool Table::sourceNext() { return m_window.next(); }

bool Table::sourcePrior() { return m_window.prior(); }

bool Table::sourceEmpty() const { return m_window.current().isNull(); }

// The way of reading depends on the key: integers joined in one text, text keys a page at a time,
// and ctids joined with blanks.
KeyList Table::readKeys() const
{
    if (m_integerKeys)
        return readIntegerKeys();
    if (m_keyRanges)
        return readTextKeys();
    // A row's place as text, "(0,1)", holds no blank.
    QSqlQuery query
        = run(QStringLiteral("select string_agg(cast(ctid as text), ' ' order by ctid) from %1")
                  .arg(m_tableName));
    KeyList keys(false);
    if (!step(query))
        return keys;
    const QString joined = query.value(0).toString();
    query.finish();
    // An empty table gives a null, read as an empty text, and skipping empty parts keeps it from
    // becoming a key.
    for (const QString &key : joined.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        keys.append(key);
    return keys;
}

KeyList Table::readTextKeys() const
{
    // Text keys may hold any character, so they come a page at a time in the engine's order.
    constexpr int PageKeys = 1024;
    KeyList keys(false);
    QVariant last;
    for (;;) {
        // last carries the position from page to page; while it is null, the reading starts at the
        // first key.
        QSqlQuery query = last.isNull()
            ? run(QStringLiteral("select %1 from %2 order by %1 limit ?")
                      .arg(m_keyExpression, m_tableName),
                { PageKeys })
            : run(QStringLiteral("select %1 from %2 where %1 > ? order by %1 limit ?")
                      .arg(m_keyExpression, m_tableName),
                { last, PageKeys });
        int rows = 0;
        while (step(query)) {
            ++rows;
            last = query.value(0).toString();
            keys.append(last);
        }
        // Only a page that is not full ends the loop: 2048 keys take three reads, the third of
        // them empty.
        if (rows < PageKeys)
            return keys;
    }
}

KeyList Table::readIntegerKeys() const
{
    // The engine joins the keys into one text, which costs far less than a row per key.
    const QString text = m_connection.isSqlite()
        ? QStringLiteral("select group_concat(k) from (select %1 as k from %2 order by %1)")
              .arg(m_keyExpression, m_tableName)
        : QStringLiteral("select string_agg(cast(%1 as text), ',' order by %1) from %2")
              .arg(m_keyExpression, m_tableName);
    QSqlQuery query = run(text);
    KeyList keys(true);
    if (!step(query))
        return keys;
    const QString joined = query.value(0).toString();
    query.finish();
    std::vector<qint64> &numbers = keys.integerKeys();
    // There is one key more than there are commas, so the vector is sized once for the whole text.
    numbers.reserve(static_cast<size_t>(joined.count(QLatin1Char(',')) + 1));
    qint64 number = 0;
    bool negative = false;
    bool any = false;
    // Parsed by hand, without a string per key. In "3,-7,12" the first comma stores 3, the minus
    // makes the next number -7, and 12 is stored after the loop because no comma follows it. any
    // keeps an empty text from storing a 0.
    for (const QChar c : joined) {
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9') {
            number = number * 10 + (u - u'0');
            any = true;
        } else if (u == u'-') {
            negative = true;
        } else if (u == u',') {
            if (any)
                numbers.push_back(negative ? -number : number);
            number = 0;
            negative = false;
            any = false;
        }
    }
    if (any)
        numbers.push_back(negative ? -number : number);
    return keys;
}

// Puts back a key that the fresh list lacks, such as that of a row deleted meanwhile, because
// fill() finds the cursor and the anchors by their keys in the list.
void Table::keepKey(KeyList &keys, const QVariant &key) const
{
    if (key.isNull() || keys.indexOf(key) >= 0)
        return;
    if (m_integerKeys) {
        std::vector<qint64> &numbers = keys.integerKeys();
        // The list is in ascending order, as the binary search requires: into 3, 7, 12 a 9 goes
        // before 12.
        const auto at = std::lower_bound(numbers.begin(), numbers.end(), key.toLongLong());
        numbers.insert(at, key.toLongLong());
        return;
    }
    // The engine's collation orders text keys: the key goes before the first one after it.
    const KeyWindow::Page after = readPage(key, true, false);
    // A key after it may be missing from the list too, if its row was stored since the list was
    // read; the first one found there marks the place. With none found, the key goes last.
    for (int i = 0; i < after.keys.size(); ++i) {
        const int at = keys.indexOf(after.keys.at(i));
        if (at >= 0) {
            keys.insert(at, key);
            return;
        }
    }
    keys.append(key);
}

// Completes the window so that rows have numbers. It costs a reading of the table's keys, but does
// nothing while the window stays complete, so the methods that take or give a row number can call
// it first.
void Table::numberRows() const
{
    if (m_window.complete())
        return;
    KeyList keys = readKeys();
    // These go in before the fill, or the cursor would lose its row and the placed rows their
    // anchors.
    for (const QVariant &key : m_window.keysToKeep())
        keepKey(keys, key);
    m_window.fill(keys);
    m_count = -1;
}

// Counts without numbering the rows. The number is kept until something sets it to -1;
// insertSourceRow() and dropSourceRow() adjust it by one.
int Table::sourceCount() const
{
    if (m_window.complete())
        return m_window.size();
    if (m_count < 0) {
        QSqlQuery query = run(QStringLiteral("select count(*) from %1").arg(m_tableName));
        m_count = step(query) ? query.value(0).toInt() : 0;
    }
    return m_count;
}

int Table::sourceRecNo() const
{
    if (m_window.current().isNull())
        return -1;
    numberRows();
    return m_window.number();
}

// A number means nothing in a partial window, so it is completed first. The row is then taken
// unchecked and must be in range.
void Table::sourceSeek(int row)
{
    numberRows();
    m_window.seek(row);
}

bool Table::isCached(int row) const
{
    numberRows();
    return row >= 0 && row < m_window.size() && m_rows.contains(keyText(m_window.at(row)));
}

int Table::cachedRowCount() const { return static_cast<int>(m_rows.count()); }

void Table::forget(const QVariant &key) const { m_rows.remove(keyText(key)); }

// Goes by the cursor's key alone, so walking the table does not force its rows to be numbered.
QVariantList Table::sourceCurrent() const
{
    const QVariant key = m_window.current();
    if (key.isNull())
        return QVariantList(fields().size());
    if (const QVariantList *cached = m_rows.object(keyText(key)))
        return *cached;
    return readRow(key);
}

QVariantList Table::sourceRow(int row) const
{
    numberRows();
    if (row < 0 || row >= m_window.size())
        return QVariantList(fields().size());
    const QString cacheKey = keyText(m_window.at(row));
    if (const QVariantList *cached = m_rows.object(cacheKey))
        return *cached;
    fetchAround(row);
    // Looked up again because fetchAround() stores an entry for this row even when the database no
    // longer has it.
    if (const QVariantList *cached = m_rows.object(cacheKey))
        return *cached;
    return QVariantList(fields().size());
}

void Table::fetchAround(int row) const
{
    // Rows are mostly looked at going forwards, so the batch starts a little before row.
    const int count = m_window.size();
    // If BatchSize were 64 and the window held 1000 rows, row 500 would fetch 484 to 547, and row
    // 990 would fetch 936 to 999, a full batch moved back from the end.
    const int first = std::clamp(row - BatchSize / 4, 0, std::max(count - BatchSize, 0));
    const int last = std::min(first + BatchSize, count) - 1;

    QStringList placeholders;
    QVariantList keys;
    for (int i = first; i <= last; ++i) {
        // Rows already at hand are left out, but row itself is asked for in any case, so keys has
        // at least one entry for the padding below to repeat.
        if (i != row && m_rows.contains(keyText(m_window.at(i))))
            continue;
        keys << m_window.at(i);
    }
    while (keys.size() < BatchSize)
        keys << keys.constLast(); // one statement text for every batch
    for (int i = 0; i < keys.size(); ++i)
        placeholders << keyParameter();

    QSqlQuery query = run(QStringLiteral("select %1, %2 from %3 where %4 in (%5)")
                              .arg(keySelect(), m_columnList, m_tableName, m_keyExpression,
                                  placeholders.join(QLatin1Char(','))),
        keys);
    // Keys are struck off as their rows arrive; those left over had no row.
    QSet<QString> wanted;
    for (const QVariant &key : std::as_const(keys))
        wanted.insert(keyText(key));
    while (step(query)) {
        const QString key = keyText(keyOf(query.value(0)));
        wanted.remove(key);
        m_rows.insert(key, new QVariantList(valuesOf(query)));
    }
    // A row deleted by someone else since the keys were read shows empty.
    for (const QString &key : std::as_const(wanted))
        m_rows.insert(key, new QVariantList(fields().size()));
}

QVariantList Table::readRow(const QVariant &key) const
{
    QSqlQuery query
        = run(QStringLiteral("select %1, %2 from %3 where %4 = %5")
                  .arg(keySelect(), m_columnList, m_tableName, m_keyExpression, keyParameter()),
            { key });
    // A row deleted by someone else since it was read shows empty.
    QVariantList values = step(query) ? valuesOf(query) : QVariantList(fields().size());
    // The cache gets a copy of its own, so the values returned do not depend on how long the entry
    // stays.
    m_rows.insert(keyText(key), new QVariantList(values));
    return values;
}

void Table::insertSourceRow(bool atEnd, const QVariantList &values, const QList<bool> &written)
{
    if (m_connection.isReadOnly())
        throw m_connection.readOnlyError();
    m_connection.comprobarLibre();
    const QList<FieldDef> &defs = fields();
    QStringList columns;
    QStringList placeholders;
    QVariantList bound;
    for (int i = 0; i < defs.size(); ++i) {
        // What is skipped here is filled by the database: its own number for an AutoInc field, the
        // column's default for one not written. A flag missing from written counts as not written.
        if (!defs[i].stored() || defs[i].kind == FieldKind::AutoInc || !written.value(i))
            continue;
        columns << defs[i].name;
        placeholders << QStringLiteral("?");
        bound << boundForm(defs[i], values[i]);
    }
    QVariant key;
    // A sequence is asked for only when the key column is not among those written; otherwise the
    // statement itself settles the key.
    const QString sequence
        = columns.contains(m_keyExpression, Qt::CaseInsensitive) ? QString() : keySequence();
    if (!sequence.isEmpty()) {
        key = insertOnce(sequence, columns, placeholders, bound);
    } else {
        // An empty column list is not valid SQL, so a row with nothing written is stored with
        // default values.
        const QString text = columns.isEmpty()
            ? QStringLiteral("insert into %1 default values returning %2")
                  .arg(m_tableName, keySelect())
            : QStringLiteral("insert into %1 (%2) values (%3) returning %4")
                  .arg(m_tableName, columns.join(QStringLiteral(", ")),
                      placeholders.join(QStringLiteral(", ")), keySelect());
        // Kept outside the lambda because followed() gives back only a key and may run the lambda
        // twice; the rows of the last run are the ones that count.
        QList<QVariantList> rows;
        try {
            (void)followed({}, true, [&] {
                rows = write(text, bound);
                return rows.isEmpty() ? QVariant() : keyOf(rows.first().value(0));
            });
        } catch (const DatabaseError &error) {
            // Without a key known beforehand a lost reply cannot be told from a refusal.
            if (!m_connection.isSqlite() && m_connection.linkLost())
                throw m_connection.linkLostError(error,
                    QStringLiteral("La fila puede haberse guardado o no: mira la tabla antes de "
                                   "volver a guardarla."));
            throw;
        }
        if (rows.isEmpty())
            throw DatabaseError(
                QStringLiteral("La base de datos no ha devuelto la fila añadida a «%1»")
                    .arg(m_tableName));
        key = rows.first().value(0);
    }
    key = keyOf(key);
    // The window learns of the row before it is read back, so it is shown even if that reading
    // fails.
    m_window.inserted(key, atEnd);
    // A count not yet made stays at -1; raising it would pass 0 off as a real count.
    if (m_count >= 0)
        ++m_count;
    readStoredRow(key);
}

void Table::readStoredRow(const QVariant &key)
{
    // The row is stored: failing to read it back now must not make anyone store it again.
    try {
        (void)readRow(key);
    } catch (const StoreError &) {
        // With nothing in the cache, the next look at the row reads it again.
        forget(key);
    }
}

void Table::updateSourceRow(const QVariantList &values, const QList<bool> &written)
{
    const QList<FieldDef> &defs = fields();
    QStringList assignments;
    QVariantList bound;
    for (int i = 0; i < defs.size(); ++i) {
        // Only what was written is stored, so a score stored meanwhile by a game survives.
        if (!defs[i].stored() || defs[i].kind == FieldKind::AutoInc || !written.value(i))
            continue;
        assignments << QStringLiteral("%1 = ?").arg(defs[i].name);
        bound << boundForm(defs[i], values[i]);
    }
    // With nothing to assign there is no valid statement, and the row keeps its key and its place.
    if (assignments.isEmpty())
        return;
    const QVariant oldKey = m_window.current();
    // The key is bound last because its placeholder stands in the where clause, after the
    // assignments.
    bound << oldKey;
    QList<QVariantList> rows;
    try {
        (void)followed(oldKey, true, [&] {
            rows = write(QStringLiteral("update %1 set %2 where %3 = %4 returning %5")
                             .arg(m_tableName, assignments.join(QStringLiteral(", ")),
                                 m_keyExpression, keyParameter(), keySelect()),
                bound);
            return rows.isEmpty() ? QVariant() : keyOf(rows.first().value(0));
        });
    } catch (const DatabaseError &error) {
        // If this call returns, the error goes on as it came.
        unanswered(error, QStringLiteral("Mira la fila antes de volver a guardarla."));
        throw;
    }
    if (rows.isEmpty())
        throw DatabaseError(
            QStringLiteral("La fila ya no está en la tabla «%1»: otro usuario la ha borrado")
                .arg(m_tableName));
    // The key can change with an update: a ctid does, and so does a key column that was written.
    // The old cache entry goes, the window renames the row in its place, and only then is the row
    // read under its new key.
    const QVariant key = keyOf(rows.first().value(0));
    forget(oldKey);
    m_window.rekeyed(oldKey, key);
    readStoredRow(key);
}

// Deletes only in the database; cache, window and count are left to dropSourceRow(). The
// statement's result is not looked at, so a row already gone counts as deleted.
void Table::deleteSourceRow()
{
    try {
        (void)followed(m_window.current(), false, [&] {
            (void)write(QStringLiteral("delete from %1 where %2 = %3")
                            .arg(m_tableName, m_keyExpression, keyParameter()),
                { m_window.current() });
            return QVariant();
        });
    } catch (const DatabaseError &error) {
        unanswered(error, QStringLiteral("Mira la tabla antes de volver a borrar la fila."));
        throw;
    }
}

void Table::dropSourceRow()
{
    // The cache entry must go first: after removed() the current key is that of another row.
    forget(m_window.current());
    m_window.removed();
    if (m_count >= 0)
        --m_count;
}

// Runs write() between telling m_seguidor the key before and the key after, within one savepoint,
// so that the row and what follows it change together or not at all. Without a follower at work,
// or outside a writable SQLite database, it only calls write(), whose key it returns.
QVariant Table::followed(const QVariant &before, bool after, const std::function<QVariant()> &write)
{
    if (!m_seguidor || !m_connection.isSqlite() || m_connection.isReadOnly()
        || !m_seguidor->siguiendo())
        return write();
    const auto rollBack = [this] {
        // Rolling back to a savepoint undoes its changes but leaves it open; the release closes
        // it.
        try {
            (void)sql::write(database(), QStringLiteral("rollback to seguidor"));
            (void)sql::write(database(), QStringLiteral("release seguidor"));
        } catch (const StoreError &) {
            // A failed commit may have ended the transaction already.
        }
    };
    // A savepoint holds inside a transaction that someone else began, and begins one otherwise.
    (void)this->write(QStringLiteral("savepoint seguidor"), {});
    // Tells a failure of the follower, after which the row is stored without it, from one of the
    // write itself, which goes to the caller.
    bool followerFailed = false;
    const auto follow = [&](const std::function<void()> &step) {
        try {
            step();
        } catch (const StoreError &) {
            followerFailed = true;
            throw;
        }
    };
    try {
        if (!before.isNull())
            follow([&] { m_seguidor->quitar(before); });
        const QVariant key = write();
        // A null key means that the write returned no row, so there is nothing to put.
        if (after && !key.isNull())
            follow([&] { m_seguidor->poner(key); });
        (void)this->write(QStringLiteral("release seguidor"), {});
        return key;
    } catch (...) {
        rollBack();
        if (!followerFailed)
            throw;
    }
    // The row is stored all the same; what follows it is looked at again before it is used.
    m_seguidor->perdido();
    // The rollback undid the first run, so the write is done again, this time alone. A write
    // passed to this method must therefore bear being called twice, as those here do by setting
    // their rows anew.
    return write();
}

// Does not complete the window to find out: -1 means either that rows have no numbers yet or that
// the key is not there.
int Table::sourceKeyRow(const QVariant &key) const
{
    if (!m_window.complete())
        return -1;
    return m_window.find(keyOf(key));
}

bool Table::sourceReadAround(const QVariant &key)
{
    const QVariant wanted = keyOf(key);
    QSqlQuery query
        = run(QStringLiteral("select %1, %2 from %3 where %4 = %5")
                  .arg(keySelect(), m_columnList, m_tableName, m_keyExpression, keyParameter()),
            { wanted });
    // The row is looked for before anything is forgotten, so a key that is not found leaves the
    // window, the cursor and the count as they were.
    if (!step(query))
        return false;
    m_rows.insert(keyText(wanted), new QVariantList(valuesOf(query)));
    query.finish();
    m_count = -1;
    m_window.reset(m_integerKeys);
    // The row may go between the two readings, and seekKey() would then land on a neighbour;
    // comparing the keys tells the difference. Both have passed through keyOf(), so their types
    // match.
    if (m_keyRanges)
        return m_window.seekKey(wanted) && m_window.current() == wanted;
    m_window.fill(readKeys());
    // When the row is no longer among the keys, the cursor goes to the first one and the answer is
    // false.
    const int found = m_window.find(wanted);
    if (found >= 0)
        m_window.seek(found);
    else if (m_window.size() > 0)
        m_window.seek(0);
    return found >= 0;
}

void Table::refreshSource()
{
    // Key and number are taken before the reset, which forgets them.
    const QVariant current = m_window.current();
    const bool numbered = m_window.complete();
    const int row = numbered ? m_window.number() : -1;
    m_rows.clear();
    m_count = -1;
    m_window.reset(m_integerKeys);
    if (m_keyRanges) {
        // The rows read again come in key order, rows stored here among them.
        (void)m_window.seekKey(current);
        return;
    }
    m_window.fill(readKeys());
    // When the row is gone, the cursor keeps its number as far as the table allows: from row 9,
    // with 6 rows left, it goes to 5. A row that was not numbered, -1, becomes 0.
    const int found = current.isNull() ? -1 : m_window.find(current);
    if (found >= 0)
        m_window.seek(found);
    else if (m_window.size() > 0)
        m_window.seek(std::clamp(row, 0, m_window.size() - 1));
}

} // namespace store
