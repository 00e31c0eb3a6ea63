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

#include <cmath>

namespace store::catalogo {

namespace {

struct Texto {
    QString texto;
    int imagenes = 0;
};

class LectorMoodle final : public LectorPreguntas {
public:
    using LectorPreguntas::LectorPreguntas;
    [[nodiscard]] QString formato() const override { return QStringLiteral("Moodle XML"); }

private:
    void analizar() override
    {
        QXmlStreamReader xml(bytes());
        if (xml.readNextStartElement()) {
            if (xml.name() != u"quiz")
                throw ErrorLectura { static_cast<int>(xml.lineNumber()), 0,
                    QStringLiteral("no es un archivo Moodle XML: su primer elemento es «%1», no "
                                   "«quiz»")
                        .arg(xml.name().toString()) };
            while (xml.readNextStartElement()) {
                if (xml.name() == u"question")
                    leerPregunta(xml);
                else
                    xml.skipCurrentElement();
            }
        }
        if (xml.hasError()) {
            QString why;
            switch (xml.error()) {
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
            throw ErrorLectura { static_cast<int>(xml.lineNumber()),
                static_cast<int>(xml.columnNumber()), why };
        }
    }

    // The <text> of the element being read, made plain when its format is HTML.
    static Texto textoDe(QXmlStreamReader &xml)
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

    void leerPregunta(QXmlStreamReader &xml)
    {
        const int linea = static_cast<int>(xml.lineNumber());
        const QString type = xml.attributes().value(QLatin1String("type")).toString();
        Texto enunciado;
        bool single = true;
        QStringList opciones;
        int right = -1;
        int rights = 0;
        int imagenes = 0;
        bool badFraction = false;
        while (xml.readNextStartElement()) {
            const QStringView name = xml.name();
            if (name == u"category") {
                m_categoria = textoDe(xml).texto;
            } else if (name == u"questiontext") {
                enunciado = textoDe(xml);
                imagenes += enunciado.imagenes;
            } else if (name == u"single") {
                const QString value = xml.readElementText().trimmed().toLower();
                single = value == u"true" || value == u"1";
            } else if (name == u"answer") {
                QString fraction
                    = xml.attributes().value(QLatin1String("fraction")).toString().trimmed();
                fraction.replace(QLatin1Char(','), QLatin1Char('.'));
                bool ok = false;
                const double value = fraction.toDouble(&ok);
                if (!ok)
                    badFraction = true;
                const Texto answer = textoDe(xml);
                imagenes += answer.imagenes;
                if (ok && std::abs(value - 100) < 1e-9) {
                    ++rights;
                    right = static_cast<int>(opciones.size());
                }
                opciones << answer.texto;
            } else {
                xml.skipCurrentElement();
            }
        }
        if (type == u"category")
            return;
        if (type != u"multichoice") {
            omitida(linea,
                QStringLiteral("es una pregunta de tipo «%1»; se toman las de elegir una "
                               "respuesta («multichoice»)")
                    .arg(type));
            return;
        }
        if (!single) {
            omitida(linea, QStringLiteral("admite varias respuestas correctas"));
            return;
        }
        if (badFraction) {
            problema(
                linea, QStringLiteral("el atributo fraction de una respuesta no es un número"));
            return;
        }
        if (imagenes > 0)
            nota(linea,
                imagenes == 1 ? QStringLiteral("se ha dejado fuera una imagen")
                              : QStringLiteral("se han dejado fuera %1 imágenes").arg(imagenes));
        pregunta(linea, enunciado.texto, opciones, rights == 1 ? right : -1, m_categoria);
    }

    QString m_categoria;
};

} // namespace

std::unique_ptr<Lector> lectorMoodle(QIODevice &device, const OpcionesLectura &opciones)
{
    return std::make_unique<LectorMoodle>(device, opciones);
}

} // namespace store::catalogo
