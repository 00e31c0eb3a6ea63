// The logic of one game: the active players take turns on the questions of one group; a right
// answer scores 10 points, stored at once, and keeps the turn; a wrong one passes the question.
#pragma once

#include "store/Jugadas.h"
#include "store/Query.h"

#include <QString>

namespace store {
class ConexionBD;
}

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
    bool operator==(const VistaPartida &) const = default;
};

enum class Opcion { A, B, C };

class TPartida final {
public:
    explicit TPartida(store::ConexionBD &connection);
    ~TPartida();
    TPartida(const TPartida &) = delete;
    TPartida &operator=(const TPartida &) = delete;

    void Empezar(const QString &grupo);
    void Responder(Opcion opcion);
    void Terminar();

    [[nodiscard]] const VistaPartida &vista() const { return m_vista; }
    // What the player must know once, when the game starts: that its scores will not be
    // stored, or that a lost reply of the server cannot be told; empty when there is nothing.
    [[nodiscard]] const QString &aviso() const { return m_aviso; }
    // The stored answers of this game.
    [[nodiscard]] const store::Jugadas &jugadas() const { return m_jugadas; }
    // Whether a question is still on the table.
    [[nodiscard]] bool quedanPreguntas() const;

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

private:
    void cambio(bool acierto, bool guardar = true);
    void mostrar();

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
    QList<int> m_acertadas;
};
