// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// The commands of the command line: "import FILE.csv...", "export FILE.csv" and "copia DESTINO"
// (also "copy"), a whole copy of the SQLite database.
#pragma once

#include "store/connection/ConexionBD.h"

#include <QStringList>

namespace store {

// True when arguments (the positional ones) name a command.
[[nodiscard]] bool esOrden(const QStringList &arguments);
// Runs the command on the database the given settings name and returns the exit status; messages go
// to standard output and standard error. separador forces the import's separator (',', ';' or
// '\t'); 0 finds it from each file's header.
int ejecutarOrden(
    const QStringList &arguments, const ConnectionSettings &given, char separador = 0);

} // namespace store
