// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// Finding a question by a piece of its text, valid answer or options, without regard to case or
// accents, in the order the questions table keeps its rows (SQLite's rowid, PostgreSQL's Clave).
// The database does the reading: one pass over the table per search, with the text bound.
#pragma once

#include <QSqlDatabase>
#include <QString>

namespace store {

struct Hallazgo {
    int fila = -1; // the row of the questions table (0-based) to move to; -1 when none matches
    int numero = 0; // which match it is, from 1
    int total = 0; // how many questions match
};

// The first question that matches texto at or after the row desde (after it when siguiente),
// going on from the first row when there is none after. Throws DatabaseError.
[[nodiscard]] Hallazgo buscarPregunta(
    const QSqlDatabase &db, const QString &texto, int desde, bool siguiente);

// texto in lower case, without accents: how both sides of a search are compared.
[[nodiscard]] QByteArray plegado(const QByteArray &utf8);

} // namespace store
