#pragma once

#include "videoframes.h"

#include <QObject>
#include <QQueue>
#include <QTimer>

#include <functional>
#include <optional>

class ASI1600MMC;

// How far the device trusts the spectral camera. The camera's own limits run
// on its thread, which may hang, so the device keeps times of its own from
// when it asked the camera or the camera last answered: an acquisition asked
// is answered within a limit, an exposure ends within its time and a margin,
// a preview's next frame comes within the camera's own frame wait
// (FrameWait) and a margin, the first one also within the camera's start.
// An exposure not ended by its time and half a second is overdue, and stays
// so until it has ended.
//
// Each answer is timed on the camera's thread, where it happened, so a
// device thread that was busy neither lengthens a limit nor shortens one: a
// preview frame that the camera read while its receivers were behind
// counts from its read. The answers reach the device through this object,
// in their order; those already queued are taken in together, and the
// camera is judged once all of them are in. A child of the device, on its
// thread.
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
    // The camera's answers, passed on as they are taken in; changed()
    // follows the last of those taken in together.
    void acquisitionStarted();
    void acquisitionNotStarted();
    void acquisitionEnded(qint64 integrationEndMs);
    // Answers were taken in, or the exposure owed became overdue; said
    // before a silence judged at the same time.
    void changed();
    // The camera owes past the device's limit, or gave up the preview frame
    // it waited for: once for what it owes.
    void silent();

private:
    struct Answer
    {
        enum class Kind { Started, NotStarted, Ended, Frame, FrameGivenUp };
        Kind kind;
        qint64 atMs = 0;              // when it happened, on the camera's thread
        int exposureUs = 0;           // the camera's exposure time then
        qint64 integrationEndMs = 0;  // Ended
        bool videoFrame = false;      // Frame
    };
    void post(Answer answer);
    void arrived(const Answer &answer);
    void takeIn();
    void pass(const Answer &answer);
    void judge(bool answersTakenIn);
    void heard(qint64 atMs, int exposureUs);
    void follow();
    void watch();
    qint64 silentFor() const;
    long exposureUs() const;
    qint64 overdueLimit() const;
    std::optional<qint64> silenceLimit();

    ASI1600MMC *camera;
    std::function<Owed()> owedNow;
    Owed owed = Owed::Nothing;              // as last followed
    QQueue<Answer> inbox;                   // answers being taken in together
    bool takingIn = false;
    qint64 heardAtMs;                       // the device asked or the camera answered
    int heardExposureUs = 0;                // the camera's exposure time then
    FrameWait frameWait;                    // the preview's next frame, by the camera's rule
    bool firstFrame = false;                // the preview has sent none yet
    bool frameGivenUp = false;              // the camera gave up the frame owed
    bool overdue = false;
    bool givenUp = false;                   // called silent for what it owes
    QTimer deadline;                        // the next time to judge
};
