// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// SQLite files of the program's earlier versions, made for a test: the tables of each version
// as their schema text had them, with players, topics, questions (rowids with gaps, as deletes
// leave them) and, where the version kept them, stored answers; and what the sqlite3 command
// says of a file.
#pragma once

#include "store/connection/Sql.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QString>
#include <QTest>
#include <QUuid>

namespace testsupport {

// Version 0: the three tables alone, as other builds and hand-made catalogues have them.
inline const char *const SchemaVersion0 = R"sql(
create table Jugador (
    Id integer primary key autoincrement,
    Jugador varchar(200),
    Activo boolean not null,
    Puntuacion integer default 0
);
create table Pregunta (
    Pregunta text,
    RespuestaValida text,
    Respuesta1 text,
    Respuesta2 text,
    Respuesta3 text,
    Tema varchar(20),
    Grupo varchar(20)
);
create table Tema (
    ID varchar(20) not null primary key,
    Nombre varchar(200),
    Nota varchar(200)
);
create index pregunta_grupo on Pregunta (Grupo);
)sql";

// Version 1: the schema file of the build that first kept each stored answer, as it stood.
inline const char *const SchemaVersion1 = R"sql(
-- The tables of Sabelot on SQLite. Statements end with a semicolon at the end of a line; a
-- trigger ends with the line "end;".
create table Jugador (
    Id integer primary key autoincrement,
    Jugador varchar(200),
    Activo boolean not null,
    Puntuacion integer default 0
        constraint "La puntuación debe caber en 32 bits"
        check (Puntuacion between -2147483648 and 2147483647)
);
create table Pregunta (
    Pregunta text,
    RespuestaValida text,
    Respuesta1 text,
    Respuesta2 text,
    Respuesta3 text,
    Tema varchar(20),
    Grupo varchar(20)
);
create table Tema (
    ID varchar(20) not null primary key
        constraint "El ID del tema no puede quedar vacío" check (ID <> ''),
    Nombre varchar(200),
    Nota varchar(200)
);
-- One row per stored answer, keyed by the game's identity and the answer's number in it, so
-- that a game can tell whether an answer whose reply it lost was stored. Deshace names the
-- answer (its Secuencia) that a row undoes. Storing a row adds its points to the player's
-- score within the same statement, and refuses them when the player is gone or the score would
-- leave 32 bits.
create table Jugada (
    Partida bigint not null,
    Secuencia integer not null,
    Jugador integer not null,
    Puntos integer not null,
    Hora text not null default current_timestamp,
    Deshace integer,
    primary key (Partida, Secuencia)
) without rowid;
create trigger jugada_suma after insert on Jugada
begin
    select case
        when suma is null then
            raise(abort, 'El jugador ya no está en la base de datos; su puntuación no se ha guardado')
        when suma not between -2147483648 and 2147483647 then raise(abort, 'Integer overflow')
    end
    from (select (select coalesce(Puntuacion, 0) + new.Puntos from Jugador where Id = new.Jugador)
        as suma);
    update Jugador set Puntuacion = coalesce(Puntuacion, 0) + new.Puntos where Id = new.Jugador;
end;
)sql";

inline const QString UpgradeGroup = QStringLiteral("Grupo 2");

// The sqlite3 command; the test fails without it (it is in scripts/packages-test.txt).
inline QString sqlite3Command()
{
    const QString path = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (path.isEmpty())
        qFatal("the sqlite3 command is not installed (scripts/packages-test.txt)");
    return path;
}

// What sqlite3 prints for arguments on path, with input on its standard input.
inline QByteArray sqlite3Run(const QString &path, const QStringList &arguments,
    const QByteArray &input = {}, bool *ok = nullptr)
{
    QProcess process;
    // The command is the test's own eye on the file: a library preloaded to fill the program's
    // disk (tests/faults/disk-faults.sh) is none of its business.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("LD_PRELOAD"));
    process.setProcessEnvironment(environment);
    process.start(sqlite3Command(), QStringList { QStringLiteral("-bail"), path } + arguments);
    process.write(input);
    process.closeWriteChannel();
    process.waitForFinished(-1);
    const bool fine = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (ok)
        *ok = fine;
    else if (!fine)
        qFatal("sqlite3 failed on %s: %s", qPrintable(path), process.readAllStandardError().data());
    return process.readAllStandardOutput();
}

inline QByteArray dumpOf(const QString &path)
{
    return sqlite3Run(path, { QStringLiteral(".dump") });
}

inline bool integrityOk(const QString &path)
{
    return sqlite3Run(path, { QStringLiteral("pragma integrity_check") }).trimmed() == "ok";
}

// A connection of its own on path for the life of the object.
class RawFile final {
public:
    explicit RawFile(const QString &path)
        : m_name(QUuid::createUuid().toString())
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
        if (!db.open())
            qFatal("cannot open %s", qPrintable(path));
    }
    ~RawFile()
    {
        QSqlDatabase::database(m_name).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    RawFile(const RawFile &) = delete;
    RawFile &operator=(const RawFile &) = delete;
    [[nodiscard]] QSqlDatabase db() const { return QSqlDatabase::database(m_name); }
    void write(const QString &text, const QVariantList &values = {}) const
    {
        store::sql::write(db(), text, values);
    }
    [[nodiscard]] QList<QVariantList> rows(
        const QString &text, const QVariantList &values = {}) const
    {
        QSqlQuery query = store::sql::run(db(), text, values);
        QList<QVariantList> result;
        while (store::sql::next(query)) {
            QVariantList row;
            for (int i = 0; i < query.record().count(); ++i)
                row << query.value(i);
            result << row;
        }
        return result;
    }
    [[nodiscard]] QVariant scalar(const QString &text, const QVariantList &values = {}) const
    {
        const QList<QVariantList> all = rows(text, values);
        return all.isEmpty() ? QVariant() : all.first().value(0);
    }

private:
    QString m_name;
};

// Players Ana (30 points) and Luis, a topic, and questions numbered 1 to questions, of which 2
// and 3 are deleted (so rowids have a gap); in each, the right answer is the first option. With
// answers, Ana's 30 points are three stored right answers, and one more with its undo.
inline void fillEarlierFile(const QString &path, bool withAnswers, int questions = 8)
{
    RawFile file(path);
    file.write(QStringLiteral("insert into Tema (ID, Nombre, Nota) values (?, ?, ?)"),
        { QStringLiteral("T1"), QStringLiteral("Historia"), QStringLiteral("de España") });
    file.write(QStringLiteral("insert into Jugador (Jugador, Activo, Puntuacion) values (?, ?, ?)"),
        { QStringLiteral("Ana"), true, 30 });
    file.write(QStringLiteral("insert into Jugador (Jugador, Activo, Puntuacion) values (?, ?, ?)"),
        { QStringLiteral("Luis"), true, 0 });
    for (int i = 1; i <= questions; ++i)
        file.write(QStringLiteral("insert into Pregunta (Pregunta, RespuestaValida, Respuesta1, "
                                  "Respuesta2, Respuesta3, Tema, Grupo) values (?, ?, ?, ?, ?, ?, "
                                  "?)"),
            { QStringLiteral("¿Pregunta %1, con «comillas» y 'apóstrofos'?").arg(i),
                QStringLiteral("sí %1").arg(i), QStringLiteral("sí %1").arg(i),
                QStringLiteral("no"), QStringLiteral("quizá"), QStringLiteral("T1"),
                UpgradeGroup });
    file.write(QStringLiteral("delete from Pregunta where rowid in (?, ?)"), { 2, 3 });
    if (!withAnswers)
        return;
    // Through the trigger, as the build of that version stored them: Ana goes to 60 and back.
    file.write(QStringLiteral("update Jugador set Puntuacion = 0 where Jugador = ?"),
        { QStringLiteral("Ana") });
    const qint64 game = 7311;
    for (int i = 1; i <= 4; ++i)
        file.write(QStringLiteral("insert into Jugada (Partida, Secuencia, Jugador, Puntos) "
                                  "values (?, ?, 1, 10)"),
            { game, i });
    file.write(QStringLiteral("insert into Jugada (Partida, Secuencia, Jugador, Puntos, Deshace) "
                              "values (?, 5, 1, -10, 4)"),
        { game });
}

// A file of version 0 or 1 at path, as a build of that version left it.
inline void makeEarlierFile(const QString &path, int version, int questions = 8)
{
    (void)sqlite3Run(path, {}, version == 0 ? SchemaVersion0 : SchemaVersion1);
    fillEarlierFile(path, version == 1, questions);
}

inline QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace testsupport
