// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// Colours that stay readable under any desktop theme: a fixed background gets fixed text, and
// the tooltip colour follows the theme's tooltip pair.
#pragma once

#include <QColor>
#include <QPalette>

class QWidget;

namespace widgets {

// The contrast of two colours, from 1 (the same) to 21 (black on white).
[[nodiscard]] double contrast(const QColor &a, const QColor &b);

// wanted, when it reads well on background; else the same colour made lighter (on a dark
// background) or darker (on a light one) until it does.
[[nodiscard]] QColor readableOn(const QColor &wanted, const QColor &background);

// A background colour of the window's own with its own text colour, in every colour group.
void fixColours(QWidget *widget, QPalette::ColorRole background, const QColor &fill,
    QPalette::ColorRole text, const QColor &ink);

// The theme's tooltip colours: background takes ToolTipBase and text ToolTipText, or ink made
// readable on ToolTipBase when a colour of the window's own is given. They follow the theme
// when the application's palette changes.
void useToolTipColours(QWidget *widget, QPalette::ColorRole background, QPalette::ColorRole text,
    const QColor &ink = QColor());

// The text colour ink, made readable on the widget's background role; follows the theme too.
void useReadableText(QWidget *widget, QPalette::ColorRole text, const QColor &ink);

} // namespace widgets
