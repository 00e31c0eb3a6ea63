// A game the benchmarks can answer right for ever: one player, Ana, and questions of
// "Grupo 9" whose right answer is always option A.
#pragma once

#include "store/Sql.h"

#include <QSqlDatabase>
#include <QSqlQuery>

namespace bench {

// Replaces the players and the questions of "Grupo 9"; returns Ana's Id.
inline qint64 prepareGame(QSqlDatabase db, int questions)
{
    store::sql::run(db, QStringLiteral("delete from jugador"));
    store::sql::run(db, QStringLiteral("delete from pregunta where Grupo = 'Grupo 9'"));
    QSqlQuery id = store::sql::run(db,
        QStringLiteral("insert into jugador (Jugador, Activo, Puntuacion) values ('Ana', ?, 0) "
                       "returning Id"),
        { true });
    id.next();
    const qint64 playerId = id.value(0).toLongLong();
    id.finish();
    db.transaction();
    QSqlQuery insert(db);
    store::sql::prepare(insert,
        QStringLiteral("insert into pregunta (Pregunta, RespuestaValida, Respuesta1, "
                       "Respuesta2, Respuesta3, Tema, Grupo) values (?, 'a', 'a', 'b', 'c', "
                       "'T', 'Grupo 9')"));
    for (int i = 0; i < questions; ++i) {
        insert.bindValue(0, QStringLiteral("¿Pregunta número %1?").arg(i));
        store::sql::exec(insert);
    }
    db.commit();
    return playerId;
}

} // namespace bench
