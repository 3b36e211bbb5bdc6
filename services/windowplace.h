// Where the windows of this layer open: over the window that opened them.
#pragma once

class QWidget;

// Moves window so that it stands centred over the window of over, kept within that window's
// screen (its title bar on the screen).  Nothing happens when over is null or not shown.
// Called from a showEvent, after the window has taken its final size.
void SVC_CentreOver(QWidget* window, const QWidget* over);
