#pragma once

#include <QRect>
#include <QSize>

class QWidget;

// A window's frame moved and, where it is larger than the area, shrunk (not
// below minimum) so that it lies inside the area; a minimum larger than the
// area keeps the frame's top left inside it.
QRect fitIntoArea(const QRect &frame, const QSize &minimum, const QRect &area);

// Fits a window, its frame included, into the area: moved on first, then
// made smaller down to its minimum size. The frame is the window manager's
// as the window system knows it now; before the window manager framed the
// window it is estimated on no side smaller than a real one, so the frame
// that comes later lies inside the fitted one. Returns whether the window
// was asked to move or resize.
bool fitWindowIntoArea(QWidget *window, const QRect &area);
// The same with the available area of the screen the window lies on.
bool fitWindowIntoScreen(QWidget *window);

// A window's frame beside the neighbour's frame, on the side of the area
// with more room, moved and shrunk (not below minimum) into that room; a
// null rectangle when neither side has room for the minimum width.
QRect placeBeside(const QRect &frame, const QSize &minimum, const QRect &neighbour, const QRect &area);

// Moves a window whose frame, estimated as above, overlaps the visible
// neighbour's beside it, where the neighbour's screen has room for it.
// Returns whether the window was asked to move or resize.
bool moveBesideWhereItCovers(QWidget *window, const QWidget *neighbour);
