// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// The dataset layer on a real database: states, cursor moves, storing, the field rules, the
// lookup of topic names, and how the connection copes with bad settings.
#include "store/connection/Schema.h"
#include "store/connection/Sql.h"
#include "store/connection/StoreError.h"
#include "store/operations/Database.h"
#include "support/TestDatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <sys/stat.h>

using store::DataSetState;
using testsupport::errorOf;
using testsupport::TestDatabase;

namespace {

// Reads by row index through textAt, so the cursor stays where it is and a test can call this
// between moves. A row still being inserted counts too and gives an empty string until its name is
// set.
QStringList names(const store::DataSet &ds)
{
    QStringList result;
    for (int row = 0; row < ds.recordCount(); ++row)
        result << ds.textAt(row, QStringLiteral("Jugador"));
    return result;
}

} // namespace

// Qt Test runs each private slot as a test of its own. A slot ending in _data is not a test: it
// fills the table of cases for the slot with the same name, which then runs once per case. Where a
// test has both, TestDatabase is declared before store::Database, so the store closes its side
// first when the locals are destroyed in reverse order. The checks through test.scalar and
// test.rows ask the database itself, not the dataset's memory.
class tst_DataSet : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void opensOnFirstRow();
    void moves_data();
    void moves();
    void emptyDataSet();
    void insertStoresNewRowWithDefaults();
    void insertGoesBeforeCurrentRow();
    void requiredFieldIsChecked();
    void pendingEditFinishedByMoves_data();
    void pendingEditFinishedByMoves();
    void cancelAndDelete();
    void modifiedFlag();
    void stateErrorsCarryTheName();
    void booleanText_data();
    void booleanText();
    void fieldWidthsAndRanges();
    void lookupShowsTopicName();
    void choosingLookupStoresTopicId();
    void refreshReadsOthersChanges();
    void identicalQuestionsChangeOneByOne();
    void editKeepsScoreStoredMeanwhile();
    void topicIdRefusedByDatabase_data();
    void topicIdRefusedByDatabase();
    void textsRoundTrip_data();
    void textsRoundTrip();
    void largeTableFetchesOnDemand();
    void foreignTablesWithoutKeysWork();
    void startUpFailures();
    void sqliteFileRules();
    void passwordFileMustBePrivate();
    void noDriverLogIsWritten();
};

// The players are added before open(), so the dataset has two rows to stand on. Opening must leave
// the cursor on row 0 with bof set and eof clear, and booleans must read as "Sí" and "No".
void tst_DataSet::opensOnFirstRow()
{
    TestDatabase test;
    test.addPlayer(QStringLiteral("Ana"), true);
    test.addPlayer(QStringLiteral("Luis"), false);
    store::Database db(test.settings());
    db.open();
    QCOMPARE(db.TJugadores.state(), DataSetState::Browse);
    QCOMPARE(db.TJugadores.recNo(), 0);
    QVERIFY(db.TJugadores.bof());
    QVERIFY(!db.TJugadores.eof());
    QCOMPARE(db.TJugadores.asText(QStringLiteral("Jugador")), QStringLiteral("Ana"));
    QCOMPARE(db.TJugadores.asText(QStringLiteral("Activo")), QStringLiteral("Sí"));
    // textAt takes a row number, so the second player is read while the cursor stays on the first.
    QCOMPARE(db.TJugadores.textAt(1, QStringLiteral("Activo")), QStringLiteral("No"));
    QVERIFY(db.TTemas.active()); // the questions' lookup opened the topics
}

// Each case starts on row 0 of three rows, as open() leaves it. The flags tell about the last move
// and not just the position: eof comes from a Next that finds no further row, or from Last.
void tst_DataSet::moves_data()
{
    QTest::addColumn<QString>("moves"); // F first, L last, N next, P prior
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("bof");
    QTest::addColumn<bool>("eof");
    QTest::newRow("next clears bof") << "N" << 1 << false << false;
    // Row 2 is the last row, yet eof is still clear because both moves succeeded. A loop that runs
    // until eof depends on this, or it would skip the last row.
    QTest::newRow("next onto last row keeps eof clear") << "NN" << 2 << false << false;
    QTest::newRow("next on last row sets eof") << "NNN" << 2 << false << true;
    // Last reaches the same row as "NN" but sets eof at once, without a failed Next.
    QTest::newRow("last sets eof") << "L" << 2 << false << true;
    QTest::newRow("prior on first sets bof") << "P" << 0 << true << false;
    QTest::newRow("first after last") << "LF" << 0 << true << false;
    QTest::newRow("prior clears eof") << "LP" << 1 << false << false;
}

void tst_DataSet::moves()
{
    QFETCH(QString, moves);
    TestDatabase test;
    for (const char *name : { "A", "B", "C" })
        test.addPlayer(QString::fromLatin1(name), true);
    store::Database db(test.settings());
    db.open();
    // Plays the moves one letter at a time, so "LP" goes from row 0 to 2 and back to 1. Only the
    // state after the last letter is checked.
    for (const QChar move : moves) {
        switch (move.toLatin1()) {
        case 'F':
            db.TJugadores.First();
            break;
        case 'L':
            db.TJugadores.Last();
            break;
        case 'N':
            db.TJugadores.Next();
            break;
        case 'P':
            db.TJugadores.Prior();
            break;
        }
    }
    // QTEST compares with the named column of the current case, so these columns need no QFETCH.
    QTEST(db.TJugadores.recNo(), "row");
    QTEST(db.TJugadores.bof(), "bof");
    QTEST(db.TJugadores.eof(), "eof");
}

// With no rows there is no current row: recNo is -1, both flags are set, and reading a field gives
// an empty text or 0 instead of an error. Delete raises an error, since it needs a row.
void tst_DataSet::emptyDataSet()
{
    TestDatabase test;
    store::Database db(test.settings());
    db.open();
    store::Table &players = db.TJugadores;
    QCOMPARE(players.recNo(), -1);
    QVERIFY(players.bof() && players.eof());
    QCOMPARE(players.asText(QStringLiteral("Jugador")), QString());
    QCOMPARE(players.asInteger(QStringLiteral("Puntuacion")), 0);
    QCOMPARE(errorOf([&] { players.Delete(); }),
        QStringLiteral("TJugadores: Cannot perform this operation on an empty dataset"));
    players.Next(); // nothing is raised
    players.Edit(); // on an empty table Edit inserts
    QCOMPARE(players.state(), DataSetState::Insert);
    // The pending row already counts, though nothing has been stored.
    QCOMPARE(players.recordCount(), 1);
}

// Only Jugador and Activo are set. Id and Puntuacion have to be filled in during storing, and the
// dataset must show them afterwards without being reopened.
void tst_DataSet::insertStoresNewRowWithDefaults()
{
    TestDatabase test;
    store::Database db(test.settings());
    db.open();
    store::Table &players = db.TJugadores;
    players.Insert();
    players.setText(QStringLiteral("Jugador"), QStringLiteral("Ana"));
    players.setText(QStringLiteral("Activo"), QStringLiteral("Sí"));
    players.Post();
    QCOMPARE(players.state(), DataSetState::Browse);
    const QList<QVariantList> rows
        = test.rows(QStringLiteral("select Id, Jugador, Activo, Puntuacion from jugador"));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0][1].toString(), QStringLiteral("Ana"));
    // The raw value passes through normaliseBoolean first, so the check does not depend on how a
    // driver hands back a boolean. SQLite, for one, has no boolean type of its own.
    QCOMPARE(store::normaliseBoolean(rows[0][2]).toBool(), true);
    QCOMPARE(rows[0][3].toInt(), 0); // new players start at 0
    // The Id in the dataset must be the one the database holds, because later edits and deletes of
    // this player start from the row in memory.
    QCOMPARE(players.asInteger(QStringLiteral("Id")), rows[0][0].toLongLong());
    QCOMPARE(players.asText(QStringLiteral("Puntuacion")), QStringLiteral("0"));
}

// Insert takes the place of the current row and pushes it down, while Append goes after the last
// row. In both cases the new row becomes the current one.
void tst_DataSet::insertGoesBeforeCurrentRow()
{
    TestDatabase test;
    for (const char *name : { "A", "B", "C" })
        test.addPlayer(QString::fromLatin1(name), true);
    store::Database db(test.settings());
    db.open();
    store::Table &players = db.TJugadores;
    players.Next();
    players.Insert();
    // The cursor was on B at row 1, so the new row is now row 1 and B has moved to row 2.
    QCOMPARE(players.recNo(), 1);
    QCOMPARE(names(players), (QStringList { "A", "", "B", "C" }));
    players.setText(QStringLiteral("Jugador"), QStringLiteral("X"));
    players.setBoolean(QStringLiteral("Activo"), false);
    players.Post();
    QCOMPARE(names(players), (QStringList { "A", "X", "B", "C" }));
    players.Append();
    // Four rows are stored by now, at 0 to 3, so the appended one is row 4.
    QCOMPARE(players.recNo(), 4);
    players.Cancel();
    QCOMPARE(players.recNo(), 1); // back on the row that was current
    QCOMPARE(test.scalar(QStringLiteral("select count(*) from jugador")).toInt(), 4);
}

// Activo is never set, so the row has no value for it, which is not the same as "No". Post must
// refuse the row before anything reaches the database, and the dataset must stay in insert state
// so that the missing field can still be filled in.
void tst_DataSet::requiredFieldIsChecked()
{
    TestDatabase test;
    store::Database db(test.settings());
    db.open();
    db.TJugadores.Insert();
    db.TJugadores.setText(QStringLiteral("Jugador"), QStringLiteral("Ana"));
    QCOMPARE(
        errorOf([&] { db.TJugadores.Post(); }), QStringLiteral("Field 'Activo' must have a value"));
    QCOMPARE(db.TJugadores.state(), DataSetState::Insert);
    QCOMPARE(test.scalar(QStringLiteral("select count(*) from jugador")).toInt(), 0);
}

// Builds 14 cases: seven operations, each run with and without a change to the row being edited.
// The row count is 3 in all of them, since finishing an edit neither adds nor removes a player.
void tst_DataSet::pendingEditFinishedByMoves_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<bool>("change"); // write a field before the operation
    QTest::addColumn<QString>("stored"); // name of the second player afterwards
    QTest::addColumn<int>("rows");
    for (const char *operation :
        { "First", "Prior", "Next", "Last", "Insert", "Refresh", "moveTo" }) {
        QTest::addRow("%s stores a changed row", operation) << operation << true << "Z" << 3;
        QTest::addRow("%s drops an unchanged one", operation) << operation << false << "B" << 3;
    }
}

// Leaving a row that is being edited acts as Post when a field was changed and as Cancel when none
// was. Either way the dataset must be back in browse state.
void tst_DataSet::pendingEditFinishedByMoves()
{
    QFETCH(QString, operation);
    QFETCH(bool, change);
    TestDatabase test;
    for (const char *name : { "A", "B", "C" })
        test.addPlayer(QString::fromLatin1(name), true);
    store::Database db(test.settings());
    db.open();
    store::Table &players = db.TJugadores;
    players.Next();
    players.Edit();
    if (change)
        players.setText(QStringLiteral("Jugador"), QStringLiteral("Z"));
    // The keys must match the operation names in the data function. A name without an entry would
    // give an empty std::function, and calling that throws.
    const QMap<QString, std::function<void()>> operations {
        { QStringLiteral("First"), [&] { players.First(); } },
        { QStringLiteral("Prior"), [&] { players.Prior(); } },
        { QStringLiteral("Next"), [&] { players.Next(); } },
        { QStringLiteral("Last"), [&] { players.Last(); } },
        { QStringLiteral("Insert"),
            [&] {
                // Insert first finishes the edit of B and then starts a row of its own. Cancel
                // drops that new row, so the browse check below holds for this operation as well.
                players.Insert();
                players.Cancel();
            } },
        { QStringLiteral("Refresh"), [&] { players.Refresh(); } },
        { QStringLiteral("moveTo"), [&] { players.moveTo(2); } },
    };
    operations[operation]();
    QCOMPARE(players.state(), DataSetState::Browse);
    // Only the second player can be called Z or B, so the query finds exactly one row and its name
    // tells whether the edit was stored.
    QTEST(test.scalar(QStringLiteral("select Jugador from jugador where Jugador in ('Z', 'B')"))
              .toString(),
        "stored");
    QTEST(test.scalar(QStringLiteral("select count(*) from jugador")).toInt(), "rows");

    // A new row left unchanged is dropped by a move, and the rows below it keep their place.
    players.First();
    // The new row takes row 0 and shifts A, B and C to rows 1, 2 and 3.
    players.Insert();
    QCOMPARE(players.recordCount(), 4);
    // Row 2 is B at the time of the call. Dropping the unchanged row 0 moves B up to row 1, so the
    // target has to be adjusted; keeping the number 2 would land on C.
    players.moveTo(2);
    QCOMPARE(players.recordCount(), 3);
    QCOMPARE(players.recNo(), 1);
}

// Follows one cursor through cancelled edits and deletes. What Delete does depends on the state:
// in browse it removes the stored row, in insert it only gives up the pending one.
void tst_DataSet::cancelAndDelete()
{
    TestDatabase test;
    for (const char *name : { "A", "B", "C" })
        test.addPlayer(QString::fromLatin1(name), true);
    store::Database db(test.settings());
    db.open();
    store::Table &players = db.TJugadores;
    players.Next();
    players.Edit();
    players.setText(QStringLiteral("Jugador"), QStringLiteral("Z"));
    players.Cancel();
    QCOMPARE(players.asText(QStringLiteral("Jugador")), QStringLiteral("B"));
    players.Cancel(); // in browse it does nothing

    // The cursor is still on B, so the new row goes in front of it, and dropping that row makes B
    // current again.
    players.Insert();
    players.setText(QStringLiteral("Jugador"), QStringLiteral("new"));
    players.Delete(); // in insert state it only drops the new row
    QCOMPARE(players.state(), DataSetState::Browse);
    QCOMPARE(test.scalar(QStringLiteral("select count(*) from jugador")).toInt(), 3);

    // Now in browse state, the same call removes B from the database. The cursor keeps its number,
    // 1, which now belongs to C.
    players.Delete();
    QCOMPARE(names(players), (QStringList { "A", "C" }));
    QCOMPARE(players.recNo(), 1);
    QCOMPARE(
        test.scalar(QStringLiteral("select count(*) from jugador where Jugador = 'B'")).toInt(), 0);
    players.Last();
    // C was the last row, so row 1 no longer exists and the cursor falls back to A at row 0.
    players.Delete();
    QCOMPARE(players.recNo(), 0);
}

// Modified turns true with the first written field, not with Edit, and Post clears it. The moves
// rely on this difference to decide between storing a row and dropping it.
void tst_DataSet::modifiedFlag()
{
    TestDatabase test;
    test.addPlayer(QStringLiteral("A"), true);
    store::Database db(test.settings());
    db.open();
    store::Table &players = db.TJugadores;
    // The spy is created after open(), so the state change made by opening is not counted.
    QSignalSpy states(&players, &store::DataSet::stateChanged);
    players.Edit();
    QVERIFY(!players.Modified());
    players.setText(QStringLiteral("Jugador"), QStringLiteral("B"));
    QVERIFY(players.Modified());
    players.Post();
    QVERIFY(!players.Modified());
    // One signal for entering edit state and one for returning to browse. Writing a field must not
    // add another.
    QCOMPARE(states.count(), 2);
}

// The message starts with the dataset's name, so a user with several tables open can tell which
// one refused. A closed dataset refuses Next, while an open but empty one lets it pass.
void tst_DataSet::stateErrorsCarryTheName()
{
    TestDatabase test;
    test.addPlayer(QStringLiteral("A"), true);
    store::Database db(test.settings());
    db.open();
    QCOMPARE(
        errorOf([&] { db.TJugadores.setText(QStringLiteral("Jugador"), QStringLiteral("x")); }),
        QStringLiteral("TJugadores: Dataset not in edit or insert mode"));
    db.TJugadores.Close();
    QCOMPARE(errorOf([&] { db.TJugadores.Next(); }),
        QStringLiteral("TJugadores: Cannot perform this operation on a closed dataset"));
}

// Either word may be shortened to its first letter and typed in either case. The accent counts,
// however, and extra letters are refused.
void tst_DataSet::booleanText_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown"); // empty when refused or emptied
    QTest::addColumn<bool>("refused");
    QTest::newRow("Sí") << "Sí"
                        << "Sí" << false;
    // Ignoring case has to work for the accented letter too, not only for ASCII.
    QTest::newRow("capital SÍ") << "SÍ"
                                << "Sí" << false;
    QTest::newRow("single s") << "s"
                              << "Sí" << false;
    QTest::newRow("No") << "No"
                        << "No" << false;
    QTest::newRow("n") << "n"
                       << "No" << false;
    QTest::newRow("NO") << "NO"
                        << "No" << false;
    // Empty text is not an error: it yields no value at all, which differs from "No".
    QTest::newRow("empty empties") << ""
                                   << "" << false;
    QTest::newRow("no accent") << "Si"
                               << "" << true;
    QTest::newRow("other word") << "yes"
                                << "" << true;
    QTest::newRow("longer than Sí") << "Sís"
                                    << "" << true;
}

// Parses the text twice: once to see whether it is refused, and again for the value if it is not.
void tst_DataSet::booleanText()
{
    QFETCH(QString, typed);
    QFETCH(bool, refused);
    // Turns the outcome into a text, empty when nothing was thrown. Only FieldError is caught, so
    // an exception of another kind still fails the test.
    const QString error = [&] {
        try {
            (void)store::parseBoolean(typed, QStringLiteral("Activo"));
        } catch (const store::FieldError &e) {
            return e.message();
        }
        return QString();
    }();
    QCOMPARE(!error.isEmpty(), refused);
    if (refused) {
        QCOMPARE(error,
            QStringLiteral("'%1' is not a valid boolean value for field 'Activo'").arg(typed));
        // Without this return the second parse below would throw outside the try block.
        return;
    }
    const std::optional<bool> parsed = store::parseBoolean(typed, QStringLiteral("Activo"));
    // An optional without a value is shown as empty text, so an emptied field and "No" stay apart.
    QTEST(parsed ? store::booleanText(*parsed) : QString(), "shown");
}

// The rules apply as soon as a field is set, not only at Post. A refused text leaves the earlier
// value and the edit state alone, so the Post at the end still stores the 200 characters.
void tst_DataSet::fieldWidthsAndRanges()
{
    TestDatabase test;
    test.addPlayer(QStringLiteral("A"), true);
    store::Database db(test.settings());
    db.open();
    store::Table &players = db.TJugadores;
    players.Edit();
    players.setText(QStringLiteral("Jugador"), QString(200, QLatin1Char('x')));
    QVERIFY(!errorOf([&] {
        // One character over the limit of 200 must be refused, not cut off silently.
        players.setText(QStringLiteral("Jugador"), QString(201, QLatin1Char('x')));
    }).isEmpty());
    // 2147483648 is one more than the largest signed 32-bit number, 2147483647. The text is a
    // proper number, so only the range check can refuse it.
    QVERIFY(errorOf([&] {
        players.setText(QStringLiteral("Puntuacion"), QStringLiteral("2147483648"));
    }).contains(QLatin1String("Puntuacion")));
    QCOMPARE(
        errorOf([&] { players.setText(QStringLiteral("Puntuacion"), QStringLiteral("diez")); }),
        QStringLiteral("'diez' is not a valid integer value for field 'Puntuacion'"));
    QCOMPARE(errorOf([&] { players.setText(QStringLiteral("Activo"), QStringLiteral("quizá")); }),
        QStringLiteral("'quizá' is not a valid boolean value for field 'Activo'"));
    players.Post();
    QCOMPARE(test.scalar(QStringLiteral("select Jugador from jugador")).toString(),
        QString(200, QLatin1Char('x')));
}

// LTema is no column of the questions table: its text is found by looking up the question's Tema
// among the topics. An unknown id shows as empty text and is no error.
void tst_DataSet::lookupShowsTopicName()
{
    TestDatabase test;
    test.addTopic(QStringLiteral("GEO"), QStringLiteral("Geografía"));
    test.addTopic(QStringLiteral("HIS"), QString(120, QLatin1Char('h')));
    test.addQuestion(QStringLiteral("q1"), QStringLiteral("a"), QStringLiteral("a"),
        QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("GEO"), QStringLiteral("Grupo 1"));
    test.addQuestion(QStringLiteral("q2"), QStringLiteral("a"), QStringLiteral("a"),
        QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("NADA"),
        QStringLiteral("Grupo 1"));
    test.addQuestion(QStringLiteral("q3"), QStringLiteral("a"), QStringLiteral("a"),
        QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("HIS"), QStringLiteral("Grupo 1"));
    store::Database db(test.settings());
    db.open();
    QCOMPARE(db.TPreguntas.textAt(0, QStringLiteral("LTema")), QStringLiteral("Geografía"));
    QCOMPARE(db.TPreguntas.textAt(1, QStringLiteral("LTema")), QString()); // no such topic
    // The topic's name has 120 characters, but the lookup field shows only the first 100.
    QCOMPARE(db.TPreguntas.textAt(2, QStringLiteral("LTema")), QString(100, QLatin1Char('h')));
}

// The lookup works in both directions. Setting LTema finds the topic with that name and writes its
// id into Tema; setting Tema changes the name that LTema shows.
void tst_DataSet::choosingLookupStoresTopicId()
{
    TestDatabase test;
    test.addTopic(QStringLiteral("GEO"), QStringLiteral("Geografía"));
    test.addTopic(QStringLiteral("ART"), QStringLiteral("Arte"));
    test.addQuestion(QStringLiteral("q1"), QStringLiteral("a"), QStringLiteral("a"),
        QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("GEO"), QStringLiteral("Grupo 1"));
    store::Database db(test.settings());
    db.open();
    db.TPreguntas.Edit();
    db.TPreguntas.setText(QStringLiteral("LTema"), QStringLiteral("Arte"));
    // Tema already holds the new id before Post, so the two fields agree while the row is still
    // being edited.
    QCOMPARE(db.TPreguntas.asText(QStringLiteral("Tema")), QStringLiteral("ART"));
    QCOMPARE(db.TPreguntas.asText(QStringLiteral("LTema")), QStringLiteral("Arte"));
    db.TPreguntas.Post();
    QCOMPARE(
        test.scalar(QStringLiteral("select Tema from pregunta")).toString(), QStringLiteral("ART"));

    // A topic added through the topics table shows at once.
    db.TTemas.Append();
    db.TTemas.setText(QStringLiteral("ID"), QStringLiteral("NEW"));
    db.TTemas.setText(QStringLiteral("Nombre"), QStringLiteral("Nuevo tema"));
    db.TTemas.Post();
    db.TPreguntas.Edit();
    // This time the id is set directly. The name can only be found if the lookup sees the topic
    // posted just above, as the questions are neither refreshed nor reopened.
    db.TPreguntas.setValue(QStringLiteral("Tema"), QStringLiteral("NEW"));
    QCOMPARE(db.TPreguntas.asText(QStringLiteral("LTema")), QStringLiteral("Nuevo tema"));
}

// Refresh must bring in changed values and new rows while the cursor stays on the same player,
// here B.
void tst_DataSet::refreshReadsOthersChanges()
{
    TestDatabase test;
    test.addPlayer(QStringLiteral("A"), true);
    const qint64 b = test.addPlayer(QStringLiteral("B"), true);
    store::Database db(test.settings());
    db.open();
    db.TJugadores.Last();
    QCOMPARE(db.TJugadores.asInteger(QStringLiteral("Puntuacion")), 0);
    // This goes straight to the database, behind the dataset's back, so the dataset still holds
    // the old score of 0 until Refresh.
    test.exec(QStringLiteral("update jugador set Puntuacion = 50 where Id = ?"), { b });
    test.addPlayer(QStringLiteral("C"), true);
    db.TJugadores.Refresh();
    QCOMPARE(db.TJugadores.recordCount(), 3);
    QCOMPARE(db.TJugadores.asText(QStringLiteral("Jugador")), QStringLiteral("B"));
    QCOMPARE(db.TJugadores.asInteger(QStringLiteral("Puntuacion")), 50);
}

// The two questions are equal in every column the test fills in, so comparing those contents
// cannot tell them apart. An update or delete that matched on them alone would hit both rows.
void tst_DataSet::identicalQuestionsChangeOneByOne()
{
    TestDatabase test;
    for (int i = 0; i < 2; ++i)
        test.addQuestion(QStringLiteral("igual"), QStringLiteral("a"), QStringLiteral("a"),
            QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("T"),
            QStringLiteral("Grupo 1"));
    store::Database db(test.settings());
    db.open();
    db.TPreguntas.Last();
    db.TPreguntas.Edit();
    db.TPreguntas.setText(QStringLiteral("Pregunta"), QStringLiteral("distinta"));
    db.TPreguntas.Post();
    QCOMPARE(test.scalar(QStringLiteral("select count(*) from pregunta where Pregunta = 'igual'"))
                 .toInt(),
        1);
    QCOMPARE(
        test.scalar(QStringLiteral("select count(*) from pregunta where Pregunta = 'distinta'"))
            .toInt(),
        1);
    // The cursor is still on the changed question, so "igual" must be the one that remains.
    db.TPreguntas.Delete();
    QCOMPARE(test.scalar(QStringLiteral("select count(*) from pregunta")).toInt(), 1);
    QCOMPARE(test.scalar(QStringLiteral("select Pregunta from pregunta")).toString(),
        QStringLiteral("igual"));
}

// Post must write only the fields that were changed. Writing the whole row would put back the
// score of 0 read at open() and lose the 10 points stored in between.
void tst_DataSet::editKeepsScoreStoredMeanwhile()
{
    TestDatabase test;
    const qint64 id = test.addPlayer(QStringLiteral("Ana"), true);
    store::Database db(test.settings());
    db.open();
    db.TJugadores.Edit();
    db.TJugadores.setText(QStringLiteral("Jugador"), QStringLiteral("Ana María"));
    // A game stores a score while the name is being edited.
    test.exec(
        QStringLiteral("update jugador set Puntuacion = Puntuacion + 10 where Id = ?"), { id });
    // The stored row no longer equals the one that was read, yet Post must still find it.
    db.TJugadores.Post();
    QCOMPARE(test.scalar(QStringLiteral("select Puntuacion from jugador")).toInt(), 10);
    QCOMPARE(test.scalar(QStringLiteral("select Jugador from jugador")).toString(),
        QStringLiteral("Ana María"));
}

void tst_DataSet::topicIdRefusedByDatabase_data()
{
    QTest::addColumn<QString>("id");
    QTest::newRow("duplicate") << "GEO";
    QTest::newRow("empty") << "";
}

// Setting either id raises nothing; the refusal comes with Post. An error from the database must
// leave the dataset in insert state with its texts, so that the user can correct the id and try
// again.
void tst_DataSet::topicIdRefusedByDatabase()
{
    QFETCH(QString, id);
    TestDatabase test;
    test.addTopic(QStringLiteral("GEO"), QStringLiteral("Geografía"));
    store::Database db(test.settings());
    db.open();
    db.TTemas.Insert();
    db.TTemas.setText(QStringLiteral("ID"), id);
    db.TTemas.setText(QStringLiteral("Nombre"), QStringLiteral("Otra"));
    const QString error = errorOf([&] { db.TTemas.Post(); });
    QVERIFY2(!error.isEmpty(), "the database must refuse the topic");
    QCOMPARE(db.TTemas.state(), DataSetState::Insert); // nothing lost: the row is still there
    QCOMPARE(db.TTemas.asText(QStringLiteral("Nombre")), QStringLiteral("Otra"));
    QCOMPARE(test.scalar(QStringLiteral("select count(*) from tema")).toInt(), 1);
}

// The cases cover the whole character set, a long text with line breaks, and a text that would end
// an SQL string early if it were pasted into a statement instead of being bound as a value.
void tst_DataSet::textsRoundTrip_data()
{
    QTest::addColumn<QString>("text");
    QString cp1252;
    for (int c = 0x20; c < 0x7f; ++c)
        cp1252 += QChar(c);
    // These characters are written out because the code page places them at 0x80 to 0x9f, where
    // Unicode has control characters. The ranges on either side have the same numbers in both, so
    // the loops can count through them.
    cp1252 += QString::fromUtf8("€‚ƒ„…†‡ˆ‰Š‹ŒŽ‘’“”•–—˜™š›œžŸ");
    for (int c = 0xa0; c <= 0xff; ++c)
        cp1252 += QChar(c);
    QTest::newRow("every code page 1252 character") << cp1252;
    QString long5000;
    // The loop runs past 5000 characters and the text is then cut to exactly that length.
    while (long5000.size() < 5000)
        long5000 += QStringLiteral("¿Año, niño, acción?\nÁÉÍÓÚ üñ ");
    long5000.truncate(5000);
    QTest::newRow("5000 characters with line breaks") << long5000;
    QTest::newRow("quotes and SQL") << QStringLiteral("'); drop table jugador; --");
}

// Compares the text in three places: in the dataset after Post, in the database itself, and in a
// second store that has to read it afresh.
void tst_DataSet::textsRoundTrip()
{
    QFETCH(QString, text);
    TestDatabase test;
    store::Database db(test.settings());
    db.open();
    db.TPreguntas.Insert();
    db.TPreguntas.setText(QStringLiteral("Pregunta"), text);
    db.TPreguntas.setText(QStringLiteral("Grupo"), QStringLiteral("Grupo 1"));
    db.TPreguntas.Post();
    QCOMPARE(db.TPreguntas.asText(QStringLiteral("Pregunta")), text);
    QCOMPARE(test.scalar(QStringLiteral("select Pregunta from pregunta")).toString(), text);
    store::Database again(test.settings());
    // An empty text from errorOf means that open() raised nothing.
    QCOMPARE(errorOf([&] { again.open(); }), QString());
    QCOMPARE(again.TPreguntas.asText(QStringLiteral("Pregunta")), text);
}

// Opening a table must not load it whole: recordCount knows all 3000 rows while only a batch of
// them is held in memory. Other rows are fetched when something asks for them.
void tst_DataSet::largeTableFetchesOnDemand()
{
    TestDatabase test;
    QSqlDatabase checker = test.checker();
    // One transaction around all the inserts keeps this quick, because otherwise each row would be
    // committed on its own.
    QVERIFY(checker.transaction());
    QSqlQuery insert(checker);
    QVERIFY(insert.prepare(
        QStringLiteral("insert into pregunta (Pregunta, Grupo) values (?, 'Grupo 1')")));
    for (int i = 0; i < 3000; ++i) {
        insert.bindValue(0, QStringLiteral("Pregunta %1").arg(i));
        QVERIFY(insert.exec());
    }
    QVERIFY(checker.commit());
    store::Database db(test.settings());
    db.open();
    QCOMPARE(db.TPreguntas.recordCount(), 3000);
    QVERIFY(db.TPreguntas.cachedRowCount() <= store::Table::BatchSize);
    db.TPreguntas.Last();
    QCOMPARE(db.TPreguntas.asText(QStringLiteral("Pregunta")), QStringLiteral("Pregunta 2999"));
    db.TPreguntas.First();
    QCOMPARE(db.TPreguntas.asText(QStringLiteral("Pregunta")), QStringLiteral("Pregunta 0"));
    // Going to the last row and back may leave two batches in memory, one from each end of the
    // table.
    QVERIFY(db.TPreguntas.cachedRowCount() <= 2 * store::Table::BatchSize);
    // Row 1500 lies in the middle, beyond the reach of both batches. Reading it below therefore
    // proves that a missing row is fetched on request, and by its number.
    QVERIFY(!db.TPreguntas.isCached(1500));
    QCOMPARE(
        db.TPreguntas.textAt(1500, QStringLiteral("Pregunta")), QStringLiteral("Pregunta 1500"));
}

// The new table has no Id column and holds two equal rows, so neither an id nor the contents can
// single out the row to update.
void tst_DataSet::foreignTablesWithoutKeysWork()
{
    // Someone else's tables, with exactly the program's columns and no key of their own.
    TestDatabase test;
    test.dropTable(QStringLiteral("pregunta"));
    test.exec(QStringLiteral(
        "create table pregunta (Pregunta text, RespuestaValida text, Respuesta1 text, "
        "Respuesta2 text, Respuesta3 text, Tema varchar(20), Grupo varchar(20))"));
    for (int i = 0; i < 2; ++i)
        test.addQuestion(QStringLiteral("igual"), QStringLiteral("a"), QStringLiteral("a"),
            QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("T"),
            QStringLiteral("Grupo 1"));
    store::Database db(test.settings());
    db.open();
    db.TPreguntas.Next();
    db.TPreguntas.Edit();
    db.TPreguntas.setText(QStringLiteral("Pregunta"), QStringLiteral("una"));
    db.TPreguntas.Post();
    db.TPreguntas.Edit();
    db.TPreguntas.setText(QStringLiteral("Respuesta1"), QStringLiteral("otra"));
    db.TPreguntas.Post(); // the row is still found after its first change
    // Both changes must have landed on the same row, and the check after this one shows that its
    // twin was left alone.
    QCOMPARE(
        test.scalar(
                QStringLiteral(
                    "select count(*) from pregunta where Pregunta = 'una' and Respuesta1 = 'otra'"))
            .toInt(),
        1);
    QCOMPARE(test.scalar(QStringLiteral("select count(*) from pregunta where Pregunta = 'igual'"))
                 .toInt(),
        1);
}

// Each block has its own store::Database, so one failed connection is gone before the next is
// tried. The settings are copied and then spoilt in a single point, which ties each error to its
// cause.
void tst_DataSet::startUpFailures()
{
    TestDatabase test;
    {
        store::ConnectionSettings settings = test.settings();
        settings.driver = QStringLiteral("QMYSTERY");
        store::Database db(settings);
        QVERIFY(errorOf([&] { db.open(); }).contains(QLatin1String("Driver")));
    }
    {
        // The connection itself works here, so the failure comes later, when the questions are
        // opened, and the message has to name the missing table.
        test.dropTable(QStringLiteral("pregunta"));
        store::Database db(test.settings());
        const QString error = errorOf([&] { db.open(); });
        QVERIFY2(error.contains(QLatin1String("Pregunta")), qPrintable(error));
        QVERIFY(db.TJugadores.active()); // what opened before the failure stays open
        QVERIFY(!db.TPreguntas.active());
    }
    // The remaining cases need a data source name and a server that checks passwords.
    if (testsupport::backend() != testsupport::Backend::Odbc)
        return;
    {
        store::ConnectionSettings settings = test.settings();
        settings.database = QStringLiteral("no-such-dsn");
        store::Database db(settings);
        const QString error = errorOf([&] { db.open(); });
        QVERIFY2(error.contains(QLatin1String("no-such-dsn")), qPrintable(error));
    }
    {
        QTemporaryDir dir;
        const QString wrong = dir.filePath(QStringLiteral("password"));
        QFile file(wrong);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not-the-password-XYZ\n");
        // Closing writes the buffered text to disk before open() reads the file.
        file.close();
        // Readable by the owner alone, so that the file is not turned down for its permissions and
        // the wrong password is really used.
        QVERIFY(QFile::setPermissions(wrong, QFile::ReadOwner | QFile::WriteOwner));
        store::ConnectionSettings settings = test.settings();
        settings.passwordFile = wrong;
        store::Database db(settings);
        const QString error = errorOf([&] { db.open(); });
        QVERIFY2(!error.isEmpty(), "a wrong password must be refused");
        // The error may carry text from the driver, so the password is searched for in the
        // complete message.
        QVERIFY2(!error.contains(QLatin1String("not-the-password-XYZ")),
            "the password must never be shown");
    }
}

// Opening a file that is no database must fail and leave its contents alone, while a path that
// does not exist yet becomes a new database with all its tables.
void tst_DataSet::sqliteFileRules()
{
    if (testsupport::backend() != testsupport::Backend::Sqlite)
        return; // the embedded default only
    QTemporaryDir dir;
    const QString notSqlite = dir.filePath(QStringLiteral("notes.txt"));
    {
        // The inner block destroys the QFile, which closes it, so the text is on disk before the
        // store looks at it.
        QFile file(notSqlite);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("my notes, not a database\n");
    }
    // Only the database path is set, so the driver is whatever the settings use by default.
    store::ConnectionSettings settings;
    settings.database = notSqlite;
    {
        store::Database db(settings);
        QVERIFY(errorOf([&] { db.open(); }).contains(QLatin1String("SQLite")));
    }
    QFile file(notSqlite);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("my notes, not a database\n")); // untouched

    // The folder "sub" does not exist either. SQLite creates a file but not the folders above it,
    // so open() has to do that first.
    settings.database = dir.filePath(QStringLiteral("sub/new.db"));
    store::Database fresh(settings);
    fresh.open();
    QVERIFY(store::schema::missingTables(fresh.connection.database()).isEmpty());
    QCOMPARE(
        store::sql::run(fresh.connection.database(), QStringLiteral("pragma journal_mode")).next(),
        true);
}

// Uses the connection alone, without datasets or a test database. The error must be about the file
// and not about reaching a server, so none is needed to run this test.
void tst_DataSet::passwordFileMustBePrivate()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("password"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("secret-ABC\n");
    file.close();
    // Mode 0644 lets the group and everyone else read the file, which is what must be refused.
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0644) == 0);
    store::ConnectionSettings settings;
    settings.driver = QStringLiteral("QPSQL");
    settings.host = QStringLiteral("127.0.0.1");
    settings.port = 1;
    settings.passwordFile = path;
    store::ConexionBD connection(settings);
    const QString error = errorOf([&] { connection.open(); });
    // The message has to name the file and the command that puts it right, but never what the file
    // contains.
    QVERIFY2(error.contains(path) && error.contains(QLatin1String("chmod 600")), qPrintable(error));
    QVERIFY(!error.contains(QLatin1String("secret-ABC")));
}

void tst_DataSet::noDriverLogIsWritten()
{
    // psqlODBC can log every exchange with the server, the password included, to a file per
    // process in the temporary folder; the data source keeps that log off.
    const QString pid = QString::number(QCoreApplication::applicationPid());
    // Looks in each folder where such a log could turn up. Only names containing this process's id
    // count, so logs left by other programs do not fail the test.
    const auto logs = [&] {
        QStringList found;
        for (const QString &folder :
            { QDir::tempPath(), QStringLiteral("/tmp"), QDir::homePath() }) {
            for (const QString &name : QDir(folder).entryList(
                     { QStringLiteral("psqlodbc_*"), QStringLiteral("mylog_*") }, QDir::Files)) {
                if (name.contains(pid))
                    found << folder + QLatin1Char('/') + name;
            }
        }
        return found;
    };
    {
        // The block takes a connection through its whole life. The search runs only after the
        // store and the test database are gone, so a log written while closing is found too.
        TestDatabase test;
        store::Database db(test.settings());
        db.open();
        db.connection.close();
    }
    QCOMPARE(logs(), QStringList());
}

// Starts the tests with a QCoreApplication, which is enough because they need no windows. The moc
// output is included below since the Q_OBJECT class is declared in this source file and not in a
// header.
QTEST_GUILESS_MAIN(tst_DataSet)
#include "tst_DataSet.moc"
