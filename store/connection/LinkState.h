// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// What the engine's own client library says of a connection's link to its server, read on the
// native handle under Qt's driver, without a round trip.
#pragma once

#include <QSqlDatabase>

class QSqlDriver;

namespace store {

enum class LinkState {
    Alive, // open, and the client library holds it as good
    Broken, // closed, or the client library knows the link is lost
    Unknown, // a driver or a handle the program does not know, or a library that does not say
};

[[nodiscard]] LinkState linkState(const QSqlDatabase &db);
// The socket of a QPSQL connection to its server; -1 for any other, or when it has none.
[[nodiscard]] int postgresSocket(const QSqlDriver *driver);
// The port the ODBC data source dataSource leads to (its key Port); 0 when it names none.
[[nodiscard]] int odbcDataSourcePort(const QString &dataSource);

} // namespace store
