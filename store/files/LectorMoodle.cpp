// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// Moodle XML: a <quiz> of <question> elements. One of type "category" names, in its
// <category><text>, the category of the questions after it ("$course$/top/Geografía"); one of
// type "multichoice" has its <questiontext> and an <answer> for each option, whose fraction
// attribute is the share of the mark it gives ("100" for the right one); <single>true</single>
// says only one may be chosen. Texts are in the format their "format" attribute names, HTML by
// default.
//
// A large file is cut between its <question> elements into pieces that are read at the same
// time, each by a QXmlStreamReader of its own on a thread of its own; the questions are handed
// over in the file's order. From a piece that does not read whole on, the rest of the file goes
// to one reader, so that a fault is said where a reader of the whole file says it; a file that
// declares an encoding or a document type is read whole from the start.
#include "LectorPreguntas.h"
#include "TextoHtml.h"

#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

namespace store::catalogo {

namespace {

// Files from this size on are read in pieces at the same time.
constexpr qsizetype EnTrozos = qsizetype { 1 } << 20;

struct Texto {
    QString texto;
    int imagenes = 0;
};

// One <question> element as read.
struct Leida {
    int linea = 0;
    QString tipo;
    QString categoria; // a category's own
    Texto enunciado;
    bool single = true;
    bool fraccionMala = false;
    QStringList opciones;
    int correcta = -1;
    int correctas = 0;
    int imagenes = 0;
};

struct ErrorXml {
    int linea = 0;
    int columna = 0;
    QXmlStreamReader::Error error = QXmlStreamReader::NoError;
    QString raiz; // the first element, when it is not <quiz>
};

// The <text> of the element being read, made plain when its format is HTML.
Texto textoDe(QXmlStreamReader &xml)
{
    const QString format = xml.attributes().value(QLatin1String("format")).toString();
    Texto result;
    QString raw;
    while (xml.readNextStartElement()) {
        if (xml.name() == u"text")
            raw = xml.readElementText();
        else {
            if (xml.name() == u"file")
                ++result.imagenes;
            xml.skipCurrentElement();
        }
    }
    if (format.isEmpty() || format == u"html") {
        const TextoPlano plain = htmlATexto(raw);
        result.texto = plain.texto;
        result.imagenes = std::max(result.imagenes, plain.imagenes);
    } else {
        result.texto = raw.trimmed();
    }
    return result;
}

Leida leerPregunta(QXmlStreamReader &xml, int lineaBase)
{
    Leida q;
    q.linea = lineaBase + static_cast<int>(xml.lineNumber());
    q.tipo = xml.attributes().value(QLatin1String("type")).toString();
    while (xml.readNextStartElement()) {
        const QStringView name = xml.name();
        if (name == u"category") {
            q.categoria = textoDe(xml).texto;
        } else if (name == u"questiontext") {
            q.enunciado = textoDe(xml);
            q.imagenes += q.enunciado.imagenes;
        } else if (name == u"single") {
            const QString value = xml.readElementText().trimmed().toLower();
            q.single = value == u"true" || value == u"1";
        } else if (name == u"answer") {
            QString fraction = xml.attributes().value(QLatin1String("fraction")).toString();
            fraction = fraction.trimmed().replace(QLatin1Char(','), QLatin1Char('.'));
            bool ok = false;
            const double value = fraction.toDouble(&ok);
            if (!ok)
                q.fraccionMala = true;
            const Texto answer = textoDe(xml);
            q.imagenes += answer.imagenes;
            if (ok && std::abs(value - 100) < 1e-9) {
                ++q.correctas;
                q.correcta = static_cast<int>(q.opciones.size());
            }
            q.opciones << answer.texto;
        } else {
            xml.skipCurrentElement();
        }
    }
    return q;
}

// Reads bytes, a <quiz>, into out; the error, if any.
std::optional<ErrorXml> leerQuiz(const QByteArray &bytes, int lineaBase, std::vector<Leida> &out)
{
    QXmlStreamReader xml(bytes);
    if (xml.readNextStartElement()) {
        if (xml.name() != u"quiz")
            return ErrorXml { static_cast<int>(xml.lineNumber()), 0, QXmlStreamReader::NoError,
                xml.name().toString() };
        while (xml.readNextStartElement()) {
            if (xml.name() == u"question")
                out.push_back(leerPregunta(xml, lineaBase));
            else
                xml.skipCurrentElement();
        }
    }
    if (xml.hasError())
        return ErrorXml { lineaBase + static_cast<int>(xml.lineNumber()),
            static_cast<int>(xml.columnNumber()), xml.error(), {} };
    return std::nullopt;
}

// The first "<question" element at or after from; -1 when there is none. A cut made there
// that falls inside a comment or a CDATA section leaves the piece before it unclosed, which its
// reader finds: the file is then read whole.
qsizetype preguntaDesde(QByteArrayView bytes, qsizetype from)
{
    for (qsizetype at = bytes.indexOf("<question", from); at >= 0;
         at = bytes.indexOf("<question", at + 9)) {
        const char next = at + 9 < bytes.size() ? bytes[at + 9] : '\0';
        if (next == ' ' || next == '>' || next == '\t' || next == '\n' || next == '\r')
            return at;
    }
    return -1;
}

// Whether the file declares what a piece would lose: an encoding other than UTF-8, a document
// type.
bool declaraAlgo(QByteArrayView bytes)
{
    const QByteArray head = bytes.first(std::min(bytes.size(), qsizetype { 512 })).toByteArray();
    const qsizetype end = head.indexOf("?>");
    const QByteArray declaration = end < 0 ? QByteArray() : head.first(end).toLower();
    return (declaration.contains("encoding") && !declaration.contains("utf-8"))
        || bytes.contains("<!DOCTYPE") || bytes.contains("<!ENTITY");
}

class LectorMoodle final : public LectorPreguntas {
public:
    using LectorPreguntas::LectorPreguntas;
    [[nodiscard]] QString formato() const override { return QStringLiteral("Moodle XML"); }

private:
    void analizar() override
    {
        if (porTrozos())
            return;
        std::vector<Leida> leidas;
        const std::optional<ErrorXml> error = leerQuiz(bytes(), 0, leidas);
        entregar(leidas);
        if (error)
            fallo(*error);
    }

    // Reads a large file in pieces at the same time, handing each piece's questions over as
    // soon as the pieces before it are; false, before anything is handed over, when the file
    // must be read whole.
    bool porTrozos()
    {
        const QByteArray &all = bytes();
        const unsigned cores = std::thread::hardware_concurrency();
        if (all.size() < EnTrozos || cores < 2)
            return false;
        const qsizetype end = all.lastIndexOf("</quiz>");
        const qsizetype open = all.indexOf("<quiz");
        const qsizetype first = preguntaDesde(all, 0);
        if (end < 0 || open < 0 || first < 0 || open > first || first > end
            || declaraAlgo(all.first(first)) || !all.sliced(end + 7).trimmed().isEmpty())
            return false;
        {
            // What comes before the first question must read as the start of a quiz.
            std::vector<Leida> none;
            if (leerQuiz(all.first(first) + "</quiz>", 0, none))
                return false;
        }
        // The pieces, cut before a <question> about evenly by size.
        const auto count = static_cast<qsizetype>(std::min(cores, 16U));
        std::vector<qsizetype> cuts { first };
        for (qsizetype k = 1; k < count; ++k) {
            const qsizetype at = preguntaDesde(all, first + (end - first) * k / count);
            if (at > cuts.back() && at < end)
                cuts.push_back(at);
        }
        cuts.push_back(end);
        const size_t pieces = cuts.size() - 1;
        std::vector<std::vector<Leida>> read(pieces);
        std::vector<std::optional<ErrorXml>> errors(pieces);
        std::vector<int> lineBase(pieces);
        qsizetype counted = 0;
        int lines = 0;
        for (size_t k = 0; k < pieces; ++k) {
            lines += static_cast<int>(all.sliced(counted, cuts[k] - counted).count('\n'));
            counted = cuts[k];
            lineBase[k] = lines;
        }
        // A piece's first line is its wrapper's: its lines count from the cut.
        const auto wrapped = [&](qsizetype from, qsizetype to, bool close) {
            QByteArray piece;
            piece.reserve(to - from + 16);
            piece += "<quiz>";
            piece += all.sliced(from, to - from);
            if (close)
                piece += "</quiz>";
            return piece;
        };
        // Every thread is joined however this ends: a store that fails while handing over the
        // first pieces throws past the pieces still being read.
        struct Hilos {
            std::vector<std::thread> threads;
            ~Hilos()
            {
                for (std::thread &thread : threads) {
                    if (thread.joinable())
                        thread.join();
                }
            }
        } hilos;
        std::vector<std::thread> &threads = hilos.threads;
        threads.reserve(pieces);
        for (size_t k = 0; k < pieces; ++k) {
            threads.emplace_back([&, k] {
                errors[k] = leerQuiz(wrapped(cuts[k], cuts[k + 1], true), lineBase[k], read[k]);
            });
        }
        for (size_t k = 0; k < pieces; ++k) {
            threads[k].join();
            if (!errors[k]) {
                entregar(read[k]);
                std::vector<Leida>().swap(read[k]);
                continue;
            }
            // The piece before this one read whole, so this one starts where a question does:
            // the rest of the file is read at once, and its own fault, if any, said.
            std::vector<Leida> rest;
            const std::optional<ErrorXml> error
                = leerQuiz(wrapped(cuts[k], all.size(), false), lineBase[k], rest);
            entregar(rest);
            if (error)
                fallo(*error);
            return true;
        }
        return true;
    }

    [[noreturn]] static void fallo(const ErrorXml &error)
    {
        if (!error.raiz.isEmpty())
            throw ErrorLectura { error.linea, 0,
                QStringLiteral("no es un archivo Moodle XML: su primer elemento es «%1», no "
                               "«quiz»")
                    .arg(error.raiz) };
        QString why;
        switch (error.error) {
        case QXmlStreamReader::PrematureEndOfDocumentError:
            why = QStringLiteral("el archivo se acaba antes de cerrar sus elementos");
            break;
        case QXmlStreamReader::NotWellFormedError:
            why = QStringLiteral("el XML no está bien formado (una etiqueta sin cerrar, un «&» "
                                 "o un «<» sueltos…)");
            break;
        default:
            why = QStringLiteral("el XML no es válido");
            break;
        }
        throw ErrorLectura { error.linea, error.columna, why };
    }

    // The questions read, in the file's order.
    void entregar(const std::vector<Leida> &leidas)
    {
        for (const Leida &q : leidas) {
            if (q.tipo == u"category") {
                m_categoria = q.categoria;
                continue;
            }
            if (q.tipo != u"multichoice") {
                omitida(q.linea,
                    QStringLiteral("es una pregunta de tipo «%1»; se toman las de elegir una "
                                   "respuesta («multichoice»)")
                        .arg(q.tipo));
                continue;
            }
            if (!q.single) {
                omitida(q.linea, QStringLiteral("admite varias respuestas correctas"));
                continue;
            }
            if (q.fraccionMala) {
                problema(q.linea,
                    QStringLiteral("el atributo fraction de una respuesta no es un número"));
                continue;
            }
            if (q.imagenes > 0)
                nota(q.linea,
                    q.imagenes == 1
                        ? QStringLiteral("se ha dejado fuera una imagen")
                        : QStringLiteral("se han dejado fuera %1 imágenes").arg(q.imagenes));
            pregunta(q.linea, q.enunciado.texto, q.opciones, q.correctas == 1 ? q.correcta : -1,
                m_categoria);
        }
    }

    QString m_categoria;
};

} // namespace

std::unique_ptr<Lector> lectorMoodle(QIODevice &device, const OpcionesLectura &opciones)
{
    return std::make_unique<LectorMoodle>(device, opciones);
}

} // namespace store::catalogo
