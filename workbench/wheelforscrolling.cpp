#include "wheelforscrolling.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>

namespace {

// Hands the wheel events of controls without focus to the area's scroll bar.
class WheelToScrollBar : public QObject
{
public:
    explicit WheelToScrollBar(QScrollArea *area)
        : QObject(area)
        , area(area)
    {
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Wheel || static_cast<QWidget *>(watched)->hasFocus())
            return false;
        QCoreApplication::sendEvent(area->verticalScrollBar(), event);
        return true;
    }

private:
    QScrollArea *area;
};

template<typename Control>
void guard(QWidget *panel, QObject *filter)
{
    for (Control *control : panel->findChildren<Control *>()) {
        // The scroll bars of lists and text fields keep their wheel.
        if (qobject_cast<QScrollBar *>(control))
            continue;
        // A wheel over the control would give it the focus first.
        if (control->focusPolicy() == Qt::WheelFocus)
            control->setFocusPolicy(Qt::StrongFocus);
        control->installEventFilter(filter);
    }
}

} // namespace

void keepWheelForScrolling(QScrollArea *area)
{
    QWidget *panel = area->widget();
    if (!panel)
        return;
    auto *filter = new WheelToScrollBar(area);
    guard<QAbstractSpinBox>(panel, filter);
    guard<QAbstractSlider>(panel, filter);
    guard<QComboBox>(panel, filter);
}
