// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
#include "Actualizacion.h"

#include "Schema.h"
#include "Sql.h"
#include "StoreError.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QStringList>

namespace store::schema {

namespace {

// The columns of an SQLite table, lower-cased, in their order.
QStringList columnasDe(const QSqlDatabase &db, const QString &tabla)
{
    // A table that does not exist gives no rows rather than an error, so callers take an empty
    // list to mean that the table is missing.
    QSqlQuery info
        = sql::run(db, QStringLiteral("select name from pragma_table_info(?)"), { tabla });
    QStringList columnas;
    while (sql::next(info))
        columnas << info.value(0).toString();
    return columnas;
}

bool tiene(const QStringList &columnas, const QString &nombre)
{
    // SQLite gives each name as the table declares it, so "clave" and "Clave" must count as the
    // same column.
    return columnas.contains(nombre, Qt::CaseInsensitive);
}

// Gives the first statement of the schema that begins with comienzo, whatever its case. Finding
// none throws, so the upgrade stops there instead of going on without that table or trigger.
QString sentencia(const QStringList &sentencias, const QString &comienzo)
{
    for (const QString &texto : sentencias) {
        if (texto.startsWith(comienzo, Qt::CaseInsensitive))
            return texto;
    }
    throw DatabaseError(
        QStringLiteral("El esquema del programa no tiene la sentencia «%1»").arg(comienzo));
}

// Quotes a column name for use inside a statement, where it cannot be a bound parameter. Inner
// quotes are doubled: a"b becomes "a""b".
QString identificador(const QString &nombre)
{
    return QLatin1Char('"') + QString(nombre).replace(QLatin1Char('"'), QStringLiteral("\"\""))
        + QLatin1Char('"');
}

// Pregunta made again with Clave first, from the old rowid, which VACUUM may renumber while the
// new key stays. The table's own definition is kept, with every column and constraint it had;
// so are its indexes and triggers, which go with the old table.
void rehacerPregunta(QSqlDatabase &db, const QStringList &sentencias)
{
    QSqlQuery master = sql::run(db,
        QStringLiteral("select sql from sqlite_master where type = 'table' and name = ? collate "
                       "nocase"),
        { QStringLiteral("Pregunta") });
    const QString antigua = sql::next(master) ? master.value(0).toString() : QString();
    // The read must be over before the table is dropped further down: SQLite refuses to drop a
    // table while a select is still active on the connection.
    master.finish();
    // Matches only the head of the stored definition, up to its opening parenthesis, with the name
    // bare or quoted in any of SQLite's ways. What follows is copied untouched: "CREATE TABLE
    // Pregunta (Tema text)" becomes the new head, with Clave as its first column, and then "Tema
    // text)".
    static const QRegularExpression cabecera(
        QStringLiteral(R"(^\s*create\s+table\s+["`\[]?pregunta["`\]]?\s*\()"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = cabecera.match(antigua);
    QString definicion;
    if (match.hasMatch()) {
        definicion = QStringLiteral("create table sabelot_pregunta_nueva (\n    Clave integer "
                                    "primary key,")
            + antigua.mid(match.capturedEnd());
    } else {
        // Without a recognised head, the program's own definition is used under the temporary
        // name. The copy below names every column of the old table, so it then succeeds only if
        // this definition has them all.
        definicion = sentencia(sentencias, QStringLiteral("create table Pregunta"));
        definicion.replace(QRegularExpression(QStringLiteral(R"(^create\s+table\s+Pregunta)"),
                               QRegularExpression::CaseInsensitiveOption),
            QStringLiteral("create table sabelot_pregunta_nueva"));
    }
    // Read before the drop, which removes these entries from sqlite_master. Those with a null sql
    // are the indexes SQLite makes for constraints, and the new table's definition brings them
    // back by itself.
    QSqlQuery propios = sql::run(db,
        QStringLiteral("select sql from sqlite_master where tbl_name = ? collate nocase and type "
                       "in ('index', 'trigger') and sql is not null order by type, rowid"),
        { QStringLiteral("Pregunta") });
    QStringList anexos;
    while (sql::next(propios))
        anexos << propios.value(0).toString();
    propios.finish();

    // The old table's own columns, quoted, whatever they are.
    QStringList columns;
    for (const QString &columna : columnasDe(db, QStringLiteral("Pregunta")))
        columns << identificador(columna);
    sql::run(db, definicion).finish();
    // Both %1 markers take the same column list, so names and values stay paired. Clave gets the
    // old rowid: the question at rowid 7 keeps 7 as its key, even where earlier rows were deleted.
    sql::run(db,
        QStringLiteral("insert into sabelot_pregunta_nueva (Clave, %1) select rowid, %1 from "
                       "Pregunta order by rowid")
            .arg(columns.join(QStringLiteral(", "))))
        .finish();
    sql::run(db, QStringLiteral("drop table Pregunta")).finish();
    // Views that name Pregunta find the new table under the old name, as they were written.
    sql::run(db, QStringLiteral("pragma legacy_alter_table = on")).finish();
    try {
        sql::run(db, QStringLiteral("alter table sabelot_pregunta_nueva rename to Pregunta"))
            .finish();
    } catch (...) {
        sql::run(db, QStringLiteral("pragma legacy_alter_table = off")).finish();
        throw;
    }
    sql::run(db, QStringLiteral("pragma legacy_alter_table = off")).finish();
    // Only now, since their text names Pregunta and would not have found the new table before the
    // rename.
    for (const QString &anexo : std::as_const(anexos))
        sql::run(db, anexo).finish();
}

// Each step only where it is missing: another program that upgraded the file a moment before
// leaves nothing to do.
void cambios(QSqlDatabase &db)
{
    // Read again inside the transaction that actualizarSqlite opens, so the decision rests on the
    // file as it is now and not on what a caller saw earlier.
    if (versionSqlite(db) >= VersionActual)
        return;
    const QStringList sentencias = schema::sentencias(db);
    const QStringList jugada = columnasDe(db, QStringLiteral("Jugada"));
    // No columns means no table: it is then created whole, with nothing to add to it.
    if (jugada.isEmpty()) {
        sql::run(db, sentencia(sentencias, QStringLiteral("create table Jugada"))).finish();
    } else {
        // Added in the order the new table has them, after Deshace.
        const std::pair<QLatin1String, QString> nuevas[] = {
            { QLatin1String("Pregunta"),
                QStringLiteral("alter table Jugada add column Pregunta bigint") },
            { QLatin1String("Opcion"),
                QStringLiteral("alter table Jugada add column Opcion varchar(1)") },
            { QLatin1String("Acierto"),
                QStringLiteral("alter table Jugada add column Acierto boolean") },
            { QLatin1String("Agotado"),
                QStringLiteral(
                    "alter table Jugada add column Agotado boolean not null default false") },
        };
        // SQLite appends an added column at the end, so the order of this list is the order in the
        // table. A table that already has Pregunta, Opcion and Acierto gets only Agotado, whose
        // default is required because existing rows need a value for a not null column.
        for (const auto &[nombre, alter] : nuevas) {
            if (!tiene(jugada, nombre))
                sql::run(db, alter).finish();
        }
    }
    // The trigger is made anew as this version has it: a row of no points (a wrong answer, a
    // pass) leaves the score as it is, where the earlier one turned a score never stored into 0.
    sql::run(db, QStringLiteral("drop trigger if exists jugada_suma")).finish();
    sql::run(db, sentencia(sentencias, QStringLiteral("create trigger jugada_suma"))).finish();
    // Without this test a second pass would put Clave twice into the definition.
    if (!tiene(columnasDe(db, QStringLiteral("Pregunta")), QStringLiteral("Clave")))
        rehacerPregunta(db, sentencias);
    // The results' summaries, once jugada has the log's columns and Pregunta its key: an
    // earlier log is added up into them once; those of version 3 lose the periods no longer
    // kept, and their trigger is made anew.
    schema::crearResumenes(db);
    // The pictures, keyed by the question's Clave, after Pregunta has it.
    if (columnasDe(db, QStringLiteral("Imagen")).isEmpty())
        sql::run(db, sentencia(sentencias, QStringLiteral("create table Imagen"))).finish();
    // Dropped first so that the create also works on a file that already has this trigger.
    sql::run(db, QStringLiteral("drop trigger if exists imagen_sin_pregunta")).finish();
    sql::run(db, sentencia(sentencias, QStringLiteral("create trigger imagen_sin_pregunta")))
        .finish();
    static_assert(VersionActual == 4, "the upgrade ends at the version it sets");
    // Last, because a file with this number is skipped by the test at the top. SQLite keeps
    // user_version in the database itself, so it commits or rolls back with the tables.
    sql::run(db, QStringLiteral("pragma user_version = 4")).finish();
}

// "a, b y c", with last before the last one.
QString enumeracion(const QStringList &partes, const QString &last)
{
    // An empty list gives an empty text and a single part stands alone; with two parts only last
    // is used, as in "a y b".
    QString text;
    for (qsizetype i = 0; i < partes.size(); ++i) {
        if (i > 0)
            text += i + 1 == partes.size() ? last : QStringLiteral(", ");
        text += partes[i];
    }
    return text;
}

} // namespace

int versionSqlite(const QSqlDatabase &db)
{
    QSqlQuery query = sql::run(db, QStringLiteral("pragma user_version"));
    const int kept = sql::next(query) ? query.value(0).toInt() : 0;
    query.finish();
    // Numbered from version 2 on; before, what the tables show.
    if (kept >= 2)
        return kept;
    // A file without Jugada counts as 0, an empty one included, and one that has it as 1.
    return columnasDe(db, QStringLiteral("Jugada")).isEmpty() ? 0 : 1;
}

// Builds the name only. For "juego.db" and version 1 it gives "juego.db.antes-de-la-version-1",
// beside the original.
QString copiaAntesDeLaVersion(const QString &path, int version)
{
    return path + QStringLiteral(".antes-de-la-version-%1").arg(version);
}

void actualizarSqlite(QSqlDatabase &db)
{
    // One transaction around all the steps, which rely on each other's results and on the version
    // being set last.
    sql::enTransaccion(db, [&] { cambios(db); });
}

QString queFalta(int version)
{
    // An empty text means that nothing is lacking.
    if (version >= VersionActual)
        return {};
    if (version == 0)
        return QStringLiteral("no puedes deshacer (Ctrl+Z) una respuesta acertada, no se guarda "
                              "cada respuesta con su pregunta y no puedes poner imágenes en las "
                              "preguntas");
    if (version == 1)
        return QStringLiteral("no se guarda qué pregunta se respondió en cada jugada, ni las "
                              "respuestas falladas ni las pasadas, y no puedes poner imágenes en "
                              "las preguntas");
    if (version == 2)
        return QStringLiteral("no puedes poner imágenes en las preguntas, y una respuesta que se "
                              "queda sin tiempo se guarda como si se hubiera pasado");
    // What is left here is version 3, which has the log and the pictures but not the summaries.
    return QStringLiteral("cada respuesta tarda más en guardarse");
}

EstadoServidor estadoServidor(const QSqlDatabase &db)
{
    EstadoServidor estado;
    // The table name must be given in lower case, as PostgreSQL stores unquoted names. Only the
    // current schema is searched, and a missing table gives an empty list.
    const auto columnas = [&](const QString &tabla) {
        QSqlQuery query = sql::run(db,
            QStringLiteral("select lower(column_name) from information_schema.columns where "
                           "table_schema = current_schema() and table_name = ?"),
            { tabla });
        QStringList found;
        while (sql::next(query))
            found << query.value(0).toString();
        return found;
    };
    const QStringList version = columnas(QStringLiteral("sabelot_version"));
    const QStringList jugada = columnas(QStringLiteral("jugada"));
    estado.conImagen = !columnas(QStringLiteral("imagen")).isEmpty();
    estado.conJugada = !jugada.isEmpty();
    estado.conAgotado = jugada.contains(QLatin1String("agotado"));
    estado.conRegistro = estado.conJugada && jugada.contains(QLatin1String("pregunta"))
        && jugada.contains(QLatin1String("opcion")) && jugada.contains(QLatin1String("acierto"));
    estado.conVersion = version.contains(QLatin1String("version"));
    if (estado.conVersion) {
        QSqlQuery query = sql::run(db, QStringLiteral("select max(Version) from sabelot_version"));
        // max() over an empty table still returns one row, holding null, which toInt turns into 0.
        estado.version = sql::next(query) ? query.value(0).toInt() : 0;
    } else {
        // Without a version table the number is worked out from what exists: no jugada is 0,
        // jugada without the three log columns is 1, and with them it is 2, or 3 when both Agotado
        // and imagen are there too.
        estado.version = !estado.conRegistro        ? (estado.conJugada ? 1 : 0)
            : estado.conAgotado && estado.conImagen ? 3
                                                    : 2;
    }
    return estado;
}

QString avisoServidor(const EstadoServidor &estado, const QString &where)
{
    QStringList faltas;
    QStringList consecuencias;
    const QString sinImagenes = QStringLiteral("no puedes poner imágenes en las preguntas");
    // Only the first case that applies is reported, since a missing table already covers its
    // missing columns.
    if (!estado.conJugada) {
        faltas << QStringLiteral("la tabla jugada");
        consecuencias << QStringLiteral(
            "no puedes deshacer (Ctrl+Z) una respuesta acertada, no se guarda cada respuesta, "
            "si la conexión se corta justo al guardar una puntuación no se podrá saber si se ha "
            "guardado");
    } else if (!estado.conRegistro) {
        faltas << (estado.conAgotado
                ? QStringLiteral("las columnas Pregunta, Opcion y Acierto de la tabla jugada")
                : QStringLiteral(
                    "las columnas Pregunta, Opcion, Acierto y Agotado de la tabla jugada"));
        consecuencias << QStringLiteral("no se guarda qué pregunta se respondió en cada jugada, "
                                        "ni las respuestas falladas ni las pasadas");
    } else if (!estado.conAgotado) {
        faltas << QStringLiteral("la columna Agotado de la tabla jugada");
        consecuencias << QStringLiteral(
            "una respuesta que se queda sin tiempo se guarda como si se hubiera pasado");
    }
    if (!estado.conImagen) {
        faltas << QStringLiteral("la tabla imagen");
        consecuencias << sinImagenes;
    }
    // Joined with ", y " because some of these clauses contain commas and an "y" of their own.
    const QString consecuencia = enumeracion(consecuencias, QStringLiteral(", y "));
    // These two add no consequence. The version number is mentioned only when nothing else is
    // listed: a server at 3 with every table gives "la versión 4 de sus tablas (tiene la 3)".
    if (!estado.conVersion)
        faltas << QStringLiteral("la tabla sabelot_version");
    else if (estado.version < VersionActual && faltas.isEmpty())
        faltas << QStringLiteral("la versión %1 de sus tablas (tiene la %2)")
                      .arg(VersionActual)
                      .arg(estado.version);
    if (faltas.isEmpty())
        return {};
    // A single entry can be plural by itself: "las columnas Pregunta, Opcion y Acierto" needs "le
    // faltan", while "la tabla imagen" needs "le falta".
    const bool plural = faltas.size() > 1 || faltas.first().startsWith(QLatin1String("las "));
    QString text
        = QStringLiteral("Al servidor de base de datos (%1) %2 %3")
              .arg(where, plural ? QStringLiteral("le faltan") : QStringLiteral("le falta"),
                  enumeracion(faltas, QStringLiteral(" y ")));
    // Empty when only the version table or its number is behind, and then the text has no "Por
    // eso" part.
    text += consecuencia.isEmpty()
        ? QStringLiteral("; todo lo demás funciona.")
        : QStringLiteral(". Por eso %1; todo lo demás funciona.").arg(consecuencia);
    text += QStringLiteral(" Quien administra el servidor puede actualizar sus tablas con "
                           "setup-shared-server.sh (en /usr/share/sabelot).");
    return text;
}

} // namespace store::schema
