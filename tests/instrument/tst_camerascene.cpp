// The simulated spectrometer's frames are real enough for the spectral
// algorithms: lamp frames calibrate, the laser line and the specimen's Raman
// lines lie where they should, hot pixels vanish in the column sums.
#include "autocalibration.h"
#include "calibration.h"
#include "camerafixture.h"
#include "cameraimages.h"
#include "framespectrum.h"
#include "laserwavelength.h"
#include "testenvironment.h"

#include <QDir>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <numeric>

using namespace AsiSimulation;

namespace {

// One exposure as delivered by the recorder: the chip size and its 16-bit pixels row by row, so
// pixel (row, column) sits at row * size.width() + column. An empty data vector means no frame
// arrived in time.
struct Frame
{
    QSize size;
    QVector<uint16_t> data;
};

// Takes its argument by value because nth_element reorders it; only the element at size/2 is put
// in place. For an even count this is the upper of the two middle values, e.g. {1, 2, 3, 4} gives
// 3. It needs at least one value.
double median(QVector<double> values)
{
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

// The column of a wavelength on the simulated chip.
double trueColumn(double wavelength)
{
    // Inverts wavelength = c2·x² + c1·x + c0, the same polynomial evaluated in
    // lampFrameCalibrates, for the column x. The root is written as 2(λ−c0)/(c1 + √(c1² +
    // 4c2(λ−c0))), which stays finite as c2 goes to zero.
    const CalibrationParameters d = dispersion();
    return 2.0 * (wavelength - d.c0) / (d.c1 + std::sqrt(d.c1 * d.c1 + 4.0 * d.c2 * (wavelength - d.c0)));
}

QString picturePath(const char *name)
{
    // Pictures are written beside the test executable, not into the temporary settings directory,
    // so they remain after the run.
    return QDir(QCoreApplication::applicationDirPath()).filePath(QLatin1String(name));
}

} // namespace

class TestCameraScene : public QObject
{
    Q_OBJECT

private:
    // Holds the isolated settings for the whole test case; it must stay valid until the cameras
    // are destroyed in cleanupTestCase.
    QTemporaryDir settingsDir;
    std::unique_ptr<CameraThread> cameras;
    // Owned by the camera thread: created there in initTestCase and destroyed there in
    // cleanupTestCase, never deleted here.
    ASI1600MMC *spectral = nullptr;

    // Sets scene, exposure and gain first, then starts one acquisition. The recorder is attached
    // before acquireImage is queued, so the single frame cannot be emitted before anything
    // listens. On a 30 s timeout it returns an empty Frame, which later checks catch through empty
    // data.
    Frame expose(const Scene &scene, int exposureUs, int gain = 0)
    {
        setScene(scene);
        cameras->call(spectral, "SetExpTime", Q_ARG(int, exposureUs));
        cameras->call(spectral, "SetGain", Q_ARG(int, gain));
        CameraRecorder events(spectral);
        QMetaObject::invokeMethod(spectral, "acquireImage", Qt::QueuedConnection);
        if (!QTest::qWaitFor([&] { return events.frames() == 1; }, 30000))
            return {};
        return {events.monoSizes[0], events.monoFrames[0]};
    }

    Scene lampScene() const
    {
        Scene scene;
        scene.lampSlideIn = true;
        scene.calibrationLampOn = true;
        return scene;
    }

    Scene specimenScene() const
    {
        Scene scene;
        scene.filterDensity = 1.0;
        return scene;
    }

    // A 100 ms lamp exposure turned into a column-sum spectrum and matched against the reference
    // lamp lines. The residual is written through the pointer; lampFramesAtAnyExposure shows that
    // -1 marks a failed match.
    CalibrationLines calibrate(double *residual)
    {
        const Frame frame = expose(lampScene(), 100000);
        const CalibrationPeakSet peaks = findCalibrationPeaks(computeSpectrumFromCCD(frame.size, frame.data),
                                                              calibrationReferenceLines());
        return peaks.matchCalibrationLines(residual);
    }

private slots:
    void initTestCase()
    {
        // The environment is redirected into this directory before any camera exists, so nothing
        // reads or writes the user's real settings.
        QVERIFY(settingsDir.isValid());
        isolateTestEnvironment(QStringLiteral("tst_camerascene"), settingsDir.path());
        resetCameraTestState();
        setCameraPresent(SpectralCamera, true);
        setCameraPresent(ImagingCamera, true);
        cameras = std::make_unique<CameraThread>();
        spectral = cameras->create<ASI1600MMC>();
        QVERIFY(cameras->call(spectral, "tryConnect"));
        // The spectral camera must come up with its full chip as region of interest, because every
        // pixel index below assumes that layout.
        QCOMPARE(spectral->roi(), QRect(0, 0, 4656, 3520));
    }

    void cleanupTestCase()
    {
        cameras->destroy(spectral);
        cameras.reset();
    }

    // The lamp lines are found and matched; their fit is the chip's dispersion.
    void lampFrameCalibrates()
    {
        double residual = -1;
        const CalibrationLines lines = calibrate(&residual);
        // One found column per reference line, in the same order as the reference list, checked
        // line by line against the true column within one pixel.
        QCOMPARE(lines.x.size(), 6);
        QVERIFY2(residual >= 0 && residual < 1.0, qPrintable(QString::number(residual)));
        const QVector<double> lamp = calibrationReferenceLines();
        QCOMPARE(lines.y, lamp);
        for (int k = 0; k < lamp.size(); ++k)
            QVERIFY2(std::abs(lines.x[k] - trueColumn(lamp[k])) < 1.0, qPrintable(QString::number(k)));
        const CalibrationParameters fit = fitQuadratic(lines.x, lines.y);
        // The fit is compared with the true dispersion at three columns, each computed by Horner's
        // rule; a disagreement of 0.03 or more in wavelength fails.
        for (double column : {600.0, 1000.0, 1400.0}) {
            const double truth = (dispersion().c2 * column + dispersion().c1) * column + dispersion().c0;
            const double found = (fit.c2 * column + fit.c1) * column + fit.c0;
            QVERIFY2(std::abs(found - truth) < 0.03, qPrintable(QString::number(found - truth)));
        }
    }

    // Weak or saturated lamp frames: the six right lines or no match at all,
    // never a match that puts a line on the wrong peak.
    void lampFramesAtAnyExposure_data()
    {
        // mustMatch false allows a missing match but never a wrong one, because rows that do match
        // are checked line by line the same way.
        QTest::addColumn<int>("exposureUs");
        QTest::addColumn<bool>("mustMatch");
        QTest::newRow("1 ms") << 1000 << true;
        QTest::newRow("2 ms") << 2000 << true;
        QTest::newRow("3 ms") << 3000 << true;
        QTest::newRow("5 ms") << 5000 << true;
        QTest::newRow("1 s") << 1000000 << false;
    }

    void lampFramesAtAnyExposure()
    {
        QFETCH(int, exposureUs);
        QFETCH(bool, mustMatch);
        const QVector<double> lamp = calibrationReferenceLines();
        // Each exposure is taken three times, so a single lucky noisy frame cannot pass the row.
        for (int repeat = 0; repeat < 3; ++repeat) {
            const Frame frame = expose(lampScene(), exposureUs);
            QVERIFY(!frame.data.isEmpty());
            const RamanData<RawPixels> spectrum = computeSpectrumFromCCD(frame.size, frame.data);
            const CalibrationPeakSet peaks = findCalibrationPeaks(spectrum, lamp);
            double residual = 0;
            const CalibrationLines lines = peaks.matchCalibrationLines(&residual);
            // A residual of -1 is the failure signal: the line list must then be empty, and that
            // outcome is accepted only for the 1 s row.
            if (residual == -1.0) {
                QVERIFY(lines.x.isEmpty());
                QVERIFY2(!mustMatch, "no match");
                continue;
            }
            QCOMPARE(lines.y, lamp);
            for (int k = 0; k < lamp.size(); ++k) {
                const QString where = QStringLiteral("line %1 at %2, not %3").arg(k).arg(lines.x[k]).arg(trueColumn(lamp[k]));
                QVERIFY2(std::abs(lines.x[k] - trueColumn(lamp[k])) < 1.0, qPrintable(where));
            }
        }
    }

    void laserLineAndRamanShifts()
    {
        double residual = -1;
        // The calibration fitted from a fresh lamp frame turns the specimen's column-sum spectrum
        // into wavelengths.
        const CalibrationParameters calibration = fitQuadratic(calibrate(&residual).x, calibrationReferenceLines());
        const Frame frame = expose(specimenScene(), 1000000);
        const RamanData<Wavelengths> spectrum = applyCalibration(computeSpectrumFromCCD(frame.size, frame.data), calibration);
        LaserWavelengthOptions options;
        options.autoMin = 528.0;
        options.autoMax = 536.0;
        // The fixed wavelength is far outside 532 ± 0.05, so the check below fails if that value
        // is returned instead of a line found between 528 and 536.
        options.fixedWavelength = 500.0;
        const double laser = extractLaserWavelength(spectrum, options);
        QVERIFY2(std::abs(laser - 532.0) <= 0.05, qPrintable(QString::number(laser, 'f', 4)));

        const RamanData<Wavenumbers> shifted = wavelengthToRamanShift(spectrum, laser);
        // Expected shifts above 1100 are skipped. For each remaining shift, the tallest point
        // within ±10 of it must lie within 3 of the expected shift.
        for (double shift : mineralShifts()) {
            if (shift > 1100)
                continue;
            int best = -1;
            for (int i = 0; i < shifted.x.size(); ++i)
                if (std::abs(shifted.x[i] - shift) <= 10 && (best < 0 || shifted.y[i] > shifted.y[best]))
                    best = i;
            QVERIFY(best >= 0);
            QVERIFY2(std::abs(shifted.x[best] - shift) < 3.0, qPrintable(QString::number(shifted.x[best])));
        }
    }

    // The chip has hot pixels; the column sums leave them out.
    void noHotPixelShows()
    {
        // The lamp slide is in but the lamp is off, so the frame holds only dark signal and hot
        // pixels.
        Scene dark = lampScene();
        dark.calibrationLampOn = false;
        const Frame frame = expose(dark, 100000);
        // At least one pixel must be saturated, which shows that hot pixels are present and that
        // the test can fail.
        QCOMPARE(*std::max_element(frame.data.cbegin(), frame.data.cend()), uint16_t(65535));
        const RamanData<RawPixels> spectrum = computeSpectrumFromCCD(frame.size, frame.data);
        const double centre = median(spectrum.y);
        QVector<double> deviations;
        for (double y : spectrum.y)
            deviations.append(std::abs(y - centre));
        // Median absolute deviation scaled by 1.4826, the usual robust estimate of a normal sigma.
        // A hot pixel that survived the column sums would push the largest deviation past 6 sigma.
        const double sigma = 1.4826 * median(deviations);
        const double worst = *std::max_element(deviations.cbegin(), deviations.cend());
        QVERIFY2(worst < 6 * sigma, qPrintable(QStringLiteral("%1 %2").arg(worst).arg(sigma)));
    }

    void exposureAndGainScaleTheSignal()
    {
        // Reads the raw pixel at the band-centre row and the column of the sixth lamp line, not a
        // column sum, so one pixel's counts show the scaling.
        const int column = int(std::lround(trueColumn(calibrationReferenceLines()[5])));
        const int row = spectralBandCentreRow();
        auto peak = [&](const Frame &f) { return double(f.data[row * f.size.width() + column]); };
        const double base = peak(expose(lampScene(), 50000));
        // The upper bound keeps the doubled reading unsaturated: 2 × 30000 = 60000 stays below
        // 65535, so the ratio of 2 can still be measured.
        QVERIFY(base > 5000 && base < 30000);
        QVERIFY(std::abs(peak(expose(lampScene(), 100000)) / base - 2.0) < 0.2);
        QVERIFY(std::abs(peak(expose(lampScene(), 50000, 60)) / base - 2.0) < 0.2); // 6 dB
        // A 2 s exposure must clip at the 16-bit maximum.
        QCOMPARE(peak(expose(lampScene(), 2000000)), 65535.0);
    }

    // An exposure's frame shows what reached the sensor until its
    // integration ended by the camera's clock: a change during it shows, one
    // made after it does not, however late the camera thread reads.
    void frameIsFixedWhenItsIntegrationEnds_data()
    {
        QTest::addColumn<QString>("when");
        QTest::addColumn<bool>("bright");
        QTest::newRow("blocked during the integration") << "during" << false;
        QTest::newRow("blocked before the status is read") << "before status" << true;
        QTest::newRow("blocked as the data are read") << "in read" << true;
    }

    void frameIsFixedWhenItsIntegrationEnds()
    {
        QFETCH(QString, when);
        QFETCH(bool, bright);
        Scene blocked = specimenScene();
        blocked.filterDensity = 4.0;
        // The frame starts on the unblocked specimen scene; the blocked one differs only in filter
        // density, 4.0 instead of 1.0.
        setScene(specimenScene());
        cameras->call(spectral, "SetExpTime", Q_ARG(int, 1000000));
        cameras->call(spectral, "SetGain", Q_ARG(int, 0));
        CameraRecorder events(spectral);
        // The guard removes the read hook on every exit, including an early return from a failed
        // check, so later tests read without it.
        const auto noHook = qScopeGuard([] { setFrameReadHook(SpectralCamera, nullptr); });
        if (when == "in read")
            setFrameReadHook(SpectralCamera, [blocked] { setScene(blocked); });
        QMetaObject::invokeMethod(spectral, "acquireImage", Qt::QueuedConnection);
        // The scene must not change before integration has begun, or the "during" row would test
        // nothing.
        QTRY_VERIFY_WITH_TIMEOUT(isIntegrating(SpectralCamera), 30000);
        if (when == "during") {
            setScene(blocked);
            // This check confirms the scene changed while integration was still running.
            QVERIFY(isIntegrating(SpectralCamera));
        } else if (when == "before status") {
            // The camera thread is held from within the integration until after its end.
            struct Hold
            {
                QSemaphore entered;
                QSemaphore gate;
                std::atomic<bool> whileIntegrating{false};
            };
            // Shared ownership keeps Hold alive while the lambda still runs on the camera thread,
            // even after this function has returned.
            auto hold = std::make_shared<Hold>();
            // The queued lambda runs on the camera thread. It records whether integration was
            // still running, signals entry, then blocks on the gate, so the camera thread cannot
            // read status or data until the gate opens.
            QMetaObject::invokeMethod(spectral, [hold] {
                hold->whileIntegrating = isIntegrating(SpectralCamera);
                hold->entered.release();
                hold->gate.acquire();
            }, Qt::QueuedConnection);
            // Opens the gate when leaving scope, also on a failed check, so the camera thread is
            // never left blocked.
            const auto letGo = qScopeGuard([hold] { hold->gate.release(); });
            QVERIFY(hold->entered.tryAcquire(1, 30000));
            QVERIFY(hold->whileIntegrating);
            QTRY_VERIFY_WITH_TIMEOUT(!isIntegrating(SpectralCamera), 30000);
            // The change happens after integration has ended but before the held camera thread
            // reads anything.
            setScene(blocked);
        }
        QTRY_COMPARE_WITH_TIMEOUT(events.frames(), 1, 30000);
        // Confirms the blocked scene really was set in every row, so a bright frame proves the
        // frame was fixed earlier.
        QCOMPARE(scene().filterDensity, 4.0);

        // Calcite's strongest line: about 30000 counts at density 1.0, 3 at 4.0.
        const int column = int(std::lround(trueColumn(1e7 / (1e7 / laserWavelength() - 1086.0))));
        const QVector<uint16_t> &frame = events.monoFrames[0];
        const int counts = frame[spectralBandCentreRow() * events.monoSizes[0].width() + column];
        QVERIFY2(bright ? counts > 20000 : counts < 1000, qPrintable(QString::number(counts)));
    }

    // The simulated card sets its scene every 20 ms, mostly unchanged: that
    // is no new scene, and a stream's frames come from the two the camera
    // rendered for its setting, at the pace of a copy, as a real camera's
    // frames come at its own pace whatever else the machine does.
    void unchangedSceneRendersNoNewFrames()
    {
        setScene(specimenScene());
        QVERIFY(cameras->call(spectral, "SetExpTime", Q_ARG(int, 20000)));
        CameraRecorder events(spectral);
        QTimer again;
        // Every 5 ms the same scene is set again, several times per 20 ms exposure.
        connect(&again, &QTimer::timeout, [this] { setScene(specimenScene()); });
        again.start(5);
        QMetaObject::invokeMethod(spectral, "acquireVideo", Qt::QueuedConnection);
        // Waits for twice the recorder's kept frames, then looks only at the last keepFrames of
        // them.
        const bool arrived = QTest::qWaitFor([&] { return events.frames() >= 2 * events.keepFrames; }, 60000);
        spectral->abortAcquisition();
        cameras->drain(spectral);
        // Abort, drain and then processEvents deliver frames still queued to this thread before
        // they are inspected.
        QCoreApplication::processEvents();
        QVERIFY(arrived);
        QVector<QVector<uint16_t>> pictures;
        for (int k = events.monoFrames.size() - events.keepFrames; k < events.monoFrames.size(); ++k) {
            // Each inspected frame must cover the whole region of interest. Distinct frames are
            // gathered by content, and only two may differ.
            QCOMPARE(events.monoFrames[k].size(), spectral->roi().width() * spectral->roi().height());
            if (!pictures.contains(events.monoFrames[k]))
                pictures.append(events.monoFrames[k]);
        }
        QCOMPARE(pictures.size(), 2);
    }

    void colorFrameShowsTheLitSpecimen()
    {
        auto *imaging = cameras->create<ASI185Cam>();
        QVERIFY(cameras->call(imaging, "tryConnect"));
        cameras->call(imaging, "SetExpTime", Q_ARG(int, 20000));
        CameraRecorder events(imaging);
        auto meanOfNextFrame = [&](bool lampOn) {
            Scene scene;
            scene.specimenLampOn = lampOn;
            setScene(scene);
            // Waits for three frames after the mark, not one, so the frame measured was taken
            // under the scene just set.
            const int mark = events.frames();
            QMetaObject::invokeMethod(imaging, "acquireVideoColor", Qt::QueuedConnection);
            const bool arrived = QTest::qWaitFor([&] { return events.frames() >= mark + 3; }, 20000);
            imaging->abortAcquisition();
            // An empty task run on the camera thread returns only after that thread has handled
            // the abort.
            cameras->runVoid(imaging, [] {});
            QCoreApplication::processEvents();
            // A timeout yields -1, which the dark check below rejects.
            if (!arrived)
                return -1.0;
            const QVector<uint8_t> &frame = events.colorFrames.last();
            // Mean over every byte of the last colour frame, all channels together.
            return std::accumulate(frame.cbegin(), frame.cend(), 0.0) / frame.size();
        };
        const double dark = meanOfNextFrame(false);
        QVERIFY(dark >= 0 && dark < 10);
        QVERIFY(meanOfNextFrame(true) > 60);
        const QImage picture = colorFrameToImage(events.colorSizes.last(), events.colorFrames.last());
        QVERIFY(picture.save(picturePath("camera-color-frame.png")));
        cameras->destroy(imaging);
    }

    // In video the automatic exposure brings the picture's mean level to the
    // target brightness, as far as the longest automatic exposure allows, and
    // the automatic balance brings red and blue to green; both start from the
    // values last set by hand, and settle. Without them the frame keeps what
    // was set.
    void automaticModesSettle_data()
    {
        QTest::addColumn<bool>("automatic");
        QTest::addColumn<int>("target");
        QTest::addColumn<int>("longestMs");
        QTest::addColumn<double>("level");     // expected mean above black, 0: dark
        // Zero skips the exposure comparison; the check then requires only that exposure stays
        // within the longest automatic exposure.
        QTest::addColumn<int>("exposureUs");   // the camera's at the end, 0: any
        QTest::newRow("target 100") << true << 100 << 250 << 100.0 << 0;
        QTest::newRow("target 60") << true << 60 << 250 << 60.0 << 0;
        QTest::newRow("target 160") << true << 160 << 250 << 160.0 << 0;
        QTest::newRow("longest exposure too short") << true << 100 << 1 << 0.0 << 1000;
        QTest::newRow("manual") << false << 100 << 250 << 0.0 << 200000;
    }

    void automaticModesSettle()
    {
        QFETCH(bool, automatic);
        QFETCH(int, target);
        QFETCH(int, longestMs);
        QFETCH(double, level);
        QFETCH(int, exposureUs);
        auto *imaging = cameras->create<ASI185Cam>();
        QVERIFY(cameras->call(imaging, "tryConnect"));
        Scene scene;
        scene.specimenLampOn = true;
        setScene(scene);
        // What a first start used to set: a long exposure, both balances at their least.
        QVERIFY(cameras->call(imaging, "SetExpTime", Q_ARG(int, 200000)));
        QVERIFY(cameras->call(imaging, "SetWB_R", Q_ARG(int, 1)));
        QVERIFY(cameras->call(imaging, "SetWB_B", Q_ARG(int, 1)));
        QVERIFY(cameras->call(imaging, "SetAutoMaxBrightness", Q_ARG(int, target)));
        QVERIFY(cameras->call(imaging, "SetAutoMaxExposure", Q_ARG(int, longestMs)));
        if (automatic) {
            for (const char *setter : {"SetExpTime", "SetWB_R", "SetWB_B"})
                QVERIFY2(cameras->call(imaging, setter, Q_ARG(int, -1)), setter);
        }
        CameraRecorder events(imaging);
        QMetaObject::invokeMethod(imaging, "acquireVideoColor", Qt::QueuedConnection);
        // Forty frames give the automatic loops time to settle before the last frame is measured.
        const bool arrived = QTest::qWaitFor([&] { return events.frames() >= 40; }, 60000);
        imaging->abortAcquisition();
        cameras->drain(imaging);
        QCoreApplication::processEvents();
        QVERIFY(arrived);

        const QVector<uint8_t> &frame = events.colorFrames.last();
        double sums[3] = {};
        // Pixels are read three bytes at a time in blue, green, red order, as the names of the
        // sums below show.
        for (int i = 0; i < frame.size(); i += 3)
            for (int k = 0; k < 3; ++k)
                sums[k] += frame[i + k];
        const double pixels = frame.size() / 3.0;
        // Each mean has 2 subtracted as black, so levels are compared above black.
        const double blue = sums[0] / pixels - 2;
        const double green = sums[1] / pixels - 2;
        const double red = sums[2] / pixels - 2;
        const QString levels = QStringLiteral("red %1, green %2, blue %3 at %4 µs, balance %5/%6")
                                   .arg(red)
                                   .arg(green)
                                   .arg(blue)
                                   .arg(controlValue(ImagingCamera, ASI_EXPOSURE))
                                   .arg(controlValue(ImagingCamera, ASI_WB_R))
                                   .arg(controlValue(ImagingCamera, ASI_WB_B));
        // The mean of the three channel means is compared with the target. For example, target 60
        // passes between 51 and 69.
        const double mean = (red + green + blue) / 3;
        if (level > 0) {
            QVERIFY2(std::abs(mean / level - 1) < 0.15, qPrintable(levels));
            QVERIFY2(std::abs(red / green - 1) < 0.1, qPrintable(levels));
            // The blue balance at its highest leaves blue a little short.
            QVERIFY2(blue / green > 0.85 && blue / green < 1.1, qPrintable(levels));
        } else if (automatic) {
            // With a 1 ms longest exposure the target cannot be reached, so the picture stays
            // below a quarter of it. The exposure must end at exactly 1000 µs.
            QVERIFY2(mean < target / 4.0, qPrintable(levels));
        } else {
            // The green picture of a long exposure at the least balances.
            QVERIFY2(green > 230 && red < 40 && blue < 40, qPrintable(levels));
        }
        if (exposureUs > 0)
            QCOMPARE(controlValue(ImagingCamera, ASI_EXPOSURE), long(exposureUs));
        else
            QVERIFY(controlValue(ImagingCamera, ASI_EXPOSURE) <= longestMs * 1000L);
        QCOMPARE(controlAuto(ImagingCamera, ASI_WB_R), automatic);
        cameras->destroy(imaging);
    }

    void pictureOfASpectralFrame()
    {
        // A 200 ms lamp frame is saved as a picture.
        const Frame frame = expose(lampScene(), 200000);
        QVERIFY(monoFrameToImage(frame.size, frame.data).save(picturePath("camera-lamp-frame.png")));
    }
};

// A test main without a GUI application object; the cameras' signals still need its event loop,
// which the qWaitFor and QTRY waits keep running.
QTEST_GUILESS_MAIN(TestCameraScene)
#include "tst_camerascene.moc"
