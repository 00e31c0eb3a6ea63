/*
 * Prepares, binds and executes queries for the store, throwing a DatabaseError with the text from
 * errorText when the prepare or the execution fails.
 */
#include "Sql.h"

#include "StoreError.h"

namespace store::sql {

QString errorText(const QSqlError &error)
{
    QString text = error.databaseText().trimmed();
    if (text.isEmpty())
        text = error.driverText().trimmed();
    // psqlODBC closes every message with its own boilerplate.
    for (const QLatin1String tail : { QLatin1String(";\nError while executing the query"),
             QLatin1String("\nError while executing the query") }) {
        // The longer tail has to be tried first: with the shorter one first, "x;\nError while
        // executing the query" would lose only its second line and keep the semicolon.
        if (text.endsWith(tail))
            text.chop(tail.size());
    }
    text = text.trimmed();
    if (text.isEmpty())
        text = QStringLiteral("Error de la base de datos");
    return text;
}

void prepare(QSqlQuery &query, const QString &text)
{
    if (!query.prepare(text))
        throw DatabaseError(errorText(query.lastError()));
}

void exec(QSqlQuery &query)
{
    if (!query.exec())
        throw DatabaseError(errorText(query.lastError()));
}

QSqlQuery run(
    const QSqlDatabase &db, const QString &text, const QVariantList &values, bool forwardOnly)
{
    // Forward-only mode must be set before execution, and the values bound after the prepare.
    QSqlQuery query(db);
    query.setForwardOnly(forwardOnly);
    prepare(query, text);
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(i, values[i]);
    exec(query);
    return query;
}

} // namespace store::sql
