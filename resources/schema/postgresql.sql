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
-- One row per stored answer, keyed by the game's identity and the answer's number in it, so
-- that a game can tell whether an answer whose reply it lost was stored. Deshace names the
-- answer (its Secuencia) that a row undoes. The game stores a row and adds its points to the
-- player's score in one statement.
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
    primary key (Partida, Secuencia)
);
