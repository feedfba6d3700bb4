// Single exposures and video streams of both cameras on the thread
// "Cameras": frames, aborts, queued settings during streaming, faults.
#include "camerafixture.h"
#include "testenvironment.h"

#include <QDeadlineTimer>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <memory>

using namespace AsiSimulation;

// Each test function gets a reset simulation, a new camera thread and a new log from
// CameraTestCase. The settings folder lasts for the whole case.
class TestCameraAcquisition : public CameraTestCase
{
    Q_OBJECT

private:
    QTemporaryDir settingsDir;

    // Blocks the camera thread until the returned semaphore is released.
    std::shared_ptr<QSemaphore> blockCameraThread(QObject *camera)
    {
        auto gate = std::make_shared<QSemaphore>();
        // Queued, so the camera thread waits in acquire once it reaches this call. Everything
        // posted after it waits until release. The semaphore is shared so it lives as long as
        // either side holds it.
        QMetaObject::invokeMethod(camera, [gate] { gate->acquire(); }, Qt::QueuedConnection);
        return gate;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(settingsDir.isValid());
        isolateTestEnvironment(QStringLiteral("tst_cameraacquisition"), settingsDir.path());
    }

    void singleExposure()
    {
        auto *camera = cameras->spectralCamera(50000);
        CameraRecorder events(camera);
        // Posted, since the exposure runs on the camera thread; the frame comes back through the
        // recorder's queued connection while QTRY spins the event loop.
        cameras->post(camera, "acquireImage");
        QTRY_COMPARE_WITH_TIMEOUT(events.monoSizes.size(), 1, 10000);
        QCOMPARE(events.monoSizes[0], spectralBand.size());
        // One 16-bit value per pixel of the band: 4656 × 120 = 558720 values.
        QCOMPARE(events.monoFrames[0].size(), spectralBand.width() * spectralBand.height());
        QCOMPARE(events.videoFlags[0], false);
        cameras->drain(camera);
        QCOMPARE(events.exposuresStopped + events.exposuresFailed, 0);
        cameras->destroy(camera);
    }

    // The end of an exposure tells when the sensor stopped integrating: its
    // start and exposure time, however late the camera thread polls.
    void exposureEndTellsWhenTheIntegrationEnded()
    {
        auto *camera = cameras->spectralCamera(200000);
        CameraRecorder events(camera);
        QVector<qint64> ends;
        connect(camera, &ASI1600MMC::acquisitionEnded, this, [&ends](qint64 end) { ends.append(end); });
        // Wall-clock ms before the request: the reported end can be no earlier than this plus the
        // 200 ms exposure.
        const qint64 asked = QDeadlineTimer::current().deadline();
        cameras->post(camera, "acquireImage");
        QTRY_VERIFY_WITH_TIMEOUT(isIntegrating(SpectralCamera), 10000);
        // Integration has begun by this moment, so the end can be no later than this plus 200.
        const qint64 integrating = QDeadlineTimer::current().deadline();
        auto gate = blockCameraThread(camera);
        // The camera thread stays blocked until 200 ms of exposure and 300 ms more have passed, so
        // its poll comes late. The reported end must still come from start plus exposure, not from
        // when the poll ran.
        QTRY_VERIFY_WITH_TIMEOUT(QDeadlineTimer::current().deadline() > integrating + 200 + 300, 10000);
        gate->release();
        QTRY_COMPARE_WITH_TIMEOUT(events.frames(), 1, 10000);
        // Disconnected before the checks, so the lambda, which holds the local ends by reference,
        // runs no more.
        disconnect(camera, &ASI1600MMC::acquisitionEnded, this, nullptr);
        QCOMPARE(ends.size(), 1);
        // With asked at 1000 and integrating at 1020, the end must fall between 1200 and 1220.
        QVERIFY2(ends[0] >= asked + 200 && ends[0] <= integrating + 200,
                 qPrintable(QStringLiteral("%1 %2 %3").arg(asked).arg(ends[0]).arg(integrating)));
        cameras->destroy(camera);
    }

    void exposureFaults_data()
    {
        QTest::addColumn<bool>("failing");
        QTest::newRow("status failed") << true;
        QTest::newRow("closed camera") << false;
    }

    void exposureFaults()
    {
        QFETCH(bool, failing);
        auto *camera = cameras->spectralCamera(1000);
        CameraRecorder events(camera);
        // failing makes the simulated exposure status fail; otherwise the camera is closed on its
        // thread first, so acquireImage refuses.
        if (failing)
            setFault(SpectralCamera, Fault::ExposureFails, true);
        else
            cameras->runVoid(camera, [camera] { camera->closeCamera(); });
        cameras->post(camera, "acquireImage");
        // The camera thread polls the exposure until it has ended.
        const QString warning = failing ? QStringLiteral("camera device claims exposure has failed")
                                        : QStringLiteral("cannot acquire image, camera is not connected");
        QTRY_COMPARE_WITH_TIMEOUT(log->count(QtWarningMsg, warning), 1, 10000);
        cameras->drain(camera);
        // Delivers the signals the camera thread queued to the recorder before drain returned, so
        // the counts below are complete.
        QCoreApplication::processEvents();
        // Only a failing status counts as a failed exposure; a closed camera only warns.
        QCOMPARE(events.exposuresFailed, failing ? 1 : 0);
        QCOMPARE(log->count(QtWarningMsg, "camera device claims exposure has failed"), failing ? 1 : 0);
        QCOMPARE(log->count(QtWarningMsg, "cannot acquire image, camera is not connected"), failing ? 0 : 1);
        QCOMPARE(events.frames(), 0);
        QCOMPARE(events.exposuresStopped, 0);
        cameras->destroy(camera);
    }

    // An exposure whose image does not come is reported as failed, within
    // its exposure time and a margin, and the camera takes the next one.
    void exposureWithoutAnImageFails_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("warning");
        QTest::newRow("never ends") << "endless" << "exposure not delivered within";
        QTest::newRow("camera pulled while exposing") << "pulled" << "exposure status could not be read";
    }

    void exposureWithoutAnImageFails()
    {
        QFETCH(QString, fault);
        QFETCH(QString, warning);
        const bool endless = fault == QLatin1String("endless");
        // The pulled case exposes for 2 s, so the camera is still exposing when it is removed.
        auto *camera = cameras->spectralCamera(endless ? 1000 : 2 * 1000 * 1000);
        CameraRecorder events(camera);
        if (endless)
            setFault(SpectralCamera, Fault::ExposureEndless, true);
        cameras->post(camera, "acquireImage");
        cameras->drain(camera); // the exposure runs
        if (!endless)
            setCameraPresent(SpectralCamera, false);
        // Allows 30 s: the endless case fails only once its exposure time and margin have run out.
        QTRY_COMPARE_WITH_TIMEOUT(events.exposuresFailed, 1, 30000);
        QCOMPARE(log->count(QtWarningMsg, warning), 1);
        QCOMPARE(events.frames(), 0);
        QCOMPARE(events.exposuresStopped, 0);
        if (!endless) {
            // A camera pulled mid-exposure also reports one loss of connection, and the test ends
            // there.
            QCOMPARE(events.connectionChanges, QVector<bool>{false});
            cameras->destroy(camera);
            return;
        }
        // With the fault cleared, the next exposure delivers a frame, and the earlier failure
        // stays the only one.
        setFault(SpectralCamera, Fault::ExposureEndless, false);
        cameras->post(camera, "acquireImage");
        QTRY_COMPARE_WITH_TIMEOUT(events.frames(), 1, 10000);
        QCOMPARE(events.exposuresFailed, 1);
        cameras->destroy(camera);
    }

    // An abort reaches a running exposure at its next poll: stopped, no frame.
    void abortDuringExposure()
    {
        // A 20 s exposure, so it is surely still running when the abort comes.
        auto *camera = cameras->spectralCamera(20 * 1000 * 1000);
        CameraRecorder events(camera);
        cameras->post(camera, "acquireImage");
        QTRY_VERIFY_WITH_TIMEOUT(isIntegrating(SpectralCamera), 10000);
        // Called directly from the test thread while the camera thread polls the exposure.
        camera->abortAcquisition();
        cameras->drain(camera);
        QTRY_COMPARE(events.exposuresStopped, 1);
        QCOMPARE(events.frames(), 0);
        QCOMPARE(log->count(QtInfoMsg, "Acquisition was interrupted, cancelling ..."), 1);

        // The next exposure runs.
        cameras->call(camera, "SetExpTime", Q_ARG(int, 1000));
        cameras->post(camera, "acquireImage");
        QTRY_COMPARE_WITH_TIMEOUT(events.frames(), 1, 10000);
        cameras->destroy(camera);
    }

    void abortOfAnEndlessExposure()
    {
        auto *camera = cameras->spectralCamera(1000);
        CameraRecorder events(camera);
        setFault(SpectralCamera, Fault::ExposureEndless, true);
        cameras->post(camera, "acquireImage");
        // Gives the endless exposure time to be under way before the abort.
        QTest::qWait(200);
        camera->abortAcquisition();
        QTRY_COMPARE(events.exposuresStopped, 1);
        QCOMPARE(events.frames(), 0);
        cameras->destroy(camera);
    }

    // The status said success, then the abort came before the data were read.
    void abortBeforeTheDataAreRead()
    {
        auto *camera = cameras->spectralCamera(1000);
        CameraRecorder events(camera);
        // The hook runs on the camera thread inside the frame read, after a successful status, so
        // the abort falls between status and data. Neither a frame nor a stop nor a failure may
        // follow.
        setFrameReadHook(SpectralCamera, [camera] { camera->abortAcquisition(); });
        cameras->post(camera, "acquireImage");
        cameras->drain(camera);
        QTest::qWait(50);
        QCOMPARE(events.frames(), 0);
        QCOMPARE(events.exposuresStopped + events.exposuresFailed, 0);
        cameras->destroy(camera);
    }

    // With the camera thread busy, an abort cancels what was posted before
    // it, not what is posted after it.
    void abortCancelsOnlyEarlierRequests()
    {
        auto *camera = cameras->spectralCamera(1000);
        CameraRecorder events(camera);
        // The camera thread is held, so all three posts and the abort happen before any of them
        // runs.
        auto gate = blockCameraThread(camera);
        cameras->post(camera, "acquireImage");
        cameras->post(camera, "acquireVideo");
        camera->abortAcquisition();
        cameras->post(camera, "acquireImage");
        gate->release();
        // The abort cancels the first image and the video, reported as one stop. Only the image
        // posted after it runs, giving the single non-video frame; video never starts.
        QTRY_COMPARE_WITH_TIMEOUT(events.frames(), 1, 10000);
        cameras->drain(camera);
        QCoreApplication::processEvents();
        QCOMPARE(events.frames(), 1);
        QCOMPARE(events.videoFlags, QVector<bool>{false});
        QCOMPARE(events.exposuresStopped, 1);
        QCOMPARE(videoStarts(SpectralCamera), 0);
        cameras->destroy(camera);
    }

    void video()
    {
        auto *camera = cameras->spectralCamera(20000);
        CameraRecorder events(camera);
        cameras->post(camera, "acquireVideo");
        QTRY_VERIFY_WITH_TIMEOUT(events.frames() >= 3, 10000);
        QVERIFY(!events.videoFlags.contains(false));

        // Frames are never emitted once the abort has returned.
        std::atomic<bool> abortReturned{false};
        std::atomic<int> lateFrames{0};
        // A direct connection with the camera as context runs the handler on the camera thread at
        // the moment each frame is emitted, not later on the test thread.
        connect(camera, &ASI1600MMC::aciqusitionFinished, camera,
                [&] {
                    if (abortReturned)
                        ++lateFrames;
                },
                Qt::DirectConnection);
        camera->abortAcquisition();
        // Set only after abortAcquisition returns, so any frame counted afterwards was emitted
        // after the abort had returned.
        abortReturned = true;
        cameras->drain(camera);
        QCOMPARE(lateFrames.load(), 0);
        QCOMPARE(videoStops(SpectralCamera), 1);
        QCOMPARE(log->count(QtInfoMsg, "video capture stopped."), 1);
        cameras->destroy(camera);
    }

    void videoWaitTimeInMilliseconds_data()
    {
        // Each row is 2 × exposure rounded up to whole ms, plus 500. For 32 µs, 64 µs rounds up to
        // 1, giving 501; 1.5 ms gives 3 + 500 = 503; 2000 s gives 4000500, still within int.
        QTest::addColumn<qlonglong>("exposureUs");
        QTest::addColumn<int>("waitMs");
        QTest::newRow("32 us") << 32LL << 501;
        QTest::newRow("1 ms") << 1000LL << 502;
        QTest::newRow("5 ms") << 5000LL << 510;
        QTest::newRow("1.5 ms") << 1500LL << 503;
        QTest::newRow("1 s") << 1000000LL << 2500;
        QTest::newRow("2000 s, the library's longest") << 2000000000LL << 4000500;
    }

    // Two exposures and 500 ms, in the milliseconds the library counts.
    void videoWaitTimeInMilliseconds()
    {
        QFETCH(qlonglong, exposureUs);
        QFETCH(int, waitMs);
        QCOMPARE(videoWaitTime(long(exposureUs)), waitMs);
    }

    // During video, a queued exposure time sets the wait of the following
    // frames: a stalled frame is waited for in short slices that add up to
    // twice the new exposure and 500 ms, then the camera is closed.
    void queuedExposureTimeDuringVideo()
    {
        auto *camera = cameras->spectralCamera(20000);
        CameraRecorder events(camera);
        cameras->post(camera, "acquireVideo");
        QTRY_VERIFY_WITH_TIMEOUT(events.frames() >= 2, 10000);
        // Queued into the running stream because the camera lives on another thread, so the new
        // exposure applies between frames.
        QVERIFY(QMetaObject::invokeMethod(camera, "SetExpTime", Q_ARG(int, 30000)));
        cameras->drain(camera);
        // From here every frame read times out, so the stream waits out the stalled frame and then
        // closes the camera.
        setFault(SpectralCamera, Fault::VideoTimesOut, true);
        QTRY_COMPARE_WITH_TIMEOUT(events.connectionChanges, QVector<bool>{false}, 10000);
        cameras->drain(camera);
        QCOMPARE(camera->exposureTime(), 30000);

        const QVector<VideoDataCall> reads = videoReads(SpectralCamera);
        int first = reads.size();
        // Steps back over the trailing timed-out reads; first ends on the first read spent on the
        // stalled frame.
        while (first > 0 && reads[first - 1].result == ASI_TIMEOUT)
            --first;
        int waited = 0;
        for (int k = first; k < reads.size(); ++k) {
            QVERIFY2(reads[k].waitMs <= FrameWait::sliceMs, qPrintable(QString::number(reads[k].waitMs)));
            waited += reads[k].waitMs;
        }
        // The slices add up to twice the new 30 ms plus 500, that is 560 ms, not a wait based on
        // the old 20 ms.
        QCOMPARE(waited, 2 * 30 + 500);
        QVERIFY(first > 0);
        // The read just before the stall delivered a frame, so the sum covers exactly one stalled
        // frame.
        QCOMPARE(reads[first - 1].result, int(ASI_OK));
        QCOMPARE(log->count(QtWarningMsg, "ASI camera API returned error code: 9"), 1);
        QCOMPARE(log->count(QtInfoMsg, "video capture stopped."), 1);
        cameras->destroy(camera);
    }

    // The frame after one that came as a shorter exposure was set may have
    // started with the longer one: its wait still covers that, the frame
    // after it no longer does.
    void frameWaitCoversWhatAFrameMayHaveStartedWith()
    {
        // Sums the slices next hands out, stopping after the first one for which timedOut returns
        // false; the checks compare the sum with videoWaitTime.
        const auto allowedMs = [](FrameWait &wait, long exposureUs) {
            int waited = 0;
            for (;;) {
                const int slice = wait.next(exposureUs);
                waited += slice;
                if (!wait.timedOut(slice))
                    return waited;
            }
        };
        FrameWait wait;
        wait.started();
        // A frame started with 800 ms gets the full 2 × 800 + 500 = 2100 ms.
        QCOMPARE(allowedMs(wait, 800000), videoWaitTime(800000));
        wait.started();
        wait.next(800000);
        wait.arrived(250);
        // That frame started with 800 ms, so the frame after it may have too and keeps the 2100 ms
        // wait although the exposure is now 250 µs.
        QCOMPARE(allowedMs(wait, 250), videoWaitTime(800000));
        wait.arrived(250);
        // One arrival later, only 250 µs can be in flight: the wait drops to 501 ms.
        QCOMPARE(allowedMs(wait, 250), videoWaitTime(250));
        wait.arrived(250);
        wait.next(250);
        wait.next(800000);
        // A call of next with 800 ms after the last arrival raises the wait back to 2100 ms.
        QCOMPARE(allowedMs(wait, 250), videoWaitTime(800000));

        // The whole wait, as one who cannot see the slices keeps it.
        wait.started();
        // limit gives the same totals as one number, following the same arrivals.
        QCOMPARE(wait.limit(800000), videoWaitTime(800000));
        wait.arrived(250);
        QCOMPARE(wait.limit(250), videoWaitTime(800000));
        wait.arrived(250);
        QCOMPARE(wait.limit(250), videoWaitTime(250));
    }

    // An exposure set while a frame is exposed applies from the next frame:
    // the frame in flight is waited for with the exposure it was started
    // with, so a shorter exposure (a lower preview sensitivity, a shorter
    // time in a camera dialog) never ends the stream. The moment is a share
    // of the frame's exposure, or -1 for the read that delivers a frame.
    void exposureChangeDuringAFrame_data()
    {
        QTest::addColumn<int>("camera");
        QTest::addColumn<int>("fromUs");
        QTest::addColumn<int>("toUs");
        // moment is a share of fromUs at which the change is made; -1 makes the change inside a
        // frame read.
        QTest::addColumn<double>("moment");
        QTest::newRow("preview Maximal to Minimal, early") << int(SpectralCamera) << 800000 << 250 << 0.05;
        QTest::newRow("preview Maximal to Minimal, halfway") << int(SpectralCamera) << 800000 << 250 << 0.5;
        QTest::newRow("preview Maximal to Minimal, late") << int(SpectralCamera) << 800000 << 250 << 0.75;
        QTest::newRow("preview Maximal to Minimal, as a frame is read")
            << int(SpectralCamera) << 800000 << 250 << -1.0;
        QTest::newRow("preview Hoch to Niedrig, halfway") << int(SpectralCamera) << 400000 << 200000 << 0.5;
        QTest::newRow("preview Minimal to Maximal") << int(SpectralCamera) << 250 << 800000 << -1.0;
        QTest::newRow("dialog's seconds to milliseconds, early") << int(SpectralCamera) << 3000000 << 500000 << 0.1;
        QTest::newRow("colour video shortened, halfway") << int(ImagingCamera) << 800000 << 1000 << 0.5;
        QTest::newRow("colour video shortened, as a frame is read") << int(ImagingCamera) << 800000 << 1000 << -1.0;
    }

    void exposureChangeDuringAFrame()
    {
        QFETCH(int, camera);
        QFETCH(int, fromUs);
        QFETCH(int, toUs);
        QFETCH(double, moment);
        const Camera which = Camera(camera);
        CameraInterface *cam = which == SpectralCamera ? static_cast<CameraInterface *>(cameras->spectralCamera(fromUs))
                                                       : cameras->imagingCamera(fromUs);
        CameraRecorder events(cam);
        cameras->post(cam, which == SpectralCamera ? "acquireVideo" : "acquireVideoColor");
        // Two of each exposure plus 10 s; for 800000 to 250 µs that is 2 × 800250 / 1000 + 10000 =
        // 11600 ms.
        const int bound = 2 * (fromUs + toUs) / 1000 + 10000;
        QTRY_VERIFY_WITH_TIMEOUT(events.frames() >= 1, bound);

        // Shared with the hook, which runs on the camera thread until it is removed.
        auto changed = std::make_shared<std::atomic<bool>>(false);
        if (moment < 0) {
            // Inside the read that delivers the next frame, on the camera thread.
            setFrameReadHook(which, [cam, toUs, changed] {
                // exchange lets only the first read after the hook is set change the exposure.
                if (!changed->exchange(true))
                    cam->SetExpTime(toUs);
            });
            QTRY_VERIFY_WITH_TIMEOUT(changed->load(), bound);
        } else {
            // Each slice of the wait is one read that timed out or still waits.
            const int slices = int(moment * fromUs / 1000 / FrameWait::sliceMs);
            const auto slicesWaited = [which] {
                const QVector<VideoDataCall> reads = videoReads(which);
                int waited = 0;
                // Counts the trailing reads that brought no frame, which are the slices already
                // spent on the current frame.
                for (int k = reads.size() - 1; k >= 0 && reads[k].result != ASI_OK; --k)
                    ++waited;
                return waited;
            };
            QTRY_VERIFY_WITH_TIMEOUT(slicesWaited() >= slices, bound);
            QVERIFY(QMetaObject::invokeMethod(cam, "SetExpTime", Q_ARG(int, toUs)));
        }
        const int mark = events.frames();
        // Three more frames must arrive with the camera still connected and no API error logged.
        QTRY_VERIFY_WITH_TIMEOUT(events.frames() >= mark + 3, bound);
        setFrameReadHook(which, nullptr);
        QCOMPARE(cam->exposureTime(), toUs);
        QVERIFY(cam->isConnected());
        QVERIFY(events.connectionChanges.isEmpty());
        QCOMPARE(log->count(QtWarningMsg, "ASI camera API returned error code"), 0);
        cameras->destroy(cam);
    }

    // Frames follow a region posted during video; the stream goes on.
    void regionChangeDuringVideo_data()
    {
        QTest::addColumn<bool>("stopFails");
        QTest::newRow("stop and restart") << false;
        QTest::newRow("failing stop") << true;
    }

    void regionChangeDuringVideo()
    {
        QFETCH(bool, stopFails);
        auto *camera = cameras->spectralCamera(10000);
        CameraRecorder events(camera);
        cameras->post(camera, "acquireVideo");
        QTRY_VERIFY_WITH_TIMEOUT(events.frames() >= 2, 10000);
        // When the stop fails, the new region is not applied and frames keep the band size.
        setFault(SpectralCamera, Fault::StopVideoFails, stopFails);
        const QRect smaller(800, 1710, 2000, 100);
        QVERIFY(QMetaObject::invokeMethod(camera, "SetROI", Q_ARG(ROIParams, smaller)));
        const QSize expected = stopFails ? spectralBand.size() : smaller.size();
        if (stopFails)
            QTRY_COMPARE(log->count(QtWarningMsg, "Failed to stop video capture before setting ROI"), 1);
        else
            QTRY_VERIFY_WITH_TIMEOUT(events.monoSizes.contains(expected), 10000);
        const int mark = events.frames();
        QTRY_VERIFY_WITH_TIMEOUT(events.frames() >= mark + 3, 10000);
        camera->abortAcquisition();
        setFault(SpectralCamera, Fault::StopVideoFails, false);
        cameras->drain(camera);
        QCoreApplication::processEvents();
        // The search starts at index 1, skipping the first frame; from the first match on, every
        // frame must have the expected size.
        const int changed = events.monoSizes.indexOf(expected, 1);
        QVERIFY(changed > 0);
        for (int k = changed; k < events.monoSizes.size(); ++k)
            QCOMPARE(events.monoSizes[k], expected);
        const QVector<uint16_t> &last = events.monoFrames.last();
        QCOMPARE(last.size(), expected.width() * expected.height());
        QCOMPARE(camera->roi(), stopFails ? spectralBand : smaller);
        QCOMPARE(log->count(QtWarningMsg, "Failed to stop video capture before setting ROI"), stopFails ? 1 : 0);
        QVERIFY(camera->isConnected());
        // Stopping and restarting for the region makes two video starts; a failed stop leaves the
        // one.
        QCOMPARE(videoStarts(SpectralCamera), stopFails ? 1 : 2);
        cameras->destroy(camera);
    }

    void videoFaults_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<int>("timedOut"); // frames given up
        QTest::newRow("read fails") << int(Fault::VideoReadFails) << 0;
        QTest::newRow("read times out") << int(Fault::VideoTimesOut) << 1;
    }

    // A failing frame read closes the camera and ends the stream; a frame
    // that did not come within the frame wait is said first.
    void videoFaults()
    {
        QFETCH(int, fault);
        QFETCH(int, timedOut);
        // A 32 µs exposure, so frames come quickly.
        auto *camera = cameras->spectralCamera(32);
        CameraRecorder events(camera);
        cameras->post(camera, "acquireVideo");
        QTRY_VERIFY_WITH_TIMEOUT(events.frames() >= 2, 10000);
        setFault(SpectralCamera, Fault(fault), true);
        QTRY_COMPARE_WITH_TIMEOUT(events.connectionChanges, QVector<bool>{false}, 10000);
        cameras->drain(camera);
        QVERIFY(!camera->isConnected());
        QCOMPARE(log->count(QtWarningMsg, "Closing connection for camera 0"), 1);
        QCOMPARE(log->count(QtInfoMsg, "video capture stopped."), 1);
        // Only a read that timed out counts as a frame given up; a failing read closes the camera
        // without one.
        QCOMPARE(events.framesTimedOut, timedOut);
        cameras->destroy(camera);
    }

    // A second acquisition posted while a stream runs is refused instead of
    // waiting for ever on the stream's lock.
    void acquisitionPostedDuringVideo()
    {
        auto *camera = cameras->spectralCamera(10000);
        CameraRecorder events(camera);
        cameras->post(camera, "acquireVideo");
        QTRY_VERIFY_WITH_TIMEOUT(events.frames() >= 2, 10000);
        cameras->post(camera, "acquireVideo");
        cameras->post(camera, "acquireImage");
        // The second video and the image are each refused with a warning, served between frames,
        // and the video start count stays one.
        QTRY_COMPARE_WITH_TIMEOUT(log->count(QtWarningMsg, "an acquisition of this camera is still running"), 2, 10000);
        camera->abortAcquisition();
        cameras->drain(camera);
        QCOMPARE(videoStarts(SpectralCamera), 1);
        cameras->destroy(camera);
    }

    void colorVideo()
    {
        auto *camera = cameras->imagingCamera(10000);
        CameraRecorder events(camera);
        cameras->post(camera, "acquireVideoColor");
        QTRY_VERIFY_WITH_TIMEOUT(events.frames() >= 2, 10000);
        // Queued settings run between frames.
        QVERIFY(QMetaObject::invokeMethod(camera, "SetGain", Q_ARG(int, 120)));
        QVERIFY(QMetaObject::invokeMethod(camera, "SetWB_R", Q_ARG(int, 70)));
        // Polls the simulated value until the queued setting has run. Gain, queued before it, must
        // then already be set.
        QTRY_COMPARE_WITH_TIMEOUT(controlValue(ImagingCamera, ASI_WB_R), 70L, 10000);
        QCOMPARE(controlValue(ImagingCamera, ASI_GAIN), 120L);
        const int mark = events.frames();
        QTRY_VERIFY_WITH_TIMEOUT(events.frames() >= mark + 2, 10000);
        camera->abortAcquisition();
        cameras->drain(camera);
        QCoreApplication::processEvents();
        for (int k = 0; k < events.colorSizes.size(); ++k)
            QCOMPARE(events.colorSizes[k], QSize(1920, 1080));
        // Three bytes per pixel: 1920 × 1080 × 3 = 6220800.
        QCOMPARE(events.colorFrames.last().size(), 1920 * 1080 * 3);
        QVERIFY(!events.videoFlags.contains(false));
        QCOMPARE(camera->gain(), 120);
        QCOMPARE(camera->whiteBalanceRed(), 70);
        QCOMPARE(log->count(QtInfoMsg, "capture stopped."), 1);
        cameras->destroy(camera);
    }

    // An abort during a frame read ends the stream without that frame.
    void colorAbortDuringFrameRead()
    {
        auto *camera = cameras->imagingCamera(10000);
        CameraRecorder events(camera);
        std::atomic<int> reads{0};
        setFrameReadHook(ImagingCamera, [camera, &reads] {
            // The third read aborts, so reads one and two deliver frames and the third is dropped:
            // three reads, two frames.
            if (++reads == 3)
                camera->abortAcquisition();
        });
        cameras->post(camera, "acquireVideoColor");
        // The stream serves posted calls between frames, so wait for its end.
        QTRY_COMPARE_WITH_TIMEOUT(log->count(QtInfoMsg, "capture stopped."), 1, 10000);
        cameras->drain(camera);
        QCoreApplication::processEvents();
        QCOMPARE(reads.load(), 3);
        QCOMPARE(events.frames(), 2);
        cameras->destroy(camera);
    }

    void colorVideoFailure()
    {
        auto *camera = cameras->imagingCamera(32);
        CameraRecorder events(camera);
        setFault(ImagingCamera, Fault::VideoReadFails, true);
        cameras->post(camera, "acquireVideoColor");
        QTRY_COMPARE_WITH_TIMEOUT(events.connectionChanges, QVector<bool>{false}, 10000);
        cameras->drain(camera);
        QCOMPARE(events.frames(), 0);
        // One API error, after which the camera is closed.
        QCOMPARE(log->count(QtWarningMsg, "ASI camera API returned error code:"), 1);
        // A second stream on the closed camera is refused with its own warning.
        cameras->post(camera, "acquireVideoColor");
        cameras->drain(camera);
        QCOMPARE(log->count(QtWarningMsg, "ASI185 camera not connected, cannot acquire color video"), 1);
        cameras->destroy(camera);
    }
};

// Runs the case with a QCoreApplication, whose event loop delivers the recorders' queued signals
// during QTRY waits.
QTEST_GUILESS_MAIN(TestCameraAcquisition)
#include "tst_cameraacquisition.moc"
