// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
#include "Espera.h"

namespace store {

namespace {
Espera::Aviso g_aviso = nullptr;
int g_depth = 0;
// The windows were told that a wait began, so they are told when it ends.
bool g_shown = false;
} // namespace

void Espera::setAviso(Aviso aviso) { g_aviso = aviso; }

Espera::Espera()
{
    if (g_depth++ == 0 && g_aviso) {
        g_shown = true;
        g_aviso(true);
    }
}

Espera::~Espera()
{
    if (--g_depth == 0 && g_shown) {
        g_shown = false;
        if (g_aviso)
            g_aviso(false);
    }
}

} // namespace store
