// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// The ODBC engine's module: the driver manager's word on a connection of Qt's QODBC driver, and
// the port a data source leads to (psqlODBC's key Port), for the watch to find its socket.
#include "EngineModule.h"

#include <cstdlib>

#include <odbcinst.h>
#include <sql.h>
#include <sqlext.h>

namespace {

int linkState(void *handle)
{
    const auto connection = static_cast<SQLHDBC>(handle);
    if (!connection)
        return -1;
    constexpr SQLUINTEGER NotSaid = 0xffffffffU;
    SQLUINTEGER dead = NotSaid;
    const SQLRETURN result
        = SQLGetConnectAttr(connection, SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr);
    if (!SQL_SUCCEEDED(result))
        return -1;
    if (dead == SQL_CD_FALSE)
        return 1;
    return dead == SQL_CD_TRUE ? 0 : -1;
}

int dataSourcePort(const char *dataSource)
{
    char port[32] = {};
    if (SQLGetPrivateProfileString(dataSource, "Port", "", port, sizeof port, "odbc.ini") <= 0)
        return 0;
    char *end = nullptr;
    const long number = std::strtol(port, &end, 10);
    while (end && (*end == ' ' || *end == '\t'))
        ++end;
    return end != port && end && *end == '\0' && number > 0 && number < 65536
        ? static_cast<int>(number)
        : 0;
}

const SabelotEngineModule module { SabelotEngineModuleVersion, &linkState, nullptr,
    &dataSourcePort };

} // namespace

extern "C" __attribute__((visibility("default"))) const SabelotEngineModule *sabelot_engine_module()
{
    return &module;
}
