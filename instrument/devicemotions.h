#pragma once

#include <QObject>
#include <QVector>

class PendingMotion;

// The motions the device started itself. Each counts as the device's until
// that motion has ended, whatever became of the switch or group it belonged
// to: whether one of them may turn the filter wheel, and when everything the
// device moves has come to rest.
class DeviceMotions : public QObject
{
    Q_OBJECT

public:
    explicit DeviceMotions(QObject *parent = nullptr);

    // Counts the motion until it completes; returns it for chaining.
    PendingMotion *track(PendingMotion *motion);
    // The same for a motion that may turn the filter wheel.
    PendingMotion *trackWheel(PendingMotion *motion);
    bool anyRunning() const { return running > 0; }
    bool turnWheel() const { return wheelRunning > 0; }
    // Completes with true once every motion tracked so far and later has
    // ended; with none running, through the event loop.
    PendingMotion *whenAllEnded();

signals:
    // A tracked motion ended.
    void motionEnded();

private:
    PendingMotion *count(PendingMotion *motion, bool turnsWheel);

    int running = 0;
    int wheelRunning = 0;
    QVector<PendingMotion *> waiters;
};
