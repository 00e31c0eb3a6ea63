#!/bin/bash
# SPDX-FileCopyrightText: 2026 Norvalex
# SPDX-License-Identifier: GPL-3.0-or-later
# Prepares a PostgreSQL server that several computers share for Sabelot: the login role, the
# database and its tables, and the ODBC data source "sabelot" through which the program connects.
# Run it once on the server (as root, or as the server's OS account), then with --client-only
# on every other computer. See README.md, "Sharing one server".
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
program=$(basename "$0")

host=localhost
port=5432
role=sysdba
database=sabelot
admin=postgres
admin_socket=/var/run/postgresql
password_file=
# The tables: beside the script in the source tree, or where the Debian package puts them
# (/usr/share/sabelot/schema).
schema_file=$here/../resources/schema/postgresql.sql
[ -f "$schema_file" ] || schema_file=$here/schema/postgresql.sql
# The find line's index over the questions' folded texts, beside the tables.
search_index_file=$here/../resources/schema/postgresql-busqueda.sql
[ -f "$search_index_file" ] || search_index_file=$here/schema/postgresql-busqueda.sql
catalogue_file=
odbc_ini=
odbcinst_dir=
driver=
dsn=sabelot
do_server=1
do_client=1

usage() {
    cat <<EOF
Usage: $program [OPTION]...
Creates the PostgreSQL role and database of Sabelot, loads its tables, and writes the ODBC
data source "$dsn" (psqlODBC) that the program connects through.

Server side:
  --admin WHO            how to reach the server as its superuser: the server's OS account
                         (default "$admin"; psql then runs as that account on the local socket),
                         or a libpq connection string such as "host=server user=postgres"
                         (psql asks for that password, or takes it from ~/.pgpass)
  --admin-socket DIR     directory of the server's local socket (default $admin_socket)
  --role NAME            login role of the program (default $role)
  --database NAME        database of the program (default $database)
  --password-file FILE   file holding the role's password (its first line); only its owner may read
                         it. Without it the password is asked for (when run from a terminal).
  --schema FILE          the tables to create (default resources/schema/postgresql.sql, or
                         schema/postgresql.sql beside this script as the package installs it)
  --with-catalogue PATH  also load topics, questions and players: an SQL file, or a folder
                         with temas.csv, preguntas.csv and jugadores.csv such as the starter
                         catalogue resources/catalogue
  --server-only          do not write the ODBC data source

Data source (every computer that plays):
  --host HOST            server name or address the computers connect to (default $host)
  --port PORT            server TCP port (default $port)
  --odbc-ini PATH        file that receives the data source (default: ~/.odbc.ini of the user
                         who runs this, or of the user behind sudo; /etc/odbc.ini serves every
                         account of the computer)
  --odbcinst-dir DIR     also write a private DIR/odbcinst.ini with the psqlODBC driver (for
                         use with ODBCSYSINI=DIR)
  --driver PATH          the psqlODBC Unicode driver (default: found under /usr/lib/*/odbc/)
  --client-only          only write the data source; the server is not touched

  -h, --help             show this help
The password is never written into the data source, never put on a command line, and never
logged by the server.
EOF
}

fail() {
    echo "$program: $*" >&2
    exit 1
}

need_value() {
    [ $# -ge 2 ] && [ -n "$2" ] || fail "option $1 needs a value (see --help)"
}

while [ $# -gt 0 ]; do
    case "$1" in
    --host) need_value "$@"; host=$2; shift 2 ;;
    --port) need_value "$@"; port=$2; shift 2 ;;
    --role) need_value "$@"; role=$2; shift 2 ;;
    --database) need_value "$@"; database=$2; shift 2 ;;
    --admin) need_value "$@"; admin=$2; shift 2 ;;
    --admin-socket) need_value "$@"; admin_socket=$2; shift 2 ;;
    --password-file) need_value "$@"; password_file=$2; shift 2 ;;
    --schema) need_value "$@"; schema_file=$2; shift 2 ;;
    --with-catalogue) need_value "$@"; catalogue_file=$2; shift 2 ;;
    --odbc-ini) need_value "$@"; odbc_ini=$2; shift 2 ;;
    --odbcinst-dir) need_value "$@"; odbcinst_dir=$2; shift 2 ;;
    --driver) need_value "$@"; driver=$2; shift 2 ;;
    --client-only) do_server=0; shift ;;
    --server-only) do_client=0; shift ;;
    -h | --help) usage; exit 0 ;;
    *) fail "unknown option '$1' (see --help)" ;;
    esac
done

[ "$do_server$do_client" != 00 ] || fail "--client-only and --server-only exclude each other"

# Names go into SQL as identifiers and into the ODBC file; keeping them plain keeps both simple.
name_pattern='^[a-z_][a-z0-9_]{0,62}$'
[[ $role =~ $name_pattern ]] || fail "role name '$role' must be lower-case letters, digits and _"
[[ $database =~ $name_pattern ]] || fail "database name '$database' must be lower-case letters, digits and _"
[[ $port =~ ^[0-9]+$ ]] && [ "$port" -ge 1 ] && [ "$port" -le 65535 ] || fail "port '$port' is not a TCP port"
[[ $host =~ ^[A-Za-z0-9._:-]+$ ]] || fail "host '$host' is not a host name or address"

# ---------------------------------------------------------------------------------------------
# The password: from an owner-only file, or asked for on the terminal.

read_password() {
    local file=$1 mode
    [ -f "$file" ] || fail "password file '$file' does not exist"
    [ -r "$file" ] || fail "password file '$file' cannot be read"
    mode=$(stat -L -c %a "$file")
    if (((8#$mode & 8#077) != 0)); then
        fail "password file '$file' can be read by others (mode $mode); make it owner-only: chmod 600 '$file'"
    fi
    [ "$(stat -L -c %s "$file")" -le 4096 ] || fail "password file '$file' is larger than 4 KiB: is it the right file?"
    # The same reading as the program's: the first line, without its line break.
    IFS= read -r password <"$file" || true
    password=${password%$'\r'}
    [ -n "$password" ] || fail "password file '$file' is empty"
}

ask_password() {
    local again
    [ -t 0 ] || fail "no --password-file given and no terminal to ask for the password on"
    while :; do
        IFS= read -r -s -p "Password for role $role: " password
        echo
        IFS= read -r -s -p "The same password again: " again
        echo
        if [ -z "$password" ]; then
            echo "The password cannot be empty." >&2
        elif [ "$password" != "$again" ]; then
            echo "The two passwords differ; once more." >&2
        else
            break
        fi
    done
}

# ---------------------------------------------------------------------------------------------
# Server side.

run_admin_psql() {
    local psql=${PSQL:-psql}
    local options=(-X -q -v ON_ERROR_STOP=1)
    if [[ $admin == *=* || $admin == postgres://* || $admin == postgresql://* ]]; then
        if [[ $admin == *=* ]]; then
            "$psql" "${options[@]}" -d "dbname=postgres $admin"
        else
            "$psql" "${options[@]}" -d "$admin"
        fi
    elif [ "$(id -un)" = "$admin" ]; then
        "$psql" "${options[@]}" -h "$admin_socket" -p "$port" -U "$admin" -d postgres
    elif [ "$(id -u)" -eq 0 ]; then
        # The server's account may not be able to enter the current folder.
        runuser -u "$admin" -- env -C / "$psql" "${options[@]}" -h "$admin_socket" -p "$port" -U "$admin" -d postgres
    else
        fail "run this as root or as the server's account '$admin', or give --admin a connection string"
    fi
}

# The commands go to psql on its standard input. The password travels as hexadecimal in a psql
# variable and is quoted by the server (format %L), so no character of it can break the SQL, and
# this session's statements are kept out of the server log.
server_script() {
    local password_hex
    password_hex=$(printf '%s' "$password" | od -An -v -tx1 | tr -d ' \n')
    cat <<EOF
SET client_min_messages = warning;
SET log_statement = 'none';
SET log_min_error_statement = 'panic';
SET log_min_duration_statement = -1;
SET password_encryption = 'scram-sha-256';
\\set role_name '$role'
\\set db_name '$database'
\\set pw_hex '$password_hex'
SELECT NOT EXISTS (SELECT FROM pg_roles WHERE rolname = :'role_name') AS create_role \\gset
\\if :create_role
\\echo Creating role :role_name
SELECT format('CREATE ROLE %I LOGIN PASSWORD %L', :'role_name', convert_from(decode(:'pw_hex', 'hex'), 'UTF8')) \\gexec
\\else
\\echo Role :role_name exists: setting its password
SELECT format('ALTER ROLE %I LOGIN PASSWORD %L', :'role_name', convert_from(decode(:'pw_hex', 'hex'), 'UTF8')) \\gexec
\\endif
\\unset pw_hex
SELECT NOT EXISTS (SELECT FROM pg_database WHERE datname = :'db_name') AS create_db \\gset
\\if :create_db
\\echo Creating database :db_name
SELECT pg_encoding_to_char(encoding) = 'UTF8' AS utf8_template FROM pg_database WHERE datname = 'template1' \\gset
\\if :utf8_template
SELECT format('CREATE DATABASE %I OWNER %I', :'db_name', :'role_name') \\gexec
\\else
SELECT format('CREATE DATABASE %I OWNER %I TEMPLATE template0 ENCODING %L LOCALE %L', :'db_name', :'role_name', 'UTF8', 'C') \\gexec
\\endif
SELECT format('REVOKE ALL ON DATABASE %I FROM PUBLIC', :'db_name') \\gexec
\\else
SELECT pg_get_userbyid(datdba) <> :'role_name' AS foreign_owner FROM pg_database WHERE datname = :'db_name' \\gset
\\if :foreign_owner
\\warn 'Warning: database' :db_name 'exists and belongs to another role.'
\\endif
\\endif
\\connect :db_name
SET client_min_messages = warning;
SET ROLE :"role_name";
SELECT NOT EXISTS (SELECT FROM pg_tables WHERE schemaname = 'public') AS load_tables \\gset
-- Tables that are there already are ours only when they have our columns, names and kinds
-- (tables and indexes of our own beside them are fine); another program's are left untouched.
WITH ours (t, c, k) AS (VALUES
    ('jugador', 'id', 'integer'), ('jugador', 'jugador', 'character varying'),
    ('jugador', 'activo', 'boolean'), ('jugador', 'puntuacion', 'integer'),
    ('pregunta', 'clave', 'bigint'), ('pregunta', 'pregunta', 'text'),
    ('pregunta', 'respuestavalida', 'text'), ('pregunta', 'respuesta1', 'text'),
    ('pregunta', 'respuesta2', 'text'), ('pregunta', 'respuesta3', 'text'),
    ('pregunta', 'tema', 'character varying'), ('pregunta', 'grupo', 'character varying'),
    ('tema', 'id', 'character varying'), ('tema', 'nombre', 'character varying'),
    ('tema', 'nota', 'character varying'),
    ('jugada', 'partida', 'bigint'), ('jugada', 'secuencia', 'integer'),
    ('jugada', 'jugador', 'integer'), ('jugada', 'puntos', 'integer'),
    ('jugada', 'hora', 'timestamp with time zone'), ('jugada', 'deshace', 'integer')),
found AS (SELECT ours.t FROM ours JOIN information_schema.columns i
    ON i.table_schema = 'public' AND i.table_name = ours.t AND i.column_name = ours.c
    AND i.data_type = ours.k)
SELECT NOT :'load_tables'::boolean AND ((SELECT count(*) FROM found WHERE t <> 'jugada') <> 15
    OR (to_regclass('public.jugada') IS NOT NULL
        AND (SELECT count(*) FROM found WHERE t = 'jugada') <> 6)) AS foreign_tables \\gset
\\if :foreign_tables
\\warn 'The database' :db_name 'holds tables that are not those of Sabelot (jugador, pregunta and tema with their columns): nothing has been changed. Name another database with --database.'
DO \$\$BEGIN RAISE EXCEPTION 'the tables are not those of Sabelot'; END\$\$;
\\endif
BEGIN;
\\if :load_tables
\\echo Loading the tables into :db_name
EOF
    cat -- "$schema_file"
    echo
    if [ -f "$catalogue_file" ]; then
        echo '\echo Loading the catalogue'
        cat -- "$catalogue_file"
        echo
    fi
    echo '\endif'
    # A database made before the table of stored answers existed gets it now: with it a game
    # can tell, after a lost reply, whether its score was stored.
    cat <<'EOF'
SELECT to_regclass('jugada') IS NULL AND to_regclass('jugador') IS NOT NULL AS add_jugada \gset
\if :add_jugada
\echo Adding the table of stored answers (jugada)
EOF
    awk '/^create table jugada/, /^\);/' "$schema_file"
    echo '\endif'
    # Then what later versions add, each step only where it is missing, so that a second run
    # changes nothing; sabelot_version says the version the tables now have.
    cat <<'EOF'
SELECT to_regclass('jugada') IS NOT NULL AND NOT EXISTS (SELECT FROM information_schema.columns
    WHERE table_schema = current_schema() AND table_name = 'jugada' AND column_name = 'acierto')
    AS add_log \gset
\if :add_log
\echo Adding the answer log to jugada (Pregunta, Opcion, Acierto)
ALTER TABLE jugada ADD COLUMN IF NOT EXISTS Pregunta bigint;
ALTER TABLE jugada ADD COLUMN IF NOT EXISTS Opcion varchar(1);
ALTER TABLE jugada ADD COLUMN IF NOT EXISTS Acierto boolean;
\endif
SELECT to_regclass('jugada') IS NOT NULL AND NOT EXISTS (SELECT FROM information_schema.columns
    WHERE table_schema = current_schema() AND table_name = 'jugada' AND column_name = 'agotado')
    AS add_agotado \gset
\if :add_agotado
\echo Adding to jugada whether the time for an answer ran out (Agotado)
ALTER TABLE jugada ADD COLUMN IF NOT EXISTS Agotado boolean NOT NULL DEFAULT false;
\endif
SELECT to_regclass('imagen') IS NULL AND to_regclass('pregunta') IS NOT NULL AS add_imagen \gset
\if :add_imagen
\echo Adding the table of the questions' pictures (imagen)
EOF
    awk '/^create table imagen/, /^\);/' "$schema_file"
    cat <<'EOF'
\endif
SELECT to_regclass('sabelot_version') IS NULL AS add_version \gset
\if :add_version
\echo Adding the table of the version (sabelot_version)
EOF
    awk '/^create table sabelot_version/, /^\);/' "$schema_file"
    cat <<'EOF'
\endif
INSERT INTO sabelot_version (Version) SELECT 4 WHERE NOT EXISTS (SELECT FROM sabelot_version);
UPDATE sabelot_version SET Version = 4 WHERE Version < 4;
EOF
    if [ -d "$catalogue_file" ]; then
        catalogue_csv_script
    fi
    search_index_script
    results_script
    cat <<'EOF'
COMMIT;
\if :load_tables
\else
\warn 'The database already holds tables: they are left as they are.'
\endif
EOF
}

# The find line's index (pg_trgm over the questions' folded texts), made when it is missing and
# the server has the extension (Debian's postgresql package carries it); without it the search
# works, slower. The extension is made as the server's superuser, the index as the tables' owner.
search_index_script() {
    if [ ! -r "$search_index_file" ]; then
        echo "\\warn 'The index of the find line is not made: $search_index_file is missing.'"
        return
    fi
    cat <<'EOF'
SELECT to_regclass('pregunta') IS NOT NULL AND (to_regclass('pregunta_plegada_pregunta') IS NULL
    OR to_regclass('pregunta_plegada_respuestavalida') IS NULL
    OR to_regclass('pregunta_plegada_respuesta1') IS NULL
    OR to_regclass('pregunta_plegada_respuesta2') IS NULL
    OR to_regclass('pregunta_plegada_respuesta3') IS NULL) AS add_search_index \gset
\if :add_search_index
SELECT EXISTS (SELECT FROM pg_available_extensions WHERE name = 'pg_trgm') AS have_trgm \gset
\if :have_trgm
\echo Adding the index of the find line (pg_trgm)
RESET ROLE;
CREATE EXTENSION IF NOT EXISTS pg_trgm;
SET ROLE :"role_name";
EOF
    cat -- "$search_index_file"
    cat <<'EOF'
\else
\warn 'The server lacks the pg_trgm extension (package postgresql-contrib): the find line works without its index, slower.'
\endif
\endif
EOF
}

# The results' summaries, their trigger on jugada and the indexes of a game of missed questions,
# from the file beside the tables' own (postgresql-resumenes.sql), once jugada logs each answer's
# question and verdict. Every statement of the file may run again; a log kept before is summed
# into the summaries when they are new.
results_script() {
    local results_file
    results_file=$(dirname -- "$schema_file")/postgresql-resumenes.sql
    [ -r "$results_file" ] || return 0
    cat <<'EOF'
SELECT EXISTS (SELECT FROM information_schema.columns WHERE table_schema = 'public'
    AND table_name = 'jugada' AND column_name = 'acierto') AS add_results \gset
\if :add_results
SELECT to_regclass('resumen_pregunta') IS NULL AS new_results \gset
\if :new_results
\echo Adding the summaries of the results (resumen_pregunta, resumen_jugador)
\endif
EOF
    cat -- "$results_file"
    echo
    echo '\endif'
}

# A catalogue folder holds temas.csv, preguntas.csv and jugadores.csv (UTF-8, a header row
# naming the columns). Each file goes through COPY into a temporary table of texts, then into
# its table with every value cast to the column's type; "Sí"/"No" become booleans. The CSV rows
# stay outside any \if block, inside which psql would scan them as SQL text.
catalogue_csv_file() {
    case $1 in
    tema) echo "$catalogue_file/temas.csv" ;;
    pregunta) echo "$catalogue_file/preguntas.csv" ;;
    jugador) echo "$catalogue_file/jugadores.csv" ;;
    esac
}

# The header row of a catalogue file as the columns of a table of texts: "Id text, Nombre text".
catalogue_csv_columns() {
    local file=$1 header column columns=
    IFS= read -r header <"$file" || true
    header=${header#$'\xef\xbb\xbf'}
    header=${header%$'\r'}
    while IFS= read -r -d , column; do
        [[ $column =~ ^[A-Za-z][A-Za-z0-9_]*$ ]] ||
            fail "$file: '$column' in the header row is not a plain column name"
        columns="${columns:+$columns, }$column text"
    done <<<"$header,"
    [ -n "$header" ] || fail "$file has no header row"
    echo "$columns"
}

catalogue_csv_script() {
    local table file columns
    for table in tema pregunta jugador; do
        file=$(catalogue_csv_file "$table")
        [ -f "$file" ] || continue
        columns=$(catalogue_csv_columns "$file")
        cat <<EOF
\\if :load_tables
\\echo Loading $(basename "$file")
\\endif
CREATE TEMPORARY TABLE catalogue_$table ($columns) ON COMMIT DROP;
COPY catalogue_$table FROM STDIN WITH (FORMAT csv, HEADER true);
EOF
        cat -- "$file"
        [ -z "$(tail -c 1 "$file")" ] || echo
        cat <<EOF
\\.
SELECT format('INSERT INTO %I (%s) SELECT %s FROM %I', '$table',
    string_agg(quote_ident(c.attname), ', ' ORDER BY c.attnum),
    string_agg(CASE WHEN t.atttypid = 'boolean'::regtype
        THEN format('CASE WHEN lower(translate(%1\$I, %2\$L, %3\$L)) IN (%4\$s) THEN true'
                    ' WHEN lower(%1\$I) IN (%5\$s) THEN false END', c.attname, 'Í', 'í',
                    \$\$'sí', 'si', 's', 'true', 't', '1'\$\$, \$\$'no', 'n', 'false', 'f', '0'\$\$)
        ELSE format('CAST(%I AS %s)', c.attname, format_type(t.atttypid, t.atttypmod)) END,
        ', ' ORDER BY c.attnum),
    'catalogue_$table')
FROM pg_attribute c
JOIN pg_attribute t ON t.attrelid = '$table'::regclass AND t.attname = c.attname AND NOT t.attisdropped
WHERE c.attrelid = 'catalogue_$table'::regclass AND c.attnum > 0
HAVING :'load_tables'::boolean \\gexec
EOF
    done
}

setup_server() {
    [ -r "$schema_file" ] || fail "schema file '$schema_file' cannot be read"
    if [ -d "$catalogue_file" ]; then
        local table found=0
        for table in tema pregunta jugador; do
            if [ -f "$(catalogue_csv_file "$table")" ]; then
                catalogue_csv_columns "$(catalogue_csv_file "$table")" >/dev/null
                found=1
            fi
        done
        [ "$found" = 1 ] ||
            fail "catalogue folder '$catalogue_file' holds none of temas.csv, preguntas.csv, jugadores.csv"
    elif [ -n "$catalogue_file" ]; then
        [ -r "$catalogue_file" ] || fail "catalogue file '$catalogue_file' cannot be read"
    fi
    password=
    if [ -n "$password_file" ]; then
        read_password "$password_file"
    else
        ask_password
    fi
    # psql reads a superuser password it may need from the terminal, not from this pipe.
    server_script | run_admin_psql || fail "the server could not be prepared (see the messages above)"
    password=
}

# ---------------------------------------------------------------------------------------------
# Data source.

find_driver() {
    local candidate machine
    machine=$(uname -m)
    for candidate in "/usr/lib/$machine-linux-gnu/odbc/psqlodbcw.so" /usr/lib/*/odbc/psqlodbcw.so \
        /usr/lib/odbc/psqlodbcw.so /usr/lib64/psqlodbcw.so; do
        if [ -f "$candidate" ]; then
            echo "$candidate"
            return
        fi
    done
    fail "the psqlODBC driver psqlodbcw.so is not installed (Debian package odbc-postgresql)"
}

# The data source keeps psqlODBC's communication and debug logs off. Texts come back whole and
# unchanged: text columns are long varchars, sizes are described as the largest the server
# allows rather than guessed from the rows, line ends are never converted (LFConversion=1 would
# turn LF into CR LF), and booleans arrive as SQL bits (1/0) rather than as the text "1"/"0".
# The link is encrypted when the server offers it (psqlODBC would otherwise never ask).
dsn_section() {
    cat <<EOF
[$dsn]
Description=Sabelot on PostgreSQL
Driver=$driver
Servername=$host
Port=$port
Database=$database
Username=$role
ReadOnly=0
CommLog=0
Debug=0
TextAsLongVarchar=1
UnknownsAsLongVarchar=1
MaxVarcharSize=65535
MaxLongVarcharSize=1073741823
UnknownSizes=0
BoolsAsChar=0
TrueIsMinus1=0
LFConversion=0
UseDeclareFetch=0
UseServerSidePrepare=1
SSLmode=prefer
ShowSystemTables=0
EOF
}

# Replaces the section [name] of an ini file (or adds it), keeping every other line.
write_ini_section() {
    local file=$1 name=$2 section=$3 dir tmp
    dir=$(dirname "$file")
    mkdir -p "$dir"
    tmp=$(mktemp "$dir/.sabelot-ini.XXXXXX")
    if [ -f "$file" ]; then
        awk -v name="$name" '
            /^[ \t]*\[/ {
                header = $0
                gsub(/^[ \t]*\[|\][ \t\r]*$/, "", header)
                skipping = (tolower(header) == tolower(name))
            }
            !skipping { print }
        ' "$file" >"$tmp"
        # One blank line between sections.
        if [ -s "$tmp" ] && [ -n "$(tail -n 1 "$tmp")" ]; then
            echo >>"$tmp"
        fi
    fi
    printf '%s\n' "$section" >>"$tmp"
    if [ -f "$file" ]; then
        cat "$tmp" >"$file" # keeps the file's owner and mode
        rm -f "$tmp"
    else
        chmod 0644 "$tmp"
        mv "$tmp" "$file"
    fi
}

# psqlODBC takes its global log switches from the system's driver entries, and Debian's
# /etc/odbcinst.ini switches CommLog on: every connection then leaves /tmp/psqlodbc_*.log files,
# the first of them holding the password. The data source alone cannot prevent that (the log is
# reopened when a connection closes), so the entries themselves are set to 0 when we may.
quiet_system_driver_logs() {
    local file=${ODBCSYSINI:-/etc}/odbcinst.ini rewritten
    [ -f "$file" ] || return 0
    local program_awk='
        function section_of(line) { gsub(/^[ \t]*\[|\][ \t\r]*$/, "", line); return line }
        function key_of(line) { sub(/[ \t]*=.*/, "", line); gsub(/^[ \t]+/, "", line); return tolower(line) }
        function value_of(line) { sub(/^[^=]*=[ \t]*/, "", line); sub(/[ \t\r]+$/, "", line); return line }
        /^[ \t]*\[/ { section = section_of($0) }
        NR == FNR {
            if (tolower(section) ~ /^postgresql (unicode|ansi)/ || (key_of($0) == "driver" && value_of($0) ~ /psqlodbc/))
                ours[section] = 1
            if (tolower(section) == "odbc" && key_of($0) == "trace" && tolower(value_of($0)) ~ /^(1|yes|on|true)$/)
                trace = 1
            next
        }
        (section in ours) && (key_of($0) == "commlog" || key_of($0) == "debug") && value_of($0) != "0" {
            sub(/=.*/, "=0"); changed = 1
        }
        { print }
        END {
            if (trace) print "Warning: unixODBC tracing is on in " FILENAME " ([ODBC] Trace); it logs what programs send" > "/dev/stderr"
            exit changed ? 0 : 3
        }'
    rewritten=$(mktemp)
    local status=0
    awk "$program_awk" "$file" "$file" >"$rewritten" || status=$?
    if [ "$status" = 3 ]; then
        rm -f "$rewritten"
        return 0
    fi
    if [ "$status" != 0 ]; then
        rm -f "$rewritten"
        fail "could not read $file"
    fi
    if [ -w "$file" ]; then
        cat "$rewritten" >"$file"
        echo "psqlODBC's communication and debug logs switched off in $file (CommLog=0, Debug=0)"
    else
        echo "Warning: $file switches psqlODBC's communication log on; every connection then" >&2
        echo "writes /tmp/psqlodbc_*.log files. As root, set CommLog=0 and Debug=0 in its" >&2
        echo "[PostgreSQL Unicode] and [PostgreSQL ANSI] entries (or run this script with sudo)." >&2
    fi
    rm -f "$rewritten"
}

default_odbc_ini() {
    local home
    if [ "$(id -u)" -eq 0 ] && [ -n "${SUDO_USER:-}" ] && [ "$SUDO_USER" != root ]; then
        home=$(getent passwd "$SUDO_USER" | cut -d: -f6)
        [ -n "$home" ] || fail "cannot find the home folder of $SUDO_USER"
        echo "$home/.odbc.ini"
    else
        [ -n "${HOME:-}" ] || fail "HOME is not set; give --odbc-ini"
        echo "$HOME/.odbc.ini"
    fi
}

setup_client() {
    local created=0
    [ -n "$driver" ] || driver=$(find_driver)
    [ -f "$driver" ] || fail "ODBC driver '$driver' does not exist"
    [ -n "$odbc_ini" ] || odbc_ini=$(default_odbc_ini)
    [ -e "$odbc_ini" ] || created=1
    write_ini_section "$odbc_ini" "$dsn" "$(dsn_section)"
    if [ "$created" = 1 ] && [ "$(id -u)" -eq 0 ] && [ -n "${SUDO_USER:-}" ] && [ "$odbc_ini" = "$(default_odbc_ini)" ]; then
        chown "$SUDO_USER": "$odbc_ini"
    fi
    echo "Data source [$dsn] written to $odbc_ini"
    if [ -n "$odbcinst_dir" ]; then
        write_ini_section "$odbcinst_dir/odbcinst.ini" "PostgreSQL Unicode" "[PostgreSQL Unicode]
Description=PostgreSQL ODBC driver (Unicode version)
Driver=$driver
Debug=0
CommLog=0"
        echo "Driver entry written to $odbcinst_dir/odbcinst.ini"
    else
        quiet_system_driver_logs
    fi
}

if [ "$do_server" = 1 ]; then
    setup_server
fi
if [ "$do_client" = 1 ]; then
    setup_client
fi
