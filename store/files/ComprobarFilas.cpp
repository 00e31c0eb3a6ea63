// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// The checks of each row an import reads: a topic, a question, a player, and at the end the
// topics that questions named and no file gave.
#include "Importacion.h"
#include "store/dataset/Field.h"
#include "store/operations/Pregunta.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <limits>

namespace store::catalogo::detalle {

// Decides the fate of each imported row: it is reported as a problem, counted as a repeat, or
// counted as good and handed to the writer if there is one. Rows share the maps of topics,
// fingerprints and players seen so far, so what was read earlier affects how later rows are
// judged. A question may name a topic not met yet; temasQueFaltan settles those once the rows have
// been read, and notas then draws its advice from the counters left behind. Topic names are looked
// up without regard to case through an index built from m_temas when first needed.
QByteArray Importacion::idPorNombre(QByteArrayView nombre)
{
    // Adding a topic to m_temas makes the sizes differ, so the next lookup rebuilds the index and
    // finds it.
    if (m_idsPorNombre.size() != m_temas.size()) {
        m_idsPorNombre.clear();
        for (auto it = m_temas.constBegin(); it != m_temas.constEnd(); ++it)
            m_idsPorNombre.insert(texto(it->nombre).toCaseFolded(), it.key());
    }
    return m_idsPorNombre.value(texto(nombre).trimmed().toCaseFolded());
}

// Keeps two counters that notas compares: all differences, and those that disappear when both
// texts are trimmed. " Grupo 1" against "Grupo 1" raises both; "Grupo 12" against "Grupo 1" raises
// only the first.
void Importacion::diferencia(const QString &value, const QString &closest)
{
    ++m_diferencias;
    if (value != closest && value.trimmed() == closest.trimmed())
        ++m_soloBlancos;
}

// Reports the first column that holds a null character and stops there, so a row gives at most one
// such problem. Callers drop the row on false.
bool Importacion::sinNulos(std::initializer_list<Columna> columns)
{
    for (const Columna c : columns) {
        const QByteArrayView value = valor(c);
        // The empty test comes first because an empty view may hold a null pointer, which memchr
        // must not be given.
        if (!value.isEmpty() && std::memchr(value.data(), 0, static_cast<size_t>(value.size()))) {
            problema(m_fila->linea,
                QStringLiteral("el campo «%1» no admite el carácter nulo (U+0000)")
                    .arg(nombresColumnas()[c]));
            return false;
        }
    }
    return true;
}

QString Importacion::lugar(const TemaVisto &tema) const
{
    // A negative archivo marks a topic that was loaded from the database and so has no file or
    // line to show.
    if (tema.archivo < 0)
        return QStringLiteral("ya está en la base de datos");
    if (tema.archivo == m_archivo)
        return QStringLiteral("ya aparece en la línea %1").arg(tema.linea);
    return QStringLiteral("ya aparece en la línea %1 de %2")
        .arg(tema.linea)
        .arg(m_nombres[tema.archivo]);
}

// Checks a topic row and records it in m_temas, where questions look for it. Each failed check
// reports one problem and ends the row.
void Importacion::tema()
{
    if (!sinNulos({ CID, CNombre, CNota }))
        return;
    const QByteArrayView id = valor(CID);
    const QByteArrayView nombre = valor(CNombre);
    const QByteArrayView nota = valor(CNota);
    const int linea = m_fila->linea;
    if (id.isEmpty()) {
        problema(linea, QStringLiteral("el tema no tiene ID"));
        return;
    }
    if (anchura(id) > AnchoIdTema) {
        problema(linea,
            QStringLiteral("el ID del tema %1 tiene más de %2 caracteres")
                .arg(citado(id))
                .arg(AnchoIdTema));
        return;
    }
    const auto seen = m_temas.constFind(id.toByteArray());
    // The first row with an ID stands. A later one with the same name and note only counts as
    // repeated; one with other content is reported and does not replace it.
    if (seen != m_temas.constEnd()) {
        if (seen->nombre == nombre && seen->nota == nota) {
            ++m_resumen.temasRepetidos;
            return;
        }
        problema(linea,
            QStringLiteral("el tema %1 %2 con otro contenido: allí %3, %4; aquí %5, %6")
                .arg(citado(id), lugar(*seen), citado(seen->nombre), citado(seen->nota),
                    citado(nombre), citado(nota)));
        return;
    }
    if (anchura(nombre) > AnchoNombreTema || anchura(nota) > AnchoNotaTema) {
        problema(linea,
            QStringLiteral("el nombre o la nota del tema %1 tiene más de %2 caracteres")
                .arg(citado(id))
                .arg(std::max(AnchoNombreTema, AnchoNotaTema)));
        return;
    }
    // Recorded whether or not there is a writer, so repeats and the questions' topics are checked
    // alike in both cases. toByteArray copies the bytes, so the entry does not depend on the row's
    // views.
    m_temas.insert(
        id.toByteArray(), TemaVisto { nombre.toByteArray(), nota.toByteArray(), m_archivo, linea });
    if (m_escritor)
        m_escritor->tema(id, nombre, nota);
    ++m_resumen.temas;
}

// Fills in and resolves the fields before taking the fingerprint, then validates answer, group,
// topic and picture in that order, and only then writes. campos holds views, so whatever they
// point to must outlive the call to the writer.
void Importacion::pregunta()
{
    Campos7 campos;
    for (size_t i = 0; i < ColumnasPregunta.size(); ++i)
        campos[i] = valor(ColumnasPregunta[i]);
    if (!sinNulos(
            { CPregunta, CRespuestaValida, CRespuesta1, CRespuesta2, CRespuesta3, CTema, CGrupo }))
        return;
    // What the file leaves out, the import's options give.
    bool porNombre = m_lector && m_lector->temaPorNombre();
    // The default topic may be given by name too, whatever the file's format, hence porNombre is
    // set here.
    if (campos[5].isEmpty() && !m_temaPorDefecto.isEmpty()) {
        campos[5] = m_temaPorDefecto;
        porNombre = true;
    }
    if (campos[6].isEmpty())
        campos[6] = m_grupoPorDefecto;
    // The lookup by name is skipped when the text is the last topic found or a known ID, so an ID
    // wins over a topic name spelled the same.
    if (porNombre && !campos[5].isEmpty() && campos[5] != QByteArrayView(m_ultimoTema)
        && !m_temas.contains(campos[5].toByteArray())) {
        // A category names a topic by its ID or, failing that, by its name.
        m_temaHallado = idPorNombre(campos[5]);
        // m_temaHallado is a member because campos[5] becomes a view of its bytes. When no name
        // matches, the text stays as it was and is treated below as the ID of a topic not seen
        // yet.
        if (!m_temaHallado.isEmpty())
            campos[5] = m_temaHallado;
    }
    // A row already stored, or met before in these files, is left out whatever it holds.
    if (!m_huellas.insertar(m_huella(campos))) {
        ++m_resumen.preguntasRepetidas;
        return;
    }
    const int linea = m_fila->linea;
    const QByteArrayView valida = campos[1];
    if (campos[0].isEmpty()) {
        problema(linea, QStringLiteral("la pregunta está vacía"));
        return;
    }
    if (!tieneAcierto(valida, campos[2], campos[3], campos[4])) {
        const QString value = texto(valida);
        const QStringList options = { texto(campos[2]), texto(campos[3]), texto(campos[4]) };
        // There are three options, so masParecida cannot return -1 and the index is valid. Option
        // 0 is shown as A, option 2 as C.
        const qsizetype closest = masParecida(value, options);
        diferencia(value, options[closest]);
        problema(linea,
            QStringLiteral("la respuesta válida «%1» no es igual a ninguna de las tres "
                           "opciones; la más parecida es «%2» (opción %3)")
                .arg(visible(value), visible(options[closest]),
                    QString(QLatin1Char(static_cast<char>('A' + closest)))));
        return;
    }
    const QByteArrayView grupo = campos[6];
    const QStringList &groups = GrupoPregunta();
    // The UTF-8 forms are made once and kept, so an ordinary row compares bytes without converting
    // its group to a QString.
    static const QList<QByteArray> groupBytes = [] {
        QList<QByteArray> list;
        for (const QString &g : GrupoPregunta())
            list << g.toUtf8();
        return list;
    }();
    if (std::none_of(groupBytes.begin(), groupBytes.end(),
            [&](const QByteArray &g) { return grupo == QByteArrayView(g); })) {
        const QString value = texto(grupo);
        // An empty group gets its own message, and is not counted in diferencia, because there is
        // no text to compare with the groups.
        if (value.isEmpty()) {
            problema(linea,
                m_lector && m_lector->temaPorNombre()
                    ? QStringLiteral("la pregunta no tiene grupo: un archivo %1 no lo dice; "
                                     "elígelo al importar (van de «Grupo 1» a «Grupo 11»)")
                          .arg(m_lector->formato())
                    : QStringLiteral("la pregunta no tiene grupo (van de «Grupo 1» a «Grupo 11»)"));
            return;
        }
        const qsizetype closest = masParecida(value, groups);
        diferencia(value, groups[closest]);
        problema(linea,
            QStringLiteral("el grupo «%1» no existe (van de «Grupo 1» a «Grupo 11»); el más "
                           "parecido es «%2»")
                .arg(visible(value), groups[closest]));
        return;
    }
    const QByteArrayView tema = campos[5];
    // An empty topic is accepted here, and a topic equal to the last one found needs no lookup.
    if (!tema.isEmpty() && tema != QByteArrayView(m_ultimoTema)) {
        const QByteArray id = tema.toByteArray();
        if (m_temas.contains(id)) {
            m_ultimoTema = id; // rows mostly name the topic the row before named
        } else {
            // It may still come later in these files.
            Faltan &faltan = m_faltan[id];
            // Only the first ProblemasGuardados places are kept for messages, while filas goes on
            // counting, so one absent topic named by thousands of rows does not fill memory.
            if (faltan.lugares.size() < ProblemasGuardados)
                faltan.lugares << Lugar { m_archivo, linea };
            ++faltan.filas;
        }
    }
    std::optional<Imagen> imagen;
    // The two kinds of picture fail differently: one embedded in the file leaves a warning and the
    // question is still stored, while one named by path reports a problem and drops the row.
    if (m_lector && m_lector->imagenEnLinea()) {
        if (!valor(CImagen).isEmpty())
            imagen = imagenEnLinea(linea, valor(CImagen));
    } else if (const QString nombre = texto(valor(CImagen)).trimmed(); !nombre.isEmpty()) {
        imagen = imagenDeFila(linea, nombre);
        if (!imagen)
            return;
    }
    // A picture is stored under the question's key, so this row needs preguntaConClave; the others
    // may be held back and sent in groups.
    if (m_escritor && imagen)
        imagenes::guardar(m_db, m_escritor->preguntaConClave(campos), *imagen);
    else if (m_escritor)
        m_escritor->pregunta(campos);
    ++m_resumen.preguntas;
}

std::optional<Imagen> Importacion::imagenEnLinea(int linea, QByteArrayView base64)
{
    // A picture the file carries that cannot be used is left out, and the question imported.
    const auto fuera = [&](const QString &porQue) {
        m_resumen.avisos << Problema { m_nombres[m_archivo], linea,
            QStringLiteral("se ha dejado fuera una imagen: %1").arg(porQue) }
                                .texto();
        return std::nullopt;
    };
    // porQueNo is asked once and its answer kept for both kinds of picture. An empty reason means
    // that pictures can be stored.
    if (!m_sinImagenes)
        m_sinImagenes = imagenes::porQueNo(m_db);
    if (!m_sinImagenes->isEmpty())
        return fuera(*m_sinImagenes);
    if (!m_opciones.imagen)
        return fuera(QStringLiteral("aquí no se importan imágenes"));
    QString porQue;
    // fromBase64 skips characters outside its alphabet by default, so line breaks in the encoded
    // text do no harm; whether the bytes are a usable picture is left to the imagen option, which
    // explains a refusal in porQue.
    std::optional<Imagen> imagen
        = m_opciones.imagen(QByteArray::fromBase64(base64.toByteArray()), &porQue);
    if (!imagen)
        return fuera(porQue);
    return imagen;
}

// Loads a picture named by path. An empty result means that the problem has been reported, so the
// caller only has to leave the row.
std::optional<Imagen> Importacion::imagenDeFila(int linea, const QString &nombre)
{
    // Columns are held from 0 and reported from 1: index 7 is shown as column 8.
    const int columna = m_columna[CImagen] + 1;
    const QString citada = QStringLiteral("«%1»").arg(visible(nombre));
    const auto mal = [&](const QString &motivo) {
        problema(linea, motivo, columna);
        return std::nullopt;
    };
    if (!m_sinImagenes)
        m_sinImagenes = imagenes::porQueNo(m_db);
    if (!m_sinImagenes->isEmpty())
        return mal(QStringLiteral("la pregunta tiene la imagen %1, y no se puede guardar: %2")
                       .arg(citada, *m_sinImagenes));
    if (!m_opciones.imagen)
        return mal(QStringLiteral("la pregunta tiene la imagen %1, y aquí no se importan imágenes")
                       .arg(citada));
    // A picture is named by its path from the file's folder, with / or \ between folders.
    QString ruta = nombre;
    ruta.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Refuses paths such as /fotos/a.png and C:/fotos/a.png, which do not start from the file's
    // folder.
    if (ruta.startsWith(QLatin1Char('/')) || (ruta.size() > 1 && ruta[1] == QLatin1Char(':')))
        return mal(QStringLiteral("la imagen %1 debe ser la ruta de un archivo junto al CSV, "
                                  "no una ruta completa")
                       .arg(citada));
    // Folding the path first brings any climb to the front: fotos/../../a.png becomes ../a.png,
    // which the test for ../ below catches.
    ruta = QDir::cleanPath(ruta);
    const QDir carpeta = QFileInfo(m_nombres[m_archivo]).absoluteDir();
    const QFileInfo info(carpeta.filePath(ruta));
    // The closing slash keeps a folder /datos/csv from matching /datos/csv2/a.png. Canonical paths
    // resolve symbolic links, so a link inside the folder that leads out of it is refused; they
    // exist only for files that exist, hence the test of info.exists().
    const QString dentro = carpeta.canonicalPath() + QLatin1Char('/');
    if (ruta == QLatin1String("..") || ruta.startsWith(QLatin1String("../"))
        || (info.exists() && !info.canonicalFilePath().startsWith(dentro)))
        return mal(QStringLiteral("la imagen %1 está fuera de la carpeta del CSV").arg(citada));
    if (!info.exists())
        return mal(QStringLiteral("no existe el archivo de la imagen %1").arg(citada));
    if (!info.isFile())
        return mal(QStringLiteral("la imagen %1 no es un archivo").arg(citada));
    // No picture that may be stored comes from a larger file.
    constexpr qint64 MayorArchivo = qint64 { 64 } << 20;
    // Tested before readAll, so a larger file is never loaded into memory.
    if (info.size() > MayorArchivo)
        return mal(QStringLiteral("el archivo de la imagen %1 tiene más de 64 MiB").arg(citada));
    QFile file(info.filePath());
    if (!file.open(QIODevice::ReadOnly))
        return mal(
            QStringLiteral("no se puede leer la imagen %1: %2").arg(citada, file.errorString()));
    QString porQue;
    std::optional<Imagen> imagen = m_opciones.imagen(file.readAll(), &porQue);
    if (!imagen)
        return mal(QStringLiteral("%1: %2").arg(citada, porQue));
    return imagen;
}

// Checks score, repeat, active mark and name width in that order. A player enters m_jugadores only
// after passing them all, so a faulty row is reported each time it appears, unlike a repeated
// question.
void Importacion::jugador()
{
    if (!sinNulos({ CJugador, CActivo, CPuntuacion }))
        return;
    const int linea = m_fila->linea;
    const QByteArrayView nombre = valor(CJugador);
    const QString puntuacion = texto(valor(CPuntuacion)).trimmed();
    bool ok = true;
    // An empty score counts as 0 and leaves ok true. Reading 64 bits first lets the range be
    // tested: 2147483648 is read correctly and then refused.
    const qint64 puntos = puntuacion.isEmpty() ? 0 : puntuacion.toLongLong(&ok);
    if (!ok || puntos < std::numeric_limits<qint32>::min()
        || puntos > std::numeric_limits<qint32>::max()) {
        problema(linea,
            QStringLiteral("la puntuación «%1» no es un número entero de 32 bits")
                .arg(visible(puntuacion)));
        return;
    }
    // Name and score together identify a player: the same name with another score is a new row,
    // while a different active mark alone still makes a repeat.
    if (m_jugadores.contains(claveJugador(nombre, puntos))) {
        ++m_resumen.jugadoresRepetidos;
        return;
    }
    bool activo = true;
    // Without the column each player is active; with it, an empty value is a problem and not a
    // default.
    if (m_columna[CActivo] >= 0) {
        try {
            const std::optional<bool> parsed
                = parseBoolean(texto(valor(CActivo)), QStringLiteral("Activo"));
            if (!parsed) {
                problema(linea, QStringLiteral("Field 'Activo' must have a value"));
                return;
            }
            activo = *parsed;
        } catch (const FieldError &error) {
            problema(linea, error.message());
            return;
        }
    }
    if (anchura(nombre) > AnchoJugador) {
        problema(linea,
            QStringLiteral("el nombre del jugador tiene más de %1 caracteres").arg(AnchoJugador));
        return;
    }
    m_jugadores.insert(claveJugador(nombre, puntos));
    if (m_escritor)
        m_escritor->jugador(nombre, activo, puntos);
    ++m_resumen.jugadores;
}

// Must run after the last row, since a topic counts as missing only if no file gave it. It also
// moves m_archivo, so no row may be read afterwards on the strength of its value.
void Importacion::temasQueFaltan()
{
    QStringList ids;
    // At most 5000 IDs are compared, which bounds the edit distances worked out for each missing
    // topic.
    for (auto it = m_temas.constBegin(); it != m_temas.constEnd() && ids.size() < 5000; ++it)
        ids << texto(it.key());
    for (auto it = m_faltan.constBegin(); it != m_faltan.constEnd(); ++it) {
        if (m_temas.contains(it.key()))
            continue;
        const QString id = texto(it.key());
        m_faltanTemas = true;
        // Its rows were counted as good while the topic could still come later.
        m_resumen.preguntas -= static_cast<int>(it.value().filas);
        QString motivo = QStringLiteral("el tema «%1» no existe").arg(visible(id));
        qsizetype closest = -1;
        // The edit distance counts each change of case, so "ARTE" and "arte" are 4 apart; looking
        // for the same ID in other case first keeps a nearer but unrelated one from winning.
        for (qsizetype i = 0; i < ids.size() && closest < 0; ++i) {
            if (ids[i].compare(id, Qt::CaseInsensitive) == 0)
                closest = i; // the same ID written in other case
        }
        if (closest < 0)
            closest = masParecida(id, ids);
        // A suggestion must be within half the ID's length, with a minimum of 2: up to 2 changes
        // for a 4-character ID, 5 for one of 10. Anything further would only mislead.
        if (closest >= 0
            && (ids[closest].compare(id, Qt::CaseInsensitive) == 0
                || distancia(id, ids[closest]) <= std::max<qsizetype>(2, id.size() / 2))) {
            diferencia(id, ids[closest]);
            motivo += QStringLiteral("; el más parecido es «%1»").arg(visible(ids[closest]));
        } else {
            // Counted without comparing blanks, so notas cannot claim that all the differences are
            // blanks.
            ++m_diferencias;
        }
        for (const Lugar &where : it.value().lugares) {
            // Sets the file the row came from before its problem is reported, as the current file
            // is by now another matter.
            m_archivo = where.archivo;
            problema(where.linea, motivo);
        }
    }
}

// Gives general advice on top of the individual problems, so it needs the counters as
// temasQueFaltan leaves them.
QStringList Importacion::notas() const
{
    QStringList result;
    // A new database, made by this very import, has no topic at all.
    if (m_faltanTemas && m_temasGuardados == 0)
        result << QStringLiteral(
            "La base de datos no tiene ningún tema todavía: importa primero el archivo de "
            "temas (o el que escribe sabelot export), o empieza el programa una vez, que "
            "crea el catálogo inicial.");
    // The blanks advice appears only if there was some difference and each one was a matter of
    // blanks; a single real one silences it.
    if (m_diferencias == 0 || m_soloBlancos != m_diferencias)
        return result;
    return result << QStringLiteral(
               "Todas las diferencias son blancos al principio o al final de un texto (se ven "
               "como ·): Sabelot no los quita por su cuenta, porque cuentan al juzgar una "
               "respuesta; bórralos en la hoja de cálculo y vuelve a importar el archivo.");
}

} // namespace store::catalogo::detalle
