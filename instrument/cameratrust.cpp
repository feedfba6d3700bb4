#include "cameratrust.h"

#include "asi1600mmc.h"
#include "beamreport.h"

#include <QCoreApplication>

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

} // namespace

CameraTrust::CameraTrust(ASI1600MMC *camera, std::function<Owed()> owed, QObject *parent)
    : QObject(parent)
    , camera(camera)
    , owedNow(std::move(owed))
{
    heardAt.start();
    deadline.setSingleShot(true);
    deadline.setTimerType(Qt::PreciseTimer);
    connect(&deadline, &QTimer::timeout, this, &CameraTrust::look);
    connect(camera, &ASI1600MMC::acquisitionStarted, this, [this] {
        heard();
        emit acquisitionStarted();
    }, Qt::QueuedConnection);
    connect(camera, &ASI1600MMC::acquisitionNotStarted, this, [this] {
        heard();
        emit acquisitionNotStarted();
    }, Qt::QueuedConnection);
    connect(camera, &ASI1600MMC::acquisitionEnded, this, [this](qint64 integrationEndMs) {
        heard();
        emit acquisitionEnded(integrationEndMs);
    }, Qt::QueuedConnection);
    connect(camera, &ASI1600MMC::aciqusitionFinished, this,
            [this](const QSize &, const QVector<uint16_t> &, bool videoFrame) { frameArrived(videoFrame); },
            Qt::QueuedConnection);
    connect(camera, &CameraInterface::videoFrameTimedOut, this, &CameraTrust::frameGivenUp, Qt::QueuedConnection);
}

void CameraTrust::asked()
{
    heard();
    review();
}

void CameraTrust::review()
{
    follow();
    watch();
}

void CameraTrust::heard()
{
    heardAt.start();
    heardExposureUs = camera->exposureTime();
    givenUp = false;
}

void CameraTrust::frameArrived(bool videoFrame)
{
    heard();
    follow();
    if (videoFrame && owed == Owed::Frame) {
        frameWait.arrived(camera->exposureTime());
        firstFrame = false;
    }
    watch();
}

// The camera's own frame wait ended without the frame: it closes itself
// next, but it is silent rather than lost.
void CameraTrust::frameGivenUp()
{
    follow();
    if (owed != Owed::Frame || givenUp)
        return;
    givenUp = true;
    emit silent();
    review();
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

// The answers already queued come first: the camera is judged by what it
// did, not by when this thread got round to looking.
void CameraTrust::look()
{
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    follow();
    if (owed == Owed::ExposureEnd && !overdue && heardAt.hasExpired(overdueLimit())) {
        overdue = true;
        emit exposureOverdue();
    }
    const std::optional<qint64> limit = silenceLimit();
    if (limit && !givenUp && heardAt.hasExpired(*limit)) {
        givenUp = true;
        emit silent();
    }
    review();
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
    deadline.start(int(std::max<qint64>(0, *next + 1 - heardAt.elapsed())));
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
