// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// The same 100,000 questions imported from CSV, from GIFT and from Moodle XML, each into a
// fresh copy of one SQLite database (the schema and the twelve topics the questions name),
// through the import's whole path: read, check, store in one transaction. Rounds alternate the
// formats; the medians and each format's ratio to CSV are printed. A bank's reader may take
// up to twice what CSV takes.
//   build/ci/bench/bench_banks [--data=DIR] [--rounds=N] [--rows=N]
#include "BenchData.h"
#include "store/connection/Schema.h"
#include "store/connection/Sql.h"
#include "store/files/Catalogo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

// Every field holds UTF-8 bytes ready to be joined into a file. The order matters because
// pregunta() fills the struct by position. The right answer appears twice, in valida and in a: CSV
// writes both, while GIFT and XML only mark a as right.
struct Pregunta {
    QByteArray texto, valida, a, b, c, tema, grupo;
};

// Depends on nothing but i, so all three formats carry the same questions. For i = 25 the topic is
// T1 (25 % 12) and the group is "Grupo 4" (25 % 11 + 1). The commas in the text and the « » in the
// third answer make the readers handle quoting and non-ASCII bytes.
Pregunta pregunta(int i)
{
    const QByteArray n = QByteArray::number(i);
    return { "¿Cuál es la respuesta, de verdad, a la pregunta " + n + "?", "Respuesta " + n,
        "Respuesta " + n, "Otra " + n, "Tercera «" + n + "»", "T" + QByteArray::number(i % 12),
        "Grupo " + QByteArray::number(i % 11 + 1) };
}

// Each file written once into the data folder, the questions ordered by topic and group as
// the exports write them.
QString file(const char *format, int rows)
{
    // Row count and format are both in the name, so another --rows gets its own file. A file
    // already there is returned without a look inside: after changing what is generated here,
    // delete the old ones.
    const QString path
        = QDir(bench::dataFolder())
              .filePath(QStringLiteral("banco-%1.%2").arg(rows).arg(QLatin1String(format)));
    if (QFile::exists(path))
        return path;
    std::vector<int> order(static_cast<size_t>(rows));
    for (int i = 0; i < rows; ++i)
        order[static_cast<size_t>(i)] = i;
    // Sorts by the remainders that pregunta() turns into topic and group, so each category's
    // questions stand together. Equal pairs keep ascending order: 0, 132, 264 and so on come first
    // (pair 0, 0), then 12 (pair 0, 1).
    std::stable_sort(order.begin(), order.end(),
        [](int x, int y) { return std::pair(x % 12, x % 11) < std::pair(y % 12, y % 11); });
    QByteArray out;
    const QByteArray kind(format);
    if (kind == "csv")
        out = "Pregunta,RespuestaValida,Respuesta1,Respuesta2,Respuesta3,Tema,Grupo\n";
    else if (kind == "xml")
        out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<quiz>\n";
    QByteArray category;
    for (const int i : order) {
        const Pregunta p = pregunta(i);
        const QByteArray where = "$course$/top/" + p.tema + "/" + p.grupo;
        if (kind == "csv") {
            // Only the question text is quoted, since it alone contains commas; a comma added to
            // another field would shift the columns.
            out += "\"" + p.texto + "\"," + p.valida + "," + p.a + "," + p.b + "," + p.c + ","
                + p.tema + "," + p.grupo + "\n";
        } else if (kind == "gift") {
            // A category holds for the questions after it, so it is written only when it changes.
            // The variable starts empty, which makes the first question write one.
            if (where != category)
                out += "$CATEGORY: " + where + "\n\n";
            // In GIFT "=" marks the right answer and "~" a wrong one.
            out += "::P" + QByteArray::number(i) + ":: " + p.texto + " {\n\t=" + p.a + "\n\t~" + p.b
                + "\n\t~" + p.c + "\n}\n\n";
        } else {
            if (where != category)
                out += "  <question type=\"category\">\n    <category><text>" + where
                    + "</text></category>\n  </question>\n";
            // CDATA lets the text carry its <p> tags unescaped. The answers go in as they are, so
            // they must stay free of "<" and "&".
            out += "  <question type=\"multichoice\">\n    <name><text>P" + QByteArray::number(i)
                + "</text></name>\n    <questiontext format=\"html\"><text><![CDATA[<p>" + p.texto
                + "</p>]]></text></questiontext>\n    <single>true</single>\n"
                  "    <answer fraction=\"100\" format=\"html\"><text>"
                + p.a + "</text></answer>\n    <answer fraction=\"0\" format=\"html\"><text>" + p.b
                + "</text></answer>\n    <answer fraction=\"0\" format=\"html\"><text>" + p.c
                + "</text></answer>\n  </question>\n";
        }
        category = where;
    }
    if (kind == "xml")
        out += "</quiz>\n";
    QFile written(path);
    if (!written.open(QIODevice::WriteOnly) || written.write(out) != out.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

QString templateDatabase()
{
    const QString path = QDir(bench::dataFolder()).filePath(QStringLiteral("bancos-plantilla.db"));
    if (QFile::exists(path))
        return path;
    {
        // This handle must go out of scope before removeDatabase() below, or Qt warns that the
        // connection is still in use.
        QSqlDatabase db
            = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("plantilla"));
        db.setDatabaseName(path);
        if (!db.open())
            qFatal("cannot create %s", qPrintable(path));
        store::schema::create(db);
        // The IDs T0 to T11 are exactly the values i % 12 gives in pregunta(); change both
        // together.
        for (int t = 0; t < 12; ++t)
            store::sql::run(db, QStringLiteral("insert into tema (ID, Nombre) values (?, ?)"),
                { QStringLiteral("T%1").arg(t), QStringLiteral("Tema %1").arg(t) });
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("plantilla"));
    return path;
}

// One import into a fresh copy: its time in milliseconds.
double importOnce(const QString &source, int rows)
{
    const QString path = QDir(bench::dataFolder()).filePath(QStringLiteral("bancos.db"));
    // QFile::copy() does not overwrite, so the last round's file has to go first. Its side files
    // go too, as SQLite could take a leftover journal for the new copy's own.
    for (const char *suffix : { "", "-wal", "-shm", "-journal" })
        QFile::remove(path + QLatin1String(suffix));
    if (!QFile::copy(templateDatabase(), path))
        qFatal("cannot copy the template database");
    double ms = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("b"));
        db.setDatabaseName(path);
        if (!db.open())
            qFatal("cannot open %s", qPrintable(path));
        // The clock starts after the copy and the opening, so only the import is measured.
        const auto start = std::chrono::steady_clock::now();
        const store::catalogo::Resumen resumen = store::catalogo::importarArchivos(db, { source });
        ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                 .count();
        // A reader that dropped questions would look faster than it is, so a wrong count stops the
        // benchmark.
        if (resumen.preguntas != rows)
            qFatal("%s: %d questions stored, not %d", qPrintable(source), resumen.preguntas, rows);
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("b"));
    return ms;
}

// Takes a copy, so the caller's times keep their order. With an even count it returns the upper of
// the two middle values: for four rounds, the third smallest.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Must be set before the first dataFolder() call, since every path here is built from it.
    bench::dataOption() = bench::takeOption(argc, argv, "data");
    const QString roundsText = bench::takeOption(argc, argv, "rounds");
    const QString rowsText = bench::takeOption(argc, argv, "rows");
    const int rounds = roundsText.isEmpty() ? 5 : roundsText.toInt();
    const int rows = rowsText.isEmpty() ? 100000 : rowsText.toInt();
    std::printf("data folder %s\n", qPrintable(bench::describeStorage(bench::dataFolder())));
    const char *formats[] = { "csv", "gift", "xml" };
    std::vector<QString> files;
    for (const char *format : formats)
        files.push_back(file(format, rows));
    std::vector<std::vector<double>> times(3);
    // Taking the formats in turn spreads any slow drift of the machine over all three.
    for (int round = 0; round < rounds; ++round) {
        for (size_t f = 0; f < 3; ++f)
            times[f].push_back(importOnce(files[f], rows));
    }
    // Index 0 is CSV in formats, files, times and names alike; keep the four in the same order.
    // With CSV at 400 ms and XML at 600 ms, the XML line shows 1.50.
    const double csv = median(times[0]);
    std::printf("\nimport of %d questions, median of %d rounds\n", rows, rounds);
    const char *names[] = { "CSV", "GIFT", "Moodle XML" };
    for (size_t f = 0; f < 3; ++f)
        std::printf("  %-11s %8.0f ms  %5.2f × CSV  (%.1f MiB file)\n", names[f], median(times[f]),
            median(times[f]) / csv,
            static_cast<double>(QFileInfo(files[f]).size()) / (1024.0 * 1024.0));
    return 0;
}
