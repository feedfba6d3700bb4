#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QPointer>

class QWidget;

// Tells when a window manager may have framed, moved or reframed a window.
// On X11 a frame comes as a new parent and a _NET_FRAME_EXTENTS property,
// which bring no Qt event of their own; the signal follows, queued, each
// property, parent or configure change of the window's native window, after
// Qt has taken it in.
class WindowFrameWatcher : public QObject, public QAbstractNativeEventFilter
{
    Q_OBJECT

public:
    WindowFrameWatcher(QWidget *window, QObject *parent);
    ~WindowFrameWatcher() override;

    bool nativeEventFilter(const QByteArray &eventType, void *message, long *result) override;

signals:
    void frameMayHaveChanged();

private:
    QPointer<QWidget> window;
    bool pending = false;
};
