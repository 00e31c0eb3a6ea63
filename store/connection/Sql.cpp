// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
#include "Sql.h"

#include "Espera.h"
#include "Plazo.h"
#include "StoreError.h"
#include "Vigia.h"

#include <QSqlDriver>
#include <QSqlRecord>

namespace store::sql {

namespace {

// Runs SQL through QSqlQuery and reports failures as a DatabaseError that carries tidied engine
// text and a Fallo. run and the text form of write prepare, bind by position and execute; prepare
// and exec set the time limits first, keep a Vigia alive just for the driver's call, and forget
// the limits when it fails. Errors are classified by native code first and by message text second.
// transaction and commit answer with a bool, which enTransaccion turns into exceptions.
bool isSqlite(const QSqlDriver *driver)
{
    return driver && driver->dbmsType() == QSqlDriver::SQLite;
}

DatabaseError failure(const QSqlQuery &query)
{
    // The query's own driver decides how the error code is read, so callers need to pass nothing
    // but the query.
    const QSqlError error = query.lastError();
    return DatabaseError(errorText(error), falloDe(error, isSqlite(query.driver())));
}

} // namespace

QString errorText(const QSqlError &error)
{
    // The engine's message is preferred; the driver's text stands in when the engine gave none.
    QString text = error.databaseText().trimmed();
    if (text.isEmpty())
        text = error.driverText().trimmed();
    // psqlODBC closes every message with its own boilerplate.
    for (const QLatin1String tail : { QLatin1String(";\nError while executing the query"),
             QLatin1String("\nError while executing the query") }) {
        // The tail with the semicolon is tried first: the shorter one would also match "x;\nError
        // while executing the query" and leave a stray "x;".
        if (text.endsWith(tail))
            text.chop(tail.size());
    }
    // The PostgreSQL driver adds the SQLSTATE in brackets, empty when there is none.
    if (text.endsWith(QLatin1String("()")))
        text.chop(2);
    text = text.trimmed();
    // A message that was nothing but "()" is empty by now, so the user still gets some text.
    if (text.isEmpty())
        text = QStringLiteral("Error de la base de datos");
    return text;
}

Fallo falloDe(const QSqlError &error, bool sqlite)
{
    const QString code = error.nativeErrorCode();
    // The two engines' codes do not mix: SQLite's are small numbers, PostgreSQL's are
    // five-character strings. A SQLite code that is no number becomes 0, reaches the default and
    // is left to the text search.
    if (sqlite) {
        // SQLite's primary result codes, which Qt reports as the native code.
        switch (code.toInt()) {
        case 13: // SQLITE_FULL
            return Fallo::DiscoLleno;
        case 8: // SQLITE_READONLY
            return Fallo::SoloLectura;
        case 5: // SQLITE_BUSY
        case 6: // SQLITE_LOCKED
            return Fallo::Ocupada;
        case 10: // SQLITE_IOERR
            return Fallo::ErrorDeDisco;
        case 11: // SQLITE_CORRUPT
            return Fallo::Danada;
        case 26: // SQLITE_NOTADB
            return Fallo::NoEsBaseDeDatos;
        default:
            break;
        }
    } else {
        // PostgreSQL's SQLSTATE, where the driver passes it on.
        if (code == QLatin1String("55P03"))
            return Fallo::Bloqueo;
        // statement_timeout: the bound ran out on the server, most often behind a row another
        // connection holds, which the error's context names.
        if (code == QLatin1String("57014"))
            return error.databaseText().contains(QLatin1String("tuple")) ? Fallo::Bloqueo
                                                                         : Fallo::SinRespuesta;
        if (code == QLatin1String("23505"))
            return Fallo::Duplicada;
        if (code == QLatin1String("40P01"))
            return Fallo::Interbloqueo;
        if (code == QLatin1String("53100"))
            return Fallo::DiscoLleno;
        if (code == QLatin1String("25006"))
            return Fallo::SoloLectura;
    }
    // Reached when no code matched. Both texts are searched, since the telling words may stand in
    // either of them.
    return falloDeTexto(error.databaseText() + QLatin1Char(' ') + error.driverText(), sqlite);
}

Fallo falloDeTexto(const QString &engineText, bool sqlite)
{
    // Lowered once here, so the phrases below must be written in lower case to match.
    const QString text = engineText.toLower();
    const auto says = [&text](const char *words) { return text.contains(QLatin1String(words)); };
    if (sqlite) {
        if (says("database or disk is full"))
            return Fallo::DiscoLleno;
        if (says("readonly database"))
            return Fallo::SoloLectura;
        if (says("database is locked") || says("database table is locked"))
            return Fallo::Ocupada;
        if (says("disk i/o error"))
            return Fallo::ErrorDeDisco;
        if (says("malformed"))
            return Fallo::Danada;
        if (says("not a database"))
            return Fallo::NoEsBaseDeDatos;
        if (says("unique constraint failed"))
            return Fallo::Duplicada;
        // Returns here so that a SQLite message is not tested against the PostgreSQL phrases
        // below.
        return Fallo::Otro;
    }
    if (says("lock timeout"))
        return Fallo::Bloqueo;
    // The same split as for code 57014: a context that names a tuple means waiting for a row,
    // otherwise the server was just too slow.
    if (says("statement timeout"))
        return says("tuple") ? Fallo::Bloqueo : Fallo::SinRespuesta;
    if (says("duplicate key value"))
        return Fallo::Duplicada;
    if (says("deadlock detected"))
        return Fallo::Interbloqueo;
    if (says("no space left on device"))
        return Fallo::DiscoLleno;
    if (says("read-only transaction"))
        return Fallo::SoloLectura;
    if (says("timeout expired") || says("timed out"))
        return Fallo::SinRespuesta;
    return Fallo::Otro;
}

DatabaseError errorOf(const QSqlError &error, const QSqlDatabase &db)
{
    return DatabaseError(errorText(error), falloDe(error, isSqlite(db.driver())));
}

void prepare(QSqlQuery &query, const QString &text)
{
    // The PostgreSQL driver prepares on the server, a round trip like any other.
    const QSqlDriver *driver = query.driver();
    Plazo::limitar(driver);
    bool prepared = false;
    {
        // The inner block ends the watch as soon as the driver returns, before the error is
        // handled.
        const Vigia vigia(driver);
        prepared = query.prepare(text);
    }
    if (!prepared) {
        Plazo::olvidar(driver);
        throw failure(query);
    }
}

void exec(QSqlQuery &query)
{
    const QSqlDriver *driver = query.driver();
    Plazo::limitar(driver);
    bool done = false;
    {
        const Vigia vigia(driver);
        done = query.exec();
    }
    if (!done) {
        // A failure may end the transaction that held the session's limits.
        Plazo::olvidar(driver);
        throw failure(query);
    }
}

bool transaction(QSqlDatabase db)
{
    // A QSqlDatabase copied by value still names the same connection, so the transaction holds for
    // all who use it.
    const Vigia vigia(db.driver());
    return db.transaction();
}

bool commit(QSqlDatabase db)
{
    const Vigia vigia(db.driver());
    const bool committed = db.commit();
    // A failed commit is not rolled back here; that is left to the caller, as enTransaccion does.
    if (!committed)
        Plazo::olvidar(db.driver());
    return committed;
}

void rollback(QSqlDatabase db)
{
    {
        const Vigia vigia(db.driver());
        // The result is ignored, so a failed rollback does not replace the error already being
        // handled in enTransaccion.
        db.rollback();
    }
    // The limits set inside the transaction are undone with it.
    Plazo::olvidar(db.driver());
}

void enTransaccion(QSqlDatabase db, const std::function<void()> &body)
{
    if (!transaction(db))
        throw errorOf(db.lastError(), db);
    try {
        // Whatever body throws is caught, Abort included, which is not a StoreError; it goes on
        // unchanged after the rollback.
        body();
    } catch (...) {
        rollback(db);
        throw;
    }
    if (!commit(db)) {
        // Copied before the rollback, which is another call on the connection and may replace its
        // last error.
        const DatabaseError error = errorOf(db.lastError(), db);
        rollback(db);
        throw error;
    }
}

bool next(QSqlQuery &query)
{
    if (query.next())
        return true;
    if (query.lastError().type() != QSqlError::NoError) {
        // Built before finish, which clears the query's error.
        const DatabaseError error = failure(query);
        query.finish();
        throw error;
    }
    return false;
}

QSqlQuery run(
    const QSqlDatabase &db, const QString &text, const QVariantList &values, bool forwardOnly)
{
    QSqlQuery query(db);
    // Must come before prepare, as Qt expects the mode to be set by then.
    query.setForwardOnly(forwardOnly);
    prepare(query, text);
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(i, values[i]);
    exec(query);
    // The query is returned before its first row; errors met while reading appear when the caller
    // steps it with next.
    return query;
}

QList<QVariantList> write(QSqlQuery &query)
{
    const Espera espera;
    exec(query);
    QList<QVariantList> rows;
    // A statement without a returning clause is no select and gives an empty list.
    if (query.isSelect()) {
        // exec's own watch has ended by now and next sets none, so the steps are watched from
        // here.
        const Vigia vigia(query.driver());
        const int columns = query.record().count();
        // The step that finds no more rows is the one that commits, or fails to.
        while (next(query)) {
            QVariantList row;
            row.reserve(columns);
            for (int c = 0; c < columns; ++c)
                row << query.value(c);
            rows << row;
        }
    }
    // Releases the result but keeps the statement prepared, so the caller can bind new values and
    // write again.
    query.finish();
    return rows;
}

QList<QVariantList> write(const QSqlDatabase &db, const QString &text, const QVariantList &values)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    prepare(query, text);
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(i, values[i]);
    return write(query);
}

} // namespace store::sql
