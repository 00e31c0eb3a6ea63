// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// The bound of one action of the user: from its first statement to what the window says of
// it, everything the store does on its way (waiting on a row another connection holds, making
// the connection again, looking up a lost answer's key) shares ConexionBD::WaitSeconds.
#pragma once

#include "Espera.h"

#include <QSqlDatabase>

class QSqlDriver;

#include <chrono>

namespace store {

class Plazo final {
public:
    using Clock = std::chrono::steady_clock;

    // Starts the bound unless one runs already: an action inside another shares its bound.
    // While it runs, the windows show that the program waits.
    Plazo();
    ~Plazo();
    Plazo(const Plazo &) = delete;
    Plazo &operator=(const Plazo &) = delete;

    // The end of the running bound; a call outside any action has a whole bound of its own.
    [[nodiscard]] static Clock::time_point fin();
    [[nodiscard]] static std::chrono::milliseconds restante();
    // The bound, in seconds, as the messages state it.
    [[nodiscard]] static int segundos();

    // A server's statement is given what is left of the bound, less the time its answer takes
    // to come back: statement_timeout, and lock_timeout a little sooner, so that a row another
    // connection holds is said as such. The session keeps them between statements, so most
    // statements need no change. Throws DatabaseError (Fallo::SinRespuesta) when nothing is
    // left: the statement is not sent. A connection the program did not make is left alone.
    static void limitar(const QSqlDriver *driver);
    // The connection was made: its session gets the limits at once.
    static void conectada(const QSqlDatabase &db);
    // What the session holds is not known any more (a transaction rolled back, a failed call).
    static void olvidar(const QSqlDriver *driver);
    // The connection is closed: nothing is set on it any more.
    static void cerrada(const QSqlDriver *driver);

private:
    Espera m_espera;
};

} // namespace store
