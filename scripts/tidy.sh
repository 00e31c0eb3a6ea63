#!/bin/bash
# SPDX-FileCopyrightText: 2026 Norvalex
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs clang-tidy with the checks of .clang-tidy on every C++ source of the tree that the ci
# build compiles (the generated ones aside); any finding fails it. Not part of the test command:
# on two cores it takes minutes.
#   scripts/tidy.sh [PATH REGEX...]      e.g. scripts/tidy.sh store/ widgets/data/DbGrid
# Each regex is matched from the top folder of the tree.
# SABELOT_JOBS sets the number of parallel jobs.
set -euo pipefail
cd "$(dirname "$0")/.."

. scripts/build-jobs.sh
jobs=$(build_jobs)

sh scripts/install-deps.sh scripts/packages-play.txt scripts/packages-test.txt scripts/packages-tidy.txt
# The compile commands, and the headers moc and uic write, come from the ci build.
cmake --preset ci >/dev/null
cmake --build --preset ci -j "$jobs"

root=$(pwd)
# Sources of the tree only, never the ones the build generates (moc, uic, rcc).
patterns=()
for pattern in "${@:-(store|widgets|game|catalogue|shell|tests|bench)/}"; do
    patterns+=("^$root/$pattern")
done
set -- "${patterns[@]}"
status=0
run-clang-tidy -p build/ci -j "$jobs" -quiet "$@" >build/ci/tidy.log 2>&1 || status=$?
sed 's/\x1b\[[0-9;]*m//g' build/ci/tidy.log | grep -E '(warning|error): ' | sed "s|$root/||" | sort -u \
    || true
if [ "$status" -ne 0 ]; then
    echo "tidy: findings above (the whole output is in build/ci/tidy.log)" >&2
    exit "$status"
fi
echo "tidy: no findings"
