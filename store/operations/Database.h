// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// The connection and the three table datasets with their data links, owned by the main window
// and shared by every window of the program.
#pragma once

#include "IndiceBusqueda.h"
#include "store/connection/ConexionBD.h"
#include "store/dataset/DataLink.h"
#include "store/dataset/Table.h"

#include <functional>
#include <memory>

namespace store {

class Database final {
public:
    explicit Database(ConnectionSettings settings);
    ~Database();

    // Connects, then opens TJugadores, then TPreguntas (which opens TTemas). The first failure
    // stops the sequence and is thrown; what was opened before it stays open.
    void open();

    ConexionBD connection;
    Table TJugadores;
    Table TTemas;
    Table TPreguntas;
    DataLink DJugadores;
    DataLink DTemas;
    DataLink DPreguntas;
    // The questions' index for the find line, kept in step by TPreguntas's writes.
    IndiceBusqueda busqueda;
};

} // namespace store
