// Video streams on the thread "Cameras": a stalled frame read holds up
// neither an abort nor the end of a camera or the device, the two cameras
// stream beside each other, and frames do not pile up while the receiver is
// busy.
#include "camerafixture.h"
#include "hardwaredescription.h"
#include "ramanspectrometerdevice.h"
#include "replytimeout.h"
#include "sharedresources.h"
#include "simulatedinstrument.h"
#include "testenvironment.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <memory>

using namespace AsiSimulation;

namespace {

// The longest wait of a camera's frame reads, empty when each waited at
// most one slice: then the camera thread serves an abort, a destruction or
// the other camera between two slices, however busy the machine.
QString longerThanASlice(Camera which)
{
    int longest = 0;
    for (const VideoDataCall &read : videoReads(which))
        longest = std::max(longest, read.waitMs);
    return longest <= FrameWait::sliceMs ? QString() : QStringLiteral("a read waited %1 ms").arg(longest);
}

} // namespace

class TestCameraStreams : public CameraTestCase
{
    Q_OBJECT

private:
    QTemporaryDir settingsDir;
    QString descriptionPath;

    // Starts a stream whose frame never comes and returns once it waits for it.
    bool startStalledStream(CameraInterface *camera, Camera which)
    {
        setFault(which, Fault::VideoTimesOut, true);
        const int before = videoReads(which).size();
        cameras->post(camera, which == SpectralCamera ? "acquireVideo" : "acquireVideoColor");
        return QTest::qWaitFor([&] { return videoReads(which).size() > before; }, 10000);
    }

    // Aborts the camera and waits until its thread has seen it.
    void abortAndWait(CameraInterface *camera)
    {
        camera->abortAcquisition();
        cameras->drain(camera);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(settingsDir.isValid());
        isolateTestEnvironment(QStringLiteral("tst_camerastreams"), settingsDir.path());
        allowSlowCardReplies();
        initSharedResources();
        QFile resource(QStringLiteral(":/hardware-default-config.json"));
        HardwareDescription description;
        QVERIFY(resource.open(QIODevice::ReadOnly) && description.fromJson(resource.readAll()));
        descriptionPath = settingsDir.filePath(QStringLiteral("hardware.json"));
        QVERIFY(description.saveToFile(descriptionPath));
    }

    void stalledFrameRead_data()
    {
        QTest::addColumn<int>("camera");
        QTest::addColumn<int>("exposureUs");
        QTest::newRow("spectral, 1 ms") << int(SpectralCamera) << 1000;
        QTest::newRow("spectral, 100 ms") << int(SpectralCamera) << 100000;
        QTest::newRow("spectral, 2 s") << int(SpectralCamera) << 2000000;
        QTest::newRow("imaging, 1 s") << int(ImagingCamera) << 1000000;
    }

    // The frame read is waited for in short slices: an abort and the end of
    // the camera come within one frame period.
    void stalledFrameRead()
    {
        QFETCH(int, camera);
        QFETCH(int, exposureUs);
        const Camera which = Camera(camera);
        CameraInterface *cam = which == SpectralCamera ? static_cast<CameraInterface *>(cameras->spectralCamera(exposureUs))
                                                       : cameras->imagingCamera(exposureUs);
        QVERIFY(startStalledStream(cam, which));
        abortAndWait(cam);
        const char *stopped = which == SpectralCamera ? "video capture stopped." : "capture stopped.";
        QCOMPARE(log->count(QtInfoMsg, stopped), 1);
        QVERIFY2(longerThanASlice(which).isEmpty(), qPrintable(longerThanASlice(which)));

        // At 1 ms the frame is given up after 502 ms, which closes the camera.
        QVERIFY(cameras->call(cam, "tryConnect"));
        QVERIFY(startStalledStream(cam, which));
        cameras->destroy(cam);
        QVERIFY2(longerThanASlice(which).isEmpty(), qPrintable(longerThanASlice(which)));
        QVERIFY(!isOpen(which));
    }

    void deviceEndsDuringAStalledRead_data()
    {
        QTest::addColumn<int>("exposureUs");
        QTest::newRow("1 ms") << 1000;
        QTest::newRow("2 s") << 2000000;
    }

    // Closing the program ends the device, which waits for the camera thread.
    void deviceEndsDuringAStalledRead()
    {
        QFETCH(int, exposureUs);
        startSimulatedInstrument();
        setCameraPresent(SpectralCamera, true);
        setCameraPresent(ImagingCamera, true);
        auto device = std::make_unique<RamanSpectrometerDevice>(descriptionPath);
        QTRY_VERIFY_WITH_TIMEOUT(device->spectralCamera()->isConnected() && device->imagingCamera()->isConnected(),
                                 20000);
        ASI1600MMC *spectral = device->spectralCamera();
        ASI185Cam *imaging = device->imagingCamera();
        QMetaObject::invokeMethod(spectral, "SetExpTime", Qt::BlockingQueuedConnection, Q_ARG(int, exposureUs));
        QMetaObject::invokeMethod(imaging, "SetExpTime", Qt::BlockingQueuedConnection, Q_ARG(int, exposureUs));
        setFault(SpectralCamera, Fault::VideoTimesOut, true);
        setFault(ImagingCamera, Fault::VideoTimesOut, true);
        cameras->post(spectral, "acquireVideo");
        cameras->post(imaging, "acquireVideoColor");
        QTRY_VERIFY_WITH_TIMEOUT(!videoReads(SpectralCamera).isEmpty() && !videoReads(ImagingCamera).isEmpty(), 10000);

        device.reset();
        QVERIFY2(longerThanASlice(SpectralCamera).isEmpty(), qPrintable(longerThanASlice(SpectralCamera)));
        QVERIFY2(longerThanASlice(ImagingCamera).isEmpty(), qPrintable(longerThanASlice(ImagingCamera)));
        QVERIFY(!isOpen(SpectralCamera));
        QVERIFY(!isOpen(ImagingCamera));
    }

    void streamsBesideEachOther_data()
    {
        QTest::addColumn<bool>("spectralFirst");
        QTest::newRow("imaging started during spectral video") << true;
        QTest::newRow("spectral started during imaging video") << false;
    }

    // Either camera starts, delivers, stops and aborts while the other streams.
    void streamsBesideEachOther()
    {
        QFETCH(bool, spectralFirst);
        auto *spectral = cameras->spectralCamera(20000);
        auto *imaging = cameras->imagingCamera(20000);
        CameraRecorder spectralFrames(spectral);
        CameraRecorder imagingFrames(imaging);
        CameraInterface *first = spectral;
        CameraInterface *second = imaging;
        const CameraRecorder *firstFrames = &spectralFrames;
        const CameraRecorder *secondFrames = &imagingFrames;
        if (!spectralFirst) {
            std::swap(first, second);
            std::swap(firstFrames, secondFrames);
        }
        auto start = [&](CameraInterface *camera) {
            cameras->post(camera, camera == spectral ? "acquireVideo" : "acquireVideoColor");
        };

        start(first);
        QTRY_VERIFY_WITH_TIMEOUT(firstFrames->frames() >= 3, 10000);
        start(second);
        int mark = firstFrames->frames();
        QTRY_VERIFY_WITH_TIMEOUT(secondFrames->frames() >= 3 && firstFrames->frames() >= mark + 3, 10000);

        // The first camera's abort does not wait for the second stream.
        abortAndWait(first);
        mark = secondFrames->frames();
        QTRY_VERIFY_WITH_TIMEOUT(secondFrames->frames() >= mark + 3, 10000);

        // Started again, it streams beside the second one, which then stops.
        start(first);
        mark = firstFrames->frames();
        QTRY_VERIFY_WITH_TIMEOUT(firstFrames->frames() >= mark + 3, 10000);
        abortAndWait(second);
        mark = firstFrames->frames();
        QTRY_VERIFY_WITH_TIMEOUT(firstFrames->frames() >= mark + 3, 10000);
        abortAndWait(first);

        QCoreApplication::processEvents();
        QVERIFY2(longerThanASlice(SpectralCamera).isEmpty(), qPrintable(longerThanASlice(SpectralCamera)));
        QVERIFY2(longerThanASlice(ImagingCamera).isEmpty(), qPrintable(longerThanASlice(ImagingCamera)));
        QVERIFY(!spectralFrames.videoFlags.contains(false));
        QCOMPARE(videoStarts(SpectralCamera), spectralFirst ? 2 : 1);
        QCOMPARE(videoStarts(ImagingCamera), spectralFirst ? 1 : 2);
        QCOMPARE(videoStops(SpectralCamera), videoStarts(SpectralCamera));
        QCOMPARE(videoStops(ImagingCamera), videoStarts(ImagingCamera));
        QVERIFY(spectral->isConnected() && imaging->isConnected());
        cameras->destroy(spectral);
        cameras->destroy(imaging);
    }

    // While the main thread does not take frames, at most a few wait in its
    // queue; the newest frame replaces older ones. A final exposure always
    // arrives.
    void busyReceiverGetsTheNewestFrames()
    {
        auto *camera = cameras->spectralCamera(32);
        CameraRecorder events(camera);
        std::atomic<int> emitted{0};
        connect(camera, &ASI1600MMC::aciqusitionFinished, camera, [&] { ++emitted; }, Qt::DirectConnection);
        cameras->post(camera, "acquireVideo");
        QTRY_VERIFY_WITH_TIMEOUT(events.frames() >= 3, 10000);

        auto successfulReads = [] {
            const QVector<VideoDataCall> reads = videoReads(SpectralCamera);
            return int(std::count_if(reads.cbegin(), reads.cend(),
                                     [](const VideoDataCall &r) { return r.result == ASI_OK; }));
        };
        const int readBefore = successfulReads();
        QThread::sleep(2); // the receiver is busy
        const int inFlight = emitted - events.frames();
        QVERIFY2(inFlight <= FramePacer::maxInFlight, qPrintable(QString::number(inFlight)));
        QVERIFY2(successfulReads() - readBefore >= 20, qPrintable(QString::number(successfulReads() - readBefore)));

        // The stream goes on once the receiver is back.
        const int mark = events.frames();
        QTRY_VERIFY_WITH_TIMEOUT(events.frames() >= mark + inFlight + 3, 10000);

        // With the receiver busy again and frames in flight, the final exposure is emitted all the same.
        QThread::msleep(300);
        camera->abortAcquisition();
        cameras->post(camera, "acquireImage");
        QThread::msleep(500);
        QTRY_VERIFY_WITH_TIMEOUT(events.videoFlags.contains(false), 10000);
        cameras->drain(camera);
        QCoreApplication::processEvents();
        QCOMPARE(events.videoFlags.count(false), 1);
        QCOMPARE(events.monoSizes.last(), spectralBand.size());
        cameras->destroy(camera);
    }

    // Buffers go back into use once every receiver has let go of them.
    void frameBuffersAreReused()
    {
        VideoFrames<uint16_t> frames;
        QSet<const uint16_t *> buffers;
        QVector<QVector<uint16_t>> held;
        QSize size;
        for (int k = 0; k < 20; ++k) {
            QVector<uint16_t> &buffer = frames.readBuffer(64);
            buffers.insert(buffer.constData());
            buffer[0] = uint16_t(k);
            frames.frameRead(QSize(8, 8));
            if (k % 2 == 0) // every other frame is dropped by a newer one
                continue;
            QVERIFY(frames.hasWaiting());
            const QVector<uint16_t> frame = frames.takeWaiting(&size);
            QVERIFY(!frames.hasWaiting());
            QCOMPARE(size, QSize(8, 8));
            QCOMPARE(int(frame[0]), k);
        }
        // Read, waiting, and the few kept for reuse.
        QVERIFY2(buffers.size() <= FramePacer::maxInFlight + 3, qPrintable(QString::number(buffers.size())));

        // A receiver that keeps its frames gets buffers nobody else writes into.
        for (int k = 0; k < 6; ++k) {
            frames.readBuffer(64)[0] = uint16_t(100 + k);
            frames.frameRead(QSize(8, 8));
            held.append(frames.takeWaiting(&size));
        }
        for (int k = 0; k < held.size(); ++k)
            QCOMPARE(int(held[k][0]), 100 + k);
    }
};

QTEST_GUILESS_MAIN(TestCameraStreams)
#include "tst_camerastreams.moc"
