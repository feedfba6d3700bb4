#pragma once

#include <QRect>
#include <QSize>

class QWidget;

// A window's frame moved and, where it is larger than the area, shrunk (not
// below minimum) so that it lies inside the area; a minimum larger than the
// area keeps the frame's top left inside it.
QRect fitIntoArea(const QRect &frame, const QSize &minimum, const QRect &area);

// Fits a window, its frame included, into the area: moved on first, then
// made smaller down to its minimum size.
void fitWindowIntoArea(QWidget *window, const QRect &area);
// The same with the available area of the screen the window lies on.
void fitWindowIntoScreen(QWidget *window);
