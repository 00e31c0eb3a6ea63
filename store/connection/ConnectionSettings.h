// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// The settings a connection is made from, where they are read, and the password file's rules.
#pragma once

#include <QString>

class QSettings;

namespace store {

struct ConnectionSettings {
    // QSQLITE (the embedded default), QODBC (an ODBC data source) or QPSQL.
    QString driver = QStringLiteral("QSQLITE");
    // SQLite: the file; ODBC: the data source name; PostgreSQL: the database name.
    QString database;
    QString user = QStringLiteral("sysdba");
    QString host;
    int port = 0;
    // A file holding the password, readable by its owner only. SABELOT_PASSWORD, when set,
    // takes its place. There is no built-in password.
    QString passwordFile;
    // A setting the connection cannot use (a port that is not a number, a NUL in a path): the
    // connection refuses to open with this message, while the program itself starts.
    QString problema;
    // Whether a new SQLite file gets the starter catalogue; not one made to restore a backup in.
    bool starterCatalogue = true;

    // The keys of the [Database] group: Driver, Database, User, Host, Port, PasswordFile.
    // Missing keys keep the defaults: SQLite in the user's data folder; user "sysdba" and data
    // source "sabelot" for ODBC.
    [[nodiscard]] static ConnectionSettings load(QSettings &settings);
    // A settings file that could not be read as one is refused before QSettings reads it: a
    // pipe or a device (it would wait, or read without end), text in UTF-16 (QSettings would
    // find nothing in it), a value over 64 KiB. A file that is not there is fine.
    static void checkFile(const QString &path);
    // The user's own settings file, where QSettings keeps it.
    [[nodiscard]] static QString defaultSettingsFile();
    // The embedded default file, in the user's data folder.
    [[nodiscard]] static QString defaultSqliteFile();
    [[nodiscard]] bool isSqlite() const { return driver == QLatin1String("QSQLITE"); }
    // A description fit for messages and logs: never the password.
    [[nodiscard]] QString describe() const;
    // The password: SABELOT_PASSWORD when set, else the first line of the password file, which
    // must be a regular file of at most 4 KiB that only its owner may read (refused with
    // SettingsError otherwise, with chmod advice for a file of the user's own); empty when no
    // file is named and the default one is missing.
    [[nodiscard]] QString readPassword() const;
};

} // namespace store
