// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
#include "Resultados.h"

#include "store/connection/Schema.h"
#include "store/connection/Sql.h"
#include "store/connection/StoreError.h"
#include "store/files/Catalogo.h"

#include <QDateTime>
#include <QHash>
#include <QSaveFile>
#include <QTimeZone>

#include <algorithm>

namespace store::resultados {

namespace {

// Answers questions about the results of a span of days, read from the summary tables and, for
// missed questions, from the answer log, and turns the rows into CSV files. A period is cut by
// tramos into courses and runs of days, which preguntas turns into queries; jugadores reads days
// only and takes each player's place from clasificacion. The queries give an empty list when the
// period is not valid or schema::guardaResumenes says no. The CSV functions only lay out rows
// already fetched, and guardarCsv puts the bytes on disk. No results are kept between calls.
QString dia(const QDate &date) { return date.toString(Qt::ISODate); }

bool isSqlite(const QSqlDatabase &db) { return db.driverName() == QLatin1String("QSQLITE"); }

// Both ends given, the first not after the last.
bool valido(const Periodo &periodo)
{
    // A null QDate sorts before a valid one, so comparing the ends alone would let through a
    // period without a first day.
    return periodo.desde.isValid() && periodo.hasta.isValid() && periodo.desde <= periodo.hasta;
}

// The condition on a summary table's Periodo and Inicio that covers the spans, and its values.
QString condicion(const QList<Tramo> &spans, QVariantList &values)
{
    // spans must not be empty, or the condition would be a bare "()". Values are appended in the
    // order of the marks, so the caller must place this condition in its statement where its
    // values fall in the list.
    QStringList parts;
    for (const Tramo &span : spans) {
        if (span.periodo == 'D') {
            parts << QStringLiteral("(r.Periodo = 'D' and r.Inicio between ? and ?)");
            values << dia(span.inicio) << dia(span.fin);
        } else {
            // A course is one row found by its first day alone; fin plays no part in the
            // condition.
            parts << QStringLiteral("(r.Periodo = ? and r.Inicio = ?)");
            values << QString(QLatin1Char(span.periodo)) << dia(span.inicio);
        }
    }
    return QLatin1Char('(') + parts.join(QStringLiteral(" or ")) + QLatin1Char(')');
}

QString placeholders(qsizetype count)
{
    // A count of 3 gives "?, ?, ?". A count of 0 gives an empty text, so callers make sure they
    // have keys before building an "in (...)".
    QStringList marks;
    marks.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        marks << QStringLiteral("?");
    return marks.join(QStringLiteral(", "));
}

// A local day's first moment as the log's Hora compares with it.
QVariant momento(const QDate &date, bool sqlite)
{
    // The day starts by this computer's time zone but is compared in UTC: two hours ahead of UTC,
    // 1 July starts at "06-30 22:00:00".
    const QDateTime utc = date.startOfDay().toUTC();
    if (sqlite)
        return utc.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // The +00 makes the engine read the text as UTC, whatever the time zone of its session.
    return utc.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss+00"));
}

} // namespace

Periodo periodo(Tipo tipo, const QDate &hoy)
{
    switch (tipo) {
    case Tipo::Semana:
        // dayOfWeek is 1 on Monday, so a Wednesday (3) goes back 1 - 3 = -2 days, to Monday.
        return { hoy.addDays(1 - hoy.dayOfWeek()), hoy };
    case Tipo::Mes:
        return { QDate(hoy.year(), hoy.month(), 1), hoy };
    case Tipo::Curso:
        break;
    }
    // A course starts on 1 September: in March 2025 it is the one from 1 September 2024, in
    // October 2025 the one from 1 September 2025.
    return { QDate(hoy.month() >= 9 ? hoy.year() : hoy.year() - 1, 9, 1), hoy };
}

// hoy counts as one of the days, so 7 starts six days back. With 0 or less the first day falls
// after the last, and the period is not valid.
Periodo ultimosDias(int dias, const QDate &hoy) { return { hoy.addDays(1 - dias), hoy }; }

QList<Tramo> tramos(const Periodo &periodo, const QDate &hoy)
{
    QList<Tramo> spans;
    if (!valido(periodo))
        return spans;
    // Nothing is logged after hoy: a span may run past a period that reaches it.
    const auto within
        = [&](const QDate &last) { return last <= periodo.hasta || periodo.hasta >= hoy; };
    // Each turn covers the days from at on and moves at past them, so spans follow one another
    // without overlap and no answer is counted twice. With hoy and hasta on 10 October 2025, a
    // period from 30 August 2024 gives the days 30 to 31 August, then the courses of 2024 and
    // 2025, the last one running past hasta.
    QDate at = periodo.desde;
    while (at <= periodo.hasta) {
        const QDate course = at.addYears(1).addDays(-1);
        if (at.month() == 9 && at.day() == 1 && within(course)) {
            spans.append({ 'C', at, course });
            at = course.addDays(1);
        } else {
            // A day next to the previous day span lengthens it, so a run of days is a single range
            // in the query instead of one condition a day.
            if (!spans.isEmpty() && spans.last().periodo == 'D'
                && spans.last().fin.addDays(1) == at)
                spans.last().fin = at;
            else
                spans.append({ 'D', at, at });
            at = at.addDays(1);
        }
        if (spans.last().fin >= periodo.hasta)
            break;
    }
    return spans;
}

QString tasa(int aciertos, int respuestas)
{
    return QStringLiteral("acertada %1 de %2").arg(aciertos).arg(respuestas);
}

QList<FilaPregunta> preguntas(const QSqlDatabase &db, const Periodo &periodo, const QString &grupo,
    int limite, const QDate &hoy)
{
    QList<FilaPregunta> filas;
    const QList<Tramo> spans = tramos(periodo, hoy);
    if (spans.isEmpty() || limite <= 0 || !schema::guardaResumenes(db))
        return filas;
    QString text;
    QVariantList values;
    // A single span that is a course or one day has its totals ready in the rows; anything longer
    // needs sums over several rows, made in the other branch.
    if (spans.size() == 1
        && (spans.first().periodo == 'C' || spans.first().inicio == spans.first().fin)) {
        // One summary row per question (a course, or one day): the index gives them the most
        // missed first, group by group, and the first limite of each are enough.
        const QStringList groups = grupo.isEmpty() ? GrupoPregunta() : QStringList { grupo };
        QStringList partes;
        // Each branch is wrapped in its own select because SQLite takes no "order by" or "limit"
        // directly inside a "union all". Each adds four values, in the order of its marks.
        for (const QString &group : groups) {
            partes << QStringLiteral(
                "select * from (select r.Pregunta, r.Aciertos, r.Fallos from resumen_pregunta r "
                "where r.Periodo = ? and r.Inicio = ? and r.Grupo = ? and r.Aciertos + r.Fallos "
                "> 0 order by r.Fallos desc, r.Pregunta limit ?) as g");
            values << QString(QLatin1Char(spans.first().periodo)) << dia(spans.first().inicio)
                   << group << limite;
        }
        // The numbers are column positions: most misses first, then the lower Pregunta, so that
        // ties come out in the same order every time.
        text = QStringLiteral("select * from (%1) as todos order by 3 desc, 1 limit ?")
                   .arg(partes.join(QStringLiteral(" union all ")));
        values << limite;
        QSqlQuery query = sql::run(db, text, values);
        while (sql::next(query)) {
            FilaPregunta fila;
            fila.clave = query.value(0).toLongLong();
            fila.aciertos = query.value(1).toInt();
            fila.fallos = query.value(2).toInt();
            filas << fila;
        }
        query.finish();
    } else {
        // The most missed from the index by Fallos alone, which holds every summary row; then
        // the right answers of just those. A question whose answers were all taken back has
        // no answers left and is left out.
        // One branch a span, each a range of the index: an "or" of the spans would have the
        // engine fetch every row from the table.
        QStringList ramas;
        for (const Tramo &span : spans) {
            ramas << (grupo.isEmpty()
                    ? QStringLiteral("select r.Pregunta, r.Fallos from resumen_pregunta r where "
                                     "r.Periodo = ? and r.Inicio between ? and ?")
                    : QStringLiteral("select r.Pregunta, r.Fallos from resumen_pregunta r where "
                                     "r.Periodo = ? and r.Inicio between ? and ? and r.Grupo = ?"));
            // A course's row is stored under its first day, so both ends of its range are that
            // day; a run of days uses its real end.
            values << QString(QLatin1Char(span.periodo)) << dia(span.inicio)
                   << dia(span.periodo == 'D' ? span.fin : span.inicio);
            if (!grupo.isEmpty())
                values << grupo;
        }
        // The misses of a question are added across spans: 3 in a course and 2 in the loose days
        // make 5.
        text = QStringLiteral("select t.Pregunta, sum(t.Fallos) from (%1) as t group by "
                              "t.Pregunta order by 2 desc, 1 limit ?")
                   .arg(ramas.join(QStringLiteral(" union all ")));
        values << limite;
        // Kept apart from values because the second query binds the question keys first, then the
        // spans, then the group.
        QVariantList common;
        QString where = condicion(spans, common);
        if (!grupo.isEmpty()) {
            where += QStringLiteral(" and r.Grupo = ?");
            common << grupo;
        }
        QSqlQuery first = sql::run(db, text, values);
        QVariantList claves;
        while (sql::next(first)) {
            FilaPregunta fila;
            fila.clave = first.value(0).toLongLong();
            fila.fallos = first.value(1).toInt();
            filas << fila;
            claves << fila.clave;
        }
        first.finish();
        // Without keys the next query would hold an empty "in ()", which PostgreSQL refuses.
        if (filas.isEmpty())
            return filas;
        QSqlQuery right = sql::run(db,
            QStringLiteral("select r.Pregunta, sum(r.Aciertos) from resumen_pregunta r where "
                           "r.Pregunta in (%1) and %2 group by r.Pregunta")
                .arg(placeholders(claves.size()), where),
            claves + common);
        // The second query comes in no set order; looking its sums up by key keeps filas in the
        // order of the first, most missed first.
        QHash<qint64, int> aciertos;
        while (sql::next(right))
            aciertos.insert(right.value(0).toLongLong(), right.value(1).toInt());
        right.finish();
        for (FilaPregunta &fila : filas)
            fila.aciertos = aciertos.value(fila.clave);
        filas.removeIf([](const FilaPregunta &fila) { return fila.aciertos + fila.fallos == 0; });
    }
    if (filas.isEmpty())
        return filas;
    // What the catalogue says of them now, and the group each was answered in.
    QVariantList claves;
    for (const FilaPregunta &fila : std::as_const(filas))
        claves << fila.clave;
    // Rows are found by key because the catalogue query has no order of its own. A question no
    // longer in pregunta gets no row there and stays in the list with its counts; the left join
    // does the same for one without a topic.
    QHash<qint64, qsizetype> at;
    for (qsizetype i = 0; i < filas.size(); ++i)
        at.insert(filas[i].clave, i);
    QSqlQuery textos = sql::run(db,
        QStringLiteral("select p.Clave, p.Pregunta, p.Grupo, t.Nombre from pregunta p "
                       "left join tema t on t.ID = p.Tema where p.Clave in (%1)")
            .arg(placeholders(claves.size())),
        claves);
    while (sql::next(textos)) {
        const auto found = at.constFind(textos.value(0).toLongLong());
        if (found == at.constEnd())
            continue;
        FilaPregunta &fila = filas[*found];
        fila.pregunta = textos.value(1).toString();
        fila.grupo = textos.value(2).toString();
        fila.tema = textos.value(3).toString();
    }
    textos.finish();
    // The counts were taken under grupo, while the catalogue gives the question's group of today,
    // which may have changed since.
    if (!grupo.isEmpty()) {
        for (FilaPregunta &fila : filas)
            fila.grupo = grupo;
    }
    return filas;
}

QList<FilaJugador> jugadores(
    const QSqlDatabase &db, const Periodo &periodo, [[maybe_unused]] const QDate &hoy)
{
    QList<FilaJugador> filas;
    if (!valido(periodo) || !schema::guardaResumenes(db))
        return filas;
    // A player's summaries are kept by the day alone.
    const QList<Tramo> spans { { 'D', periodo.desde, periodo.hasta } };
    QVariantList values;
    // The left join keeps players who have summaries but no row in jugador. Name and score are in
    // "group by" because PostgreSQL wants every column outside a sum there. condicion fills values
    // while this text is built, so the query must run after it.
    const QString text
        = QStringLiteral("select r.Jugador, j.Jugador, j.Puntuacion, sum(r.Aciertos), "
                         "sum(r.Fallos), sum(r.Puntos) from resumen_jugador r left join jugador "
                         "j on j.Id = r.Jugador where %1 group by r.Jugador, j.Jugador, "
                         "j.Puntuacion having sum(r.Aciertos) + sum(r.Fallos) > 0 "
                         "order by r.Jugador")
              .arg(condicion(spans, values));
    QSqlQuery query = sql::run(db, text, values);
    while (sql::next(query)) {
        FilaJugador fila;
        fila.id = query.value(0).toLongLong();
        fila.jugador = query.value(1).toString();
        fila.total = query.value(2).toLongLong();
        fila.aciertos = query.value(3).toInt();
        fila.fallos = query.value(4).toInt();
        fila.puntos = query.value(5).toLongLong();
        filas << fila;
    }
    // clasificacion sorts a copy; only the places are brought back, by id, and the rows stay in
    // order of id.
    const QList<FilaJugador> puestos = clasificacion(filas);
    QHash<qint64, int> puesto;
    for (const FilaJugador &fila : puestos)
        puesto.insert(fila.id, fila.puesto);
    for (FilaJugador &fila : filas)
        fila.puesto = puesto.value(fila.id);
    return filas;
}

QList<FilaJugador> clasificacion(const QList<FilaJugador> &jugadores)
{
    QList<FilaJugador> puestos = jugadores;
    // The period's points decide, then the total score. Neither player is ahead when both are
    // equal, and that is what makes a shared place.
    const auto delante = [](const FilaJugador &a, const FilaJugador &b) {
        return a.puntos != b.puntos ? a.puntos > b.puntos : a.total > b.total;
    };
    // The id only fixes the order in which tied players are listed; it does not break the tie.
    std::stable_sort(puestos.begin(), puestos.end(), [&](const auto &a, const auto &b) {
        if (delante(a, b) || delante(b, a))
            return delante(a, b);
        return a.id < b.id;
    });
    // A tie takes the place above and the next player skips ahead: points and totals of 50/200,
    // 50/200 and 30/90 get places 1, 1 and 3.
    for (qsizetype i = 0; i < puestos.size(); ++i)
        puestos[i].puesto = i > 0 && !delante(puestos[i - 1], puestos[i]) ? puestos[i - 1].puesto
                                                                          : static_cast<int>(i) + 1;
    return puestos;
}

QList<qint64> falladas(const QSqlDatabase &db, const QList<qint64> &jugadores, const QString &grupo,
    const Periodo &periodo)
{
    QList<qint64> claves;
    if (jugadores.isEmpty() || !valido(periodo) || !schema::guardaResumenes(db))
        return claves;
    const bool sqlite = isSqlite(db);
    QVariantList values;
    for (const qint64 id : jugadores)
        values << id;
    // The end is the first moment of the day after hasta, compared with "<", so the whole last day
    // counts. Order matters: players, the two moments, then the group, as in the statement, where
    // %2 stands twice.
    values << momento(periodo.desde, sqlite) << momento(periodo.hasta.addDays(1), sqlite) << grupo;
    const QString moment
        = sqlite ? QStringLiteral("?") : QStringLiteral("cast(? as timestamp with time zone)");
    // The wrong answers come by player and time from their own index; an answer taken back has
    // its undo row found by the game and the answer's number.
    QSqlQuery query = sql::run(db,
        QStringLiteral("select distinct j.Pregunta from jugada j join pregunta p on p.Clave = "
                       "j.Pregunta where j.Acierto = false and j.Jugador in (%1) and j.Hora >= %2 "
                       "and j.Hora < %2 and p.Grupo = ? and not exists (select 1 from jugada u "
                       "where u.Partida = j.Partida and u.Deshace = j.Secuencia) order by 1")
            .arg(placeholders(jugadores.size()), moment),
        values);
    while (sql::next(query))
        claves << query.value(0).toLongLong();
    return claves;
}

QByteArray csvPreguntas(const QList<FilaPregunta> &filas)
{
    QByteArray out = catalogo::filaCsv(
        { QStringLiteral("Pregunta"), QStringLiteral("Grupo"), QStringLiteral("Tema"),
            QStringLiteral("Aciertos"), QStringLiteral("Fallos"), QStringLiteral("Respuestas") });
    for (const FilaPregunta &fila : filas)
        out += catalogo::filaCsv(
            { fila.pregunta, fila.grupo, fila.tema, QString::number(fila.aciertos),
                QString::number(fila.fallos), QString::number(fila.aciertos + fila.fallos) });
    return out;
}

QByteArray csvJugadores(const QList<FilaJugador> &filas)
{
    QByteArray out = catalogo::filaCsv({ QStringLiteral("Jugador"), QStringLiteral("Aciertos"),
        QStringLiteral("Fallos"), QStringLiteral("Respuestas") });
    for (const FilaJugador &fila : filas)
        out += catalogo::filaCsv({ fila.jugador, QString::number(fila.aciertos),
            QString::number(fila.fallos), QString::number(fila.aciertos + fila.fallos) });
    return out;
}

QByteArray csvClasificacion(const QList<FilaJugador> &filas)
{
    // Rows are written in the order given and with the places they carry, so they should come from
    // clasificacion.
    QByteArray out = catalogo::filaCsv({ QStringLiteral("Puesto"), QStringLiteral("Jugador"),
        QStringLiteral("Puntos"), QStringLiteral("Puntuación") });
    for (const FilaJugador &fila : filas)
        out += catalogo::filaCsv({ QString::number(fila.puesto), fila.jugador,
            QString::number(fila.puntos), QString::number(fila.total) });
    return out;
}

void guardarCsv(const QString &path, const QByteArray &bytes)
{
    // QSaveFile writes to a temporary file and replaces path only on commit, so a failure leaves
    // an earlier file as it was.
    QSaveFile out(path);
    const auto fail = [&] {
        // The message is built before cancelWriting, while errorString still tells of the failure
        // itself. fail always throws, so nothing after a call to it runs.
        const StoreError error(
            QStringLiteral("No se puede escribir %1: %2").arg(path, out.errorString()));
        out.cancelWriting();
        throw error;
    };
    if (!out.open(QIODevice::WriteOnly))
        fail();
    if (out.write(bytes) != bytes.size())
        fail();
    // Bytes still in the buffer are written here, so a full disk may show up only now.
    if (!out.commit())
        throw StoreError(
            QStringLiteral("No se puede escribir %1: %2").arg(path, out.errorString()));
}

} // namespace store::resultados
