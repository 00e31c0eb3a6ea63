#!/bin/bash
# SPDX-FileCopyrightText: 2026 Norvalex
# SPDX-License-Identifier: GPL-3.0-or-later
# scripts/setup-shared-server.sh on databases of the earlier versions, on the throw-away server:
# version 0 (jugador, pregunta, tema), version 1 (with jugada) and version 2 (the answer log in
# jugada, sabelot_version saying 2) and version 3 (the results' summaries of weeks and months,
# and their earlier trigger), each with rows. The first run brings each to version 4 (Agotado in
# jugada, the pictures' table imagen, the summaries of days and courses, sabelot_version saying
# 4), every row kept, its tables then like those of a database the script makes new; a second
# run changes nothing.
#   setup-upgrades-server.sh SOURCE_ROOT   (with the variables of tests/support/pg-fixture.sh)
set -euo pipefail
root=$1
: "${SABELOT_TEST_PG_FIXTURE_DIR:?the PostgreSQL fixture is not running}"
bindir=$SABELOT_TEST_PG_BINDIR
socket=$SABELOT_TEST_PG_FIXTURE_DIR/run
if [ "$(id -u)" -eq 0 ]; then admin=postgres; else admin=$(id -un); fi
work=$(mktemp -d)
chmod 755 "$work"
databases=()

as_admin() {
    local program=$1
    shift
    if [ "$(id -u)" -eq 0 ]; then
        runuser -u "$admin" -- env -C / "$bindir/$program" -h "$socket" -p "$SABELOT_TEST_PG_PORT" \
            -U "$admin" "$@"
    else
        "$bindir/$program" -h "$socket" -p "$SABELOT_TEST_PG_PORT" -U "$admin" "$@"
    fi
}
admin_psql() {
    local db=$1
    shift
    as_admin psql -X -q -v ON_ERROR_STOP=1 -d "$db" "$@"
}
cleanup() {
    local db
    for db in "${databases[@]}"; do
        admin_psql postgres -c "drop database if exists $db" >/dev/null 2>&1 || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

setup() {
    "$root/scripts/setup-shared-server.sh" --server-only --admin "$admin" --admin-socket "$socket" \
        --port "$SABELOT_TEST_PG_PORT" --role sysdba --database "$1" \
        --password-file "$SABELOT_TEST_PG_PASSWORD_FILE"
}

# Everything a database holds, tables and rows, as pg_dump prints it: without its comments, its
# settings, blank lines and the \restrict token it draws anew for every dump.
dump_of() {
    as_admin pg_dump --no-comments "$@" |
        grep -v '^--\|^SET \|^SELECT pg_catalog\|^\\restrict \|^\\unrestrict \|^$' || true
}
picture() { dump_of -d "$1"; }
schema_of() { dump_of --schema-only --no-owner -d "$1"; }
rows_of() {
    admin_psql "$1" -At -c "select * from jugador order by Id" -c "select * from tema order by ID" \
        -c "select * from pregunta order by Clave"
}

# The tables of version 0: the three of the program, as servers set up before jugada have them.
version0='
create table jugador (Id serial primary key, Jugador varchar(200), Activo boolean not null,
    Puntuacion integer default 0);
create table pregunta (Clave bigserial primary key, Pregunta text, RespuestaValida text,
    Respuesta1 text, Respuesta2 text, Respuesta3 text, Tema varchar(20), Grupo varchar(20));
create table tema (ID varchar(20) primary key
    constraint "El ID del tema no puede quedar vacío" check (ID <> '"''"'),
    Nombre varchar(200), Nota varchar(200));'
# Version 1 adds jugada as it was then.
version1="$version0"'
create table jugada (Partida bigint not null, Secuencia integer not null, Jugador integer not null,
    Puntos integer not null, Hora timestamp with time zone not null default now(),
    Deshace integer, primary key (Partida, Secuencia));'
# Version 2 adds the answer log to jugada and the table of the version.
version2="$version1"'
alter table jugada add column Pregunta bigint;
alter table jugada add column Opcion varchar(1);
alter table jugada add column Acierto boolean;
create table sabelot_version (Version integer not null);
insert into sabelot_version (Version) values (2);'
rows="
insert into tema values ('T1', 'Historia', 'de España');
insert into jugador (Jugador, Activo, Puntuacion) values ('Ana', true, 20), ('Luis', true, 0);
insert into pregunta (Pregunta, RespuestaValida, Respuesta1, Respuesta2, Respuesta3, Tema, Grupo)
    select 'Pregunta ' || n, 'sí', 'sí', 'no', 'quizá', 'T1', 'Grupo 1' from generate_series(1, 5) n;
delete from pregunta where Clave = 3;"

make_old() {
    local db=$1 tables=$2 extra=${3:-}
    databases+=("$db")
    admin_psql postgres -c "create database $db owner sysdba"
    admin_psql "$db" -c "set role sysdba" -c "$tables" -c "$rows" -c "$extra"
}

fresh=fresco_$$
databases+=("$fresh")
setup "$fresh" >"$work/fresh" 2>&1 || { cat "$work/fresh" >&2; echo "FAIL: a new database" >&2; exit 1; }
fresh_schema=$(schema_of "$fresh")

trials=0
survived=0
check() {
    local name=$1 db=$2 before after_first after_second ok=1
    trials=$((trials + 1))
    before=$(rows_of "$db")
    setup "$db" >"$work/first" 2>&1 || { cat "$work/first" >&2; ok=0; }
    after_first=$(picture "$db")
    setup "$db" >"$work/second" 2>&1 || { cat "$work/second" >&2; ok=0; }
    after_second=$(picture "$db")
    if [ "$(rows_of "$db")" != "$before" ]; then
        echo "FAIL: $name: the rows changed" >&2
        ok=0
    fi
    if [ "$(admin_psql "$db" -At -c "select count(*), min(Version) from sabelot_version")" != "1|4" ]; then
        echo "FAIL: $name: sabelot_version does not hold one row saying 4" >&2
        ok=0
    fi
    if [ "$(schema_of "$db")" != "$fresh_schema" ]; then
        echo "FAIL: $name: the tables differ from a new database's:" >&2
        diff <(echo "$fresh_schema") <(schema_of "$db") >&2 || true
        ok=0
    fi
    if [ "$after_first" != "$after_second" ]; then
        echo "FAIL: $name: the second run changed the database:" >&2
        diff <(echo "$after_first") <(echo "$after_second") >&2 || true
        ok=0
    fi
    if [ "$ok" = 1 ]; then survived=$((survived + 1)); fi
}

make_old viejo0_$$ "$version0"
check "version 0" viejo0_$$
make_old viejo1_$$ "$version1" \
    "insert into jugada (Partida, Secuencia, Jugador, Puntos) values (77, 1, 1, 10), (77, 2, 1, 10)"
check "version 1" viejo1_$$
# Its stored answers are kept, with nothing in the columns they never had.
if [ "$(admin_psql viejo1_$$ -At -c "select count(*) from jugada where Pregunta is null and Opcion is null and Acierto is null")" != 2 ]; then
    echo "FAIL: version 1: its stored answers are not all there" >&2
    survived=$((survived - 1))
fi
make_old viejo2_$$ "$version2" \
    "insert into jugada (Partida, Secuencia, Jugador, Puntos, Pregunta, Opcion, Acierto) values (78, 1, 1, 10, 1, 'A', true), (78, 2, 2, 0, 2, null, false)"
check "version 2" viejo2_$$
# Its logged answers are kept, none of them out of time.
if [ "$(admin_psql viejo2_$$ -At -c "select count(*) from jugada where not Agotado")" != 2 ]; then
    echo "FAIL: version 2: its logged answers are not all there" >&2
    survived=$((survived - 1))
fi
# Version 3 kept weeks and months as well, and players' courses, with a trigger of its own.
viejo3=viejo3_$$
databases+=("$viejo3")
setup "$viejo3" >"$work/v3" 2>&1 || { cat "$work/v3" >&2; echo "FAIL: version 3" >&2; exit 1; }
admin_psql "$viejo3" -c "set role sysdba" -c "$rows" -c "
insert into resumen_pregunta values ('S', '2026-11-16', 1, 'Grupo 1', 1, 0),
    ('M', '2026-11-01', 1, 'Grupo 1', 1, 0), ('D', '2026-11-18', 1, 'Grupo 1', 1, 0),
    ('C', '2026-09-01', 1, 'Grupo 1', 1, 0);
insert into resumen_jugador values ('S', '2026-11-16', 1, 1, 0, 10),
    ('D', '2026-11-18', 1, 1, 0, 10), ('C', '2026-09-01', 1, 1, 0, 10);
create or replace function jugada_resumen() returns trigger language plpgsql as \$\$
begin
    return null;
end
\$\$;
update sabelot_version set Version = 3"
check "version 3" "$viejo3"
# Only the days and courses are left, and the trigger counts again.
admin_psql "$viejo3" -c "set role sysdba" \
    -c "insert into jugada (Partida, Secuencia, Jugador, Puntos, Pregunta, Opcion, Acierto) values (79, 1, 1, 10, 1, 'A', true)"
kept=$(admin_psql "$viejo3" -At \
    -c "select count(*) filter (where Periodo not in ('D', 'C')), sum(Aciertos) filter (where Periodo = 'D') from resumen_pregunta" \
    -c "select count(*) filter (where Periodo <> 'D'), sum(Puntos) from resumen_jugador")
if [ "$kept" != $'0|2\n0|20' ]; then
    echo "FAIL: version 3: the summaries kept are not those of days and courses: $kept" >&2
    survived=$((survived - 1))
fi
check "version 4, set up again" "$fresh"
echo "setup script upgrading a server twice: trials $trials, survived $survived, lost $((trials - survived))"
[ "$survived" -eq "$trials" ]
