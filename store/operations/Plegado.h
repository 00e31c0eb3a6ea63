// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// The program's one fold of a text for finding: lower case, and Latin letters without their
// accents («Dvořák» and «dvorak» are the same), letter by letter from a table of the program's
// own (Latin, Greek, Cyrillic; beyond it letters go to lower case). SQLite folds through it in
// a function of ours; PostgreSQL through lower() and then translate() over the same table,
// given as two literals, so that both engines find the same questions and an index over that
// expression serves every search. (A server whose locale is C takes only A to Z to lower case:
// there letters beyond the table, Armenian or full-width ones, keep their case.)
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <string>

namespace store::plegado {

// The folded form of one character.
[[nodiscard]] char32_t letra(char32_t c);

// text (UTF-8, length bytes) folded into out, which is overwritten. Bytes that are not UTF-8 are
// copied as they are.
void plegar(const char *text, size_t length, std::string &out);
[[nodiscard]] QByteArray plegado(const QByteArray &utf8);
[[nodiscard]] QString plegado(const QString &text);

// translate()'s two lists: every character beyond A to Z that the table changes, with what it
// becomes, after the characters it leaves alone that texts hold most (PostgreSQL looks each
// character up in the first list from its start).
[[nodiscard]] const QString &desde();
[[nodiscard]] const QString &hacia();

// PostgreSQL: column's text folded (lower(), then translate()), null as an empty text. The
// same expression, letter for letter, is the one the set-up script indexes.
[[nodiscard]] QString expresionPostgres(const QString &column);
// PostgreSQL: the pg_trgm indexes over the five texts' folded expressions, the statements
// that resources/schema/postgresql-busqueda.sql holds for the set-up script, letter for letter,
// one a line.
[[nodiscard]] QString indicePostgres();

} // namespace store::plegado
