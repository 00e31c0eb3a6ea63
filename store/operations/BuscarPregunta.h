// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// Finding a question by a piece of its text, valid answer or options, folded as Plegado.h folds
// (without regard to case or accents), in the order of the questions' keys (SQLite's rowid,
// PostgreSQL's Clave). The database does the reading, with the text bound. Three letters or
// more are looked up in an index where there is one (SQLite's IndiceBusqueda, PostgreSQL's
// pg_trgm index over the same folded text); fewer letters, or no index, take one pass over the
// table that finds the question and counts the matches at once.
#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <optional>

namespace store {

struct Cuenta {
    int numero = 0; // which match it is, from 1; 0 when none matches
    int total = 0; // how many questions match
};

class BuscarPregunta final {
public:
    // conIndice: SQLite's index is there and in step (IndiceBusqueda::preparar said so).
    BuscarPregunta(const QSqlDatabase &db, const QString &texto, bool conIndice);

    // Whether the folded text is long enough for an index (three characters or more).
    [[nodiscard]] static bool usaIndice(const QString &texto);
    // PostgreSQL: the condition on the five texts, each bound to the text sought (like: to a
    // LIKE pattern, which the pg_trgm index serves).
    [[nodiscard]] static QString condicionPostgres(bool like);

    // The key of the first question that matches at or after the key desde (after it when
    // siguiente; from the first question when desde is null), going on from the first question
    // when none comes after; null when none matches. Throws DatabaseError.
    [[nodiscard]] QVariant primera(const QVariant &desde, bool siguiente);
    // The place of clave (a key primera returned) among the matches, and how many there are.
    [[nodiscard]] Cuenta cuenta(const QVariant &clave);

private:
    void unaPasada(qint64 start);
    [[nodiscard]] QVariantList valores() const;

    QSqlDatabase m_db;
    bool m_sqlite = false;
    bool m_indice = false;
    QByteArray m_plegado;
    // One pass's answer: the count and the place of what it found.
    std::optional<Cuenta> m_cuenta;
    QVariant m_primera;
};

} // namespace store
