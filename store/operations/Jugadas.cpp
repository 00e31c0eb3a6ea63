// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
#include "Jugadas.h"

#include "store/connection/ConexionBD.h"
#include "store/connection/Plazo.h"
#include "store/connection/Schema.h"
#include "store/connection/Sql.h"
#include "store/connection/StoreError.h"

#include <QRandomGenerator>

namespace store {

namespace {

QString playerGone()
{
    return QStringLiteral(
        "El jugador ya no está en la base de datos; su puntuación no se ha guardado");
}

} // namespace

Jugadas::Jugadas(ConexionBD &connection)
    : m_connection(connection)
{
}

Jugadas::~Jugadas() = default;

void Jugadas::empezar()
{
    m_query.reset();
    m_pendiente = false;
    m_secuencia = 1;
    // Unique among all the games of every computer, for as long as the table is kept.
    m_partida = static_cast<qint64>(QRandomGenerator::system()->generate64());
    m_seGuardan = !m_connection.isReadOnly();
    const schema::LoQueGuarda guarda
        = m_seGuardan ? schema::queGuarda(m_connection.database()) : schema::LoQueGuarda {};
    m_conClave = guarda.guarda;
    m_registra = guarda.registra;
    m_conAgotado = guarda.agotadas;
}

void Jugadas::terminar()
{
    m_query.reset();
    m_pendiente = false;
}

void Jugadas::guardar(const Respuesta &respuesta)
{
    const bool sqlite = m_connection.isSqlite();
    if (!m_query || m_generacion != m_connection.generation()) {
        m_query.emplace(m_connection.database());
        m_query->setForwardOnly(true); // at most one row, read once
        m_generacion = m_connection.generation();
        // One statement adds to what is stored now, so two games scoring one player lose
        // nothing, and leaves the answer's key, and what the log keeps of it, in the same
        // commit. On a server a row of no points (a wrong answer, a pass, their undos) only
        // reads the player: it does not wait for another computer that is scoring the same
        // player.
        QString text;
        if (m_registra && sqlite)
            text = QStringLiteral("insert into jugada (Partida, Secuencia, Jugador, Puntos, "
                                  "Deshace, Pregunta, Opcion, Acierto{c}) values (?, ?, ?, ?, "
                                  "?, ?, ?, ?{v})");
        else if (m_conClave && sqlite)
            text = QStringLiteral("insert into jugada (Partida, Secuencia, Jugador, Puntos, "
                                  "Deshace) values (?, ?, ?, ?, ?)");
        else if (m_registra)
            text = QStringLiteral(
                "with u as (update jugador set Puntuacion = coalesce(Puntuacion, 0) + "
                "cast(? as integer) where Id = ? and cast(? as integer) <> 0 and "
                "coalesce(Puntuacion, 0) + cast(? as bigint) between -2147483648 and 2147483647 "
                "returning Id), a as (select Id from u union all select Id from jugador where "
                "Id = ? and cast(? as integer) = 0) "
                "insert into jugada (Partida, Secuencia, Jugador, Puntos, Deshace, Pregunta, "
                "Opcion, Acierto{c}) select cast(? as bigint), cast(? as integer), Id, "
                "cast(? as integer), cast(? as integer), cast(? as bigint), "
                "cast(? as varchar(1)), cast(? as boolean){v} from a returning Jugador");
        else if (m_conClave)
            text = QStringLiteral(
                "with u as (update jugador set Puntuacion = coalesce(Puntuacion, 0) + "
                "cast(? as integer) where Id = ? and coalesce(Puntuacion, 0) + cast(? as bigint) "
                "between -2147483648 and 2147483647 returning Id) "
                "insert into jugada (Partida, Secuencia, Jugador, Puntos, Deshace) "
                "select cast(? as bigint), cast(? as integer), Id, cast(? as integer), "
                "cast(? as integer) from u returning Jugador");
        else
            text = QStringLiteral(
                "update jugador set Puntuacion = coalesce(Puntuacion, 0) + cast(? as integer) "
                "where Id = ? and coalesce(Puntuacion, 0) + cast(? as bigint) "
                "between -2147483648 and 2147483647 returning Id");
        // Agotado where jugada has it.
        text.replace(QLatin1String("{c}"), m_conAgotado ? QStringLiteral(", Agotado") : QString());
        text.replace(QLatin1String("{v}"),
            !m_conAgotado ? QString()
                : sqlite  ? QStringLiteral(", ?")
                          : QStringLiteral(", cast(? as boolean)"));
        sql::prepare(*m_query, text);
    }
    QSqlQuery &query = *m_query;
    const qint64 jugadorId = respuesta.jugador;
    const int puntos = respuesta.puntos;
    QVariantList values;
    if (m_conClave && sqlite)
        values = { m_partida, m_secuencia, jugadorId, puntos, respuesta.deshace };
    else if (m_registra)
        values = { puntos, jugadorId, puntos, puntos, jugadorId, puntos, m_partida, m_secuencia,
            puntos, respuesta.deshace };
    else if (m_conClave)
        values = { puntos, jugadorId, puntos, m_partida, m_secuencia, puntos, respuesta.deshace };
    else
        values = { puntos, jugadorId, puntos };
    if (m_registra)
        values << respuesta.pregunta << respuesta.opcion << respuesta.acierto;
    if (m_conAgotado)
        values << respuesta.agotado;
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(i, values[i]);
    const QList<QVariantList> rows = sql::write(query);
    if (m_conClave && sqlite)
        return; // the trigger refuses a player who is gone and a score out of range
    if (!rows.isEmpty())
        return;
    QSqlQuery exists = sql::run(m_connection.database(),
        QStringLiteral("select 1 from jugador where Id = ?"), { jugadorId });
    if (sql::next(exists))
        throw DatabaseError(QStringLiteral("Integer overflow"));
    throw DatabaseError(playerGone());
}

void Jugadas::guardada()
{
    const int secuencia = m_secuencia++;
    if (m_alGuardar)
        m_alGuardar(secuencia, m_respuesta);
}

bool Jugadas::estaGuardada()
{
    QSqlQuery query;
    try {
        query = sql::run(m_connection.database(),
            m_registra
                ? QStringLiteral("select Jugador, Puntos, Deshace, Pregunta, Opcion, case when "
                                 "Acierto then 1 when not Acierto then 0 end, %1 from jugada "
                                 "where Partida = ? and Secuencia = ?")
                      .arg(m_conAgotado ? QStringLiteral("case when Agotado then 1 else 0 end")
                                        : QStringLiteral("0"))
                : QStringLiteral("select Jugador, Puntos, Deshace from jugada where Partida = ? "
                                 "and Secuencia = ?"),
            { m_partida, m_secuencia });
    } catch (const DatabaseError &error) {
        // What is known comes first, the engine's words after.
        throw m_connection.linkLostError(error,
            QStringLiteral("Aún no se sabe si la respuesta se ha guardado: no se ha podido "
                           "mirar en la base de datos. Sabelot lo mirará otra vez en tu próxima "
                           "jugada, antes de guardar nada más."));
    }
    if (!sql::next(query))
        return false;
    const qint64 jugador = query.value(0).toLongLong();
    const int puntos = query.value(1).toInt();
    const QVariant deshace = query.value(2);
    const auto mismo = [](const QVariant &stored, const QVariant &sent, auto value) {
        return stored.isNull() == sent.isNull()
            && (stored.isNull() || value(stored) == value(sent));
    };
    const auto entero = [](const QVariant &v) { return v.toLongLong(); };
    bool igual = jugador == m_respuesta.jugador && puntos == m_respuesta.puntos
        && mismo(deshace, m_respuesta.deshace, entero);
    if (m_registra)
        igual = igual && mismo(query.value(3), m_respuesta.pregunta, entero)
            && mismo(
                query.value(4), m_respuesta.opcion, [](const QVariant &v) { return v.toString(); })
            && mismo(
                query.value(5), m_respuesta.acierto, [](const QVariant &v) { return v.toBool(); })
            && (!m_conAgotado || (query.value(6).toInt() != 0) == m_respuesta.agotado);
    if (igual)
        return true;
    // Another answer under this game's key: nothing may be taken for this one.
    m_pendiente = false;
    m_incierta = false;
    ++m_secuencia;
    m_query.reset();
    throw DatabaseError(
        QStringLiteral("Fallo de Sabelot: el número %1 de esta partida ya lo tiene otra respuesta "
                       "guardada (jugador %2, %3 puntos), no esta (jugador %4, %5 puntos). Esta "
                       "respuesta no se ha guardado; mira las puntuaciones antes de seguir.")
            .arg(m_secuencia - 1)
            .arg(jugador)
            .arg(puntos)
            .arg(m_respuesta.jugador)
            .arg(m_respuesta.puntos));
}

void Jugadas::retirar()
{
    m_pendiente = false;
    m_incierta = true;
    ++m_secuencia;
    m_query.reset();
    throw m_connection.linkLostError(
        QStringLiteral("No se sabe si esta respuesta se ha guardado: el proceso del servidor que "
                       "la estaba guardando no ha terminado cuando Sabelot se lo ha pedido, y aún "
                       "podría guardarla. Sabelot no la guardará otra vez ni dará su número a "
                       "otra respuesta; mira las puntuaciones antes de seguir."));
}

bool Jugadas::resolver()
{
    const Plazo plazo; // the lost answer's settling shares the bound of the click
    m_incierta = false;
    try {
        m_connection.reopenIfBroken();
    } catch (const StoreError &error) {
        // Still away: what is known of the answer comes first.
        throw DatabaseError(QStringLiteral(
            "Aún no se sabe si tu última respuesta se ha guardado: Sabelot lo mirará "
            "cuando vuelva la conexión, antes de guardar nada más. %1")
                                .arg(error.message()));
    }
    // The statement that may still be waiting on the server is ended before its key is looked
    // for; one that cannot be ended may commit at any time.
    switch (m_connection.endServerProcess(m_proceso)) {
    case ConexionBD::Ending::Ended:
        break;
    case ConexionBD::Ending::NotEnded:
        retirar();
    case ConexionBD::Ending::Unreachable:
        // Still pending: looked for again on the next click.
        throw m_connection.linkLostError(
            QStringLiteral("Aún no se sabe si tu última respuesta se ha guardado: Sabelot lo "
                           "mirará en tu próxima jugada, antes de guardar nada más."));
    }
    const bool esta = estaGuardada();
    m_pendiente = false;
    if (esta)
        guardada();
    return esta;
}

void Jugadas::anotar(qint64 jugadorId, int puntos, std::optional<int> deshace)
{
    Respuesta respuesta;
    respuesta.jugador = jugadorId;
    respuesta.puntos = puntos;
    if (deshace)
        respuesta.deshace = *deshace;
    anotar(respuesta);
}

void Jugadas::anotar(const Respuesta &respuesta)
{
    if (!m_seGuardan)
        throw m_connection.readOnlyError();
    // Never inside another job's transaction: an import's Cancelar would undo this answer too.
    m_connection.comprobarLibre();
    // One bound from the first statement to the verdict, the lost reply's settling included.
    const Plazo plazo;
    // Nulls of their columns' kinds, so that every driver binds them.
    const auto o = [](const QVariant &value, QMetaType type) {
        return value.isNull() ? QVariant(type) : value;
    };
    m_incierta = false;
    m_respuesta = { .jugador = respuesta.jugador,
        .puntos = respuesta.puntos,
        .deshace = o(respuesta.deshace, QMetaType::fromType<int>()),
        .pregunta = m_registra ? o(respuesta.pregunta, QMetaType::fromType<qint64>()) : QVariant(),
        .opcion = m_registra ? o(respuesta.opcion, QMetaType::fromType<QString>()) : QVariant(),
        .acierto = m_registra ? o(respuesta.acierto, QMetaType::fromType<bool>()) : QVariant(),
        .agotado = m_conAgotado && respuesta.agotado };
    // After a failure the connection is checked first and made again when broken; while the
    // server is away this throws the reason, and nothing moves. The common path skips it: a
    // link that broke meanwhile fails the statement, which is handled below.
    if (!m_query || m_generacion != m_connection.generation())
        m_connection.reopenIfBroken();
    for (int attempt = 0;; ++attempt) {
        try {
            m_proceso = m_connection.serverProcess();
            guardar(m_respuesta);
            guardada();
            return;
        } catch (const DatabaseError &error) {
            m_query.reset();
            // The key already there is this very answer, stored by an earlier try, when the row
            // there is this answer's.
            if (m_conClave && error.fallo() == Fallo::Duplicada && estaGuardada()) {
                guardada();
                return;
            }
            const DatabaseError explained = m_connection.explain(error);
            // SQLite answers for itself, and so does a server that refused the statement: a
            // statement that failed there stored nothing.
            if (m_connection.isSqlite())
                throw explained;
            bool reopened = false;
            bool lost = true;
            try {
                reopened = m_connection.reopenIfBroken();
                lost = reopened;
            } catch (const StoreError &) {
                // still away: the statement's own error says what happened
            }
            if (!lost)
                throw explained;
            if (!m_conClave)
                throw m_connection.linkLostError(error,
                    QStringLiteral("No se sabe si la puntuación se ha guardado: la respuesta del "
                                   "servidor se ha perdido. Mira las puntuaciones antes de "
                                   "seguir."));
            m_pendiente = true;
            if (!reopened || attempt > 0)
                throw m_connection.linkLostError(error,
                    QStringLiteral("Cuando vuelva, Sabelot mirará si esta respuesta llegó a "
                                   "guardarse antes de guardarla otra vez."));
            // The link came back at once: the answer is stored at most once more. With the
            // bound spent on the way, the answer stays pending and the next action settles it.
            try {
                if (resolver())
                    return;
            } catch (const StoreError &) {
                // Settled after all: not known, its key retired, or a fault.
                if (m_incierta || !m_pendiente)
                    throw;
                throw m_connection.linkLostError(error,
                    QStringLiteral("Sabelot mirará si esta respuesta llegó a guardarse antes de "
                                   "guardarla otra vez."));
            }
        }
    }
}

} // namespace store
