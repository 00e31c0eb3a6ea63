// A window placed in the middle of its screen, as the program's dialogs and game windows are
// the first time they show.
#pragma once

class QWidget;

namespace widgets {

// Moves window, frame included, to the middle of the available area of its screen.
void centreOnScreen(QWidget &window);

} // namespace widgets
