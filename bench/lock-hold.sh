#!/bin/sh
# SPDX-FileCopyrightText: 2026 Norvalex
# SPDX-License-Identifier: GPL-3.0-or-later
# bench_lock on two loaded cores: pinned to cores 0 and 1 beside two busy loops and a writer
# that keeps the disk busy (200 MiB at a time, flushed), as on a slow machine with other work.
#   bench/lock-hold.sh [BUILD_DIR] [bench_lock OPTIONS]      (default build/ci)
set -eu
build=${1:-build/ci}
[ $# -gt 0 ] && shift
folder=${SABELOT_BENCH_DISK:-/var/tmp/sabelot-bench-score}
mkdir -p "$folder"
load=
trap 'kill $load 2>/dev/null || true; rm -f "$folder/load.bin"' EXIT INT TERM
for _ in 1 2; do
    taskset -c 0,1 sh -c 'while :; do :; done' &
    load="$load $!"
done
taskset -c 0,1 sh -c "while :; do dd if=/dev/zero of='$folder/load.bin' bs=1M count=200 conv=fsync status=none; done" &
load="$load $!"
echo "load: 2 busy loops and a disk writer on cores 0,1 (SQLite file and load in $folder)"
taskset -c 0,1 "$build/bench/bench_lock" "$@"
