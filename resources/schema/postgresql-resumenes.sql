-- The results' summaries on PostgreSQL, kept by the statement that logs an answer (a trigger on
-- jugada): for every question the right and wrong answers of each day and of each course (from
-- 1 September), and for every player those of each day, in the time zone of the session that
-- stores the answer; weeks and months are summed from the days when they are read. Periodo is
-- 'D' or 'C' and Inicio the period's first day ('YYYY-MM-DD'). A row that undoes an answer
-- takes its counts back from the periods of that answer. A row stored before answers were
-- logged whole (Acierto empty) was a right answer when it won points; it has no question. Every
-- statement may run again.
create table if not exists resumen_pregunta (
    Periodo varchar(1) not null,
    Inicio varchar(10) not null,
    Pregunta bigint not null,
    Grupo varchar(20),
    Aciertos integer not null default 0,
    Fallos integer not null default 0,
    primary key (Pregunta, Periodo, Inicio)
) with (fillfactor = 70);
create index if not exists resumen_pregunta_fallos
    on resumen_pregunta (Periodo, Inicio, Grupo, Fallos desc, Pregunta);
create table if not exists resumen_jugador (
    Periodo varchar(1) not null,
    Inicio varchar(10) not null,
    Jugador integer not null,
    Aciertos integer not null default 0,
    Fallos integer not null default 0,
    Puntos integer not null default 0,
    primary key (Jugador, Periodo, Inicio)
) with (fillfactor = 70);
-- The wrong answers of a player in time order, for a game of the questions missed; and the rows
-- that undo an answer, found from the game and the answer's number.
create index if not exists jugada_fallos on jugada (Jugador, Hora) where Acierto = false;
create index if not exists jugada_deshechas on jugada (Partida, Deshace)
    where Deshace is not null;
-- Version 3 also kept weeks and months, and players' courses: what reads them now sums days.
delete from resumen_pregunta where Periodo in ('S', 'M');
delete from resumen_jugador where Periodo <> 'D';
create or replace function jugada_resumen() returns trigger language plpgsql as $$
declare
    r record;
    signo integer := 1;
    bien integer;
    dia date;
    d varchar(10);
    c varchar(10);
    grupo varchar(20);
    n integer;
begin
    if new.Deshace is null then
        r := new;
    else
        select * into r from jugada j where j.Partida = new.Partida and j.Secuencia = new.Deshace
            and j.Deshace is null;
        if not found then
            return null;
        end if;
        signo := -1;
    end if;
    bien := case when coalesce(r.Acierto, r.Puntos > 0) then 1 else 0 end;
    dia := r.Hora::date;
    d := to_char(dia, 'YYYY-MM-DD');
    -- The rows are there but for the first answer of a day or a course: updated where they are,
    -- made where they are not. A day's row is only ever made with its course's (or once that is
    -- there), so when one of the two was found it was the course's. An unchanged Fallos keeps
    -- the index by it as it was, and the row is updated in its page.
    if r.Pregunta is not null then
        c := to_char(dia - interval '8 months', 'YYYY') || '-09-01';
        update resumen_pregunta set Aciertos = Aciertos + signo * bien,
            Fallos = Fallos + signo * (1 - bien)
        where Pregunta = r.Pregunta and (Periodo, Inicio) in (('D', d), ('C', c));
        get diagnostics n = row_count;
        if n < 2 then
            select q.Grupo into grupo from pregunta q where q.Clave = r.Pregunta;
            insert into resumen_pregunta as t (Periodo, Inicio, Pregunta, Grupo, Aciertos, Fallos)
            select v.p, v.i, r.Pregunta, grupo, signo * bien, signo * (1 - bien)
            from (values ('D', d), ('C', c)) as v (p, i)
            where n = 0 or v.p = 'D'
            on conflict (Pregunta, Periodo, Inicio) do update
                set Aciertos = t.Aciertos + excluded.Aciertos, Fallos = t.Fallos + excluded.Fallos;
        end if;
    end if;
    update resumen_jugador set Aciertos = Aciertos + signo * bien,
        Fallos = Fallos + signo * (1 - bien), Puntos = Puntos + signo * r.Puntos
    where Jugador = r.Jugador and Periodo = 'D' and Inicio = d;
    if not found then
        insert into resumen_jugador as t (Periodo, Inicio, Jugador, Aciertos, Fallos, Puntos)
        values ('D', d, r.Jugador, signo * bien, signo * (1 - bien), signo * r.Puntos)
        on conflict (Jugador, Periodo, Inicio) do update
            set Aciertos = t.Aciertos + excluded.Aciertos, Fallos = t.Fallos + excluded.Fallos,
                Puntos = t.Puntos + excluded.Puntos;
    end if;
    return null;
end
$$;
create or replace trigger jugada_resumen after insert on jugada
    for each row execute function jugada_resumen();
-- A log kept before the summaries existed is summed into them once, when they are new.
insert into resumen_pregunta (Periodo, Inicio, Pregunta, Grupo, Aciertos, Fallos)
select v.p, v.i, j.Pregunta, (select q.Grupo from pregunta q where q.Clave = j.Pregunta),
    sum(case when coalesce(j.Acierto, j.Puntos > 0) then 1 else 0 end),
    sum(case when coalesce(j.Acierto, j.Puntos > 0) then 0 else 1 end)
from jugada j
    cross join lateral (values ('D', to_char(j.Hora::date, 'YYYY-MM-DD')),
        ('C', to_char(j.Hora::date - interval '8 months', 'YYYY') || '-09-01')) as v (p, i)
where j.Deshace is null and j.Pregunta is not null
    and not exists (select 1 from jugada u where u.Partida = j.Partida and u.Deshace = j.Secuencia)
    and not exists (select 1 from resumen_pregunta)
group by 1, 2, 3;
insert into resumen_jugador (Periodo, Inicio, Jugador, Aciertos, Fallos, Puntos)
select 'D', to_char(j.Hora::date, 'YYYY-MM-DD'), j.Jugador,
    sum(case when coalesce(j.Acierto, j.Puntos > 0) then 1 else 0 end),
    sum(case when coalesce(j.Acierto, j.Puntos > 0) then 0 else 1 end), sum(j.Puntos)
from jugada j
where j.Deshace is null
    and not exists (select 1 from jugada u where u.Partida = j.Partida and u.Deshace = j.Secuencia)
    and not exists (select 1 from resumen_jugador)
group by 1, 2, 3;
