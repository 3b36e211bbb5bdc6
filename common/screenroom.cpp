/*
 * Shifts a frame into a room without resizing it.
 */
#include "screenroom.h"

#include <QPoint>
#include <QRect>
#include <QtGlobal>

QPoint GLB_TopLeftWithin(const QRect& frame, const QRect& room)
{
    QPoint at = frame.topLeft();
    // QRect::right() is left + width - 1, hence the 1: room right 99 and width 40 give x = 60.
    if (frame.right() > room.right())
        at.setX(room.right() - frame.width() + 1);
    if (frame.bottom() > room.bottom())
        at.setY(room.bottom() - frame.height() + 1);
    return QPoint(qMax(at.x(), room.left()), qMax(at.y(), room.top()));
}
