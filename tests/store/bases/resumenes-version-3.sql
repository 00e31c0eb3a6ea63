-- The results' summaries of version 3 on SQLite, as that version made them: weeks, months and
-- courses besides the days, for players too, written through subqueries in FROM.
-- The results' summaries on SQLite, kept by the statement that logs an answer: for every
-- question and every player, the right and wrong answers of each day, week (from Monday), month
-- and course (from 1 September), in the computer's local time. Periodo is 'D', 'S', 'M' or 'C'
-- and Inicio the period's first day ('YYYY-MM-DD'). A row that undoes an answer takes its
-- counts back from the periods of that answer. A row stored before answers were logged whole
-- (Acierto empty) was a right answer when it won points; it has no question. Every statement
-- may run again: a database that has the summaries keeps them.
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
-- A right answer changes only Aciertos, a wrong one only Fallos: the index by Fallos moves only
-- for a wrong answer.
create trigger if not exists jugada_resumen after insert on Jugada
begin
    insert into resumen_pregunta (Periodo, Inicio, Pregunta, Grupo, Aciertos, Fallos)
    select p.Periodo,
        case p.Periodo
            when 'D' then date(r.Hora, 'localtime')
            when 'S' then date(r.Hora, 'localtime', 'weekday 0', '-6 days')
            when 'M' then date(r.Hora, 'localtime', 'start of month')
            else date(r.Hora, 'localtime', 'start of month', '-8 months', 'start of year',
                '+8 months')
        end,
        r.Pregunta, (select Grupo from Pregunta where Clave = r.Pregunta), r.Signo, 0
    from (select j.Pregunta, j.Jugador, j.Hora, j.Puntos,
            coalesce(j.Acierto, j.Puntos > 0) <> 0 as Bien,
            case when new.Deshace is null then 1 else -1 end as Signo
        from Jugada j
        where j.Partida = new.Partida and j.Secuencia = coalesce(new.Deshace, new.Secuencia)
            and j.Deshace is null) r,
        (select 'D' as Periodo union all select 'S' union all select 'M' union all select 'C') p
    where r.Pregunta is not null and r.Bien
    on conflict (Pregunta, Periodo, Inicio) do update set Aciertos = Aciertos + excluded.Aciertos;
    insert into resumen_pregunta (Periodo, Inicio, Pregunta, Grupo, Aciertos, Fallos)
    select p.Periodo,
        case p.Periodo
            when 'D' then date(r.Hora, 'localtime')
            when 'S' then date(r.Hora, 'localtime', 'weekday 0', '-6 days')
            when 'M' then date(r.Hora, 'localtime', 'start of month')
            else date(r.Hora, 'localtime', 'start of month', '-8 months', 'start of year',
                '+8 months')
        end,
        r.Pregunta, (select Grupo from Pregunta where Clave = r.Pregunta), 0, r.Signo
    from (select j.Pregunta, j.Jugador, j.Hora, j.Puntos,
            coalesce(j.Acierto, j.Puntos > 0) <> 0 as Bien,
            case when new.Deshace is null then 1 else -1 end as Signo
        from Jugada j
        where j.Partida = new.Partida and j.Secuencia = coalesce(new.Deshace, new.Secuencia)
            and j.Deshace is null) r,
        (select 'D' as Periodo union all select 'S' union all select 'M' union all select 'C') p
    where r.Pregunta is not null and not r.Bien
    on conflict (Pregunta, Periodo, Inicio) do update set Fallos = Fallos + excluded.Fallos;
    insert into resumen_jugador (Periodo, Inicio, Jugador, Aciertos, Fallos, Puntos)
    select p.Periodo,
        case p.Periodo
            when 'D' then date(r.Hora, 'localtime')
            when 'S' then date(r.Hora, 'localtime', 'weekday 0', '-6 days')
            when 'M' then date(r.Hora, 'localtime', 'start of month')
            else date(r.Hora, 'localtime', 'start of month', '-8 months', 'start of year',
                '+8 months')
        end,
        r.Jugador, r.Signo * r.Bien, r.Signo * (1 - r.Bien), r.Signo * r.Puntos
    from (select j.Pregunta, j.Jugador, j.Hora, j.Puntos,
            coalesce(j.Acierto, j.Puntos > 0) <> 0 as Bien,
            case when new.Deshace is null then 1 else -1 end as Signo
        from Jugada j
        where j.Partida = new.Partida and j.Secuencia = coalesce(new.Deshace, new.Secuencia)
            and j.Deshace is null) r,
        (select 'D' as Periodo union all select 'S' union all select 'M' union all select 'C') p
    where true
    on conflict (Jugador, Periodo, Inicio) do update
        set Aciertos = Aciertos + excluded.Aciertos, Fallos = Fallos + excluded.Fallos,
            Puntos = Puntos + excluded.Puntos;
end;
-- A log kept before the summaries existed is summed into them once, when they are new.
insert into resumen_pregunta (Periodo, Inicio, Pregunta, Grupo, Aciertos, Fallos)
select p.Periodo,
    case p.Periodo
        when 'D' then date(j.Hora, 'localtime')
        when 'S' then date(j.Hora, 'localtime', 'weekday 0', '-6 days')
        when 'M' then date(j.Hora, 'localtime', 'start of month')
        else date(j.Hora, 'localtime', 'start of month', '-8 months', 'start of year', '+8 months')
    end,
    j.Pregunta, (select Grupo from Pregunta where Clave = j.Pregunta),
    sum(coalesce(j.Acierto, j.Puntos > 0) <> 0), sum(coalesce(j.Acierto, j.Puntos > 0) = 0)
from Jugada j,
    (select 'D' as Periodo union all select 'S' union all select 'M' union all select 'C') p
where j.Deshace is null and j.Pregunta is not null
    and not exists (select 1 from Jugada u where u.Partida = j.Partida and u.Deshace = j.Secuencia)
    and not exists (select 1 from resumen_pregunta)
group by 1, 2, 3;
insert into resumen_jugador (Periodo, Inicio, Jugador, Aciertos, Fallos, Puntos)
select p.Periodo,
    case p.Periodo
        when 'D' then date(j.Hora, 'localtime')
        when 'S' then date(j.Hora, 'localtime', 'weekday 0', '-6 days')
        when 'M' then date(j.Hora, 'localtime', 'start of month')
        else date(j.Hora, 'localtime', 'start of month', '-8 months', 'start of year', '+8 months')
    end,
    j.Jugador, sum(coalesce(j.Acierto, j.Puntos > 0) <> 0),
    sum(coalesce(j.Acierto, j.Puntos > 0) = 0), sum(j.Puntos)
from Jugada j,
    (select 'D' as Periodo union all select 'S' union all select 'M' union all select 'C') p
where j.Deshace is null
    and not exists (select 1 from Jugada u where u.Partida = j.Partida and u.Deshace = j.Secuencia)
    and not exists (select 1 from resumen_jugador)
group by 1, 2, 3;
