#!/bin/sh
# SPDX-FileCopyrightText: 2026 Norvalex
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds Sabelot and runs its window tests with SABELOT_SCREENSHOTS_DIR set, so that every test
# that pictures a window writes it to docs/screenshots/<name>.png.
#   scripts/screenshots.sh              configure and build with the "dev" preset (build/dev)
#   SABELOT_BUILD_DIR=DIR scripts/screenshots.sh   use an existing build directory instead
#   extra arguments go to ctest (e.g. -R tst_MenuPrincipal)
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/docs/screenshots"

if [ -n "${SABELOT_BUILD_DIR:-}" ]; then
    build=$SABELOT_BUILD_DIR
    [ -f "$build/CMakeCache.txt" ] || cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
else
    build="$root/build/dev"
    (cd "$root" && cmake --preset dev)
fi
cmake --build "$build" -j"$(nproc)"

mkdir -p "$out"
# Fonts the windows name fall back to the metric-compatible ones of fonts-liberation.
SABELOT_SCREENSHOTS_DIR=$out QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 \
    ctest --test-dir "$build" -L gui --output-on-failure "$@"
echo "Pictures in $out:"
ls -1 "$out"
