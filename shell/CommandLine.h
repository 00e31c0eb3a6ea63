// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// The command line, read once before any window exists into what main acts on: start the
// program (offering files for import), import, export, copy the database, or print the help or
// the version.
#pragma once

#include "store/connection/ConexionBD.h"
#include "store/files/Exportar.h"

#include <QString>
#include <QStringList>

class QCoreApplication;

namespace shell {

// The exit statuses, as --help lists them.
enum ExitStatus : int {
    ExitOk = 0,
    ExitFailed = 1, // the command, or the start, failed
    ExitUsage = 2, // the command line cannot be carried out as it is written
};

struct CommandLine {
    enum class Action {
        Play, // the windows; files holds what --importar offers once they are up
        Import, // import FILE... (or importar)
        Export, // export FILE (or exportar)
        Copy, // copia DESTINO (or copy DESTINO): a whole copy of the SQLite database
        Help,
        Version,
        Usage, // text says what is wrong with the command line
    };

    Action action = Action::Play;
    // What Help, Version and Usage print.
    QString text;
    QString settingsFile; // --settings: another settings file than the user's
    QString databaseFile; // --database, or SABELOT_DATABASE: plays on that SQLite file
    QStringList files;
    char separator = 0; // --separador: ',', ';' or '\t'; 0 finds it from each file's header
    QString command; // the command as written: "import" or "importar", "export" or "exportar"
    QString topic; // --tema
    QString group; // --grupo
    bool threeOptions = false; // --tres-opciones
    store::catalogo::FormatoExportacion format = store::catalogo::FormatoExportacion::Csv;
    bool forSpreadsheet = false; // --para-hoja

    // Only Play needs a display; everything else runs on a QCoreApplication.
    [[nodiscard]] bool needsWindows() const { return action == Action::Play; }
};

// The application's name, version and the Spanish texts of Qt's own (the command line's
// errors, the standard buttons), for an application object of any kind.
void prepareApplication(QCoreApplication &app);

// arguments as QCoreApplication::arguments() gives them, the program first. Qt's own options
// for the windows (-style, -reverse...) are left to QApplication.
[[nodiscard]] CommandLine parseCommandLine(const QStringList &arguments);

// The connection settings the command line selects. Throws SettingsError when the settings file
// cannot be read.
[[nodiscard]] store::ConnectionSettings connectionSettings(const CommandLine &line);

// Carries out an action that needs no window: messages go to standard output and standard
// error. Returns the exit status.
[[nodiscard]] int runCommand(const CommandLine &line);

} // namespace shell
