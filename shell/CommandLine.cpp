// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
#include "CommandLine.h"

#include "SabelotVersion.h"
#include "store/connection/StoreError.h"
#include "store/files/Ordenes.h"
#include "widgets/ErrorBox.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QSettings>
#include <QTranslator>

#include <cstdio>

namespace shell {

namespace {

// Options of Qt's own for the windows, which QApplication takes off the command line it is
// given; they are no concern of the parser here.
bool takenByQApplication(const QString &argument, bool &takesValue)
{
    static const QStringList withValue = { QStringLiteral("platform"),
        QStringLiteral("platformpluginpath"), QStringLiteral("platformtheme"),
        QStringLiteral("plugin"), QStringLiteral("qwindowgeometry"), QStringLiteral("qwindowicon"),
        QStringLiteral("qwindowtitle"), QStringLiteral("session"), QStringLiteral("style"),
        QStringLiteral("stylesheet") };
    static const QStringList alone = { QStringLiteral("reverse"), QStringLiteral("widgetcount"),
        QStringLiteral("testability"), QStringLiteral("qmljsdebugger") };
    if (!argument.startsWith(QLatin1Char('-')) || argument == QLatin1String("--"))
        return false;
    QString name = argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1);
    const qsizetype equals = name.indexOf(QLatin1Char('='));
    if (equals >= 0)
        name.truncate(equals);
    takesValue = equals < 0 && withValue.contains(name);
    return withValue.contains(name) || alone.contains(name);
}

QStringList withoutQtOptions(const QStringList &arguments)
{
    QStringList kept;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        bool takesValue = false;
        if (i > 0 && takenByQApplication(arguments[i], takesValue)) {
            if (takesValue)
                ++i;
            continue;
        }
        kept << arguments[i];
    }
    return kept;
}

QString exitStatuses()
{
    return QStringLiteral("\nEstado de salida:\n"
                          "  %1  todo ha ido bien\n"
                          "  %2  la orden ha fallado, o el programa no ha podido empezar\n"
                          "  %3  la línea de órdenes está mal escrita\n")
        .arg(ExitOk)
        .arg(ExitFailed)
        .arg(ExitUsage);
}

CommandLine usage(const QString &text)
{
    CommandLine line;
    line.action = CommandLine::Action::Usage;
    line.text = text;
    return line;
}

} // namespace

void prepareApplication(QCoreApplication &app)
{
    QCoreApplication::setApplicationName(QStringLiteral("Sabelot"));
    QCoreApplication::setOrganizationName(QStringLiteral("Norvalex"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(sabelot::version));
    // The interface is Spanish whatever the system's language: Qt's own texts too.
    auto *translator = new QTranslator(&app);
    if (translator->load(
            QStringLiteral("qtbase_es"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
}

CommandLine parseCommandLine(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Sabelot: juego de preguntas para jugar en grupo."));
    // Qt's own help option has no Spanish text.
    const QCommandLineOption help(QStringList { QStringLiteral("help"), QStringLiteral("h") },
        QStringLiteral("Muestra esta ayuda."));
    parser.addOption(help);
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption database(
        QStringList { QStringLiteral("database"), QStringLiteral("d") },
        QStringLiteral("Juega con el archivo SQLite <archivo> (se crea si no existe)."),
        QStringLiteral("archivo"));
    const QCommandLineOption settingsFile(
        QStringList { QStringLiteral("settings"), QStringLiteral("s") },
        QStringLiteral("Lee los ajustes de <archivo> en lugar del archivo de ajustes del usuario."),
        QStringLiteral("archivo"));
    const QCommandLineOption importar(QStringLiteral("importar"),
        QStringLiteral("Abre el programa y ofrece importar los archivos CSV que se nombran."));
    const QCommandLineOption separador(QStringLiteral("separador"),
        QStringLiteral("Separador de los archivos que se importan: «,», «;» o «tab» (si no, se "
                       "reconoce en la cabecera)."),
        QStringLiteral("separador"));
    parser.addOption(database);
    parser.addOption(settingsFile);
    parser.addOption(importar);
    parser.addOption(separador);
    parser.addPositionalArgument(QStringLiteral("orden"),
        QStringLiteral("import ARCHIVO.csv...: añade al catálogo los temas, preguntas y jugadores "
                       "de los archivos (nada si alguna fila es incorrecta).\n"
                       "export ARCHIVO.csv: escribe los temas y las preguntas en un archivo.\n"
                       "copia DESTINO: copia entera la base de datos SQLite en el archivo DESTINO, "
                       "también mientras se juega (si algo falla, un DESTINO anterior queda "
                       "como estaba)."),
        QStringLiteral("[import ARCHIVO.csv... | export ARCHIVO.csv | copia DESTINO]"));
    if (!parser.parse(withoutQtOptions(arguments)))
        return usage(parser.errorText());

    CommandLine line;
    if (parser.isSet(help)) {
        line.action = CommandLine::Action::Help;
        line.text = parser.helpText() + exitStatuses();
        return line;
    }
    if (parser.isSet(version)) {
        line.action = CommandLine::Action::Version;
        line.text = QStringLiteral("%1 %2\n").arg(
            QCoreApplication::applicationName(), QCoreApplication::applicationVersion());
        return line;
    }
    line.settingsFile = parser.value(settingsFile);
    line.databaseFile = parser.value(database);
    if (line.databaseFile.isEmpty())
        line.databaseFile = qEnvironmentVariable("SABELOT_DATABASE");
    if (parser.isSet(separador)) {
        const QString value = parser.value(separador).toLower();
        if (value == QLatin1String(",") || value == QLatin1String("coma"))
            line.separator = ',';
        else if (value == QLatin1String(";") || value == QLatin1String("punto-y-coma"))
            line.separator = ';';
        else if (value == QLatin1String("tab") || value == QLatin1String("\t")
            || value == QLatin1String("\\t") || value == QLatin1String("tabulador"))
            line.separator = '\t';
        else
            return usage(QStringLiteral("El separador «%1» no vale: usa «,», «;» o «tab»")
                             .arg(parser.value(separador)));
    }
    const QStringList positional = parser.positionalArguments();
    if (parser.isSet(importar) || positional.isEmpty()) {
        line.files = positional;
        return line;
    }
    if (!store::esOrden(positional))
        return usage(QStringLiteral("Orden desconocida: %1 (sabelot --help muestra las órdenes)")
                         .arg(positional.first()));
    const QString &orden = positional.first();
    line.action = orden == QLatin1String("import") ? CommandLine::Action::Import
        : orden == QLatin1String("export")         ? CommandLine::Action::Export
                                                   : CommandLine::Action::Copy;
    line.files = positional.mid(1);
    return line;
}

store::ConnectionSettings connectionSettings(const CommandLine &line)
{
    store::ConnectionSettings result;
    if (!line.settingsFile.isEmpty()) {
        const QString &path = line.settingsFile;
        const QFileInfo info(path);
        if (!info.exists())
            throw store::SettingsError(
                QStringLiteral("No existe el archivo de ajustes %1").arg(path));
        if (!info.isReadable())
            throw store::SettingsError(
                QStringLiteral("No se puede leer el archivo de ajustes %1").arg(path));
        store::ConnectionSettings::checkFile(path);
        QSettings settings(path, QSettings::IniFormat);
        result = store::ConnectionSettings::load(settings);
    } else {
        store::ConnectionSettings::checkFile(store::ConnectionSettings::defaultSettingsFile());
        QSettings settings;
        result = store::ConnectionSettings::load(settings);
    }
    if (!line.databaseFile.isEmpty()) {
        result = store::ConnectionSettings {};
        result.database = QFileInfo(line.databaseFile).absoluteFilePath();
    }
    return result;
}

int runCommand(const CommandLine &line)
{
    switch (line.action) {
    case CommandLine::Action::Help:
    case CommandLine::Action::Version:
        std::fputs(qPrintable(line.text), stdout);
        return ExitOk;
    case CommandLine::Action::Usage:
        std::fprintf(stderr, "%s\n", qPrintable(line.text));
        return ExitUsage;
    case CommandLine::Action::Import:
    case CommandLine::Action::Export:
    case CommandLine::Action::Copy:
        break;
    case CommandLine::Action::Play:
        Q_ASSERT_X(false, "runCommand", "the program itself needs its windows");
        return ExitFailed;
    }
    store::ConnectionSettings settings;
    try {
        settings = connectionSettings(line);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s\n", qPrintable(widgets::boxText(widgets::messageOf(error))));
        return ExitFailed;
    }
    const QString command = line.action == CommandLine::Action::Import ? QStringLiteral("import")
        : line.action == CommandLine::Action::Export                   ? QStringLiteral("export")
                                                                       : QStringLiteral("copia");
    return store::ejecutarOrden(QStringList { command } + line.files, settings, line.separator);
}

} // namespace shell
