// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
#include "SqliteNativo.h"

#include <QSqlDriver>
#include <QVariant>

namespace store {

// Takes the raw sqlite3 pointer out of Qt's driver handle, checking the handle's type name before
// the cast; the connection still belongs to the driver.
sqlite3 *sqliteDe(const QSqlDatabase &db)
{
    if (db.driverName() != QLatin1String("QSQLITE") || !db.isOpen())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.constData());
}

} // namespace store
