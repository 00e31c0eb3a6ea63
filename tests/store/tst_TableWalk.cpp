// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// A table walked by its keys on a real database: long walks of every operation, checked step by
// step against the rows as the dataset must show them (in key order, rows stored here kept where
// they were inserted until a refresh), and the last row of a big table reached without reading
// the rest.
#include "store/connection/Sql.h"
#include "store/operations/Database.h"
#include "support/TestDatabase.h"

#include <QFile>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTest>

using testsupport::Backend;
using testsupport::TestDatabase;

namespace {

enum class Numbers { Never, Always, NowAndThen };

// The rows as the dataset must show them, with its cursor and its end flags.
struct Shown {
    QStringList rows;
    int at = 0;
    bool bof = true;
    bool eof = false;

    void first()
    {
        at = rows.isEmpty() ? -1 : 0;
        bof = true;
        eof = rows.isEmpty();
    }
    void last()
    {
        at = static_cast<int>(rows.size()) - 1;
        bof = rows.isEmpty();
        eof = true;
    }
    void next()
    {
        if (rows.isEmpty()) {
            bof = eof = true;
        } else if (at + 1 < rows.size()) {
            ++at;
            bof = eof = false;
        } else {
            bof = false;
            eof = true;
        }
    }
    void prior()
    {
        if (rows.isEmpty()) {
            bof = eof = true;
        } else if (at > 0) {
            --at;
            bof = eof = false;
        } else {
            bof = true;
            eof = false;
        }
    }
    // The rows read again: the cursor stays on its row, or goes to the row at its place.
    void reread(const QStringList &stored, int place)
    {
        rows = stored;
        at = rows.isEmpty() ? -1 : std::min(place, static_cast<int>(rows.size()) - 1);
        bof = eof = rows.isEmpty();
    }
};

// One table walked by the dataset and by the model beside it: each step is done on both, then
// what the dataset shows is checked against the model.
class Walker {
public:
    Walker(TestDatabase &test, const QString &table, int rows)
        : m_test(test)
        , m_topics(table == QLatin1String("tema"))
        , m_field(m_topics ? QStringLiteral("Nombre") : QStringLiteral("Jugador"))
        , m_db(test.settings())
    {
        // Texts keys of several first letters, so that their order is not the rows' order.
        m_test.exec(m_topics
                ? QStringLiteral("insert into tema (ID, Nombre) with recursive n(i) as (select 0 "
                                 "union all select i + 1 from n where i < ?) select case i % 5 "
                                 "when 0 then 'a' when 1 then 'B' when 2 then 'ñ' when 3 then 'Z' "
                                 "else 'é' end || ((i * 7919) % 100000), 'fila ' || i from n")
                : QStringLiteral("insert into jugador (Jugador, Activo) with recursive n(i) as "
                                 "(select 0 union all select i + 1 from n where i < ?) select "
                                 "'fila ' || i, ? from n"),
            m_topics ? QVariantList { rows - 1 } : QVariantList { rows - 1, true });
        m_db.open();
        m_shown.rows = stored();
        m_shown.first();
    }

    store::Table &table() { return m_topics ? m_db.TTemas : m_db.TJugadores; }

    // The rows in the engine's own order: SQLite's rowid, PostgreSQL's primary key (a text key
    // in the server's collation).
    QStringList stored() const
    {
        const QString order = !m_topics ? QStringLiteral("select Jugador from jugador order by Id")
            : testsupport::backend() == Backend::Sqlite
            ? QStringLiteral("select Nombre from tema order by rowid")
            : QStringLiteral("select Nombre from tema order by ID");
        QStringList names;
        for (const QVariantList &row : m_test.rows(order))
            names << row[0].toString();
        return names;
    }

    // N and P take a count; E gives a topic another ID (a player another score); O and X are
    // someone else adding a row and deleting the current one, each followed by a refresh.
    void step(QChar operation, int count = 1)
    {
        store::Table &ds = table();
        switch (operation.toLatin1()) {
        case 'N':
            for (int i = 0; i < count; ++i) {
                ds.Next();
                m_shown.next();
            }
            break;
        case 'P':
            for (int i = 0; i < count; ++i) {
                ds.Prior();
                m_shown.prior();
            }
            break;
        case 'F':
            ds.First();
            m_shown.first();
            break;
        case 'L':
            ds.Last();
            m_shown.last();
            break;
        case 'I':
        case 'A': {
            // A new row goes before the current one, or after the last, and stays there.
            const bool append = operation == QLatin1Char('A');
            append ? ds.Append() : ds.Insert();
            const QString name = QStringLiteral("nueva %1").arg(++m_added);
            ds.setText(m_field, name);
            if (m_topics)
                ds.setText(QStringLiteral("ID"), QStringLiteral("n%1").arg(m_added));
            else
                ds.setBoolean(QStringLiteral("Activo"), true);
            ds.Post();
            m_shown.at = append ? static_cast<int>(m_shown.rows.size()) : std::max(m_shown.at, 0);
            m_shown.rows.insert(m_shown.at, name);
            m_shown.bof = m_shown.eof = false;
            break;
        }
        case 'D':
            if (m_shown.rows.isEmpty())
                return;
            ds.Delete();
            m_shown.rows.removeAt(m_shown.at);
            m_shown.at = std::min(m_shown.at, static_cast<int>(m_shown.rows.size()) - 1);
            m_shown.bof = m_shown.eof = m_shown.rows.isEmpty();
            break;
        case 'E':
            if (m_shown.rows.isEmpty())
                return;
            ds.Edit();
            ++m_edited;
            // A topic's new ID puts it first or last in the key order.
            if (m_topics)
                ds.setText(QStringLiteral("ID"),
                    (m_edited % 2 ? QStringLiteral("0r%1") : QStringLiteral("zr%1")).arg(m_edited));
            else
                ds.setInteger(QStringLiteral("Puntuacion"), m_edited);
            ds.Post();
            break;
        case 'R':
        case 'O':
        case 'X': {
            QString current = m_shown.rows.value(m_shown.at);
            int place = -1;
            if (operation == QLatin1Char('O')) {
                const QString name = QStringLiteral("otra %1").arg(++m_others);
                m_test.exec(m_topics
                        ? QStringLiteral("insert into tema (ID, Nombre) values (?, ?)")
                        : QStringLiteral("insert into jugador (Jugador, Activo) values (?, ?)"),
                    { m_topics ? QVariant(QStringLiteral("o%1").arg(m_others)) : QVariant(name),
                        m_topics ? QVariant(name) : QVariant(true) });
            } else if (operation == QLatin1Char('X') && !current.isEmpty()) {
                // The row that takes the deleted one's place is the next one by key.
                place = static_cast<int>(stored().indexOf(current));
                m_test.exec(m_topics ? QStringLiteral("delete from tema where Nombre = ?")
                                     : QStringLiteral("delete from jugador where Jugador = ?"),
                    { current });
            }
            ds.Refresh();
            const QStringList rows = stored();
            m_shown.reread(rows, place >= 0 ? place : static_cast<int>(rows.indexOf(current)));
            break;
        }
        case '#':
            m_numbers = true;
            return;
        }
    }

    // Whether the dataset shows what the model says; where tells the step in a failure.
    bool check(const QString &where, QString *failure)
    {
        store::Table &ds = table();
        const QString expected = m_shown.rows.value(m_shown.at);
        QString wrong;
        if (ds.asText(m_field) != expected)
            wrong = QStringLiteral("shows «%1», not «%2»").arg(ds.asText(m_field), expected);
        else if (ds.bof() != m_shown.bof || ds.eof() != m_shown.eof)
            wrong = QStringLiteral("BOF/EOF %1/%2, not %3/%4")
                        .arg(ds.bof())
                        .arg(ds.eof())
                        .arg(m_shown.bof)
                        .arg(m_shown.eof);
        else if (ds.isEmpty() != m_shown.rows.isEmpty())
            wrong = QStringLiteral("empty: %1").arg(ds.isEmpty());
        else if (m_numbers && ds.recNo() != m_shown.at)
            wrong = QStringLiteral("row number %1, not %2").arg(ds.recNo()).arg(m_shown.at);
        else if (m_numbers && ds.recordCount() != m_shown.rows.size())
            wrong
                = QStringLiteral("%1 rows, not %2").arg(ds.recordCount()).arg(m_shown.rows.size());
        m_numbers = false;
        if (wrong.isEmpty())
            return true;
        *failure = where + QStringLiteral(": ") + wrong;
        return false;
    }

    // Every row by number, in the order shown.
    QStringList numbered()
    {
        QStringList all;
        for (int row = 0; row < table().recordCount(); ++row)
            all << table().textAt(row, m_field);
        return all;
    }
    const QStringList &shown() const { return m_shown.rows; }
    void askNumbers() { m_numbers = true; }

private:
    TestDatabase &m_test;
    bool m_topics;
    QString m_field;
    store::Database m_db;
    Shown m_shown;
    int m_added = 0;
    int m_edited = 0;
    int m_others = 0;
    bool m_numbers = false;
};

} // namespace

Q_DECLARE_METATYPE(Numbers)

class tst_TableWalk : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void scriptedWalks_data();
    void scriptedWalks();
    void randomWalks_data();
    void randomWalks();
    void lastRowIsReadWithoutTheRest();
};

void tst_TableWalk::scriptedWalks_data()
{
    QTest::addColumn<QString>("table"); // jugador: integer keys; tema on PostgreSQL: text keys
    QTest::addColumn<QString>("script"); // steps of Walker::step; # asks for row numbers
    const QList<std::pair<const char *, const char *>> scripts {
        { "new rows stay before their row as the walk leaves and comes back",
            "N100 I I N3 P5 L F N100 P3 N700 P700 N101 #" },
        { "new rows of a deleted row go before the next one", "N100 I I N2 D L F N98 N3 P3 #" },
        { "new rows at the end of a window", "N63 I N I N I L F N63 N5 P5 #" },
        { "a row given another key keeps its place", "N100 E L F N99 N3 P3 # R N P" },
        { "new rows before a row given another key stay with it", "N100 I N E L F N100 N2 P2 #" },
        { "appended rows", "A A L P3 F L N P # F N2 A P2 #" },
        { "deleting the last rows", "L D D P N D # L" },
        { "deleting a whole page of rows",
            "N60 D D D D D D D D D D D D D D D D D D D D P30 N30 #" },
        { "a refresh puts new rows in key order", "N100 I I R N P # P L" },
        { "far rows are dropped and read again", "N1500 P1500 N1200 P3 L P1300 #" },
        { "another's rows after a refresh", "N100 O X N P L X X O F #" },
        { "jumps between the ends, with changes between them",
            "L F L P3 F N3 L D F N L I F L P2 F D L A F L E F L" },
    };
    for (const char *table : { "jugador", "tema" }) {
        for (const auto &[name, script] : scripts)
            QTest::addRow("%s: %s", table, name) << table << script;
    }
}

void tst_TableWalk::scriptedWalks()
{
    QFETCH(QString, table);
    QFETCH(QString, script);
    TestDatabase test;
    Walker walker(test, table, 2000);
    QString failure;
    for (const QString &token : script.split(QLatin1Char(' '))) {
        const int count = token.size() > 1 ? token.mid(1).toInt() : 1;
        walker.step(token.at(0), count);
        QVERIFY2(walker.check(token, &failure), qPrintable(failure));
    }
    QCOMPARE(walker.numbered(), walker.shown());
}

void tst_TableWalk::randomWalks_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<Numbers>("numbers"); // when a grid's row numbers are asked for
    QTest::addColumn<quint32>("seed");
    for (const char *table : { "jugador", "tema" }) {
        QTest::addRow("%s, moves only", table) << table << Numbers::Never << 11u;
        QTest::addRow("%s, row numbers at every step", table) << table << Numbers::Always << 12u;
        QTest::addRow("%s, row numbers now and then", table) << table << Numbers::NowAndThen << 13u;
    }
}

void tst_TableWalk::randomWalks()
{
    QFETCH(QString, table);
    QFETCH(Numbers, numbers);
    QFETCH(quint32, seed);
    TestDatabase test;
    Walker walker(test, table, 1500);
    QRandomGenerator random(seed);
    // The share of each step, out of 100.
    const QList<std::pair<char, quint32>> steps { { 'N', 22 }, { 'P', 22 }, { 'F', 5 }, { 'L', 5 },
        { 'I', 12 }, { 'A', 4 }, { 'D', 8 }, { 'E', 10 }, { 'R', 5 }, { 'O', 3 }, { 'X', 4 } };
    QString failure;
    for (int i = 0; i < 300; ++i) {
        quint32 pick = random.bounded(100u);
        char operation = 'N';
        for (const auto &[which, share] : steps) {
            if (pick < share) {
                operation = which;
                break;
            }
            pick -= share;
        }
        const int count = static_cast<int>(random.bounded(1u, 400u));
        walker.step(QLatin1Char(operation), count);
        if (numbers == Numbers::Always
            || (numbers == Numbers::NowAndThen && random.bounded(20u) == 0))
            walker.askNumbers();
        QVERIFY2(
            walker.check(
                QStringLiteral("step %1 (%2 %3)").arg(i).arg(QLatin1Char(operation)).arg(count),
                &failure),
            qPrintable(failure));
    }
    QCOMPARE(walker.numbered(), walker.shown());
}

void tst_TableWalk::lastRowIsReadWithoutTheRest()
{
    // A big catalogue whose middle the engine cannot read: going to the last question and back
    // to the first must not need it.
    TestDatabase test;
    QSqlDatabase checker = test.checker();
    constexpr int Rows = 20000;
    test.exec(QStringLiteral("insert into pregunta (Pregunta, Grupo) "
                             "with recursive n(i) as (select 0 union all select i + 1 from n "
                             "where i < ?) select 'Pregunta ' || i, 'Grupo 1' from n"),
        { Rows - 1 });
    if (testsupport::backend() == Backend::Sqlite) {
        // A damaged page in the middle of the file: reading it fails as "malformed".
        test.exec(QStringLiteral("pragma wal_checkpoint(truncate)"));
        const QList<QVariantList> leaves = test.rows(
            QStringLiteral("select pageno from dbstat where name = 'Pregunta' and pagetype = "
                           "'leaf' order by pageno"));
        QVERIFY(leaves.size() > 10);
        const qint64 pageSize = test.scalar(QStringLiteral("pragma page_size")).toLongLong();
        const qint64 page = leaves[leaves.size() / 2][0].toLongLong();
        QFile file(test.settings().database);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.seek((page - 1) * pageSize));
        file.write(QByteArray(static_cast<int>(pageSize), '\xA5'));
        file.close();
    } else {
        // A row in the middle that the server refuses to hand out.
        test.exec(QStringLiteral(
            "create or replace function sabelot_refused(k bigint) returns boolean language "
            "plpgsql as $$ begin if k = 10000 then raise exception 'fila ilegible'; end if; "
            "return true; end $$"));
        test.exec(QStringLiteral("alter table pregunta enable row level security"));
        test.exec(QStringLiteral("alter table pregunta force row level security"));
        test.exec(
            QStringLiteral("create policy legible on pregunta using (sabelot_refused(Clave))"));
    }
    // The server is left as it was found, whatever the outcome.
    const auto restore = qScopeGuard([&] {
        if (testsupport::backend() != Backend::Odbc)
            return;
        test.exec(QStringLiteral("alter table pregunta no force row level security"));
        test.exec(QStringLiteral("alter table pregunta disable row level security"));
        test.exec(QStringLiteral("drop function sabelot_refused(bigint) cascade"));
    });
    store::Database db(test.settings());
    QCOMPARE(testsupport::errorOf([&] { db.open(); }), QString());
    QCOMPARE(testsupport::errorOf([&] { db.TPreguntas.Last(); }), QString());
    QCOMPARE(db.TPreguntas.asText(QStringLiteral("Pregunta")), QStringLiteral("Pregunta 19999"));
    QVERIFY(db.TPreguntas.eof());
    db.TPreguntas.Prior();
    QCOMPARE(db.TPreguntas.asText(QStringLiteral("Pregunta")), QStringLiteral("Pregunta 19998"));
    db.TPreguntas.First();
    QCOMPARE(db.TPreguntas.asText(QStringLiteral("Pregunta")), QStringLiteral("Pregunta 0"));
    db.TPreguntas.Last();
    db.TPreguntas.Refresh(); // on the same row
    QCOMPARE(db.TPreguntas.asText(QStringLiteral("Pregunta")), QStringLiteral("Pregunta 19999"));
}

QTEST_GUILESS_MAIN(tst_TableWalk)
#include "tst_TableWalk.moc"
