/*
 * Drives SpectrumSettingsDialog against a simulated ASI camera that one RamanSpectrometerDevice
 * owns for the whole run. It checks what the form shows, which QSettings keys the dialog writes,
 * and what reaches both the camera object and the simulated SDK controls. The camera works on its
 * own thread, so every check of camera state either polls with a timeout or first waits for that
 * thread to drain its queue. initTestCase builds the device once, and init clears the settings and
 * makes the camera present and connected before each test, so a test that unplugged it cannot
 * affect the next.
 */
#include "asi1600mmc.h"
#include "asicamerasimulation.h"
#include "controlfixtures.h"
#include "modaldialogs.h"
#include "ramanspectrometerdevice.h"
#include "spectrumsettingsdialog.h"
#include "testenvironment.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QSettings>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <memory>

using namespace AsiSimulation;

namespace {

// Upper bound for every poll on camera state; each wait returns as soon as its condition holds, so
// the value only limits how long a failing test hangs.
constexpr int cameraWait = 10000; // ms

} // namespace

class TestSpectrumSettingsDialog : public QObject
{
    Q_OBJECT

    QTemporaryDir settingsDir;
    // Created once in initTestCase and shared by all tests, then released in cleanupTestCase,
    // before the QTemporaryDir member is destroyed.
    std::unique_ptr<RamanSpectrometerDevice> device;

    // Dereferences device, so it is usable only after initTestCase has succeeded.
    ASI1600MMC *camera() const { return device->spectralCamera(); }

    // Pulls the camera out until the device has lost it, then plugs it in
    // again and waits until the device has it back.
    bool reconnectCamera()
    {
        setCameraPresent(SpectralCamera, false);
        // The caller must check the result: a timeout in either wait returns false and leaves the
        // camera in whatever state that step reached.
        if (!QTest::qWaitFor([this] { return !camera()->isConnected(); }, cameraWait))
            return false;
        setCameraPresent(SpectralCamera, true);
        return QTest::qWaitFor([this] { return camera()->isConnected(); }, cameraWait);
    }

    // Waits until the camera thread has handled every call posted to it so far.
    bool cameraThreadCaughtUp()
    {
        // The flag lives on the heap and the posted lambda holds its own copy of the pointer, so
        // the flag stays valid even if the wait times out and this frame returns before the camera
        // thread runs the lambda.
        const auto handled = std::make_shared<std::atomic<bool>>(false);
        // With the camera as context, the lambda is queued on the camera's thread behind every
        // call already queued there, so once it has run, those calls have run too.
        QMetaObject::invokeMethod(camera(), [handled] { *handled = true; }, Qt::QueuedConnection);
        return QTest::qWaitFor([&handled] { return handled->load(); }, cameraWait);
    }

private slots:
    void initTestCase()
    {
        // Settings must go to the temporary directory before the device is built, so a failure
        // here stops the run.
        QVERIFY(settingsDir.isValid());
        isolateTestEnvironment(QStringLiteral("tst_spectrumsettingsdialog"), settingsDir.path());
        // The device is built from the built-in description written into the same directory; a
        // null device fails initialisation, and no test runs.
        device = startSimulatedDevice(writeBuiltInDescription(settingsDir.path()));
        QVERIFY(device);
    }

    void init()
    {
        // Each test starts with no stored keys, so absent values and form defaults are what the
        // dialog sees.
        QSettings().clear();
        // Plugs the camera back in case an earlier test's reconnectCamera stopped halfway, then
        // waits for the connection that the dialogs rely on when they are built.
        setCameraPresent(SpectralCamera, true);
        QVERIFY(QTest::qWaitFor([this] { return camera()->isConnected(); }, cameraWait));
    }

    void cleanupTestCase() { device.reset(); }

    void withoutCameraTheFormStaysAndNothingIsStored()
    {
        // This device never goes through startSimulatedDevice, so its camera does not connect and
        // the dialog shows only the form's own defaults.
        RamanSpectrometerDevice unconfigured{QString()};
        SpectrumSettingsDialog dialog(unconfigured.spectralCamera());
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Einstellungen Spektralkamera"));
        QCOMPARE(child<QSlider>(&dialog, "hSliGamma")->value(), 50);
        QCOMPARE(child<QSlider>(&dialog, "hSliExpTime")->maximum(), 1800);
        QCOMPARE(dialog.longExposureGain(), 180);
        QVERIFY(child<QGroupBox>(&dialog, "coolingGroupBox")->isChecked());
        // The target temperature alone is read, and an absent one is 0, not the form's -15.
        QCOMPARE(child<QSpinBox>(&dialog, "sBoxSollTemp")->value(), 0);
        // Nothing reaches QSettings here, unlike with a connected camera, where gamma is written
        // as soon as the dialog opens.
        QCOMPARE(QSettings().allKeys(), QStringList());
    }

    void targetTemperatureIsStored()
    {
        // Written before the dialog exists, so the constructor reads it; the later change is
        // written back at once, without the dialog being closed.
        QSettings().setValue(QStringLiteral("ASI1600MMC/targettemp"), -20);
        SpectrumSettingsDialog dialog(camera());
        auto *target = child<QSpinBox>(&dialog, "sBoxSollTemp");
        QCOMPARE(target->value(), -20);
        target->setValue(-10);
        QCOMPARE(QSettings().value(QStringLiteral("ASI1600MMC/targettemp")).toInt(), -10);
    }

    void exposureFollowsTheUnit_data()
    {
        QTest::addColumn<bool>("seconds");
        QTest::addColumn<int>("microseconds");
        // Two seconds become 2000000 µs and two milliseconds become 2000 µs; the camera object and
        // the SDK control both hold microseconds.
        QTest::newRow("seconds") << true << 2000000;
        QTest::newRow("milliseconds") << false << 2000;
    }

    void exposureFollowsTheUnit()
    {
        QFETCH(bool, seconds);
        QFETCH(int, microseconds);
        SpectrumSettingsDialog dialog(camera());
        child<QCheckBox>(&dialog, "cBoxTimeInSeconds")->setChecked(seconds);
        auto *slider = child<QSlider>(&dialog, "hSliExpTime");
        // Stepping through 5 makes the move to 2 a real change, so valueChanged fires even if the
        // slider already stood at 2, because QSlider emits nothing for an unchanged value.
        slider->setValue(5);
        slider->setValue(2);
        QCOMPARE(child<QSpinBox>(&dialog, "sBoxExpTime")->value(), 2);
        // An earlier post may have set the same value: compare after the last one.
        QVERIFY(cameraThreadCaughtUp());
        // Read without polling because the camera thread has drained; the SDK control is read as
        // well, to show that the value went through to the simulated camera.
        QCOMPARE(camera()->exposureTime(), microseconds);
        QCOMPARE(controlValue(SpectralCamera, ASI_EXPOSURE), long(microseconds));
    }

    // A unit change keeps the exposure's time; one the new unit cannot show
    // is sent as shown.
    void unitChangeConvertsTheExposure_data()
    {
        QTest::addColumn<bool>("seconds"); // the unit changed to
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("shown");
        QTest::addColumn<int>("microseconds");
        // 800 ms is 0.8 s, shown as 1; 1500 ms is shown as 2; 1 s is 1000 ms; 2 s would be 2000
        // ms, beyond the slider's 1800 maximum, so 1800 is shown and 1800000 µs is sent.
        QTest::newRow("800 ms to seconds") << true << 800 << 1 << 1000000;
        QTest::newRow("1500 ms to seconds") << true << 1500 << 2 << 2000000;
        QTest::newRow("1 s to milliseconds") << false << 1 << 1000 << 1000000;
        QTest::newRow("2 s to milliseconds") << false << 2 << 1800 << 1800000;
    }

    void unitChangeConvertsTheExposure()
    {
        QFETCH(bool, seconds);
        QFETCH(int, before);
        QFETCH(int, shown);
        QFETCH(int, microseconds);
        SpectrumSettingsDialog dialog(camera());
        auto *unit = child<QCheckBox>(&dialog, "cBoxTimeInSeconds");
        // The opposite unit is set first so that the later setChecked is a change that triggers
        // the conversion; applyExposureTime sets the value in that starting unit.
        unit->setChecked(!seconds);
        dialog.applyExposureTime(before);
        unit->setChecked(seconds);
        QCOMPARE(child<QSlider>(&dialog, "hSliExpTime")->value(), shown);
        QCOMPARE(child<QSpinBox>(&dialog, "sBoxExpTime")->value(), shown);
        QVERIFY(cameraThreadCaughtUp());
        QCOMPARE(camera()->exposureTime(), microseconds);
        QCOMPARE(controlValue(SpectralCamera, ASI_EXPOSURE), long(microseconds));
    }

    // Seconds reach as far as the main window's exposure time.
    void typedExposureIsClampedToTheSlider()
    {
        SpectrumSettingsDialog dialog(camera());
        auto *spinBox = child<QSpinBox>(&dialog, "sBoxExpTime");
        spinBox->setValue(1500);
        QCOMPARE(child<QSlider>(&dialog, "hSliExpTime")->value(), 1500);
        // In the dialog's starting unit, 1500 on the slider reaches the camera as 1500000000 µs,
        // that is, as seconds; polling covers the update across threads.
        QTRY_COMPARE_WITH_TIMEOUT(camera()->exposureTime(), 1500000000, cameraWait);
        // 1900 exceeds the slider's 1800 maximum, so slider, box and camera all end at 1800.
        spinBox->setValue(1900);
        QCOMPARE(child<QSlider>(&dialog, "hSliExpTime")->value(), 1800);
        QCOMPARE(spinBox->value(), 1800);
        QTRY_COMPARE_WITH_TIMEOUT(camera()->exposureTime(), 1800000000, cameraWait);
    }

    // A value typed beyond the slider's range is set back in the box, also
    // where the slider stood at that end already: box, slider and camera
    // show one value.
    void typedBeyondTheSliderComesBack_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("slider");
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("typed");
        QTest::addColumn<int>("shown");
        QTest::newRow("gain above the camera's range") << "sBoxGain" << "hSliGain" << 123 << 500 << 300;
        // Here the slider already stands at 300, so clamping it emits nothing, and only the box's
        // own handling can set the box back to 300.
        QTest::newRow("gain above, slider at the maximum") << "sBoxGain" << "hSliGain" << 300 << 500 << 300;
        QTest::newRow("exposure above, slider at the maximum") << "sBoxExpTime" << "hSliExpTime" << 1800 << 1900
                                                               << 1800;
        // 0 is typed while the slider already stands at its minimum of 1.
        QTest::newRow("exposure below, slider at the minimum") << "sBoxExpTime" << "hSliExpTime" << 1 << 0 << 1;
    }

    void typedBeyondTheSliderComesBack()
    {
        QFETCH(QString, box);
        QFETCH(QString, slider);
        QFETCH(int, before);
        QFETCH(int, typed);
        QFETCH(int, shown);
        SpectrumSettingsDialog dialog(camera());
        const bool gain = box == QLatin1String("sBoxGain");
        if (gain) {
            // Gain is set through the slider and sent with applyGain, so the box's path is used
            // only for the typed value.
            child<QSlider>(&dialog, "hSliGain")->setValue(before);
            dialog.applyGain();
        } else {
            dialog.applyExposureTime(before);
        }
        auto *spinBox = child<QSpinBox>(&dialog, qPrintable(box));
        spinBox->setValue(typed);
        QCOMPARE(child<QSlider>(&dialog, qPrintable(slider))->value(), shown);
        QCOMPARE(spinBox->value(), shown);
        if (gain)
            QTRY_COMPARE_WITH_TIMEOUT(camera()->gain(), shown, cameraWait);
        else
            QTRY_COMPARE_WITH_TIMEOUT(camera()->exposureTime(), shown * 1000000, cameraWait);
        // Nothing posted later takes it elsewhere.
        QTRY_COMPARE_WITH_TIMEOUT(controlValue(SpectralCamera, gain ? ASI_GAIN : ASI_EXPOSURE),
                                  long(gain ? shown : shown * 1000000), cameraWait);
    }

    // The main window's presets are shown without being sent again in the
    // dialog's unit.
    void cameraSettingsAreShownOnly()
    {
        SpectrumSettingsDialog dialog(camera());
        child<QCheckBox>(&dialog, "cBoxTimeInSeconds")->setChecked(false);
        // Invoked by name with AutoConnection, which queues the call because the camera lives on
        // another thread; the dialog takes no part in this change.
        QMetaObject::invokeMethod(camera(), "SetExpTime", Qt::AutoConnection, Q_ARG(int, 250));
        // In milliseconds, 400000 µs shows as 400; 250 µs would be 0.25 ms, which is below the 2
        // ms minimum, so 2 is shown.
        dialog.showCameraExposure(400000);
        dialog.showCameraGain(200);
        QCOMPARE(child<QSlider>(&dialog, "hSliExpTime")->value(), 400);
        QCOMPARE(child<QSpinBox>(&dialog, "sBoxExpTime")->value(), 400);
        QCOMPARE(child<QSlider>(&dialog, "hSliGain")->value(), 200);
        QCOMPARE(child<QSpinBox>(&dialog, "sBoxGain")->value(), 200);
        dialog.showCameraExposure(250);
        QCOMPARE(child<QSlider>(&dialog, "hSliExpTime")->value(), 2);
        QCOMPARE(child<QSpinBox>(&dialog, "sBoxExpTime")->value(), 2);
        // Everything posted so far has run.
        QMetaObject::invokeMethod(camera(), [] {}, Qt::BlockingQueuedConnection);
        // The 250 posted above is still in place, so neither showCameraExposure call sent its
        // shown value to the camera.
        QCOMPARE(camera()->exposureTime(), 250);
    }

    void eachConnectionAppliesLimitsAndStoredValues_data()
    {
        QTest::addColumn<bool>("seconds");
        QTest::addColumn<int>("exposureMinimum");
        QTest::addColumn<int>("exposureMaximum");
        QTest::newRow("seconds") << true << 1 << 1800;
        // The minimum depends on the unit, 1 in seconds against 2 in milliseconds, while the
        // maximum is 1800 in both.
        QTest::newRow("milliseconds") << false << 2 << 1800;
    }

    void eachConnectionAppliesLimitsAndStoredValues()
    {
        QFETCH(bool, seconds);
        QFETCH(int, exposureMinimum);
        QFETCH(int, exposureMaximum);
        SpectrumSettingsDialog dialog(camera());
        child<QCheckBox>(&dialog, "cBoxTimeInSeconds")->setChecked(seconds);
        // Set before the reconnect, to show that the slider's value survives the new limits.
        child<QSlider>(&dialog, "hSliExpTime")->setValue(7);
        // Written after the dialog was built, so these values can only arrive through the
        // connection handling, not through the constructor.
        QSettings().setValue(QStringLiteral("ASI1600MMC/Gamma"), 71);
        QSettings().setValue(QStringLiteral("ASI1600MMC/Brightness"), 33);
        QSettings().setValue(QStringLiteral("ASI1600MMC/LongExposureGain"), 250);
        QVERIFY(reconnectCamera());

        // The dialog hears of the connection through a queued signal.
        QTRY_COMPARE_WITH_TIMEOUT(child<QSlider>(&dialog, "hSliGamma")->value(), 71, cameraWait);
        auto *exposure = child<QSlider>(&dialog, "hSliExpTime");
        QCOMPARE(exposure->maximum(), exposureMaximum);
        QCOMPARE(exposure->minimum(), exposureMinimum);
        // The camera's limits in microseconds do not move the slider.
        QCOMPARE(exposure->value(), 7);
        // Gain limits come from the camera: 300 for both the gain slider and the long-exposure
        // gain box, while brightness tops out at 80.
        QCOMPARE(child<QSlider>(&dialog, "hSliGain")->maximum(), 300);
        QCOMPARE(child<QSpinBox>(&dialog, "sBoxDefaultGain")->maximum(), 300);
        QCOMPARE(child<QSlider>(&dialog, "hSliBrightness")->maximum(), 80);
        QCOMPARE(child<QSpinBox>(&dialog, "sBoxGamma")->value(), 71);
        QCOMPARE(child<QSlider>(&dialog, "hSliBrightness")->value(), 33);
        QCOMPARE(dialog.longExposureGain(), 250);
        QTRY_COMPARE_WITH_TIMEOUT(camera()->gamma(), 71, cameraWait);
        QTRY_COMPARE_WITH_TIMEOUT(camera()->brightness(), 33, cameraWait);
        // Applying the stored gamma leaves the stored value as it was.
        QCOMPARE(QSettings().value(QStringLiteral("ASI1600MMC/Gamma")).toInt(), 71);
    }

    void absentGammaBecomesTheCameraMinimum()
    {
        SpectrumSettingsDialog dialog(camera());
        // With no stored gamma, the camera's minimum of 1 is shown, sent and written, not the 50
        // that shows without a camera.
        QCOMPARE(child<QSlider>(&dialog, "hSliGamma")->value(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(camera()->gamma(), 1, cameraWait);
        QCOMPARE(QSettings().value(QStringLiteral("ASI1600MMC/Gamma")).toInt(), 1);
    }

    void gammaAndBrightnessBoxesFollowTheirSliders()
    {
        SpectrumSettingsDialog dialog(camera());
        child<QSpinBox>(&dialog, "sBoxGamma")->setValue(450);
        // 450 exceeds the gamma slider's maximum of 100, so the box is set back to 100 and 100 is
        // stored; brightness 12 is in range and passes unchanged.
        QCOMPARE(child<QSlider>(&dialog, "hSliGamma")->value(), 100);
        QCOMPARE(child<QSpinBox>(&dialog, "sBoxGamma")->value(), 100);
        child<QSpinBox>(&dialog, "sBoxBrightness")->setValue(12);
        QCOMPARE(child<QSlider>(&dialog, "hSliBrightness")->value(), 12);
        QCOMPARE(QSettings().value(QStringLiteral("ASI1600MMC/Gamma")).toInt(), 100);
        QCOMPARE(QSettings().value(QStringLiteral("ASI1600MMC/Brightness")).toInt(), 12);
        QTRY_COMPARE_WITH_TIMEOUT(camera()->brightness(), 12, cameraWait);
    }

    void gainSliderAndBoxAreOneValue()
    {
        SpectrumSettingsDialog dialog(camera());
        child<QSpinBox>(&dialog, "sBoxGain")->setValue(123);
        QCOMPARE(child<QSlider>(&dialog, "hSliGain")->value(), 123);
        QTRY_COMPARE_WITH_TIMEOUT(camera()->gain(), 123, cameraWait);
        // Gain is sent to the camera but never stored, unlike gamma and brightness.
        QVERIFY(!QSettings().contains(QStringLiteral("ASI1600MMC/Gain")));
    }

    void flipIsStoredAsCheckStateAndSent()
    {
        SpectrumSettingsDialog dialog(camera());
        auto *flip = child<QCheckBox>(&dialog, "cBoxHorizontalFlip");
        flip->setChecked(true);
        // Stored as the Qt::CheckState value, 2 for Qt::Checked, while the SDK's flip control
        // receives 1.
        QCOMPARE(QSettings().value(QStringLiteral("ASI1600MMC/flip_horizontal")).toInt(), 2);
        QTRY_COMPARE_WITH_TIMEOUT(controlValue(SpectralCamera, ASI_FLIP), 1L, cameraWait);
        flip->setChecked(false);
        QCOMPARE(QSettings().value(QStringLiteral("ASI1600MMC/flip_horizontal")).toInt(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(controlValue(SpectralCamera, ASI_FLIP), 0L, cameraWait);

        QSettings().setValue(QStringLiteral("ASI1600MMC/flip_horizontal"), 2);
        // A second dialog reads the stored 2 back as a checked box.
        SpectrumSettingsDialog restarted(camera());
        QVERIFY(child<QCheckBox>(&restarted, "cBoxHorizontalFlip")->isChecked());
    }

    void longExposureGainIsStored()
    {
        SpectrumSettingsDialog dialog(camera());
        child<QSpinBox>(&dialog, "sBoxDefaultGain")->setValue(222);
        QCOMPARE(dialog.longExposureGain(), 222);
        // The new value can be read through longExposureGain and is stored at once.
        QCOMPARE(QSettings().value(QStringLiteral("ASI1600MMC/LongExposureGain")).toInt(), 222);
    }
};

QTEST_MAIN(TestSpectrumSettingsDialog)
#include "tst_spectrumsettingsdialog.moc"
