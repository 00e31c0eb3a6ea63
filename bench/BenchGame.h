// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// A game the benchmarks can answer right for ever: one player and questions of a group of the
// benchmarks' own whose right answer is always option A. A benchmark works only in a SQLite file
// it made and marked, or in the throw-away database of the test server's run
// (tests/support/OwnServer.h), and there it touches only the rows it added: the questions
// another benchmark loaded stay as they are.
#pragma once

#include "store/connection/Schema.h"
#include "store/connection/Sql.h"
#include "tests/support/OwnServer.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>

namespace bench {

// A group and a player no catalogue of the benchmarks has ("Grupo 1" to "Grupo 11" are theirs).
inline const QString GameGroup = QStringLiteral("Banco de pruebas");
inline const QString GamePlayer = QStringLiteral("Ana (banco de pruebas)");

// SQLite's application_id of the files the benchmarks make ("SbBn"; the pragma below spells it).
constexpr int OwnFileMark = 1398948462;

// Makes path a fresh SQLite file marked as the benchmarks' own. An earlier file of theirs is
// replaced; any other file there stops the benchmark, untouched.
inline void makeOwnSqliteFile(const QString &path)
{
    if (QFile::exists(path)) {
        const QString name = QStringLiteral("bench-check");
        bool ours = false;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(path);
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
            if (db.open()) {
                QSqlQuery query(db);
                ours = query.exec(QStringLiteral("pragma application_id")) && query.next()
                    && query.value(0).toInt() == OwnFileMark;
            }
        }
        QSqlDatabase::removeDatabase(name);
        if (!ours)
            qFatal("refusing to touch %s: it is not a file the benchmarks made; move it away or "
                   "set SABELOT_BENCH_DISK to another folder",
                qPrintable(path));
        for (const char *suffix : { "", "-wal", "-shm", "-journal" })
            QFile::remove(path + QLatin1String(suffix));
    }
    const QString name = QStringLiteral("bench-make");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (!db.open())
            qFatal("cannot make %s", qPrintable(path));
        store::sql::run(db, QStringLiteral("pragma application_id = 1398948462"));
    }
    QSqlDatabase::removeDatabase(name);
}

// The schemas the benchmarks make for themselves on the test server, one each, so that one's
// rows never reach another's tables.
enum class Schema { Scores, Catalogue, SmallCatalogue, Results };

// On the test server's throw-away database only: makes the benchmark's own schema, with the
// program's tables, the first time, marks it, and puts it first in the connection's search path.
// A schema of that name that the benchmarks did not make stops the benchmark, untouched.
inline void useOwnSchema(QSqlDatabase db, Schema schema)
{
    testsupport::requireTheFixturesDatabase(db, "bench");
    // A schema's name is no bound value: each schema's statements are written out whole.
    struct Statements {
        QString name, create, comment, use;
    };
    const Statements statements = schema == Schema::Scores
        ? Statements { QStringLiteral("banco_puntuacion"),
              QStringLiteral("create schema banco_puntuacion"),
              QStringLiteral("comment on schema banco_puntuacion is 'sabelot benchmark'"),
              QStringLiteral("set search_path to banco_puntuacion") }
        : schema == Schema::Catalogue ? Statements { QStringLiteral("banco_catalogo"),
              QStringLiteral("create schema banco_catalogo"),
              QStringLiteral("comment on schema banco_catalogo is 'sabelot benchmark'"),
              QStringLiteral("set search_path to banco_catalogo") }
        : schema == Schema::Results
        ? Statements { QStringLiteral("banco_resultados"),
              QStringLiteral("create schema banco_resultados"),
              QStringLiteral("comment on schema banco_resultados is 'sabelot benchmark'"),
              QStringLiteral("set search_path to banco_resultados") }
        : Statements { QStringLiteral("banco_catalogo_mil"),
              QStringLiteral("create schema banco_catalogo_mil"),
              QStringLiteral("comment on schema banco_catalogo_mil is 'sabelot benchmark'"),
              QStringLiteral("set search_path to banco_catalogo_mil") };
    const QString &name = statements.name;
    QSqlQuery found = store::sql::run(db,
        QStringLiteral("select coalesce(obj_description(oid, 'pg_namespace'), '') from "
                       "pg_namespace where nspname = ?"),
        { name });
    if (found.next()) {
        if (found.value(0).toString() != QLatin1String("sabelot benchmark"))
            qFatal(
                "refusing to use the schema %s: the benchmarks did not make it", qPrintable(name));
    } else {
        found.finish();
        store::sql::run(db, statements.create);
        store::sql::run(db, statements.comment);
    }
    found.finish();
    store::sql::run(db, statements.use);
    QSqlQuery tables = store::sql::run(db,
        QStringLiteral("select count(*) from information_schema.tables where table_schema = ?"),
        { name });
    const bool empty = tables.next() && tables.value(0).toInt() == 0;
    tables.finish();
    if (empty)
        store::schema::create(db);
}

// Stops the benchmark unless db is a file it made or a schema of its own on the test server.
inline void requireOwnDatabase(const QSqlDatabase &db)
{
    if (db.driverName() != QLatin1String("QSQLITE")) {
        testsupport::requireTheFixturesDatabase(db, "bench");
        QSqlQuery path = store::sql::run(db, QStringLiteral("select current_schema()"));
        if (!path.next() || !path.value(0).toString().startsWith(QLatin1String("banco_")))
            qFatal("refusing to touch the server's tables outside a schema of the benchmarks");
        return;
    }
    QSqlQuery query = store::sql::run(db, QStringLiteral("pragma application_id"));
    if (!query.next() || query.value(0).toInt() != OwnFileMark)
        qFatal("refusing to touch %s: it is not a file the benchmarks made",
            qPrintable(db.databaseName()));
}

// Takes away the benchmarks' own player and questions, and nothing else.
inline void removeGame(QSqlDatabase db)
{
    requireOwnDatabase(db);
    store::sql::run(db, QStringLiteral("delete from jugador where Jugador = ?"), { GamePlayer });
    store::sql::run(db, QStringLiteral("delete from pregunta where Grupo = ?"), { GameGroup });
}

// Replaces the benchmarks' own player and questions; returns the player's Id. The files and the
// schemas the benchmarks make hold no other player, so the game's first player is this one.
inline qint64 prepareGame(QSqlDatabase db, int questions)
{
    removeGame(db);
    QSqlQuery id = store::sql::run(db,
        QStringLiteral("insert into jugador (Jugador, Activo, Puntuacion) values (?, ?, 0) "
                       "returning Id"),
        { GamePlayer, true });
    id.next();
    const qint64 playerId = id.value(0).toLongLong();
    id.finish();
    db.transaction();
    QSqlQuery insert(db);
    store::sql::prepare(insert,
        QStringLiteral("insert into pregunta (Pregunta, RespuestaValida, Respuesta1, "
                       "Respuesta2, Respuesta3, Tema, Grupo) values (?, 'a', 'a', 'b', 'c', "
                       "'T', ?)"));
    for (int i = 0; i < questions; ++i) {
        insert.bindValue(0, QStringLiteral("¿Pregunta número %1?").arg(i));
        insert.bindValue(1, GameGroup);
        store::sql::exec(insert);
    }
    db.commit();
    return playerId;
}

} // namespace bench
