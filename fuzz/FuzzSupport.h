// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// What every fuzz target needs: a Qt application object, made once, for the SQL drivers.
#pragma once

#include <QCoreApplication>

inline void sabelotFuzzInit()
{
    static int argc = 1;
    static char name[] = "sabelot-fuzz";
    static char *argv[] = { name, nullptr };
    static QCoreApplication app(argc, argv);
}
