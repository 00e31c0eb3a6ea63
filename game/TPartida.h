// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// The logic of one game: the active players take turns on the questions of one group; a right
// answer scores 10 points, stored at once, and keeps the turn; a wrong one passes the question.
// Where the database keeps the answer log, every judged answer, pass and undo is stored too.
#pragma once

#include "store/dataset/Query.h"
#include "store/operations/Jugadas.h"
#include "store/operations/Resultados.h"

#include <QList>
#include <QString>

#include <array>
#include <exception>
#include <optional>

namespace store {
class ConexionBD;
}

// What the verdict line says of the last answer: nothing yet, right, wrong, or the right answer
// of a question the host passed.
enum class TipoVeredicto { Ninguno, Correcta, Incorrecta, Pasada };

// What the game window shows; each item is named after the control that shows it.
struct VistaPartida {
    QString LMensaje;
    QString LJugador;
    QString LPuntuacion;
    QString LAcertadas;
    QString TxtPregunta;
    QString MA;
    QString MB;
    QString MC;
    bool OA = false;
    bool OB = false;
    bool OC = false;
    // "Respuesta correcta." or "Respuesta incorrecta." for the last answer; empty before any.
    QString Veredicto;
    TipoVeredicto tipoVeredicto = TipoVeredicto::Ninguno;
    bool operator==(const VistaPartida &) const = default;
};

enum class Opcion { A, B, C };

// One line of the standings: the players ordered by the points they won in this game, then by
// their total; players equal in both share a place.
struct PuestoClasificacion {
    int puesto = 0;
    QString jugador;
    qint64 puntos = 0; // won in this game
    qint64 total = 0; // the score as this game knows it, what "Puntuación" shows
    bool operator==(const PuestoClasificacion &) const = default;
};

class TPartida final {
public:
    explicit TPartida(store::ConexionBD &connection);
    ~TPartida();
    TPartida(const TPartida &) = delete;
    TPartida &operator=(const TPartida &) = delete;

    // Before Empezar: whether the game draws its own order of the group's questions and of
    // each question's options, kept for the whole game. The draw comes from semilla, or from a
    // new seed for every game when none is given.
    void barajar(bool activo, std::optional<quint64> semilla = {});
    [[nodiscard]] bool barajada() const { return m_barajar; }
    // The seed of the running game's draw (0 when it does not shuffle).
    [[nodiscard]] quint64 semilla() const { return m_semilla; }

    // Before Empezar: the game asks only the group's questions with these keys (their order
    // as the group's, or as its draw).
    void soloPreguntas(const QList<qint64> &claves);
    // Before Empezar: the game asks only the group's questions that its players answered
    // wrongly or passed in periodo.
    void soloFalladas(const store::Periodo &periodo);
    // The game was to ask a chosen set of the group's questions, and none of the group is in it.
    [[nodiscard]] bool sinElegidas() const;

    void Empezar(const QString &grupo);
    void Responder(Opcion opcion);
    void Terminar();
    // The time for the answer has run out: a wrong answer with no option marked, the turn
    // passing as after any wrong answer.
    void agotarTiempo();

    // The host gives up the question on the table: the verdict line says its right answer, no
    // score is stored (the answer log keeps the pass), and the next question goes to the next
    // player. Nothing happens once the group is done. When the log cannot keep it, the game
    // goes on all the same and the error is thrown afterwards; so too for a wrong answer.
    void Pasar();
    [[nodiscard]] bool puedePasar() const;
    // Takes back this game's latest answer or pass: turn, question, counts and display return
    // to what they were before it. A stored score is taken back by a row of its own (-10,
    // naming the answer it undoes), and so is a wrong answer or a pass the log keeps (0); when
    // that fails, nothing changes and the error is thrown.
    void Deshacer();
    // Whether there is an answer to take back: none before the first; a stored score only
    // where each answer leaves its key.
    [[nodiscard]] bool puedeDeshacer() const;
    [[nodiscard]] QList<PuestoClasificacion> clasificacion() const;
    // Every question of a group that has some has been answered or passed.
    [[nodiscard]] bool terminada() const;

    [[nodiscard]] const VistaPartida &vista() const { return m_vista; }
    // What the player must know once, when the game starts: that its scores will not be
    // stored, or that a lost reply of the server cannot be told; empty when there is nothing.
    [[nodiscard]] const QString &aviso() const { return m_aviso; }
    // The stored answers of this game.
    [[nodiscard]] const store::Jugadas &jugadas() const { return m_jugadas; }
    [[nodiscard]] store::Jugadas &jugadas() { return m_jugadas; }
    // Whether a question is still on the table.
    [[nodiscard]] bool quedanPreguntas() const;
    // The lasting key (Clave) of the question on the table; none once the group is done, or
    // where the questions have no such key.
    [[nodiscard]] std::optional<qint64> clavePregunta() const;
    // The right answer of the question on the table; empty when none is.
    [[nodiscard]] QString respuestaValida() const;

    store::Query QJugadores;
    store::Query QGrupo;

    static const QString &textoResponde();
    static const QString &textoSinPreguntas();
    static const QString &textoGrupoVacio();
    static const QString &textoSinJugadores();
    static const QString &textoCorrecta();
    static const QString &textoIncorrecta();
    static const QString &textoSoloLectura();
    static const QString &textoSinClave();
    static const QString &textoRespuestaEra();
    static const QString &textoTiempoAgotado();
    static const QString &textoSinFalladas();

private:
    // Something this game did that can be taken back.
    struct Jugada {
        VistaPartida antes;
        int pregunta = 0;
        int jugador = 0;
        bool acierto = false;
        // The number the score was stored under; none when nothing was stored.
        std::optional<int> secuencia;
        qint64 jugadorId = 0;
        // Its undo was sent and its fate is not known: it is not undone again.
        bool deshacerIncierto = false;
        // Its own row (a wrong answer or a pass in the log) may or may not be stored: it is not
        // undone.
        bool incierta = false;
    };

    // Plays the answer judged so. A right answer is stored first and nothing moves when that
    // fails; a wrong one moves the game whatever its row's fate, which is returned. agotado: the
    // time for it ran out.
    [[nodiscard]] std::exception_ptr cambio(bool acierto, bool guardar, const VistaPartida &antes,
        std::optional<Opcion> opcion = {}, bool agotado = false);
    // The log's row of a wrong answer or a pass, stored under jugada's next number; what went
    // wrong is returned, for the game to go on before it is said.
    [[nodiscard]] std::exception_ptr registrar(
        Jugada &jugada, const store::Jugadas::Respuesta &respuesta);
    // The current player's answer to the question on the table, as the log keeps it.
    [[nodiscard]] store::Jugadas::Respuesta respuesta(
        int puntos, std::optional<Opcion> opcion, bool acierto) const;
    void mostrar();
    void ponerPregunta();
    [[nodiscard]] bool resolverPendiente();
    void deshacerUltima();
    // After a store whose fate is not known: an undo that may be stored marks its answer.
    void marcarIncierta();

    store::ConexionBD &m_connection;
    store::Jugadas m_jugadas;
    QString m_aviso;
    VistaPartida m_vista;
    // The question on the table: its row in QGrupo, or one past the last once all are answered.
    int m_pregunta = 0;
    // The player whose turn it is: a row of QJugadores.
    int m_jugador = 0;
    // Scores as this game knows them, and right answers in this game, per player row.
    QList<qint64> m_puntuaciones;
    QList<qint64> m_iniciales;
    QList<int> m_acertadas;
    // The question rows in the order they are asked, and for each the column (0 to 2) that
    // options A, B and C show.
    QList<int> m_orden;
    QList<std::array<int, 3>> m_opciones;
    bool m_barajar = false;
    std::optional<quint64> m_semillaFija;
    quint64 m_semilla = 0;
    QList<Jugada> m_historia;
    // The chosen set of questions: none, these keys, or those missed in a period.
    enum class Eleccion { Todas, Claves, Falladas };
    Eleccion m_eleccion = Eleccion::Todas;
    QList<qint64> m_claves;
    store::Periodo m_periodoFalladas;
    // The answer whose reply was lost was an undo, not a right answer.
    bool m_deshacerPendiente = false;
    // It was a wrong answer or a pass, already played: the last of the history.
    bool m_registroPendiente = false;
};
