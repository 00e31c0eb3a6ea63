// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// Aiken: each question is its text on a line, its options on lines of their own that start
// with a capital letter and a full stop or a closing bracket ("A. ", "B) "), then a line
// "ANSWER: B" that names the right one by its letter.
#include "LectorPreguntas.h"

#include <QRegularExpression>

namespace store::catalogo {

namespace {

// Captures the letter and the text. A blank and some text must follow the mark: lines are trimmed
// before matching, so "C. " arrives as "C." and is not an option.
const QRegularExpression &lineaOpcion()
{
    static const QRegularExpression re(QStringLiteral("^([A-Z])[.)][ \\t]+(.*)$"));
    return re;
}

// The letter may be missing or longer than one character, so that "ANSWER:" alone is still
// recognised and terminar can report it, instead of being taken for question text.
const QRegularExpression &lineaRespuesta()
{
    static const QRegularExpression re(QStringLiteral("^ANSWER:[ \\t]*(\\S*)[ \\t]*$"));
    return re;
}

// Goes through the text line by line, gathering a question in a Bloque until its "ANSWER:" line;
// terminar then checks the block and hands it on through pregunta. A faulty block is reported and
// dropped, and reading goes on with the next.
class LectorAiken final : public LectorPreguntas {
public:
    using LectorPreguntas::LectorPreguntas;
    [[nodiscard]] QString formato() const override { return QStringLiteral("Aiken"); }

private:
    // letras and opciones grow together, so the same index gives an option's letter and its text.
    struct Bloque {
        int linea = 0;
        QStringList enunciado;
        QStringList letras;
        QStringList opciones;
    };

    void analizar() override
    {
        const QStringList lines = texto().split(QLatin1Char('\n'));
        Bloque block;
        const auto reset = [&] { block = Bloque {}; };
        for (int i = 0; i < lines.size(); ++i) {
            const int number = i + 1;
            const QString line = lines[i].trimmed();
            if (line.isEmpty()) {
                // A blank line between the text and its options is allowed; once there are
                // options, it ends the block as unfinished.
                if (!block.opciones.isEmpty()) {
                    problema(block.linea,
                        QStringLiteral("la pregunta no termina con la línea «ANSWER:» que dice "
                                       "la letra de la respuesta correcta"));
                    reset();
                }
                continue;
            }
            const QRegularExpressionMatch answer = lineaRespuesta().match(line);
            if (answer.hasMatch()) {
                terminar(block, number, answer.captured(1));
                reset();
                continue;
            }
            const QRegularExpressionMatch option = lineaOpcion().match(line);
            // Only counts after some question text, so a question that itself begins "A. Machado"
            // is kept as text when it opens a block.
            if (option.hasMatch() && !block.enunciado.isEmpty()) {
                block.letras << option.captured(1);
                block.opciones << option.captured(2).trimmed();
                continue;
            }
            if (!block.opciones.isEmpty()) {
                problema(number,
                    QStringLiteral("tras las opciones viene «%1»: se esperaba otra opción («D. …») "
                                   "o la línea «ANSWER:»")
                        .arg(line.left(60)));
                reset();
                // This line may start the next question.
            }
            // Only the first line sets the number, so a question of several lines is reported
            // where it starts.
            if (block.enunciado.isEmpty())
                block.linea = number;
            block.enunciado << line;
        }
        // The file can end without a blank line, so the last block is checked here; text with no
        // options at all is reported too.
        if (!block.enunciado.isEmpty())
            problema(block.linea,
                QStringLiteral("la pregunta no termina con la línea «ANSWER:» que dice la letra "
                               "de la respuesta correcta"));
    }

    void terminar(const Bloque &block, int number, const QString &letter)
    {
        if (block.enunciado.isEmpty() || block.opciones.isEmpty()) {
            problema(
                number, QStringLiteral("«ANSWER:» sin una pregunta y sus opciones («A. …») antes"));
            return;
        }
        // The comparison is exact: with letters A, B, C, "B" gives 1, while "b" or an empty letter
        // gives -1. If a letter is repeated, its first option is the one taken.
        const auto at = static_cast<int>(block.letras.indexOf(letter));
        if (at < 0) {
            problema(number,
                QStringLiteral("«ANSWER: %1» no es la letra de ninguna de las opciones (%2)")
                    .arg(letter, block.letras.join(QStringLiteral(", "))));
            return;
        }
        pregunta(block.linea, block.enunciado.join(QLatin1Char('\n')), block.opciones, at, {});
    }
};

} // namespace

std::unique_ptr<Lector> lectorAiken(QIODevice &device, const OpcionesLectura &opciones)
{
    return std::make_unique<LectorAiken>(device, opciones);
}

// The order counts: an answer line is accepted only after an option line. Just the first 16384
// characters are searched, so both have to stand within them.
bool pareceAiken(const QString &inicio)
{
    // An option line and an answer line.
    const QStringList lines = inicio.left(16384).split(QLatin1Char('\n'));
    bool option = false;
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        if (lineaOpcion().match(line).hasMatch())
            option = true;
        else if (option && lineaRespuesta().match(line).hasMatch())
            return true;
    }
    return false;
}

} // namespace store::catalogo
