/*
 * Paints the status message itself, wrapped at words in the room left of the visible widgets and
 * shortened by wrappedToFit, while the tooltip holds the whole message. The minimum height leaves
 * two lines of the bar's font.
 */
#include "twolinestatusbar.h"

#include <QPainter>
#include <QSizeGrip>
#include <QStyleOption>

#include <algorithm>

namespace {

constexpr int textFlags = Qt::AlignLeading | Qt::AlignVCenter | Qt::TextWordWrap;

bool fits(const QString &text, const QFontMetrics &metrics, const QSize &room)
{
    // Lays the text out in a box as wide as the room and checks that its wrapped height stays
    // within the room's height.
    return metrics.boundingRect(QRect(QPoint(0, 0), room), textFlags, text).height() <= room.height();
}

} // namespace

QString wrappedToFit(const QString &text, const QFontMetrics &metrics, const QSize &room)
{
    if (fits(text, metrics, room))
        return text;
    QString shown = text;
    while (true) {
        // Drops one trailing word per pass: "beam blocked at shutter" tries "beam blocked at …",
        // then "beam blocked …"; with no space after the first character, the whole text is elided
        // at the width.
        const int space = shown.lastIndexOf(QLatin1Char(' '));
        if (space <= 0)
            return metrics.elidedText(text, Qt::ElideRight, room.width());
        shown.truncate(space);
        const QString cut = shown + QStringLiteral(" …");
        if (fits(cut, metrics, room))
            return cut;
    }
}

TwoLineStatusBar::TwoLineStatusBar(QWidget *parent)
    : QStatusBar(parent)
{
    // Two line spacings plus 4 pixels of margin.
    setMinimumHeight(2 * fontMetrics().lineSpacing() + 4);
    connect(this, &QStatusBar::messageChanged, this, [this](const QString &message) { setToolTip(message); });
}

// As QStatusBar paints a message, wrapped.
void TwoLineStatusBar::paintEvent(QPaintEvent *event)
{
    const QString message = currentMessage();
    if (message.isEmpty()) {
        // Without a message, QStatusBar paints its normal bar and widgets.
        QStatusBar::paintEvent(event);
        return;
    }
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    style()->drawPrimitive(QStyle::PE_PanelStatusBar, &option, &painter, this);
    // While a message shows, only the permanent widgets are visible.
    for (QWidget *item : findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!item->isVisible() || qobject_cast<QSizeGrip *>(item))
            continue;
        QStyleOption frame;
        // Each widget's frame reaches 2 pixels past it sideways and 1 up and down.
        frame.rect = item->geometry().adjusted(-2, -1, 2, 1);
        frame.palette = palette();
        frame.state = QStyle::State_None;
        style()->drawPrimitive(QStyle::PE_FrameStatusBarItem, &frame, &painter, item);
    }
    const QRect room = messageRoom();
    painter.setPen(palette().windowText().color());
    // The clip keeps wrapped text off the widgets on the right.
    painter.setClipRect(room);
    painter.drawText(room, textFlags, wrappedToFit(message, fontMetrics(), room.size()));
}

// Left of the first visible widget, as QStatusBar keeps it.
QRect TwoLineStatusBar::messageRoom() const
{
    // 12 pixels stay free at the right edge without widgets, 2 left of the first visible widget;
    // e.g. width 600 with a widget at x 450 gives room from 6 to 448, 442 wide.
    int right = width() - 12;
    for (QWidget *item : findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (item->isVisible() && !item->isWindow())
            right = std::min(right, item->x() - 2);
    }
    return QRect(6, 0, right - 6, height());
}
