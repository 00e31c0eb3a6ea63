/*
 * Tells whether a database connection still has its link, by asking the client library beneath
 * Qt's driver. linkState picks the path by driver name, and a driver it doesn't know gives
 * Unknown, as does a native handle of an unexpected type. postgresSocket reads the same kind of
 * handle, but from a bare driver.
 */
#include "LinkState.h"

#include "SqliteNativo.h"

#include <QSqlDriver>
#include <QVariant>

#include <libpq-fe.h>
#include <sql.h>
#include <sqlext.h>

namespace store {

namespace {

// The handle the driver gives, when it is of the named type and not null.
template <typename Handle> Handle nativeHandle(const QSqlDatabase &db, const char *typeName)
{
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), typeName) != 0)
        return nullptr;
    // The variant holds the pointer itself, so constData() is the address of a pointer; the type
    // name matched above is what makes this cast valid.
    return *static_cast<const Handle *>(handle.constData());
}

LinkState postgresState(const QSqlDatabase &db)
{
    const PGconn *connection = nativeHandle<PGconn *>(db, "pg_conn*");
    if (!connection)
        return LinkState::Unknown;
    // PQstatus gives the state libpq last recorded and sends nothing, so a server lost since then
    // still reads as Alive.
    return PQstatus(connection) == CONNECTION_OK ? LinkState::Alive : LinkState::Broken;
}

LinkState odbcState(const QSqlDatabase &db)
{
    // Qt's ODBC driver gives the driver manager's connection handle.
    const SQLHDBC connection = nativeHandle<SQLHDBC>(db, "void*");
    if (!connection)
        return LinkState::Unknown;
    // Matches neither SQL_CD_TRUE nor SQL_CD_FALSE, so a driver that reports success without
    // filling the value ends as Unknown.
    constexpr SQLUINTEGER NotSaid = 0xffffffffU;
    SQLUINTEGER dead = NotSaid;
    const SQLRETURN result
        = SQLGetConnectAttr(connection, SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr);
    if (!SQL_SUCCEEDED(result))
        return LinkState::Unknown;
    if (dead == SQL_CD_FALSE)
        return LinkState::Alive;
    return dead == SQL_CD_TRUE ? LinkState::Broken : LinkState::Unknown;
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
        return postgresState(db);
    if (driver == QLatin1String("QODBC"))
        return odbcState(db);
    return LinkState::Unknown;
}

int postgresSocket(const QSqlDriver *driver)
{
    if (!driver || !driver->isOpen() || driver->dbmsType() != QSqlDriver::PostgreSQL)
        return -1;
    const QVariant handle = driver->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "pg_conn*") != 0)
        return -1;
    const PGconn *connection = *static_cast<PGconn *const *>(handle.constData());
    return connection ? PQsocket(connection) : -1;
}

} // namespace store
