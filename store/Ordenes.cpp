#include "Ordenes.h"

#include "Catalogo.h"
#include "StoreError.h"

#include <QDir>
#include <QElapsedTimer>
#include <QSaveFile>

#include <cstdio>

#include <unistd.h>

namespace store {

namespace {

void say(FILE *stream, const QString &text)
{
    std::fprintf(stream, "%s\n", text.toLocal8Bit().constData());
}

// A line on standard error once an import has taken a second: rewritten in place on a terminal,
// a line each tenth elsewhere.
class Avance final {
public:
    Avance() { m_clock.start(); }
    ~Avance()
    {
        if (m_shown && m_terminal)
            std::fputc('\n', stderr);
    }
    bool operator()(qint64 hecho, qint64 total)
    {
        if (m_clock.elapsed() < 1000 || total <= 0)
            return true;
        const int percent = static_cast<int>(hecho * 100 / total);
        if (m_terminal ? m_clock.elapsed() - m_last < 200 : percent / 10 == m_lastPercent / 10)
            return true;
        m_last = m_clock.elapsed();
        m_lastPercent = percent;
        m_shown = true;
        std::fprintf(stderr, m_terminal ? "\rImportando: %d %%" : "Importando: %d %%\n", percent);
        std::fflush(stderr);
        return true;
    }

private:
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    int m_lastPercent = -10;
    bool m_shown = false;
    bool m_terminal = ::isatty(2) == 1;
};

} // namespace

bool esOrden(const QStringList &arguments)
{
    return !arguments.isEmpty()
        && (arguments.first() == QLatin1String("import")
            || arguments.first() == QLatin1String("export"));
}

int ejecutarOrden(const QStringList &arguments, const ConnectionSettings &given, char separador)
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
    ConnectionSettings settings = given;
    // A database made by an import is a backup being restored: it starts without the starter
    // catalogue.
    if (orden == QLatin1String("import"))
        settings.starterCatalogue = false;
    try {
        ConexionBD connection(settings, QStringLiteral("orden"));
        connection.open();
        QSqlDatabase db = connection.database();
        if (orden == QLatin1String("import")) {
            catalogo::Opciones opciones;
            opciones.separador = separador;
            Avance avance;
            opciones.progreso = std::ref(avance);
            const catalogo::Resumen resumen = catalogo::importarArchivos(db, archivos, opciones);
            for (const QString &aviso : resumen.avisos)
                say(stdout, aviso + QLatin1Char('.'));
            QString line = QStringLiteral("Importados: %1 en %2")
                               .arg(resumen.importados(), settings.describe());
            if (!resumen.repetidas().isEmpty())
                line += QStringLiteral("; ") + resumen.repetidas();
            say(stdout, line + QLatin1Char('.'));
            return 0;
        }
        QSaveFile file(archivos.first());
        if (!file.open(QIODevice::WriteOnly))
            throw StoreError(
                QStringLiteral("No se puede escribir %1: %2")
                    .arg(QDir::toNativeSeparators(archivos.first()), file.errorString()));
        catalogo::exportar(db, [&](const QByteArray &piece) { file.write(piece); });
        if (!file.commit())
            throw StoreError(
                QStringLiteral("No se puede escribir %1: %2")
                    .arg(QDir::toNativeSeparators(archivos.first()), file.errorString()));
        say(stdout,
            QStringLiteral("Catálogo exportado a %1.")
                .arg(QDir::toNativeSeparators(archivos.first())));
        return 0;
    } catch (const catalogo::ImportError &error) {
        say(stderr, QStringLiteral("No se ha importado nada; corrige estas filas:"));
        for (const QString &line : error.lineas())
            say(stderr, QStringLiteral("  ") + line);
        return 1;
    } catch (const StoreError &error) {
        say(stderr, error.message());
        return 1;
    }
}

} // namespace store
