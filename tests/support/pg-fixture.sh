#!/bin/bash
# SPDX-FileCopyrightText: 2026 Norvalex
# SPDX-License-Identifier: GPL-3.0-or-later
# The throw-away PostgreSQL server of one test run.
#
#   eval "$(tests/support/pg-fixture.sh start)"   starts it and sets the variables below
#   tests/support/pg-fixture.sh stop [DIR]        stops it and removes everything it made
#
# start makes a fresh cluster in a temporary folder, listening on 127.0.0.1 at a free port with
# password (SCRAM) authentication, prepares role sysdba and database sabelot with
# scripts/setup-shared-server.sh, and prints shell export lines:
#   ODBCSYSINI, ODBCINI              private odbcinst.ini and odbc.ini with the data source "sabelot"
#   SABELOT_TEST_PG_PASSWORD_FILE    owner-only file holding sysdba's password
#   SABELOT_TEST_PG_HOST, SABELOT_TEST_PG_PORT, SABELOT_TEST_PG_DATABASE
#   SABELOT_TEST_PG_USER             sysdba
#   SABELOT_TEST_PG_DATADIR, SABELOT_TEST_PG_BINDIR
#   SABELOT_TEST_PG_SERVER           a command taking stop | kill | start | restart | status, to
#                                    take the server away in the middle of a test and bring it
#                                    back on the same port; pause | resume stop every process of
#                                    the server with SIGSTOP and let them go on with SIGCONT: a
#                                    server that keeps its links open and answers nothing
#   SABELOT_TEST_PG_FIXTURE_DIR      the temporary folder, which stop removes
#   SABELOT_TEST_PG_MARK             the token of the comment on database sabelot that marks it
#                                    as this run's own (tests/support/OwnServer.h)
# Any failure makes start exit non-zero with a message on standard error; nothing is skipped.
# SABELOT_TEST_PG_SCHEMA names another schema file to load (default resources/schema/postgresql.sql).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
bindir=${SABELOT_TEST_PG_BINDIR:-/usr/lib/postgresql/15/bin}
marker=.sabelot-pg-fixture

fail() {
    echo "pg-fixture: $*" >&2
    exit 1
}

# A port nobody answers on; the server's own bind is the final word (start retries on a clash).
pick_port() {
    local port tries=0
    while [ $tries -lt 200 ]; do
        port=$((20000 + (RANDOM * 32768 + RANDOM) % 40000))
        if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
            echo "$port"
            return
        fi
        tries=$((tries + 1))
    done
    fail "found no free TCP port on 127.0.0.1"
}

start() {
    local data server_user port started=0
    [ -x "$bindir/postgres" ] || fail "PostgreSQL is not installed in $bindir (Debian package postgresql-15)"

    # PostgreSQL refuses to run as root; root runs it as the postgres account.
    local run_as=(env -C / LC_ALL=C.UTF-8 LANG=C.UTF-8)
    if [ "$(id -u)" -eq 0 ]; then
        server_user=postgres
        id "$server_user" >/dev/null 2>&1 || fail "there is no '$server_user' account to run the server"
        run_as=(runuser -u "$server_user" -- "${run_as[@]}")
    else
        server_user=$(id -un)
    fi

    base=$(mktemp -d "${TMPDIR:-/tmp}/sabelot-pg.XXXXXX")
    touch "$base/$marker"
    # Until the server is up and prepared, a failure takes everything away again.
    trap 'cleanup_dir "$base"' EXIT
    chmod 0711 "$base"
    data=$base/data
    mkdir -m 0700 "$data" "$base/run" "$base/log"
    mkdir -m 0755 "$base/odbc"
    chown "$server_user" "$data" "$base/run" "$base/log"

    # A random password with the characters that break careless quoting: ODBC connection strings
    # (; { }), SQL (' ") and C-style escapes (\), plus a space and a letter outside ASCII.
    local random
    random=$(head -c 18 /dev/urandom | base64 | tr '+/' '-_')
    (umask 077 && printf '%s\n' "${random:0:12};{ñ}'\" \\${random:12}" >"$base/password")

    "${run_as[@]}" "$bindir/initdb" -D "$data" -U "$server_user" -E UTF8 --locale=C.UTF-8 \
        --auth-local=peer --auth-host=scram-sha-256 --no-sync >"$base/log/initdb.log" 2>&1 ||
        { cat "$base/log/initdb.log" >&2; fail "initdb failed"; }
    cp "$data/postgresql.conf" "$base/postgresql.conf.initdb"

    local server=$base/server
    for _ in 1 2 3 4 5 6 7 8; do
        port=$(pick_port)
        {
            cat "$base/postgresql.conf.initdb"
            cat <<EOF
# Throw-away test server: loopback only, private socket, no durability needed.
listen_addresses = '127.0.0.1'
port = $port
unix_socket_directories = '$base/run'
password_encryption = 'scram-sha-256'
max_connections = 40
fsync = off
synchronous_commit = off
full_page_writes = off
lc_messages = 'C'
log_line_prefix = '%m [%p] %q%u@%d '
EOF
        } >"$data/postgresql.conf"
        write_server_command "$server" "$data" "$base/log/server.log" "${run_as[@]}"
        if "$server" start >/dev/null 2>&1; then
            started=1
            break
        fi
        if ! grep -q 'could not bind\|Address already in use' "$base/log/server.log" 2>/dev/null; then
            break
        fi
        : >"$base/log/server.log"
    done
    if [ "$started" != 1 ]; then
        cat "$base/log/server.log" >&2 2>/dev/null || true
        fail "the PostgreSQL server did not start"
    fi

    "$root/scripts/setup-shared-server.sh" \
        --admin "$server_user" --admin-socket "$base/run" \
        --host 127.0.0.1 --port "$port" --role sysdba --database sabelot \
        --password-file "$base/password" \
        --schema "${SABELOT_TEST_PG_SCHEMA:-$root/resources/schema/postgresql.sql}" \
        --odbc-ini "$base/odbc/odbc.ini" --odbcinst-dir "$base/odbc" >"$base/log/setup.log" 2>&1 ||
        { cat "$base/log/setup.log" >&2; fail "preparing role sysdba and database sabelot failed"; }

    # The mark that tests and benchmarks look for before they touch the database: only this
    # run knows its token, so a data source "sabelot" that names any other server is refused.
    local mark
    mark=$(head -c 12 /dev/urandom | base64 | tr '+/' '-_')
    "${run_as[@]}" psql -X -q -v ON_ERROR_STOP=1 -h "$base/run" -p "$port" -U "$server_user" -d sabelot \
        -c "comment on database sabelot is 'sabelot throw-away test database $mark'" \
        >"$base/log/mark.log" 2>&1 || { cat "$base/log/mark.log" >&2; fail "marking database sabelot as the test's own failed"; }

    trap - EXIT
    local name value
    for name in SABELOT_TEST_PG_MARK ODBCSYSINI ODBCINI SABELOT_TEST_PG_PASSWORD_FILE SABELOT_TEST_PG_HOST \
        SABELOT_TEST_PG_PORT SABELOT_TEST_PG_DATABASE SABELOT_TEST_PG_USER SABELOT_TEST_PG_DATADIR \
        SABELOT_TEST_PG_BINDIR SABELOT_TEST_PG_SERVER SABELOT_TEST_PG_FIXTURE_DIR; do
        case $name in
        SABELOT_TEST_PG_MARK) value=$mark ;;
        ODBCSYSINI) value=$base/odbc ;;
        ODBCINI) value=$base/odbc/odbc.ini ;;
        SABELOT_TEST_PG_PASSWORD_FILE) value=$base/password ;;
        SABELOT_TEST_PG_HOST) value=127.0.0.1 ;;
        SABELOT_TEST_PG_PORT) value=$port ;;
        SABELOT_TEST_PG_DATABASE) value=sabelot ;;
        SABELOT_TEST_PG_USER) value=sysdba ;;
        SABELOT_TEST_PG_DATADIR) value=$data ;;
        SABELOT_TEST_PG_BINDIR) value=$bindir ;;
        SABELOT_TEST_PG_SERVER) value=$server ;;
        SABELOT_TEST_PG_FIXTURE_DIR) value=$base ;;
        esac
        printf 'export %s=%q\n' "$name" "$value"
    done
}

# The command of SABELOT_TEST_PG_SERVER: pg_ctl on this cluster, as the server's account.
write_server_command() {
    local file=$1 data=$2 log=$3
    shift 3
    {
        echo '#!/bin/sh'
        echo '# Stops and starts the throw-away test server; it comes back on the same port.'
        echo 'set -e'
        printf 'ctl() { %s %q -D %q "$@"; }\n' "$(printf '%q ' "$@")" "$bindir/pg_ctl" "$data"
        printf 'data=%q\n' "$data"
        cat <<'EOF'
# The postmaster and its children (every backend, the checkpointer...), by the postmaster's pid.
processes() {
    pm=$(head -n 1 "$data/postmaster.pid")
    echo "$pm"
    for stat in /proc/[0-9]*/stat; do
        line=$(cat "$stat" 2>/dev/null) || continue
        # the fields after the command's name, which is in parentheses: state, parent...
        set -- ${line##*) }
        if [ "$2" = "$pm" ]; then
            pid=${stat#/proc/}
            echo "${pid%/stat}"
        fi
    done
}
signal() {
    for pid in $(processes); do kill "-$1" "$pid" 2>/dev/null || true; done
}
EOF
        cat <<EOF
case "\${1:-}" in
pause) signal STOP ;;
resume) signal CONT ;;
start) ctl -l $(printf %q "$log") -w -t 60 -s start ;;
stop) ctl -m fast -w -t 60 -s stop ;;
kill) ctl -m immediate -w -t 60 -s stop ;;
restart) ctl -l $(printf %q "$log") -m fast -w -t 60 -s restart ;;
status) ctl status ;;
*) echo "usage: \$0 start|stop|kill|restart|status|pause|resume" >&2; exit 2 ;;
esac
EOF
    } >"$file"
    chmod 0755 "$file"
}

cleanup_dir() {
    local base=$1 pid
    [ -n "$base" ] && [ -f "$base/$marker" ] || return 0
    if [ -f "$base/data/postmaster.pid" ]; then
        [ -x "$base/server" ] && "$base/server" kill >/dev/null 2>&1 || true
        pid=$(head -n 1 "$base/data/postmaster.pid" 2>/dev/null || true)
        if [[ $pid =~ ^[0-9]+$ ]] && kill -0 "$pid" 2>/dev/null; then
            kill -KILL "$pid" 2>/dev/null || true
        fi
    fi
    rm -rf -- "$base"
}

stop() {
    local base=${1:-${SABELOT_TEST_PG_FIXTURE_DIR:-}}
    [ -n "$base" ] || fail "stop: which fixture? (SABELOT_TEST_PG_FIXTURE_DIR is not set)"
    [ -f "$base/$marker" ] || fail "stop: '$base' is not a test server folder"
    if [ -f "$base/data/postmaster.pid" ]; then
        "$base/server" stop >/dev/null 2>&1 || true
    fi
    cleanup_dir "$base"
    [ ! -e "$base" ] || fail "stop: '$base' could not be removed"
}

case "${1:-}" in
start) start ;;
stop) stop "${2:-}" ;;
*)
    echo "usage: $0 start | stop [DIR]" >&2
    exit 2
    ;;
esac
