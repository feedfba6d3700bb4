/*
 * Watches the X events of one widget's native window and, for property, reparent, configure or map
 * notices, emits frameMayHaveChanged later from the event loop. The filter is installed for the
 * watcher's lifetime and never consumes events. While one emission is queued, further matching
 * events are ignored, so a burst yields one signal.
 */
#include "windowframewatcher.h"

#include <QCoreApplication>
#include <QWidget>

#include <xcb/xcb.h>

namespace {

// The native window an X event is about, when it may change the frame.
xcb_window_t frameEventWindow(const xcb_generic_event_t *event)
{
    // Clearing the high bit also accepts events sent by other clients, such as a window manager's
    // synthetic ConfigureNotify.
    switch (event->response_type & ~0x80) {
    case XCB_PROPERTY_NOTIFY:
        return reinterpret_cast<const xcb_property_notify_event_t *>(event)->window;
    case XCB_REPARENT_NOTIFY:
        return reinterpret_cast<const xcb_reparent_notify_event_t *>(event)->window;
    case XCB_CONFIGURE_NOTIFY:
        return reinterpret_cast<const xcb_configure_notify_event_t *>(event)->window;
    case XCB_MAP_NOTIFY:
        return reinterpret_cast<const xcb_map_notify_event_t *>(event)->window;
    default:
        return XCB_WINDOW_NONE;
    }
}

} // namespace

WindowFrameWatcher::WindowFrameWatcher(QWidget *window, QObject *parent)
    : QObject(parent)
    , window(window)
{
    QCoreApplication::instance()->installNativeEventFilter(this);
}

WindowFrameWatcher::~WindowFrameWatcher()
{
    QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool WindowFrameWatcher::nativeEventFilter(const QByteArray &eventType, void *message, long *)
{
    if (pending || !window || eventType != "xcb_generic_event_t")
        return false;
    const xcb_window_t target = frameEventWindow(static_cast<const xcb_generic_event_t *>(message));
    // Dropping window-less events first means a widget whose internalWinId is still 0 matches
    // nothing.
    if (target == XCB_WINDOW_NONE || target != xcb_window_t(window->internalWinId()))
        return false;
    // Qt handles the event after this filter.
    pending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Reset before emitting, so events caused by a slot can queue another signal.
            pending = false;
            emit frameMayHaveChanged();
        },
        Qt::QueuedConnection);
    return false;
}
