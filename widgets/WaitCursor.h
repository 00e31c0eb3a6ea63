// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// The wait cursor while the store waits on the database (connecting, storing, a row or a file
// that someone else holds): the program has one thread, so the cursor is set and shown before
// the call that may wait, and put back when it returns.
#pragma once

namespace widgets {

// From now on every wait of the store shows the wait cursor.
void showWaitCursorWhileTheStoreWaits();

} // namespace widgets
