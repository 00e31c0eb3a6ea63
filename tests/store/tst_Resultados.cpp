// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// The results over a log of answers: a prepared log imported row by row, and the log real games
// leave. Every expected list is worked out here from the log's rows, apart from the summaries
// the store reads; and a game of missed questions asks exactly the ones the log says.
#include "game/TPartida.h"
#include "store/connection/ConexionBD.h"
#include "store/connection/Schema.h"
#include "store/operations/Resultados.h"
#include "support/TestDatabase.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <ctime>
#include <map>

using store::Periodo;
using store::resultados::FilaJugador;
using store::resultados::FilaPregunta;
using store::resultados::Tramo;
using testsupport::backend;
using testsupport::Backend;
using testsupport::TestDatabase;

namespace {

// One row of the log as the test wrote or read it.
struct Fila {
    // Numbers the game. Secuencia starts again in another game, so a row is known by the two
    // together: the prepared log has both 205/1 and 206/1.
    qint64 partida = 0;
    int secuencia = 0;
    qint64 jugador = 0;
    int puntos = 0;
    QDateTime hora; // UTC
    // In an undo, the Secuencia of the answer it takes back, within the same partida. Null marks
    // the row as an answer.
    QVariant deshace;
    // Null in undos and in rows from before verdicts were logged; such a row counts for its player
    // but for no question.
    QVariant pregunta;
    // Null for a pass, which still carries a question and an acierto of false.
    QVariant opcion;
    // Null where the row holds no verdict; bien() then judges by the points.
    QVariant acierto;
};

// A null that still carries the int type, so that the bound value of Deshace has a type although
// it has no value.
QVariant nulo() { return QVariant(QMetaType::fromType<int>()); }

// Writes the rows straight into jugada in the order of the list, without a game. It may be called
// again on the same database, as the undo test does, as long as Secuencia goes on from the rows
// already there.
void importar(const TestDatabase &test, const QList<Fila> &filas)
{
    // Hora is bound as text. SQLite takes it as it comes; on PostgreSQL the placeholder is cast,
    // so that the text is read as an instant with its zone.
    const QString hora = backend() == Backend::Sqlite
        ? QStringLiteral("?")
        : QStringLiteral("cast(? as timestamp with time zone)");
    for (const Fila &fila : filas) {
        // Both forms write the UTC clock. The one for PostgreSQL ends in +00, without which the
        // cast would read the hour in the session's zone and move the answer, perhaps to another
        // day.
        const QString text = backend() == Backend::Sqlite
            ? fila.hora.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
            : fila.hora.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss+00"));
        // A Fila leaves its missing fields as untyped QVariants, so each is swapped here for a
        // null of its column's type: int, qlonglong, QString or bool. The values must keep the
        // order of the columns named in the insert.
        test.exec(QStringLiteral("insert into jugada (Partida, Secuencia, Jugador, Puntos, Hora, "
                                 "Deshace, Pregunta, Opcion, Acierto) values (?, ?, ?, ?, %1, ?, "
                                 "?, ?, ?)")
                      .arg(hora),
            { fila.partida, fila.secuencia, fila.jugador, fila.puntos, text,
                fila.deshace.isNull() ? nulo() : fila.deshace,
                fila.pregunta.isNull() ? QVariant(QMetaType::fromType<qlonglong>()) : fila.pregunta,
                fila.opcion.isNull() ? QVariant(QMetaType::fromType<QString>()) : fila.opcion,
                fila.acierto.isNull() ? QVariant(QMetaType::fromType<bool>()) : fila.acierto });
    }
}

// The log as it stands, each row with the local day its answer belongs to: the computer's on
// SQLite (from the C library, as SQLite's own "localtime" takes it), the server session's on
// PostgreSQL.
QList<std::pair<Fila, QDate>> leerLog(const TestDatabase &test)
{
    // Both queries give ten columns with Hora as UTC text, so one loop reads either. The tenth is
    // the session's local day on PostgreSQL and just a filler on SQLite, where the day is worked
    // out below. There is no order by: what uses the log must not depend on the order of its rows.
    const QString text = backend() == Backend::Sqlite
        ? QStringLiteral("select Partida, Secuencia, Jugador, Puntos, Hora, Deshace, Pregunta, "
                         "Opcion, Acierto, '' from jugada")
        : QStringLiteral("select Partida, Secuencia, Jugador, Puntos, to_char(Hora at time zone "
                         "'UTC', 'YYYY-MM-DD HH24:MI:SS'), Deshace, Pregunta, Opcion, Acierto, "
                         "to_char(Hora, 'YYYY-MM-DD') from jugada");
    QList<std::pair<Fila, QDate>> log;
    for (const QVariantList &row : test.rows(text)) {
        Fila fila;
        fila.partida = row[0].toLongLong();
        fila.secuencia = row[1].toInt();
        fila.jugador = row[2].toLongLong();
        fila.puntos = row[3].toInt();
        // fromString gives a local time with the clock that was read. Setting the zone keeps that
        // clock and makes it UTC; converting with toUTC() would shift the hour instead.
        fila.hora = QDateTime::fromString(row[4].toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        fila.hora.setTimeZone(QTimeZone::utc());
        fila.deshace = row[5];
        fila.pregunta = row[6];
        fila.opcion = row[7];
        fila.acierto = row[8];
        QDate day;
        if (backend() == Backend::Sqlite) {
            // tm counts years from 1900 and months from 0. With the zone set in initTestCase,
            // 2026-10-31 23:30 UTC comes out as tm_year 126, tm_mon 10, tm_mday 1, that is 1
            // November 2026.
            const std::time_t seconds = fila.hora.toSecsSinceEpoch();
            std::tm local {};
            localtime_r(&seconds, &local);
            day = QDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
        } else {
            day = QDate::fromString(row[9].toString(), Qt::ISODate);
        }
        log.append({ fila, day });
    }
    return log;
}

// The answers of the log that count in periodo: not undone, not undos themselves.
QList<std::pair<Fila, QDate>> contadas(
    const QList<std::pair<Fila, QDate>> &log, const Periodo &periodo)
{
    // Collected in a pass of its own over the whole log, before any answer is judged and whatever
    // the day of the undo. An undo logged on the 17th thus takes back an answer of the 16th even
    // when the period ends on the 16th.
    QSet<std::pair<qint64, int>> deshechas;
    for (const auto &[fila, day] : log) {
        if (!fila.deshace.isNull())
            deshechas.insert({ fila.partida, fila.deshace.toInt() });
    }
    QList<std::pair<Fila, QDate>> result;
    for (const auto &entry : log) {
        const Fila &fila = entry.first;
        // The day compared is the answer's own, local, and both ends of the period are included.
        // The undo drops out as well as its answer, so the -10 of one never stands without the 10
        // of the other.
        if (fila.deshace.isNull() && !deshechas.contains({ fila.partida, fila.secuencia })
            && entry.second >= periodo.desde && entry.second <= periodo.hasta)
            result << entry;
    }
    return result;
}

// A row stored before answers were logged whole was a right answer when it won points.
bool bien(const Fila &fila)
{
    // Without a verdict, 10 points mean right and 0 wrong. With one, the points are not looked at.
    return fila.acierto.isNull() ? fila.puntos > 0 : fila.acierto.toBool();
}

// The questions by their Clave, read from the tables and not through the store's lists. Looking up
// a key that is not there gives an empty text.
struct Catalogo {
    QHash<qint64, QString> texto;
    QHash<qint64, QString> grupo;
    QHash<qint64, QString> tema;
};

// The left join keeps a question whose topic has no row in tema; its topic name is then empty
// instead of the question going missing from the lists.
Catalogo catalogo(const TestDatabase &test)
{
    Catalogo c;
    for (const QVariantList &row : test.rows(QStringLiteral(
             "select p.Clave, p.Pregunta, p.Grupo, t.Nombre from pregunta p left join tema t on "
             "t.ID = p.Tema"))) {
        c.texto.insert(row[0].toLongLong(), row[1].toString());
        c.grupo.insert(row[0].toLongLong(), row[2].toString());
        c.tema.insert(row[0].toLongLong(), row[3].toString());
    }
    return c;
}

// The list of questions counted row by row from the log, to be compared whole with what
// preguntas() reads: same rows, same order, same cut.
QList<FilaPregunta> esperadasPreguntas(const QList<std::pair<Fila, QDate>> &log, const Catalogo &c,
    const Periodo &periodo, const QString &grupo, int limite)
{
    // Ordered by key on purpose: the rows leave the map in ascending clave, and that is the order
    // the sort below keeps between equals.
    std::map<qint64, FilaPregunta> by;
    for (const auto &[fila, day] : contadas(log, periodo)) {
        // An old row has points but no question to give them to. It still counts in
        // esperadosJugadores.
        if (fila.pregunta.isNull())
            continue;
        const qint64 clave = fila.pregunta.toLongLong();
        // An empty grupo means every group here, unlike in esperadasFalladas, where the group has
        // to match.
        if (!grupo.isEmpty() && c.grupo.value(clave) != grupo)
            continue;
        FilaPregunta &row = by[clave];
        row.clave = clave;
        row.pregunta = c.texto.value(clave);
        row.grupo = c.grupo.value(clave);
        row.tema = c.tema.value(clave);
        (bien(fila) ? row.aciertos : row.fallos) += 1;
    }
    QList<FilaPregunta> rows;
    for (const auto &[clave, row] : by)
        rows << row;
    // Most missed first, and a stable sort so that ties stay in key order. Over the course, q[0],
    // q[1] and q[4] have two misses each and q[2] and q[3] one, which gives q[0], q[1], q[4],
    // q[2], q[3].
    std::stable_sort(rows.begin(), rows.end(),
        [](const FilaPregunta &a, const FilaPregunta &b) { return a.fallos > b.fallos; });
    // Cut after sorting, so a limit of 2 keeps the two most missed. A limit above the number of
    // rows gives them all.
    return rows.mid(0, limite);
}

// The players' list counted from the log. A player with no answer that stands in the period gets
// no row, and one whose answers were all wrong gets a row with 0 points.
QList<FilaJugador> esperadosJugadores(
    const TestDatabase &test, const QList<std::pair<Fila, QDate>> &log, const Periodo &periodo)
{
    std::map<qint64, FilaJugador> by;
    for (const auto &[fila, day] : contadas(log, periodo)) {
        FilaJugador &row = by[fila.jugador];
        row.id = fila.jugador;
        (bien(fila) ? row.aciertos : row.fallos) += 1;
        row.puntos += fila.puntos;
    }
    // The rows stay in ascending id whatever their places. For 1 November on SQLite, Ana comes
    // first with 0 points and place 2, then Luis with 10 points and place 1.
    QList<FilaJugador> rows;
    for (auto &[id, row] : by) {
        row.jugador
            = test.scalar(QStringLiteral("select Jugador from jugador where Id = ?"), { id })
                  .toString();
        // The total is the score kept in jugador, not a sum over the log, so it does not depend on
        // the period.
        row.total
            = test.scalar(QStringLiteral("select Puntuacion from jugador where Id = ?"), { id })
                  .toLongLong();
        rows << row;
    }
    // A place is one more than the players ahead: more points, or as many and a higher total.
    for (FilaJugador &row : rows) {
        // Players level on both points and total share a place, and the next one skips: 1, 1, 3.
        // The row also meets itself in the loop, which adds nothing because both comparisons are
        // strict.
        row.puesto = 1;
        for (const FilaJugador &other : std::as_const(rows)) {
            if (other.puntos > row.puntos
                || (other.puntos == row.puntos && other.total > row.total))
                ++row.puesto;
        }
    }
    return rows;
}

// The keys some of these players missed in the period. A question answered right later stays in:
// Ana's and Luis's misses of q[0] on 18 November count although Ana got it right minutes
// afterwards.
QList<qint64> esperadasFalladas(const QList<std::pair<Fila, QDate>> &log, const Catalogo &c,
    const QList<qint64> &jugadores, const QString &grupo, const Periodo &periodo)
{
    QSet<qint64> set;
    for (const auto &[fila, day] : contadas(log, periodo)) {
        // A row without a verdict is no miss here, even with 0 points: bien() is not used. A pass
        // is one, since its verdict is false.
        if (!fila.pregunta.isNull() && !fila.acierto.isNull() && !fila.acierto.toBool()
            && jugadores.contains(fila.jugador)
            && c.grupo.value(fila.pregunta.toLongLong()) == grupo)
            set.insert(fila.pregunta.toLongLong());
    }
    QList<qint64> list(set.cbegin(), set.cend());
    // A QSet has no order of its own; sorting by key gives a list that can be compared as it is.
    std::sort(list.begin(), list.end());
    return list;
}

// The zone is given outright. A QDateTime without one is in local time, and initTestCase moves the
// local zone on SQLite.
QDateTime utc(const QDate &date, int hour, int minute = 0)
{
    return QDateTime(date, QTime(hour, minute), QTimeZone::utc());
}

// The questions a game asks, one after another, each answered right to move on.
QStringList preguntasDe(TPartida &partida, const QHash<QString, QChar> &correcta)
{
    // Plays the game to its end, so it leaves right answers and their points in the log. Being
    // right, they add no missed question for a later game to find.
    QStringList asked;
    // The guard ends the loop after 50 questions, so a game that never runs out fails its
    // comparison instead of hanging the test.
    for (int guard = 0; guard < 50 && partida.quedanPreguntas(); ++guard) {
        const QString texto = partida.vista().TxtPregunta;
        asked << texto;
        const QString valida = QString(correcta.value(texto));
        const VistaPartida &v = partida.vista();
        // The option is found by its text and not by its place, so it works wherever the right one
        // is shown. When neither A nor B has it, C is pressed.
        partida.Responder(v.MA == valida ? Opcion::A : v.MB == valida ? Opcion::B : Opcion::C);
    }
    return asked;
}

} // namespace

// Two kinds of test share this class. periods and spans check the arithmetic of dates and need no
// database. Those over a log build a Mundo each, write or play into it, and compare the store's
// lists with the ones worked out by the functions above or with fixed values, so what one test
// logs never reaches another.
class tst_Resultados : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void periods_data();
    void periods();
    void spans_data();
    void spans();
    void emptyLogShowsNothing();
    void preparedLog();
    void undoTakesBackItsCounts();
    void missedQuestionsGame();
    void chosenQuestionsGame();
    void realGames();
    void summariesAddedToAnEarlierLog();
    void csvOfEachList();

private:
    // The prepared log's world: three players, six questions in two groups.
    struct Mundo {
        // The database lives as long as its Mundo, so any connection or game opened on it has to
        // be declared after it.
        TestDatabase test;
        // Ids given by the database; 0 until poblar fills them in.
        qint64 ana = 0, luis = 0, eva = 0;
        QList<qint64> q; // q[0..3] in Grupo 1, q[4..5] in Grupo 2
    };
    // To be called before logPreparado, which indexes q up to q[5] and takes the players' ids from
    // m.
    static void poblar(Mundo &m);
    static QList<Fila> logPreparado(const Mundo &m);
};

// Qt Test runs this slot once before the others, so the zone is in place before the first answer
// is given a day.
void tst_Resultados::initTestCase()
{
    // Days are local: on SQLite a zone an hour east of UTC puts 23:30 UTC on the next day.
    if (backend() == Backend::Sqlite) {
        // POSIX writes the offset with its sign turned, so CET-1 is one hour ahead of UTC. Summer
        // time, two hours ahead, runs from the last Sunday of March to the last of October. With
        // the rule spelled out, the result does not hang on the zones installed.
        qputenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
        // Makes the C library read TZ again; localtime_r is not bound to do it by itself.
        tzset();
    }
}

void tst_Resultados::periods_data()
{
    // 0, 1 and 2 are cast to Tipo in periods(), so these rows depend on the order of that enum:
    // week, month, course.
    QTest::addColumn<int>("tipo");
    QTest::addColumn<QDate>("hoy");
    QTest::addColumn<QDate>("desde");
    QTest::newRow("week, a Wednesday") << 0 << QDate(2026, 11, 18) << QDate(2026, 11, 16);
    // Weeks begin on Monday: Sunday the 22nd still belongs to the one begun on the 16th.
    QTest::newRow("week, a Sunday") << 0 << QDate(2026, 11, 22) << QDate(2026, 11, 16);
    QTest::newRow("week, a Monday") << 0 << QDate(2026, 11, 16) << QDate(2026, 11, 16);
    QTest::newRow("month") << 1 << QDate(2026, 11, 18) << QDate(2026, 11, 1);
    QTest::newRow("course, autumn") << 2 << QDate(2026, 11, 18) << QDate(2026, 9, 1);
    QTest::newRow("course, its first day") << 2 << QDate(2026, 9, 1) << QDate(2026, 9, 1);
    // A course runs from 1 September to 31 August, so up to August it began in the year before: 31
    // August 2026 gives 1 September 2025.
    QTest::newRow("course, its last day") << 2 << QDate(2026, 8, 31) << QDate(2025, 9, 1);
    QTest::newRow("course, January") << 2 << QDate(2027, 1, 3) << QDate(2026, 9, 1);
}

void tst_Resultados::periods()
{
    QFETCH(int, tipo);
    QFETCH(QDate, hoy);
    QFETCH(QDate, desde);
    const Periodo got = store::resultados::periodo(static_cast<store::resultados::Tipo>(tipo), hoy);
    QCOMPARE(got.desde, desde);
    // The period ends today and not at the end of its week, month or course.
    QCOMPARE(got.hasta, hoy);
    // Today is one of the thirty days, hence 29 back: from 18 November to 20 October.
    QCOMPARE(store::resultados::ultimosDias(30, hoy).desde, hoy.addDays(-29));
}

// How a period is split into spans. In the expected text, C and a date is a course from its first
// day, and D with two dates is a run of days, both included. A course counts as one span when the
// period covers it whole, or up to today if it is the present one.
void tst_Resultados::spans_data()
{
    QTest::addColumn<QDate>("desde");
    QTest::addColumn<QDate>("hasta");
    QTest::addColumn<QString>("expected"); // "C2025-09-01 D2026-09-01:2026-09-03 ..."
    const QDate hoy(2026, 11, 18);
    QTest::newRow("this week, to today") << QDate(2026, 11, 16) << hoy << "D2026-11-16:2026-11-18";
    QTest::newRow("this month, to today") << QDate(2026, 11, 1) << hoy << "D2026-11-01:2026-11-18";
    QTest::newRow("this course, to today") << QDate(2026, 9, 1) << hoy << "C2026-09-01";
    QTest::newRow("a whole past course")
        << QDate(2025, 9, 1) << QDate(2026, 8, 31) << "C2025-09-01";
    // Whole weeks inside the period get no span of their own; the whole of it is one run of days.
    // The same goes for the full month in the next row.
    QTest::newRow("weeks and days, as days")
        << QDate(2026, 10, 14) << QDate(2026, 10, 27) << "D2026-10-14:2026-10-27";
    QTest::newRow("a month and more, as days")
        << QDate(2026, 10, 1) << QDate(2026, 11, 12) << "D2026-10-01:2026-11-12";
    // The past course is whole. The present one stops on 5 October, short of today, so its part is
    // given as days.
    QTest::newRow("a course, then days")
        << QDate(2025, 9, 1) << QDate(2026, 10, 5) << "C2025-09-01 D2026-09-01:2026-10-05";
    QTest::newRow("days, a course, the course to today")
        << QDate(2025, 8, 20) << hoy << "D2025-08-20:2025-08-31 C2025-09-01 C2026-09-01";
    QTest::newRow("one day") << QDate(2026, 10, 31) << QDate(2026, 10, 31) << "D2026-10-31";
    // A start after the end gives no spans at all.
    QTest::newRow("the wrong way round") << QDate(2026, 11, 2) << QDate(2026, 11, 1) << "";
}

void tst_Resultados::spans()
{
    QFETCH(QDate, desde);
    QFETCH(QDate, hasta);
    QFETCH(QString, expected);
    QStringList got;
    // Today is fixed at the same 18 November 2026 as hoy in spans_data. The rows that run to today
    // hold only while the two dates agree.
    for (const Tramo &t : store::resultados::tramos({ desde, hasta }, QDate(2026, 11, 18)))
        got << (t.periodo == 'D' ? QStringLiteral("D%1:%2").arg(
                    t.inicio.toString(Qt::ISODate), t.fin.toString(Qt::ISODate))
                                 : QLatin1Char(t.periodo) + t.inicio.toString(Qt::ISODate));
    // Single days are written once.
    QString joined = got.join(QLatin1Char(' '));
    // Shortens just the date of the "one day" row. A new row with another single day must expect
    // both of its ends.
    joined.replace(QStringLiteral("D2026-10-31:2026-10-31"), QStringLiteral("D2026-10-31"));
    QCOMPARE(joined, expected);
}

// Players and questions are there but nothing has been answered: the lists must come out empty,
// not with rows of zeros.
void tst_Resultados::emptyLogShowsNothing()
{
    Mundo m;
    poblar(m);
    const QDate hoy(2026, 11, 18);
    const Periodo curso = store::resultados::periodo(store::resultados::Tipo::Curso, hoy);
    QVERIFY(store::resultados::preguntas(m.test.checker(), curso, {}, 100, hoy).isEmpty());
    QVERIFY(store::resultados::jugadores(m.test.checker(), curso, hoy).isEmpty());
    QVERIFY(store::resultados::falladas(
        m.test.checker(), { m.ana, m.luis }, QStringLiteral("Grupo 1"), curso)
                .isEmpty());
}

void tst_Resultados::poblar(Mundo &m)
{
    m.test.addTopic(QStringLiteral("GEO"), QStringLiteral("Geografía"));
    m.test.addTopic(QStringLiteral("HIS"), QStringLiteral("Historia"));
    // Eva, added with false, is the player who takes no part in games. The turns in the games
    // below go between Ana and Luis.
    m.ana = m.test.addPlayer(QStringLiteral("Ana"), true, 0);
    m.luis = m.test.addPlayer(QStringLiteral("Luis"), true, 0);
    m.eva = m.test.addPlayer(QStringLiteral("Eva"), false, 0);
    // Odd questions are of Geografía and even ones of Historia; P1 to P4 are in Grupo 1, P5 and P6
    // in Grupo 2. The right answer is "a" in all six, which is what the correcta tables of the
    // games rely on.
    for (int i = 1; i <= 6; ++i)
        m.test.addQuestion(QStringLiteral("P%1").arg(i), QStringLiteral("a"), QStringLiteral("a"),
            QStringLiteral("b"), QStringLiteral("c"),
            i % 2 ? QStringLiteral("GEO") : QStringLiteral("HIS"),
            i <= 4 ? QStringLiteral("Grupo 1") : QStringLiteral("Grupo 2"));
    // Ordered by text, so that q[0] is P1 and q[5] is P6. This holds up to nine questions: P10
    // would sort before P2.
    for (const QVariantList &row :
        m.test.rows(QStringLiteral("select Clave from pregunta order by Pregunta")))
        m.q << row[0].toLongLong();
}

// Twenty-one rows set around the edges that matter: the change of course, midnight in another
// zone, undone answers and rows without a verdict. The three helpers fill Fila by position, so
// they depend on the order of its fields.
QList<Fila> tst_Resultados::logPreparado(const Mundo &m)
{
    const auto right = [](qint64 partida, int secuencia, qint64 jugador, qint64 pregunta,
                           const QDateTime &hora) {
        return Fila { partida, secuencia, jugador, 10, hora, {}, pregunta, QStringLiteral("A"),
            true };
    };
    // A wrong answer wins 0 points. Giving a null opcion turns it into a pass.
    const auto wrong = [](qint64 partida, int secuencia, qint64 jugador, qint64 pregunta,
                           const QDateTime &hora, const QVariant &opcion = QStringLiteral("B")) {
        return Fila { partida, secuencia, jugador, 0, hora, {}, pregunta, opcion, false };
    };
    // deshace names a Secuencia of the same game, and puntos is what the undone answer won with
    // its sign turned: -10 for a right one, 0 for a wrong one.
    const auto undo = [](qint64 partida, int secuencia, qint64 jugador, int puntos, int deshace,
                          const QDateTime &hora) {
        return Fila { partida, secuencia, jugador, puntos, hora, deshace, {}, {}, {} };
    };
    const QList<qint64> &q = m.q;
    // The three rows of game 206 must stay last and be plain answers: summariesAddedToAnEarlierLog
    // holds back exactly the last three to add them later.
    return {
        // Before the log held verdicts: two right answers, one of them undone.
        { 101, 1, m.ana, 10, utc(QDate(2025, 12, 1), 10), {}, {}, {}, {} },
        { 101, 2, m.luis, 10, utc(QDate(2025, 12, 1), 10, 5), {}, {}, {}, {} },
        undo(101, 3, m.luis, -10, 2, utc(QDate(2025, 12, 1), 10, 6)),
        // The last day of the last course, and the first of this one.
        wrong(201, 1, m.ana, q[0], utc(QDate(2026, 8, 31), 12)),
        right(201, 2, m.luis, q[0], utc(QDate(2026, 8, 31), 12, 1)),
        wrong(202, 1, m.luis, q[1], utc(QDate(2026, 9, 1), 12)),
        wrong(202, 2, m.ana, q[1], utc(QDate(2026, 9, 1), 12, 1), QVariant()), // a pass
        // 23:30 UTC on 31 October: still October in UTC, already November an hour east.
        wrong(203, 1, m.ana, q[2], utc(QDate(2026, 10, 31), 23, 30)),
        right(203, 2, m.luis, q[2], utc(QDate(2026, 10, 31), 23, 31)),
        // Last week: Sunday 15 November.
        wrong(204, 1, m.eva, q[3], utc(QDate(2026, 11, 15), 12)),
        wrong(204, 2, m.ana, q[3], utc(QDate(2026, 11, 15), 12, 1)),
        undo(204, 3, m.ana, 0, 2, utc(QDate(2026, 11, 15), 12, 2)), // the wrong one taken back
        right(204, 4, m.ana, q[3], utc(QDate(2026, 11, 15), 12, 3)),
        // This week: Monday 16 and Wednesday 18 November.
        wrong(205, 1, m.luis, q[4], utc(QDate(2026, 11, 16), 9)),
        wrong(205, 2, m.ana, q[4], utc(QDate(2026, 11, 16), 9, 1)),
        right(205, 3, m.luis, q[4], utc(QDate(2026, 11, 16), 9, 2)),
        right(205, 4, m.luis, q[5], utc(QDate(2026, 11, 16), 9, 3)),
        undo(205, 5, m.luis, -10, 4, utc(QDate(2026, 11, 18), 9)), // a right one taken back
        wrong(206, 1, m.ana, q[0], utc(QDate(2026, 11, 18), 8)),
        wrong(206, 2, m.luis, q[0], utc(QDate(2026, 11, 18), 8, 1)),
        right(206, 3, m.ana, q[0], utc(QDate(2026, 11, 18), 8, 2)),
    };
}

void tst_Resultados::preparedLog()
{
    Mundo m;
    poblar(m);
    importar(m.test, logPreparado(m));
    // Read back from the database instead of using the list just written, so that each row has the
    // local day that this backend gives it.
    const QList<std::pair<Fila, QDate>> log = leerLog(m.test);
    const Catalogo c = catalogo(m.test);
    const QDate hoy(2026, 11, 18);
    using store::resultados::Tipo;
    // The periods differ in how they fall on the spans: up to today, a single day on each side of
    // midnight, a whole past course, and one that crosses 1 September and stops the day before
    // hoy. "everything" also runs past today, which must add nothing.
    const QList<std::pair<const char *, Periodo>> periodos {
        { "this week", store::resultados::periodo(Tipo::Semana, hoy) },
        { "this month", store::resultados::periodo(Tipo::Mes, hoy) },
        { "this course", store::resultados::periodo(Tipo::Curso, hoy) },
        { "October's last day", { QDate(2026, 10, 31), QDate(2026, 10, 31) } },
        { "November's first", { QDate(2026, 11, 1), QDate(2026, 11, 1) } },
        { "days, a week, days", { QDate(2026, 8, 27), QDate(2026, 11, 17) } },
        { "the last course", { QDate(2025, 9, 1), QDate(2026, 8, 31) } },
        { "everything", { QDate(2020, 1, 1), QDate(2030, 12, 31) } },
    };
    for (const auto &[name, periodo] : periodos) {
        for (const QString &grupo :
            { QString(), QStringLiteral("Grupo 1"), QStringLiteral("Grupo 2") }) {
            // 100 is more than the six questions and shows the full list; 2 cuts it, often between
            // questions with equal misses, and so checks the order of ties.
            for (const int limite : { 100, 2 }) {
                const QByteArray what = QByteArray(name) + ", " + grupo.toUtf8() + ", limit "
                    + QByteArray::number(limite);
                const QList<FilaPregunta> got
                    = store::resultados::preguntas(m.test.checker(), periodo, grupo, limite, hoy);
                const QList<FilaPregunta> expected
                    = esperadasPreguntas(log, c, periodo, grupo, limite);
                // Both lists are printed first because QVERIFY2 leaves the function when it fails.
                if (got != expected) {
                    for (const FilaPregunta &f : got)
                        qWarning() << "got" << f.clave << f.aciertos << f.fallos << f.grupo;
                    for (const FilaPregunta &f : expected)
                        qWarning() << "expected" << f.clave << f.aciertos << f.fallos << f.grupo;
                }
                QVERIFY2(got == expected, what.constData());
            }
        }
        const QList<FilaJugador> got = store::resultados::jugadores(m.test.checker(), periodo, hoy);
        QVERIFY2(got == esperadosJugadores(m.test, log, periodo), name);
        for (const QString &grupo : { QStringLiteral("Grupo 1"), QStringLiteral("Grupo 2") }) {
            QCOMPARE(
                store::resultados::falladas(m.test.checker(), { m.ana, m.luis }, grupo, periodo),
                esperadasFalladas(log, c, { m.ana, m.luis }, grupo, periodo));
        }
    }
    // The same worked out by hand for the course, against a slip in the test's own sums: Ana
    // and Luis each missed the questions shown, Eva's miss is hers alone.
    const Periodo curso = store::resultados::periodo(Tipo::Curso, hoy);
    QCOMPARE(store::resultados::falladas(
                 m.test.checker(), { m.ana, m.luis }, QStringLiteral("Grupo 1"), curso),
        (QList<qint64> { m.q[0], m.q[1], m.q[2] }));
    QCOMPARE(
        store::resultados::falladas(m.test.checker(), { m.eva }, QStringLiteral("Grupo 1"), curso),
        (QList<qint64> { m.q[3] }));
    // q[0] and q[1] have two misses each in Grupo 1 this course, so a limit of 1 also checks that
    // the lower key wins the tie.
    const QList<FilaPregunta> top
        = store::resultados::preguntas(m.test.checker(), curso, QStringLiteral("Grupo 1"), 1, hoy);
    QCOMPARE(top.size(), 1);
    QCOMPARE(top.first().clave, m.q[0]); // missed twice, right once this course
    QCOMPARE(top.first().fallos, 2);
    // tasa takes the right answers and the total: 1 and 1 + 2 = 3.
    QCOMPARE(
        store::resultados::tasa(top.first().aciertos, top.first().aciertos + top.first().fallos),
        QStringLiteral("acertada 1 de 3"));
    QCOMPARE(top.first().tema, QStringLiteral("Geografía"));
    // On SQLite the answers at 23:30 UTC are November's an hour east; the server's zone here is
    // the fixture's.
    const QList<FilaPregunta> noviembre = store::resultados::preguntas(
        m.test.checker(), { QDate(2026, 11, 1), QDate(2026, 11, 1) }, {}, 10, hoy);
    if (backend() == Backend::Sqlite) {
        // Game 203 is the only one on that local day, and both of its answers are to q[2].
        QCOMPARE(noviembre.size(), 1);
        QCOMPARE(noviembre.first().clave, m.q[2]);
    }
}

// Here the lists are read between one undo and the next, so the counts must go down from what has
// already been read, and not just come out right for a finished log.
void tst_Resultados::undoTakesBackItsCounts()
{
    Mundo m;
    poblar(m);
    const QDate day(2026, 11, 16);
    importar(m.test,
        { { 1, 1, m.ana, 0, utc(day, 9), {}, m.q[0], QStringLiteral("B"), false },
            { 1, 2, m.luis, 10, utc(day, 9, 1), {}, m.q[0], QStringLiteral("A"), true } });
    // From Monday 16 to Sunday 22 November: it holds the day of the answers and also the 17th,
    // when the undos are logged.
    const Periodo semana { day, day.addDays(6) };
    QList<FilaPregunta> got
        = store::resultados::preguntas(m.test.checker(), semana, {}, 10, QDate(2026, 11, 18));
    QCOMPARE(got.size(), 1);
    QCOMPARE(got.first().aciertos, 1);
    QCOMPARE(got.first().fallos, 1);
    // Taken back, newest first; the undo is logged on a later day and still counts on the day
    // of its answer.
    importar(m.test, { { 1, 3, m.luis, -10, utc(day.addDays(1), 9), 2, {}, {}, {} } });
    got = store::resultados::preguntas(m.test.checker(), semana, {}, 10, QDate(2026, 11, 18));
    QCOMPARE(got.size(), 1);
    // Luis's right answer is gone, 1 to 0, while Ana's miss keeps the question in the list.
    QCOMPARE(got.first().aciertos, 0);
    QCOMPARE(got.first().fallos, 1);
    importar(m.test, { { 1, 4, m.ana, 0, utc(day.addDays(1), 9, 1), 1, {}, {}, {} } });
    // With both counts at 0 the question leaves the list instead of staying as a row of zeros. The
    // players' list and the missed questions must empty in the same way.
    QVERIFY(store::resultados::preguntas(m.test.checker(), semana, {}, 10, QDate(2026, 11, 18))
                .isEmpty());
    QVERIFY(store::resultados::jugadores(m.test.checker(), semana, QDate(2026, 11, 18)).isEmpty());
    QVERIFY(
        store::resultados::falladas(m.test.checker(), { m.ana }, QStringLiteral("Grupo 1"), semana)
            .isEmpty());
}

// Games restricted to missed questions. Each one is in its own block, so that a game is gone
// before the next is made on the same connection, and the restriction is set before Empezar.
void tst_Resultados::missedQuestionsGame()
{
    Mundo m;
    poblar(m);
    importar(m.test, logPreparado(m));
    const QHash<QString, QChar> correcta { { "P1", 'a' }, { "P2", 'a' }, { "P3", 'a' },
        { "P4", 'a' }, { "P5", 'a' }, { "P6", 'a' } };
    store::ConexionBD connection(m.test.settings());
    connection.open();
    {
        // Ana and Luis play (Eva is not active): this course they missed P1, P2 and P3 of
        // Grupo 1, not P4 (Eva's miss, and Ana's that was taken back).
        TPartida partida(connection);
        partida.soloFalladas({ QDate(2026, 9, 1), QDate(2026, 11, 18) });
        partida.Empezar(QStringLiteral("Grupo 1"));
        QVERIFY(!partida.sinElegidas());
        // Not shuffled, so the order is checked too. Every answer given is right, so the next game
        // finds the same three questions missed.
        QCOMPARE(preguntasDe(partida, correcta), (QStringList { "P1", "P2", "P3" }));
        partida.Terminar();
    }
    {
        TPartida partida(connection);
        partida.barajar(true, 7);
        partida.soloFalladas({ QDate(2026, 9, 1), QDate(2026, 11, 18) });
        partida.Empezar(QStringLiteral("Grupo 1"));
        QStringList asked = preguntasDe(partida, correcta);
        // The game is shuffled and any order will do: sorting leaves only the set of questions to
        // compare.
        asked.sort();
        QCOMPARE(asked, (QStringList { "P1", "P2", "P3" }));
        partida.Terminar();
    }
    {
        // Nothing missed in Grupo 2 before this week: the game says so and asks nothing.
        TPartida partida(connection);
        // The misses in Grupo 2 are those of q[4] on 16 November, one day after this period ends.
        partida.soloFalladas({ QDate(2026, 9, 1), QDate(2026, 11, 15) });
        partida.Empezar(QStringLiteral("Grupo 2"));
        QVERIFY(partida.sinElegidas());
        QVERIFY(!partida.quedanPreguntas());
        QCOMPARE(partida.vista().LMensaje, TPartida::textoSinFalladas());
        // Pressing an option with no question on show must leave the log as it was, so the rows
        // are counted before and after.
        const int before = m.test.scalar(QStringLiteral("select count(*) from jugada")).toInt();
        partida.Responder(Opcion::A);
        QCOMPARE(m.test.scalar(QStringLiteral("select count(*) from jugada")).toInt(), before);
    }
}

void tst_Resultados::chosenQuestionsGame()
{
    Mundo m;
    poblar(m);
    const QHash<QString, QChar> correcta { { "P1", 'a' }, { "P2", 'a' }, { "P3", 'a' },
        { "P4", 'a' }, { "P5", 'a' } };
    store::ConexionBD connection(m.test.settings());
    connection.open();
    TPartida partida(connection);
    // A key of another group is not asked: the game is on one group.
    partida.soloPreguntas({ m.q[3], m.q[1], m.q[4] });
    partida.Empezar(QStringLiteral("Grupo 1"));
    // The keys were given as q[3], q[1], q[4]. The questions come in the game's own order, P2
    // before P4, and P5 is left out as it belongs to Grupo 2.
    QCOMPARE(preguntasDe(partida, correcta), (QStringList { "P2", "P4" }));
    QVERIFY(partida.terminada());
    // A right answer keeps the turn, so both questions are Ana's: 2 x 10 points.
    QCOMPARE(m.test.scalar(QStringLiteral("select Puntuacion from jugador where Id = ?"), { m.ana })
                 .toInt(),
        20);
}

// The same comparison over a log written by the game itself, with its turns, undo and pass,
// instead of rows made up by the test.
void tst_Resultados::realGames()
{
    Mundo m;
    poblar(m);
    const QHash<QString, QChar> correcta { { "P1", 'a' }, { "P2", 'a' }, { "P3", 'a' },
        { "P4", 'a' } };
    store::ConexionBD connection(m.test.settings());
    connection.open();
    // Played inside a lambda so that the game is destroyed before its log is read. It returns the
    // two players who took part, for the missed questions below.
    const QList<qint64> answered = [&] {
        TPartida partida(connection);
        partida.Empezar(QStringLiteral("Grupo 1"));
        partida.Responder(Opcion::A); // Ana, P1, right
        partida.Responder(Opcion::A); // Ana, P2, right
        partida.Responder(Opcion::B); // Ana, P3, wrong: Luis
        partida.Responder(Opcion::A); // Luis, P3, right
        partida.Deshacer(); // Luis's right answer taken back
        partida.Pasar(); // Luis passes P3: Ana gets P4
        partida.Responder(Opcion::C); // Ana, P4, wrong: Luis
        partida.Responder(Opcion::A); // Luis, P4, right
        partida.Terminar();
        return QList<qint64> { m.ana, m.luis };
    }();
    // The game stamps its answers with the real time, so the periods have to be taken from the
    // real date and not from a fixed one.
    const QDate hoy = QDate::currentDate();
    const QList<std::pair<Fila, QDate>> log = leerLog(m.test);
    const Catalogo c = catalogo(m.test);
    using store::resultados::Tipo;
    for (const Tipo tipo : { Tipo::Semana, Tipo::Mes, Tipo::Curso }) {
        const Periodo periodo = store::resultados::periodo(tipo, hoy);
        QCOMPARE(store::resultados::preguntas(m.test.checker(), periodo, {}, 100, hoy),
            esperadasPreguntas(log, c, periodo, {}, 100));
        const QList<FilaJugador> jugadores
            = store::resultados::jugadores(m.test.checker(), periodo, hoy);
        QCOMPARE(jugadores, esperadosJugadores(m.test, log, periodo));
        // Whatever else the log keeps of wrong answers and passes, the right ones that stand are
        // Ana's two and Luis's one, with their points.
        QVERIFY(jugadores.size() >= 2);
        // Ana's 20 points are P1 and P2. Luis's 10 are P4 alone, because his right answer to P3
        // was undone.
        QCOMPARE(jugadores[0].id, m.ana);
        QCOMPARE(jugadores[0].aciertos, 2);
        QCOMPARE(jugadores[0].puntos, 20);
        QCOMPARE(jugadores[1].aciertos, 1);
        QCOMPARE(jugadores[1].puntos, 10);
        QCOMPARE(jugadores[0].puesto, 1);
        QCOMPARE(jugadores[1].puesto, 2);
        // The total began at 0 in poblar, so after one game it equals the points of the period.
        QCOMPARE(jugadores[0].total, 20);
    }
    // A game of what they missed in the last 30 days asks what the log says they missed.
    const Periodo treinta = store::resultados::ultimosDias(30, hoy);
    // Worked out from the log and not written as a fixed list, so the test holds for whatever the
    // game logs of wrong answers and passes.
    const QList<qint64> missed
        = esperadasFalladas(log, c, answered, QStringLiteral("Grupo 1"), treinta);
    QCOMPARE(
        store::resultados::falladas(m.test.checker(), answered, QStringLiteral("Grupo 1"), treinta),
        missed);
    TPartida partida(connection);
    partida.soloFalladas(treinta);
    partida.Empezar(QStringLiteral("Grupo 1"));
    QStringList expected;
    // missed is in ascending key order, so the comparison below also checks the order in which the
    // game asks.
    for (const qint64 clave : missed)
        expected << c.texto.value(clave);
    // With nothing missed, the game must show its message, and the comparison that follows is
    // between two empty lists.
    if (missed.isEmpty())
        QCOMPARE(partida.vista().LMensaje, TPartida::textoSinFalladas());
    QCOMPARE(preguntasDe(partida, correcta), expected);
}

void tst_Resultados::summariesAddedToAnEarlierLog()
{
    // A log kept before the summaries existed is summed into them when they are added, and the
    // summaries then go on from there.
    Mundo m;
    poblar(m);
    QSqlDatabase db = m.test.checker();
    // Takes the database back to the state before the summaries: their two tables and the trigger
    // on jugada. The trigger has to go as well, or the rows imported next would still fire it.
    for (const char *table : { "resumen_pregunta", "resumen_jugador" })
        m.test.exec(QStringLiteral("drop table %1").arg(QLatin1String(table)));
    if (backend() == Backend::Sqlite)
        m.test.exec(QStringLiteral("drop trigger jugada_resumen"));
    else
        m.test.exec(QStringLiteral("drop trigger jugada_resumen on jugada"));
    // Makes sure the drop is noticed; otherwise crearResumenes might find nothing to do and the
    // test would prove nothing.
    QVERIFY(!store::schema::guardaResumenes(db));
    QList<Fila> prepared = logPreparado(m);
    // The last three rows, game 206, are copied out before the list is shortened. The rest is in
    // the log when the summaries are made and is summed then; these come afterwards and must be
    // added as they are inserted.
    const QList<Fila> later = prepared.mid(prepared.size() - 3);
    prepared.resize(prepared.size() - 3);
    importar(m.test, prepared);
    store::schema::crearResumenes(db);
    QVERIFY(store::schema::guardaResumenes(db));
    store::schema::crearResumenes(db); // again: nothing counted twice
    importar(m.test, later);
    const QList<std::pair<Fila, QDate>> log = leerLog(m.test);
    const Catalogo c = catalogo(m.test);
    // Wide enough for the whole log, so a row summed twice or left out on either side of the
    // change shows in the counts.
    const Periodo todo { QDate(2020, 1, 1), QDate(2030, 1, 1) };
    const QDate hoy(2026, 11, 18);
    QCOMPARE(store::resultados::preguntas(db, todo, {}, 100, hoy),
        esperadasPreguntas(log, c, todo, {}, 100));
    QCOMPARE(store::resultados::jugadores(db, todo, hoy), esperadosJugadores(m.test, log, todo));
    const Periodo curso = store::resultados::periodo(store::resultados::Tipo::Curso, hoy);
    QCOMPARE(store::resultados::preguntas(db, curso, QStringLiteral("Grupo 1"), 100, hoy),
        esperadasPreguntas(log, c, curso, QStringLiteral("Grupo 1"), 100));
}

void tst_Resultados::csvOfEachList()
{
    // The text has both a quote and a comma: the field has to be put in quotes and its own quotes
    // doubled. Respuestas is not stored but added up, 3 + 11 = 14.
    QList<FilaPregunta> preguntas { { 7, QStringLiteral("¿Dónde está \"Lugo\", en Galicia?"),
        QStringLiteral("Grupo 1"), QStringLiteral("Geografía"), 3, 11 } };
    QCOMPARE(store::resultados::csvPreguntas(preguntas),
        QByteArray("Pregunta,Grupo,Tema,Aciertos,Fallos,Respuestas\r\n"
                   "\"¿Dónde está \"\"Lugo\"\", en Galicia?\",Grupo 1,Geografía,3,11,14\r\n"));
    // By position: id, name, right, wrong, points of the period, total and place. Luis has the
    // higher total, 300 against 120, and still comes second, since the points go first.
    const QList<FilaJugador> jugadores { { 1, QStringLiteral("Ana"), 4, 2, 40, 120, 1 },
        { 2, QStringLiteral("Luis"), 1, 5, 10, 300, 2 } };
    QCOMPARE(store::resultados::csvJugadores(jugadores),
        QByteArray("Jugador,Aciertos,Fallos,Respuestas\r\nAna,4,2,6\r\nLuis,1,5,6\r\n"));
    // The same rows as above with other columns: place, points and total here, counts of answers
    // in the list before.
    QCOMPARE(store::resultados::csvClasificacion(jugadores),
        QByteArray("Puesto,Jugador,Puntos,Puntuación\r\n1,Ana,40,120\r\n2,Luis,10,300\r\n"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lista.csv"));
    store::resultados::guardarCsv(path, store::resultados::csvJugadores(jugadores));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Opened without the Text flag, so the \r\n line ends come back as written and the bytes can
    // be compared directly.
    QCOMPARE(file.readAll(), store::resultados::csvJugadores(jugadores));
    // A folder that cannot take the file: the error says so and names it.
    const QString bad = dir.filePath(QStringLiteral("no/existe.csv"));
    // The folder "no" does not exist inside the temporary one, so the write has to fail with an
    // error and not pass in silence.
    QVERIFY(testsupport::errorOf([&] {
        store::resultados::guardarCsv(bad, "x");
    }).contains(QStringLiteral("existe.csv")));
}

QTEST_GUILESS_MAIN(tst_Resultados)
#include "tst_Resultados.moc"
