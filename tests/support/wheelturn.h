#pragma once

#include <QApplication>
#include <QWheelEvent>
#include <QWidget>
#include <QtTest>
#include <qtestspontaneevent.h>

// Turns the wheel by notches (up when positive) over widget, as the window
// system delivers it: it may give the focus and goes on to the parents.
inline void turnWheel(QWidget *widget, int notches)
{
    const QPointF centre = QRectF(widget->rect()).center();
    QWheelEvent event(centre, widget->mapToGlobal(centre.toPoint()), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&event);
    QApplication::sendEvent(widget, &event);
}
