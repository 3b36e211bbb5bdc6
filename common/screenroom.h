// Where a window's frame stands within the room of its screen.
#pragma once

class QPoint;
class QRect;

// The top left corner at which frame lies within room (a screen's available geometry): a frame
// that crosses the right or the bottom edge moves back inside it, then one that crosses the
// left or the top edge moves onto it.  A frame larger than room keeps its left and top edges
// on the screen (the title bar stays reachable); a frame already inside keeps its corner.
QPoint GLB_TopLeftWithin(const QRect& frame, const QRect& room);
