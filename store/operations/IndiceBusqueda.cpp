// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
#include "IndiceBusqueda.h"

#include "Plegado.h"
#include "store/connection/ConexionBD.h"
#include "store/connection/Schema.h"
#include "store/connection/Sql.h"
#include "store/connection/SqliteNativo.h"
#include "store/connection/StoreError.h"

#include <QSqlQuery>

#include <array>
#include <memory>
#include <string>

#include <sqlite3.h>

namespace store {

namespace {

// A row's part of the check: its key and its texts' lengths, each with a weight of its own.
const QString &termino()
{
    // The weights differ so that text moving between columns shows: lengths 4 and 2 in Pregunta
    // and RespuestaValida give 28 + 22 = 50, swapped 14 + 44 = 58. The remainder bounds what a
    // huge rowid adds, which keeps the sum over the table away from 64-bit overflow. A null text
    // counts as length 0. medir and filaPlegada must share this expression, or the kept sum would
    // drift from the measured one.
    static const QString term = QStringLiteral(
        "(rowid % 1000000007) + 7 * length(coalesce(Pregunta, '')) "
        "+ 11 * length(coalesce(RespuestaValida, '')) + 13 * length(coalesce(Respuesta1, '')) "
        "+ 17 * length(coalesce(Respuesta2, '')) + 19 * length(coalesce(Respuesta3, ''))");
    return term;
}

// Gives up a build.
struct Abandono { };

// A statement of SQLite's own interface, finalized on leaving.
struct Sentencia {
    sqlite3_stmt *stmt = nullptr;
    Sentencia(sqlite3 *db, const char *text)
    {
        // When preparing fails, the constructor throws and the destructor does not run; SQLite has
        // left stmt null, so nothing leaks.
        if (sqlite3_prepare_v2(db, text, -1, &stmt, nullptr) != SQLITE_OK)
            throw DatabaseError(QString::fromUtf8(sqlite3_errmsg(db)));
    }
    ~Sentencia() { sqlite3_finalize(stmt); }
    // A copy would finalize the same statement twice.
    Sentencia(const Sentencia &) = delete;
    Sentencia &operator=(const Sentencia &) = delete;
};

} // namespace

IndiceBusqueda::IndiceBusqueda(ConexionBD &connection)
    : m_connection(connection)
{
}

// Makes one FTS5 string of the text, so that words such as OR and signs such as * are searched for
// as text, not read as operators. Inner quotes are doubled: di "si" becomes "di ""si""".
QString IndiceBusqueda::frase(const QByteArray &folded)
{
    QString text = QString::fromUtf8(folded);
    text.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

bool IndiceBusqueda::presente()
{
    if (!m_connection.isSqlite())
        return false;
    // The lookup is kept per connection generation, so sqlite_master is read again only after a
    // reopening or after m_miradoEn is reset.
    const quint64 generation = m_connection.generation();
    if (m_miradoEn == generation)
        return m_presente;
    QSqlQuery query = sql::run(m_connection.database(),
        QStringLiteral("select count(*) from sqlite_master where name in (?, ?)"),
        { QLatin1String(Tabla), QLatin1String(Control) });
    // Both tables must be there; one without the other counts as no index, and construir then
    // creates what is lacking.
    m_presente = sql::next(query) && query.value(0).toInt() == 2;
    m_miradoEn = generation;
    // data_version values can be compared only within one connection, so a value noted earlier
    // means nothing after a new lookup.
    m_enPaso.reset();
    return m_presente;
}

bool IndiceBusqueda::nuestra() const
{
    const QSqlDatabase db = m_connection.database();
    return schema::missingTables(db).isEmpty() && schema::columnasAjenas(db).isEmpty();
}

qint64 IndiceBusqueda::version() const
{
    // SQLite changes this number when another connection commits to the file, not for this
    // connection's own writes; those are covered by mayorEnPaso and by quitar and poner.
    QSqlQuery query = sql::run(m_connection.database(), QStringLiteral("pragma data_version"));
    return sql::next(query) ? query.value(0).toLongLong() : -1;
}

bool IndiceBusqueda::mayorEnPaso() const
{
    // With no row in the control table the comparison is null, which reads as 0, so the answer is
    // false and preparar goes on to the full check.
    QSqlQuery query = sql::run(m_connection.database(),
        QStringLiteral("select (select coalesce(max(rowid), 0) from pregunta) = (select mayor "
                       "from %1)")
            .arg(QLatin1String(Control)));
    return sql::next(query) && query.value(0).toInt() == 1;
}

IndiceBusqueda::Medida IndiceBusqueda::medir() const
{
    // Reads the whole questions table, which is why preparar tries the cheaper checks first. An
    // empty table measures 0, 0, 0.
    QSqlQuery query = sql::run(m_connection.database(),
        QStringLiteral("select count(*), coalesce(max(rowid), 0), coalesce(sum(%1), 0) "
                       "from pregunta")
            .arg(termino()));
    Medida medida;
    if (sql::next(query))
        medida = { query.value(0).toLongLong(), query.value(1).toLongLong(),
            query.value(2).toLongLong() };
    return medida;
}

std::optional<IndiceBusqueda::Medida> IndiceBusqueda::guardada() const
{
    QSqlQuery query = sql::run(m_connection.database(),
        QStringLiteral("select filas, mayor, suma from %1").arg(QLatin1String(Control)));
    if (!sql::next(query))
        return std::nullopt;
    return Medida { query.value(0).toLongLong(), query.value(1).toLongLong(),
        query.value(2).toLongLong() };
}

bool IndiceBusqueda::preparar(const Progreso &progreso)
{
    if (!m_connection.isSqlite() || m_sinFts)
        return false;
    // Opened first, since the questions asked below are about the open connection.
    m_connection.ensureOpen();
    const bool escribible = !m_connection.isReadOnly() && !m_connection.prestada();
    if (!presente()) {
        if (!escribible || !nuestra())
            return false;
        return construir(progreso);
    }
    // Read before measuring: if another connection commits in between, the number noted is already
    // old and the next call measures again.
    const qint64 now = version();
    // No other connection wrote the file since the index was last in step; the program's own
    // writes that do not go through the questions table (an import) add rows past its largest
    // key.
    if (m_enPaso == now && mayorEnPaso())
        return true;
    // An empty control table gives nullopt, which equals no Medida, so it leads to a rebuild.
    if (guardada() == medir()) {
        m_enPaso = now;
        return true;
    }
    // Another program changed the questions since the index was last in step.
    if (!escribible || !nuestra())
        return false;
    return construir(progreso);
}

bool IndiceBusqueda::construir(const Progreso &progreso)
{
    QSqlDatabase db = m_connection.database();
    sqlite3 *native = sqliteDe(db);
    // Nothing has been opened yet, and m_sinFts stays false, so a later search may try again.
    if (!native)
        return false;
    const auto run = [&db](const QString &text, const QVariantList &values = {}) {
        return sql::write(db, text, values);
    };
    // A savepoint works both alone and inside a transaction already open; everything up to its
    // release is undone together.
    run(QStringLiteral("savepoint indice_busqueda"));
    try {
        try {
            // The table keeps no copy of the texts (content=''), so taking a row out later needs
            // its exact folded texts. The tokenizer is case sensitive because folding has already
            // been done.
            run(QStringLiteral("create virtual table if not exists %1 using fts5(p, v, a, b, c, "
                               "content='', columnsize=0, tokenize='trigram case_sensitive 1')")
                    .arg(QLatin1String(Tabla)));
        } catch (const DatabaseError &) {
            // An SQLite without FTS5 or its trigram tokenizer: searched the slow way.
            m_sinFts = true;
            throw;
        }
        run(QStringLiteral("create table if not exists %1 (filas integer not null, mayor integer "
                           "not null, suma integer not null)")
                .arg(QLatin1String(Control)));
        // An existing table may hold old rows, and a contentless one is emptied by this FTS5
        // command. The control table is cleared as well so that it ends with a single row.
        run(QStringLiteral("insert into %1 (%1) values ('delete-all')").arg(QLatin1String(Tabla)));
        run(QStringLiteral("delete from %1").arg(QLatin1String(Control)));

        qint64 total = 0;
        {
            QSqlQuery count = sql::run(db, QStringLiteral("select count(*) from pregunta"));
            total = sql::next(count) ? count.value(0).toLongLong() : 0;
        }
        if (progreso && !progreso(0, total))
            throw Abandono {};
        {
            // The inner block finalizes both statements before the savepoint is released or rolled
            // back.
            Sentencia read(native,
                "select rowid, Pregunta, RespuestaValida, Respuesta1, Respuesta2, Respuesta3 "
                "from pregunta order by rowid");
            const std::string insert = "insert into " + std::string(Tabla)
                + " (rowid, p, v, a, b, c) values (?, ?, ?, ?, ?, ?)";
            Sentencia write(native, insert.c_str());
            // One buffer per column, outliving each step: the texts are bound as SQLITE_STATIC, so
            // SQLite reads these bytes without copying them. A single shared buffer would be
            // overwritten before the insert ran.
            std::array<std::string, 5> folded;
            qint64 done = 0;
            int step = 0;
            while ((step = sqlite3_step(read.stmt)) == SQLITE_ROW) {
                sqlite3_bind_int64(write.stmt, 1, sqlite3_column_int64(read.stmt, 0));
                for (int i = 0; i < 5; ++i) {
                    const auto *text
                        = reinterpret_cast<const char *>(sqlite3_column_text(read.stmt, i + 1));
                    if (!text) {
                        // Bindings survive sqlite3_reset, so without this the previous question's
                        // text would be indexed here. Null is kept as null, as filaPlegada does,
                        // so that a later delete matches.
                        sqlite3_bind_null(write.stmt, i + 2);
                        continue;
                    }
                    // sqlite3_column_text comes before sqlite3_column_bytes, so the length is that
                    // of the UTF-8 form.
                    plegado::plegar(text,
                        static_cast<size_t>(sqlite3_column_bytes(read.stmt, i + 1)),
                        folded[static_cast<size_t>(i)]);
                    const std::string &f = folded[static_cast<size_t>(i)];
                    sqlite3_bind_text(
                        write.stmt, i + 2, f.data(), static_cast<int>(f.size()), SQLITE_STATIC);
                }
                if (sqlite3_step(write.stmt) != SQLITE_DONE)
                    throw DatabaseError(QString::fromUtf8(sqlite3_errmsg(native)));
                // A statement that has been stepped must be reset before it can be bound again.
                sqlite3_reset(write.stmt);
                ++done;
                // With 10000 questions, progreso hears 0, 4096 and 8192, then 10000 once the index
                // is stored.
                if (progreso && done % 4096 == 0 && !progreso(done, total))
                    throw Abandono {};
            }
            // The loop also ends on a read error; unchecked, a partly filled index would pass for
            // a whole one.
            if (step != SQLITE_DONE)
                throw DatabaseError(QString::fromUtf8(sqlite3_errmsg(native)));
        }
        // Measured inside the savepoint, so the check describes the same rows that were just
        // indexed.
        const Medida medida = medir();
        run(QStringLiteral("insert into %1 (filas, mayor, suma) values (?, ?, ?)")
                .arg(QLatin1String(Control)),
            { medida.filas, medida.mayor, medida.suma });
        run(QStringLiteral("release indice_busqueda"));
        // The index is already released, so the answer can no longer give up the build.
        if (progreso)
            (void)progreso(total, total);
    } catch (...) {
        try {
            // Rolling back to a savepoint leaves it open, hence the release after it.
            run(QStringLiteral("rollback to indice_busqueda"));
            run(QStringLiteral("release indice_busqueda"));
        } catch (const StoreError &) {
            // A failed commit may have ended the transaction already.
        }
        m_miradoEn.reset();
        try {
            // Rethrown only now, with the file restored, to tell the cases apart. Giving up leaves
            // m_sinFts false, so the next search may build; other kinds of exception go on to the
            // caller.
            throw;
        } catch (const Abandono &) {
            return false;
        } catch (const DatabaseError &) {
            // The index cannot be made here (no FTS5, a damaged or full file): this session
            // searches the slow way, which needs nothing of it.
            m_sinFts = true;
            return false;
        }
    }
    m_miradoEn = m_connection.generation();
    m_presente = true;
    m_enPaso = version();
    return true;
}

bool IndiceBusqueda::siguiendo() { return presente(); }

void IndiceBusqueda::perdido()
{
    // Looked up again, and checked in full, at the next search.
    m_miradoEn.reset();
    m_enPaso.reset();
}

// Reads the question as it stands in the table now, so quitar must run before the row is changed
// or deleted, and poner after it is stored.
std::optional<IndiceBusqueda::Fila> IndiceBusqueda::filaPlegada(const QVariant &key) const
{
    QSqlQuery row = sql::run(m_connection.database(),
        QStringLiteral("select Pregunta, RespuestaValida, Respuesta1, Respuesta2, Respuesta3, %1 "
                       "from pregunta where rowid = ?")
            .arg(termino()),
        { key });
    if (!sql::next(row))
        return std::nullopt;
    Fila fila;
    // Nulls stay null and texts are folded, matching what construir inserted; the FTS5 delete
    // command needs the same values to remove the right entries.
    for (int i = 0; i < 5; ++i)
        fila.textos << (row.value(i).isNull()
                ? QVariant(QMetaType::fromType<QString>())
                : QVariant(plegado::plegado(row.value(i).toString())));
    fila.termino = row.value(5).toLongLong();
    return fila;
}

void IndiceBusqueda::quitar(const QVariant &key)
{
    const std::optional<Fila> fila = filaPlegada(key);
    if (!fila)
        return;
    QSqlDatabase db = m_connection.database();
    sql::write(db,
        QStringLiteral("insert into %1 (%1, rowid, p, v, a, b, c) values (?, ?, ?, ?, ?, ?, ?)")
            .arg(QLatin1String(Tabla)),
        QVariantList { QStringLiteral("delete"), key } + fila->textos);
    // The row is still in pregunta, so it is left out of the maximum by hand: with keys 3, 8 and
    // 9, removing 9 leaves mayor at 8, and removing the last question leaves 0.
    sql::write(db,
        QStringLiteral("update %1 set filas = filas - 1, suma = suma - ?, mayor = coalesce((select "
                       "max(rowid) from pregunta where rowid <> ?), 0)")
            .arg(QLatin1String(Control)),
        { fila->termino, key });
}

void IndiceBusqueda::poner(const QVariant &key)
{
    const std::optional<Fila> fila = filaPlegada(key);
    if (!fila)
        return;
    QSqlDatabase db = m_connection.database();
    sql::write(db,
        QStringLiteral("insert into %1 (rowid, p, v, a, b, c) values (?, ?, ?, ?, ?, ?)")
            .arg(QLatin1String(Tabla)),
        QVariantList { key } + fila->textos);
    // After an edit of question 9, quitar has left mayor at 8 and this puts it back to 9; the
    // count returns to what it was and the sum takes the new term.
    sql::write(db,
        QStringLiteral("update %1 set filas = filas + 1, suma = suma + ?, mayor = max(mayor, ?)")
            .arg(QLatin1String(Control)),
        { fila->termino, key });
}

} // namespace store
