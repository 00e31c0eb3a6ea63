// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
#include "Plegado.h"

#include "store/files/Utf8.h"

#include <array>

namespace store::plegado {

namespace {

// Latin (basic, Latin-1, Extended-A and -B, Extended Additional) loses its accents, Greek and
// Cyrillic go to lower case, by the table; beyond it letters go to lower case as Unicode says.
constexpr char32_t Hasta = 0x1F00;

bool latina(char32_t c) { return c < 0x250 || (c >= 0x1E00 && c < 0x1F00); }
bool griegaOCirilica(char32_t c) { return c >= 0x370 && c < 0x530; }

const std::array<char16_t, Hasta> &tabla()
{
    static const std::array<char16_t, Hasta> table = [] {
        std::array<char16_t, Hasta> t {};
        for (char32_t c = 0; c < Hasta; ++c) {
            t[c] = static_cast<char16_t>(c);
            if (latina(c)) {
                // The base letter of a letter with accents, in lower case.
                const QString decomposed = QString(QChar(static_cast<char16_t>(c)))
                                               .normalized(QString::NormalizationForm_D);
                const char16_t base = decomposed.isEmpty() ? static_cast<char16_t>(c)
                                                           : decomposed.front().unicode();
                const char32_t folded
                    = QChar::toLower(base < 0x80 || decomposed.size() > 1 ? char32_t(base) : c);
                if (folded < 0x10000)
                    t[c] = static_cast<char16_t>(folded);
            } else if (griegaOCirilica(c)) {
                t[c] = static_cast<char16_t>(QChar::toLower(c));
            }
        }
        return t;
    }();
    return table;
}

// ASCII in lower case, byte by byte.
constexpr std::array<char, 128> Ascii = [] {
    std::array<char, 128> t {};
    for (int c = 0; c < 128; ++c)
        t[static_cast<size_t>(c)] = static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    return t;
}();

// Writes c as UTF-8 at out; returns the bytes written.
inline size_t poner(char32_t c, char *out)
{
    if (c < 0x80) {
        out[0] = static_cast<char>(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = static_cast<char>(0xC0 | (c >> 6));
        out[1] = static_cast<char>(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (c >> 12));
        out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (c >> 18));
    out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (c & 0x3F));
    return 4;
}

void listas(QString &from, QString &to)
{
    // PostgreSQL's lower() comes first: it always takes A to Z to lower case (a server of a
    // Unicode locale every letter, as the fold does beyond the table), so translate() is given
    // the rest of the table. It looks each character of a text up in its first list from the
    // start: the characters that texts hold most come first, the letters, digits and signs the
    // fold leaves alone (ASCII without the quote, the backslash and the braces of ODBC's
    // escapes), then the accented letters of Spanish, then the rest of the table.
    const QString common
        = QStringLiteral(" eaosrnidlctumpbgvyqhfzjxkw¿?.,0123456789¡!;:()-«»\"/#$%&*+<=>@[]^_`|~");
    from = common;
    to = common;
    const auto &t = tabla();
    const QString first = QStringLiteral("áéíóúñüÁÉÍÓÚÑÜ");
    for (const QChar c : first) {
        from += c;
        to += QChar(t[c.unicode()]);
    }
    for (char32_t c = 0x80; c < Hasta; ++c) {
        if (t[c] != c && !first.contains(QChar(static_cast<char16_t>(c)))) {
            from += QChar(static_cast<char16_t>(c));
            to += QChar(t[c]);
        }
    }
}

QString literal(const QString &text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

} // namespace

char32_t letra(char32_t c) { return c < Hasta ? tabla()[c] : QChar::toLower(c); }

void plegar(const char *text, size_t length, std::string &out)
{
    const auto &t = tabla();
    // A folded character takes at most half as many bytes again as the character did (a
    // two-byte letter whose lower case takes three).
    out.resize(length + length / 2 + 4);
    char *to = out.data();
    const auto *s = reinterpret_cast<const unsigned char *>(text);
    size_t i = 0;
    while (i < length) {
        const unsigned char c = s[i];
        if (c < 0x80) {
            *to++ = Ascii[c];
            ++i;
            continue;
        }
        const utf8::Caracter read = utf8::leer(s + i, static_cast<qsizetype>(length - i));
        if (read.longitud <= 0) {
            *to++ = static_cast<char>(c); // not UTF-8: left as it is
            ++i;
            continue;
        }
        const char32_t code = read.codigo;
        to += poner(code < Hasta ? char32_t(t[code]) : QChar::toLower(code), to);
        i += static_cast<size_t>(read.longitud);
    }
    out.resize(static_cast<size_t>(to - out.data()));
}

QByteArray plegado(const QByteArray &utf8)
{
    std::string out;
    plegar(utf8.constData(), static_cast<size_t>(utf8.size()), out);
    return QByteArray(out.data(), static_cast<qsizetype>(out.size()));
}

QString plegado(const QString &text) { return QString::fromUtf8(plegado(text.toUtf8())); }

const QString &desde()
{
    static const QString from = [] {
        QString f;
        QString t;
        listas(f, t);
        return f;
    }();
    return from;
}

const QString &hacia()
{
    static const QString to = [] {
        QString f;
        QString t;
        listas(f, t);
        return t;
    }();
    return to;
}

QString expresionPostgres(const QString &column)
{
    static const QString from = literal(desde());
    static const QString to = literal(hacia());
    return QStringLiteral("translate(lower(coalesce(%1, '')), %2, %3)").arg(column, from, to);
}

QString indicePostgres()
{
    // One index a text: the five expressions would not fit in one index's catalogue row.
    QStringList statements;
    for (const char *column :
        { "Pregunta", "RespuestaValida", "Respuesta1", "Respuesta2", "Respuesta3" }) {
        const QString name = QLatin1String(column);
        statements << QStringLiteral(
            "create index if not exists pregunta_plegada_%1 on pregunta using gin ((%2) "
            "gin_trgm_ops);")
                          .arg(name.toLower(), expresionPostgres(name));
    }
    return statements.join(QLatin1Char('\n'));
}

} // namespace store::plegado
