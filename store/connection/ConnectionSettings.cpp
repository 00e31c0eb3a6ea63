// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
#include "ConnectionSettings.h"

#include "StoreError.h"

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

// Reads the settings of the database connection, fills in defaults and fetches the password,
// refusing files that cannot be used. Problems travel in two ways: an unreadable or malformed file
// throws SettingsError, while a single bad value is noted in problema and loading goes on. The
// settings file can be checked before QSettings parses it; the password is read apart from the
// other settings, from the environment or from a file, and is not stored in the struct. Both file
// checks look at type and size before opening, so that a pipe cannot block the program, and then
// read a bounded number of bytes.
QString nulIn(const QString &key, const QString &value, const QString &file)
{
    if (!value.contains(QChar(0)))
        return {};
    return QStringLiteral("El ajuste %1 del grupo [Database] de %2 contiene el carácter nulo "
                          "(U+0000), que ningún nombre de archivo ni de servidor puede llevar")
        .arg(key, QDir::toNativeSeparators(file));
}

// In bytes. It bounds both the size check and the read itself, so the two must stay in step.
constexpr qint64 LargestPasswordFile = 4096;

} // namespace

ConnectionSettings ConnectionSettings::load(QSettings &settings)
{
    ConnectionSettings result;
    settings.beginGroup(QStringLiteral("Database"));
    // Only the driver is trimmed, because it is compared letter for letter with the Qt driver
    // names; spaces in the other values are kept.
    result.driver = settings.value(QStringLiteral("Driver"), result.driver).toString().trimmed();
    result.database = settings.value(QStringLiteral("Database")).toString();
    result.user = settings.value(QStringLiteral("User"), result.user).toString();
    result.host = settings.value(QStringLiteral("Host")).toString();
    const QVariant port = settings.value(QStringLiteral("Port"));
    // A missing or empty Port leaves 0, which stands for "not set". A written one must lie in 1 to
    // 65535: "70000" parses but is out of range, "abc" does not parse, and a written "0" is
    // refused as well. In each case port goes back to 0 and problema says why.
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
        // The first problem found is the one kept: a bad port hides a null character, and Database
        // is looked at before PasswordFile, Host and User.
        if (result.problema.isEmpty())
            result.problema = nulIn(key, value, settings.fileName());
    }
    // Asked after the values are read, so an error met while reading them counts too. From here a
    // broken file throws instead of filling problema, since none of its values can be relied on.
    if (settings.status() == QSettings::AccessError)
        throw SettingsError(QStringLiteral("No se puede leer el archivo de ajustes %1")
                                .arg(QDir::toNativeSeparators(settings.fileName())));
    if (settings.status() == QSettings::FormatError)
        throw SettingsError(QStringLiteral("El archivo de ajustes %1 está mal formado")
                                .arg(QDir::toNativeSeparators(settings.fileName())));
    // An empty Database is treated like a missing one. A driver that is none of these three keeps
    // the empty name.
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
    // stat follows links, so a link to a regular file passes. This must come before open, which on
    // a pipe would wait for a writer.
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
    // The bound holds even if the file has grown since stat; a file of the largest size allowed is
    // still read whole.
    const QByteArray content = file.read(LargestFile + 1);
    // Either byte order mark gives UTF-16 away. Without a mark the zero bytes do: in UTF-16 a
    // plain letter such as "D" takes two bytes, 0x44 and 0x00.
    if (content.startsWith("\xFF\xFE") || content.startsWith("\xFE\xFF") || content.contains('\0'))
        throw SettingsError(QStringLiteral("El archivo de ajustes %1 está en UTF-16: guárdalo "
                                           "en UTF-8 (la codificación de texto normal) y vuelve "
                                           "a empezar")
                                .arg(shown));
    qsizetype start = 0;
    int line = 1;
    while (start < content.size()) {
        qsizetype end = content.indexOf('\n', start);
        // The last line may lack its line feed. For "a\nbc" the lines are bytes 0 to 1 and 2 to 4;
        // start then becomes 5, past the end, and the loop stops.
        if (end < 0)
            end = content.size();
        // The whole line is measured, key included, as a bound on its value: 65536 bytes pass,
        // 65537 do not.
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
    // Both names are read at the time of the call, so the application must have set them before.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QLatin1Char('/') + QCoreApplication::organizationName() + QLatin1Char('/')
        + QCoreApplication::applicationName() + QStringLiteral(".conf");
}

QString ConnectionSettings::defaultSqliteFile()
{
    // Only the path is made up here; neither the folder nor the file is created.
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
        + QStringLiteral("/sabelot.db");
}

QString ConnectionSettings::describe() const
{
    if (isSqlite())
        return QStringLiteral("SQLite %1").arg(QDir::toNativeSeparators(database));
    if (driver == QLatin1String("QODBC"))
        return QStringLiteral("origen de datos ODBC %1, usuario %2").arg(database, user);
    // An empty host and an unset port are shown as what PostgreSQL clients commonly use, localhost
    // and 5432; the settings themselves keep the empty values.
    return QStringLiteral("PostgreSQL %1 en %2:%3, usuario %4")
        .arg(database, host.isEmpty() ? QStringLiteral("localhost") : host)
        .arg(port > 0 ? port : 5432)
        .arg(user);
}

QString ConnectionSettings::readPassword() const
{
    const QByteArray fromEnvironment = qgetenv("SABELOT_PASSWORD");
    // A variable that is set but empty counts as not set, and the file is tried. When it has a
    // value, no file is looked at, so a wrong PasswordFile goes unnoticed.
    if (!fromEnvironment.isEmpty())
        return QString::fromUtf8(fromEnvironment);
    QString path = passwordFile;
    const bool configured = !path.isEmpty();
    if (!configured)
        path = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)
            + QStringLiteral("/password");
    // Qt does not expand "~" as a shell does. mid(1) keeps the slash, so "~/clave" becomes the
    // home folder followed by "/clave"; a form such as "~ana/clave" is left as written.
    if (path.startsWith(QLatin1String("~/")))
        path = QDir::homePath() + path.mid(1);
    struct stat info { };
    const QByteArray native = QFile::encodeName(path);
    if (::stat(native.constData(), &info) != 0) {
        // A file the user named must exist. The default one is optional, and an empty password is
        // returned without it, for servers that ask for none.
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
    // Any permission bit for group or others is enough to refuse: 0640 leaves 040 under the mask,
    // while 0600 leaves 0 and passes.
    if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        // chmod is suggested only for a file of the user's own: never for a file of the system
        // that someone named by mistake. Through a link it is the file linked to that counts.
        const QString target = QFileInfo(path).canonicalFilePath();
        // The slash at the end makes the prefix test stop at a folder's name: "/home/anabel/" does
        // not start with "/home/ana/", and a file directly in the home folder still matches.
        const QString folder = QFileInfo(target).absolutePath() + QLatin1Char('/');
        const bool own = info.st_uid == ::geteuid()
            && (folder.startsWith(QDir::homePath() + QLatin1Char('/'))
                || folder.startsWith(QDir::tempPath() + QLatin1Char('/')));
        const QString shown = QDir::toNativeSeparators(path);
        // The target is named as well when the path goes through a link, since that is the file
        // whose permissions have to change.
        const QString named = target == QFileInfo(path).absoluteFilePath()
            ? shown
            : QStringLiteral("%1 (enlace a %2)").arg(shown, QDir::toNativeSeparators(target));
        // Quoted as a shell quotes it, whatever the name holds.
        QString quoted = QDir::toNativeSeparators(target);
        // Closes the quoted text, adds an escaped quote and opens it again: l'ave becomes
        // l'\''ave, which the shell joins back into one name inside the quotes of the message.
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
    // Exactly 4096 bytes are accepted. Checked before reading, so that a wrong file is reported
    // instead of having its beginning used as a password.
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
    // Without a line feed the whole content is the password; an empty file gives an empty one and
    // no error.
    const qsizetype end = content.indexOf('\n');
    if (end >= 0)
        content.truncate(end);
    // An editor that ends lines with CR LF leaves a CR once the line feed is cut: "clave\r\n"
    // becomes "clave\r" and then "clave". One is removed at most, and spaces stay, as they may
    // belong to the password.
    if (content.endsWith('\r'))
        content.chop(1);
    return QString::fromUtf8(content);
}

} // namespace store
