// What the catalogue windows share: the Yes/No questions they ask, and buttons that carry an
// action's hint without showing it.
#pragma once

#include <QString>

class QWidget;

namespace catalogue {

// A modal Yes/No box with a question icon; true on Yes.
[[nodiscard]] bool confirmar(QWidget *parent, const QString &caption, const QString &question);

// The button shows no tool tip (the action's hint stays with the action).
void hideToolTip(QWidget *button);

// Whether a focus change with this reason is the user leaving a control for another one of the
// same window (Tab, Shift+Tab or a click), rather than a box or a drop-down taking the focus.
[[nodiscard]] bool userMovedFocus(int reason);

} // namespace catalogue
