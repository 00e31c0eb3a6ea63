#!/bin/sh
# SPDX-FileCopyrightText: 2026 Norvalex
# SPDX-License-Identifier: GPL-3.0-or-later
# The installed-program check of a new user's first start: a real X server (Xvfb), no settings,
# no database. The program must start, make its database with the starter catalogue, and end
# with status 0 when its main window closes.
set -eu
program=$1
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config"
unset QT_QPA_PLATFORM SABELOT_DATABASE || true
SABELOT_QUIT_AFTER_START=1 xvfb-run -a "$program"
database="$home/data/Norvalex/Sabelot/sabelot.db"
[ -f "$database" ] || { echo "no database at $database"; exit 1; }
questions=$(sqlite3 "$database" "select count(*) from pregunta")
players=$(sqlite3 "$database" "select count(*) from jugador where Activo")
echo "first start: $questions questions, $players active players"
[ "$questions" -ge 110 ] && [ "$players" -eq 2 ]
