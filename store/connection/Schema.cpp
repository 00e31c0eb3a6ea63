// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
#include "Schema.h"

#include "CatalogoServidor.h"
#include "Sql.h"
#include "StoreError.h"

#include <QFile>
#include <QHash>

#include <vector>

namespace store {

// Knows the tables and columns the program expects, tests a connection against them and builds
// them from SQL resources. The checks take table or column names from SQLite itself, or from
// CatalogoServidor on any other driver, and derive from them which optional features the database
// can store. Creation goes another way: a resource file chosen by driver is split into single
// statements, which are run in file order. The field lists at the end describe the base tables to
// the datasets, with the sizes fieldSize looks up.
const QStringList &GrupoPregunta()
{
    // Built once, on the first call; the reference handed out stays valid for the program's life.
    // The names run from "Grupo 1" to "Grupo 11".
    static const QStringList groups = [] {
        QStringList list;
        for (int i = 1; i <= 11; ++i)
            list << QStringLiteral("Grupo %1").arg(i);
        return list;
    }();
    return groups;
}

namespace schema {

namespace {

// The tables a statement finds by name alone: on a server, those of the search path, not
// another schema's of the same name.
QStringList presentTables(const QSqlDatabase &db)
{
    if (db.driverName() == QLatin1String("QSQLITE"))
        return db.tables(QSql::Tables);
    return CatalogoServidor::leer(db).nombres();
}

} // namespace

QStringList missingTables(const QSqlDatabase &db)
{
    const QStringList present = presentTables(db);
    QStringList missing;
    for (const QString &name :
        { QStringLiteral("Jugador"), QStringLiteral("Pregunta"), QStringLiteral("Tema") }) {
        // Case is ignored because an engine may fold names: PostgreSQL turns an unquoted Jugador
        // into jugador.
        const bool found = std::any_of(present.begin(), present.end(),
            [&](const QString &table) { return table.compare(name, Qt::CaseInsensitive) == 0; });
        if (!found)
            missing << name;
    }
    return missing;
}

QStringList columnasAjenas(const QSqlDatabase &db)
{
    enum class Clase { Entero, Texto, Logico, Otra };
    // The order of the tests decides, and a match anywhere in the declared type is enough:
    // "bigint" is Entero, "VARCHAR(20)" is Texto, and "BLOB", "REAL" or an empty type falls to
    // Otra.
    const auto claseDe = [](const QString &declared) {
        const QString type = declared.toUpper();
        if (type.contains(QLatin1String("INT")))
            return Clase::Entero;
        if (type.contains(QLatin1String("BOOL")))
            return Clase::Logico;
        if (type.contains(QLatin1String("CHAR")) || type.contains(QLatin1String("TEXT"))
            || type.contains(QLatin1String("CLOB")))
            return Clase::Texto;
        return Clase::Otra;
    };
    struct Columna {
        const char *nombre;
        Clase clase;
        // A column of a later version: an earlier file lacks it, but where it is, it is ours.
        bool posterior = false;
    };
    struct Tabla {
        const char *nombre;
        std::vector<Columna> columnas;
        bool opcional;
    };
    // Each entry gives the table, its columns and whether the table may be missing altogether. A
    // column's third value marks it as posterior. Logico and Entero are distinct here, so an
    // Activo declared INTEGER is reported.
    const std::vector<Tabla> nuestras {
        { "Jugador",
            { { "Id", Clase::Entero }, { "Jugador", Clase::Texto }, { "Activo", Clase::Logico },
                { "Puntuacion", Clase::Entero } },
            false },
        { "Pregunta",
            { { "Clave", Clase::Entero, true }, { "Pregunta", Clase::Texto },
                { "RespuestaValida", Clase::Texto }, { "Respuesta1", Clase::Texto },
                { "Respuesta2", Clase::Texto }, { "Respuesta3", Clase::Texto },
                { "Tema", Clase::Texto }, { "Grupo", Clase::Texto } },
            false },
        { "Tema", { { "ID", Clase::Texto }, { "Nombre", Clase::Texto }, { "Nota", Clase::Texto } },
            false },
        { "Jugada",
            { { "Partida", Clase::Entero }, { "Secuencia", Clase::Entero },
                { "Jugador", Clase::Entero }, { "Puntos", Clase::Entero }, { "Hora", Clase::Texto },
                { "Deshace", Clase::Entero }, { "Pregunta", Clase::Entero, true },
                { "Opcion", Clase::Texto, true }, { "Acierto", Clase::Logico, true },
                { "Agotado", Clase::Logico, true } },
            true },
        { "Imagen",
            { { "Clave", Clase::Entero }, { "Datos", Clase::Otra }, { "Tipo", Clase::Texto },
                { "Ancho", Clase::Entero }, { "Alto", Clase::Entero } },
            true },
    };
    QStringList ajenas;
    for (const Tabla &tabla : nuestras) {
        const QString nombre = QLatin1String(tabla.nombre);
        QSqlQuery info = sql::run(
            db, QStringLiteral("select name, type from pragma_table_info(?)"), { nombre });
        QHash<QString, Clase> found;
        while (sql::next(info))
            found.insert(info.value(0).toString().toLower(), claseDe(info.value(1).toString()));
        // A required table that is absent goes on to the loop below and has its columns reported
        // one by one: without Tema the list gets Tema.ID, Tema.Nombre and Tema.Nota.
        if (found.isEmpty() && tabla.opcional)
            continue;
        for (const Columna &columna : tabla.columnas) {
            const QString name = QLatin1String(columna.nombre);
            const auto at = found.constFind(name.toLower());
            // Only absence is forgiven in a later column; one that is present with the wrong class
            // still reaches the test below.
            if (at == found.constEnd() && columna.posterior)
                continue;
            if (at == found.constEnd() || *at != columna.clase)
                ajenas << nombre + QLatin1Char('.') + name;
        }
    }
    return ajenas;
}

namespace {

// The statements of one of the project's schema files. A statement ends with the line that ends
// with a semicolon; a trigger's body holds such lines of its own, so a trigger ends only with
// its line "end;", and a function's body, between its two "$$", only after the second.
QStringList statementsOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw DatabaseError(QStringLiteral("No se encuentra el esquema %1").arg(path));
    const QString text = QString::fromUtf8(file.readAll());
    QStringList statements;
    QStringList lines;
    bool inTrigger = false;
    // Counts the "$$" of the whole file and is not reset between statements: an odd count means
    // the current line ends inside a function's body.
    int dollars = 0;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        // Comment lines are dropped outside a function's body but kept within it, as part of its
        // text. Blank lines are skipped only before a statement begins.
        if ((dollars % 2 == 0 && trimmed.startsWith(QLatin1String("--")))
            || (lines.isEmpty() && trimmed.isEmpty()))
            continue;
        // Decided on the statement's first line alone, so a trigger's opening line must itself
        // begin with "create trigger".
        if (lines.isEmpty())
            inTrigger = trimmed.startsWith(QLatin1String("create trigger"), Qt::CaseInsensitive);
        lines << line;
        // Counted before the end is tested, so the closing line can end the statement: "as $$"
        // makes 1 and keeps it open, then "$$ language plpgsql;" makes 2 and its semicolon ends
        // it.
        dollars += static_cast<int>(line.count(QLatin1String("$$")));
        const bool ends = dollars % 2 != 0 ? false
            : inTrigger ? trimmed.compare(QLatin1String("end;"), Qt::CaseInsensitive) == 0
                        : trimmed.endsWith(QLatin1Char(';'));
        if (!ends)
            continue;
        QString statement = lines.join(QLatin1Char('\n')).trimmed();
        // The text is already trimmed, so the character removed is the closing semicolon. A
        // trigger keeps the one of its "end;".
        if (!inTrigger)
            statement.chop(1);
        statements << statement;
        lines.clear();
    }
    // A last statement with no terminator is still returned.
    if (!lines.join(QString()).trimmed().isEmpty())
        statements << lines.join(QLatin1Char('\n')).trimmed();
    return statements;
}

// Opens no transaction of its own: create wraps it in one, while crearResumenes leaves that to its
// caller.
void runAll(QSqlDatabase &db, const QStringList &statements)
{
    for (const QString &statement : statements)
        sql::run(db, statement);
}

QString enginePath(const QSqlDatabase &db, const char *sqlite, const char *server)
{
    return QLatin1String(db.driverName() == QLatin1String("QSQLITE") ? sqlite : server);
}

} // namespace

// Gives the base schema only, without the summaries that create adds.
QStringList sentencias(const QSqlDatabase &db)
{
    return statementsOf(enginePath(db, ":/schema/sqlite.sql", ":/schema/postgresql.sql"));
}

void create(QSqlDatabase &db)
{
    // Both files are read before the transaction starts, so a missing resource throws with the
    // database untouched. The base statements run ahead of those for the summaries.
    const QStringList statements = sentencias(db)
        + statementsOf(
            enginePath(db, ":/schema/sqlite-resumenes.sql", ":/schema/postgresql-resumenes.sql"));
    sql::enTransaccion(db, [&] { runAll(db, statements); });
}

void crearResumenes(QSqlDatabase &db)
{
    runAll(db,
        statementsOf(
            enginePath(db, ":/schema/sqlite-resumenes.sql", ":/schema/postgresql-resumenes.sql")));
}

// Looks only for the table resumen_pregunta; its columns and whatever else the summary file makes
// are not checked.
bool guardaResumenes(const QSqlDatabase &db)
{
    const QStringList present = presentTables(db);
    const bool table = std::any_of(present.begin(), present.end(), [](const QString &name) {
        return name.compare(QLatin1String("resumen_pregunta"), Qt::CaseInsensitive) == 0;
    });
    return table;
}

namespace {

// The columns of the table called name, as the engine names them; on a server the search
// path's table, not another schema's of the same name.
QStringList columnasDeTabla(const QSqlDatabase &db, const QString &name)
{
    // Stays empty when the table is not there, which the callers take as its absence.
    QStringList columns;
    if (db.driverName() == QLatin1String("QSQLITE")) {
        QSqlQuery info
            = sql::run(db, QStringLiteral("select name from pragma_table_info(?)"), { name });
        while (sql::next(info))
            columns << info.value(0).toString();
    } else if (const CatalogoServidor catalogo = CatalogoServidor::leer(db);
               const CatalogoServidor::Tabla *tabla = catalogo.tabla(name.toLower())) {
        columns = tabla->columnas;
    }
    return columns;
}

} // namespace

// Finds what the Jugada table can hold, in steps that build on each other: agotadas implies
// registra, and registra implies guarda. Without the table, or on SQLite without its trigger, the
// result is returned as it was constructed.
LoQueGuarda queGuarda(const QSqlDatabase &db)
{
    LoQueGuarda jugadas;
    // The table's columns say whether it is there: a table has at least one.
    const QStringList columns = columnasDeTabla(db, QStringLiteral("Jugada"));
    if (columns.isEmpty())
        return jugadas;
    if (db.driverName() == QLatin1String("QSQLITE")) {
        // On SQLite the points reach the score through the table's trigger.
        QSqlQuery trigger = sql::run(db,
            QStringLiteral("select 1 from sqlite_master where type = 'trigger' and name = ?"),
            { QStringLiteral("jugada_suma") });
        if (!sql::next(trigger))
            return jugadas;
    }
    const auto has = [&](const char *name) {
        return columns.contains(QLatin1String(name), Qt::CaseInsensitive);
    };
    jugadas.guarda = true;
    // A table with none of these three columns still sets guarda. All three are needed for
    // registra, and Agotado counts only on top of them: Agotado without Opcion leaves both flags
    // unset.
    jugadas.registra = has("Pregunta") && has("Opcion") && has("Acierto");
    jugadas.agotadas = jugadas.registra && has("Agotado");
    return jugadas;
}

// This and the next two functions query the database afresh on each call; code that needs several
// of the answers can call queGuarda once.
bool guardaJugadas(const QSqlDatabase &db) { return queGuarda(db).guarda; }

bool registraJugadas(const QSqlDatabase &db) { return queGuarda(db).registra; }

bool registraAgotadas(const QSqlDatabase &db) { return queGuarda(db).agotadas; }

bool guardaImagenes(const QSqlDatabase &db)
{
    const QStringList columns = columnasDeTabla(db, QStringLiteral("Imagen"));
    const auto has = [&](const char *name) {
        return columns.contains(QLatin1String(name), Qt::CaseInsensitive);
    };
    // All five columns are required, so a missing table, having no columns, also gives false.
    return has("Clave") && has("Datos") && has("Tipo") && has("Ancho") && has("Alto");
}

QList<FieldDef> jugadorFields()
{
    return {
        { .name = QStringLiteral("Id"), .kind = FieldKind::AutoInc },
        { .name = QStringLiteral("Jugador"), .kind = FieldKind::Text, .size = 200 },
        { .name = QStringLiteral("Activo"), .kind = FieldKind::Boolean, .required = true },
        { .name = QStringLiteral("Puntuacion"), .kind = FieldKind::Integer },
    };
}

// LTema is no column of the table: it takes the value of Tema, finds the row of temas whose ID
// equals it and shows that row's Nombre. Tema has size 20, the same as ID in temaFields, so any
// key allowed there fits here.
QList<FieldDef> preguntaFields(DataSet *temas)
{
    return {
        { .name = QStringLiteral("Pregunta"), .kind = FieldKind::Memo },
        { .name = QStringLiteral("RespuestaValida"), .kind = FieldKind::Memo },
        { .name = QStringLiteral("Respuesta1"), .kind = FieldKind::Memo },
        { .name = QStringLiteral("Respuesta2"), .kind = FieldKind::Memo },
        { .name = QStringLiteral("Respuesta3"), .kind = FieldKind::Memo },
        { .name = QStringLiteral("Tema"), .kind = FieldKind::Text, .size = 20 },
        { .name = QStringLiteral("Grupo"), .kind = FieldKind::Text, .size = 20 },
        { .name = QStringLiteral("LTema"),
            .kind = FieldKind::Lookup,
            .size = 100,
            .keyField = QStringLiteral("Tema"),
            .lookupDataSet = temas,
            .lookupKeyField = QStringLiteral("ID"),
            .lookupResultField = QStringLiteral("Nombre") },
    };
}

QList<FieldDef> temaFields()
{
    return {
        { .name = QStringLiteral("ID"), .kind = FieldKind::Text, .size = 20 },
        { .name = QStringLiteral("Nombre"), .kind = FieldKind::Text, .size = 200 },
        { .name = QStringLiteral("Nota"), .kind = FieldKind::Text, .size = 200 },
    };
}

// Ignores case and returns the first match: "tema" in preguntaFields gives 20. An unknown name
// throws FieldError rather than returning a size that could be mistaken for a real one.
int fieldSize(const QList<FieldDef> &fields, const QString &name)
{
    for (const FieldDef &def : fields) {
        if (def.name.compare(name, Qt::CaseInsensitive) == 0)
            return def.size;
    }
    throw FieldError(QStringLiteral("Field '%1' not found").arg(name));
}

} // namespace schema
} // namespace store
