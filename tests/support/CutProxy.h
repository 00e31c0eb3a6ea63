// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// A TCP proxy between the program and the PostgreSQL test server that loses a reply for real:
// it forwards everything both ways until it is armed, then cuts the link either before the
// next request reaches the server, or once the server has answered it in full (its
// ReadyForQuery has come back, so the statement is committed) without passing on a byte of the
// answer, or in the middle of the answer (once part of it has been passed on). It can also
// refuse new connections for a while, as a server that is away does; stop forwarding, as a
// route that drops every packet while the system still takes them; and drop every client's
// link at once while the server's side stays open, as a network that fails where the server
// cannot see it.
#pragma once

#include <QByteArray>

#include <atomic>
#include <memory>

namespace testsupport {

class CutProxy final {
public:
    enum class Cut { BeforeRequest, AfterReply, MidReply };

    // Listens on 127.0.0.1 at a free port and forwards to 127.0.0.1:serverPort.
    explicit CutProxy(quint16 serverPort);
    ~CutProxy();
    CutProxy(const CutProxy &) = delete;
    CutProxy &operator=(const CutProxy &) = delete;

    [[nodiscard]] quint16 port() const;
    // The next request of any client that runs a statement is cut as how says; with a marker,
    // the first such request after the one that carries the marker (a statement's text goes to
    // the server when it is prepared, before the request that runs it).
    void arm(Cut how, const QByteArray &marker = {});
    // The next request that carries text (a COMMIT, say) is cut as how says.
    void armOn(Cut how, const QByteArray &text);
    // An armed cut that has not happened is dropped.
    void disarm();
    // Whether the armed cut has happened.
    [[nodiscard]] bool fired() const;
    // While refusing, a new connection is closed as soon as it is made.
    void refuse(bool refusing);
    // Closes the client's side of every link now; the server's sides are kept open, and
    // nothing more is read from them or sent to them, until releaseServers() or the end.
    // Returns when it is done.
    void dropClients();
    // Closes the server's sides that dropClients() kept open.
    void releaseServers();
    // While stalled, no byte goes either way on any link, old or new: a new connection is
    // made (the system completes it) and then hears nothing. What was held goes on after.
    void stall(bool stalled);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace testsupport

namespace testsupport {

// A server that takes connections (the system completes them) and never says a word: what a
// host that does not answer looks like to a client.
class SilentServer final {
public:
    SilentServer();
    ~SilentServer();
    SilentServer(const SilentServer &) = delete;
    SilentServer &operator=(const SilentServer &) = delete;
    [[nodiscard]] quint16 port() const { return m_port; }

private:
    int m_fd = -1;
    quint16 m_port = 0;
};

// Writes a private copy of the test server's ODBC data sources (ODBCINI) into folder, with one
// more, name, that leads to 127.0.0.1:port, and points ODBCINI at it. Called before the first
// ODBC connection of the process.
void addDataSource(const QString &folder, const QByteArray &name, quint16 port);

} // namespace testsupport
