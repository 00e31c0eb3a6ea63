// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// A new row stored exactly once on a server: its key taken first from the key's sequence, and
// after a reply lost on the way back, the server process that ran the insert ended before the
// row is looked for under that key and compared with what was being stored.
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

QString Table::keySequence()
{
    // PostgreSQL only: the sequence that numbers the key column, when it has one.
    if (m_connection.isSqlite() || m_keyIsTid)
        return {};
    if (m_sequenceFor != m_keyExpression) {
        QSqlQuery query = run(QStringLiteral("select pg_get_serial_sequence(cast(? as text), "
                                             "attname) from pg_attribute where attrelid = "
                                             "to_regclass(cast(? as text)) and lower(attname) = "
                                             "lower(cast(? as text)) and attnum > 0 and not "
                                             "attisdropped"),
            { m_tableName, m_tableName, m_keyExpression });
        m_sequence = step(query) ? query.value(0).toString() : QString();
        m_sequenceFor = m_keyExpression;
    }
    return m_sequence;
}

std::optional<QVariantList> Table::storedRow(const QVariant &key, const QStringList &written) const
{
    // A leading 1, so that a row with no column of its own is still found.
    const QStringList columns = QStringList { QStringLiteral("1") } + written;
    QSqlQuery query = run(
        QStringLiteral("select %1 from %2 where %3 = %4")
            .arg(columns.join(QStringLiteral(", ")), m_tableName, m_keyExpression, keyParameter()),
        { key });
    if (!step(query))
        return std::nullopt;
    QVariantList row;
    for (int i = 1; i < columns.size(); ++i)
        row << query.value(i);
    return row;
}

bool Table::isRow(const std::optional<QVariantList> &row, const QVariant &key,
    const QStringList &columns, const QVariantList &values) const
{
    if (!row)
        return false;
    for (int i = 0; i < columns.size() && i < values.size() && i < row->size(); ++i) {
        const QVariant &wanted = values[i];
        QVariant stored = row->at(i);
        const bool same = stored.isNull() || wanted.isNull()
            ? stored.isNull() == wanted.isNull()
            : stored.convert(wanted.metaType()) && stored == wanted;
        if (!same)
            throw DatabaseError(
                QStringLiteral("Fallo de Sabelot: la clave %1 de «%2» ya la tiene otra fila, con "
                               "otro valor en %3. Esta fila no se ha guardado; mira la tabla "
                               "antes de volver a guardarla.")
                    .arg(key.toString(), m_tableName, columns[i]));
    }
    return true;
}

QVariant Table::insertOnce(
    const QString &sequence, QStringList columns, QStringList placeholders, QVariantList bound)
{
    // The row's key is taken first, so that after a lost reply the row can be looked for: it is
    // stored once, however often the user tries again.
    QVariant key;
    const bool again = m_pendingInsert && m_pendingInsert->values == bound;
    ServerProcess process;
    if (again) {
        key = m_pendingInsert->key;
        process = m_pendingInsert->process;
    } else {
        QSqlQuery next = run(QStringLiteral("select nextval(cast(? as regclass))"), { sequence });
        if (!step(next))
            throw DatabaseError(
                QStringLiteral("La base de datos no ha dado una clave para la fila de «%1»")
                    .arg(m_tableName));
        key = next.value(0).toLongLong();
    }
    const QVariantList values = bound;
    const QStringList written = columns;
    m_pendingInsert.reset();
    columns.prepend(m_keyExpression);
    placeholders.prepend(QStringLiteral("?"));
    bound.prepend(key);
    const QString text = QStringLiteral("insert into %1 (%2) values (%3)")
                             .arg(m_tableName, columns.join(QStringLiteral(", ")),
                                 placeholders.join(QStringLiteral(", ")));
    // After a lost reply: the server process that ran the statement is ended before the row is
    // looked for, so that the statement cannot commit after it was not found.
    const auto landed = [&](const ServerProcess &ran) {
        const ConexionBD::Ending ending = m_connection.endServerProcess(ran);
        if (ending == ConexionBD::Ending::Unreachable) {
            m_pendingInsert = PendingInsert { key, values, ran };
            throw m_connection.linkLostError(
                QStringLiteral("Aún no se sabe si la fila se ha guardado: no se ha podido mirar "
                               "en la base de datos. Cuando vuelvas a guardarla, Sabelot mirará "
                               "antes si ya está."));
        }
        if (ending == ConexionBD::Ending::NotEnded)
            throw m_connection.linkLostError(
                QStringLiteral("No se sabe si la fila se ha guardado: el proceso del servidor "
                               "que la estaba guardando no ha terminado cuando Sabelot se lo ha "
                               "pedido, y aún podría guardarla. Mira la tabla antes de volver a "
                               "guardarla: guardada otra vez, irá con otra clave."));
        std::optional<QVariantList> row;
        try {
            row = storedRow(key, written);
        } catch (const DatabaseError &error) {
            m_pendingInsert = PendingInsert { key, values, ran };
            throw m_connection.linkLostError(error,
                QStringLiteral("Aún no se sabe si la fila se ha guardado: no se ha podido mirar "
                               "en la base de datos. Cuando vuelvas a guardarla, Sabelot mirará "
                               "antes si ya está."));
        }
        return isRow(row, key, written, values);
    };
    if (again && landed(process))
        return key; // the earlier try landed; only its reply was lost
    for (int attempt = 0;; ++attempt) {
        process = m_connection.serverProcess();
        try {
            (void)write(text, bound);
            return key;
        } catch (const DatabaseError &error) {
            // A key already there is this very row, stored by an earlier try, when it holds
            // this row's values.
            if (error.fallo() == Fallo::Duplicada
                && isRow(storedRow(key, written), key, written, values))
                return key;
            bool reopened = false;
            try {
                reopened = m_connection.reopenIfBroken();
            } catch (const StoreError &) {
                // Still away: the next try looks for the row before it stores it.
                m_pendingInsert = PendingInsert { key, values, process };
                throw m_connection.linkLostError(error,
                    QStringLiteral("No se sabe si la fila se ha guardado: cuando vuelvas a "
                                   "guardarla, Sabelot mirará antes si ya está."));
            }
            // A refusal of the server itself stored nothing.
            if (!reopened)
                throw;
            if (landed(process))
                return key;
            if (attempt > 0)
                throw;
        }
    }
}

void Table::unanswered(const DatabaseError &error, const QString &outcome) const
{
    // The watch cut a server that did not answer within the bound: the change may have been
    // made; the connection is made again when it can be.
    if (!Vigia::disparada())
        return;
    (void)m_connection.linkLost();
    throw m_connection.linkLostError(error, outcome);
}

} // namespace store
