// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
#include "LinkState.h"

#include "SqliteNativo.h"
#include "store/engines/EngineModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <QSqlDriver>
#include <QVariant>

namespace store {

namespace {

enum class Engine { Postgres, Odbc };

// An engine's module, loaded the first time a connection to that engine asks for it; null when
// it cannot be found or is of another version (the link's state is then not known).
const SabelotEngineModule *engineModule(Engine engine)
{
    static const SabelotEngineModule *loaded[2] = {};
    static bool tried[2] = {};
    const auto at = static_cast<size_t>(engine);
    if (tried[at])
        return loaded[at];
    tried[at] = true;
    const QString file = engine == Engine::Postgres ? QStringLiteral(SABELOT_ENGINE_POSTGRES)
                                                    : QStringLiteral(SABELOT_ENGINE_ODBC);
    // Installed beside the program's own library folder; else where this build made it.
    const QStringList folders = {
        QDir(QCoreApplication::applicationDirPath())
            .filePath(QStringLiteral(SABELOT_ENGINES_FROM_PROGRAM)),
        QStringLiteral(SABELOT_ENGINES_BUILT),
    };
    for (const QString &folder : folders) {
        const QString path = QDir(folder).filePath(file);
        if (!QFile::exists(path))
            continue;
        QLibrary library(path);
        const auto entry
            = reinterpret_cast<SabelotEngineEntry>(library.resolve(SabelotEngineEntryName));
        if (!entry) {
            qWarning("Sabelot: %s: %s", qPrintable(path), qPrintable(library.errorString()));
            continue;
        }
        const SabelotEngineModule *module = entry();
        if (!module || module->version != SabelotEngineModuleVersion) {
            qWarning("Sabelot: %s is of another version of Sabelot", qPrintable(path));
            continue;
        }
        loaded[at] = module; // the library stays loaded for the program's life
        return module;
    }
    qWarning("Sabelot: the module %s is not installed: a lost link will be noticed only when a "
             "statement fails",
        qPrintable(file));
    return nullptr;
}

// The handle the driver gives, when it is of the named type and not null.
void *nativeHandle(const QSqlDriver *driver, const char *typeName)
{
    const QVariant handle = driver->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), typeName) != 0)
        return nullptr;
    return *static_cast<void *const *>(handle.constData());
}

LinkState stateOf(Engine engine, void *handle)
{
    const SabelotEngineModule *module = handle ? engineModule(engine) : nullptr;
    if (!module || !module->linkState)
        return LinkState::Unknown;
    switch (module->linkState(handle)) {
    case 1:
        return LinkState::Alive;
    case 0:
        return LinkState::Broken;
    default:
        return LinkState::Unknown;
    }
}

} // namespace

LinkState linkState(const QSqlDatabase &db)
{
    if (!db.isValid())
        return LinkState::Unknown;
    if (!db.isOpen())
        return LinkState::Broken;
    const QString driver = db.driverName();
    if (driver == QLatin1String("QSQLITE"))
        return sqliteDe(db) ? LinkState::Alive : LinkState::Unknown; // a file has no link to lose
    if (driver == QLatin1String("QPSQL"))
        return stateOf(Engine::Postgres, nativeHandle(db.driver(), "pg_conn*"));
    if (driver == QLatin1String("QODBC"))
        return stateOf(Engine::Odbc, nativeHandle(db.driver(), "void*")); // the manager's handle
    return LinkState::Unknown;
}

int postgresSocket(const QSqlDriver *driver)
{
    if (!driver || !driver->isOpen() || driver->dbmsType() != QSqlDriver::PostgreSQL)
        return -1;
    void *handle = nativeHandle(driver, "pg_conn*");
    const SabelotEngineModule *module = handle ? engineModule(Engine::Postgres) : nullptr;
    return module && module->socket ? module->socket(handle) : -1;
}

int odbcDataSourcePort(const QString &dataSource)
{
    const SabelotEngineModule *module = engineModule(Engine::Odbc);
    if (!module || !module->dataSourcePort)
        return 0;
    return module->dataSourcePort(dataSource.toLocal8Bit().constData());
}

} // namespace store
