// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
#include "TextoHtml.h"

#include <QHash>
#include <QStringList>

namespace store::catalogo {

namespace {

// Turns HTML into plain text in one walk over its characters and a tidying pass at the end.
// htmlATexto copies ordinary characters to a buffer, drops tags, and replaces character references
// by number or through the name table below. Tags that end a line leave a newline in the buffer,
// and the last step splits at the newlines, so line breaks survive while other blanks are run
// together. A "<" with no ">" after it and a reference that cannot be resolved stay in the text as
// they came.
const QHash<QString, char32_t> &entidades()
{
    // Built on the first call and shared afterwards. The keys are case-sensitive, since "aacute"
    // and "Aacute" are different letters, so the name must be looked up exactly as written.
    static const QHash<QString, char32_t> table = {
        { QStringLiteral("amp"), U'&' },
        { QStringLiteral("lt"), U'<' },
        { QStringLiteral("gt"), U'>' },
        { QStringLiteral("quot"), U'"' },
        { QStringLiteral("apos"), U'\'' },
        { QStringLiteral("nbsp"), U' ' },
        { QStringLiteral("aacute"), U'á' },
        { QStringLiteral("eacute"), U'é' },
        { QStringLiteral("iacute"), U'í' },
        { QStringLiteral("oacute"), U'ó' },
        { QStringLiteral("uacute"), U'ú' },
        { QStringLiteral("Aacute"), U'Á' },
        { QStringLiteral("Eacute"), U'É' },
        { QStringLiteral("Iacute"), U'Í' },
        { QStringLiteral("Oacute"), U'Ó' },
        { QStringLiteral("Uacute"), U'Ú' },
        { QStringLiteral("ntilde"), U'ñ' },
        { QStringLiteral("Ntilde"), U'Ñ' },
        { QStringLiteral("uuml"), U'ü' },
        { QStringLiteral("Uuml"), U'Ü' },
        { QStringLiteral("iexcl"), U'¡' },
        { QStringLiteral("iquest"), U'¿' },
        { QStringLiteral("laquo"), U'«' },
        { QStringLiteral("raquo"), U'»' },
        { QStringLiteral("ordm"), U'º' },
        { QStringLiteral("ordf"), U'ª' },
        { QStringLiteral("deg"), U'°' },
        { QStringLiteral("euro"), U'€' },
        { QStringLiteral("ccedil"), U'ç' },
        { QStringLiteral("Ccedil"), U'Ç' },
        { QStringLiteral("agrave"), U'à' },
        { QStringLiteral("egrave"), U'è' },
        { QStringLiteral("ograve"), U'ò' },
        { QStringLiteral("middot"), U'·' },
        { QStringLiteral("hellip"), U'…' },
        { QStringLiteral("ndash"), U'–' },
        { QStringLiteral("mdash"), U'—' },
        { QStringLiteral("lsquo"), U'‘' },
        { QStringLiteral("rsquo"), U'’' },
        { QStringLiteral("ldquo"), U'“' },
        { QStringLiteral("rdquo"), U'”' },
        { QStringLiteral("times"), U'×' },
        { QStringLiteral("divide"), U'÷' },
        { QStringLiteral("sup2"), U'²' },
        { QStringLiteral("sup3"), U'³' },
    };
    return table;
}

// Tags after which the text goes on on a line of its own.
bool cortaLinea(const QString &name)
{
    // The names are in lower case, so the caller must lower the tag's name first. Opening and
    // closing tags both count: "</p><p>" gives two newlines, and the empty line between them is
    // dropped at the end.
    static const QStringList names = { QStringLiteral("br"), QStringLiteral("p"),
        QStringLiteral("div"), QStringLiteral("li"), QStringLiteral("tr"), QStringLiteral("h1"),
        QStringLiteral("h2"), QStringLiteral("h3"), QStringLiteral("h4"), QStringLiteral("h5"),
        QStringLiteral("h6"), QStringLiteral("ul"), QStringLiteral("ol"), QStringLiteral("table") };
    return names.contains(name);
}

void anadir(QString &out, char32_t code)
{
    // Zero, surrogates and values past the end of Unicode are no characters, so U+FFFD takes their
    // place: "&#0;" and "&#xD800;" both give it.
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        code = 0xFFFD;
    out += QString::fromUcs4(&code, 1);
}

} // namespace

TextoPlano htmlATexto(const QString &html)
{
    TextoPlano result;
    // A newline also rules out the short way, because simplified() would turn it into a space
    // while the full walk keeps it as a line break.
    if (!html.contains(QLatin1Char('<')) && !html.contains(QLatin1Char('&'))
        && !html.contains(QLatin1Char('\n'))) {
        result.texto = html.simplified(); // no markup: only the blanks to run together
        return result;
    }
    QString out;
    out.reserve(html.size());
    const qsizetype n = html.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = html[i];
        if (c == QLatin1Char('<')) {
            const qsizetype end = html.indexOf(QLatin1Char('>'), i + 1);
            if (end < 0) {
                out += html.mid(i); // not a tag: text
                break;
            }
            const QString inside = html.mid(i + 1, end - i - 1);
            // Skipping the slash gives "</P>" and "<p class=x>" the same name, "p"; at stays 0
            // only for an opening tag, which the script and style case relies on.
            qsizetype at = inside.startsWith(QLatin1Char('/')) ? 1 : 0;
            qsizetype nameEnd = at;
            while (nameEnd < inside.size() && inside[nameEnd].isLetterOrNumber())
                ++nameEnd;
            const QString name = inside.mid(at, nameEnd - at).toLower();
            if (name == QLatin1String("img"))
                ++result.imagenes;
            else if (name == QLatin1String("script") || name == QLatin1String("style")) {
                // Their content is no text.
                if (at == 0) {
                    const qsizetype close
                        = html.indexOf(QStringLiteral("</") + name, end + 1, Qt::CaseInsensitive);
                    const qsizetype closeEnd
                        = close < 0 ? -1 : html.indexOf(QLatin1Char('>'), close);
                    // With no closing tag the rest of the input is dropped and the loop ends;
                    // otherwise i rests on the closing ">" and the loop's own step moves past it.
                    i = closeEnd < 0 ? n : closeEnd;
                    continue;
                }
            }
            if (cortaLinea(name))
                out += QLatin1Char('\n');
            i = end;
        } else if (c == QLatin1Char('&')) {
            const qsizetype end = html.indexOf(QLatin1Char(';'), i + 1);
            // The ";" may be at most 12 places after the "&", which leaves up to 11 characters for
            // the name. Otherwise only the "&" is copied here, and what follows is read as usual.
            if (end < 0 || end - i > 12) {
                out += c;
                continue;
            }
            const QString name = html.mid(i + 1, end - i - 1);
            bool ok = false;
            char32_t code = 0;
            // "&#xE9;" and "&#233;" both give 233. toUInt clears ok on anything that is no number
            // or does not fit, and the reference then stays as text.
            if (name.startsWith(QLatin1String("#x")) || name.startsWith(QLatin1String("#X")))
                code = name.mid(2).toUInt(&ok, 16);
            else if (name.startsWith(QLatin1Char('#')))
                code = name.mid(1).toUInt(&ok, 10);
            else if (const auto it = entidades().constFind(name); it != entidades().constEnd()) {
                code = *it;
                ok = true;
            }
            if (!ok) {
                out += c;
                continue;
            }
            anadir(out, code);
            i = end;
        } else {
            out += c;
        }
    }
    // Blanks run together within each line; empty lines go.
    QStringList lines;
    // "Hola  <b>a&ntilde;o</b><br> <br>x" ends up as two lines, "Hola año" and "x": the line
    // holding only a blank is dropped.
    for (const QString &line : out.split(QLatin1Char('\n'))) {
        const QString simple = line.simplified();
        if (!simple.isEmpty())
            lines << simple;
    }
    result.texto = lines.join(QLatin1Char('\n'));
    return result;
}

} // namespace store::catalogo
