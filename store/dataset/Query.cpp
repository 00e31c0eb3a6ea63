// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
#include "Query.h"

#include "store/connection/ConexionBD.h"
#include "store/connection/Sql.h"
#include "store/connection/StoreError.h"

#include <QSqlRecord>

namespace store {

Query::Query(QString name, QStringList sqlLines, QList<FieldDef> fields, ConexionBD &connection,
    QObject *parent)
    : DataSet(std::move(name), parent)
    , m_sql(std::move(sqlLines))
    , m_declared(fields)
    , m_connection(connection)
{
    // m_declared keeps its own copy, because read() replaces the dataset's fields with the
    // statement's columns.
    setFields(std::move(fields));
}

Query::~Query() = default;

void Query::setParameter(const QString &name, const QVariant &value)
{
    // The colon is added when missing, so "PGrupo" and ":PGrupo" set the same parameter. The value
    // is bound in read(), so a change has effect at the next opening.
    m_parameters.insert(name.startsWith(QLatin1Char(':')) ? name : QLatin1Char(':') + name, value);
}

void Query::openSource()
{
    m_connection.ensureOpen();
    // read() takes the database handle afresh and clears the rows before filling them, so a second
    // run neither uses the old connection nor doubles rows.
    try {
        read();
    } catch (const DatabaseError &) {
        // A query only reads: it may run once more on a connection made again.
        if (!m_connection.madeAgainForRead())
            throw;
        read();
    }
}

void Query::read()
{
    QSqlQuery query(m_connection.database());
    // Set before the statement runs; the rows are copied once, in order, so there is no need to go
    // back in the result.
    query.setForwardOnly(true);
    sql::prepare(query, m_sql.join(QLatin1Char('\n')));
    for (auto it = m_parameters.cbegin(); it != m_parameters.cend(); ++it)
        query.bindValue(it.key(), it.value());
    sql::exec(query);

    // The statement decides the columns; the declared fields give their kinds.
    const QSqlRecord record = query.record();
    QList<FieldDef> columns;
    QList<int> declaredAt;
    for (int c = 0; c < record.count(); ++c) {
        const QString column = record.fieldName(c);
        FieldDef def;
        def.name = column;
        def.kind = FieldKind::Text;
        for (const FieldDef &declared : std::as_const(m_declared)) {
            // Case does not count in the match, and the declared field is taken whole, so its
            // spelling of the name wins over the statement's.
            if (declared.name.compare(column, Qt::CaseInsensitive) == 0) {
                def = declared;
                break;
            }
        }
        columns << def;
    }
    setFields(columns);

    m_rows.clear();
    try {
        while (sql::next(query)) {
            // Values are taken by position, so two columns of the same name each keep their own.
            QVariantList values(columns.size());
            for (int c = 0; c < columns.size(); ++c)
                values[c] = storedForm(columns[c], query.value(c));
            m_rows.append(values);
        }
    } catch (const DatabaseError &error) {
        // A part of the rows is no answer: the query stays empty and says why.
        m_rows.clear();
        throw m_connection.explain(error);
    }
}

void Query::closeSource() { m_rows.clear(); }

int Query::sourceCount() const { return static_cast<int>(m_rows.size()); }

QVariantList Query::sourceRow(int row) const
{
    // A row out of range gives a null for each field instead of failing.
    if (row < 0 || row >= m_rows.size())
        return QVariantList(fields().size());
    return m_rows.at(row);
}

} // namespace store
