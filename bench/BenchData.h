// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// What the benchmarks share: the folder of their question files and the files themselves, and
// the few options of their own.
#pragma once

#include "BenchMemory.h"
#include "BenchStorage.h"
#include "store/connection/Schema.h"
#include "store/connection/Sql.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

#include <cstdio>
#include <cstring>

namespace bench {

// Removes --name=VALUE from the command line; returns VALUE, or an empty text.
inline QString takeOption(int &argc, char **argv, const char *name)
{
    const QByteArray prefix = QByteArray("--") + name + '=';
    QString value;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], prefix.constData(), static_cast<size_t>(prefix.size())) == 0)
            value = QString::fromLocal8Bit(argv[i] + prefix.size());
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    return value;
}

// Removes --name from the command line; whether it was there.
inline bool takeFlag(int &argc, char **argv, const char *name)
{
    const QByteArray flag = QByteArray("--") + name;
    bool found = false;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (flag == argv[i])
            found = true;
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    return found;
}

// One SQLite file of questions per size, made once (by the engine itself, the fastest way) and
// kept for later runs.
inline QString questionsFile(qint64 rows)
{
    QString path = dataFolder() + QStringLiteral("/preguntas-%1.db").arg(rows);
    if (QFile::exists(path))
        return path;
    std::fprintf(
        stderr, "making %s (%lld questions)...\n", qPrintable(path), static_cast<long long>(rows));
    const QString partial = path + QStringLiteral(".part");
    QFile::remove(partial);
    {
        QSqlDatabase db
            = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("maker"));
        db.setDatabaseName(partial);
        db.open();
        store::sql::run(db, QStringLiteral("pragma journal_mode = off")).finish();
        store::sql::run(db, QStringLiteral("pragma synchronous = off"));
        store::schema::create(db);
        store::sql::run(db,
            QStringLiteral("insert into pregunta (Pregunta, RespuestaValida, Respuesta1, "
                           "Respuesta2, Respuesta3, Tema, Grupo) "
                           "with recursive n(i) as (select 0 union all select i + 1 from n "
                           "where i < ?) "
                           "select '¿Cuál es la respuesta correcta a la pregunta número ' || i "
                           "|| '?', 'Respuesta ' || i, 'Respuesta ' || i, 'Otra respuesta ' || "
                           "i, 'Tercera respuesta ' || i, 'T' || (i % 12), 'Grupo ' || (i % 11 "
                           "+ 1) from n"),
            { rows - 1 });
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("maker"));
    QFile::rename(partial, path);
    return path;
}

// The questions table of the benchmark's own schema on the test server (bench::useOwnSchema)
// holding exactly rows questions.
inline void fillServerQuestions(const QSqlDatabase &db, qint64 rows)
{
    QSqlQuery count = store::sql::run(db, QStringLiteral("select count(*) from pregunta"));
    if (count.next() && count.value(0).toLongLong() == rows)
        return;
    count.finish();
    std::fprintf(stderr, "filling the server's questions table (%lld questions)...\n",
        static_cast<long long>(rows));
    store::sql::run(db, QStringLiteral("delete from pregunta"));
    store::sql::run(db,
        QStringLiteral("insert into pregunta (Pregunta, RespuestaValida, Respuesta1, Respuesta2, "
                       "Respuesta3, Tema, Grupo) "
                       "select '¿Cuál es la respuesta correcta a la pregunta número ' || i || "
                       "'?', 'Respuesta ' || i, 'Respuesta ' || i, 'Otra respuesta ' || i, "
                       "'Tercera respuesta ' || i, 'T' || (i % 12), 'Grupo ' || (i % 11 + 1) "
                       "from generate_series(0, cast(? as bigint)) as n(i)"),
        { rows - 1 });
    store::sql::run(db, QStringLiteral("vacuum analyze pregunta"));
}

} // namespace bench
