// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// The measures the import's checks take of a text: its width as the tables count it, and how far
// one text is from another, to name the closest of the texts a value should have been.
#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>

namespace store::catalogo {

// Characters as QString counts them, which is how the fields' widths are given.
[[nodiscard]] qsizetype anchura(QByteArrayView bytes);
// The edit distance between the first 500 characters of a and of b.
[[nodiscard]] int distancia(const QString &a, const QString &b);
// The candidate closest to value; -1 when there is none.
[[nodiscard]] qsizetype masParecida(const QString &value, const QStringList &candidates);

} // namespace store::catalogo
