/*
 * Lets a single content widget scroll only vertically by making the area as wide as the content
 * plus a vertical scroll bar and both frame sides. When the content's layout changes, the area
 * recomputes its hints.
 */
#include "verticalscrollarea.h"

#include <QEvent>
#include <QScrollBar>

VerticalScrollArea::VerticalScrollArea(QWidget *parent)
    : QScrollArea(parent)
{
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

int VerticalScrollArea::extraWidth() const
{
    // The scroll bar's width is always reserved, so the content is never narrowed when the bar
    // appears.
    return verticalScrollBar()->sizeHint().width() + 2 * frameWidth();
}

QSize VerticalScrollArea::minimumSizeHint() const
{
    const QSize base = QScrollArea::minimumSizeHint();
    if (!widget())
        return base;
    // The base height stays, so the area can shrink vertically and scroll while never getting
    // narrower than its content.
    return {widget()->minimumSizeHint().width() + extraWidth(), base.height()};
}

QSize VerticalScrollArea::sizeHint() const
{
    if (!widget())
        return QScrollArea::sizeHint();
    const QSize content = widget()->sizeHint();
    // Content height plus the top and bottom frame, so content that fits needs no scrolling.
    return {content.width() + extraWidth(), content.height() + 2 * frameWidth()};
}

bool VerticalScrollArea::eventFilter(QObject *watched, QEvent *event)
{
    // A new layout of the widget may change its minimum width: the layout
    // around this area asks again.
    if (watched == widget() && event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QScrollArea::eventFilter(watched, event);
}
