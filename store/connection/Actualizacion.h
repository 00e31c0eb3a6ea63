// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// The version of our tables, and what the program does with a database of an older one: an
// SQLite file of ours is upgraded in one transaction; a server is only looked at, since its
// tables are changed by scripts/setup-shared-server.sh alone.
#pragma once

#include <QSqlDatabase>
#include <QString>

namespace store::schema {

// The version this program makes and upgrades to:
//   0  the three tables Jugador, Pregunta and Tema alone;
//   1  with Jugada, each stored answer (user_version still 0);
//   2  Pregunta with its lasting key Clave, and Jugada with the question asked, the option
//      chosen and whether it was right;
//   3  Jugada with Agotado (the time for the answer ran out), and Imagen, a question's picture;
//   4  the results' summaries kept by the day and the course alone, by a lighter trigger.
inline constexpr int VersionActual = 4;

// The version of an SQLite database of ours: its user_version, or what its tables show when the
// number was not kept yet.
[[nodiscard]] int versionSqlite(const QSqlDatabase &db);
// Where the copy of the file made before upgrading it to version goes.
[[nodiscard]] QString copiaAntesDeLaVersion(const QString &path, int version);
// Every change from an earlier version to VersionActual, in one transaction: Jugada made or
// given its new columns, Pregunta made again with Clave from the old rowid (rows, order,
// indexes and triggers kept), Imagen made with the trigger that deletes a question's picture
// with it. Throws DatabaseError, and then nothing has changed.
void actualizarSqlite(QSqlDatabase &db);
// What the program cannot offer on a database of version ("no puedes deshacer..."); empty at
// VersionActual.
[[nodiscard]] QString queFalta(int version);

// A server's tables as the program finds them.
struct EstadoServidor {
    int version = 0; // sabelot_version's, or what the tables show when it is missing
    bool conVersion = false; // the table sabelot_version is there
    bool conJugada = false;
    bool conRegistro = false; // jugada has Pregunta, Opcion and Acierto
    bool conAgotado = false; // jugada has Agotado
    bool conImagen = false; // the table imagen is there
};
[[nodiscard]] EstadoServidor estadoServidor(const QSqlDatabase &db);
// What the server lacks and what the program therefore cannot offer there, named by where;
// empty when it lacks nothing.
[[nodiscard]] QString avisoServidor(const EstadoServidor &estado, const QString &where);

} // namespace store::schema
