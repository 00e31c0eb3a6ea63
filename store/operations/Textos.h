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

} // namespace store
