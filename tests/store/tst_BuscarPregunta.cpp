// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// Finding a question by its folded text: the program's letter table, the same questions found
// on both engines with and without their index, the first match from a key and the count, and
// the server's indexes serving the search.
#include "store/connection/ConexionBD.h"
#include "store/connection/Sql.h"
#include "store/files/Catalogo.h"
#include "store/operations/BuscarPregunta.h"
#include "store/operations/IndiceBusqueda.h"
#include "store/operations/Plegado.h"
#include "support/TestDatabase.h"

#include <QFile>
#include <QSqlQuery>
#include <QTest>

using testsupport::TestDatabase;

namespace {

// True when the tests run on SQLite. Any other backend is treated as PostgreSQL by the branches
// below.
bool sqlite() { return testsupport::backend() == testsupport::Backend::Sqlite; }

// The column that orders the questions and identifies a match: SQLite's own rowid, or Clave on the
// server. It goes into the SQL text through arg(), since a column name cannot be a bound value.
QString keyColumn() { return sqlite() ? QStringLiteral("rowid") : QStringLiteral("Clave"); }

// The questions of the search table, in the order they are stored.
const QList<QStringList> &rows()
{
    // The columns are the question, the valid answer and the three answers offered. The expected
    // lists of bothEnginesFindTheSame count positions here, so a row added in the middle shifts
    // them; new rows belong at the end.
    static const QList<QStringList> table {
        { QStringLiteral("¿Quién compuso la Sinfonía del Nuevo Mundo?"),
            QStringLiteral("Antonín Dvořák"), QStringLiteral("Antonín Dvořák"),
            QStringLiteral("Leoš Janáček"), QStringLiteral("Bedřich Smetana") },
        { QStringLiteral("¿Dónde está Łódź?"), QStringLiteral("En Polonia"),
            QStringLiteral("En Polonia"), QStringLiteral("En Chequia"),
            QStringLiteral("En Eslovaquia") },
        { QStringLiteral("¿Qué río pasa por Zaragoza?"), QStringLiteral("El Ebro"),
            QStringLiteral("El Tajo"), QStringLiteral("El Ebro"), QStringLiteral("El Duero") },
        { QStringLiteral("¿CAPITAL DE ESPAÑA?"), QStringLiteral("Madrid"), QStringLiteral("Madrid"),
            QStringLiteral("Sevilla"), QStringLiteral("Bilbao") },
        { QStringLiteral("¿Cómo se dice «calle» en alemán?"), QStringLiteral("Straße"),
            QStringLiteral("Straße"), QStringLiteral("Gasse"), QStringLiteral("Weg") },
        { QStringLiteral("¿Capital de Grecia?"), QStringLiteral("ΑΘΗΝΑ"), QStringLiteral("ΑΘΗΝΑ"),
            QStringLiteral("Σπάρτη"), QStringLiteral("Θήβα") },
        { QStringLiteral("¿Capital de Rusia?"), QStringLiteral("МОСКВА"), QStringLiteral("МОСКВА"),
            QStringLiteral("Казань"), QStringLiteral("Омск") },
        { QStringLiteral("¿100% de acierto_total?"), QStringLiteral("Sí"), QStringLiteral("Sí"),
            QStringLiteral("No"), QStringLiteral("Quizá") },
        { QStringLiteral("Ａｎｃｈｏ completo"), QStringLiteral("Uno"), QStringLiteral("Uno"),
            QStringLiteral("Dos"), QStringLiteral("Tres") },
        {}, // a question with every text empty (null)
    };
    return table;
}

// Stores the rows one by one in list order, so their keys rise in that order and stored[i] from
// keys() is the key of rows()[i]. The searches below compare keys on that footing.
void storeRows(const TestDatabase &test)
{
    for (const QStringList &row : rows()) {
        // The empty row has no element to index, so it binds five nulls typed as text. It is in no
        // expected list: a question without texts must neither match nor upset the count.
        QVariantList values;
        for (int i = 0; i < 5; ++i)
            values << (row.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : row[i]);
        test.exec(QStringLiteral("insert into pregunta (Pregunta, RespuestaValida, Respuesta1, "
                                 "Respuesta2, Respuesta3, Tema, Grupo) values (?, ?, ?, ?, ?, "
                                 "'GEO', 'Grupo 1')"),
            values);
    }
}

// The keys in ascending order, which is the order the search must follow. Both %1 marks in the
// text take the same column name.
QList<qint64> keys(const TestDatabase &test)
{
    QList<qint64> found;
    for (const QVariantList &row :
        test.rows(QStringLiteral("select %1 from pregunta order by %1").arg(keyColumn())))
        found << row.value(0).toLongLong();
    return found;
}

} // namespace

// The slots ending in _data feed rows to the slot of the same name. The tests that need a database
// make their own TestDatabase, so indexes or questions added by one do not reach another.
class tst_BuscarPregunta final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theLetterTable_data();
    void theLetterTable();
    void theServersIndexesAreTheProgramsOwn();
    void bothEnginesFindTheSame_data();
    void bothEnginesFindTheSame();
    void goesRoundTheMatchesInKeyOrder();
    void aMatchFarFromTheCursor();
    void theIndexServesTheSearch();
};

void tst_BuscarPregunta::theLetterTable_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("folded");
    QTest::newRow("Spanish") << QStringLiteral("¿CAPITAL DE ESPAÑA, Perú?")
                             << QStringLiteral("¿capital de espana, peru?");
    QTest::newRow("Czech") << QStringLiteral("Dvořák, JANÁČEK")
                           << QStringLiteral("dvorak, janacek");
    QTest::newRow("Polish: ł has no accent to drop")
        << QStringLiteral("ŁÓDŹ") << QStringLiteral("łodz");
    // ß keeps its single letter and is not spread into ss, so typing "strasse" is not the same
    // text.
    QTest::newRow("German: ß stays") << QStringLiteral("STRAßE") << QStringLiteral("straße");
    QTest::newRow("Turkish") << QStringLiteral("İzmir") << QStringLiteral("izmir");
    QTest::newRow("Vietnamese") << QStringLiteral("Việt Nam") << QStringLiteral("viet nam");
    // The accent on Ή stays as ή, unlike the Latin letters, so a Greek word must be typed with its
    // accents to be found.
    QTest::newRow("Greek: lower case only") << QStringLiteral("ΑΘΉΝΑ") << QStringLiteral("αθήνα");
    QTest::newRow("Cyrillic") << QStringLiteral("МОСКВА") << QStringLiteral("москва");
    // The full-width letters are only lowered, not turned into plain a and b. The emoji takes two
    // UTF-16 units, and both must come through unchanged.
    QTest::newRow("beyond the table: lower case")
        << QStringLiteral("ＡＢ😀") << QStringLiteral("ａｂ😀");
}

void tst_BuscarPregunta::theLetterTable()
{
    QFETCH(QString, text);
    QFETCH(QString, folded);
    QCOMPARE(store::plegado::plegado(text), folded);
    // translate()'s lists say the same of every letter, after lower().
    const QString &from = store::plegado::desde();
    // The two lists are read in pairs: the letter at position i of the first becomes the letter at
    // position i of the second.
    const QString &to = store::plegado::hacia();
    // Equal lengths come first, because the loop indexes both lists with one counter. On the
    // server, translate() deletes a letter that has no partner in the second list, which would
    // shorten the text instead of folding it.
    QCOMPARE(from.size(), to.size());
    for (qsizetype i = 0; i < from.size(); ++i)
        QCOMPARE(char32_t(to[i].unicode()), store::plegado::letra(from[i].unicode()));
    // A to Z are already lowered by lower() before translate() sees the text, so entries for them
    // would do nothing.
    for (char32_t c = 'A'; c <= 'Z'; ++c)
        QVERIFY(!from.contains(QChar(static_cast<char16_t>(c))));
}

// The index statements exist twice, in the schema file and in the program. An expression index
// serves a query only when the expressions agree, so the two texts are held equal letter by
// letter.
void tst_BuscarPregunta::theServersIndexesAreTheProgramsOwn()
{
    QFile file(QStringLiteral(SCHEMA_DIR "/postgresql-busqueda.sql"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QStringList statements;
    // Blank lines and lines starting with -- are dropped and the rest joined again. Each statement
    // must therefore stay on one line, which is also what the tests that split indicePostgres() at
    // line breaks rely on.
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        if (!line.isEmpty() && !line.startsWith(QLatin1String("--")))
            statements << line;
    }
    QCOMPARE(statements.join(QLatin1Char('\n')), store::plegado::indicePostgres());
}

void tst_BuscarPregunta::bothEnginesFindTheSame_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QList<int>>("expected"); // rows of the table above, from 0
    // The name stands in both the valid answer and the first answer of row 0, yet the question
    // counts once.
    QTest::newRow("copied") << QStringLiteral("Dvořák") << QList<int> { 0 };
    QTest::newRow("plain") << QStringLiteral("dvorak") << QList<int> { 0 };
    // Found only in a wrong answer, so the search has to cover the offered answers too.
    QTest::newRow("capitals") << QStringLiteral("JANÁČEK") << QList<int> { 0 };
    QTest::newRow("Polish") << QStringLiteral("łodz") << QList<int> { 1 };
    QTest::newRow("ñ") << QStringLiteral("espana") << QList<int> { 3 };
    // The one case with more than one match, and so the one that really steps from match to match.
    QTest::newRow("several") << QStringLiteral("capital") << QList<int> { 3, 5, 6 };
    QTest::newRow("ß") << QStringLiteral("STRAßE") << QList<int> { 4 };
    // Typed without an accent, as the stored ΑΘΗΝΑ has none.
    QTest::newRow("Greek") << QStringLiteral("αθηνα") << QList<int> { 5 };
    QTest::newRow("Cyrillic") << QStringLiteral("омск") << QList<int> { 6 };
    QTest::newRow("per cent is a letter") << QStringLiteral("0% d") << QList<int> { 7 };
    QTest::newRow("underscore is a letter") << QStringLiteral("o_t") << QList<int> { 7 };
    QTest::newRow("two letters") << QStringLiteral("eb") << QList<int> { 2 };
    QTest::newRow("one letter") << QStringLiteral("Ł") << QList<int> { 1 };
    // Read as a LIKE wildcard, a lone underscore would match any row with text in it; only row 7
    // holds the character itself.
    QTest::newRow("one underscore") << QStringLiteral("_") << QList<int> { 7 };
    QTest::newRow("full width") << QStringLiteral("ａｎｃｈｏ") << QList<int> { 8 };
    QTest::newRow("none") << QStringLiteral("zzqx") << QList<int> {};
}

// Runs each typed text twice, without the index and then with it, and expects the same keys,
// totals and positions both times.
void tst_BuscarPregunta::bothEnginesFindTheSame()
{
    QFETCH(QString, typed);
    QFETCH(QList<int>, expected);
    TestDatabase test;
    storeRows(test);
    const QList<qint64> stored = keys(test);
    // Also guards the indexing below: positions in expected are used directly on stored.
    QCOMPARE(stored.size(), rows().size());
    store::ConexionBD connection(test.settings(), QStringLiteral("busqueda"));
    connection.open();
    // The pass without the index must come first, because what the second pass builds stays in the
    // database.
    for (const bool indexed : { false, true }) {
        // Stays false on the server even in the indexed pass. There the planner picks the indexes
        // by itself, while on SQLite the search has to be told to use the index.
        bool conIndice = false;
        if (indexed && sqlite()) {
            // The object is gone before the search runs, so what preparar() builds has to outlast
            // it.
            store::IndiceBusqueda index(connection);
            conIndice = index.preparar({});
            QVERIFY(conIndice);
        } else if (indexed) {
            for (const QString &statement :
                store::plegado::indicePostgres().split(QLatin1Char('\n')))
                test.exec(statement);
            // Gives the planner fresh statistics on the rows and on the indexed expressions.
            test.exec(QStringLiteral("analyze pregunta"));
        }
        const QString mode = indexed ? QStringLiteral("with the index") : QStringLiteral("without");
        store::BuscarPregunta search(connection.database(), typed, conIndice);
        // A null key with false starts from the lowest key. With true, as in the loop below, the
        // search goes on to the match after the given key.
        const QVariant first = search.primera({}, false);
        const store::Cuenta count = search.cuenta(first);
        QCOMPARE(count.total, expected.size());
        // Leaves before expected.first() and the remainder by expected.size(), neither of which is
        // valid on an empty list.
        if (expected.isEmpty()) {
            QVERIFY2(first.isNull(), qPrintable(mode));
            QCOMPARE(count.numero, 0);
            continue;
        }
        QCOMPARE(first.toLongLong(), stored[expected.first()]);
        QCOMPARE(count.numero, 1);
        // Each next one from the one before, and round to the first.
        QVariant at = first;
        // For "capital", with matches at rows 3, 5 and 6: i = 1 gives row 5 as number 2, i = 2
        // gives row 6 as number 3, and i = 3 wraps to row 3 as number 1. With a single match the
        // first step comes back to the same row.
        for (int i = 1; i <= expected.size(); ++i) {
            // A new search for each step, so the position must follow from the key alone and not
            // from an earlier call.
            store::BuscarPregunta next(connection.database(), typed, conIndice);
            at = next.primera(at, true);
            const int wanted = i % static_cast<int>(expected.size());
            QVERIFY2(at.toLongLong() == stored[expected[wanted]], qPrintable(mode));
            QCOMPARE(next.cuenta(at).numero, wanted + 1);
        }
        // From a key between matches: the next match counts.
        store::BuscarPregunta after(connection.database(), typed, conIndice);
        // For "capital" this starts one key after row 3 and must reach row 5. With one match there
        // is nothing further on, so value() falls back to the first and the search must come round
        // to it.
        QCOMPARE(after.primera(stored[expected.first()] + 1, false).toLongLong(),
            stored[expected.value(1, expected.first())]);
    }
}

// Works on the initial catalogue, where the matches are not known beforehand. The expected keys
// are worked out here by other means than the program's letter table, so an error in the table
// cannot hide in both.
void tst_BuscarPregunta::goesRoundTheMatchesInKeyOrder()
{
    TestDatabase test;
    QSqlDatabase db = test.checker();
    store::catalogo::cargarInicial(db);
    // Which keys hold "rio" once folded by Unicode's decomposition, in key order.
    QList<qint64> holding;
    for (const QVariantList &values :
        test.rows(QStringLiteral("select %1, Pregunta, RespuestaValida, Respuesta1, Respuesta2, "
                                 "Respuesta3 from pregunta order by %1")
                      .arg(keyColumn()))) {
        bool found = false;
        // Starts at 1 because value 0 is the key.
        for (qsizetype i = 1; i < values.size(); ++i) {
            QString folded;
            for (const QChar c : values[i].toString().normalized(QString::NormalizationForm_D)) {
                if (c.category() != QChar::Mark_NonSpacing)
                    folded += c.toLower();
            }
            // A match inside a longer word counts too, as the search looks for a piece of text and
            // not for whole words.
            found = found || folded.contains(QLatin1String("rio"));
        }
        if (found)
            holding << values[0].toLongLong();
    }
    // Going on to the second match and coming round from the last are different steps only with
    // three matches or more.
    QVERIFY(holding.size() > 2);
    store::ConexionBD connection(test.settings(), QStringLiteral("busqueda"));
    connection.open();
    store::IndiceBusqueda index(connection);
    const bool conIndice = index.preparar({});
    // preparar() reports an index to use on SQLite alone. On the server it answers false, and the
    // searches below are given that same value.
    QCOMPARE(conIndice, sqlite());
    store::BuscarPregunta first(connection.database(), QStringLiteral("RÍO"), conIndice);
    QCOMPARE(first.primera({}, false).toLongLong(), holding[0]);
    QCOMPARE(first.cuenta(holding[0]).total, holding.size());
    store::BuscarPregunta next(connection.database(), QStringLiteral("Rio"), conIndice);
    QCOMPARE(next.primera(holding[0], true).toLongLong(), holding[1]);
    QCOMPARE(next.cuenta(holding[1]).numero, 2);
    store::BuscarPregunta round(connection.database(), QStringLiteral("río"), conIndice);
    QCOMPARE(round.primera(holding.last(), true).toLongLong(), holding[0]);
    QCOMPARE(round.cuenta(holding[0]).numero, 1);
    // Begins like a text that is found but matches nothing: going round must end with a null key,
    // and the count must accept that null and give zero.
    store::BuscarPregunta none(connection.database(), QStringLiteral("ríoqzx"), conIndice);
    QVERIFY(none.primera(holding[0], false).isNull());
    QCOMPARE(none.cuenta({}).total, 0);
}

// Two matches with 5000 other questions between them, so the search has to cross a long stretch of
// keys in either direction round the table.
void tst_BuscarPregunta::aMatchFarFromTheCursor()
{
    TestDatabase test;
    const auto add = [&](const QString &text) {
        test.addQuestion(text, QStringLiteral("Sí"), QStringLiteral("Sí"), QStringLiteral("No"),
            QStringLiteral("Quizá"), QStringLiteral("GEO"), QStringLiteral("Grupo 1"));
    };
    add(QStringLiteral("¿Pone huevos el ornitorrinco?"));
    // Thousands of questions between the two matches.
    test.exec(sqlite()
            ? QStringLiteral("insert into pregunta (Pregunta, RespuestaValida, Tema, Grupo) with "
                             "recursive n(i) as (select 1 union all select i + 1 from n where i "
                             "< 5000) select 'Pregunta ' || i, 'Sí', 'GEO', 'Grupo 1' from n")
            : QStringLiteral("insert into pregunta (Pregunta, RespuestaValida, Tema, Grupo) "
                             "select 'Pregunta ' || i, 'Sí', 'GEO', 'Grupo 1' from "
                             "generate_series(1, 5000) as n(i)"));
    // Added last so that it takes the highest key. The sorted keys then hold the first match at 0,
    // the filler at 1 to 5000 and this one at 5001.
    add(QStringLiteral("¿Dónde vive el ORNITORRINCO?"));
    const QList<qint64> stored = keys(test);
    store::ConexionBD connection(test.settings(), QStringLiteral("busqueda"));
    connection.open();
    store::IndiceBusqueda index(connection);
    const bool conIndice = index.preparar({});
    // On the server conIndice is false, so both rounds run the same search there.
    for (const bool indexed : { false, conIndice }) {
        store::BuscarPregunta next(connection.database(), QStringLiteral("ornitorrinco"), indexed);
        QCOMPARE(next.primera(stored.first(), true).toLongLong(), stored.last());
        QCOMPARE(next.cuenta(stored.last()).numero, 2);
        store::BuscarPregunta round(connection.database(), QStringLiteral("ornitorrinco"), indexed);
        QCOMPARE(round.primera(stored.last(), true).toLongLong(), stored.first());
        store::BuscarPregunta middle(
            connection.database(), QStringLiteral("ornitorrinco"), indexed);
        // Starts at "Pregunta 2500", halfway through the filler, and must go forward to the last
        // match and not back to the first.
        QCOMPARE(middle.primera(stored[2500], false).toLongLong(), stored.last());
    }
}

// Equal results do not show that an index was used, so this asks each engine for its query plan.
void tst_BuscarPregunta::theIndexServesTheSearch()
{
    TestDatabase test;
    storeRows(test);
    store::ConexionBD connection(test.settings(), QStringLiteral("busqueda"));
    connection.open();
    QString plan;
    if (sqlite()) {
        store::IndiceBusqueda index(connection);
        QVERIFY(index.preparar({}));
        QSqlQuery query = store::sql::run(connection.database(),
            QStringLiteral("explain query plan select count(*) from pregunta_busqueda where "
                           "pregunta_busqueda match ?"),
            { store::IndiceBusqueda::frase("dvorak") });
        // Column 3 of SQLite's plan rows holds the readable description of the step.
        while (store::sql::next(query))
            plan += query.value(3).toString() + QLatin1Char('\n');
        QVERIFY2(plan.contains(QLatin1String("VIRTUAL TABLE INDEX")), qPrintable(plan));
        return;
    }
    for (const QString &statement : store::plegado::indicePostgres().split(QLatin1Char('\n')))
        test.exec(statement);
    // The planner is kept from reading the table row by row: only a matching expression lets
    // it use the indexes.
    QSqlDatabase db = connection.database();
    // The setting belongs to the session, so it must go through the same connection as the explain
    // below.
    store::sql::run(db, QStringLiteral("set enable_seqscan = off"));
    // The condition takes five values, one for each text column, and here they are the same
    // pattern.
    QSqlQuery query = store::sql::run(db,
        QStringLiteral("explain select count(*) from pregunta where %1")
            .arg(store::BuscarPregunta::condicionPostgres(true)),
        QVariantList(5, QStringLiteral("%dvorak%")));
    // The server returns its plan as one line of text per row.
    while (store::sql::next(query))
        plan += query.value(0).toString() + QLatin1Char('\n');
    store::sql::run(db, QStringLiteral("reset enable_seqscan"));
    // There is one index per text column, and each must appear in the plan. If one expression
    // differed from its index, that name would be absent.
    for (const char *name : { "pregunta_plegada_pregunta", "pregunta_plegada_respuestavalida",
             "pregunta_plegada_respuesta1", "pregunta_plegada_respuesta2",
             "pregunta_plegada_respuesta3" })
        QVERIFY2(plan.contains(QLatin1String(name)), qPrintable(plan));
}

QTEST_GUILESS_MAIN(tst_BuscarPregunta)
#include "tst_BuscarPregunta.moc"
