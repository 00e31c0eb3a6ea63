// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// The program waits on the database only in calls that may take a while (connecting, storing,
// a row another connection holds): while one runs, the windows show that it is waiting. The
// store knows no window; the shell says how it is shown.
#pragma once

namespace store {

class Espera final {
public:
    // waiting is true when the first of nested waits begins, false when the last one ends.
    using Aviso = void (*)(bool waiting);
    static void setAviso(Aviso aviso);

    Espera();
    ~Espera();
    Espera(const Espera &) = delete;
    Espera &operator=(const Espera &) = delete;
};

} // namespace store
