-- The three tables of Sabelot on PostgreSQL. Unquoted names, so "Jugador" and "jugador" are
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
