// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
#include "Database.h"

#include "store/connection/Schema.h"

namespace store {

// Wires the connection, the tables, their links and the search index together; open connects
// before any table is read, and the destructor closes the tables while the connection still
// exists.
Database::Database(ConnectionSettings settings)
    : connection(std::move(settings))
    , TJugadores(QStringLiteral("TJugadores"), QStringLiteral("Jugador"), schema::jugadorFields(),
          connection)
    , TTemas(QStringLiteral("TTemas"), QStringLiteral("Tema"), schema::temaFields(), connection)
    , TPreguntas(QStringLiteral("TPreguntas"), QStringLiteral("Pregunta"),
          schema::preguntaFields(&TTemas), connection)
    , DJugadores(TJugadores, true)
    , DTemas(TTemas, true)
    , DPreguntas(TPreguntas, false)
    , busqueda(connection)
{
    // busqueda is declared last and so destroyed before the tables; the destructor's Close calls
    // come earlier still, while the follower set here is alive.
    TPreguntas.setSeguidor(&busqueda);
    DJugadores.setObjectName(QStringLiteral("DJugadores"));
    DTemas.setObjectName(QStringLiteral("DTemas"));
    DPreguntas.setObjectName(QStringLiteral("DPreguntas"));
}

Database::~Database()
{
    // Rows still pending are dropped, and the datasets go before the connection.
    TPreguntas.Close();
    TTemas.Close();
    TJugadores.Close();
}

void Database::open()
{
    connection.open();
    TJugadores.Open();
    TPreguntas.Open();
}

} // namespace store
