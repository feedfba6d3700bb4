#include "cameratrust.h"

#include "asi1600mmc.h"
#include "beamreport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <algorithm>

namespace {

// An acquisition asked and not answered; also what the camera's start of a
// stream may add to its first frame.
constexpr qint64 startAnswerLimit = 2000; // ms
// Beyond the exposure time: the camera's own allowance for the read-out
// (asi1600mmc.cpp) and the time its end takes to reach the device.
constexpr qint64 exposureEndMargin = 3000; // ms
// Beyond the camera's own wait for a preview frame.
constexpr qint64 previewFrameMargin = 1000; // ms

// The clock of the camera's answers (asi1600mmc.h), on any thread.
qint64 nowMs()
{
    return QDeadlineTimer::current().deadline();
}

} // namespace

CameraTrust::CameraTrust(ASI1600MMC *camera, std::function<Owed()> owed, QObject *parent)
    : QObject(parent)
    , camera(camera)
    , owedNow(std::move(owed))
    , heardAtMs(nowMs())
{
    deadline.setSingleShot(true);
    deadline.setTimerType(Qt::PreciseTimer);
    connect(&deadline, &QTimer::timeout, this, &CameraTrust::takeIn);
    // Run on the camera's thread as it answers.
    using Kind = Answer::Kind;
    connect(camera, &ASI1600MMC::acquisitionStarted, this, [this] { post({Kind::Started}); }, Qt::DirectConnection);
    connect(camera, &ASI1600MMC::acquisitionNotStarted, this, [this] { post({Kind::NotStarted}); },
            Qt::DirectConnection);
    connect(camera, &ASI1600MMC::acquisitionEnded, this, [this](qint64 integrationEndMs) {
        Answer answer{Kind::Ended};
        answer.integrationEndMs = integrationEndMs;
        post(answer);
    }, Qt::DirectConnection);
    connect(camera, &ASI1600MMC::aciqusitionFinished, this,
            [this](const QSize &, const QVector<uint16_t> &, bool videoFrame) {
                Answer answer{Kind::Frame};
                answer.videoFrame = videoFrame;
                post(answer);
            }, Qt::DirectConnection);
    connect(camera, &CameraInterface::videoFrameTimedOut, this, [this] { post({Kind::FrameGivenUp}); },
            Qt::DirectConnection);
}

void CameraTrust::asked()
{
    heard(nowMs(), camera->exposureTime());
    review();
}

void CameraTrust::review()
{
    follow();
    watch();
}

// On the camera's thread: the answer is timed where it happened.
void CameraTrust::post(Answer answer)
{
    answer.atMs = nowMs();
    answer.exposureUs = camera->exposureTime();
    QMetaObject::invokeMethod(this, [this, answer] { arrived(answer); }, Qt::QueuedConnection);
}

void CameraTrust::arrived(const Answer &answer)
{
    inbox.enqueue(answer);
    if (!takingIn)
        takeIn();
}

// The answers already queued come first, all of them: the camera is judged
// by what it did, neither by when this thread got round to looking nor
// between two answers that were waiting together.
void CameraTrust::takeIn()
{
    takingIn = true;
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    takingIn = false;
    const bool answersTakenIn = !inbox.isEmpty();
    while (!inbox.isEmpty())
        pass(inbox.dequeue());
    judge(answersTakenIn);
}

void CameraTrust::pass(const Answer &answer)
{
    switch (answer.kind) {
    case Answer::Kind::Started:
        heard(answer.atMs, answer.exposureUs);
        emit acquisitionStarted();
        break;
    case Answer::Kind::NotStarted:
        heard(answer.atMs, answer.exposureUs);
        emit acquisitionNotStarted();
        break;
    case Answer::Kind::Ended:
        heard(answer.atMs, answer.exposureUs);
        emit acquisitionEnded(answer.integrationEndMs);
        break;
    case Answer::Kind::Frame:
        heard(answer.atMs, answer.exposureUs);
        follow();
        if (answer.videoFrame && owed == Owed::Frame) {
            frameWait.arrived(answer.exposureUs);
            firstFrame = false;
        }
        break;
    case Answer::Kind::FrameGivenUp:
        // The camera's own frame wait ended without the frame: it closes
        // itself next, but it is silent rather than lost.
        follow();
        if (owed == Owed::Frame && !givenUp) {
            givenUp = true;
            emit silent();
        }
        break;
    }
}

// Once every answer queued is in: an overdue exposure is said first, then
// a silence.
void CameraTrust::judge(bool answersTakenIn)
{
    follow();
    const bool becameOverdue = owed == Owed::ExposureEnd && !overdue && silentFor() > overdueLimit();
    overdue = overdue || becameOverdue;
    if (answersTakenIn || becameOverdue)
        emit changed();
    follow();
    const std::optional<qint64> limit = silenceLimit();
    if (limit && !givenUp && silentFor() > *limit) {
        givenUp = true;
        emit silent();
    }
    review();
}

// Answers are passed on in their order; one timed before the device's
// latest ask does not move the clock back.
void CameraTrust::heard(qint64 atMs, int exposureUs)
{
    if (atMs >= heardAtMs) {
        heardAtMs = atMs;
        heardExposureUs = exposureUs;
    }
    givenUp = false;
}

// A new debt starts its own judgement.
void CameraTrust::follow()
{
    const Owed now = owedNow();
    if (now == owed)
        return;
    owed = now;
    overdue = false;
    givenUp = false;
    if (owed == Owed::Frame) {
        frameWait.started();
        firstFrame = true;
    }
}

void CameraTrust::watch()
{
    std::optional<qint64> next = givenUp ? std::nullopt : silenceLimit();
    if (next && owed == Owed::ExposureEnd && !overdue)
        next = std::min(*next, overdueLimit());
    if (!next) {
        deadline.stop();
        return;
    }
    deadline.start(int(std::max<qint64>(0, *next + 1 - silentFor())));
}

// Since the device asked or the camera last answered; a preview's frame
// counts from when the camera read it, also while it waits to be emitted
// because the device's thread is behind.
qint64 CameraTrust::silentFor() const
{
    qint64 since = heardAtMs;
    if (owed == Owed::Frame)
        since = std::max(since, camera->frameReadAt());
    return nowMs() - since;
}

// An exposure time set since the start counts when it is longer.
long CameraTrust::exposureUs() const
{
    return std::max(0, std::max(heardExposureUs, camera->exposureTime()));
}

qint64 CameraTrust::overdueLimit() const
{
    return exposureUs() / 1000 + beamWaitAllowance;
}

// How long after the device last asked or heard from the camera it stays silent.
std::optional<qint64> CameraTrust::silenceLimit()
{
    switch (owed) {
    case Owed::Answer:
        return startAnswerLimit;
    case Owed::ExposureEnd:
        return exposureUs() / 1000 + exposureEndMargin;
    case Owed::Frame:
        return frameWait.limit(camera->exposureTime()) + previewFrameMargin + (firstFrame ? startAnswerLimit : 0);
    case Owed::Nothing:
        break;
    }
    return std::nullopt;
}
