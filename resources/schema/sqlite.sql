-- The tables of Sabelot on SQLite. Statements end with a semicolon at the end of a line; a
-- trigger ends with the line "end;". user_version says which version of them the file holds.
create table Jugador (
    Id integer primary key autoincrement,
    Jugador varchar(200),
    Activo boolean not null,
    Puntuacion integer default 0
        constraint "La puntuación debe caber en 32 bits"
        check (Puntuacion between -2147483648 and 2147483647)
);
-- Clave is the rowid itself, so VACUUM keeps every question's key.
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
-- One row per judged answer, pass and undo, keyed by the game's identity and the answer's
-- number in it, so that a game can tell whether an answer whose reply it lost was stored.
-- Deshace names the answer (its Secuencia) that a row undoes. Pregunta is the asked question's
-- Clave, Opcion the option chosen as the question keeps them ('A' is Respuesta1, whatever
-- order the game showed; null for a pass), Acierto whether it was right (a pass is wrong); an
-- undo has none of the three. Agotado says the time for the answer ran out (no option,
-- wrong). Storing a row adds its points to the
-- player's score within the same statement (a row of no points leaves the score as it is,
-- even one never stored), and refuses them when the player is gone or the score would leave 32
-- bits.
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
    Agotado boolean not null default false,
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
    update Jugador set Puntuacion = coalesce(Puntuacion, 0) + new.Puntos
        where Id = new.Jugador and new.Puntos <> 0;
end;
-- A question's picture, under the question's Clave: the bytes as stored (an SVG as given, any
-- other picture already scaled), their kind ("image/png"...) and the size in pixels. The
-- trigger takes a picture away with its question also where foreign keys are not enforced.
create table Imagen (
    Clave integer primary key references Pregunta (Clave) on delete cascade,
    Datos blob not null,
    Tipo varchar(40) not null,
    Ancho integer not null,
    Alto integer not null
);
create trigger imagen_sin_pregunta after delete on Pregunta
begin
    delete from Imagen where Clave = old.Clave;
end;
pragma user_version = 4;
