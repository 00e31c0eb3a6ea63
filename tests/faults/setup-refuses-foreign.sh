#!/bin/bash
# SPDX-FileCopyrightText: 2026 Norvalex
# SPDX-License-Identifier: GPL-3.0-or-later
# scripts/setup-shared-server.sh on the throw-away server: a fresh database that holds another
# program's table "jugador" is refused and left as it was; our own database, set up once
# already, is accepted again.
#   setup-refuses-foreign.sh SOURCE_ROOT   (with the variables of tests/support/pg-fixture.sh)
set -euo pipefail
root=$1
: "${SABELOT_TEST_PG_FIXTURE_DIR:?the PostgreSQL fixture is not running}"
bindir=$SABELOT_TEST_PG_BINDIR
socket=$SABELOT_TEST_PG_FIXTURE_DIR/run
if [ "$(id -u)" -eq 0 ]; then admin=postgres; else admin=$(id -un); fi
database=ajena_$$
work=$(mktemp -d)

admin_psql() {
    local db=$1
    shift
    if [ "$(id -u)" -eq 0 ]; then
        runuser -u "$admin" -- env -C / "$bindir/psql" -X -q -v ON_ERROR_STOP=1 -h "$socket" \
            -p "$SABELOT_TEST_PG_PORT" -U "$admin" -d "$db" "$@"
    else
        "$bindir/psql" -X -q -v ON_ERROR_STOP=1 -h "$socket" -p "$SABELOT_TEST_PG_PORT" \
            -U "$admin" -d "$db" "$@"
    fi
}
cleanup() {
    admin_psql postgres -c "drop database if exists $database" >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT

setup() {
    "$root/scripts/setup-shared-server.sh" --server-only --admin "$admin" --admin-socket "$socket" \
        --port "$SABELOT_TEST_PG_PORT" --role sysdba --database "$1" \
        --password-file "$SABELOT_TEST_PG_PASSWORD_FILE"
}

# What a database holds: every column of every table, and the rows of jugador.
picture() {
    admin_psql "$1" -At -c "select table_name, column_name, data_type from information_schema.columns
        where table_schema = 'public' order by 1, 2" -c "select * from jugador order by 1"
}

admin_psql postgres -c "create database $database"
admin_psql "$database" -c "create table jugador (nombre text, equipo text, goles integer)" \
    -c "insert into jugador values ('Ana', 'Rojo', 3)" \
    -c "alter table jugador owner to sysdba"
before=$(picture "$database")
status=0
setup "$database" >"$work/out" 2>&1 || status=$?
cat "$work/out"
after=$(picture "$database")
trials=1
survived=0
if [ "$status" -ne 0 ] && grep -q "not those of Sabelot" "$work/out" && [ "$before" = "$after" ]; then
    survived=1
else
    echo "FAIL: exit $status; before:"$'\n'"$before"$'\n'"after:"$'\n'"$after" >&2
fi
# Our own database, already set up, is set up again without a complaint.
if ! setup "$SABELOT_TEST_PG_DATABASE" >"$work/ours" 2>&1; then
    cat "$work/ours" >&2
    echo "FAIL: our own database was refused" >&2
    exit 1
fi
echo "setup script on another program's jugador table: refused, unchanged: trials $trials, survived $survived, lost $((trials - survived))"
[ "$survived" -eq 1 ]
