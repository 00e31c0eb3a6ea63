// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// GIFT, as Moodle's documentation describes it: questions apart by blank lines; lines that
// start with // are comments; "$CATEGORY: a/b" names the category of the questions after it; a
// question is an optional "::title::", an optional [html], [markdown], [plain] or [moodle] for
// the format of its text, its text, and its answers between braces: "=" before the right one,
// "~" before each wrong one, "#" before an answer's feedback. \~ \= \# \{ \} \: stand for the
// character itself and \n for a line break. Text after the braces makes a question with a
// blank in the middle.
#include "LectorPreguntas.h"
#include "TextoHtml.h"

#include <QRegularExpression>
#include <QVarLengthArray>

#include <optional>

namespace store::catalogo {

namespace {

// Splits GIFT text into blocks and passes on the multiple-choice questions, reporting other kinds
// as skipped. analizar walks the lines with a count of open braces, so that a blank line ends a
// block only outside them, and gives each block to bloque. That finds the title, format and
// braces; respuestas then divides what lies between them and chooses between pregunta, omitida and
// problema. Marks are searched for in the raw text, and escapes come off afterwards, so an escaped
// mark is not mistaken for a real one. The category stays for later blocks until another line
// changes it.
bool especial(QChar c)
{
    return c == QLatin1Char('~') || c == QLatin1Char('=') || c == QLatin1Char('#')
        || c == QLatin1Char('{') || c == QLatin1Char('}') || c == QLatin1Char(':')
        || c == QLatin1Char('\\');
}

// The first unescaped occurrence of what in s from from on; -1 when there is none.
qsizetype buscar(QStringView s, QStringView what, qsizetype from = 0)
{
    // A backslash takes the character after it out of the search: in «a\=b=c» the «=» found is at
    // 4. what must not be empty, because its first character is compared before the whole.
    const QChar first = what.front();
    const QChar *data = s.data();
    const qsizetype n = s.size();
    for (qsizetype i = from; i < n; ++i) {
        const QChar c = data[i];
        if (c == QLatin1Char('\\')) {
            ++i;
            continue;
        }
        if (c == first && s.sliced(i).startsWith(what))
            return i;
    }
    return -1;
}

QString sinEscapes(QStringView s)
{
    if (!s.contains(QLatin1Char('\\')))
        return s.toString();
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        // Escapes are taken once, from left to right, so «\\n» gives a backslash and an n, not a
        // line break. A backslash before another character, or at the end, is kept: «C:\tmp» stays
        // as it is.
        if (s[i] == QLatin1Char('\\') && i + 1 < s.size()) {
            const QChar next = s[i + 1];
            if (especial(next)) {
                out += next;
                ++i;
                continue;
            }
            if (next == QLatin1Char('n')) {
                out += QLatin1Char('\n');
                ++i;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

// Two cases are enough: only HTML is converted, and the other formats are kept as text.
enum class Formato { Texto, Html };

class LectorGift final : public LectorPreguntas {
public:
    using LectorPreguntas::LectorPreguntas;
    [[nodiscard]] QString formato() const override { return QStringLiteral("GIFT"); }

private:
    void analizar() override
    {
        // text has to live as long as lines, whose views point into it.
        const QString text = texto();
        const QList<QStringView> lines = QStringView(text).split(u'\n');
        QString block;
        int start = 0;
        int depth = 0;
        int openedAt = 0;
        const auto flush = [&] {
            if (!block.trimmed().isEmpty())
                bloque(block, start);
            block.clear();
            depth = 0;
        };
        for (int i = 0; i < lines.size(); ++i) {
            const QStringView line = lines[i];
            const QStringView trimmed = line.trimmed();
            // Tested before anything else, so a comment between two lines of a question does not
            // split it, even inside braces. i still counts it, which keeps the line numbers true.
            if (trimmed.startsWith(QLatin1String("//")))
                continue;
            if (depth == 0 && trimmed.isEmpty()) {
                flush();
                continue;
            }
            // A category is recognised only where a block could begin; within a question the same
            // words are text.
            if (depth == 0 && block.trimmed().isEmpty()
                && trimmed.startsWith(QLatin1String("$CATEGORY:"), Qt::CaseInsensitive)) {
                m_categoria = trimmed.sliced(10).trimmed().toString();
                continue;
            }
            if (block.trimmed().isEmpty())
                start = i + 1;
            if (!block.isEmpty())
                block += QLatin1Char('\n');
            block += line;
            // Escaped braces are skipped, as buscar does later. A «}» with no brace open is
            // ignored, so depth does not go below 0.
            for (qsizetype c = 0; c < line.size(); ++c) {
                if (line[c] == QLatin1Char('\\')) {
                    ++c;
                } else if (line[c] == QLatin1Char('{')) {
                    if (depth++ == 0)
                        openedAt = i + 1;
                } else if (line[c] == QLatin1Char('}') && depth > 0) {
                    --depth;
                }
            }
        }
        if (depth > 0) {
            problema(openedAt,
                QStringLiteral("la llave «{» que abre aquí las respuestas no se cierra antes del "
                               "fin del archivo"));
            // The block has taken in everything up to the end of the file. Once emptied, flush
            // does not pass it on to bloque after the problem has been reported.
            block.clear();
        }
        flush();
    }

    static QString limpiar(QStringView raw, Formato formato)
    {
        // HTML loses its escapes before it is converted, since a mark can be part of a tag, as in
        // «<a href\="x">». Plain text is trimmed first, so a written \n at either end stays as a
        // line break.
        if (formato == Formato::Html)
            return htmlATexto(sinEscapes(raw)).texto;
        return sinEscapes(raw.trimmed());
    }

    void bloque(const QString &b, int linea)
    {
        qsizetype pos = 0;
        while (pos < b.size() && b[pos].isSpace())
            ++pos;
        if (QStringView(b).sliced(pos).startsWith(u"::")) {
            // The search starts past the opening «::», or it would find that one again. The title
            // is stepped over and not kept.
            const qsizetype end = buscar(b, u"::", pos + 2);
            if (end < 0) {
                problema(
                    linea, QStringLiteral("el título que empieza con «::» no se cierra con «::»"));
                return;
            }
            pos = end + 2;
        }
        while (pos < b.size() && b[pos].isSpace())
            ++pos;
        Formato formato = Formato::Texto;
        // Only the four names below count as a format; other text in brackets, such as «[1]»,
        // stays in the question.
        if (pos < b.size() && b[pos] == QLatin1Char('[')) {
            const qsizetype close = b.indexOf(QLatin1Char(']'), pos);
            const QString name = close < 0 ? QString() : b.mid(pos + 1, close - pos - 1).toLower();
            if (name == QLatin1String("html") || name == QLatin1String("moodle")
                || name == QLatin1String("plain") || name == QLatin1String("markdown")) {
                // Markdown is kept as it is written, which reads as plain text.
                formato = name == QLatin1String("html") ? Formato::Html : Formato::Texto;
                pos = close + 1;
            }
        }
        // Searching from pos keeps a brace in the title from being taken for the start of the
        // answers.
        const qsizetype open = buscar(b, u"{", pos);
        if (open < 0) {
            omitida(linea, QStringLiteral("no tiene respuestas entre llaves: es una descripción"));
            return;
        }
        const qsizetype close = buscar(b, u"}", open + 1);
        if (close < 0) {
            problema(linea, QStringLiteral("falta la llave «}» que cierra las respuestas"));
            return;
        }
        const QStringView all(b);
        const QString before = limpiar(all.sliced(pos, open - pos), formato);
        const QString after = limpiar(all.sliced(close + 1), formato);
        // «Dos y dos son {=4 ~5} en total» becomes «Dos y dos son _____ en total».
        const QString enunciado
            = after.isEmpty() ? before : before + QStringLiteral(" _____ ") + after;
        respuestas(linea, enunciado, all.sliced(open + 1, close - open - 1), formato);
    }

    struct Respuesta {
        bool igual = false; // "=" rather than "~"
        // No weight is not the same as a weight of 0: respuestas reads it as 100 after «=» and as
        // 0 after «~».
        std::optional<double> peso;
        QStringView texto;
    };

    void respuestas(int linea, const QString &enunciado, QStringView raw, Formato formato)
    {
        // "####" starts the question's general feedback.
        const qsizetype general = buscar(raw, u"####");
        // Cut before the tests below: «{####nota}» is left empty and counts as an essay, where its
        // leading «#» would otherwise make it numeric.
        if (general >= 0)
            raw.truncate(general);
        const QStringView trimmed = raw.trimmed();
        if (trimmed.isEmpty()) {
            omitida(linea, QStringLiteral("es una pregunta de redacción, sin respuestas"));
            return;
        }
        if (trimmed.startsWith(QLatin1Char('#'))) {
            omitida(linea, QStringLiteral("es una pregunta numérica"));
            return;
        }
        // Feedback is left out of the comparison, so «{T#Bien}» is still seen as true or false.
        const qsizetype hash = buscar(trimmed, u"#");
        const QString first
            = (hash < 0 ? trimmed : trimmed.left(hash)).trimmed().toString().toUpper();
        if (first == QLatin1String("T") || first == QLatin1String("F")
            || first == QLatin1String("TRUE") || first == QLatin1String("FALSE")) {
            omitida(linea, QStringLiteral("es una pregunta de verdadero o falso"));
            return;
        }
        QVarLengthArray<Respuesta, 8> answers;
        qsizetype start = 0; // where the text being read began
        QStringView leading = raw;
        // Ends the text being read. Before the first mark that text belongs to no answer and goes
        // to leading; afterwards it belongs to the last answer added.
        const auto close = [&](qsizetype end) {
            if (answers.isEmpty())
                leading = raw.sliced(0, end);
            else
                answers.back().texto = raw.sliced(start, end - start);
        };
        for (qsizetype i = 0; i < raw.size(); ++i) {
            const QChar c = raw[i];
            if (c == QLatin1Char('\\')) {
                ++i;
                continue;
            }
            if (c == QLatin1Char('=') || c == QLatin1Char('~')) {
                // This has to come before the append, or the text would go to the new answer. In
                // «=4 ~5» the marks at 0 and 3 give an empty leading and «4 », and the call after
                // the loop gives «5».
                close(i);
                answers.append(Respuesta { c == QLatin1Char('='), std::nullopt, {} });
                start = i + 1;
            }
        }
        close(raw.size());
        // «{4 ~5}» ends here, with the 4 quoted in the message.
        if (!leading.trimmed().isEmpty()) {
            problema(linea,
                QStringLiteral("en las respuestas, «%1» no va tras un «=» (la correcta) ni tras "
                               "un «~» (una incorrecta)")
                    .arg(sinEscapes(leading.trimmed()).left(60)));
            return;
        }
        bool anyWrong = false;
        bool partial = false;
        int right = -1;
        int rights = 0;
        QStringList texts;
        for (Respuesta &answer : answers) {
            QStringView body = answer.texto;
            // One answer with an unescaped arrow is enough to skip the whole question.
            if (buscar(body, u"->") >= 0) {
                omitida(linea, QStringLiteral("es una pregunta de emparejar"));
                return;
            }
            const QStringView lead = body.trimmed();
            if (lead.startsWith(QLatin1Char('%'))) {
                // For «%50%Madrid» end is 3 and the number read is «50». Without a second sign ok
                // stays false, and the question is reported.
                const qsizetype end = lead.indexOf(QLatin1Char('%'), 1);
                bool ok = false;
                const double weight = end < 0 ? 0 : lead.sliced(1, end - 1).toDouble(&ok);
                if (!ok) {
                    problema(linea,
                        QStringLiteral("el peso «%1» de una respuesta no es un número entre "
                                       "signos %")
                            .arg(lead.left(end < 0 ? 20 : end + 1).toString()));
                    return;
                }
                answer.peso = weight;
                body = lead.sliced(end + 1);
            }
            const qsizetype feedback = buscar(body, u"#");
            if (feedback >= 0)
                body.truncate(feedback);
            // A «~%100%» answer is therefore right and a «=%50%» one is not.
            const bool correct
                = answer.igual ? answer.peso.value_or(100) >= 100 : answer.peso.value_or(0) >= 100;
            if (!answer.igual)
                anyWrong = true;
            // A negative weight is not partial: such an answer is simply wrong.
            if (answer.peso && *answer.peso > 0 && *answer.peso < 100)
                partial = true;
            if (correct) {
                ++rights;
                // Taken before the text is added, so it is this answer's index in texts.
                right = static_cast<int>(texts.size());
            }
            texts << limpiar(body, formato);
        }
        // Without a «~» there is nothing to choose between. This comes before the test of partial,
        // so a question whose «=» answers carry weights is also taken for a short one.
        if (!anyWrong) {
            omitida(linea, QStringLiteral("es una pregunta de respuesta corta"));
            return;
        }
        if (partial) {
            omitida(linea,
                QStringLiteral("admite varias respuestas correctas, con pesos entre signos %"));
            return;
        }
        // The index is given when exactly one answer is right; -1 stands for none or several.
        pregunta(linea, enunciado, texts, rights == 1 ? right : -1, m_categoria);
    }

    // Set by analizar and passed on with each question; empty until the first category line.
    QString m_categoria;
};

} // namespace

// LectorGift is in the unnamed namespace, so callers reach it through here and see it as a Lector.
std::unique_ptr<Lector> lectorGift(QIODevice &device, const OpcionesLectura &opciones)
{
    return std::make_unique<LectorGift>(device, opciones);
}

bool pareceGift(const QString &inicio)
{
    static const QRegularExpression category(
        QStringLiteral("^\\s*\\$CATEGORY:"), QRegularExpression::MultilineOption);
    // Asks for «=» or «~» right after the brace, blanks aside, and a closing brace later, which
    // leaves out JSON such as «{ "a": 1 }».
    static const QRegularExpression answers(QStringLiteral("\\{\\s*[=~][^}]*\\}"));
    // The limit bounds the work on a long text; an answer list that closes beyond it does not
    // count.
    const QString start = inicio.left(65536);
    return category.match(start).hasMatch() || answers.match(start).hasMatch();
}

} // namespace store::catalogo
