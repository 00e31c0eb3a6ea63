#include "Application.h"

#include "SabelotVersion.h"
#include "store/Ordenes.h"
#include "store/StoreError.h"
#include "widgets/ErrorBox.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QFont>
#include <QIcon>
#include <QLibraryInfo>
#include <QSettings>
#include <QSqlDatabase>
#include <QTranslator>
#include <QWidget>

#include <cstdio>

namespace shell {

Application::Application(int &argc, char **argv)
    : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Sabelot"));
    setOrganizationName(QStringLiteral("Norvalex"));
    setApplicationVersion(QString::fromLatin1(sabelot::version));
    setDesktopFileName(QStringLiteral("es.norvalex.Sabelot"));
    // The interface is Spanish whatever the system's language: Qt's own buttons too.
    auto *translator = new QTranslator(this);
    if (translator->load(
            QStringLiteral("qtbase_es"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(translator);
    setWindowIcon(QIcon(QStringLiteral(":/icons/sabelot.svg")));
    // The windows were drawn for Windows' fonts; Liberation has the same metrics, DejaVu is the
    // last resort.
    for (const char *family : { "MS Sans Serif", "Arial", "Tahoma", "Verdana" })
        QFont::insertSubstitutions(QString::fromLatin1(family),
            { QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans") });
    m_automationIds = qEnvironmentVariable("SABELOT_AUTOMATION_IDS") == QLatin1String("1");
}

bool Application::notify(QObject *receiver, QEvent *event)
{
    if (m_automationIds && receiver->isWidgetType()
        && (event->type() == QEvent::Polish || event->type() == QEvent::Show)) {
        auto *widget = static_cast<QWidget *>(receiver);
        if (widget->accessibleDescription().isEmpty() && !widget->objectName().isEmpty())
            widget->setAccessibleDescription(widget->objectName());
    }
    bool handled = false;
    widgets::guarded([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

bool Application::wantsCommand(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        if (argument == "--importar")
            return false; // files offered in the main window
        if (argument == "-d" || argument == "-s" || argument == "--database"
            || argument == "--settings" || argument == "--separador") {
            ++i; // the option's value
            continue;
        }
        if (argument == "-h" || argument == "--help" || argument == "-v" || argument == "--version")
            return true; // answered without a window
        if (argument.startsWith('-'))
            continue;
        return argument == "import" || argument == "export";
    }
    return false;
}

store::ConnectionSettings Application::connectionSettings(
    const QStringList &arguments, ImportRequest *import)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Sabelot: juego de preguntas para jugar en grupo."));
    // Qt's own help option has no Spanish text.
    const QCommandLineOption help(QStringList { QStringLiteral("help"), QStringLiteral("h") },
        QStringLiteral("Muestra esta ayuda."));
    parser.addOption(help);
    parser.addVersionOption();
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
                       "export ARCHIVO.csv: escribe los temas y las preguntas en un archivo."),
        QStringLiteral("[import ARCHIVO.csv... | export ARCHIVO.csv]"));
    if (!parser.parse(arguments)) {
        std::fprintf(stderr, "%s\n", qPrintable(parser.errorText()));
        throw CommandLineDone { 2 };
    }
    if (parser.isSet(help)) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        throw CommandLineDone { 0 };
    }
    if (parser.isSet(QStringLiteral("version"))) {
        std::printf("%s %s\n", qPrintable(applicationName()), qPrintable(applicationVersion()));
        throw CommandLineDone { 0 };
    }

    store::ConnectionSettings result;
    if (parser.isSet(settingsFile)) {
        const QString path = parser.value(settingsFile);
        const QFileInfo info(path);
        if (!info.exists())
            throw store::SettingsError(
                QStringLiteral("No existe el archivo de ajustes %1").arg(path));
        if (!info.isReadable())
            throw store::SettingsError(
                QStringLiteral("No se puede leer el archivo de ajustes %1").arg(path));
        QSettings settings(path, QSettings::IniFormat);
        result = store::ConnectionSettings::load(settings);
    } else {
        QSettings settings;
        result = store::ConnectionSettings::load(settings);
    }
    QString file = parser.value(database);
    if (file.isEmpty())
        file = qEnvironmentVariable("SABELOT_DATABASE");
    if (!file.isEmpty()) {
        result = store::ConnectionSettings {};
        result.database = QFileInfo(file).absoluteFilePath();
    }
    char separator = 0;
    if (parser.isSet(separador)) {
        const QString value = parser.value(separador).toLower();
        if (value == QLatin1String(",") || value == QLatin1String("coma"))
            separator = ',';
        else if (value == QLatin1String(";") || value == QLatin1String("punto-y-coma"))
            separator = ';';
        else if (value == QLatin1String("tab") || value == QLatin1String("\t")
            || value == QLatin1String("\\t") || value == QLatin1String("tabulador"))
            separator = '\t';
        else {
            std::fprintf(stderr, "%s\n",
                qPrintable(QStringLiteral("El separador «%1» no vale: usa «,», «;» o «tab»")
                               .arg(parser.value(separador))));
            throw CommandLineDone { 2 };
        }
    }
    const QStringList positional = parser.positionalArguments();
    if (parser.isSet(importar)) {
        if (import)
            *import = ImportRequest { positional, separator };
        return result;
    }
    if (!positional.isEmpty()) {
        if (!store::esOrden(positional)) {
            std::fprintf(stderr, "%s\n",
                qPrintable(
                    QStringLiteral("Orden desconocida: %1 (sabelot --help muestra las órdenes)")
                        .arg(positional.first())));
            throw CommandLineDone { 2 };
        }
        throw CommandLineDone { store::ejecutarOrden(positional, result, separator) };
    }
    return result;
}

} // namespace shell
