// Import and export of the catalogue (topics and questions, and players for the starter set) as
// CSV files: UTF-8, a header row naming the columns, RFC 4180 quoting. Every row is checked
// before anything is written; then all of it is stored in one transaction.
#pragma once

#include <QByteArray>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>

namespace store::catalogo {

// One problem of one row, by the line the row starts on.
struct Problema {
    QString archivo;
    int linea = 0;
    QString motivo;
    [[nodiscard]] QString texto() const;
};

struct Resumen {
    int temas = 0;
    int preguntas = 0;
    int jugadores = 0;
};

// The problems of a set of files; nothing is imported while there is one.
class ImportError final : public std::exception {
public:
    explicit ImportError(QList<Problema> problemas);
    [[nodiscard]] const char *what() const noexcept override { return m_utf8.constData(); }
    [[nodiscard]] const QList<Problema> &problemas() const { return m_problemas; }

private:
    QList<Problema> m_problemas;
    QByteArray m_utf8;
};

// A CSV text as rows of fields, each with the line it starts on. Throws ImportError when the
// text is not valid CSV or not UTF-8.
struct Fila {
    int linea = 0;
    QStringList campos;
};
[[nodiscard]] QList<Fila> leerCsv(const QByteArray &contenido, const QString &archivo);
// A CSV line: fields quoted when they need it.
[[nodiscard]] QByteArray filaCsv(const QStringList &campos);

// Each file is recognised by its header: a topics file (ID, Nombre, Nota), a questions file
// (Pregunta, RespuestaValida, Respuesta1, Respuesta2, Respuesta3, Tema, Grupo), a players file
// (Jugador, Activo, Puntuacion), or the file export writes (a Tipo column, "Tema" or
// "Pregunta", then the columns of both). Columns may come in any order.
struct Archivo {
    QString nombre;
    QByteArray contenido;
};
Resumen importar(QSqlDatabase &db, const QList<Archivo> &archivos);
Resumen importarArchivos(QSqlDatabase &db, const QStringList &rutas);

// The topics and questions of db in the one-file form that importar reads back, handed to
// write a row at a time as they are read.
void exportar(const QSqlDatabase &db, const std::function<void(const QByteArray &)> &write);
// The same, in memory.
[[nodiscard]] QByteArray exportar(const QSqlDatabase &db);

// The starter catalogue shipped with the program: about a dozen topics, questions in each of
// the eleven groups, and two players.
Resumen cargarInicial(QSqlDatabase &db);

} // namespace store::catalogo
