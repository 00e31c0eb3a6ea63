// Thin wrappers over QSqlQuery that turn every failure into a DatabaseError with the engine's
// own text. Values always travel as bound parameters.
#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

namespace store::sql {

// The engine's message, without the driver's boilerplate when the engine gave one.
[[nodiscard]] QString errorText(const QSqlError &error);

// Prepares text on db, binds values in order and runs it; throws DatabaseError on failure.
QSqlQuery run(const QSqlDatabase &db, const QString &text, const QVariantList &values = {},
    bool forwardOnly = true);
void prepare(QSqlQuery &query, const QString &text);
void exec(QSqlQuery &query);

} // namespace store::sql
