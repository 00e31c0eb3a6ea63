// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
#include "Fonts.h"

namespace widgets {

const QStringList &fallbackFamilies()
{
    // Built once, so the returned reference stays good for the whole run.
    static const QStringList families
        = { QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans") };
    return families;
}

void installFontFallbacks()
{
    for (const char *family : { "MS Sans Serif", "Arial", "Tahoma", "Verdana" })
        QFont::insertSubstitutions(QString::fromLatin1(family), fallbackFamilies());
}

QFont designedFont(const QString &family, int pixels, bool bold)
{
    QFont font;
    // The font carries its own fallbacks, so it works without installFontFallbacks() too. The
    // pixel size must be above 0, or Qt ignores it.
    font.setFamilies(QStringList { family } + fallbackFamilies());
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

} // namespace widgets
