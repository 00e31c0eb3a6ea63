// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// The program's one database connection: opening it, making it again after a lost link, lending
// it to one long job, and what it says when a statement fails (ConexionBDMensajes.cpp); the
// settings it is made from are in ConnectionSettings.
#pragma once

#include "CatalogoServidor.h"
#include "ConnectionSettings.h"
#include "StoreError.h"

#include <QSqlDatabase>
#include <QString>

#include <optional>

namespace store {

// The server process that serves a connection: its number and the moment it started (a
// number alone may be another computer's process after a restart).
struct ServerProcess {
    qint64 pid = 0;
    QString start;
    friend bool operator==(const ServerProcess &, const ServerProcess &) = default;
};

class ConexionBD final {
public:
    static constexpr const char *DefaultName = "asabelot";

    explicit ConexionBD(
        ConnectionSettings settings, QString connectionName = QString::fromLatin1(DefaultName));
    ~ConexionBD();
    ConexionBD(const ConexionBD &) = delete;
    ConexionBD &operator=(const ConexionBD &) = delete;

    // Throws EngineError when the settings name a driver that is unknown, not installed or
    // that cannot load; the program checks this before it shows any window.
    static void checkEngine(const ConnectionSettings &settings);
    // Throws EngineError as checkEngine does, SettingsError when the password file cannot be
    // used, DatabaseError when the database refuses the connection. An SQLite file that does
    // not exist yet is created with the schema; one that is not an SQLite database is left
    // untouched and refused.
    void open();
    void close();
    // Whether the connection can be used. A connection found broken (the server went away) is
    // re-opened here, once per call, so that the next operation after the server comes back
    // succeeds without restarting the program.
    [[nodiscard]] bool isOpen();
    // The same, for a caller that cannot go on without the connection: throws DatabaseError
    // «No hay conexión con la base de datos», followed by what therefore does not happen.
    void ensureOpen(const QString &consequence = {});
    // After a failed statement: when the connection turns out to be broken it is re-opened and
    // true is returned; false when the connection is alive (the failure was the statement's
    // own). Throws DatabaseError when it is broken and cannot be re-opened yet.
    bool reopenIfBroken();
    // After a read failed: true when its link had broken unseen (a server restarted while the
    // program was idle looks alive until the first statement fails on it) and the connection
    // is now made again, so the read may run once more; false on SQLite, for a failure of the
    // read's own, and while the server is still away (the read's own error then stands).
    [[nodiscard]] bool madeAgainForRead();
    // After a failed statement: whether the link to the server broke, so that the statement
    // may have been carried out without its reply coming back. The connection is re-opened
    // when it can be; nothing is thrown.
    bool linkLost();
    // Counts the times the connection was made: a statement prepared under another count
    // belongs to a connection that is gone and must be prepared again.
    [[nodiscard]] quint64 generation() const { return m_generation; }
    // An SQLite file its owner may not write is opened read-only: it can be played on, and
    // every store is refused with a clear message.
    [[nodiscard]] bool isReadOnly() const { return m_readOnly; }
    // A failure put in words a user understands when it is one the program knows (a full disk,
    // a read-only or busy file, a damaged one, a row another connection holds...), with the
    // engine's own text after it; else the engine's text as it is.
    [[nodiscard]] DatabaseError explain(const DatabaseError &given) const;
    // The error of a store whose link to the server broke on the way: outcome says what is
    // known of it; the engine's own text follows. When the watch cut the link because the
    // server did not answer within the bound, the message says so and names the bound.
    [[nodiscard]] DatabaseError linkLostError(
        const DatabaseError &error, const QString &outcome) const;
    // The same when nothing of the engine's is to be said.
    [[nodiscard]] DatabaseError linkLostError(const QString &outcome) const;
    // The error of a store refused because the database is read-only.
    [[nodiscard]] DatabaseError readOnlyError() const;
    // The connection is lent to one long job at a time (an import, which keeps a transaction
    // open on it): while it is out, a write from anywhere else is refused at once with
    // busyError, and nothing is queued. trabajo names the job in the refusal ("una
    // importación"). Lending it twice is refused the same way.
    void prestar(const QString &trabajo);
    void devolver();
    [[nodiscard]] bool prestada() const { return !m_prestadaA.isEmpty(); }
    // Every write that is not the job's own asks here first: throws busyError while it is lent.
    void comprobarLibre() const;
    [[nodiscard]] DatabaseError busyError() const;
    // The bound of one action of the user, in seconds: from its first statement to its verdict
    // (a row or a file another program holds, making the connection again and looking up a
    // lost answer's key included). SQLite's busy wait, the connect timeout and the server's
    // statement_timeout and lock_timeout are all made from it (see Plazo).
    static constexpr int WaitSeconds = 10;
    // How long a server process that served the connection before is given to end.
    static constexpr int EndProcessMillis = WaitSeconds * 1000 / 4;
    // The server process serving the connection now; none on SQLite.
    [[nodiscard]] const ServerProcess &serverProcess() const { return m_process; }
    // After a lost link, once the connection is made again: ends process, which served it
    // before, and waits up to EndProcessMillis for it to be gone, so that a statement it was
    // still running (waiting for a row, say) can no longer commit. Ended when it is gone (ended
    // here, or gone already) or is the one serving the connection now; NotEnded when it is
    // still there (a stopped process) or is not known; Unreachable when the server cannot be
    // asked now (the link broke again). Throws nothing.
    enum class Ending { Ended, NotEnded, Unreachable };
    [[nodiscard]] Ending endServerProcess(const ServerProcess &process);
    // A server's tables and their keys, asked once per connection made (a connection made
    // again asks again). Throws DatabaseError.
    [[nodiscard]] const CatalogoServidor &catalogo();
    [[nodiscard]] bool isSqlite() const { return m_settings.isSqlite(); }
    [[nodiscard]] QSqlDatabase database() const;
    [[nodiscard]] const QString &connectionName() const { return m_name; }
    [[nodiscard]] const ConnectionSettings &settings() const { return m_settings; }

private:
    [[nodiscard]] QString readPassword() const;
    void openSqlite(QSqlDatabase &db);
    void prepareSqlite(QSqlDatabase &db);
    void connectServer(QSqlDatabase &db);
    void prepareSession(QSqlDatabase &db);
    // What the bound and the watch keep of the connection goes before it closes.
    void forget() const;
    [[nodiscard]] bool isBroken(const QSqlDatabase &db) const;
    void reopen();

    ConnectionSettings m_settings;
    QString m_name;
    // The program wants the connection: open() was called and close() was not.
    bool m_wanted = false;
    bool m_readOnly = false;
    quint64 m_generation = 0;
    QString m_prestadaA;
    ServerProcess m_process;
    // The server can wait for a process it ends, and has client_connection_check_interval.
    bool m_waitsForEnd = false;
    std::optional<CatalogoServidor> m_catalogo;
    quint64 m_catalogoDe = 0;
};

// The connection lent to a job for as long as this lives.
class Prestamo final {
public:
    Prestamo(ConexionBD &connection, const QString &trabajo)
        : m_connection(connection)
    {
        m_connection.prestar(trabajo);
    }
    ~Prestamo() { m_connection.devolver(); }
    Prestamo(const Prestamo &) = delete;
    Prestamo &operator=(const Prestamo &) = delete;

private:
    ConexionBD &m_connection;
};

// The Qt SQL driver the settings name is not installed or cannot be loaded.
class EngineError final : public StoreError {
public:
    using StoreError::StoreError;
};

} // namespace store
