// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// The pictures of the questions, one per question under its Clave in the table Imagen, so that
// every computer of a shared server shows the same one. The bytes are stored as they are given:
// what may be stored (a picture's kind, its size) is for the caller to settle first.
#pragma once

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>

#include <optional>

namespace store {

struct Imagen {
    QByteArray datos;
    // "image/png", "image/jpeg", "image/webp" or "image/svg+xml".
    QString tipo;
    int ancho = 0;
    int alto = 0;
    bool operator==(const Imagen &) const = default;
};

namespace imagenes {

// Whether the database keeps pictures (it has the table Imagen).
[[nodiscard]] bool hay(const QSqlDatabase &db);
// The picture of the question clave, if it has one. Throws DatabaseError.
[[nodiscard]] std::optional<Imagen> leer(const QSqlDatabase &db, qint64 clave);
// Gives the question clave this picture, in place of any it had. Throws DatabaseError.
void guardar(const QSqlDatabase &db, qint64 clave, const Imagen &imagen);
// Takes the picture of the question clave away, if it has one. Throws DatabaseError.
void quitar(const QSqlDatabase &db, qint64 clave);
// Why a picture cannot be stored on this database, for a tool tip; empty when it can.
[[nodiscard]] QString porQueNo(const QSqlDatabase &db);

} // namespace imagenes
} // namespace store
