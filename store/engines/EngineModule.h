// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// What a server engine's module gives the store: the few things its client library says of a
// connection that Qt has no call for, read on the native handle of Qt's driver. Each engine's
// module links that engine's library and is loaded only when a connection to the engine opens,
// so a plain SQLite start loads neither libpq nor the ODBC driver manager.
#pragma once

extern "C" {

struct SabelotEngineModule {
    // The version of this table; a module of another version is not used.
    int version;
    // The state of the link of the native connection handle: 1 alive, 0 broken, -1 not said.
    int (*linkState)(void *handle);
    // The socket of the native connection handle to its server; -1 when it has none. Null when
    // the engine's library does not give it.
    int (*socket)(void *handle);
    // The port the data source dataSource leads to, 0 when it names none. Null when the engine
    // has no data sources.
    int (*dataSourcePort)(const char *dataSource);
};

// Each module exports this function, which returns its table.
using SabelotEngineEntry = const SabelotEngineModule *(*)();
}

// The version the store expects.
inline constexpr int SabelotEngineModuleVersion = 1;
// The name of the exported function.
inline constexpr const char *SabelotEngineEntryName = "sabelot_engine_module";
