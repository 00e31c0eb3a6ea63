// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// A shared server whose tables are of an earlier version: the program changes none of them,
// says once, when it connects, what the server lacks and what it therefore cannot offer, and
// the game plays on what is there.
#include "game/TPartida.h"
#include "store/connection/ConexionBD.h"
#include "support/TestDatabase.h"

#include <QTest>

using testsupport::TestDatabase;

namespace {

// Runs a table of server versions through one test. The statements of each row turn fresh test
// tables into those of the version it stands for; a ConexionBD opened on them must give the notice
// the row expects, and a TPartida must then store a right answer and undo it where the row says it
// can. columnsOf is read after the row's statements but before the connection opens, and again at
// the end, so a table that was added, dropped or given other columns in between shows as a
// difference.
QStringList columnsOf(const TestDatabase &test, const QString &table)
{
    QStringList names;
    // A table that does not exist gives no rows and so an empty list. The name is compared as it
    // stands, so callers pass it in lower case, as PostgreSQL keeps unquoted names. The order by
    // makes two readings of an unchanged table equal.
    for (const QVariantList &row :
        test.rows(QStringLiteral("select lower(column_name) from information_schema.columns where "
                                 "table_schema = current_schema() and table_name = ? order by "
                                 "ordinal_position"),
            { table }))
        names << row.value(0).toString();
    return names;
}

} // namespace

class tst_VersionServidor : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void saysWhatTheServerLacks_data();
    void saysWhatTheServerLacks();
};

void tst_VersionServidor::saysWhatTheServerLacks_data()
{
    // changes are run on the full tables; each text in said must be part of the single notice, and
    // an empty said means that no notice may come; undo is what puedeDeshacer() must return after
    // a right answer.
    QTest::addColumn<QStringList>("changes");
    QTest::addColumn<QStringList>("said");
    QTest::addColumn<bool>("undo");
    QTest::newRow("version 4") << QStringList {} << QStringList {} << true;
    // Only the number is changed here, so the notice can come from nothing but the 3 in
    // sabelot_version.
    QTest::newRow("version 3: the same tables, the summaries' trigger before it was lighter")
        << QStringList { QStringLiteral("update sabelot_version set Version = 3") }
        << QStringList { QStringLiteral("le falta la versión 4 de sus tablas (tiene la 3);"),
               QStringLiteral("todo lo demás funciona"), QStringLiteral("setup-shared-server.sh") }
        << true;
    QTest::newRow("version 4 without its number")
        << QStringList { QStringLiteral("drop table sabelot_version") }
        << QStringList { QStringLiteral("le falta la tabla sabelot_version;"),
               QStringLiteral("todo lo demás funciona") }
        << true;
    // Two things are missing, so the notice takes the plural and joins both consequences in one
    // sentence.
    QTest::newRow("version 2")
        << QStringList { QStringLiteral("drop table imagen"),
               QStringLiteral("alter table jugada drop column Agotado"),
               QStringLiteral("update sabelot_version set Version = 2") }
        << QStringList { QStringLiteral(
                             "le faltan la columna Agotado de la tabla jugada y la tabla imagen."),
               QStringLiteral("Por eso una respuesta que se queda sin tiempo se guarda como si se "
                              "hubiera pasado, y no puedes poner imágenes en las preguntas;"),
               QStringLiteral("setup-shared-server.sh") }
        << true;
    // The number still says 4, yet the missing table must be named: the number alone does not
    // decide what is said.
    QTest::newRow("version 2 but for the pictures")
        << QStringList { QStringLiteral("drop table imagen") }
        << QStringList { QStringLiteral("le falta la tabla imagen."),
               QStringLiteral("Por eso no puedes poner imágenes en las preguntas;") }
        << true;
    // Four columns of one table must be gathered in one phrase, before the tables that are missing
    // whole. jugada itself stays, so undo is still expected.
    QTest::newRow("version 1")
        << QStringList { QStringLiteral("drop table sabelot_version"),
               QStringLiteral("drop table imagen"),
               QStringLiteral("alter table jugada drop column Pregunta"),
               QStringLiteral("alter table jugada drop column Opcion"),
               QStringLiteral("alter table jugada drop column Acierto"),
               QStringLiteral("alter table jugada drop column Agotado") }
        << QStringList { QStringLiteral(
                             "le faltan las columnas Pregunta, Opcion, Acierto y Agotado de la "
                             "tabla jugada, la tabla imagen y la tabla sabelot_version."),
               QStringLiteral("no se guarda qué pregunta se respondió"),
               QStringLiteral("setup-shared-server.sh") }
        << true;
    // Without jugada a right answer still has to reach the player's score, but it cannot be
    // undone: the one row with undo false.
    QTest::newRow("version 0")
        << QStringList { QStringLiteral("drop table sabelot_version"),
               QStringLiteral("drop table imagen"), QStringLiteral("drop table jugada") }
        << QStringList { QStringLiteral("le faltan la tabla jugada, la tabla imagen y la tabla "
                                        "sabelot_version"),
               QStringLiteral("no puedes deshacer (Ctrl+Z) una respuesta acertada"),
               QStringLiteral("setup-shared-server.sh") }
        << false;
    // A number above 4 with the tables intact must pass in silence.
    QTest::newRow("a version it does not know yet")
        << QStringList { QStringLiteral("update sabelot_version set Version = 5") }
        << QStringList {} << true;
}

void tst_VersionServidor::saysWhatTheServerLacks()
{
    QFETCH(QStringList, changes);
    QFETCH(QStringList, said);
    QFETCH(bool, undo);
    TestDatabase test;
    // The score starts at 0, so the checks below expect 10 after one right answer and 0 once it is
    // undone.
    const qint64 ana = test.addPlayer(QStringLiteral("Ana"), true, 0);
    // The right answer, "uno", is also the first option, which is why Opcion::A must be judged
    // correct.
    test.addQuestion(QStringLiteral("¿Uno?"), QStringLiteral("uno"), QStringLiteral("uno"),
        QStringLiteral("dos"), QStringLiteral("tres"), QStringLiteral("T"),
        QStringLiteral("Grupo 1"));
    // A server of a version before the log had no summaries of it either.
    if (!changes.filter(QStringLiteral("jugada")).isEmpty())
        test.dropResults();
    // The statements run in the order of the row, and before the connection opens, because the
    // notice is taken straight after open().
    for (const QString &change : std::as_const(changes))
        test.exec(change);
    const QStringList jugadaBefore = columnsOf(test, QStringLiteral("jugada"));
    const QStringList versionBefore = columnsOf(test, QStringLiteral("sabelot_version"));
    const QStringList imagenBefore = columnsOf(test, QStringLiteral("imagen"));

    store::ConexionBD connection(test.settings());
    connection.open();
    const QStringList avisos = connection.tomarAvisos();
    // However much is missing there is one notice: version 1 lacks four columns and two tables and
    // still gives one. A mismatch leaves the function here, so first() below is never called on an
    // empty list.
    QCOMPARE(avisos.size(), said.isEmpty() ? 0 : 1);
    for (const QString &part : std::as_const(said))
        QVERIFY2(avisos.first().contains(part), qPrintable(avisos.first()));
    if (!avisos.isEmpty())
        qInfo("notice: %s", qPrintable(avisos.first()));
    QVERIFY(connection.tomarAvisos().isEmpty()); // said once

    // The game plays on what the server has.
    TPartida partida(connection);
    partida.Empezar(QStringLiteral("Grupo 1"));
    partida.Responder(Opcion::A);
    QCOMPARE(partida.vista().tipoVeredicto, TipoVeredicto::Correcta);
    // The score is read from the database and not from the game, so this proves that the answer
    // was stored.
    QCOMPARE(
        test.scalar(QStringLiteral("select Puntuacion from jugador where Id = ?"), { ana }).toInt(),
        10);
    QCOMPARE(partida.puedeDeshacer(), undo);
    if (undo) {
        partida.Deshacer();
        QCOMPARE(test.scalar(QStringLiteral("select Puntuacion from jugador where Id = ?"), { ana })
                     .toInt(),
            0);
    }
    // And the server's tables are as they were.
    QCOMPARE(columnsOf(test, QStringLiteral("jugada")), jugadaBefore);
    // Where the row dropped this table both lists are empty, and the comparison fails if the
    // connection or the game created it.
    QCOMPARE(columnsOf(test, QStringLiteral("sabelot_version")), versionBefore);
    QCOMPARE(columnsOf(test, QStringLiteral("imagen")), imagenBefore);
}

QTEST_GUILESS_MAIN(tst_VersionServidor)
#include "tst_VersionServidor.moc"
