-- The three tables of Sabelot on SQLite. Statements end with a semicolon at the end of a line.
create table Jugador (
    Id integer primary key autoincrement,
    Jugador varchar(200),
    Activo boolean not null,
    Puntuacion integer default 0
        constraint "La puntuación debe caber en 32 bits"
        check (Puntuacion between -2147483648 and 2147483647)
);
create table Pregunta (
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
