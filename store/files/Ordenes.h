// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// The commands of the command line: "import FILE..." and "export FILE" (also in Spanish:
// "importar", "exportar") and "copia DESTINO" (also "copy"), a whole copy of the SQLite database.
// They print nothing: what is to be said comes back to the command line, which prints it.
#pragma once

#include "Catalogo.h"
#include "store/connection/ConexionBD.h"

#include <QStringList>

#include <functional>

namespace store {

struct OpcionesOrden {
    // The import's: the CSV separator (0: found from each file's header), the topic and group
    // of questions whose file gives none, and what is done with more than three options.
    catalogo::OpcionesLectura lectura;
    QString tema;
    QString grupo;
    // The export's format.
    catalogo::OpcionesExportacion exportacion;
    // Called while an import reads, with the bytes read so far and their total.
    std::function<void(qint64 hecho, qint64 total)> avance;
    // The check of the pictures an import's rows name (catalogo::Opciones::imagen).
    decltype(catalogo::Opciones::imagen) imagen;
};

struct ResultadoOrden {
    int estado = 0; // the exit status
    QStringList salida; // lines for standard output
    QStringList errores; // lines for standard error
};

// True when arguments (the positional ones) name a command.
[[nodiscard]] bool esOrden(const QStringList &arguments);
// True when that command is an import.
[[nodiscard]] bool esImportacion(const QString &orden);
// Runs the command on the database the given settings name.
[[nodiscard]] ResultadoOrden ejecutarOrden(const QStringList &arguments,
    const ConnectionSettings &given, const OpcionesOrden &opciones = {});

// Writes the catalogue of db (reached with settings) to destino, which is replaced only once
// the new file is whole; never into the SQLite file it comes from. Throws StoreError.
void exportarCatalogo(const QSqlDatabase &db, const ConnectionSettings &settings,
    const QString &destino, const catalogo::OpcionesExportacion &opciones);

} // namespace store
