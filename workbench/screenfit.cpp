#include "screenfit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>

#include <algorithm>

QRect fitIntoArea(const QRect &frame, const QSize &minimum, const QRect &area)
{
    const QSize size = frame.size().boundedTo(area.size()).expandedTo(minimum);
    const int x = std::max(std::min(frame.left(), area.left() + area.width() - size.width()), area.left());
    const int y = std::max(std::min(frame.top(), area.top() + area.height() - size.height()), area.top());
    return QRect(QPoint(x, y), size);
}

void fitWindowIntoArea(QWidget *window, const QRect &area)
{
    // A window's position is that of its frame.
    QRect frame = window->frameGeometry();
    const QRect client = window->geometry();
    QMargins margins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                     frame.bottom() - client.bottom());
    // Before the window manager framed it, its title bar is estimated as Qt's restore does.
    if (frame == client && !window->windowFlags().testFlag(Qt::FramelessWindowHint)) {
        margins.setTop(window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window));
        frame.setBottom(frame.bottom() + margins.top());
    }
    const QSize minimum = window->minimumSize().expandedTo(window->minimumSizeHint())
                          + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
    const QRect fitted = fitIntoArea(frame, minimum, area);
    if (fitted == frame)
        return;
    window->resize(fitted.marginsRemoved(margins).size());
    window->move(fitted.topLeft());
}

void fitWindowIntoScreen(QWidget *window)
{
    QScreen *screen = QGuiApplication::screenAt(window->frameGeometry().center());
    if (!screen)
        screen = window->screen();
    if (screen)
        fitWindowIntoArea(window, screen->availableGeometry());
}
