// Camera interface: opening, setters, region of interest, cooling,
// temperature poll and the frame pictures, on the simulated library.
#include "camerafixture.h"
#include "cameraimages.h"
#include "testenvironment.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace AsiSimulation;

// Each test function gets a camera through the `cameras` fixture, calls its slots through
// `cameras->call` and checks the state twice: in the camera's cached getters and through
// `controlValue`/`controlAuto` on the simulated library. Almost every test destroys what it
// created, so that the library cameras are closed again before the next test starts.
class TestCameras : public CameraTestCase
{
    Q_OBJECT

private:
    // This directory lives as long as the test object, so it stays for every test function and the
    // QSettings writes below all land in it.
    QTemporaryDir settingsDir;

private slots:
    void initTestCase()
    {
        // The directory must exist before its path is given to `isolateTestEnvironment`.
        QVERIFY(settingsDir.isValid());
        isolateTestEnvironment(QStringLiteral("tst_cameras"), settingsDir.path());
    }

    // Four known control numbers map to their library names; 22 and -1 lie outside that set and
    // both fall back to the same text.
    void controlNames_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("name");
        QTest::newRow("gain") << 0 << "ASI_GAIN";
        QTest::newRow("offset") << 5 << "ASI_OFFSET";
        QTest::newRow("auto max brightness") << 12 << "ASI_AUTO_MAX_BRIGHTNESS";
        QTest::newRow("anti dew heater") << 21 << "ASI_ANTI_DEW_HEATER";
        QTest::newRow("22") << 22 << "unknown control";
        QTest::newRow("-1") << -1 << "unknown control";
    }

    void controlNames()
    {
        QFETCH(int, type);
        QFETCH(QString, name);
        QCOMPARE(QString::fromLatin1(controlName(type)), name);
    }

    void frameConversions()
    {
        // Sixteen samples of 0x1234 fill an 8 x 2 frame; the grey picture keeps the high byte of
        // each sample, so every pixel reads 0x12.
        const QImage grey = monoFrameToImage(QSize(8, 2), QVector<uint16_t>(16, 0x1234));
        QCOMPARE(grey.format(), QImage::Format_Grayscale8);
        QCOMPARE(grey.size(), QSize(8, 2));
        QCOMPARE(int(grey.constScanLine(1)[7]), 0x12);

        // A 3 x 2 frame needs 3 bytes per pixel, 18 in all; the pixel (1, 1) starts at byte (1 * 3
        // + 1) * 3 = 12.
        QVector<uint8_t> bgr(3 * 3 * 2, 0);
        bgr[3 * 4] = 10; // the pixel (1, 1)
        bgr[3 * 4 + 1] = 20;
        bgr[3 * 4 + 2] = 30;
        const QImage colour = colorFrameToImage(QSize(3, 2), bgr);
        QCOMPARE(colour.size(), QSize(3, 2));
        // The bytes are 10, 20, 30 in blue, green, red order, so the picture shows red 30, green
        // 20, blue 10.
        QCOMPARE(colour.pixel(1, 1), qRgb(30, 20, 10));
        QCOMPARE(colour.pixel(0, 0), qRgb(0, 0, 0));

        // Too few data for the size: no picture instead of a read past the end.
        QVERIFY(monoFrameToImage(QSize(8, 2), QVector<uint16_t>(15)).isNull());
        // Fifteen samples fall one short of 8 x 2; the colour case has 17 of the 18 bytes it
        // needs.
        QVERIFY(monoFrameToScaledImage(QSize(8, 2), QVector<uint16_t>(15), QSize(4, 1)).isNull());
        QVERIFY(colorFrameToImage(QSize(3, 2), QVector<uint8_t>(17)).isNull());
    }

    // Each pixel of a reduced picture is the mean of the samples it covers,
    // so a bright row of a tall frame stays visible.
    void reducedSensorPictures_data()
    {
        // `shown` is the size asked for, and `size` is what the picture must come out as.
        QTest::addColumn<QSize>("shown");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QVector<int>>("values"); // row by row
        // Worked case: the pixel (0, 1) averages columns 0 and 1 of rows 2 and 3, (0 + 0x1000 +
        // 0x9000 + 0xA000) / 4 = 0x5000, and its high byte is 0x50.
        QTest::newRow("halved") << QSize(3, 2) << QSize(3, 2) << QVector<int>{0x08, 0x28, 0x48, 0x50, 0x70, 0x90};
        // Each pixel here covers two columns over all four rows; for the first one, (3 * 0x1000 +
        // 0x9000 + 0xA000) / 8 = 0x2C00, which gives 0x2c.
        QTest::newRow("one row") << QSize(3, 1) << QSize(3, 1) << QVector<int>{0x2c, 0x4c, 0x6c};
        // The single pixel is the mean of all 24 samples: (3 * 0xF000 + 0x45000) / 24 = 0x4C00,
        // which gives 0x4c.
        QTest::newRow("one pixel") << QSize(1, 1) << QSize(1, 1) << QVector<int>{0x4c};
        // Six columns and four rows do not divide evenly into 4 x 3, so the pixels cover unequal
        // blocks; only the last picture row takes in the bright row.
        QTest::newRow("uneven") << QSize(4, 3) << QSize(4, 3)
                                << QVector<int>{0x08, 0x20, 0x38, 0x50, 0x08, 0x20, 0x38, 0x50, 0x50, 0x68, 0x80,
                                                0x98};
        // An empty `values` list makes the test compare against the unscaled conversion, because
        // the picture is not enlarged past 6 x 4.
        QTest::newRow("never larger than the frame") << QSize(100, 100) << QSize(6, 4) << QVector<int>();
        // A zero request still yields one pixel holding the same mean as the "one pixel" row.
        QTest::newRow("empty view") << QSize(0, 0) << QSize(1, 1) << QVector<int>{0x4c};
    }

    void reducedSensorPictures()
    {
        QFETCH(QSize, shown);
        QFETCH(QSize, size);
        QFETCH(QVector<int>, values);
        // A frame of 6 x 4 samples: columns rise by 0x1000, row 3 is bright.
        QVector<uint16_t> frame;
        // Row 3 adds 0x9000 to the column ramp, so its samples run from 0x9000 to 0xE000.
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x)
                frame.append(uint16_t(y == 3 ? 0x9000 + x * 0x1000 : x * 0x1000));
        const QImage picture = monoFrameToScaledImage(QSize(6, 4), frame, shown);
        QCOMPARE(picture.format(), QImage::Format_Grayscale8);
        QCOMPARE(picture.size(), size);
        // With no expected values, the reduced picture must match the plain conversion pixel for
        // pixel.
        if (values.isEmpty()) {
            QCOMPARE(picture, monoFrameToImage(QSize(6, 4), frame));
            return;
        }
        QVector<int> seen;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                seen.append(picture.constScanLine(y)[x]);
        QCOMPARE(seen, values);
    }

    void openingFindsTheCameraByName()
    {
        // Only the colour camera is present at first, so it is the sole camera the library can
        // list.
        setCameraPresent(ImagingCamera, true);
        auto *spectral = cameras->create<ASI1600MMC>();
        auto *imaging = cameras->create<ASI185Cam>();
        CameraRecorder spectralEvents(spectral);

        // Only the colour camera is connected.
        QVERIFY(!cameras->call(spectral, "tryConnect"));
        QVERIFY(!spectral->isConnected());
        // The failed attempt logs this warning exactly once and leaves the camera closed.
        QCOMPARE(log->count(QtWarningMsg, "ASI1600MMC can't be opened - not connected?"), 1);
        QVERIFY(cameras->call(imaging, "tryConnect"));
        QVERIFY(imaging->isConnected());
        QCOMPARE(imaging->controlRange(ASI_WB_R).max, 99);
        QCOMPARE(controlValue(ImagingCamera, ASI_AUTO_MAX_EXP), 250L);
        int w = 0, h = 0, binning = 0, type = 0;
        // Camera index 0 is the only opened camera, so the format read here belongs to the colour
        // camera.
        QCOMPARE(ASIGetROIFormat(0, &w, &h, &binning, &type), 0);
        QCOMPARE(QSize(w, h), QSize(1920, 1080));
        QCOMPARE(type, int(ASI_IMG_RGB24));

        // Plugged in later, the spectral camera comes second and opens.
        setCameraPresent(SpectralCamera, true);
        QVERIFY(cameras->call(spectral, "tryConnect"));
        // The connection signal arrives through the event loop, so the test waits for it instead
        // of checking at once.
        QTRY_COMPARE(spectralEvents.connectionChanges, QVector<bool>{true});
        // A second `tryConnect` on an open camera still succeeds, but it must not emit another
        // connection change.
        QVERIFY(cameras->call(spectral, "tryConnect")); // already open
        QCOMPARE(spectralEvents.connectionChanges.size(), 1);
        cameras->destroy(spectral);
        cameras->destroy(imaging);
    }


    void replugElsewhereKeepsAnOpenCameraWorking()
    {
        setCameraPresent(SpectralCamera, true);
        setCameraPresent(ImagingCamera, true);
        auto *spectral = cameras->openSpectralCamera();
        auto *imaging = cameras->create<ASI185Cam>();
        QVERIFY(cameras->call(imaging, "tryConnect"));

        // The spectral camera goes away and comes back; each reconnect attempt counts the cameras anew.
        setCameraPresent(SpectralCamera, false);
        // With the spectral camera gone, its setter fails while the imaging camera keeps
        // answering.
        QVERIFY(!cameras->call(spectral, "SetExpTime", Q_ARG(int, 5000)));
        QVERIFY(!cameras->call(spectral, "tryConnect"));
        QVERIFY(cameras->call(imaging, "SetExpTime", Q_ARG(int, 5000)));
        setCameraPresent(SpectralCamera, true);
        QVERIFY(cameras->call(spectral, "tryConnect"));
        QVERIFY(cameras->call(imaging, "SetExpTime", Q_ARG(int, 7000)));
        // After the replug, the new exposure lands on the imaging camera in the library, not on
        // the camera that came back.
        QCOMPARE(controlValue(ImagingCamera, ASI_EXPOSURE), 7000L);
        QVERIFY(imaging->isConnected());

        cameras->destroy(spectral);
        cameras->destroy(imaging);
        // Destroying both wrappers must also close both library cameras.
        QVERIFY(!isOpen(SpectralCamera));
        QVERIFY(!isOpen(ImagingCamera));
    }
    void openingFailures_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("warning");
        // Each fault yields its own warning, checked below together with the generic "can't be
        // opened" warning.
        QTest::newRow("open") << int(Fault::OpenFails) << "failed to open camera at 0 : ASIOpenCamera returned";
        QTest::newRow("init") << int(Fault::InitFails) << "Closing connection for camera 0";
        QTest::newRow("properties") << int(Fault::PropertyFails) << "Failed to get properties of camera at index 0";
    }

    // A camera that failed to open or initialise is not reported open.
    void openingFailures()
    {
        QFETCH(int, fault);
        QFETCH(QString, warning);
        setCameraPresent(SpectralCamera, true);
        setFault(SpectralCamera, Fault(fault), true);
        auto *camera = cameras->create<ASI1600MMC>();
        CameraRecorder events(camera);
        QVERIFY(!cameras->call(camera, "tryConnect"));
        QVERIFY(!camera->isConnected());
        QCOMPARE(log->count(QtWarningMsg, warning), 1);
        QCOMPARE(log->count(QtWarningMsg, "ASI1600MMC can't be opened - not connected?"), 1);
        QVERIFY(!isOpen(SpectralCamera));
        // The short wait lets queued signals arrive, so the empty check below means that no
        // connection change was emitted, not just that none has arrived yet.
        QTest::qWait(50);
        QVERIFY(events.connectionChanges.isEmpty());

        setFault(SpectralCamera, Fault(fault), false);
        QVERIFY(cameras->call(camera, "tryConnect"));
        QTRY_COMPARE(events.connectionChanges, QVector<bool>{true});
        cameras->destroy(camera);
        // Destroying an open camera reports the disconnect as the second change.
        QTRY_COMPARE(events.connectionChanges, (QVector<bool>{true, false}));
    }

    void initialisationAppliesStoredSettings_data()
    {
        QTest::addColumn<bool>("stored");
        QTest::newRow("nothing stored") << false;
        QTest::newRow("stored") << true;
    }

    void initialisationAppliesStoredSettings()
    {
        QFETCH(bool, stored);
        if (stored) {
            // The region is stored under a different key prefix from the other settings; both
            // prefixes are read when the camera opens.
            QSettings settings;
            settings.setValue(QStringLiteral("ASI1600MMC/flip_horizontal"), 2);
            settings.setValue(QStringLiteral("ASI1600MMC/cool_on"), true);
            settings.setValue(QStringLiteral("ASI1600MMC/fan_on"), true);
            settings.setValue(QStringLiteral("ASI1600MMC/targettemp"), -10);
            settings.setValue(QStringLiteral("ZWO ASI1600MM Pro/roi"), QRect(0, 1600, 4656, 300));
        }
        setCameraPresent(SpectralCamera, true);
        auto *camera = cameras->openSpectralCamera();
        // A stored flip of 2 shows up in the library as flip 1.
        QCOMPARE(controlValue(SpectralCamera, ASI_FLIP), stored ? 1L : 0L);
        QCOMPARE(controlValue(SpectralCamera, ASI_COOLER_ON), stored ? 1L : 0L);
        QCOMPARE(controlValue(SpectralCamera, ASI_FAN_ON), stored ? 1L : 0L);
        QCOMPARE(controlValue(SpectralCamera, ASI_TARGET_TEMP), stored ? -10L : 0L);
        // Gamma and bandwidth are 50 whether or not anything was stored.
        QCOMPARE(controlValue(SpectralCamera, ASI_GAMMA), 50L);
        QCOMPARE(controlValue(SpectralCamera, ASI_BANDWIDTHOVERLOAD), 50L);
        QCOMPARE(camera->roi(), stored ? QRect(0, 1600, 4656, 300) : QRect(0, 0, 4656, 3520));
        QCOMPARE(camera->controlRange(ASI_EXPOSURE).min, 32);
        QCOMPARE(camera->controlRange(ASI_GAIN).max, 300);
        // The target temperature has no cached range, so `controlRange` returns 0..0 and logs one
        // warning.
        const ControlRange uncached = camera->controlRange(ASI_TARGET_TEMP);
        QCOMPARE(uncached.min, 0);
        QCOMPARE(uncached.max, 0);
        QCOMPARE(log->count(QtWarningMsg, "no cached range for control 16"), 1);
        cameras->destroy(camera);
    }

    void setters_data()
    {
        QTest::addColumn<QByteArray>("slot");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("result");
        QTest::addColumn<long>("libraryValue");
        QTest::addColumn<bool>("libraryAuto");
        QTest::addColumn<QString>("warning");

        // Initial values after opening: gain 0, exposure 10000 (library), gamma 50, offset 10 (library).
        QTest::newRow("gain auto") << QByteArray("SetGain") << 0 << -1 << true << 0L << true << QString();
        QTest::newRow("gamma auto unsupported")
            << QByteArray("SetGamma") << 2 << -1 << false << 50L << false
            << "trying to set auto mode for control ASI_GAMMA but it claims to not support that";
        // 300 is the top of the gain range, so it is accepted, while 301 below is refused and the
        // library keeps 0.
        QTest::newRow("gain maximum") << QByteArray("SetGain") << 0 << 300 << true << 300L << false << QString();
        QTest::newRow("gain maximum + 1")
            << QByteArray("SetGain") << 0 << 301 << false << 0L << false
            << "value 301 is out of bounds [ 0 , 300 ] for control ASI_GAIN";
        QTest::newRow("exposure minimum") << QByteArray("SetExpTime") << 1 << 32 << true << 32L << false << QString();
        // 31 falls one below the exposure minimum; the library keeps its opening value of 10000.
        QTest::newRow("exposure below minimum")
            << QByteArray("SetExpTime") << 1 << 31 << false << 10000L << false
            << "value 31 is out of bounds [ 32 , 2000000000 ] for control ASI_EXPOSURE";
        QTest::newRow("brightness maximum") << QByteArray("SetBrightness") << 5 << 80 << true << 80L << false << QString();
        QTest::newRow("brightness auto unsupported") << QByteArray("SetBrightness") << 5 << -1 << false << 10L << false
                                                     << "trying to set auto mode for control ASI_OFFSET";
        QTest::newRow("auto max brightness") << QByteArray("SetAutoMaxBrightness") << 12 << 160 << true << 160L << false
                                             << QString();
    }

    void setters()
    {
        QFETCH(QByteArray, slot);
        QFETCH(int, type);
        QFETCH(int, value);
        QFETCH(bool, result);
        QFETCH(long, libraryValue);
        QFETCH(bool, libraryAuto);
        QFETCH(QString, warning);
        setCameraPresent(SpectralCamera, true);
        auto *camera = cameras->openSpectralCamera();
        // Gain, exposure, gamma and brightness have cached getters on the camera; any other
        // control is read straight from the library.
        auto field = [&]() -> int {
            switch (type) {
            case ASI_GAIN: return camera->gain();
            case ASI_EXPOSURE: return camera->exposureTime();
            case ASI_GAMMA: return camera->gamma();
            case ASI_OFFSET: return camera->brightness();
            default: return controlValue(SpectralCamera, type);
            }
        };
        const int before = field();
        const int warningsBefore = log->count(QtWarningMsg);

        QCOMPARE(cameras->call(camera, slot, Q_ARG(int, value)), result);
        // The cached field changes only for an accepted numeric value; a refused value or an auto
        // request (-1) leaves it as it was before.
        QCOMPARE(field(), result && value != -1 ? value : before);
        QCOMPARE(controlValue(SpectralCamera, type), libraryValue);
        QCOMPARE(controlAuto(SpectralCamera, type), libraryAuto);
        // Exactly one new warning for refused rows, none for accepted ones.
        QCOMPARE(log->count(QtWarningMsg) - warningsBefore, warning.isEmpty() ? 0 : 1);
        if (!warning.isEmpty())
            QCOMPARE(log->count(QtWarningMsg, warning), 1);
        // Refused values must not close the camera, unlike library errors.
        QVERIFY(camera->isConnected());
        cameras->destroy(camera);
    }

    void imagingBandwidth_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("result");
        QTest::addColumn<int>("bandwidth");
        QTest::addColumn<bool>("libraryAuto");
        QTest::newRow("80") << 80 << true << 80 << false;
        QTest::newRow("the library's least") << 40 << true << 40 << false;
        // 101 lies above the library's range, so the setter fails and the bandwidth stays at its
        // opening value of 50.
        QTest::newRow("above the library's range") << 101 << false << 50 << false;
        // Auto mode is accepted, keeps the value at 50 and sets the library's auto flag.
        QTest::newRow("automatic") << -1 << true << 50 << true;
    }

    // The imaging camera opens with bandwidth 50; its setter reaches the library.
    void imagingBandwidth()
    {
        QFETCH(int, value);
        QFETCH(bool, result);
        QFETCH(int, bandwidth);
        QFETCH(bool, libraryAuto);
        setCameraPresent(ImagingCamera, true);
        auto *camera = cameras->create<ASI185Cam>();
        QVERIFY(cameras->call(camera, "tryConnect"));
        QCOMPARE(camera->bandwidth(), 50);
        QCOMPARE(controlValue(ImagingCamera, ASI_BANDWIDTHOVERLOAD), 50L);

        QCOMPARE(cameras->call(camera, "SetBandwidth", Q_ARG(int, value)), result);
        QCOMPARE(camera->bandwidth(), bandwidth);
        QCOMPARE(controlValue(ImagingCamera, ASI_BANDWIDTHOVERLOAD), long(bandwidth));
        QCOMPARE(controlAuto(ImagingCamera, ASI_BANDWIDTHOVERLOAD), libraryAuto);
        // Only a refused value produces a warning that names this control.
        QCOMPARE(log->count(QtWarningMsg, "for control ASI_BANDWIDTHOVERLOAD"), result ? 0 : 1);

        // Reopened, the camera starts again from 50.
        cameras->runVoid(camera, [camera] { camera->closeCamera(); });
        QVERIFY(cameras->call(camera, "tryConnect"));
        QCOMPARE(camera->bandwidth(), 50);
        QCOMPARE(controlValue(ImagingCamera, ASI_BANDWIDTHOVERLOAD), 50L);
        cameras->destroy(camera);
    }

    void settersOnAClosedCameraFailQuietly()
    {
        auto *camera = cameras->create<ASI1600MMC>();
        // None of these slots reaches an opened camera, so each returns false; the cached defaults
        // (gain 0, exposure 2000) stay and no warning is logged.
        for (const char *slot : {"SetGain", "SetExpTime", "SetGamma", "SetWB_R", "SetTargetTemperature"})
            QVERIFY(!cameras->call(camera, slot, Q_ARG(int, 1)));
        QVERIFY(!cameras->call(camera, "SetCoolingEnabled", Q_ARG(bool, true)));
        QCOMPARE(camera->gain(), 0);
        QCOMPARE(camera->exposureTime(), 2000);
        QCOMPARE(log->count(QtWarningMsg), 0);
        cameras->destroy(camera);
    }

    // A library error closes the camera once; later calls fail quietly.
    void libraryErrorClosesTheCameraOnce()
    {
        setCameraPresent(SpectralCamera, true);
        auto *camera = cameras->openSpectralCamera();
        CameraRecorder events(camera);
        setFault(SpectralCamera, Fault::SetControlFails, true);
        // The first failure logs the error code and closes the camera; the second call finds it
        // closed and fails without logging again, so each warning below is counted once.
        QVERIFY(!cameras->call(camera, "SetGain", Q_ARG(int, 10)));
        QVERIFY(!cameras->call(camera, "SetGain", Q_ARG(int, 20)));
        QVERIFY(!camera->isConnected());
        QVERIFY(!isOpen(SpectralCamera));
        QCOMPARE(camera->gain(), 0);
        QCOMPARE(log->count(QtWarningMsg, "ASI camera API returned error code: 13"), 1);
        QCOMPARE(log->count(QtWarningMsg, "Closing connection for camera 0"), 1);
        QTRY_COMPARE(events.connectionChanges, QVector<bool>{false});

        // Pulled out and plugged in again: the camera reopens.
        setFault(SpectralCamera, Fault::SetControlFails, false);
        setCameraPresent(SpectralCamera, false);
        // Still absent, the camera cannot reopen; the later `tryConnect` succeeds only once it is
        // present again.
        QVERIFY(!cameras->call(camera, "tryConnect"));
        setCameraPresent(SpectralCamera, true);
        QVERIFY(cameras->call(camera, "tryConnect"));
        QVERIFY(cameras->call(camera, "SetGain", Q_ARG(int, 20)));
        QTRY_COMPARE(events.connectionChanges, (QVector<bool>{false, true}));
        cameras->destroy(camera);
    }

    void unpluggedCameraClosesOnNextCall()
    {
        setCameraPresent(SpectralCamera, true);
        auto *camera = cameras->openSpectralCamera();
        CameraRecorder events(camera);
        setCameraPresent(SpectralCamera, false);
        // The setter is the first call to notice the unplugged camera; it closes the camera and
        // keeps the cached exposure at 2000.
        QVERIFY(!cameras->call(camera, "SetExpTime", Q_ARG(int, 5000)));
        QTRY_COMPARE(events.connectionChanges, QVector<bool>{false});
        QCOMPARE(camera->exposureTime(), 2000);
        cameras->destroy(camera);
    }

    void setROI_data()
    {
        QTest::addColumn<QRect>("requested");
        QTest::addColumn<QRect>("applied");
        QTest::addColumn<int>("warnings");
        // A height of 99 comes back as 100 with two warnings, while 1001 wide and 101 high are cut
        // to 1000 and 100 without any.
        QTest::newRow("99 high") << QRect(8, 1700, 1000, 99) << QRect(8, 1700, 1000, 100) << 2;
        QTest::newRow("1001 wide") << QRect(16, 1600, 1001, 200) << QRect(16, 1600, 1000, 200) << 0;
        QTest::newRow("101 high") << QRect(24, 100, 800, 101) << QRect(24, 100, 800, 100) << 0;
        // A rectangle given corner to corner in reverse is normalised: x from 8 to 807 gives width
        // 800, and y from 100 to 299 gives height 200.
        QTest::newRow("given backwards") << QRect(QPoint(807, 299), QPoint(8, 100)) << QRect(8, 100, 800, 200) << 0;
    }

    void setROI()
    {
        QFETCH(QRect, requested);
        QFETCH(QRect, applied);
        QFETCH(int, warnings);
        setCameraPresent(SpectralCamera, true);
        auto *camera = cameras->openSpectralCamera();
        const int warningsBefore = log->count(QtWarningMsg);
        // `BlockingQueuedConnection` runs the slot in the camera's thread and returns only after
        // it has finished, so the region can be read right away.
        QVERIFY(QMetaObject::invokeMethod(camera, "SetROI", Qt::BlockingQueuedConnection, Q_ARG(ROIParams, requested)));
        QCOMPARE(camera->roi(), applied);
        // The applied region, not the requested one, is written to the settings, and it reads back
        // the same through `loadStoredROI`.
        QCOMPARE(QSettings().value(QStringLiteral("ZWO ASI1600MM Pro/roi")).toRect(), applied);
        QCOMPARE(camera->loadStoredROI(), applied);
        int w = 0, h = 0, binning = 0, type = 0;
        // The spectral camera is index 0 here, and it delivers 16-bit raw frames in the new size.
        QCOMPARE(ASIGetROIFormat(0, &w, &h, &binning, &type), 0);
        QCOMPARE(QSize(w, h), applied.size());
        QCOMPARE(type, int(ASI_IMG_RAW16));
        QCOMPARE(log->count(QtWarningMsg) - warningsBefore, warnings);
        cameras->destroy(camera);
    }

    // A region the library refuses leaves the camera open and the region as it was.
    void refusedRegionKeepsTheCameraOpen()
    {
        setCameraPresent(SpectralCamera, true);
        auto *camera = cameras->openSpectralCamera();
        const QRect before = camera->roi();
        // The start column 4000 plus width 1000 passes the 4656-column sensor, so the library
        // refuses the start position.
        QVERIFY(QMetaObject::invokeMethod(camera, "SetROI", Qt::BlockingQueuedConnection,
                                          Q_ARG(ROIParams, QRect(4000, 0, 1000, 200))));
        QCOMPARE(log->count(QtWarningMsg, "ASISetStartPos failed with code"), 1);
        QCOMPARE(camera->roi(), before);
        QVERIFY(camera->isConnected());
        cameras->destroy(camera);
    }

    void storedRegion_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QRect>("loaded");
        QTest::addColumn<bool>("warning");
        QTest::newRow("inside") << QVariant(QRect(0, 1500, 4656, 400)) << QRect(0, 1500, 4656, 400) << false;
        // Clipped to the 4656 x 3520 sensor: width 4656 - 4000 = 656, height 3520 - 3400 = 120.
        QTest::newRow("partly outside") << QVariant(QRect(4000, 3400, 1000, 400)) << QRect(4000, 3400, 656, 120) << false;
        // A region wholly outside the sensor or a missing one falls back to the full chip and logs
        // the warning.
        QTest::newRow("wholly outside") << QVariant(QRect(5000, 0, 100, 100)) << QRect(0, 0, 4656, 3520) << true;
        QTest::newRow("absent") << QVariant() << QRect(0, 0, 4656, 3520) << true;
    }

    void storedRegion()
    {
        QFETCH(QVariant, stored);
        QFETCH(QRect, loaded);
        QFETCH(bool, warning);
        setCameraPresent(SpectralCamera, true);
        auto *camera = cameras->openSpectralCamera();
        if (stored.isValid())
            QSettings().setValue(QStringLiteral("ZWO ASI1600MM Pro/roi"), stored);
        else
            QSettings().remove(QStringLiteral("ZWO ASI1600MM Pro/roi"));
        // The warning count is taken as a difference, because opening the camera may already have
        // logged the same text.
        const int before = log->count(QtWarningMsg, "stored ROI is empty, using full chip");
        QCOMPARE(camera->loadStoredROI(), loaded);
        QCOMPARE(log->count(QtWarningMsg, "stored ROI is empty, using full chip") - before, warning ? 1 : 0);
        cameras->destroy(camera);
    }

    void storedRegionBeforeOpening()
    {
        QSettings().setValue(QStringLiteral("ZWO ASI1600MM Pro/roi"), QRect(0, 0, 100, 100));
        // This camera is never opened, so the stored 100 x 100 region still loads as empty, with
        // the warning.
        ASI1600MMC camera;
        QVERIFY(camera.loadStoredROI().isEmpty());
        QCOMPARE(log->count(QtWarningMsg, "stored ROI is empty, using full chip"), 1);
    }

    void cooling()
    {
        setCameraPresent(SpectralCamera, true);
        auto *camera = cameras->openSpectralCamera();
        // With only the flag given, enabling turns on both fan and cooler and sets the target to
        // -15.
        QVERIFY(cameras->call(camera, "SetCoolingEnabled", Q_ARG(bool, true)));
        QCOMPARE(controlValue(SpectralCamera, ASI_FAN_ON), 1L);
        QCOMPARE(controlValue(SpectralCamera, ASI_COOLER_ON), 1L);
        QCOMPARE(controlValue(SpectralCamera, ASI_TARGET_TEMP), -15L);

        // The second argument also turns the fan off, which leaves both at 0 for the check below.
        QVERIFY(cameras->call(camera, "SetCoolingEnabled", Q_ARG(bool, false), Q_ARG(bool, false)));
        QCOMPARE(controlValue(SpectralCamera, ASI_COOLER_ON), 0L);

        // A target outside the limits touches neither fan nor cooler.
        QVERIFY(!cameras->call(camera, "SetCoolingEnabled", Q_ARG(bool, true), Q_ARG(bool, true), Q_ARG(int, -41)));
        QCOMPARE(controlValue(SpectralCamera, ASI_FAN_ON), 0L);
        QCOMPARE(controlValue(SpectralCamera, ASI_COOLER_ON), 0L);
        QCOMPARE(log->count(QtWarningMsg, "SetTargetTemperature: requested target temperature -41 is out of range"), 1);

        // Called from the GUI thread, the target is posted to the camera thread.
        QVERIFY(camera->SetTargetTemperature(-20));
        QTRY_COMPARE(controlValue(SpectralCamera, ASI_TARGET_TEMP), -20L);
        cameras->destroy(camera);
    }

    // One temperature report a second, however often the camera was reopened;
    // the temperature follows the cooler.
    void temperaturePoll()
    {
        setCameraPresent(SpectralCamera, true);
        auto *camera = cameras->openSpectralCamera();
        // Three close-and-reopen cycles must not add extra polling, as the report count below
        // checks.
        for (int k = 0; k < 3; ++k) {
            cameras->runVoid(camera, [camera] { camera->closeCamera(); });
            QVERIFY(cameras->call(camera, "tryConnect"));
        }
        QVERIFY(cameras->call(camera, "SetCoolingEnabled", Q_ARG(bool, true), Q_ARG(bool, true), Q_ARG(int, -10)));
        CameraRecorder events(camera);
        // A bit over three seconds allows one to four reports if only one poll is running.
        QTest::qWait(3300);
        QVERIFY2(events.temperatureReports >= 1 && events.temperatureReports <= 4,
                 qPrintable(QString::number(events.temperatureReports)));
        // With the cooler on at -10, the simulated temperature must fall below 12 within ten
        // seconds.
        QTRY_VERIFY_WITH_TIMEOUT(camera->temperature() < 12.0, 10000);
        // The last reported temperature must equal the one the camera holds.
        QCOMPARE(events.lastTemperature, camera->temperature());
        cameras->destroy(camera);
    }
};

// A core application without a GUI provides the event loop that the QTRY waits and queued calls
// need.
QTEST_GUILESS_MAIN(TestCameras)
#include "tst_cameras.moc"
