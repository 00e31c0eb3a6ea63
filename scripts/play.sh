#!/bin/bash
# SPDX-FileCopyrightText: 2026 Norvalex
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds Sabelot and starts it on the embedded database: the first command of README.md.
#   scripts/play.sh [PROGRAM OPTIONS]
# Without a display (no DISPLAY, no WAYLAND_DISPLAY), SABELOT_XVFB=1 runs it in a virtual X
# server (xvfb-run) for a headless check, and QT_QPA_PLATFORM=offscreen runs it without any.
# SABELOT_JOBS sets the number of parallel compile jobs.
set -euo pipefail
cd "$(dirname "$0")/.."

. scripts/build-jobs.sh

headless=0
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ] &&
    [ "${SABELOT_XVFB:-0}" = 1 ]; then
    headless=1
fi
# Only what building and running the program needs (scripts/packages-play.txt), and only the
# program: no test, no benchmark. The headless route adds its virtual X server.
if [ "$headless" = 1 ]; then
    sh scripts/install-deps.sh --no-install-recommends scripts/packages-play.txt scripts/packages-xvfb.txt
else
    sh scripts/install-deps.sh --no-install-recommends scripts/packages-play.txt
fi
cmake --preset play
cmake --build --preset play -j "$(build_jobs)"

program=build/play/sabelot
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ] || [ -n "${QT_QPA_PLATFORM:-}" ]; then
    exec "$program" "$@"
elif [ "$headless" = 1 ]; then
    if ! command -v xvfb-run >/dev/null; then
        echo "SABELOT_XVFB=1 needs a virtual X server, and xvfb-run is still missing: sudo apt-get install xvfb xauth" >&2
        exit 1
    fi
    echo "No display: Sabelot runs in a virtual X server and shows nothing (Ctrl+C stops it)." >&2
    exec xvfb-run -a -s "-screen 0 1280x1024x24" "$program" "$@"
else
    echo "Sabelot is built ($program), but there is no display to show it on." >&2
    echo "Run this from a desktop session, or set SABELOT_XVFB=1 to start it in a virtual X server." >&2
    exit 1
fi
