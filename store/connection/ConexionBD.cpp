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

QString nulIn(const QString &key, const QString &value, const QString &file)
{
    if (!value.contains(QChar(0)))
        return {};
    return QStringLiteral("El ajuste %1 del grupo [Database] de %2 contiene el carácter nulo "
                          "(U+0000), que ningún nombre de archivo ni de servidor puede llevar")
        .arg(key, QDir::toNativeSeparators(file));
}

constexpr qint64 LargestPasswordFile = 4096;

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

ConnectionSettings ConnectionSettings::load(QSettings &settings)
{
    ConnectionSettings result;
    settings.beginGroup(QStringLiteral("Database"));
    result.driver = settings.value(QStringLiteral("Driver"), result.driver).toString().trimmed();
    result.database = settings.value(QStringLiteral("Database")).toString();
    result.user = settings.value(QStringLiteral("User"), result.user).toString();
    result.host = settings.value(QStringLiteral("Host")).toString();
    const QVariant port = settings.value(QStringLiteral("Port"));
    if (port.isValid() && !port.toString().isEmpty()) {
        bool ok = false;
        result.port = port.toString().toInt(&ok);
        if (!ok || result.port <= 0 || result.port > 65535) {
            result.port = 0;
            result.problema
                = QStringLiteral(
                    "El ajuste Port del grupo [Database] de %1 no es un número de puerto válido "
                    "(«%2»): no se puede conectar con la base de datos")
                      .arg(QDir::toNativeSeparators(settings.fileName()), port.toString());
        }
    }
    result.passwordFile = settings.value(QStringLiteral("PasswordFile")).toString();
    settings.endGroup();
    for (const auto &[key, value] : { std::pair { QStringLiteral("Database"), result.database },
             std::pair { QStringLiteral("PasswordFile"), result.passwordFile },
             std::pair { QStringLiteral("Host"), result.host },
             std::pair { QStringLiteral("User"), result.user } }) {
        if (result.problema.isEmpty())
            result.problema = nulIn(key, value, settings.fileName());
    }
    if (settings.status() == QSettings::AccessError)
        throw SettingsError(QStringLiteral("No se puede leer el archivo de ajustes %1")
                                .arg(QDir::toNativeSeparators(settings.fileName())));
    if (settings.status() == QSettings::FormatError)
        throw SettingsError(QStringLiteral("El archivo de ajustes %1 está mal formado")
                                .arg(QDir::toNativeSeparators(settings.fileName())));
    if (result.database.isEmpty()) {
        if (result.driver == QLatin1String("QSQLITE"))
            result.database = defaultSqliteFile();
        else if (result.driver == QLatin1String("QODBC") || result.driver == QLatin1String("QPSQL"))
            result.database = QStringLiteral("sabelot");
    }
    return result;
}

void ConnectionSettings::checkFile(const QString &path)
{
    constexpr qint64 LargestValue = 64 * 1024;
    constexpr qint64 LargestFile = 1024 * 1024;
    const QString shown = QDir::toNativeSeparators(path);
    struct stat info { };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return;
    if (!S_ISREG(info.st_mode))
        throw SettingsError(QStringLiteral("El archivo de ajustes %1 no es un archivo normal (es "
                                           "una tubería, un dispositivo o una carpeta)")
                                .arg(shown));
    if (info.st_size > LargestFile)
        throw SettingsError(QStringLiteral("El archivo de ajustes %1 ocupa %2 bytes: ningún "
                                           "ajuste pasa de 64 KiB (¿es el archivo correcto?)")
                                .arg(shown)
                                .arg(info.st_size));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw SettingsError(QStringLiteral("No se puede leer el archivo de ajustes %1: %2")
                                .arg(shown, file.errorString()));
    const QByteArray content = file.read(LargestFile + 1);
    if (content.startsWith("\xFF\xFE") || content.startsWith("\xFE\xFF") || content.contains('\0'))
        throw SettingsError(QStringLiteral("El archivo de ajustes %1 está en UTF-16: guárdalo "
                                           "en UTF-8 (la codificación de texto normal) y vuelve "
                                           "a empezar")
                                .arg(shown));
    qsizetype start = 0;
    int line = 1;
    while (start < content.size()) {
        qsizetype end = content.indexOf('\n', start);
        if (end < 0)
            end = content.size();
        if (end - start > LargestValue)
            throw SettingsError(QStringLiteral("El archivo de ajustes %1 tiene en la línea %2 un "
                                               "valor de más de 64 KiB: ningún ajuste es tan "
                                               "largo (¿es el archivo correcto?)")
                                    .arg(shown)
                                    .arg(line));
        start = end + 1;
        ++line;
    }
}

QString ConnectionSettings::defaultSettingsFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QLatin1Char('/') + QCoreApplication::organizationName() + QLatin1Char('/')
        + QCoreApplication::applicationName() + QStringLiteral(".conf");
}

QString ConnectionSettings::defaultSqliteFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
        + QStringLiteral("/sabelot.db");
}

QString ConnectionSettings::describe() const
{
    if (isSqlite())
        return QStringLiteral("SQLite %1").arg(QDir::toNativeSeparators(database));
    if (driver == QLatin1String("QODBC"))
        return QStringLiteral("origen de datos ODBC %1, usuario %2").arg(database, user);
    return QStringLiteral("PostgreSQL %1 en %2:%3, usuario %4")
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
    close();
    if (QSqlDatabase::contains(m_name))
        QSqlDatabase::removeDatabase(m_name);
}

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
    // A pipe or a device would make the program wait, or read without end.
    if (!S_ISREG(info.st_mode))
        throw SettingsError(QStringLiteral("El archivo de contraseña %1 no es un archivo normal "
                                           "(es una tubería, un dispositivo o una carpeta)")
                                .arg(QDir::toNativeSeparators(path)));
    if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        // chmod is suggested only for a file of the user's own: never for a file of the system
        // that someone named by mistake. Through a link it is the file linked to that counts.
        const QString target = QFileInfo(path).canonicalFilePath();
        const QString folder = QFileInfo(target).absolutePath() + QLatin1Char('/');
        const bool own = info.st_uid == ::geteuid()
            && (folder.startsWith(QDir::homePath() + QLatin1Char('/'))
                || folder.startsWith(QDir::tempPath() + QLatin1Char('/')));
        const QString shown = QDir::toNativeSeparators(path);
        const QString named = target == QFileInfo(path).absoluteFilePath()
            ? shown
            : QStringLiteral("%1 (enlace a %2)").arg(shown, QDir::toNativeSeparators(target));
        // Quoted as a shell quotes it, whatever the name holds.
        QString quoted = QDir::toNativeSeparators(target);
        quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
        throw SettingsError(own
                ? QStringLiteral("El archivo de contraseña %1 pueden leerlo otros usuarios; "
                                 "déjalo solo para ti con: chmod 600 '%2'")
                      .arg(named, quoted)
                : QStringLiteral("El archivo de contraseña %1 pueden leerlo otros usuarios; "
                                 "guarda la contraseña en un archivo tuyo que solo puedas leer "
                                 "tú y nómbralo en el ajuste PasswordFile")
                      .arg(named));
    }
    if (info.st_size > LargestPasswordFile)
        throw SettingsError(QStringLiteral("El archivo de contraseña %1 ocupa %2 bytes: una "
                                           "contraseña no llega a %3; ¿es el archivo correcto?")
                                .arg(QDir::toNativeSeparators(path))
                                .arg(info.st_size)
                                .arg(LargestPasswordFile));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw SettingsError(QStringLiteral("No se puede leer el archivo de contraseña %1: %2")
                                .arg(QDir::toNativeSeparators(path), file.errorString()));
    // The first line is the password, as the set-up script reads it.
    QByteArray content = file.read(LargestPasswordFile + 1);
    const qsizetype end = content.indexOf('\n');
    if (end >= 0)
        content.truncate(end);
    if (content.endsWith('\r'))
        content.chop(1);
    return QString::fromUtf8(content);
}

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

DatabaseError ConexionBD::explain(const DatabaseError &given) const
{
    // An error raised where no engine code was at hand is known by its text.
    DatabaseError error = given.fallo() == Fallo::Otro
        ? DatabaseError(given.message(), sql::falloDeTexto(given.message(), isSqlite()))
        : given;
    Fallo fallo = error.fallo();
    // SQLite says "disk I/O error" when it cannot grow its -shm file on a full disk.
    if (fallo == Fallo::ErrorDeDisco && isSqlite()) {
        struct statvfs info { };
        const QByteArray folder = QFile::encodeName(QFileInfo(m_settings.database).absolutePath());
        if (::statvfs(folder.constData(), &info) == 0
            && static_cast<qint64>(info.f_bavail) * static_cast<qint64>(info.f_frsize)
                < qint64 { 256 } * 1024)
            fallo = Fallo::DiscoLleno;
    }
    const QString &engine = error.message();
    const QString where = m_settings.isSqlite() ? QDir::toNativeSeparators(m_settings.database)
                                                : m_settings.describe();
    QString text;
    switch (fallo) {
    case Fallo::DiscoLleno:
        text = QStringLiteral("No queda espacio en el disco de la base de datos %1: no se ha "
                              "guardado nada. Libera espacio y vuelve a intentarlo.");
        break;
    case Fallo::SoloLectura:
        text = QStringLiteral("La base de datos %1 es de solo lectura: se puede jugar, pero no se "
                              "puede guardar ningún cambio.");
        break;
    case Fallo::Ocupada:
        text = QStringLiteral("La base de datos %1 está ocupada: otro programa la está modificando "
                              "y no la ha soltado en %2 segundos. No se ha guardado nada; vuelve "
                              "a intentarlo dentro de un momento.");
        break;
    case Fallo::Bloqueo:
        text = QStringLiteral("Otra conexión a la base de datos %1 tiene esta fila bloqueada y no "
                              "la ha soltado en %2 segundos. No se ha guardado nada; vuelve a "
                              "intentarlo dentro de un momento.");
        break;
    case Fallo::ErrorDeDisco:
        text = QStringLiteral("No se ha podido leer o escribir el disco de la base de datos %1: "
                              "no se ha guardado nada.");
        break;
    case Fallo::Danada:
        text = QStringLiteral("El archivo de base de datos %1 está dañado: una parte no se puede "
                              "leer, y no se ha guardado nada. «pragma integrity_check» (en "
                              "sqlite3) dice qué está dañado; recupera una copia de seguridad.");
        break;
    case Fallo::NoEsBaseDeDatos:
        text = QStringLiteral("El archivo %1 no es una base de datos: no se ha guardado nada.");
        break;
    case Fallo::SinRespuesta:
        text = QStringLiteral("La base de datos %1 no ha contestado en %2 segundos: no se ha "
                              "guardado nada.");
        break;
    case Fallo::Interbloqueo:
        text = QStringLiteral("Otra conexión a la base de datos %1 estaba cambiando las mismas "
                              "filas, y el servidor ha deshecho este cambio para que ninguna de "
                              "las dos espere a la otra. No se ha guardado nada; vuelve a "
                              "intentarlo.");
        break;
    case Fallo::Duplicada:
    case Fallo::Otro:
        return error;
    }
    // Only the waits name their seconds; an argument with no place would be warned about.
    text = text.contains(QLatin1String("%2")) ? text.arg(where, QString::number(WaitSeconds))
                                              : text.arg(where);
    if (!engine.isEmpty() && !text.contains(engine))
        text += QStringLiteral(" (%1)").arg(engine);
    return DatabaseError(text, fallo);
}

DatabaseError ConexionBD::linkLostError(const DatabaseError &error, const QString &outcome) const
{
    if (Vigia::disparada())
        return DatabaseError(
            QStringLiteral("La base de datos (%1) no ha contestado en %2 segundos y Sabelot ha "
                           "dejado de esperar: no se sabe si lo que se estaba guardando se ha "
                           "guardado. %3 (%4)")
                .arg(m_settings.describe(), QString::number(WaitSeconds), outcome,
                    error.message().simplified()),
            error.fallo());
    return DatabaseError(QStringLiteral("Se ha perdido la conexión con la base de datos (%1). %2 "
                                        "(%3)")
                             .arg(m_settings.describe(), outcome, error.message().simplified()),
        error.fallo());
}

DatabaseError ConexionBD::linkLostError(const QString &outcome) const
{
    return DatabaseError(QStringLiteral("Se ha perdido la conexión con la base de datos (%1). %2")
                             .arg(m_settings.describe(), outcome));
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

DatabaseError ConexionBD::busyError() const
{
    return DatabaseError(QStringLiteral("La base de datos está ocupada con %1: vuelve a "
                                        "intentarlo al terminar. No se ha guardado nada.")
                             .arg(m_prestadaA));
}

DatabaseError ConexionBD::readOnlyError() const
{
    return explain(
        DatabaseError(QStringLiteral("attempt to write a readonly database"), Fallo::SoloLectura));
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

} // namespace store
