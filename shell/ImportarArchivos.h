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

struct OpcionesImportacion {
    char separador = 0; // as for the import (0: found from each file)
    // The topic and group of questions whose file gives none, and what is done with more than
    // three options; asked for in a dialog, when a file is a bank of another program's format,
    // unless given here.
    QString tema;
    QString grupo;
    bool recortar = false;
};

// Checks the files against the database, shows the summary and, when the user confirms, stores
// them, re-reads the open tables and says what was stored. Refused, with a message, while a
// table has a row pending in edit or insert state.
void importarArchivos(
    QWidget *parent, store::Database &datos, const QStringList &rutas, char separador = 0);
void importarArchivos(QWidget *parent, store::Database &datos, const QStringList &rutas,
    const OpcionesImportacion &opciones);

// «Importar preguntas…»: Qt's file dialog, then the import of the files chosen.
void importarPreguntas(QWidget *parent, store::Database &datos);
// «Exportar el catálogo…»: Qt's file dialog, whose type of file chooses the format.
void exportarCatalogo(QWidget *parent, store::Database &datos);

// What a finished import stored: «Importadas 5.010 preguntas y 12 temas».
[[nodiscard]] QString importadas(const store::catalogo::Resumen &resumen);

// Whether path names a file the import reads (by its name: .csv, .tsv, .txt, .gift, .xml).
[[nodiscard]] bool esArchivoImportable(const QString &path);

} // namespace shell
