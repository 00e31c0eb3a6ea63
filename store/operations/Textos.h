// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// Small pieces of the program's own texts: a count with its noun in the right number.
#pragma once

#include <QString>

namespace store {

// "1 pregunta", "2 preguntas", "0 preguntas".
[[nodiscard]] inline QString cuenta(qint64 n, const QString &una, const QString &varias)
{
    return QStringLiteral("%1 %2").arg(n).arg(n == 1 ? una : varias);
}

// A number as Spanish writes it, its thousands apart by stops: "5.010", "1.234.567", "999".
[[nodiscard]] inline QString miles(qint64 n)
{
    QString digits = QString::number(n < 0 ? -n : n);
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, QLatin1Char('.'));
    return n < 0 ? QLatin1Char('-') + digits : digits;
}

// cuenta, with the number as miles writes it: "5.010 preguntas".
[[nodiscard]] inline QString cuentaEnMiles(qint64 n, const QString &una, const QString &varias)
{
    return QStringLiteral("%1 %2").arg(miles(n), n == 1 ? una : varias);
}

} // namespace store
