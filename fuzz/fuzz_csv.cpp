// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// A catalogue file as the import reads it (any encoding, any of the three separators), checked
// and then imported into an in-memory database: either it is stored or refused with its
// problems; never a crash, never a half import, and the check agrees with the import.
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
        return made;
    }();
    return db;
}

qint64 rows(QSqlDatabase &db)
{
    QSqlQuery query = store::sql::run(db,
        QStringLiteral("select (select count(*) from tema) + (select count(*) from pregunta) + "
                       "(select count(*) from jugador)"));
    return query.next() ? query.value(0).toLongLong() : -1;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    sabelotFuzzInit();
    (void)database();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray content(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QList<store::catalogo::Archivo> files { { QStringLiteral("fuzz.csv"), content } };
    QSqlDatabase &db = database();
    store::catalogo::Opciones check;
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
        const auto resumen = store::catalogo::importar(db, files);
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
    store::sql::run(db, QStringLiteral("delete from tema"));
    store::sql::run(db, QStringLiteral("delete from jugador"));
    return 0;
}
