#!/bin/bash
# SPDX-FileCopyrightText: 2026 Norvalex
# SPDX-License-Identifier: GPL-3.0-or-later
# The chaos test, longer: three programs on one throw-away server through a cutting proxy while
# the server is killed and started again, links are cut and rows are held; at the end what each
# program shows is compared with what is stored, per game and per player.
#   scripts/chaos.sh [CLICKS [SECONDS]]   CLICKS per program (1000), spread over SECONDS (CLICKS/3)
# SABELOT_CHAOS_SEED repeats a run's choices; SABELOT_CHAOS_KEEP keeps each program's log.
set -euo pipefail
cd "$(dirname "$0")/.."

clicks=${1:-1000}
seconds=${2:-$((clicks / 3))}
[[ $clicks =~ ^[1-9][0-9]*$ && $seconds =~ ^[1-9][0-9]*$ ]] \
    || { echo "usage: scripts/chaos.sh [CLICKS [SECONDS]]" >&2; exit 64; }

. scripts/build-jobs.sh
cmake --preset ci >/dev/null
cmake --build --preset ci -j "$(build_jobs)" --target tst_Chaos faults_driver

stop_server() {
    if [ -n "${SABELOT_TEST_PG_FIXTURE_DIR:-}" ]; then
        bash tests/support/pg-fixture.sh stop "$SABELOT_TEST_PG_FIXTURE_DIR" || true
    fi
}
trap stop_server EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
eval "$(bash tests/support/pg-fixture.sh start)"

# Qt Test would end the run after five minutes; the programs settle within two of the clicking.
QTEST_FUNCTION_TIMEOUT=$(((seconds + 300) * 1000)) \
    SABELOT_CHAOS_CLICKS=$clicks SABELOT_CHAOS_SECONDS=$seconds QT_QPA_PLATFORM=offscreen \
    LC_ALL=C.UTF-8 SABELOT_TEST_BACKEND=odbc build/ci/tests/faults/tst_Chaos -maxwarnings 0 2>&1 \
    | grep -v '^WARNING:  terminating connection'
