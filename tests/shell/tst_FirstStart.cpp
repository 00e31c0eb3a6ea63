// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// A new user's first start: no settings and no database yet. The program makes its SQLite file
// with the starter catalogue, and a game can be played at once through the new-game wizard.
#include "game/UnidadJugar.h"
#include "shell/Application.h"
#include "shell/MenuPrincipal.h"
#include "shell/StartUp.h"
#include "store/connection/ConexionBD.h"
#include "support/Gui.h"

#include <QAbstractButton>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

class tst_FirstStart : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void newUserPlaysAtOnce();
};

void tst_FirstStart::newUserPlaysAtOnce()
{
    const QString file = store::ConnectionSettings::defaultSqliteFile();
    QVERIFY2(file.startsWith(qEnvironmentVariable("XDG_DATA_HOME")), qPrintable(file));
    QVERIFY(!QFile::exists(file));

    int status = -1;
    std::unique_ptr<TFormPrincipal> principal
        = shell::startUp({ QStringLiteral("sabelot") }, status);
    QVERIFY(principal);
    QVERIFY(QTest::qWaitForWindowExposed(principal.get()));
    QVERIFY(QFile::exists(file));
    QVERIFY(principal->datos().TPreguntas.recordCount() >= 110);
    QCOMPARE(principal->datos().TJugadores.recordCount(), 2);

    // "Nuevo juego", then "Siguiente >>" to the groups, the first group, and "Siguiente >>" twice.
    auto wizard = testsupport::onNextModal([](QWidget *dialog) {
        auto *next = dialog->findChild<QAbstractButton *>(QStringLiteral("SpeedButton2"));
        QTest::mouseClick(next, Qt::LeftButton);
        auto *groups = dialog->findChild<QListWidget *>(QStringLiteral("LGrupo"));
        QTest::mouseClick(groups->viewport(), Qt::LeftButton, {},
            groups->visualItemRect(groups->item(0)).center());
        QTest::mouseClick(next, Qt::LeftButton);
        QTest::mouseClick(next, Qt::LeftButton);
    });
    QAction *nuevoJuego = principal->findChild<QAction *>(QStringLiteral("ActNuevoJuego"));
    QTest::mouseClick(principal->toolBar()->widgetForAction(nuevoJuego), Qt::LeftButton);
    QVERIFY(wizard->wait());

    TFormJugar *game = nullptr;
    QTRY_VERIFY((game = testsupport::shownWindow<TFormJugar>()));
    auto *player = game->findChild<QLabel *>(QStringLiteral("LJugador"));
    QTRY_COMPARE(player->text(), QStringLiteral("Ana"));
    // A wrong or right answer: either way the game moves on, and a right one is stored.
    QTest::mouseClick(game->findChild<QRadioButton *>(QStringLiteral("OB")), Qt::LeftButton);
    QVERIFY(!game->findChild<QRadioButton *>(QStringLiteral("OB"))->isChecked());
    QSqlQuery scores(principal->datos().connection.database());
    QVERIFY(scores.exec(QStringLiteral("select sum(Puntuacion) from jugador")));
    QVERIFY(scores.next());
    const int stored = scores.value(0).toInt();
    QVERIFY(stored == 0 || stored == 10);
    QCOMPARE(player->text(), stored == 10 ? QStringLiteral("Ana") : QStringLiteral("Luis"));
    game->close();
    principal->close();
}

int main(int argc, char *argv[])
{
    QTemporaryDir home;
    testsupport::becomeNewUser(home);
    shell::Application app(argc, argv);
    tst_FirstStart test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_FirstStart.moc"
