// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// The PostgreSQL engine's module: libpq's own word on a connection of Qt's QPSQL driver.
#include "EngineModule.h"

#include <libpq-fe.h>

namespace {

int linkState(void *handle)
{
    const auto *connection = static_cast<const PGconn *>(handle);
    if (!connection)
        return -1;
    return PQstatus(connection) == CONNECTION_OK ? 1 : 0;
}

int socket(void *handle)
{
    const auto *connection = static_cast<const PGconn *>(handle);
    return connection ? PQsocket(connection) : -1;
}

const SabelotEngineModule module { SabelotEngineModuleVersion, &linkState, &socket, nullptr };

} // namespace

extern "C" __attribute__((visibility("default"))) const SabelotEngineModule *sabelot_engine_module()
{
    return &module;
}
