// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// A question bank as every reader takes it: the same bytes named as a CSV file, a GIFT file, a
// text file (Aiken, GIFT or CSV by its content) and a Moodle XML file, each checked and then
// imported into an in-memory database with a topic and a group for questions that name none:
// either it is stored or refused with its problems; never a crash, never a half import, and
// the check agrees with the import.
#include "FuzzSupport.h"
#include "store/connection/Schema.h"
#include "store/connection/Sql.h"
#include "store/connection/StoreError.h"
#include "store/files/Catalogo.h"

#include <QSqlDatabase>
#include <QSqlQuery>

#include <cstddef>
#include <cstdint>

namespace {

QSqlDatabase &database()
{
    static QSqlDatabase db = [] {
        QSqlDatabase made
            = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fuzz"));
        made.setDatabaseName(QStringLiteral(":memory:"));
        if (!made.open())
            __builtin_trap();
        store::schema::create(made);
        // The topic that questions without one get, by its name.
        store::sql::run(made, QStringLiteral("insert into tema (ID, Nombre) values (?, ?)"),
            { QStringLiteral("GEO"), QStringLiteral("Geografía") });
        return made;
    }();
    return db;
}

qint64 rows(QSqlDatabase &db)
{
    QSqlQuery query = store::sql::run(db,
        QStringLiteral("select (select count(*) from tema) - 1 + (select count(*) from pregunta) "
                       "+ (select count(*) from jugador)"));
    return query.next() ? query.value(0).toLongLong() : -1;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    sabelotFuzzInit();
    (void)database();
    return 0;
}

namespace {

void importAs(const QString &name, const QByteArray &content, bool recortar)
{
    const QList<store::catalogo::Archivo> files { { name, content } };
    QSqlDatabase &db = database();
    store::catalogo::Opciones opciones;
    opciones.tema = QStringLiteral("Geografía");
    opciones.grupo = QStringLiteral("Grupo 3");
    opciones.lectura.recortar = recortar;
    store::catalogo::Opciones check = opciones;
    check.escribir = false;
    bool checkedGood = false;
    int wouldStore = -1;
    try {
        const auto resumen = store::catalogo::importar(db, files, check);
        checkedGood = true;
        wouldStore = resumen.temas + resumen.preguntas + resumen.jugadores;
    } catch (const store::catalogo::ImportError &) {
    }
    if (rows(db) != 0) // checking writes nothing
        __builtin_trap();
    try {
        const auto resumen = store::catalogo::importar(db, files, opciones);
        if (!checkedGood || resumen.temas + resumen.preguntas + resumen.jugadores != wouldStore
            || rows(db) != wouldStore)
            __builtin_trap();
    } catch (const store::catalogo::ImportError &) {
        if (checkedGood || rows(db) != 0) // refused: nothing of it was stored
            __builtin_trap();
    } catch (const store::StoreError &) {
        if (rows(db) != 0)
            __builtin_trap();
    }
    store::sql::run(db, QStringLiteral("delete from pregunta"));
    store::sql::run(
        db, QStringLiteral("delete from tema where ID <> ?"), { QStringLiteral("GEO") });
    store::sql::run(db, QStringLiteral("delete from jugador"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray content(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    int at = 0;
    for (const char *name : { "fuzz.csv", "fuzz.gift", "fuzz.txt", "fuzz.xml" })
        importAs(QLatin1String(name), content, (size + static_cast<size_t>(at++)) % 2 == 0);
    return 0;
}
