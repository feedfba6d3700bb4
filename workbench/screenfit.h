#pragma once

#include <QRect>
#include <QSize>
#include <QVector>

class QWidget;

// A window's frame moved and, where it is larger than the area, shrunk (not
// below minimum) so that it lies inside the area; a minimum larger than the
// area keeps the frame's top left inside it.
QRect fitIntoArea(const QRect &frame, const QSize &minimum, const QRect &area);

// The geometry of a window whose frame is fitted into the available area of
// the screen it lies on: moved on first, then made smaller down to its
// minimum size. The frame is the window manager's as the window system
// knows it now; before the window manager framed the window it is estimated
// on no side smaller than a real one, so the frame that comes later lies
// inside the fitted one. Nothing is asked of the window.
QRect fittedIntoScreen(const QWidget *window, const QRect &geometry);
// Fits the window as above. Returns whether it was asked to move or resize.
bool fitWindowIntoScreen(QWidget *window);

// A window's frame clear of the neighbours' frames: in the widest stretch
// of the area's width that none of them takes (the right one of equal
// ones), next to the neighbour that bounds it, moved and shrunk (not below
// minimum) into it. Where the stretch holds reserved pixels more than the
// minimum width, they stay free at the side away from that neighbour. A
// null rectangle when no stretch holds the minimum width.
QRect placeBeside(const QRect &frame, const QSize &minimum, const QVector<QRect> &neighbours, const QRect &area,
                  int reserved = 0);

// The geometry of a window whose frame, estimated as above, would overlap
// the frames of shown neighbours: clear of them all where the screen has
// room, leaving room for the neighbours not shown where it has room for
// them too; else clear of the first neighbour alone. Unchanged where it
// overlaps none, or where no place has room for it.
QRect placeClearOf(const QWidget *window, const QRect &geometry, const QVector<const QWidget *> &neighbours);
