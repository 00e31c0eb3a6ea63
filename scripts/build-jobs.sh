# SPDX-FileCopyrightText: 2026 Norvalex
# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by play.sh and test.sh.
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
