// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// Thin wrappers over QSqlQuery that turn every failure into a DatabaseError with the engine's
// own text. Values always travel as bound parameters.
#pragma once

#include "StoreError.h"

#include <QList>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

#include <functional>

namespace store::sql {

// The engine's message, without the driver's boilerplate when the engine gave one.
[[nodiscard]] QString errorText(const QSqlError &error);
// The kind of failure, from the engine's code or, where the driver gives none, its text.
[[nodiscard]] Fallo falloDe(const QSqlError &error, bool sqlite);
// The same from the engine's text alone.
[[nodiscard]] Fallo falloDeTexto(const QString &engineText, bool sqlite);
// The DatabaseError of a failed call on db.
[[nodiscard]] DatabaseError errorOf(const QSqlError &error, const QSqlDatabase &db);

// Prepares text on db, binds values in order and runs it; throws DatabaseError on failure.
QSqlQuery run(const QSqlDatabase &db, const QString &text, const QVariantList &values = {},
    bool forwardOnly = true);
// Each call that goes to a server is given what is left of its action's bound (see Plazo) and
// watched (see Vigia).
void prepare(QSqlQuery &query, const QString &text);
void exec(QSqlQuery &query);
// Steps query to its next row: true while there is one. Qt ends a read the same way at the last
// row and at an engine error (a damaged page, a link gone), so the step that finds no row checks
// the query's error and throws it. Every read of rows steps through here.
[[nodiscard]] bool next(QSqlQuery &query);
// QSqlDatabase's own, watched; a rollback also undoes the limits set inside the transaction.
bool transaction(QSqlDatabase db);
bool commit(QSqlDatabase db);
void rollback(QSqlDatabase db);
// Runs body in one transaction of its own: committed when body returns, rolled back when it
// throws or the commit fails (a full disk), whose error is thrown.
void enTransaccion(QSqlDatabase db, const std::function<void()> &body);

// Every statement that writes goes through here. It is stepped to its very end, since SQLite
// commits on the step after the last row of a returning clause and reports a failed commit
// (a full disk) only there; every error is thrown. Returns the rows of the returning clause.
// The query must be prepared and bound.
QList<QVariantList> write(QSqlQuery &query);
QList<QVariantList> write(
    const QSqlDatabase &db, const QString &text, const QVariantList &values = {});

} // namespace store::sql
