// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
#include "CopiaSqlite.h"

#include "ConexionBD.h"
#include "StoreError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace store {

namespace {

Fallo falloDeErrno(int code)
{
    switch (code) {
    case ENOSPC:
    case EDQUOT:
        return Fallo::DiscoLleno;
    case EROFS:
    case EACCES:
    case EPERM:
        return Fallo::SoloLectura;
    default:
        return Fallo::ErrorDeDisco;
    }
}

Fallo falloDeSqlite(int code)
{
    switch (code & 0xff) {
    case SQLITE_FULL:
        return Fallo::DiscoLleno;
    case SQLITE_READONLY:
    case SQLITE_PERM:
        return Fallo::SoloLectura;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return Fallo::Ocupada;
    case SQLITE_IOERR:
        return Fallo::ErrorDeDisco;
    case SQLITE_CORRUPT:
        return Fallo::Danada;
    case SQLITE_NOTADB:
        return Fallo::NoEsBaseDeDatos;
    default:
        return Fallo::Otro;
    }
}

QString razonDe(Fallo fallo, const QString &engine)
{
    switch (fallo) {
    case Fallo::DiscoLleno:
        return QStringLiteral("no queda espacio en el disco (%1)").arg(engine);
    case Fallo::SoloLectura:
        return QStringLiteral("no se puede escribir en esa carpeta (%1)").arg(engine);
    case Fallo::NoEsBaseDeDatos:
        return QStringLiteral("el archivo que se copia no es una base de datos SQLite (%1)")
            .arg(engine);
    default:
        return engine;
    }
}

// The temporary file and what SQLite kept beside it while it wrote.
void borrarTemporal(const QByteArray &path)
{
    for (const char *suffix : { "", "-journal", "-wal", "-shm" })
        (void)::unlink((path + suffix).constData());
}

// A rename reaches the disk with its folder.
void sincronizarCarpeta(const QString &folder)
{
    const int fd
        = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    (void)::fsync(fd);
    ::close(fd);
}

} // namespace

void copiaEntera(sqlite3 *origen, const QString &destino)
{
    const QString shown = QDir::toNativeSeparators(destino);
    const auto fallar = [&](Fallo fallo, const QString &engine) {
        throw DatabaseError(
            QStringLiteral("No se ha podido hacer la copia %1 de la base de datos: %2")
                .arg(shown, razonDe(fallo, engine)),
            fallo);
    };
    if (!origen)
        fallar(Fallo::Otro, QStringLiteral("la base de datos no está abierta"));
    const QFileInfo target(destino);
    if (target.isDir())
        fallar(Fallo::Otro, QStringLiteral("es una carpeta"));
    const QString folder = target.absolutePath();
    QByteArray temporal = QFile::encodeName(
        folder + QStringLiteral("/.") + target.fileName() + QStringLiteral(".XXXXXX"));
    // Made here, for its owner only: it holds everything the database holds.
    const int fd = ::mkstemp(temporal.data());
    if (fd < 0) {
        const int code = errno;
        fallar(falloDeErrno(code), QString::fromLocal8Bit(::strerror(code)));
    }
    ::close(fd);

    sqlite3 *copia = nullptr;
    int rc = sqlite3_open_v2(temporal.constData(), &copia, SQLITE_OPEN_READWRITE, nullptr);
    QString engine;
    if (rc == SQLITE_OK) {
        // One step takes every page under one read of the source: a writer's commit can come
        // before or after the copy, never in the middle of it. A writer of a database not in
        // WAL mode may hold it a moment; the copy waits for it as long as a store would.
        sqlite3_busy_timeout(copia, ConexionBD::WaitSeconds * 1000);
        sqlite3_backup *backup = sqlite3_backup_init(copia, "main", origen, "main");
        if (!backup) {
            rc = sqlite3_extended_errcode(copia);
            engine = QString::fromUtf8(sqlite3_errmsg(copia));
        } else {
            int waits = 0;
            do {
                rc = sqlite3_backup_step(backup, -1);
                if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
                    sqlite3_sleep(50);
            } while ((rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
                && ++waits < ConexionBD::WaitSeconds * 20);
            const int finished = sqlite3_backup_finish(backup);
            if (rc == SQLITE_DONE)
                rc = finished;
            else if (rc != SQLITE_OK)
                engine = QString::fromUtf8(sqlite3_errstr(rc));
            if (rc != SQLITE_OK && rc != SQLITE_DONE && engine.isEmpty())
                engine = QString::fromUtf8(sqlite3_errmsg(copia));
        }
    } else {
        engine = QString::fromUtf8(copia ? sqlite3_errmsg(copia) : sqlite3_errstr(rc));
    }
    if (copia && sqlite3_close(copia) != SQLITE_OK && (rc == SQLITE_OK || rc == SQLITE_DONE)) {
        rc = SQLITE_IOERR;
        engine = QStringLiteral("no se ha podido cerrar la copia");
    }
    if (rc != SQLITE_OK && rc != SQLITE_DONE) {
        borrarTemporal(temporal);
        fallar(falloDeSqlite(rc), engine);
    }
    // SQLite synced the pages at the end of its copy; the file is whole before it takes the
    // name.
    if (::rename(temporal.constData(), QFile::encodeName(destino).constData()) != 0) {
        const int code = errno;
        borrarTemporal(temporal);
        fallar(code == EISDIR ? Fallo::Otro : falloDeErrno(code),
            code == EISDIR ? QStringLiteral("es una carpeta")
                           : QString::fromLocal8Bit(::strerror(code)));
    }
    borrarTemporal(temporal); // a journal the copy may have left
    sincronizarCarpeta(folder);
}

} // namespace store
