#include "TPartida.h"

#include "store/ConexionBD.h"
#include "store/Sql.h"
#include "store/StoreError.h"

#include <limits>

namespace {

QList<store::FieldDef> jugadorFields()
{
    using store::FieldKind;
    return {
        { .name = QStringLiteral("Id"), .kind = FieldKind::Integer },
        { .name = QStringLiteral("Jugador"), .kind = FieldKind::Text, .size = 100 },
        { .name = QStringLiteral("Activo"), .kind = FieldKind::Boolean },
        { .name = QStringLiteral("Puntuacion"), .kind = FieldKind::Integer },
    };
}

QList<store::FieldDef> preguntaFields()
{
    using store::FieldKind;
    return {
        { .name = QStringLiteral("Pregunta"), .kind = FieldKind::Memo },
        { .name = QStringLiteral("RespuestaValida"), .kind = FieldKind::Memo },
        { .name = QStringLiteral("Respuesta1"), .kind = FieldKind::Memo },
        { .name = QStringLiteral("Respuesta2"), .kind = FieldKind::Memo },
        { .name = QStringLiteral("Respuesta3"), .kind = FieldKind::Memo },
        { .name = QStringLiteral("Tema"), .kind = FieldKind::Text, .size = 10 },
        { .name = QStringLiteral("Grupo"), .kind = FieldKind::Text, .size = 10 },
    };
}

constexpr qint64 Premio = 10;

} // namespace

TPartida::TPartida(store::ConexionBD &connection)
    : QJugadores(QStringLiteral("QJugadores"),
        { QStringLiteral("select *"), QStringLiteral("from jugador"),
            QStringLiteral("where Activo = true") },
        jugadorFields(), connection)
    , QGrupo(QStringLiteral("QGrupo"),
          { QStringLiteral("select *"), QStringLiteral("from pregunta"),
              QStringLiteral("where Grupo = :PGrupo") },
          preguntaFields(), connection)
    , m_connection(connection)
{
}

TPartida::~TPartida() = default;

const QString &TPartida::textoResponde()
{
    static const QString text = QStringLiteral("Responde a la pregunta:");
    return text;
}

const QString &TPartida::textoSinPreguntas()
{
    static const QString text = QStringLiteral("No quedan más preguntas en este grupo.");
    return text;
}

const QString &TPartida::textoGrupoVacio()
{
    static const QString text = QStringLiteral("No hay preguntas en este grupo.");
    return text;
}

const QString &TPartida::textoSinJugadores()
{
    static const QString text = QStringLiteral("No hay jugadores activos en esta partida.");
    return text;
}

const QString &TPartida::textoCorrecta()
{
    static const QString text = QStringLiteral("Respuesta correcta.");
    return text;
}

const QString &TPartida::textoIncorrecta()
{
    static const QString text = QStringLiteral("Respuesta incorrecta.");
    return text;
}

bool TPartida::quedanPreguntas() const
{
    return QGrupo.active() && m_pregunta < QGrupo.recordCount();
}

void TPartida::Empezar(const QString &grupo)
{
    QJugadores.Close();
    QJugadores.Open();
    QJugadores.First();
    QGrupo.Close();
    QGrupo.setParameter(QStringLiteral("PGrupo"), grupo);
    QGrupo.Open();

    m_puntuaciones.clear();
    m_acertadas.clear();
    for (int row = 0; row < QJugadores.recordCount(); ++row) {
        const QVariant score = QJugadores.valueAt(row, QStringLiteral("Puntuacion"));
        m_puntuaciones << (score.isNull() ? 0 : score.toLongLong());
        m_acertadas << 0;
    }
    m_jugador = 0;
    m_pregunta = 0;
    m_versiones.clear();
    m_pendiente.reset();
    m_vista.Veredicto.clear();
    mostrar();
}

void TPartida::Responder(Opcion opcion)
{
    const VistaPartida before = m_vista;
    try {
        m_vista.OA = opcion == Opcion::A;
        m_vista.OB = opcion == Opcion::B;
        m_vista.OC = opcion == Opcion::C;
        if (QJugadores.recordCount() == 0 || !quedanPreguntas()) {
            // Nothing to judge: the marks are cleared and nobody scores.
            mostrar();
            return;
        }
        if (m_pendiente && resolverPendiente()) {
            // The last right answer was stored after all, though its reply was lost: it counts,
            // once, and this click on the same question adds nothing.
            m_vista.Veredicto = textoCorrecta();
            cambio(true, false);
            return;
        }
        const QString valida = QGrupo.asText(QStringLiteral("RespuestaValida"));
        bool acierto = false;
        m_vista.Veredicto = textoIncorrecta();
        const std::pair<bool, const QString *> opciones[] = { { m_vista.OA, &m_vista.MA },
            { m_vista.OB, &m_vista.MB }, { m_vista.OC, &m_vista.MC } };
        for (const auto &[marcada, texto] : opciones) {
            if (marcada && *texto == valida) {
                acierto = true;
                m_vista.Veredicto = textoCorrecta();
            }
        }
        cambio(acierto);
    } catch (...) {
        m_vista = before;
        throw;
    }
}

qint64 TPartida::versionFila(qint64 jugadorId)
{
    QSqlQuery query = store::sql::run(m_connection.database(),
        QStringLiteral("select xmin::text::bigint from jugador where Id = ?"),
        { static_cast<qlonglong>(jugadorId) });
    return query.next() ? query.value(0).toLongLong() : -1;
}

bool TPartida::resolverPendiente()
{
    const Pendiente pendiente = *m_pendiente;
    m_connection.reopenIfBroken(); // throws while the server is still away
    const qint64 ahora = versionFila(pendiente.jugadorId);
    m_pendiente.reset();
    if (ahora < 0 || ahora == pendiente.version)
        return false;
    m_versiones.insert(pendiente.jugadorId, ahora);
    return true;
}

void TPartida::sumar(qint64 jugadorId)
{
    const bool sqlite = m_connection.isSqlite();
    if (!m_sumar || m_sumarGeneracion != m_connection.generation()) {
        m_sumar.emplace(m_connection.database());
        m_sumar->setForwardOnly(true); // one row read once: no scrollable cursor
        m_sumarGeneracion = m_connection.generation();
        // One statement adds to what is stored now, so two games scoring one player lose nothing.
        store::sql::prepare(*m_sumar,
            sqlite ? QStringLiteral(
                "update jugador set Puntuacion = coalesce(Puntuacion, 0) + ? "
                "where Id = ? and coalesce(Puntuacion, 0) <= ? returning Puntuacion")
                   : QStringLiteral("update jugador set Puntuacion = coalesce(Puntuacion, 0) + ? "
                                    "where Id = ? and coalesce(Puntuacion, 0) <= ? "
                                    "returning xmin::text::bigint"));
    }
    QSqlQuery &query = *m_sumar;
    query.bindValue(0, static_cast<int>(Premio));
    query.bindValue(1, static_cast<qlonglong>(jugadorId));
    query.bindValue(2, static_cast<qlonglong>(std::numeric_limits<qint32>::max() - Premio));
    store::sql::exec(query);
    const bool stored = query.next();
    if (stored && !sqlite)
        m_versiones.insert(jugadorId, query.value(0).toLongLong());
    query.finish();
    if (stored)
        return;
    QSqlQuery exists = store::sql::run(m_connection.database(),
        QStringLiteral("select Puntuacion from jugador where Id = ?"),
        { static_cast<qlonglong>(jugadorId) });
    if (exists.next())
        throw store::DatabaseError(QStringLiteral("Integer overflow"));
    throw store::DatabaseError(QStringLiteral(
        "El jugador ya no está en la base de datos; su puntuación no se ha guardado"));
}

void TPartida::guardarPuntuacion(qint64 jugadorId)
{
    if (m_connection.isReadOnly())
        throw store::DatabaseError(
            m_connection.explain(QStringLiteral("attempt to write a readonly database")));
    // After a failure the connection is checked first and made again when broken; while the
    // server is away this throws the reason, and nothing moves. The common path skips it: a
    // link that broke meanwhile fails the statement, which is handled below.
    if (!m_sumar || m_sumarGeneracion != m_connection.generation())
        m_connection.reopenIfBroken();
    const bool sqlite = m_connection.isSqlite();
    if (!sqlite && !m_versiones.contains(jugadorId))
        m_versiones.insert(jugadorId, versionFila(jugadorId));
    try {
        sumar(jugadorId);
    } catch (const store::DatabaseError &error) {
        m_sumar.reset();
        // SQLite answers for itself: a statement that failed changed nothing. A server may have
        // committed a statement whose reply never came back: that is settled before anything is
        // stored again for this answer.
        if (!sqlite)
            m_pendiente = Pendiente { jugadorId, m_versiones.value(jugadorId) };
        bool reopened = false;
        try {
            reopened = m_connection.reopenIfBroken();
        } catch (const store::StoreError &) {
            // still away: the statement's own error says what happened
        }
        if (!reopened)
            throw store::DatabaseError(m_connection.explain(error.message()));
        // The link came back at once: settle the outcome and store the score at most once more.
        if (resolverPendiente())
            return;
        try {
            sumar(jugadorId);
        } catch (const store::DatabaseError &again) {
            m_sumar.reset();
            m_pendiente = Pendiente { jugadorId, m_versiones.value(jugadorId) };
            throw store::DatabaseError(m_connection.explain(again.message()));
        }
    }
}

void TPartida::cambio(bool acierto, bool guardar)
{
    const int jugadores = QJugadores.recordCount();
    if (acierto) {
        const qint64 nueva = m_puntuaciones[m_jugador] + Premio;
        if (nueva > std::numeric_limits<qint32>::max())
            throw store::DatabaseError(QStringLiteral("Integer overflow"));
        // The score is stored first; when that fails nothing moves.
        if (guardar)
            guardarPuntuacion(QJugadores.asInteger(QStringLiteral("Id")));
        m_puntuaciones[m_jugador] = nueva;
        ++m_acertadas[m_jugador];
        ++m_pregunta;
        if (m_pregunta < QGrupo.recordCount())
            QGrupo.Next();
    } else if (jugadores > 0) {
        // After the last player the turn goes back to the first.
        m_jugador = (m_jugador + 1) % jugadores;
        QJugadores.moveTo(m_jugador);
    }
    mostrar();
}

void TPartida::mostrar()
{
    const bool hayJugador = QJugadores.active() && QJugadores.recordCount() > 0;
    const QString nombre = hayJugador ? QJugadores.asText(QStringLiteral("Jugador")) : QString();
    m_vista.LJugador = nombre;
    m_vista.LPuntuacion = QString::number(hayJugador ? m_puntuaciones.value(m_jugador) : 0);
    m_vista.LAcertadas = QString::number(hayJugador ? m_acertadas.value(m_jugador) : 0);
    if (!hayJugador)
        m_vista.LMensaje = textoSinJugadores();
    else if (QGrupo.recordCount() == 0)
        m_vista.LMensaje = textoGrupoVacio();
    else if (!quedanPreguntas())
        m_vista.LMensaje = textoSinPreguntas();
    else
        m_vista.LMensaje = nombre + QStringLiteral(", ") + textoResponde();
    if (quedanPreguntas()) {
        m_vista.TxtPregunta = QGrupo.asText(QStringLiteral("Pregunta"));
        m_vista.MA = QGrupo.asText(QStringLiteral("Respuesta1"));
        m_vista.MB = QGrupo.asText(QStringLiteral("Respuesta2"));
        m_vista.MC = QGrupo.asText(QStringLiteral("Respuesta3"));
    } else {
        m_vista.TxtPregunta.clear();
        m_vista.MA.clear();
        m_vista.MB.clear();
        m_vista.MC.clear();
    }
    m_vista.OA = false;
    m_vista.OB = false;
    m_vista.OC = false;
}

void TPartida::Terminar()
{
    m_sumar.reset();
    m_pendiente.reset();
    QJugadores.Close();
    QGrupo.Close();
}
