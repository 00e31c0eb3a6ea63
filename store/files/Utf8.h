// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// UTF-8 read and written a character at a time, for the places that work on a file's or the
// engine's bytes without making a QString of them (the CSV reader, the find line's folding).
#pragma once

#include <QtGlobal>

#include <string>

namespace store::utf8 {

// One character at s, with n bytes left: how many bytes it takes (1 to 4) and its code point
// when it is whole and valid (no overlong form, no surrogate, nothing past U+10FFFF); a length
// of 0 when it is invalid, -1 when the end of s cuts it.
struct Caracter {
    int longitud;
    char32_t codigo;
};

[[nodiscard]] inline Caracter leer(const unsigned char *s, qsizetype n)
{
    const unsigned char c = s[0];
    if (c < 0x80)
        return { 1, c };
    int length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (c >= 0xC2 && c <= 0xDF)
        length = 2;
    else if (c == 0xE0) {
        length = 3;
        low = 0xA0;
    } else if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF)
        length = 3;
    else if (c == 0xED) {
        length = 3;
        high = 0x9F;
    } else if (c == 0xF0) {
        length = 4;
        low = 0x90;
    } else if (c >= 0xF1 && c <= 0xF3)
        length = 4;
    else if (c == 0xF4) {
        length = 4;
        high = 0x8F;
    } else {
        return { 0, 0 };
    }
    char32_t code = c & (0x7F >> length);
    for (int k = 1; k < length; ++k) {
        if (k >= n)
            return { -1, 0 };
        const unsigned char next = s[k];
        if (k == 1 ? (next < low || next > high) : (next & 0xC0) != 0x80)
            return { 0, 0 };
        code = (code << 6) | (next & 0x3F);
    }
    return { length, code };
}

inline void escribir(char32_t c, std::string &out)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

} // namespace store::utf8
