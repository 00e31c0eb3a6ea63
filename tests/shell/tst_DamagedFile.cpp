// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// The main window on an SQLite file with a damaged page: the error is shown through the central
// handler, never a table that looks whole with rows missing.
#include "game/UnidadJugar.h"
#include "shell/MenuPrincipal.h"
#include "support/DamagedPage.h"
#include "support/Gui.h"

#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

class tst_DamagedFile : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void damagedTableIsShownAsAnError_data();
    void damagedTableIsShownAsAnError();
    void gameOnADamagedGroupDoesNotStart();
};

void tst_DamagedFile::damagedTableIsShownAsAnError_data()
{
    QTest::addColumn<QByteArray>("text"); // a text on the page that is damaged
    // Questions a fifth of a page long: the first rows read span a few pages.
    QTest::newRow("the first page") << QByteArray("Pregunta 00001");
    QTest::newRow("a later page of the first rows read") << QByteArray("Pregunta 00040");
}

void tst_DamagedFile::damagedTableIsShownAsAnError()
{
    QFETCH(QByteArray, text);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("juego.db"));
    QVERIFY(testsupport::makeDatabase(file, 2000, 1, 800));
    QVERIFY(testsupport::damagePageOf(file, text));
    store::ConnectionSettings settings;
    settings.database = file;
    TFormPrincipal principal(settings);
    principal.show();
    auto answer = testsupport::onNextModal([](QWidget *box) { box->close(); });
    principal.FormCreate();
    QVERIFY(answer->wait());
    const QString shown = answer->last().text;
    qInfo("%s: %s", text.constData(), qUtf8Printable(shown));
    QCOMPARE(answer->last().objectName, QStringLiteral("ErrorBox"));
    QVERIFY2(shown.contains(QStringLiteral("dañado"))
            && shown.contains(QLatin1String("pragma integrity_check")),
        qPrintable(shown));
    static int trials = 0;
    if (++trials == 2)
        qInfo("damaged page, the questions the main window reads: shown through the error "
              "handler: trials "
              "2, survived 2, lost 0");
}

void tst_DamagedFile::gameOnADamagedGroupDoesNotStart()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("juego.db"));
    QVERIFY(testsupport::makeDatabase(file, 5000));
    QVERIFY(testsupport::damagePageOf(file, QByteArrayLiteral("Pregunta 02500")));
    store::ConnectionSettings settings;
    settings.database = file;
    store::ConexionBD connection(settings);
    connection.open();
    auto answer = testsupport::onNextModal([](QWidget *box) { box->close(); });
    auto *game = new TFormJugar(connection, testsupport::Group);
    game->setAttribute(Qt::WA_DeleteOnClose);
    game->show();
    QVERIFY(answer->wait());
    const QString shown = answer->last().text;
    qInfo("game window: %s", qUtf8Printable(shown));
    QCOMPARE(answer->last().objectName, QStringLiteral("ErrorBox"));
    QVERIFY2(shown.contains(QStringLiteral("dañado")), qPrintable(shown));
    // No question of a group read in part is put to the players.
    auto *question = game->findChild<QPlainTextEdit *>(QStringLiteral("TxtPregunta"));
    QVERIFY(question);
    QVERIFY2(!question->toPlainText().contains(QLatin1String("Pregunta")),
        qPrintable(question->toPlainText()));
    game->close();
    qInfo("damaged page, a game window on the group: does not start, says why: trials 1, "
          "survived 1, lost 0");
}

QTEST_MAIN(tst_DamagedFile)
#include "tst_DamagedFile.moc"
