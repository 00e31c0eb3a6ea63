// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// What a server's catalogue says of the tables a connection sees, asked in one statement and
// kept until the connection is made again.
#pragma once

#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace store {

class CatalogoServidor final {
public:
    struct Tabla {
        QString nombre; // as the server spells it
        QStringList columnas; // in the table's order, as the server spells them
        QStringList enteras; // the columns of an integer kind
        QString clavePrimaria; // the primary key's column when it has exactly one
    };

    // The tables the connection finds without naming a schema (the search path's, the
    // server's own catalogue left out), with their columns and primary keys: one statement to
    // the server. Throws DatabaseError.
    static CatalogoServidor leer(const QSqlDatabase &db);

    // A table by a name in any case; nullptr when the server has no such table.
    [[nodiscard]] const Tabla *tabla(const QString &nombre) const;
    // The tables' names as the server spells them.
    [[nodiscard]] QStringList nombres() const;

private:
    QHash<QString, Tabla> m_tablas; // by the name in lower case
};

} // namespace store
