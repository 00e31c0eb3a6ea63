// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// The import of CSV files from the desktop (files dropped on the main window, or named with
// --importar): they are checked first, with a progress dialog for long files, a summary says
// what would go in, and only after the user confirms is everything stored, in one transaction.
#pragma once

#include "store/files/Catalogo.h"

#include <QDialog>
#include <QStringList>

#include <memory>

namespace store {
class Database;
}

namespace Ui {
class ResumenImportacion;
}

// What a check of the files found: what would be stored and left out, or the bad rows.
class ResumenImportacion final : public QDialog {
    Q_OBJECT

public:
    // A set of files that can be imported: Importar and Cancelar. Files are named by their
    // names, without the folders of rutas.
    ResumenImportacion(
        const store::catalogo::Resumen &resumen, const QStringList &rutas, QWidget *parent);
    // A set of files with bad rows: the first ones, a button that copies them all, and Cerrar.
    ResumenImportacion(
        const store::catalogo::ImportError &error, const QStringList &rutas, QWidget *parent);
    ~ResumenImportacion() override;

private:
    void mostrar(const QString &texto, const QStringList &problemas, bool puedeImportar);

    std::unique_ptr<Ui::ResumenImportacion> m_ui;
    QStringList m_lineas;
};

namespace shell {

// Checks the files against the database, shows the summary and, when the user confirms, stores
// them and re-reads the open tables. Refused, with a message, while a table has a row pending
// in edit or insert state. separador as for the import (0: found from each file).
void importarArchivos(
    QWidget *parent, store::Database &datos, const QStringList &rutas, char separador = 0);

// Whether path names a file the import reads (by its name: .csv, .tsv, .txt).
[[nodiscard]] bool esArchivoImportable(const QString &path);

} // namespace shell
