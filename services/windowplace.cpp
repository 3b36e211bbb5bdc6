/*
 * Centres the frame on the other window first and only then fits it to the screen's available
 * area, so the window moves just once.
 */
#include "windowplace.h"

#include <QScreen>
#include <QWidget>

#include "screenroom.h"

void SVC_CentreOver(QWidget* window, const QWidget* over)
{
    if (!window || !over || !over->window()->isVisible())
        return;
    const QWidget* host = over->window();
    QRect frame = window->frameGeometry();
    frame.moveCenter(host->frameGeometry().center());
    const QScreen* screen = host->screen();
    window->move(screen ? GLB_TopLeftWithin(frame, screen->availableGeometry()) : frame.topLeft());
}
