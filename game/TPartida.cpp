// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
#include "TPartida.h"

#include "store/connection/ConexionBD.h"
#include "store/connection/Plazo.h"
#include "store/connection/StoreError.h"

#include <QRandomGenerator>
#include <QSet>

#include <algorithm>
#include <limits>
#include <numeric>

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
        // The question's lasting key, where the table has one.
        { .name = QStringLiteral("Clave"), .kind = FieldKind::Integer },
        { .name = QStringLiteral("Pregunta"), .kind = FieldKind::Memo },
        { .name = QStringLiteral("RespuestaValida"), .kind = FieldKind::Memo },
        { .name = QStringLiteral("Respuesta1"), .kind = FieldKind::Memo },
        { .name = QStringLiteral("Respuesta2"), .kind = FieldKind::Memo },
        { .name = QStringLiteral("Respuesta3"), .kind = FieldKind::Memo },
        { .name = QStringLiteral("Tema"), .kind = FieldKind::Text, .size = 10 },
        { .name = QStringLiteral("Grupo"), .kind = FieldKind::Text, .size = 10 },
    };
}

// The undo takes off this same constant, so an answer and its undo cancel out.
constexpr int Premio = 10;

// columna must be 0, 1 or 2, as there is no range check; the values come from m_opciones, whose
// entries are orderings of { 0, 1, 2 }.
const QString &columnaOpcion(int columna)
{
    static const QString columnas[] = { QStringLiteral("Respuesta1"), QStringLiteral("Respuesta2"),
        QStringLiteral("Respuesta3") };
    return columnas[columna];
}

// Fisher-Yates on QRandomGenerator, whose sequence for a seed is the same everywhere.
template <typename List> void mezclar(List &items, QRandomGenerator &azar)
{
    // bounded() leaves out its upper limit, so the partner is drawn from 0 to i and an item may
    // stay where it is. An empty list starts at -1 and draws nothing.
    for (qsizetype i = items.size() - 1; i > 0; --i)
        std::swap(items[i], items[azar.bounded(static_cast<quint32>(i + 1))]);
}

} // namespace

// The connection is kept by reference and used again in Empezar, so it must outlive the game. Both
// queries are opened in Empezar, where the group is known.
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

const QString &TPartida::textoRespuestaEra()
{
    static const QString text = QStringLiteral("La respuesta era: ");
    return text;
}

const QString &TPartida::textoTiempoAgotado()
{
    static const QString text = QStringLiteral("Se acabó el tiempo.");
    return text;
}

const QString &TPartida::textoSinFalladas()
{
    static const QString text = QStringLiteral(
        "Estos jugadores no han fallado ninguna pregunta de este grupo en ese periodo.");
    return text;
}

// The choice is read in Empezar and stays for later games until another choice replaces it.
void TPartida::soloPreguntas(const QList<qint64> &claves)
{
    m_eleccion = Eleccion::Claves;
    m_claves = claves;
}

// Just the period is kept here. The keys are looked up in Empezar, once the active players are
// known.
void TPartida::soloFalladas(const store::Periodo &periodo)
{
    m_eleccion = Eleccion::Falladas;
    m_periodoFalladas = periodo;
}

// An empty m_orden does not tell an empty group from one without chosen questions, so this is true
// for both when a choice was made.
bool TPartida::sinElegidas() const
{
    return m_eleccion != Eleccion::Todas && QGrupo.active() && m_orden.isEmpty();
}

// A fixed seed is used again by every later Empezar, so the same rows give the same game; a call
// without one goes back to a fresh draw.
void TPartida::barajar(bool activo, std::optional<quint64> semilla)
{
    m_barajar = activo;
    m_semillaFija = semilla;
}

// m_pregunta is a position in m_orden, not a row of QGrupo. Terminar leaves m_orden filled, which
// is why the query must be open as well.
bool TPartida::quedanPreguntas() const { return QGrupo.active() && m_pregunta < m_orden.size(); }

std::optional<qint64> TPartida::clavePregunta() const
{
    if (!quedanPreguntas() || QGrupo.fieldIndex(QStringLiteral("Clave")) < 0
        || QGrupo.isNull(QStringLiteral("Clave")))
        return std::nullopt;
    return QGrupo.asInteger(QStringLiteral("Clave"));
}

// Starts a game in a fixed sequence: open both queries, reset the counts, build the order of the
// questions, then narrow it to the chosen ones. Both queries are closed first, so a second game
// reads its rows afresh and PGrupo is set before the query opens.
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
        // The lists run parallel to the rows of QJugadores, so m_jugador indexes both. A player
        // with no stored score starts from 0.
        const QVariant score = QJugadores.valueAt(row, QStringLiteral("Puntuacion"));
        m_puntuaciones << (score.isNull() ? 0 : score.toLongLong());
        m_acertadas << 0;
    }
    // The starting scores are kept so that clasificacion() can tell the points won here from the
    // total.
    m_iniciales = m_puntuaciones;
    m_jugador = 0;
    m_pregunta = 0;
    m_historia.clear();
    m_deshacerPendiente = false;
    m_registroPendiente = false;

    const int preguntas = QGrupo.recordCount();
    m_orden.resize(preguntas);
    std::iota(m_orden.begin(), m_orden.end(), 0);
    // m_opciones runs parallel to m_orden by position, not by row of QGrupo: entry i belongs to
    // the question asked in place i.
    m_opciones.fill({ 0, 1, 2 }, preguntas);
    m_semilla = 0;
    if (m_barajar) {
        // One draw per game, fixed until it ends.
        m_semilla = m_semillaFija ? *m_semillaFija : QRandomGenerator::system()->generate64();
        // The generator is seeded with 32-bit words, so the 64-bit seed goes in as its low half
        // and then its high half: 0x100000002 gives { 2, 1 }.
        const quint32 seed[]
            = { static_cast<quint32>(m_semilla), static_cast<quint32>(m_semilla >> 32) };
        QRandomGenerator azar(seed);
        // The questions are drawn before the options, from one generator. Changing this order, or
        // drawing anything in between, would give another game for the same seed.
        mezclar(m_orden, azar);
        for (std::array<int, 3> &opciones : m_opciones)
            mezclar(opciones, azar);
        ponerPregunta();
    }
    // The choice is applied after the draw, so the seed shuffles the whole group and the chosen
    // questions keep their relative order. If the draw is 2, 0, 1 and rows 0 and 1 are chosen, the
    // game asks 0 and then 1.
    if (m_eleccion != Eleccion::Todas) {
        if (m_eleccion == Eleccion::Falladas) {
            QList<qint64> jugadores;
            for (int row = 0; row < QJugadores.recordCount(); ++row)
                jugadores << QJugadores.valueAt(row, QStringLiteral("Id")).toLongLong();
            // The keys found replace those held in m_claves, and are looked up again for each
            // game.
            m_claves = store::resultados::falladas(
                m_connection.database(), jugadores, grupo, m_periodoFalladas);
        }
        // The chosen questions keep their places in the group's order, or in its draw.
        const bool conClave = QGrupo.fieldIndex(QStringLiteral("Clave")) >= 0;
        const QSet<qint64> elegidas(m_claves.cbegin(), m_claves.cend());
        QList<int> orden;
        QList<std::array<int, 3>> opciones;
        for (qsizetype i = 0; i < m_orden.size(); ++i) {
            // Without a Clave column the value stays null, so no question is chosen and the game
            // starts with none.
            const QVariant clave
                = conClave ? QGrupo.valueAt(m_orden[i], QStringLiteral("Clave")) : QVariant();
            if (!clave.isNull() && elegidas.contains(clave.toLongLong())) {
                orden << m_orden[i];
                opciones << m_opciones[i];
            }
        }
        // Both lists are replaced together, or the options would no longer match their questions.
        m_orden = orden;
        m_opciones = opciones;
        ponerPregunta();
    }
    m_jugadas.empezar();
    // The read-only notice goes first, since a lost reply matters little where nothing is stored.
    // SQLite gets no notice about replies, having no server whose connection could be cut.
    if (!m_jugadas.seGuardan())
        m_aviso = textoSoloLectura();
    else if (!m_jugadas.conClave() && !m_connection.isSqlite())
        m_aviso = textoSinClave();
    else
        m_aviso.clear();
    // mostrar() leaves the verdict alone, so the one from an earlier game must be cleared here.
    m_vista.Veredicto.clear();
    m_vista.tipoVeredicto = TipoVeredicto::Ninguno;
    mostrar();
}

// Judges the marked option and hands the result to cambio(). An error thrown inside the try means
// the answer did not count, and the old view comes back. The error of a wrong answer is returned
// instead and thrown after the try, so the view of the new turn stays.
void TPartida::Responder(Opcion opcion)
{
    const store::Plazo plazo; // one bound for the click, whatever it meets
    // Copied before the marks are set: it serves to restore the view after an error, and goes into
    // the history for the undo.
    const VistaPartida before = m_vista;
    std::exception_ptr fallo;
    try {
        m_vista.OA = opcion == Opcion::A;
        m_vista.OB = opcion == Opcion::B;
        m_vista.OC = opcion == Opcion::C;
        if (QJugadores.recordCount() == 0 || !quedanPreguntas()) {
            // Nothing to judge: the marks are cleared and nobody scores.
            mostrar();
            return;
        }
        // True means that this click was used up in settling an earlier action. It must not be
        // judged too, as the question or the turn may have changed under it.
        if (resolverPendiente())
            return;
        const QString valida = QGrupo.asText(QStringLiteral("RespuestaValida"));
        bool acierto = false;
        m_vista.Veredicto = textoIncorrecta();
        m_vista.tipoVeredicto = TipoVeredicto::Incorrecta;
        const std::pair<bool, const QString *> opciones[] = { { m_vista.OA, &m_vista.MA },
            { m_vista.OB, &m_vista.MB }, { m_vista.OC, &m_vista.MC } };
        // The text shown is compared, not the position, so shuffled options need no mapping back.
        // The match is exact, with case and spaces counting, and two options with the right text
        // are both right.
        for (const auto &[marcada, texto] : opciones) {
            if (marcada && *texto == valida) {
                acierto = true;
                m_vista.Veredicto = textoCorrecta();
                m_vista.tipoVeredicto = TipoVeredicto::Correcta;
            }
        }
        fallo = cambio(acierto, true, before, opcion);
    } catch (...) {
        m_vista = before;
        throw;
    }
    // A wrong answer whose row was not stored has passed the turn all the same.
    if (fallo)
        std::rethrow_exception(fallo);
}

// Follows the path of Responder, with the verdict fixed and no option marked, so the error
// handling of the two must stay alike.
void TPartida::agotarTiempo()
{
    const store::Plazo plazo;
    const VistaPartida before = m_vista;
    std::exception_ptr fallo;
    try {
        m_vista.OA = false;
        m_vista.OB = false;
        m_vista.OC = false;
        if (QJugadores.recordCount() == 0 || !quedanPreguntas()) {
            mostrar();
            return;
        }
        // An action still waiting to be settled comes first, and may use up the timeout as it does
        // a click.
        if (resolverPendiente())
            return;
        m_vista.Veredicto = textoTiempoAgotado();
        m_vista.tipoVeredicto = TipoVeredicto::Incorrecta;
        // A wrong answer with no option: logged as one, and the turn passes.
        fallo = cambio(false, true, before, {}, true);
    } catch (...) {
        m_vista = before;
        throw;
    }
    if (fallo)
        std::rethrow_exception(fallo);
}

// Reads the current rows of both queries, so it must be called before the turn or the question
// moves.
store::Jugadas::Respuesta TPartida::respuesta(
    int puntos, std::optional<Opcion> opcion, bool acierto) const
{
    store::Jugadas::Respuesta answer;
    answer.jugador = QJugadores.asInteger(QStringLiteral("Id"));
    answer.puntos = puntos;
    if (QGrupo.fieldIndex(QStringLiteral("Clave")) >= 0)
        answer.pregunta = QGrupo.value(QStringLiteral("Clave"));
    // The option as the question keeps it (Respuesta1 is A), whatever order the game shows.
    if (opcion && m_pregunta < m_opciones.size())
        answer.opcion = QString(QLatin1Char(
            static_cast<char>('A' + m_opciones[m_pregunta][static_cast<std::size_t>(*opcion)])));
    answer.acierto = acierto;
    return answer;
}

// Returns a store error instead of throwing it, so that the caller can still move the turn. Other
// exceptions go through. An empty secuencia in jugada tells the undo that there is no row to take
// back, which is also the case when nothing is logged.
std::exception_ptr TPartida::registrar(Jugada &jugada, const store::Jugadas::Respuesta &respuesta)
{
    if (!m_jugadas.seGuardan() || !m_jugadas.registra())
        return {};
    jugada.jugadorId = respuesta.jugador;
    // Read before anotar(), because this is the number the new row goes under.
    const int secuencia = m_jugadas.secuencia();
    m_deshacerPendiente = false;
    m_registroPendiente = false;
    try {
        m_jugadas.anotar(respuesta);
        jugada.secuencia = secuencia;
    } catch (const store::StoreError &) {
        // Said as a failed score is said; what is not known of the row is kept with it.
        if (m_jugadas.pendiente()) {
            jugada.secuencia = secuencia;
            m_registroPendiente = true;
        } else if (m_jugadas.incierta()) {
            jugada.secuencia = secuencia;
            jugada.incierta = true;
        }
        return std::current_exception();
    }
    return {};
}

// Applies a judged answer to the game and adds it to the history. guardar is false when
// resolverPendiente() found a right answer already stored, so that it is counted without a second
// row.
std::exception_ptr TPartida::cambio(bool acierto, bool guardar, const VistaPartida &antes,
    std::optional<Opcion> opcion, bool agotado)
{
    const int jugadores = QJugadores.recordCount();
    Jugada jugada { .antes = antes,
        .pregunta = m_pregunta,
        .jugador = m_jugador,
        .acierto = acierto,
        .secuencia = {},
        .jugadorId = 0 };
    std::exception_ptr fallo;
    if (acierto) {
        const qint64 nueva = m_puntuaciones[m_jugador] + Premio;
        // Checked before anything is stored or moved. With 2147483640 points, 10 more would pass
        // 2147483647, the largest 32-bit score.
        if (nueva > std::numeric_limits<qint32>::max())
            throw store::DatabaseError(QStringLiteral("Integer overflow"));
        jugada.jugadorId = QJugadores.asInteger(QStringLiteral("Id"));
        // The score is stored first; when that fails nothing moves. A read-only database keeps
        // nothing, as the game said when it started.
        if (guardar && m_jugadas.seGuardan()) {
            jugada.secuencia = m_jugadas.secuencia();
            // With both flags false, a store left pending is taken by resolverPendiente() for a
            // right answer, so old flags must be cleared before anotar().
            m_deshacerPendiente = false;
            m_registroPendiente = false;
            m_jugadas.anotar(respuesta(Premio, opcion, true));
        } else if (!guardar) {
            jugada.secuencia = m_jugadas.secuencia() - 1; // found stored under the last number
        }
        // Reached once the row is stored, or when none is needed. m_jugador does not change: the
        // same player gets the next question.
        m_puntuaciones[m_jugador] = nueva;
        ++m_acertadas[m_jugador];
        ++m_pregunta;
        ponerPregunta();
    } else if (jugadores > 0) {
        // The row is logged before the turn moves, since respuesta() reads the player under the
        // cursor. m_pregunta stays, so the next player gets the same question.
        if (guardar) {
            store::Jugadas::Respuesta fallada = respuesta(0, opcion, false);
            fallada.agotado = agotado;
            fallo = registrar(jugada, fallada);
        }
        // After the last player the turn goes back to the first.
        m_jugador = (m_jugador + 1) % jugadores;
        QJugadores.moveTo(m_jugador);
    }
    // A wrong answer enters the history even when its row failed, because the turn has passed and
    // can be taken back.
    m_historia.append(std::move(jugada));
    mostrar();
    return fallo;
}

// Past the last question the cursor stays where it was, so QGrupo still holds an old row. Readers
// must ask quedanPreguntas() first.
void TPartida::ponerPregunta()
{
    if (m_pregunta < m_orden.size())
        QGrupo.moveTo(m_orden[m_pregunta]);
}

// Called after a failed store or lookup to bring the flags and the last history entry in line with
// what m_jugadas knows. An undo of unknown fate blocks a second one, which could take the points
// off twice.
void TPartida::marcarIncierta()
{
    if (m_jugadas.incierta() && m_deshacerPendiente && !m_historia.isEmpty())
        m_historia.last().deshacerIncierto = true;
    // The flag lasts just as long as there is a pending store for it to describe.
    m_deshacerPendiente = m_deshacerPendiente && m_jugadas.pendiente();
    if (m_registroPendiente && !m_jugadas.pendiente() && !m_historia.isEmpty()) {
        // The log's row of the last wrong answer or pass is settled: not known, or not stored.
        Jugada &ultima = m_historia.last();
        // An unknown row blocks the undo. One known to be missing loses its number, so that the
        // undo sends nothing to the database.
        if (m_jugadas.incierta())
            ultima.incierta = true;
        else
            ultima.secuencia.reset();
        m_registroPendiente = false;
    }
}

// Settles a store whose reply was lost before a new action begins. The result says whether the
// caller's action is used up: true when a right answer or an undo turned out to be stored and is
// now applied, false when the caller should go on. The two flags tell which kind of action was
// waiting.
bool TPartida::resolverPendiente()
{
    if (!m_jugadas.pendiente())
        return false;
    bool guardada = false;
    try {
        guardada = m_jugadas.resolver();
    } catch (...) {
        marcarIncierta();
        throw;
    }
    if (m_registroPendiente) {
        // A wrong answer or a pass, already played: a row found missing is stored now, under
        // its own number, and the action goes on.
        if (!guardada) {
            const store::Jugadas::Respuesta again = m_jugadas.respuesta();
            try {
                m_jugadas.anotar(again);
            } catch (...) {
                marcarIncierta();
                throw;
            }
        }
        m_registroPendiente = false;
        return false;
    }
    // The right answer or undo never reached the database and had moved nothing in the game, so
    // there is nothing to repair and the caller's action goes ahead.
    if (!guardada)
        return false;
    if (m_deshacerPendiente) {
        // The undo was stored after all, though its reply was lost: it is done, once.
        m_deshacerPendiente = false;
        // The row exists already, so just the state in memory is taken back.
        deshacerUltima();
        return true;
    }
    // The last right answer was stored after all, though its reply was lost: it counts, once,
    // and this action on the same question does nothing more.
    const VistaPartida antes = m_vista;
    // Set before cambio(), whose mostrar() keeps the verdict and refreshes the rest of the view.
    m_vista.Veredicto = textoCorrecta();
    m_vista.tipoVeredicto = TipoVeredicto::Correcta;
    (void)cambio(true, false, antes); // nothing is stored again
    return true;
}

QString TPartida::respuestaValida() const
{
    if (!QGrupo.active() || !quedanPreguntas())
        return {};
    return QGrupo.asText(QStringLiteral("RespuestaValida"));
}

// Having at least one player also protects the modulo in Pasar().
bool TPartida::puedePasar() const
{
    return QJugadores.active() && QJugadores.recordCount() > 0 && quedanPreguntas();
}

// Unlike a wrong answer, a pass moves both the question and the turn. The row is logged first, and
// its error is held back until the game has moved.
void TPartida::Pasar()
{
    if (!puedePasar())
        return;
    const store::Plazo plazo;
    const VistaPartida antes = m_vista;
    std::exception_ptr fallo;
    try {
        if (resolverPendiente())
            return;
        Jugada jugada { .antes = antes, .pregunta = m_pregunta, .jugador = m_jugador };
        fallo = registrar(jugada, respuesta(0, {}, false));
        // The right answer must be read before ponerPregunta() moves QGrupo to the next question.
        m_vista.Veredicto = textoRespuestaEra() + QGrupo.asText(QStringLiteral("RespuestaValida"));
        m_vista.tipoVeredicto = TipoVeredicto::Pasada;
        ++m_pregunta;
        ponerPregunta();
        m_jugador = (m_jugador + 1) % QJugadores.recordCount();
        QJugadores.moveTo(m_jugador);
        m_historia.append(std::move(jugada));
        mostrar();
    } catch (...) {
        m_vista = antes;
        throw;
    }
    // The question has passed whatever became of its row.
    if (fallo)
        std::rethrow_exception(fallo);
}

// An entry with no number needs no row to be undone, so answers can be taken back in a read-only
// game too. One with a number needs the keys, as its undo must name the row it cancels.
bool TPartida::puedeDeshacer() const
{
    return !m_historia.isEmpty() && !m_historia.last().deshacerIncierto
        && !m_historia.last().incierta && (!m_historia.last().secuencia || m_jugadas.conClave());
}

// Settles any waiting store, then writes the undo row, then changes the game. If the row fails,
// the score, turn and question stay as they are.
void TPartida::Deshacer()
{
    const store::Plazo plazo;
    if (m_jugadas.pendiente()) {
        // A lost undo that was stored is done; a lost answer that was stored counts, and is
        // then the one taken back.
        const bool undo = m_deshacerPendiente;
        // If an undo was waiting and is found stored, it is complete, and going on would take back
        // one answer more. If it was not stored, it is sent again below.
        if (resolverPendiente() && undo)
            return;
    }
    if (!puedeDeshacer())
        return;
    const Jugada &ultima = m_historia.last();
    // Without a number there is no row to cancel, and the undo happens in memory alone.
    if (ultima.secuencia) {
        // The lower limit is checked before the row is sent, so an overflow leaves both the
        // database and the game alone.
        if (ultima.acierto
            && m_puntuaciones[ultima.jugador] - Premio < std::numeric_limits<qint32>::min())
            throw store::DatabaseError(QStringLiteral("Integer overflow"));
        // Whatever another computer added meanwhile stays: the row takes off just these 10 (or
        // the 0 of a wrong answer or a pass).
        try {
            // Cleared so that a failure here is not taken for the lost row of a wrong answer or a
            // pass.
            m_registroPendiente = false;
            m_jugadas.anotar(ultima.jugadorId, ultima.acierto ? -Premio : 0, *ultima.secuencia);
        } catch (...) {
            // Set before marcarIncierta(), which reads it to mark the entry and drops it if
            // nothing is pending.
            m_deshacerPendiente = true;
            marcarIncierta();
            throw;
        }
    }
    deshacerUltima();
}

// Puts back the saved positions instead of counting backwards, so one path serves right answers,
// wrong ones and passes. The history must not be empty. It stores nothing: the undo row, where one
// is needed, must already be there.
void TPartida::deshacerUltima()
{
    const Jugada jugada = m_historia.takeLast();
    if (jugada.acierto) {
        m_puntuaciones[jugada.jugador] -= Premio;
        --m_acertadas[jugada.jugador];
    }
    // The cursors must follow the restored numbers, because the next answer is judged and logged
    // from the current rows.
    m_pregunta = jugada.pregunta;
    m_jugador = jugada.jugador;
    ponerPregunta();
    if (QJugadores.recordCount() > 0)
        QJugadores.moveTo(m_jugador);
    // The whole earlier view returns, verdict included, so mostrar() is not needed.
    m_vista = jugada.antes;
}

// A game that had no questions to ask does not count as finished.
bool TPartida::terminada() const
{
    return QGrupo.active() && !m_orden.isEmpty() && !quedanPreguntas();
}

// Built from the scores in memory, so points that another computer adds during the game do not
// appear. Once the queries are closed the list is empty.
QList<PuestoClasificacion> TPartida::clasificacion() const
{
    QList<PuestoClasificacion> puestos;
    if (!QJugadores.active())
        return puestos;
    for (int row = 0; row < QJugadores.recordCount(); ++row)
        puestos.append({ .puesto = 0,
            .jugador = QJugadores.valueAt(row, QStringLiteral("Jugador")).toString(),
            .puntos = m_puntuaciones.value(row) - m_iniciales.value(row),
            .total = m_puntuaciones.value(row) });
    // A strict order: two players are level when neither comes before the other, and the places
    // below rely on that.
    const auto delante = [](const PuestoClasificacion &a, const PuestoClasificacion &b) {
        return a.puntos != b.puntos ? a.puntos > b.puntos : a.total > b.total;
    };
    // Equal players keep the order of their turns.
    std::stable_sort(puestos.begin(), puestos.end(), delante);
    // A tie takes the place of the player above, and the next place skips ahead: 20, 20 and 10
    // points, with equal totals for the first two, give 1, 1 and 3.
    for (qsizetype i = 0; i < puestos.size(); ++i)
        puestos[i].puesto = i > 0 && !delante(puestos[i - 1], puestos[i]) ? puestos[i - 1].puesto
                                                                          : static_cast<int>(i) + 1;
    return puestos;
}

// Rebuilds the view from the current rows and counts, except for the verdict, which callers set
// themselves. Both cursors must already be in place.
void TPartida::mostrar()
{
    const bool hayJugador = QJugadores.active() && QJugadores.recordCount() > 0;
    const QString nombre = hayJugador ? QJugadores.asText(QStringLiteral("Jugador")) : QString();
    m_vista.LJugador = nombre;
    m_vista.LPuntuacion = QString::number(hayJugador ? m_puntuaciones.value(m_jugador) : 0);
    m_vista.LAcertadas = QString::number(hayJugador ? m_acertadas.value(m_jugador) : 0);
    // The order of the cases matters: a game without players says so first, and the message for no
    // missed questions must come before the one for an empty group, since m_orden is empty in
    // both.
    if (!hayJugador)
        m_vista.LMensaje = textoSinJugadores();
    else if (sinElegidas() && m_eleccion == Eleccion::Falladas)
        m_vista.LMensaje = textoSinFalladas();
    else if (m_orden.isEmpty())
        m_vista.LMensaje = textoGrupoVacio();
    else if (!quedanPreguntas())
        m_vista.LMensaje = textoSinPreguntas();
    else
        m_vista.LMensaje = nombre + QStringLiteral(", ") + textoResponde();
    if (quedanPreguntas()) {
        // With { 2, 0, 1 }, A shows Respuesta3, B Respuesta1 and C Respuesta2.
        const std::array<int, 3> &columnas = m_opciones[m_pregunta];
        m_vista.TxtPregunta = QGrupo.asText(QStringLiteral("Pregunta"));
        m_vista.MA = QGrupo.asText(columnaOpcion(columnas[0]));
        m_vista.MB = QGrupo.asText(columnaOpcion(columnas[1]));
        m_vista.MC = QGrupo.asText(columnaOpcion(columnas[2]));
    } else {
        m_vista.TxtPregunta.clear();
        m_vista.MA.clear();
        m_vista.MB.clear();
        m_vista.MC.clear();
    }
    // The marks belong to the answer just handled, so the next one starts with none.
    m_vista.OA = false;
    m_vista.OB = false;
    m_vista.OC = false;
}

// Scores and history stay in memory, but clasificacion() and terminada() depend on the open
// queries, so the final standings must be read before this call.
void TPartida::Terminar()
{
    m_jugadas.terminar();
    QJugadores.Close();
    QGrupo.Close();
}
