/*
 * Draws the text cut with an ellipsis when it is wider than the content area, and reports a
 * minimum width of only the ellipsis, so layouts can shrink the label.
 */
#include "elidedlabel.h"

#include <QPainter>
#include <QStyle>

namespace {

const QString ellipsis = QStringLiteral("…");

} // namespace

ElidedLabel::ElidedLabel(QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
}

QSize ElidedLabel::minimumSizeHint() const
{
    const QSize hint = QLabel::minimumSizeHint();
    const QMargins room = contentsMargins() + QMargins(margin(), 0, margin(), 0);
    // The width is the ellipsis plus the contents margins and the label's margin on both sides;
    // the height stays QLabel's.
    return QSize(fontMetrics().horizontalAdvance(ellipsis) + room.left() + room.right(), hint.height());
}

void ElidedLabel::paintEvent(QPaintEvent *event)
{
    const QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, room.width());
    // Text that fits is painted by QLabel as usual.
    if (shown == text()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    drawFrame(&painter);
    style()->drawItemText(&painter, room, QStyle::visualAlignment(layoutDirection(), alignment()), palette(),
                          isEnabled(), shown, foregroundRole());
}
