/*
 * Qt Test suite that drives VideoSettingsDialog against the simulated imaging camera of a
 * RamanSpectrometerDevice. It checks that three things agree: the dialog's widgets, the values the
 * simulated camera holds, and what QSettings keeps under the "dialogimagingsettings/" group.
 * initTestCase isolates settings in a temporary folder and starts one simulated device for the
 * whole run. init clears every stored key and waits for the camera before each test. The dialog
 * reaches the camera through queued calls, so tests call settle() before they read camera values.
 * Cases cover a run without a camera, absent keys, camera limits, automatic modes, reconnection,
 * flip storage, typed values beyond the limits and what closing and destruction store.
 */
#include "asi185cam.h"
#include "asicamerasimulation.h"
#include "controlfixtures.h"
#include "modaldialogs.h"
#include "ramanspectrometerdevice.h"
#include "testenvironment.h"
#include "videosettingsdialog.h"

#include <QCheckBox>
#include <QSettings>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

#include <memory>

using namespace AsiSimulation;

namespace {

// Upper bound for every wait on the simulated camera: settle, reconnectCamera, init and the
// polling in eachConnectionRestoresTheSettings all use it.
constexpr int cameraWait = 10000; // ms

// Full settings key in the dialog's group, e.g. key("Gain") gives "dialogimagingsettings/Gain".
QString key(const char *name)
{
    return QStringLiteral("dialogimagingsettings/") + QLatin1String(name);
}

// A full set of stored values, automatic modes off.
const QList<QPair<QString, QVariant>> &manualSettings()
{
    // Built once on first call and shared by storeManualSettings and the data and check loops.
    // ExpTime is the camera value: 250000 shows as 250 in sBoxExpBgCam. VerticalFlip is stored as
    // 2 rather than true, matching the form flipsAreStoredEachInItsOwnForm expects.
    static const QList<QPair<QString, QVariant>> settings = {
        {key("ExpTime"), 250000}, {key("Gain"), 150},        {key("Brightness"), 40},
        {key("Gamma"), 60},       {key("hSliWB_R"), 70},     {key("hSliWB_B"), 80},
        {key("HorizontalFlip"), true}, {key("VerticalFlip"), 2}, {key("AutoExpTime"), false},
        {key("AutoGain"), false}, {key("AutoWB_R"), false},  {key("AutoWB_B"), false},
    };
    return settings;
}

// Writes every entry of manualSettings into the default QSettings, which init has just cleared.
void storeManualSettings()
{
    QSettings settings;
    for (const auto &entry : manualSettings())
        settings.setValue(entry.first, entry.second);
}

} // namespace

// One device and one settings folder serve every test function. camera() is only valid between
// initTestCase and cleanupTestCase.
class TestVideoSettingsDialog : public QObject
{
    Q_OBJECT

    QTemporaryDir settingsDir;
    // Created in initTestCase and destroyed explicitly in cleanupTestCase.
    std::unique_ptr<RamanSpectrometerDevice> device;

    // Dereferences device without a check, so it must not be called before initTestCase has
    // succeeded.
    ASI185Cam *camera() const { return device->imagingCamera(); }

    // Waits until the camera has taken every call posted so far.
    void settle()
    {
        // Written by the queued lambda and read by qWaitFor on this thread. It lives on this stack
        // frame, which outlasts the wait.
        bool done = false;
        // With camera() as context, the lambda runs in the camera's event loop after every call
        // already queued to it, since queued calls to one receiver are delivered in posting order.
        QMetaObject::invokeMethod(camera(), [&done] { done = true; }, Qt::QueuedConnection);
        QVERIFY(QTest::qWaitFor([&done] { return done; }, cameraWait));
    }

    // Removes the camera and waits until it reports disconnected before presenting it again. The
    // second connection is then a real new one. Returns false if either wait times out.
    bool reconnectCamera()
    {
        setCameraPresent(ImagingCamera, false);
        if (!QTest::qWaitFor([this] { return !camera()->isConnected(); }, cameraWait))
            return false;
        setCameraPresent(ImagingCamera, true);
        return QTest::qWaitFor([this] { return camera()->isConnected(); }, cameraWait);
    }

private slots:
    // Order matters: the folder must be valid before the environment points at it, and the device
    // is started from a description written into that same folder.
    void initTestCase()
    {
        QVERIFY(settingsDir.isValid());
        isolateTestEnvironment(QStringLiteral("tst_videosettingsdialog"), settingsDir.path());
        // startSimulatedDevice's result is checked on the next line; a null device would make
        // every camera() call invalid.
        device = startSimulatedDevice(writeBuiltInDescription(settingsDir.path()));
        QVERIFY(device);
    }

    void init()
    {
        // Starts each test with no stored keys. freshRunWithoutCameraStoresNothing and
        // absentKeysReadAsTheForm count keys and rely on this.
        QSettings().clear();
        // Makes the camera present and connected whatever an earlier test left behind.
        setCameraPresent(ImagingCamera, true);
        QVERIFY(QTest::qWaitFor([this] { return camera()->isConnected(); }, cameraWait));
    }

    void cleanupTestCase() { device.reset(); }

    // One row per manual setting, each row named by its full key.
    void settingsSurviveARunWithoutCamera_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("stored");
        for (const auto &entry : manualSettings())
            QTest::newRow(qPrintable(entry.first)) << entry.first << entry.second;
    }

    // A device built from an empty description supplies the dialog's camera. The dialog is
    // destroyed at the end of the inner block, so the checks after it see what destruction wrote.
    void settingsSurviveARunWithoutCamera()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, stored);
        storeManualSettings();
        {
            RamanSpectrometerDevice unconfigured{QString()};
            VideoSettingsDialog dialog(unconfigured.imagingCamera());
            // Without the camera's limits every slider falls to 0.
            QCOMPARE(child<QSlider>(&dialog, "hSliGain")->value(), 0);
            // The exposure slider keeps its 0..900 range here as well, the same range
            // cameraGetsItsLimitsAndTheStoredValues finds with the camera connected.
            QCOMPARE(child<QSlider>(&dialog, "hSliExpTime")->maximum(), 900);
            // Stored true for HorizontalFlip still reaches the form.
            QVERIFY(child<QCheckBox>(&dialog, "cBoxHorizontalFlip")->isChecked());
        }
        // Compared as text so a stored bool true and its read-back form match. Loading and
        // destroying the dialog leave the stored value unchanged.
        QCOMPARE(QSettings().value(key).toString(), stored.toString());
        // ::key is needed because the fetched QString key hides the helper. These three keys are
        // written on destruction when a camera is connected (see
        // destructionStoresTheCamerasValues), but here none of them appears.
        for (const char *written : {"WB_R", "WB_B", "Bandwidth"})
            QVERIFY2(!QSettings().contains(::key(written)), written);
    }

    // With nothing stored and no camera, the dialog shows its form defaults and writes no key at
    // all.
    void freshRunWithoutCameraStoresNothing()
    {
        {
            RamanSpectrometerDevice unconfigured{QString()};
            VideoSettingsDialog dialog(unconfigured.imagingCamera());
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Einstellungen Bildgebungskamera"));
            QVERIFY(child<QCheckBox>(&dialog, "cBoxAutoExpTime")->isChecked());
            QVERIFY(child<QCheckBox>(&dialog, "cBoxAutoWB_R")->isChecked());
        }
        QCOMPARE(QSettings().allKeys(), QStringList());
    }

    // A key never stored reads as the form has it (automatic exposure and
    // both automatic balances on, automatic gain off); a stored key keeps
    // its meaning, and the camera gets what the dialog shows.
    void absentKeysReadAsTheForm_data()
    {
        // Only key suffixes are stored; the test adds the group prefix through key().
        QTest::addColumn<QVariantMap>("stored");
        QTest::addColumn<QStringList>("automatic");
        QTest::addColumn<int>("red");  // balance sent, -1 where automatic
        QTest::addColumn<int>("blue");
        const QStringList formModes{"AutoExpTime", "AutoWB_R", "AutoWB_B"};
        // Nothing stored: exposure and both balances are automatic, and -1 skips the balance
        // checks.
        QTest::newRow("fresh") << QVariantMap() << formModes << -1 << -1;
        // Every mode stored off, so the balances stored as 70 and 80 reach the camera.
        QTest::newRow("all stored manual")
            << QVariantMap{{"AutoExpTime", false}, {"AutoGain", false}, {"AutoWB_R", false}, {"AutoWB_B", false},
                           {"ExpTime", 100000},    {"hSliWB_R", 70},    {"hSliWB_B", 80}}
            << QStringList() << 70 << 80;
        // AutoGain true adds gain to the three form modes.
        QTest::newRow("automatic gain stored, the rest absent")
            << QVariantMap{{"AutoGain", true}} << (QStringList(formModes) << "AutoGain") << -1 << -1;
        // Only red is stored manual, so red 60 is sent while blue stays automatic as the form has
        // it.
        QTest::newRow("red balance stored manual")
            << QVariantMap{{"AutoWB_R", false}, {"hSliWB_R", 60}} << QStringList{"AutoExpTime", "AutoWB_B"} << 60
            << -1;
        // Blue stored automatic wins over its stored value 30, so no blue value is checked.
        QTest::newRow("blue balance stored automatic, value stored")
            << QVariantMap{{"AutoWB_B", true}, {"hSliWB_B", 30}} << formModes << -1 << -1;
    }

    void absentKeysReadAsTheForm()
    {
        QFETCH(QVariantMap, stored);
        QFETCH(QStringList, automatic);
        QFETCH(int, red);
        QFETCH(int, blue);
        for (auto entry = stored.cbegin(); entry != stored.cend(); ++entry)
            QSettings().setValue(key(qPrintable(entry.key())), entry.value());
        // Constructing the dialog is what posts the modes to the camera; settle waits until they
        // have arrived.
        VideoSettingsDialog dialog(camera());
        settle();
        // Pairs each checkbox suffix with the ASI control it drives.
        const QList<std::pair<const char *, int>> modes{
            {"AutoExpTime", ASI_EXPOSURE}, {"AutoGain", ASI_GAIN}, {"AutoWB_R", ASI_WB_R}, {"AutoWB_B", ASI_WB_B}};
        for (const auto &mode : modes) {
            const bool on = automatic.contains(QLatin1String(mode.first));
            const QString box = QStringLiteral("cBox") + QLatin1String(mode.first);
            // Box name is "cBox" plus the suffix, e.g. "cBoxAutoGain".
            QVERIFY2(child<QCheckBox>(&dialog, qPrintable(box))->isChecked() == on, mode.first);
            // controlAuto reads the simulated camera's automatic flag for that control.
            QVERIFY2(controlAuto(ImagingCamera, mode.second) == on, mode.first);
        }
        if (red >= 0)
            QCOMPARE(camera()->whiteBalanceRed(), red);
        if (blue >= 0)
            QCOMPARE(camera()->whiteBalanceBlue(), blue);
        // Reading stores nothing.
        QCOMPARE(QSettings().allKeys().size(), stored.size());
    }

    // Shows the dialog so the layout gives real widget sizes.
    void noTextIsCutOff()
    {
        VideoSettingsDialog dialog(camera());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Every label must be at least as wide as its size hint, or part of its text is hidden.
        for (QLabel *label : dialog.findChildren<QLabel *>())
            QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(label->text()));
        auto *temperature = child<QLineEdit>(&dialog, "EditIstTemp");
        const QFontMetrics metrics(temperature->font());
        // The temperature field must fit a wide reading, measured in the field's own font.
        QVERIFY(temperature->width() > metrics.horizontalAdvance(QStringLiteral("-100.0 °C")));
        QVERIFY(dialog.width() >= dialog.minimumSizeHint().width());
    }

    // Slider ranges come from the connected camera, except the exposure slider, which stays 0..900
    // with or without it.
    void cameraGetsItsLimitsAndTheStoredValues()
    {
        storeManualSettings();
        VideoSettingsDialog dialog(camera());
        QCOMPARE(child<QSlider>(&dialog, "hSliGain")->maximum(), 300);
        QCOMPARE(child<QSlider>(&dialog, "hSliGamma")->minimum(), 1);
        QCOMPARE(child<QSlider>(&dialog, "hSliGamma")->maximum(), 100);
        QCOMPARE(child<QSlider>(&dialog, "hSliBrightness")->maximum(), 80);
        QCOMPARE(child<QSlider>(&dialog, "hSliWB_R")->minimum(), 1);
        QCOMPARE(child<QSlider>(&dialog, "hSliWB_B")->maximum(), 99);
        QCOMPARE(child<QSlider>(&dialog, "hSliExpTime")->minimum(), 0);
        QCOMPARE(child<QSlider>(&dialog, "hSliExpTime")->maximum(), 900);
        // Stored ExpTime 250000 divided by 1000 gives the 250 shown.
        QCOMPARE(child<QSpinBox>(&dialog, "sBoxExpBgCam")->value(), 250);
        settle();
        QCOMPARE(camera()->gain(), 150);
        QCOMPARE(camera()->gamma(), 60);
        QCOMPARE(camera()->brightness(), 40);
        QCOMPARE(camera()->whiteBalanceRed(), 70);
        QCOMPARE(camera()->whiteBalanceBlue(), 80);
        // HorizontalFlip true gives 1 and VerticalFlip 2 gives 2; together the flip control reads
        // 3.
        QCOMPARE(controlValue(ImagingCamera, ASI_FLIP), 3L);
        for (int control : {ASI_GAIN, ASI_WB_R, ASI_WB_B})
            QVERIFY(!controlAuto(ImagingCamera, control));
        // Loading the stored values does not rewrite any of them.
        for (const auto &entry : manualSettings())
            QCOMPARE(QSettings().value(entry.first).toString(), entry.second.toString());
    }

    // Out-of-range stored values are clamped on the sliders and the camera. Gain 400 becomes 300
    // and gamma 0 becomes 1, yet the stored keys keep 400 and 0.
    void storedValuesOutsideTheLimitsSurvive()
    {
        QSettings().setValue(key("Gain"), 400);
        QSettings().setValue(key("Gamma"), 0);
        VideoSettingsDialog dialog(camera());
        QCOMPARE(child<QSlider>(&dialog, "hSliGain")->value(), 300);
        QCOMPARE(child<QSlider>(&dialog, "hSliGamma")->value(), 1);
        settle();
        QCOMPARE(camera()->gain(), 300);
        QCOMPARE(QSettings().value(key("Gain")).toInt(), 400);
        QCOMPARE(QSettings().value(key("Gamma")).toInt(), 0);
    }

    // Each stored automatic mode is switched on in the camera once the dialog is built.
    void automaticModesAreRestored()
    {
        for (const char *name : {"AutoExpTime", "AutoGain", "AutoWB_R", "AutoWB_B"})
            QSettings().setValue(key(name), true);
        VideoSettingsDialog dialog(camera());
        settle();
        for (int control : {ASI_EXPOSURE, ASI_GAIN, ASI_WB_R, ASI_WB_B})
            QVERIFY2(controlAuto(ImagingCamera, control), controlName(control));
    }

    // After a reconnection the camera starts from its defaults, and the open dialog sends the
    // stored values again without being rebuilt.
    void eachConnectionRestoresTheSettings()
    {
        storeManualSettings();
        QSettings().setValue(key("AutoWB_B"), true);
        VideoSettingsDialog dialog(camera());
        QVERIFY(reconnectCamera());
        // The camera starts from its defaults; the dialog brings the values back.
        QTRY_VERIFY_WITH_TIMEOUT(controlValue(ImagingCamera, ASI_GAIN) == 150
                                     && controlValue(ImagingCamera, ASI_FLIP) == 3
                                     && controlAuto(ImagingCamera, ASI_WB_B),
                                 cameraWait);
        // Red balance is reapplied as the stored manual value 70, not left automatic.
        QCOMPARE(controlValue(ImagingCamera, ASI_WB_R), 70L);
        QVERIFY(!controlAuto(ImagingCamera, ASI_WB_R));
    }

    // Moving the slider of an automatic gain unchecks the box. Gain 120 is then sent as a manual
    // value, and both AutoGain false and Gain 120 are stored.
    void gainMovedWhileAutomatic()
    {
        QSettings().setValue(key("AutoGain"), true);
        VideoSettingsDialog dialog(camera());
        auto *automatic = child<QCheckBox>(&dialog, "cBoxAutoGain");
        QVERIFY(automatic->isChecked());
        child<QSlider>(&dialog, "hSliGain")->setValue(120);
        QVERIFY(!automatic->isChecked());
        settle();
        QCOMPARE(camera()->gain(), 120);
        QVERIFY(!controlAuto(ImagingCamera, ASI_GAIN));
        QCOMPARE(QSettings().value(key("AutoGain")).toBool(), false);
        QCOMPARE(QSettings().value(key("Gain")).toInt(), 120);
    }

    // Moving the blue balance slider unchecks its box and sends 30 manually. The new value is
    // stored under the slider's key hSliWB_B.
    void balanceMovedWhileAutomatic()
    {
        QSettings().setValue(key("AutoWB_B"), true);
        VideoSettingsDialog dialog(camera());
        auto *automatic = child<QCheckBox>(&dialog, "cBoxAutoWB_B");
        child<QSlider>(&dialog, "hSliWB_B")->setValue(30);
        QVERIFY(!automatic->isChecked());
        settle();
        QCOMPARE(camera()->whiteBalanceBlue(), 30);
        QVERIFY(!controlAuto(ImagingCamera, ASI_WB_B));
        QCOMPARE(QSettings().value(key("hSliWB_B")).toInt(), 30);
        // The next initialisation switches it on again.
        QCOMPARE(QSettings().value(key("AutoWB_B")).toBool(), true);
    }

    // Each row names a slider, its automatic box, the ASI control, the camera setter slot, the
    // slider value and the value the camera should receive.
    void automaticOffSendsTheValueShown_data()
    {
        QTest::addColumn<QString>("slider");
        QTest::addColumn<QString>("box");
        QTest::addColumn<int>("control");
        QTest::addColumn<QByteArray>("setter");
        QTest::addColumn<int>("shown");
        QTest::addColumn<int>("sent");
        QTest::newRow("red balance") << "hSliWB_R" << "cBoxAutoWB_R" << int(ASI_WB_R) << QByteArray("SetWB_R") << 40 << 40;
        QTest::newRow("blue balance") << "hSliWB_B" << "cBoxAutoWB_B" << int(ASI_WB_B) << QByteArray("SetWB_B") << 41
                                      << 41;
        QTest::newRow("gain") << "hSliGain" << "cBoxAutoGain" << int(ASI_GAIN) << QByteArray("SetGain") << 42 << 42;
        // The exposure slider counts in thousandths of the camera value: 43 on the slider is sent
        // as 43000.
        QTest::newRow("exposure") << "hSliExpTime" << "cBoxAutoExpTime" << int(ASI_EXPOSURE)
                                  << QByteArray("SetExpTime") << 43 << 43000;
    }

    // Checks that switching automatic off sends the slider's value, not whatever the camera held
    // meanwhile.
    void automaticOffSendsTheValueShown()
    {
        QFETCH(QString, slider);
        QFETCH(QString, box);
        QFETCH(int, control);
        QFETCH(QByteArray, setter);
        QFETCH(int, shown);
        QFETCH(int, sent);
        VideoSettingsDialog dialog(camera());
        child<QSlider>(&dialog, qPrintable(slider))->setValue(shown);
        auto *automatic = child<QCheckBox>(&dialog, qPrintable(box));
        automatic->setChecked(true);
        // Another value reaches the camera behind the dialog's back.
        QMetaObject::invokeMethod(camera(), setter.constData(), Qt::QueuedConnection, Q_ARG(int, 77));
        settle();
        // After the direct setter call the camera reports this control as not automatic.
        QVERIFY(controlAuto(ImagingCamera, control) == false);
        automatic->setChecked(false);
        settle();
        // The shown value, e.g. 40 for red balance or 43000 for exposure, replaces the 77.
        QCOMPARE(controlValue(ImagingCamera, control), long(sent));
        QVERIFY(!controlAuto(ImagingCamera, control));
    }

    // Slider changes are sent and stored, but a value typed in the spin box is not, even though it
    // moves the slider.
    void typedExposurePostsNothing()
    {
        VideoSettingsDialog dialog(camera());
        child<QSlider>(&dialog, "hSliExpTime")->setValue(100);
        settle();
        QCOMPARE(camera()->exposureTime(), 100000);
        // Typing 300 moves the slider to 300, while the camera and the stored ExpTime stay at
        // 100000.
        child<QSpinBox>(&dialog, "sBoxExpBgCam")->setValue(300);
        QCOMPARE(child<QSlider>(&dialog, "hSliExpTime")->value(), 300);
        settle();
        QCOMPARE(camera()->exposureTime(), 100000);
        QCOMPARE(QSettings().value(key("ExpTime")).toInt(), 100000);
        // A slider change sends and stores again: 250 becomes 250000.
        child<QSlider>(&dialog, "hSliExpTime")->setValue(250);
        settle();
        QCOMPARE(camera()->exposureTime(), 250000);
        QCOMPARE(QSettings().value(key("ExpTime")).toInt(), 250000);
    }

    // Horizontal flip is stored as bool text and vertical flip as "2" or "0". Checked alone, they
    // set the flip control to 1 or 2.
    void flipsAreStoredEachInItsOwnForm_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("checkedText");
        QTest::addColumn<QString>("uncheckedText");
        QTest::addColumn<long>("flipChecked");
        QTest::newRow("horizontal") << "cBoxHorizontalFlip" << key("HorizontalFlip") << "true" << "false" << 1L;
        QTest::newRow("vertical") << "cBoxVerticalFlip" << key("VerticalFlip") << "2" << "0" << 2L;
    }

    // Each dialog is destroyed at the end of its block, so stored values are read after
    // destruction.
    void flipsAreStoredEachInItsOwnForm()
    {
        QFETCH(QString, box);
        QFETCH(QString, key);
        QFETCH(QString, checkedText);
        QFETCH(QString, uncheckedText);
        QFETCH(long, flipChecked);
        {
            VideoSettingsDialog dialog(camera());
            child<QCheckBox>(&dialog, qPrintable(box))->setChecked(true);
            settle();
            QCOMPARE(controlValue(ImagingCamera, ASI_FLIP), flipChecked);
        }
        // Reads through an explicit INI-format QSettings under the application's organisation and
        // name, comparing the value as text.
        QSettings settings(QSettings::IniFormat, QSettings::UserScope, QCoreApplication::organizationName(),
                           QCoreApplication::applicationName());
        QCOMPARE(settings.value(key).toString(), checkedText);
        {
            // A new dialog takes the checked state from the stored text. Unchecking sets the flip
            // control to 0 and stores the unchecked form.
            VideoSettingsDialog restarted(camera());
            auto *flip = child<QCheckBox>(&restarted, qPrintable(box));
            QVERIFY(flip->isChecked());
            flip->setChecked(false);
            settle();
            QCOMPARE(controlValue(ImagingCamera, ASI_FLIP), 0L);
        }
        QCOMPARE(QSettings().value(key).toString(), uncheckedText);
    }

    // Typing gamma beyond a lowered slider maximum sets the box back to the maximum and stores
    // that.
    void gammaTypedBeyondTheLimitComesBack()
    {
        VideoSettingsDialog dialog(camera());
        auto *spinBox = child<QSpinBox>(&dialog, "sBoxGammaBgCam");
        spinBox->setValue(100);
        // Lowers the maximum below the box's current value of 100.
        child<QSlider>(&dialog, "hSliGamma")->setMaximum(80);
        spinBox->setValue(95);
        QCOMPARE(child<QSlider>(&dialog, "hSliGamma")->value(), 80);
        QCOMPARE(spinBox->value(), 80);
        QCOMPARE(QSettings().value(key("Gamma")).toInt(), 80);
    }

    // A value typed beyond the camera's limit is set back in the box, also
    // where the slider stood at that limit already: box and camera agree.
    void typedBeyondTheLimitComesBack_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("slider");
        QTest::addColumn<int>("typed");
        QTest::addColumn<int>("limit");
        QTest::newRow("gain") << "sBoxGainBgCam" << "hSliGain" << 400 << 300;
        QTest::newRow("brightness") << "sBoxBrightnessBgCam" << "hSliBrightness" << 90 << 80;
        QTest::newRow("red balance") << "sBoxWB_RBgCam" << "hSliWB_R" << 100 << 99;
        QTest::newRow("exposure") << "sBoxExpBgCam" << "hSliExpTime" << 950 << 900;
    }

    // Sets the slider to the limit first, so typing beyond it leaves the slider value unchanged.
    // The box must still be set back.
    void typedBeyondTheLimitComesBack()
    {
        QFETCH(QString, box);
        QFETCH(QString, slider);
        QFETCH(int, typed);
        QFETCH(int, limit);
        VideoSettingsDialog dialog(camera());
        child<QSlider>(&dialog, qPrintable(slider))->setValue(limit);
        auto *spinBox = child<QSpinBox>(&dialog, qPrintable(box));
        spinBox->setValue(typed);
        QCOMPARE(child<QSlider>(&dialog, qPrintable(slider))->value(), limit);
        QCOMPARE(spinBox->value(), limit);
        settle();
        // Chooses the camera reading that matches the row. The exposure limit 900 is sent as
        // 900000.
        if (box == QLatin1String("sBoxGainBgCam"))
            QCOMPARE(camera()->gain(), limit);
        else if (box == QLatin1String("sBoxBrightnessBgCam"))
            QCOMPARE(camera()->brightness(), limit);
        else if (box == QLatin1String("sBoxWB_RBgCam"))
            QCOMPARE(camera()->whiteBalanceRed(), limit);
        else
            QCOMPARE(camera()->exposureTime(), limit * 1000);
    }

    // Brightness and gamma have automatic boxes that never turn on: a click leaves brightness
    // unchecked, moving the slider keeps it so, and gamma's box is unchecked.
    void brightnessAndGammaStayManual()
    {
        VideoSettingsDialog dialog(camera());
        auto *brightness = child<QCheckBox>(&dialog, "cBoxAutoBrightness");
        brightness->click();
        QVERIFY(!brightness->isChecked());
        child<QSlider>(&dialog, "hSliBrightness")->setValue(25);
        QVERIFY(!brightness->isChecked());
        QVERIFY(!child<QCheckBox>(&dialog, "cBoxAutoGamma")->isChecked());
    }

    // The dialog sets brightness 25 and balances 33 and 44, then the camera is set to 27 directly.
    // Destruction stores the camera's values, so 27 wins over the dialog's 25.
    void destructionStoresTheCamerasValues()
    {
        {
            VideoSettingsDialog dialog(camera());
            child<QSlider>(&dialog, "hSliBrightness")->setValue(25);
            child<QSlider>(&dialog, "hSliWB_R")->setValue(33);
            child<QSlider>(&dialog, "hSliWB_B")->setValue(44);
            settle();
            QMetaObject::invokeMethod(camera(), "SetBrightness", Qt::QueuedConnection, Q_ARG(int, 27));
            settle();
            // Attached before show and close so the single dialogClosed emission is counted.
            QSignalSpy closed(&dialog, &VideoSettingsDialog::dialogClosed);
            dialog.show();
            dialog.close();
            QCOMPARE(closed.size(), 1);
            // Closing stores nothing.
            QCOMPARE(QSettings().value(key("Brightness")).toInt(), 25);
        }
        QCOMPARE(QSettings().value(key("Brightness")).toInt(), 27);
        // The camera's balances land under WB_R and WB_B, keys apart from the sliders' hSliWB_R
        // and hSliWB_B.
        QCOMPARE(QSettings().value(key("WB_R")).toInt(), 33);
        QCOMPARE(QSettings().value(key("WB_B")).toInt(), 44);
        // Bandwidth is never set by this test and reads 50 once the dialog is gone.
        QCOMPARE(QSettings().value(key("Bandwidth")).toInt(), 50);
    }
};

// QTEST_MAIN builds the application object the widgets need and runs every private slot. The moc
// include that follows is required because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestVideoSettingsDialog)
#include "tst_videosettingsdialog.moc"
