// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
#include "Centre.h"

#include <QRect>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace widgets {

QRect outerGeometry(const QWidget &window)
{
    // There is no handle until the native window has been created; before that, the widget's own
    // figure has to serve.
    if (const QWindow *handle = window.windowHandle())
        return handle->frameGeometry();
    return window.frameGeometry();
}

void centreOnScreen(QWidget &window)
{
    const QScreen *screen = window.screen();
    if (!screen)
        return;
    QRect place = outerGeometry(window);
    place.moveCenter(screen->availableGeometry().center());
    // For a window, move() places the frame's corner, so the framed rectangle needs no correction.
    window.move(place.topLeft());
}

} // namespace widgets
