/*
 * Runs one conversion at a time on the global thread pool; the watcher's finished signal drives
 * the queue, and convert starts a job at once when idle or else overwrites the single waiting job.
 */
#include "sensorpictureconverter.h"

#include "cameraimages.h"

#include <QtConcurrent>

SensorPictureConverter::SensorPictureConverter(QObject *parent)
    : QObject(parent)
{
    connect(&watcher, &QFutureWatcherBase::finished, this, &SensorPictureConverter::converted);
}

void SensorPictureConverter::convert(const QSize &frameSize, const QVector<uint16_t> &pixels, const QSize &shown)
{
    const Job job{frameSize, pixels, shown};
    if (watcher.isFinished())
        start(job);
    else
        waiting = job;
}

void SensorPictureConverter::start(const Job &job)
{
    runningFrameSize = job.frameSize;
    watcher.setFuture(QtConcurrent::run(
        [job] { return monoFrameToScaledImage(job.frameSize, job.pixels, job.shown); }));
}

void SensorPictureConverter::converted()
{
    const QImage picture = watcher.result();
    // Read before start overwrites it for the waiting job, so the size sent matches this picture.
    const QSize frameSize = runningFrameSize;
    // The next job starts before this picture is handed on, so conversion runs while the GUI uses
    // it.
    if (waiting) {
        start(*waiting);
        waiting.reset();
    }
    if (!picture.isNull())
        emit pictureReady(picture, frameSize);
}
