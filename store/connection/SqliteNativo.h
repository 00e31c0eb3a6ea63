// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// The SQLite connection under Qt's driver, for what Qt has no call for (values bound straight
// from bytes, a function of our own in a query).
#pragma once

#include <QSqlDatabase>

struct sqlite3;

namespace store {

// nullptr when db is not an open SQLite connection of Qt's QSQLITE driver.
[[nodiscard]] sqlite3 *sqliteDe(const QSqlDatabase &db);

} // namespace store
