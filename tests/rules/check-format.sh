#!/bin/sh
# SPDX-FileCopyrightText: 2026 Norvalex
# SPDX-License-Identifier: GPL-3.0-or-later
# Every C++ source of the tree is formatted as .clang-format says: clang-format --dry-run
# -Werror on each. A file that is not fails the check with the command that fixes it.
#   check-format.sh SOURCE_ROOT [CLANG_FORMAT]
set -eu
root=${1:-$(dirname "$0")/../..}
tool=${2:-clang-format}
cd "$root"
if ! command -v "$tool" >/dev/null 2>&1; then
    echo "check-format: $tool is not installed (Debian package clang-format); cannot check the format" >&2
    exit 1
fi
files=$(find store game catalogue shell widgets tests bench fuzz cmake \
    \( -name '*.cpp' -o -name '*.h' \) -type f 2>/dev/null | sort)
[ -n "$files" ] || { echo "check-format: no C++ source found under $root" >&2; exit 1; }
count=$(echo "$files" | wc -l)
# shellcheck disable=SC2086
if report=$("$tool" --dry-run -Werror $files 2>&1); then
    echo "check-format: $count files formatted as .clang-format says"
    exit 0
fi
bad=$(echo "$report" | sed -n 's/^\([^: ]*\):[0-9]*:[0-9]*: .*/\1/p' | sort -u | tr '\n' ' ')
echo "These files are not formatted as .clang-format says:" >&2
echo "$report" | sed -n '1,40s/^/    /p' >&2
echo "Format them from the top folder of the tree with:" >&2
echo "  $tool -i $bad" >&2
exit 1
