#pragma once

#include <QFutureWatcher>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QVector>

#include <cstdint>
#include <optional>

// Spectral frames into sensor pictures of the size shown, on the global
// pool, one at a time. Of the frames that arrive meanwhile only the newest
// waits, so a slow machine shows fewer pictures and the GUI thread only
// hands ready ones on.
class SensorPictureConverter : public QObject
{
    Q_OBJECT

public:
    explicit SensorPictureConverter(QObject *parent = nullptr);

    void convert(const QSize &frameSize, const QVector<uint16_t> &pixels, const QSize &shown);

signals:
    // A picture of a frame of frameSize, at most as large as asked.
    void pictureReady(const QImage &picture, const QSize &frameSize);

private:
    struct Job
    {
        QSize frameSize;
        QVector<uint16_t> pixels;
        QSize shown;
    };

    void start(const Job &job);
    void converted();

    QFutureWatcher<QImage> watcher;
    QSize runningFrameSize;
    std::optional<Job> waiting;
};
