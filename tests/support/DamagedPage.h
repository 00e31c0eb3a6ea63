// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// A small database of ours in a real SQLite file, and a page of it damaged for real by
// overwriting it in place.
#pragma once

#include "store/connection/ConexionBD.h"
#include "store/connection/Sql.h"
#include "store/connection/StoreError.h"

#include <QFile>
#include <QSqlQuery>
#include <QString>

namespace testsupport {

inline const QString Group = QStringLiteral("Grupo 3");

// A database of ours with count questions in Group, each question's text "Pregunta NNNNN"
// (then padding x's),
// and players: Ana, then "Jugador NNNNN".
inline bool makeDatabase(const QString &path, int count, int players = 1, int padding = 0)
{
    store::ConnectionSettings settings;
    settings.database = path;
    settings.starterCatalogue = false;
    try {
        store::ConexionBD connection(settings, QStringLiteral("make"));
        connection.open();
        QSqlDatabase db = connection.database();
        db.transaction();
        store::sql::write(db,
            QStringLiteral("insert into tema (ID, Nombre, Nota) values (?, ?, ?)"),
            { QStringLiteral("T1"), QStringLiteral("Tema uno"), QString() });
        for (int i = 0; i < players; ++i)
            store::sql::write(db,
                QStringLiteral(
                    "insert into jugador (Jugador, Activo, Puntuacion) values (?, ?, ?)"),
                { i == 0 ? QStringLiteral("Ana")
                         : QStringLiteral("Jugador %1").arg(i, 5, 10, QLatin1Char('0')),
                    true, 40 });
        QSqlQuery insert(db);
        store::sql::prepare(insert,
            QStringLiteral("insert into pregunta (Pregunta, RespuestaValida, Respuesta1, "
                           "Respuesta2, Respuesta3, Tema, Grupo) values (?, ?, ?, ?, ?, ?, ?)"));
        for (int i = 0; i < count; ++i) {
            const QVariantList values {
                QStringLiteral("Pregunta %1").arg(i, 5, 10, QLatin1Char('0'))
                    + QString(padding, QLatin1Char('x')),
                QStringLiteral("sí"), QStringLiteral("sí"), QStringLiteral("no"),
                QStringLiteral("quizá"), QStringLiteral("T1"), Group
            };
            for (int v = 0; v < values.size(); ++v)
                insert.bindValue(v, values[v]);
            store::sql::write(insert);
        }
        db.commit();
    } catch (const store::StoreError &error) {
        qWarning("%s", qUtf8Printable(error.message()));
        return false;
    }
    return !QFile::exists(path + QStringLiteral("-wal"));
}

// Overwrites, in place, the one page of the file that holds the given question's text.
inline bool damagePageOf(const QString &path, const QByteArray &text)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    const QByteArray bytes = file.readAll();
    const qsizetype at = bytes.indexOf(text);
    const int pageSize = (static_cast<uchar>(bytes[16]) << 8) | static_cast<uchar>(bytes[17]);
    if (at < 0 || pageSize < 512)
        return false;
    const qint64 page = at / pageSize;
    return file.seek(page * pageSize) && file.write(QByteArray(pageSize, '\xa5')) == pageSize;
}

} // namespace testsupport
