// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// The scores of one game, stored answer by answer. Each stored answer adds its points to the
// player's score as stored at that moment and leaves a row in jugada under the game's own key
// (the game's identity and the answer's number), both in one statement: after a reply lost on
// the way back from a server, the game asks whether its key is there instead of guessing. Where
// jugada is also the answer log, wrong answers and passes are stored the same way, with 0
// points, and every row says which question was asked, the option chosen and whether it was
// right.
#pragma once

#include "store/connection/ConexionBD.h"

#include <QSqlQuery>
#include <QVariant>

#include <functional>
#include <optional>

namespace store {

class Jugadas final {
public:
    // An answer as it is stored in jugada. The last three are kept only where jugada is the
    // answer log; an undo has none of them.
    struct Respuesta {
        qint64 jugador = 0;
        int puntos = 0;
        // The number of the answer this row undoes; null for any other row.
        QVariant deshace;
        // The asked question's Clave.
        QVariant pregunta;
        // "A", "B" or "C"; null for a pass.
        QVariant opcion;
        // Right or wrong (a pass is wrong).
        QVariant acierto;
        // The time for the answer ran out (no option, wrong); kept where jugada has Agotado.
        bool agotado = false;
        bool operator==(const Respuesta &) const = default;
    };

    explicit Jugadas(ConexionBD &connection);
    ~Jugadas();
    Jugadas(const Jugadas &) = delete;
    Jugadas &operator=(const Jugadas &) = delete;

    // A new game: a new identity, answers numbered from 1, and a look at what the database
    // keeps.
    void empezar();
    void terminar();

    // Whether scores are stored at all: not on a read-only database.
    [[nodiscard]] bool seGuardan() const { return m_seGuardan; }
    // Whether each answer leaves its key (the database has the table jugada). Without it a
    // server's lost reply cannot be told from a store that never happened.
    [[nodiscard]] bool conClave() const { return m_conClave; }
    // Whether jugada is also the answer log: wrong answers and passes are stored as well, and
    // each row keeps its question, option and verdict.
    [[nodiscard]] bool registra() const { return m_registra; }
    [[nodiscard]] qint64 partida() const { return m_partida; }
    // The number the next answer is stored under.
    [[nodiscard]] int secuencia() const { return m_secuencia; }

    // Stores puntos for the player jugadorId under the game's next key: 10 for a right answer,
    // -10 for one that deshace (its number) undoes. Throws DatabaseError, and nothing is stored:
    // "Integer overflow" when the stored score would leave 32 bits, or the engine's error,
    // explained. After a lost reply the key is looked for, and the answer stored once more,
    // under the same key, only when it is not there; without the table jugada it is never
    // stored again on its own, and the message says the score may or may not be stored.
    void anotar(qint64 jugadorId, int puntos, std::optional<int> deshace = {});
    // The same for an answer with what the log keeps of it (ignored where there is no log).
    void anotar(const Respuesta &respuesta);
    // Called with the number and the row of every answer once it is known to be stored.
    void alGuardar(std::function<void(int, const Respuesta &)> aviso)
    {
        m_alGuardar = std::move(aviso);
    }
    // The answer last given to anotar, pending or not.
    [[nodiscard]] const Respuesta &respuesta() const { return m_respuesta; }

    // An answer whose reply was lost while the server stayed away: its outcome is not known.
    [[nodiscard]] bool pendiente() const { return m_pendiente; }
    // Asks the database whether the pending answer was stored: true when it was, and the next
    // answer gets the next number. First the server process that ran its statement is ended,
    // so that the statement cannot commit after the answer is looked for. Throws while the
    // database cannot be reached; and when that process cannot be ended (a stopped server), the
    // answer's fate is not known: its number is never used again, it is no longer pending, and
    // the error says so.
    [[nodiscard]] bool resolver();
    // The last answer stored or settled ended neither stored nor refused: it may be stored, or
    // may still be, and its number is retired.
    [[nodiscard]] bool incierta() const { return m_incierta; }

private:
    void guardar(const Respuesta &respuesta);
    // The answer being stored is stored, under the number it was given.
    void guardada();
    // Whether the answer being stored is there under its key. A different answer under the
    // key is a fault: the key is retired and the fault thrown.
    [[nodiscard]] bool estaGuardada();
    // The key of an answer whose fate cannot be settled is never used again.
    [[noreturn]] void retirar();

    ConexionBD &m_connection;
    bool m_seGuardan = true;
    bool m_conClave = false;
    bool m_registra = false;
    bool m_conAgotado = false;
    qint64 m_partida = 0;
    int m_secuencia = 1;
    bool m_pendiente = false;
    bool m_incierta = false;
    Respuesta m_respuesta;
    // The server process that ran the last statement of the answer being stored.
    ServerProcess m_proceso;
    // The statement, prepared once per connection.
    std::optional<QSqlQuery> m_query;
    quint64 m_generacion = 0;
    std::function<void(int, const Respuesta &)> m_alGuardar;
};

} // namespace store
