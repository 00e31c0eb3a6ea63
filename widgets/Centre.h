// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// A window placed in the middle of its screen, as the program's dialogs and game windows are
// the first time they show.
#pragma once

class QRect;
class QWidget;

namespace widgets {

// The window's place with the window manager's frame, as the window system reports it now.
// (QWidget::frameGeometry() keeps the frame it first read until the window moves again, and a
// frame read while the window manager was still making it can be 1 x 1.)
[[nodiscard]] QRect outerGeometry(const QWidget &window);

// Moves window, frame included, to the middle of the available area of its screen.
void centreOnScreen(QWidget &window);

} // namespace widgets
