// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
#include "ConexionBD.h"

#include "LinkState.h"
#include "Plazo.h"
#include "Schema.h"
#include "Sql.h"
#include "StoreError.h"
#include "Vigia.h"
#include "store/files/Catalogo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSqlDriver>
#include <QSqlError>
#include <QStandardPaths>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace store {

namespace {

const QStringList &knownDrivers()
{
    static const QStringList drivers
        = { QStringLiteral("QSQLITE"), QStringLiteral("QODBC"), QStringLiteral("QPSQL") };
    return drivers;
}

bool looksLikeSqlite(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw DatabaseError(QStringLiteral("No se puede leer el archivo de base de datos %1: %2")
                                .arg(QDir::toNativeSeparators(path), file.errorString()));
    if (file.size() == 0)
        return true; // SQLite takes an empty file as an empty database
    return file.read(16) == QByteArray("SQLite format 3\0", 16);
}

// A file nobody may write to, by its permission bits (root may write anything, yet a file its
// owner marked read-only is meant to stay as it is).
bool markedReadOnly(const QString &path)
{
    struct stat info { };
    const QByteArray native = QFile::encodeName(path);
    if (::stat(native.constData(), &info) != 0)
        return false;
    return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0
        || ::access(native.constData(), W_OK) != 0;
}

// The file system that holds path cannot be written at all (mounted read-only), so that no
// other program can be writing the database either.
bool onReadOnlyFileSystem(const QString &path)
{
    struct statvfs info { };
    return ::statvfs(QFile::encodeName(path).constData(), &info) == 0
        && (info.f_flag & ST_RDONLY) != 0;
}

// Makes the folders of path that are missing, each for its owner only, whatever the umask.
bool makeOwnFolders(const QString &path)
{
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QStringList parts = absolute.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString folder;
    for (const QString &part : parts) {
        folder += QLatin1Char('/') + part;
        const QByteArray native = QFile::encodeName(folder);
        if (::mkdir(native.constData(), 0700) == 0) {
            (void)::chmod(native.constData(), 0700);
            continue;
        }
        if (errno != EEXIST)
            return false;
    }
    return QFileInfo(absolute).isDir();
}

// The port the ODBC data source leads to (psqlODBC's key Port, 5432 when it has none).
int odbcPort(const QString &dataSource)
{
    const int port = odbcDataSourcePort(dataSource.section(QLatin1Char(';'), 0, 0));
    return port > 0 ? port : 5432;
}

// A database that could not be made leaves nothing behind.
void removeNewDatabase(const QString &path)
{
    for (const char *suffix : { "", "-wal", "-shm", "-journal" })
        QFile::remove(path + QLatin1String(suffix));
}

} // namespace

ConexionBD::ConexionBD(ConnectionSettings settings, QString connectionName)
    : m_settings(std::move(settings))
    , m_name(std::move(connectionName))
{
}

ConexionBD::~ConexionBD()
{
    close();
    if (QSqlDatabase::contains(m_name))
        QSqlDatabase::removeDatabase(m_name);
}

QString ConexionBD::readPassword() const { return m_settings.readPassword(); }

void ConexionBD::checkEngine(const ConnectionSettings &settings)
{
    if (!knownDrivers().contains(settings.driver))
        throw EngineError(QStringLiteral("El controlador de base de datos «%1» del ajuste Driver "
                                         "del grupo [Database] no existe; "
                                         "usa QSQLITE, QODBC o QPSQL")
                              .arg(settings.driver));
    if (!QSqlDatabase::isDriverAvailable(settings.driver))
        throw EngineError(QStringLiteral(
            "El controlador de base de datos «%1» del ajuste Driver del grupo [Database] no está "
            "instalado o no se puede cargar (disponibles: %2)")
                              .arg(settings.driver,
                                  QSqlDatabase::drivers().join(QStringLiteral(", "))));
}

void ConexionBD::open()
{
    if (isOpen())
        return;
    checkEngine(m_settings);
    if (!m_settings.problema.isEmpty())
        throw SettingsError(m_settings.problema);
    if (QSqlDatabase::contains(m_name))
        QSqlDatabase::removeDatabase(m_name);
    QSqlDatabase db = QSqlDatabase::addDatabase(m_settings.driver, m_name);
    if (!db.isValid())
        throw EngineError(QStringLiteral("El controlador de base de datos «%1» no se puede cargar")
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
    m_wanted = true;
    ++m_generation;
}

void ConexionBD::connectServer(QSqlDatabase &db)
{
    const Plazo plazo; // a connection made outside an action has a bound of its own
    const QString bound = QString::number(WaitSeconds);
    // libpq counts its connect timeout in whole seconds, two at the least: with less left of the
    // bound the connection is not tried. Half a second is kept for what follows a refusal.
    const qint64 left = (Plazo::restante() - std::chrono::milliseconds(500)).count() / 1000;
    if (left < 2)
        throw DatabaseError(QStringLiteral("El servidor de base de datos (%1) no ha contestado en "
                                           "%2 segundos: no se ha podido conectar")
                                .arg(m_settings.describe(), bound),
            Fallo::SinRespuesta);
    // A link that dies while idle is noticed within the bound, and so is a request the network
    // never acknowledges; a server that acknowledges and answers nothing is left to the watch.
    const QStringList link = { QStringLiteral("connect_timeout=%1").arg(left),
        QStringLiteral("keepalives=1"), QStringLiteral("keepalives_idle=%1").arg(WaitSeconds / 2),
        QStringLiteral("keepalives_interval=1"),
        QStringLiteral("keepalives_count=%1").arg(WaitSeconds / 2),
        QStringLiteral("tcp_user_timeout=%1").arg(WaitSeconds * 1000) };
    QString password = readPassword();
    const bool odbc = m_settings.driver == QLatin1String("QODBC");
    if (odbc) {
        if (!password.isEmpty()) {
            // Qt puts the password into the ODBC connection string as it is: braces keep a ';'
            // or a '}' in it from ending the value.
            password.replace(QLatin1Char('}'), QStringLiteral("}}"));
            password = QLatin1Char('{') + password + QLatin1Char('}');
        }
        // The driver manager's login timeout, and psqlODBC's options for its client library.
        db.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1").arg(left));
        db.setDatabaseName(
            m_settings.database + QStringLiteral(";pqopt={%1}").arg(link.join(QLatin1Char(' '))));
    } else {
        db.setConnectOptions(link.join(QLatin1Char(';')));
    }
    db.setPassword(password);
    password.fill(QLatin1Char(' '));
    // The ODBC driver gives no call for its socket: it is the one that appears while it connects.
    const Vigia::Sockets before = odbc ? Vigia::sockets() : Vigia::Sockets();
    const bool opened = db.open();
    db.setPassword(QString()); // the password is not kept once the connection is made
    if (!opened) {
        const QString text = sql::errorText(db.lastError());
        const QString lower = text.toLower();
        if (lower.contains(QLatin1String("timeout")) || lower.contains(QLatin1String("timed out")))
            throw DatabaseError(QStringLiteral("El servidor de base de datos (%1) no ha contestado "
                                               "en %2 segundos: no se ha podido conectar (%3)")
                                    .arg(m_settings.describe(), bound, text),
                Fallo::SinRespuesta);
        throw DatabaseError(QStringLiteral("No se puede conectar con la base de datos (%1): %2")
                                .arg(m_settings.describe(), text));
    }
    if (odbc)
        Vigia::anotarSockets(db.driver(), before, odbcPort(m_settings.database));
    // Every statement is given what is left of its action's bound, a row another connection
    // holds included.
    try {
        Plazo::conectada(db);
    } catch (...) {
        forget();
        db.close();
        throw;
    }
    prepareSession(db);
}

void ConexionBD::prepareSession(QSqlDatabase &db)
{
    // The process that serves this connection, so that it can be ended after a lost link.
    m_process = {};
    m_waitsForEnd = false;
    try {
        QSqlQuery query = sql::run(db,
            QStringLiteral("select pg_backend_pid(), (select cast(extract(epoch from "
                           "backend_start) as text) from pg_stat_activity where pid = "
                           "pg_backend_pid()), cast(current_setting('server_version_num') as "
                           "integer)"));
        if (sql::next(query)) {
            m_process = { query.value(0).toLongLong(), query.value(1).toString() };
            m_waitsForEnd = query.value(2).toInt() >= 140000;
        }
        query.finish();
        // The server itself drops a statement whose client is gone (its socket closed, or
        // silent past the keepalives) instead of carrying it out for nobody.
        if (m_waitsForEnd)
            sql::run(db,
                QStringLiteral("select set_config('client_connection_check_interval', ?, false), "
                               "set_config('tcp_keepalives_idle', ?, false), "
                               "set_config('tcp_keepalives_interval', ?, false), "
                               "set_config('tcp_keepalives_count', ?, false)"),
                { QStringLiteral("1000"), QString::number(std::max(1, WaitSeconds / 2)),
                    QStringLiteral("1"), QString::number(std::max(1, WaitSeconds / 2)) })
                .finish();
    } catch (const DatabaseError &error) {
        // Stores still work; a lost reply is then one whose fate cannot be settled.
        qWarning("Sabelot: the server process of the connection is not known: %s", error.what());
    }
}

ConexionBD::Ending ConexionBD::endServerProcess(const ServerProcess &process)
{
    if (m_settings.isSqlite())
        return Ending::Ended;
    if (process.pid != 0 && process == m_process)
        return Ending::Ended; // the link did not change: the statement's own reply came back
    if (process.pid == 0 || !m_waitsForEnd || m_process.pid == 0)
        return Ending::NotEnded; // a process that cannot be named cannot be ended
    // The wait shares the bound of the action, leaving time for the lookup that follows.
    const qint64 wait = std::min<qint64>(EndProcessMillis, Plazo::restante().count() / 2);
    if (wait <= 0)
        return Ending::Unreachable; // asked again on the next action
    try {
        QSqlQuery query = sql::run(database(),
            QStringLiteral("select pg_terminate_backend(pid, cast(? as bigint)) from "
                           "pg_stat_activity where pid = cast(? as integer) and "
                           "cast(extract(epoch from backend_start) as text) = cast(? as text)"),
            { wait, process.pid, process.start });
        // No row: the process is gone already (ended by the server, or a restart).
        const bool ended = !sql::next(query) || query.value(0).toBool();
        query.finish();
        if (!ended)
            qWarning("Sabelot: the server process %lld did not end in %lld ms",
                static_cast<long long>(process.pid), static_cast<long long>(wait));
        return ended ? Ending::Ended : Ending::NotEnded;
    } catch (const DatabaseError &error) {
        qWarning("Sabelot: the server process %lld cannot be ended: %s",
            static_cast<long long>(process.pid), error.what());
        // The link that broke again says so; a server that refused the call will refuse it
        // again.
        return isBroken(database()) || error.fallo() == Fallo::SinRespuesta ? Ending::Unreachable
                                                                            : Ending::NotEnded;
    }
}

void ConexionBD::forget() const
{
    if (!QSqlDatabase::contains(m_name))
        return;
    const QSqlDriver *driver = database().driver();
    Plazo::cerrada(driver);
    Vigia::olvidarSockets(driver);
}

bool ConexionBD::isBroken(const QSqlDatabase &db) const
{
    // A file has no link to lose; a server's link that the client library does not vouch for
    // is taken as broken.
    return !m_settings.isSqlite() && linkState(db) != LinkState::Alive;
}

void ConexionBD::reopen()
{
    // The same connection object is made again, so that the name every dataset holds stays
    // valid; queries prepared on the old link are invalid from here on.
    QSqlDatabase db = database();
    forget();
    db.close();
    connectServer(db);
    ++m_generation;
    qInfo("Sabelot: connection to %s re-opened", qUtf8Printable(m_settings.describe()));
}

bool ConexionBD::reopenIfBroken()
{
    if (!m_wanted || !QSqlDatabase::contains(m_name) || !isBroken(database()))
        return false;
    reopen();
    return true;
}

bool ConexionBD::madeAgainForRead()
{
    if (isSqlite())
        return false;
    try {
        return reopenIfBroken();
    } catch (const StoreError &) {
        return false;
    }
}

bool ConexionBD::linkLost()
{
    try {
        return reopenIfBroken();
    } catch (const StoreError &error) {
        qWarning("Sabelot: %s", error.what());
        return true;
    }
}

void ConexionBD::prestar(const QString &trabajo)
{
    comprobarLibre();
    m_prestadaA = trabajo;
}

void ConexionBD::devolver() { m_prestadaA.clear(); }

void ConexionBD::comprobarLibre() const
{
    if (prestada())
        throw busyError();
}

void ConexionBD::openSqlite(QSqlDatabase &db)
{
    const QString path = m_settings.database;
    const QString shown = QDir::toNativeSeparators(path);
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    struct stat status { };
    const bool existed = ::stat(QFile::encodeName(path).constData(), &status) == 0;
    // A pipe would make the program wait for a writer, a device read without end.
    if (existed && !S_ISREG(status.st_mode))
        throw DatabaseError(QStringLiteral("%1 no es un archivo normal (es una tubería, un "
                                           "dispositivo o una carpeta): no puede ser la base de "
                                           "datos")
                                .arg(shown));
    if (existed && !looksLikeSqlite(path))
        throw DatabaseError(
            QStringLiteral("El archivo %1 no es una base de datos SQLite; no se ha modificado")
                .arg(shown));
    // Nobody can write a read-only file system, so nothing can change under a reader: SQLite
    // reads the file as it is, without the -shm file that WAL mode would need.
    const bool immutable = QFileInfo(folder).exists() && onReadOnlyFileSystem(folder);
    if (immutable && !existed)
        throw DatabaseError(QStringLiteral("La carpeta %1 está en un sistema de archivos de solo "
                                           "lectura: no se puede crear ahí la base de datos")
                                .arg(QDir::toNativeSeparators(folder)));
    // Changes still in the -wal file would be missed by a reader that takes the file as it is.
    if (immutable && QFileInfo(path + QStringLiteral("-wal")).size() > 0)
        throw DatabaseError(QStringLiteral("La base de datos %1 está en un sistema de archivos de "
                                           "solo lectura y tiene cambios que aún están en %2-wal: "
                                           "ábrela una vez donde se pueda escribir, para que los "
                                           "pase al archivo")
                                .arg(shown, info.fileName()));
    if (!immutable && QFileInfo(folder).exists()
        && ::access(QFile::encodeName(folder).constData(), W_OK) != 0)
        throw DatabaseError(
            QStringLiteral("No tienes permiso para escribir en la carpeta %1, donde está la base "
                           "de datos: Sabelot necesita crear ahí sus archivos de trabajo (%2-wal "
                           "y %2-shm), también para jugar. Pide permiso de escritura en la "
                           "carpeta o copia la base de datos a una carpeta tuya.")
                .arg(QDir::toNativeSeparators(folder), info.fileName()));
    if (!existed) {
        if (!makeOwnFolders(folder))
            throw DatabaseError(QStringLiteral("No se puede crear la carpeta %1")
                                    .arg(QDir::toNativeSeparators(folder)));
        // The file is made here, for its owner only; SQLite gives its -wal and -shm files the
        // same permissions.
        const int fd = ::open(QFile::encodeName(path).constData(),
            O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
        if (fd < 0)
            throw DatabaseError(QStringLiteral("No se puede crear la base de datos %1: %2")
                                    .arg(shown, QString::fromLocal8Bit(::strerror(errno))));
        ::close(fd);
    }
    m_readOnly = immutable || (existed && markedReadOnly(path));
    // A writer that finds the file locked waits up to WaitSeconds for the other one to finish.
    QString options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(WaitSeconds * 1000);
    if (immutable) {
        QUrl uri = QUrl::fromLocalFile(info.absoluteFilePath());
        uri.setQuery(QStringLiteral("immutable=1"));
        db.setDatabaseName(uri.toString(QUrl::FullyEncoded));
        options += QStringLiteral(";QSQLITE_OPEN_URI;QSQLITE_OPEN_READONLY");
    } else {
        db.setDatabaseName(path);
        if (m_readOnly)
            options += QStringLiteral(";QSQLITE_OPEN_READONLY");
    }
    db.setConnectOptions(options);
    if (!db.open()) {
        const QString text = sql::errorText(db.lastError());
        if (!existed)
            removeNewDatabase(path);
        throw DatabaseError(
            QStringLiteral("No se puede abrir la base de datos %1: %2").arg(shown, text));
    }
    try {
        prepareSqlite(db);
    } catch (const DatabaseError &error) {
        db.close();
        if (!existed)
            removeNewDatabase(path);
        throw explain(error);
    } catch (...) {
        db.close();
        if (!existed)
            removeNewDatabase(path);
        throw;
    }
}

void ConexionBD::prepareSqlite(QSqlDatabase &db)
{
    const QString shown = QDir::toNativeSeparators(m_settings.database);
    // The schema is looked at before anything is written: another program's file is refused
    // exactly as it was found.
    const bool empty = db.tables(QSql::Tables).isEmpty();
    if (m_readOnly) {
        if (empty)
            throw DatabaseError(QStringLiteral(
                "La base de datos %1 es de solo lectura y no tiene tablas; no se puede usar")
                                    .arg(shown));
        return;
    }
    if (!empty && !schema::missingTables(db).isEmpty())
        return; // the tables are refused when they are opened; the file stays as it is
    if (!empty) {
        const QStringList ajenas = schema::columnasAjenas(db);
        if (!ajenas.isEmpty())
            throw DatabaseError(QStringLiteral("El archivo %1 tiene tablas con los nombres de las "
                                               "de Sabelot, pero no sus columnas (%2): es de otro "
                                               "programa; no se ha modificado")
                                    .arg(shown, ajenas.join(QStringLiteral(", "))));
    }
    // A stored score must survive a power cut.
    sql::run(db, QStringLiteral("pragma journal_mode = wal")).finish();
    sql::run(db, QStringLiteral("pragma synchronous = full"));
    // A new database gets the tables and the starter catalogue, so that a game can start at
    // once; a database that already has tables is never touched.
    if (empty) {
        schema::create(db);
        if (m_settings.starterCatalogue)
            catalogo::cargarInicial(db);
    }
}

void ConexionBD::close()
{
    m_wanted = false;
    if (!QSqlDatabase::contains(m_name))
        return;
    QSqlDatabase db = QSqlDatabase::database(m_name, false);
    forget();
    if (db.isOpen())
        db.close();
}

bool ConexionBD::isOpen()
{
    if (!QSqlDatabase::contains(m_name))
        return false;
    const QSqlDatabase db = QSqlDatabase::database(m_name, false);
    if (!m_wanted || !isBroken(db))
        return db.isOpen();
    try {
        reopen();
    } catch (const StoreError &error) {
        qWarning("Sabelot: %s", error.what());
        return false;
    }
    return true;
}

void ConexionBD::ensureOpen(const QString &consequence)
{
    if (isOpen())
        return;
    const QString text = QStringLiteral("No hay conexión con la base de datos");
    throw DatabaseError(consequence.isEmpty() ? text : text + QStringLiteral(": ") + consequence);
}

QSqlDatabase ConexionBD::database() const { return QSqlDatabase::database(m_name, false); }

const CatalogoServidor &ConexionBD::catalogo()
{
    if (!m_catalogo || m_catalogoDe != m_generation) {
        m_catalogo = CatalogoServidor::leer(database());
        m_catalogoDe = m_generation;
    }
    return *m_catalogo;
}

} // namespace store
