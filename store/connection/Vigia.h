// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// The watch over a server that keeps the link open and answers nothing (its process stopped, a
// route that drops every packet while the peer's system still acknowledges): when a call has
// waited out the bound of its action, the connection's socket is shut down, so that the call
// returns as after any lost link. The watch is the program's one thread besides the windows'
// own; it touches no Qt object and calls nothing but shutdown(), never close(), so that the
// client library keeps its descriptor until it closes it itself.
#pragma once

#include <QtGlobal>

class QSqlDriver;

#include <utility>
#include <vector>

namespace store {

class Vigia final {
public:
    // Watches one call on the connection of driver until just before Plazo::fin(). A call made
    // inside a watched one is watched already; a connection without a known socket (SQLite, a
    // driver that gives none) is not.
    explicit Vigia(const QSqlDriver *driver);
    ~Vigia();
    Vigia(const Vigia &) = delete;
    Vigia &operator=(const Vigia &) = delete;

    // Whether the watch cut a call of the running action.
    [[nodiscard]] static bool disparada();
    // A new action begins: nothing of it has been cut yet.
    static void empezarAccion();

    // The sockets open in the process (descriptor, inode), to be compared with those after a
    // connection is made by a driver that does not say which socket it uses (QODBC).
    using Sockets = std::vector<std::pair<int, quint64>>;
    [[nodiscard]] static Sockets sockets();
    // The sockets that appeared since antes with a peer on port (TCP, or a Unix socket named
    // after it) are the connection's own.
    static void anotarSockets(const QSqlDriver *driver, const Sockets &antes, int port);
    // The connection is closed: its descriptors may be some other file's from now on.
    static void olvidarSockets(const QSqlDriver *driver);
};

} // namespace store
