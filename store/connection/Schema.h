// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// The three tables, their field definitions, and the closed list of question groups.
#pragma once

#include "store/dataset/Field.h"

#include <QList>
#include <QSqlDatabase>
#include <QStringList>

namespace store {

class DataSet;

// "Grupo 1" to "Grupo 11", in that order.
[[nodiscard]] const QStringList &GrupoPregunta();

namespace schema {

// The tables that the database lacks, by their program names ("Jugador", "Pregunta", "Tema").
[[nodiscard]] QStringList missingTables(const QSqlDatabase &db);
// SQLite: what of our tables' columns (names and kinds) another program's tables of the same
// names lack or hold otherwise, as "Jugador.Activo"; empty when every table there is ours.
// A file of an earlier version lacks the columns later versions added; where it has them,
// they must be ours too. Tables and indexes beside them are no concern.
[[nodiscard]] QStringList columnasAjenas(const QSqlDatabase &db);
// The statements of the engine's own schema file of the project, in their order.
[[nodiscard]] QStringList sentencias(const QSqlDatabase &db);
// Creates the tables (those statements), in one transaction.
void create(QSqlDatabase &db);
// Adds to a database whose log (jugada) has the questions and verdicts the results' summaries,
// the trigger that keeps them and the indexes of a game of missed questions, and sums an earlier
// log into them; what is there already stays. Runs inside the caller's transaction, if any. A
// new database gets them from create.
void crearResumenes(QSqlDatabase &db);
// Whether the database keeps the results' summaries.
[[nodiscard]] bool guardaResumenes(const QSqlDatabase &db);
// What the database keeps of a game's answers, looked up at once (one look at a server's
// catalogue): the stored answers (table jugada, with its trigger on SQLite); whether they are also
// the answer log (jugada has the asked question, the option chosen and whether it was right, and
// keeps wrong answers and passes too); whether jugada also says which answers ran out of time (its
// column Agotado). Each holds only when the one before it does.
struct LoQueGuarda {
    bool guarda = false;
    bool registra = false;
    bool agotadas = false;
};
[[nodiscard]] LoQueGuarda queGuarda(const QSqlDatabase &db);
[[nodiscard]] bool guardaJugadas(const QSqlDatabase &db);
[[nodiscard]] bool registraJugadas(const QSqlDatabase &db);
[[nodiscard]] bool registraAgotadas(const QSqlDatabase &db);
// Whether the database keeps the questions' pictures (the table Imagen).
[[nodiscard]] bool guardaImagenes(const QSqlDatabase &db);

[[nodiscard]] QList<FieldDef> jugadorFields();
// LTema looks its name up in temas.
[[nodiscard]] QList<FieldDef> preguntaFields(DataSet *temas);
[[nodiscard]] QList<FieldDef> temaFields();
// The width in characters that fields gives the field called name (0 when it is unbounded).
[[nodiscard]] int fieldSize(const QList<FieldDef> &fields, const QString &name);

} // namespace schema
} // namespace store
