#include "Centre.h"

#include <QRect>
#include <QScreen>
#include <QWidget>

namespace widgets {

void centreOnScreen(QWidget &window)
{
    const QScreen *screen = window.screen();
    if (!screen)
        return;
    QRect place = window.frameGeometry();
    place.moveCenter(screen->availableGeometry().center());
    window.move(place.topLeft());
}

} // namespace widgets
