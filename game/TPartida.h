// The logic of one game: the active players take turns on the questions of one group; a right
// answer scores 10 points, stored at once, and keeps the turn; a wrong one passes the question.
#pragma once

#include "store/Query.h"

#include <QHash>
#include <QSqlQuery>
#include <QString>

#include <optional>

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

private:
    void cambio(bool acierto, bool guardar = true);
    void mostrar();
    void guardarPuntuacion(qint64 jugadorId);
    void sumar(qint64 jugadorId);
    [[nodiscard]] qint64 versionFila(qint64 jugadorId);
    [[nodiscard]] bool resolverPendiente();

    store::ConexionBD &m_connection;
    // The score statement, prepared once per connection.
    std::optional<QSqlQuery> m_sumar;
    quint64 m_sumarGeneracion = 0;
    // PostgreSQL: the version (xmin; -1 when the row is gone) of each player's row as this
    // game last stored or read it.
    // A store whose reply was lost is judged by it: a row still at that version was not
    // written, so the score is stored again; a newer version means it was.
    QHash<qint64, qint64> m_versiones;
    struct Pendiente {
        qint64 jugadorId = 0;
        qint64 version = -1;
    };
    // A store that failed on PostgreSQL, whose outcome is settled before the next answer.
    std::optional<Pendiente> m_pendiente;
    VistaPartida m_vista;
    // The question on the table: its row in QGrupo, or one past the last once all are answered.
    int m_pregunta = 0;
    // The player whose turn it is: a row of QJugadores.
    int m_jugador = 0;
    // Scores as this game knows them, and right answers in this game, per player row.
    QList<qint64> m_puntuaciones;
    QList<int> m_acertadas;
};
