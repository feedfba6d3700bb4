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

} // namespace

bool fitWindowIntoArea(QWidget *window, const QRect &area)
{
    const QRect client = window->geometry();
    QMargins margins = frameMargins(window);
    if (!margins.isNull()) {
        largestFrameSeen = QMargins(std::max(margins.left(), largestFrameSeen.left()),
                                    std::max(margins.top(), largestFrameSeen.top()),
                                    std::max(margins.right(), largestFrameSeen.right()),
                                    std::max(margins.bottom(), largestFrameSeen.bottom()));
    } else if (!window->windowFlags().testFlag(Qt::FramelessWindowHint)) {
        margins = expectedFrameMargins(window);
    }
    const QRect frame = client.marginsAdded(margins);
    const QSize minimum = window->minimumSize().expandedTo(window->minimumSizeHint())
                          + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
    const QRect fitted = fitIntoArea(frame, minimum, area);
    if (fitted == frame)
        return false;
    window->setGeometry(fitted.marginsRemoved(margins));
    return true;
}

bool fitWindowIntoScreen(QWidget *window)
{
    const QRect frame = window->geometry().marginsAdded(frameMargins(window));
    QScreen *screen = QGuiApplication::screenAt(frame.center());
    if (!screen)
        screen = window->screen();
    return screen && fitWindowIntoArea(window, screen->availableGeometry());
}
