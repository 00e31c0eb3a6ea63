#!/bin/sh
# SPDX-FileCopyrightText: 2026 Norvalex
# SPDX-License-Identifier: GPL-3.0-or-later
# Whether a desktop can tie the program's window to its menu entry: under a real X server (Xvfb),
# the class in the main window's WM_CLASS must be the entry's StartupWMClass.
#   window-class-xvfb.sh PROGRAM DESKTOP_ENTRY
set -eu
if [ "${1:-}" = --inside ]; then
    # Inside the X server: start the program, wait for its main window, read its class.
    program=$2
    expected=$3
    "$program" &
    pid=$!
    trap 'kill "$pid" 2>/dev/null || true' EXIT
    window=
    tries=0
    while [ -z "$window" ]; do
        kill -0 "$pid" 2>/dev/null || { echo "$program ended before showing its window"; exit 1; }
        tries=$((tries + 1))
        [ "$tries" -le 600 ] || { echo "no window of $program appeared"; exit 1; }
        window=$(xwininfo -root -children | awk '/"Norvalex Sabelot/ { print $1; exit }')
        [ -n "$window" ] || sleep 0.1
    done
    class=$(xprop -id "$window" WM_CLASS | sed -n 's/^WM_CLASS(STRING) = "[^"]*", "\([^"]*\)"$/\1/p')
    echo "WM_CLASS of the main window: $(xprop -id "$window" WM_CLASS); StartupWMClass: $expected"
    [ "$class" = "$expected" ]
    exit
fi

program=$1
entry=$2
for tool in xvfb-run xwininfo xprop; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed (Debian packages xvfb, x11-utils)"; exit 1; }
done
expected=$(sed -n 's/^StartupWMClass=//p' "$entry")
[ -n "$expected" ] || { echo "$entry has no StartupWMClass"; exit 1; }
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config"
unset QT_QPA_PLATFORM SABELOT_DATABASE || true
xvfb-run -a sh "$0" --inside "$program" "$expected"
