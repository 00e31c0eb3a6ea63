#include "Ordenes.h"

#include "Catalogo.h"
#include "StoreError.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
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

[[noreturn]] void cannotWrite(const QString &path, const QString &reason)
{
    throw StoreError(
        QStringLiteral("No se puede escribir %1: %2").arg(QDir::toNativeSeparators(path), reason));
}

// Writes the whole of bytes, or throws: a write that wrote less (a full disk) is a failure.
void escribirTodo(QFileDevice &out, const QByteArray &bytes, const QString &path)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const qint64 written = out.write(bytes.constData() + done, bytes.size() - done);
        if (written <= 0)
            cannotWrite(path, out.errorString());
        done += written;
    }
}

// What a new file may be: readable by everyone, writable by its owner only, whatever the
// umask allows beyond that.
QFileDevice::Permissions newFilePermissions()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    const mode_t mode = 0644 & ~mask;
    QFileDevice::Permissions permissions;
    const std::pair<mode_t, QFileDevice::Permission> bits[]
        = { { S_IRUSR, QFileDevice::ReadOwner }, { S_IWUSR, QFileDevice::WriteOwner },
              { S_IRGRP, QFileDevice::ReadGroup }, { S_IROTH, QFileDevice::ReadOther } };
    for (const auto &[bit, permission] : bits) {
        if ((mode & bit) != 0)
            permissions |= permission;
    }
    return permissions;
}

using Escritor = std::function<void(QFileDevice &out)>;

// A device or a pipe (/dev/stdout, a FIFO) is written into as it is, never replaced.
void escribirEnDispositivo(const QString &path, const Escritor &escribir)
{
    const QByteArray native = QFile::encodeName(path);
    // Without a reader a pipe would keep the command waiting: it is refused at once instead.
    const int fd = ::open(native.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        cannotWrite(path,
            errno == ENXIO ? QStringLiteral("es una tubería y nadie está leyendo de ella")
                           : QString::fromLocal8Bit(::strerror(errno)));
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    QFile out;
    if (!out.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        cannotWrite(path, out.errorString());
    }
    escribir(out);
    if (out.error() != QFileDevice::NoError)
        cannotWrite(path, out.errorString());
    out.close();
}

// A regular file is replaced only once the new one is whole on the disk: the earlier file
// survives any failure on the way.
void escribirArchivo(const QString &path, const Escritor &escribir)
{
    const bool existed = QFileInfo::exists(path);
    QSaveFile out(path);
    // Unbuffered, so that every write reaches the file system and a full disk shows at once.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        cannotWrite(path, out.errorString());
    if (!existed)
        out.setPermissions(newFilePermissions());
    try {
        escribir(out);
        if (out.error() != QFileDevice::NoError)
            cannotWrite(path, out.errorString());
        if (!out.flush())
            cannotWrite(path, out.errorString());
    } catch (...) {
        out.cancelWriting();
        throw;
    }
    if (!out.commit())
        cannotWrite(path, out.errorString());
}

void exportarA(const QString &path, const Escritor &escribir)
{
    struct stat info { };
    if (::stat(QFile::encodeName(path).constData(), &info) == 0 && !S_ISREG(info.st_mode)) {
        if (S_ISDIR(info.st_mode))
            cannotWrite(path, QStringLiteral("es una carpeta"));
        escribirEnDispositivo(path, escribir);
        return;
    }
    escribirArchivo(path, escribir);
}

bool enMemoria(const ConnectionSettings &settings)
{
    return settings.isSqlite()
        && (settings.database == QLatin1String(":memory:")
            || QFileInfo(settings.database).fileName() == QLatin1String(":memory:"));
}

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
    if (orden == QLatin1String("import") && enMemoria(settings)) {
        say(stderr,
            QStringLiteral("No se ha importado nada: «:memory:» es una base de datos en memoria, "
                           "que se pierde al terminar la orden. Nombra un archivo con "
                           "--database."));
        return 1;
    }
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
        const QString &destino = archivos.first();
        exportarA(destino, [&](QFileDevice &out) {
            catalogo::exportar(
                db, [&](const QByteArray &piece) { escribirTodo(out, piece, destino); });
        });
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
