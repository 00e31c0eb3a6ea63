// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// A game played in a process of its own, for the tests that kill it or run two at once:
//   faults_driver play FILE GROUP         right answers on GROUP of the SQLite FILE, one line
//                                         "stored N" after each answer is stored, until killed
//                                         or the questions run out
//   faults_driver open FILE                opens the SQLite FILE as the program does and prints
//                                         "opened" or the error (to run as another user)
//   faults_driver contend DRIVER DATABASE PASSWORDFILE GROUP COUNT
//                                         COUNT right answers shown as stored, the group started
//                                         again as often as needed; an answer refused because
//                                         the other program holds the database is checked to
//                                         have moved nothing and is given again; prints a line
//                                         "refused N: MESSAGE" for each and "done COUNT refused R"
//   faults_driver chaos DRIVER DATABASE PORT PASSWORDFILE GROUP CLICKS SECONDS SEED
//                                         CLICKS clicks at random (right and wrong answers,
//                                         passes, undos) on QPSQL at 127.0.0.1:PORT or on the
//                                         ODBC data source DATABASE, for SECONDS at most, whatever
//                                         fails; then settles an answer left pending. Prints, per
//                                         game, "game PARTIDA RETIRED" (its retired keys, "-" for
//                                         none), "logged PARTIDA ROW" for every row it was told
//                                         is stored (ROW as "Secuencia Jugador Puntos Deshace
//                                         Pregunta Opcion Acierto", "-" for a null) and "shown
//                                         PARTIDA PLAYER POINTS" (what the game shows as won by
//                                         each player), then "clicks N errors E unknown U faults
//                                         F longest MS" and "done"
// The first player of the group scores; every question's valid answer is its first option
// ("bien" in chaos).
#include "game/TPartida.h"
#include "store/connection/ConexionBD.h"
#include "store/connection/StoreError.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QThread>

#include <cstdio>

namespace {

int play(const QString &file, const QString &group)
{
    store::ConnectionSettings settings;
    settings.database = file;
    store::ConexionBD connection(settings);
    connection.open();
    TPartida partida(connection);
    partida.Empezar(group);
    std::printf("ready\n");
    std::fflush(stdout);
    int stored = 0;
    while (partida.quedanPreguntas()) {
        partida.Responder(Opcion::A);
        ++stored;
        std::printf("stored %d\n", stored);
        std::fflush(stdout);
    }
    return 0;
}

int open(const QString &file)
{
    store::ConnectionSettings settings;
    settings.database = file;
    store::ConexionBD connection(settings);
    connection.open();
    std::printf("opened\n");
    return 0;
}

int contend(const QStringList &args)
{
    store::ConnectionSettings settings;
    settings.driver = args.at(0);
    settings.database = args.at(1);
    settings.passwordFile = args.at(2);
    const QString &group = args.at(3);
    const int count = args.at(4).toInt();
    store::ConexionBD connection(settings);
    connection.open();
    TPartida partida(connection);
    partida.Empezar(group);
    int refused = 0;
    for (int i = 0; i < count;) {
        if (!partida.quedanPreguntas())
            partida.Empezar(group);
        const VistaPartida before = partida.vista();
        try {
            partida.Responder(Opcion::A);
        } catch (const store::DatabaseError &error) {
            // The other program held the database for longer than the program waits: the answer
            // is refused with a message, nothing moves, and the same answer is given again.
            const bool busy
                = error.fallo() == store::Fallo::Ocupada || error.fallo() == store::Fallo::Bloqueo;
            if (!busy || !error.message().contains(QLatin1String("No se ha guardado nada"))) {
                std::fprintf(stderr, "answer %d refused for another reason: %s\n", i, error.what());
                return 2;
            }
            if (!(partida.vista() == before)) {
                std::fprintf(stderr, "answer %d refused, but the game moved on\n", i);
                return 2;
            }
            ++refused;
            std::printf("refused %d: %s\n", i, error.what());
            std::fflush(stdout);
            continue;
        }
        // Shown as stored: judged right, and the score shown went up by the prize.
        if (partida.vista().Veredicto != TPartida::textoCorrecta()
            || partida.vista().LPuntuacion.toLongLong() != before.LPuntuacion.toLongLong() + 10) {
            std::fprintf(stderr, "answer %d not shown as stored\n", i);
            return 2;
        }
        ++i;
    }
    partida.Terminar();
    std::printf("done %d refused %d\n", count, refused);
    return 0;
}

Opcion option(const VistaPartida &vista, bool right)
{
    const bool a = vista.MA == QLatin1String("bien");
    const bool b = vista.MB == QLatin1String("bien");
    if (right)
        return a ? Opcion::A : b ? Opcion::B : Opcion::C;
    return !a ? Opcion::A : !b ? Opcion::B : Opcion::C;
}

QString shownValue(const QVariant &value)
{
    if (value.isNull())
        return QStringLiteral("-");
    if (value.metaType() == QMetaType::fromType<bool>())
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    return value.toString();
}

void report(const TPartida &partida, const QList<int> &retired, QStringList &logged)
{
    QStringList keys;
    for (const int key : retired)
        keys << QString::number(key);
    const qint64 game = partida.jugadas().partida();
    std::printf("game %lld %s\n", static_cast<long long>(game),
        keys.isEmpty() ? "-" : qPrintable(keys.join(QLatin1Char(','))));
    for (const QString &row : std::as_const(logged))
        std::printf("logged %lld %s\n", static_cast<long long>(game), qPrintable(row));
    logged.clear();
    for (const PuestoClasificacion &puesto : partida.clasificacion())
        std::printf("shown %lld %s %lld\n", static_cast<long long>(game),
            qPrintable(puesto.jugador), static_cast<long long>(puesto.puntos));
    std::fflush(stdout);
}

int chaos(const QStringList &args)
{
    store::ConnectionSettings settings;
    settings.driver = args.at(0);
    settings.database = args.at(1);
    if (settings.driver == QLatin1String("QPSQL")) {
        settings.host = QStringLiteral("127.0.0.1");
        settings.port = args.at(2).toInt();
    }
    settings.passwordFile = args.at(3);
    const QString &group = args.at(4);
    const int clicks = args.at(5).toInt();
    const qint64 budget = args.at(6).toLongLong() * 1000;
    QRandomGenerator random(args.at(7).toUInt());
    store::ConexionBD connection(settings);
    QElapsedTimer running;
    running.start();
    // The program starts while the server may be away: it tries again, as a user would.
    for (;;) {
        try {
            connection.open();
            break;
        } catch (const store::StoreError &) {
            if (running.elapsed() > budget)
                throw;
            QThread::msleep(200);
        }
    }
    TPartida partida(connection);
    QList<int> retired;
    // The rows of the running game that the program was told are stored.
    QStringList logged;
    partida.jugadas().alGuardar([&](int secuencia, const store::Jugadas::Respuesta &row) {
        logged << QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
                      .arg(secuencia)
                      .arg(row.jugador)
                      .arg(row.puntos)
                      .arg(shownValue(row.deshace), shownValue(row.pregunta),
                          shownValue(row.opcion), shownValue(row.acierto));
    });
    int errors = 0;
    int unknown = 0;
    int faults = 0;
    qint64 longest = 0;
    const auto start = [&] {
        for (;;) {
            try {
                partida.Empezar(group);
                return;
            } catch (const store::StoreError &) {
                if (running.elapsed() > budget + 60000)
                    throw;
                QThread::msleep(200);
            }
        }
    };
    start();
    int done = 0;
    for (; done < clicks && running.elapsed() < budget; ++done) {
        if (!partida.quedanPreguntas() && !partida.jugadas().pendiente()) {
            report(partida, retired, logged);
            retired.clear();
            start();
        }
        const quint32 pick = random.bounded(100);
        QElapsedTimer click;
        click.start();
        QString said = QStringLiteral("ok");
        try {
            if (!partida.quedanPreguntas() || pick >= 75)
                partida.Deshacer();
            else if (pick >= 65)
                partida.Pasar();
            else
                partida.Responder(option(partida.vista(), pick < 45));
        } catch (const store::StoreError &error) {
            ++errors;
            said = error.message().simplified();
            if (error.message().contains(QStringLiteral("Fallo de Sabelot"))) {
                ++faults;
                std::fprintf(stderr, "fault: %s\n", error.what());
            }
        }
        longest = std::max(longest, click.elapsed());
        std::fprintf(stderr,
            "click %d game %lld pick %u seq %d pending %d unknown %d player %s shown %s: %s\n",
            done, static_cast<long long>(partida.jugadas().partida()), pick,
            partida.jugadas().secuencia(), partida.jugadas().pendiente() ? 1 : 0,
            partida.jugadas().incierta() ? 1 : 0, qPrintable(partida.vista().LJugador),
            qPrintable(partida.vista().LPuntuacion), qPrintable(said.left(300)));
        if (partida.jugadas().incierta()) {
            ++unknown;
            retired << partida.jugadas().secuencia() - 1;
        }
        // The clicks are spread over the time given, as a player's are.
        const qint64 pace = budget / std::max(1, clicks);
        const qint64 pause = pace / 2 + random.bounded(static_cast<int>(std::max<qint64>(1, pace)))
            - click.elapsed();
        if (pause > 0)
            QThread::msleep(static_cast<unsigned long>(pause));
    }
    // An answer still pending is settled once the server is back.
    while (partida.jugadas().pendiente() && running.elapsed() < budget + 60000) {
        try {
            if (partida.puedePasar())
                partida.Pasar();
            else
                partida.Deshacer();
        } catch (const store::StoreError &) {
            QThread::msleep(200);
        }
        if (partida.jugadas().incierta()) {
            ++unknown;
            retired << partida.jugadas().secuencia() - 1;
        }
    }
    report(partida, retired, logged);
    std::printf("clicks %d errors %d unknown %d faults %d longest %lld pending %d\n", done, errors,
        unknown, faults, static_cast<long long>(longest), partida.jugadas().pendiente() ? 1 : 0);
    std::printf("done\n");
    std::fflush(stdout);
    partida.Terminar();
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    try {
        if (args.size() == 3 && args.at(0) == QLatin1String("play"))
            return play(args.at(1), args.at(2));
        if (args.size() == 2 && args.at(0) == QLatin1String("open"))
            return open(args.at(1));
        if (args.size() == 6 && args.at(0) == QLatin1String("contend"))
            return contend(args.mid(1));
        if (args.size() == 9 && args.at(0) == QLatin1String("chaos"))
            return chaos(args.mid(1));
    } catch (const std::exception &error) {
        std::fprintf(stderr, "faults_driver: %s\n", error.what());
        return 1;
    }
    std::fprintf(stderr,
        "usage: faults_driver play FILE GROUP | open FILE | contend DRIVER DATABASE PASSWORDFILE "
        "GROUP COUNT | chaos DRIVER DATABASE PORT PASSWORDFILE GROUP CLICKS SECONDS SEED\n");
    return 64;
}
