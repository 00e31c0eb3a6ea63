// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// SQLite's index of the questions' folded texts, for finding three letters or more at once: a
// contentless FTS5 table with the trigram tokenizer over the five texts as Plegado.h folds them
// (the tokenizer of SQLite 3.40 cannot drop accents itself), keyed by Pregunta's rowid, and a
// check kept with it (the rows, the largest key, a sum over the keys and the texts' lengths).
// It is derived from the questions and made again from them: the program makes it, on a file of
// its own it may write, when it is missing, keeps it in step with its own writes through the
// questions table (not by triggers, since another program writing the file lacks the fold), and
// builds it again when the check shows that another program changed the questions. A file it
// may not write, or one whose tables are not the program's, is never changed: it is searched
// the slow way.
#pragma once

#include "store/dataset/Table.h"

#include <QByteArray>
#include <QVariant>

#include <functional>
#include <optional>

namespace store {

class ConexionBD;

class IndiceBusqueda final : public Table::Seguidor {
public:
    static constexpr const char *Tabla = "pregunta_busqueda";
    static constexpr const char *Control = "pregunta_busqueda_control";

    explicit IndiceBusqueda(ConexionBD &connection);

    // Called while the index is built, now and then: rows done of total. false gives up the
    // build, which leaves the file as it was.
    using Progreso = std::function<bool(qint64 hechas, qint64 total)>;
    // Whether searches may ask the index now: it is there and in step, or made or built again
    // here (with progreso told). false: search the slow way (not SQLite, a file not to be
    // changed, a build given up). Throws DatabaseError.
    [[nodiscard]] bool preparar(const Progreso &progreso);

    // What MATCH is given to find folded (already folded) anywhere in a text.
    [[nodiscard]] static QString frase(const QByteArray &folded);

    [[nodiscard]] bool siguiendo() override;
    void quitar(const QVariant &key) override;
    void poner(const QVariant &key) override;
    void perdido() override;

private:
    struct Medida {
        qint64 filas = 0;
        qint64 mayor = 0;
        qint64 suma = 0;
        friend bool operator==(const Medida &, const Medida &) = default;
    };
    // A question's five texts folded, as the index holds them, and its term in the check.
    struct Fila {
        QVariantList textos;
        qint64 termino = 0;
    };
    [[nodiscard]] std::optional<Fila> filaPlegada(const QVariant &key) const;
    [[nodiscard]] bool presente();
    [[nodiscard]] bool nuestra() const;
    [[nodiscard]] qint64 version() const;
    [[nodiscard]] Medida medir() const;
    // Whether the largest key is still the one the check holds.
    [[nodiscard]] bool mayorEnPaso() const;
    [[nodiscard]] std::optional<Medida> guardada() const;
    // Makes the index (when missing) and fills it from the questions, in one transaction;
    // false, with the file as it was, when progreso gave it up or the index cannot be made.
    bool construir(const Progreso &progreso);

    ConexionBD &m_connection;
    // The connection (its generation) on which presence was looked up, and what was found.
    std::optional<quint64> m_miradoEn;
    bool m_presente = false;
    // PRAGMA data_version when the index was last found in step: while it stays the same, no
    // other connection has written the file.
    std::optional<qint64> m_enPaso;
    // The index cannot be made in this session (no FTS5, a damaged or full file).
    bool m_sinFts = false;
};

} // namespace store
