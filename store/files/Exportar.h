// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// The catalogue written out: as the one CSV file the import reads back (for a spreadsheet, with
// semicolons and a byte-order mark), or as a question bank for Moodle, in GIFT or in Moodle XML,
// each question under the category "$course$/top/TOPIC/GROUP".
#pragma once

#include <QByteArray>
#include <QSqlDatabase>
#include <QStringList>

#include <functional>

namespace store::catalogo {

enum class FormatoExportacion { Csv, Gift, Moodle };

struct OpcionesExportacion {
    FormatoExportacion formato = FormatoExportacion::Csv;
    // CSV only: ';' between fields and a UTF-8 byte-order mark, so that a spreadsheet set up
    // for Spanish opens it in columns.
    bool paraHoja = false;
    // CSV only: the folder the questions' pictures are written into, each named by the
    // question's Clave and its kind ("12.png"), and named in an Imagen column by its path from
    // the folder's parent. Empty, or a database without pictures: no Imagen column.
    QString carpetaImagenes;
};

// The folder beside the CSV at ruta that its pictures go into: "banco.csv" → "banco-imagenes".
[[nodiscard]] QString carpetaImagenesDe(const QString &ruta);

// The topics and questions of db, handed to write a piece at a time as a forward-only query
// reads them.
void exportar(const QSqlDatabase &db, const std::function<void(const QByteArray &)> &write,
    const OpcionesExportacion &opciones = {});
[[nodiscard]] QByteArray exportar(const QSqlDatabase &db, const OpcionesExportacion &opciones = {});
// A CSV line: fields quoted when they need it.
[[nodiscard]] QByteArray filaCsv(const QStringList &campos, char separador = ',');

} // namespace store::catalogo
