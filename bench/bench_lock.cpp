// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// How long one program keeps SQLite's write lock from another: a game answering right in a
// process of its own on a file on disk (WAL, synchronous=FULL, as the program opens it), while
// this process tries for the write lock over and over ("begin immediate" with no busy wait, at
// once given back). The longest stretch it finds the lock taken is the longest a second program
// scoring on the same file would wait; the program's busy wait (ConexionBD::WaitSeconds) must be
// at least ten times that. Also printed: each answer's time in the game, and the checkpoints the
// game ran (SQLite's automatic one, timed).
//   bench_lock [--answers=N]          (default 3000)
//   bench/lock-hold.sh                runs it on two loaded cores (taskset -c 0,1 with a load)
//   SABELOT_BENCH_DISK  the folder for the SQLite file (default /var/tmp/sabelot-bench-score)
#include "BenchData.h"
#include "BenchGame.h"
#include "BenchStorage.h"
#include "game/TPartida.h"
#include "store/connection/ConexionBD.h"
#include "store/connection/SqliteNativo.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <sqlite3.h>

namespace {

double percentile(std::vector<double> values, double share)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto at = static_cast<size_t>(share * static_cast<double>(values.size() - 1));
    return values[at];
}

double ms(qint64 nanoseconds) { return static_cast<double>(nanoseconds) / 1e6; }

std::vector<double> checkpoints; // the game's automatic checkpoints, in ms

// SQLite's automatic checkpoint (1000 pages, passive), timed.
int timedCheckpoint(void *, sqlite3 *db, const char *name, int pages)
{
    if (pages >= 1000) {
        QElapsedTimer timer;
        timer.start();
        sqlite3_wal_checkpoint_v2(db, name, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        checkpoints.push_back(ms(timer.nsecsElapsed()));
    }
    return SQLITE_OK;
}

// The game: answers right, prints "ready" once open and "answers P50 P99 MAX" and
// "checkpoints COUNT MAX" at the end.
int play(const QString &file, int answers)
{
    store::ConnectionSettings settings;
    settings.database = file;
    store::ConexionBD connection(settings, QStringLiteral("game"));
    connection.open();
    sqlite3_wal_hook(store::sqliteDe(connection.database()), timedCheckpoint, nullptr);
    TPartida partida(connection);
    partida.Empezar(bench::GameGroup);
    std::printf("ready\n");
    std::fflush(stdout);
    std::vector<double> times;
    QElapsedTimer timer;
    for (int i = 0; i < answers; ++i) {
        if (!partida.quedanPreguntas())
            partida.Empezar(bench::GameGroup);
        timer.start();
        partida.Responder(Opcion::A);
        times.push_back(ms(timer.nsecsElapsed()));
    }
    partida.Terminar();
    std::printf("answers %.3f %.3f %.3f\n", percentile(times, 0.5), percentile(times, 0.99),
        percentile(times, 1));
    std::printf("checkpoints %zu %.3f\n", checkpoints.size(), percentile(checkpoints, 1));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 4 && args.at(1) == QLatin1String("--play"))
        return play(args.at(2), args.at(3).toInt());

    const QString given = bench::takeOption(argc, argv, "answers");
    const int answers = given.isEmpty() ? 3000 : given.toInt();
    const QString folder = bench::diskFolder();
    const QString file = folder + QStringLiteral("/lock.db");
    bench::makeOwnSqliteFile(file);
    {
        store::ConnectionSettings settings;
        settings.database = file;
        store::ConexionBD setup(settings, QStringLiteral("setup"));
        setup.open();
        bench::prepareGame(setup.database(), 2000);
    }
    std::printf("SQLite file in %s; WAL, synchronous=FULL; %d right answers\n",
        qPrintable(bench::describeStorage(folder)), answers);

    sqlite3 *prober = nullptr;
    if (sqlite3_open_v2(
            QFile::encodeName(file).constData(), &prober, SQLITE_OPEN_READWRITE, nullptr)
        != SQLITE_OK) {
        std::fprintf(stderr, "bench_lock: cannot open %s\n", qPrintable(file));
        return 1;
    }
    QProcess game;
    game.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    game.start(QCoreApplication::applicationFilePath(),
        { QStringLiteral("--play"), file, QString::number(answers) });
    if (!game.waitForStarted() || !game.waitForReadyRead(60000)) {
        std::fprintf(stderr, "bench_lock: the game did not start\n");
        return 1;
    }
    game.readLine();

    // Tries for the lock until the game ends; a stretch of refusals is one hold as a second
    // program would see it.
    std::vector<double> holds;
    QElapsedTimer clock;
    clock.start();
    qint64 busySince = -1;
    qint64 tries = 0;
    while (game.state() == QProcess::Running) {
        const int result = sqlite3_exec(prober, "begin immediate", nullptr, nullptr, nullptr);
        ++tries;
        const qint64 now = clock.nsecsElapsed();
        if (result == SQLITE_OK) {
            sqlite3_exec(prober, "rollback", nullptr, nullptr, nullptr);
            if (busySince >= 0)
                holds.push_back(ms(now - busySince));
            busySince = -1;
        } else if (busySince < 0) {
            busySince = now;
        }
        QThread::usleep(200);
        game.waitForFinished(0);
    }
    game.waitForFinished();
    sqlite3_close(prober);
    const QList<QByteArray> lines = game.readAllStandardOutput().trimmed().split('\n');
    for (const QByteArray &line : lines) {
        const QList<QByteArray> words = line.split(' ');
        if (words.size() == 4 && words[0] == "answers")
            std::printf("one answer in the game: p50 %s ms, p99 %s ms, longest %s ms\n",
                words[1].constData(), words[2].constData(), words[3].constData());
        if (words.size() == 3 && words[0] == "checkpoints")
            std::printf("automatic checkpoints in the game: %s, longest %s ms\n",
                words[1].constData(), words[2].constData());
    }
    std::printf("write lock held by the game, as another program finds it (%lld tries): %zu "
                "holds, p50 %.3f ms, p99 %.3f ms, longest %.3f ms\n",
        static_cast<long long>(tries), holds.size(), percentile(holds, 0.5),
        percentile(holds, 0.99), percentile(holds, 1));
    std::printf("busy wait %d s: %.0f x the longest hold (at least 10 x)\n",
        store::ConexionBD::WaitSeconds,
        store::ConexionBD::WaitSeconds * 1000.0 / percentile(holds, 1));
    QFile::remove(file);
    QFile::remove(file + QStringLiteral("-wal"));
    QFile::remove(file + QStringLiteral("-shm"));
    return game.exitCode();
}
