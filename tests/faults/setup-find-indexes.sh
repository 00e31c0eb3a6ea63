#!/bin/bash
# SPDX-FileCopyrightText: 2026 Norvalex
# SPDX-License-Identifier: GPL-3.0-or-later
# scripts/setup-shared-server.sh on the throw-away server makes the find line's five trigram
# indexes on a new database, leaves them as they are when run again, and makes again one that
# is missing from a database set up before.
#   setup-find-indexes.sh SOURCE_ROOT   (with the variables of tests/support/pg-fixture.sh)
set -euo pipefail
root=$1
: "${SABELOT_TEST_PG_FIXTURE_DIR:?the PostgreSQL fixture is not running}"
bindir=$SABELOT_TEST_PG_BINDIR
socket=$SABELOT_TEST_PG_FIXTURE_DIR/run
if [ "$(id -u)" -eq 0 ]; then admin=postgres; else admin=$(id -un); fi
database=indices_$$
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
        --port "$SABELOT_TEST_PG_PORT" --role sysdba --database "$database" \
        --password-file "$SABELOT_TEST_PG_PASSWORD_FILE" >>"$work/out" 2>&1 || {
        cat "$work/out" >&2
        echo "FAIL: the set-up script failed" >&2
        exit 1
    }
}

# The find line's indexes: name, table and owner, one a line.
indexes() {
    admin_psql "$database" -At -c "select i.indexname || ' ' || i.tablename || ' ' || c.relowner::regrole
        from pg_indexes i join pg_class c on c.relname = i.indexname
        where i.schemaname = 'public' and i.indexname like 'pregunta\_plegada\_%' order by 1"
}

expected="pregunta_plegada_pregunta pregunta sysdba
pregunta_plegada_respuesta1 pregunta sysdba
pregunta_plegada_respuesta2 pregunta sysdba
pregunta_plegada_respuesta3 pregunta sysdba
pregunta_plegada_respuestavalida pregunta sysdba"
trials=0
survived=0
check() {
    local what=$1 found
    trials=$((trials + 1))
    found=$(indexes)
    if [ "$found" = "$expected" ]; then
        survived=$((survived + 1))
    else
        echo "FAIL: $what:"$'\n'"$found" >&2
    fi
}

setup
check "a new database"
setup
check "the same database set up again"
admin_psql "$database" -c "drop index pregunta_plegada_respuesta2"
setup
check "a database that had lost one index"
grep -c "Adding the index of the find line" "$work/out" | grep -qx 2 || {
    cat "$work/out" >&2
    echo "FAIL: the indexes were not made exactly twice" >&2
    survived=0
}
echo "set-up script and the find line's indexes: trials $trials, survived $survived, lost $((trials - survived))"
[ "$survived" -eq "$trials" ]
