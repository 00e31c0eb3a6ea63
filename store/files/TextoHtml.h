// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// HTML as the plain text a question shows: tags taken off (a line break where a paragraph or
// a <br> ends a line), character references turned into their characters, blanks run together.
#pragma once

#include <QString>

namespace store::catalogo {

struct TextoPlano {
    QString texto;
    int imagenes = 0; // <img> elements left out
};

[[nodiscard]] TextoPlano htmlATexto(const QString &html);

} // namespace store::catalogo
