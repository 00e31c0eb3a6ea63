// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
#include "Imagenes.h"

#include "store/connection/Schema.h"
#include "store/connection/Sql.h"

namespace store::imagenes {

namespace {

// The driver's name chooses both the wording of the insert in guardar and the advice given by
// porQueNo.
bool enSqlite(const QSqlDatabase &db) { return db.driverName() == QLatin1String("QSQLITE"); }

} // namespace

bool hay(const QSqlDatabase &db) { return schema::guardaImagenes(db); }

std::optional<Imagen> leer(const QSqlDatabase &db, qint64 clave)
{
    // The values below are read by position, so this column order and the indexes 0 to 3 must
    // change together. No row gives nullopt, which a caller can tell from a row whose Datos is
    // empty.
    QSqlQuery query = sql::run(db,
        QStringLiteral("select Datos, Tipo, Ancho, Alto from imagen where Clave = ?"), { clave });
    if (!sql::next(query))
        return std::nullopt;
    Imagen imagen;
    imagen.datos = query.value(0).toByteArray();
    imagen.tipo = query.value(1).toString();
    imagen.ancho = query.value(2).toInt();
    imagen.alto = query.value(3).toInt();
    return imagen;
}

// An upsert on Clave: a second picture for question 12 overwrites the other four columns instead
// of failing as a duplicate. The wording for a server casts each parameter, so its type is stated
// in the statement itself. Both wordings take the same five values in the same order, so one bound
// list serves them.
void guardar(const QSqlDatabase &db, qint64 clave, const Imagen &imagen)
{
    // One statement, so that two computers giving the same question a picture leave one.
    const QString text = enSqlite(db)
        ? QStringLiteral("insert into imagen (Clave, Datos, Tipo, Ancho, Alto) values (?, ?, ?, ?, "
                         "?) on conflict (Clave) do update set Datos = excluded.Datos, Tipo = "
                         "excluded.Tipo, Ancho = excluded.Ancho, Alto = excluded.Alto")
        : QStringLiteral("insert into imagen (Clave, Datos, Tipo, Ancho, Alto) values (cast(? as "
                         "bigint), cast(? as bytea), cast(? as varchar(40)), cast(? as integer), "
                         "cast(? as integer)) on conflict (Clave) do update set Datos = "
                         "excluded.Datos, Tipo = excluded.Tipo, Ancho = excluded.Ancho, Alto = "
                         "excluded.Alto");
    (void)sql::write(db, text, { clave, imagen.datos, imagen.tipo, imagen.ancho, imagen.alto });
}

// The result is dropped because deleting no row is not an error here.
void quitar(const QSqlDatabase &db, qint64 clave)
{
    (void)sql::write(db, QStringLiteral("delete from imagen where Clave = ?"), { clave });
}

QString porQueNo(const QSqlDatabase &db)
{
    if (hay(db))
        return {};
    const QString falta = QStringLiteral("La base de datos no tiene la tabla imagen, donde se "
                                         "guardan las imágenes de las preguntas.");
    // A local file has no server administrator to turn to, so the message ends with the reason.
    if (enSqlite(db))
        return falta;
    return falta
        + QStringLiteral(
            " Quien administra el servidor puede añadirla con setup-shared-server.sh.");
}

} // namespace store::imagenes
