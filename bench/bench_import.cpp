// Importing 100,000 questions from CSV: our import (checks every row first, then one
// transaction) beside the sqlite3 shell's .import of the same file into the same schema.
#include "store/Catalogo.h"
#include "store/ConexionBD.h"
#include "store/Schema.h"
#include "store/Sql.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int Rows = 100000;

QByteArray questionsCsv()
{
    QByteArray csv = "Pregunta,RespuestaValida,Respuesta1,Respuesta2,Respuesta3,Tema,Grupo\n";
    for (int i = 0; i < Rows; ++i) {
        const QByteArray n = QByteArray::number(i);
        csv += "\"¿Cuál es la respuesta, de verdad, a la pregunta " + n + "?\",Respuesta " + n
            + ",Respuesta " + n + ",Otra " + n + ",\"Tercera \"\"" + n + "\"\"\",T"
            + QByteArray::number(i % 12) + ",Grupo " + QByteArray::number(i % 11 + 1) + "\n";
    }
    return csv;
}

// A fresh SQLite file with the schema and the twelve topics the questions name.
QString freshDatabase(const QTemporaryDir &dir, int run)
{
    const QString path = dir.filePath(QStringLiteral("import-%1.db").arg(run));
    QFile::remove(path);
    store::ConnectionSettings settings;
    settings.database = path;
    {
        QSqlDatabase db
            = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("maker"));
        db.setDatabaseName(path);
        db.open();
        store::sql::run(db, QStringLiteral("pragma journal_mode = wal"))
            .finish(); // as the program keeps it
        store::schema::create(db);
        for (int t = 0; t < 12; ++t)
            store::sql::run(db, QStringLiteral("insert into tema (ID, Nombre) values (?, ?)"),
                { QStringLiteral("T%1").arg(t), QStringLiteral("Tema %1").arg(t) });
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("maker"));
    return path;
}

struct Data {
    QTemporaryDir dir;
    QString csvPath;
    Data()
    {
        csvPath = dir.filePath(QStringLiteral("preguntas.csv"));
        QFile file(csvPath);
        file.open(QIODevice::WriteOnly);
        file.write(questionsCsv());
    }
};

Data &data()
{
    static Data d;
    return d;
}

int runs = 0;

void ourImport(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        store::ConnectionSettings settings;
        settings.database = freshDatabase(data().dir, ++runs);
        store::ConexionBD connection(settings, QStringLiteral("import"));
        connection.open();
        QSqlDatabase db = connection.database();
        state.ResumeTiming();
        const auto resumen = store::catalogo::importarArchivos(db, { data().csvPath });
        if (resumen.preguntas != Rows)
            state.SkipWithError("not every question was imported");
    }
}

void sqliteShellImport(benchmark::State &state)
{
    const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (shell.isEmpty()) {
        state.SkipWithError("the sqlite3 shell is not installed (Debian package sqlite3)");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        const QString database = freshDatabase(data().dir, ++runs);
        state.ResumeTiming();
        QProcess process;
        process.start(shell,
            { database, QStringLiteral(".import --csv --skip 1 %1 pregunta").arg(data().csvPath) });
        process.waitForFinished(-1);
        if (process.exitCode() != 0)
            state.SkipWithError("sqlite3 .import failed");
    }
}

} // namespace

BENCHMARK(ourImport)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(sqliteShellImport)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
