// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
#include "CommandLine.h"

#include "SabelotVersion.h"
#include "store/connection/StoreError.h"
#include "store/files/Ordenes.h"
#include "widgets/ErrorBox.h"
#include "widgets/ImagenPregunta.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QSettings>
#include <QTranslator>

#include <cstdio>

#include <unistd.h>

namespace shell {

namespace {

// Options of Qt's own for the windows, which QApplication takes off the command line it is
// given; they are no concern of the parser here.
bool takenByQApplication(const QString &argument, bool &takesValue)
{
    // These options may carry their value in the next argument; those in alone do not.
    static const QStringList withValue = { QStringLiteral("platform"),
        QStringLiteral("platformpluginpath"), QStringLiteral("platformtheme"),
        QStringLiteral("plugin"), QStringLiteral("qwindowgeometry"), QStringLiteral("qwindowicon"),
        QStringLiteral("qwindowtitle"), QStringLiteral("session"), QStringLiteral("style"),
        QStringLiteral("stylesheet") };
    static const QStringList alone = { QStringLiteral("reverse"), QStringLiteral("widgetcount"),
        QStringLiteral("testability"), QStringLiteral("qmljsdebugger") };
    // A bare word is a positional argument or some option's value, and "--" ends the options for
    // the parser, so both are kept.
    if (!argument.startsWith(QLatin1Char('-')) || argument == QLatin1String("--"))
        return false;
    // One or two dashes are accepted: "-style=fusion" and "--style=fusion" both come down to
    // "style".
    QString name = argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1);
    const qsizetype equals = name.indexOf(QLatin1Char('='));
    if (equals >= 0)
        name.truncate(equals);
    // In "-style fusion" the value is the next argument, so takesValue is true; in "-style=fusion"
    // it is already part of this one, and skipping another would lose a real argument.
    takesValue = equals < 0 && withValue.contains(name);
    return withValue.contains(name) || alone.contains(name);
}

QStringList withoutQtOptions(const QStringList &arguments)
{
    QStringList kept;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        bool takesValue = false;
        // Index 0 is the program's name, which the parser expects in first place.
        if (i > 0 && takenByQApplication(arguments[i], takesValue)) {
            // Skips the value as well: in "sabelot -style fusion import a.csv" the word "fusion"
            // would otherwise become the first positional argument and be read as the command.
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

// A line on standard error once an import has taken a second: rewritten in place on a terminal,
// a line each tenth elsewhere.
class Avance final {
public:
    // The second of silence counts from construction, so the object has to be created right before
    // the work starts.
    Avance() { m_clock.start(); }
    ~Avance()
    {
        // On a terminal the progress text has no newline of its own, so the line is ended here,
        // but only if something was shown.
        if (m_shown && m_terminal)
            std::fputc('\n', stderr);
    }
    // A copy would have its own clock and flags, and its destructor would end the line a second
    // time.
    Avance(const Avance &) = delete;
    Avance &operator=(const Avance &) = delete;
    void operator()(qint64 hecho, qint64 total)
    {
        // Turning away a total of zero or less also protects the division below.
        if (m_clock.elapsed() < 1000 || total <= 0)
            return;
        const int percent = static_cast<int>(hecho * 100 / total);
        // A terminal gets an update at most every 200 ms; elsewhere the tens must change. After
        // 43, a 47 gives 4 again and is skipped, while 50 gives 5 and is printed.
        if (m_terminal ? m_clock.elapsed() - m_last < 200 : percent / 10 == m_lastPercent / 10)
            return;
        m_last = m_clock.elapsed();
        m_lastPercent = percent;
        m_shown = true;
        std::fprintf(stderr, m_terminal ? "\rImportando: %d %%" : "Importando: %d %%\n", percent);
        std::fflush(stderr);
    }

private:
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    // -10 / 10 is -1, which no percentage from 0 up gives, so the first report is printed even at
    // 0 %. Starting from 0 would hide everything below 10 %.
    int m_lastPercent = -10;
    bool m_shown = false;
    bool m_terminal = ::isatty(2) == 1;
};

// Starts from a fresh CommandLine, so nothing parsed before the mistake reaches the caller.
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
    // The names must be set before connectionSettings creates a default QSettings, which finds the
    // user's file from the organization and application names.
    QCoreApplication::setApplicationName(QStringLiteral("Sabelot"));
    QCoreApplication::setOrganizationName(QStringLiteral("Norvalex"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(sabelot::version));
    // The interface is Spanish whatever the system's language: Qt's own texts too.
    auto *translator = new QTranslator(&app);
    // When qtbase_es is not found, Qt's texts stay untranslated and the program goes on; app owns
    // the translator either way.
    if (translator->load(
            QStringLiteral("qtbase_es"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
}

// Checks in a fixed order: syntax, help, version, option values, and last the positional words.
// The first problem found returns a Usage line and the rest is not looked at. Nothing is printed
// here; that is left to runCommand.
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
        QStringLiteral("Abre el programa y ofrece importar los archivos que se nombran (CSV, "
                       "GIFT, Aiken o Moodle XML)."));
    const QCommandLineOption separador(QStringLiteral("separador"),
        QStringLiteral("Separador de los archivos que se importan: «,», «;» o «tab» (si no, se "
                       "reconoce en la cabecera)."),
        QStringLiteral("separador"));
    const QCommandLineOption tema(QStringLiteral("tema"),
        QStringLiteral("Tema (su ID o su nombre) de las preguntas cuyo archivo no dice ninguno."),
        QStringLiteral("tema"));
    const QCommandLineOption grupo(QStringLiteral("grupo"),
        QStringLiteral("Grupo («Grupo 1» a «Grupo 11») de las preguntas cuyo archivo no dice "
                       "ninguno."),
        QStringLiteral("grupo"));
    const QCommandLineOption tresOpciones(QStringLiteral("tres-opciones"),
        QStringLiteral("Una pregunta con más de tres opciones se queda con la correcta y las dos "
                       "primeras incorrectas (si no, no se importa y se dice)."));
    const QCommandLineOption formato(QStringLiteral("formato"),
        QStringLiteral("Formato de export: «csv» (el de siempre), «gift» o «moodle» (Moodle "
                       "XML)."),
        QStringLiteral("formato"));
    const QCommandLineOption paraHoja(QStringLiteral("para-hoja"),
        QStringLiteral("Con export en CSV: «;» entre los campos y una marca de UTF-8, para que "
                       "una hoja de cálculo en español lo abra en columnas."));
    parser.addOption(database);
    parser.addOption(settingsFile);
    parser.addOption(importar);
    parser.addOption(separador);
    parser.addOption(tema);
    parser.addOption(grupo);
    parser.addOption(tresOpciones);
    parser.addOption(formato);
    parser.addOption(paraHoja);
    parser.addPositionalArgument(QStringLiteral("orden"),
        QStringLiteral("import ARCHIVO...: añade al catálogo los temas, preguntas y jugadores "
                       "de los archivos: CSV, GIFT, Aiken o Moodle XML (nada si alguna fila es "
                       "incorrecta).\n"
                       "export ARCHIVO: escribe los temas y las preguntas en un archivo.\n"
                       "importar y exportar son las mismas órdenes.\n"
                       "copia DESTINO: copia entera la base de datos SQLite en el archivo DESTINO, "
                       "también mientras se juega (si algo falla, un DESTINO anterior queda "
                       "como estaba)."),
        QStringLiteral("[import ARCHIVO... | export ARCHIVO | copia DESTINO]"));
    // parse() just reports failure, whereas process() would print its message and end the program
    // by itself, without the exit statuses used here.
    if (!parser.parse(withoutQtOptions(arguments)))
        return usage(parser.errorText());

    CommandLine line;
    // Comes before the values are checked, so "--help --separador x" shows the help instead of
    // complaining about the separator.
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
    // The option wins over the environment variable; an option given with an empty value falls
    // back to it as well.
    if (line.databaseFile.isEmpty())
        line.databaseFile = qEnvironmentVariable("SABELOT_DATABASE");
    if (parser.isSet(separador)) {
        // Compared in lower case, so "TAB" is accepted too. A real tab character and the two
        // characters \t, as a quoted shell argument delivers them, mean the same. The error
        // message quotes the value as it was typed.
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
    // Topic and group are passed on unchecked; an option that is not given leaves an empty string.
    line.topic = parser.value(tema);
    line.group = parser.value(grupo);
    line.threeOptions = parser.isSet(tresOpciones);
    line.forSpreadsheet = parser.isSet(paraHoja);
    if (parser.isSet(formato)) {
        const QString value = parser.value(formato).toLower();
        if (value == QLatin1String("csv"))
            line.format = store::catalogo::FormatoExportacion::Csv;
        else if (value == QLatin1String("gift"))
            line.format = store::catalogo::FormatoExportacion::Gift;
        else if (value == QLatin1String("moodle") || value == QLatin1String("xml"))
            line.format = store::catalogo::FormatoExportacion::Moodle;
        else
            return usage(QStringLiteral("El formato «%1» no vale: usa «csv», «gift» o «moodle»")
                             .arg(parser.value(formato)));
    }
    // Checked once the format is known, so the order on the command line does not matter:
    // --para-hoja alone passes because CSV is the default, and with "--formato gift" it is
    // refused.
    if (line.forSpreadsheet && line.format != store::catalogo::FormatoExportacion::Csv)
        return usage(QStringLiteral("--para-hoja es para el formato CSV"));
    const QStringList positional = parser.positionalArguments();
    // With --importar every positional word is a file, even one that reads like a command:
    // "--importar import" offers a file called "import". The action stays Play, and with no words
    // at all the program starts with no files.
    if (parser.isSet(importar) || positional.isEmpty()) {
        line.files = positional;
        return line;
    }
    // positional cannot be empty past the return above, which the calls to first() rely on.
    if (!store::esOrden(positional))
        return usage(QStringLiteral("Orden desconocida: %1 (sabelot --help muestra las órdenes)")
                         .arg(positional.first()));
    const QString &orden = positional.first();
    // Whatever esOrden accepts that is neither an import nor one of the two copy words comes out
    // as Export, so a new command word needs its own case here.
    line.action = store::esImportacion(orden) ? CommandLine::Action::Import
        : orden == QLatin1String("copia") || orden == QLatin1String("copy")
        ? CommandLine::Action::Copy
        : CommandLine::Action::Export;
    // runCommand passes this word on to store::ejecutarOrden, in the form the user chose.
    line.command = orden;
    line.files = positional.mid(1);
    return line;
}

store::ConnectionSettings connectionSettings(const CommandLine &line)
{
    store::ConnectionSettings result;
    if (!line.settingsFile.isEmpty()) {
        const QString &path = line.settingsFile;
        const QFileInfo info(path);
        // QSettings does not fail on a missing file, it just holds no values; without these checks
        // a mistyped path would quietly give default settings.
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
        // A database file replaces everything that was loaded, not just the database field. The
        // settings are still read first, so a missing --settings file is an error even when
        // --database is given.
        result = store::ConnectionSettings {};
        // Made absolute so that the path no longer depends on the working directory.
        result.database = QFileInfo(line.databaseFile).absoluteFilePath();
    }
    return result;
}

// Help, Version and Usage print the text the parser prepared. The three file commands resolve the
// settings, hand the work to store::ejecutarOrden, print the lines it returns and pass its status
// on.
int runCommand(const CommandLine &line)
{
    switch (line.action) {
    case CommandLine::Action::Help:
    case CommandLine::Action::Version:
        // fputs adds no newline: these texts end with their own, while a usage message gets one
        // from the format below.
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
        // Where assertions are compiled out, a Play line falls through to ExitFailed.
        Q_ASSERT_X(false, "runCommand", "the program itself needs its windows");
        return ExitFailed;
    }
    store::ConnectionSettings settings;
    // A settings problem ends here with its message, before the command is started.
    try {
        settings = connectionSettings(line);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s\n", qPrintable(widgets::boxText(widgets::messageOf(error))));
        return ExitFailed;
    }
    store::OpcionesOrden opciones;
    opciones.imagen = &imagen::preparar;
    opciones.lectura.separador = line.separator;
    opciones.lectura.recortar = line.threeOptions;
    opciones.tema = line.topic;
    opciones.grupo = line.group;
    opciones.exportacion.formato = line.format;
    opciones.exportacion.paraHoja = line.forSpreadsheet;
    Avance avance;
    // std::ref lets the command call this very object, so its clock and last percentage carry over
    // between calls; it has to outlive ejecutarOrden.
    opciones.avance = std::ref(avance);
    QString command = line.command;
    // parseCommandLine fills in the word for these actions; a CommandLine built directly with just
    // an action gets the default word for it.
    if (command.isEmpty())
        command = line.action == CommandLine::Action::Import ? QStringLiteral("import")
            : line.action == CommandLine::Action::Export     ? QStringLiteral("export")
                                                             : QStringLiteral("copia");
    const store::ResultadoOrden result
        = store::ejecutarOrden(QStringList { command } + line.files, settings, opciones);
    for (const QString &text : result.salida)
        std::fprintf(stdout, "%s\n", text.toLocal8Bit().constData());
    // Standard output may be buffered; flushing it here puts the results before the errors when
    // both streams go to the same place.
    std::fflush(stdout);
    for (const QString &text : result.errores)
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    return result.estado;
}

} // namespace shell
