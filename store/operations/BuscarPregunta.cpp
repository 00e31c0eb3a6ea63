// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
#include "BuscarPregunta.h"

#include "IndiceBusqueda.h"
#include "Plegado.h"
#include "store/connection/Sql.h"
#include "store/connection/SqliteNativo.h"
#include "store/connection/StoreError.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <limits>
#include <string>

#include <sqlite3.h>

namespace store {

namespace {

// Finds the next question whose texts contain a folded needle, and its place among the matches.
// The constructor settles the engine and whether the index is used; primera then looks for a key,
// wrapping round to the first match, and cuenta tells its number and the total. Without an index,
// one scan answers both and leaves the count in m_cuenta for cuenta to hand over; with one,
// primera stops at the first hit and cuenta runs its own query. So primera has to be called before
// cuenta, and each new search discards the kept count.
const QStringList &textos()
{
    // Five columns, which fix the number of placeholders in condicionPostgres and of values in
    // valores; the SQLite function takes the same five after the needle.
    static const QStringList columns { QStringLiteral("Pregunta"),
        QStringLiteral("RespuestaValida"), QStringLiteral("Respuesta1"),
        QStringLiteral("Respuesta2"), QStringLiteral("Respuesta3") };
    return columns;
}

// sabelot_contiene(needle, text...): whether any text holds needle (already folded), folded.
void contiene(sqlite3_context *context, int count, sqlite3_value **values)
{
    // The buffer is kept between calls on a thread, so a scan does not have to allocate one for
    // every text of every row.
    thread_local std::string folded;
    const auto *needle = reinterpret_cast<const char *>(sqlite3_value_text(values[0]));
    const auto needleLength = static_cast<size_t>(sqlite3_value_bytes(values[0]));
    for (int i = 1; i < count && needle; ++i) {
        const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(values[i]));
        // A null column cannot match and is passed over; a null needle never enters the loop and
        // gives 0.
        if (!text)
            continue;
        plegado::plegar(text, static_cast<size_t>(sqlite3_value_bytes(values[i])), folded);
        if (folded.find(needle, 0, needleLength) != std::string::npos) {
            sqlite3_result_int(context, 1);
            return;
        }
    }
    sqlite3_result_int(context, 0);
}

// How many rows after the cursor the server looks at in key order before it asks its index.
constexpr int Vecinas = 2000;

qsizetype caracteres(const QByteArray &utf8)
{
    // Continuation bytes have the form 10xxxxxx and are not counted, so the three bytes E2 82 AC
    // of "€" count as one character.
    qsizetype n = 0;
    for (const char c : utf8)
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    return n;
}

// needle as a LIKE pattern that finds it anywhere.
QString patron(const QString &needle)
{
    QString escaped;
    escaped.reserve(needle.size() + 2);
    escaped += QLatin1Char('%');
    // LIKE's own signs are escaped so that they match themselves: "50%" becomes "%50\%%".
    for (const QChar c : needle) {
        if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('\\'))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    escaped += QLatin1Char('%');
    return escaped;
}

} // namespace

BuscarPregunta::BuscarPregunta(const QSqlDatabase &db, const QString &texto, bool conIndice)
    : m_db(db)
    , m_plegado(plegado::plegado(texto.toUtf8()))
{
    sqlite3 *native = sqliteDe(db);
    m_sqlite = native != nullptr;
    // On PostgreSQL this depends on the length alone and selects LIKE instead of strpos; on SQLite
    // the index table must also be usable.
    m_indice = usaIndice(texto) && (!m_sqlite || conIndice);
    if (m_sqlite) {
        // SQLite keeps the function with the connection handle, so the scan must run on the same
        // connection. The 6 is the needle plus five texts.
        if (sqlite3_create_function_v2(native, "sabelot_contiene", 6,
                SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, contiene, nullptr, nullptr, nullptr)
            != SQLITE_OK)
            throw DatabaseError(QString::fromUtf8(sqlite3_errmsg(native)));
    } else if (db.record(QStringLiteral("pregunta")).indexOf(QStringLiteral("clave")) < 0) {
        throw DatabaseError(QStringLiteral(
            "No se puede buscar: la tabla de preguntas no tiene la columna Clave que las ordena"));
    }
}

bool BuscarPregunta::usaIndice(const QString &texto)
{
    // The length is taken after folding, because the folded text is what is looked up.
    return caracteres(plegado::plegado(texto.toUtf8())) >= 3;
}

QString BuscarPregunta::condicionPostgres(bool like)
{
    // Each column brings one "?". The caller must pass the same choice that valores follows,
    // m_indice, since strpos needs the bare text and LIKE the pattern.
    QStringList terms;
    for (const QString &column : textos()) {
        terms << (like ? QStringLiteral("%1 like ?") : QStringLiteral("strpos(%1, ?) > 0"))
                     .arg(plegado::expresionPostgres(column));
    }
    return QLatin1Char('(') + terms.join(QStringLiteral(" or ")) + QLatin1Char(')');
}

QVariantList BuscarPregunta::valores() const
{
    const QString needle = QString::fromUtf8(m_plegado);
    const QString bound = m_indice ? patron(needle) : needle;
    return QVariantList(textos().size(), bound);
}

void BuscarPregunta::unaPasada(qint64 start)
{
    // How many match, how many come before the start, the first from the start on, and the
    // very first.
    QSqlQuery scan = m_sqlite
        ? sql::run(m_db,
            QStringLiteral("select count(*), coalesce(sum(case when rowid < ? then 1 else 0 end), "
                           "0), min(case when rowid >= ? then rowid end), min(rowid) "
                           "from pregunta where sabelot_contiene(?, Pregunta, RespuestaValida, "
                           "Respuesta1, Respuesta2, Respuesta3)"),
            { start, start, m_plegado })
        : sql::run(m_db,
            QStringLiteral("select count(*), coalesce(sum(case when Clave < ? then 1 else 0 end), "
                           "0), min(case when Clave >= ? then Clave end), min(Clave) "
                           "from pregunta where %1")
                .arg(condicionPostgres(m_indice)),
            QVariantList { start, start } + valores());
    // With matches at keys 3, 8 and 12, a start of 8 gives total 3, one match before it, so key 8
    // as number 2. A start of 13 finds none after it and wraps to key 3 as number 1. With no
    // matches, the zeros and the null key stand.
    Cuenta cuenta;
    QVariant found;
    if (sql::next(scan)) {
        cuenta.total = scan.value(0).toInt();
        if (cuenta.total > 0) {
            const bool after = !scan.value(2).isNull();
            found = after ? scan.value(2) : scan.value(3);
            cuenta.numero = after ? scan.value(1).toInt() + 1 : 1;
        }
    }
    scan.finish();
    m_cuenta = cuenta;
    m_primera = found.isNull() ? QVariant() : QVariant(found.toLongLong());
}

QVariant BuscarPregunta::primera(const QVariant &desde, bool siguiente)
{
    // The kept count belongs to the previous search; left in place, cuenta would return it for the
    // new key.
    m_cuenta.reset();
    if (m_plegado.isEmpty())
        return {};
    // A null desde becomes the lowest possible key, so the bounded search already covers every
    // row. That is why the loops below stop after their first turn in that case.
    const qint64 start = desde.isNull() ? std::numeric_limits<qint64>::min()
                                        : desde.toLongLong() + (siguiente ? 1 : 0);
    if (!m_indice) {
        unaPasada(start);
        return m_primera;
    }
    if (m_sqlite) {
        const QString text
            = QStringLiteral("select rowid from %1 where %1 match ? %2 order by rowid limit 1")
                  .arg(QLatin1String(IndiceBusqueda::Tabla));
        const QVariantList match { IndiceBusqueda::frase(m_plegado) };
        // First from the start on, then without the bound, which is the wrap to the first match.
        for (const bool bounded : { true, false }) {
            QSqlQuery query
                = sql::run(m_db, text.arg(bounded ? QStringLiteral("and rowid >= ?") : QString()),
                    bounded ? match + QVariantList { start } : match);
            if (sql::next(query))
                return query.value(0).toLongLong();
            if (desde.isNull())
                break;
        }
        // A known zero is kept, so cuenta does not have to query to learn that nothing matches.
        m_cuenta = Cuenta {};
        return {};
    }
    // The server: first a look at the next rows in key order, where a common text is found at
    // once; then the matches the index gives (the fence keeps the planner from walking every
    // row in key order for a rare text).
    const QString cond = condicionPostgres(true);
    for (const bool bounded : { true, false }) {
        const QString bound = bounded ? QStringLiteral("where Clave >= ?") : QString();
        // The condition's five values go before the key because its placeholders come first in
        // both statements below, which lets them share this list.
        const QVariantList values = bounded ? valores() + QVariantList { start } : valores();
        // The inner query takes at most 2000 rows by key and marks each as a match or not; the
        // outer one picks the lowest marked key. Finding none only rules out those rows, so the
        // next query must still look at the rest.
        QSqlQuery near = sql::run(m_db,
            QStringLiteral("select Clave from (select Clave, %1 as m from pregunta %2 order by "
                           "Clave limit %3) s where m order by Clave limit 1")
                .arg(cond, bound, QString::number(Vecinas)),
            values);
        if (sql::next(near))
            return near.value(0).toLongLong();
        near.finish();
        QSqlQuery any = sql::run(m_db,
            QStringLiteral("select min(Clave) from (select Clave from pregunta where %1 %2 offset "
                           "0) s")
                .arg(cond, bounded ? QStringLiteral("and Clave >= ?") : QString()),
            values);
        // min() returns a row even when nothing matches, with a null in it, so having a row is not
        // enough.
        if (sql::next(any) && !any.value(0).isNull())
            return any.value(0).toLongLong();
        if (desde.isNull())
            break;
    }
    m_cuenta = Cuenta {};
    return {};
}

Cuenta BuscarPregunta::cuenta(const QVariant &clave)
{
    // The kept answer is returned without looking at clave, so clave must be the key the last
    // primera gave.
    if (m_cuenta)
        return *m_cuenta;
    if (clave.isNull() || m_plegado.isEmpty())
        return {};
    // The place is the number of matches with a lower key, plus one: for key 8 among 3, 8 and 12
    // that is 2. SQLite's sum over no rows is null, hence the coalesce.
    QSqlQuery count = m_sqlite
        ? sql::run(m_db,
            QStringLiteral("select count(*), coalesce(sum(rowid < ?), 0) from %1 where %1 match ?")
                .arg(QLatin1String(IndiceBusqueda::Tabla)),
            { clave.toLongLong(), IndiceBusqueda::frase(m_plegado) })
        : sql::run(m_db,
            QStringLiteral("select count(*), count(*) filter (where Clave < ?) from pregunta "
                           "where %1")
                .arg(condicionPostgres(m_indice)),
            QVariantList { clave.toLongLong() } + valores());
    Cuenta result;
    if (sql::next(count)) {
        result.total = count.value(0).toInt();
        result.numero = result.total > 0 ? count.value(1).toInt() + 1 : 0;
    }
    count.finish();
    m_cuenta = result;
    return result;
}

} // namespace store
