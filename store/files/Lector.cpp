// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
#include "Lector.h"

#include "LectorCsv.h"
#include "LectorPreguntas.h"

#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QStringDecoder>

namespace store::catalogo {

namespace {

// The columns a CSV header may name, for choosing its separator.
const QStringList &columnasCsv()
{
    static const QStringList names
        = { QStringLiteral("Tipo"), QStringLiteral("ID"), QStringLiteral("Nombre"),
              QStringLiteral("Nota"), QStringLiteral("Pregunta"), QStringLiteral("RespuestaValida"),
              QStringLiteral("Respuesta1"), QStringLiteral("Respuesta2"),
              QStringLiteral("Respuesta3"), QStringLiteral("Tema"), QStringLiteral("Grupo"),
              QStringLiteral("Jugador"), QStringLiteral("Activo"), QStringLiteral("Puntuacion") };
    return names;
}

// Either sign is enough: the first bytes catch a workbook renamed to .csv, and the suffix catches
// one whose start is not recognised.
bool esLibro(QByteArrayView inicio, const QString &suffix)
{
    // .xlsx and .ods are ZIP archives, .xls an OLE file.
    return inicio.startsWith("PK\x03\x04") || inicio.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")
        || suffix == QLatin1String("xlsx") || suffix == QLatin1String("ods")
        || suffix == QLatin1String("xls");
}

// The start of a file as text, however it is encoded, for telling its format.
QString inicioComoTexto(QByteArrayView bytes)
{
    // The mark's two bytes give the byte order and are cut off, so that the text starts with the
    // file's first real character.
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder decoder(
            bytes.startsWith("\xFE\xFF") ? QStringConverter::Utf16BE : QStringConverter::Utf16LE);
        return decoder.decode(bytes.sliced(2));
    }
    // Left in place, the mark would keep "<?xml" from being found at the start.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    QByteArray utf8;
    windows1252(bytes, utf8); // enough to tell the format by
    return QString::fromUtf8(utf8);
}

} // namespace

std::unique_ptr<Lector> elegirLector(
    const QString &nombre, QIODevice &device, const OpcionesLectura &opciones)
{
    const QString suffix = QFileInfo(nombre).suffix().toLower();
    // peek leaves the position where it was, so the chosen reader still gets the file from its
    // first byte.
    const QByteArray start = device.peek(64 * 1024);
    if (esLibro(start, suffix))
        throw ErrorLectura { 0, 0,
            QStringLiteral("es un libro de hoja de cálculo, no un archivo CSV: guárdalo como CSV "
                           "(«Guardar como», tipo CSV) y vuelve a importarlo") };
    // These suffixes settle it without a look at the text, so a CSV whose questions resemble GIFT
    // or Aiken is still read as CSV.
    if (suffix == QLatin1String("csv") || suffix == QLatin1String("tsv"))
        return std::make_unique<LectorCsv>(device, opciones.separador, columnasCsv());
    const QString text = inicioComoTexto(start);
    const QString begin = text.trimmed().left(200);
    if (suffix == QLatin1String("xml") || begin.startsWith(QLatin1String("<?xml"))
        || begin.startsWith(QLatin1String("<quiz")))
        return lectorMoodle(device, opciones);
    // The order of the tests decides for a text that several would accept: XML first, then GIFT,
    // then Aiken.
    if (suffix == QLatin1String("gift") || pareceGift(text))
        return lectorGift(device, opciones);
    if (pareceAiken(text))
        return lectorAiken(device, opciones);
    // Whatever matched nothing is taken as CSV, for example a table saved as .txt.
    return std::make_unique<LectorCsv>(device, opciones.separador, columnasCsv());
}

QString formatoDe(const QString &ruta)
{
    QFile file(ruta);
    if (QFileInfo(ruta).isDir() || !file.open(QIODevice::ReadOnly))
        return {};
    try {
        // Only picks the reader and asks its name; no rows are read. The reader is gone by the end
        // of the statement, before the file it was given.
        return elegirLector(ruta, file, {})->formato();
    } catch (const ErrorLectura &) {
        return {};
    }
}

} // namespace store::catalogo
