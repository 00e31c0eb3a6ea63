// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
#include "WaitCursor.h"

#include "store/connection/Espera.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>

namespace widgets {

namespace {

void waiting(bool on)
{
    if (!on) {
        QGuiApplication::restoreOverrideCursor();
        return;
    }
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // The cursor reaches the screen only through the event loop; nothing the user does is
    // taken meanwhile.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace

void showWaitCursorWhileTheStoreWaits() { store::Espera::setAviso(&waiting); }

} // namespace widgets
