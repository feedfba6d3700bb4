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

// Asks the window for the frame it has not yet.
bool applyFrame(QWidget *window, const QRect &frame, const QRect &wanted, const QMargins &margins)
{
    if (wanted == frame)
        return false;
    window->setGeometry(wanted.marginsRemoved(margins));
    return true;
}

} // namespace

bool fitWindowIntoArea(QWidget *window, const QRect &area)
{
    const QMargins margins = knownOrExpectedFrame(window);
    const QRect frame = window->geometry().marginsAdded(margins);
    return applyFrame(window, frame, fitIntoArea(frame, framedMinimum(window, margins), area), margins);
}

bool fitWindowIntoScreen(QWidget *window)
{
    const QRect frame = window->geometry().marginsAdded(frameMargins(window));
    QScreen *screen = QGuiApplication::screenAt(frame.center());
    if (!screen)
        screen = window->screen();
    return screen && fitWindowIntoArea(window, screen->availableGeometry());
}

QRect placeBeside(const QRect &frame, const QSize &minimum, const QRect &neighbour, const QRect &area)
{
    const QRect right(QPoint(neighbour.right() + 1, area.top()), area.bottomRight());
    const QRect left(area.topLeft(), QPoint(neighbour.left() - 1, area.bottom()));
    const bool toTheRight = right.width() >= left.width();
    const QRect room = toTheRight ? right : left;
    if (room.width() < minimum.width())
        return QRect();
    const int x = toTheRight ? room.left() : room.right() + 1 - frame.width();
    return fitIntoArea(QRect(QPoint(x, frame.top()), frame.size()), minimum, room);
}

bool moveBesideWhereItCovers(QWidget *window, const QWidget *neighbour)
{
    if (!neighbour->isVisible())
        return false;
    const QRect beside = neighbour->geometry().marginsAdded(knownOrExpectedFrame(neighbour));
    const QMargins margins = knownOrExpectedFrame(window);
    const QRect frame = window->geometry().marginsAdded(margins);
    if (!frame.intersects(beside))
        return false;
    const QRect placed
        = placeBeside(frame, framedMinimum(window, margins), beside, neighbour->screen()->availableGeometry());
    return !placed.isNull() && applyFrame(window, frame, placed, margins);
}
