// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// What the connection says when a statement fails: the engine's word told in Spanish, first what
// was and was not stored, the engine's own text after it.
#include "ConexionBD.h"
#include "Plazo.h"
#include "Sql.h"
#include "Vigia.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSqlDriver>
#include <QSqlError>
#include <QStandardPaths>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace store {

// Builds the errors a user reads when the database fails, with Spanish wording and the engine's
// text kept at the end when there is one. A failure is sorted by its Fallo, which may first be
// worked out from the engine's text or corrected by the free disk space, and that class picks the
// sentence. A read-only refusal takes the same path with its class already set. The lost-link and
// busy errors skip that sorting and are put together from the connection settings, the watch's
// state and the name of the job holding the connection. The methods return the error for the
// caller to raise and change no member.
DatabaseError ConexionBD::explain(const DatabaseError &given) const
{
    // An error raised where no engine code was at hand is known by its text.
    DatabaseError error = given.fallo() == Fallo::Otro
        ? DatabaseError(given.message(), sql::falloDeTexto(given.message(), isSqlite()))
        : given;
    // A copy, because the disk check below may change the class; the error built at the end
    // carries this value, not the one that came in.
    Fallo fallo = error.fallo();
    // SQLite says "disk I/O error" when it cannot grow its -shm file on a full disk.
    if (fallo == Fallo::ErrorDeDisco && isSqlite()) {
        struct statvfs info { };
        // The folder is measured, since the -shm file grows beside the database. Less than 256 KiB
        // (262144 bytes) available turns the disk error into a full disk: 63 blocks of 4096 bytes
        // make 258048 and count as full, 64 make exactly 262144 and do not. If statvfs fails, the
        // class stays a disk error.
        const QByteArray folder = QFile::encodeName(QFileInfo(m_settings.database).absolutePath());
        if (::statvfs(folder.constData(), &info) == 0
            && static_cast<qint64>(info.f_bavail) * static_cast<qint64>(info.f_frsize)
                < qint64 { 256 } * 1024)
            fallo = Fallo::DiscoLleno;
    }
    const QString &engine = error.message();
    const QString where = m_settings.isSqlite() ? QDir::toNativeSeparators(m_settings.database)
                                                : m_settings.describe();
    QString text;
    switch (fallo) {
    case Fallo::DiscoLleno:
        text = QStringLiteral("No queda espacio en el disco de la base de datos %1: no se ha "
                              "guardado nada. Libera espacio y vuelve a intentarlo.");
        break;
    case Fallo::SoloLectura:
        text = QStringLiteral("La base de datos %1 es de solo lectura: se puede jugar, pero no se "
                              "puede guardar ningún cambio.");
        break;
    case Fallo::Ocupada:
        text = QStringLiteral("La base de datos %1 está ocupada: otro programa la está modificando "
                              "y no la ha soltado en %2 segundos. No se ha guardado nada; vuelve "
                              "a intentarlo dentro de un momento.");
        break;
    case Fallo::Bloqueo:
        text = QStringLiteral("Otra conexión a la base de datos %1 tiene esta fila bloqueada y no "
                              "la ha soltado en %2 segundos. No se ha guardado nada; vuelve a "
                              "intentarlo dentro de un momento.");
        break;
    case Fallo::ErrorDeDisco:
        text = QStringLiteral("No se ha podido leer o escribir el disco de la base de datos %1: "
                              "no se ha guardado nada.");
        break;
    case Fallo::Danada:
        text = QStringLiteral("El archivo de base de datos %1 está dañado: una parte no se puede "
                              "leer, y no se ha guardado nada. «pragma integrity_check» (en "
                              "sqlite3) dice qué está dañado; recupera una copia de seguridad.");
        break;
    case Fallo::NoEsBaseDeDatos:
        text = QStringLiteral("El archivo %1 no es una base de datos: no se ha guardado nada.");
        break;
    case Fallo::SinRespuesta:
        text = QStringLiteral("La base de datos %1 no ha contestado en %2 segundos: no se ha "
                              "guardado nada.");
        break;
    case Fallo::Interbloqueo:
        text = QStringLiteral("Otra conexión a la base de datos %1 estaba cambiando las mismas "
                              "filas, y el servidor ha deshecho este cambio para que ninguna de "
                              "las dos espere a la otra. No se ha guardado nada; vuelve a "
                              "intentarlo.");
        break;
    // No sentence of the program's own for these two: the message goes back as it came, though the
    // class may have been found from its text.
    case Fallo::Duplicada:
    case Fallo::Otro:
        return error;
    }
    // Only the waits name their seconds; an argument with no place would be warned about.
    text = text.contains(QLatin1String("%2")) ? text.arg(where, QString::number(WaitSeconds))
                                              : text.arg(where);
    // Left out when empty or already in the sentence. The engine's text fills a small template of
    // its own, so a percent sign in the path is not taken for a place to fill.
    if (!engine.isEmpty() && !text.contains(engine))
        text += QStringLiteral(" (%1)").arg(engine);
    return DatabaseError(text, fallo);
}

DatabaseError ConexionBD::linkLostError(const DatabaseError &error, const QString &outcome) const
{
    // The flag is the watch's, not the error's: what counts is its state at the moment this is
    // called.
    if (Vigia::disparada())
        return DatabaseError(
            QStringLiteral("La base de datos (%1) no ha contestado en %2 segundos y Sabelot ha "
                           "dejado de esperar: no se sabe si lo que se estaba guardando se ha "
                           "guardado. %3 (%4)")
                .arg(m_settings.describe(), QString::number(WaitSeconds), outcome,
                    error.message().simplified()),
            error.fallo());
    // Both wordings keep the class of the error given, so a caller can still decide by it;
    // simplified() folds the engine's line breaks into spaces.
    return DatabaseError(QStringLiteral("Se ha perdido la conexión con la base de datos (%1). %2 "
                                        "(%3)")
                             .arg(m_settings.describe(), outcome, error.message().simplified()),
        error.fallo());
}

DatabaseError ConexionBD::linkLostError(const QString &outcome) const
{
    // The watch is not asked here, so the wording is the same whatever cut the link.
    return DatabaseError(QStringLiteral("Se ha perdido la conexión con la base de datos (%1). %2")
                             .arg(m_settings.describe(), outcome));
}

DatabaseError ConexionBD::busyError() const
{
    // Makes sense only while the connection is lent: m_prestadaA is empty otherwise and would
    // leave a gap in the sentence.
    return DatabaseError(QStringLiteral("La base de datos está ocupada con %1: vuelve a "
                                        "intentarlo al terminar. No se ha guardado nada.")
                             .arg(m_prestadaA));
}

DatabaseError ConexionBD::readOnlyError() const
{
    // With the class given, explain skips the search by text and goes to its read-only sentence,
    // so a store refused beforehand reads like one the engine itself refused.
    return explain(
        DatabaseError(QStringLiteral("attempt to write a readonly database"), Fallo::SoloLectura));
}

} // namespace store
