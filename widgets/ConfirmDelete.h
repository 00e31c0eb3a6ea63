// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// The question asked before a row is deleted, by the grid (Ctrl+Delete) and the navigator.
#pragma once

class QWidget;

namespace widgets {

// "Delete record?" titled "Confirm", question icon, OK and Cancel; true on OK.
[[nodiscard]] bool confirmDelete(QWidget *parent);

} // namespace widgets
