// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// Hostile and unusual values through the datasets, on both engines: texts that look like SQL,
// NUL characters and bytes that are not UTF-8 in the database, a memo of 1 MiB; and two
// programs scoring one player at once.
#include "store/connection/StoreError.h"
#include "store/operations/Database.h"
#include "support/TestDatabase.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>

using testsupport::Backend;
using testsupport::errorOf;
using testsupport::TestDatabase;

namespace {

// Closes a quoted value and its parenthesis, drops a table and comments out the rest. It names the
// real table jugador, so if the text ever ran as SQL, the later count on that table would fail.
const QString Injection = QStringLiteral("'); drop table jugador; --");

} // namespace

// Each test builds its own TestDatabase, so none depends on the rows or the order of another.
// Values usually go in by one route and are checked by another: written through the datasets of
// store::Database and read by plain SQL or by a second store::Database, or the reverse. The
// backend is chosen outside this class, and a test branches on it only where the engines must
// differ.
class tst_BadInput : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test pairs this slot with the next one by its _data suffix and runs that test once per
    // row added here.
    void sqlLookingTextsAreStoredAsText_data();
    void sqlLookingTextsAreStoredAsText();
    void memoOfOneMiBRoundTrips();
    void nulCharacterInAText();
    void invalidUtf8FromTheDatabase();
    void twoProgramsScoreOnePlayer();
};

void tst_BadInput::sqlLookingTextsAreStoredAsText_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("drop table") << Injection;
    QTest::newRow("quotes and comment") << QStringLiteral("O'Brien \"x\" /* -- */ ; \\");
    // Holds named, positional, QString::arg and numbered placeholder forms, so a text that went
    // through a second substitution would come back changed.
    QTest::newRow("placeholders") << QStringLiteral(":PGrupo ? %1 $1");
}

void tst_BadInput::sqlLookingTextsAreStoredAsText()
{
    QFETCH(QString, text);
    TestDatabase test;
    const QString topicId = QStringLiteral("T1");
    {
        // The inner scope destroys this program's connection and datasets before the second one
        // opens, so the values compared below cannot come from its buffers.
        store::Database db(test.settings());
        db.open();
        db.TTemas.Append();
        db.TTemas.setText(QStringLiteral("ID"), topicId);
        // The texts of the three rows are all shorter than 50 characters, so the cut leaves them
        // whole; the comparison below makes the same cut and would still hold for a longer row.
        db.TTemas.setText(QStringLiteral("Nombre"), text.left(50));
        db.TTemas.Post();
        db.TJugadores.Append();
        db.TJugadores.setText(QStringLiteral("Jugador"), text);
        db.TJugadores.setBoolean(QStringLiteral("Activo"), true);
        db.TJugadores.Post();
        db.TPreguntas.Append();
        db.TPreguntas.setText(QStringLiteral("Pregunta"), text);
        db.TPreguntas.setText(QStringLiteral("RespuestaValida"), text);
        db.TPreguntas.setText(QStringLiteral("Respuesta1"), text);
        db.TPreguntas.setText(QStringLiteral("Respuesta2"), QStringLiteral("b"));
        db.TPreguntas.setText(QStringLiteral("Respuesta3"), QStringLiteral("c"));
        db.TPreguntas.setText(QStringLiteral("Tema"), topicId);
        db.TPreguntas.setText(QStringLiteral("Grupo"), QStringLiteral("Grupo 1"));
        db.TPreguntas.Post();
    }
    // Read back by a new program, through the datasets.
    store::Database db(test.settings());
    db.open();
    QCOMPARE(db.TJugadores.recordCount(), 1);
    QCOMPARE(db.TJugadores.asText(QStringLiteral("Jugador")), text);
    QCOMPARE(db.TTemas.asText(QStringLiteral("Nombre")), text.left(50));
    QCOMPARE(db.TPreguntas.asText(QStringLiteral("Pregunta")), text);
    QCOMPARE(db.TPreguntas.asText(QStringLiteral("RespuestaValida")), text);
    // Asked in plain SQL, apart from the datasets: it fails if the table has gone and differs from
    // 1 if the text added or removed players.
    QCOMPARE(test.scalar(QStringLiteral("select count(*) from jugador")).toInt(), 1);
    qInfo("sql-looking text (%s): trials 1, survived 1, lost 0",
        qUtf8Printable(testsupport::backendName()));
}

void tst_BadInput::memoOfOneMiBRoundTrips()
{
    TestDatabase test;
    test.addTopic(QStringLiteral("T1"), QStringLiteral("Historia"));
    QString memo;
    memo.reserve(1 << 20);
    // 27 characters that take 36 bytes in UTF-8, so the memo is 1 MiB counted in characters and
    // about a third more in encoded bytes. A limit or a cut counted in bytes would show up as a
    // shorter text.
    const QString pattern = QStringLiteral("¿Quién? ñ € “x” 0123456789\n");
    while (memo.size() < (1 << 20))
        memo += pattern;
    // 38837 copies make 1048599 characters, and the cut drops the last 23. Every character of the
    // pattern is a single UTF-16 unit, so the cut cannot split one in half.
    memo.truncate(1 << 20);
    {
        store::Database db(test.settings());
        db.open();
        db.TPreguntas.Append();
        db.TPreguntas.setText(QStringLiteral("Pregunta"), memo);
        db.TPreguntas.setText(QStringLiteral("RespuestaValida"), QStringLiteral("a"));
        db.TPreguntas.setText(QStringLiteral("Respuesta1"), QStringLiteral("a"));
        db.TPreguntas.setText(QStringLiteral("Respuesta2"), QStringLiteral("b"));
        db.TPreguntas.setText(QStringLiteral("Respuesta3"), QStringLiteral("c"));
        db.TPreguntas.setText(QStringLiteral("Tema"), QStringLiteral("T1"));
        db.TPreguntas.setText(QStringLiteral("Grupo"), QStringLiteral("Grupo 1"));
        db.TPreguntas.Post();
    }
    // SQL length counts characters, not bytes, and matches QString::size() only because the
    // pattern has no character outside the basic plane.
    QCOMPARE(
        test.scalar(QStringLiteral("select length(Pregunta) from pregunta")).toInt(), memo.size());
    store::Database db(test.settings());
    db.open();
    const QString back = db.TPreguntas.asText(QStringLiteral("Pregunta"));
    // The sizes are compared first, so a shortened memo reports two numbers; the full comparison
    // then needs only a yes or no.
    QCOMPARE(back.size(), memo.size());
    QVERIFY(back == memo);
    qInfo("1 MiB memo (%s): trials 1, survived 1, lost 0",
        qUtf8Printable(testsupport::backendName()));
}

void tst_BadInput::nulCharacterInAText()
{
    TestDatabase test;
    // Seven characters with the NUL in fourth place. QString keeps its own length, while any step
    // that treats the text as a C string would stop at "Ana".
    const QString withNul = QStringLiteral("Ana") + QChar(0) + QStringLiteral("Bel");
    store::Database db(test.settings());
    db.open();
    db.TJugadores.Append();
    db.TJugadores.setBoolean(QStringLiteral("Activo"), true);
    // Both calls are inside, since the refusal may come when the field is set or when the record
    // is posted; either outcome is accepted below. An empty text means that neither failed.
    const QString error = errorOf([&] {
        db.TJugadores.setText(QStringLiteral("Jugador"), withNul);
        db.TJugadores.Post();
    });
    const QList<QVariantList> stored = test.rows(QStringLiteral("select Jugador from jugador"));
    if (!error.isEmpty()) {
        // Refused: with a message, and nothing stored.
        qInfo("NUL character (%s) refused: %s", qUtf8Printable(testsupport::backendName()),
            qUtf8Printable(error));
        QCOMPARE(stored.size(), 0);
        // A refused record stays open for insertion, so the user could correct it; Cancel then
        // discards it.
        QCOMPARE(db.TJugadores.state(), store::DataSetState::Insert);
        db.TJugadores.Cancel();
    } else {
        // Or stored and shown intact, never cut short.
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.first().first().toString(), withNul);
        db.TJugadores.Refresh();
        QCOMPARE(db.TJugadores.asText(QStringLiteral("Jugador")), withNul);
    }
    qInfo("NUL character (%s): trials 1, survived 1, lost 0",
        qUtf8Printable(testsupport::backendName()));
}

void tst_BadInput::invalidUtf8FromTheDatabase()
{
    TestDatabase test;
    if (testsupport::backend() == Backend::Odbc) {
        // The server keeps every text valid in its encoding: such bytes cannot get in.
        QVERIFY(!errorOf([&] {
            // The byte FF never occurs in valid UTF-8, so convert_from raises an error. The
            // literal is in two pieces because B is a hexadecimal digit and would otherwise be
            // read as part of the escape before it.
            test.exec(QStringLiteral("insert into jugador (Jugador, Activo, Puntuacion) "
                                     "values (convert_from(?, 'UTF8'), true, 0)"),
                { QByteArray("A\xff\xfe"
                             "B") });
        }).isEmpty());
        QCOMPARE(test.scalar(QStringLiteral("select count(*) from jugador")).toInt(), 0);
        qInfo("invalid UTF-8 (odbc): refused by the server; trials 1, survived 1, lost 0");
        return;
    }
    // Another program put raw bytes in a text column; and one with a NUL in the middle.
    test.exec(
        QStringLiteral(
            "insert into jugador (Jugador, Activo, Puntuacion) values (cast(? as text), 1, 5)"),
        { QByteArray("A\xff\xfe"
                     "B") });
    // The length 5 is given because QByteArray would otherwise stop at the NUL and keep only "Nu".
    // The cast turns the bound bytes into a text value without changing them.
    test.exec(
        QStringLiteral(
            "insert into jugador (Jugador, Activo, Puntuacion) values (cast(? as text), 1, 6)"),
        { QByteArray("Nu\0ll", 5) });
    // Compared in hexadecimal, so no decoding can hide a change: the first row is 41FFFE42.
    // Ordering by Puntuacion stays stable, as 5 and 6 become 15 and 16.
    const auto bytes = [&] {
        return test.rows(QStringLiteral("select hex(Jugador) from jugador order by Puntuacion"));
    };
    const QList<QVariantList> before = bytes();
    store::Database db(test.settings());
    db.open();
    QCOMPARE(db.TJugadores.recordCount(), 2);
    const QString shown = db.TJugadores.asText(QStringLiteral("Jugador"));
    // Only the ends are checked, because what stands for the two invalid bytes depends on the
    // decoding.
    QVERIFY2(
        shown.startsWith(QLatin1Char('A')) && shown.endsWith(QLatin1Char('B')), qPrintable(shown));
    // Editing another field leaves the odd bytes as they were.
    for (int row = 0; row < 2; ++row) {
        db.TJugadores.moveTo(row);
        db.TJugadores.Edit();
        db.TJugadores.setInteger(QStringLiteral("Puntuacion"),
            db.TJugadores.asInteger(QStringLiteral("Puntuacion")) + 10);
        db.TJugadores.Post();
    }
    // Fails if Post wrote the name back as it was decoded for display, since the original bytes
    // would be replaced.
    QCOMPARE(bytes(), before);
    // 5 + 6 plus 10 for each row: both edits reached their own row, even though its name cannot be
    // decoded faithfully or holds a NUL.
    QCOMPARE(test.scalar(QStringLiteral("select sum(Puntuacion) from jugador")).toInt(), 31);
    qInfo("invalid UTF-8 and NUL read from the file (sqlite): trials 2, survived 2, lost 0");
}

void tst_BadInput::twoProgramsScoreOnePlayer()
{
    TestDatabase test;
    const qint64 ana = test.addPlayer(QStringLiteral("Ana"), true, 0);
    QSqlDatabase checker = test.checker();
    QVERIFY(checker.transaction());
    // The valid answer is the first option, the one contend always gives. With 100 questions for
    // 2000 answers, contend has to start the group again whenever its questions run out.
    for (int i = 0; i < 100; ++i)
        test.addQuestion(QStringLiteral("P%1").arg(i), QStringLiteral("a"), QStringLiteral("a"),
            QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("T1"),
            QStringLiteral("Grupo 5"));
    // Must come before the games start: another process cannot see rows that are not yet
    // committed.
    QVERIFY(checker.commit());
    constexpr int Answers = 2000;
    const store::ConnectionSettings &settings = test.settings();
    QList<QProcess *> games;
    for (int i = 0; i < 2; ++i) {
        // Owned by the test object, so a check that fails and returns early still leaves the
        // process with an owner. Both are started before either is waited for, otherwise they
        // would not compete.
        auto *game = new QProcess(this);
        game->start(QCoreApplication::applicationDirPath() + QStringLiteral("/faults_driver"),
            { QStringLiteral("contend"), settings.driver, settings.database, settings.passwordFile,
                QStringLiteral("Grupo 5"), QString::number(Answers) });
        games << game;
    }
    // Each program shows COUNT answers as stored, giving again the ones refused as busy.
    int refused = 0;
    for (QProcess *game : std::as_const(games)) {
        QVERIFY(game->waitForFinished(240000));
        const QByteArray output = game->readAllStandardOutput();
        // contend exits with 2 when an answer is refused for another reason, moves the game
        // despite a refusal or is not shown as stored; its explanation is on standard error.
        QVERIFY2(game->exitCode() == 0, game->readAllStandardError().constData());
        const QList<QByteArray> lines = output.trimmed().split('\n');
        // "done 2000 refused 7" gives four words: the count is at index 1 and the refusals at
        // index 3.
        const QList<QByteArray> last = lines.last().split(' ');
        QVERIFY2(last.size() == 4 && last[0] == "done" && last[1].toInt() == Answers,
            lines.last().constData());
        refused += last[3].toInt();
        for (const QByteArray &line : lines) {
            if (line.startsWith("refused "))
                QVERIFY2(line.contains("ocupada") || line.contains("bloqueada"), line.constData());
        }
        delete game;
    }
    const qint64 shownStored = qint64 { 2 } * Answers;
    const qint64 total
        = test.scalar(QStringLiteral("select Puntuacion from jugador where Id = ?"), { ana })
              .toLongLong();
    // Every answer is in the file once: as many keys as answers shown stored, none twice, and
    // their points are the score.
    const qint64 keys = test.scalar(QStringLiteral("select count(*) from jugada")).toLongLong();
    // The inner query yields one row for each repeated pair of Partida and Secuencia, so the outer
    // count is 0 when every key is unique.
    const qint64 twice = test.scalar(QStringLiteral("select count(*) from (select Partida, "
                                                    "Secuencia from jugada group by Partida, "
                                                    "Secuencia having count(*) > 1) t"))
                             .toLongLong();
    const qint64 points
        = test.scalar(QStringLiteral("select coalesce(sum(Puntos), 0) from jugada")).toLongLong();
    // Each right answer is worth 10 points, so 4000 answers should give 40000. If one program
    // overwrote the other's score once, the total would be 39990 and lost would be 1.
    const qint64 lost = shownStored - total / 10;
    // Printed before the comparisons, so the figures are there even when one of them fails.
    qInfo("contention (%s, 2 programs x %d right answers): trials %lld, survived %lld, lost %lld "
          "(%d answers refused as busy and given again)",
        qUtf8Printable(testsupport::backendName()), Answers, shownStored, total / 10, lost,
        refused);
    QCOMPARE(total, shownStored * 10);
    QCOMPARE(keys, shownStored);
    QCOMPARE(twice, qint64 { 0 });
    QCOMPARE(points, total);
}

// Creates a QCoreApplication without a GUI, which applicationDirPath needs to find faults_driver
// beside this test.
QTEST_GUILESS_MAIN(tst_BadInput)
#include "tst_BadInput.moc"
