// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// The store beside QSqlTableModel on the questions table (a right answer beside the bare score
// statement is bench_score's).
//
//   bench_store [--data=DIR] [--rounds=N] [--with-10m] [--no-table | --table-only]
//   [--benchmark_...]
//
// First the figures, every case in a fresh process of its own so that its memory is its own
// (in one process the heap is reused and a second case adds nothing), the cases interleaved over
// several rounds: Open+Last beside QSqlTableModel's select and fetch to the last row at
// 1,000,000 questions, on SQLite and on PostgreSQL through ODBC (with the test server's exports
// loaded, see the README); with --with-10m also Open+Last at 10,000,000 questions beside 1,000,
// and the questions window at its last of 10,000,000 questions beside a bare Qt window. Then the
// Google Benchmark cases at 1,000 to 1,000,000 questions. The question files live in --data, or
// SABELOT_BENCH_DATA, or a folder in the user's cache; the first run makes them.
#include "BenchData.h"
#include "BenchGame.h"
#include "store/connection/Schema.h"
#include "store/connection/Sql.h"
#include "store/operations/Database.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMap>
#include <QProcess>
#include <QSqlError>
#include <QSqlTableModel>

#include <algorithm>
#include <cstdio>
#include <optional>

#include <benchmark/benchmark.h>

namespace {

// These sizes also pick the data: sqliteSettings() names a file per size, while serverSchema()
// knows only two schemas. A server case at TenMillion would land in the schema that printTable()
// fills with Million questions.
constexpr qint64 Thousand = 1000;
constexpr qint64 Million = 1000000;
constexpr qint64 TenMillion = 10000000;

// Looks only at whether the variable has a value and makes no connection. printTable() uses the
// answer to decide whether to fill the server's tables and add the ODBC cases.
bool haveServer() { return !qEnvironmentVariable("SABELOT_TEST_PG_PASSWORD_FILE").isEmpty(); }

store::ConnectionSettings serverSettings()
{
    // Only the path of the password file is handed on, not its contents.
    store::ConnectionSettings settings;
    settings.driver = QStringLiteral("QODBC");
    settings.database = QStringLiteral("sabelot");
    settings.passwordFile = qEnvironmentVariable("SABELOT_TEST_PG_PASSWORD_FILE");
    return settings;
}

// The server's questions live in a schema of their own for each size.
bench::Schema serverSchema(qint64 rows)
{
    // Thousand gets a schema of its own and each other size shares Catalogue, so filling and
    // measuring must use the same row count to meet in the same schema.
    return rows == Thousand ? bench::Schema::SmallCatalogue : bench::Schema::Catalogue;
}

store::ConnectionSettings sqliteSettings(qint64 rows)
{
    store::ConnectionSettings settings;
    // questionsFile() may have to make the file first, which takes long at the larger sizes. That
    // is why printTable() asks for each file before it starts a case.
    settings.database = bench::questionsFile(rows);
    return settings;
}

// What the questions window shows of a question.
const QStringList &shownFields()
{
    // Built once per process. The timed code reads these fields after a move, so that a figure
    // covers getting the row's contents and not only changing the position.
    static const QStringList fields { QStringLiteral("Pregunta"), QStringLiteral("RespuestaValida"),
        QStringLiteral("Respuesta1"), QStringLiteral("Respuesta2"), QStringLiteral("Respuesta3"),
        QStringLiteral("Grupo"), QStringLiteral("LTema") };
    return fields;
}

double milliseconds(const QElapsedTimer &timer)
{
    // Goes through nanoseconds to keep the fraction: 1,250,000 ns gives 1.25 ms, where the timer's
    // own elapsed() would give 1.
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

// One case, alone in this process, once the connection is open: "ms=… before=… after=… peak=…"
// (resident and peak sizes in KiB).
int runCase(const QString &name, const QString &backend, qint64 rows)
{
    // Any backend other than "odbc", the empty one included, means SQLite. Only then does the row
    // count choose the database; on the server it chooses the schema.
    const store::ConnectionSettings settings
        = backend == QLatin1String("odbc") ? serverSettings() : sqliteSettings(rows);
    QElapsedTimer timer;
    bench::Memory before;
    bench::Memory after;
    double ms = 0;
    // Both branches keep one order: open the connection, choose the schema, note the memory, reset
    // the peak, start the timer. Moving the connection below the memory reading would charge its
    // cost to the case and spoil the comparison between the two.
    if (name == QLatin1String("open-last")) {
        store::Database db(settings);
        db.connection.open();
        if (backend == QLatin1String("odbc"))
            bench::useOwnSchema(db.connection.database(), serverSchema(rows));
        // The baseline comes after the connection is open and before the table is. The peak is
        // then reset, so that a higher one reached while connecting does not count as the table's.
        before = bench::memory();
        bench::resetPeak();
        timer.start();
        db.TPreguntas.Open();
        db.TPreguntas.Last();
        for (const QString &field : shownFields())
            benchmark::DoNotOptimize(db.TPreguntas.asText(field));
        // The time is taken before the second memory reading, so that reading the process's sizes
        // is not part of it. The table is still open here, so its rows count in the resident size.
        ms = milliseconds(timer);
        after = bench::memory();
        // Guards the figure: a Last() that reached no question could look very fast. The exit code
        // 1 makes runProcess() drop this sample.
        if (db.TPreguntas.asText(QStringLiteral("Pregunta")).isEmpty()) {
            std::fprintf(stderr, "the last question reads empty\n");
            return 1;
        }
    } else if (name == QLatin1String("peer")) {
        store::ConexionBD connection(settings, QStringLiteral("peer"));
        connection.open();
        if (backend == QLatin1String("odbc"))
            bench::useOwnSchema(connection.database(), serverSchema(rows));
        before = bench::memory();
        bench::resetPeak();
        timer.start();
        // The engines' own spelling: PostgreSQL's catalogue knows only "pregunta".
        QSqlTableModel model(nullptr, connection.database());
        // This model loads its rows in batches when the driver cannot tell the size of a result,
        // so select() alone may leave most of the table unread. The loop below goes on until
        // nothing is left to fetch.
        model.setTable(QStringLiteral("pregunta"));
        model.select();
        while (model.canFetchMore())
            model.fetchMore();
        benchmark::DoNotOptimize(model.data(model.index(model.rowCount() - 1, 0)));
        ms = milliseconds(timer);
        after = bench::memory();
        // A fetch that stops early ends the loop just as the last row does. Comparing the count
        // with the size asked for keeps a partial read from passing as a fast one.
        if (model.rowCount() != rows) {
            std::fprintf(stderr, "QSqlTableModel reached %d rows of %lld: %s\n", model.rowCount(),
                static_cast<long long>(rows), qPrintable(model.lastError().text()));
            return 1;
        }
    } else {
        // Exit code 2 tells a wrong case name apart from a case that ran and failed, which gives
        // 1. runProcess() treats both as a failure.
        std::fprintf(stderr, "unknown case %s\n", qPrintable(name));
        return 2;
    }
    // This must stay the last line on standard output, with these key names and single spaces
    // between the pairs: runProcess() parses only the last line, and printTable() looks the
    // figures up by key.
    std::printf(
        "ms=%.3f before=%ld after=%ld peak=%ld\n", ms, before.resident, after.resident, after.peak);
    return 0;
}

// The key=value figures of a case run as a process of its own; empty when it failed.
std::optional<QMap<QString, double>> runProcess(
    const QString &program, const QStringList &arguments)
{
    QProcess process;
    // Errors of the child go straight to this process's stderr, so its standard output holds only
    // what is to be parsed.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The window cases can then run without a display. The setting goes to every child, and this
    // process's own environment is left alone.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("SABELOT_BENCH_REPORT"), QStringLiteral("1"));
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    // The -1 waits without limit. The default of 30 seconds could cut off a slow case, such as a
    // full fetch of 1,000,000 rows over ODBC. A crash is checked apart from the exit code, which
    // means nothing after one.
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        std::fprintf(
            stderr, "%s %s failed\n", qPrintable(program), qPrintable(arguments.join(' ')));
        return std::nullopt;
    }
    QMap<QString, double> figures;
    // Only the last line counts, so a program may print others before it. "ms=1.250 before=20480"
    // gives ms 1.25 and before 20480; a word with no "=" or with nothing before it is passed over.
    const QList<QByteArray> lines = process.readAllStandardOutput().trimmed().split('\n');
    for (const QByteArray &pair : lines.last().split(' ')) {
        const int equals = static_cast<int>(pair.indexOf('='));
        if (equals > 0)
            figures.insert(QString::fromLatin1(pair.left(equals)), pair.mid(equals + 1).toDouble());
    }
    return figures;
}

// The processes report KiB and the table shows MiB: 20480 becomes 20.0. The targets of 16 and 32
// MiB are compared after this conversion.
double mib(double kib) { return kib / 1024.0; }

// Figures in the order they were added, which ratio() and difference() rely on to pair two series.
// median(), min() and max() need at least one value, so callers check empty() or go through
// find(), which gives no case that measured nothing.
struct Series {
    QList<double> values;
    void add(double value) { values << value; }
    [[nodiscard]] bool empty() const { return values.isEmpty(); }
    [[nodiscard]] double median() const
    {
        // Sorts a copy, because the order of the rounds has to survive. With 7 values the median
        // is the one at index 3; with 4 it is the mean of those at 1 and 2.
        QList<double> sorted = values;
        std::sort(sorted.begin(), sorted.end());
        const auto n = sorted.size();
        return n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
    }
    [[nodiscard]] double min() const { return *std::min_element(values.begin(), values.end()); }
    [[nodiscard]] double max() const { return *std::max_element(values.begin(), values.end()); }
    [[nodiscard]] int within(double limit) const
    {
        // The limit itself counts as met: for 0.04, 0.05 and 0.06 against 0.05 the answer is 2.
        return static_cast<int>(
            std::count_if(values.begin(), values.end(), [&](double v) { return v <= limit; }));
    }
    [[nodiscard]] QString all(const char *format) const
    {
        QStringList shown;
        for (const double v : values)
            shown << QString::asprintf(format, v);
        return shown.join(QLatin1Char(' '));
    }
    [[nodiscard]] QString spread(const char *format) const
    {
        return QString::asprintf(format, min()) + QStringLiteral(" / ")
            + QString::asprintf(format, median()) + QStringLiteral(" / ")
            + QString::asprintf(format, max());
    }
};

// A case of the table: the program and arguments of its process, how many fresh processes
// make one round's figure (their median time, their largest memory), and what it measured.
struct Case {
    // Also the key by which the table's rows look the case up, so it must be unique and match the
    // text given to find() letter for letter. A label changed in one place only makes its row
    // vanish or read as not run.
    QString label;
    QString program;
    QStringList arguments;
    // Above 1, the round's line also lists the times of the single processes.
    int samples = 1;
    // One value per round in which a process reported a time. It stays empty for a program that
    // prints no ms, and the round's line then shows plain sizes instead of growth.
    Series ms;
    Series resident; // MiB at the end
    Series added; // MiB the case added to the resident size
    Series peakAdded; // MiB above the resident size at the start, at its peak
    Series peak; // MiB, the process's peak
};

void printRow(const QString &figure, const QString &ours, const QString &peer, const Series &ratio,
    const char *format, const QString &target)
{
    // The values of the rounds appear twice, once each in order and once as min / median / max.
    // The column can hold a difference as well as a ratio: the window's row passes MiB above the
    // bare window.
    std::printf("| %s | %s | %s | %s | %s | %s |\n", qPrintable(figure), qPrintable(ours),
        qPrintable(peer), qPrintable(ratio.all(format)), qPrintable(ratio.spread(format)),
        qPrintable(target));
}

QString met(const Series &series, double limit)
{
    // Counts against the rounds that gave a figure, not those asked for: four values within the
    // limit out of five read "met in 4 of 5 rounds".
    return QStringLiteral("met in %1 of %2 rounds")
        .arg(series.within(limit))
        .arg(series.values.size());
}

// The table of figures, each case in a fresh process, the cases interleaved over rounds.
void printTable(int rounds, bool tenMillion)
{
    // The store's cases run this same program again with --case, which main() hands to runCase()
    // before it can reach the table. The window programs are expected in the folder beside it.
    const QString self = QCoreApplication::applicationFilePath();
    const QString here = QCoreApplication::applicationDirPath();
    // The folder is passed on as resolved here, so that the children open the very files made
    // below and do not choose or fill a folder of their own.
    const QString data = QStringLiteral("--data=") + bench::dataFolder();
    std::printf("question files: %s\n", qPrintable(bench::describeStorage(bench::dataFolder())));
    std::printf("rounds: %d, every case a fresh process, the cases interleaved; a millisecond "
                "case's figure is the median of 7 processes\n",
        rounds);

    // The files and the server's table are made before any timing.
    (void)bench::questionsFile(Thousand);
    (void)bench::questionsFile(Million);
    if (tenMillion)
        (void)bench::questionsFile(TenMillion);
    const bool server = haveServer();
    if (server) {
        // Fills both schemas once, in this process. The children only select the schema by the
        // same row count and read from it.
        store::ConexionBD connection(serverSettings(), QStringLiteral("filler"));
        connection.open();
        for (const qint64 rows : { Thousand, Million }) {
            bench::useOwnSchema(connection.database(), serverSchema(rows));
            bench::fillServerQuestions(connection.database(), rows);
        }
    } else {
        std::printf("PostgreSQL: not run (load the test server's exports, see the README)\n");
    }

    // A millisecond case is at the mercy of the machine in one process: its round's figure is
    // the median of several.
    const auto storeCase
        = [&](const QString &label, const char *name, const char *backend, qint64 rows) {
              // The arguments are the ones main() takes apart again in the child. The
              // QSqlTableModel cases get a single process per round and the store's get 7.
              return Case { label, self,
                  { QStringLiteral("--case=") + QLatin1String(name),
                      QStringLiteral("--backend=") + QLatin1String(backend),
                      QStringLiteral("--rows=%1").arg(rows), data },
                  QLatin1String(name) == QLatin1String("peer") ? 1 : 7 };
          };
    std::vector<Case> cases;
    cases.push_back(
        storeCase(QStringLiteral("SQLite Open+Last 1k"), "open-last", "sqlite", Thousand));
    cases.push_back(
        storeCase(QStringLiteral("SQLite Open+Last 1M"), "open-last", "sqlite", Million));
    cases.push_back(
        storeCase(QStringLiteral("SQLite QSqlTableModel 1M"), "peer", "sqlite", Million));
    if (tenMillion)
        cases.push_back(
            storeCase(QStringLiteral("SQLite Open+Last 10M"), "open-last", "sqlite", TenMillion));
    // Without the server these cases are not in the list at all, so find() gives null for them and
    // their rows are left out or printed as not run.
    if (server) {
        cases.push_back(
            storeCase(QStringLiteral("ODBC Open+Last 1k"), "open-last", "odbc", Thousand));
        cases.push_back(
            storeCase(QStringLiteral("ODBC QSqlTableModel 1k"), "peer", "odbc", Thousand));
        cases.push_back(
            storeCase(QStringLiteral("ODBC Open+Last 1M"), "open-last", "odbc", Million));
        cases.push_back(
            storeCase(QStringLiteral("ODBC QSqlTableModel 1M"), "peer", "odbc", Million));
    }
    if (tenMillion) {
        // This case and the bare window leave samples at its default of 1. They are compared by
        // the resident size and peak of the whole process, so they are added only as a pair.
        cases.push_back(Case { QStringLiteral("questions window at its last of 10M"),
            here + QStringLiteral("/bench_gui"),
            { QStringLiteral("--case=window"), QStringLiteral("--rows=%1").arg(TenMillion),
                data } });
        cases.push_back(
            Case { QStringLiteral("bare Qt window"), here + QStringLiteral("/bare_window"), {} });
    }

    for (int round = 1; round <= rounds; ++round) {
        std::printf("round %d:\n", round);
        // Each round goes through all the cases before the next begins, so a slow spell of the
        // machine falls on several cases and not on every round of one.
        for (Case &c : cases) {
            Series ms;
            double before = 0;
            double after = 0;
            double peak = 0;
            for (int sample = 0; sample < c.samples; ++sample) {
                // A failed process is skipped and the round goes on with the samples that are
                // left. The failure itself has already been printed by runProcess().
                const auto figures = runProcess(c.program, c.arguments);
                if (!figures)
                    continue;
                if (figures->contains(QStringLiteral("ms")))
                    ms.add(figures->value(QStringLiteral("ms")));
                // A key that the program did not print reads as 0, so for one that gives no
                // "before" the growth is simply its whole peak.
                const double start = figures->value(QStringLiteral("before"));
                // Keeps the three sizes of the one process whose peak rose most, never a mix of
                // several. Growth from 20000 to 21000 KiB beats 30000 to 30500, though the second
                // peak is higher. The starting zeros let the first sample in, and on a tie the
                // later one wins.
                if (figures->value(QStringLiteral("peak")) - start >= peak - before) {
                    before = start;
                    after = figures->value(QStringLiteral("after"));
                    peak = figures->value(QStringLiteral("peak"));
                }
            }
            // Still 0 when no process of this round succeeded: the case then adds nothing to its
            // series and prints no line.
            if (peak == 0)
                continue;
            // Time and memory are summed up differently: the median of the samples' times, but the
            // sizes of the single sample with the largest growth. With before=20480, after=21504
            // and peak=22528 the resident size is 21 MiB, the growth 1 MiB and the peak growth 2
            // MiB.
            if (!ms.empty())
                c.ms.add(ms.median());
            c.resident.add(mib(after));
            c.added.add(mib(after - before));
            c.peakAdded.add(mib(peak - before));
            c.peak.add(mib(peak));
            std::printf("  %-38s", qPrintable(c.label));
            if (ms.empty())
                std::printf(" resident %8.1f MiB  peak %8.1f MiB\n", c.resident.values.last(),
                    c.peak.values.last());
            else
                std::printf(" %10.3f ms  resident %+8.1f MiB  peak %+8.1f MiB%s\n",
                    c.ms.values.last(), c.added.values.last(), c.peakAdded.values.last(),
                    c.samples > 1
                        ? qPrintable(QStringLiteral("  (median of: %1)").arg(ms.all("%.3f")))
                        : "");
            // A run can last long, and output to a pipe or file is held back in a buffer. This
            // lets each case's line be seen as soon as it is done.
            std::fflush(stdout);
        }
    }

    // Null both for a case that was never added and for one that failed in every round, so a row
    // that gets its cases has values to take a median of.
    const auto find = [&](const QString &label) -> const Case * {
        for (const Case &c : cases) {
            if (c.label == label)
                return c.ms.empty() && c.resident.empty() ? nullptr : &c;
        }
        return nullptr;
    };
    // Divides value by value and not median by median, so that the target can be judged for each
    // round. Stops at the shorter series: 12 ms against 800 ms gives 0.015, well within 0.05.
    const auto ratio = [](const Series &a, const Series &b) {
        Series r;
        for (int i = 0; i < std::min(a.values.size(), b.values.size()); ++i)
            r.add(a.values[i] / b.values[i]);
        return r;
    };
    // For the windows a difference says more than a ratio, as the target is a fixed number of MiB
    // above the bare one.
    const auto difference = [](const Series &a, const Series &b) {
        Series r;
        for (int i = 0; i < std::min(a.values.size(), b.values.size()); ++i)
            r.add(a.values[i] - b.values[i]);
        return r;
    };
    const auto ms = [](const Case &c) { return QString::asprintf("%.1f ms", c.ms.median()); };

    std::printf("\n| figure | ours (median) | peer or floor (median) | every round | min / median "
                "/ max | target |\n|---|---|---|---|---|---|\n");
    // Both cases are looked up in the condition, and the row is printed only if both have figures.
    if (const Case *ours = find(QStringLiteral("SQLite Open+Last 1M")),
        *peer = find(QStringLiteral("SQLite QSqlTableModel 1M"));
        ours && peer) {
        const Series r = ratio(ours->ms, peer->ms);
        printRow(QStringLiteral("store `Open`+`Last`, 1M questions, ÷ `QSqlTableModel` "
                                "select+fetch-to-last"),
            ms(*ours) + QString::asprintf(", +%.1f MiB", ours->added.median()),
            ms(*peer) + QString::asprintf(", +%.0f MiB", peer->added.median()), r, "%.4f",
            QStringLiteral("≤ 0.05 in every round: ") + met(r, 0.05));
    }
    if (const Case *ours = find(QStringLiteral("ODBC Open+Last 1M")),
        *peer = find(QStringLiteral("ODBC QSqlTableModel 1M"));
        ours && peer) {
        const Series r = ratio(ours->ms, peer->ms);
        printRow(QStringLiteral("the same on PostgreSQL through ODBC"),
            ms(*ours) + QString::asprintf(", +%.1f MiB", ours->added.median()),
            ms(*peer) + QString::asprintf(", +%.0f MiB", peer->added.median()), r, "%.4f",
            QStringLiteral("≤ 0.10: ") + met(r, 0.10));
    }
    if (const Case *ours = find(QStringLiteral("ODBC Open+Last 1k")),
        *peer = find(QStringLiteral("ODBC QSqlTableModel 1k"));
        ours && peer) {
        const Series r = ratio(ours->ms, peer->ms);
        printRow(QStringLiteral("the same through ODBC at 1k questions"), ms(*ours), ms(*peer), r,
            "%.3f", QStringLiteral("≤ 0.5: ") + met(r, 0.5));
    }
    if (!find(QStringLiteral("ODBC Open+Last 1M"))) {
        std::printf("| the same on PostgreSQL through ODBC | not run | | | | ≤ 0.10 |\n");
    }
    if (const Case *big = find(QStringLiteral("SQLite Open+Last 10M")),
        *small = find(QStringLiteral("SQLite Open+Last 1k"));
        big && small) {
        // Here the store is its own peer: 3 ms at 10M beside 2 ms at 1k gives 1.50, within the
        // limit of 2. The limits on memory use the growth during the case, not the size of the
        // process.
        const Series r = ratio(big->ms, small->ms);
        printRow(QStringLiteral("store `Open`+`Last` at 10M questions (÷ its 1k figure)"),
            ms(*big)
                + QString::asprintf(
                    ", +%.1f MiB, peak +%.1f MiB", big->added.median(), big->peakAdded.median()),
            QStringLiteral("1k: ") + ms(*small)
                + QString::asprintf(", +%.1f MiB", small->added.median()),
            r, "%.2f",
            QStringLiteral("within 2 × its 1k figure: ") + met(r, 2.0)
                + QStringLiteral("; ≤ +16 MiB: resident ") + met(big->added, 16.0)
                + QStringLiteral(", peak ") + met(big->peakAdded, 16.0));
    } else {
        std::printf("| store `Open`+`Last` at 10M questions | not run (--with-10m) | | | | within "
                    "2 × its 1k figure; ≤ +16 MiB |\n");
    }
    if (const Case *window = find(QStringLiteral("questions window at its last of 10M")),
        *bare = find(QStringLiteral("bare Qt window"));
        window && bare) {
        // Uses whole-process sizes, not growth: the bare window's process stands for what Qt costs
        // anyway, and subtracting it leaves what the questions window adds.
        const Series resident = difference(window->resident, bare->resident);
        const Series peak = difference(window->peak, bare->peak);
        printRow(QStringLiteral("questions window at its last question, 10M questions, resident "
                                "memory (MiB above the bare window)"),
            QString::asprintf(
                "%.1f MiB, peak %.1f MiB", window->resident.median(), window->peak.median()),
            QString::asprintf("bare Qt window %.1f MiB, peak %.1f MiB", bare->resident.median(),
                bare->peak.median()),
            resident, "%+.1f",
            QStringLiteral("≤ bare + 32 MiB: ") + met(resident, 32.0)
                + QStringLiteral("; no peak (peak ≤ bare peak + 32 MiB): ") + met(peak, 32.0));
    } else {
        std::printf("| questions window at its last question, 10M questions, resident memory | "
                    "not run (--with-10m) | | | | ≤ bare Qt window + 32 MiB, no peak |\n");
    }
    std::printf("\n");
    // Puts the whole table out before the Google Benchmark cases start, which may run for a long
    // time.
    std::fflush(stdout);
}

// Google Benchmark cases, in this one process.

struct OpenTable {
    // Opens everything in the constructor, ahead of a case's timing loop, so that opening is not
    // timed. Google Benchmark may call a case function several times while it settles the number
    // of iterations, and each call builds this afresh.
    explicit OpenTable(qint64 rows)
        : db(sqliteSettings(rows))
    {
        db.open();
    }
    store::Database db;
};

// Open, then one move (First or Last), and the shown row's question.
void openThen(benchmark::State &state, void (store::DataSet::*move)())
{
    // Each iteration gets a new Database with only its connection open, made while the clock is
    // paused. A table already opened once could answer from what it holds, and the case would no
    // longer measure a first Open.
    const auto settings = sqliteSettings(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        store::Database db(settings);
        db.connection.open();
        state.ResumeTiming();
        db.TPreguntas.Open();
        (db.TPreguntas.*move)();
        benchmark::DoNotOptimize(db.TPreguntas.asText(QStringLiteral("Pregunta")));
    }
}

void ourOpenFirst(benchmark::State &state) { openThen(state, &store::DataSet::First); }

void ourOpenLast(benchmark::State &state) { openThen(state, &store::DataSet::Last); }

void ourLast(benchmark::State &state)
{
    OpenTable open(state.range(0));
    for (auto _ : state) {
        open.db.TPreguntas.Last();
        benchmark::DoNotOptimize(open.db.TPreguntas.asText(QStringLiteral("Pregunta")));
        state.PauseTiming();
        // Goes back untimed, as a Last() from the last row would have no distance to cover in the
        // next iteration.
        open.db.TPreguntas.First();
        state.ResumeTiming();
    }
}

void ourThousandNext(benchmark::State &state)
{
    OpenTable open(state.range(0));
    for (auto _ : state) {
        // One iteration is 1000 moves, so the reported time is for all of them; 2 ms means 2 µs
        // for a move and the read of its question.
        for (int i = 0; i < 1000; ++i) {
            open.db.TPreguntas.Next();
            benchmark::DoNotOptimize(open.db.TPreguntas.asText(QStringLiteral("Pregunta")));
        }
        state.PauseTiming();
        // Starts each later iteration from the same row. Without it a table of 1000 questions
        // would be used up after the first.
        open.db.TPreguntas.First();
        state.ResumeTiming();
    }
}

void ourEditPost(benchmark::State &state)
{
    // The moves that follow stop at half the table or at 5000 rows: 500 steps for 1000 questions,
    // 5000 for both larger sizes. They come before the loop and are not timed.
    OpenTable open(state.range(0));
    // A row inside the table, reached by moves as the questions window does.
    for (qint64 i = 0; i < std::min<qint64>(state.range(0) / 2, 5000); ++i)
        open.db.TPreguntas.Next();
    // Numbers the texts, "Cambiada 1", "Cambiada 2" and so on, so that each Post() in a run has a
    // value different from the one before it to store.
    int n = 0;
    for (auto _ : state) {
        open.db.TPreguntas.Edit();
        open.db.TPreguntas.setText(
            QStringLiteral("Respuesta3"), QStringLiteral("Cambiada %1").arg(++n));
        open.db.TPreguntas.Post();
    }
}

// What a grid asks of the dataset for the next screenful: 30 rows of two columns, page after
// page, so that rows not yet read are fetched as a user scrolling down would cause.
void pageStep(benchmark::State &state)
{
    OpenTable open(state.range(0));
    store::Table &table = open.db.TPreguntas;
    // Read once before the loop, so counting is not timed. It is the divisor below and must not be
    // 0.
    const int count = table.recordCount();
    // The second benchmark argument: 0 lets rows stay in memory from one page to the next, 1 has
    // them forgotten before each page.
    const bool cold = state.range(1) != 0;
    int first = 0;
    for (auto _ : state) {
        if (cold) {
            // Nothing of the next screenful is in memory yet, whatever the table's size.
            state.PauseTiming();
            // Forgetting is preparation, so it runs with the clock paused; only the reads that
            // bring the rows back are timed.
            table.forgetRows();
            state.ResumeTiming();
        }
        for (int row = first; row < first + 30; ++row) {
            benchmark::DoNotOptimize(table.textAt(row % count, QStringLiteral("Pregunta")));
            benchmark::DoNotOptimize(table.textAt(row % count, QStringLiteral("LTema")));
        }
        // Wraps round at the end of the table. With 1000 rows and first at 990, the page reads
        // rows 990 to 999 and then 0 to 19, and the next one starts at 20.
        first = (first + 30) % count;
    }
}

// The questions window's "Último" then "Primero": both moves and the shown row's fields.
void lastThenFirst(benchmark::State &state)
{
    // No pause is needed in this loop: each iteration ends on the first row, which is where the
    // next one has to start.
    OpenTable open(state.range(0));
    store::Table &table = open.db.TPreguntas;
    for (auto _ : state) {
        table.Last();
        for (const QString &field : shownFields())
            benchmark::DoNotOptimize(table.asText(field));
        table.First();
        for (const QString &field : shownFields())
            benchmark::DoNotOptimize(table.asText(field));
    }
}

void peerSelectToLast(benchmark::State &state)
{
    const auto settings = sqliteSettings(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        // Connecting is untimed, and so are making the model and setTable(): the clock starts
        // again just before select().
        store::ConexionBD connection(settings, QStringLiteral("peer"));
        connection.open();
        {
            QSqlTableModel model(nullptr, connection.database());
            model.setTable(QStringLiteral("pregunta"));
            state.ResumeTiming();
            model.select();
            while (model.canFetchMore())
                model.fetchMore();
            benchmark::DoNotOptimize(model.data(model.index(model.rowCount() - 1, 0)));
            // Pauses before the block closes, so that freeing the model and its fetched rows is
            // not timed. The block also ends the model before its connection, which must outlive
            // it.
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
}

} // namespace

// The number of iterations is fixed because the library otherwise repeats until the timed part
// adds up to its minimum time. With a short timed part, that would mean a great many untimed new
// connections.
BENCHMARK(ourOpenFirst)
    ->Arg(1000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(ourOpenLast)
    ->Arg(1000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
// With no fixed count the library chooses the iterations itself, which suits cases whose set-up is
// done once before the loop.
BENCHMARK(ourLast)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(ourThousandNext)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(ourEditPost)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
// Each pair is the number of questions and the cold flag, so the same page is measured at two
// sizes, with rows kept and with rows forgotten.
BENCHMARK(pageStep)
    ->Args({ 1000, 0 })
    ->Args({ 1000000, 0 })
    ->Args({ 1000, 1 })
    ->Args({ 1000000, 1 })
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(lastThenFirst)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(peerSelectToLast)
    ->Arg(1000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Has to come before anything asks for a questions file, since it sets the folder for
    // runCase(), the table and the benchmarks alike.
    bench::dataOption() = bench::takeOption(argc, argv, "data");
    const QString caseName = bench::takeOption(argc, argv, "case");
    const QString backend = bench::takeOption(argc, argv, "backend");
    const qint64 rows = bench::takeOption(argc, argv, "rows").toLongLong();
    const QString roundsText = bench::takeOption(argc, argv, "rounds");
    const bool tenMillion = bench::takeFlag(argc, argv, "with-10m");
    const bool noTable = bench::takeFlag(argc, argv, "no-table");
    const bool tableOnly = bench::takeFlag(argc, argv, "table-only");
    // A child started by printTable() ends here. Were this test below the table, each child would
    // start a table and more children of its own.
    if (!caseName.isEmpty())
        return runCase(caseName, backend, rows);
    // No --rounds means 5. Text that is not a number reads as 0 and is raised to 1, so the table
    // has at least one round.
    if (!noTable)
        printTable(roundsText.isEmpty() ? 5 : std::max(roundsText.toInt(), 1), tenMillion);
    // Tested apart from --no-table, so giving both flags runs neither part and still ends with 0.
    if (tableOnly)
        return 0;
    // Reached only by the process the user started. The --benchmark_ options are read here, so
    // they have no effect on the table above.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
