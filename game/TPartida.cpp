#include "TPartida.h"

#include "store/ConexionBD.h"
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

constexpr int Premio = 10;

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
    , m_jugadas(connection)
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

const QString &TPartida::textoSoloLectura()
{
    static const QString text = QStringLiteral(
        "La base de datos es de solo lectura: las puntuaciones de esta partida no se guardarán");
    return text;
}

const QString &TPartida::textoSinClave()
{
    static const QString text = QStringLiteral(
        "Esta base de datos no guarda cada respuesta (le falta la tabla jugada): si la conexión "
        "con el servidor se corta justo al guardar una puntuación, no se podrá saber si se ha "
        "guardado, y Sabelot no la volverá a guardar por su cuenta");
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
    m_jugadas.empezar();
    if (!m_jugadas.seGuardan())
        m_aviso = textoSoloLectura();
    else if (!m_jugadas.conClave() && !m_connection.isSqlite())
        m_aviso = textoSinClave();
    else
        m_aviso.clear();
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
        if (m_jugadas.pendiente() && m_jugadas.resolver()) {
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

void TPartida::cambio(bool acierto, bool guardar)
{
    const int jugadores = QJugadores.recordCount();
    if (acierto) {
        const qint64 nueva = m_puntuaciones[m_jugador] + Premio;
        if (nueva > std::numeric_limits<qint32>::max())
            throw store::DatabaseError(QStringLiteral("Integer overflow"));
        // The score is stored first; when that fails nothing moves. A read-only database keeps
        // nothing, as the game said when it started.
        if (guardar && m_jugadas.seGuardan())
            m_jugadas.anotar(QJugadores.asInteger(QStringLiteral("Id")), Premio);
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
    m_jugadas.terminar();
    QJugadores.Close();
    QGrupo.Close();
}
