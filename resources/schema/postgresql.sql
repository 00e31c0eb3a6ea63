-- The tables of Sabelot on PostgreSQL. Unquoted names, so "Jugador" and "jugador" are
-- the same table. Pregunta carries a hidden key (Clave) that only identifies its rows.
create table jugador (
    Id serial primary key,
    Jugador varchar(200),
    Activo boolean not null,
    Puntuacion integer default 0
);
create table pregunta (
    Clave bigserial primary key,
    Pregunta text,
    RespuestaValida text,
    Respuesta1 text,
    Respuesta2 text,
    Respuesta3 text,
    Tema varchar(20),
    Grupo varchar(20)
);
create table tema (
    ID varchar(20) primary key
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
-- wrong). The game stores a row and adds its
-- points to the player's score in one statement.
create table jugada (
    Partida bigint not null,
    Secuencia integer not null,
    Jugador integer not null,
    Puntos integer not null,
    Hora timestamp with time zone not null default now(),
    Deshace integer,
    Pregunta bigint,
    Opcion varchar(1),
    Acierto boolean,
    Agotado boolean not null default false,
    primary key (Partida, Secuencia)
);
-- A question's picture, under the question's Clave: the bytes as stored (an SVG as given, any
-- other picture already scaled), their kind ("image/png"...) and the size in pixels.
create table imagen (
    Clave bigint primary key references pregunta (Clave) on delete cascade,
    Datos bytea not null,
    Tipo varchar(40) not null,
    Ancho integer not null,
    Alto integer not null
);
-- The version of these tables, one row; scripts/setup-shared-server.sh keeps it.
create table sabelot_version (
    Version integer not null
);
insert into sabelot_version (Version) values (4);
