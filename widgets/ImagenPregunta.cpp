// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
#include "ImagenPregunta.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QXmlStreamReader>

namespace imagen {

namespace {

QString rechazo(const QString &why)
{
    return QStringLiteral("No se puede usar esta imagen: %1.").arg(why);
}

// Whether the bytes are XML text (an SVG) rather than a raster picture.
bool pareceTexto(const QByteArray &bytes)
{
    // A UTF-8 byte order mark takes three bytes before the first tag and would otherwise hide the
    // "<".
    qsizetype i = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (i < bytes.size()
        && (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\n' || bytes[i] == '\r'))
        ++i;
    return i < bytes.size() && bytes[i] == '<';
}

// An address inside the file itself.
bool interna(QString address)
{
    // CSS allows quotes inside url(...), so a quoted #g1 is cut to #g1 and counts as internal. A
    // relative name such as foto.png counts as outside.
    address = address.trimmed();
    if (address.size() >= 2
        && (address.front() == QLatin1Char('\'') || address.front() == QLatin1Char('"')))
        address = address.mid(1, address.size() - 2).trimmed();
    return address.startsWith(QLatin1Char('#'))
        || address.startsWith(QLatin1String("data:"), Qt::CaseInsensitive);
}

// The first url(...) of text that leads outside the file, or empty.
QString urlAjena(const QString &text)
{
    // In "fill:url(#a);filter:url(x.svg#b)" the first address is internal, and x.svg#b is
    // returned.
    static const QRegularExpression url(
        QStringLiteral(R"(url\s*\(([^)]*)\))"), QRegularExpression::CaseInsensitiveOption);
    for (const QRegularExpressionMatch &match : url.globalMatch(text)) {
        if (!interna(match.captured(1)))
            return match.captured(1).trimmed();
    }
    // An @import may name its sheet as a plain string, which the url pattern does not match.
    if (text.contains(QLatin1String("@import"), Qt::CaseInsensitive))
        return QStringLiteral("@import");
    return {};
}

// Fits size into room with its proportions kept, enlarging small pictures too: 50 × 25 in 100 ×
// 100 gives 100 × 50. A very flat 4000 × 1 would round to 100 × 0, so each side is held to at
// least 1.
QSize ajustado(QSize size, QSize room)
{
    if (size.isEmpty() || room.isEmpty())
        return {};
    return size.scaled(room, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

// Checks the length first, then the references, and only then hands the bytes to the renderer. An
// accepted SVG is stored byte for byte; the measured size serves later for its proportions.
std::optional<store::Imagen> prepararSvg(const QByteArray &bytes, QString *porQue)
{
    if (bytes.size() > MaxSvg) {
        *porQue = rechazo(QStringLiteral("un SVG puede tener como mucho 8 MiB, y este tiene %1 "
                                         "bytes")
                              .arg(bytes.size()));
        return std::nullopt;
    }
    const QString ajena = referenciaAjena(bytes);
    if (!ajena.isEmpty()) {
        *porQue = rechazo(QStringLiteral("el SVG usa algo de fuera de él (%1); solo puede usar "
                                         "lo que lleva dentro, como direcciones data:")
                              .arg(ajena.left(200)));
        return std::nullopt;
    }
    QSvgRenderer renderer(bytes);
    QSize size = renderer.defaultSize();
    // Without a usable default size the viewBox counts, rounded to whole pixels: 24.6 × 24.2
    // becomes 25 × 24.
    if (size.isEmpty())
        size = renderer.viewBoxF().size().toSize();
    if (!renderer.isValid() || size.isEmpty()) {
        *porQue = rechazo(QStringLiteral("no es un SVG que se pueda dibujar"));
        return std::nullopt;
    }
    return store::Imagen { .datos = bytes,
        .tipo = QStringLiteral("image/svg+xml"),
        .ancho = size.width(),
        .alto = size.height() };
}

} // namespace

// Reads the SVG token by token and returns at the first objection, worded to fit inside the
// refusal message; an empty string means no objection. prepararSvg() and dibujar() both call it
// before rendering.
QString referenciaAjena(const QByteArray &svg)
{
    QXmlStreamReader xml(svg);
    bool root = true;
    int enStyle = 0;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        // A bare <!DOCTYPE svg> passes, but the common SVG 1.1 doctype is refused because it
        // contains PUBLIC.
        case QXmlStreamReader::DTD:
            // Entities may name files; an SVG needs none.
            if (xml.text().contains(QLatin1String("ENTITY"))
                || xml.text().contains(QLatin1String("SYSTEM"))
                || xml.text().contains(QLatin1String("PUBLIC")))
                return QStringLiteral("una declaración <!DOCTYPE> con entidades");
            break;
        // Built-in entities such as &amp; arrive as ordinary characters; only unresolved names
        // come here.
        case QXmlStreamReader::EntityReference:
            return QStringLiteral("la entidad &%1;").arg(xml.name());
        case QXmlStreamReader::ProcessingInstruction:
            if (xml.processingInstructionTarget() != QLatin1String("xml"))
                return QStringLiteral("<?%1?>").arg(xml.processingInstructionTarget());
            break;
        case QXmlStreamReader::StartElement: {
            if (root && xml.name() != QLatin1String("svg"))
                return QStringLiteral("no es un SVG");
            root = false;
            // Text is searched only inside style elements, so a url(...) written in a visible
            // label does no harm.
            if (xml.name() == QLatin1String("style"))
                ++enStyle;
            for (const QXmlStreamAttribute &attribute : xml.attributes()) {
                const QString value = attribute.value().toString();
                // name() leaves out the prefix, so href and xlink:href are both caught.
                if (attribute.name() == QLatin1String("href") && !interna(value))
                    return value.trimmed();
                if (const QString url = urlAjena(value); !url.isEmpty())
                    return url;
            }
            break;
        }
        case QXmlStreamReader::EndElement:
            if (xml.name() == QLatin1String("style") && enStyle > 0)
                --enStyle;
            break;
        case QXmlStreamReader::Characters:
            if (enStyle > 0) {
                if (const QString url = urlAjena(xml.text().toString()); !url.isEmpty())
                    return url;
            }
            break;
        default:
            break;
        }
    }
    // A syntax error also ends the loop, so it has to be told apart from a normal end.
    if (xml.hasError())
        return QStringLiteral("no es un SVG bien formado: %1").arg(xml.errorString());
    if (root)
        return QStringLiteral("no es un SVG");
    return {};
}

// Turns a chosen file's bytes into the picture to store, or returns nothing and puts the reason in
// porQue, which must not be null and is left alone on success. The cheap checks of type and
// claimed size come before decoding.
std::optional<store::Imagen> preparar(const QByteArray &bytes, QString *porQue)
{
    if (bytes.isEmpty()) {
        *porQue = rechazo(QStringLiteral("el archivo está vacío"));
        return std::nullopt;
    }
    if (pareceTexto(bytes))
        return prepararSvg(bytes, porQue);
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    const QByteArray format = reader.format().toLower();
    QString tipo;
    if (format == "png")
        tipo = QStringLiteral("image/png");
    else if (format == "jpeg" || format == "jpg")
        tipo = QStringLiteral("image/jpeg");
    else if (format == "webp")
        tipo = QStringLiteral("image/webp");
    // Qt may have plugins for further formats; those are refused here even though it could read
    // them.
    if (tipo.isEmpty()) {
        *porQue = rechazo(QStringLiteral("no es PNG, JPEG, WebP ni SVG"));
        return std::nullopt;
    }
    // Measured before anything is decoded: a small file may claim an enormous picture.
    const QSize size = reader.size();
    if (size.isEmpty()) {
        *porQue = rechazo(QStringLiteral("no se puede leer su tamaño"));
        return std::nullopt;
    }
    // Multiplied in 64 bits: 65535 × 65535 is over 4 thousand million and would overflow an int.
    if (qint64(size.width()) * size.height() > MaxPixeles) {
        *porQue = rechazo(QStringLiteral("tiene %1 × %2 píxeles, y puede tener como mucho 16 "
                                         "megapíxeles")
                              .arg(size.width())
                              .arg(size.height()));
        return std::nullopt;
    }
    // Applies the turn recorded in the file, so a picture stored as 4000 × 3000 with a quarter
    // turn reads as 3000 × 4000. Width and height are therefore taken from the decoded image, not
    // from reader.size().
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (image.isNull()) {
        *porQue = rechazo(QStringLiteral("no se puede leer (%1)").arg(reader.errorString()));
        return std::nullopt;
    }
    store::Imagen imagen {
        .datos = bytes, .tipo = tipo, .ancho = image.width(), .alto = image.height()
    };
    // A picture within the limit keeps its original bytes and loses nothing to a second encoding.
    if (std::max(image.width(), image.height()) <= LadoMaximo)
        return imagen;
    // Scaled once, here: every computer then reads the smaller picture.
    const QImage scaled = image.scaled(
        QSize(LadoMaximo, LadoMaximo), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QByteArray encoded;
    QBuffer out(&encoded);
    out.open(QIODevice::WriteOnly);
    // Written in the format it came in, so tipo still holds; the quality setting matters for the
    // lossy formats, while PNG keeps its pixels exact.
    QImageWriter writer(&out, format == "jpg" ? QByteArray("jpeg") : format);
    if (format != "png")
        writer.setQuality(90);
    if (!writer.write(scaled)) {
        *porQue = rechazo(QStringLiteral("no se ha podido reducir (%1)").arg(writer.errorString()));
        return std::nullopt;
    }
    // Bytes and measures change together, since tamanoEn() trusts the stored measures without
    // decoding.
    imagen.datos = encoded;
    imagen.ancho = scaled.width();
    imagen.alto = scaled.height();
    return imagen;
}

QSize tamanoEn(const store::Imagen &imagen, QSize room)
{
    return ajustado(QSize(imagen.ancho, imagen.alto), room);
}

// Draws the picture at the size tamanoEn() gives for the same room, so space laid out with that
// fits. Returns a null image when there is no room or the data is refused or unreadable.
QImage dibujar(const store::Imagen &imagen, QSize room)
{
    const QSize target = tamanoEn(imagen, room);
    if (target.isEmpty())
        return {};
    if (imagen.tipo == QLatin1String("image/svg+xml")) {
        // Checked again: the row may come from another program.
        if (imagen.datos.size() > MaxSvg || !referenciaAjena(imagen.datos).isEmpty())
            return {};
        QSvgRenderer renderer(imagen.datos);
        if (!renderer.isValid())
            return {};
        QImage image(target, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, which would show through wherever the SVG paints
        // nothing.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        renderer.render(&painter);
        return image;
    }
    QByteArray copy = imagen.datos;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    // Measured from the bytes themselves, as the stored width and height may not match them.
    const QSize size = reader.size();
    if (size.isEmpty() || qint64(size.width()) * size.height() > MaxPixeles)
        return {};
    // Scaling happens before the turn: for a target of 300 × 400, a quarter-turned picture scaled
    // to that first would come out as 400 × 300.
    reader.setAutoTransform(true);
    // Decoded straight at the size shown where the format can (JPEG scales as it decodes), when
    // no quarter turn swaps the sides.
    if (!reader.transformation().testFlag(QImageIOHandler::TransformationRotate90))
        reader.setScaledSize(target);
    QImage image = reader.read();
    if (image.isNull())
        return {};
    // The target already has the right proportions, so stretching to it exactly only evens out
    // what the decoder left.
    return image.size() == target
        ? image
        : image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace imagen
