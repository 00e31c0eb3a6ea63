// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// A whole copy of an open SQLite database through SQLite's online backup, safe while another
// connection writes to it.
#pragma once

#include <QString>

struct sqlite3;

namespace store {

// Copies every page of origen's main database, as one consistent moment of it, into a new file
// beside destino, and renames that file over destino once it is whole on the disk: on any
// failure destino stays as it was (or is not made) and nothing is left beside it. The copy can
// be read by its owner only. Throws DatabaseError (DiscoLleno when the disk is full) with a
// Spanish text that names destino.
void copiaEntera(sqlite3 *origen, const QString &destino);

} // namespace store
