// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
#include "Comprobaciones.h"

#include "Catalogo.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace store::catalogo {

// Measures and compares text, and makes its invisible characters readable for messages. anchura
// works on raw UTF-8, counting the bytes that start a character; masParecida picks a candidate by
// the edit distance from distancia; visible prepares text for display only. None of them keeps any
// state between calls.
qsizetype anchura(QByteArrayView bytes)
{
    qsizetype count = 0;
    for (const char byte : bytes) {
        const auto c = static_cast<unsigned char>(byte);
        if ((c & 0xC0) != 0x80)
            ++count;
        // A four-byte sequence counts twice: F0 9F 98 80 gives 2, while C3 B1 gives 1.
        if (c >= 0xF0)
            ++count; // a pair of UTF-16 units
    }
    return count;
}

// Keeps just two rows of the edit table, so memory grows with y and not with both texts. "casa"
// against "cosa" gives 1.
int distancia(const QString &a, const QString &b)
{
    const QString x = a.left(500);
    const QString y = b.left(500);
    std::vector<int> previous(static_cast<size_t>(y.size()) + 1);
    std::vector<int> current(previous.size());
    for (size_t j = 0; j < previous.size(); ++j)
        previous[j] = static_cast<int>(j);
    for (qsizetype i = 1; i <= x.size(); ++i) {
        current[0] = static_cast<int>(i);
        for (qsizetype j = 1; j <= y.size(); ++j) {
            const int cost = x[i - 1] == y[j - 1] ? 0 : 1;
            current[static_cast<size_t>(j)] = std::min(
                { previous[static_cast<size_t>(j)] + 1, current[static_cast<size_t>(j - 1)] + 1,
                    previous[static_cast<size_t>(j - 1)] + cost });
        }
        // The finished row becomes previous, which is why the result is read from there; with an
        // empty x it is still the first row, whose last value is the length of y.
        std::swap(previous, current);
    }
    return previous.back();
}

qsizetype masParecida(const QString &value, const QStringList &candidates)
{
    qsizetype best = -1;
    int bestDistance = std::numeric_limits<int>::max();
    for (qsizetype i = 0; i < candidates.size(); ++i) {
        const int d = distancia(value, candidates[i]);
        // The strict comparison keeps the earliest candidate on a tie.
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

QString visible(const QString &texto)
{
    QString out;
    out.reserve(texto.size());
    const qsizetype n = texto.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = texto[i];
        if (c == QLatin1Char(' ')) {
            // Testing for the last position first keeps texto[i + 1] within the text. In "a  b"
            // both spaces are shown; in "a b" the space stays plain.
            const bool shown = i == 0 || i == n - 1 || texto[i - 1] == QLatin1Char(' ')
                || texto[i + 1] == QLatin1Char(' ');
            out += shown ? QChar(0x00B7) : c;
        } else if (c == QLatin1Char('\t')) {
            out += QChar(0x2192);
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            // CR LF counts as one line break and gives one mark.
            if (c == QLatin1Char('\r') && i + 1 < n && texto[i + 1] == QLatin1Char('\n'))
                ++i;
            out += QChar(0x21B5);
        } else if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format
            || c.category() == QChar::Separator_Space || c.category() == QChar::Separator_Line
            || c.category() == QChar::Separator_Paragraph) {
            // A no-break space comes out as [U+00A0].
            out += QStringLiteral("[U+%1]").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper();
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace store::catalogo
