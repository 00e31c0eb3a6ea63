// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// Storing the topic being edited; a new ID is carried to the topic's questions.
#pragma once

namespace store {

class Database;

// Stores the topics table's row being edited, as Post does. When an existing topic's ID has
// changed, every question whose Tema held the old ID takes the new one, in one transaction with
// the topic, and the questions table follows (a question row being edited included). When
// anything is refused, nothing is stored, the topic row is still being edited, and the error is
// thrown.
void guardarTema(Database &datos);

} // namespace store
