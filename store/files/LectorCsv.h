// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// A CSV file read a piece at a time, as spreadsheets write it: the encoding (UTF-8 with or
// without a byte-order mark, UTF-16 with one, or else Windows-1252) and the separator (comma,
// semicolon or tab, by what the header line names) are found first; then every row is handed
// over as UTF-8 fields, with the line it starts on.
#pragma once

#include "Lector.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>
#include <QStringList>

#include <functional>
#include <utility>
#include <vector>

#include <csv.h>

class QIODevice;

namespace store::catalogo {

enum class Codificacion { Utf8, Utf16, Windows1252 };

// Windows-1252 text as UTF-8, appended to out.
void windows1252(QByteArrayView bytes, QByteArray &out);

class LectorCsv final : public Lector {
public:
    // separador: ',', ';' or '\t'; 0 finds it from the header line, choosing the one under which
    // most of the header's cells are among columnas.
    LectorCsv(QIODevice &device, char separador, QStringList columnas);
    ~LectorCsv() override;

    // Reads the whole device: porFila for each row, in order; pedazo after each piece read, with
    // the bytes read so far, and reading stops when it returns false. Throws ErrorCsv.
    // Returns false when pedazo stopped it.
    // No field may be longer than this: a longer one is refused with its line, long before
    // the whole of it is held in memory.
    static constexpr qsizetype MayorCampo = qsizetype { 1 } << 20;
    bool leer(const std::function<void(const Fila &)> &porFila,
        const std::function<bool(qint64)> &pedazo) override;
    [[nodiscard]] QString formato() const override { return QStringLiteral("CSV"); }
    [[nodiscard]] QStringList avisos() const override;
    [[nodiscard]] QString comoSeLeyo() const override;

    // Known once leer has started.
    [[nodiscard]] Codificacion codificacion() const { return m_codificacion; }
    [[nodiscard]] char separador() const { return m_separador; }

    // The separator in words ("punto y coma"), for messages.
    [[nodiscard]] static QString nombreSeparador(char separador);

private:
    static void campo(void *data, size_t length, void *self);
    static void finDeFila(int, void *self);
    void detectarCodificacion();
    // How many of the header's cells the chosen separator finds among columnas.
    int elegirSeparador(QByteArrayView cabecera);
    void convertir(QByteArrayView bytes, bool final);
    // A whole line, or (whole false) the start of one too long to wait for its end.
    void linea(const char *data, qsizetype length, bool whole = true);
    void campoDemasiadoLargo() const;
    void entregarFilas(const std::function<void(const Fila &)> &porFila);
    [[noreturn]] void fallo(const char *data, qsizetype length, size_t parsed);

    QIODevice &m_device;
    char m_separador;
    QStringList m_columnas;
    Codificacion m_codificacion = Codificacion::Utf8;
    QStringDecoder m_utf16;
    csv_parser m_parser {};
    bool m_parserListo = false;
    QByteArray m_texto; // UTF-8 text not yet split into lines
    QByteArray m_resto; // bytes of an encoding sequence cut by the end of a piece
    QByteArray m_bytes; // the fields read and not yet handed over
    std::vector<std::pair<qsizetype, qsizetype>> m_campos;
    struct Fin {
        int campos;
        int linea;
    };
    std::vector<Fin> m_filas;
    int m_linea = 1; // the line being read
    bool m_demasiadoLargo = false; // a field over MayorCampo was read
    int m_inicio = 1; // the line the row being read started on
    bool m_abierta = false;
    bool m_primera = true;
    bool m_otraVez = false; // the separator is chosen again on the second line
};

} // namespace store::catalogo
