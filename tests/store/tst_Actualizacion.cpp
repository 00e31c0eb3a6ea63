// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// SQLite files of every earlier version, opened by the program: a whole copy beside each first
// (its dump the file's own before the upgrade), then the new tables in one go, every row kept,
// each question's Clave its old rowid, undo and the stored-answer key at work. Another
// program's file and a read-only one are not touched; a copy that cannot be made leaves the
// file as it was, and the game plays on what it has. And "sabelot copia" while a game writes.
#include "game/TPartida.h"
#include "store/connection/Actualizacion.h"
#include "store/connection/ConexionBD.h"
#include "store/connection/SqliteNativo.h"
#include "store/files/Ordenes.h"
#include "store/operations/Resultados.h"
#include "support/EarlierVersions.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>
#include <sys/stat.h>

using namespace testsupport;

namespace {

store::ConnectionSettings sqliteAt(const QString &path)
{
    store::ConnectionSettings settings;
    settings.database = path;
    return settings;
}

const QString CopyName = QStringLiteral("sabelot.db.antes-de-la-version-4");

enum class Origen { Version0, Version1, HechaPorLaVersion1, HechaPorLaVersion2 };

// Makes the file at path; returns the group to play on.
QString makeFile(Origen origen, const QString &path)
{
    switch (origen) {
    case Origen::Version0:
        makeEarlierFile(path, 0);
        return UpgradeGroup;
    case Origen::Version1:
        makeEarlierFile(path, 1);
        return UpgradeGroup;
    case Origen::HechaPorLaVersion1:
    case Origen::HechaPorLaVersion2: {
        const bool una = origen == Origen::HechaPorLaVersion1;
        if (!QFile::copy(una ? QStringLiteral(BASES_DIR "/hecha-por-la-version-1.db")
                             : QStringLiteral(BASES_DIR "/hecha-por-la-version-2.db"),
                path)
            || !QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            qFatal("cannot copy the database made by the earlier build");
        return una ? QStringLiteral("Grupo 3") : QStringLiteral("Grupo 1");
    }
    }
    return {};
}

// Every row of the three tables and of jugada, with Pregunta's rows by their rowid.
struct Rows {
    QList<QVariantList> jugadores, temas, preguntas, jugadas;
};

Rows rowsOf(const QString &path, bool afterUpgrade)
{
    RawFile file(path);
    Rows rows;
    rows.jugadores = file.rows(QStringLiteral("select * from Jugador order by Id"));
    rows.temas = file.rows(QStringLiteral("select * from Tema order by ID"));
    rows.preguntas = file.rows(afterUpgrade
            ? QStringLiteral("select Clave, Pregunta, RespuestaValida, Respuesta1, Respuesta2, "
                             "Respuesta3, Tema, Grupo from Pregunta order by Clave")
            : QStringLiteral("select rowid, Pregunta, RespuestaValida, Respuesta1, Respuesta2, "
                             "Respuesta3, Tema, Grupo from Pregunta order by rowid"));
    const bool jugada = !file.rows(QStringLiteral("select 1 from pragma_table_info(?)"),
                                 { QStringLiteral("Jugada") })
                             .isEmpty();
    if (jugada)
        rows.jugadas = file.rows(QStringLiteral("select Partida, Secuencia, Jugador, Puntos, Hora, "
                                                "Deshace from Jugada order by Partida, Secuencia"));
    return rows;
}

QStringList columnsOf(const QString &path, const QString &table)
{
    RawFile file(path);
    QStringList names;
    for (const QVariantList &row :
        file.rows(QStringLiteral("select name from pragma_table_info(?)"), { table }))
        names << row.value(0).toString();
    return names;
}

int userVersion(const QString &path)
{
    return RawFile(path).scalar(QStringLiteral("pragma user_version")).toInt();
}

int scoreOf(const QString &path, const QString &name)
{
    return RawFile(path)
        .scalar(QStringLiteral("select Puntuacion from Jugador where Jugador = ?"), { name })
        .toInt();
}

// The option that holds the right answer of the question on the table.
Opcion rightOption(const TPartida &partida, const QString &path)
{
    const QString valid = RawFile(path)
                              .scalar(QStringLiteral("select RespuestaValida from Pregunta where "
                                                     "Pregunta = ?"),
                                  { partida.vista().TxtPregunta })
                              .toString();
    const VistaPartida &vista = partida.vista();
    if (vista.MA == valid)
        return Opcion::A;
    if (vista.MB == valid)
        return Opcion::B;
    if (vista.MC != valid)
        qFatal("the question on the table has no right option");
    return Opcion::C;
}

// A right answer, then Ctrl+Z's undo, through the game's own logic; the score goes up by 10 and
// back, and both are stored under the game's keys.
void rightAnswerAndUndo(store::ConexionBD &connection, const QString &group, const QString &path)
{
    TPartida partida(connection);
    const QString started = errorOf([&] { partida.Empezar(group); });
    QVERIFY2(started.isEmpty(), qPrintable(started));
    QVERIFY2(partida.aviso().isEmpty(), qPrintable(partida.aviso()));
    QVERIFY(partida.jugadas().conClave());
    const QString player = partida.vista().LJugador;
    const int before = scoreOf(path, player);
    partida.Responder(rightOption(partida, path));
    QCOMPARE(partida.vista().tipoVeredicto, TipoVeredicto::Correcta);
    QCOMPARE(scoreOf(path, player), before + 10);
    QVERIFY(partida.puedeDeshacer());
    partida.Deshacer();
    QCOMPARE(scoreOf(path, player), before);
    RawFile file(path);
    QCOMPARE(file.scalar(QStringLiteral("select count(*) from Jugada where Partida = ?"),
                     { partida.jugadas().partida() })
                 .toInt(),
        2);
}

} // namespace

class tst_Actualizacion : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void upgradesEveryEarlierVersion_data();
    void upgradesEveryEarlierVersion();
    void newDatabaseIsAtTheVersion();
    void summariesOfVersion3KeepDaysAndCourses();
    void pictureGoesWithItsQuestion_data();
    void pictureGoesWithItsQuestion();
    void foreignFileIsUntouched_data();
    void foreignFileIsUntouched();
    void readOnlyFilePlaysUnchanged();
    void copyThatCannotBeMadeChangesNothing_data();
    void copyThatCannotBeMadeChangesNothing();
    void copiaWhileAGameWrites();
    void copiaReplacesAnEarlierCopy();
    void copiaRefusesWhatItCannotCopy();
};

void tst_Actualizacion::upgradesEveryEarlierVersion_data()
{
    QTest::addColumn<Origen>("origen");
    QTest::addColumn<int>("version");
    QTest::newRow("version 0: the three tables") << Origen::Version0 << 0;
    QTest::newRow("version 1: with jugada") << Origen::Version1 << 1;
    QTest::newRow("version 1: made by that build") << Origen::HechaPorLaVersion1 << 1;
    QTest::newRow("version 2: made by that build") << Origen::HechaPorLaVersion2 << 2;
}

void tst_Actualizacion::upgradesEveryEarlierVersion()
{
    QFETCH(Origen, origen);
    QFETCH(int, version);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sabelot.db"));
    const QString group = makeFile(origen, path);
    // The last change of another program is still in the -wal file only (it left without
    // moving it into the file): a copy of the bytes of sabelot.db would miss it, SQLite's
    // backup does not. That program is gone before this one opens the file, as it would be in
    // another process: one process's file descriptors share their locks.
    {
        RawFile other(path);
        const QString error = errorOf([&] {
            (void)other.rows(QStringLiteral("pragma journal_mode = wal"));
            if (sqlite3_db_config(
                    store::sqliteDe(other.db()), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr)
                != SQLITE_OK)
                qFatal("cannot keep the -wal file");
            other.write(QStringLiteral("insert into Tema (ID, Nombre) values (?, ?)"),
                { QStringLiteral("T9"), QStringLiteral("Aún en el -wal") });
        });
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }
    QVERIFY(QFileInfo(path + QStringLiteral("-wal")).size() > 0);
    const QByteArray dumpBefore = dumpOf(path);
    QVERIFY(dumpBefore.contains("Aún en el -wal"));
    const Rows before = rowsOf(path, false);
    QCOMPARE(store::schema::versionSqlite(RawFile(path).db()), version);

    store::ConexionBD connection(sqliteAt(path));
    const QString opened = errorOf([&] { connection.open(); });
    QVERIFY2(opened.isEmpty(), qPrintable(opened));
    const QStringList avisos = connection.tomarAvisos();
    QCOMPARE(avisos.size(), 1);
    QVERIFY2(avisos.first().contains(QStringLiteral("se ha actualizado a la versión 4")),
        qPrintable(avisos.first()));
    QVERIFY2(avisos.first().contains(dir.filePath(CopyName)), qPrintable(avisos.first()));
    QVERIFY(connection.tomarAvisos().isEmpty()); // said once

    // The copy is the file as it was, whole.
    const QString copy = dir.filePath(CopyName);
    QVERIFY(QFile::exists(copy));
    QVERIFY(integrityOk(copy));
    QCOMPARE(dumpOf(copy), dumpBefore);
    QCOMPARE(QFile::permissions(copy) & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
        QFileDevice::Permissions {});

    // The file is at the version, every row there, each question under its old rowid.
    QCOMPARE(userVersion(path), 4);
    QVERIFY(integrityOk(path));
    QCOMPARE(columnsOf(path, QStringLiteral("Pregunta")).value(0), QStringLiteral("Clave"));
    const QStringList jugada = columnsOf(path, QStringLiteral("Jugada"));
    QCOMPARE(jugada.mid(5),
        (QStringList { QStringLiteral("Deshace"), QStringLiteral("Pregunta"),
            QStringLiteral("Opcion"), QStringLiteral("Acierto"), QStringLiteral("Agotado") }));
    QCOMPARE(columnsOf(path, QStringLiteral("Imagen")),
        (QStringList { QStringLiteral("Clave"), QStringLiteral("Datos"), QStringLiteral("Tipo"),
            QStringLiteral("Ancho"), QStringLiteral("Alto") }));
    const Rows after = rowsOf(path, true);
    QCOMPARE(after.jugadores, before.jugadores);
    QCOMPARE(after.temas, before.temas);
    QCOMPARE(after.preguntas, before.preguntas);
    QCOMPARE(after.jugadas, before.jugadas);
    QVERIFY(!after.preguntas.isEmpty());
    {
        RawFile file(path);
        // The gap the deleted questions left is still there: the keys were not renumbered.
        QCOMPARE(file.scalar(QStringLiteral("select count(*) from Pregunta where Clave <> rowid"))
                     .toInt(),
            0);
        // No answer of before ran out of time.
        QCOMPARE(file.scalar(QStringLiteral("select count(*) from Jugada where not Agotado"))
                     .toLongLong(),
            before.jugadas.size());
        if (version == 2)
            QCOMPARE(file.scalar(QStringLiteral("select count(*) from Jugada where Opcion is "
                                                "null and Acierto = 0"))
                         .toInt(),
                1); // the pass of that build, still one
        if (!before.jugadas.isEmpty() && version < 2)
            QCOMPARE(file.scalar(QStringLiteral("select count(*) from Jugada where Pregunta is "
                                                "null and Opcion is null and Acierto is null"))
                         .toLongLong(),
                before.jugadas.size());
        // The fixture's own index on Pregunta goes with the new table.
        if (origen == Origen::Version0)
            QCOMPARE(file.scalar(QStringLiteral("select tbl_name from sqlite_master where type = "
                                                "'index' and name = ?"),
                             { QStringLiteral("pregunta_grupo") })
                         .toString(),
                QStringLiteral("Pregunta"));
    }

    // Undo of a right answer, which a file without jugada could not offer.
    rightAnswerAndUndo(connection, group, path);
    // A new question takes the next key, and the upgrade is not done twice.
    connection.close();
    QVERIFY(QFile::remove(copy));
    connection.open();
    QVERIFY(connection.tomarAvisos().isEmpty());
    QVERIFY(!QFile::exists(copy));
    QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    left.removeAll(QStringLiteral("sabelot.db-wal"));
    left.removeAll(QStringLiteral("sabelot.db-shm"));
    QCOMPARE(left, QStringList { QStringLiteral("sabelot.db") }); // no temporary file left

    // VACUUM, which renumbered the rowids of the old table, keeps the keys now.
    connection.close();
    RawFile file(path);
    file.write(QStringLiteral("vacuum"));
    // The score's trigger is this version's, whatever the file had: a row of no points (a
    // wrong answer) leaves a score never stored as it is.
    const qint64 nadie = file.scalar(QStringLiteral("select max(Id) from Jugador")).toLongLong();
    file.write(QStringLiteral("update Jugador set Puntuacion = null where Id = ?"), { nadie });
    file.write(QStringLiteral("insert into Jugada (Partida, Secuencia, Jugador, Puntos, Acierto) "
                              "values (?, ?, ?, ?, ?)"),
        { 77, 1, nadie, 0, false });
    QVERIFY(file.scalar(QStringLiteral("select Puntuacion from Jugador where Id = ?"), { nadie })
                .isNull());
    QCOMPARE(file.rows(QStringLiteral("select Clave, Pregunta, RespuestaValida, Respuesta1, "
                                      "Respuesta2, Respuesta3, Tema, Grupo from Pregunta order by "
                                      "Clave")),
        before.preguntas);
}

void tst_Actualizacion::newDatabaseIsAtTheVersion()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sabelot.db"));
    {
        store::ConexionBD connection(sqliteAt(path));
        connection.open();
        QVERIFY(connection.tomarAvisos().isEmpty());
    }
    QCOMPARE(userVersion(path), 4);
    QCOMPARE(columnsOf(path, QStringLiteral("Pregunta")).value(0), QStringLiteral("Clave"));
    QVERIFY(!QFile::exists(dir.filePath(CopyName)));
}

// A file of version 3 kept its summaries by week and month as well, players' by course too,
// through a trigger of its own: the upgrade leaves the days and courses, every list as it was,
// and a trigger that keeps only those.
void tst_Actualizacion::summariesOfVersion3KeepDaysAndCourses()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sabelot.db"));
    {
        store::ConexionBD connection(sqliteAt(path));
        connection.open();
    }
    const QDate hoy = QDate::currentDate();
    const auto hora = [](const QDate &day) {
        return QDateTime(day, QTime(12, 0)).toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    };
    qint64 ana = 0;
    QList<qint64> claves;
    {
        RawFile file(path);
        QFile old(QStringLiteral(BASES_DIR "/resumenes-version-3.sql"));
        QVERIFY(old.open(QIODevice::ReadOnly));
        const QByteArray text = "drop trigger jugada_resumen; drop table resumen_pregunta; "
                                "drop table resumen_jugador;"
            + old.readAll();
        char *error = nullptr;
        QVERIFY2(
            sqlite3_exec(store::sqliteDe(file.db()), text.constData(), nullptr, nullptr, &error)
                == SQLITE_OK,
            error);
        file.write(QStringLiteral("insert into Jugador (Jugador, Activo, Puntuacion) values "
                                  "('Ana', 1, 0)"));
        ana = file.scalar(QStringLiteral("select max(Id) from Jugador")).toLongLong();
        for (int i = 0; i < 2; ++i) {
            file.write(QStringLiteral("insert into Pregunta (Pregunta, RespuestaValida, "
                                      "Respuesta1, Respuesta2, Respuesta3, Tema, Grupo) values "
                                      "(?, 'a', 'a', 'b', 'c', null, 'Grupo 2')"),
                { QStringLiteral("¿Versión 3, %1?").arg(i) });
            claves << file.scalar(QStringLiteral("select max(Clave) from Pregunta")).toLongLong();
        }
        // Two right and a wrong answer two days ago, a wrong one today and a right one taken
        // back.
        const QString insert = QStringLiteral(
            "insert into Jugada (Partida, Secuencia, Jugador, Puntos, Hora, Deshace, Pregunta, "
            "Opcion, Acierto) values (?, ?, ?, ?, ?, ?, ?, ?, ?)");
        const QVariant none(QMetaType::fromType<int>());
        const QList<QVariantList> answers {
            { 90, 1, ana, 10, hora(hoy.addDays(-2)), none, claves[0], QStringLiteral("A"), 1 },
            { 90, 2, ana, 10, hora(hoy.addDays(-2)), none, claves[1], QStringLiteral("A"), 1 },
            { 90, 3, ana, 0, hora(hoy.addDays(-2)), none, claves[0], QStringLiteral("B"), 0 },
            { 91, 1, ana, 0, hora(hoy), none, claves[1], QStringLiteral("C"), 0 },
            { 91, 2, ana, 10, hora(hoy), none, claves[0], QStringLiteral("A"), 1 },
            { 91, 3, ana, -10, hora(hoy), 2, QVariant(), QVariant(), QVariant() },
        };
        for (const QVariantList &answer : answers)
            file.write(insert, answer);
        file.write(QStringLiteral("pragma user_version = 3"));
        QVERIFY(file.scalar(QStringLiteral("select count(*) from resumen_pregunta where Periodo "
                                           "in ('S', 'M')"))
                    .toInt()
            > 0);
    }
    using store::resultados::Tipo;
    const auto lists = [&] {
        RawFile file(path);
        QStringList out;
        for (const Tipo tipo : { Tipo::Semana, Tipo::Mes, Tipo::Curso }) {
            const store::Periodo periodo = store::resultados::periodo(tipo, hoy);
            for (const auto &fila : store::resultados::preguntas(file.db(), periodo, {}, 10, hoy))
                out << QStringLiteral("%1 %2/%3")
                           .arg(fila.clave)
                           .arg(fila.aciertos)
                           .arg(fila.fallos);
            for (const auto &fila : store::resultados::jugadores(file.db(), periodo, hoy))
                out << QStringLiteral("%1 %2/%3 %4")
                           .arg(fila.jugador)
                           .arg(fila.aciertos)
                           .arg(fila.fallos)
                           .arg(fila.puntos);
            out << QStringLiteral("|");
        }
        return out;
    };
    const QStringList before = lists();
    {
        store::ConexionBD connection(sqliteAt(path));
        connection.open();
        QVERIFY(connection.tomarAvisos().value(0).contains(QStringLiteral("versión 4")));
    }
    QCOMPARE(userVersion(path), 4);
    QVERIFY(QFile::exists(dir.filePath(CopyName)));
    QCOMPARE(lists(), before);
    // Worked out from the answers: over this course, the first question right twice of three
    // (the one taken back does not count), the second right once and wrong once.
    const int enCurso = hoy.addDays(-2) >= store::resultados::periodo(Tipo::Curso, hoy).desde;
    if (enCurso)
        QVERIFY2(before.join(QLatin1Char(' '))
                     .contains(QStringLiteral("%1 1/1 %2 1/1").arg(claves[0]).arg(claves[1]))
                || before.join(QLatin1Char(' '))
                       .contains(QStringLiteral("%1 1/1 %2 1/1").arg(claves[1]).arg(claves[0])),
            qPrintable(before.join(QLatin1Char(' '))));
    // The trigger is this version's: an answer now adds to its day and course alone, and only
    // days and courses are left.
    RawFile file(path);
    file.write(QStringLiteral("insert into Jugada (Partida, Secuencia, Jugador, Puntos, Deshace, "
                              "Pregunta, Opcion, Acierto) values (92, 1, ?, 0, null, ?, 'B', 0)"),
        { ana, claves[1] });
    QCOMPARE(file.scalar(QStringLiteral("select sum(Fallos) from resumen_pregunta where "
                                        "Pregunta = ? and Periodo = 'C'"),
                     { claves[1] })
                 .toInt(),
        2);
    QCOMPARE(file.scalar(QStringLiteral("select count(*) from resumen_pregunta where Periodo not "
                                        "in ('D', 'C')"))
                 .toInt(),
        0);
    QCOMPARE(
        file.scalar(QStringLiteral("select count(*) from resumen_jugador where Periodo <> 'D'"))
            .toInt(),
        0);
}

void tst_Actualizacion::pictureGoesWithItsQuestion_data()
{
    QTest::addColumn<int>("origen"); // -1: a new database
    QTest::addColumn<bool>("foreignKeys");
    QTest::newRow("new, foreign keys off") << -1 << false;
    QTest::newRow("new, foreign keys on") << -1 << true;
    QTest::newRow("upgraded from version 0") << int(Origen::Version0) << false;
    QTest::newRow("upgraded from that build's version 2")
        << int(Origen::HechaPorLaVersion2) << false;
    QTest::newRow("upgraded from that build's version 2, foreign keys on")
        << int(Origen::HechaPorLaVersion2) << true;
}

void tst_Actualizacion::pictureGoesWithItsQuestion()
{
    QFETCH(int, origen);
    QFETCH(bool, foreignKeys);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sabelot.db"));
    if (origen >= 0)
        (void)makeFile(Origen(origen), path);
    {
        store::ConexionBD connection(sqliteAt(path));
        connection.open();
        (void)connection.tomarAvisos();
    }
    RawFile file(path);
    file.write(foreignKeys ? QStringLiteral("pragma foreign_keys = on")
                           : QStringLiteral("pragma foreign_keys = off"));
    const QList<QVariantList> claves
        = file.rows(QStringLiteral("select Clave from Pregunta order by Clave limit 2"));
    QCOMPARE(claves.size(), 2);
    const qint64 gone = claves[0].value(0).toLongLong();
    const qint64 kept = claves[1].value(0).toLongLong();
    for (const qint64 clave : { gone, kept })
        file.write(QStringLiteral("insert into Imagen (Clave, Datos, Tipo, Ancho, Alto) values "
                                  "(?, ?, ?, ?, ?)"),
            { clave, QByteArray("\x89PNG"), QStringLiteral("image/png"), 1, 1 });
    file.write(QStringLiteral("delete from Pregunta where Clave = ?"), { gone });
    QCOMPARE(
        file.rows(QStringLiteral("select Clave from Imagen")), (QList<QVariantList> { { kept } }));
    // A question made later under the freed key does not find the old picture.
    file.write(QStringLiteral("insert into Pregunta (Clave, Pregunta) values (?, ?)"),
        { gone, QStringLiteral("¿Otra?") });
    QCOMPARE(file.scalar(QStringLiteral("select count(*) from Imagen where Clave = ?"), { gone })
                 .toInt(),
        0);
}

void tst_Actualizacion::foreignFileIsUntouched_data()
{
    QTest::addColumn<QByteArray>("tables");
    QTest::addColumn<QString>("named");
    // Tables of our names, not our columns.
    QTest::newRow("Pregunta without Grupo, points as text")
        << QByteArray("create table Jugador (Id integer primary key, Jugador text, Activo boolean, "
                      "Puntuacion text);\n"
                      "create table Pregunta (Pregunta text, RespuestaValida text, Respuesta1 "
                      "text, Respuesta2 text, Respuesta3 text, Tema text);\n"
                      "create table Tema (ID text, Nombre text, Nota text);\n"
                      "insert into Pregunta (Pregunta) values ('¿de quién?');\n")
        << QStringLiteral("Pregunta.Grupo");
    QTest::newRow("a Clave that is a text")
        << QByteArray("create table Jugador (Id integer primary key, Jugador text, Activo boolean, "
                      "Puntuacion integer);\n"
                      "create table Pregunta (Clave text, Pregunta text, RespuestaValida text, "
                      "Respuesta1 text, Respuesta2 text, Respuesta3 text, Tema text, Grupo "
                      "text);\n"
                      "create table Tema (ID text, Nombre text, Nota text);\n"
                      "insert into Pregunta (Clave, Pregunta) values ('a', '¿de quién?');\n")
        << QStringLiteral("Pregunta.Clave");
}

void tst_Actualizacion::foreignFileIsUntouched()
{
    QFETCH(QByteArray, tables);
    QFETCH(QString, named);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sabelot.db"));
    (void)sqlite3Run(path, {}, tables);
    const QByteArray bytes = bytesOf(path);
    store::ConexionBD connection(sqliteAt(path));
    const QString error = errorOf([&] { connection.open(); });
    QVERIFY2(error.contains(QStringLiteral("es de otro programa")) && error.contains(named),
        qPrintable(error));
    QCOMPARE(bytesOf(path), bytes);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
        QStringList { QStringLiteral("sabelot.db") });
}

void tst_Actualizacion::readOnlyFilePlaysUnchanged()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sabelot.db"));
    makeEarlierFile(path, 1);
    QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    const QByteArray bytes = bytesOf(path);
    {
        store::ConexionBD connection(sqliteAt(path));
        connection.open();
        QVERIFY(connection.isReadOnly());
        QVERIFY(connection.tomarAvisos().isEmpty());
        TPartida partida(connection);
        partida.Empezar(UpgradeGroup);
        QCOMPARE(partida.aviso(), TPartida::textoSoloLectura());
        partida.Responder(Opcion::A);
        QCOMPARE(partida.vista().tipoVeredicto, TipoVeredicto::Correcta);
    }
    QCOMPARE(bytesOf(path), bytes);
    QVERIFY(!QFile::exists(dir.filePath(CopyName)));
}

void tst_Actualizacion::copyThatCannotBeMadeChangesNothing_data()
{
    QTest::addColumn<int>("version");
    QTest::newRow("version 0") << 0;
    QTest::newRow("version 1") << 1;
}

void tst_Actualizacion::copyThatCannotBeMadeChangesNothing()
{
    QFETCH(int, version);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sabelot.db"));
    makeEarlierFile(path, version);
    // A folder where the copy would go: the copy cannot take its name, whoever runs this.
    QVERIFY(QDir(dir.path()).mkdir(CopyName));
    const QByteArray dumpBefore = dumpOf(path);
    store::ConexionBD connection(sqliteAt(path));
    connection.open();
    const QStringList avisos = connection.tomarAvisos();
    QCOMPARE(avisos.size(), 1);
    QVERIFY2(avisos.first().contains(QStringLiteral("no se ha actualizado")),
        qPrintable(avisos.first()));
    QVERIFY2(avisos.first().contains(QStringLiteral("es una carpeta")), qPrintable(avisos.first()));
    QVERIFY2(avisos.first().contains(QStringLiteral("Puedes jugar con lo que tiene")),
        qPrintable(avisos.first()));
    QCOMPARE(dumpOf(path), dumpBefore);
    QCOMPARE(userVersion(path), 0);
    QVERIFY(QFileInfo(dir.filePath(CopyName)).isDir());
    QCOMPARE(QDir(dir.filePath(CopyName)).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
        QStringList {});

    // The game plays on what the file has: a right answer is stored.
    TPartida partida(connection);
    partida.Empezar(UpgradeGroup);
    QCOMPARE(partida.jugadas().conClave(), version == 1);
    const int before = scoreOf(path, QStringLiteral("Ana"));
    partida.Responder(Opcion::A);
    QCOMPARE(partida.vista().tipoVeredicto, TipoVeredicto::Correcta);
    QCOMPARE(scoreOf(path, QStringLiteral("Ana")), before + 10);
    QCOMPARE(partida.puedeDeshacer(), version == 1);
    QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    left.removeAll(QStringLiteral("sabelot.db-wal"));
    left.removeAll(QStringLiteral("sabelot.db-shm"));
    QCOMPARE(left, QStringList { QStringLiteral("sabelot.db") });
}

void tst_Actualizacion::copiaWhileAGameWrites()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sabelot.db"));
    const QString copy = dir.filePath(QStringLiteral("copia.db"));
    store::ConexionBD game(sqliteAt(path), QStringLiteral("game"));
    game.open();
    TPartida partida(game);
    partida.Empezar(QStringLiteral("Grupo 1"));
    const QString player = partida.vista().LJugador;
    // A write of another connection is open while the copy is made: the copy neither waits for
    // it nor takes any of it.
    RawFile writer(path);
    QSqlDatabase db = writer.db();
    QVERIFY(db.transaction());
    writer.write(QStringLiteral("update Jugador set Puntuacion = Puntuacion + 1000 where "
                                "Jugador = ?"),
        { player });
    const QByteArray committed = dumpOf(path);
    QCOMPARE(store::ejecutarOrden({ QStringLiteral("copia"), copy }, sqliteAt(path)).estado, 0);
    QVERIFY(db.commit());
    QVERIFY(integrityOk(copy));
    QCOMPARE(dumpOf(copy), committed);

    // A game's stores between two copies are in the second one, whole.
    for (int i = 0; i < 3; ++i) {
        partida.Responder(rightOption(partida, path));
        QCOMPARE(partida.vista().tipoVeredicto, TipoVeredicto::Correcta);
    }
    QCOMPARE(store::ejecutarOrden({ QStringLiteral("copy"), copy }, sqliteAt(path)).estado, 0);
    QVERIFY(integrityOk(copy));
    QCOMPARE(dumpOf(copy), dumpOf(path));
    QCOMPARE(scoreOf(copy, player), scoreOf(path, player));
    QCOMPARE(userVersion(copy), 4);
}

void tst_Actualizacion::copiaReplacesAnEarlierCopy()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sabelot.db"));
    const QString copy = dir.filePath(QStringLiteral("copia.db"));
    {
        store::ConexionBD made(sqliteAt(path));
        made.open();
    }
    QFile earlier(copy);
    QVERIFY(earlier.open(QIODevice::WriteOnly));
    earlier.write("una copia anterior");
    earlier.close();
    QCOMPARE(store::ejecutarOrden({ QStringLiteral("copia"), copy }, sqliteAt(path)).estado, 0);
    QVERIFY(integrityOk(copy));
    QCOMPARE(dumpOf(copy), dumpOf(path));
    QCOMPARE(QDir(dir.path()).entryList({ QStringLiteral(".copia*") }, QDir::Files | QDir::Hidden),
        QStringList {});
}

void tst_Actualizacion::copiaRefusesWhatItCannotCopy()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sabelot.db"));
    {
        store::ConexionBD made(sqliteAt(path));
        made.open();
    }
    const QByteArray bytes = bytesOf(path);
    // Onto the database itself, or its -wal file.
    QCOMPARE(store::ejecutarOrden({ QStringLiteral("copia"), path }, sqliteAt(path)).estado, 1);
    QCOMPARE(store::ejecutarOrden(
                 { QStringLiteral("copia"), path + QStringLiteral("-wal") }, sqliteAt(path))
                 .estado,
        1);
    QCOMPARE(bytesOf(path), bytes);
    // Onto a folder, from a database that is not there, from a file that is no database.
    QCOMPARE(
        store::ejecutarOrden({ QStringLiteral("copia"), dir.path() }, sqliteAt(path)).estado, 1);
    const QString copy = dir.filePath(QStringLiteral("copia.db"));
    QCOMPARE(store::ejecutarOrden(
                 { QStringLiteral("copia"), copy }, sqliteAt(dir.filePath(QStringLiteral("no.db"))))
                 .estado,
        1);
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("no.db"))));
    const QString text = dir.filePath(QStringLiteral("notas.txt"));
    QFile notes(text);
    QVERIFY(notes.open(QIODevice::WriteOnly));
    notes.write(QByteArray(8192, 'x'));
    notes.close();
    QCOMPARE(store::ejecutarOrden({ QStringLiteral("copia"), copy }, sqliteAt(text)).estado, 1);
    QVERIFY(!QFile::exists(copy));
    // Usage.
    QCOMPARE(store::ejecutarOrden({ QStringLiteral("copia") }, sqliteAt(path)).estado, 2);
    QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    left.removeAll(QStringLiteral("sabelot.db-wal"));
    left.removeAll(QStringLiteral("sabelot.db-shm"));
    QCOMPARE(left, (QStringList { QStringLiteral("notas.txt"), QStringLiteral("sabelot.db") }));
}

QTEST_GUILESS_MAIN(tst_Actualizacion)
#include "tst_Actualizacion.moc"
