// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// Moodle XML: a <quiz> of <question> elements. One of type "category" names, in its
// <category><text>, the category of the questions after it ("$course$/top/Geografía"); one of
// type "multichoice" has its <questiontext> and an <answer> for each option, whose fraction
// attribute is the share of the mark it gives ("100" for the right one); <single>true</single>
// says only one may be chosen. Texts are in the format their "format" attribute names, HTML by
// default.
#include "LectorPreguntas.h"
#include "TextoHtml.h"

#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

namespace store::catalogo {

namespace {

struct Texto {
    QString texto;
    int imagenes = 0;
    QList<QByteArray> archivos; // the bytes of the files it carries in base64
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
            if (xml.name() == u"file") {
                ++result.imagenes;
                if (xml.attributes().value(QLatin1String("encoding")) == u"base64") {
                    result.archivos << QByteArray::fromBase64(
                        xml.readElementText(QXmlStreamReader::SkipChildElements).toLatin1());
                    continue;
                }
            }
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

class LectorMoodle final : public LectorPreguntas {
public:
    using LectorPreguntas::LectorPreguntas;
    [[nodiscard]] QString formato() const override { return QStringLiteral("Moodle XML"); }

private:
    void analizar() override
    {
        std::vector<Leida> leidas;
        const std::optional<ErrorXml> error = leerQuiz(bytes(), 0, leidas);
        entregar(leidas);
        if (error)
            fallo(*error);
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
            // One picture the question's text carries goes with it, when it passes the checks.
            const bool una = q.imagenes == 1 && q.enunciado.archivos.size() == 1;
            if (q.imagenes > 0 && !una)
                nota(q.linea,
                    q.imagenes == 1
                        ? QStringLiteral("se ha dejado fuera una imagen")
                        : QStringLiteral("se han dejado fuera %1 imágenes").arg(q.imagenes));
            pregunta(q.linea, q.enunciado.texto, q.opciones, q.correctas == 1 ? q.correcta : -1,
                m_categoria, una ? q.enunciado.archivos.first() : QByteArray());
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
