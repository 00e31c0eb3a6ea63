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
// The first player of the group scores; every question's valid answer is its first option.
#include "game/TPartida.h"
#include "store/ConexionBD.h"
#include "store/StoreError.h"

#include <QCoreApplication>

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
    } catch (const std::exception &error) {
        std::fprintf(stderr, "faults_driver: %s\n", error.what());
        return 1;
    }
    std::fprintf(stderr,
        "usage: faults_driver play FILE GROUP | open FILE | contend DRIVER DATABASE PASSWORDFILE "
        "GROUP "
        "COUNT\n");
    return 64;
}
