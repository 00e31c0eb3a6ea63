// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
#include "Catalogo.h"

#include "Importacion.h"
#include "store/connection/Schema.h"
#include "store/connection/Sql.h"
#include "store/connection/SqliteNativo.h"
#include "store/dataset/Field.h"
#include "store/operations/Pregunta.h"
#include "store/operations/Textos.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QSqlQuery>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

#include <sqlite3.h>

namespace store::catalogo {

namespace {

using namespace detalle;

// A file that cannot be read, as a problem of that file.
std::optional<Problema> abrir(QFile &file, const QString &ruta)
{
    // A folder gets its own message before any open is tried. On success the file stays open for
    // the caller to read, and an empty result means there was no problem.
    if (QFileInfo(ruta).isDir())
        return Problema { ruta, 0, QStringLiteral("es una carpeta, no un archivo") };
    file.setFileName(ruta);
    if (!file.open(QIODevice::ReadOnly))
        return Problema { ruta, 0, QStringLiteral("no se puede leer: %1").arg(file.errorString()) };
    return std::nullopt;
}

} // namespace

namespace detalle {

// The default topic and group are trimmed and turned into UTF-8 once here instead of for each row.
Importacion::Importacion(QSqlDatabase &db, const Opciones &opciones)
    : m_db(db)
    , m_opciones(opciones)
    , m_temaPorDefecto(opciones.tema.trimmed().toUtf8())
    , m_grupoPorDefecto(opciones.grupo.trimmed().toUtf8())
{
}

// Runs the whole import: load what is stored, read each file in turn, then either throw the list
// of problems or commit. The problems passed in, such as files that could not be opened, count
// from the start, so even one of them turns the run into a check.
Resumen Importacion::ejecutar(const QList<Fuente> &fuentes, const QList<Problema> &problemas)
{
    m_problemas = problemas;
    m_totalProblemas = problemas.size();
    for (const Fuente &fuente : fuentes) {
        m_nombres << fuente.nombre;
        m_total += std::max<qint64>(fuente.device->size(), 0);
    }
    try {
        // Only here is the writer made. A run that only checks, or that starts with a problem,
        // goes on without a transaction.
        if (m_opciones.escribir && m_totalProblemas == 0)
            empezar();
        // Comes after empezar so that, on SQLite, the stored rows are read with the write lock
        // already held.
        cargarGuardados();
        for (int i = 0; i < fuentes.size(); ++i)
            archivo(i, *fuentes[i].device);
        temasQueFaltan();
        // Looked at after temasQueFaltan, so that whatever it reports also stops the import. By
        // now problema has already rolled back; the throw only carries the list, the notes and the
        // counts.
        if (m_totalProblemas > 0)
            throw ImportError(ordenados(), notas(), m_totalProblemas, m_resumen);
        if (m_escritor) {
            // The writer finishes and is destroyed before the callback and the commit. The
            // transaction is still marked open while antesDeGuardar runs, so an exception from it
            // reaches the catch below and rolls everything back.
            m_escritor->terminar();
            m_escritor.reset();
            if (m_opciones.antesDeGuardar)
                m_opciones.antesDeGuardar();
            if (!sql::commit(m_db)) {
                // The error text is taken before the rollback, which could replace the
                // connection's last error. Clearing m_transaccion then keeps abandonar from
                // rolling back a second time.
                const QString error = sql::errorText(m_db.lastError());
                sql::rollback(m_db);
                m_transaccion = false;
                throw DatabaseError(error);
            }
            m_transaccion = false;
        }
    } catch (...) {
        // Every failure passes here, cancellation included. It does no harm after an earlier call,
        // since abandonar rolls back only while m_transaccion is set.
        abandonar();
        throw;
    }
    return m_resumen;
}

void Importacion::empezar()
{
    // SQLite takes the write lock at once, so that no other writer can come between the
    // rows read here and the rows stored.
    if (sqliteDe(m_db))
        sql::run(m_db, QStringLiteral("begin immediate"));
    else if (!sql::transaction(m_db))
        throw DatabaseError(sql::errorText(m_db.lastError()));
    // Set only once the transaction has begun, so a failed begin leaves nothing to undo, and set
    // before the writer is made, so a failure there is still rolled back.
    m_transaccion = true;
    m_escritor = escritorPara(m_db);
}

void Importacion::abandonar()
{
    // The writer goes before the rollback, as it goes before the commit in ejecutar. With it gone,
    // ejecutar also skips its storing end.
    m_escritor.reset();
    if (m_transaccion) {
        sql::rollback(m_db);
        m_transaccion = false;
    }
}

void Importacion::seguir(qint64 hecho)
{
    // Cancelling is an exception so that it leaves from any depth and reaches the rollback in
    // ejecutar. Without a callback nothing is cancelled.
    if (m_opciones.progreso && !m_opciones.progreso(hecho, m_total))
        throw ImportCancelled();
}

void Importacion::cargarGuardados()
{
    // What the database already holds is loaded into memory, so that rows of the files can be
    // compared with it without a query for each one. Topics are keyed by their ID as UTF-8 text
    // and keep their name and note.
    QSqlQuery temas = sql::run(m_db, QStringLiteral("select ID, Nombre, Nota from tema"));
    while (sql::next(temas)) {
        ++m_temasGuardados;
        m_temas.insert(temas.value(0).toString().toUtf8(),
            TemaVisto { temas.value(1).toString().toUtf8(), temas.value(2).toString().toUtf8() });
    }
    // Ends the select, so that it does not stay active on the connection while the import goes on.
    temas.finish();
    QSqlQuery jugadores = sql::run(m_db, QStringLiteral("select Jugador, Puntuacion from jugador"));
    while (sql::next(jugadores))
        m_jugadores.insert(
            claveJugador(jugadores.value(0).toString().toUtf8(), jugadores.value(1).toLongLong()));
    jugadores.finish();

    qint64 rows = 0;
    // On SQLite the questions are read through the native handle, which spares a QVariant and a
    // QString for each of the seven cells of a row.
    if (sqlite3 *native = sqliteDe(m_db)) {
        Sentencia query(native,
            "select Pregunta, RespuestaValida, Respuesta1, Respuesta2, Respuesta3, Tema, "
            "Grupo from pregunta");
        while (query.fila()) {
            Campos7 campos;
            for (int i = 0; i < 7; ++i)
                campos[static_cast<size_t>(i)] = query.columna(i);
            // Only a fingerprint of each question is kept, not its texts. It is made from the
            // seven fields by position, so both selects in this method must list the columns in
            // the same order.
            m_huellas.insertar(m_huella(campos));
            // Gives the caller a chance to cancel during a long load: 200000 stored questions make
            // three calls, at rows 65536, 131072 and 196608. The bytes done are 0 because no file
            // has been read yet.
            if (++rows % 65536 == 0)
                seguir(0);
        }
        return;
    }
    QSqlQuery preguntas = sql::run(m_db,
        QStringLiteral("select Pregunta, RespuestaValida, Respuesta1, Respuesta2, Respuesta3, "
                       "Tema, Grupo from pregunta"));
    // Holds the converted bytes of the current row, so that they are still there when m_huella
    // reads campos. The next row overwrites them.
    std::array<QByteArray, 7> values;
    while (sql::next(preguntas)) {
        Campos7 campos;
        for (int i = 0; i < 7; ++i) {
            values[static_cast<size_t>(i)] = preguntas.value(i).toString().toUtf8();
            campos[static_cast<size_t>(i)] = values[static_cast<size_t>(i)];
        }
        m_huellas.insertar(m_huella(campos));
        if (++rows % 65536 == 0)
            seguir(0);
    }
}

QByteArray Importacion::claveJugador(QByteArrayView nombre, qint64 puntuacion)
{
    // The separator keeps name and score apart: "Ana1" with 2 and "Ana" with 12 would both give
    // "Ana12" without it.
    return nombre.toByteArray() + '\x1f' + QByteArray::number(puntuacion);
}

void Importacion::problema(int linea, const QString &motivo, int columna)
{
    // The first bad row undoes what was stored; the rest is only checked.
    abandonar();
    // The list stops growing at ProblemasGuardados, but the total below goes on counting, so the
    // error can say how many were left out. The file's name comes from m_archivo, which archivo
    // sets before it reads anything.
    if (m_problemas.size() < ProblemasGuardados)
        m_problemas << Problema { m_nombres[m_archivo], linea, motivo, columna };
    ++m_totalProblemas;
}

void Importacion::archivo(int index, QIODevice &device)
{
    // The state of the header and the title belongs to one file, so it starts afresh here;
    // otherwise the columns of the previous file would be applied to this one.
    m_archivo = index;
    m_cabecera = true;
    m_titulo.reset();
    m_primeraFila = 0;
    // The bytes of the files before this one. If they add up to 1000 and 300 bytes of this file
    // have been read, the progress shown is 1300.
    const qint64 before = m_hecho;
    std::unique_ptr<Lector> lector;
    try {
        lector = elegirLector(m_nombres[index], device, m_opciones.lectura);
    } catch (const ErrorLectura &error) {
        problema(error.linea, error.motivo, error.columna);
        // A file that cannot be read still counts as done in full, so that the progress of the
        // next ones starts at the right place.
        m_hecho = before + std::max<qint64>(device.size(), 0);
        return;
    }
    m_lector = lector.get();
    // The reader reports through these callbacks while it runs. A problem undoes the import, while
    // a row left out or a note only goes into the summary.
    lector->avisador.problema
        = [this](int linea, const QString &motivo) { problema(linea, motivo); };
    lector->avisador.omitida = [this](int linea, const QString &motivo) {
        m_resumen.omitidas << Problema { m_nombres[m_archivo], linea, motivo };
    };
    lector->avisador.nota = [this](int linea, const QString &motivo) {
        m_resumen.avisos << Problema { m_nombres[m_archivo], linea, motivo }.texto();
    };
    bool leido = true;
    try {
        // A false from the reader means that the progress callback asked to stop. ImportCancelled
        // is not caught in this method, so the remaining files are not read. A reading error or a
        // bad header ends only this file, and the next is still checked.
        if (!lector->leer([this](const Fila &fila) { this->fila(fila); },
                [this, before](qint64 read) {
                    m_hecho = before + read;
                    if (m_opciones.progreso && !m_opciones.progreso(m_hecho, m_total))
                        return false;
                    return true;
                }))
            throw ImportCancelled();
    } catch (const ErrorLectura &error) {
        problema(error.linea, error.motivo, error.columna);
        leido = false;
    } catch (const CabeceraMala &) {
    }
    // The header is still awaited although the file was read to its end: either its only row was
    // taken for a title, or no row came at all. After a reading error leido is false, so that the
    // file does not get a second, misleading message.
    if (m_cabecera && leido && m_titulo)
        problema(m_titulo->first,
            QStringLiteral("la cabecera no nombra las columnas de temas, de preguntas ni de "
                           "jugadores, y no hay otra fila debajo"));
    else if (m_cabecera && leido)
        problema(1, QStringLiteral("el archivo está vacío"));
    for (const QString &aviso : lector->avisos())
        m_resumen.avisos << QStringLiteral("%1 %2").arg(m_nombres[index], aviso);
    // The reader dies with this call, so the pointer to it is dropped.
    m_lector = nullptr;
    m_hecho = before + std::max<qint64>(device.size(), 0);
}

QString Importacion::titulo(const Fila &fila)
{
    // Empty cells are skipped and the others joined with one space: the cells "Curso", "" and "
    // Historia " give "Curso Historia".
    QStringList cells;
    for (int i = 0; i < fila.size(); ++i) {
        const QString cell = texto(fila.campo(i)).trimmed();
        if (!cell.isEmpty())
            cells << cell;
    }
    return cells.join(QLatin1Char(' '));
}

void Importacion::cabecera(const Fila &fila)
{
    // Cleared first, so that a header refused with CabeceraMala is not reported again by archivo
    // as missing. Only the title case below sets it back to true.
    m_cabecera = false;
    m_ancho = fila.size();
    // For each known column, its position in the file; -1 means that the header does not name it.
    m_columna.fill(-1);
    bool good = true;
    QList<std::pair<int, QString>> unknown;
    for (int i = 0; i < fila.size(); ++i) {
        const QString name = texto(fila.campo(i)).trimmed();
        qsizetype known = -1;
        // Names match without regard to case or to blanks at their ends, so " tema " is the column
        // Tema.
        for (qsizetype c = 0; c < Columnas && known < 0; ++c) {
            if (name.compare(nombresColumnas()[c], Qt::CaseInsensitive) == 0)
                known = c;
        }
        if (known < 0) {
            if (!name.isEmpty())
                unknown << std::pair { i, name };
            continue;
        }
        // The first position is kept when a name comes twice. The loop goes on, so that one pass
        // reports every repeated column.
        int &at = m_columna[static_cast<size_t>(known)];
        if (at >= 0) {
            problema(1,
                QStringLiteral("la columna %1 está dos veces en la cabecera (columnas %2 y %3)")
                    .arg(nombresColumnas()[known])
                    .arg(at + 1)
                    .arg(i + 1));
            good = false;
            continue;
        }
        at = i;
    }
    const auto has = [&](Columna c) { return m_columna[c] >= 0; };
    QList<Columna> required;
    // The order of these tests decides the kind of file. Tipo comes first because an exported file
    // also has the columns of topics and questions; Pregunta comes before ID, so a questions file
    // with an extra ID column is still read as questions.
    if (has(CTipo)) {
        m_tipo = Tipo::Mixto;
        // Relies on the enum listing the columns from CTipo to CGrupo one after another; a new
        // value between them would become required in exported files.
        for (int c = CTipo; c <= CGrupo; ++c)
            required << static_cast<Columna>(c);
    } else if (has(CPregunta)) {
        m_tipo = Tipo::Preguntas;
        required = QList<Columna>(ColumnasPregunta.begin(), ColumnasPregunta.end());
    } else if (has(CID)) {
        m_tipo = Tipo::Temas;
        required = { CID, CNombre };
    } else if (has(CJugador)) {
        m_tipo = Tipo::Jugadores;
        required = { CJugador }; // without Activo every player plays
    } else if (!m_titulo && fila.linea == m_primeraFila) {
        // A title above the header, as a teacher's sheet often has: the next row may be
        // the header.
        m_titulo = std::pair { fila.linea, titulo(fila) };
        m_cabecera = true;
        return;
    } else {
        // With a title above, the problem points at the title's line, where the reader of the
        // message would look for the header first.
        problema(m_titulo ? m_titulo->first : fila.linea,
            QStringLiteral(
                "la cabecera no nombra las columnas de temas (ID, Nombre, Nota), de "
                "preguntas (Pregunta, RespuestaValida, Respuesta1, Respuesta2, "
                "Respuesta3, Tema, Grupo) ni de jugadores (Jugador, Activo, Puntuacion)%1")
                .arg(m_lector->comoSeLeyo()));
        throw CabeceraMala {};
    }
    // All the missing columns are reported before the throw, so that they can be put right in one
    // go.
    for (const Columna c : std::as_const(required)) {
        if (!has(c)) {
            problema(fila.linea, QStringLiteral("falta la columna %1").arg(nombresColumnas()[c]));
            good = false;
        }
    }
    if (!good)
        throw CabeceraMala {};
    // Told only now, once a later row has proved to be a good header. The title is cut to 60
    // characters to keep the notice short.
    if (m_titulo)
        m_resumen.avisos << QStringLiteral("%1: la línea %2 («%3») es un título y no se ha "
                                           "importado; la cabecera es la línea %4")
                                .arg(m_nombres[m_archivo])
                                .arg(m_titulo->first)
                                .arg(visible(m_titulo->second.left(60)))
                                .arg(fila.linea);
    // Known columns another kind of file uses go unused here too.
    QList<Columna> usadas = required;
    if (m_tipo == Tipo::Temas)
        usadas << CNota;
    else if (m_tipo == Tipo::Jugadores)
        usadas << CActivo << CPuntuacion;
    else
        usadas << CImagen; // a question's picture
    for (int c = 0; c < Columnas; ++c) {
        if (has(static_cast<Columna>(c)) && !usadas.contains(static_cast<Columna>(c)))
            unknown << std::pair { m_columna[static_cast<size_t>(c)], nombresColumnas()[c] };
    }
    // Puts the names back in the order of the file, since the known but unused ones were added
    // last. For the header "ID,Grupo,Nombre,Extra" the list is Extra, Grupo before the sort and
    // Grupo, Extra after it.
    std::sort(unknown.begin(), unknown.end());
    if (!unknown.isEmpty()) {
        QStringList names;
        for (const auto &[at, name] : std::as_const(unknown))
            names << visible(name);
        m_resumen.avisos << QStringLiteral("%1: Columnas que no se usan: %2")
                                .arg(m_nombres[m_archivo], names.join(QStringLiteral(", ")));
    }
}

void Importacion::fila(const Fila &fila)
{
    if (m_cabecera) {
        // 0 stands for no row seen yet. cabecera compares this line with its own row to know
        // whether that row may be a title.
        if (m_primeraFila == 0)
            m_primeraFila = fila.linea;
        cabecera(fila);
        return;
    }
    // A row whose fields are all empty is skipped before its width is checked, so blank lines
    // between or after the rows are not problems. A field with only a space is not empty.
    bool empty = true;
    for (int i = 0; i < fila.size() && empty; ++i)
        empty = fila.campo(i).isEmpty();
    if (empty)
        return;
    if (fila.size() < m_ancho) {
        QString missing;
        for (int c = 0; c < Columnas; ++c) {
            // Fields are counted from 0, so the first missing one is at the position equal to the
            // row's size. With 5 fields under a header of 7, it is the column at position 5; if
            // that one has no known name, the message says 6.
            if (m_columna[static_cast<size_t>(c)] == fila.size())
                missing = nombresColumnas()[c];
        }
        problema(fila.linea,
            QStringLiteral("falta la columna %1 (la fila tiene %2 y la cabecera %3)")
                .arg(missing.isEmpty() ? QString::number(fila.size() + 1) : missing,
                    cuenta(fila.size(), QStringLiteral("campo"), QStringLiteral("campos")),
                    QString::number(m_ancho)));
        return;
    }
    // Extra fields are refused even when they are empty: one unquoted separator inside a text
    // would shift every field after it.
    if (fila.size() > m_ancho) {
        problema(fila.linea,
            QStringLiteral("la fila tiene %1 y la cabecera solo %2")
                .arg(cuenta(fila.size(), QStringLiteral("campo"), QStringLiteral("campos")))
                .arg(m_ancho));
        return;
    }
    // tema, pregunta and jugador read the row through valor, which uses this pointer. It is good
    // only during this call, as the row belongs to the reader.
    m_fila = &fila;
    switch (m_tipo) {
    case Tipo::Temas:
        tema();
        break;
    case Tipo::Preguntas:
        pregunta();
        break;
    case Tipo::Jugadores:
        jugador();
        break;
    // In an exported file each row says its own kind, so topics and questions may be mixed. Any
    // other word is a problem of that row alone.
    case Tipo::Mixto: {
        const QString tipo = texto(valor(CTipo)).trimmed();
        if (tipo.compare(QLatin1String("Tema"), Qt::CaseInsensitive) == 0)
            tema();
        else if (tipo.compare(QLatin1String("Pregunta"), Qt::CaseInsensitive) == 0)
            pregunta();
        else
            problema(fila.linea,
                QStringLiteral("el tipo %1 no es ni Tema ni Pregunta").arg(citado(valor(CTipo))));
        break;
    }
    }
}

QByteArrayView Importacion::valor(Columna c) const
{
    // The position lies inside the row because fila has refused rows of another width than the
    // header's, and required columns exist because cabecera demands them. For an optional column
    // that the file lacks, the position passed is -1.
    return m_fila->campo(m_columna[static_cast<size_t>(c)]);
}

QList<Problema> Importacion::ordenados() const
{
    QList<std::pair<int, Problema>> keyed;
    // The key is the file's place in the import. A file that could not be opened is not in
    // m_nombres, so it gets -1 and comes first.
    for (const Problema &p : m_problemas)
        keyed << std::pair { static_cast<int>(m_nombres.indexOf(p.archivo)), p };
    // Problems are not always found in line order, as some come after all the files are read. The
    // stable sort keeps those of the same line in the order they were found.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) {
        return std::tie(a.first, a.second.linea) < std::tie(b.first, b.second.linea);
    });
    QList<Problema> result;
    for (const auto &[file, p] : keyed)
        result << p;
    return result;
}

} // namespace detalle

using detalle::Fuente;
using detalle::Importacion;

QString Problema::texto() const
{
    // The name quoted, a line break in it shown as a mark: a file's name cannot pass for a
    // line of the list.
    const QString nombre = QStringLiteral("«%1»").arg(visible(archivo));
    if (linea <= 0)
        return QStringLiteral("%1: %2").arg(nombre, motivo); // the file as a whole
    if (columna > 0)
        return QStringLiteral("%1, línea %2, columna %3: %4")
            .arg(nombre)
            .arg(linea)
            .arg(columna)
            .arg(motivo);
    return QStringLiteral("%1, línea %2: %3").arg(nombre).arg(linea).arg(motivo);
}

QString Resumen::importados() const
{
    return QStringLiteral("%1, %2 y %3")
        .arg(cuenta(temas, QStringLiteral("tema"), QStringLiteral("temas")),
            cuenta(preguntas, QStringLiteral("pregunta"), QStringLiteral("preguntas")),
            cuenta(jugadores, QStringLiteral("jugador"), QStringLiteral("jugadores")));
}

QString Resumen::repetidas() const
{
    // Kinds with nothing repeated are left out, unlike in importados, which also names the zeros.
    QStringList parts;
    if (preguntasRepetidas > 0)
        parts << cuenta(
            preguntasRepetidas, QStringLiteral("pregunta"), QStringLiteral("preguntas"));
    if (temasRepetidos > 0)
        parts << cuenta(temasRepetidos, QStringLiteral("tema"), QStringLiteral("temas"));
    if (jugadoresRepetidos > 0)
        parts << cuenta(jugadoresRepetidos, QStringLiteral("jugador"), QStringLiteral("jugadores"));
    if (parts.isEmpty())
        return {};
    return QStringLiteral("omitidas por repetidas: %1").arg(parts.join(QStringLiteral(", ")));
}

ImportError::ImportError(
    QList<Problema> problemas, QStringList notas, qsizetype total, Resumen resumen)
    : m_problemas(std::move(problemas))
    , m_notas(std::move(notas))
    , m_total(total < 0 ? m_problemas.size() : total)
    , m_resumen(std::move(resumen))
{
    // what() hands out a pointer into these bytes, so the text is built once and kept with the
    // exception. It has to come after the other members are set, because lineas reads them.
    m_utf8 = lineas().join(QLatin1Char('\n')).toUtf8();
}

QStringList ImportError::lineas() const
{
    QStringList lines;
    for (const Problema &p : m_problemas)
        lines << p.texto();
    // With 130 problems found and 100 held, the line speaks of 30 more.
    if (m_total > m_problemas.size())
        lines << QStringLiteral("… y %1 más con problemas")
                     .arg(cuenta(m_total - m_problemas.size(), QStringLiteral("fila"),
                         QStringLiteral("filas")));
    lines << m_notas;
    return lines;
}

Resumen importar(QSqlDatabase &db, const QList<Archivo> &archivos, const Opciones &opciones)
{
    // The buffers own the data and the sources only point at them, so they must live until
    // ejecutar returns. Each is allocated on its own, so its address holds when the vector grows.
    std::vector<std::unique_ptr<QBuffer>> buffers;
    QList<Fuente> fuentes;
    for (const Archivo &archivo : archivos) {
        auto buffer = std::make_unique<QBuffer>();
        // The data is set before opening, since an open QBuffer does not accept new data.
        buffer->setData(archivo.contenido);
        buffer->open(QIODevice::ReadOnly);
        fuentes << Fuente { archivo.nombre, buffer.get() };
        buffers.push_back(std::move(buffer));
    }
    return Importacion(db, opciones).ejecutar(fuentes);
}

Resumen importarArchivos(QSqlDatabase &db, const QStringList &rutas, const Opciones &opciones)
{
    std::vector<std::unique_ptr<QFile>> files;
    QList<Fuente> fuentes;
    QList<Problema> problemas;
    for (const QString &ruta : rutas) {
        auto file = std::make_unique<QFile>();
        // A file that fails to open does not end the import: it is passed on as a problem, so
        // nothing is stored but the other files are still checked.
        if (const std::optional<Problema> problema = abrir(*file, ruta)) {
            problemas << *problema;
            continue;
        }
        fuentes << Fuente { ruta, file.get() };
        files.push_back(std::move(file));
    }
    return Importacion(db, opciones).ejecutar(fuentes, problemas);
}

struct ArchivosAbiertos::Abierto {
    QString ruta;
    QFile file;
};

ArchivosAbiertos::ArchivosAbiertos(const QStringList &rutas)
{
    for (const QString &ruta : rutas) {
        auto abierto = std::make_unique<Abierto>();
        abierto->ruta = ruta;
        if (const std::optional<Problema> problema = abrir(abierto->file, ruta)) {
            m_problemas << *problema;
            continue;
        }
        m_archivos.push_back(std::move(abierto));
    }
}

// Defined here, where Abierto is complete; unique_ptr needs that to delete it, and the header only
// declares it.
ArchivosAbiertos::~ArchivosAbiertos() = default;

qint64 ArchivosAbiertos::total() const
{
    qint64 sum = 0;
    for (const auto &abierto : m_archivos)
        sum += std::max<qint64>(abierto->file.size(), 0);
    return sum;
}

// Each file's size and SHA-256, read from its open descriptor.
void ArchivosAbiertos::huellas(QList<QByteArray> &out) const
{
    out.clear();
    for (const auto &abierto : m_archivos) {
        QFile &file = abierto->file;
        QCryptographicHash hash(QCryptographicHash::Sha256);
        // Reads the whole file from its start and leaves the position at its end, so whoever reads
        // the file next has to seek back first.
        if (!file.seek(0) || !hash.addData(&file))
            throw ArchivoCambiado(
                QStringLiteral("No se puede leer %1: %2")
                    .arg(QDir::toNativeSeparators(abierto->ruta), file.errorString()));
        // The size in digits, a colon and the raw digest. It is meant only for comparing, not for
        // showing.
        out << QByteArray::number(file.size()) + ':' + hash.result();
    }
}

Resumen ArchivosAbiertos::comprobar(QSqlDatabase &db, Opciones opciones)
{
    opciones.escribir = false;
    QList<QByteArray> antes;
    huellas(antes);
    QList<Fuente> fuentes;
    for (const auto &abierto : m_archivos) {
        // huellas has left the file at its end; without this the import would find nothing to
        // read.
        abierto->file.seek(0);
        fuentes << Fuente { abierto->ruta, &abierto->file };
    }
    // Emptied before the check, so that one that is cancelled or fails in the database leaves no
    // fingerprints and a later guardar refuses to store.
    m_comprobadas.clear();
    const auto recordar = [&] {
        QList<QByteArray> despues;
        huellas(despues);
        // A file that changed while it was read was not checked as it is now.
        m_comprobadas = despues == antes ? despues : QList<QByteArray>();
    };
    try {
        const Resumen resumen = Importacion(db, opciones).ejecutar(fuentes, m_problemas);
        recordar();
        return resumen;
    } catch (const ImportError &) {
        // A check that found problems has still read the files, so its fingerprints are kept as
        // well.
        recordar();
        throw;
    }
}

Resumen ArchivosAbiertos::guardar(QSqlDatabase &db, Opciones opciones)
{
    opciones.escribir = true;
    QList<Fuente> fuentes;
    for (const auto &abierto : m_archivos) {
        if (!abierto->file.seek(0))
            throw ArchivoCambiado(
                QStringLiteral("No se puede leer %1: %2")
                    .arg(QDir::toNativeSeparators(abierto->ruta), abierto->file.errorString()));
        fuentes << Fuente { abierto->ruta, &abierto->file };
    }
    // Runs after the rows are stored and before the commit, so it covers changes made while the
    // store itself was reading. It replaces any antesDeGuardar the caller gave.
    opciones.antesDeGuardar = [this] {
        QList<QByteArray> ahora;
        huellas(ahora);
        for (qsizetype i = 0; i < ahora.size(); ++i) {
            // Both lists follow the order of m_archivos, so the same index is the same file. A
            // list left empty by comprobar fails at the first file.
            if (i >= m_comprobadas.size() || ahora[i] != m_comprobadas[i])
                throw ArchivoCambiado(
                    QStringLiteral("%1 ha cambiado desde que se comprobó: no se ha importado "
                                   "nada. Vuelve a importarlo para ver lo que tiene ahora")
                        .arg(QDir::toNativeSeparators(m_archivos[static_cast<size_t>(i)]->ruta)));
        }
    };
    // The files that could not be opened go along as problems, so ejecutar stores nothing while
    // there is one.
    return Importacion(db, opciones).ejecutar(fuentes, m_problemas);
}

Resumen cargarInicial(QSqlDatabase &db)
{
    QList<Archivo> archivos;
    for (const char *name : { "temas", "preguntas", "jugadores" }) {
        const QString path = QStringLiteral(":/catalogue/%1.csv").arg(QLatin1String(name));
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw DatabaseError(QStringLiteral("Falta el catálogo inicial %1").arg(path));
        // All three files are read before importar starts, so a missing one throws with the
        // database untouched. They are then stored in one transaction, all or none.
        archivos << Archivo { path, file.readAll() };
    }
    return importar(db, archivos);
}

} // namespace store::catalogo
