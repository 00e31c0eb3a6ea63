#!/bin/sh
# SPDX-FileCopyrightText: 2026 Norvalex
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the window-frame test under a virtual X server with a window manager (openbox), since
# only a window manager puts frames round windows. The test starts once openbox manages the
# screen (it announces itself on the root window).
set -eu
test_program=$1
command -v openbox >/dev/null || { echo "openbox is not installed"; exit 1; }
command -v xprop >/dev/null || { echo "xprop is not installed"; exit 1; }
unset QT_QPA_PLATFORM || true
exec xvfb-run -a -s "-screen 0 1280x1024x24" sh -c '
    openbox --sm-disable >/dev/null 2>&1 &
    wm=$!
    tries=0
    until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
        tries=$((tries + 1))
        if [ "$tries" -gt 200 ] || ! kill -0 "$wm" 2>/dev/null; then
            echo "openbox did not start"
            exit 1
        fi
        sleep 0.05
    done
    QT_QPA_PLATFORM=xcb "$0"
    status=$?
    kill "$wm" 2>/dev/null || true
    exit "$status"' "$test_program"
