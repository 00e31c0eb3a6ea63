// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// How the import reads a file of any format it knows: a reader turns the file into rows of named
// fields, each with the line it starts on, and the import checks and stores those rows the same
// way whatever the format. One reader for each format; elegirLector picks one by the file's
// first bytes and its name.
#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <utility>

class QIODevice;

namespace store::catalogo {

// A file that cannot be read on, with the place where reading stopped: a line of 0 is the whole
// file, a column of 0 none in particular.
struct ErrorLectura {
    int linea = 0;
    int columna = 0;
    QString motivo;
};

// One row: its fields as UTF-8 bytes, valid until the next row is read.
class Fila final {
public:
    Fila() = default;
    Fila(int linea_, const char *base, const std::pair<qsizetype, qsizetype> *campos, int size)
        : linea(linea_)
        , m_base(base)
        , m_campos(campos)
        , m_size(size)
    {
    }
    int linea = 0; // the line the row starts on
    [[nodiscard]] int size() const { return m_size; }
    [[nodiscard]] QByteArrayView campo(int i) const
    {
        if (i < 0 || i >= m_size)
            return {};
        const auto &[start, length] = m_campos[i];
        return { m_base + start, length };
    }

private:
    const char *m_base = nullptr;
    const std::pair<qsizetype, qsizetype> *m_campos = nullptr;
    int m_size = 0;
};

// What a reader says beside its rows, each by the line it stands on.
struct Avisador {
    // A block the format cannot read: refused like a bad row; the rest is still read.
    std::function<void(int linea, const QString &motivo)> problema;
    // Something the file holds that the catalogue has no place for (another kind of question):
    // listed, and the rest imported.
    std::function<void(int linea, const QString &motivo)> omitida;
    // What was changed on the way in (options left out).
    std::function<void(int linea, const QString &motivo)> nota;
};

class Lector {
public:
    virtual ~Lector() = default;
    Lector() = default;
    Lector(const Lector &) = delete;
    Lector &operator=(const Lector &) = delete;

    // The format's name, for messages: "CSV", "GIFT", "Aiken", "Moodle XML".
    [[nodiscard]] virtual QString formato() const = 0;
    // Reads the whole device: porFila for each row in order, the first naming the columns of the
    // rest; pedazo after each piece read, with the bytes read so far: reading stops when it
    // returns false, and then leer returns false. Throws ErrorLectura.
    virtual bool leer(
        const std::function<void(const Fila &)> &porFila, const std::function<bool(qint64)> &pedazo)
        = 0;
    // Once read: how it was read, when that is worth saying ("se ha leído como Windows-1252").
    [[nodiscard]] virtual QStringList avisos() const { return {}; }
    // Said after a header that names no known column ("; se ha leído con coma como separador").
    [[nodiscard]] virtual QString comoSeLeyo() const { return {}; }
    // True when the Tema column holds a category, which names a topic by its ID or its name.
    [[nodiscard]] virtual bool temaPorNombre() const { return false; }
    // True when the Imagen column holds a picture's bytes in base64, carried in the file itself,
    // rather than the name of a file beside it.
    [[nodiscard]] virtual bool imagenEnLinea() const { return false; }

    Avisador avisador;
};

struct OpcionesLectura {
    // For CSV: ',', ';' or '\t'; 0 finds it from the header line.
    char separador = 0;
    // A question with more than three options keeps the right one and the first two wrong ones
    // (in the file's order) instead of being left out.
    bool recortar = false;
};

// The reader for a file, by its first bytes and then its name: Moodle XML, GIFT, Aiken or CSV.
// Throws ErrorLectura (line 0) for a file none of them reads, such as a spreadsheet's workbook.
[[nodiscard]] std::unique_ptr<Lector> elegirLector(
    const QString &nombre, QIODevice &device, const OpcionesLectura &opciones);

// The format of the file at ruta ("CSV", "GIFT", "Aiken", "Moodle XML"); empty when it cannot be
// read or no reader takes it.
[[nodiscard]] QString formatoDe(const QString &ruta);

} // namespace store::catalogo
