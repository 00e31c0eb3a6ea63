// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// Import and export of the catalogue (topics and questions, and players for the starter set) as
// CSV files as spreadsheets write them. The import reads each file once, a piece at a time:
// every row is checked, and stored as it comes inside one transaction; the first bad row undoes
// what was stored, and the rest is still checked so that every bad row is reported.
#pragma once

#include "Exportar.h"
#include "Lector.h"
#include "store/connection/StoreError.h"
#include "store/operations/Imagenes.h"

#include <QByteArray>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QIODevice;

namespace store::catalogo {

// One problem of one row, by the line the row starts on (and the column, for text that is not
// CSV; 0 when there is none); a line of 0 is a problem of the whole file.
struct Problema {
    QString archivo;
    int linea = 0;
    QString motivo;
    int columna = 0;
    [[nodiscard]] QString texto() const;
};

struct Resumen {
    // Stored, or that would be stored when only checking.
    int temas = 0;
    int preguntas = 0;
    int jugadores = 0;
    // Left out because the same row is already stored or came earlier in the files.
    int temasRepetidos = 0;
    int preguntasRepetidas = 0;
    int jugadoresRepetidos = 0;
    // How files were read, when it is worth saying ("p.csv se ha leído como Windows-1252...").
    QStringList avisos;
    // What the files hold that the catalogue has no place for (another kind of question, a
    // question with other than three options): left out, the rest imported.
    QList<Problema> omitidas;

    // "12 temas, 150 preguntas y 0 jugadores".
    [[nodiscard]] QString importados() const;
    // "omitidas por repetidas: 150 preguntas, 12 temas"; empty when nothing was left out.
    [[nodiscard]] QString repetidas() const;
};

// The problems of a set of files; nothing is imported while there is one. notas says what is
// common to them (every difference being only blanks at the ends of a text).
class ImportError final : public std::exception {
public:
    explicit ImportError(QList<Problema> problemas, QStringList notas = {}, qsizetype total = -1,
        Resumen resumen = {});
    [[nodiscard]] const char *what() const noexcept override { return m_utf8.constData(); }
    [[nodiscard]] const QList<Problema> &problemas() const { return m_problemas; }
    [[nodiscard]] const QStringList &notas() const { return m_notas; }
    // All the problems found; more than problemas() holds when there were very many.
    [[nodiscard]] qsizetype total() const { return m_total; }
    // Every line: the problems, then how many were left out of the list, then the notes.
    [[nodiscard]] QStringList lineas() const;
    // What the good rows would have stored.
    [[nodiscard]] const Resumen &resumen() const { return m_resumen; }

private:
    QList<Problema> m_problemas;
    QStringList m_notas;
    qsizetype m_total;
    Resumen m_resumen;
    QByteArray m_utf8;
};

// The import was stopped by its progress callback: nothing was stored.
class ImportCancelled final : public StoreError {
public:
    ImportCancelled()
        : StoreError(QStringLiteral("Importación cancelada: no se ha guardado nada"))
    {
    }
};

struct Opciones {
    // How each file is read: the CSV separator, what is done with more than three options.
    OpcionesLectura lectura;
    // The topic (an ID or a name) and the group of a question whose file gives none.
    QString tema;
    QString grupo;
    // false: only check, as a run that stores would, without writing anything or opening a
    // transaction.
    bool escribir = true;
    // Called after each piece of a file is read (and while the stored rows are read), with the
    // bytes read so far of all the files and their total; the import stops when it returns false.
    std::function<bool(qint64 hecho, qint64 total)> progreso;
    // Called once every row is stored, just before the commit: what it throws undoes them all.
    std::function<void()> antesDeGuardar;
    // The picture to store for the bytes of the file a row's Imagen column names, or empty with
    // the reason in *porQue: the same checks as the questions window's. Without it, a row that
    // names a picture is refused.
    std::function<std::optional<Imagen>(const QByteArray &bytes, QString *porQue)> imagen;
};

// Each file is recognised by its header: a topics file (ID, Nombre, Nota), a questions file
// (Pregunta, RespuestaValida, Respuesta1, Respuesta2, Respuesta3, Tema, Grupo), a players file
// (Jugador, Activo, Puntuacion), or the file export writes (a Tipo column, "Tema" or
// "Pregunta", then the columns of both). Columns may come in any order.
struct Archivo {
    QString nombre;
    QByteArray contenido;
};
Resumen importar(QSqlDatabase &db, const QList<Archivo> &archivos, const Opciones &opciones = {});
Resumen importarArchivos(QSqlDatabase &db, const QStringList &rutas, const Opciones &opciones = {});

// A file changed between the check that the summary showed and the store: nothing was stored.
class ArchivoCambiado final : public StoreError {
public:
    using StoreError::StoreError;
};

// Files opened once for a check and a store after it, as the desktop's import does: each stays
// open in between, and the store reads the very descriptor the check read, from the start. The
// size and SHA-256 of each are taken around the check; a store that finds either different
// undoes everything and throws ArchivoCambiado, so what is stored is what the summary showed.
class ArchivosAbiertos final {
public:
    // The files that cannot be opened are named by the check, beside what the others hold.
    explicit ArchivosAbiertos(const QStringList &rutas);
    ~ArchivosAbiertos();
    ArchivosAbiertos(const ArchivosAbiertos &) = delete;
    ArchivosAbiertos &operator=(const ArchivosAbiertos &) = delete;
    [[nodiscard]] qint64 total() const;
    // The check: opciones.escribir is taken as false.
    Resumen comprobar(QSqlDatabase &db, Opciones opciones);
    // The store, after comprobar: opciones.escribir is taken as true.
    Resumen guardar(QSqlDatabase &db, Opciones opciones);

private:
    struct Abierto;
    void huellas(QList<QByteArray> &out) const;
    std::vector<std::unique_ptr<Abierto>> m_archivos;
    QList<QByteArray> m_comprobadas;
    QList<Problema> m_problemas;
};

// The starter catalogue shipped with the program: about a dozen topics, questions in each of
// the eleven groups, and two players.
Resumen cargarInicial(QSqlDatabase &db);

// A text as a message quotes it: blanks at its ends (or doubled) as ·, tabs as →, line breaks
// as ↵, other invisible characters by their code.
[[nodiscard]] QString visible(const QString &texto);

} // namespace store::catalogo
