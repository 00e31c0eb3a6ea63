// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestDatabase.h"

#include "OwnServer.h"
#include "store/connection/Schema.h"
#include "store/connection/Sql.h"

#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>

#include <stdexcept>

namespace testsupport {

namespace {

// Gives a test a database with a newly made schema, on SQLite in a temporary folder or on
// PostgreSQL through ODBC. The constructor opens a checker connection under a name of its own,
// creates the schema through it and fills m_settings with the details of the same database; the
// helpers then look that connection up by name for each statement. On PostgreSQL the objects share
// one database, so making a new one drops the tables of the one before. The destructor closes and
// removes the connection.
QString passwordFile()
{
    QString path = qEnvironmentVariable("SABELOT_TEST_PG_PASSWORD_FILE");
    if (path.isEmpty())
        qFatal("SABELOT_TEST_PG_PASSWORD_FILE is not set: the PostgreSQL tests need the server "
               "that scripts/test.sh starts");
    return path;
}

QString readPassword()
{
    QFile file(passwordFile());
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read the test server's password file");
    QByteArray content = file.readAll();
    while (content.endsWith('\n') || content.endsWith('\r'))
        content.chop(1);
    QString password = QString::fromUtf8(content);
    // ODBC takes a value in braces literally, semicolons included, but a closing brace inside it
    // must be doubled: a file holding a;b} and a newline gives {a;b}}}.
    password.replace(QLatin1Char('}'), QStringLiteral("}}"));
    return QLatin1Char('{') + password + QLatin1Char('}');
}

} // namespace

Backend backend()
{
    // Any value but exactly "odbc", an unset variable included, means SQLite.
    return qEnvironmentVariable("SABELOT_TEST_BACKEND") == QLatin1String("odbc") ? Backend::Odbc
                                                                                 : Backend::Sqlite;
}

QString backendName()
{
    return backend() == Backend::Odbc ? QStringLiteral("odbc") : QStringLiteral("sqlite");
}

// Qt keeps connections by name for the whole process and replaces one whose name is added again;
// the UUID keeps two live TestDatabase objects apart.
TestDatabase::TestDatabase()
    : m_checkerName(QStringLiteral("checker-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    if (backend() == Backend::Sqlite) {
        m_dir = std::make_unique<QTemporaryDir>();
        m_settings.driver = QStringLiteral("QSQLITE");
        m_settings.database = m_dir->filePath(QStringLiteral("sabelot.db"));
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_checkerName);
        db.setDatabaseName(m_settings.database);
        if (!db.open())
            qFatal("cannot create the test database");
        // WAL mode is stored in the database file, so connections opened later use it too and can
        // read while another one writes.
        store::sql::run(db, QStringLiteral("pragma journal_mode = wal")).finish();
        store::schema::create(db);
        return;
    }
    m_settings.driver = QStringLiteral("QODBC");
    m_settings.database = QStringLiteral("sabelot");
    m_settings.user = QStringLiteral("sysdba");
    m_settings.passwordFile = passwordFile();
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), m_checkerName);
    db.setDatabaseName(QStringLiteral("sabelot"));
    db.setUserName(QStringLiteral("sysdba"));
    db.setPassword(readPassword());
    if (!db.open())
        qFatal("cannot reach the PostgreSQL test server through the ODBC data source sabelot: %s",
            qPrintable(db.lastError().text()));
    // Its tables are dropped below: only this run's throw-away database may be the one.
    requireTheFixturesDatabase(db, "TestDatabase");
    // imagen goes first because it refers to another table, and PostgreSQL will not drop a table
    // that is still referred to unless told to cascade.
    for (const char *table : { "imagen", "jugada", "jugador", "pregunta", "tema", "sabelot_version",
             "resumen_pregunta", "resumen_jugador" })
        store::sql::run(db, QStringLiteral("drop table if exists %1").arg(QLatin1String(table)));
    store::schema::create(db);
}

TestDatabase::~TestDatabase()
{
    {
        // The inner block ends this handle before removeDatabase(), which warns when a copy of the
        // connection is still in use. On SQLite the file is thus closed before m_dir, destroyed
        // after this body, deletes the folder.
        QSqlDatabase db = QSqlDatabase::database(m_checkerName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_checkerName);
}

QSqlDatabase TestDatabase::checker() const { return QSqlDatabase::database(m_checkerName, false); }

void TestDatabase::exec(const QString &sql, const QVariantList &values) const
{
    store::sql::run(checker(), sql, values);
}

QVariant TestDatabase::scalar(const QString &sql, const QVariantList &values) const
{
    QSqlQuery query = store::sql::run(checker(), sql, values);
    // No row gives an invalid QVariant; a NULL in the first column gives a valid one for which
    // isNull() is true.
    if (!query.next())
        return {};
    return query.value(0);
}

QList<QVariantList> TestDatabase::rows(const QString &sql, const QVariantList &values) const
{
    QSqlQuery query = store::sql::run(checker(), sql, values);
    QList<QVariantList> result;
    while (query.next()) {
        QVariantList row;
        for (int i = 0; i < query.record().count(); ++i)
            row << query.value(i);
        result << row;
    }
    return result;
}

qint64 TestDatabase::addPlayer(const QString &name, bool active, const QVariant &score) const
{
    // A null score, even an untyped QVariant(), is bound as a NULL of type int, so that the driver
    // has a type to bind.
    QSqlQuery query = store::sql::run(checker(),
        QStringLiteral(
            "insert into jugador (Jugador, Activo, Puntuacion) values (?, ?, ?) returning Id"),
        { name, active, score.isNull() ? QVariant(QMetaType::fromType<int>()) : score });
    if (!query.next())
        throw std::runtime_error("no id returned");
    return query.value(0).toLongLong();
}

void TestDatabase::addTopic(const QString &id, const QString &name, const QString &note) const
{
    exec(
        QStringLiteral("insert into tema (ID, Nombre, Nota) values (?, ?, ?)"), { id, name, note });
}

void TestDatabase::addQuestion(const QString &question, const QString &valid, const QString &a,
    const QString &b, const QString &c, const QString &topic, const QString &group) const
{
    exec(QStringLiteral("insert into pregunta (Pregunta, RespuestaValida, Respuesta1, Respuesta2, "
                        "Respuesta3, Tema, Grupo) values (?, ?, ?, ?, ?, ?, ?)"),
        { question, valid, a, b, c, topic, group });
}

void TestDatabase::dropTable(const QString &table) const
{
    // On a server a table that imagen refers to goes without the reference.
    const bool sqlite = m_settings.driver == QLatin1String("QSQLITE");
    // A placeholder cannot stand for a table name, so the name is put into the text; SQLite has no
    // cascade here.
    exec((sqlite ? QStringLiteral("drop table %1") : QStringLiteral("drop table %1 cascade"))
             .arg(table));
}

void TestDatabase::dropResults() const
{
    if (backend() == Backend::Sqlite) {
        exec(QStringLiteral("drop trigger if exists jugada_resumen"));
    } else {
        // In PostgreSQL a trigger belongs to its table and runs a function, which cannot be
        // dropped while the trigger uses it, hence this order. In SQLite the trigger holds its own
        // body.
        exec(QStringLiteral("drop trigger if exists jugada_resumen on jugada"));
        exec(QStringLiteral("drop function if exists jugada_resumen()"));
    }
    exec(QStringLiteral("drop index if exists jugada_fallos"));
    exec(QStringLiteral("drop index if exists jugada_deshechas"));
    exec(QStringLiteral("drop table if exists resumen_pregunta"));
    exec(QStringLiteral("drop table if exists resumen_jugador"));
}

} // namespace testsupport
