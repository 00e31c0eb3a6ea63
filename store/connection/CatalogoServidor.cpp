// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
#include "CatalogoServidor.h"

#include "Sql.h"

#include <QSqlQuery>

namespace store {

CatalogoServidor CatalogoServidor::leer(const QSqlDatabase &db)
{
    // The driver's own catalogue calls cost a statement each (tables, columns, primary key) for
    // every table; this asks for all of them at once. Every column is worked out, none a
    // table's own, so that the ODBC driver does not look up the columns of pg_class and
    // pg_attribute to describe them.
    QSqlQuery query = sql::run(db,
        QStringLiteral("select cast(c.relname as text), cast(a.attname as text), "
                       "case when t.typname in ('int2', 'int4', 'int8', 'oid') then 1 else 0 end, "
                       "case when p.indnatts = 1 and a.attnum = p.indkey[0] then 1 else 0 end "
                       "from pg_catalog.pg_class c "
                       "join pg_catalog.pg_namespace n on n.oid = c.relnamespace "
                       "join pg_catalog.pg_attribute a on a.attrelid = c.oid "
                       "and a.attnum > 0 and not a.attisdropped "
                       "join pg_catalog.pg_type t on t.oid = a.atttypid "
                       "left join pg_catalog.pg_index p on p.indrelid = c.oid and p.indisprimary "
                       "where c.relkind in ('r', 'v', 'm', 'f', 'p') "
                       "and n.nspname <> 'pg_catalog' and n.nspname <> 'information_schema' "
                       "and pg_catalog.pg_table_is_visible(c.oid) "
                       "order by c.relname, a.attnum"));
    CatalogoServidor catalogo;
    while (sql::next(query)) {
        const QString nombre = query.value(0).toString();
        Tabla &tabla = catalogo.m_tablas[nombre.toLower()];
        tabla.nombre = nombre;
        const QString columna = query.value(1).toString();
        tabla.columnas.append(columna);
        if (query.value(2).toInt() == 1)
            tabla.enteras.append(columna);
        if (query.value(3).toInt() == 1)
            tabla.clavePrimaria = columna;
    }
    return catalogo;
}

const CatalogoServidor::Tabla *CatalogoServidor::tabla(const QString &nombre) const
{
    const auto found = m_tablas.constFind(nombre.toLower());
    return found == m_tablas.cend() ? nullptr : &*found;
}

QStringList CatalogoServidor::nombres() const
{
    QStringList names;
    for (const Tabla &tabla : m_tablas)
        names.append(tabla.nombre);
    return names;
}

} // namespace store
