#include "screenfit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <QWindow>

#include <algorithm>

QRect fitIntoArea(const QRect &frame, const QSize &minimum, const QRect &area)
{
    const QSize size = frame.size().boundedTo(area.size()).expandedTo(minimum);
    const int x = std::max(std::min(frame.left(), area.left() + area.width() - size.width()), area.left());
    const int y = std::max(std::min(frame.top(), area.top() + area.height() - size.height()), area.top());
    return QRect(QPoint(x, y), size);
}

namespace {

// The window manager's frame around the window as the window system knows
// it now (the widget's own frame may lag behind a frame that came later).
QMargins frameMargins(const QWidget *window)
{
    const QWindow *handle = window->windowHandle();
    return handle ? handle->frameMargins() : QMargins();
}

// Each side's largest of the frames the window manager drew in this program.
QMargins largestFrameSeen;

// A frame the window manager may give a window it has not framed yet, on no
// side smaller than the real one: the largest frame seen so far or, before
// any, a title bar as Qt's restore estimates it and a border as wide as
// window managers draw. The window manager may carry out a place asked
// before the frame came only after it framed the window; that place, too,
// then keeps the frame inside.
QMargins expectedFrameMargins(const QWidget *window)
{
    if (!largestFrameSeen.isNull())
        return largestFrameSeen;
    constexpr int border = 8;
    return QMargins(border, window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window), border,
                    border);
}

// The window manager's frame of a window as it is now, else as estimated.
QMargins knownOrExpectedFrame(const QWidget *window)
{
    const QMargins margins = frameMargins(window);
    if (!margins.isNull()) {
        largestFrameSeen = QMargins(std::max(margins.left(), largestFrameSeen.left()),
                                    std::max(margins.top(), largestFrameSeen.top()),
                                    std::max(margins.right(), largestFrameSeen.right()),
                                    std::max(margins.bottom(), largestFrameSeen.bottom()));
        return margins;
    }
    return window->windowFlags().testFlag(Qt::FramelessWindowHint) ? QMargins() : expectedFrameMargins(window);
}

QSize framedMinimum(const QWidget *window, const QMargins &margins)
{
    return window->minimumSize().expandedTo(window->minimumSizeHint())
           + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

} // namespace

QRect fittedIntoScreen(const QWidget *window, const QRect &geometry)
{
    const QMargins margins = knownOrExpectedFrame(window);
    const QRect frame = geometry.marginsAdded(margins);
    QScreen *screen = QGuiApplication::screenAt(frame.center());
    if (!screen)
        screen = window->screen();
    if (!screen)
        return geometry;
    return fitIntoArea(frame, framedMinimum(window, margins), screen->availableGeometry()).marginsRemoved(margins);
}

bool fitWindowIntoScreen(QWidget *window)
{
    const QRect fitted = fittedIntoScreen(window, window->geometry());
    if (fitted == window->geometry())
        return false;
    window->setGeometry(fitted);
    return true;
}

QRect placeBeside(const QRect &frame, const QSize &minimum, const QVector<QRect> &neighbours, const QRect &area,
                  int reserved)
{
    QVector<QRect> taken = neighbours;
    std::sort(taken.begin(), taken.end(), [](const QRect &a, const QRect &b) { return a.left() < b.left(); });
    // The stretches between the neighbours, as wide as the area is high.
    QRect widest;
    int left = area.left();
    const auto consider = [&](int right) {
        if (right >= left && right - left + 1 >= widest.width())
            widest = QRect(QPoint(left, area.top()), QPoint(right, area.bottom()));
    };
    for (const QRect &neighbour : qAsConst(taken)) {
        consider(std::min(neighbour.left() - 1, area.right()));
        left = std::max(left, neighbour.right() + 1);
    }
    consider(area.right());
    if (widest.isNull() || widest.width() < minimum.width())
        return QRect();
    // Next to the neighbour at its left, else to the one at its right.
    const bool besideLeftNeighbour = widest.left() > area.left() || widest.right() == area.right();
    QRect room = widest;
    if (widest.width() >= minimum.width() + reserved) {
        if (besideLeftNeighbour)
            room.setRight(room.right() - reserved);
        else
            room.setLeft(room.left() + reserved);
    }
    const int x = besideLeftNeighbour ? room.left() : room.right() + 1 - frame.width();
    return fitIntoArea(QRect(QPoint(x, frame.top()), frame.size()), minimum, room);
}

QRect placeClearOf(const QWidget *window, const QRect &geometry, const QVector<const QWidget *> &neighbours)
{
    if (neighbours.isEmpty())
        return geometry;
    const QMargins margins = knownOrExpectedFrame(window);
    const QRect frame = geometry.marginsAdded(margins);
    QVector<QRect> shown;
    int reserved = 0;
    bool covers = false;
    for (const QWidget *neighbour : neighbours) {
        const QMargins neighbourMargins = knownOrExpectedFrame(neighbour);
        if (!neighbour->isVisible()) {
            reserved += framedMinimum(neighbour, neighbourMargins).width();
            continue;
        }
        shown << neighbour->geometry().marginsAdded(neighbourMargins);
        covers = covers || frame.intersects(shown.last());
    }
    if (!covers)
        return geometry;
    const QWidget *first = neighbours.first();
    const QRect area = first->screen()->availableGeometry();
    const QSize minimum = framedMinimum(window, margins);
    QRect placed = placeBeside(frame, minimum, shown, area, reserved);
    const QRect firstFrame = first->geometry().marginsAdded(knownOrExpectedFrame(first));
    if (placed.isNull() && first->isVisible() && frame.intersects(firstFrame))
        placed = placeBeside(frame, minimum, {firstFrame}, area);
    return placed.isNull() ? geometry : placed.marginsRemoved(margins);
}
