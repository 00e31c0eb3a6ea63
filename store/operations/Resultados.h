// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// What the log of answers says of a span of days: the questions by how often they were missed,
// each player's right and wrong answers, the standings the log gives beside the stored totals,
// and the questions some players missed. Every list is read from the summaries that the
// statement logging an answer keeps (per question and player, by day, week, month and course),
// so no list walks the log itself.
#pragma once

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace store {

// Whole days, both included, in the computer's local time.
struct Periodo {
    QDate desde;
    QDate hasta;
    bool operator==(const Periodo &) const = default;
};

namespace resultados {

enum class Tipo { Semana, Mes, Curso };

// The week (from Monday), the month or the course (1 September to 31 August) that hoy is in,
// up to hoy.
[[nodiscard]] Periodo periodo(Tipo tipo, const QDate &hoy);
// The last dias days up to hoy, hoy included.
[[nodiscard]] Periodo ultimosDias(int dias, const QDate &hoy);

// A span of the questions' summaries: a whole course ('C') from inicio, or the days ('D') from
// inicio to fin.
struct Tramo {
    char periodo = 'D';
    QDate inicio;
    QDate fin;
    bool operator==(const Tramo &) const = default;
};
// The fewest spans that make up periodo: its whole courses, and its other days as runs. Nothing
// is logged after hoy, so a period that reaches hoy may take the whole course that holds it.
[[nodiscard]] QList<Tramo> tramos(const Periodo &periodo, const QDate &hoy);

struct FilaPregunta {
    qint64 clave = 0;
    QString pregunta; // empty when the question is no longer in the catalogue
    QString grupo; // the group it was answered in
    QString tema; // the name of its topic now
    int aciertos = 0;
    int fallos = 0;
    bool operator==(const FilaPregunta &) const = default;
};
// "acertada 3 de 14"
[[nodiscard]] QString tasa(int aciertos, int respuestas);

// The questions answered in periodo, the most missed first (then by key), at most limite; of
// the group grupo only, or of every group when it is empty. Throws DatabaseError.
[[nodiscard]] QList<FilaPregunta> preguntas(const QSqlDatabase &db, const Periodo &periodo,
    const QString &grupo, int limite, const QDate &hoy = QDate::currentDate());

struct FilaJugador {
    qint64 id = 0;
    QString jugador; // empty when the player is no longer there
    int aciertos = 0;
    int fallos = 0;
    qint64 puntos = 0; // won in periodo, undone answers taken back
    qint64 total = 0; // the stored score now
    int puesto = 0; // in the standings of periodo
    bool operator==(const FilaJugador &) const = default;
};
// Every player who answered in periodo, by key, with the place each holds in the standings: by
// points won in periodo, then by stored total; equal players share a place. Throws
// DatabaseError.
[[nodiscard]] QList<FilaJugador> jugadores(
    const QSqlDatabase &db, const Periodo &periodo, const QDate &hoy = QDate::currentDate());
// The same in the order of the standings (equal players by key).
[[nodiscard]] QList<FilaJugador> clasificacion(const QList<FilaJugador> &jugadores);

// The keys of the questions of grupo (as the catalogue has them now) that any of the players
// answered wrongly or passed in periodo, an answer taken back not counting; in key order.
// Throws DatabaseError.
[[nodiscard]] QList<qint64> falladas(const QSqlDatabase &db, const QList<qint64> &jugadores,
    const QString &grupo, const Periodo &periodo);

// The lists as CSV files (UTF-8, a header row), as a spreadsheet opens them.
[[nodiscard]] QByteArray csvPreguntas(const QList<FilaPregunta> &filas);
[[nodiscard]] QByteArray csvJugadores(const QList<FilaJugador> &filas);
[[nodiscard]] QByteArray csvClasificacion(const QList<FilaJugador> &filas);
// Writes bytes to path whole or not at all (an earlier file survives a failure). Throws
// StoreError.
void guardarCsv(const QString &path, const QByteArray &bytes);

} // namespace resultados
} // namespace store
