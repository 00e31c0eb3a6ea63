// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
#include "LectorPreguntas.h"

#include "LectorCsv.h"
#include "store/connection/Schema.h"

#include <QIODevice>
#include <QStringDecoder>

#include <array>

namespace store::catalogo {

namespace {

// Turns a question bank into the same eight-field rows for each format, so a format's reader only
// has to parse. The reading method gathers the device into memory, hands over a heading row and
// then runs the format's analizar, which calls pregunta for each question. That method rejects or
// trims the question, splits its category path and packs the fields into one reused buffer.
// Questions can only be handed over while analizar runs, because the row callback is set just for
// that time.
constexpr qint64 Pedazo = qint64 { 1 } << 20;

QString numeroDeOpciones(qsizetype n)
{
    return n == 1 ? QStringLiteral("1 opción") : QStringLiteral("%1 opciones").arg(n);
}

QString citadas(const QStringList &textos)
{
    QStringList quoted;
    for (const QString &t : textos)
        quoted << QStringLiteral("«%1»").arg(t);
    return quoted.join(QStringLiteral(", "));
}

} // namespace

LectorPreguntas::LectorPreguntas(QIODevice &device, const OpcionesLectura &opciones)
    : m_opciones(opciones)
    , m_device(device)
{
}

bool LectorPreguntas::leer(
    const std::function<void(const Fila &)> &porFila, const std::function<bool(qint64)> &pedazo)
{
    // Only a hint to avoid regrowing; a sequential device such as a pipe has no size to ask for.
    if (!m_device.isSequential() && m_device.size() > 0)
        m_bytes.reserve(m_device.size() - m_device.pos());
    for (;;) {
        QByteArray piece(Pedazo, Qt::Uninitialized);
        const qint64 got = m_device.read(piece.data(), Pedazo);
        // A negative count is a read failure and zero is the end; a short read is normal and is
        // cut to its length below.
        if (got < 0)
            throw ErrorLectura { 0, 0,
                QStringLiteral("no se puede leer: %1").arg(m_device.errorString()) };
        if (got == 0)
            break;
        piece.truncate(got);
        m_bytes += piece;
        // Stopping here leaves before the heading row, so a cancelled read has delivered nothing.
        if (pedazo && !pedazo(m_bytes.size()))
            return false;
    }
    m_porFila = &porFila;
    m_fila.clear();
    m_campos.clear();
    for (const char *name : { "Pregunta", "RespuestaValida", "Respuesta1", "Respuesta2",
             "Respuesta3", "Tema", "Grupo", "Imagen" }) {
        const qsizetype start = m_fila.size();
        m_fila += name;
        // Fields are kept as offset and length, not pointers, since m_fila may move as it grows:
        // "Pregunta" is (0, 8), "RespuestaValida" (8, 15).
        m_campos.emplace_back(start, m_fila.size() - start);
    }
    porFila(Fila(1, m_fila.constData(), m_campos.data(), 8));
    analizar();
    m_porFila = nullptr;
    return true;
}

QString LectorPreguntas::texto()
{
    QString text;
    QByteArrayView data = m_bytes;
    if (data.startsWith("\xFF\xFE") || data.startsWith("\xFE\xFF")) {
        QStringDecoder decoder(
            data.startsWith("\xFE\xFF") ? QStringConverter::Utf16BE : QStringConverter::Utf16LE);
        text = decoder.decode(data.sliced(2));
    } else {
        if (data.startsWith("\xEF\xBB\xBF"))
            data = data.sliced(3);
        QStringDecoder decoder(QStringConverter::Utf8);
        text = decoder.decode(data);
        // One invalid sequence is enough to decode the whole file again, as with a lone 0xF1 (ñ)
        // before a plain letter.
        if (decoder.hasError()) {
            // What an older Windows program saves.
            QByteArray utf8;
            windows1252(data, utf8);
            text = QString::fromUtf8(utf8);
            m_avisos << QStringLiteral("se ha leído como Windows-1252, porque no está en UTF-8");
        }
    }
    if (text.contains(QLatin1Char('\r'))) {
        // Pairs go first; otherwise each \r\n would become two breaks and double the line numbers.
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    }
    return text;
}

void LectorPreguntas::pregunta(int linea, const QString &enunciado, const QStringList &opciones,
    int correcta, const QString &categoria, const QByteArray &imagen)
{
    // Also guards the indexing by correcta further down.
    if (correcta < 0 || correcta >= opciones.size()) {
        omitida(linea, QStringLiteral("no tiene una sola respuesta correcta"));
        return;
    }
    QStringList tres = opciones;
    int valida = correcta;
    if (opciones.size() != 3) {
        // Too many options can be trimmed if the caller allows it, but too few are never padded.
        if (!m_opciones.recortar || opciones.size() < 3) {
            omitida(linea,
                QStringLiteral("tiene %1 y en Sabelot cada pregunta tiene tres")
                    .arg(numeroDeOpciones(opciones.size())));
            return;
        }
        // The right one and the first two wrong ones, in the file's order.
        tres.clear();
        QStringList quitadas;
        int wrong = 0;
        for (int i = 0; i < opciones.size(); ++i) {
            if (i == correcta) {
                // The right option's place can shift: with A, B, C, D, E and D right (3), A, B and
                // D stay, valida becomes 2, and C and E are listed as removed.
                valida = static_cast<int>(tres.size());
                tres << opciones[i];
            } else if (wrong < 2) {
                ++wrong;
                tres << opciones[i];
            } else {
                quitadas << opciones[i];
            }
        }
        nota(linea,
            QStringLiteral("de sus %1 se han quitado %2")
                .arg(numeroDeOpciones(opciones.size()), citadas(quitadas)));
    }
    // The category's last part names the topic; a part that is a group's name, the group
    // ("$course$/top/GEO/Grupo 3", as the export writes it).
    if (categoria != m_categoria || m_primeraCategoria) {
        // Consecutive questions usually share a category, so the path is split again only when it
        // changes.
        m_primeraCategoria = false;
        m_categoria = categoria;
        // Cleared first, so that a path without a group doesn't inherit the previous one's.
        m_tema.clear();
        m_grupo.clear();
        for (const QString &part : categoria.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
            const QString name = part.trimmed();
            if (store::GrupoPregunta().contains(name))
                m_grupo = name;
            else if (!name.isEmpty() && !name.startsWith(QLatin1Char('$'))
                && name != QLatin1String("top"))
                m_tema = name; // "$course$" and Moodle's "top" are the bank's own, no topic
        }
    }
    const QString &tema = m_tema;
    const QString &grupo = m_grupo;
    m_fila.clear();
    m_campos.clear();
    // The right answer goes in twice, as RespuestaValida and among the three, with identical text.
    const std::array<const QString *, 7> fields
        = { &enunciado, &tres[valida], &tres[0], &tres[1], &tres[2], &tema, &grupo };
    for (const QString *field : fields) {
        const qsizetype start = m_fila.size();
        m_fila += field->toUtf8();
        m_campos.emplace_back(start, m_fila.size() - start);
    }
    const qsizetype start = m_fila.size();
    // Without a picture this adds nothing, and the eighth field is still present with length 0.
    m_fila += imagen.toBase64();
    m_campos.emplace_back(start, m_fila.size() - start);
    (*m_porFila)(Fila(linea, m_fila.constData(), m_campos.data(), 8));
}

// The listener is optional: with none set, the report is dropped and reading goes on.
void LectorPreguntas::problema(int linea, const QString &motivo) const
{
    if (avisador.problema)
        avisador.problema(linea, motivo);
}

void LectorPreguntas::omitida(int linea, const QString &motivo) const
{
    if (avisador.omitida)
        avisador.omitida(linea, motivo);
}

void LectorPreguntas::nota(int linea, const QString &motivo) const
{
    if (avisador.nota)
        avisador.nota(linea, motivo);
}

} // namespace store::catalogo
