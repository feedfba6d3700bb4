/*
 * Drives the main window against two devices built once for the whole run: one from an empty
 * description, with no hardware, and one started on the simulated motor card and cameras. Most
 * tests build their own window with makeMainWindow, wait with settled until the device rests in
 * the mode they asked for, then press buttons, trigger actions or inject simulated faults, and
 * compare the window's texts, the card's state and the saved data. The card, cameras and settings
 * outlive each test, so init resets held axes, speed, camera faults and an unknown filter. Tests
 * that unplug, slow or hold the card put it back themselves. Many later tests check one beam rule:
 * after any stop, failure or close, the card holds a filter of density 3.0 or more, or the window
 * says the beam may be open and why.
 */
#include "asi1600mmc.h"
#include "asi185cam.h"
#include "asicamera.h"
#include "asicamerasimulation.h"
#include "beamwatch.h"
#include "controlfixtures.h"
#include "controllerinterface.h"
#include "dialogdisplaysavedata.h"
#include "filterwheelmotor.h"
#include "linearmotor.h"
#include "librarymanagementdialog.h"
#include "pathmanager.h"
#include "pendingmotion.h"
#include "poolblockers.h"
#include "sampledatadialog.h"
#include "savedatamodel.h"
#include "shorttimeouts.h"
#include "mainwindow.h"
#include "objectiverevolver.h"
#include "shorttimeouts.h"
#include "modaldialogs.h"
#include "motorcontroldialog.h"
#include "ramanspectrometerdevice.h"
#include "simulatedinstrument.h"
#include "simulatedtmclcard.h"
#include "spectrumacquisitionwindow.h"
#include "spectrumanalysiswindow.h"
#include "spectrumsettingsdialog.h"
#include "testenvironment.h"
#include "twolinestatusbar.h"
#include "ui_mainwindow.h"
#include "videoacquisitionwindow.h"
#include "videosettingsdialog.h"
#include "wheelturn.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDoubleSpinBox>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QStatusBar>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QToolBar>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <atomic>
#include <memory>
#include <optional>

using Mode = RamanSpectrometerDevice::OperationMode;

namespace {

// Bound for every wait on the simulated device. qWaitFor and the QTRY macros return as soon as
// their condition holds, so only a failing check spends all 20 s.
constexpr int waitMs = 20000;
// The failure label's text after the card's link came back while no mode ran. Later tests also
// expect it to remain as the lasting note once a beam warning has gone.
const QString cardLinkLost = QStringLiteral(
    "Die Verbindung zur Motorcontroller-Karte war unterbrochen, die Achsen werden neu referenziert.");
// ms for each step of a function with many, all of them quick: switches and
// runs at the card's full speed, texts in the window.
constexpr int stepMs = 10000;
// Tests that slow the card to watch a move (9000, 40000, 50000, 85000 or 100000) set it back to
// this value, and init does so before every test.
constexpr double fastSteps = 20e6; // the fixture's microsteps per second

// Object names of a menu's or tool bar's entries; "-" for a separator.
QStringList entryNames(const QList<QAction *> &actions)
{
    QStringList names;
    for (QAction *action : actions) {
        // A submenu's entry is named by its QMenu, so nested menus such as menuErweitert appear
        // under the object name that menusAndToolBar looks them up by.
        if (action->isSeparator())
            names << QStringLiteral("-");
        else if (action->menu())
            names << action->menu()->objectName();
        else
            names << action->objectName();
    }
    return names;
}

// Value of a slider, spin box, combo box (index), check box or group box (0 or 1).
int valueOf(QObject *widget)
{
    // The casts run in a fixed order. A QCheckBox falls through to QAbstractButton and yields 0 or
    // 1, and a QGroupBox is reached last. A QDoubleSpinBox matches none and ends the whole run
    // through qFatal, so coupled rows name only integer widgets.
    if (auto *slider = qobject_cast<QAbstractSlider *>(widget))
        return slider->value();
    if (auto *spinBox = qobject_cast<QSpinBox *>(widget))
        return spinBox->value();
    if (auto *combo = qobject_cast<QComboBox *>(widget))
        return combo->currentIndex();
    if (auto *button = qobject_cast<QAbstractButton *>(widget))
        return button->isChecked();
    if (auto *group = qobject_cast<QGroupBox *>(widget))
        return group->isChecked();
    qFatal("no value of %s", qPrintable(widget->objectName()));
}

void setValueOf(QObject *widget, int value)
{
    // Values go through the widgets' own setters, so their change signals fire and the window's
    // couplings run as they would for the user. The casts are tried in the same order as in
    // valueOf.
    if (auto *slider = qobject_cast<QAbstractSlider *>(widget))
        slider->setValue(value);
    else if (auto *spinBox = qobject_cast<QSpinBox *>(widget))
        spinBox->setValue(value);
    else if (auto *combo = qobject_cast<QComboBox *>(widget))
        combo->setCurrentIndex(value);
    else if (auto *button = qobject_cast<QAbstractButton *>(widget))
        button->setChecked(value);
    else if (auto *group = qobject_cast<QGroupBox *>(widget))
        group->setChecked(value);
    else
        qFatal("cannot set %s", qPrintable(widget->objectName()));
}


} // namespace

// Delivers the device's queued calls before the window's, once the
// spectral camera has ended an exposure: the device hears of the end and
// its blocking moves the wheel before the window takes the frame.
class DeviceCallsFirst : public QObject
{
public:
    // Every 5 ms while the spectral camera integrates, the sampler stores the device's arrangement
    // generation. Once the exposure has ended, duringExposure holds the generation that the
    // exposure ran under.
    explicit DeviceCallsFirst(RamanSpectrometerDevice &device)
        : device(device)
    {
        // The arrangement while the exposure integrates.
        connect(&sampler, &QTimer::timeout, this, [this] {
            if (AsiSimulation::isIntegrating(AsiSimulation::SpectralCamera))
                duringExposure = this->device.arrangementGeneration();
        });
        sampler.start(5);
    }

    // Counts the window's queued calls that were held until the device's arrangement generation
    // changed within two seconds. That shows the device acted on the exposure's end before the
    // window did.
    int blockingsSeen = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Only queued slot calls (QEvent::MetaCall) are held, and only once the exposure has ended
        // while the device still reports its active acquisition. A call arriving while one is
        // already held passes straight on.
        if (event->type() != QEvent::MetaCall || inside
            || device.currentMode() != RamanSpectrometerDevice::ModeAcquisitionActive
            || AsiSimulation::isIntegrating(AsiSimulation::SpectralCamera))
            return false;
        inside = true;
        // qWaitFor spins the event loop, so posted calls to other objects, the device's among
        // them, are delivered while this call waits. After at most 2000 ms it goes on either way,
        // and returning false hands the event to the window.
        if (QTest::qWaitFor([this] { return device.arrangementGeneration() != duringExposure; }, 2000))
            ++blockingsSeen;
        inside = false;
        return false;
    }

private:
    RamanSpectrometerDevice &device;
    QTimer sampler;
    quint64 duringExposure = 0;
    // Set while a call is held. Calls the nested event loop delivers to the window meanwhile go
    // through unheld, so they overtake the held one.
    bool inside = false;
};

// Test object whose private slots QtTest runs in declaration order. Its members hold what outlives
// single tests: the settings directory, the two devices and the simulated card.
class TestMainWindow : public QObject
{
    Q_OBJECT

    QTemporaryDir settingsDir;
    // Written once by writeBuiltInDescription into the settings directory. The simulated device is
    // started from it.
    QString descriptionPath;
    std::unique_ptr<RamanSpectrometerDevice> simulated;
    // Built from an empty description. Windows on it start without hardware, and
    // filterBoxFromDescription edits its description in place.
    std::unique_ptr<RamanSpectrometerDevice> noHardware;
    // Not owned here. It points to the card that startSimulatedInstrument returns; tests hold its
    // axes, slow it, unplug it and read card->state().
    SimulatedTmclCard *card = nullptr;

    // Every hardware test reaches the simulated device through this accessor; noHardware is used
    // directly.
    RamanSpectrometerDevice *device() { return simulated.get(); }

    // Nothing turns the wheel, nor will the device.
    bool wheelAtRest()
    {
        // Both must hold: the device no longer claims the wheel for a switch, Stop or blocking,
        // and the wheel reports no move.
        return device()->wheelUse() == RamanSpectrometerDevice::WheelUse::Free
               && !device()->filterWheel()->isMoving();
    }

    bool settled(Mode mode, int timeout = waitMs)
    {
        // Waits until the device is idle in the given mode. A mode reached while still busy, or
        // idleness in another mode, keeps it waiting until the timeout, and then it yields false.
        return QTest::qWaitFor([&] { return !device()->isBusy() && device()->currentMode() == mode; }, timeout);
    }

    // The dialog's objective step that moves the revolver from where it is.
    QPushButton *objectiveStep(MotorControlDialog *dialog)
    {
        // The direction keeps the step inside the objectives. With three objectives, from index 1
        // the check 2 < 3 picks ButtMot4PrevFilter; from index 2 the check 3 < 3 fails, and
        // ButtMot4NextFilter is used.
        ObjectiveRevolver *revolver = device()->objectiveRevolver();
        const bool upwards = revolver->currentObjective() + 1 < device()->hardwareDescription().objectiveCount();
        return child<QPushButton>(dialog, upwards ? "ButtMot4PrevFilter" : "ButtMot4NextFilter");
    }

    QWidget *owner(MainWindow &window, const QString &name)
    {
        // Only the two settings dialogs are addressed by prefix in coupledControls rows; every
        // other name resolves under the main window.
        if (name == QLatin1String("spectral"))
            return topLevel<SpectrumSettingsDialog>();
        if (name == QLatin1String("imaging"))
            return topLevel<VideoSettingsDialog>();
        return &window;
    }

    QObject *widgetAt(MainWindow &window, const QString &path)
    {
        // Splits a row entry such as "imaging/hSliGain" into owner and name. A plain name like
        // "sBoxGain" has one part and is looked up in the window; only the first and last parts
        // are used.
        const QStringList parts = path.split(QLatin1Char('/'));
        QWidget *base = parts.size() > 1 ? owner(window, parts.first()) : &window;
        return child<QWidget>(base, qPrintable(parts.last()));
    }

    // With the filter in the beam unknown (as after a jog, which a running
    // preview refuses), Stop pressed in an objective change of two steps,
    // exactly between its card programs.
    bool stopBetweenObjectiveSteps(MainWindow &window)
    {
        // -1 marks the filter as unknown. The wheel may not take it, and then the function returns
        // false before starting anything.
        device()->filterWheel()->setCurrentFilter(-1);
        if (device()->filterWheel()->currentFilter() != -1)
            return false;
        ObjectiveRevolver *revolver = device()->objectiveRevolver();
        const int from = revolver->currentObjective();
        // Two steps need two card programs, so the direction must leave room for both: upwards
        // only while from + 2 is still a valid index.
        const bool upwards = from + 2 < device()->hardwareDescription().objectiveCount();
        bool stopped = false;
        // The revolver's steps run as programs on the program axis. The first motionEnded there
        // while the revolver is still busy falls between the two programs, and Stop is triggered
        // exactly then, once.
        const QMetaObject::Connection betweenSteps = connect(
            device()->motorController(), &ControllerInterface::motionEnded, this, [&](int axis) {
                if (axis != ControllerInterface::programAxis || stopped || !revolver->isBusy())
                    return;
                stopped = true;
                window.findChild<QAction *>(QStringLiteral("actionStop"))->trigger();
            });
        revolver->moveToObjective(upwards ? from + 2 : from - 2, upwards);
        const bool inTime = QTest::qWaitFor([&stopped] { return stopped; }, waitMs);
        // Disconnected before returning because the lambda captures stopped, revolver and window
        // by reference; a later motionEnded would otherwise touch this function's finished locals.
        disconnect(betweenSteps);
        // False when no program ended within waitMs, so Stop was never pressed.
        return inTime;
    }

private slots:
    // Runs once before all tests. The environment is isolated before any device or window exists,
    // so their settings land in the temporary directory.
    void initTestCase()
    {
        QVERIFY(settingsDir.isValid());
        isolateTestEnvironment(QStringLiteral("tst_mainwindow"), settingsDir.path());
        // Lets QSignalSpy and QVariant carry the mode in stateReached recordings and in
        // comparisons like mode.first().value<Mode>().
        qRegisterMetaType<Mode>();
        descriptionPath = writeBuiltInDescription(settingsDir.path());
        noHardware = std::make_unique<RamanSpectrometerDevice>(QString());
        simulated = startSimulatedDevice(descriptionPath);
        QVERIFY(simulated);
        // The simulated instrument's card is kept for the whole run. Tests reach it through this
        // pointer.
        card = &startSimulatedInstrument();
    }

    void init()
    {
        // The card, cameras and device live through all tests, so anything a previous test may
        // have left is put back here: settings, held axes 1 to 4, the card's speed, missing
        // cameras and camera faults.
        QSettings().clear();
        card->setAxisStalled(1, false);
        card->setAxisStalled(3, false);
        card->setAxisStalled(2, false);
        card->setAxisStalled(4, false);
        card->setStepsPerSecond(fastSteps);
        // A test that failed with a camera pulled or failing.
        AsiSimulation::setCameraPresent(AsiSimulation::SpectralCamera, true);
        AsiSimulation::setCameraPresent(AsiSimulation::ImagingCamera, true);
        for (const auto fault : {AsiSimulation::Fault::ExposureFails, AsiSimulation::Fault::ExposureEndless,
                                  AsiSimulation::Fault::CallsHang})
            AsiSimulation::setFault(AsiSimulation::SpectralCamera, fault, false);
        // Some tests leave the card unplugged on purpose so the next one starts from a fresh
        // referencing. plugInAgain brings it back and must succeed.
        QVERIFY(plugInAgain(*card, device()));
        // A test that left the filter in the beam unknown: the device's rule
        // references it where no mode uses the beam, a reference run by hand
        // where one does.
        QVERIFY(QTest::qWaitFor([this] { return wheelAtRest(); }, waitMs));
        // Only when the wheel rests with its filter unknown. The device must accept the hand
        // reference, and its completed(bool) must report success before the test begins.
        if (device()->filterWheel()->currentFilter() < 0) {
            QVERIFY(device()->acceptHandWheelCommand());
            bool referenced = false;
            connect(device()->filterWheel()->doReference(), &PendingMotion::completed,
                    [&referenced](bool success) { referenced = success; });
            // referenced takes the completion's success flag, so a failed reference run keeps
            // waiting until waitMs and fails init.
            QVERIFY(QTest::qWaitFor([&] { return referenced && wheelAtRest(); }, waitMs));
        }
    }

    void cleanupTestCase()
    {
        // Fading clear buttons of closed line edits end before the program does.
        QTest::qWait(300);
        // Deferred deletions of the last windows run before the devices go, so no window outlives
        // the device it was built on.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        simulated.reset();
        noHardware.reset();
    }

    // Form

    void actions_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shortcut");
        QTest::addColumn<int>("context");
        // The context column stores Qt::ShortcutContext as an int. The mode keys and the two
        // new-location shortcuts act from any of the application's windows, the rest only while
        // the main window is active. An empty shortcut means none.
        const int app = Qt::ApplicationShortcut;
        const int window = Qt::WindowShortcut;
        QTest::newRow("new sample") << "actionNewSample" << "&Neue Probe ..." << "Ctrl+Shift+N" << app;
        QTest::newRow("new location") << "actionNewSector" << "Neue &Messung" << "Ctrl+N" << app;
        QTest::newRow("save") << "actionErgebnisse_speichern_unter" << "&Ergebnisse im Ausgabeordner speichern"
                              << "Ctrl+S" << window;
        QTest::newRow("libraries") << "actionSelectRamanLibrary" << "&Raman-Bibliotheken konfigurieren ..." << ""
                                   << window;
        QTest::newRow("save folder") << "actionSelectSaveFolder" << "&Ausgabeordner auswählen ..." << "" << window;
        QTest::newRow("quit") << "actionQuit" << "&Beenden" << "" << window;
        QTest::newRow("imaging") << "actionBildgebungskamera" << "&Bildgebungskamera konfigurieren ..." << ""
                                 << window;
        QTest::newRow("spectral") << "actionSpektralKamera" << "&Spektroskopiekamera konfigurieren ..." << ""
                                  << window;
        QTest::newRow("motors") << "actionMotor_Control" << "&Erweiterte Motorsteuerung ..." << "" << window;
        QTest::newRow("lamp") << "actionCalibrationLamp" << "Ka&librationslampe Ein" << "" << window;
        QTest::newRow("auto calibration") << "actionPerformAutoCalibration" << "&Automatische Kalibration" << ""
                                          << window;
        QTest::newRow("laser") << "actionAdjustLaserWavelength" << "Laser-&Wellenlänge ..." << "" << window;
        QTest::newRow("video") << "actionVideo" << "&Video" << "F6" << app;
        QTest::newRow("preview") << "actionVorschau" << "V&orschau" << "F7" << app;
        QTest::newRow("exposure") << "actionAufnahme" << "&Aufnahme" << "F8" << app;
        QTest::newRow("search") << "actionSuche" << "&Suche" << "F9" << app;
        QTest::newRow("results") << "actionErgebnisse" << "&Ergebnisse" << "F10" << app;
        QTest::newRow("main window") << "actionShowMainwindow" << "&Hauptfenster" << "F12" << app;
        QTest::newRow("stop") << "actionStop" << "Stopp" << "" << window;
    }

    void actions()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(QString, shortcut);
        QFETCH(int, context);
        // A window without hardware suffices, since only the actions' properties are read.
        auto window = makeMainWindow(noHardware.get());
        auto *action = window->findChild<QAction *>(name);
        QVERIFY(action);
        QCOMPARE(action->text(), text);
        QCOMPARE(action->shortcut().toString(), shortcut);
        QCOMPARE(int(action->shortcutContext()), context);
        // Only the calibration lamp toggles; every other action is a plain command.
        QCOMPARE(action->isCheckable(), name == QLatin1String("actionCalibrationLamp"));
    }

    void menusAndToolBar()
    {
        auto window = makeMainWindow(noHardware.get());
        QCOMPARE(window->windowTitle(), QStringLiteral("Orvex 1.5.0"));
        // Top-level menus in menu-bar order, then each menu's entries with "-" for separators, so
        // moving or regrouping an action breaks the comparison.
        QCOMPARE(entryNames(window->menuBar()->actions()),
                 (QStringList{"menuTestmen", "menuConfig", "menuTools", "menuModus", "menuLanguage"}));
        const auto menu = [&](const char *name) { return entryNames(child<QMenu>(window.get(), name)->actions()); };
        QCOMPARE(menu("menuTestmen"),
                 (QStringList{"actionNewSample", "actionNewSector", "-", "actionErgebnisse_speichern_unter", "-",
                              "actionSelectRamanLibrary", "actionSelectSaveFolder", "-", "actionQuit"}));
        QCOMPARE(menu("menuConfig"),
                 (QStringList{"-", "actionBildgebungskamera", "actionSpektralKamera", "menuErweitert"}));
        QCOMPARE(menu("menuErweitert"), QStringList{"actionMotor_Control"});
        QCOMPARE(menu("menuTools"), (QStringList{"actionCalibrationLamp", "actionPerformAutoCalibration", "-",
                                                 "actionAdjustLaserWavelength"}));
        QCOMPARE(menu("menuModus"), (QStringList{"actionVideo", "actionVorschau", "actionAufnahme", "-",
                                                 "actionSuche", "actionErgebnisse", "-", "actionShowMainwindow"}));
        // The language menu is only required to have entries, not particular ones.
        QVERIFY(!menu("menuLanguage").isEmpty());
        QCOMPARE(entryNames(child<QToolBar>(window.get(), "toolBar")->actions()),
                 (QStringList{"actionStop", "-", "actionNewSample", "actionNewSector"}));
        // The comma makes this a sequence of two key presses: F12 followed by Ctrl+Shift+S.
        QCOMPARE(child<QToolButton>(window.get(), "tButtSave")->shortcut().toString(),
                 QStringLiteral("F12, Ctrl+Shift+S"));
    }

    void signalAndSlotsInOrder()
    {
        const QMetaObject &meta = MainWindow::staticMetaObject;
        QStringList methods;
        // Starting at methodOffset leaves out everything inherited from QMainWindow. Only the
        // signals, slots and invokable methods MainWindow declares are listed, in declaration
        // order and with normalized signatures such as QVector<uint16_t>.
        for (int index = meta.methodOffset(); index < meta.methodCount(); ++index)
            methods << QString::fromLatin1(meta.method(index).methodSignature());
        // Adding, removing, renaming or reordering any of these members changes the list and must
        // be mirrored here.
        QCOMPARE(methods, (QStringList{
                              "switchingToMode(Mode)", "updateSpecimenName(QString)",
                              "updateSpecimenLabelFromDialog()", "saveRamanData()", "setupAutoBrightness()",
                              "updateCoolingOptions()", "stopSpectralCamera()", "stopImagingCamera()",
                              "stopAllCameras()", "showSpectrumAcquisitionDialog()", "showSpecimenMetadataDialog()",
                              "showSpectralCameraSettings()", "showImagingCameraSettings()",
                              "showMotorControlDialog()",
                              "showCameraParameters()", "highlightGroupBox(QGroupBox*)",
                              "processExposureData(QSize,QVector<uint16_t>,bool)",
                              "setCurrentSpectrum(RamanData<RawPixels>,bool)", "performAutoCalibration()",
                              "moveToSelectedNDFilter()", "moveToNDFilter(double)",
                              "deviceConnectionStateChanged()", "updateUIElementsForState(Mode)",
                              "updateUIElementsForBusy(bool)", "updateUIElementsForConnected(bool)",
                              "beginDeviceOperationInState(Mode)", "startPreview()", "startVideo()",
                              "startExposure()"}));
    }

    void bareFormBeforeConstruction()
    {
        // setupUi on a plain QMainWindow shows the form's own defaults, before MainWindow's
        // constructor fills the filter box and loads settings. firstStartWithEmptySettings shows
        // the values after construction, such as "Minimal" where the form says "Mittel".
        QMainWindow host;
        Ui::MainWindow form;
        form.setupUi(&host);
        // Three designer entries, so the slider's maximum of 2 matches the last index.
        QCOMPARE(form.cBoxSensitivity->count(), 3);
        QCOMPARE(form.cBoxSensitivity->itemText(0), QStringLiteral("kein Filter"));
        QCOMPARE(form.cBoxSensitivity->itemText(1), QStringLiteral("ND 0.6"));
        QCOMPARE(form.cBoxSensitivity->itemText(2), QStringLiteral("ND 1"));
        QCOMPARE(form.hSliMinimumNDFilter->maximum(), 2);
        QCOMPARE(form.EditPreviewSensivity->currentText(), QStringLiteral("Mittel"));
        QCOMPARE(form.hSliderPreviewSensivity->value(), 2);
        QCOMPARE(form.sBoxSpCamIstTemp->minimum(), -100.0);
        QCOMPARE(form.sBoxSpCamIstTemp->decimals(), 1);
        QVERIFY(!form.sBoxSpCamIstTemp->isEnabled());
        QVERIFY(form.CheckBoxCool->isChecked());
        // All three stacks start on page 0, the page of a stage that is not running.
        for (int page : {form.spVideoPreviewActiveStack->currentIndex(), form.spVideoActiveStack->currentIndex(),
                         form.bgVideoActiveStack->currentIndex()})
            QCOMPARE(page, 0);
        // AlwaysEditable is a dynamic property. modes() uses it to exempt widgets from the
        // disabling of inactive mode group boxes, so this list fixes exactly which widgets stay
        // editable.
        QStringList editable;
        for (QWidget *widget : host.findChildren<QWidget *>())
            if (widget->property("AlwaysEditable").toBool())
                editable << widget->objectName();
        editable.sort();
        QCOMPARE(editable, (QStringList{"EditPreviewSensivity", "hSliExposureTime", "hSliderPreviewSensivity",
                                        "label_4", "label_7", "sBoxExposureTime"}));
    }

    void functionKeysReachTheirButtonsFromAnotherWindow()
    {
        auto window = makeMainWindow(device());
        QVERIFY(settled(RamanSpectrometerDevice::ModeNone));
        window->show();
        // A second top-level window takes the focus, so the F keys can reach the main window's
        // buttons only through application-wide shortcuts.
        QWidget other;
        other.show();
        QApplication::setActiveWindow(&other);
        QVERIFY(QTest::qWaitForWindowActive(&other));

        auto *video = child<QToolButton>(window.get(), "tButtVideo");
        auto *preview = child<QToolButton>(window.get(), "tButtSpecPeview");
        auto *exposure = child<QToolButton>(window.get(), "tButtSpecExposure");
        // The button's checked state changes at once, before the switch ends; settled then waits
        // for the device.
        QTest::keyClick(&other, Qt::Key_F8);
        QVERIFY(exposure->isChecked() && !preview->isChecked() && !video->isChecked());
        QVERIFY(settled(RamanSpectrometerDevice::ModeAcquisition));
        // Activation is set again before each key, so every key is pressed while the other window
        // is active.
        QApplication::setActiveWindow(&other);
        QTest::keyClick(&other, Qt::Key_F6);
        QVERIFY(video->isChecked() && !exposure->isChecked());
        QVERIFY(settled(RamanSpectrometerDevice::ModeVideoColorActive));
        QApplication::setActiveWindow(&other);
        QTest::keyClick(&other, Qt::Key_F7);
        QVERIFY(preview->isChecked() && !video->isChecked());
        QVERIFY(settled(RamanSpectrometerDevice::ModePreviewActive));

        QApplication::setActiveWindow(&other);
        QTest::keyClick(&other, Qt::Key_F9);
        // F9 and F10 only show their windows; they start no mode.
        QVERIFY(topLevel<SpectrumAnalysisWindow>()->isVisible());
        QApplication::setActiveWindow(&other);
        QTest::keyClick(&other, Qt::Key_F10);
        QVERIFY(topLevel<DialogDisplaySaveData>()->isVisible());

        // The save button takes Ctrl+S once a location holds something; the
        // metadata dialog it asks for first is cancelled.
        QImage picture(64, 48, QImage::Format_RGB32);
        // The picture set on the video window and stored as the sample image gives the current
        // location content, so saving is offered.
        picture.fill(Qt::darkGreen);
        topLevel<VideoAcquisitionWindow>()->setImage(picture, 0);
        window->storeSampleImage(true);
        QSignalSpy saved(child<QToolButton>(window.get(), "tButtSave"), &QAbstractButton::clicked);
        QApplication::setActiveWindow(window.get());
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        answerNextModal<SampleDataDialog>([](SampleDataDialog *dialog) { dialog->reject(); });
        // Ctrl+S in the main window clicks tButtSave once. The spy counts that click, and the
        // SampleDataDialog it opens is rejected by answerNextModal.
        QTest::keyClick(window.get(), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(saved.size(), 1);
        // Stop leaves the device at rest for the next test.
        window->findChild<QAction *>(QStringLiteral("actionStop"))->trigger();
    }

    // Ctrl+S saves from Orvex's own windows as from the main window; the
    // video window keeps it for its sample picture.
    void saveShortcutFromOrvexWindows_data()
    {
        QTest::addColumn<QString>("window"); // its class
        QTest::addColumn<bool>("saves");
        QTest::newRow("spectrum") << "SpectrumAcquisitionWindow" << true;
        QTest::newRow("spectral camera settings") << "SpectrumSettingsDialog" << true;
        QTest::newRow("imaging camera settings") << "VideoSettingsDialog" << true;
        QTest::newRow("laser wavelength") << "LaserWavelengthDialog" << true;
        QTest::newRow("motor control") << "MotorControlDialog" << true;
        QTest::newRow("results") << "DialogDisplaySaveData" << true;
        QTest::newRow("video") << "VideoAcquisitionWindow" << false;
    }

    void saveShortcutFromOrvexWindows()
    {
        QFETCH(QString, window);
        QFETCH(bool, saves);
        auto main = makeMainWindow(noHardware.get());
        main->show();
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        topLevel<VideoAcquisitionWindow>()->setImage(picture, 0); // the live picture: saving is offered
        QWidget *focused = nullptr;
        // Finds the window by class name among all top-level widgets; if several share a class,
        // the last one found is used.
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (QLatin1String(widget->metaObject()->className()) == window)
                focused = widget;
        QVERIFY(focused);
        focused->show();
        QApplication::setActiveWindow(focused);
        QVERIFY(QTest::qWaitForWindowActive(focused));

        QSignalSpy saved(child<QToolButton>(main.get(), "tButtSave"), &QAbstractButton::clicked);
        bool asked = false;
        // Only windows that pass Ctrl+S on open the metadata dialog. In the video row no answer is
        // registered, and asked must stay false.
        if (saves) {
            answerNextModal<SampleDataDialog>([&asked](SampleDataDialog *dialog) {
                asked = true;
                dialog->reject();
            });
        }
        QTest::keyClick(focused, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(saved.size(), saves ? 1 : 0);
        QCOMPARE(asked, saves);
        // The video window keeps Ctrl+S: the live picture goes into the current location's
        // with_laser image, possibly after a delay, hence QTRY.
        if (!saves) {
            const SaveData &data = main->findChild<SaveDataModel *>()->saveData();
            QTRY_COMPARE(data.constCurrentSector().with_laser, picture);
        }
        // Hidden again before the next row builds its own main window.
        focused->hide();
    }

    // Start-up

    void motorDialogOpensFromTheMenu()
    {
        auto window = makeMainWindow(device());
        // The dialog exists from construction as a child of the window and stays hidden until its
        // action is triggered; it opens modeless.
        auto *dialog = window->findChild<MotorControlDialog *>();
        QVERIFY(dialog);
        QCOMPARE(dialog->parentWidget(), window.get());
        QVERIFY(!dialog->isVisible());
        window->findChild<QAction *>(QStringLiteral("actionMotor_Control"))->trigger();
        QVERIFY(dialog->isVisible());
        QVERIFY(!dialog->isModal());
    }

    void startsWithoutHardware()
    {
        // ignoreMessage also fails the test if this info message never appears, so it asserts that
        // the start sequence completes even with no hardware.
        QTest::ignoreMessage(QtInfoMsg, "start sequence completed");
        auto window = makeMainWindow(noHardware.get());
        // All six top-level windows exist right after construction; the two acquisition windows
        // stay hidden until a mode shows them.
        for (QWidget *top : std::initializer_list<QWidget *>{
                 topLevel<SpectrumAcquisitionWindow>(), topLevel<VideoAcquisitionWindow>(),
                 topLevel<SpectrumAnalysisWindow>(), topLevel<DialogDisplaySaveData>(),
                 topLevel<SpectrumSettingsDialog>(), topLevel<VideoSettingsDialog>()})
            QVERIFY(top);
        QVERIFY(!topLevel<SpectrumAcquisitionWindow>()->isVisible());
        QVERIFY(!topLevel<VideoAcquisitionWindow>()->isVisible());
        QVERIFY(window->findChild<QDialog *>(QStringLiteral("DialogSetLaserWavelength")));
        const auto labels = window->statusBar()->findChildren<QLabel *>();
        // The status bar's device label shows a red dot and "Kein Gerät."; any of its labels may
        // carry it.
        QVERIFY(std::any_of(labels.begin(), labels.end(), [](QLabel *label) {
            return label->text() == QStringLiteral("<span style=\"color: red\">⬤</span> Kein Gerät.");
        }));
        // Without hardware the three mode buttons and the filter box are disabled.
        for (const char *name : {"tButtVideo", "tButtSpecPeview", "tButtSpecExposure", "cBoxSensitivity"})
            QVERIFY2(!child<QWidget>(window.get(), name)->isEnabled(), name);
        auto *sampleData = window->findChild<QDialog *>(QStringLiteral("GetSampleDataDialog"));
        QVERIFY(sampleData);
        // The sample label mirrors the collection number of the sample data dialog;
        // mainWindowKeepsItsWidth shows it following an edit.
        QCOMPARE(child<QLabel>(window.get(), "SampleNameLabel")->text(),
                 child<QLineEdit>(sampleData, "EditCollectionNumber")->text());
    }

    void requestWhileNotConnected_data()
    {
        QTest::addColumn<bool>("unplugCard");
        QTest::addColumn<QString>("problems");
        // The no-hardware row names all three parts, joined by <br>. With only the card pulled,
        // just the card is listed.
        QTest::newRow("no hardware") << false
                                     << "Motorcontroller-Karte ist nicht verbunden<br>Bildgebungskamera ist nicht "
                                        "verbunden<br>Spektralkamera ist nicht verbunden";
        QTest::newRow("card unplugged") << true << "Motorcontroller-Karte ist nicht verbunden";
    }

    void requestWhileNotConnected()
    {
        QFETCH(bool, unplugCard);
        QFETCH(QString, problems);
        // The unplug row needs the simulated device, so only the card is missing.
        auto window = makeMainWindow(unplugCard ? device() : noHardware.get());
        if (unplugCard) {
            card->unplug();
            QVERIFY(QTest::qWaitFor([this] { return !device()->isConnected(); }, waitMs));
        }
        QString text;
        // The box is recognised by its title. Its text is captured, and the box is accepted so the
        // event loop goes on.
        answerNextModal<QMessageBox>([&text](QMessageBox *box) {
            text = box->text();
            box->accept();
        }, QStringLiteral("Spektrometer nicht bereit"));
        window->setupOperationMode(RamanSpectrometerDevice::ModePreview);
        QTRY_VERIFY_WITH_TIMEOUT(!text.isEmpty(), waitMs);
        // The box text is a fixed lead, then the problem list from the row.
        QCOMPARE(text, QStringLiteral("Das Spektrometer ist nicht bereit:<br><br> ") + problems);
        // The card is plugged back so the next test's init finds it.
        if (unplugCard)
            QVERIFY(card->plugIn());
    }

    void firstStartWithEmptySettings()
    {
        // Construction on cleared settings must produce these values and write some back, as the
        // last three comparisons show: gain 0, sensitivity 0 and cooling off.
        auto window = makeMainWindow(noHardware.get());
        auto *spectral = topLevel<SpectrumSettingsDialog>();
        auto *imaging = topLevel<VideoSettingsDialog>();
        QVERIFY(!child<QCheckBox>(window.get(), "CheckBoxCool")->isChecked());
        QVERIFY(!child<QGroupBox>(spectral, "coolingGroupBox")->isChecked());
        QCOMPARE(child<QSpinBox>(window.get(), "sBoxGain")->value(), 0);
        QCOMPARE(child<QSlider>(window.get(), "hSliderExposureTimeHintCamBG")->value(), 0);
        QCOMPARE(child<QSlider>(imaging, "hSliGain")->value(), 0);
        QCOMPARE(child<QComboBox>(window.get(), "EditPreviewSensivity")->currentText(), QStringLiteral("Minimal"));
        QCOMPARE(child<QSlider>(window.get(), "hSliderPreviewSensivity")->value(), 0);
        QCOMPARE(child<QSlider>(imaging, "hSliExpTime")->value(), 200);
        QSettings settings;
        QCOMPARE(settings.value(QStringLiteral("mainwindow/sBoxGain")), QVariant(0));
        QCOMPARE(settings.value(QStringLiteral("mainwindow/PreviewSensitivity")), QVariant(0));
        QCOMPARE(settings.value(QStringLiteral("ASI1600MMC/cool_on")), QVariant(false));
    }

    void storedValuesComeBack()
    {
        QSettings settings;
        settings.setValue(QStringLiteral("ASI1600MMC/cool_on"), true);
        settings.setValue(QStringLiteral("mainwindow/sBoxGain"), 120);
        settings.setValue(QStringLiteral("mainwindow/PreviewSensitivity"), 3);
        settings.setValue(QStringLiteral("mainwindow/exp_factor_seconds"), true);
        // Written out before the window is built, since the window takes these values when it
        // starts.
        settings.sync();
        auto window = makeMainWindow(device());
        auto *spectral = topLevel<SpectrumSettingsDialog>();
        QVERIFY(child<QCheckBox>(window.get(), "CheckBoxCool")->isChecked());
        QVERIFY(child<QGroupBox>(spectral, "coolingGroupBox")->isChecked());
        // The stored gain of 120 appears on the main window's gain slider and the imaging
        // dialog's, and sensitivity 3 selects combo entry 3.
        QCOMPARE(child<QSlider>(window.get(), "hSliderExposureTimeHintCamBG")->value(), 120);
        QCOMPARE(child<QSlider>(topLevel<VideoSettingsDialog>(), "hSliGain")->value(), 120);
        QCOMPARE(child<QComboBox>(window.get(), "EditPreviewSensivity")->currentIndex(), 3);
        // exp_factor_seconds true checks the spectral dialog's seconds box.
        QVERIFY(child<QCheckBox>(spectral, "cBoxTimeInSeconds")->isChecked());
    }

    // Coupled controls

    void coupledControls_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("value");
        QTest::addColumn<QStringList>("followers");  // "owner/name=value"
        QTest::addColumn<QString>("stored");         // "key=value" or empty
        // Setting 100 in the exposure spin box moves its slider only to 60 while the spin box
        // keeps 100. The slider at 10 sets the spin box to 10, so below the slider's end the two
        // are equal.
        QTest::newRow("exposure above the slider")
            << "sBoxExposureTime" << 100 << QStringList{"hSliExposureTime=60", "sBoxExposureTime=100"} << "";
        QTest::newRow("exposure slider") << "hSliExposureTime" << 10 << QStringList{"sBoxExposureTime=10"} << "";
        // Filter box and filter slider mirror each other's index. Entry 3 exists because the
        // built-in description gives four entries, as filterBoxFromDescription lists.
        QTest::newRow("filter entry") << "cBoxSensitivity" << 2 << QStringList{"hSliMinimumNDFilter=2"} << "";
        QTest::newRow("filter slider") << "hSliMinimumNDFilter" << 3 << QStringList{"cBoxSensitivity=3"} << "";
        // Only the sensitivity pair stores its value, under mainwindow/PreviewSensitivity,
        // whichever of the two is moved.
        QTest::newRow("sensitivity Hoch")
            << "EditPreviewSensivity" << 3 << QStringList{"hSliderPreviewSensivity=3"}
            << "mainwindow/PreviewSensitivity=3";
        QTest::newRow("sensitivity slider")
            << "hSliderPreviewSensivity" << 4 << QStringList{"EditPreviewSensivity=4"}
            << "mainwindow/PreviewSensitivity=4";
        // Gain is shared by three controls: the imaging dialog's slider, the main window's slider
        // and its spin box. Each stores under the same key.
        QTest::newRow("imaging dialog gain")
            << "imaging/hSliGain" << 150 << QStringList{"hSliderExposureTimeHintCamBG=150", "sBoxGain=150"}
            << "mainwindow/sBoxGain=150";
        QTest::newRow("gain spin box")
            << "sBoxGain" << 90 << QStringList{"hSliderExposureTimeHintCamBG=90", "imaging/hSliGain=90"}
            << "mainwindow/sBoxGain=90";
        // 400 is more than the camera takes, so all three controls and the stored value end at
        // 300.
        QTest::newRow("gain beyond the camera's")
            << "sBoxGain" << 400 << QStringList{"sBoxGain=300", "hSliderExposureTimeHintCamBG=300", "imaging/hSliGain=300"}
            << "mainwindow/sBoxGain=300";
        QTest::newRow("gain slider")
            << "hSliderExposureTimeHintCamBG" << 40 << QStringList{"sBoxGain=40", "imaging/hSliGain=40"}
            << "mainwindow/sBoxGain=40";
        // The brightness spin box is limited like the slider: 400 ends at 160 in both, the
        // slider's maximum, which coupledControls ties to the imaging camera's range. The two
        // controls store under different keys.
        QTest::newRow("brightness beyond the slider")
            << "sBoxTargetBrightness" << 400 << QStringList{"hSliderExposureBrightnessHint=160", "sBoxTargetBrightness=160"}
            << "mainwindow/BrightnessBase=160";
        QTest::newRow("brightness slider")
            << "hSliderExposureBrightnessHint" << 120 << QStringList{"sBoxTargetBrightness=120"}
            << "mainwindow/hSliBrightnessHint=120";
        // Cooling is stored as a bool, so the stored value reads back as the string "true", which
        // coupledControls compares.
        QTest::newRow("cooling box") << "CheckBoxCool" << 1 << QStringList{"spectral/coolingGroupBox=1"}
                                     << "ASI1600MMC/cool_on=true";
        QTest::newRow("cooling group") << "spectral/coolingGroupBox" << 1 << QStringList{"CheckBoxCool=1"}
                                       << "ASI1600MMC/cool_on=true";
    }

    void coupledControls()
    {
        QFETCH(QString, control);
        QFETCH(int, value);
        QFETCH(QStringList, followers);
        QFETCH(QString, stored);
        auto window = makeMainWindow(device());
        // The brightness slider's maximum comes from the imaging camera's control range, so the
        // brightness rows depend on the simulated camera.
        QCOMPARE(child<QSlider>(window.get(), "hSliderExposureBrightnessHint")->maximum(),
                 device()->imagingCamera()->controlRange(12).max);
        // Values are set programmatically, so only the couplings are exercised, not key or mouse
        // handling.
        setValueOf(widgetAt(*window, control), value);
        for (const QString &follower : followers) {
            // Each follower "owner/name=value" is split at "=", resolved with widgetAt and
            // compared as an int.
            const QStringList parts = follower.split(QLatin1Char('='));
            QCOMPARE(valueOf(widgetAt(*window, parts.at(0))), parts.at(1).toInt());
        }
        if (!stored.isEmpty()) {
            const QStringList parts = stored.split(QLatin1Char('='));
            // Stored values are compared as strings, which turns booleans into "true" or "false".
            QCOMPARE(QSettings().value(parts.at(0)).toString(), parts.at(1));
        }
    }

    // The wheel over a control of the panel scrolls the panel, and changes
    // the control only when it has the focus.
    void wheelScrollsThePanel_data()
    {
        QTest::addColumn<QString>("control");
        QTest::newRow("filter combo box") << "cBoxSensitivity";
        QTest::newRow("filter slider") << "hSliMinimumNDFilter";
        QTest::newRow("sensitivity combo box") << "EditPreviewSensivity";
        QTest::newRow("sensitivity slider") << "hSliderPreviewSensivity";
        QTest::newRow("exposure slider") << "hSliExposureTime";
        QTest::newRow("exposure spin box") << "sBoxExposureTime";
    }

    void wheelScrollsThePanel()
    {
        QFETCH(QString, control);
        auto window = makeMainWindow(device());
        window->show();
        // At 450 pixels high the controls panel no longer fits, and its scroll bar gets a positive
        // maximum.
        window->resize(window->width(), 450);
        QApplication::setActiveWindow(window.get());
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QScrollBar *bar = child<QScrollArea>(window.get(), "controlsScrollArea")->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        // Scrolled to the top so the wheel turn can visibly scroll down.
        bar->setValue(0);
        auto *widget = child<QWidget>(window.get(), qPrintable(control));
        QVERIFY(widget->isEnabled());
        setValueOf(widget, 2); // a step from either end

        // Without focus the wheel event goes to the panel: the control keeps 2, takes no focus,
        // and the panel scrolls down.
        turnWheel(widget, -1);
        QCoreApplication::processEvents();
        QCOMPARE(valueOf(widget), 2);
        QVERIFY(!widget->hasFocus());
        QVERIFY(bar->value() > 0);

        widget->setFocus();
        QVERIFY(widget->hasFocus());
        const int scrolled = bar->value();
        // With focus the same turn changes the control instead, and the panel stays where it was.
        turnWheel(widget, -1);
        QVERIFY(valueOf(widget) != 2);
        QCOMPARE(bar->value(), scrolled);
    }

    void eachCoolingTogglePostsOnceAndTheTargetFollows()
    {
        // Only hw.general debug output is let through, so LogCounter can count the "updating
        // cooling options" lines.
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\nhw.general.debug=true"));
        auto window = makeMainWindow(device());
        auto *box = child<QCheckBox>(window.get(), "CheckBoxCool");
        auto *group = child<QGroupBox>(topLevel<SpectrumSettingsDialog>(), "coolingGroupBox");
        {
            LogCounter posts(QStringLiteral("updating cooling options"));
            box->setChecked(true);
            // Checking the box also checks the coupled group box in the spectral dialog, yet only
            // one update is posted; the group's own change then adds exactly one more.
            QCOMPARE(LogCounter::seen(), 1);
            // The simulated camera's cooler control follows each toggle asynchronously, hence the
            // waits.
            QTRY_COMPARE_WITH_TIMEOUT(AsiSimulation::controlValue(AsiSimulation::SpectralCamera, ASI_COOLER_ON), 1L,
                                      waitMs);
            group->setChecked(false);
            QCOMPARE(LogCounter::seen(), 2);
            QTRY_COMPARE_WITH_TIMEOUT(AsiSimulation::controlValue(AsiSimulation::SpectralCamera, ASI_COOLER_ON), 0L,
                                      waitMs);
        }
        // Debug output is off again for the rest of the run.
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));

        // A target temperature set in the spectral dialog reaches the simulated camera's target
        // control.
        child<QSpinBox>(topLevel<SpectrumSettingsDialog>(), "sBoxSollTemp")->setValue(-15);
        QTRY_COMPARE_WITH_TIMEOUT(AsiSimulation::controlValue(AsiSimulation::SpectralCamera, ASI_TARGET_TEMP), -15L,
                                  waitMs);
    }

    void temperatures()
    {
        auto window = makeMainWindow(noHardware.get());
        // The signals are emitted by hand on the no-hardware cameras, so only the window's display
        // path is tested.
        emit noHardware->spectralCamera()->temperatureChanged(-12.3);
        emit noHardware->imagingCamera()->temperatureChanged(21.54);
        QCOMPARE(child<QDoubleSpinBox>(window.get(), "sBoxSpCamIstTemp")->value(), -12.3);
        QCOMPARE(child<QDoubleSpinBox>(topLevel<SpectrumSettingsDialog>(), "sBoxActTemp")->value(), -12.3);
        // 21.54 is shown with one decimal and a unit, as "21.5 °C".
        QCOMPARE(child<QLineEdit>(topLevel<VideoSettingsDialog>(), "EditIstTemp")->text(),
                 QStringLiteral("21.5 °C"));
    }

    // Modes

    void modes_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("startButton");
        QTest::addColumn<Mode>("reached");
        QTest::addColumn<QString>("groupBox");
        QTest::addColumn<QString>("stack");
        QTest::addColumn<int>("page");
        QTest::addColumn<bool>("seconds");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("spectralFrames"); // at least
        QTest::addColumn<int>("colourFrames");
        QTest::addColumn<int>("exposure"); // µs of the camera at the first frame
        QTest::addColumn<int>("gain");
        // F7 with PreviewSensitivity 2, set in modes, makes the first spectral frame 400000 µs and
        // needs at least three spectral frames; gain -1 skips the gain check.
        QTest::newRow("F7 preview") << int(Qt::Key_F7) << "" << RamanSpectrometerDevice::ModePreviewActive
                                    << "grBoxPreviewMod" << "spVideoPreviewActiveStack" << 1 << false
                                    << "SpectrumAcquisitionWindow" << 3 << 0 << 400000 << -1;
        // F8 alone only reaches the exposure mode: no frames, so the exposure stays at -1, and the
        // seconds box is checked.
        QTest::newRow("F8 exposure mode") << int(Qt::Key_F8) << "" << RamanSpectrometerDevice::ModeAcquisition
                                          << "grBoxAcquisition" << "spVideoActiveStack" << 0 << true << ""
                                          << 0 << 0 << -1 << -1;
        // The single shot after F8 runs with the 1 s that modes sets: 1000000 µs, and gain 250
        // from LongExposureGain.
        QTest::newRow("single exposure") << int(Qt::Key_F8) << "ButtStartSingleShot"
                                         << RamanSpectrometerDevice::ModeAcquisition << "grBoxAcquisition"
                                         << "spVideoActiveStack" << 0 << true << "SpectrumAcquisitionWindow" << 1
                                         << 0 << 1000000 << 250;
        // The video's colour camera has automatic exposure at its first frame, which firstFrame
        // records as -1; gain 40 comes from mainwindow/sBoxGain.
        QTest::newRow("F6 video") << int(Qt::Key_F6) << "" << RamanSpectrometerDevice::ModeVideoColorActive
                                  << "grBoxVideo" << "bgVideoActiveStack" << 1 << false << "VideoAcquisitionWindow"
                                  << 0 << 3 << -1 << 40;
    }

    void modes()
    {
        QFETCH(int, key);
        QFETCH(QString, startButton);
        QFETCH(Mode, reached);
        QFETCH(QString, groupBox);
        QFETCH(QString, stack);
        QFETCH(int, page);
        QFETCH(bool, seconds);
        QFETCH(QString, shown);
        QFETCH(int, spectralFrames);
        QFETCH(int, colourFrames);
        QFETCH(int, exposure);
        QFETCH(int, gain);
        // Written before the window is built, so it starts with these presets.
        QSettings settings;
        settings.setValue(QStringLiteral("mainwindow/PreviewSensitivity"), 2);
        settings.setValue(QStringLiteral("mainwindow/sBoxGain"), 40);
        settings.setValue(QStringLiteral("ASI1600MMC/LongExposureGain"), 250);
        settings.sync();
        auto window = makeMainWindow(device());
        QVERIFY(settled(RamanSpectrometerDevice::ModeNone));
        window->show();
        QApplication::setActiveWindow(window.get());
        QVERIFY(QTest::qWaitForWindowActive(window.get()));

        // Atomic because firstFrame runs through direct connections in whichever thread emits the
        // camera signals.
        std::atomic<int> firstExposure{-1}, firstGain{-1};
        QSignalSpy spectral(device()->spectralCamera(), &ASI1600MMC::aciqusitionFinished);
        QSignalSpy colour(device()->imagingCamera(), &ASI185Cam::aciqusitionFinishedColor);
        const auto firstFrame = [&](AsiSimulation::Camera camera) {
            // Once a fixed exposure is recorded, later frames change nothing. A frame under
            // automatic exposure leaves -1, so the next frame records gain and exposure again.
            if (firstExposure >= 0)
                return;
            firstGain = AsiSimulation::controlValue(camera, ASI_GAIN);
            firstExposure = AsiSimulation::controlAuto(camera, ASI_EXPOSURE)
                                ? -1
                                : AsiSimulation::controlValue(camera, ASI_EXPOSURE);
        };
        QObject frameWatch; // ends the connections with this function
        connect(device()->spectralCamera(), &ASI1600MMC::aciqusitionFinished, &frameWatch,
                [&] { firstFrame(AsiSimulation::SpectralCamera); }, Qt::DirectConnection);
        connect(device()->imagingCamera(), &ASI185Cam::aciqusitionFinishedColor, &frameWatch,
                [&] { firstFrame(AsiSimulation::ImagingCamera); }, Qt::DirectConnection);

        QTest::keyClick(window.get(), Qt::Key(key));
        // Rows with a start button first settle in the exposure mode and set 1 s. They wait for
        // stateReached to report the active acquisition before the final mode is checked.
        if (!startButton.isEmpty()) {
            QVERIFY(settled(RamanSpectrometerDevice::ModeAcquisition));
            child<QSpinBox>(window.get(), "sBoxExposureTime")->setValue(1);
            // The spy is set up just before the click, so only this exposure's states are seen.
            QSignalSpy reachedModes(device(), &RamanSpectrometerDevice::stateReached);
            child<QPushButton>(window.get(), qPrintable(startButton))->click();
            QTRY_VERIFY_WITH_TIMEOUT(reachedModes.contains(QVariantList{QVariant::fromValue(
                                         RamanSpectrometerDevice::ModeAcquisitionActive)}),
                                     waitMs);
        }
        QVERIFY(settled(reached));
        QTRY_VERIFY_WITH_TIMEOUT(spectral.size() >= spectralFrames && colour.size() >= colourFrames, waitMs);
        QCOMPARE(device()->currentMode(), reached); // frames of a stream change nothing
        // A row that expects no frames from a camera requires exactly none.
        if (spectralFrames == 0)
            QCOMPARE(spectral.size(), 0);
        if (colourFrames == 0)
            QCOMPARE(colour.size(), 0);
        QCOMPARE(int(firstExposure), exposure);
        if (gain >= 0)
            QCOMPARE(int(firstGain), gain);

        // Of the three mode group boxes, only the current mode's has its direct children enabled;
        // AlwaysEditable widgets stay enabled in every group.
        for (const char *name : {"grBoxPreviewMod", "grBoxAcquisition", "grBoxVideo"}) {
            auto *group = child<QGroupBox>(window.get(), name);
            for (QWidget *widget : group->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
                QCOMPARE(widget->isEnabled(), group->objectName() == groupBox
                                                  || widget->property("AlwaysEditable").toBool());
        }
        // Each mode has its own stack. Page 1 belongs to a running stage, page 0 to a stage that
        // is not running.
        QCOMPARE(child<QStackedWidget>(window.get(), qPrintable(stack))->currentIndex(), page);
        QCOMPARE(child<QCheckBox>(topLevel<SpectrumSettingsDialog>(), "cBoxTimeInSeconds")->isChecked(), seconds);
        QCOMPARE(topLevel<SpectrumAcquisitionWindow>()->isVisible(), shown == "SpectrumAcquisitionWindow");
        QCOMPARE(topLevel<VideoAcquisitionWindow>()->isVisible(), shown == "VideoAcquisitionWindow");
        // Frames must also have reached the picture in the spectrum window's view.
        if (spectralFrames > 0)
            QTRY_VERIFY(!child<QGraphicsView>(topLevel<SpectrumAcquisitionWindow>(), "gv_img")->scene()->items().isEmpty());

        // Stop leaves the device at rest for the next row.
        window->findChild<QAction *>(QStringLiteral("actionStop"))->trigger();
    }

    void busyRequestsAreDroppedButAnExposureCanBeEnded()
    {
        // The warning logged when a request meets a busy device. ignoreMessage expects it once for
        // each refused request.
        const QRegularExpression busyRefusal(QStringLiteral("^mode change requested, but the device cannot take it"));
        auto window = makeMainWindow(device());
        QVERIFY(settled(RamanSpectrometerDevice::ModeNone));
        window->setupOperationMode(RamanSpectrometerDevice::ModeAcquisition);
        // The request makes the device busy at once, before the event loop runs, so the next
        // request meets a busy device.
        QVERIFY(device()->isBusy());
        QTest::ignoreMessage(QtWarningMsg, busyRefusal);
        // The request is refused, and the device still settles in the exposure mode.
        window->setupOperationMode(RamanSpectrometerDevice::ModePreview);
        QVERIFY(settled(RamanSpectrometerDevice::ModeAcquisition));

        // 60 s keeps the exposure running while the video request is refused and the stop button
        // is pressed.
        child<QSpinBox>(window.get(), "sBoxExposureTime")->setValue(60);
        child<QPushButton>(window.get(), "ButtStartSingleShot")->click();
        QTRY_COMPARE_WITH_TIMEOUT(device()->currentMode(), RamanSpectrometerDevice::ModeAcquisitionActive, waitMs);
        QVERIFY(device()->isBusy());
        QTest::ignoreMessage(QtWarningMsg, busyRefusal);
        window->setupOperationMode(RamanSpectrometerDevice::ModeVideoColor);
        // The exposure's own stop button is accepted while busy and returns to the exposure mode
        // with its idle page.
        child<QPushButton>(window.get(), "ButtStopCamSp")->click();
        QVERIFY(settled(RamanSpectrometerDevice::ModeAcquisition));
        QCOMPARE(child<QStackedWidget>(window.get(), "spVideoActiveStack")->currentIndex(), 0);
    }

    // Texts that grow while the window is used, a long collection number
    // and the count of the locations to save, leave the window's width as
    // it was; the label keeps the whole number.
    void mainWindowKeepsItsWidth()
    {
        auto window = makeMainWindow(device());
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QVERIFY(settled(RamanSpectrometerDevice::ModeNone));
        const auto settleLayouts = [] {
            // Each level of nested layouts posts the next one's request.
            for (int level = 0; level < 12; ++level)
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        };
        settleLayouts();
        // Width after the first layout passes; both later changes must leave it unchanged.
        const int width = window->width();

        // A long text with a non-ASCII letter and a slash; the label must show it whole.
        const QString number = QStringLiteral("Sammlung Mineralogie 2026/0815-Ä, Nachtrag zum Fundort 17");
        child<QLineEdit>(window->findChild<QDialog *>(QStringLiteral("GetSampleDataDialog")), "EditCollectionNumber")
            ->setText(number);
        settleLayouts();
        QCOMPARE(child<QLabel>(window.get(), "SampleNameLabel")->text(), number);
        QCOMPARE(window->width(), width);

        window->setupOperationMode(RamanSpectrometerDevice::ModeAcquisition);
        QVERIFY(settled(RamanSpectrometerDevice::ModeAcquisition));
        child<QSpinBox>(window.get(), "sBoxExposureTime")->setValue(1);
        child<QPushButton>(window.get(), "ButtStartSingleShot")->click();
        auto *save = child<QToolButton>(window.get(), "tButtSave");
        // One stored location: the save button's text shows the count.
        QTRY_COMPARE_WITH_TIMEOUT(save->text(), QStringLiteral("Speichern (1)"), waitMs);
        QCOMPARE(save->shortcut(), QKeySequence(QStringLiteral("F12, Ctrl+Shift+S"))); // the count keeps it
        QVERIFY(settled(RamanSpectrometerDevice::ModeAcquisition));
        settleLayouts();
        QCOMPARE(window->width(), width);
    }

    void exposureCountdown()
    {
        auto window = makeMainWindow(device());
        QVERIFY(settled(RamanSpectrometerDevice::ModeNone));
        window->setupOperationMode(RamanSpectrometerDevice::ModeAcquisition);
        QVERIFY(settled(RamanSpectrometerDevice::ModeAcquisition));
        // 3 s counted in whole seconds, so four states are expected: 3, 2 and 1 on red, then 0 on
        // green.
        child<QSpinBox>(window.get(), "sBoxExposureTime")->setValue(3);
        auto *rest = child<QLineEdit>(window.get(), "EditRestzeit");

        QStringList seen;
        QTimer probe;
        // Every 20 ms the probe notes text and colour, skipping a white base and repeats, so seen
        // holds each distinct state in the order it appeared.
        connect(&probe, &QTimer::timeout, this, [&] {
            const QColor base = rest->palette().color(QPalette::Base);
            const QString state = rest->text() + (base == Qt::red ? " red" : base == Qt::green ? " green" : "");
            if (base != Qt::white && (seen.isEmpty() || seen.last() != state))
                seen << state;
        });
        probe.start(20);
        child<QPushButton>(window.get(), "ButtStartSingleShot")->click();
        QTRY_VERIFY_WITH_TIMEOUT(seen.contains("0 green"), waitMs);
        QVERIFY(settled(RamanSpectrometerDevice::ModeAcquisition));
        // A busy machine may show a second too briefly for the probe, never one out of turn.
        const QStringList counted{"3 red", "2 red", "1 red", "0 green"};
        int next = 0;
        // seen must be a subsequence of counted, each state searched from after the previous
        // match. ["3 red", "1 red", "0 green"] passes at 0, 2 and 3; ["2 red", "3 red"] fails,
        // since "3 red" is not found from index 2.
        for (const QString &state : qAsConst(seen)) {
            next = int(counted.indexOf(state, next));
            QVERIFY2(next >= 0, qPrintable(seen.join(QStringLiteral(", "))));
            ++next;
        }
        // The last state is the end, and it stays: 0 on green.
        QCOMPARE(seen.last(), QStringLiteral("0 green"));
        QCOMPARE(rest->text(), QStringLiteral("0"));
        QCOMPARE(rest->palette().color(QPalette::Base), QColor(Qt::green));
    }

    // The countdown shows an exposure's end when its frame arrives, also
    // before its own tick would (the camera exposes 0.2 s of the 3 s
    // counted), and rests when the exposure ends without its frame: failed,
    // stopped, or its mode ended by a lost card (the frame, 8 s long, comes
    // after the 3 s counted and is not kept).
    void countdownFollowsTheExposuresEnd_data()
    {
        QTest::addColumn<QString>("end");
        QTest::addColumn<int>("cameraMicroseconds");
        QTest::newRow("frame before the countdown's end") << "frame" << 200000;
        QTest::newRow("failed") << "failed" << 200000;
        QTest::newRow("stopped by its button") << "ButtStopCamSp" << 0;
        QTest::newRow("card lost") << "card" << 8000000;
    }

    void countdownFollowsTheExposuresEnd()
    {
        QFETCH(QString, end);
        QFETCH(int, cameraMicroseconds);
        auto window = makeMainWindow(device());
        QVERIFY(settled(RamanSpectrometerDevice::ModeNone));
        window->setupOperationMode(RamanSpectrometerDevice::ModeAcquisition);
        QVERIFY(settled(RamanSpectrometerDevice::ModeAcquisition));
        auto *rest = child<QLineEdit>(window.get(), "EditRestzeit");
        // The base colour before any exposure; a resting countdown returns to it.
        const QColor idleBase = rest->palette().color(QPalette::Base);
        const bool stopped = end == "ButtStopCamSp";
        // 60 s for the stop row, so the exposure is still running when the button is pressed. 3 s
        // otherwise: longer than the camera's 0.2 s, shorter than the card row's 8 s.
        child<QSpinBox>(window.get(), "sBoxExposureTime")->setValue(stopped ? 60 : 3);
        // The failed row makes the camera fail the exposure; the fault is cleared before the final
        // checks.
        if (end == "failed")
            AsiSimulation::setFault(AsiSimulation::SpectralCamera, AsiSimulation::Fault::ExposureFails, true);
        QSignalSpy frames(device()->spectralCamera(), &ASI1600MMC::aciqusitionFinished);
        QSignalSpy reached(device(), &RamanSpectrometerDevice::stateReached);
        child<QPushButton>(window.get(), "ButtStartSingleShot")->click();
        // Queued behind the window's exposure time, long before the exposure starts.
        if (cameraMicroseconds > 0)
            QMetaObject::invokeMethod(device()->spectralCamera(), "SetExpTime", Q_ARG(int, cameraMicroseconds));
        // stateReached must show the active acquisition before the ending is caused.
        QTRY_VERIFY_WITH_TIMEOUT(reached.contains(QVariantList{QVariant::fromValue(
                                     RamanSpectrometerDevice::ModeAcquisitionActive)}),
                                 waitMs);
        // A red base means the countdown runs; the stop and card rows end the exposure only then.
        if (stopped || end == "card")
            QTRY_COMPARE_WITH_TIMEOUT(rest->palette().color(QPalette::Base), QColor(Qt::red), waitMs);
        if (stopped)
            child<QPushButton>(window.get(), "ButtStopCamSp")->click();
        if (end == "card") {
            card->unplug();
            QVERIFY(QTest::qWaitFor([this] { return !device()->isConnected(); }, waitMs));
            QVERIFY(card->plugIn());
            // The card loss ends the exposure mode while the 8 s frame is still on its way, and
            // the countdown is idle again at once.
            auto *failure = child<QLabel>(window.get(), "labelFailure");
            QTRY_VERIFY_WITH_TIMEOUT(failure->text().contains(QStringLiteral("Modus \"Aufnahme\" beendet")), waitMs);
            QCOMPARE(rest->palette().color(QPalette::Base), idleBase);
            // Nothing counts on until the frame comes, nor shows it delivered.
            QStringList shown;
            QTimer probe;
            // Samples every 20 ms until the frame comes and the mode settles; anything other than
            // 0 on the idle colour is recorded as a fault.
            connect(&probe, &QTimer::timeout, this, [&] {
                if (rest->text() != QStringLiteral("0") || rest->palette().color(QPalette::Base) != idleBase)
                    shown << rest->text() + QLatin1Char(' ') + rest->palette().color(QPalette::Base).name();
            });
            probe.start(20);
            QVERIFY(frames.wait(waitMs));
            QVERIFY(settled(RamanSpectrometerDevice::ModeAcquisition));
            QVERIFY2(shown.isEmpty(), qPrintable(shown.join(QStringLiteral(", "))));
        }
        QVERIFY(settled(RamanSpectrometerDevice::ModeAcquisition));
        AsiSimulation::setFault(AsiSimulation::SpectralCamera, AsiSimulation::Fault::ExposureFails, false);
        // The frame and card rows each produce one frame; the failed and stopped rows produce
        // none.
        QCOMPARE(frames.size(), end == "frame" || end == "card" ? 1 : 0);
        QCOMPARE(rest->text(), QStringLiteral("0"));
        // Green only when the frame itself ended the countdown; every other ending leaves the idle
        // colour.
        QCOMPARE(rest->palette().color(QPalette::Base), end == "frame" ? QColor(Qt::green) : idleBase);
    }

    // While the overdue warning stands, the countdown rests: it shows
    // nothing of a delivered exposure until the frame is in. A camera back
    // while the exposure is overdue delivers it, and the countdown shows its
    // end then; one silent until the exposure's mode ended leaves it resting.
    void countdownRestsWhileTheExposureIsOverdue_data()
    {
        QTest::addColumn<bool>("backWhileOverdue");
        QTest::newRow("camera back while overdue") << true;
        QTest::newRow("camera silent until the mode ended") << false;
    }

    void countdownRestsWhileTheExposureIsOverdue()
    {
        QFETCH(bool, backWhileOverdue);
        auto window = makeMainWindow(device());
        QVERIFY(settled(RamanSpectrometerDevice::ModeNone));
        window->show();
        // Index 0 chooses the weakest filter, ND 0.0, so the exposure opens the beam.
        child<QComboBox>(window.get(), "cBoxSensitivity")->setCurrentIndex(0);
        window->setupOperationMode(RamanSpectrometerDevice::ModeAcquisition);
        QVERIFY(settled(RamanSpectrometerDevice::ModeAcquisition));
        // 1 s, so a camera hung from the start of integration makes the exposure overdue soon.
        child<QSpinBox>(window.get(), "sBoxExposureTime")->setValue(1);
        auto *rest = child<QLineEdit>(window.get(), "EditRestzeit");
        const QColor idleBase = rest->palette().color(QPalette::Base);
        auto *failure = child<QLabel>(window.get(), "labelFailure");
        const QString overdue = QStringLiteral(
            "Der Laserstrahl ist möglicherweise nicht blockiert: die Belichtung hat nicht rechtzeitig geendet.");
        QSignalSpy frames(device()->spectralCamera(), &ASI1600MMC::aciqusitionFinished);
        // What the countdown shows while the warning stands and the frame is not in.
        QStringList shownOverdue;
        QTimer probe;
        // Records distinct text-and-colour states only while the overdue warning shows and no
        // frame has arrived.
        connect(&probe, &QTimer::timeout, this, [&] {
            const QString state = rest->text() + QLatin1Char(' ') + rest->palette().color(QPalette::Base).name();
            if (frames.isEmpty() && failure->text().contains(overdue)
                && (shownOverdue.isEmpty() || shownOverdue.last() != state))
                shownOverdue << state;
        });
        probe.start(10);
        child<QPushButton>(window.get(), "ButtStartSingleShot")->click();
        QTRY_VERIFY_WITH_TIMEOUT(AsiSimulation::isIntegrating(AsiSimulation::SpectralCamera), waitMs);
        // Hung during integration, the camera can neither end the exposure nor deliver it. The
        // guard clears the fault if a check fails and the function returns early.
        AsiSimulation::setFault(AsiSimulation::SpectralCamera, AsiSimulation::Fault::CallsHang, true);
        auto release = qScopeGuard(
            [] { AsiSimulation::setFault(AsiSimulation::SpectralCamera, AsiSimulation::Fault::CallsHang, false); });
        // Seen by the probe before the camera is back.
        QTRY_VERIFY_WITH_TIMEOUT(!shownOverdue.isEmpty(), waitMs);
        // In the silent row the camera stays hung until the device has blocked the beam and the
        // overdue warning has gone, which means the mode has ended.
        if (!backWhileOverdue)
            QTRY_VERIFY_WITH_TIMEOUT(device()->beamReport().state == BeamReport::State::Blocked
                                         && !failure->text().contains(overdue),
                                     waitMs);
        // The guard is dismissed and the fault cleared by hand at the moment this row chose.
        release.dismiss();
        AsiSimulation::setFault(AsiSimulation::SpectralCamera, AsiSimulation::Fault::CallsHang, false);
        QTRY_COMPARE_WITH_TIMEOUT(frames.size(), 1, waitMs);
        QVERIFY(camerasCaughtUp(device()));
        // The late frame ends up in the current location in both rows.
        QTRY_VERIFY_WITH_TIMEOUT(!device()->isBusy() && !window->findChild<SaveDataModel *>()
                                                              ->saveData()
                                                              .constCurrentSector()
                                                              .exposure_data.ccdRaw.isEmpty(),
                                 waitMs);
        probe.stop();
        // While overdue, the only state seen is 0 on the idle colour: the countdown showed neither
        // remaining seconds nor a delivery.
        QVERIFY2(shownOverdue == QStringList{QStringLiteral("0 ") + idleBase.name()},
                 qPrintable(shownOverdue.join(QStringLiteral(", "))));
        QCOMPARE(rest->text(), QStringLiteral("0"));
        // Green only when the camera came back while the exposure was still overdue.
        QCOMPARE(rest->palette().color(QPalette::Base), backWhileOverdue ? QColor(Qt::green) : idleBase);
    }

    void noCountdownInMilliseconds()
    {
        auto window = makeMainWindow(device());
        window->setupOperationMode(RamanSpectrometerDevice::ModePreview);
        QVERIFY(settled(RamanSpectrometerDevice::ModePreview));
        // The preview counts in milliseconds, as the unchecked seconds box shows.
        QVERIFY(!child<QCheckBox>(topLevel<SpectrumSettingsDialog>(), "cBoxTimeInSeconds")->isChecked());
        QTest::ignoreMessage(QtWarningMsg, "refusing to start exposure timer for milliseconds time");
        window->startExposureCountdown();
        // 300 ms give a started timer time to show a change, yet the text stays 0.
        QTest::qWait(300);
        QCOMPARE(child<QLineEdit>(window.get(), "EditRestzeit")->text(), QStringLiteral("0"));
    }

    void failedSwitchLeavesTheWindowFree()
    {
        // Held for the whole function, so the stalled splitter is given up quickly.
        const ShortInstrumentTimeouts shortTimeouts;
        auto window = makeMainWindow(device());
        QVERIFY(settled(RamanSpectrometerDevice::ModeNone));
        window->show();
        card->setAxisStalled(1, true); // the beam splitter
        child<QToolButton>(window.get(), "tButtVideo")->click();
        // The video switch fails on the held splitter, and the device rests in ModeInvalid.
        QVERIFY(settled(RamanSpectrometerDevice::ModeInvalid));
        // After the failure the mode buttons stay enabled for another try, though the video's own
        // start button does not.
        for (const char *name : {"tButtVideo", "tButtSpecPeview", "tButtSpecExposure"})
            QVERIFY2(child<QWidget>(window.get(), name)->isEnabled(), name);
        QVERIFY(!child<QPushButton>(window.get(), "ButtStartVideoColor")->isEnabled());
        // AlwaysEditable controls such as the exposure slider stay enabled.
        QVERIFY(child<QSlider>(window.get(), "hSliExposureTime")->isEnabled());

        // Freed, the splitter lets the next switch succeed.
        card->setAxisStalled(1, false);
        child<QToolButton>(window.get(), "tButtSpecPeview")->click();
        QVERIFY(settled(RamanSpectrometerDevice::ModePreviewActive));
        window->findChild<QAction *>(QStringLiteral("actionStop"))->trigger();
    }

    // A failed switch keeps the device as it is, names in the status bar
    // what failed and unchecks the mode button. A slide whose move failed
    // does not move on again; the next switch that takes it off references it.
    void failedSwitchIsReported_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("named");
        QTest::newRow("beam splitter stalled")
            << "stall" << "tButtVideo"
            << "die Position des Strahlteilers ist unbekannt, eine Referenzfahrt ist nötig";
        QTest::newRow("beam splitter moved by hand")
            << "jog" << "tButtVideo" << "die Position des Strahlteilers ist unbekannt, eine Referenzfahrt ist nötig";
        QTest::newRow("filter in the beam unknown")
            << "wheel" << "tButtSpecPeview" << "der Filter im Strahl ist unbekannt, eine Referenzfahrt ist nötig";
    }

    void failedSwitchIsReported()
    {
        QFETCH(QString, fault);
        QFETCH(QString, button);
        QFETCH(QString, named);
        const ShortInstrumentTimeouts shortTimeouts;
        auto window = makeMainWindow(device());
        QVERIFY(settled(RamanSpectrometerDevice::ModeNone, stepMs));
        window->show();
        LinearMotor *splitter = device()->beamSplitterMotor();
        // Three ways of leaving a needed position unknown: the card holds axis 1, the splitter
        // forgets its position, or the wheel's filter is set to -1.
        if (fault == QLatin1String("stall"))
            card->setAxisStalled(1, true);
        else if (fault == QLatin1String("jog"))
            splitter->forgetPosition();
        else
            device()->filterWheel()->setCurrentFilter(-1);
        auto *pressed = child<QToolButton>(window.get(), qPrintable(button));
        pressed->click();
        QVERIFY(settled(RamanSpectrometerDevice::ModeInvalid, stepMs));
        // The status bar message starts with the switch failure and names the row's cause.
        const QString message = window->statusBar()->currentMessage();
        QVERIFY2(message.startsWith(QStringLiteral("Wechsel in den Modus")), qPrintable(message));
        QVERIFY2(message.contains(named), qPrintable(message));
        // None of the mode buttons stays checked.
        for (const char *name : {"tButtVideo", "tButtSpecPeview", "tButtSpecExposure"})
            QVERIFY2(!child<QToolButton>(window.get(), name)->isChecked(), name);
        // The whole text in the window as it is; no acquisition window opened.
        auto *failure = child<QLabel>(window.get(), "labelFailure");
        QTRY_VERIFY_WITH_TIMEOUT(failure->isVisible(), stepMs);
        QCOMPARE(failure->text(), message);
        // The failure label grows to its wrapped text and lies inside the window, so the whole
        // message can be read.
        QTRY_VERIFY_WITH_TIMEOUT(failure->height() >= failure->heightForWidth(failure->width()), stepMs);
        QVERIFY(window->rect().contains(QRect(failure->mapTo(window.get(), QPoint(0, 0)), failure->size())));
        QVERIFY(!topLevel<VideoAcquisitionWindow>()->isVisible());
        QVERIFY(!topLevel<SpectrumAcquisitionWindow>()->isVisible());

        if (fault == QLatin1String("stall")) {
            // The slide was stopped at its time-out: freed, it does not
            // finish the move unseen, and no further request drives it on.
            card->setAxisStalled(1, false);
            // Freed, axis 1 does not move: the timed-out move was stopped on the card, and a
            // second click leaves its position unchanged.
            QVERIFY(!card->state().moving.value(1));
            const int stoppedAt = card->state().positions.value(1);
            pressed->click();
            QVERIFY(settled(RamanSpectrometerDevice::ModeInvalid, stepMs));
            QCOMPARE(card->state().positions.value(1), stoppedAt);
        } else if (fault == QLatin1String("wheel")) {
            // No mode uses the beam: the device references the unknown wheel.
            QTRY_VERIFY_WITH_TIMEOUT(device()->filterWheel()->currentFilter() >= 0 && wheelAtRest(), stepMs);
            QVERIFY(card->state().densityInBeam >= 3.0);
        }
        // A preview then works in every row and references the splitter on the way: position 0,
        // known, and off.
        child<QToolButton>(window.get(), "tButtSpecPeview")->click();
        QVERIFY(settled(RamanSpectrometerDevice::ModePreviewActive, stepMs));
        // Said to be possibly open only until the preview runs.
        QTRY_VERIFY_WITH_TIMEOUT(window->statusBar()->currentMessage().isEmpty(), stepMs);
        // The failure label hides once the message has gone.
        QVERIFY(!failure->isVisible());
        QCOMPARE(card->state().positions.value(1), 0);
        QVERIFY(splitter->isPositionKnown());
        QVERIFY(!splitter->isOn());
        window->findChild<QAction *>(QStringLiteral("actionStop"))->trigger();
    }

    // Turning the sensitivity down from "Maximal" to "Minimal" while a frame
    // of 800 ms is exposed changes the exposure from the next frame on; the
    // preview goes on.
    void lowerSensitivityKeepsThePreview()
    {
        // Entry 4 is "Maximal", whose preview frames last 800000 µs.
        QSettings().setValue(QStringLiteral("mainwindow/PreviewSensitivity"), 4);
        auto window = makeMainWindow(device());
        QVERIFY(settled(RamanSpectrometerDevice::ModeNone));
        window->show();
        auto *sensitivity = child<QComboBox>(window.get(), "EditPreviewSensivity");
        QCOMPARE(sensitivity->currentText(), QStringLiteral("Maximal"));
        QSignalSpy frames(device()->spectralCamera(), &ASI1600MMC::aciqusitionFinished);
        // A connection change of the spectral camera would show that the preview had lost the
        // camera; none may appear.
        QSignalSpy lost(device()->spectralCamera(), &CameraInterface::connectionStateChanged);
        child<QToolButton>(window.get(), "tButtSpecPeview")->click();
        QVERIFY(settled(RamanSpectrometerDevice::ModePreviewActive));
        QTRY_VERIFY_WITH_TIMEOUT(frames.size() >= 1, waitMs);
        QCOMPARE(AsiSimulation::controlValue(AsiSimulation::SpectralCamera, ASI_EXPOSURE), 800000L);

        // Entry 0, "Minimal", must reach the camera as 250 µs while the preview goes on.
        sensitivity->setCurrentIndex(0);
        QTRY_COMPARE_WITH_TIMEOUT(AsiSimulation::controlValue(AsiSimulation::SpectralCamera, ASI_EXPOSURE), 250L,
                                  waitMs);
        // Five more frames after the change show that the preview keeps running at the new
        // exposure.
        const int mark = frames.size();
        QTRY_VERIFY_WITH_TIMEOUT(frames.size() >= mark + 5, waitMs);
        QCOMPARE(device()->currentMode(), RamanSpectrometerDevice::ModePreviewActive);
        QVERIFY(lost.isEmpty());
        QVERIFY(child<QToolButton>(window.get(), "tButtSpecPeview")->isChecked());
        QVERIFY(window->statusBar()->currentMessage().isEmpty());
        window->findChild<QAction *>(QStringLiteral("actionStop"))->trigger();
        QVERIFY(settled(RamanSpectrometerDevice::ModeNone));
    }

    // The mode buttons show the device's mode when a live mode ends: by the
    // user's Stop, or by a camera whose video reads fail or time out. A lost
    // mode says why, stays said while the camera reconnects, and the beam is
    // blocked as Stop blocks it.
    void liveModeEndReleasesTheButtons_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<Mode>("live");
        QTest::addColumn<int>("camera"); // -1: the user's Stop
        QTest::addColumn<int>("fault");  // -1: the camera is pulled
        QTest::addColumn<QString>("message");
        // The two Stop rows expect no message; the others name the mode that ended and the camera
        // that caused it.
        QTest::newRow("Stop during preview") << "tButtSpecPeview" << RamanSpectrometerDevice::ModePreviewActive << -1
                                             << 0 << "";
        QTest::newRow("Stop during video") << "tButtVideo" << RamanSpectrometerDevice::ModeVideoColorActive << -1
                                           << 0 << "";
        QTest::newRow("preview's reads fail") << "tButtSpecPeview" << RamanSpectrometerDevice::ModePreviewActive
                                              << int(AsiSimulation::SpectralCamera)
                                              << int(AsiSimulation::Fault::VideoReadFails)
                                              << "Modus \"Vorschau\" beendet: die Spektralkamera";
        QTest::newRow("preview's reads time out")
            << "tButtSpecPeview" << RamanSpectrometerDevice::ModePreviewActive << int(AsiSimulation::SpectralCamera)
            << int(AsiSimulation::Fault::VideoTimesOut)
            << "Modus \"Vorschau\" beendet: die Spektralkamera antwortet nicht";
        QTest::newRow("preview's camera hangs")
            << "tButtSpecPeview" << RamanSpectrometerDevice::ModePreviewActive << int(AsiSimulation::SpectralCamera)
            << int(AsiSimulation::Fault::CallsHang) << "Modus \"Vorschau\" beendet: die Spektralkamera antwortet nicht";
        QTest::newRow("video's reads fail") << "tButtVideo" << RamanSpectrometerDevice::ModeVideoColorActive
                                            << int(AsiSimulation::ImagingCamera)
                                            << int(AsiSimulation::Fault::VideoReadFails)
                                            << "Modus \"Video\" beendet: die Bildgebungskamera";
        // A camera that the running mode does not stream from still ends the mode when it is
        // pulled.
        QTest::newRow("colour camera lost during preview")
            << "tButtSpecPeview" << RamanSpectrometerDevice::ModePreviewActive << int(AsiSimulation::ImagingCamera)
            << -1 << "Modus \"Vorschau\" beendet: die Bildgebungskamera";
        QTest::newRow("spectral camera lost during video")
            << "tButtVideo" << RamanSpectrometerDevice::ModeVideoColorActive << int(AsiSimulation::SpectralCamera)
            << -1 << "Modus \"Video\" beendet: die Spektralkamera";
    }

    void liveModeEndReleasesTheButtons()
    {
        QFETCH(QString, button);
        QFETCH(Mode, live);
        QFETCH(int, camera);
        QFETCH(int, fault);
        QFETCH(QString, message);
        auto window = makeMainWindow(device());
        QVERIFY(settled(RamanSpectrometerDevice::ModeNone));
        window->show();
        child<QComboBox>(window.get(), "cBoxSensitivity")->setCurrentIndex(0);
        auto *pressed = child<QToolButton>(window.get(), qPrintable(button));
        pressed->click();
        QVERIFY(settled(live));
        QVERIFY(pressed->isChecked());
        QVERIFY(camerasCaughtUp(device()));

        if (camera < 0) {
            window->findChild<QAction *>(QStringLiteral("actionStop"))->trigger();
        } else {
            const auto which = AsiSimulation::Camera(camera);
            // A fault of -1 pulls the camera, any other value switches that fault on; active false
            // undoes either.
            const auto disturb = [which, fault](bool active) {
                if (fault < 0)
                    AsiSimulation::setCameraPresent(which, !active);
                else
                    AsiSimulation::setFault(which, AsiSimulation::Fault(fault), active);
            };
            disturb(true);
            // Also when the wait fails: a hanging camera would keep the device from going.
            const auto undisturb = qScopeGuard([&disturb] { disturb(false); });
            // The camera is restored when this block ends, after the message naming the cause has
            // appeared.
            QTRY_VERIFY_WITH_TIMEOUT(window->statusBar()->currentMessage().contains(message), waitMs);
        }
        // Whatever ended the mode, the device rests with no mode, ready, every mode button
        // unchecked and a blocking filter in the beam.
        QVERIFY(settled(RamanSpectrometerDevice::ModeNone));
        QVERIFY(deviceReady(device()));
        for (const char *name : {"tButtVideo", "tButtSpecPeview", "tButtSpecExposure"})
            QVERIFY2(!child<QToolButton>(window.get(), name)->isChecked(), name);
        QVERIFY(card->state().densityInBeam >= 3.0);
        auto *failure = child<QLabel>(window.get(), "labelFailure");
        // Stop leaves nothing to say. A lost mode keeps its message in the status bar and the same
        // text in the failure label.
        if (camera < 0) {
            QVERIFY(window->statusBar()->currentMessage().isEmpty());
            QVERIFY(!failure->isVisible());
        } else {
            QVERIFY2(window->statusBar()->currentMessage().contains(message),
                     qPrintable(window->statusBar()->currentMessage()));
            QVERIFY(failure->isVisible());
            QCOMPARE(failure->text(), window->statusBar()->currentMessage());
        }

        // The mode comes back with a click.
        pressed->click();
        QVERIFY(settled(live));
        QVERIFY(pressed->isChecked());
        // The new mode hides the failure label.
        QTRY_VERIFY_WITH_TIMEOUT(!failure->isVisible(), waitMs);
        window->findChild<QAction *>(QStringLiteral("actionStop"))->trigger();
        QVERIFY(settled(RamanSpectrometerDevice::ModeNone));
        QVERIFY(!pressed->isChecked());
    }

    // A camera lost while the device still switches into the video ends the
    // switch as Stop does: the beam is blocked and the window says why.
    void cameraLostDuringTheSwitchIntoTheVideo()
    {
        const ShortInstrumentTimeouts shortTimeouts;
        auto window = makeMainWindow(device());
        QVERIFY(settled(RamanSpectrometerDevice::ModeNone, stepMs));
        window->show();
        // The splitter out of the beam, the wheel on its blocking filter.
        window->setupOperationMode(RamanSpectrometerDevice::ModeAcquisition);
        QVERIFY(settled(RamanSpectrometerDevice::ModeAcquisition, stepMs));
        window->findChild<QAction *>(QStringLiteral("actionStop"))->trigger();
        QVERIFY(settled(RamanSpectrometerDevice::ModeNone, stepMs));
        // 9000 steps a second keep the switch's moves running long enough to pull the camera while
        // the device is still in transition.
        card->setStepsPerSecond(9000);
        child<QToolButton>(window.get(), "tButtVideo")->click();
        QTRY_VERIFY_WITH_TIMEOUT(device()->currentMode() == RamanSpectrometerDevice::ModeInTransition
                                     && card->state().moving.values().contains(true),
                                 stepMs);
        // Pulled mid-switch, the camera ends the switch as Stop would.
        AsiSimulation::setCameraPresent(AsiSimulation::SpectralCamera, false);
        const QString message = QStringLiteral("Modus \"Video\" beendet: die Spektralkamera");
        QTRY_VERIFY_WITH_TIMEOUT(window->statusBar()->currentMessage().contains(message), stepMs);
        AsiSimulation::setCameraPresent(AsiSimulation::SpectralCamera, true);
        card->setStepsPerSecond(fastSteps);
        // The camera is back and the speed restored before the device must come to rest.
        QVERIFY(settled(RamanSpectrometerDevice::ModeNone, stepMs));
        QVERIFY(deviceReady(device()));
        for (const char *name : {"tButtVideo", "tButtSpecPeview", "tButtSpecExposure"})
            QVERIFY2(!child<QToolButton>(window.get(), name)->isChecked(), name);
        // The beam is blocked, and the reason stays in the status bar and the failure label.
        QVERIFY(card->state().densityInBeam >= 3.0);
        QVERIFY2(window->statusBar()->currentMessage().contains(message),
                 qPrintable(window->statusBar()->currentMessage()));
        QVERIFY(child<QLabel>(window.get(), "labelFailure")->isVisible());
    }

    // An exposure whose camera hangs beyond its time and a margin ends its
    // mode: the beam is blocked and the window says why while the camera
    // still hangs. The frame that comes once the camera is back brings no
    // switch; it is a whole integration from before the blocking, kept in
    // its location, and the window says that it came late.
    void hungCameraEndsTheExposure()
    {
        auto window = makeMainWindow(device());
        SaveDataModel *model = window->findChild<SaveDataModel *>();
        QVERIFY(settled(RamanSpectrometerDevice::ModeNone));
        window->show();
        // Index 0 puts the weakest filter in for the exposure, density 0.0 while it integrates.
        child<QComboBox>(window.get(), "cBoxSensitivity")->setCurrentIndex(0);
        window->setupOperationMode(RamanSpectrometerDevice::ModeAcquisition);
        QVERIFY(settled(RamanSpectrometerDevice::ModeAcquisition));
        child<QSpinBox>(window.get(), "sBoxExposureTime")->setValue(1);
        QSignalSpy frames(device()->spectralCamera(), &ASI1600MMC::aciqusitionFinished);
        child<QPushButton>(window.get(), "ButtStartSingleShot")->click();
        QTRY_VERIFY_WITH_TIMEOUT(AsiSimulation::isIntegrating(AsiSimulation::SpectralCamera), waitMs);
        QCOMPARE(card->state().densityInBeam, 0.0);
        auto *failure = child<QLabel>(window.get(), "labelFailure");
        QStringList shown;
        QObject context;
        // On every beam report change the failure label's text is recorded; context ends the
        // connection with the function.
        connect(device(), &RamanSpectrometerDevice::beamReportChanged, &context,
                [&shown, failure] { shown << failure->text(); });
        AsiSimulation::setFault(AsiSimulation::SpectralCamera, AsiSimulation::Fault::CallsHang, true);
        // Also when a check fails: a hanging camera would keep the device from going.
        auto release = qScopeGuard(
            [] { AsiSimulation::setFault(AsiSimulation::SpectralCamera, AsiSimulation::Fault::CallsHang, false); });
        const QString message = QStringLiteral("Modus \"Aufnahme\" beendet: die Spektralkamera antwortet nicht");
        // Waits until the mode has ended for the hang, the card holds a blocking filter, and the
        // device reports the beam blocked.
        QTRY_VERIFY_WITH_TIMEOUT(failure->text().contains(message) && card->state().densityInBeam >= 3.0
                                     && device()->beamReport().state == BeamReport::State::Blocked,
                                 waitMs);
        // The overdue exposure was said before its mode ended, and the blocking since.
        const QString overdue = QStringLiteral(
            "Der Laserstrahl ist möglicherweise nicht blockiert: die Belichtung hat nicht rechtzeitig geendet.");
        // Some earlier label text had the overdue warning without the mode-ended message, so the
        // overdue exposure was reported first.
        QVERIFY2(std::any_of(shown.cbegin(), shown.cend(),
                             [&](const QString &text) { return text.contains(overdue) && !text.contains(message); }),
                 qPrintable(shown.join(QStringLiteral(" | "))));
        QTRY_COMPARE_WITH_TIMEOUT(window->statusBar()->currentMessage(),
                                  QStringLiteral("Der Laserstrahl ist jetzt blockiert."), waitMs);
        // Once the blocked news is in the status bar, the label keeps the mode-end reason, ending
        // with a full stop.
        QCOMPARE(failure->text(), message + QLatin1Char('.'));
        // While the camera hangs there is neither a frame nor saved data.
        QVERIFY(frames.isEmpty());
        QVERIFY(model->saveData().constCurrentSector().exposure_data.ccdRaw.isEmpty());
        release.dismiss();
        AsiSimulation::setFault(AsiSimulation::SpectralCamera, AsiSimulation::Fault::CallsHang, false);
        // Released, the camera delivers its frame late. It is stored in the current location,
        // index 0, which the message calls "Messpunkt Nr. 1".
        QTRY_COMPARE_WITH_TIMEOUT(frames.size(), 1, waitMs);
        const QString late = QStringLiteral("Die Belichtung kam verspätet, nachdem die Spektralkamera nicht "
                                            "geantwortet hatte, und wurde in Messpunkt Nr. 1 übernommen.");
        QTRY_VERIFY_WITH_TIMEOUT(!model->saveData().constCurrentSector().exposure_data.ccdRaw.isEmpty(), waitMs);
        QCOMPARE(failure->text(), late);
        QCOMPARE(window->statusBar()->currentMessage(), late);
        QVERIFY(camerasCaughtUp(device()));
        QVERIFY(settled(RamanSpectrometerDevice::ModeNone));
        for (const char *name : {"tButtVideo", "tButtSpecPeview", "tButtSpecExposure"})
            QVERIFY2(!child<QToolButton>(window.get(), name)->isChecked(), name);
        QVERIFY(card->state().densityInBeam >= 3.0);
    }

    // A late frame goes into the location its exposure was taken for, the
    // one still current or, after "Neue Messung", the earlier one, and the
    // window says which location and that it replaced the exposure there.
    void lateFrameSaysWhereItWent_data()
    {
        QTest::addColumn<bool>("newLocationMeanwhile");
        QTest::newRow("location still current") << false;
        QTest::newRow("after Neue Messung") << true;
    }

    void lateFrameSaysWhereItWent()
    {
        QFETCH(bool, newLocationMeanwhile);
        auto window = makeMainWindow(device());
        SaveDataModel *model = window->findChild<SaveDataModel *>();
        // Reads the raw exposure stored at a location index.
        const auto frameIn = [model](int location) {
            return model->saveData().sectors().at(location).exposure_data.ccdRaw;
        };
        QVERIFY(settled(RamanSpectrometerDevice::ModeNone));
        window->show();
        child<QComboBox>(window.get(), "cBoxSensitivity")->setCurrentIndex(0);
        window->setupOperationMode(RamanSpectrometerDevice::ModeAcquisition);
        QVERIFY(settled(RamanSpectrometerDevice::ModeAcquisition));
        child<QSpinBox>(window.get(), "sBoxExposureTime")->setValue(1);
        QSignalSpy frames(device()->spectralCamera(), &ASI1600MMC::aciqusitionFinished);
        auto *start = child<QPushButton>(window.get(), "ButtStartSingleShot");
        start->click();
        QTRY_VERIFY_WITH_TIMEOUT(!frameIn(0).isEmpty(), waitMs);
        QVERIFY(settled(RamanSpectrometerDevice::ModeAcquisition));
        // The first exposure is stored at index 0; the late frame must replace exactly this.
        const QVector<quint16> first = frameIn(0);

        // A second exposure for the same location, hung during integration.
        start->click();
        QTRY_VERIFY_WITH_TIMEOUT(AsiSimulation::isIntegrating(AsiSimulation::SpectralCamera), waitMs);
        AsiSimulation::setFault(AsiSimulation::SpectralCamera, AsiSimulation::Fault::CallsHang, true);
        auto release = qScopeGuard(
            [] { AsiSimulation::setFault(AsiSimulation::SpectralCamera, AsiSimulation::Fault::CallsHang, false); });
        auto *failure = child<QLabel>(window.get(), "labelFailure");
        QTRY_VERIFY_WITH_TIMEOUT(
            failure->text().contains(QStringLiteral("Modus \"Aufnahme\" beendet: die Spektralkamera antwortet nicht"))
                && device()->beamReport().state == BeamReport::State::Blocked,
            waitMs);
        // In one row a new, empty location becomes current (index 1) before the frame comes.
        if (newLocationMeanwhile) {
            window->findChild<QAction *>(QStringLiteral("actionNewSector"))->trigger();
            QCOMPARE(model->saveData().currentSectorIndex(), 1);
        }
        release.dismiss();
        AsiSimulation::setFault(AsiSimulation::SpectralCamera, AsiSimulation::Fault::CallsHang, false);
        QTRY_COMPARE_WITH_TIMEOUT(frames.size(), 2, waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(frameIn(0) != first, waitMs);
        // The stored data equals the second frame's payload: frames.at(1) is the second emission,
        // and .at(1) is its QVector argument.
        QCOMPARE(frameIn(0), frames.at(1).at(1).value<QVector<uint16_t>>());
        // The new location stays empty, since the late frame goes where its exposure was taken.
        if (newLocationMeanwhile)
            QVERIFY(frameIn(1).isEmpty());
        // Location index 0 is numbered 1 for the user.
        const QString late = QStringLiteral("Die Belichtung kam verspätet, nachdem die Spektralkamera nicht geantwortet "
                                            "hatte, und ersetzt die bisherige Belichtung von Messpunkt Nr. 1.");
        QTRY_COMPARE_WITH_TIMEOUT(failure->text(), late, waitMs);
        QCOMPARE(window->statusBar()->currentMessage(), late);
        QVERIFY(camerasCaughtUp(device()));
        QVERIFY(settled(RamanSpectrometerDevice::ModeNone));
    }

    // The card's link lost during a mode: once the card is back, the window
    // says which mode ended, why, and that the axes are referenced again.
    // Without a mode no mode is said to have ended.
    // Every lost link of the card is said once after its return: as the
    // end of the mode that ran, or, outside a mode, by itself.
    void cardLostDuringAModeIsSaid_data()
    {
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<QString>("message");
        // %1 is the mode's name as the window shows it; the no-mode row expects the plain
        // lost-link text.
        const QString ended = QStringLiteral("Modus \"%1\" beendet: die Verbindung zur Motorcontroller-Karte war "
                                             "unterbrochen, die Achsen werden neu referenziert.");
        QTest::newRow("exposure mode") << RamanSpectrometerDevice::ModeAcquisition
                                       << ended.arg(QStringLiteral("Aufnahme"));
        QTest::newRow("video") << RamanSpectrometerDevice::ModeVideoColor << ended.arg(QStringLiteral("Video"));
        QTest::newRow("no mode") << RamanSpectrometerDevice::ModeNone << cardLinkLost;
    }

    void cardLostDuringAModeIsSaid()
    {
        QFETCH(Mode, mode);
        QFETCH(QString, message);
        auto window = makeMainWindow(device());
        QVERIFY(settled(RamanSpectrometerDevice::ModeNone));
        window->show();
        window->setupOperationMode(mode);
        QVERIFY(settled(mode));
        auto *failure = child<QLabel>(window.get(), "labelFailure");

        // Unplugged and plugged back while the mode runs; after referencing again the device rests
        // in ModeInvalid.
        card->unplug();
        QVERIFY(QTest::qWaitFor([this] { return !device()->motorController()->isConnected(); }, waitMs));
        QVERIFY(card->plugIn());
        QVERIFY(QTest::qWaitFor([this] { return device()->motorController()->isConnected(); }, waitMs));
        QVERIFY(deviceReady(device()));
        QCOMPARE(device()->currentMode(), RamanSpectrometerDevice::ModeInvalid);
        QVERIFY2(failure->text().contains(message), qPrintable(failure->text()));
        // "unterbrochen" appears once: the loss is said as the mode's end or on its own, never
        // both.
        QCOMPARE(failure->text().count(QStringLiteral("unterbrochen")), 1);
        QVERIFY(failure->isVisible());
    }

    // The card's link drops after an exposure's integration, before its
    // frame comes: the frame is kept, the mode goes on once the axes are
    // referenced again, and the lost link is said once.
    void cardLostBetweenExposuresIsSaidOnce()
    {
        auto window = makeMainWindow(device());
        QVERIFY(settled(RamanSpectrometerDevice::ModeNone));
        window->show();
        SaveDataModel *model = window->findChild<SaveDataModel *>();
        window->setupOperationMode(RamanSpectrometerDevice::ModeAcquisition);
        QVERIFY(settled(RamanSpectrometerDevice::ModeAcquisition));
        child<QSpinBox>(window.get(), "sBoxExposureTime")->setValue(1);
        auto *failure = child<QLabel>(window.get(), "labelFailure");
        std::atomic<bool> frameHeld{false};
        std::atomic<bool> released{false};
        // The hook runs in the camera's frame read, after integration. It flags that the frame is
        // held and spins until released.
        AsiSimulation::setFrameReadHook(AsiSimulation::SpectralCamera, [&] {
            frameHeld = true;
            while (!released)
                QThread::msleep(1);
        });
        // Releases the hook even when a check fails, so the camera thread cannot stay blocked.
        const auto release = qScopeGuard([&] {
            released = true;
            AsiSimulation::setFrameReadHook(AsiSimulation::SpectralCamera, nullptr);
        });

        child<QPushButton>(window.get(), "ButtStartSingleShot")->click();
        QTRY_VERIFY_WITH_TIMEOUT(frameHeld, waitMs);
        // The card goes away while the frame is held.
        card->unplug();
        QVERIFY(QTest::qWaitFor([this] { return !device()->motorController()->isConnected(); }, waitMs));
        // Released after the card is gone, the frame still arrives and is stored.
        released = true;
        QTRY_VERIFY_WITH_TIMEOUT(!model->saveData().constCurrentSector().exposure_data.ccdRaw.isEmpty(), waitMs);
        // Once the card is back, the exposure mode goes on, and the label shows the lost link on
        // its own.
        QVERIFY(plugInAgain(*card, device()));
        QVERIFY(settled(RamanSpectrometerDevice::ModeAcquisition));
        QTRY_COMPARE_WITH_TIMEOUT(failure->text(), cardLinkLost, waitMs);
        QVERIFY(failure->isVisible());
        QVERIFY(card->state().densityInBeam >= 3.0);
    }

    // An exposure that fails or never ends is reported, and the device
    // returns to the exposure mode (one that loses its camera ends as Stop
    // ends a mode: beamIsBlockedOrSaidOpen).
    void failedExposureIsReported_data()
    {
        QTest::addColumn<int>("fault");
        // ExposureFails makes the camera report a failure; ExposureEndless leaves the exposure
        // running without an end.
        QTest::newRow("failed") << int(AsiSimulation::Fault::ExposureFails);
        QTest::newRow("endless") << int(AsiSimulation::Fault::ExposureEndless);
    }

    void failedExposureIsReported()
    {
        QFETCH(int, fault);
        auto window = makeMainWindow(device());
        QVERIFY(settled(RamanSpectrometerDevice::ModeNone));
        window->setupOperationMode(RamanSpectrometerDevice::ModeAcquisition);
        QVERIFY(settled(RamanSpectrometerDevice::ModeAcquisition));
        child<QSpinBox>(window.get(), "sBoxExposureTime")->setValue(1);
        if (fault >= 0)
            AsiSimulation::setFault(AsiSimulation::SpectralCamera, AsiSimulation::Fault(fault), true);
        child<QPushButton>(window.get(), "ButtStartSingleShot")->click();
        QTRY_COMPARE_WITH_TIMEOUT(device()->currentMode(), RamanSpectrometerDevice::ModeAcquisitionActive, waitMs);
        // Exposure time and the margin, on a busy machine. The status bar
        // may tell of the beam since (an overdue exposure said that it may
        // be open); the failure stays in the label.
        auto *failure = child<QLabel>(window.get(), "labelFailure");
        QTRY_VERIFY_WITH_TIMEOUT(failure->text().contains(QStringLiteral("Die Belichtung ist fehlgeschlagen")), waitMs);
        // Cleared before the device must settle back into the exposure mode.
        AsiSimulation::setFault(AsiSimulation::SpectralCamera, AsiSimulation::Fault(fault), false);
        QVERIFY(settled(RamanSpectrometerDevice::ModeAcquisition));
        QVERIFY(failure->text().contains(QStringLiteral("Die Belichtung ist fehlgeschlagen")));
        // The beam is blocked after the failure.
        QVERIFY(card->state().densityInBeam >= 3.0);

        // The next exposure runs.
        child<QPushButton>(window.get(), "ButtStartSingleShot")->click();
        QTRY_COMPARE_WITH_TIMEOUT(device()->currentMode(), RamanSpectrometerDevice::ModeAcquisitionActive, waitMs);
        QVERIFY(settled(RamanSpectrometerDevice::ModeAcquisition));
    }

    // An exposure during which the card reconnected, went away, the wheel
    // turned or a lamp was switched has lost its arrangement: it is reported
    // as failed without a box. One whose start finds an axis still moving (a
    // slide or a reference run started in the service dialog) is refused.
    // Nothing of either is stored, and the device returns to the exposure
    // mode, where the next exposure is kept.
    void disturbedExposureIsNotKept_data()
    {
        QTest::addColumn<QString>("disturbance");
        QTest::addColumn<int>("seconds"); // exposure time
        QTest::addColumn<QString>("message");
        const QString failed = QStringLiteral("Die Belichtung ist fehlgeschlagen");
        const QString refused = QStringLiteral("Die Belichtung wurde nicht gestartet");
        // 4 s leave room to unplug the card and plug it back during the exposure.
        QTest::newRow("card replugged") << "replug" << 4 << failed;
        // The card stays away until the frame came, then returns.
        QTest::newRow("card away at the end") << "away" << 2 << failed;
        // A filter step is refused under an exposure; an objective step is not.
        QTest::newRow("dialog's objective step") << "step" << 2 << failed;
        QTest::newRow("dialog's calibration lamp") << "lamp" << 2 << failed;
        // Rows starting with Butt name the dialog button that starts a held slide before the
        // exposure is requested.
        QTest::newRow("lamp slide moving in at the start") << "ButtCalEin" << 2 << refused;
        QTest::newRow("splitter's reference run at the start") << "ButtBSAus" << 2 << refused;
        QTest::newRow("lamp slide moving in since the switch") << "switch" << 2 << refused;
    }

    void disturbedExposureIsNotKept()
    {
        QFETCH(QString, disturbance);
        QFETCH(int, seconds);
        QFETCH(QString, message);
        auto window = makeMainWindow(device());
        QVERIFY(settled(RamanSpectrometerDevice::ModeNone));
        SaveDataModel *model = window->findChild<SaveDataModel *>();
        auto *dialog = window->findChild<MotorControlDialog *>();
        window->setupOperationMode(RamanSpectrometerDevice::ModeAcquisition);
        QVERIFY(settled(RamanSpectrometerDevice::ModeAcquisition));
        child<QSpinBox>(window.get(), "sBoxExposureTime")->setValue(seconds);
        QSignalSpy frames(device()->spectralCamera(), &ASI1600MMC::aciqusitionFinished);
        QStringList boxes;
        QTimer modalWatch;
        // Every 20 ms any modal widget is recorded and closed; none may appear, since disturbed
        // exposures are reported without a box.
        connect(&modalWatch, &QTimer::timeout, this, [&boxes] {
            if (QWidget *modal = QApplication::activeModalWidget()) {
                boxes << modal->windowTitle();
                modal->close();
            }
        });
        modalWatch.start(20);

        // A slide held by the card moves until it is let go: before the
        // request, or while the device switches for the exposure.
        const bool atStart = disturbance.startsWith(QLatin1String("Butt")) || disturbance == "switch";
        // ButtBSAus runs axis 1, the splitter's reference run; every other atStart row moves axis
        // 2, the lamp slide, in.
        const int slideAxis = disturbance == QLatin1String("ButtBSAus") ? 1 : 2;
        // Holds the slide's axis on the card first so the move cannot finish, then presses the
        // dialog button.
        const auto moveSlide = [&] {
            card->setAxisStalled(slideAxis, true);
            child<QPushButton>(dialog, slideAxis == 1 ? "ButtBSAus" : "ButtCalEin")->click();
            QVERIFY(device()->isArrangementMoving());
        };
        if (disturbance.startsWith(QLatin1String("Butt")))
            moveSlide();
        // Exposure starts are counted so that refused rows can show the camera never began.
        const int exposuresBefore = AsiSimulation::exposureStarts(AsiSimulation::SpectralCamera);
        child<QPushButton>(window.get(), "ButtStartSingleShot")->click();
        // Right after the click the device is already in transition, so the slide starts moving
        // during the switch.
        if (disturbance == "switch") {
            QCOMPARE(device()->currentMode(), RamanSpectrometerDevice::ModeInTransition);
            moveSlide();
        }
        // Disturbances during the exposure need the active acquisition first.
        if (!atStart)
            QTRY_COMPARE_WITH_TIMEOUT(device()->currentMode(), RamanSpectrometerDevice::ModeAcquisitionActive,
                                      waitMs);
        if (disturbance == "step") {
            objectiveStep(dialog)->click();
            QVERIFY(device()->objectiveRevolver()->isBusy());
        } else if (disturbance == "lamp") {
            child<QCheckBox>(dialog, "cBoxCalibrationLamp")->setChecked(true);
        } else if (!atStart) {
            card->unplug();
            QVERIFY(QTest::qWaitFor([this] { return !device()->isConnected(); }, waitMs));
            if (disturbance == "away")
                QVERIFY(frames.wait(waitMs));
            QVERIFY(card->plugIn());
        }
        // The status bar may tell of the beam since; the failure stays in the label.
        auto *failure = child<QLabel>(window.get(), "labelFailure");
        QTRY_VERIFY_WITH_TIMEOUT(failure->text().contains(message), waitMs);
        if (atStart)
            card->setAxisStalled(slideAxis, false);
        QVERIFY(settled(RamanSpectrometerDevice::ModeAcquisition));
        // Refused rows deliver no frame; disturbed ones deliver a frame that is not kept.
        QCOMPARE(frames.size(), atStart ? 0 : 1);
        if (atStart)
            QCOMPARE(AsiSimulation::exposureStarts(AsiSimulation::SpectralCamera), exposuresBefore);
        QVERIFY2(failure->text().contains(message), qPrintable(failure->text()));
        QCOMPARE(child<QStackedWidget>(window.get(), "spVideoActiveStack")->currentIndex(), 0);
        QVERIFY2(boxes.isEmpty(), qPrintable(boxes.join(QStringLiteral(", "))));
        // No location holds data: the disturbed frame was discarded.
        QVERIFY(model->saveData().constCurrentSector().exposure_data.ccdRaw.isEmpty());
        QCOMPARE(model->saveData().nonEmptySectorCount(), 0);
        QVERIFY(card->state().densityInBeam >= 3.0);

        // Once every slide has stopped, a 1 s exposure must be kept again.
        QTRY_VERIFY_WITH_TIMEOUT(!device()->isArrangementMoving(), waitMs);
        child<QSpinBox>(window.get(), "sBoxExposureTime")->setValue(1);
        child<QPushButton>(window.get(), "ButtStartSingleShot")->click();
        QTRY_COMPARE_WITH_TIMEOUT(device()->currentMode(), RamanSpectrometerDevice::ModeAcquisitionActive, waitMs);
        QVERIFY(settled(RamanSpectrometerDevice::ModeAcquisition));
        QTRY_VERIFY_WITH_TIMEOUT(!model->saveData().constCurrentSector().exposure_data.ccdRaw.isEmpty(), waitMs);

        // The lamp and its slide as they were, for the tests that follow.
        if (disturbance == "lamp")
            child<QCheckBox>(dialog, "cBoxCalibrationLamp")->setChecked(false);
        // A lamp slide moved in must be moved out again; the splitter row needs nothing undone.
        if (atStart && slideAxis == 2) {
            child<QPushButton>(dialog, "ButtCalAus")->click();
            QTRY_VERIFY_WITH_TIMEOUT(!device()->calibrationLampMotor()->isOn() && !device()->isArrangementMoving(),
                                     waitMs);
        }
    }

    // "Neue Messung" while another location is current keeps the empty
    // location still exposing, and its frame lands there.
    void newLocationKeepsTheLocationStillExposing()
    {
        auto window = makeMainWindow(device());
        QVERIFY(settled(RamanSpectrometerDevice::ModeNone));
        SaveDataModel *model = window->findChild<SaveDataModel *>();
        window->setupOperationMode(RamanSpectrometerDevice::ModeAcquisition);
        QVERIFY(settled(RamanSpectrometerDevice::ModeAcquisition));
        auto *exposureTime = child<QSpinBox>(window.get(), "sBoxExposureTime");
        auto *start = child<QPushButton>(window.get(), "ButtStartSingleShot");
        const auto sectors = [model] { return model->saveData().sectors(); };

        exposureTime->setValue(1);
        start->click();
        QTRY_VERIFY_WITH_TIMEOUT(!sectors().at(0).exposure_data.ccdRaw.isEmpty(), waitMs);
        QVERIFY(settled(RamanSpectrometerDevice::ModeAcquisition));
        // Location 0 is filled; a new, empty location 1 becomes current.
        window->findChild<QAction *>(QStringLiteral("actionNewSector"))->trigger();
        QCOMPARE(sectors().size(), 2);

        // A 3 s exposure for location 1.
        exposureTime->setValue(3);
        start->click();
        QTRY_COMPARE_WITH_TIMEOUT(device()->currentMode(), RamanSpectrometerDevice::ModeAcquisitionActive, waitMs);
        // Back on location 0, a new location is requested while location 1 is still exposing; a
        // third location is added and location 1 is kept.
        model->setCurrentSectorIndex(0);
        window->findChild<QAction *>(QStringLiteral("actionNewSector"))->trigger();
        QCOMPARE(sectors().size(), 3);
        QTRY_VERIFY_WITH_TIMEOUT(!sectors().at(1).exposure_data.ccdRaw.isEmpty(), waitMs);
        QVERIFY(settled(RamanSpectrometerDevice::ModeAcquisition));
        // The frame lands in location 1 with its 3 s, and location 2 stays empty.
        QCOMPARE(sectors().at(1).exposure_data.exp_time, 3);
        QVERIFY(sectors().at(2).exposure_data.ccdRaw.isEmpty());
        QVERIFY(!window->statusBar()->currentMessage().contains(QStringLiteral("Aufnahme verworfen")));
    }

    // Each preview preset reaches the camera with its exposure as given and
    // its gain within the camera's range, also once the preview's unit is in
    // force; the dialog shows what the camera has.
    void previewPresetsReachTheCamera_data()
    {
        QTest::addColumn<int>("sensitivity");
        QTest::addColumn<int>("exposure"); // µs
        QTest::addColumn<int>("gain");
        QTest::addColumn<int>("shown");    // ms in the dialog
        // Exposure in µs and gain as the camera holds them, and the dialog's number in
        // milliseconds.
        QTest::newRow("minimal") << 0 << 250 << 5 << 2;
        QTest::newRow("low") << 1 << 200000 << 300 << 200;
        QTest::newRow("high") << 3 << 400000 << 300 << 400;
        QTest::newRow("maximal") << 4 << 800000 << 300 << 800;
    }

    void previewPresetsReachTheCamera()
    {
        QFETCH(int, sensitivity);
        QFETCH(int, exposure);
        QFETCH(int, gain);
        QFETCH(int, shown);
        auto window = makeMainWindow(device());
        QVERIFY(settled(RamanSpectrometerDevice::ModeNone));
        // From the exposure mode, whose unit is seconds.
        window->setupOperationMode(RamanSpectrometerDevice::ModeAcquisition);
        QVERIFY(settled(RamanSpectrometerDevice::ModeAcquisition));
        // Set while in the exposure mode, whose unit is seconds, so the switch must bring the
        // preview's milliseconds.
        child<QSlider>(window.get(), "hSliderPreviewSensivity")->setValue(sensitivity);
        window->setupOperationMode(RamanSpectrometerDevice::ModePreview);
        QVERIFY(settled(RamanSpectrometerDevice::ModePreview));
        ASI1600MMC *camera = device()->spectralCamera();
        // Both the camera object's value and the simulation's control must hold the preset.
        QTRY_COMPARE_WITH_TIMEOUT(camera->exposureTime(), exposure, waitMs);
        QTRY_COMPARE_WITH_TIMEOUT(AsiSimulation::controlValue(AsiSimulation::SpectralCamera, ASI_EXPOSURE),
                                  long(exposure), waitMs);
        QTRY_COMPARE_WITH_TIMEOUT(camera->gain(), gain, waitMs);
        auto *dialog = topLevel<SpectrumSettingsDialog>();
        // The spectral dialog's sliders and spin boxes show what the camera has.
        QCOMPARE(child<QSlider>(dialog, "hSliExpTime")->value(), shown);
        QCOMPARE(child<QSpinBox>(dialog, "sBoxExpTime")->value(), shown);
        QCOMPARE(child<QSlider>(dialog, "hSliGain")->value(), gain);
        QCOMPARE(child<QSpinBox>(dialog, "sBoxGain")->value(), gain);
    }

    // From the preview's slowest preset to an exposure: the dialog changes
    // its unit without sending the preview's number in seconds, and the
    // dialog, the main window and the camera show one exposure and gain.
    void spectralDialogShowsWhatTheCameraHas()
    {
        QSettings settings;
        settings.setValue(QStringLiteral("mainwindow/PreviewSensitivity"), 4);
        settings.setValue(QStringLiteral("ASI1600MMC/LongExposureGain"), 250);
        settings.sync();
        auto window = makeMainWindow(device());
        QVERIFY(settled(RamanSpectrometerDevice::ModeNone));
        ASI1600MMC *camera = device()->spectralCamera();
        auto *dialog = topLevel<SpectrumSettingsDialog>();
        auto *exposureBox = child<QSpinBox>(window.get(), "sBoxExposureTime");
        // Returns an empty string on a match, otherwise what was seen and what was expected.
        // shows(800, false, 800000, 300) expects the dialog's slider and spin box at 800, the
        // seconds box off and gain 300, then 800000 and 300 on the camera object and in the
        // simulation.
        const auto shows = [&](int value, bool seconds, int microseconds, int gain) {
            // A camera thread still busy makes the check fail with a note instead of comparing
            // values that may be out of date.
            if (!camerasCaughtUp(device()))
                return QStringLiteral("camera thread behind");
            const QString seen = QStringLiteral("%1 %2 %3 %4 | %5 %6 | %7 %8")
                                     .arg(child<QSlider>(dialog, "hSliExpTime")->value())
                                     .arg(child<QSpinBox>(dialog, "sBoxExpTime")->value())
                                     .arg(child<QCheckBox>(dialog, "cBoxTimeInSeconds")->isChecked())
                                     .arg(child<QSlider>(dialog, "hSliGain")->value())
                                     .arg(camera->exposureTime())
                                     .arg(camera->gain())
                                     .arg(AsiSimulation::controlValue(AsiSimulation::SpectralCamera, ASI_EXPOSURE))
                                     .arg(AsiSimulation::controlValue(AsiSimulation::SpectralCamera, ASI_GAIN));
            const QString expected = QStringLiteral("%1 %1 %2 %3 | %4 %3 | %4 %3")
                                         .arg(value)
                                         .arg(seconds)
                                         .arg(gain)
                                         .arg(microseconds);
            return seen == expected ? QString() : seen + QStringLiteral(" instead of ") + expected;
        };

        child<QToolButton>(window.get(), "tButtSpecPeview")->click();
        QVERIFY(settled(RamanSpectrometerDevice::ModePreviewActive));
        // Preset 4 from the settings: 800 ms and gain 300.
        QString differs = shows(800, false, 800000, 300);
        QVERIFY2(differs.isEmpty(), qPrintable(differs));
        // The exposure time in seconds leaves the preview's milliseconds.
        exposureBox->setValue(exposureBox->value() + 4);
        differs = shows(800, false, 800000, 300);
        QVERIFY2(differs.isEmpty(), qPrintable(differs));

        child<QToolButton>(window.get(), "tButtSpecExposure")->click();
        QVERIFY(settled(RamanSpectrometerDevice::ModeAcquisition));
        // The exposure mode uses the main window's seconds: 5 s, for example, give 5000000 µs,
        // with LongExposureGain 250.
        const int seconds = exposureBox->value();
        differs = shows(seconds, true, seconds * 1000000, 250);
        QVERIFY2(differs.isEmpty(), qPrintable(differs));

        // An exposure longer than the dialog's former reach.
        exposureBox->setValue(1500);
        child<QPushButton>(window.get(), "ButtStartSingleShot")->click();
        QTRY_COMPARE_WITH_TIMEOUT(device()->currentMode(), RamanSpectrometerDevice::ModeAcquisitionActive, waitMs);
        // 1500 s are 1500000000 µs, still below the int maximum of 2147483647.
        differs = shows(1500, true, 1500000000, 250);
        QVERIFY2(differs.isEmpty(), qPrintable(differs));
        // Stopped so the device rests before the window goes.
        child<QPushButton>(window.get(), "ButtStopCamSp")->click();
        QVERIFY(settled(RamanSpectrometerDevice::ModeAcquisition));
    }

    void closingTheSpectrumWindowStopsThePreview()
    {
        auto window = makeMainWindow(device());
        QVERIFY(settled(RamanSpectrometerDevice::ModeNone));
        window->setupOperationMode(RamanSpectrometerDevice::ModePreview);
        QVERIFY(settled(RamanSpectrometerDevice::ModePreview));
        child<QPushButton>(window.get(), "ButtStartVideo")->click();
        QVERIFY(settled(RamanSpectrometerDevice::ModePreviewActive));
        QVERIFY(topLevel<SpectrumAcquisitionWindow>()->isVisible());
        // Closing the spectrum window ends the running preview stage but keeps the preview mode,
        // back on page 0.
        topLevel<SpectrumAcquisitionWindow>()->close();
        QVERIFY(settled(RamanSpectrometerDevice::ModePreview));
        QCOMPARE(child<QStackedWidget>(window.get(), "spVideoPreviewActiveStack")->currentIndex(), 0);
    }

    // A full-sensor preview at the fastest preset: spectra and sensor
    // pictures are made off the GUI thread, which goes on serving a timer
    // while the frames arrive, and the picture shown is no larger than its
    // view. With every thread of the pool held, frames still reach the
    // window and no new picture appears but the one under way; once the
    // pool is free, pictures come again.
    void fullSensorPreviewKeepsTheWindowAnswering()
    {
        auto window = makeMainWindow(device());
        window->show();
        QVERIFY(settled(RamanSpectrometerDevice::ModeNone));
        auto *spectra = topLevel<SpectrumAcquisitionWindow>();
        // Resets the region of interest to the full sensor, so each frame is as large as the
        // camera gives.
        spectra->onResetROI();
        const QRect fullSensor(QPoint(0, 0), device()->spectralCamera()->sensorSize());
        QVERIFY(QTest::qWaitFor([&] { return device()->spectralCamera()->roi() == fullSensor; }, waitMs));
        // Sensitivity 0 gives the shortest exposures, hence the most frames.
        child<QSlider>(window.get(), "hSliderPreviewSensivity")->setValue(0);
        window->findChild<QAction *>(QStringLiteral("actionVorschau"))->trigger();
        QVERIFY(settled(RamanSpectrometerDevice::ModePreviewActive));
        auto *view = child<QGraphicsView>(spectra, "gv_img");
        QTRY_COMPARE_WITH_TIMEOUT(view->scene()->sceneRect(), QRectF(fullSensor), waitMs);

        // Pictures told apart by their pixmaps, looked at as the scene
        // changes and after the window has taken each frame; frames counted
        // as the window's thread receives them.
        const auto shownPicture = [view] {
            // The pixmap's cache key tells pictures apart; no item, or an item of another type,
            // counts as 0.
            const QList<QGraphicsItem *> items = view->scene()->items();
            const auto *item = items.isEmpty() ? nullptr : qgraphicsitem_cast<QGraphicsPixmapItem *>(items.first());
            return item ? item->pixmap().cacheKey() : 0;
        };
        qint64 shown = shownPicture();
        int pictures = 0;
        int frames = 0;
        int ticks = 0;
        const auto lookAtPicture = [&] {
            if (shownPicture() != shown) {
                shown = shownPicture();
                ++pictures;
            }
        };
        QObject counting;
        connect(view->scene(), &QGraphicsScene::changed, &counting, lookAtPicture);
        // Queued, so a frame counts only when the window's thread has processed it, and then the
        // shown picture is looked at.
        connect(device()->spectralCamera(), &ASI1600MMC::aciqusitionFinished, &counting, [&] {
            ++frames;
            lookAtPicture();
        }, Qt::QueuedConnection);
        QTimer ticker;
        ticker.setInterval(10);
        // Ticks show that the GUI thread keeps serving a timer while frames arrive.
        connect(&ticker, &QTimer::timeout, &counting, [&ticks] { ++ticks; });
        ticker.start();
        {
            // Every pool thread is held in this scope. Frames and ticks must go on, and at most
            // one picture, the one already under way, may appear.
            PoolBlockers held(QThreadPool::globalInstance());
            const int picturesBefore = pictures;
            const int framesBefore = frames;
            const int ticksBefore = ticks;
            QTRY_VERIFY_WITH_TIMEOUT(frames >= framesBefore + 3 && ticks > ticksBefore, waitMs);
            QVERIFY2(pictures <= picturesBefore + 1,
                     qPrintable(QStringLiteral("%1 pictures of %2 frames").arg(pictures - picturesBefore)
                                    .arg(frames - framesBefore)));
        }
        const int picturesHeld = pictures;
        // With the pool free, three more pictures must come.
        QTRY_VERIFY_WITH_TIMEOUT(pictures >= picturesHeld + 3, waitMs);
        ticker.stop();
        const QList<QGraphicsItem *> items = view->scene()->items();
        QCOMPARE(items.size(), 1);
        const QSize size = static_cast<QGraphicsPixmapItem *>(items.first())->pixmap().size();
        // The pixmap shown is no larger than the viewport.
        QVERIFY2(size.width() <= view->viewport()->width() && size.height() <= view->viewport()->height(),
                 qPrintable(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height())));
        window->findChild<QAction *>(QStringLiteral("actionStop"))->trigger();
        QVERIFY(QTest::qWaitFor([&] { return !device()->isBusy(); }, waitMs));
    }

    void highImageQualityRaisesTheGainAndGivesItBack()
    {
        QSettings().setValue(QStringLiteral("mainwindow/sBoxGain"), 120);
        auto window = makeMainWindow(device());
        const auto gain = [] { return AsiSimulation::controlValue(AsiSimulation::ImagingCamera, ASI_GAIN); };
        // The stored gain of 120 reaches the simulated imaging camera and the camera object.
        QTRY_COMPARE_WITH_TIMEOUT(gain(), 120L, waitMs);
        QTRY_COMPARE_WITH_TIMEOUT(device()->imagingCamera()->gain(), 120, waitMs);
        auto *quality = child<QCheckBox>(topLevel<VideoAcquisitionWindow>(), "cBoxHighImageQuality");
        quality->click();
        QVERIFY(quality->isChecked());
        // High quality sets gain 50, and unchecking restores the user's 120.
        QTRY_COMPARE_WITH_TIMEOUT(gain(), 50L, waitMs);
        quality->click();
        QTRY_COMPARE_WITH_TIMEOUT(gain(), 120L, waitMs);
    }

    void saveFolderChoice_data()
    {
        QTest::addColumn<bool>("pick");
        QTest::newRow("cancelled") << false;
        QTest::newRow("picked") << true;
    }

    void saveFolderChoice()
    {
        QFETCH(bool, pick);
        auto window = makeMainWindow(noHardware.get());
        const QString before = PathManager::instance()->savePath();
        QTemporaryDir chosen;
        FileDialogSeen seen;
        // An empty path plays a cancelled dialog; seen records that it opened and its title.
        answerFileDialog(pick ? chosen.path() : QString(), &seen);
        window->findChild<QAction *>(QStringLiteral("actionSelectSaveFolder"))->trigger();
        QVERIFY(seen.shown);
        QCOMPARE(seen.title, QStringLiteral("Ausgabeordner auswählen"));
        // Only a picked folder changes the save path.
        QCOMPARE(PathManager::instance()->savePath(), pick ? chosen.path() : before);
    }

    void eachLibraryTriggerOpensItsOwnDialog()
    {
        auto window = makeMainWindow(noHardware.get());
        QAction *configure = window->findChild<QAction *>(QStringLiteral("actionSelectRamanLibrary"));
        // Two triggers give two separate dialogs, both modeless.
        configure->trigger();
        configure->trigger();
        const auto dialogs = window->findChildren<LibraryManagementDialog *>();
        QCOMPARE(dialogs.size(), 2);
        QVERIFY(dialogs.at(0)->isVisible() && !dialogs.at(0)->isModal());
        QPointer<LibraryManagementDialog> closed = dialogs.at(0);
        // The closed dialog is deleted: the QPointer becomes null once the deletion has run.
        closed->close();
        QTRY_VERIFY(!closed);
    }

    void laserRequestMovesTheWheelAboveTheChosenDensity()
    {
        auto window = makeMainWindow(device());
        QVERIFY(settled(RamanSpectrometerDevice::ModeNone));
        auto *filters = child<QComboBox>(window.get(), "cBoxSensitivity");
        // Index 2 is ND 1.0 in the built-in list.
        filters->setCurrentIndex(2); // ND 1.0
        window->moveToSelectedNDFilter();
        QTRY_COMPARE_WITH_TIMEOUT(card->state().densityInBeam, 1.0, waitMs);
        QVERIFY(QTest::qWaitFor([this] { return !device()->isBusy(); }, waitMs));
        // weakestCrossed gains one entry per wheel move, the weakest density that move passed.
        const int moves = card->state().weakestCrossed.size();
        emit topLevel<VideoAcquisitionWindow>()->laserStateChangeRequested(3, false);
        // The request from the video window turns the wheel to ND 3.0 without passing anything
        // below the chosen ND 1.0.
        QTRY_VERIFY_WITH_TIMEOUT(card->state().weakestCrossed.size() > moves && !card->state().moving.value(3),
                                 waitMs);
        QCOMPARE(card->state().densityInBeam, 3.0);
        QVERIFY(card->state().weakestCrossed.last() >= 1.0);
    }

    void reconnectionLeavesNoModeReady()
    {
        auto window = makeMainWindow(device());
        QVERIFY(settled(RamanSpectrometerDevice::ModeNone));
        window->setupOperationMode(RamanSpectrometerDevice::ModePreview);
        QVERIFY(settled(RamanSpectrometerDevice::ModePreview));
        auto *start = child<QPushButton>(window.get(), "ButtStartVideo");
        QVERIFY(start->isEnabled());

        card->unplug();
        QVERIFY(QTest::qWaitFor([this] { return !device()->isConnected(); }, waitMs));
        // After the replug the device is in ModeInvalid: the preview's start button is off, but
        // the mode button can start the preview again.
        QVERIFY(card->plugIn());
        QVERIFY(settled(RamanSpectrometerDevice::ModeInvalid));
        QVERIFY(!start->isEnabled());
        QVERIFY(child<QToolButton>(window.get(), "tButtSpecPeview")->isEnabled());
        child<QToolButton>(window.get(), "tButtSpecPeview")->click();
        QVERIFY(settled(RamanSpectrometerDevice::ModePreviewActive));
        window->findChild<QAction *>(QStringLiteral("actionStop"))->trigger();
    }

    // Filters

    void stopPutsDensityThreeIntoTheBeam_data()
    {
        QTest::addColumn<int>("chosen"); // entry of the filter box
        QTest::newRow("ND 0.0") << 0;
        QTest::newRow("ND 0.6") << 1;
        QTest::newRow("ND 1.0") << 2;
    }

    void stopPutsDensityThreeIntoTheBeam()
    {
        QFETCH(int, chosen);
        auto window = makeMainWindow(device());
        QVERIFY(settled(RamanSpectrometerDevice::ModeNone));
        auto *filters = child<QComboBox>(window.get(), "cBoxSensitivity");
        filters->setCurrentIndex(chosen);
        // The box's item data carries the density, such as 0.6 for "ND 0.6".
        const double density = filters->currentData().toDouble();
        window->moveToSelectedNDFilter();
        QTRY_COMPARE_WITH_TIMEOUT(card->state().densityInBeam, density, waitMs);
        QVERIFY(QTest::qWaitFor([this] { return !device()->isBusy(); }, waitMs)); // the wheel took the move
        const int moves = card->state().weakestCrossed.size();

        window->findChild<QAction *>(QStringLiteral("actionStop"))->trigger();
        // Stop must make a new wheel move that ends with 3.0 or more in the beam and crosses
        // nothing weaker than the chosen filter.
        QTRY_VERIFY_WITH_TIMEOUT(card->state().weakestCrossed.size() > moves && !card->state().moving.value(3),
                                 waitMs);
        QVERIFY(card->state().densityInBeam >= 3.0);
        QVERIFY(card->state().weakestCrossed.last() >= density);
    }

    // Stop at the moments that let a weaker filter stay in the beam: after
    // the chosen density was raised, while the wheel moves for a preview or
    // an exposure (Stop ends that move and references the wheel), while the
    // reference run after a replug or a step of the motor dialog turns it,
    // with the filter in the beam unknown after a jog in a preview (Stop
    // references the wheel and says so), and after a
    // wheel move that timed out (stopped on the card, the device's rule has
    // referenced the wheel already). Afterwards a density of 3.0 or more is
    // in the beam, the wheel believes what the card holds, and no
    // acquisition starts.
    void stopBlocksTheBeam_data()
    {
        QTest::addColumn<QString>("moment");
        QTest::addColumn<int>("chosen"); // entry of the filter box
        QTest::addColumn<bool>("referenced"); // Stop ran the wheel's reference run
        QTest::addColumn<bool>("blockingMoves"); // Stop's blocking moved the wheel
        // Preview at ND 0.6 (entry 1), then ND 3.0 chosen; Stop must still make its own blocking
        // move.
        QTest::newRow("chosen density raised in preview") << "raised" << 1 << false << true;
        // Stop halts the switch's wheel move, held at ND 3.0: the card
        // tells it is there.
        QTest::newRow("wheel moving for F7") << "F7" << 0 << false << false;
        QTest::newRow("wheel moving for an exposure after F8") << "F8" << 0 << false << false;
        // Replug with the wheel held: its reference program is running when Stop comes.
        QTest::newRow("reference run after a replug") << "replug" << 0 << false << true;
        QTest::newRow("dialog's next filter step") << "ButtMot3NextFilter" << 0 << false << true;
        QTest::newRow("dialog's previous filter step") << "ButtMot3PrevFilter" << 0 << false << true;
        // A jog by hand is refused while a preview runs.
        QTest::newRow("jog at ND 0.0 chosen by hand") << "jog" << 0 << true << true;
        // A move timed out before Stop. The wheel is blocked already, and Stop still moves it.
        QTest::newRow("wheel move timed out") << "timed out" << 0 << false << true;
    }

    void stopBlocksTheBeam()
    {
        QFETCH(QString, moment);
        QFETCH(int, chosen);
        QFETCH(bool, referenced);
        QFETCH(bool, blockingMoves);
        auto window = makeMainWindow(device());
        QVERIFY(settled(RamanSpectrometerDevice::ModeNone, stepMs));
        auto *filters = child<QComboBox>(window.get(), "cBoxSensitivity");
        // Every row starts from the exposure mode.
        child<QToolButton>(window.get(), "tButtSpecExposure")->click();
        QVERIFY(settled(RamanSpectrometerDevice::ModeAcquisition, stepMs));
        filters->setCurrentIndex(chosen);
        const double density = filters->currentData().toDouble();
        QSignalSpy reached(device(), &RamanSpectrometerDevice::stateReached);
        QSignalSpy frames(device()->spectralCamera(), &ASI1600MMC::aciqusitionFinished);

        // Holds the wheel on the card, starts what would move it, and waits until the wheel
        // reports busy; false fails the row.
        const auto whileTheWheelIsHeld = [&](const std::function<void()> &start) {
            card->setAxisStalled(3, true);
            start();
            return QTest::qWaitFor([this] { return device()->filterWheel()->isBusy(); }, stepMs);
        };
        if (moment == "raised") {
            child<QToolButton>(window.get(), "tButtSpecPeview")->click();
            QVERIFY(settled(RamanSpectrometerDevice::ModePreviewActive, stepMs));
            QTRY_VERIFY_WITH_TIMEOUT(!frames.isEmpty(), stepMs);
            QCOMPARE(card->state().densityInBeam, density);
            // ND 3.0 is chosen during the preview, raising the density the preview would use.
            filters->setCurrentIndex(filters->findText(QStringLiteral("ND 3.0")));
        } else if (moment == "F7") {
            QVERIFY(whileTheWheelIsHeld([&] { child<QToolButton>(window.get(), "tButtSpecPeview")->click(); }));
        } else if (moment == "F8") {
            child<QSpinBox>(window.get(), "sBoxExposureTime")->setValue(1);
            QVERIFY(whileTheWheelIsHeld([&] { child<QPushButton>(window.get(), "ButtStartSingleShot")->click(); }));
        } else if (moment == "replug") {
            card->unplug();
            QVERIFY(QTest::qWaitFor([this] { return !device()->isConnected(); }, stepMs));
            card->setAxisStalled(3, true);
            QVERIFY(card->plugIn());
            // The card is connected again and running its referencing program with the wheel held.
            QVERIFY(QTest::qWaitFor([this] { return device()->isConnected() && card->state().programRunning; },
                                    stepMs));
            QCOMPARE(card->state().programEntries.last(), 15);
        } else if (moment.startsWith("ButtMot3")) {
            card->setAxisStalled(3, true);
            child<QPushButton>(window->findChild<MotorControlDialog *>(), qPrintable(moment))->click();
            QVERIFY(device()->motorController()->isAxisBusy(3));
        } else if (moment == "jog") {
            // ND 0.0 is chosen by hand in the exposure mode, and a jog then makes the filter
            // unknown.
            window->moveToSelectedNDFilter();
            QTRY_VERIFY_WITH_TIMEOUT(device()->beamReport().state == BeamReport::State::ChosenByHand
                                         && device()->beamReport().density == 0.0,
                                     stepMs);
            QCOMPARE(card->state().densityInBeam, 0.0);
            auto *jog = child<QToolButton>(window->findChild<MotorControlDialog *>(), "tButtMot3Left");
            QTest::mousePress(jog, Qt::LeftButton);
            QTest::mouseRelease(jog, Qt::LeftButton);
            QCOMPARE(device()->filterWheel()->currentFilter(), -1);
        } else if (moment == "timed out") {
            card->setAxisStalled(3, true);
            {
                // Short time-outs only while the move is requested, so this move times out soon
                // and later waits keep the normal bounds.
                const ShortInstrumentTimeouts shortTimeouts;
                window->moveToSelectedNDFilter();
            }
            QVERIFY(device()->filterWheel()->isBusy());
            // After the time-out the wheel is idle, and the card still holds 3.0.
            QVERIFY(QTest::qWaitFor([this] { return !device()->filterWheel()->isBusy(); }, stepMs));
            QCOMPARE(card->state().densityInBeam, 3.0);
            card->setAxisStalled(3, false);
            // Freed, the wheel is referenced by the device's rule and ends blocked at 100.0.
            QTRY_VERIFY_WITH_TIMEOUT(device()->beamReport().state == BeamReport::State::Blocked
                                         && !card->state().moving.value(3),
                                     stepMs);
            QCOMPARE(card->state().densityInBeam, 100.0);
        }
        // What the card holds and how many moves it made when Stop is pressed, for the comparisons
        // afterwards.
        const double inBeamAtStop = card->state().densityInBeam;
        const int movesAtStop = card->state().weakestCrossed.size();
        window->findChild<QAction *>(QStringLiteral("actionStop"))->trigger();
        QVERIFY(camerasCaughtUp(device()));
        const int framesAtStop = frames.size();
        const int acquisitionsAtStop = acquisitionsStarted();
        reached.clear();
        // The wheel is freed after Stop so that Stop's move can finish.
        card->setAxisStalled(3, false);

        QVERIFY(QTest::qWaitFor([this] { return !device()->isBusy() && !card->state().moving.value(3); }, stepMs));
        QVERIFY(camerasCaughtUp(device()));
        QCOMPARE(acquisitionsStarted(), acquisitionsAtStop);
        QCOMPARE(frames.size(), framesAtStop);
        const SimulatedTmclCard::State state = card->state();
        QVERIFY2(state.densityInBeam >= 3.0, qPrintable(QString::number(state.densityInBeam)));
        // The wheel's own density matches the card's.
        QCOMPARE(device()->filterWheel()->densityInBeam(), state.densityInBeam);
        QCOMPARE(state.weakestCrossed.size() > movesAtStop, blockingMoves);
        // Every move since Stop crossed nothing weaker than the lesser of the chosen density and
        // what the beam held at Stop: with 0.6 chosen and 0.6 in the beam, every later move must
        // stay at 0.6 or above.
        for (int i = movesAtStop; i < state.weakestCrossed.size(); ++i)
            QVERIFY(state.weakestCrossed[i] >= std::min(density, inBeamAtStop));
        QCOMPARE(device()->currentMode(), RamanSpectrometerDevice::ModeNone);
        // Every stateReached since Stop reports ModeNone, so no other mode was reached on the way.
        for (const QList<QVariant> &mode : reached)
            QVERIFY(mode.first().value<Mode>() == RamanSpectrometerDevice::ModeNone);
        const QString message = window->statusBar()->currentMessage();
        QVERIFY2(!message.contains(QStringLiteral("Stopp konnte")), qPrintable(message));
        // The message names the wheel's reference run exactly in the rows where Stop ran it.
        QVERIFY2(message.contains(QStringLiteral("Referenzfahrt des Filterrads")) == referenced, qPrintable(message));
        if (referenced)
            QCOMPARE(state.densityInBeam, 100.0);
    }

    // A Stop that cannot reach the card says so in the window, and asks
    // nothing; once the referencing after a replug has blocked the beam,
    // the message is replaced, and the lost link stays said.
    void stopWithoutTheCardSaysSo()
    {
        auto window = makeMainWindow(device());
        QVERIFY(settled(RamanSpectrometerDevice::ModeNone));
        card->unplug();
        QVERIFY(QTest::qWaitFor([this] { return !device()->motorController()->isConnected(); }, waitMs));
        // Stop with the card away cannot move the wheel; the status bar says so and names the
        // card.
        window->findChild<QAction *>(QStringLiteral("actionStop"))->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(window->statusBar()->currentMessage().contains(QStringLiteral("Stopp konnte")),
                                 waitMs);
        QVERIFY(window->statusBar()->currentMessage().contains(
            QStringLiteral("die Motorcontroller-Karte ist nicht verbunden")));
        // No modal box is opened for it.
        QVERIFY(!QApplication::activeModalWidget());

        QVERIFY(plugInAgain(*card, device()));
        // The referencing by plugInAgain puts a blocking filter in the beam.
        QVERIFY(card->state().densityInBeam >= 3.0);
        QTRY_VERIFY_WITH_TIMEOUT(!window->statusBar()->currentMessage().contains(QStringLiteral("Stopp konnte")),
                                 waitMs);
        QCOMPARE(window->statusBar()->currentMessage(), QStringLiteral("Der Laserstrahl ist jetzt blockiert."));
        QCOMPARE(child<QLabel>(window.get(), "labelFailure")->text(), cardLinkLost);
    }

    // A beam warning takes the room kept for it under "Kamerastatus", whole:
    // the widgets there and below stay where they were while it shows and
    // after it went.
    void beamWarningKeepsTheLayout()
    {
        auto window = makeMainWindow(device());
        QVERIFY(settled(RamanSpectrometerDevice::ModeNone));
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        auto *failure = child<QLabel>(window.get(), "labelFailure");
        auto *area = child<QScrollArea>(window.get(), "failureArea");
        // Each call lays out pending layouts and lists where the widgets around the failure area
        // sit in window coordinates, so any shift shows up as a changed string.
        const auto places = [&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QStringList placed;
            for (const char *name : {"controlsScrollArea", "groupBox_2", "CheckBoxCool", "EditRestzeit", "failureArea",
                                     "line_3", "statusBar"}) {
                auto *widget = child<QWidget>(window.get(), name);
                const QRect rect(widget->mapTo(window.get(), QPoint(0, 0)), widget->size());
                placed << QStringLiteral("%1 at %2,%3 size %4x%5")
                              .arg(QLatin1String(name))
                              .arg(rect.x())
                              .arg(rect.y())
                              .arg(rect.width())
                              .arg(rect.height());
            }
            return placed;
        };
        const QStringList before = places();

        // A Stop with the card away produces a warning in the failure area.
        card->unplug();
        QVERIFY(QTest::qWaitFor([this] { return !device()->motorController()->isConnected(); }, waitMs));
        window->findChild<QAction *>(QStringLiteral("actionStop"))->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(failure->text().contains(QStringLiteral("Stopp konnte")), waitMs);
        QVERIFY(failure->isVisible());
        QCOMPARE(places(), before);
        // The warning fits the area without a scroll bar and within its viewport.
        QCOMPARE(area->verticalScrollBar()->maximum(), 0);
        QVERIFY2(failure->height() <= area->viewport()->height(), qPrintable(failure->text()));

        // The warning goes; the lost link stays said.
        QVERIFY(plugInAgain(*card, device()));
        // Once the card is back, the label shows only the lost link, and nothing has moved.
        QTRY_COMPARE_WITH_TIMEOUT(failure->text(), cardLinkLost, waitMs);
        QCOMPARE(places(), before);
    }

    // The status bar, narrow as the window, shows a beam warning on two
    // lines, whole or cut after a whole word with "…"; its message and
    // tooltip keep the text whole.
    void statusBarShowsAWarningOnTwoLines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("opening") << "Der Laserstrahl ist möglicherweise nicht blockiert: der gewählte Filter kommt "
                                    "für eine Aufnahme in den Strahl, die noch nicht läuft.";
        QTest::newRow("chosen by hand") << "Der Laserstrahl ist nicht blockiert: Filter ND 0.6 von Hand gewählt.";
        QTest::newRow("english") << "The laser beam may not be blocked: the chosen filter is coming into the beam "
                                    "for an acquisition that is not running yet.";
    }

    void statusBarShowsAWarningOnTwoLines()
    {
        QFETCH(QString, text);
        auto window = makeMainWindow(device());
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QStatusBar *statusBar = window->statusBar();
        // The status bar keeps the whole text as its message and tooltip, whatever it draws.
        statusBar->showMessage(text);
        QCOMPARE(statusBar->currentMessage(), text);
        QCOMPARE(statusBar->toolTip(), text);
        // The room left of the device's status, which stays visible.
        int right = statusBar->width();
        // The room ends at the left edge of the leftmost visible label among the status bar's
        // direct children, the device status; 8 pixels are left as a margin.
        for (QLabel *item : statusBar->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly))
            if (item->isVisible())
                right = std::min(right, item->x());
        QVERIFY(right < statusBar->width());
        const QFontMetrics metrics = statusBar->fontMetrics();
        // Tall enough for two lines.
        QVERIFY(statusBar->height() >= 2 * metrics.lineSpacing());
        const QSize room(right - 8, statusBar->height());
        const QString shown = wrappedToFit(text, metrics, room);
        // Either the whole text, or a cut after a whole word followed by " …". The text must start
        // with the shown part minus its last two characters, then a space.
        QVERIFY2(shown == text || (shown.endsWith(QStringLiteral(" …")) && text.startsWith(shown.chopped(2) + ' ')),
                 qPrintable(shown));
        // More characters than a one-line elision of the same width, so the second line is used.
        QVERIFY2(shown.size() > metrics.elidedText(text, Qt::ElideRight, room.width()).size(), qPrintable(shown));
        statusBar->clearMessage();
    }

    // "Kalibrationsmodus" stands in the status bar while the mode lasts: the
    // beam warning of a preview's switch covers it, and it comes back once
    // the warning goes.
    void calibrationModeTextComesBackAfterAWarning()
    {
        auto window = makeMainWindow(device());
        QVERIFY(settled(RamanSpectrometerDevice::ModeNone));
        child<QComboBox>(window.get(), "cBoxSensitivity")->setCurrentIndex(0);
        QStatusBar *statusBar = window->statusBar();
        const QString standing = QStringLiteral("Kalibrationsmodus");
        // Turning the lamp on puts the standing text in the status bar at once, and the slide then
        // moves in.
        window->findChild<QAction *>(QStringLiteral("actionCalibrationLamp"))->trigger();
        QCOMPARE(statusBar->currentMessage(), standing);
        QTRY_VERIFY_WITH_TIMEOUT(device()->calibrationLampMotor()->isOn() && !device()->isArrangementMoving(), waitMs);

        // A slow wheel: the warning stands while it turns to the chosen filter.
        card->setStepsPerSecond(9000);
        child<QToolButton>(window.get(), "tButtSpecPeview")->click();
        QTRY_VERIFY2_WITH_TIMEOUT(statusBar->currentMessage().contains(QStringLiteral("möglicherweise nicht blockiert")),
                                  qPrintable(statusBar->currentMessage()), waitMs);
        QVERIFY(settled(RamanSpectrometerDevice::ModePreviewActive));
        card->setStepsPerSecond(fastSteps);
        // Once the preview uses the beam, the warning goes and the standing text returns.
        QTRY_COMPARE_WITH_TIMEOUT(device()->beamReport().state, BeamReport::State::InUse, waitMs);
        QTRY_COMPARE_WITH_TIMEOUT(statusBar->currentMessage(), standing, waitMs);

        window->findChild<QAction *>(QStringLiteral("actionStop"))->trigger();
        QVERIFY(settled(RamanSpectrometerDevice::ModeNone));
        QVERIFY(card->state().densityInBeam >= 3.0);
        // With the lamp off again, its text goes and the status bar is empty.
        window->findChild<QAction *>(QStringLiteral("actionCalibrationLamp"))->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!device()->calibrationLampMotor()->isOn() && !device()->isArrangementMoving(), waitMs);
        QVERIFY(statusBar->currentMessage().isEmpty());
    }

    // Closing blocks the beam as Stop does and waits as long as Stop may;
    // when the beam is not confirmed blocked, a box names the cause before
    // the program ends.
    void closingBlocksTheBeam_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("cause"); // in the box; empty: blocked, no box
        // An empty cause expects a blocked beam and no box.
        QTest::newRow("preview at ND 0.0") << "" << "";
        QTest::newRow("card away") << "unplugged" << "Motorcontroller-Karte ist nicht verbunden";
        QTest::newRow("card away during the wheel's move")
            << "unplugged while moving" << "Motorcontroller-Karte ist nicht verbunden";
        // 9000 steps a second make each filter slower, and closing still waits long enough to
        // block.
        QTest::newRow("wheel slower than 5 s a filter") << "slow" << "";
        QTest::newRow("wheel stalled") << "stalled" << "Filterrad";
        QTest::newRow("filter unknown while the revolver's Init runs") << "revolver" << "";
    }

    void closingBlocksTheBeam()
    {
        QFETCH(QString, fault);
        QFETCH(QString, cause);
        std::optional<ShortInstrumentTimeouts> shortTimeouts; // for a wheel that never arrives
        auto window = makeMainWindow(device());
        QVERIFY(settled(RamanSpectrometerDevice::ModeNone));
        auto *filters = child<QComboBox>(window.get(), "cBoxSensitivity");
        filters->setCurrentIndex(0);
        // Commands by hand are refused while a preview runs: they follow a
        // filter chosen by hand instead.
        const bool byHand = fault == "unplugged while moving" || fault == "revolver";
        if (byHand) {
            child<QToolButton>(window.get(), "tButtSpecExposure")->click();
            QVERIFY(settled(RamanSpectrometerDevice::ModeAcquisition));
            // ND 0.0 chosen by hand from the exposure mode, which the beam report calls
            // ChosenByHand.
            window->moveToSelectedNDFilter();
            QTRY_VERIFY_WITH_TIMEOUT(device()->beamReport().state == BeamReport::State::ChosenByHand
                                         && device()->beamReport().density == 0.0,
                                     waitMs);
        } else {
            child<QToolButton>(window.get(), "tButtSpecPeview")->click();
            QVERIFY(settled(RamanSpectrometerDevice::ModePreviewActive));
        }
        // Every row starts with density 0.0 in the beam.
        QCOMPARE(card->state().densityInBeam, 0.0);
        auto *dialog = window->findChild<MotorControlDialog *>();
        if (fault == "unplugged") {
            card->unplug();
            QVERIFY(QTest::qWaitFor([this] { return !device()->motorController()->isConnected(); }, waitMs));
        } else if (fault == "unplugged while moving") {
            // With the wheel held, a move to ND 1.0 (entry 2) is started, and the card is pulled
            // while it is busy.
            card->setAxisStalled(3, true);
            filters->setCurrentIndex(2);
            window->moveToSelectedNDFilter();
            QVERIFY(device()->filterWheel()->isBusy());
            card->unplug();
        } else if (fault == "slow") {
            card->setStepsPerSecond(9000);
        } else if (fault == "stalled") {
            card->setAxisStalled(3, true);
            // Short time-outs only for this row, so the held wheel is given up while closing.
            shortTimeouts.emplace();
        } else if (fault == "revolver") {
            // The revolver's held Init takes the card's program slot. A jog makes the filter
            // unknown, and the revolver is freed after 500 ms so the blocking can go on.
            card->setAxisStalled(4, true);
            child<QPushButton>(dialog, "ButtMot4Init")->click();
            QVERIFY(device()->motorController()->isAxisBusy(ControllerInterface::programAxis));
            auto *jog = child<QToolButton>(dialog, "tButtMot3Left");
            QTest::mousePress(jog, Qt::LeftButton);
            QTest::mouseRelease(jog, Qt::LeftButton);
            QCOMPARE(device()->filterWheel()->currentFilter(), -1);
            QTimer::singleShot(500, [this] { card->setAxisStalled(4, false); });
        }
        QString boxText;
        // A box is answered only in rows that expect one; its text must name the cause.
        if (!cause.isEmpty()) {
            answerNextModal<QMessageBox>([&boxText](QMessageBox *box) {
                boxText = box->text();
                box->accept();
            }, QStringLiteral("Laserstrahl nicht blockiert"));
        }
        // close() returns after the window's blocking attempt and asks the application to quit, so
        // the card is checked directly afterwards.
        QVERIFY(window->close());
        QVERIFY(quitWasRequested());
        if (cause.isEmpty()) {
            QVERIFY2(card->state().densityInBeam >= 3.0, qPrintable(QString::number(card->state().densityInBeam)));
            QVERIFY(!card->state().moving.value(3));
            QCOMPARE(device()->currentMode(), RamanSpectrometerDevice::ModeNone);
        } else {
            QVERIFY2(boxText.contains(cause), qPrintable(boxText));
        }
        if (fault == "revolver")
            QCOMPARE(card->state().programEntries.last(), 3);
        // The window is destroyed and deferred deletions run before the next row builds another.
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Closing while Stop waits for a held wheel ends with that Stop, with a
    // box that says why the beam is not blocked: it joins Stop's own move
    // rather than blocking once more after it, and gives up what Stop would
    // still try after the move it waits for.
    void closingWhileStopWaitsForAHeldWheel_data()
    {
        QTest::addColumn<QString>("stopIn");
        QTest::addColumn<QString>("cause");
        QTest::newRow("Stop's own move") << "preview" << "das Filterrad hat die Bewegung verweigert";
        QTest::newRow("a switch's move that Stop lets end") << "switch" << "nicht rechtzeitig geendet";
    }

    void closingWhileStopWaitsForAHeldWheel()
    {
        QFETCH(QString, stopIn);
        QFETCH(QString, cause);
        constexpr int motionMs = 4000;
        // motionMs is the first short time-out, so the held wheel is given up within the test's
        // waits.
        const ShortInstrumentTimeouts shortTimeouts(motionMs, 6000);
        auto window = makeMainWindow(device());
        QVERIFY(settled(RamanSpectrometerDevice::ModeNone));
        window->show();
        child<QComboBox>(window.get(), "cBoxSensitivity")->setCurrentIndex(0);
        window->findChild<QAction *>(QStringLiteral("actionVorschau"))->trigger();
        QVERIFY(settled(RamanSpectrometerDevice::ModePreviewActive));
        QCOMPARE(card->state().densityInBeam, 0.0);
        card->setAxisStalled(3, true);
        int moves = card->state().weakestCrossed.size();
        // In the switch row the exposure switch's move has begun when Stop comes, so Stop waits
        // for it instead of starting its own.
        if (stopIn == "switch") {
            // The switch's move heads for a blocking filter: Stop waits for it.
            window->findChild<QAction *>(QStringLiteral("actionAufnahme"))->trigger();
            QTRY_VERIFY_WITH_TIMEOUT(card->state().weakestCrossed.size() > moves, stepMs);
            moves = card->state().weakestCrossed.size();
        }
        window->findChild<QAction *>(QStringLiteral("actionStop"))->trigger();
        if (stopIn == "switch")
            QVERIFY(device()->isSwitchWaiting());
        // Waits until Stop owns the wheel; in the preview row also until Stop's own move has
        // begun.
        QTRY_VERIFY_WITH_TIMEOUT((stopIn == "switch" || card->state().weakestCrossed.size() > moves)
                                     && device()->wheelUse() == RamanSpectrometerDevice::WheelUse::Stopping,
                                 stepMs);
        const int movesAtClose = card->state().weakestCrossed.size();
        QString boxText;
        answerNextModal<QMessageBox>([&boxText](QMessageBox *box) {
            boxText = box->text();
            box->accept();
        }, QStringLiteral("Laserstrahl nicht blockiert"));
        QVERIFY(window->close());
        QVERIFY(quitWasRequested());
        // In the preview row closing adds no move: it joins Stop's move rather than starting
        // another.
        if (stopIn == "preview")
            QCOMPARE(card->state().weakestCrossed.size(), movesAtClose);
        QVERIFY2(boxText.contains(cause), qPrintable(boxText));
        // The held wheel never left ND 0.0.
        QCOMPARE(card->state().densityInBeam, 0.0);
        card->setAxisStalled(3, false);
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Waits until the device leaves the transition and the wheel rests, so the next test's
        // init starts clean.
        QTRY_VERIFY_WITH_TIMEOUT(device()->currentMode() != RamanSpectrometerDevice::ModeInTransition && wheelAtRest(),
                                 waitMs);
    }

    // A click on a jog button of the wheel while Stop's blocking move runs
    // is refused with a reason shown in the dialog, and its release stops
    // nothing: the wheel ends on the blocking filter.
    void jogClickDuringStopLeavesTheBeamBlocked()
    {
        auto window = makeMainWindow(device());
        QVERIFY(settled(RamanSpectrometerDevice::ModeNone));
        child<QComboBox>(window.get(), "cBoxSensitivity")->setCurrentIndex(0);
        child<QToolButton>(window.get(), "tButtSpecPeview")->click();
        QVERIFY(settled(RamanSpectrometerDevice::ModePreviewActive));
        QCOMPARE(card->state().densityInBeam, 0.0);
        // 85000 steps a second keep Stop's move running long enough to click the jog button during
        // it.
        card->setStepsPerSecond(85000);
        auto *dialog = window->findChild<MotorControlDialog *>();
        const int moves = card->state().weakestCrossed.size();
        window->findChild<QAction *>(QStringLiteral("actionStop"))->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(card->state().weakestCrossed.size() > moves && card->state().moving.value(3),
                                 waitMs);
        auto *jog = child<QToolButton>(dialog, "tButtMot3Left");
        QTest::mousePress(jog, Qt::LeftButton);
        // Released 30 ms after the press; the release must not stop Stop's move.
        QTest::mouseRelease(jog, Qt::LeftButton, Qt::NoModifier, QPoint(), 30);
        auto *refusal = child<QLabel>(dialog, "labelWheelRefusal");
        QVERIFY(!refusal->isHidden());
        // The dialog's refusal label is shown and names Stop.
        QVERIFY2(refusal->text().contains(QStringLiteral("Stopp")), qPrintable(refusal->text()));

        QVERIFY(QTest::qWaitFor([this] { return !device()->isBusy() && !card->state().moving.value(3); }, waitMs));
        QVERIFY2(card->state().densityInBeam >= 3.0, qPrintable(QString::number(card->state().densityInBeam)));
        QCOMPARE(device()->currentMode(), RamanSpectrometerDevice::ModeNone);
        QVERIFY(!window->statusBar()->currentMessage().contains(QStringLiteral("Stopp konnte")));
    }

    // A card program given up after its time-out is stopped on the card
    // with its axis, and the window names the axis that did not finish.
    // The filter in the beam is unknown then: the device blocks the beam
    // once the wheel turns again.
    void givenUpProgramIsNamed()
    {
        const ShortInstrumentTimeouts shortTimeouts;
        auto window = makeMainWindow(device());
        QVERIFY(settled(RamanSpectrometerDevice::ModeNone));
        card->setAxisStalled(3, true);
        // The wheel's Init runs as a card program; with the wheel held it cannot end.
        child<QPushButton>(window->findChild<MotorControlDialog *>(), "ButtMot3Init")->click();
        QVERIFY(card->state().programRunning);
        // After the time-out the label names axis 3, and the card has stopped the axis.
        QTRY_VERIFY_WITH_TIMEOUT(child<QLabel>(window.get(), "labelFailure")->text().contains(
                                     QStringLiteral("Achse 3 (Filterrad)")),
                                 waitMs);
        QVERIFY(!card->state().moving.value(3));
        card->setAxisStalled(3, false);
        // Freed, the wheel is referenced by the device and the beam is blocked.
        QTRY_VERIFY_WITH_TIMEOUT(device()->beamReport().state == BeamReport::State::Blocked
                                     && !card->state().programRunning,
                                 waitMs);
        QVERIFY(card->state().densityInBeam >= 3.0);
        QVERIFY(!device()->motorController()->isAxisBusy(ControllerInterface::programAxis));
    }

    // While the referencing after a replug runs, the status says so.
    void referencingIsShownWhileItRuns()
    {
        auto window = makeMainWindow(device());
        QVERIFY(settled(RamanSpectrometerDevice::ModeNone));
        // Looks through every label in the status bar, not only the message.
        const auto statusShows = [&window](const QString &text) {
            const QList<QLabel *> labels = window->statusBar()->findChildren<QLabel *>();
            return std::any_of(labels.cbegin(), labels.cend(),
                               [&text](const QLabel *label) { return label->text().contains(text); });
        };
        card->unplug();
        QVERIFY(QTest::qWaitFor([this] { return !device()->motorController()->isConnected(); }, waitMs));
        // The lamp slide held during the replug keeps the referencing running long enough to be
        // seen.
        card->setAxisStalled(2, true);
        QVERIFY(card->plugIn());
        QTRY_VERIFY_WITH_TIMEOUT(statusShows(QStringLiteral("Die Motoren werden referenziert")), waitMs);
        card->setAxisStalled(2, false);
        QVERIFY(deviceReady(device()));
        QTRY_VERIFY_WITH_TIMEOUT(statusShows(QStringLiteral("Verbunden.")), waitMs);
    }

    // A referencing after a replug given up on a held slide: the window
    // tells the user to reference the axes in the service dialog, and the
    // modes come back once its reference runs made every axis known.
    void failedReferencingIsMadeGoodInTheServiceDialog()
    {
        const ShortInstrumentTimeouts shortTimeouts;
        auto window = makeMainWindow(device());
        QVERIFY(settled(RamanSpectrometerDevice::ModeNone, stepMs));
        auto *preview = child<QToolButton>(window.get(), "tButtSpecPeview");
        auto *failure = child<QLabel>(window.get(), "labelFailure");
        card->unplug();
        QVERIFY(QTest::qWaitFor([this] { return !device()->motorController()->isConnected(); }, stepMs));
        // The lamp slide held through the replug makes the referencing give up, and the window
        // points to the service dialog.
        card->setAxisStalled(2, true);
        QVERIFY(card->plugIn());
        QTRY_VERIFY_WITH_TIMEOUT(failure->text().contains(QStringLiteral("Erweiterte Motorsteuerung")), stepMs);
        QVERIFY(!failure->isHidden());
        // The referencing left the filter unknown: the wheel's reference run blocks the beam.
        QTRY_VERIFY_WITH_TIMEOUT(device()->beamReport().state == BeamReport::State::Blocked
                                     && !card->state().programRunning,
                                 waitMs);
        QVERIFY(card->state().densityInBeam >= 3.0);
        QVERIFY(failure->text().contains(QStringLiteral("Erweiterte Motorsteuerung")));
        card->setAxisStalled(2, false);

        auto *dialog = window->findChild<MotorControlDialog *>();
        // One bound for the four runs.
        const QDeadlineTimer runs(stepMs);
        // Reference runs of splitter, lamp slide, wheel and revolver one after another, each
        // waiting for the program axis to be free; the preview stays disabled until all four have
        // run.
        for (const char *name : {"ButtBSAus", "ButtCalAus", "ButtMot3Init", "ButtMot4Init"}) {
            QVERIFY(!preview->isEnabled());
            child<QPushButton>(dialog, name)->click();
            QVERIFY(QTest::qWaitFor(
                [this] { return !device()->motorController()->isAxisBusy(ControllerInterface::programAxis); },
                int(runs.remainingTime())));
        }
        // With every axis known, the modes come back, the label hides and the status bar says so.
        QTRY_VERIFY_WITH_TIMEOUT(preview->isEnabled(), stepMs);
        QVERIFY(!device()->isBusy());
        QVERIFY(failure->isHidden());
        QCOMPARE(window->statusBar()->currentMessage(),
                 QStringLiteral("Alle Achsen sind referenziert, die Betriebsarten sind wieder frei."));
        preview->click();
        QVERIFY(settled(RamanSpectrometerDevice::ModePreviewActive, stepMs));
        // The next test starts from a fresh referencing.
        card->unplug();
        QVERIFY(QTest::qWaitFor([this] { return !device()->motorController()->isConnected(); }, stepMs));
    }

    // Whatever ends a mode that opens the beam (a preview or an exposure at
    // ND 0.0), the card ends with a blocking filter in the beam, or the
    // window says that the beam may be open and why: a camera lost during
    // an exposure or the switch into one, a referencing given up after a
    // replug, the card lost during a preview, and a Stop with the filter
    // unknown between the two steps of an objective change.
    void beamIsBlockedOrSaidOpen_data()
    {
        QTest::addColumn<QString>("event");
        QTest::addColumn<bool>("blocked");    // the card holds a blocking filter at the end
        QTest::addColumn<QString>("message"); // in the failure area at the end
        // A referencing given up on a slide still blocks the beam; given up on the wheel, it
        // leaves the beam possibly open.
        const QString lock = QStringLiteral("Die Motoren konnten nicht referenziert werden");
        const QString ended = QStringLiteral("Modus \"Aufnahme\" beendet: die %1 ist nicht mehr verbunden.");
        QTest::newRow("spectral camera lost during an exposure")
            << "exposure:spectral" << true << ended.arg(QStringLiteral("Spektralkamera"));
        QTest::newRow("imaging camera lost during an exposure")
            << "exposure:imaging" << true << ended.arg(QStringLiteral("Bildgebungskamera"));
        QTest::newRow("spectral camera lost during the switch into an exposure")
            << "switch:spectral" << true << ended.arg(QStringLiteral("Spektralkamera"));
        QTest::newRow("imaging camera lost during the switch into an exposure")
            << "switch:imaging" << true << ended.arg(QStringLiteral("Bildgebungskamera"));
        QTest::newRow("referencing given up, beam splitter held") << "referencing:1" << true << lock;
        QTest::newRow("referencing given up, lamp slide held") << "referencing:2" << true << lock;
        QTest::newRow("referencing given up, filter wheel held")
            << "referencing:3" << false
            << "Der Laserstrahl ist möglicherweise nicht blockiert: der Filter im Strahl ist unbekannt, die "
               "Referenzfahrt des Filterrads ist fehlgeschlagen.";
        QTest::newRow("card lost during a preview")
            << "card lost" << false
            << "Der Laserstrahl ist möglicherweise nicht blockiert: die Motorcontroller-Karte ist nicht verbunden.";
        // A Stop between the revolver's two steps ends blocked with nothing in the label.
        QTest::newRow("Stop between the steps of an objective change, filter unknown")
            << "objectives" << true << "";
    }

    void beamIsBlockedOrSaidOpen()
    {
        QFETCH(QString, event);
        QFETCH(bool, blocked);
        QFETCH(QString, message);
        // An event is "kind:detail": "referencing:3" gives kind "referencing" and axis 3, and a
        // row without a colon has an empty detail.
        const QString kind = event.section(QLatin1Char(':'), 0, 0);
        const QString detail = event.section(QLatin1Char(':'), 1);
        // A held axis is given up soon.
        std::optional<ShortInstrumentTimeouts> shortTimeouts;
        if (kind == "referencing")
            shortTimeouts.emplace();
        auto window = makeMainWindow(device());
        QVERIFY(settled(RamanSpectrometerDevice::ModeNone));
        window->show();
        child<QComboBox>(window.get(), "cBoxSensitivity")->setCurrentIndex(0);
        auto *failure = child<QLabel>(window.get(), "labelFailure");

        // A mode that opens the beam.
        if (kind == "exposure" || kind == "switch") {
            window->setupOperationMode(RamanSpectrometerDevice::ModeAcquisition);
            QVERIFY(settled(RamanSpectrometerDevice::ModeAcquisition));
            // 4 s keep the exposure running while the camera is pulled.
            child<QSpinBox>(window.get(), "sBoxExposureTime")->setValue(4);
            // The switch row slows the card so the pull comes while the wheel is still moving into
            // place.
            if (kind == "switch")
                card->setStepsPerSecond(9000);
            const int acquisitions = acquisitionsStarted();
            child<QPushButton>(window.get(), "ButtStartSingleShot")->click();
            if (kind == "exposure") {
                // The exposure row waits until the acquisition really started with ND 0.0 in the
                // beam.
                QTRY_VERIFY_WITH_TIMEOUT(acquisitionsStarted() > acquisitions, waitMs);
                QCOMPARE(card->state().densityInBeam, 0.0);
            } else {
                QTRY_VERIFY_WITH_TIMEOUT(device()->currentMode() == RamanSpectrometerDevice::ModeInTransition
                                             && card->state().moving.value(3),
                                         waitMs);
            }
        } else {
            child<QToolButton>(window.get(), "tButtSpecPeview")->click();
            QVERIFY(settled(RamanSpectrometerDevice::ModePreviewActive));
            QCOMPARE(card->state().densityInBeam, 0.0);
        }

        // What ends it.
        const auto camera = detail == "spectral" ? AsiSimulation::SpectralCamera : AsiSimulation::ImagingCamera;
        if (kind == "exposure" || kind == "switch") {
            // The switch's slow wheel move ends with the mode; the wheel's
            // reference run that follows runs at full speed.
            card->setStepsPerSecond(fastSteps);
            AsiSimulation::setCameraPresent(camera, false);
        } else if (kind == "referencing") {
            card->unplug();
            QVERIFY(QTest::qWaitFor([this] { return !device()->motorController()->isConnected(); }, waitMs));
            // The row's axis held during the replug makes the referencing give up.
            card->setAxisStalled(detail.toInt(), true);
            QVERIFY(card->plugIn());
            QTRY_VERIFY_WITH_TIMEOUT(device()->isLockedAfterReferencing(), waitMs);
        } else if (kind == "card lost") {
            card->unplug();
        } else if (kind == "objectives") {
            QVERIFY(stopBetweenObjectiveSteps(*window));
        }

        // Judged with what ended it still in place: a camera away, an axis held.
        QTRY_VERIFY_WITH_TIMEOUT(!device()->isBusy() || device()->isLockedAfterReferencing()
                                     || !device()->motorController()->isConnected(),
                                 waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(device()->beamReport().state == BeamReport::State::Blocked
                                     || device()->beamReport().state == BeamReport::State::MayBeOpen,
                                 waitMs);
        const double density = card->state().densityInBeam;
        // The card holds a blocking filter exactly in the blocked rows.
        QVERIFY2((density >= 3.0) == blocked, qPrintable(QString::number(density)));
        QVERIFY(!card->state().moving.value(3));
        // The label contains the row's message and shows it unless the row expects none; when
        // blocked, it says nothing about the beam.
        QVERIFY2(failure->text().contains(message), qPrintable(failure->text()));
        QVERIFY(!failure->isHidden() || message.isEmpty());
        if (blocked)
            QVERIFY2(!failure->text().contains(QStringLiteral("Laserstrahl")), qPrintable(failure->text()));
        // A camera loss ends the mode: no mode and no checked button. The camera is then restored
        // and the device must become ready.
        if (kind == "exposure" || kind == "switch") {
            QCOMPARE(device()->currentMode(), RamanSpectrometerDevice::ModeNone);
            for (const char *name : {"tButtVideo", "tButtSpecPeview", "tButtSpecExposure"})
                QVERIFY2(!child<QToolButton>(window.get(), name)->isChecked(), name);
            AsiSimulation::setCameraPresent(camera, true);
            QVERIFY(deviceReady(device()));
        }
        if (kind == "referencing") {
            // The next test starts from a fresh referencing.
            card->setAxisStalled(detail.toInt(), false);
            card->unplug();
            QVERIFY(QTest::qWaitFor([this] { return !device()->motorController()->isConnected(); }, waitMs));
        }
    }

    // What the window says of the beam holds while it is true: the news
    // that a beam said to be open is blocked goes once a preview opens it,
    // and the card pulled again is said again.
    void beamTextsFollowTheBeam()
    {
        auto window = makeMainWindow(device());
        QVERIFY(settled(RamanSpectrometerDevice::ModeNone));
        child<QComboBox>(window.get(), "cBoxSensitivity")->setCurrentIndex(0);
        auto *failure = child<QLabel>(window.get(), "labelFailure");
        const QString blockedNews = QStringLiteral("Der Laserstrahl ist jetzt blockiert.");
        const QString cardAway = QStringLiteral("die Motorcontroller-Karte ist nicht verbunden");
        card->unplug();
        QVERIFY(QTest::qWaitFor([this] { return !device()->motorController()->isConnected(); }, waitMs));
        // A Stop with the card away says that the card is not connected.
        window->findChild<QAction *>(QStringLiteral("actionStop"))->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(failure->text().contains(cardAway), waitMs);
        QVERIFY(plugInAgain(*card, device()));
        // Once the card is back, the referencing blocks the beam and the status bar brings the
        // news.
        QTRY_COMPARE_WITH_TIMEOUT(window->statusBar()->currentMessage(), blockedNews, waitMs);
        // Of the beam nothing stays; the lost link stays said.
        QCOMPARE(failure->text(), cardLinkLost);

        // A preview at ND 0.0 opens the beam, and the news that it was blocked must go.
        child<QToolButton>(window.get(), "tButtSpecPeview")->click();
        QVERIFY(settled(RamanSpectrometerDevice::ModePreviewActive));
        QCOMPARE(card->state().densityInBeam, 0.0);
        QTRY_VERIFY2_WITH_TIMEOUT(!window->statusBar()->currentMessage().contains(QStringLiteral("blockiert")),
                                  qPrintable(window->statusBar()->currentMessage()), waitMs);

        // Pulled during the preview, the card leaves the label saying the beam may be open and
        // why.
        card->unplug();
        QTRY_VERIFY_WITH_TIMEOUT(failure->text().contains(cardAway), waitMs);
        QVERIFY(failure->text().contains(QStringLiteral("möglicherweise nicht blockiert")));
        QVERIFY(!failure->isHidden());
        QVERIFY2(window->statusBar()->currentMessage().contains(cardAway),
                 qPrintable(window->statusBar()->currentMessage()));
        QVERIFY(plugInAgain(*card, device()));
        QVERIFY(card->state().densityInBeam >= 3.0);
        // Back again, the beam is blocked; the label keeps the preview's end.
        QTRY_COMPARE_WITH_TIMEOUT(window->statusBar()->currentMessage(), blockedNews, waitMs);
        // Of the beam nothing stays; the preview's end stays said.
        QCOMPARE(failure->text(), QStringLiteral("Modus \"Vorschau\" beendet: die Verbindung zur Motorcontroller-Karte "
                                                 "war unterbrochen, die Achsen werden neu referenziert."));
    }

    // Whatever the device is doing, a card with a filter below 3.0 in the
    // beam is never left unsaid while no mode uses the beam: through the
    // referencing after a replug with an axis held, and through Stops with
    // the wheel held. The warning stays while the device tries to block.
    void openBeamIsNeverUnsaid_data()
    {
        QTest::addColumn<QString>("event");
        QTest::addColumn<bool>("blocked"); // the card holds a blocking filter at the end
        QTest::newRow("replug, beam splitter held") << "replug:1" << true;
        QTest::newRow("replug, filter wheel held") << "replug:3" << false;
        QTest::newRow("Stops with the filter wheel held") << "stops:3" << false;
    }

    void openBeamIsNeverUnsaid()
    {
        QFETCH(QString, event);
        QFETCH(bool, blocked);
        const QString kind = event.section(QLatin1Char(':'), 0, 0);
        const int held = event.section(QLatin1Char(':'), 1).toInt();
        const ShortInstrumentTimeouts shortTimeouts;
        auto window = makeMainWindow(device());
        QVERIFY(settled(RamanSpectrometerDevice::ModeNone));
        window->show();
        child<QComboBox>(window.get(), "cBoxSensitivity")->setCurrentIndex(0);
        child<QToolButton>(window.get(), "tButtSpecPeview")->click();
        QVERIFY(settled(RamanSpectrometerDevice::ModePreviewActive));
        QCOMPARE(card->state().densityInBeam, 0.0);
        auto *failure = child<QLabel>(window.get(), "labelFailure");
        const auto stopNow = [&window] { window->findChild<QAction *>(QStringLiteral("actionStop"))->trigger(); };
        // Stop's work is over when the wheel is free and the beam report says possibly open.
        const auto stopEnded = [this] {
            return device()->wheelUse() == RamanSpectrometerDevice::WheelUse::Free
                   && device()->beamReport().state == BeamReport::State::MayBeOpen;
        };

        // The mode ends with the beam said to be possibly open.
        if (kind == "replug") {
            card->unplug();
        } else {
            card->setAxisStalled(held, true);
            stopNow();
        }
        QTRY_VERIFY_WITH_TIMEOUT(failure->text().contains(QStringLiteral("Laserstrahl")) && stopEnded(), waitMs);
        QCOMPARE(card->state().densityInBeam, 0.0);

        int samples = 0;
        QStringList unsaid;
        QTimer sampler;
        // Every 5 ms, a sample with less than 3.0 on the card and no beam warning in the label is
        // recorded with the status bar's text.
        connect(&sampler, &QTimer::timeout, this, [&] {
            ++samples;
            const bool warned = !failure->isHidden() && failure->text().contains(QStringLiteral("Laserstrahl"));
            if (card->state().densityInBeam < 3.0 && !warned)
                unsaid << QStringLiteral("%1: %2").arg(samples).arg(window->statusBar()->currentMessage());
        });
        sampler.start(5);
        // Replugged with the row's axis held, the referencing gives up; the wait then covers the
        // wheel's fate.
        if (kind == "replug") {
            card->setAxisStalled(held, true);
            QVERIFY(card->plugIn());
            QTRY_VERIFY_WITH_TIMEOUT(device()->isLockedAfterReferencing(), waitMs);
            QTRY_VERIFY_WITH_TIMEOUT(device()->wheelUse() == RamanSpectrometerDevice::WheelUse::Free
                                         && !card->state().programRunning
                                         && (device()->beamReport().state == BeamReport::State::Blocked
                                             || device()->beamReport().state == BeamReport::State::MayBeOpen),
                                     waitMs);
        } else {
            // Three Stops in a row, each waiting for Stop to take the wheel and then give up on
            // it.
            for (int round = 0; round < 3; ++round) {
                stopNow();
                QTRY_VERIFY_WITH_TIMEOUT(device()->wheelUse() != RamanSpectrometerDevice::WheelUse::Free, waitMs);
                QTRY_VERIFY_WITH_TIMEOUT(stopEnded(), waitMs);
            }
        }
        sampler.stop();
        // More than ten samples show that the sampler ran.
        QVERIFY(samples > 10);
        QVERIFY2(unsaid.isEmpty(), qPrintable(unsaid.join(QLatin1Char('\n'))));
        QCOMPARE(card->state().densityInBeam >= 3.0, blocked);
        // A warning remains exactly when the beam stays open.
        QCOMPARE(failure->text().contains(QStringLiteral("Laserstrahl")), !blocked);

        card->setAxisStalled(held, false);
        if (kind == "replug") {
            // The next test starts from a fresh referencing.
            card->unplug();
            QVERIFY(QTest::qWaitFor([this] { return !device()->motorController()->isConnected(); }, waitMs));
        }
    }

    // The news that the beam is blocked goes the moment the wheel leaves
    // the blocking filter, here for a preview whose switch still waits for
    // a held beam splitter.
    void blockedNewsGoesWithTheBlockingFilter()
    {
        // Short time-outs, so the held wheel's moves and reference run give up within the test's
        // waits.
        const ShortInstrumentTimeouts shortTimeouts;
        auto window = makeMainWindow(device());
        QVERIFY(settled(RamanSpectrometerDevice::ModeNone));
        child<QComboBox>(window.get(), "cBoxSensitivity")->setCurrentIndex(0);
        const QString blockedNews = QStringLiteral("Der Laserstrahl ist jetzt blockiert.");
        // A video at the chosen ND 0.0; switching its laser off with the wheel held leaves the
        // beam possibly open.
        window->findChild<QAction *>(QStringLiteral("actionVideo"))->trigger();
        QVERIFY(settled(RamanSpectrometerDevice::ModeVideoColorActive));
        // The laser switched off with the wheel held: the filter is unknown
        // and the device's reference run fails too.
        card->setAxisStalled(3, true);
        child<QCheckBox>(topLevel<VideoAcquisitionWindow>(), "cBoxEnableLaser")->click();
        QTRY_VERIFY_WITH_TIMEOUT(device()->beamReport().state == BeamReport::State::MayBeOpen
                                     && device()->wheelUse() == RamanSpectrometerDevice::WheelUse::Free,
                                 waitMs);
        card->setAxisStalled(3, false);
        // Freed, the wheel's Init in the service dialog blocks the beam at 100.0, and the blocked
        // news appears while the video goes on.
        child<QPushButton>(window->findChild<MotorControlDialog *>(), "ButtMot3Init")->click();
        QTRY_COMPARE_WITH_TIMEOUT(window->statusBar()->currentMessage(), blockedNews, waitMs);
        QCOMPARE(card->state().densityInBeam, 100.0);
        QCOMPARE(device()->currentMode(), RamanSpectrometerDevice::ModeVideoColorActive);

        int shownOpen = 0;
        QTimer sampler;
        // Counts samples where the card holds less than 3.0 while the status bar still says the
        // beam is blocked; the count must stay 0.
        connect(&sampler, &QTimer::timeout, this, [&] {
            if (card->state().densityInBeam < 3.0 && window->statusBar()->currentMessage() == blockedNews)
                ++shownOpen;
        });
        sampler.start(5);
        // The preview's switch turns the wheel from 100.0 to ND 0.0; the news must be gone before
        // that filter arrives.
        window->findChild<QAction *>(QStringLiteral("actionVorschau"))->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(AsiSimulation::isCapturingVideo(AsiSimulation::SpectralCamera)
                                     && device()->beamReport().state == BeamReport::State::InUse,
                                 waitMs);
        QCOMPARE(card->state().densityInBeam, 0.0);
        QCOMPARE(device()->currentMode(), RamanSpectrometerDevice::ModePreviewActive);
        QVERIFY2(window->statusBar()->currentMessage() != blockedNews,
                 qPrintable(window->statusBar()->currentMessage()));
        sampler.stop();
        QCOMPARE(shownOpen, 0);
        window->findChild<QAction *>(QStringLiteral("actionStop"))->trigger();
        QVERIFY(settled(RamanSpectrometerDevice::ModeNone));
        QVERIFY(card->state().densityInBeam >= 3.0);
    }

    // A step of the service dialog that timed out with the wheel held is
    // stopped on the card; the filter in the beam is unknown then, and the
    // device's rule references the wheel, saying so, once it is free.
    void timedOutDialogStepIsLookedAtAgain()
    {
        const ShortInstrumentTimeouts shortTimeouts;
        auto window = makeMainWindow(device());
        QVERIFY(settled(RamanSpectrometerDevice::ModeNone));
        window->show();
        child<QComboBox>(window.get(), "cBoxSensitivity")->setCurrentIndex(0);
        window->findChild<QAction *>(QStringLiteral("actionAufnahme"))->trigger();
        QVERIFY(settled(RamanSpectrometerDevice::ModeAcquisition));
        // The exposure mode rests with ND 3.0 in the beam.
        QCOMPARE(card->state().densityInBeam, 3.0);
        auto *failure = child<QLabel>(window.get(), "labelFailure");
        card->setAxisStalled(3, true);
        // A next-filter step with the wheel held times out.
        child<QPushButton>(window->findChild<MotorControlDialog *>(), "ButtMot3NextFilter")->click();
        QVERIFY(device()->filterWheel()->isMoving());
        // The rule's reference run starts once the step was given up.
        QTRY_VERIFY_WITH_TIMEOUT(card->state().programRunning && card->state().programEntries.last() == 3, waitMs);
        // The card still holds 3.0, while the wheel's filter is recorded as unknown.
        QCOMPARE(card->state().densityInBeam, 3.0);
        QCOMPARE(device()->filterWheel()->currentFilter(), -1);
        QTRY_VERIFY_WITH_TIMEOUT(failure->text().contains(QStringLiteral("Referenzfahrt des Filterrads")), waitMs);
        card->setAxisStalled(3, false);
        QTRY_VERIFY_WITH_TIMEOUT(device()->beamReport().state == BeamReport::State::Blocked
                                     && !card->state().programRunning,
                                 waitMs);
        // Freed, the reference run ends at 100.0, the status bar says why it ran, and the label
        // hides.
        QCOMPARE(card->state().densityInBeam, 100.0);
        QCOMPARE(window->statusBar()->currentMessage(),
                 QStringLiteral("Der Filter im Strahl war unbekannt: die Referenzfahrt des Filterrads hat den "
                                "Laserstrahl blockiert."));
        QVERIFY(failure->isHidden());
    }

    // A filter below 3.0 chosen by hand is a use of the beam: the window
    // says which, the laser box shows the laser on, nothing turns it back
    // until Stop, which ends it as any use.
    void filterChosenByHandIsSaid_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("button"); // of the service dialog
        QTest::addColumn<double>("chosen");
        // From ND 3.0 at rest, the next filter is ND 0.0.
        QTest::newRow("idle") << "none" << "ButtMot3NextFilter" << 0.0;
        // From 100.0, after the laser went off in the video, the previous filter is ND 1.0.
        QTest::newRow("video with the laser off") << "video" << "ButtMot3PrevFilter" << 1.0;
    }

    void filterChosenByHandIsSaid()
    {
        QFETCH(QString, mode);
        QFETCH(QString, button);
        QFETCH(double, chosen);
        auto window = makeMainWindow(device());
        QVERIFY(settled(RamanSpectrometerDevice::ModeNone));
        window->show();
        auto *failure = child<QLabel>(window.get(), "labelFailure");
        auto *laser = child<QCheckBox>(topLevel<VideoAcquisitionWindow>(), "cBoxEnableLaser");
        if (mode == "video") {
            window->findChild<QAction *>(QStringLiteral("actionVideo"))->trigger();
            QVERIFY(settled(RamanSpectrometerDevice::ModeVideoColorActive));
            QVERIFY(laser->isChecked());
            // Switching the laser off in the video blocks the beam at 100.0 and unchecks the laser
            // box.
            laser->click();
            QTRY_VERIFY_WITH_TIMEOUT(device()->beamReport().state == BeamReport::State::Blocked
                                         && device()->beamReport().density == 100.0,
                                     waitMs);
            QCOMPARE(card->state().densityInBeam, 100.0);
            QVERIFY(!laser->isChecked());
        } else {
            window->findChild<QAction *>(QStringLiteral("actionStop"))->trigger();
            QVERIFY(settled(RamanSpectrometerDevice::ModeNone));
            QCOMPARE(card->state().densityInBeam, 3.0);
        }
        child<QPushButton>(window->findChild<MotorControlDialog *>(), qPrintable(button))->click();
        // One decimal: 0.0 gives "Filter ND 0.0 von Hand gewählt".
        const QString said = QStringLiteral("Filter ND %1 von Hand gewählt").arg(chosen, 0, 'f', 1);
        QTRY_VERIFY_WITH_TIMEOUT(failure->text().contains(said), waitMs);
        QCOMPARE(card->state().densityInBeam, chosen);
        QVERIFY(!failure->isHidden());
        // A filter below 3.0 chosen by hand shows the laser as on.
        QVERIFY(laser->isChecked());
        if (mode == "none") {
            // An unrelated event leaves it: a camera away and back.
            AsiSimulation::setCameraPresent(AsiSimulation::ImagingCamera, false);
            QTRY_VERIFY_WITH_TIMEOUT(!device()->isConnected(), waitMs);
            AsiSimulation::setCameraPresent(AsiSimulation::ImagingCamera, true);
            QTRY_VERIFY_WITH_TIMEOUT(device()->isConnected(), waitMs);
            QVERIFY(camerasCaughtUp(device()));
            QCOMPARE(card->state().densityInBeam, chosen);
            QVERIFY(failure->text().contains(said));
        }
        // Stop ends the choice: the beam is blocked and the text goes.
        window->findChild<QAction *>(QStringLiteral("actionStop"))->trigger();
        QVERIFY(settled(RamanSpectrometerDevice::ModeNone));
        QVERIFY(card->state().densityInBeam >= 3.0);
        QTRY_VERIFY_WITH_TIMEOUT(!failure->text().contains(said), waitMs);
    }

    // A camera lost in a preview while the card is away ends the preview;
    // the window says the beam may be open, and nothing of a Stop.
    void cameraLostWithTheCardAway()
    {
        auto window = makeMainWindow(device());
        QVERIFY(settled(RamanSpectrometerDevice::ModeNone));
        window->show();
        child<QComboBox>(window.get(), "cBoxSensitivity")->setCurrentIndex(0);
        child<QToolButton>(window.get(), "tButtSpecPeview")->click();
        QVERIFY(settled(RamanSpectrometerDevice::ModePreviewActive));
        auto *failure = child<QLabel>(window.get(), "labelFailure");
        card->unplug();
        // With the card away during the preview, the beam may be open.
        QTRY_VERIFY_WITH_TIMEOUT(
            failure->text().contains(QStringLiteral(
                "Der Laserstrahl ist möglicherweise nicht blockiert: die Motorcontroller-Karte ist nicht verbunden.")),
            waitMs);
        // Then the spectral camera goes too: the preview ends with its reason, and no Stop text is
        // added.
        AsiSimulation::setCameraPresent(AsiSimulation::SpectralCamera, false);
        QTRY_VERIFY_WITH_TIMEOUT(failure->text().contains(QStringLiteral(
                                     "Modus \"Vorschau\" beendet: die Spektralkamera ist nicht mehr verbunden.")),
                                 waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(device()->currentMode() != RamanSpectrometerDevice::ModeInTransition, waitMs);
        QVERIFY(device()->currentMode() != RamanSpectrometerDevice::ModePreviewActive);
        QVERIFY2(!failure->text().contains(QStringLiteral("Stopp")), qPrintable(failure->text()));
        QVERIFY(failure->text().contains(QStringLiteral("möglicherweise nicht blockiert")));
        for (const char *name : {"tButtVideo", "tButtSpecPeview", "tButtSpecExposure"})
            QVERIFY2(!child<QToolButton>(window.get(), name)->isChecked(), name);
        AsiSimulation::setCameraPresent(AsiSimulation::SpectralCamera, true);
        // Both back, the referencing blocks the beam.
        QVERIFY(plugInAgain(*card, device()));
        QVERIFY(card->state().densityInBeam >= 3.0);
    }

    // Stop during an exposure blocks the beam, ends the countdown and says
    // that the exposure was stopped and is not kept.
    void stopDuringAnExposure()
    {
        auto window = makeMainWindow(device());
        QVERIFY(settled(RamanSpectrometerDevice::ModeNone));
        child<QComboBox>(window.get(), "cBoxSensitivity")->setCurrentIndex(0);
        window->setupOperationMode(RamanSpectrometerDevice::ModeAcquisition);
        QVERIFY(settled(RamanSpectrometerDevice::ModeAcquisition));
        child<QSpinBox>(window.get(), "sBoxExposureTime")->setValue(10);
        auto *rest = child<QLineEdit>(window.get(), "EditRestzeit");
        const QColor idleBase = rest->palette().color(QPalette::Base);
        child<QPushButton>(window.get(), "ButtStartSingleShot")->click();
        // With 10 s, the countdown shows 9 on red within its first second.
        QTRY_VERIFY_WITH_TIMEOUT(rest->text() == QStringLiteral("9"), waitMs);
        QCOMPARE(rest->palette().color(QPalette::Base), QColor(Qt::red));
        QCOMPARE(card->state().densityInBeam, 0.0);
        window->findChild<QAction *>(QStringLiteral("actionStop"))->trigger();
        // Stop resets the countdown before any event loop runs.
        QCOMPARE(rest->text(), QStringLiteral("0"));
        QCOMPARE(rest->palette().color(QPalette::Base), idleBase);
        auto *failure = child<QLabel>(window.get(), "labelFailure");
        QVERIFY2(failure->text().contains(QStringLiteral("Die Belichtung wurde gestoppt und wird nicht gespeichert.")),
                 qPrintable(failure->text()));
        QVERIFY(settled(RamanSpectrometerDevice::ModeNone));
        QVERIFY(camerasCaughtUp(device()));
        QVERIFY(card->state().densityInBeam >= 3.0);
        QCOMPARE(rest->text(), QStringLiteral("0"));
    }

    // The video window's laser box and the window's filter slots move the
    // wheel only while the device does not: also in the gaps of Stop where
    // the wheel stands still, they are refused with the reason the service
    // dialog gives, and the wheel ends blocked.
    void handFilterRequestsAreRefusedWhileTheDeviceMovesTheWheel_data()
    {
        QTest::addColumn<QString>("gap");
        QTest::addColumn<QString>("request");
        // Each request in each of three gaps gives six rows.
        for (const char *request : {"laser box", "filter slot"}) {
            QTest::addRow("%s, Stop waits for the beam splitter", request) << "splitter" << request;
            QTest::addRow("%s, Stop's blocker waits for an objective change", request) << "objectives" << request;
            QTest::addRow("%s, Stop's move", request) << "move" << request;
        }
    }

    void handFilterRequestsAreRefusedWhileTheDeviceMovesTheWheel()
    {
        QFETCH(QString, gap);
        QFETCH(QString, request);
        auto window = makeMainWindow(device());
        QVERIFY(settled(RamanSpectrometerDevice::ModeNone));
        child<QComboBox>(window.get(), "cBoxSensitivity")->setCurrentIndex(0);
        child<QToolButton>(window.get(), "tButtSpecPeview")->click();
        QVERIFY(settled(RamanSpectrometerDevice::ModePreviewActive));
        const auto stopNow = [&window] { window->findChild<QAction *>(QStringLiteral("actionStop"))->trigger(); };
        bool inGap = false;
        if (gap == "splitter") {
            // A video requested with the splitter held: Stop waits for its move.
            card->setAxisStalled(1, true);
            window->findChild<QAction *>(QStringLiteral("actionVideo"))->trigger();
            QTRY_VERIFY_WITH_TIMEOUT(device()->motorController()->isAxisBusy(1) && !card->state().moving.value(3)
                                         && !device()->filterWheel()->isMoving(),
                                     waitMs);
            stopNow();
            // Checked right after Stop, so inGap reflects the gap before anything moves.
            inGap = !card->state().moving.value(3) && !device()->beamBlocker()->isWorking();
        } else if (gap == "objectives") {
            // The filter unknown: the blocker waits for the whole change.
            QVERIFY(stopBetweenObjectiveSteps(*window));
            // The blocker waits for the revolver's change while the wheel stands.
            QTRY_VERIFY_WITH_TIMEOUT(device()->beamBlocker()->isWorking(), waitMs);
            inGap = device()->objectiveRevolver()->isBusy() && !card->state().moving.value(3);
        } else {
            // The move row catches Stop's own wheel move, slowed to 85000 steps a second.
            card->setStepsPerSecond(85000);
            const int moves = card->state().weakestCrossed.size();
            stopNow();
            QTRY_VERIFY_WITH_TIMEOUT(card->state().weakestCrossed.size() > moves && card->state().moving.value(3),
                                     waitMs);
            inGap = true;
        }
        QVERIFY(inGap);
        if (request == "laser box") {
            auto *laser = child<QCheckBox>(topLevel<VideoAcquisitionWindow>(), "cBoxEnableLaser");
            // The laser box's click is undone: its check state stays what it showed.
            const bool shown = laser->isChecked();
            laser->click();
            QCOMPARE(laser->isChecked(), shown);
        } else {
            // The window's filter slot for ND 0.0 is refused the same way.
            window->moveToNDFilter(0.0);
        }
        const QString message = window->statusBar()->currentMessage();
        QCOMPARE(message, QStringLiteral("Befehl an das Filterrad abgelehnt: Stopp blockiert gerade den Laserstrahl."));
        // Freed for the splitter row; the other rows never held axis 1.
        card->setAxisStalled(1, false);
        QVERIFY(settled(RamanSpectrometerDevice::ModeNone));
        QVERIFY(!card->state().moving.value(3));
        QVERIFY(card->state().densityInBeam >= 3.0);
    }

    // A preview requested while the service dialog moves a slide or runs a
    // card program fails at once, its beam splitter refused; its wheel move
    // brings no filter below ND 3.0, the beam stays blocked, and the window
    // never calls it a choice by hand.
    void failedSwitchEndsWithTheBeamBlocked_data()
    {
        QTest::addColumn<QString>("button"); // of the service dialog
        QTest::addColumn<bool>("stopFirst");
        // Three rows Stop the video first, so the splitter is on and the wheel blocking; the last
        // presses BS Aus while the video still runs.
        QTest::newRow("BS Aus after Stop") << "ButtBSAus" << true;
        QTest::newRow("Cal Aus after Stop") << "ButtCalAus" << true;
        QTest::newRow("revolver's Init after Stop") << "ButtMot4Init" << true;
        QTest::newRow("BS Aus in the video") << "ButtBSAus" << false;
    }

    void failedSwitchEndsWithTheBeamBlocked()
    {
        QFETCH(QString, button);
        QFETCH(bool, stopFirst);
        auto window = makeMainWindow(device());
        QVERIFY(settled(RamanSpectrometerDevice::ModeNone));
        window->show();
        child<QComboBox>(window.get(), "cBoxSensitivity")->setCurrentIndex(0);
        window->findChild<QAction *>(QStringLiteral("actionVideo"))->trigger();
        QVERIFY(settled(RamanSpectrometerDevice::ModeVideoColorActive));
        if (stopFirst) {
            window->findChild<QAction *>(QStringLiteral("actionStop"))->trigger();
            QVERIFY(settled(RamanSpectrometerDevice::ModeNone));
        }
        QVERIFY(device()->beamSplitterMotor()->isOn());
        QVERIFY(card->state().densityInBeam >= 3.0);
        card->setStepsPerSecond(100000); // half a second a filter
        auto *failure = child<QLabel>(window.get(), "labelFailure");
        QStringList saidByHand;
        QTimer sampler;
        // Records any label text that calls the filter a choice by hand; there must be none.
        connect(&sampler, &QTimer::timeout, this, [&] {
            if (failure->text().contains(QStringLiteral("von Hand")))
                saidByHand << failure->text();
        });
        sampler.start(5);
        const int movesBefore = card->state().weakestCrossed.size();
        // The service dialog's command starts before the preview request, which then fails at
        // once.
        child<QPushButton>(window->findChild<MotorControlDialog *>(), qPrintable(button))->click();
        window->findChild<QAction *>(QStringLiteral("actionVorschau"))->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(device()->currentMode() == RamanSpectrometerDevice::ModeInvalid, waitMs);
        // True when axes 1 to 4 stand, no program runs, the wheel is free and the beam is reported
        // blocked.
        const auto allEnded = [this] {
            const SimulatedTmclCard::State state = card->state();
            for (int axis = 1; axis <= 4; ++axis)
                if (state.moving.value(axis))
                    return false;
            return !state.programRunning && device()->wheelUse() == RamanSpectrometerDevice::WheelUse::Free
                   && device()->beamReport().state == BeamReport::State::Blocked;
        };
        QTRY_VERIFY_WITH_TIMEOUT(allEnded(), waitMs);
        sampler.stop();
        card->setStepsPerSecond(fastSteps);
        // Every wheel move since the click stayed at 3.0 or more.
        for (double crossed : card->state().weakestCrossed.mid(movesBefore))
            QVERIFY2(crossed >= 3.0, qPrintable(QString::number(crossed)));
        QVERIFY2(card->state().densityInBeam >= 3.0, qPrintable(QString::number(card->state().densityInBeam)));
        QVERIFY2(saidByHand.isEmpty(), qPrintable(saidByHand.join(QLatin1Char('\n'))));
        QVERIFY2(failure->text().contains(QStringLiteral("Wechsel in den Modus \"Vorschau\" fehlgeschlagen")),
                 qPrintable(failure->text()));
        QVERIFY2(!failure->text().contains(QStringLiteral("Laserstrahl")), qPrintable(failure->text()));
    }

    // Closing right after the start runs no slot of the window: the box
    // about the empty library, which the library load would open, stays
    // away, and the beam is blocked.
    void closingRightAfterTheStartOpensNoOtherBox()
    {
        bool moved = false;
        // The device itself, with no window yet, puts ND 0.0 in the beam by hand.
        connect(device()->selectFilterByHand(0.0, 0.0), &PendingMotion::completed, [&moved] { moved = true; });
        QTRY_VERIFY_WITH_TIMEOUT(moved, waitMs);
        QCOMPARE(card->state().densityInBeam, 0.0);
        card->setStepsPerSecond(50000); // a second's wait for the blocking filter
        QStringList boxes;
        QTimer watcher;
        // Every 10 ms any message box is recorded and closed.
        connect(&watcher, &QTimer::timeout, [&boxes] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                boxes << box->windowTitle();
                box->done(QMessageBox::Ok);
            }
        });
        watcher.start(10);
        // Built directly and closed at once, with no event loop run in between, yet close must
        // still block the beam.
        auto window = std::make_unique<MainWindow>(device());
        QVERIFY(window->close());
        QVERIFY(quitWasRequested());
        watcher.stop();
        QVERIFY2(boxes.isEmpty(), qPrintable(boxes.join(QLatin1Char(','))));
        QVERIFY(card->state().densityInBeam >= 3.0);
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The window never leaves a filter below ND 3.0 in an unused beam
    // unsaid while the device waits: the rule's reference run of a held
    // wheel (after a replug, and again after a camera is back), a blocking
    // that waits for the card's program slot, and Stop during a switch's
    // wheel move that does not end (its end message lost, or the wheel held).
    void beamWarningStandsThroughEveryWait_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::newRow("reference run of a held wheel after a replug") << "replug";
        QTest::newRow("reference run of a held wheel after a camera is back") << "camera";
        QTest::newRow("blocking waits for the program slot") << "slot";
        QTest::newRow("Stop, the wheel's end message lost") << "lost";
        QTest::newRow("Stop, the wheel held") << "held";
        QTest::newRow("Stop in a preview, the wheel held") << "held in preview";
    }

    void beamWarningStandsThroughEveryWait()
    {
        QFETCH(QString, situation);
        // Shorter time-outs for the whole function, so held axes are given up within the test's
        // waits.
        const ShortInstrumentTimeouts shortTimeouts(5000, 5000);
        auto window = makeMainWindow(device());
        QVERIFY(settled(RamanSpectrometerDevice::ModeNone));
        window->show();
        child<QComboBox>(window.get(), "cBoxSensitivity")->setCurrentIndex(0);
        auto *dialog = window->findChild<MotorControlDialog *>();
        ControllerInterface *controller = device()->motorController();
        QList<BeamReport::State> states;
        // Collects every beam report state, so a ReferencingWheel passed through quickly is still
        // seen.
        connect(device(), &RamanSpectrometerDevice::beamReportChanged, window.get(),
                [&] { states << device()->beamReport().state; });
        const auto stop = [&] { window->findChild<QAction *>(QStringLiteral("actionStop"))->trigger(); };
        // Watches card, device and window from here on; its silent and false-blocked spans are
        // checked at the end.
        BeamWatch watch(*card, *device(), *window);

        if (situation == "replug" || situation == "camera" || situation == "slot") {
            // The replug, camera and slot rows start from ND 0.0 chosen by hand and accepted by
            // the device.
            QVERIFY(device()->acceptHandWheelCommand());
            bool chosen = false;
            connect(device()->filterWheel()->selectFilter(0.0, 0.0), &PendingMotion::completed,
                    [&chosen] { chosen = true; });
            QTRY_VERIFY_WITH_TIMEOUT(chosen && device()->beamReport().state == BeamReport::State::ChosenByHand,
                                     stepMs);
            QCOMPARE(card->state().densityInBeam, 0.0);
        }
        if (situation == "replug" || situation == "camera") {
            // The wheel is held through the replug, so the referencing fails on it, and so does
            // the rule's reference run after it.
            card->setAxisStalled(3, true);
            card->unplug();
            QTRY_VERIFY_WITH_TIMEOUT(!controller->isConnected(), stepMs);
            QVERIFY(card->plugIn());
            // The referencing fails on the held wheel; the rule's reference run then too.
            QTRY_VERIFY_WITH_TIMEOUT(states.contains(BeamReport::State::ReferencingWheel)
                                         && device()->beamReport().state == BeamReport::State::MayBeOpen,
                                     waitMs);
            if (situation == "camera") {
                states.clear();
                // The imaging camera going away and coming back starts the rule's reference run
                // again, which fails on the held wheel too.
                AsiSimulation::setCameraPresent(AsiSimulation::ImagingCamera, false);
                QTRY_VERIFY_WITH_TIMEOUT(!device()->imagingCamera()->isConnected(), stepMs);
                AsiSimulation::setCameraPresent(AsiSimulation::ImagingCamera, true);
                QTRY_VERIFY_WITH_TIMEOUT(states.contains(BeamReport::State::ReferencingWheel)
                                             && device()->beamReport().state == BeamReport::State::MayBeOpen,
                                         waitMs);
            }
            // A new connection references every axis again.
            card->setAxisStalled(3, false);
            card->unplug();
            QTRY_VERIFY_WITH_TIMEOUT(!controller->isConnected(), stepMs);
            QVERIFY(plugInAgain(*card, device()));
        } else if (situation == "slot") {
            // The revolver's held Init takes the program slot. A 40 ms jog makes the filter
            // unknown, and the blocking waits for the slot.
            card->setAxisStalled(4, true);
            child<QPushButton>(dialog, "ButtMot4Init")->click();
            QVERIFY(controller->isAxisBusy(ControllerInterface::programAxis));
            auto *jog = child<QToolButton>(dialog, "tButtMot3Left");
            QTest::mousePress(jog, Qt::LeftButton);
            QTest::qWait(40);
            QTest::mouseRelease(jog, Qt::LeftButton);
            QCOMPARE(device()->filterWheel()->currentFilter(), -1);
            QTRY_COMPARE_WITH_TIMEOUT(device()->wheelUse(), RamanSpectrometerDevice::WheelUse::Blocking, stepMs);
            // The revolver held for a while, then freed: its Init ends.
            QTimer::singleShot(2500, this, [this] { card->setAxisStalled(4, false); });
        } else {
            if (situation == "lost") {
                // In the preview's mode, the card reports the end of every
                // axis's move but the wheel's; the preview's start brings ND 0.0.
                window->findChild<QAction *>(QStringLiteral("actionVorschau"))->trigger();
                QVERIFY(settled(RamanSpectrometerDevice::ModePreviewActive));
                child<QPushButton>(window.get(), "ButtStopCamSpPreview")->click();
                QVERIFY(settled(RamanSpectrometerDevice::ModePreview));
                QTRY_VERIFY_WITH_TIMEOUT(card->state().densityInBeam >= 3.0 && wheelAtRest(), stepMs);
                // 63 & ~(1 << 3) is 55: bits 0 to 5 are set except bit 3, the wheel's axis.
                controller->requestTargetPositionReached(quint8(63 & ~(1 << 3)));
                // The preview's start moves the wheel to ND 0.0, but without its end message the
                // device stays in transition.
                child<QPushButton>(window.get(), "ButtStartVideo")->click();
                QTRY_VERIFY_WITH_TIMEOUT(card->state().densityInBeam == 0.0 && !card->state().moving.value(3),
                                         stepMs);
                QCOMPARE(device()->currentMode(), RamanSpectrometerDevice::ModeInTransition);
            } else {
                window->findChild<QAction *>(QStringLiteral("actionVorschau"))->trigger();
                QVERIFY(settled(RamanSpectrometerDevice::ModePreviewActive));
                QCOMPARE(card->state().densityInBeam, 0.0);
                card->setAxisStalled(3, true);
                // The held row also requests an exposure, so that switch's move is running when
                // Stop comes.
                if (situation == "held") {
                    window->findChild<QAction *>(QStringLiteral("actionAufnahme"))->trigger();
                    QTRY_VERIFY_WITH_TIMEOUT(device()->filterWheel()->isMoving(), stepMs);
                }
            }
            // Held, the blocking's own move does not end either.
            stop();
            if (situation.startsWith("held")) {
                QTRY_VERIFY_WITH_TIMEOUT(device()->currentMode() != RamanSpectrometerDevice::ModeInTransition,
                                         waitMs);
                const BeamReport report = device()->beamReport();
                // Stop ended without blocking: the report says possibly open, caused by Stop, and
                // the card still holds 0.0.
                QCOMPARE(report.state, BeamReport::State::MayBeOpen);
                QVERIFY(report.byStop);
                QCOMPARE(card->state().densityInBeam, 0.0);
                card->setAxisStalled(3, false);
            }
            // 63 sets bits 0 to 5, every axis's end, which releases the lost row's wait.
            controller->requestTargetPositionReached(63);
        }
        // The held rows need a second Stop now that the wheel is free.
        if (situation.startsWith("held"))
            stop();
        QTRY_VERIFY_WITH_TIMEOUT(device()->beamReport().state == BeamReport::State::Blocked
                                     && !card->state().programRunning && wheelAtRest(),
                                 waitMs);
        QVERIFY2(card->state().densityInBeam >= 3.0, qPrintable(QString::number(card->state().densityInBeam)));
        // Without its end message the wheel stood at ND 0.0 only briefly after Stop.
        if (situation != "lost")
            QVERIFY(watch.warned());
        // The longest spans without a warning, and with a false blocked news, stay within
        // beamSilenceLimit.
        QVERIFY2(watch.longestSilence() <= beamSilenceLimit,
                 qPrintable(QStringLiteral("%1 ms silent from: %2").arg(watch.longestSilence()).arg(watch.silentSample())));
        QVERIFY2(watch.longestFalseBlocked() <= beamSilenceLimit, qPrintable(watch.falseBlockedSample()));
    }

    // The service dialog's Init of the wheel, refused, says why in the dialog.
    void wheelInitRefusalSaysWhy_data()
    {
        QTest::addColumn<QString>("busy");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a card program runs") << "program" << "ein Programm der Motorcontroller-Karte läuft noch";
        QTest::newRow("a step by hand turns the wheel") << "step" << "das Filterrad wird gerade von Hand bewegt";
        // An objective change runs as a card program, so the reason given is the program's.
        QTest::newRow("an objective change") << "objective" << "ein Programm der Motorcontroller-Karte läuft noch";
        QTest::newRow("the card away") << "card" << "die Motorcontroller-Karte ist nicht verbunden";
    }

    void wheelInitRefusalSaysWhy()
    {
        QFETCH(QString, busy);
        QFETCH(QString, reason);
        auto window = makeMainWindow(device());
        QVERIFY(settled(RamanSpectrometerDevice::ModeNone));
        auto *dialog = window->findChild<MotorControlDialog *>();
        dialog->show();
        // Programs started so far, to show that the refused Init starts none.
        int programsBefore = card->state().programsStarted;
        if (busy == "program") {
            card->setAxisStalled(4, true);
            child<QPushButton>(dialog, "ButtMot4Init")->click();
        } else if (busy == "objective") {
            // A held revolver's Init before may have left its objective unknown.
            if (device()->objectiveRevolver()->currentObjective() < 0) {
                child<QPushButton>(dialog, "ButtMot4Init")->click();
                QTRY_VERIFY_WITH_TIMEOUT(device()->objectiveRevolver()->currentObjective() >= 0
                                             && !device()->objectiveRevolver()->isBusy(),
                                         waitMs);
                programsBefore = card->state().programsStarted;
            }
            card->setAxisStalled(4, true);
            objectiveStep(dialog)->click();
            QVERIFY(device()->objectiveRevolver()->isBusy());
        } else if (busy == "card") {
            card->unplug();
            QTRY_VERIFY_WITH_TIMEOUT(!device()->motorController()->isConnected(), waitMs);
        } else {
            card->setStepsPerSecond(100000); // half a second a filter
            child<QPushButton>(dialog, "ButtMot3NextFilter")->click();
        }
        if (busy != "card")
            QVERIFY(device()->motorController()->isAxisBusy(busy == "step" ? 3 : ControllerInterface::programAxis));
        const int programsAtClick = card->state().programsStarted;
        child<QPushButton>(dialog, "ButtMot3Init")->click();
        auto *refusal = child<QLabel>(dialog, "labelWheelRefusal");
        // The refusal text for the card row reads "Befehl an das Filterrad abgelehnt: die
        // Motorcontroller-Karte ist nicht verbunden."
        const QString text = QStringLiteral("Befehl an das Filterrad abgelehnt: %1.").arg(reason);
        QVERIFY(refusal->isVisible());
        QCOMPARE(refusal->text(), text);
        QVERIFY2(child<QLabel>(window.get(), "labelFailure")->text().contains(text),
                 qPrintable(child<QLabel>(window.get(), "labelFailure")->text()));
        // The dialog's poll leaves the refusal while its reason holds.
        QSignalSpy polls(child<QTimer>(dialog, "timerShowFilter"), &QTimer::timeout);
        QTRY_VERIFY_WITH_TIMEOUT(polls.size() >= 3, waitMs);
        if (busy != "step")
            QVERIFY(refusal->isVisible());
        QCOMPARE(card->state().programsStarted, programsAtClick);
        // The program and objective rows started one program before the click, the others none.
        QCOMPARE(programsAtClick, programsBefore + (busy == "program" || busy == "objective" ? 1 : 0));
        card->setAxisStalled(4, false);
        card->setStepsPerSecond(fastSteps);
        if (busy == "card")
            QVERIFY(plugInAgain(*card, device()));
        QTRY_VERIFY_WITH_TIMEOUT(!card->state().programRunning && wheelAtRest(), waitMs);
        window->findChild<QAction *>(QStringLiteral("actionStop"))->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(device()->beamReport().state, BeamReport::State::Blocked, waitMs);
    }

    // A mode requested while the device cannot take it says why in the
    // window, and takes nothing from a move by hand.
    void refusedModeRequestSaysWhy_data()
    {
        QTest::addColumn<QString>("mover");
        QTest::addColumn<QString>("text");
        QTest::newRow("a step by hand")
            << "hand" << "Modus \"Vorschau\" nicht gewählt: das Filterrad wird gerade von Hand bewegt.";
        QTest::newRow("a failed switch's wheel move")
            << "failed switch" << "Modus \"Aufnahme\" nicht gewählt: ein Moduswechsel bewegt gerade das Filterrad.";
    }

    void refusedModeRequestSaysWhy()
    {
        QFETCH(QString, mover);
        QFETCH(QString, text);
        auto window = makeMainWindow(device());
        QVERIFY(settled(RamanSpectrometerDevice::ModeNone));
        window->show();
        child<QComboBox>(window.get(), "cBoxSensitivity")->setCurrentIndex(0);
        auto *dialog = window->findChild<MotorControlDialog *>();
        auto *failure = child<QLabel>(window.get(), "labelFailure");
        // Counts log lines about a wheel move made neither by the device nor by a hand command;
        // there must be none.
        const LogCounter unexplained(QStringLiteral("moved neither by the device nor by hand"));
        card->setStepsPerSecond(100000); // half a second a filter
        if (mover == "hand") {
            // A hand step at 100000 steps a second is still running when the preview is requested.
            child<QPushButton>(dialog, "ButtMot3NextFilter")->click();
            QVERIFY(device()->filterWheel()->isMoving());
            window->findChild<QAction *>(QStringLiteral("actionVorschau"))->trigger();
        } else {
            // From ND 0.0 chosen by hand, the slide's program refuses the
            // switch's beam splitter; its wheel move to a blocking filter goes on.
            card->setStepsPerSecond(fastSteps);
            window->moveToSelectedNDFilter();
            QTRY_VERIFY_WITH_TIMEOUT(card->state().densityInBeam == 0.0 && wheelAtRest(), stepMs);
            card->setStepsPerSecond(100000);
            // BS Aus from the service dialog makes the preview's switch fail with its wheel move
            // still running, and the exposure request then meets that move.
            child<QPushButton>(dialog, "ButtBSAus")->click();
            window->findChild<QAction *>(QStringLiteral("actionVorschau"))->trigger();
            QTRY_COMPARE_WITH_TIMEOUT(device()->currentMode(), RamanSpectrometerDevice::ModeInvalid, stepMs);
            QVERIFY(device()->filterWheel()->isMoving());
            window->findChild<QAction *>(QStringLiteral("actionAufnahme"))->trigger();
        }
        QVERIFY2(failure->text().contains(text), qPrintable(failure->text()));
        // The label carries the refusal but no "verweigert" wording.
        QVERIFY(!failure->text().contains(QStringLiteral("verweigert")));
        QVERIFY(!child<QToolButton>(window.get(), "tButtSpecPeview")->isChecked());
        QVERIFY(!child<QToolButton>(window.get(), "tButtSpecExposure")->isChecked());
        card->setStepsPerSecond(fastSteps);
        QTRY_VERIFY_WITH_TIMEOUT(wheelAtRest() && !card->state().programRunning, waitMs);
        window->findChild<QAction *>(QStringLiteral("actionStop"))->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(device()->beamReport().state, BeamReport::State::Blocked, waitMs);
        QCOMPARE(unexplained.seen(), 0);
    }

    // F6 while F7's switch moves the wheel is refused; its reason stays
    // while that switch moves the wheel, and goes once the preview it met
    // runs.
    void refusalLastsAsLongAsTheSwitchItMet()
    {
        auto window = makeMainWindow(device());
        QVERIFY(settled(RamanSpectrometerDevice::ModeNone));
        window->show();
        child<QComboBox>(window.get(), "cBoxSensitivity")->setCurrentIndex(0);
        auto *failure = child<QLabel>(window.get(), "labelFailure");
        card->setStepsPerSecond(100000); // half a second a filter
        window->findChild<QAction *>(QStringLiteral("actionVorschau"))->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(device()->filterWheel()->isMoving(), waitMs);
        // Video requested while the preview's switch turns the wheel.
        window->findChild<QAction *>(QStringLiteral("actionVideo"))->trigger();
        const QString refused
            = QStringLiteral("Modus \"Video\" nicht gewählt: ein Moduswechsel bewegt gerade das Filterrad.");
        QVERIFY2(failure->text().contains(refused), qPrintable(failure->text()));
        // Counts ticks of the window's refusal poll.
        QSignalSpy polls(window->findChild<QTimer *>(QStringLiteral("refusalReasonPoll")), &QTimer::timeout);
        QTRY_VERIFY_WITH_TIMEOUT(polls.size() >= 2 || !device()->filterWheel()->isMoving(), stepMs);
        // While the switch still holds the wheel, the refusal text stands.
        if (device()->wheelUse() == RamanSpectrometerDevice::WheelUse::Switching)
            QVERIFY2(failure->text().contains(refused), qPrintable(failure->text()));
        QVERIFY(settled(RamanSpectrometerDevice::ModePreviewActive));
        // Once the preview runs, the text leaves label and status bar.
        QTRY_VERIFY2_WITH_TIMEOUT(!failure->text().contains(refused) && window->statusBar()->currentMessage() != refused,
                                  qPrintable(failure->text()), stepMs);
        card->setStepsPerSecond(fastSteps);
        window->findChild<QAction *>(QStringLiteral("actionStop"))->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(device()->beamReport().state, BeamReport::State::Blocked, waitMs);
    }

    // A request that waits for a card program holding the slot uses no beam:
    // the warning stands beside the text of the postponed mode, which goes
    // with Stop, or once the preview runs.
    void postponedModeKeepsTheWarning_data()
    {
        QTest::addColumn<bool>("stopWhileWaiting");
        QTest::newRow("Stop") << true;
        QTest::newRow("the preview runs") << false;
    }

    void postponedModeKeepsTheWarning()
    {
        QFETCH(bool, stopWhileWaiting);
        const ShortInstrumentTimeouts shortTimeouts(5000, 5000);
        auto window = makeMainWindow(device());
        QVERIFY(settled(RamanSpectrometerDevice::ModeNone));
        window->show();
        child<QComboBox>(window.get(), "cBoxSensitivity")->setCurrentIndex(0);
        auto *dialog = window->findChild<MotorControlDialog *>();
        auto *label = child<QLabel>(window.get(), "labelFailure");
        // ND 0.0 chosen by hand and accepted by the device.
        QVERIFY(device()->acceptHandWheelCommand());
        bool chosen = false;
        connect(device()->filterWheel()->selectFilter(0.0, 0.0), &PendingMotion::completed,
                [&chosen] { chosen = true; });
        QTRY_VERIFY_WITH_TIMEOUT(chosen && device()->beamReport().state == BeamReport::State::ChosenByHand, stepMs);
        // The held revolver's Init holds the program slot; a jog leaves the
        // filter unknown, and the rule's reference run waits for the slot.
        card->setAxisStalled(4, true);
        child<QPushButton>(dialog, "ButtMot4Init")->click();
        QVERIFY(device()->motorController()->isAxisBusy(ControllerInterface::programAxis));
        auto *jog = child<QToolButton>(dialog, "tButtMot3Left");
        QTest::mousePress(jog, Qt::LeftButton);
        QTest::qWait(40);
        QTest::mouseRelease(jog, Qt::LeftButton);
        // The blocking waits for the card's program slot, held by the revolver's Init.
        QTRY_COMPARE_WITH_TIMEOUT(device()->beamBlocker()->waitingFor(), BeamBlocker::Wait::ProgramSlot, stepMs);
        BeamWatch watch(*card, *device(), *window);

        // A preview requested while the blocking waits is postponed, and the status bar says so.
        window->findChild<QAction *>(QStringLiteral("actionVorschau"))->trigger();
        const QString postponed = QStringLiteral("Modus \"Vorschau\" folgt");
        QVERIFY2(window->statusBar()->currentMessage().contains(postponed),
                 qPrintable(window->statusBar()->currentMessage()));
        QVERIFY(device()->isSwitchWaiting());
        // Meanwhile the label warns that the beam may be open.
        QTRY_VERIFY2_WITH_TIMEOUT(label->text().contains(QStringLiteral("möglicherweise nicht blockiert")),
                                  qPrintable(label->text()), stepMs);
        QVERIFY(device()->isSwitchWaiting());
        if (stopWhileWaiting) {
            // Stop clears the postponed text at once; the freed revolver lets the blocking finish.
            window->findChild<QAction *>(QStringLiteral("actionStop"))->trigger();
            QVERIFY(!window->statusBar()->currentMessage().contains(postponed));
            card->setAxisStalled(4, false);
            QTRY_VERIFY_WITH_TIMEOUT(device()->currentMode() == RamanSpectrometerDevice::ModeNone
                                         && device()->beamReport().state == BeamReport::State::Blocked,
                                     waitMs);
        } else {
            card->setAxisStalled(4, false);
            // Without Stop, the freed slot lets the preview run, and its text goes.
            QVERIFY(settled(RamanSpectrometerDevice::ModePreviewActive));
            QTRY_VERIFY_WITH_TIMEOUT(!window->statusBar()->currentMessage().contains(postponed), stepMs);
        }
        QVERIFY(!window->statusBar()->currentMessage().contains(postponed));
        QVERIFY2(watch.longestSilence() <= beamSilenceLimit,
                 qPrintable(QStringLiteral("%1 ms silent from: %2").arg(watch.longestSilence()).arg(watch.silentSample())));
        window->findChild<QAction *>(QStringLiteral("actionStop"))->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(device()->beamReport().state == BeamReport::State::Blocked && wheelAtRest()
                                     && !card->state().programRunning,
                                 waitMs);
    }

    // The window's start of a reached preview, refused while a command by
    // hand moves the revolver: the mode ends as Stop ends it, the window
    // says why, and no preview runs with the filter in the beam.
    void refusedActivationEndsTheMode()
    {
        const ShortInstrumentTimeouts shortTimeouts(3000, 5000);
        auto window = makeMainWindow(device());
        QVERIFY(settled(RamanSpectrometerDevice::ModeNone));
        window->show();
        child<QComboBox>(window.get(), "cBoxSensitivity")->setCurrentIndex(0);
        auto *dialog = window->findChild<MotorControlDialog *>();
        auto *label = child<QLabel>(window.get(), "labelFailure");
        // From ND 0.0 chosen by hand, F7's switch turns the wheel to a blocking filter.
        window->moveToSelectedNDFilter();
        QTRY_VERIFY_WITH_TIMEOUT(card->state().densityInBeam == 0.0 && wheelAtRest(), stepMs);
        card->setStepsPerSecond(100000); // half a second a filter
        // Preview starts of the spectral camera are counted to show that none happens.
        const int previews = AsiSimulation::videoStarts(AsiSimulation::SpectralCamera);
        BeamWatch watch(*card, *device(), *window);
        window->findChild<QAction *>(QStringLiteral("actionVorschau"))->trigger();
        // Caught while the wheel moves and the program slot is free.
        QTRY_VERIFY_WITH_TIMEOUT(device()->filterWheel()->isMoving()
                                     && !device()->motorController()->isAxisBusy(ControllerInterface::programAxis),
                                 stepMs);
        // The revolver step by hand, held on the card, keeps the revolver busy when the switch
        // would start the preview.
        card->setAxisStalled(4, true);
        objectiveStep(dialog)->click();
        QVERIFY(device()->objectiveRevolver()->isBusy());
        QTRY_VERIFY_WITH_TIMEOUT(label->text().contains(QStringLiteral("Modus \"Vorschau\" beendet")), waitMs);
        QVERIFY2(label->text().contains(QStringLiteral("der Objektivrevolver bewegt sich noch")),
                 qPrintable(label->text()));
        QTRY_VERIFY_WITH_TIMEOUT(device()->currentMode() == RamanSpectrometerDevice::ModeNone
                                     && device()->beamReport().state == BeamReport::State::Blocked,
                                 waitMs);
        QVERIFY(!child<QToolButton>(window.get(), "tButtSpecPeview")->isChecked());
        // No preview ran.
        QCOMPARE(AsiSimulation::videoStarts(AsiSimulation::SpectralCamera), previews);
        card->setAxisStalled(4, false);
        QTRY_VERIFY_WITH_TIMEOUT(!device()->objectiveRevolver()->isBusy(), waitMs);
        QVERIFY2(watch.longestSilence() <= beamSilenceLimit,
                 qPrintable(QStringLiteral("%1 ms silent from: %2").arg(watch.longestSilence()).arg(watch.silentSample())));
    }

    // A command by hand that would turn the wheel under a running exposure
    // is refused with its reason, in the dialog and the main window; the
    // exposure ends as it should.
    void handWheelCommandRefusedDuringAnAcquisition_data()
    {
        QTest::addColumn<QString>("acquisition");
        QTest::addColumn<QString>("command");
        QTest::newRow("exposure, service dialog's next filter") << "exposure" << "ButtMot3NextFilter";
        QTest::newRow("exposure, video window's laser box") << "exposure" << "laser";
        QTest::newRow("preview, service dialog's next filter") << "preview" << "ButtMot3NextFilter";
        QTest::newRow("preview, service dialog's previous filter") << "preview" << "ButtMot3PrevFilter";
        QTest::newRow("preview, wheel's Init") << "preview" << "ButtMot3Init";
        QTest::newRow("preview, video window's laser box") << "preview" << "laser";
    }

    // A command by hand on the wheel under a running exposure or preview is
    // refused with its reason: the card's filter stays the one the
    // acquisition uses, and the window names no other.
    void handWheelCommandRefusedDuringAnAcquisition()
    {
        QFETCH(QString, acquisition);
        QFETCH(QString, command);
        const bool exposure = acquisition == "exposure";
        auto window = makeMainWindow(device());
        QVERIFY(settled(RamanSpectrometerDevice::ModeNone));
        window->show();
        child<QComboBox>(window.get(), "cBoxSensitivity")->setCurrentIndex(0);
        child<QSpinBox>(window.get(), "sBoxExposureTime")->setValue(1);
        auto *dialog = window->findChild<MotorControlDialog *>();
        if (exposure) {
            child<QToolButton>(window.get(), "tButtSpecExposure")->click();
            QVERIFY(settled(RamanSpectrometerDevice::ModeAcquisition));
            child<QPushButton>(window.get(), "ButtStartSingleShot")->click();
            QTRY_VERIFY_WITH_TIMEOUT(AsiSimulation::isIntegrating(AsiSimulation::SpectralCamera), waitMs);
        } else {
            child<QToolButton>(window.get(), "tButtSpecPeview")->click();
            QTRY_VERIFY_WITH_TIMEOUT(AsiSimulation::isCapturingVideo(AsiSimulation::SpectralCamera), waitMs);
        }
        // The running acquisition uses ND 0.0.
        QCOMPARE(card->state().densityInBeam, 0.0);
        const int moves = card->state().weakestCrossed.size();
        const int programs = card->state().programsStarted;
        // The laser request comes from the video window's signal, the other commands from the
        // service dialog's buttons.
        if (command == "laser")
            emit topLevel<VideoAcquisitionWindow>()->laserStateChangeRequested(3, false);
        else
            child<QPushButton>(dialog, qPrintable(command))->click();
        const QString reason = exposure ? QStringLiteral("eine Belichtung läuft mit dem Filter im Strahl")
                                        : QStringLiteral("eine Vorschau läuft mit dem Filter im Strahl");
        QTRY_VERIFY_WITH_TIMEOUT(child<QLabel>(window.get(), "labelFailure")->text().contains(reason), stepMs);
        if (command != "laser")
            QVERIFY(child<QLabel>(dialog, "labelWheelRefusal")->text().contains(reason));
        // No wheel move and no card program started, and the filter in the beam stays.
        QCOMPARE(card->state().weakestCrossed.size(), moves);
        QCOMPARE(card->state().programsStarted, programs);
        QCOMPARE(card->state().densityInBeam, 0.0);
        // The exposure ends normally, without a failure text.
        if (exposure) {
            QVERIFY(settled(RamanSpectrometerDevice::ModeAcquisition));
            QVERIFY(!child<QLabel>(window.get(), "labelFailure")->text().contains(QStringLiteral("fehlgeschlagen")));
        } else {
            QVERIFY(AsiSimulation::isCapturingVideo(AsiSimulation::SpectralCamera));
            window->findChild<QAction *>(QStringLiteral("actionStop"))->trigger();
            QVERIFY(settled(RamanSpectrometerDevice::ModeNone));
        }
        // Either way the beam ends blocked.
        QTRY_VERIFY_WITH_TIMEOUT(card->state().densityInBeam >= 3.0, waitMs);
    }

    void exposuresInARowAreKept_data()
    {
        QTest::addColumn<bool>("deviceFirst");
        QTest::newRow("the window's queued calls first") << false;
        QTest::newRow("the device's queued calls first") << true;
    }

    // Exposures started again as soon as the last one ended are all kept,
    // also when the device hears of an exposure's end and starts blocking
    // the beam before the window takes its frame.
    void exposuresInARowAreKept()
    {
        QFETCH(bool, deviceFirst);
        auto window = makeMainWindow(device());
        QVERIFY(settled(RamanSpectrometerDevice::ModeNone));
        SaveDataModel *model = window->findChild<SaveDataModel *>();
        child<QComboBox>(window.get(), "cBoxSensitivity")->setCurrentIndex(0);
        window->setupOperationMode(RamanSpectrometerDevice::ModeAcquisition);
        QVERIFY(settled(RamanSpectrometerDevice::ModeAcquisition));
        child<QSpinBox>(window.get(), "sBoxExposureTime")->setValue(1);
        // Before each of the window's queued calls once an exposure has
        // ended: the device's own, until its blocking has started.
        DeviceCallsFirst first(*device());
        // Only the second row reorders the window's calls.
        if (deviceFirst)
            window->installEventFilter(&first);
        QSignalSpy frames(device()->spectralCamera(), &ASI1600MMC::aciqusitionFinished);
        auto *failure = child<QLabel>(window.get(), "labelFailure");
        QStringList lost;
        for (int shot = 0; shot < 5; ++shot) {
            child<QPushButton>(window.get(), "ButtStartSingleShot")->click();
            // Each shot waits for its own frame.
            QTRY_COMPARE_WITH_TIMEOUT(frames.size(), shot + 1, waitMs);
            QVERIFY(settled(RamanSpectrometerDevice::ModeAcquisition));
            // A failed shot is collected instead of failing at once, so all five shots run.
            if (failure->text().contains(QStringLiteral("fehlgeschlagen")))
                lost << QStringLiteral("%1: %2").arg(shot).arg(failure->text());
            else
                QTRY_VERIFY_WITH_TIMEOUT(!model->saveData().constCurrentSector().exposure_data.ccdRaw.isEmpty(),
                                         waitMs);
            // A new location for each shot, so every frame is checked in an empty location.
            window->newMeasurement();
        }
        window->removeEventFilter(&first);
        QVERIFY2(lost.isEmpty(), qPrintable(lost.join(QLatin1Char('\n'))));
        // The reordering happened at least once; otherwise the second row would show nothing.
        if (deviceFirst)
            QVERIFY(first.blockingsSeen > 0);
    }

    // The preview's own Stop with a weaker filter chosen meanwhile brings a
    // blocking filter without crossing a weaker one than the preview used,
    // and the beam is never below ND 3.0 unsaid without the preview.
    void previewsOwnStopBringsNoWeakerFilter()
    {
        auto window = makeMainWindow(device());
        QVERIFY(settled(RamanSpectrometerDevice::ModeNone));
        window->show();
        auto *chosen = child<QComboBox>(window.get(), "cBoxSensitivity");
        // The preview runs at ND 1.0, found by item data.
        chosen->setCurrentIndex(chosen->findData(1.0));
        QVERIFY(chosen->currentIndex() >= 0);
        child<QToolButton>(window.get(), "tButtSpecPeview")->click();
        QTRY_VERIFY_WITH_TIMEOUT(AsiSimulation::isCapturingVideo(AsiSimulation::SpectralCamera), waitMs);
        QCOMPARE(card->state().densityInBeam, 1.0);
        // 40000 steps a second make the stop's move slow enough to sample.
        card->setStepsPerSecond(40000);
        BeamWatch watch(*card, *device(), *window);
        const int movesBefore = card->state().weakestCrossed.size();
        // ND 0.0 is chosen while the preview runs, then the preview's own stop is pressed.
        chosen->setCurrentIndex(chosen->findData(0.0));
        child<QPushButton>(window.get(), "ButtStopCamSpPreview")->click();
        double weakest = 100.0;
        // Tracks the lowest density on the card until the preview mode rests blocked, within 60 s.
        QVERIFY(QTest::qWaitFor([&] {
            weakest = std::min(weakest, card->state().densityInBeam);
            return device()->currentMode() == RamanSpectrometerDevice::ModePreview
                   && device()->beamReport().state == BeamReport::State::Blocked;
        }, 3 * waitMs));
        card->setStepsPerSecond(fastSteps);
        QVERIFY2(weakest >= 1.0, qPrintable(QString::number(weakest)));
        const SimulatedTmclCard::State after = card->state();
        for (int i = movesBefore; i < after.weakestCrossed.size(); ++i)
            QVERIFY2(after.weakestCrossed[i] >= 1.0, qPrintable(QString::number(after.weakestCrossed[i])));
        QVERIFY(!AsiSimulation::isCapturingVideo(AsiSimulation::SpectralCamera));
        QVERIFY2(watch.longestSilence() <= beamSilenceLimit, qPrintable(watch.silentSample()));
        // BeamWatch saw no move to a weaker filter.
        QVERIFY(watch.weakerFilterMoves().isEmpty());
        QVERIFY(after.densityInBeam >= 3.0);
    }

    // A refused request's text stands in the status bar and beside the
    // camera status while its reason holds, and goes from both once the
    // reason has ended, with no new choice.
    void refusalGoesWithItsReason_data()
    {
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("text");
        QTest::newRow("a filter by hand during an exposure")
            << "exposure" << "Befehl an das Filterrad abgelehnt: eine Belichtung läuft mit dem Filter im Strahl.";
        QTest::newRow("a mode while the device blocks the beam")
            << "blocking" << "Modus \"Vorschau\" nicht gewählt: das Gerät blockiert gerade den Laserstrahl.";
        QTest::newRow("a mode while Stop blocks the beam")
            << "stop" << "Modus \"Video\" nicht gewählt: Stopp blockiert gerade den Laserstrahl.";
    }

    void refusalGoesWithItsReason()
    {
        QFETCH(QString, reason);
        QFETCH(QString, text);
        auto window = makeMainWindow(device());
        QVERIFY(settled(RamanSpectrometerDevice::ModeNone));
        window->show();
        child<QComboBox>(window.get(), "cBoxSensitivity")->setCurrentIndex(0);
        auto *failure = child<QLabel>(window.get(), "labelFailure");
        const auto trigger = [&window](const char *action) {
            window->findChild<QAction *>(QLatin1String(action))->trigger();
        };
        if (reason == "exposure") {
            child<QSpinBox>(window.get(), "sBoxExposureTime")->setValue(1);
            child<QToolButton>(window.get(), "tButtSpecExposure")->click();
            QVERIFY(settled(RamanSpectrometerDevice::ModeAcquisition));
            child<QPushButton>(window.get(), "ButtStartSingleShot")->click();
            QTRY_COMPARE_WITH_TIMEOUT(device()->currentMode(), RamanSpectrometerDevice::ModeAcquisitionActive, waitMs);
            // A hand laser request during an active exposure is refused.
            emit topLevel<VideoAcquisitionWindow>()->laserStateChangeRequested(3, false);
        } else if (reason == "blocking") {
            // A jog leaves the filter unknown: the rule's reference run of a slow wheel blocks the beam.
            card->setStepsPerSecond(40000);
            auto *jog = child<QToolButton>(window->findChild<MotorControlDialog *>(), "tButtMot3Left");
            QTest::mousePress(jog, Qt::LeftButton);
            QTest::mouseRelease(jog, Qt::LeftButton, Qt::NoModifier, QPoint(), 30);
            // The device's blocking turns the wheel when the preview is requested.
            QTRY_VERIFY_WITH_TIMEOUT(device()->wheelUse() == RamanSpectrometerDevice::WheelUse::Blocking
                                         && device()->filterWheel()->isBusy(),
                                     stepMs);
            trigger("actionVorschau");
        } else {
            trigger("actionVorschau");
            QVERIFY(settled(RamanSpectrometerDevice::ModePreviewActive));
            card->setStepsPerSecond(85000);
            const int moves = card->state().weakestCrossed.size();
            // Stop's move at 85000 steps a second is running when the video is requested.
            trigger("actionStop");
            QTRY_VERIFY_WITH_TIMEOUT(card->state().weakestCrossed.size() > moves && card->state().moving.value(3),
                                     stepMs);
            trigger("actionVideo");
        }
        QCOMPARE(window->statusBar()->currentMessage(), text);
        QVERIFY2(failure->isVisible() && failure->text().contains(text), qPrintable(failure->text()));

        // At full speed each reason ends soon, and the text must then leave both places.
        card->setStepsPerSecond(fastSteps);
        QTRY_VERIFY2_WITH_TIMEOUT(!failure->text().contains(text) && window->statusBar()->currentMessage() != text,
                                  qPrintable(failure->text()), waitMs);
        // The exposure row returns to the exposure mode; the others rest with no mode.
        QVERIFY(settled(reason == "exposure" ? RamanSpectrometerDevice::ModeAcquisition
                                             : RamanSpectrometerDevice::ModeNone));
        QTRY_COMPARE_WITH_TIMEOUT(device()->beamReport().state, BeamReport::State::Blocked, waitMs);
        QVERIFY(!failure->text().contains(text));
    }

    // A failed switch's need of a reference run goes from the window once
    // the device's own reference run has made the filter known; the failure
    // itself stays until the next choice, here a Stop.
    void laterSuccessTakesBackAFailedSwitch_data()
    {
        QTest::addColumn<bool>("stopAfter");
        QTest::newRow("the device's reference run") << false;
        QTest::newRow("Stop") << true;
    }

    void laterSuccessTakesBackAFailedSwitch()
    {
        QFETCH(bool, stopAfter);
        const ShortInstrumentTimeouts shortTimeouts(1500, 3000);
        auto window = makeMainWindow(device());
        QVERIFY(settled(RamanSpectrometerDevice::ModeNone));
        window->show();
        child<QComboBox>(window.get(), "cBoxSensitivity")->setCurrentIndex(0);
        auto *failure = child<QLabel>(window.get(), "labelFailure");
        // The held wheel's move times out; the wheel is free again before the
        // rule's reference run.
        card->setAxisStalled(3, true);
        // Freed the moment the switch has failed, so the device's reference run can succeed; the
        // window as context ends the connection with the window.
        connect(device(), &RamanSpectrometerDevice::stateReached, window.get(), [this](Mode mode) {
            if (mode == RamanSpectrometerDevice::ModeInvalid)
                card->setAxisStalled(3, false);
        });
        window->findChild<QAction *>(QStringLiteral("actionVorschau"))->trigger();
        const QString needed = QStringLiteral("eine Referenzfahrt ist nötig");
        // The failure names the switch and the need for a reference run.
        QTRY_VERIFY_WITH_TIMEOUT(failure->text().contains(needed), waitMs);
        QVERIFY(failure->text().contains(QStringLiteral("Wechsel in den Modus \"Vorschau\" fehlgeschlagen")));
        if (stopAfter)
            window->findChild<QAction *>(QStringLiteral("actionStop"))->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(device()->beamReport().state == BeamReport::State::Blocked && wheelAtRest()
                                     && !device()->isBusy(),
                                 waitMs);
        QVERIFY(device()->filterWheel()->currentFilter() >= 0);
        // The need goes once the wheel is referenced; the switch failure stays unless Stop, a new
        // choice, cleared it.
        QVERIFY2(!failure->text().contains(needed), qPrintable(failure->text()));
        QCOMPARE(failure->text().contains(QStringLiteral("Wechsel in den Modus \"Vorschau\" fehlgeschlagen.")),
                 !stopAfter);
        QVERIFY(!child<QToolButton>(window.get(), "tButtSpecPeview")->isChecked());
    }

    void filterBoxFromDescription_data()
    {
        QTest::addColumn<QVector<double>>("densities");
        QTest::addColumn<QStringList>("entries");
        // Densities in description order; the box lists them ascending with one decimal and leaves
        // out 100.0.
        QTest::newRow("built in") << QVector<double>{3.0, 100.0, 1.0, 0.6, 0.0}
                                  << QStringList{"ND 0.0", "ND 0.6", "ND 1.0", "ND 3.0"};
        QTest::newRow("any order") << QVector<double>{2.0, 0.3, 100.0, 4.0, 0.0, 1.5}
                                   << QStringList{"ND 0.0", "ND 0.3", "ND 1.5", "ND 2.0", "ND 4.0"};
        // Only 100.0, so the box is empty.
        QTest::newRow("blocking only") << QVector<double>{100.0} << QStringList{};
    }

    void filterBoxFromDescription()
    {
        QFETCH(QVector<double>, densities);
        QFETCH(QStringList, entries);
        // Set on the shared no-hardware device before the window reads it, and cleared at once so
        // later tests see the default.
        noHardware->hardwareDescription().m_filterDensities = densities;
        auto window = makeMainWindow(noHardware.get());
        noHardware->hardwareDescription().m_filterDensities.clear();
        auto *box = child<QComboBox>(window.get(), "cBoxSensitivity");
        QStringList texts;
        for (int index = 0; index < box->count(); ++index) {
            texts << box->itemText(index);
            // Each entry's data is the number after "ND ", such as 1.5 for "ND 1.5".
            QCOMPARE(box->itemData(index).toDouble(), box->itemText(index).mid(3).toDouble());
        }
        QCOMPARE(texts, entries);
        // The slider spans the entries: the five of "any order" give maximum 4, and none give -1.
        QCOMPARE(child<QSlider>(window.get(), "hSliMinimumNDFilter")->maximum(), entries.size() - 1);
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
