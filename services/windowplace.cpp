#include "windowplace.h"

#include <QScreen>
#include <QWidget>

void SVC_CentreOver(QWidget* window, const QWidget* over)
{
    if (!window || !over || !over->window()->isVisible())
        return;
    const QWidget* host = over->window();
    QRect frame = window->frameGeometry();
    frame.moveCenter(host->frameGeometry().center());
    if (const QScreen* screen = host->screen()) {
        const QRect room = screen->availableGeometry();
        if (frame.right() > room.right())
            frame.moveRight(room.right());
        if (frame.bottom() > room.bottom())
            frame.moveBottom(room.bottom());
        if (frame.left() < room.left())
            frame.moveLeft(room.left());
        if (frame.top() < room.top())
            frame.moveTop(room.top());
    }
    window->move(frame.topLeft());
}
