#!/bin/bash
# Builds Sabelot and starts it on the embedded database: the first command of README.md.
#   scripts/play.sh [PROGRAM OPTIONS]
# Without a display (no DISPLAY, no WAYLAND_DISPLAY), SABELOT_XVFB=1 runs it in a virtual X
# server (xvfb-run) for a headless check, and QT_QPA_PLATFORM=offscreen runs it without any.
# SABELOT_JOBS sets the number of parallel compile jobs.
set -euo pipefail
cd "$(dirname "$0")/.."

# One compile job per core, as far as memory allows (a Qt translation unit takes about 1.5 GB).
build_jobs() {
    local jobs mem_kb by_memory
    jobs=$(nproc 2>/dev/null || echo 2)
    mem_kb=$(awk '/^MemAvailable:/ { print $2 }' /proc/meminfo 2>/dev/null || echo 0)
    by_memory=$((mem_kb / 1500000))
    if [ "$by_memory" -ge 1 ] && [ "$by_memory" -lt "$jobs" ]; then jobs=$by_memory; fi
    if [ "$jobs" -gt 16 ]; then jobs=16; fi
    if [ "$jobs" -lt 1 ]; then jobs=1; fi
    echo "${SABELOT_JOBS:-$jobs}"
}

sh scripts/install-deps.sh
cmake --preset dev
cmake --build --preset dev -j "$(build_jobs)"

program=build/dev/sabelot
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ] || [ -n "${QT_QPA_PLATFORM:-}" ]; then
    exec "$program" "$@"
elif [ "${SABELOT_XVFB:-0}" = 1 ]; then
    echo "No display: Sabelot runs in a virtual X server and shows nothing (Ctrl+C stops it)." >&2
    exec xvfb-run -a -s "-screen 0 1280x1024x24" "$program" "$@"
else
    echo "Sabelot is built ($program), but there is no display to show it on." >&2
    echo "Run this from a desktop session, or set SABELOT_XVFB=1 to start it in a virtual X server." >&2
    exit 1
fi
