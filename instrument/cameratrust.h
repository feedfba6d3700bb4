#pragma once

#include "videoframes.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>
#include <optional>

class ASI1600MMC;

// How far the device trusts the spectral camera. The camera's own limits run
// on its thread, which may hang, so the device keeps times of its own from
// when it asked the camera or last heard from it: an acquisition asked is
// answered within a limit, an exposure ends within its time and a margin,
// a preview's next frame comes within the camera's own frame wait
// (FrameWait) and a margin, the first one also within the camera's start.
// An exposure not ended by its time and half a second is overdue.
//
// The camera's answers reach the device through this object, in their
// order. Those already queued are taken in before the camera is judged, so
// a device thread that was busy never counts against the camera. A child of
// the device, on its thread.
class CameraTrust : public QObject
{
    Q_OBJECT

public:
    // What the camera owes the device.
    enum class Owed { Nothing, Answer, ExposureEnd, Frame };

    // owed tells what the camera owes now; review() follows its changes.
    CameraTrust(ASI1600MMC *camera, std::function<Owed()> owed, QObject *parent);

    // An acquisition was asked of the camera.
    void asked();
    // What the camera owes may have changed.
    void review();
    // The exposure owed has not ended by its time and half a second.
    bool isExposureOverdue() const { return overdue; }

signals:
    // The camera's answers, passed on as they are taken in.
    void acquisitionStarted();
    void acquisitionNotStarted();
    void acquisitionEnded(qint64 integrationEndMs);
    // The exposure owed became overdue; said before a silence.
    void exposureOverdue();
    // The camera owes past the device's limit, or gave up the preview frame
    // it waited for: once for what it owes.
    void silent();

private:
    void heard();
    void frameArrived(bool videoFrame);
    void frameGivenUp();
    void follow();
    void look();
    void watch();
    long exposureUs() const;
    qint64 overdueLimit() const;
    std::optional<qint64> silenceLimit();

    ASI1600MMC *camera;
    std::function<Owed()> owedNow;
    Owed owed = Owed::Nothing;              // as last followed
    QElapsedTimer heardAt;                  // since the device asked or heard from the camera
    int heardExposureUs = 0;                // the camera's exposure time then
    FrameWait frameWait;                    // the preview's next frame, by the camera's rule
    bool firstFrame = false;                // the preview has sent none yet
    bool overdue = false;
    bool givenUp = false;                   // called silent for what it owes
    QTimer deadline;                        // the next time to judge
};
