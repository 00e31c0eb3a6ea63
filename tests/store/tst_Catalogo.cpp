// The catalogue files: the starter set, the checks made before anything is imported, and a
// round trip through export and import.
#include "store/Catalogo.h"
#include "store/ConexionBD.h"
#include "store/Schema.h"
#include "store/Sql.h"
#include "support/TestDatabase.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace store::catalogo;
using testsupport::TestDatabase;

namespace {

QStringList problemsOf(const std::function<void()> &body)
{
    try {
        body();
    } catch (const ImportError &error) {
        QStringList lines;
        for (const Problema &p : error.problemas())
            lines << QStringLiteral("%1:%2").arg(p.linea).arg(p.motivo);
        return lines;
    }
    return {};
}

int count(const TestDatabase &test, const char *table)
{
    return test.scalar(QStringLiteral("select count(*) from %1").arg(QLatin1String(table))).toInt();
}

} // namespace

class tst_Catalogo : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void starterCatalogueIsComplete();
    void badRowsAreReportedAndNothingIsImported();
    void badFiles_data();
    void badFiles();
    void roundTrip();
    void firstStartLoadsTheStarterCatalogueOnce();
};

void tst_Catalogo::starterCatalogueIsComplete()
{
    TestDatabase test;
    QSqlDatabase db = test.checker();
    const Resumen resumen = cargarInicial(db);
    QVERIFY(resumen.temas >= 10);
    QCOMPARE(resumen.jugadores, 2);
    for (const QString &grupo : store::GrupoPregunta()) {
        const int questions
            = test.scalar(
                      QStringLiteral("select count(*) from pregunta where Grupo = ?"), { grupo })
                  .toInt();
        QVERIFY2(questions >= 10, qPrintable(grupo));
    }
    // Every valid answer is one of three distinct options.
    QCOMPARE(
        test
            .scalar(QStringLiteral(
                "select count(*) from pregunta where RespuestaValida not in (Respuesta1, "
                "Respuesta2, Respuesta3) "
                "or Respuesta1 = Respuesta2 or Respuesta2 = Respuesta3 or Respuesta1 = Respuesta3"))
            .toInt(),
        0);
    QCOMPARE(
        test.scalar(QStringLiteral("select count(*) from jugador where Activo = true")).toInt(), 2);
}

void tst_Catalogo::badRowsAreReportedAndNothingIsImported()
{
    TestDatabase test;
    test.addTopic(QStringLiteral("GEO"), QStringLiteral("Geografía"));
    const QByteArray csv = "Pregunta,RespuestaValida,Respuesta1,Respuesta2,Respuesta3,Tema,Grupo\n"
                           "\"¿Bien, o no?\",Sí,Sí,No,Quizá,GEO,Grupo 1\n"
                           "¿Mal?,Roma,París,Lyon,Niza,GEO,Grupo 2\n"
                           "\"Varias\nlíneas\",a,a,b,c,GEO,Grupo 3\n"
                           "¿Grupo?,a,a,b,c,GEO,Grupo 12\n"
                           "¿Tema?,a,a,b,c,NADA,Grupo 4\n"
                           "¿Corta?,a,a,b\n";
    QSqlDatabase db = test.checker();
    const QStringList problems = problemsOf([&] {
        importar(db, { { QStringLiteral("p.csv"), csv } });
    });
    QCOMPARE(problems.size(), 4);
    QVERIFY2(problems[0].startsWith(QLatin1String("3:"))
            && problems[0].contains(QLatin1String("ninguna")),
        qPrintable(problems[0]));
    QVERIFY2(problems[1].startsWith(QLatin1String("6:"))
            && problems[1].contains(QLatin1String("Grupo 12")),
        qPrintable(problems[1]));
    QVERIFY2(
        problems[2].startsWith(QLatin1String("7:")) && problems[2].contains(QLatin1String("NADA")),
        qPrintable(problems[2]));
    QVERIFY2(problems[3].startsWith(QLatin1String("8:"))
            && problems[3].contains(QLatin1String("falta la columna Respuesta3")),
        qPrintable(problems[3]));
    QCOMPARE(count(test, "pregunta"), 0);
}

void tst_Catalogo::badFiles_data()
{
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<QString>("problem");
    QTest::newRow("unknown header") << QByteArray("a,b,c\n1,2,3\n") << "1:la cabecera";
    QTest::newRow("missing column")
        << QByteArray("Pregunta,RespuestaValida,Respuesta1,Respuesta2,Tema,Grupo\n")
        << "1:falta la columna Respuesta3";
    QTest::newRow("open quote") << QByteArray("ID,Nombre\n\"GEO,Geo\n")
                                << "2:el texto CSV no es válido";
    QTest::newRow("line of a row after a multi-line field")
        << QByteArray("ID,Nombre,Nota\nA,Uno,\"dos\nlíneas\"\n\n,Sin ID,x\n")
        << "5:el tema no tiene ID";
    QTest::newRow("not UTF-8") << QByteArray("ID,Nombre\nGEO,Geograf\xed"
                                             "a\n")
                               << "1:el archivo no está en UTF-8";
    QTest::newRow("duplicate topic")
        << QByteArray("ID,Nombre\nX,Uno\nX,Dos\n") << "3:el tema 'X' ya aparece en la línea 2";
    QTest::newRow("empty topic ID") << QByteArray("ID,Nombre\n,Uno\n") << "2:el tema no tiene ID";
    QTest::newRow("bad boolean") << QByteArray("Jugador,Activo\nAna,Si\n")
                                 << "2:'Si' is not a valid boolean value for field 'Activo'";
}

void tst_Catalogo::badFiles()
{
    QFETCH(QByteArray, csv);
    QFETCH(QString, problem);
    TestDatabase test;
    QSqlDatabase db = test.checker();
    const QStringList problems = problemsOf([&] {
        importar(db, { { QStringLiteral("f.csv"), csv } });
    });
    QCOMPARE(problems.size(), 1);
    QVERIFY2(problems[0].startsWith(problem), qPrintable(problems[0]));
    QCOMPARE(count(test, "tema") + count(test, "jugador"), 0);
}

void tst_Catalogo::roundTrip()
{
    TestDatabase source;
    source.addTopic(QStringLiteral("T1"), QStringLiteral("Ciencia, \"exacta\""),
        QStringLiteral("nota\ncon salto"));
    source.addTopic(QStringLiteral("T2"), QStringLiteral("Año niño"), QString());
    source.addQuestion(QStringLiteral("¿Qué dijo \"él\", y por qué?\nSegunda línea"),
        QStringLiteral(" con blanco "), QStringLiteral(" con blanco "), QStringLiteral("b,c"),
        QStringLiteral("\"d\""), QStringLiteral("T1"), QStringLiteral("Grupo 10"));
    source.addQuestion(QStringLiteral("Ñandú"), QStringLiteral("€"), QStringLiteral("£"),
        QStringLiteral("€"), QStringLiteral("¥"), QStringLiteral("T2"), QStringLiteral("Grupo 1"));
    const QByteArray exported = exportar(source.checker());

    TestDatabase target;
    QSqlDatabase db = target.checker();
    const Resumen resumen = importar(db, { { QStringLiteral("export.csv"), exported } });
    QCOMPARE(resumen.temas, 2);
    QCOMPARE(resumen.preguntas, 2);
    const QString topics
        = QStringLiteral("select ID, Nombre, coalesce(Nota, '') from tema order by ID");
    const QString questions = QStringLiteral(
        "select Pregunta, RespuestaValida, Respuesta1, Respuesta2, Respuesta3, Tema, Grupo "
        "from pregunta order by Pregunta");
    QCOMPARE(target.rows(topics), source.rows(topics));
    QCOMPARE(target.rows(questions), source.rows(questions));
    QCOMPARE(exportar(target.checker()).size(), exported.size());
}

void tst_Catalogo::firstStartLoadsTheStarterCatalogueOnce()
{
    if (testsupport::backend() != testsupport::Backend::Sqlite)
        return; // the embedded default only
    QTemporaryDir dir;
    store::ConnectionSettings settings;
    settings.database = dir.filePath(QStringLiteral("nuevo.db"));
    int questions = 0;
    {
        store::ConexionBD connection(settings);
        connection.open();
        QSqlQuery query = store::sql::run(
            connection.database(), QStringLiteral("select count(*) from pregunta"));
        query.next();
        questions = query.value(0).toInt();
        store::sql::run(
            connection.database(), QStringLiteral("delete from pregunta where rowid = 1"));
    }
    QVERIFY(questions >= 110);
    store::ConexionBD again(settings);
    again.open();
    QSqlQuery query
        = store::sql::run(again.database(), QStringLiteral("select count(*) from pregunta"));
    query.next();
    QCOMPARE(query.value(0).toInt(), questions - 1); // an existing database is never touched
}

QTEST_GUILESS_MAIN(tst_Catalogo)
#include "tst_Catalogo.moc"
