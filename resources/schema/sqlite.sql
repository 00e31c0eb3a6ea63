-- The tables of Sabelot on SQLite. Statements end with a semicolon at the end of a line; a
-- trigger ends with the line "end;".
create table Jugador (
    Id integer primary key autoincrement,
    Jugador varchar(200),
    Activo boolean not null,
    Puntuacion integer default 0
        constraint "La puntuación debe caber en 32 bits"
        check (Puntuacion between -2147483648 and 2147483647)
);
create table Pregunta (
    Clave integer primary key,
    Pregunta text,
    RespuestaValida text,
    Respuesta1 text,
    Respuesta2 text,
    Respuesta3 text,
    Tema varchar(20),
    Grupo varchar(20)
);
create table Tema (
    ID varchar(20) not null primary key
        constraint "El ID del tema no puede quedar vacío" check (ID <> ''),
    Nombre varchar(200),
    Nota varchar(200)
);
-- One row per stored answer, keyed by the game's identity and the answer's number in it, so
-- that a game can tell whether an answer whose reply it lost was stored. Deshace names the
-- answer (its Secuencia) that a row undoes. Storing a row adds its points to the player's
-- score within the same statement, and refuses them when the player is gone or the score would
-- leave 32 bits.
create table Jugada (
    Partida bigint not null,
    Secuencia integer not null,
    Jugador integer not null,
    Puntos integer not null,
    Hora text not null default current_timestamp,
    Deshace integer,
    Pregunta bigint,
    Opcion varchar(1),
    Acierto boolean,
    primary key (Partida, Secuencia)
) without rowid;
create trigger jugada_suma after insert on Jugada
begin
    select case
        when suma is null then
            raise(abort, 'El jugador ya no está en la base de datos; su puntuación no se ha guardado')
        when suma not between -2147483648 and 2147483647 then raise(abort, 'Integer overflow')
    end
    from (select (select coalesce(Puntuacion, 0) + new.Puntos from Jugador where Id = new.Jugador)
        as suma);
    update Jugador set Puntuacion = coalesce(Puntuacion, 0) + new.Puntos where Id = new.Jugador;
end;
