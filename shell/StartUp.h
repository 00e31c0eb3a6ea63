// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// The program's start-up sequence, kept apart from main() so that it can be run in a test.
#pragma once

#include <QStringList>

#include <memory>

class TFormPrincipal;

namespace shell {

struct CommandLine;

// Reads the settings the command line names, checks the database engine, builds the main
// window (shown maximised), opens the store, and creates the wizard and the scores window.
// Returns nullptr when the program must end before any window is shown, with the exit status
// in status: a command line that asks for no window is carried out (0 after --help or
// --version, 2 for a bad command line); 1 when the engine cannot be started (shown in a box
// captioned "Application Error").
[[nodiscard]] std::unique_ptr<TFormPrincipal> startUp(const CommandLine &line, int &status);
// The same for a command line still to be read.
[[nodiscard]] std::unique_ptr<TFormPrincipal> startUp(const QStringList &arguments, int &status);

// Prints "shown" once the shown main window's first events are handled, "painted" once its
// first paint is done, then closes it: what the start-up benchmark times.
void reportStart(TFormPrincipal &principal);

} // namespace shell
