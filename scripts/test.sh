#!/bin/bash
# SPDX-FileCopyrightText: 2026 Norvalex
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds Sabelot with warnings as errors and runs every test: the second command of README.md.
#   scripts/test.sh [CTEST OPTIONS]      e.g. -L pg, -R TPartida, -j4
# The PostgreSQL tests run on a throw-away server that this script starts and always removes.
# SABELOT_JOBS sets the number of parallel compile jobs.
set -euo pipefail
cd "$(dirname "$0")/.."

. scripts/build-jobs.sh
jobs=$(build_jobs)

sh scripts/install-deps.sh scripts/packages-play.txt scripts/packages-package.txt scripts/packages-test.txt
cmake --preset ci
cmake --build --preset ci -j "$jobs"

# The server goes away however this script ends: success, failure, Ctrl+C or kill. ctest runs
# in the background so that a signal reaches this script at once, not when ctest is done.
ctest_pid=
stop_server() {
    if [ -n "$ctest_pid" ]; then
        kill -TERM "$ctest_pid" 2>/dev/null || true
        wait "$ctest_pid" 2>/dev/null || true
    fi
    if [ -n "${SABELOT_TEST_PG_FIXTURE_DIR:-}" ]; then
        bash tests/support/pg-fixture.sh stop "$SABELOT_TEST_PG_FIXTURE_DIR" || true
    fi
}
trap stop_server EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

run_ctest() {
    local status=0
    ctest "$@" </dev/null &
    ctest_pid=$!
    wait "$ctest_pid" || status=$?
    ctest_pid=
    return "$status"
}

server_env=$(bash tests/support/pg-fixture.sh start) # a server that cannot start fails the run
eval "$server_env"
echo "Test server: PostgreSQL on $SABELOT_TEST_PG_HOST:$SABELOT_TEST_PG_PORT, data source sabelot in $ODBCINI"

status=0
run_ctest --preset ci -j2 --output-on-failure "$@" || status=$?

# The whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer, on the same
# server. Leaks count, except the few that third-party libraries keep until exit (the asan test
# preset names the suppressions file). The preset also turns off the runtime's watch of dynamic
# thread-local blocks (intercept_tls_get_addr=0): GCC 12's runtime mistakes an ordinary block at
# one offset of a page for an old glibc header, and the leak check at exit then dies ("Tracer
# caught signal 11") in about one run in ten of a test that loads the ODBC driver.
cmake --preset asan
cmake --build --preset asan -j "$jobs"
run_ctest --preset asan -j2 --output-on-failure "$@" || status=$?

# The parsers under libFuzzer (clang++), a few seconds per target from fuzz/corpus. A longer run:
# build/fuzz/fuzz/fuzz_csv -max_total_time=600 -detect_leaks=0 build/fuzz/fuzz/corpus-csv fuzz/corpus/csv
cmake --preset fuzz
cmake --build --preset fuzz -j "$jobs"
run_ctest --test-dir build/fuzz/fuzz --output-on-failure "$@" || status=$?

exit "$status"
