/*
 * Turns CSV text into rows of the tables tema, pregunta and jugador, and turns topics and
 * questions back into CSV. An import has two phases: first leerCsv splits each file into rows, the
 * header decides the kind of file, and the rows are checked into lists in memory while problems
 * gather in one list. If there are no problems, a single transaction inserts the lists; otherwise
 * they are thrown together as an ImportError before anything is written. importarArchivos and
 * cargarInicial gather file contents and pass them to importar, and the in-memory exportar wraps
 * the streaming one.
 */
#include "Catalogo.h"

#include "Field.h"
#include "Schema.h"
#include "Sql.h"
#include "StoreError.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <QStringDecoder>

#include <limits>
#include <tuple>

#include <csv.h>

namespace store::catalogo {

namespace {

// The order is a contract. importar fills Pregunta::valores in it and then reads by position: 0
// the question, 1 the valid answer, 2 to 4 the options, 5 the topic, 6 the group. The insert
// statement and the select in exportar name their columns in the same order.
const QStringList &columnasPregunta()
{
    static const QStringList columns
        = { QStringLiteral("Pregunta"), QStringLiteral("RespuestaValida"),
              QStringLiteral("Respuesta1"), QStringLiteral("Respuesta2"),
              QStringLiteral("Respuesta3"), QStringLiteral("Tema"), QStringLiteral("Grupo") };
    return columns;
}

const QStringList &columnasTema()
{
    static const QStringList columns
        = { QStringLiteral("ID"), QStringLiteral("Nombre"), QStringLiteral("Nota") };
    return columns;
}

// Eleven columns: Tipo, three of a topic, seven of a question. exportar pads its rows to this
// width by hand, so a column added to either list needs a matching change there; importar refuses
// a row whose field count differs from the header's.
const QStringList &columnasExportadas()
{
    static const QStringList columns
        = QStringList { QStringLiteral("Tipo") } + columnasTema() + columnasPregunta();
    return columns;
}

// State shared by the loop in leerCsv and the two libcsv callbacks, which receive it as a void
// pointer. The loop sets abierta when a row begins and finDeFila clears it when the row ends, so a
// row with line breaks inside quotes keeps the line it began on.
struct Lector {
    QList<Fila> filas;
    Fila actual;
    int linea = 1; // the line being read
    int inicio = 1; // the line the row being read started on
    bool abierta = false;
};

// libcsv passes a field with its outer quotes removed and doubled quotes made single. The bytes
// belong to the parser and need not end in a zero, so the text is copied by its length.
void campo(void *data, size_t length, void *context)
{
    auto *lector = static_cast<Lector *>(context);
    lector->actual.campos << QString::fromUtf8(
        static_cast<const char *>(data), static_cast<qsizetype>(length));
}

void finDeFila(int, void *context)
{
    auto *lector = static_cast<Lector *>(context);
    lector->actual.linea = lector->inicio;
    const qsizetype width = lector->actual.campos.size();
    lector->filas.append(std::move(lector->actual));
    // The moved-from row is replaced by a fresh one, since its contents can't be relied on.
    // Reserving the width of the row just ended spares regrowing the list when the next row is as
    // wide.
    lector->actual = Fila {};
    lector->actual.campos.reserve(width);
    lector->abierta = false;
}

// libcsv trims whatever this callback calls a space from around unquoted fields. Answering 0 keeps
// " a" as it is; it also makes a blank between a closing quote and the comma an error in strict
// mode.
int sinEspacios(unsigned char) { return 0; }

struct Tabla {
    QString archivo;
    QStringList cabecera;
    QList<Fila> filas;
    // Position of a column in the header, or -1 when it is not there. Case and surrounding blanks
    // are ignored, so " tema " matches Tema; of two columns with the same name the first one wins.
    [[nodiscard]] int columna(const QString &nombre) const
    {
        for (int i = 0; i < cabecera.size(); ++i) {
            if (cabecera[i].trimmed().compare(nombre, Qt::CaseInsensitive) == 0)
                return static_cast<int>(i);
        }
        return -1;
    }
};

struct Tema {
    QString id, nombre, nota;
};
struct Pregunta {
    QStringList valores; // in the order of columnasPregunta()
};
struct Jugador {
    QString nombre;
    bool activo = false;
    // Wider than the 32 bits that are stored, so that importar can see a value that is out of
    // range instead of a truncated one.
    qint64 puntuacion = 0;
};

// True for a row of separators alone, such as ",,,", which importar skips without a problem. A
// field holding just a blank makes the row count as filled.
bool filaVacia(const Fila &fila)
{
    return std::all_of(
        fila.campos.begin(), fila.campos.end(), [](const QString &c) { return c.isEmpty(); });
}

// The stored topic IDs, read once at the start of an import, so that checking a row takes a set
// lookup and not a query.
QSet<QString> temasGuardados(const QSqlDatabase &db)
{
    QSet<QString> ids;
    QSqlQuery query = sql::run(db, QStringLiteral("select ID from tema"));
    while (query.next())
        ids.insert(query.value(0).toString());
    return ids;
}

} // namespace

QString Problema::texto() const
{
    return QStringLiteral("%1, línea %2: %3").arg(archivo).arg(linea).arg(motivo);
}

// The whole message is built here because what() is noexcept and returns a bare pointer: the bytes
// have to live as long as the exception does.
ImportError::ImportError(QList<Problema> problemas)
    : m_problemas(std::move(problemas))
{
    QStringList lines;
    for (const Problema &p : std::as_const(m_problemas))
        lines << p.texto();
    m_utf8 = lines.join(QLatin1Char('\n')).toUtf8();
}

QList<Fila> leerCsv(const QByteArray &contenido, const QString &archivo)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    // Decoding is lazy: the conversion to QString is what runs the decoder, and hasError() means
    // nothing before it. The decoded text serves this check alone, as libcsv works on bytes.
    const QString decoded = utf8.decode(contenido);
    if (utf8.hasError())
        throw ImportError({ { archivo, 1, QStringLiteral("el archivo no está en UTF-8") } });
    QByteArray data = contenido;
    // A byte order mark has to go before parsing: in front of a quoted first header it would turn
    // the opening quote into a quote inside an unquoted field, which strict mode rejects.
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);

    csv_parser parser;
    // CSV_STRICT refuses stray quotes instead of guessing at their meaning, and CSV_STRICT_FINI
    // makes csv_fini fail when the text ends inside quotes.
    if (csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI) != 0)
        throw ImportError(
            { { archivo, 1, QStringLiteral("no hay memoria para leer el archivo") } });
    csv_set_space_func(&parser, sinEspacios); // blanks are part of the text
    Lector lector;
    qsizetype start = 0;
    while (start < data.size()) {
        qsizetype end = data.indexOf('\n', start);
        end = end < 0 ? data.size() : end + 1;
        const size_t length = static_cast<size_t>(end - start);
        if (!lector.abierta) {
            // A line with nothing but its line end opens no row. libcsv skips such lines too, so
            // without this test the next row would be reported at the blank line.
            for (qsizetype i = start; i < end; ++i) {
                if (data[i] != '\n' && data[i] != '\r') {
                    lector.inicio = lector.linea;
                    lector.abierta = true;
                    break;
                }
            }
        }
        // csv_parse stops at the byte it can't accept, so a count below length means an error. The
        // error text is fetched before csv_free releases the parser.
        if (csv_parse(&parser, data.constData() + start, length, campo, finDeFila, &lector)
            != length) {
            const QString error = QString::fromUtf8(csv_strerror(csv_error(&parser)));
            csv_free(&parser);
            throw ImportError({ { archivo, lector.abierta ? lector.inicio : lector.linea,
                QStringLiteral("el texto CSV no es válido (%1)").arg(error) } });
        }
        ++lector.linea;
        start = end;
    }
    // Ends the last row when the text has no final line break; without this call that row would be
    // lost.
    if (csv_fini(&parser, campo, finDeFila, &lector) != 0) {
        csv_free(&parser);
        throw ImportError({ { archivo, lector.inicio,
            QStringLiteral("el texto CSV no es válido: unas comillas no se cierran") } });
    }
    csv_free(&parser);
    return lector.filas;
}

// Quotes a field that holds a comma, a quote or a line break, or that begins or ends in a blank,
// which other CSV readers might trim. A quote inside is doubled: a "b" becomes "a ""b""". Empty
// fields stay bare.
QByteArray filaCsv(const QStringList &campos)
{
    QByteArray line;
    for (int i = 0; i < campos.size(); ++i) {
        if (i > 0)
            line += ',';
        const QString &value = campos[i];
        const bool quote = value.contains(QLatin1Char(',')) || value.contains(QLatin1Char('"'))
            || value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r'))
            || (!value.isEmpty() && (value.front().isSpace() || value.back().isSpace()));
        if (quote) {
            QString escaped = value;
            escaped.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            line += '"' + escaped.toUtf8() + '"';
        } else {
            line += value.toUtf8();
        }
    }
    return line + "\r\n";
}

// Checks the files together and stores all of their rows or none. A problem ends the check of its
// row, or of its file when the text or header is unusable, but not of the rest, so one run reports
// problems from all the files.
Resumen importar(QSqlDatabase &db, const QList<Archivo> &archivos)
{
    QList<Problema> problemas;
    QList<Tema> temas;
    QList<std::pair<Problema, Pregunta>> preguntas; // with where each came from
    QList<Jugador> jugadores;
    const QSet<QString> guardados = temasGuardados(db);
    // Serves two checks: a topic defined twice across the files, and, once all the files are read,
    // a question whose topic is not stored yet.
    QHash<QString, Problema> nuevos; // topic ID -> where it is defined

    for (const Archivo &archivo : archivos) {
        QList<Fila> filas;
        try {
            filas = leerCsv(archivo.contenido, archivo.nombre);
        } catch (const ImportError &error) {
            problemas << error.problemas();
            continue;
        }
        if (filas.isEmpty()) {
            problemas << Problema { archivo.nombre, 1, QStringLiteral("el archivo está vacío") };
            continue;
        }
        // A braced initialiser is evaluated from left to right, so takeFirst() has removed the
        // header before filas is copied. Written as a call with parentheses, the order would not
        // be guaranteed.
        Tabla tabla { archivo.nombre, filas.takeFirst().campos, filas };
        const bool mixto = tabla.columna(QStringLiteral("Tipo")) >= 0;
        const bool tienePreguntas = mixto || tabla.columna(QStringLiteral("Pregunta")) >= 0;
        // The kinds are tried in a fixed order: mixed, questions, topics, players. A questions
        // file may thus carry an extra ID column without being taken for a topics file.
        const bool tieneTemas
            = mixto || (tabla.columna(QStringLiteral("ID")) >= 0 && !tienePreguntas);
        const bool tieneJugadores = !mixto && tabla.columna(QStringLiteral("Jugador")) >= 0;
        // Nota and Puntuacion are optional in separate files and are not listed here; a mixed file
        // needs all eleven exported columns.
        QStringList requeridas;
        if (mixto)
            requeridas = columnasExportadas();
        else if (tienePreguntas)
            requeridas = columnasPregunta();
        else if (tieneTemas)
            requeridas = { QStringLiteral("ID"), QStringLiteral("Nombre") };
        else if (tieneJugadores)
            requeridas = { QStringLiteral("Jugador"), QStringLiteral("Activo") };
        else {
            problemas << Problema { archivo.nombre, 1,
                QStringLiteral(
                    "la cabecera no nombra las columnas de temas (ID, Nombre, Nota), de "
                    "preguntas (Pregunta, RespuestaValida, Respuesta1, Respuesta2, "
                    "Respuesta3, Tema, Grupo) ni de jugadores (Jugador, Activo, Puntuacion)") };
            continue;
        }
        // The loop goes on after the first missing column, so that one run names them all before
        // the file is given up.
        bool cabeceraBien = true;
        for (const QString &columna : std::as_const(requeridas)) {
            if (tabla.columna(columna) < 0) {
                problemas << Problema { archivo.nombre, 1,
                    QStringLiteral("falta la columna %1").arg(columna) };
                cabeceraBien = false;
            }
        }
        if (!cabeceraBien)
            continue;

        // Where each known column is, found once for the whole file.
        QHash<QString, int> indices;
        for (const QString &columna : columnasExportadas()
                + QStringList { QStringLiteral("Jugador"), QStringLiteral("Activo"),
                    QStringLiteral("Puntuacion") })
            indices.insert(columna, tabla.columna(columna));

        for (const Fila &fila : std::as_const(tabla.filas)) {
            if (filaVacia(fila))
                continue;
            const auto problema = [&](const QString &motivo) {
                problemas << Problema { archivo.nombre, fila.linea, motivo };
            };
            if (fila.campos.size() < tabla.cabecera.size()) {
                // The first absent field is named by its position: with a seven-column questions
                // header in the usual order and a row of five fields, cabecera.value(5) gives
                // Tema.
                problema(
                    QStringLiteral("falta la columna %1 (la fila tiene %2 campos y la cabecera %3)")
                        .arg(tabla.cabecera.value(fila.campos.size()))
                        .arg(fila.campos.size())
                        .arg(tabla.cabecera.size()));
                continue;
            }
            if (fila.campos.size() > tabla.cabecera.size()) {
                problema(QStringLiteral("la fila tiene %1 campos y la cabecera solo %2")
                             .arg(fila.campos.size())
                             .arg(tabla.cabecera.size()));
                continue;
            }
            // Text of a column in this row, untrimmed. An optional column that the header lacks
            // has index -1 and gives a null string, as if the field were empty.
            const auto valor = [&](const QString &columna) {
                const int at = indices.value(columna, -1);
                return at < 0 ? QString() : fila.campos.value(at);
            };
            QString tipo = mixto ? valor(QStringLiteral("Tipo")).trimmed()
                : tienePreguntas ? QStringLiteral("Pregunta")
                : tieneTemas     ? QStringLiteral("Tema")
                                 : QStringLiteral("Jugador");
            if (tipo.compare(QLatin1String("Tema"), Qt::CaseInsensitive) == 0) {
                const Tema tema { valor(QStringLiteral("ID")), valor(QStringLiteral("Nombre")),
                    valor(QStringLiteral("Nota")) };
                // The first rule that fails is the one reported. A topic refused for its length is
                // not put in nuevos, so questions that name it are reported as well.
                if (tema.id.isEmpty())
                    problema(QStringLiteral("el tema no tiene ID"));
                else if (tema.id.size() > 20)
                    problema(QStringLiteral("el ID del tema '%1' tiene más de 20 caracteres")
                                 .arg(tema.id));
                else if (guardados.contains(tema.id))
                    problema(
                        QStringLiteral("el tema '%1' ya está en la base de datos").arg(tema.id));
                else if (nuevos.contains(tema.id))
                    problema(QStringLiteral("el tema '%1' ya aparece en la línea %2")
                                 .arg(tema.id)
                                 .arg(nuevos[tema.id].linea));
                else if (tema.nombre.size() > 200 || tema.nota.size() > 200)
                    problema(QStringLiteral(
                        "el nombre o la nota del tema '%1' tiene más de 200 caracteres")
                                 .arg(tema.id));
                else {
                    nuevos.insert(tema.id, Problema { archivo.nombre, fila.linea, {} });
                    temas << tema;
                }
            } else if (tipo.compare(QLatin1String("Pregunta"), Qt::CaseInsensitive) == 0) {
                Pregunta pregunta;
                for (const QString &columna : columnasPregunta())
                    pregunta.valores << valor(columna);
                // The answer is compared exactly, including case and blanks, so "Roma " does not
                // match an option "Roma".
                const QString &valida = pregunta.valores[1];
                const QString &grupo = pregunta.valores[6];
                if (pregunta.valores[0].isEmpty())
                    problema(QStringLiteral("la pregunta está vacía"));
                else if (valida != pregunta.valores[2] && valida != pregunta.valores[3]
                    && valida != pregunta.valores[4])
                    problema(QStringLiteral(
                        "la respuesta válida '%1' no es igual a ninguna de las tres opciones")
                                 .arg(valida));
                else if (!GrupoPregunta().contains(grupo))
                    problema(QStringLiteral(
                        "el grupo '%1' no existe (van de \"Grupo 1\" a \"Grupo 11\")")
                                 .arg(grupo));
                else
                    preguntas << std::pair { Problema { archivo.nombre, fila.linea, {} },
                        pregunta };
            } else if (tipo.compare(QLatin1String("Jugador"), Qt::CaseInsensitive) == 0) {
                Jugador jugador;
                jugador.nombre = valor(QStringLiteral("Jugador"));
                try {
                    // An unreadable value arrives as a FieldError and a missing one as an empty
                    // optional; both become a problem of this row and the loop moves on to the
                    // next.
                    const std::optional<bool> activo
                        = parseBoolean(valor(QStringLiteral("Activo")), QStringLiteral("Activo"));
                    if (!activo) {
                        problema(QStringLiteral("Field 'Activo' must have a value"));
                        continue;
                    }
                    jugador.activo = *activo;
                } catch (const FieldError &error) {
                    problema(error.message());
                    continue;
                }
                const QString puntuacion = valor(QStringLiteral("Puntuacion")).trimmed();
                bool ok = true;
                // An empty score counts as 0 and leaves ok true. A number such as 3000000000
                // parses as 64 bits and is then refused below for exceeding 2147483647.
                jugador.puntuacion = puntuacion.isEmpty() ? 0 : puntuacion.toLongLong(&ok);
                if (jugador.nombre.size() > 200)
                    problema(QStringLiteral("el nombre del jugador tiene más de 200 caracteres"));
                else if (!ok || jugador.puntuacion < std::numeric_limits<qint32>::min()
                    || jugador.puntuacion > std::numeric_limits<qint32>::max())
                    problema(QStringLiteral("la puntuación '%1' no es un número entero de 32 bits")
                                 .arg(puntuacion));
                else
                    jugadores << jugador;
            } else {
                problema(QStringLiteral("el tipo '%1' no es ni Tema ni Pregunta").arg(tipo));
            }
        }
    }
    // Topics may come from any of the files, or be in the database already.
    for (const auto &[donde, pregunta] : std::as_const(preguntas)) {
        const QString &tema = pregunta.valores[5];
        // A question may have no topic at all; one that names a topic needs it in the database or
        // among the new ones.
        if (!tema.isEmpty() && !guardados.contains(tema) && !nuevos.contains(tema))
            problemas << Problema { donde.archivo, donde.linea,
                QStringLiteral("el tema '%1' no existe").arg(tema) };
    }
    if (!problemas.isEmpty()) {
        // The missing-topic problems were added last, so sorting by file name and line puts them
        // beside the others of the same file. The stable sort keeps problems of one line in the
        // order they were found.
        std::stable_sort(
            problemas.begin(), problemas.end(), [](const Problema &a, const Problema &b) {
                return std::tie(a.archivo, a.linea) < std::tie(b.archivo, b.linea);
            });
        throw ImportError(problemas);
    }

    if (!db.transaction())
        throw DatabaseError(sql::errorText(db.lastError()));
    try {
        QSqlQuery tema(db);
        // Each statement is prepared once and bound again for every row. Topics go in before the
        // questions that name them.
        sql::prepare(tema, QStringLiteral("insert into tema (ID, Nombre, Nota) values (?, ?, ?)"));
        for (const Tema &t : std::as_const(temas)) {
            tema.bindValue(0, t.id);
            tema.bindValue(1, t.nombre);
            tema.bindValue(2, t.nota);
            sql::exec(tema);
        }
        // Questions go in many rows a statement, which saves most of the cost of a statement.
        constexpr int PorSentencia = 64;
        const QString columnas
            = QStringLiteral("insert into pregunta (Pregunta, RespuestaValida, Respuesta1, "
                             "Respuesta2, Respuesta3, Tema, Grupo) values ");
        const QString fila = QStringLiteral("(?, ?, ?, ?, ?, ?, ?)");
        QStringList filas;
        for (int i = 0; i < PorSentencia; ++i)
            filas << fila;
        QSqlQuery varias(db);
        QSqlQuery una(db);
        sql::prepare(una, columnas + fila);
        // The 64-row statement is prepared only when at least one full batch exists. With 150
        // questions it runs twice and the remaining 22 go through una, one at a time.
        if (preguntas.size() >= PorSentencia)
            sql::prepare(varias, columnas + filas.join(QStringLiteral(", ")));
        qsizetype next = 0;
        for (; next + PorSentencia <= preguntas.size(); next += PorSentencia) {
            // at runs on through the whole batch, seven values a row: the topic (5) of the third
            // row is bound at 2 * 7 + 5 = 19, and a full batch binds 448 values.
            int at = 0;
            for (qsizetype r = next; r < next + PorSentencia; ++r) {
                for (const QString &v : std::as_const(preguntas[r].second.valores))
                    varias.bindValue(at++, v);
            }
            sql::exec(varias);
        }
        for (; next < preguntas.size(); ++next) {
            const QStringList &valores = preguntas[next].second.valores;
            for (int i = 0; i < valores.size(); ++i)
                una.bindValue(i, valores[i]);
            sql::exec(una);
        }
        QSqlQuery jugador(db);
        sql::prepare(jugador,
            QStringLiteral("insert into jugador (Jugador, Activo, Puntuacion) values (?, ?, ?)"));
        for (const Jugador &j : std::as_const(jugadores)) {
            jugador.bindValue(0, j.nombre);
            jugador.bindValue(1, j.activo);
            // The cast loses nothing, because the range was checked when the row was read.
            jugador.bindValue(2, static_cast<int>(j.puntuacion));
            sql::exec(jugador);
        }
    } catch (...) {
        // The queries are local to the try block, so they are already destroyed when the rollback
        // runs. The error then goes on to the caller unchanged.
        db.rollback();
        throw;
    }
    if (!db.commit()) {
        // The error text is taken first, since the rollback could replace the connection's last
        // error.
        const QString error = sql::errorText(db.lastError());
        db.rollback();
        throw DatabaseError(error);
    }
    return Resumen { static_cast<int>(temas.size()), static_cast<int>(preguntas.size()),
        static_cast<int>(jugadores.size()) };
}

// Reads all the files before importing, so an unreadable one stops the import and all the
// unreadable ones are reported together. Their line is 0, as the problem belongs to no line.
Resumen importarArchivos(QSqlDatabase &db, const QStringList &rutas)
{
    QList<Archivo> archivos;
    QList<Problema> problemas;
    for (const QString &ruta : rutas) {
        QFile file(ruta);
        if (!file.open(QIODevice::ReadOnly)) {
            problemas << Problema { ruta, 0,
                QStringLiteral("no se puede leer: %1").arg(file.errorString()) };
            continue;
        }
        archivos << Archivo { ruta, file.readAll() };
    }
    if (!problemas.isEmpty())
        throw ImportError(problemas);
    return importar(db, archivos);
}

// Players are not exported. Reading the result back works on a database that lacks these topics,
// as importar refuses an ID that is already stored.
void exportar(const QSqlDatabase &db, const std::function<void(const QByteArray &)> &write)
{
    // Rows are handed on as they are read, a few thousand at a time: the queries run forward
    // only, so nothing piles up, and a file written unbuffered gets few large writes.
    constexpr qsizetype Chunk = 64 * 1024;
    QByteArray chunk;
    chunk.reserve(2 * Chunk);
    // Passes the text on once it reaches 65536 bytes. Whole lines are added before the size is
    // tested, so a line is never split between two writes.
    const auto add = [&](const QStringList &campos) {
        chunk += filaCsv(campos);
        if (chunk.size() >= Chunk) {
            write(chunk);
            chunk.clear();
        }
    };
    add(columnasExportadas());
    QSqlQuery temas = sql::run(db, QStringLiteral("select ID, Nombre, Nota from tema"));
    while (temas.next()) {
        // Tipo, three topic values and seven blanks make up the eleven fields of the header.
        add({ QStringLiteral("Tema"), temas.value(0).toString(), temas.value(1).toString(),
            temas.value(2).toString(), {}, {}, {}, {}, {}, {}, {} });
    }
    QSqlQuery preguntas = sql::run(db,
        QStringLiteral("select Pregunta, RespuestaValida, Respuesta1, Respuesta2, Respuesta3, "
                       "Tema, Grupo from pregunta"));
    while (preguntas.next()) {
        // The three blanks stand for ID, Nombre and Nota; the seven question values follow in the
        // order of the select.
        QStringList row { QStringLiteral("Pregunta"), {}, {}, {} };
        for (int i = 0; i < 7; ++i)
            row << preguntas.value(i).toString();
        add(row);
    }
    // The header alone is too short to fill a chunk, so even an empty catalogue reaches write
    // through this last call.
    if (!chunk.isEmpty())
        write(chunk);
}

QByteArray exportar(const QSqlDatabase &db)
{
    QByteArray out;
    exportar(db, [&](const QByteArray &bytes) { out += bytes; });
    return out;
}

// Reads the three starter files from the program's resources and imports them under the usual
// checks. Their order does not matter, since importar looks up the questions' topics after reading
// all the files.
Resumen cargarInicial(QSqlDatabase &db)
{
    QList<Archivo> archivos;
    for (const char *name : { "temas", "preguntas", "jugadores" }) {
        const QString path = QStringLiteral(":/catalogue/%1.csv").arg(QLatin1String(name));
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw DatabaseError(QStringLiteral("Falta el catálogo inicial %1").arg(path));
        archivos << Archivo { path, file.readAll() };
    }
    return importar(db, archivos);
}

} // namespace store::catalogo
