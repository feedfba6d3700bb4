#include "asicamerasimulation.h"
#include "beamwatch.h"
#include "controlfixtures.h"
#include "controllerinterface.h"
#include "filterwheelmotor.h"
#include "mainwindow.h"
#include "modaldialogs.h"
#include "motorcontroldialog.h"
#include "ramanspectrometerdevice.h"
#include "shorttimeouts.h"
#include "simulatedinstrument.h"
#include "simulatedtmclcard.h"
#include "testenvironment.h"
#include "videoacquisitionwindow.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QMessageBox>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

constexpr int waitMs = 20000;
constexpr int stepMs = 10000;
constexpr double normalStepsPerSecond = 850000;

} // namespace

// Orvex's main window on the simulated instrument, driven by random
// sequences of what may move the filter wheel.
class TestBeamSequences : public QObject
{
    Q_OBJECT

    QTemporaryDir settingsDir;
    std::unique_ptr<RamanSpectrometerDevice> simulated;
    SimulatedTmclCard *card = nullptr;

    RamanSpectrometerDevice *device() { return simulated.get(); }

    bool wheelAtRest()
    {
        return device()->wheelUse() == RamanSpectrometerDevice::WheelUse::Free
               && !device()->filterWheel()->isMoving();
    }

    bool settled(RamanSpectrometerDevice::OperationMode mode)
    {
        return QTest::qWaitFor([&] { return !device()->isBusy() && device()->currentMode() == mode; }, waitMs);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(settingsDir.isValid());
        isolateTestEnvironment(QStringLiteral("tst_beamsequences"), settingsDir.path());
        simulated = startSimulatedDevice(writeBuiltInDescription(settingsDir.path()));
        QVERIFY(simulated);
        card = &startSimulatedInstrument();
    }

    void init()
    {
        QSettings().clear();
        QVERIFY(plugInAgain(*card, device()));
        QVERIFY(QTest::qWaitFor([this] { return wheelAtRest(); }, waitMs));
    }

    void cleanupTestCase()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        simulated.reset();
    }

    // Random sequences of modes, Stop, commands by hand (also during
    // exposures and previews), replugs, held axes, a held program slot, lost
    // end messages, slow replies, a slow wheel, cameras going and a hanging
    // camera thread: the window
    // never leaves a filter below ND 3.0 in an unused beam unsaid for long,
    // never calls such a beam blocked, no move of the device enters a filter
    // weaker than allowed, and the beam ends blocked.
    void beamRuleHoldsOverRandomSequences_data()
    {
        QTest::addColumn<quint32>("seed");
        // Fixed, so that a failure repeats.
        for (const quint32 seed : {7u, 8u, 12u, 16u, 19u, 22u})
            QTest::addRow("seed %u", seed) << seed;
    }

    void beamRuleHoldsOverRandomSequences()
    {
        using Device = RamanSpectrometerDevice;
        QFETCH(quint32, seed);
        const ShortInstrumentTimeouts shortTimeouts(4000, 6000);
        auto window = makeMainWindow(device());
        QVERIFY(settled(Device::ModeNone));
        window->show();
        child<QSpinBox>(window.get(), "sBoxExposureTime")->setValue(1);
        auto *dialog = window->findChild<MotorControlDialog *>();
        auto *laser = child<QCheckBox>(topLevel<VideoAcquisitionWindow>(), "cBoxEnableLaser");
        ControllerInterface *controller = device()->motorController();
        BeamWatch watch(*card, *device(), *window);
        const auto trigger = [&](const char *action) { window->findChild<QAction *>(QLatin1String(action))->trigger(); };
        const auto click = [&](const char *button) { child<QPushButton>(dialog, button)->click(); };
        // Whether a switch towards mode ends there, once it has ended (the
        // preview's through its activation).
        const auto reached = [&](Device::OperationMode mode) {
            const auto switching = [&] {
                const Device::OperationMode now = device()->currentMode();
                return now == Device::ModeInTransition
                       || (mode == Device::ModePreviewActive && now == Device::ModePreview);
            };
            return QTest::qWaitFor([&] { return !switching(); }, stepMs) && device()->currentMode() == mode;
        };
        const auto reach = [&](Device::OperationMode mode, const char *action) {
            if (device()->currentMode() != mode)
                trigger(action);
            return reached(mode);
        };
        QRandomGenerator random(seed);
        auto *chosenBox = child<QComboBox>(window.get(), "cBoxSensitivity");
        chosenBox->setCurrentIndex(random.bounded(4));
        const auto jog = [&] {
            auto *button = child<QToolButton>(dialog, random.bounded(2) ? "tButtMot3Left" : "tButtMot3Right");
            watch.byHand([&] { QTest::mousePress(button, Qt::LeftButton); });
            QTest::qWait(random.bounded(20, 120));
            watch.byHand([&] { QTest::mouseRelease(button, Qt::LeftButton); });
        };
        const auto handCommand = [&] {
            switch (random.bounded(3)) {
            case 0:
                watch.byHand([&] { click(random.bounded(2) ? "ButtMot3NextFilter" : "ButtMot3PrevFilter"); });
                break;
            case 1:
                watch.byHand([&] {
                    device()->selectFilterByHand(QVector<double>{0.0, 0.6, 1.0, 3.0}.at(random.bounded(4)), 0.0);
                });
                break;
            default:
                watch.byHand([&] { laser->click(); });
                break;
            }
        };
        // A box that a request meets without the card or a camera is answered.
        QTimer boxes;
        connect(&boxes, &QTimer::timeout, [] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
                box->done(QMessageBox::Ok);
        });
        boxes.start(50);
        // Events and their weights; the held axes and lost messages stay
        // until an event frees them.
        enum Event { Density, Video, Preview, Exposure, Stop, HandFilter, HandStep, Jog, Init, Replug,
                     HoldWheel, HoldRevolver, LoseWheelMessages, SlowReplies, Camera, HandDuringExposure,
                     HandDuringPreview, PreviewWhileSlotHeld, StopOnSlowWheel, PreviewOwnStop, PreviewSplitterHeld,
                     BackToBackExposures, PreviewCameraHangs };
        const QVector<int> weights{2, 1, 2, 1, 2, 2, 1, 1, 1, 1, 2, 1, 1, 1, 1, 3, 2, 1, 2, 2, 2, 2, 1};
        QVector<int> bag;
        for (int event = 0; event < weights.size(); ++event)
            bag += QVector<int>(weights[event], event);
        // A hanging camera would keep the device from going, also after a failed check.
        const auto cameraAnswers = qScopeGuard(
            [] { AsiSimulation::setFault(AsiSimulation::SpectralCamera, AsiSimulation::Fault::CallsHang, false); });
        QStringList done;
        int slowUntil = -1;
        int slowWheelUntil = -1;
        for (int step = 0; step < 20; ++step) {
            const int event = bag.at(random.bounded(bag.size()));
            done << QString::number(event);
            switch (Event(event)) {
            case Density:
                chosenBox->setCurrentIndex(random.bounded(4));
                break;
            case Video:
                trigger("actionVideo");
                break;
            case Preview:
                trigger("actionVorschau");
                break;
            case Exposure:
                trigger("actionAufnahme");
                break;
            case Stop:
                trigger("actionStop");
                break;
            case HandFilter:
                watch.byHand([&] {
                    device()->selectFilterByHand(QVector<double>{0.0, 0.6, 1.0, 3.0}.at(random.bounded(4)), 0.0);
                });
                break;
            case HandStep:
                watch.byHand([&] { click(random.bounded(2) ? "ButtMot3NextFilter" : "ButtMot3PrevFilter"); });
                break;
            case Jog:
                jog();
                break;
            case Init:
                watch.byHand([&] { click(random.bounded(2) ? "ButtMot3Init" : "ButtMot4Init"); });
                break;
            case Replug:
                if (!card->portName().isEmpty()) {
                    card->unplug();
                    QVERIFY(QTest::qWaitFor([controller] { return !controller->isConnected(); }, stepMs));
                }
                QTest::qWait(random.bounded(50, 400));
                card->plugIn();
                break;
            case HoldWheel:
                card->setAxisStalled(3, random.bounded(3) > 0);
                break;
            case HoldRevolver:
                card->setAxisStalled(4, random.bounded(2));
                break;
            case LoseWheelMessages:
                if (controller->isConnected())
                    controller->requestTargetPositionReached(random.bounded(2) ? quint8(63 & ~(1 << 3)) : 63);
                break;
            case SlowReplies:
                // For a few events: slow replies stretch every exchange of the window.
                card->setReplyDelay(QVector<int>{100, 250}.at(random.bounded(2)));
                slowUntil = step + 3;
                break;
            case Camera:
                AsiSimulation::setCameraPresent(random.bounded(2) ? AsiSimulation::ImagingCamera
                                                                  : AsiSimulation::SpectralCamera,
                                                random.bounded(2));
                break;
            case HandDuringExposure: {
                // A 1 s exposure where the acquisition mode is reached, and a
                // command by hand some time into it.
                const int intoExposure = random.bounded(0, 900);
                if (reach(Device::ModeAcquisition, "actionAufnahme")) {
                    child<QPushButton>(window.get(), "ButtStartSingleShot")->click();
                    if (reached(Device::ModeAcquisitionActive))
                        QTest::qWait(intoExposure);
                }
                handCommand();
                break;
            }
            case HandDuringPreview:
                reach(Device::ModePreviewActive, "actionVorschau");
                QTest::qWait(random.bounded(0, 600));
                handCommand();
                break;
            case PreviewWhileSlotHeld:
                // The held revolver's Init holds the program slot; a jog
                // leaves the filter unknown; F7 waits.
                card->setAxisStalled(4, true);
                watch.byHand([&] { click("ButtMot4Init"); });
                jog();
                trigger("actionVorschau");
                break;
            case StopOnSlowWheel:
                // For a few events: a filter takes 1.3 s; Stop in a switch.
                card->setStepsPerSecond(40000);
                slowWheelUntil = step + 3;
                trigger(QVector<const char *>{"actionVorschau", "actionVorschau", "actionAufnahme", "actionVideo"}.at(
                    random.bounded(4)));
                QTest::qWait(random.bounded(40, 641));
                trigger("actionStop");
                break;
            case PreviewOwnStop:
                // The preview's own Stop with a weaker filter chosen meanwhile.
                reach(Device::ModePreviewActive, "actionVorschau");
                QTest::qWait(random.bounded(0, 300));
                chosenBox->setCurrentIndex(random.bounded(chosenBox->currentIndex() + 1));
                child<QPushButton>(window.get(), "ButtStopCamSpPreview")->click();
                break;
            case PreviewSplitterHeld:
                // F7 from the video with the beam splitter held or slow.
                reach(Device::ModeVideoColorActive, "actionVideo");
                if (random.bounded(2)) {
                    card->setAxisStalled(1, true);
                } else {
                    card->setStepsPerSecond(20000);
                    slowWheelUntil = step + 2;
                }
                trigger("actionVorschau");
                break;
            case BackToBackExposures:
                // Each 1 s exposure started again as soon as the last one ended.
                if (reach(Device::ModeAcquisition, "actionAufnahme")) {
                    for (int shot = 0; shot < 3; ++shot) {
                        child<QPushButton>(window.get(), "ButtStartSingleShot")->click();
                        if (!QTest::qWaitFor([&] { return device()->currentMode() == Device::ModeAcquisition; },
                                             stepMs))
                            break;
                    }
                }
                break;
            case PreviewCameraHangs:
                // The spectral camera's thread hangs in a preview, at times
                // longer than the device trusts it.
                reach(Device::ModePreviewActive, "actionVorschau");
                QTest::qWait(random.bounded(0, 300));
                AsiSimulation::setFault(AsiSimulation::SpectralCamera, AsiSimulation::Fault::CallsHang, true);
                QTest::qWait(random.bounded(300, 3000));
                AsiSimulation::setFault(AsiSimulation::SpectralCamera, AsiSimulation::Fault::CallsHang, false);
                break;
            }
            if (step == slowUntil)
                card->setReplyDelay(0);
            if (step == slowWheelUntil)
                card->setStepsPerSecond(normalStepsPerSecond);
            // Mostly the next event soon, now and then after what a wait may bring.
            QTest::qWait(random.bounded(4) > 0 ? random.bounded(0, 600) : random.bounded(1500, 3500));
        }
        // Everything free again, a new connection, and Stop.
        for (int axis = 1; axis <= 4; ++axis)
            card->setAxisStalled(axis, false);
        card->setReplyDelay(0);
        card->setStepsPerSecond(normalStepsPerSecond);
        AsiSimulation::setCameraPresent(AsiSimulation::SpectralCamera, true);
        AsiSimulation::setCameraPresent(AsiSimulation::ImagingCamera, true);
        card->unplug();
        QTRY_VERIFY_WITH_TIMEOUT(!controller->isConnected(), stepMs);
        QVERIFY(plugInAgain(*card, device()));
        trigger("actionStop");
        QTRY_VERIFY_WITH_TIMEOUT(device()->beamReport().state == BeamReport::State::Blocked && wheelAtRest()
                                     && !card->state().programRunning,
                                 waitMs);
        QVERIFY(card->state().densityInBeam >= 3.0);
        const QString events = done.join(QLatin1Char(' '));
        QVERIFY2(watch.longestSilence() <= beamSilenceLimit,
                 qPrintable(QStringLiteral("%1 ms silent from: %2\nevents: %3")
                                .arg(watch.longestSilence())
                                .arg(watch.silentSample(), events)));
        QVERIFY2(watch.longestFalseBlocked() <= beamSilenceLimit,
                 qPrintable(QStringLiteral("%1 ms called blocked: %2\nevents: %3")
                                .arg(watch.longestFalseBlocked())
                                .arg(watch.falseBlockedSample(), events)));
        const QStringList weakerMoves = watch.weakerFilterMoves();
        QVERIFY2(weakerMoves.isEmpty(),
                 qPrintable(QStringLiteral("%1\nevents: %2").arg(weakerMoves.join(QLatin1Char('\n')), events)));
    }
};

QTEST_MAIN(TestBeamSequences)
#include "tst_beamsequences.moc"
