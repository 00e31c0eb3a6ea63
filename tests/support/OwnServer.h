// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// Tests and benchmarks touch a PostgreSQL database only when it is the throw-away one that
// tests/support/pg-fixture.sh made for this run: the fixture writes a comment of its own on the
// database, with a random token that only its run knows (SABELOT_TEST_PG_MARK). A data source
// "sabelot" that names another server, a club's catalogue say, is refused before anything is
// read or written there.
#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

namespace testsupport {

// Empty when db is the fixture's database of this run; otherwise why it is not.
inline QString notTheFixturesDatabase(const QSqlDatabase &db)
{
    const QString mark = qEnvironmentVariable("SABELOT_TEST_PG_MARK");
    if (mark.isEmpty())
        return QStringLiteral("SABELOT_TEST_PG_MARK is not set: only the throw-away server that "
                              "tests/support/pg-fixture.sh starts is used");
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("select shobj_description(oid, 'pg_database') from "
                                   "pg_database where datname = current_database()"))
        || !query.next())
        return QStringLiteral("the database's comment cannot be read");
    const QString comment = query.value(0).toString();
    if (comment != QStringLiteral("sabelot throw-away test database ") + mark)
        return QStringLiteral("the database does not carry this run's mark of "
                              "tests/support/pg-fixture.sh");
    return {};
}

// Stops the program, with the reason, unless db is the fixture's database of this run.
inline void requireTheFixturesDatabase(const QSqlDatabase &db, const char *who)
{
    const QString why = notTheFixturesDatabase(db);
    if (!why.isEmpty())
        qFatal("%s: refusing to touch the database of the data source \"%s\": %s", who,
            qPrintable(db.databaseName()), qPrintable(why));
}

} // namespace testsupport
