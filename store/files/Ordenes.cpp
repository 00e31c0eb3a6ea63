// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ordenes.h"

#include "Catalogo.h"
#include "store/connection/CopiaSqlite.h"
#include "store/connection/SqliteNativo.h"
#include "store/connection/StoreError.h"
#include "store/operations/Textos.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QUuid>

#include <array>
#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace store {

namespace {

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

struct Identidad {
    dev_t dispositivo = 0;
    ino_t nodo = 0;
    bool operator==(const Identidad &) const = default;
};

std::optional<Identidad> identidadDe(const QString &path)
{
    struct stat info { };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return Identidad { info.st_dev, info.st_ino };
}

// The files SQLite keeps beside a database while it is open or after a crash.
const std::array<QLatin1String, 4> Acompanantes { QLatin1String(""), QLatin1String("-wal"),
    QLatin1String("-shm"), QLatin1String("-journal") };

// The CSV must never land in the database it is read from, nor in the files SQLite keeps beside
// it: the same file is told by device and inode, whatever name or link leads to it, and a name
// that does not exist yet by the folder it would be made in.
void rehusarPropia(const QString &destino, const QString &database, bool copia = false)
{
    QFileInfo target(destino);
    for (int hops = 0; hops < 40 && target.isSymLink(); ++hops)
        target = QFileInfo(target.symLinkTarget());
    const std::optional<Identidad> existing = identidadDe(target.absoluteFilePath());
    const std::optional<Identidad> folder = identidadDe(target.absolutePath());
    // SQLite names the companions after the file a linked database name leads to.
    const QString canonical = QFileInfo(database).canonicalFilePath();
    const QFileInfo own(canonical.isEmpty() ? database : canonical);
    const std::optional<Identidad> ownFolder = identidadDe(own.absolutePath());
    for (const QLatin1String suffix : Acompanantes) {
        const QString path = own.absoluteFilePath() + suffix;
        const std::optional<Identidad> file = identidadDe(path);
        const bool sameName = folder && ownFolder && *folder == *ownFolder
            && target.fileName() == own.fileName() + suffix;
        const bool same = existing ? (file && *file == *existing) : sameName;
        if (same)
            throw StoreError(
                QStringLiteral("No se ha %1 nada: %2 es %3, %4, y escribir en él la "
                               "estropearía. Nombra otro archivo.")
                    .arg(copia ? QStringLiteral("copiado") : QStringLiteral("exportado"),
                        QDir::toNativeSeparators(destino), QDir::toNativeSeparators(path),
                        suffix.isEmpty()
                            ? (copia ? QStringLiteral("la base de datos que se copia")
                                     : QStringLiteral("la base de datos de la que se exporta"))
                            : (copia ? QStringLiteral("un archivo que SQLite guarda junto a "
                                                      "la base de datos que se copia")
                                     : QStringLiteral("un archivo que SQLite guarda junto a "
                                                      "la base de datos de la que se exporta"))));
    }
}

// A database file the failed command made, and what SQLite kept beside it; only while it is
// still the file that was made.
void borrarCreada(const QString &database, const Identidad &made)
{
    if (identidadDe(database) != made)
        return;
    for (const QLatin1String suffix : Acompanantes)
        (void)::unlink(QFile::encodeName(database + suffix).constData());
}

// The engine's own text, which may be English, comes after what it means here.
QString explicar(const ConexionBD &connection, const DatabaseError &error, bool importa)
{
    const DatabaseError explained = connection.explain(error);
    if (explained.fallo() != Fallo::Otro && explained.fallo() != Fallo::Duplicada)
        return explained.message();
    return QStringLiteral("No se ha %1 nada: la base de datos %2 ha rechazado la orden (%3)")
        .arg(importa ? QStringLiteral("importado") : QStringLiteral("exportado"),
            connection.settings().describe(), error.message().simplified());
}

// The whole database, through SQLite's online backup on a connection of its own that only
// reads: the database is never changed by its copy, not even upgraded.
ResultadoOrden copiar(const ConnectionSettings &settings, const QString &destino)
{
    ResultadoOrden result;
    result.estado = 1;
    if (!settings.isSqlite()) {
        result.errores << QStringLiteral(
            "No se ha copiado nada: la base de datos está en un servidor (%1); su copia la hace "
            "quien lo administra (con pg_dump).")
                              .arg(settings.describe());
        return result;
    }
    if (enMemoria(settings)) {
        result.errores << QStringLiteral(
            "No se ha copiado nada: «:memory:» es una base de datos en memoria. Nombra un "
            "archivo con --database.");
        return result;
    }
    const QString shown = QDir::toNativeSeparators(settings.database);
    struct stat info { };
    if (::stat(QFile::encodeName(settings.database).constData(), &info) != 0
        || !S_ISREG(info.st_mode)) {
        result.errores << QStringLiteral(
            "No se ha copiado nada: la base de datos %1 no existe o no es un archivo.")
                              .arg(shown);
        return result;
    }
    const QString name = QStringLiteral("copia-") + QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(settings.database);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=%1")
                                 .arg(ConexionBD::WaitSeconds * 1000));
        try {
            rehusarPropia(destino, settings.database, true);
            if (!db.open())
                throw DatabaseError(QStringLiteral("No se puede abrir la base de datos %1: %2")
                                        .arg(shown, db.lastError().text()));
            copiaEntera(sqliteDe(db), destino);
            result.errores << QStringLiteral("Base de datos %1 copiada a %2.")
                                  .arg(shown, QDir::toNativeSeparators(destino));
            result.estado = 0;
        } catch (const StoreError &error) {
            const QString text = error.message();
            result.errores << (text.endsWith(QLatin1Char('.')) ? text : text + QLatin1Char('.'));
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return result;
}

void ejecutarEn(ConexionBD &connection, bool importa, const QStringList &archivos,
    const OpcionesOrden &opcionesOrden, std::optional<Identidad> *made, ResultadoOrden &result)
{
    const ConnectionSettings &settings = connection.settings();
    const auto fail = [&](const QString &line) {
        result.errores << line;
        result.estado = 1;
    };
    try {
        // What the connection itself says is already the program's own text.
        connection.open();
        if (made)
            *made = identidadDe(settings.database);
    } catch (const StoreError &error) {
        fail(error.message());
        return;
    }
    // What a window would have shown at start-up (an upgraded file and its copy).
    result.errores << connection.tomarAvisos();
    try {
        QSqlDatabase db = connection.database();
        if (importa) {
            catalogo::Opciones opciones;
            opciones.lectura = opcionesOrden.lectura;
            opciones.tema = opcionesOrden.tema;
            opciones.grupo = opcionesOrden.grupo;
            opciones.imagen = opcionesOrden.imagen;
            if (opcionesOrden.avance)
                opciones.progreso = [&](qint64 hecho, qint64 total) {
                    opcionesOrden.avance(hecho, total);
                    return true;
                };
            const catalogo::Resumen resumen = catalogo::importarArchivos(db, archivos, opciones);
            for (const QString &aviso : resumen.avisos)
                result.salida << aviso + QLatin1Char('.');
            if (!resumen.omitidas.isEmpty()) {
                result.salida << QStringLiteral("Sin importar, porque Sabelot no tiene sitio para "
                                                "ellas: %1:")
                                     .arg(cuenta(resumen.omitidas.size(),
                                         QStringLiteral("pregunta"), QStringLiteral("preguntas")));
                for (const catalogo::Problema &p : resumen.omitidas)
                    result.salida << QStringLiteral("  ") + p.texto();
            }
            QString line = QStringLiteral("Importados: %1 en %2")
                               .arg(resumen.importados(), settings.describe());
            if (!resumen.repetidas().isEmpty())
                line += QStringLiteral("; ") + resumen.repetidas();
            result.salida << line + QLatin1Char('.');
            return;
        }
        const QString &destino = archivos.first();
        exportarCatalogo(db, settings, destino, opcionesOrden.exportacion);
        // The status goes apart from the file, which may be going to standard output.
        result.errores
            << QStringLiteral("Catálogo exportado a %1.").arg(QDir::toNativeSeparators(destino));
    } catch (const catalogo::ImportError &error) {
        fail(QStringLiteral("No se ha importado nada; corrige estas filas:"));
        for (const QString &line : error.lineas())
            result.errores << QStringLiteral("  ") + line;
    } catch (const DatabaseError &error) {
        fail(explicar(connection, error, importa));
    } catch (const StoreError &error) {
        fail(error.message());
    }
}

} // namespace

void exportarCatalogo(const QSqlDatabase &db, const ConnectionSettings &settings,
    const QString &destino, const catalogo::OpcionesExportacion &opciones)
{
    if (settings.isSqlite())
        rehusarPropia(destino, settings.database);
    catalogo::OpcionesExportacion dadas = opciones;
    if (dadas.formato == catalogo::FormatoExportacion::Csv && dadas.carpetaImagenes.isEmpty())
        dadas.carpetaImagenes = catalogo::carpetaImagenesDe(destino);
    exportarA(destino, [&](QFileDevice &out) {
        catalogo::exportar(
            db, [&](const QByteArray &piece) { escribirTodo(out, piece, destino); }, dadas);
    });
}

bool esImportacion(const QString &orden)
{
    return orden == QLatin1String("import") || orden == QLatin1String("importar");
}

bool esOrden(const QStringList &arguments)
{
    return !arguments.isEmpty()
        && (esImportacion(arguments.first()) || arguments.first() == QLatin1String("export")
            || arguments.first() == QLatin1String("exportar")
            || arguments.first() == QLatin1String("copia")
            || arguments.first() == QLatin1String("copy"));
}

ResultadoOrden ejecutarOrden(
    const QStringList &arguments, const ConnectionSettings &given, const OpcionesOrden &opciones)
{
    ResultadoOrden result;
    const QString orden = arguments.value(0);
    const QStringList archivos = arguments.mid(1);
    const bool importa = esImportacion(orden);
    if (orden == QLatin1String("copia") || orden == QLatin1String("copy")) {
        if (archivos.size() != 1) {
            result.errores << QStringLiteral("Uso: sabelot %1 DESTINO").arg(orden);
            result.estado = 2;
            return result;
        }
        return copiar(given, archivos.first());
    }
    if (archivos.isEmpty() || (!importa && archivos.size() != 1)) {
        result.errores << (importa
                ? QStringLiteral("Uso: sabelot %1 ARCHIVO [ARCHIVO...]").arg(orden)
                : QStringLiteral("Uso: sabelot %1 ARCHIVO").arg(orden));
        result.estado = 2;
        return result;
    }
    ConnectionSettings settings = given;
    // A database made by an import is a backup being restored: it starts without the starter
    // catalogue.
    if (importa)
        settings.starterCatalogue = false;
    if (importa && enMemoria(settings)) {
        result.errores << QStringLiteral(
            "No se ha importado nada: «:memory:» es una base de datos en memoria, que se pierde "
            "al terminar la orden. Nombra un archivo con --database.");
        result.estado = 1;
        return result;
    }
    // A file the command makes is made whole or not at all: a failed command takes it away, so
    // that the next start makes it as a first start does.
    struct stat before { };
    const bool creates = settings.isSqlite() && !enMemoria(settings)
        && ::lstat(QFile::encodeName(settings.database).constData(), &before) != 0
        && errno == ENOENT;
    std::optional<Identidad> made;
    {
        ConexionBD connection(settings, QStringLiteral("orden"));
        ejecutarEn(connection, importa, archivos, opciones, creates ? &made : nullptr, result);
    }
    if (result.estado != 0 && made)
        borrarCreada(settings.database, *made);
    return result;
}

} // namespace store
