/*
 * Manages one named Qt connection to an SQLite file or to a server through ODBC or PostgreSQL.
 * open() checks the driver and then takes one of two paths: openSqlite, which also sets up a new
 * database, or connectServer, which fetches the password and logs in. m_wanted records that the
 * connection is meant to be open; while it is set, isOpen() and reopenIfBroken() test a server
 * link and make a lost one again under the same name. m_generation goes up with each successful
 * open or reconnection. Failures are thrown as exceptions, except that isOpen() logs a StoreError
 * and answers false.
 */
#include "ConexionBD.h"

#include "Catalogo.h"
#include "Schema.h"
#include "Sql.h"
#include "StoreError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSqlDriver>
#include <QSqlError>
#include <QStandardPaths>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

namespace store {

namespace {

const QStringList &knownDrivers()
{
    static const QStringList drivers
        = { QStringLiteral("QSQLITE"), QStringLiteral("QODBC"), QStringLiteral("QPSQL") };
    return drivers;
}

// Tells an SQLite file by its first 16 bytes, so that openSqlite can turn down a foreign file
// before writing to it. A file that can't be read throws instead of answering false.
bool looksLikeSqlite(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw DatabaseError(QStringLiteral("No se puede leer el archivo de base de datos %1: %2")
                                .arg(QDir::toNativeSeparators(path), file.errorString()));
    if (file.size() == 0)
        return true; // SQLite takes an empty file as an empty database
    // The signature is 15 characters and a zero byte; the explicit 16 keeps that zero, where a
    // plain C string would end before it. A file shorter than this compares unequal.
    return file.read(16) == QByteArray("SQLite format 3\0", 16);
}

// Whether the driver's own handle says the link to the server is lost: a cheap look at the
// client library's state, no round trip. The client library is the one the Qt driver has
// already loaded; when it cannot be found the connection is taken as alive.
template <typename Function> Function loadedFunction(const char *library, const char *name)
{
    // RTLD_NOLOAD finds a library that is already in the process and does not load one, but it
    // still takes a reference, which the dlclose below gives back.
    void *handle = ::dlopen(library, RTLD_NOW | RTLD_NOLOAD);
    if (!handle)
        return nullptr;
    void *symbol = ::dlsym(handle, name);
    ::dlclose(handle); // still loaded by the Qt driver
    return reinterpret_cast<Function>(symbol);
}

bool odbcConnectionDead(void *connection)
{
    using GetConnectAttr = short (*)(void *, int, void *, int, int *);
    // The lookup runs once, at the first call, and a null result is kept as well. isBroken gets
    // here only with an open connection, when the driver has its client library loaded.
    static const auto getAttribute
        = loadedFunction<GetConnectAttr>("libodbc.so.2", "SQLGetConnectAttr");
    if (!getAttribute || !connection)
        return false;
    constexpr int ConnectionDead = 1209; // SQL_ATTR_CONNECTION_DEAD
    quint64 value = 0; // an SQLUINTEGER, with room to spare
    const short result = getAttribute(connection, ConnectionDead, &value, 0, nullptr);
    if (result != 0 && result != 1) // neither SQL_SUCCESS nor SQL_SUCCESS_WITH_INFO
        return false;
    // value starts at zero and the mask keeps its low half, so on a little-endian machine the test
    // holds whether the driver wrote four bytes or eight.
    return (value & 0xffffffffU) == 1; // SQL_CD_TRUE
}

bool postgresConnectionDead(void *connection)
{
    using Status = int (*)(const void *);
    static const auto status = loadedFunction<Status>("libpq.so.5", "PQstatus");
    if (!status || !connection)
        return false;
    // PQstatus returns the state libpq last noted and does not probe the network, so a link that
    // has just dropped shows up only after some use of it has failed.
    return status(connection) != 0; // anything but CONNECTION_OK
}

// A file nobody may write to, by its permission bits (root may write anything, yet a file its
// owner marked read-only is meant to stay as it is).
bool markedReadOnly(const QString &path)
{
    struct stat info { };
    const QByteArray native = QFile::encodeName(path);
    if (::stat(native.constData(), &info) != 0)
        return false;
    // The first test finds a file such as mode 0444 even when root runs the program. The second
    // finds one that this user can't write, such as another user's 0644 file or one on a read-only
    // mount.
    return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0
        || ::access(native.constData(), W_OK) != 0;
}

} // namespace

// Reads the [Database] group, falling back on the defaults of a new ConnectionSettings for the
// driver and the user. The driver name is trimmed but stays case-sensitive, as the later
// comparisons are exact.
ConnectionSettings ConnectionSettings::load(QSettings &settings)
{
    ConnectionSettings result;
    settings.beginGroup(QStringLiteral("Database"));
    result.driver = settings.value(QStringLiteral("Driver"), result.driver).toString().trimmed();
    result.database = settings.value(QStringLiteral("Database")).toString();
    result.user = settings.value(QStringLiteral("User"), result.user).toString();
    result.host = settings.value(QStringLiteral("Host")).toString();
    const QVariant port = settings.value(QStringLiteral("Port"));
    // An empty Port counts as absent and leaves the default. Otherwise it must be a whole number
    // from 1 to 65535, so 0 and "54a" are both refused.
    if (port.isValid() && !port.toString().isEmpty()) {
        bool ok = false;
        result.port = port.toString().toInt(&ok);
        if (!ok || result.port <= 0 || result.port > 65535)
            throw SettingsError(QStringLiteral(
                "El ajuste Port del grupo [Database] de %1 no es un número de puerto válido")
                                    .arg(QDir::toNativeSeparators(settings.fileName())));
    }
    result.passwordFile = settings.value(QStringLiteral("PasswordFile")).toString();
    settings.endGroup();
    // QSettings reports a bad file through status() and not through the values, which would merely
    // look absent; without these checks a damaged file would pass for default settings.
    if (settings.status() == QSettings::AccessError)
        throw SettingsError(QStringLiteral("No se puede leer el archivo de ajustes %1")
                                .arg(QDir::toNativeSeparators(settings.fileName())));
    if (settings.status() == QSettings::FormatError)
        throw SettingsError(QStringLiteral("El archivo de ajustes %1 está mal formado")
                                .arg(QDir::toNativeSeparators(settings.fileName())));
    // The default depends on the driver. With an unknown driver the name stays empty, and
    // checkEngine refuses that driver when the connection is opened.
    if (result.database.isEmpty()) {
        if (result.driver == QLatin1String("QSQLITE"))
            result.database = defaultSqliteFile();
        else if (result.driver == QLatin1String("QODBC") || result.driver == QLatin1String("QPSQL"))
            result.database = QStringLiteral("sabelot");
    }
    return result;
}

QString ConnectionSettings::defaultSqliteFile()
{
    // Qt derives this folder from the application's name, so the name has to be set before the
    // settings are loaded. openSqlite creates the folder when it is missing.
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
        + QStringLiteral("/sabelot.db");
}

// Text for error messages and the log; the password is left out.
QString ConnectionSettings::describe() const
{
    if (isSqlite())
        return QStringLiteral("SQLite %1").arg(QDir::toNativeSeparators(database));
    if (driver == QLatin1String("QODBC"))
        return QStringLiteral("ODBC DSN %1, user %2").arg(database, user);
    // localhost and 5432 are filled in for display alone. connectServer leaves an unset host or
    // port to the driver.
    return QStringLiteral("PostgreSQL %1 on %2:%3, user %4")
        .arg(database, host.isEmpty() ? QStringLiteral("localhost") : host)
        .arg(port > 0 ? port : 5432)
        .arg(user);
}

ConexionBD::ConexionBD(ConnectionSettings settings, QString connectionName)
    : m_settings(std::move(settings))
    , m_name(std::move(connectionName))
{
}

ConexionBD::~ConexionBD()
{
    // close() runs first because its own QSqlDatabase copy is gone when it returns; Qt warns if a
    // connection is removed while copies of it are in use.
    close();
    if (QSqlDatabase::contains(m_name))
        QSqlDatabase::removeDatabase(m_name);
}

// The environment variable comes first, then the configured file, then the default file. A missing
// default file means no password, while a missing configured file is an error, since the user
// asked for it.
QString ConexionBD::readPassword() const
{
    const QByteArray fromEnvironment = qgetenv("SABELOT_PASSWORD");
    if (!fromEnvironment.isEmpty())
        return QString::fromUtf8(fromEnvironment);
    QString path = m_settings.passwordFile;
    const bool configured = !path.isEmpty();
    if (!configured)
        path = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)
            + QStringLiteral("/password");
    // No shell expands the tilde here. mid(1) keeps the slash, so "~/db/pw" becomes
    // "/home/u/db/pw" when the home folder is "/home/u".
    if (path.startsWith(QLatin1String("~/")))
        path = QDir::homePath() + path.mid(1);
    struct stat info { };
    const QByteArray native = QFile::encodeName(path);
    if (::stat(native.constData(), &info) != 0) {
        if (configured)
            throw SettingsError(QStringLiteral("No se encuentra el archivo de contraseña %1 "
                                               "(ajuste PasswordFile del grupo [Database])")
                                    .arg(QDir::toNativeSeparators(path)));
        return {};
    }
    // A single permission bit for the group or for others is enough to refuse the file: 0640
    // fails, 0600 passes.
    if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        throw SettingsError(
            QStringLiteral("El archivo de contraseña %1 pueden leerlo otros usuarios; "
                           "déjelo solo para su dueño con: chmod 600 %1")
                .arg(QDir::toNativeSeparators(path)));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw SettingsError(QStringLiteral("No se puede leer el archivo de contraseña %1: %2")
                                .arg(QDir::toNativeSeparators(path), file.errorString()));
    QByteArray content = file.readAll();
    // Editors tend to end a file with a line break, which is not part of the password. Blanks are
    // kept: "abc " followed by a line break gives "abc ".
    while (content.endsWith('\n') || content.endsWith('\r'))
        content.chop(1);
    return QString::fromUtf8(content);
}

// Two separate tests, so that a mistyped driver name and a driver that is not installed get
// different messages.
void ConexionBD::checkEngine(const ConnectionSettings &settings)
{
    if (!knownDrivers().contains(settings.driver))
        throw EngineError(QStringLiteral("El controlador de base de datos '%1' del ajuste Driver "
                                         "del grupo [Database] no existe; "
                                         "use QSQLITE, QODBC o QPSQL")
                              .arg(settings.driver));
    if (!QSqlDatabase::isDriverAvailable(settings.driver))
        throw EngineError(QStringLiteral(
            "El controlador de base de datos '%1' del ajuste Driver del grupo [Database] no está "
            "instalado o no se puede cargar (disponibles: %2)")
                              .arg(settings.driver,
                                  QSqlDatabase::drivers().join(QStringLiteral(", "))));
}

void ConexionBD::open()
{
    // isOpen() may itself restore a lost link, and then nothing is left to do. If that fails it
    // answers false and the connection is built anew below.
    if (isOpen())
        return;
    checkEngine(m_settings);
    // Adding a connection under a name already in use makes Qt replace the old one with a warning,
    // so the old one is removed first.
    if (QSqlDatabase::contains(m_name))
        QSqlDatabase::removeDatabase(m_name);
    QSqlDatabase db = QSqlDatabase::addDatabase(m_settings.driver, m_name);
    if (!db.isValid())
        throw EngineError(QStringLiteral("El controlador de base de datos '%1' no se puede cargar")
                              .arg(m_settings.driver));
    if (m_settings.isSqlite()) {
        openSqlite(db);
    } else {
        db.setDatabaseName(m_settings.database);
        db.setUserName(m_settings.user);
        if (!m_settings.host.isEmpty())
            db.setHostName(m_settings.host);
        if (m_settings.port > 0)
            db.setPort(m_settings.port);
        connectServer(db);
    }
    // Reached only after success, as failures throw. A first open that fails leaves m_wanted
    // false, so the later checks don't try to connect by themselves.
    m_wanted = true;
    ++m_generation;
}

void ConexionBD::connectServer(QSqlDatabase &db)
{
    // The password is read again for every connection, so a changed password file takes effect at
    // the next reconnection.
    QString password = readPassword();
    if (m_settings.driver == QLatin1String("QODBC") && !password.isEmpty()) {
        // Qt puts the password into the ODBC connection string as it is: braces keep a ';'
        // or a '}' in it from ending the value.
        password.replace(QLatin1Char('}'), QStringLiteral("}}"));
        // Together with the doubling above, a password a;b}c is sent as {a;b}}c}.
        password = QLatin1Char('{') + password + QLatin1Char('}');
    }
    db.setPassword(password);
    password.fill(QLatin1Char(' '));
    const bool opened = db.open();
    db.setPassword(QString()); // the password is not kept once the connection is made
    if (!opened)
        throw DatabaseError(QStringLiteral("No se puede conectar con la base de datos (%1): %2")
                                .arg(m_settings.describe(), sql::errorText(db.lastError())));
}

// Whether a server link is lost; a connection that is not open counts as lost too. The callers
// test m_wanted first, so one closed on purpose is not opened again.
bool ConexionBD::isBroken(const QSqlDatabase &db) const
{
    if (m_settings.isSqlite())
        return false;
    if (!db.isOpen())
        return true;
    const QVariant handle = db.driver()->handle();
    // Without a usable driver handle nothing can be asked, so the link is taken as alive.
    if (!handle.isValid() || handle.data() == nullptr)
        return false;
    // The variant holds the client library's pointer itself, so constData() points to that pointer
    // and one dereference yields the connection.
    void *const connection = *static_cast<void *const *>(handle.constData());
    if (m_settings.driver == QLatin1String("QODBC"))
        return odbcConnectionDead(connection);
    return postgresConnectionDead(connection);
}

void ConexionBD::reopen()
{
    // The same connection object is made again, so that the name every dataset holds stays
    // valid; queries prepared on the old link are invalid from here on.
    QSqlDatabase db = database();
    // The database name, user and host stay in the connection object after close(), so only the
    // password has to be supplied again. If connecting fails, m_generation is unchanged and the
    // closed connection still counts as broken, so a later check tries again.
    db.close();
    connectServer(db);
    ++m_generation;
    qInfo("Sabelot: connection to %s re-opened", qUtf8Printable(m_settings.describe()));
}

// True means that a new link was made and queries prepared earlier must be prepared again. Unlike
// in isOpen(), a failed reconnection reaches the caller as an exception.
bool ConexionBD::reopenIfBroken()
{
    if (!m_wanted || !QSqlDatabase::contains(m_name) || !isBroken(database()))
        return false;
    reopen();
    return true;
}

// Replaces two kinds of SQLite error with a message for the player, found by fragments of the
// engine's text in lower case. Other texts, and those of the servers, come back as they are.
QString ConexionBD::explain(const QString &engineText) const
{
    if (!m_settings.isSqlite())
        return engineText;
    const QString file = QDir::toNativeSeparators(m_settings.database);
    const QString lower = engineText.toLower();
    // The 5 seconds in this message are the busy timeout set in openSqlite; the two have to change
    // together.
    if (lower.contains(QLatin1String("database is locked"))
        || lower.contains(QLatin1String("database is busy"))
        || lower.contains(QLatin1String("database table is locked")))
        return QStringLiteral(
            "La base de datos %1 está ocupada: otro programa la está modificando y no "
            "la ha soltado en 5 segundos. No se ha guardado nada; inténtelo de nuevo "
            "dentro de un momento.")
            .arg(file);
    if (lower.contains(QLatin1String("readonly database"))
        || lower.contains(QLatin1String("read-only")) || lower.contains(QLatin1String("read only")))
        return QStringLiteral("La base de datos %1 es de solo lectura: se puede jugar, pero no se "
                              "puede guardar ningún cambio.")
            .arg(file);
    return engineText;
}

void ConexionBD::openSqlite(QSqlDatabase &db)
{
    const QString path = m_settings.database;
    const QFileInfo info(path);
    // Noted before opening, because SQLite creates a missing file. It decides later whether a
    // failed setup may delete the file.
    const bool existed = info.exists();
    if (existed && !looksLikeSqlite(path))
        throw DatabaseError(
            QStringLiteral("El archivo %1 no es una base de datos SQLite; no se ha modificado")
                .arg(QDir::toNativeSeparators(path)));
    if (!existed && !QDir().mkpath(info.absolutePath()))
        throw DatabaseError(QStringLiteral("No se puede crear la carpeta %1")
                                .arg(QDir::toNativeSeparators(info.absolutePath())));
    m_readOnly = existed && markedReadOnly(path);
    // The name and the options take effect when the connection opens, so both are set before
    // open().
    db.setDatabaseName(path);
    // A writer that finds the file locked waits up to 5 s for the other one to finish.
    db.setConnectOptions(m_readOnly
            ? QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000;QSQLITE_OPEN_READONLY")
            : QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db.open())
        throw DatabaseError(
            QStringLiteral("No se puede abrir la base de datos %1: %2")
                .arg(QDir::toNativeSeparators(path), sql::errorText(db.lastError())));
    if (m_readOnly) {
        // Nothing may be written: no journal change, no schema.
        if (db.tables(QSql::Tables).isEmpty()) {
            db.close();
            throw DatabaseError(QStringLiteral(
                "La base de datos %1 es de solo lectura y no tiene tablas; no se puede usar")
                                    .arg(QDir::toNativeSeparators(path)));
        }
        return;
    }
    try {
        // A stored score must survive a power cut.
        QSqlQuery journal = sql::run(db, QStringLiteral("pragma journal_mode = wal"));
        journal.finish();
        // SQLite keeps WAL mode in the file, but synchronous belongs to the connection and has to
        // be set at each opening.
        sql::run(db, QStringLiteral("pragma synchronous = full"));
        // A new database gets the tables and the starter catalogue, so that a game can start at
        // once; a database that already has tables is never touched.
        if (db.tables(QSql::Tables).isEmpty()) {
            // The tables come first, as the import begins by reading the stored topics.
            schema::create(db);
            if (m_settings.starterCatalogue)
                catalogo::cargarInicial(db);
        }
    } catch (...) {
        // The database is closed before its file is removed. A file created by this call goes, so
        // the next start begins afresh; one that was there before is kept.
        db.close();
        if (!existed)
            QFile::remove(path);
        throw;
    }
}

void ConexionBD::close()
{
    // Cleared first, so that isOpen() does not take the closed server connection for a lost one
    // and connect again.
    m_wanted = false;
    if (!QSqlDatabase::contains(m_name))
        return;
    // The false asks for the connection as it is; by default Qt would try to open it.
    QSqlDatabase db = QSqlDatabase::database(m_name, false);
    if (db.isOpen())
        db.close();
}

// Not a plain query: a wanted server link found broken is made again here, which is why a const
// method needs the const_cast. db shares its connection with the object reopen() works on.
bool ConexionBD::isOpen() const
{
    if (!QSqlDatabase::contains(m_name))
        return false;
    const QSqlDatabase db = QSqlDatabase::database(m_name, false);
    if (!m_wanted || !isBroken(db))
        return db.isOpen();
    try {
        const_cast<ConexionBD *>(this)->reopen();
    } catch (const StoreError &error) {
        qWarning("Sabelot: %s", error.what());
        return false;
    }
    return true;
}

QSqlDatabase ConexionBD::database() const { return QSqlDatabase::database(m_name, false); }

} // namespace store
