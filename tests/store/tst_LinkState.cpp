// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// The state of a connection's link as the engine's own library says it, read on the native
// handle of Qt's driver: an open SQLite file is alive and a closed one broken, and a driver
// whose handle is not the one the program knows is never taken as alive. The server's side
// (alive, then broken when it goes away, alive again once re-opened) is in tst_ServerAway.
#include "store/connection/ConexionBD.h"
#include "store/connection/LinkState.h"
#include "support/TestDatabase.h"

#include <QSqlDriver>
#include <QTest>

using store::LinkState;

namespace {

// A driver that opens without a word and has no native handle at all.
class WithoutHandle final : public QSqlDriver {
public:
    bool hasFeature(DriverFeature) const override { return false; }
    bool open(const QString &, const QString &, const QString &, const QString &, int,
        const QString &) override
    {
        setOpen(true);
        setOpenError(false);
        return true;
    }
    void close() override { setOpen(false); }
    QSqlResult *createResult() const override { return nullptr; }
};

} // namespace

class tst_LinkState : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sqliteFileOpenIsAlive();
    // Runs last: it puts its own driver in the place of Qt's.
    void driverWithoutItsHandleIsNeverAlive_data();
    void driverWithoutItsHandleIsNeverAlive();
};

void tst_LinkState::sqliteFileOpenIsAlive()
{
    testsupport::TestDatabase test;
    store::ConexionBD connection(test.settings(), QStringLiteral("estado"));
    connection.open();
    QCOMPARE(store::linkState(connection.database()), LinkState::Alive);
    connection.close();
    QCOMPARE(store::linkState(connection.database()), LinkState::Broken);
}

void tst_LinkState::driverWithoutItsHandleIsNeverAlive_data()
{
    QTest::addColumn<QString>("driver");
    for (const char *driver : { "QSQLITE", "QPSQL", "QODBC", "QMYSQL" })
        QTest::newRow(driver) << QString::fromLatin1(driver);
}

void tst_LinkState::driverWithoutItsHandleIsNeverAlive()
{
    QFETCH(QString, driver);
    QSqlDatabase::registerSqlDriver(driver, new QSqlDriverCreator<WithoutHandle>);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(driver, QStringLiteral("sin-manejador"));
        QVERIFY(db.open());
        QCOMPARE(db.driverName(), driver);
        QCOMPARE(store::linkState(db), LinkState::Unknown);
        db.close();
        QCOMPARE(store::linkState(db), LinkState::Broken);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("sin-manejador"));
}

QTEST_GUILESS_MAIN(tst_LinkState)
#include "tst_LinkState.moc"
