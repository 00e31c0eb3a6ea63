-- The results' summaries on SQLite, kept by the statement that logs an answer: for every
-- question the right and wrong answers of each day and of each course (from 1 September), and
-- for every player those of each day, in the computer's local time; weeks and months are summed
-- from the days when they are read. Periodo is 'D' or 'C' and Inicio the period's first day
-- ('YYYY-MM-DD'). A row that undoes an answer takes its counts back from the periods of that
-- answer. A row stored before answers were logged whole (Acierto empty) was a right answer when
-- it won points; it has no question. Every statement may run again: a database that has the
-- summaries keeps them.
create table if not exists resumen_pregunta (
    Periodo varchar(1) not null,
    Inicio varchar(10) not null,
    Pregunta bigint not null,
    Grupo varchar(20),
    Aciertos integer not null default 0,
    Fallos integer not null default 0,
    primary key (Pregunta, Periodo, Inicio)
) without rowid;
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
) without rowid;
-- The wrong answers of a player in time order, for a game of the questions missed; and the rows
-- that undo an answer, found from the game and the answer's number.
create index if not exists jugada_fallos on Jugada (Jugador, Hora) where Acierto = false;
create index if not exists jugada_deshechas on Jugada (Partida, Deshace)
    where Deshace is not null;
-- Version 3 also kept weeks and months, and players' courses: what reads them now sums days.
delete from resumen_pregunta where Periodo in ('S', 'M');
delete from resumen_jugador where Periodo <> 'D';
-- Each statement reads the answer's row by its key, without a table of its own in between: a
-- subquery in FROM would be made into a temporary table at every answer. A right answer changes
-- only Aciertos, a wrong one only Fallos: the index by Fallos moves only for a wrong answer.
drop trigger if exists jugada_resumen;
create trigger jugada_resumen after insert on Jugada
begin
    insert into resumen_pregunta (Periodo, Inicio, Pregunta, Grupo, Aciertos, Fallos)
    select 'D', date(j.Hora, 'localtime'), j.Pregunta,
        (select Grupo from Pregunta where Clave = j.Pregunta),
        case when new.Deshace is null then 1 else -1 end, 0
    from Jugada j
    where j.Partida = new.Partida and j.Secuencia = coalesce(new.Deshace, new.Secuencia)
        and j.Deshace is null and j.Pregunta is not null and coalesce(j.Acierto, j.Puntos > 0)
    on conflict (Pregunta, Periodo, Inicio) do update set Aciertos = Aciertos + excluded.Aciertos;
    insert into resumen_pregunta (Periodo, Inicio, Pregunta, Grupo, Aciertos, Fallos)
    select 'C', date(j.Hora, 'localtime', 'start of month', '-8 months', 'start of year',
            '+8 months'),
        j.Pregunta, (select Grupo from Pregunta where Clave = j.Pregunta),
        case when new.Deshace is null then 1 else -1 end, 0
    from Jugada j
    where j.Partida = new.Partida and j.Secuencia = coalesce(new.Deshace, new.Secuencia)
        and j.Deshace is null and j.Pregunta is not null and coalesce(j.Acierto, j.Puntos > 0)
    on conflict (Pregunta, Periodo, Inicio) do update set Aciertos = Aciertos + excluded.Aciertos;
    insert into resumen_pregunta (Periodo, Inicio, Pregunta, Grupo, Aciertos, Fallos)
    select 'D', date(j.Hora, 'localtime'), j.Pregunta,
        (select Grupo from Pregunta where Clave = j.Pregunta),
        0, case when new.Deshace is null then 1 else -1 end
    from Jugada j
    where j.Partida = new.Partida and j.Secuencia = coalesce(new.Deshace, new.Secuencia)
        and j.Deshace is null and j.Pregunta is not null
        and not coalesce(j.Acierto, j.Puntos > 0)
    on conflict (Pregunta, Periodo, Inicio) do update set Fallos = Fallos + excluded.Fallos;
    insert into resumen_pregunta (Periodo, Inicio, Pregunta, Grupo, Aciertos, Fallos)
    select 'C', date(j.Hora, 'localtime', 'start of month', '-8 months', 'start of year',
            '+8 months'),
        j.Pregunta, (select Grupo from Pregunta where Clave = j.Pregunta),
        0, case when new.Deshace is null then 1 else -1 end
    from Jugada j
    where j.Partida = new.Partida and j.Secuencia = coalesce(new.Deshace, new.Secuencia)
        and j.Deshace is null and j.Pregunta is not null
        and not coalesce(j.Acierto, j.Puntos > 0)
    on conflict (Pregunta, Periodo, Inicio) do update set Fallos = Fallos + excluded.Fallos;
    insert into resumen_jugador (Periodo, Inicio, Jugador, Aciertos, Fallos, Puntos)
    select 'D', date(j.Hora, 'localtime'), j.Jugador,
        (case when new.Deshace is null then 1 else -1 end)
            * (coalesce(j.Acierto, j.Puntos > 0) <> 0),
        (case when new.Deshace is null then 1 else -1 end)
            * (coalesce(j.Acierto, j.Puntos > 0) = 0),
        (case when new.Deshace is null then 1 else -1 end) * j.Puntos
    from Jugada j
    where j.Partida = new.Partida and j.Secuencia = coalesce(new.Deshace, new.Secuencia)
        and j.Deshace is null
    on conflict (Jugador, Periodo, Inicio) do update
        set Aciertos = Aciertos + excluded.Aciertos, Fallos = Fallos + excluded.Fallos,
            Puntos = Puntos + excluded.Puntos;
end;
-- A log kept before the summaries existed is summed into them once, when they are new.
insert into resumen_pregunta (Periodo, Inicio, Pregunta, Grupo, Aciertos, Fallos)
select p.Periodo,
    case p.Periodo
        when 'D' then date(j.Hora, 'localtime')
        else date(j.Hora, 'localtime', 'start of month', '-8 months', 'start of year', '+8 months')
    end,
    j.Pregunta, (select Grupo from Pregunta where Clave = j.Pregunta),
    sum(coalesce(j.Acierto, j.Puntos > 0) <> 0), sum(coalesce(j.Acierto, j.Puntos > 0) = 0)
from Jugada j, (select 'D' as Periodo union all select 'C') p
where j.Deshace is null and j.Pregunta is not null
    and not exists (select 1 from Jugada u where u.Partida = j.Partida and u.Deshace = j.Secuencia)
    and not exists (select 1 from resumen_pregunta)
group by 1, 2, 3;
insert into resumen_jugador (Periodo, Inicio, Jugador, Aciertos, Fallos, Puntos)
select 'D', date(j.Hora, 'localtime'), j.Jugador, sum(coalesce(j.Acierto, j.Puntos > 0) <> 0),
    sum(coalesce(j.Acierto, j.Puntos > 0) = 0), sum(j.Puntos)
from Jugada j
where j.Deshace is null
    and not exists (select 1 from Jugada u where u.Partida = j.Partida and u.Deshace = j.Secuencia)
    and not exists (select 1 from resumen_jugador)
group by 1, 2, 3;
