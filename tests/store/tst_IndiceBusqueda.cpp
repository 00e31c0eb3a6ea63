// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// SQLite's index of the questions' folded texts, on real files: made when missing, kept in step
// by the program's own writes through the questions table, built again when another program
// changed the questions, given up without a trace, and never made or changed on a read-only
// file, which is searched the slow way.
#include "store/connection/Sql.h"
#include "store/files/Catalogo.h"
#include "store/operations/BuscarPregunta.h"
#include "store/operations/Database.h"
#include "store/operations/IndiceBusqueda.h"
#include "support/TestDatabase.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <sys/stat.h>

using testsupport::TestDatabase;

namespace {

// How often the index was built, and how far.
struct Builds {
    int calls = 0;
    qint64 total = -1;
    qint64 last = -1;
    store::IndiceBusqueda::Progreso progress()
    {
        return [this](qint64 done, qint64 of) {
            ++calls;
            total = of;
            last = done;
            return true;
        };
    }
};

// What a search finds: the first key from the start and the count, indexed or the slow way.
QString found(store::Database &db, const QString &text, bool indexed)
{
    store::BuscarPregunta search(db.connection.database(), text, indexed);
    const QVariant first = search.primera({}, false);
    const store::Cuenta count = search.cuenta(first);
    return QStringLiteral("%1 (%2 de %3)").arg(first.toString()).arg(count.numero).arg(count.total);
}

const QStringList Needles
    = { QStringLiteral("capital"), QStringLiteral("RÍO"), QStringLiteral("españa"),
          QStringLiteral("charlatán"), QStringLiteral("ornitorrinco"), QStringLiteral("zzqx") };

// Every needle finds the same indexed as the slow way.
void sameAsTheSlowWay(store::Database &db)
{
    for (const QString &needle : Needles)
        QCOMPARE(found(db, needle, true), found(db, needle, false));
}

// The file and whatever SQLite keeps beside it, byte for byte.
QByteArray folderPrint(const QString &file)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const QDir dir = QFileInfo(file).dir();
    for (const QFileInfo &entry : dir.entryInfoList(QDir::Files, QDir::Name)) {
        hash.addData(entry.fileName().toUtf8());
        QFile f(entry.filePath());
        if (f.open(QIODevice::ReadOnly))
            hash.addData(f.readAll());
    }
    return hash.result();
}

bool hasIndex(const TestDatabase &test)
{
    return test.scalar(QStringLiteral("select count(*) from sqlite_master where name like "
                                      "'pregunta_busqueda%'"))
               .toInt()
        > 0;
}

void addQuestion(store::Table &table, const QString &text)
{
    table.Append();
    table.setText(QStringLiteral("Pregunta"), text);
    table.setText(QStringLiteral("RespuestaValida"), QStringLiteral("Sí"));
    table.setText(QStringLiteral("Respuesta1"), QStringLiteral("Sí"));
    table.setText(QStringLiteral("Respuesta2"), QStringLiteral("No"));
    table.setText(QStringLiteral("Respuesta3"), QStringLiteral("Quizá"));
    table.setText(QStringLiteral("Grupo"), QStringLiteral("Grupo 1"));
    table.Post();
}

} // namespace

class tst_IndiceBusqueda final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void madeWhenMissingAndKeptInStepByTheProgramsWrites();
    void anotherProgramsChangeIsBuiltAgain_data();
    void anotherProgramsChangeIsBuiltAgain();
    void anImportOnTheSameConnectionIsBuiltAgain();
    void anIndexTakenAwayStopsNoWrite();
    void aBuildGivenUpLeavesTheFileAsItWas_data();
    void aBuildGivenUpLeavesTheFileAsItWas();
    void aReadOnlyFileIsNeverChanged_data();
    void aReadOnlyFileIsNeverChanged();
};

void tst_IndiceBusqueda::madeWhenMissingAndKeptInStepByTheProgramsWrites()
{
    TestDatabase test;
    QSqlDatabase checker = test.checker();
    store::catalogo::cargarInicial(checker);
    const qint64 questions
        = test.scalar(QStringLiteral("select count(*) from pregunta")).toLongLong();
    {
        store::Database db(test.settings());
        db.open();
        Builds builds;
        QVERIFY(db.busqueda.preparar(builds.progress()));
        QVERIFY(builds.calls > 0);
        QCOMPARE(builds.total, questions);
        QCOMPARE(builds.last, questions);
        sameAsTheSlowWay(db);

        // Stored, changed and deleted through the questions table: the index follows at once.
        addQuestion(db.TPreguntas, QStringLiteral("¿Qué pájaro es el zorzal charlatán?"));
        const QVariant added = db.TPreguntas.currentKey();
        QVERIFY(db.busqueda.preparar(builds.progress()));
        QCOMPARE(found(db, QStringLiteral("charlatan"), true),
            QStringLiteral("%1 (1 de 1)").arg(added.toString()));
        db.TPreguntas.First();
        const QString before = db.TPreguntas.asText(QStringLiteral("Pregunta"));
        db.TPreguntas.Edit();
        db.TPreguntas.setText(
            QStringLiteral("Pregunta"), QStringLiteral("¿Qué pone un ornitorrinco?"));
        db.TPreguntas.Post();
        QVERIFY(db.busqueda.preparar(builds.progress()));
        QCOMPARE(found(db, QStringLiteral("ornitorrinco"), true),
            QStringLiteral("%1 (1 de 1)").arg(db.TPreguntas.currentKey().toString()));
        QCOMPARE(found(db, before, true), found(db, before, false));
        QVERIFY(db.TPreguntas.moveToKey(added));
        db.TPreguntas.Delete();
        QVERIFY(db.busqueda.preparar(builds.progress()));
        QCOMPARE(found(db, QStringLiteral("charlatan"), true), QStringLiteral(" (0 de 0)"));
        sameAsTheSlowWay(db);
        QCOMPARE(builds.calls > 0 ? builds.last : -1, questions); // built once, at the start
        const int calls = builds.calls;
        QVERIFY(db.busqueda.preparar(builds.progress()));
        QCOMPARE(builds.calls, calls);
    }
    // The check kept with the index says it is in step: the next program to open the file
    // finds nothing to build.
    store::Database again(test.settings());
    again.open();
    Builds builds;
    QVERIFY(again.busqueda.preparar(builds.progress()));
    QCOMPARE(builds.calls, 0);
    sameAsTheSlowWay(again);
}

void tst_IndiceBusqueda::anotherProgramsChangeIsBuiltAgain_data()
{
    QTest::addColumn<QString>("change"); // what another program does to the questions
    QTest::newRow("adds one") << QStringLiteral(
        "insert into pregunta (Pregunta, RespuestaValida, Respuesta1, Respuesta2, Respuesta3, "
        "Tema, Grupo) values ('¿Dónde vive el ornitorrinco?', 'Australia', 'Australia', "
        "'Chile', 'Perú', 'GEO', 'Grupo 1')");
    QTest::newRow("changes a text") << QStringLiteral(
        "update pregunta set RespuestaValida = 'un ornitorrinco charlatán' where rowid = "
        "(select min(rowid) from pregunta)");
    QTest::newRow("deletes one") << QStringLiteral(
        "delete from pregunta where rowid = (select min(rowid) from pregunta where Pregunta "
        "like '%capital%')");
    QTest::newRow("puts one under a key of its own") << QStringLiteral(
        "update pregunta set rowid = 900000 where rowid = (select min(rowid) from pregunta "
        "where Pregunta like '%capital%')");
}

void tst_IndiceBusqueda::anotherProgramsChangeIsBuiltAgain()
{
    QFETCH(QString, change);
    TestDatabase test;
    QSqlDatabase checker = test.checker();
    store::catalogo::cargarInicial(checker);
    store::Database db(test.settings());
    db.open();
    Builds builds;
    QVERIFY(db.busqueda.preparar(builds.progress()));
    const int first = builds.calls;
    const QStringList before { found(db, QStringLiteral("capital"), true),
        found(db, QStringLiteral("río"), true) };

    test.exec(change); // a second connection: another program
    QVERIFY(db.busqueda.preparar(builds.progress()));
    QVERIFY2(builds.calls > first, "the index was not built again");
    sameAsTheSlowWay(db);
    const QStringList after { found(db, QStringLiteral("capital"), true),
        found(db, QStringLiteral("río"), true) };
    if (!change.contains(QLatin1String("ornitorrinco")))
        QVERIFY(after != before);
    // Built once for the change, not at every search.
    const int calls = builds.calls;
    QVERIFY(db.busqueda.preparar(builds.progress()));
    QCOMPARE(builds.calls, calls);
}

void tst_IndiceBusqueda::anImportOnTheSameConnectionIsBuiltAgain()
{
    TestDatabase test;
    QSqlDatabase checker = test.checker();
    store::catalogo::cargarInicial(checker);
    store::Database db(test.settings());
    db.open();
    Builds builds;
    QVERIFY(db.busqueda.preparar(builds.progress()));
    const int first = builds.calls;
    // Rows the import's own statements store, on the program's connection, beside the table.
    store::sql::write(db.connection.database(),
        QStringLiteral("insert into pregunta (Pregunta, RespuestaValida, Respuesta1, Respuesta2, "
                       "Respuesta3, Tema, Grupo) values (?, ?, ?, ?, ?, ?, ?)"),
        { QStringLiteral("¿Dónde vive el ornitorrinco?"), QStringLiteral("Australia"),
            QStringLiteral("Australia"), QStringLiteral("Chile"), QStringLiteral("Perú"),
            QStringLiteral("GEO"), QStringLiteral("Grupo 1") });
    QVERIFY(db.busqueda.preparar(builds.progress()));
    QVERIFY(builds.calls > first);
    QVERIFY(found(db, QStringLiteral("ornitorrinco"), true).endsWith(QLatin1String("(1 de 1)")));
    sameAsTheSlowWay(db);
}

void tst_IndiceBusqueda::anIndexTakenAwayStopsNoWrite()
{
    TestDatabase test;
    QSqlDatabase checker = test.checker();
    store::catalogo::cargarInicial(checker);
    store::Database db(test.settings());
    db.open();
    QVERIFY(db.busqueda.preparar({}));
    // Another program drops the index while the program runs: the question is stored all the
    // same, and the next search makes the index again.
    test.exec(QStringLiteral("drop table pregunta_busqueda"));
    addQuestion(db.TPreguntas, QStringLiteral("¿Qué pájaro es el zorzal charlatán?"));
    QCOMPARE(test.scalar(QStringLiteral("select count(*) from pregunta where Pregunta like ?"),
                     { QStringLiteral("%zorzal%") })
                 .toInt(),
        1);
    Builds builds;
    QVERIFY(db.busqueda.preparar(builds.progress()));
    QVERIFY(builds.calls > 0);
    QVERIFY(found(db, QStringLiteral("charlatan"), true).endsWith(QLatin1String("(1 de 1)")));
    sameAsTheSlowWay(db);
}

void tst_IndiceBusqueda::aBuildGivenUpLeavesTheFileAsItWas_data()
{
    QTest::addColumn<qint64>("at"); // the rows done when Cancelar is pressed
    QTest::newRow("at once") << qint64(0);
    QTest::newRow("half way") << qint64(4096);
}

void tst_IndiceBusqueda::aBuildGivenUpLeavesTheFileAsItWas()
{
    QFETCH(qint64, at);
    TestDatabase test;
    QSqlDatabase checker = test.checker();
    store::catalogo::cargarInicial(checker);
    test.exec(QStringLiteral(
        "insert into pregunta (Pregunta, RespuestaValida, Respuesta1, Respuesta2, Respuesta3, "
        "Tema, Grupo) with recursive n(i) as (select 1 union all select i + 1 from n where i < "
        "10000) select 'Pregunta número ' || i, 'Sí', 'Sí', 'No', 'Quizá', 'GEO', 'Grupo 1' from "
        "n"));
    store::Database db(test.settings());
    db.open();
    qint64 reached = -1;
    const auto giveUp = [&](qint64 done, qint64) {
        reached = done;
        return done < at;
    };
    QVERIFY(!db.busqueda.preparar(giveUp));
    QCOMPARE(reached, at);
    QVERIFY(!hasIndex(test));
    // The search goes on the slow way, and the next try builds it.
    QVERIFY(found(db, QStringLiteral("capital"), false).endsWith(QLatin1String(")")));
    Builds builds;
    QVERIFY(db.busqueda.preparar(builds.progress()));
    QVERIFY(hasIndex(test));
    sameAsTheSlowWay(db);
}

void tst_IndiceBusqueda::aReadOnlyFileIsNeverChanged_data()
{
    QTest::addColumn<bool>("indexed"); // the file had an index, then another program wrote
    QTest::newRow("without an index") << false;
    QTest::newRow("with an index out of step") << true;
}

void tst_IndiceBusqueda::aReadOnlyFileIsNeverChanged()
{
    QFETCH(bool, indexed);
    TestDatabase test;
    QSqlDatabase checker = test.checker();
    store::catalogo::cargarInicial(checker);
    if (indexed) {
        store::Database db(test.settings());
        db.open();
        QVERIFY(db.busqueda.preparar({}));
    }
    test.addQuestion(QStringLiteral("¿Dónde vive el ornitorrinco?"), QStringLiteral("Australia"),
        QStringLiteral("Australia"), QStringLiteral("Chile"), QStringLiteral("Perú"),
        QStringLiteral("GEO"), QStringLiteral("Grupo 1"));
    store::sql::run(test.checker(), QStringLiteral("pragma journal_mode = delete")).finish();
    test.checker().close(); // the file is left as a program leaves it when it ends
    const QString file = test.settings().database;
    QVERIFY(::chmod(QFile::encodeName(file).constData(), 0444) == 0);
    const QByteArray print = folderPrint(file);
    {
        store::Database db(test.settings());
        db.open();
        QVERIFY(db.connection.isReadOnly());
        Builds builds;
        QVERIFY(!db.busqueda.preparar(builds.progress()));
        QCOMPARE(builds.calls, 0);
        // Searched the slow way, which finds what the other program wrote.
        store::BuscarPregunta search(
            db.connection.database(), QStringLiteral("ornitorrinco"), false);
        QVERIFY(!search.primera({}, false).isNull());
        QCOMPARE(search.cuenta({}).total, 1);
    }
    QCOMPARE(folderPrint(file), print);
    QVERIFY(::chmod(QFile::encodeName(file).constData(), 0644) == 0);
    QVERIFY(test.checker().open());
    QCOMPARE(hasIndex(test), indexed);
}

QTEST_GUILESS_MAIN(tst_IndiceBusqueda)
#include "tst_IndiceBusqueda.moc"
