// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// A fresh database for one test: a new SQLite file, or the PostgreSQL server behind the ODBC
// data source "sabelot" with its three tables made anew, chosen by SABELOT_TEST_BACKEND.
#pragma once

#include "store/connection/ConexionBD.h"
#include "store/connection/StoreError.h"

#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QVariantList>

#include <memory>

namespace testsupport {

// The message of the store's error that body throws; empty when it throws none.
template <typename Body> QString errorOf(Body &&body)
{
    try {
        body();
    } catch (const store::StoreError &error) {
        return error.message();
    }
    return {};
}

enum class Backend { Sqlite, Odbc };

[[nodiscard]] Backend backend();
[[nodiscard]] QString backendName();

class TestDatabase final {
public:
    // Makes the three tables anew (empty). Fails the test, never skips, when the server is gone.
    TestDatabase();
    ~TestDatabase();

    // Settings the program's own connection uses to reach this database.
    [[nodiscard]] const store::ConnectionSettings &settings() const { return m_settings; }
    // A second, independent connection, to check what the program stored.
    [[nodiscard]] QSqlDatabase checker() const;

    // Runs one statement with bound values on the checker connection; aborts on failure.
    void exec(const QString &sql, const QVariantList &values = {}) const;
    // The first column of the first row of a query, or an invalid QVariant when there is none.
    [[nodiscard]] QVariant scalar(const QString &sql, const QVariantList &values = {}) const;
    // Every row of a query, each as its list of values.
    [[nodiscard]] QList<QVariantList> rows(
        const QString &sql, const QVariantList &values = {}) const;

    // Helpers to fill the tables.
    qint64 addPlayer(const QString &name, bool active, const QVariant &score = 0) const;
    void addTopic(const QString &id, const QString &name, const QString &note = {}) const;
    void addQuestion(const QString &question, const QString &valid, const QString &a,
        const QString &b, const QString &c, const QString &topic, const QString &group) const;

    // Drops a table, to check how the program copes with a missing one.
    void dropTable(const QString &table) const;
    // The database as it was before the results' summaries: their tables, their trigger on
    // jugada and the indexes of jugada they brought are gone (so that jugada can lose columns).
    void dropResults() const;

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    store::ConnectionSettings m_settings;
    QString m_checkerName;
};

} // namespace testsupport
