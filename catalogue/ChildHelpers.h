// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// What the catalogue windows share: buttons that carry an action's hint without showing it, and
// the focus and right-click rules of a child window of the frame.
#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <utility>

class QAction;
class QEvent;
class QMenu;
class QToolButton;
class QWidget;

namespace catalogue {

// The button shows no tool tip (the action's hint stays with the action).
void hideToolTip(QWidget *button);

// The button keeps the width it was designed with (its minimum width) wherever its caption fits
// in it, the style's button margin on each side; a longer caption widens it as far as it needs.
// A kept width too narrow for the picture beside the caption shows the caption alone.
void keepDesignedWidth(QToolButton *button);

// Puts "Nuevo", "Modificar" and "Cerrar" on their buttons (with no tool tips) and returns the
// window's menu, title and objectName given, holding them with a separator before "Cerrar".
[[nodiscard]] QMenu *windowCommands(QWidget *window, const QString &title,
    const QString &objectName, const QList<std::pair<QToolButton *, QAction *>> &commands);

// Tab and Shift+Tab cycle among the window's own controls, as they would in a window of its own,
// instead of leaving it for the frame. True when the focus moved.
bool focusNextWithin(QWidget *window, bool next);

// Right-clicking anywhere in the window shows popup, except on the controls in keepOwn (and
// their parts), which keep their own menu; the window's own commands in extra come at its end.
void routeContextMenus(QWidget *window, QMenu *popup, const QList<QWidget *> &keepOwn,
    const QList<QAction *> &extra = {});

// Whether a focus change with this reason is the user leaving a control for another one of the
// same window (Tab, Shift+Tab or a click), rather than a box or a drop-down taking the focus.
[[nodiscard]] bool userMovedFocus(int reason);

// For an event of a control of window: when it is the focus leaving that control because the
// user moved to another control of the same, active window, ask is called once the focus has
// moved (so the control has written its text into the row), if window is still shown.
void whenUserLeaves(QWidget *window, QEvent *event, const std::function<void()> &ask);

} // namespace catalogue
