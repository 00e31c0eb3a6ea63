// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// The results window, reached from the main menu, on a log left by real games and by answers
// logged as another computer would: its three lists, their CSV files, and a game of the missed
// questions started from it.
#include "ShellFixture.h"
#include "game/TPartida.h"
#include "game/UnidadJugadores.h"
#include "game/UnidadJugar.h"
#include "shell/Application.h"
#include "shell/UnidadResultados.h"
#include "store/operations/Database.h"
#include "support/Gui.h"
#include "widgets/ErrorBox.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>

using shelltest::Frame;

namespace {

QStringList column(QTableWidget *table, int col)
{
    QStringList texts;
    for (int row = 0; row < table->rowCount(); ++row)
        texts << (table->item(row, col) ? table->item(row, col)->text() : QString());
    return texts;
}

// Ana and Luis, three questions of Grupo 1 (right answer "a") and one of Grupo 2.
void catalogue(const testsupport::TestDatabase &db)
{
    db.addTopic(QStringLiteral("GEO"), QStringLiteral("Geografía"));
    db.addPlayer(QStringLiteral("Ana"), true, 0);
    db.addPlayer(QStringLiteral("Luis"), true, 0);
    const char *texts[] = { "¿Capital de Portugal?", "¿Río de Sevilla?", "¿Isla mayor de Canarias?",
        "¿Monte más alto de España?" };
    for (int i = 0; i < 4; ++i)
        db.addQuestion(QString::fromUtf8(texts[i]), QStringLiteral("a"), QStringLiteral("a"),
            QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("GEO"),
            i < 3 ? QStringLiteral("Grupo 1") : QStringLiteral("Grupo 2"));
}

qint64 clave(const testsupport::TestDatabase &db, int index)
{
    return db.rows(QStringLiteral("select Clave from pregunta order by Clave"))
        .at(index)
        .at(0)
        .toLongLong();
}

qint64 jugador(const testsupport::TestDatabase &db, const char *name)
{
    return db
        .scalar(QStringLiteral("select Id from jugador where Jugador = ?"),
            { QString::fromLatin1(name) })
        .toLongLong();
}

// A log as a game writes it (from this computer or another): Ana right on the first question
// and wrong on the second, which Luis answers right, then misses again; Ana passes the third,
// Luis misses the fourth (Grupo 2).
void logged(const testsupport::TestDatabase &db)
{
    const qint64 ana = jugador(db, "Ana");
    const qint64 luis = jugador(db, "Luis");
    const QString text = QStringLiteral("insert into jugada (Partida, Secuencia, Jugador, Puntos, "
                                        "Pregunta, Opcion, Acierto) values (7, ?, ?, ?, ?, ?, ?)");
    const QVariant pass(QMetaType::fromType<QString>());
    db.exec(text, { 1, ana, 10, clave(db, 0), QStringLiteral("A"), true });
    db.exec(text, { 2, ana, 0, clave(db, 1), QStringLiteral("B"), false });
    db.exec(text, { 3, luis, 10, clave(db, 1), QStringLiteral("A"), true });
    db.exec(text, { 4, luis, 0, clave(db, 1), QStringLiteral("C"), false });
    db.exec(text, { 5, ana, 0, clave(db, 2), pass, false });
    db.exec(text, { 6, luis, 0, clave(db, 3), QStringLiteral("B"), false });
}

} // namespace

class tst_UnidadResultados : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void menuEntryAfterItsOwnGroup();
    void emptyLogShowsNothing();
    void listsOfALog();
    void gameOfTheMissedFromTheList();
    void pictureOfARealLog();
};

void tst_UnidadResultados::menuEntryAfterItsOwnGroup()
{
    Frame frame;
    QAction *resultados = frame.action("ActResultados");
    QVERIFY(resultados);
    QCOMPARE(resultados->text(), QStringLiteral("Resultados"));
    const QList<QAction *> menu = frame.principal->menuSabelot()->actions();
    // After the menu's own groups: a separator, the import, the export, then the results.
    QCOMPARE(menu.last(), resultados);
    QCOMPARE(menu.indexOf(frame.action("ActCerrar")), 5);
    QVERIFY(menu.at(6)->isSeparator());
    QCOMPARE(menu.at(7), frame.action("ActImportar"));
    QCOMPARE(menu.at(8), frame.action("ActExportar"));
    QCOMPARE(menu.indexOf(resultados), 9);
    // The popup menu and the toolbar keep their six entries.
    QCOMPARE(frame.principal->popupMenu()->actions().size(), 6);
    QVERIFY(!frame.principal->popupMenu()->actions().contains(resultados));
    QVERIFY(!frame.principal->toolBar()->actions().contains(resultados));
}

void tst_UnidadResultados::emptyLogShowsNothing()
{
    Frame frame(catalogue);
    auto answer = testsupport::onNextModal([](QWidget *window) {
        auto *form = qobject_cast<TFormResultados *>(window);
        QVERIFY(form);
        QCOMPARE(form->windowTitle(), QStringLiteral("Resultados..."));
        for (int tab = 0; tab < 3; ++tab)
            QCOMPARE(form->lista(tab)->rowCount(), 0);
        QVERIFY(!form->findChild<QPushButton *>(QStringLiteral("BJugar"))->isEnabled());
        QVERIFY(!form->findChild<QPushButton *>(QStringLiteral("BExportar"))->isEnabled());
        window->close();
    });
    frame.action("ActResultados")->trigger();
    QVERIFY(answer->wait());
}

void tst_UnidadResultados::listsOfALog()
{
    Frame frame(catalogue);
    logged(frame.db);
    QTemporaryDir dir;
    auto answer = testsupport::onNextModal([&](QWidget *window) {
        auto *form = qobject_cast<TFormResultados *>(window);
        QVERIFY(form);
        // This course, every group: the second question missed twice and right once; the third
        // and the fourth missed once each; the first, never missed, last.
        QTableWidget *preguntas = form->lista(0);
        QCOMPARE(column(preguntas, 0),
            (QStringList { "¿Río de Sevilla?", "¿Isla mayor de Canarias?",
                "¿Monte más alto de España?", "¿Capital de Portugal?" }));
        QCOMPARE(column(preguntas, 3),
            (QStringList {
                "acertada 1 de 3", "acertada 0 de 1", "acertada 0 de 1", "acertada 1 de 1" }));
        QCOMPARE(column(preguntas, 4), (QStringList { "2", "1", "1", "0" }));
        QCOMPARE(
            column(preguntas, 1), (QStringList { "Grupo 1", "Grupo 1", "Grupo 2", "Grupo 1" }));
        QCOMPARE(column(preguntas, 2).first(), QStringLiteral("Geografía"));
        // Each player: right and wrong answers.
        QTableWidget *jugadores = form->lista(1);
        QCOMPARE(column(jugadores, 0), (QStringList { "Ana", "Luis" }));
        QCOMPARE(column(jugadores, 1), (QStringList { "1", "1" }));
        QCOMPARE(column(jugadores, 2), (QStringList { "2", "2" }));
        // The standings of the period beside the stored totals: equal points, equal totals.
        QTableWidget *clasificacion = form->lista(2);
        QCOMPARE(column(clasificacion, 0), (QStringList { "1", "1" }));
        QCOMPARE(column(clasificacion, 2), (QStringList { "10", "10" }));
        QCOMPARE(column(clasificacion, 3), (QStringList { "10", "10" }));
        // One group only.
        auto *grupo = form->findChild<QComboBox *>(QStringLiteral("CGrupo"));
        grupo->setCurrentText(QStringLiteral("Grupo 2"));
        QCOMPARE(column(preguntas, 0), (QStringList { "¿Monte más alto de España?" }));
        grupo->setCurrentIndex(0);
        // Each list as a CSV file.
        auto *tabs = form->findChild<QTabWidget *>(QStringLiteral("Listas"));
        tabs->setCurrentIndex(2);
        form->exportarA(dir.filePath(QStringLiteral("clasificacion.csv")));
        QFile file(dir.filePath(QStringLiteral("clasificacion.csv")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(),
            QByteArray("Puesto,Jugador,Puntos,Puntuación\r\n1,Ana,10,10\r\n1,Luis,10,10\r\n"));
        tabs->setCurrentIndex(0);
        form->exportarA(dir.filePath(QStringLiteral("preguntas.csv")));
        QFile questions(dir.filePath(QStringLiteral("preguntas.csv")));
        QVERIFY(questions.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = questions.readAll().split('\n');
        QCOMPARE(lines.at(0), QByteArray("Pregunta,Grupo,Tema,Aciertos,Fallos,Respuestas\r"));
        QCOMPARE(lines.at(1), QByteArray("¿Río de Sevilla?,Grupo 1,Geografía,1,2,3\r"));
        // A period with nothing in it.
        auto *periodo = form->findChild<QComboBox *>(QStringLiteral("CPeriodo"));
        periodo->setCurrentIndex(3);
        auto *desde = form->findChild<QDateEdit *>(QStringLiteral("EDesde"));
        auto *hasta = form->findChild<QDateEdit *>(QStringLiteral("EHasta"));
        QVERIFY(desde->isEnabled());
        hasta->setDate(QDate(2001, 1, 31));
        desde->setDate(QDate(2001, 1, 1));
        QCOMPARE(preguntas->rowCount(), 0);
        QCOMPARE(jugadores->rowCount(), 0);
        periodo->setCurrentIndex(2);
        QCOMPARE(preguntas->rowCount(), 4);
        window->close();
    });
    frame.action("ActResultados")->trigger();
    QVERIFY(answer->wait());
}

void tst_UnidadResultados::gameOfTheMissedFromTheList()
{
    Frame frame(catalogue);
    logged(frame.db);
    auto answer = testsupport::onNextModal([&](QWidget *window) {
        auto *form = qobject_cast<TFormResultados *>(window);
        QVERIFY(form);
        auto *jugar = form->findChild<QPushButton *>(QStringLiteral("BJugar"));
        QVERIFY(!jugar->isEnabled()); // a game is on one group
        form->findChild<QComboBox *>(QStringLiteral("CGrupo"))
            ->setCurrentText(QStringLiteral("Grupo 1"));
        QVERIFY(jugar->isEnabled());
        QTest::mouseClick(jugar, Qt::LeftButton);
    });
    frame.action("ActResultados")->trigger();
    QVERIFY(answer->wait());
    QTRY_COMPARE(testsupport::topLevelWindows<TFormJugar>().size(), 1);
    TFormJugar *game = testsupport::topLevelWindows<TFormJugar>().first();
    QTRY_VERIFY(game->partida());
    QCOMPARE(game->grupo(), QStringLiteral("Grupo 1"));
    // The list's missed questions of Grupo 1, in the group's order: the second and the third;
    // the first was never missed.
    QStringList asked;
    TPartida *partida = const_cast<TPartida *>(game->partida());
    while (partida->quedanPreguntas() && asked.size() < 10) {
        asked << partida->vista().TxtPregunta;
        const VistaPartida &v = partida->vista();
        partida->Responder(v.MA == QLatin1String("a") ? Opcion::A
                : v.MB == QLatin1String("a")          ? Opcion::B
                                                      : Opcion::C);
    }
    QCOMPARE(asked, (QStringList { "¿Río de Sevilla?", "¿Isla mayor de Canarias?" }));
    game->close();
}

void tst_UnidadResultados::pictureOfARealLog()
{
    // Two real games, and a log from another computer beside them.
    Frame frame([](const testsupport::TestDatabase &db) {
        catalogue(db);
        db.addPlayer(QStringLiteral("Marta"), true, 0);
        logged(db);
    });
    for (int round = 0; round < 2; ++round) {
        TPartida partida(frame.principal->datos().connection);
        partida.Empezar(QStringLiteral("Grupo 1"));
        for (const Opcion opcion : { Opcion::A, Opcion::B, Opcion::C, Opcion::A, Opcion::A })
            partida.Responder(opcion);
        partida.Terminar();
    }
    auto answer = testsupport::onNextModal([&](QWidget *window) {
        auto *form = qobject_cast<TFormResultados *>(window);
        QVERIFY(form);
        QVERIFY(form->lista(0)->rowCount() > 0);
        window->resize(760, 420);
        QTest::qWait(50);
        testsupport::grabToPng(window, QStringLiteral("resultados"));
        form->findChild<QTabWidget *>(QStringLiteral("Listas"))->setCurrentIndex(2);
        QTest::qWait(50);
        testsupport::grabToPng(window, QStringLiteral("resultados-clasificacion"));
        window->close();
    });
    frame.action("ActResultados")->trigger();
    QVERIFY(answer->wait());
}

int main(int argc, char *argv[])
{
    shell::Application app(argc, argv);
    widgets::setApplicationTitle(QStringLiteral("Norvalex Sabelot"));
    tst_UnidadResultados test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_UnidadResultados.moc"
