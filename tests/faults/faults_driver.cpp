// A game played in a process of its own, for the tests that kill it or run two at once:
//   faults_driver play FILE GROUP         right answers on GROUP of the SQLite FILE, one line
//                                         "stored N" after each answer is stored, until killed
//                                         or the questions run out
//   faults_driver open FILE                opens the SQLite FILE as the program does and prints
//                                         "opened" or the error (to run as another user)
//   faults_driver contend DRIVER DATABASE PASSWORDFILE GROUP COUNT
//                                         COUNT right answers, the group started again as often
//                                         as needed; prints "done COUNT"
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
    for (int i = 0; i < count; ++i) {
        if (!partida.quedanPreguntas())
            partida.Empezar(group);
        partida.Responder(Opcion::A);
        if (partida.vista().Veredicto != TPartida::textoCorrecta()) {
            std::fprintf(stderr, "answer %d not judged right\n", i);
            return 2;
        }
    }
    partida.Terminar();
    std::printf("done %d\n", count);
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
