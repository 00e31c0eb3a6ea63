-- The results' summaries on PostgreSQL, kept by the statement that logs an answer (a trigger on
-- jugada): for every question and every player, the right and wrong answers of each day, week
-- (from Monday), month and course (from 1 September), in the time zone of the session that
-- stores the answer. Periodo is 'D', 'S', 'M' or 'C' and Inicio the period's first day
-- ('YYYY-MM-DD'). A row that undoes an answer takes its counts back from the periods of that
-- answer. A row stored before answers were logged whole (Acierto empty) was a right answer when
-- it won points; it has no question. Every statement may run again.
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
create or replace function jugada_resumen() returns trigger language plpgsql as $$
declare
    r record;
    signo integer := 1;
    bien integer;
    dia date;
    grupo varchar(20);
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
    if r.Pregunta is not null then
        select q.Grupo into grupo from pregunta q where q.Clave = r.Pregunta;
    end if;
    -- A right answer changes only Aciertos, a wrong one only Fallos: the index by Fallos moves
    -- only for a wrong answer, and a right one's row is updated in its page.
    if r.Pregunta is not null and bien = 1 then
        insert into resumen_pregunta as t (Periodo, Inicio, Pregunta, Grupo, Aciertos, Fallos)
        select v.p, to_char(v.i, 'YYYY-MM-DD'), r.Pregunta,
            grupo, signo, 0
        from (values ('D', dia), ('S', date_trunc('week', dia)::date),
            ('M', date_trunc('month', dia)::date),
            ('C', (date_trunc('year', dia - interval '8 months') + interval '8 months')::date))
            as v (p, i)
        on conflict (Pregunta, Periodo, Inicio) do update
            set Aciertos = t.Aciertos + excluded.Aciertos;
    elsif r.Pregunta is not null then
        insert into resumen_pregunta as t (Periodo, Inicio, Pregunta, Grupo, Aciertos, Fallos)
        select v.p, to_char(v.i, 'YYYY-MM-DD'), r.Pregunta,
            grupo, 0, signo
        from (values ('D', dia), ('S', date_trunc('week', dia)::date),
            ('M', date_trunc('month', dia)::date),
            ('C', (date_trunc('year', dia - interval '8 months') + interval '8 months')::date))
            as v (p, i)
        on conflict (Pregunta, Periodo, Inicio) do update
            set Fallos = t.Fallos + excluded.Fallos;
    end if;
    insert into resumen_jugador as t (Periodo, Inicio, Jugador, Aciertos, Fallos, Puntos)
    select v.p, to_char(v.i, 'YYYY-MM-DD'), r.Jugador, signo * bien, signo * (1 - bien),
        signo * r.Puntos
    from (values ('D', dia), ('S', date_trunc('week', dia)::date),
        ('M', date_trunc('month', dia)::date),
        ('C', (date_trunc('year', dia - interval '8 months') + interval '8 months')::date))
        as v (p, i)
    on conflict (Jugador, Periodo, Inicio) do update
        set Aciertos = t.Aciertos + excluded.Aciertos, Fallos = t.Fallos + excluded.Fallos,
            Puntos = t.Puntos + excluded.Puntos;
    return null;
end
$$;
create or replace trigger jugada_resumen after insert on jugada
    for each row execute function jugada_resumen();
-- A log kept before the summaries existed is summed into them once, when they are new.
insert into resumen_pregunta (Periodo, Inicio, Pregunta, Grupo, Aciertos, Fallos)
select v.p, to_char(v.i, 'YYYY-MM-DD'), j.Pregunta,
    (select q.Grupo from pregunta q where q.Clave = j.Pregunta),
    sum(case when coalesce(j.Acierto, j.Puntos > 0) then 1 else 0 end),
    sum(case when coalesce(j.Acierto, j.Puntos > 0) then 0 else 1 end)
from jugada j
    cross join lateral (values ('D', j.Hora::date), ('S', date_trunc('week', j.Hora::date)::date),
        ('M', date_trunc('month', j.Hora::date)::date),
        ('C', (date_trunc('year', j.Hora::date - interval '8 months') + interval '8 months')::date))
        as v (p, i)
where j.Deshace is null and j.Pregunta is not null
    and not exists (select 1 from jugada u where u.Partida = j.Partida and u.Deshace = j.Secuencia)
    and not exists (select 1 from resumen_pregunta)
group by 1, 2, 3;
insert into resumen_jugador (Periodo, Inicio, Jugador, Aciertos, Fallos, Puntos)
select v.p, to_char(v.i, 'YYYY-MM-DD'), j.Jugador,
    sum(case when coalesce(j.Acierto, j.Puntos > 0) then 1 else 0 end),
    sum(case when coalesce(j.Acierto, j.Puntos > 0) then 0 else 1 end), sum(j.Puntos)
from jugada j
    cross join lateral (values ('D', j.Hora::date), ('S', date_trunc('week', j.Hora::date)::date),
        ('M', date_trunc('month', j.Hora::date)::date),
        ('C', (date_trunc('year', j.Hora::date - interval '8 months') + interval '8 months')::date))
        as v (p, i)
where j.Deshace is null
    and not exists (select 1 from jugada u where u.Partida = j.Partida and u.Deshace = j.Secuencia)
    and not exists (select 1 from resumen_jugador)
group by 1, 2, 3;
