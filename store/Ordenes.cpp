#include "Ordenes.h"

#include "Catalogo.h"
#include "StoreError.h"

#include <QDir>
#include <QSaveFile>

#include <cstdio>

namespace store {

namespace {

void say(FILE *stream, const QString &text)
{
    std::fprintf(stream, "%s\n", text.toLocal8Bit().constData());
}

} // namespace

bool esOrden(const QStringList &arguments)
{
    return !arguments.isEmpty()
        && (arguments.first() == QLatin1String("import")
            || arguments.first() == QLatin1String("export"));
}

int ejecutarOrden(const QStringList &arguments, const ConnectionSettings &settings)
{
    const QString orden = arguments.value(0);
    const QStringList archivos = arguments.mid(1);
    if (archivos.isEmpty() || (orden == QLatin1String("export") && archivos.size() != 1)) {
        say(stderr,
            orden == QLatin1String("export")
                ? QStringLiteral("Uso: sabelot export ARCHIVO.csv")
                : QStringLiteral("Uso: sabelot import ARCHIVO.csv [ARCHIVO.csv...]"));
        return 2;
    }
    try {
        ConexionBD connection(settings, QStringLiteral("orden"));
        connection.open();
        QSqlDatabase db = connection.database();
        if (orden == QLatin1String("import")) {
            const catalogo::Resumen resumen = catalogo::importarArchivos(db, archivos);
            say(stdout,
                QStringLiteral("Importados: %1 temas, %2 preguntas y %3 jugadores en %4.")
                    .arg(resumen.temas)
                    .arg(resumen.preguntas)
                    .arg(resumen.jugadores)
                    .arg(settings.describe()));
            return 0;
        }
        QSaveFile file(archivos.first());
        if (!file.open(QIODevice::WriteOnly))
            throw StoreError(
                QStringLiteral("No se puede escribir %1: %2")
                    .arg(QDir::toNativeSeparators(archivos.first()), file.errorString()));
        catalogo::exportar(db, file);
        if (!file.commit())
            throw StoreError(
                QStringLiteral("No se puede escribir %1: %2")
                    .arg(QDir::toNativeSeparators(archivos.first()), file.errorString()));
        say(stdout,
            QStringLiteral("Catálogo exportado a %1.")
                .arg(QDir::toNativeSeparators(archivos.first())));
        return 0;
    } catch (const catalogo::ImportError &error) {
        say(stderr, QStringLiteral("No se ha importado nada; corrija estas filas:"));
        for (const catalogo::Problema &problema : error.problemas())
            say(stderr, QStringLiteral("  ") + problema.texto());
        return 1;
    } catch (const StoreError &error) {
        say(stderr, error.message());
        return 1;
    }
}

} // namespace store
