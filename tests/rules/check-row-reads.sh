#!/bin/sh
# SPDX-FileCopyrightText: 2026 Norvalex
# SPDX-License-Identifier: GPL-3.0-or-later
# Qt ends a read of rows the same way at the last row and at an engine error, so every step over
# a query's rows goes through store::sql::next, which checks the query's error when it ends. A
# bare QSqlQuery::next() in the program's sources is refused here.
#   check-row-reads.sh SOURCE_ROOT
set -eu
root=${1:-$(dirname "$0")/../..}
cd "$root"
# KeyWindow::next walks keys already read, not a query.
found=$(grep -rnE '[A-Za-z_][A-Za-z0-9_]*(\.|->)next\(\)' store game catalogue shell widgets \
    --include='*.cpp' --include='*.h' | grep -v '^store/connection/Sql\.cpp:' | grep -v 'm_window\.next()' || true)
if [ -n "$found" ]; then
    echo "$found"
    echo "step over rows with store::sql::next(query), which reports a read that ended early"
    exit 1
fi
echo "every read of rows checks how it ended"
