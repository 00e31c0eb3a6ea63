// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// The fonts the windows were designed with, and what stands in for them where they are missing:
// Liberation Sans has Arial's metrics, DejaVu Sans is the last resort.
#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

namespace widgets {

// The families tried, in order, after a designed one that the system does not have.
[[nodiscard]] const QStringList &fallbackFamilies();
// Makes every designed family the windows name fall back to those, for the whole program.
void installFontFallbacks();
// A designed font: family (or what stands in for it) at a size in pixels.
[[nodiscard]] QFont designedFont(const QString &family, int pixels, bool bold = false);

} // namespace widgets
