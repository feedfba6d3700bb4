#include "asi1600mmc.h"
#include "asi185cam.h"
#include "asicamerasimulation.h"
#include "autocalibration.h"
#include "beamblocker.h"
#include "cardrig.h"
#include "controllerinterface.h"
#include "filterwheelmotor.h"
#include "framespectrum.h"
#include "linearmotor.h"
#include "logcapture.h"
#include "objectiverevolver.h"
#include "ramanspectrometerdevice.h"
#include "replytimeout.h"
#include "sharedresources.h"
#include "shorttimeouts.h"
#include "simulatedinstrument.h"
#include "testenvironment.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <optional>

using Mode = RamanSpectrometerDevice::OperationMode;
using namespace AsiSimulation;

namespace {

constexpr double fast = 20e6;      // microsteps per second on the simulated card
constexpr int generous = 10000;    // ms for anything that should take well under a second
constexpr int lampBank = 2;
constexpr int calibrationLampPin = 7;
constexpr int specimenLampPin = 3;

HardwareDescription builtIn()
{
    initSharedResources();
    QFile resource(QStringLiteral(":/hardware-default-config.json"));
    HardwareDescription description;
    if (!resource.open(QIODevice::ReadOnly) || !description.fromJson(resource.readAll()))
        qFatal("built-in hardware description unreadable");
    return description;
}

// The built-in description as file text, with one key replaced (removed
// for an undefined value).
QByteArray builtInWith(const QString &key, const QJsonValue &value)
{
    QJsonObject root = QJsonDocument::fromJson(builtIn().toJson()).object();
    if (value.isUndefined())
        root.remove(key);
    else
        root.insert(key, value);
    return QJsonDocument(root).toJson();
}

QList<Mode> modesOf(const QSignalSpy &spy)
{
    QList<Mode> modes;
    for (const QList<QVariant> &arguments : spy)
        modes.append(arguments.at(0).value<Mode>());
    return modes;
}

// The values SIO set on one lamp pin, in order.
QList<int> lampSwitches(const SimulatedTmclCard &card, int pin)
{
    QList<int> values;
    for (const QByteArray &frame : received(card, TMCL::SIO))
        if (quint8(frame[2]) == pin && quint8(frame[3]) == lampBank)
            values.append(qFromBigEndian<qint32>(frame.constData() + 4));
    return values;
}

// The states of the device's beam report, as they change.
struct BeamStates
{
    explicit BeamStates(const RamanSpectrometerDevice &device)
    {
        QObject::connect(&device, &RamanSpectrometerDevice::beamReportChanged, &context,
                         [this, &device] { seen.append(device.beamReport().state); });
    }
    QObject context;
    QList<BeamReport::State> seen;
};

// What the device said of the beam at each change, with its mode and the
// density really in the beam on the card then.
struct BeamReportsSaid
{
    struct Said
    {
        BeamReport report;
        Mode mode;
        double density;
    };
    BeamReportsSaid(const RamanSpectrometerDevice &device, const SimulatedTmclCard &card)
    {
        QObject::connect(&device, &RamanSpectrometerDevice::beamReportChanged, &context, [this, &device, &card] {
            said.append({device.beamReport(), device.currentMode(), card.state().densityInBeam});
        });
    }
    QObject context;
    QList<Said> said;
};

// The camera thread held by a call posted to it, until the gate is released.
struct CameraHold
{
    QSemaphore entered;
    QSemaphore gate;
    std::atomic<bool> whileIntegrating{false}; // the spectral camera integrated as the hold began
    std::atomic<qint64> at{0};                 // then, in the milliseconds of QDeadlineTimer::current()
};

std::shared_ptr<CameraHold> holdCamera(QObject *camera)
{
    auto hold = std::make_shared<CameraHold>();
    QMetaObject::invokeMethod(camera, [hold] {
        hold->whileIntegrating = isIntegrating(SpectralCamera);
        hold->at = QDeadlineTimer::current().deadline();
        hold->entered.release();
        hold->gate.acquire();
    }, Qt::QueuedConnection);
    return hold;
}

// The spectral camera's calls hang, and the camera thread with them, while
// this lives.
struct HungSpectralCamera
{
    HungSpectralCamera() { setFault(SpectralCamera, Fault::CallsHang, true); }
    ~HungSpectralCamera() { setFault(SpectralCamera, Fault::CallsHang, false); }
};

// Index of the first frame matching, -1 for none.
int indexOf(const QVector<QByteArray> &frames, const std::function<bool(const QByteArray &)> &match, int from = 0)
{
    for (int i = from; i < frames.size(); ++i)
        if (match(frames[i]))
            return i;
    return -1;
}

} // namespace

class TestRamanSpectrometerDevice : public QObject
{
    Q_OBJECT

    // Waits for the device to be connected and referenced.
    bool startDevice(const QString &path)
    {
        device = std::make_unique<RamanSpectrometerDevice>(path);
        return QTest::qWaitFor([this] { return device->isConnected() && !device->isBusy(); }, generous);
    }

    // Requests a mode and waits for its outcome.
    QList<bool> request(Mode mode, double density)
    {
        Outcome outcome(device->requestMode(mode, density));
        if (!QTest::qWaitFor([&] { return !outcome.results.isEmpty(); }, generous))
            qWarning("no outcome of the mode request");
        return outcome.results;
    }

    // Requests a mode of an acquisition and starts the acquisition where the
    // mode is reached, as Orvex's window does; the exposure's number, if any,
    // goes to exposure.
    QList<bool> requestAcquisition(Mode mode, double density, quint64 *exposure = nullptr)
    {
        QObject context;
        connect(device.get(), &RamanSpectrometerDevice::stateReached, &context, [this, mode, exposure](Mode reached) {
            if (reached != mode)
                return;
            if (mode == RamanSpectrometerDevice::ModePreviewActive) {
                device->startPreview();
                return;
            }
            const quint64 number = device->startExposure();
            if (exposure)
                *exposure = number;
        });
        return request(mode, density);
    }

    // The preview's mode and its preview's start: the chosen density in the
    // beam, used by the running preview.
    bool startPreview(double density)
    {
        return request(RamanSpectrometerDevice::ModePreview, density) == QList<bool>{true}
               && requestAcquisition(RamanSpectrometerDevice::ModePreviewActive, density) == QList<bool>{true}
               && QTest::qWaitFor([this] { return device->beamReport().state == BeamReport::State::InUse; },
                                  generous);
    }

    bool waitForScene(const std::function<bool(const Scene &)> &condition)
    {
        return QTest::qWaitFor([&] { return condition(scene()); }, generous);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(settingsDir.isValid());
        isolateTestEnvironment(QStringLiteral("tst_ramanspectrometerdevice"), settingsDir.path());
        allowSlowCardReplies();
        card = &startSimulatedInstrument();
        descriptionPath = settingsDir.filePath(QStringLiteral("hardware.json"));
        QVERIFY(builtIn().saveToFile(descriptionPath));
    }

    void init()
    {
        for (int axis = 1; axis <= 4; ++axis)
            card->setAxisStalled(axis, false);
        card->setSupplyTenthsOfVolts(240);
        card->setStepsPerSecond(fast);
        card->setReplyDelay(0);
        card->setProgramDuration(0);
        if (card->portName().isEmpty())
            QVERIFY(card->plugIn());
        setCameraPresent(SpectralCamera, true);
        setCameraPresent(ImagingCamera, true);
        card->clearFrameLog();
    }

    void cleanup()
    {
        device.reset();
        setFrameReadHook(SpectralCamera, nullptr);
    }

    // The product's time-outs hold unless a test shortens them for a while.
    void productTimeoutsUnlessShortened()
    {
        const auto product = [] {
            return ControllerInterface::motionTimeout() == 10000
                   && RamanSpectrometerDevice::referencingTimeout() == 30000
                   && BeamBlocker::stillWaitLimit() == 20000;
        };
        QVERIFY(product());
        {
            const ShortInstrumentTimeouts shortTimeouts(1000, 1500);
            QCOMPARE(ControllerInterface::motionTimeout(), 1000);
            QCOMPARE(RamanSpectrometerDevice::referencingTimeout(), 1500);
            QCOMPARE(BeamBlocker::stillWaitLimit(), 2000);
        }
        QVERIFY(product());
    }

    void startInitialisesAxesInOrderThenReferences()
    {
        // Cameras plugged in after construction, so that the spies see the device become ready.
        setCameraPresent(SpectralCamera, false);
        setCameraPresent(ImagingCamera, false);
        device = std::make_unique<RamanSpectrometerDevice>(descriptionPath);
        QSignalSpy connection(device.get(), &RamanSpectrometerDevice::connectionStateChanged);
        QSignalSpy busy(device.get(), &RamanSpectrometerDevice::busyStateChanged);
        setCameraPresent(SpectralCamera, true);
        setCameraPresent(ImagingCamera, true);
        QTRY_VERIFY_WITH_TIMEOUT(!busy.isEmpty() && !busy.last().at(0).toBool(), generous);
        QTRY_COMPARE_WITH_TIMEOUT(connection.size(), 1, generous);
        QCOMPARE(connection.at(0).at(0).toBool(), true);
        QVERIFY(device->isConnected());
        QCOMPARE(device->currentMode(), RamanSpectrometerDevice::ModeInvalid);

        const QVector<QByteArray> frames = card->commandsReceived();
        const auto parameterOf = [](int axis) {
            return [axis](const QByteArray &f) { return quint8(f[1]) == TMCL::SAP && quint8(f[3]) == axis; };
        };
        int at = 0;
        for (int axis : {2, 1, 3, 4}) {
            at = indexOf(frames, parameterOf(axis), at);
            QVERIFY2(at >= 0, qPrintable(QStringLiteral("axis %1 not initialised in order").arg(axis)));
        }
        const int calibrationLampOff = indexOf(frames, [](const QByteArray &f) {
            return f == commandFrame(TMCL::SIO, calibrationLampPin, lampBank, 0);
        }, at);
        QVERIFY(calibrationLampOff > at);
        const int specimenLampOff = indexOf(frames, [](const QByteArray &f) {
            return f == commandFrame(TMCL::SIO, specimenLampPin, lampBank, 0);
        }, calibrationLampOff);
        QVERIFY(specimenLampOff > calibrationLampOff);
        QVERIFY(indexOf(frames, [](const QByteArray &f) { return f == commandFrame(TMCL::CTLRunApplication, 1, 0, 15); },
                        specimenLampOff)
                > specimenLampOff);
        QCOMPARE(card->state().programEntries.last(), 15);

        QTest::qWait(1200); // two reconnect ticks change nothing
        QCOMPARE(connection.size(), 1);
    }

    void modeArrangesTheOptics_data()
    {
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<double>("density");
        QTest::addColumn<bool>("beamSplitterOn");
        QTest::addColumn<double>("densityInBeam"); // -1: at least 3.0
        QTest::addColumn<bool>("specimenLamp");
        QTest::addColumn<bool>("acquisition"); // started where the mode is reached

        QTest::newRow("none") << RamanSpectrometerDevice::ModeNone << 1.0 << false << 100.0 << false << false;
        // The preview's mode brings a blocking filter; only its active mode the chosen one.
        QTest::newRow("preview") << RamanSpectrometerDevice::ModePreview << 1.0 << false << -1.0 << false << false;
        QTest::newRow("preview, weakest") << RamanSpectrometerDevice::ModePreview << 0.0 << false << -1.0 << false
                                          << false;
        QTest::newRow("acquisition") << RamanSpectrometerDevice::ModeAcquisition << 0.6 << false << -1.0 << false
                                     << false;
        QTest::newRow("video") << RamanSpectrometerDevice::ModeVideoColor << 1.0 << true << -1.0 << true << false;
        QTest::newRow("video active") << RamanSpectrometerDevice::ModeVideoColorActive << 1.0 << false << 100.0
                                      << true << false;
        QTest::newRow("acquisition active") << RamanSpectrometerDevice::ModeAcquisitionActive << 0.6 << false << 0.6
                                            << false << true;
        QTest::newRow("preview active") << RamanSpectrometerDevice::ModePreviewActive << 1.0 << false << 1.0
                                        << false << true;
        // No acquisition starts: the beam is blocked again.
        QTest::newRow("acquisition active, no exposure")
            << RamanSpectrometerDevice::ModeAcquisitionActive << 0.6 << false << -1.0 << false << false;
        QTest::newRow("preview active, no preview")
            << RamanSpectrometerDevice::ModePreviewActive << 1.0 << false << -1.0 << false << false;
    }

    void modeArrangesTheOptics()
    {
        QFETCH(Mode, mode);
        QFETCH(double, density);
        QFETCH(bool, beamSplitterOn);
        QFETCH(double, densityInBeam);
        QFETCH(bool, specimenLamp);
        QFETCH(bool, acquisition);

        QVERIFY(startDevice(descriptionPath));
        const SimulatedTmclCard::State before = card->state();
        QSignalSpy reached(device.get(), &RamanSpectrometerDevice::stateReached);
        QMetaObject::invokeMethod(device->spectralCamera(), "SetExpTime", Qt::QueuedConnection, Q_ARG(int, 30000000));
        QCOMPARE(acquisition ? requestAcquisition(mode, density) : request(mode, density), QList<bool>{true});
        QCOMPARE(modesOf(reached), (QList<Mode>{RamanSpectrometerDevice::ModeInTransition, mode}));
        QCOMPARE(device->currentMode(), mode);
        QTRY_COMPARE_WITH_TIMEOUT(device->isBusy(), mode == RamanSpectrometerDevice::ModeAcquisitionActive, generous);

        // A mode whose acquisition does not run has the beam blocked.
        if (acquisition)
            QTRY_COMPARE_WITH_TIMEOUT(device->beamReport().state, BeamReport::State::InUse, generous);
        if (densityInBeam < 0)
            QTRY_VERIFY_WITH_TIMEOUT(card->state().densityInBeam >= 3.0 && !device->filterWheel()->isMoving(), generous);
        const SimulatedTmclCard::State after = card->state();
        const int beamSplitterSteps = builtIn().beamSplitterSteps();
        QCOMPARE(after.positions.value(1) > beamSplitterSteps / 2, beamSplitterOn);
        if (densityInBeam < 0)
            QVERIFY(after.densityInBeam >= 3.0);
        else
            QCOMPARE(after.densityInBeam, densityInBeam);
        for (int i = before.weakestCrossed.size(); i < after.weakestCrossed.size(); ++i)
            QVERIFY2(after.weakestCrossed[i] >= density, "a weaker filter crossed the beam");
        QCOMPARE(after.outputs.value({lampBank, specimenLampPin}), specimenLamp);
        QCOMPARE(after.outputs.value({lampBank, calibrationLampPin}), false);
        QCOMPARE(after.positions.value(2), before.positions.value(2));
        QCOMPARE(lampSwitches(*card, calibrationLampPin).size(), 1); // only the one at connection
    }

    void requestOutcome_data()
    {
        QTest::addColumn<Mode>("first");
        QTest::addColumn<bool>("spectralCameraPresent");
        QTest::addColumn<Mode>("requested");
        QTest::addColumn<bool>("success");
        QTest::addColumn<QList<Mode>>("signalled");

        const Mode none = RamanSpectrometerDevice::ModeNone;
        QTest::newRow("current mode") << RamanSpectrometerDevice::ModePreview << true
                                      << RamanSpectrometerDevice::ModePreview << true << QList<Mode>{};
        QTest::newRow("bound") << none << true << RamanSpectrometerDevice::LastSelectableMode << false
                               << QList<Mode>{};
        QTest::newRow("in transition") << none << true << RamanSpectrometerDevice::ModeInTransition << false
                                       << QList<Mode>{};
        QTest::newRow("invalid") << none << true << RamanSpectrometerDevice::ModeInvalid << false << QList<Mode>{};
        QTest::newRow("spectral camera unplugged") << none << false << RamanSpectrometerDevice::ModePreview << false
                                                   << QList<Mode>{};
        QTest::newRow("video active moves nothing")
            << none << true << RamanSpectrometerDevice::ModeVideoColorActive << true
            << QList<Mode>{RamanSpectrometerDevice::ModeInTransition, RamanSpectrometerDevice::ModeVideoColorActive};
    }

    void requestOutcome()
    {
        QFETCH(Mode, first);
        QFETCH(bool, spectralCameraPresent);
        QFETCH(Mode, requested);
        QFETCH(bool, success);
        QFETCH(QList<Mode>, signalled);

        QVERIFY(startDevice(descriptionPath));
        QCOMPARE(request(first, 1.0), QList<bool>{true});
        if (!spectralCameraPresent) {
            setCameraPresent(SpectralCamera, false);
            QTRY_VERIFY_WITH_TIMEOUT(!device->isConnected(), generous);
        }
        card->clearFrameLog();
        QSignalSpy reached(device.get(), &RamanSpectrometerDevice::stateReached);
        Outcome outcome(device->requestMode(requested, 1.0));
        QVERIFY(outcome.results.isEmpty()); // reported from the event loop
        if (!signalled.isEmpty())
            QCOMPARE(modesOf(reached), QList<Mode>{RamanSpectrometerDevice::ModeInTransition});
        QTRY_COMPARE_WITH_TIMEOUT(outcome.results, QList<bool>{success}, generous);
        QCOMPARE(modesOf(reached), signalled);
        QCOMPARE(device->currentMode(), success ? requested : first);
        if (requested == RamanSpectrometerDevice::ModeVideoColorActive)
            QCOMPARE(lampSwitches(*card, specimenLampPin), (QList<int>{0, 1}));
    }

    void refusedWheelPathLeavesDeviceFree()
    {
        QVERIFY(startDevice(descriptionPath));
        QVERIFY(startPreview(0.6));
        QSignalSpy reached(device.get(), &RamanSpectrometerDevice::stateReached);
        // From 0.6 to 100 every path crosses a weaker filter.
        QCOMPARE(request(RamanSpectrometerDevice::ModeAcquisitionActive, 100.0), QList<bool>{false});
        QCOMPARE(modesOf(reached),
                 (QList<Mode>{RamanSpectrometerDevice::ModeInTransition, RamanSpectrometerDevice::ModeInvalid}));
        QTRY_VERIFY_WITH_TIMEOUT(!device->isBusy(), generous);
        QCOMPARE(card->state().densityInBeam, 0.6);
        QCOMPARE(request(RamanSpectrometerDevice::ModeAcquisition, 0.6), QList<bool>{true});
    }

    void stalledWheelRefusesUntilReferenced()
    {
        const ShortInstrumentTimeouts shortTimeouts;
        QVERIFY(startDevice(descriptionPath));
        card->setAxisStalled(3, true);
        QCOMPARE(request(RamanSpectrometerDevice::ModePreview, 1.0), QList<bool>{false});
        QCOMPARE(device->currentMode(), RamanSpectrometerDevice::ModeInvalid);
        QTRY_VERIFY_WITH_TIMEOUT(!device->isBusy(), generous);
        // No mode runs and the filter is unknown: the wheel's reference run
        // blocks the beam once the wheel turns again.
        QCOMPARE(device->filterWheel()->currentFilter(), -1);
        card->setAxisStalled(3, false);
        QTRY_COMPARE_WITH_TIMEOUT(device->beamReport().state, BeamReport::State::Blocked, generous);
        QVERIFY(card->state().densityInBeam >= 3.0);
        QCOMPARE(card->state().programEntries.last(), 3);

        card->unplug();
        QTRY_VERIFY_WITH_TIMEOUT(!device->isConnected(), generous);
        QVERIFY(card->plugIn());
        QTRY_VERIFY_WITH_TIMEOUT(device->isConnected() && !device->isBusy(), generous);
        QVERIFY(startPreview(1.0));
        QCOMPARE(card->state().densityInBeam, 1.0);
    }

    // Whatever else turns the wheel when Stop comes, Stop waits for it (a
    // step, a reference run) or ends it (a jog); then a blocking filter is
    // in the beam and the wheel believes what the card holds. A jog leaves
    // the filter unknown, so Stop references the wheel and says so.
    void stopBlocksTheBeamWhateverTurnsTheWheel_data()
    {
        QTest::addColumn<QString>("mover");
        QTest::addColumn<bool>("referenced");
        QTest::newRow("single step") << "step" << false;
        QTest::newRow("wheel's reference run") << "reference" << false;
        QTest::newRow("jog") << "jog" << true;
    }

    void stopBlocksTheBeamWhateverTurnsTheWheel()
    {
        QFETCH(QString, mover);
        QFETCH(bool, referenced);
        QVERIFY(startDevice(descriptionPath));
        QVERIFY(startPreview(0.0));
        ControllerInterface *controller = device->motorController();
        FilterWheelMotor *wheel = device->filterWheel();
        BeamStates beamStates(*device);
        if (mover == "jog") {
            controller->rotateRight(2, wheel->axis());
            QVERIFY(controller->isAxisRotating(wheel->axis()));
        } else {
            card->setAxisStalled(3, true);
            if (mover == "step")
                wheel->nextFilter(1);
            else
                wheel->doReference();
        }
        QVERIFY(controller->isAxisBusy(wheel->axis()));
        Outcome stop(device->stop(0.0));
        card->setAxisStalled(3, false);
        QTRY_COMPARE_WITH_TIMEOUT(stop.results, QList<bool>{true}, generous);
        const SimulatedTmclCard::State state = card->state();
        QVERIFY(!state.moving.value(3));
        QVERIFY2(state.densityInBeam >= 3.0, qPrintable(QString::number(state.densityInBeam)));
        QCOMPARE(wheel->densityInBeam(), state.densityInBeam);
        QCOMPARE(beamStates.seen.contains(BeamReport::State::ReferencingWheel), referenced);
        QCOMPARE(device->beamReport().state, BeamReport::State::Blocked);
        QCOMPARE(device->currentMode(), RamanSpectrometerDevice::ModeNone);
    }

    // A wheel held by a card program that never ends: the program is given
    // up and stopped on the card, Stop's own reference run stalls as well,
    // and Stop fails with that cause instead of waiting for good.
    void stopFailsWhenTheWheelNeverComesToRest()
    {
        const ShortInstrumentTimeouts shortTimeouts;
        QVERIFY(startDevice(descriptionPath));
        QVERIFY(startPreview(0.0));
        FilterWheelMotor *wheel = device->filterWheel();
        card->setAxisStalled(3, true);
        wheel->doReference();
        QVERIFY(device->motorController()->isAxisBusy(wheel->axis()));
        Outcome stop(device->stop(0.0));
        QTRY_COMPARE_WITH_TIMEOUT(stop.results, QList<bool>{false}, generous);
        QVERIFY(device->motorController()->isConnected());
        QCOMPARE(device->beamBlocker()->failureCause(), BeamBlocker::Cause::ReferenceFailed);
        QVERIFY(!card->state().programRunning);
        QCOMPARE(device->currentMode(), RamanSpectrometerDevice::ModeInvalid);
        const BeamReport report = device->beamReport();
        QCOMPARE(report.state, BeamReport::State::MayBeOpen);
        QCOMPARE(report.cause, BeamBlocker::Cause::ReferenceFailed);
        QVERIFY(report.byStop);
        card->setAxisStalled(3, false);
    }

    // An objective change of two steps runs a card program a step, and the
    // program slot is free for a moment between them. A Stop with the
    // filter unknown that comes in that moment waits for the whole change
    // before the wheel's reference run, which would otherwise take the slot
    // from the second step.
    void stopWaitsForAWholeObjectiveChange()
    {
        QVERIFY(startDevice(descriptionPath));
        QVERIFY(startPreview(0.0));
        ControllerInterface *controller = device->motorController();
        ObjectiveRevolver *revolver = device->objectiveRevolver();
        controller->rotateRight(2, 3);
        controller->stopMotor(3);
        QCOMPARE(device->filterWheel()->currentFilter(), -1);
        const int from = revolver->currentObjective();
        QVERIFY(from >= 0);
        const bool upwards = from + 2 < device->hardwareDescription().objectiveCount();
        const int target = upwards ? from + 2 : from - 2;
        QVERIFY(target >= 0);
        const int programsBefore = card->state().programEntries.size();

        std::unique_ptr<Outcome> stop;
        const QMetaObject::Connection betweenSteps
            = connect(controller, &ControllerInterface::motionEnded, this, [&](int axis) {
                  if (axis != ControllerInterface::programAxis || stop)
                      return;
                  QVERIFY(revolver->isBusy());
                  QVERIFY(!controller->isAxisBusy(ControllerInterface::programAxis));
                  stop = std::make_unique<Outcome>(device->stop(0.0));
              });
        Outcome change(revolver->moveToObjective(target, upwards));
        QTRY_VERIFY_WITH_TIMEOUT(stop && !stop->results.isEmpty(), generous);
        disconnect(betweenSteps);
        QCOMPARE(stop->results, QList<bool>{true});
        QTRY_COMPARE_WITH_TIMEOUT(change.results, QList<bool>{true}, generous);
        QCOMPARE(revolver->currentObjective(), target);
        const SimulatedTmclCard::State state = card->state();
        QVERIFY2(state.densityInBeam >= 3.0, qPrintable(QString::number(state.densityInBeam)));
        QCOMPARE(state.programEntries.size(), programsBefore + 3);
        QCOMPARE(state.programEntries.last(), 3);
        QCOMPARE(device->beamReport().state, BeamReport::State::Blocked);
    }

    // With the filter in the beam unknown, Stop needs the wheel's reference
    // run, a card program: it waits for the revolver's program that holds
    // the card's program slot, then references and blocks.
    void stopWaitsForTheProgramSlot_data()
    {
        QTest::addColumn<int>("revolverEntry");
        QTest::newRow("revolver's Init") << 4;
        QTest::newRow("objective change") << 11;
    }

    void stopWaitsForTheProgramSlot()
    {
        QFETCH(int, revolverEntry);
        QVERIFY(startDevice(descriptionPath));
        QVERIFY(startPreview(0.0));
        ControllerInterface *controller = device->motorController();
        controller->rotateRight(2, 3);
        controller->stopMotor(3);
        QCOMPARE(device->filterWheel()->currentFilter(), -1);
        card->setAxisStalled(4, true);
        Outcome revolver(controller->executeTMCLProgram(revolverEntry));
        QVERIFY(controller->isAxisBusy(ControllerInterface::programAxis));

        Outcome stop(device->stop(0.0));
        QTimer::singleShot(500, [this] { card->setAxisStalled(4, false); });
        QTRY_COMPARE_WITH_TIMEOUT(stop.results, QList<bool>{true}, generous);
        QCOMPARE(revolver.results, QList<bool>{true});
        const SimulatedTmclCard::State state = card->state();
        QVERIFY2(state.densityInBeam >= 3.0, qPrintable(QString::number(state.densityInBeam)));
        QCOMPARE(state.programEntries.mid(state.programEntries.size() - 2), (QVector<int>{revolverEntry, 3}));
        QCOMPARE(device->beamBlocker()->failureCause(), BeamBlocker::Cause::None);
        QCOMPARE(device->currentMode(), RamanSpectrometerDevice::ModeNone);
    }

    // A referencing of all axes that takes longer than a move's time-out:
    // the device says it is referencing while it waits, and is usable once
    // the card reports the end.
    void referencingLongerThanAMoveTimeOut()
    {
        // The referencing's time-out well beyond a move's.
        const ShortInstrumentTimeouts shortTimeouts(2000, 10000);
        QVERIFY(startDevice(descriptionPath));
        card->unplug();
        QTRY_VERIFY_WITH_TIMEOUT(!device->isConnected(), generous);
        card->setAxisStalled(2, true);
        QVERIFY(card->plugIn());
        QTRY_VERIFY_WITH_TIMEOUT(device->isReferencing(), generous);
        QElapsedTimer referencing;
        referencing.start();
        // Past a move's time-out, on any machine.
        const int pastAMove = ControllerInterface::motionTimeout() + 1000;
        QVERIFY(QTest::qWaitFor([&] { return referencing.hasExpired(pastAMove); }, pastAMove + generous));
        QVERIFY(device->isReferencing());
        QVERIFY(device->isBusy());
        QVERIFY(card->state().programRunning);
        card->setAxisStalled(2, false);
        QTRY_VERIFY_WITH_TIMEOUT(!device->isBusy(), generous);
        QVERIFY(!device->isReferencing());
        QVERIFY(received(*card, TMCL::CTLStopApplication).isEmpty());
        QCOMPARE(device->filterWheel()->currentFilter(), 1);
        QCOMPARE(request(RamanSpectrometerDevice::ModePreview, 1.0), QList<bool>{true});
    }

    // The arrangement's generation stays while nothing can change the optics
    // and grows with a move, a lamp switched on or off, and with a loss and a
    // new connection of the card. A move under way counts as moving until
    // the axis reports its end.
    void arrangementGenerationFollowsTheOptics()
    {
        QVERIFY(startDevice(descriptionPath));
        const quint64 start = device->arrangementGeneration();
        device->filterWheel()->position();
        device->setSpecimenLamp(false);
        QCOMPARE(device->arrangementGeneration(), start);
        QVERIFY(!device->isArrangementMoving());

        device->setCalibrationLamp(true);
        const quint64 lampOn = device->arrangementGeneration();
        QVERIFY(lampOn > start);
        device->setCalibrationLamp(true);
        QCOMPARE(device->arrangementGeneration(), lampOn);
        device->setCalibrationLamp(false);
        const quint64 lampOff = device->arrangementGeneration();
        QVERIFY(lampOff > lampOn);

        card->setAxisStalled(2, true);
        Outcome slide(device->calibrationLampMotor()->moveOn());
        const quint64 sliding = device->arrangementGeneration();
        QVERIFY(sliding > lampOff);
        QVERIFY(device->isArrangementMoving());
        card->setAxisStalled(2, false);
        QTRY_COMPARE_WITH_TIMEOUT(slide.results, QList<bool>{true}, generous);
        QVERIFY(!device->isArrangementMoving());
        QCOMPARE(device->arrangementGeneration(), sliding);
        Outcome back(device->calibrationLampMotor()->moveOff());
        QTRY_COMPARE_WITH_TIMEOUT(back.results, QList<bool>{true}, generous);

        Outcome step(device->filterWheel()->nextFilter(1));
        QTRY_COMPARE_WITH_TIMEOUT(step.results, QList<bool>{true}, generous);
        const quint64 moved = device->arrangementGeneration();
        QVERIFY(moved > sliding);

        card->unplug();
        QTRY_VERIFY_WITH_TIMEOUT(!device->isConnected(), generous);
        const quint64 lost = device->arrangementGeneration();
        QVERIFY(lost > moved);
        QVERIFY(card->plugIn());
        QTRY_VERIFY_WITH_TIMEOUT(device->isConnected() && !device->isBusy(), generous);
        QVERIFY(device->arrangementGeneration() > lost);
    }

    void unplugMidSwitchThenReplug()
    {
        QVERIFY(startDevice(descriptionPath));
        card->setStepsPerSecond(850000); // a slide travel takes about 0.3 s
        QSignalSpy reached(device.get(), &RamanSpectrometerDevice::stateReached);
        QSignalSpy connection(device.get(), &RamanSpectrometerDevice::connectionStateChanged);
        Outcome outcome(device->requestMode(RamanSpectrometerDevice::ModeVideoColor, 1.0));
        QVERIFY(card->state().moving.value(1));
        card->unplug();
        QTRY_COMPARE_WITH_TIMEOUT(outcome.results, QList<bool>{false}, generous);
        QCOMPARE(modesOf(reached),
                 (QList<Mode>{RamanSpectrometerDevice::ModeInTransition, RamanSpectrometerDevice::ModeInvalid}));
        QTRY_COMPARE_WITH_TIMEOUT(connection.size(), 1, generous);
        QCOMPARE(connection.at(0).at(0).toBool(), false);

        card->setStepsPerSecond(fast);
        card->clearFrameLog();
        QVERIFY(card->plugIn());
        QTRY_COMPARE_WITH_TIMEOUT(connection.size(), 2, generous);
        QTRY_VERIFY_WITH_TIMEOUT(!device->isBusy(), generous);
        QCOMPARE(card->state().programEntries.last(), 15);
        QCOMPARE(device->currentMode(), RamanSpectrometerDevice::ModeInvalid);
        QCOMPARE(request(RamanSpectrometerDevice::ModeVideoColor, 1.0), QList<bool>{true});
        QVERIFY(card->state().positions.value(1) > builtIn().beamSplitterSteps() / 2);
    }

    void replugForgetsTheMode()
    {
        QVERIFY(startDevice(descriptionPath));
        QCOMPARE(request(RamanSpectrometerDevice::ModeVideoColor, 1.0), QList<bool>{true});
        QSignalSpy reached(device.get(), &RamanSpectrometerDevice::stateReached);
        card->unplug();
        QTRY_VERIFY_WITH_TIMEOUT(!device->isConnected(), generous);
        QVERIFY(card->plugIn());
        QTRY_VERIFY_WITH_TIMEOUT(device->isConnected() && !device->isBusy(), generous);
        QCOMPARE(modesOf(reached), QList<Mode>{RamanSpectrometerDevice::ModeInvalid});
        // Referencing pulled the beam splitter back: the same mode moves it again.
        QCOMPARE(card->state().positions.value(1), 0);
        QCOMPARE(request(RamanSpectrometerDevice::ModeVideoColor, 1.0), QList<bool>{true});
        QVERIFY(card->state().positions.value(1) > builtIn().beamSplitterSteps() / 2);
    }

    // The card's reference run after a replug, held on one axis, is given
    // up after its time-out and stopped on the card: the axis's position
    // stays unknown, and nothing moves it until it is referenced.
    void referenceGivenUpAfterReplug_data()
    {
        QTest::addColumn<int>("heldAxis");
        QTest::newRow("beam splitter") << 1;
        QTest::newRow("objective revolver") << 4;
    }

    void referenceGivenUpAfterReplug()
    {
        QFETCH(int, heldAxis);
        const ShortInstrumentTimeouts shortTimeouts;
        QVERIFY(startDevice(descriptionPath));
        LinearMotor *splitter = device->beamSplitterMotor();
        ObjectiveRevolver *revolver = device->objectiveRevolver();
        const auto known = [&] {
            return heldAxis == 1 ? splitter->isPositionKnown() : revolver->currentObjective() >= 0;
        };
        const auto moveOn = [&] {
            return heldAxis == 1 ? splitter->moveOn() : revolver->moveToObjective(1, true);
        };
        QVERIFY(known());
        card->unplug();
        QTRY_VERIFY_WITH_TIMEOUT(!device->isConnected(), generous);
        card->setAxisStalled(heldAxis, true);
        LogCapture log;
        QVERIFY(card->plugIn());
        QTRY_VERIFY_WITH_TIMEOUT(log.warnings().contains("Motor intialization failed, cannot continue operation."),
                                 generous);
        QCOMPARE(received(*card, TMCL::CTLStopApplication).size(), 1);
        QVERIFY(!known());
        // The filter is unknown too: the wheel's reference run blocks the beam.
        QTRY_VERIFY_WITH_TIMEOUT(device->beamReport().state == BeamReport::State::Blocked
                                     && !card->state().programRunning,
                                 generous);
        const QVector<int> entries = card->state().programEntries;
        QCOMPARE(entries.mid(entries.size() - 2), (QVector<int>{15, 3}));
        QVERIFY(card->state().densityInBeam >= 3.0);
        QVERIFY(!known());

        const SimulatedTmclCard::State before = card->state();
        card->clearFrameLog();
        Outcome refused(moveOn());
        QTRY_COMPARE(refused.results, QList<bool>{false});
        QTest::qWait(200);
        QVERIFY(received(*card, TMCL::MVP).isEmpty());
        QVERIFY(received(*card, TMCL::CTLRunApplication).isEmpty());
        QCOMPARE(card->state().positions.value(heldAxis), before.positions.value(heldAxis));
        QVERIFY(!device->motorController()->isAxisBusy(ControllerInterface::programAxis));

        card->setAxisStalled(heldAxis, false);
        QVERIFY(!known());
        Outcome stillRefused(moveOn());
        QTRY_COMPARE(stillRefused.results, QList<bool>{false});
        QVERIFY(received(*card, TMCL::MVP).isEmpty());
        QVERIFY(received(*card, TMCL::CTLRunApplication).isEmpty());
    }

    // After the card's connection the device is usable once its referencing
    // of all axes succeeded or, given up on a held axis, once every axis was
    // referenced again as the service dialog does; an axis jogged later
    // (position unknown) does not make it busy again.
    void usableOnceEveryAxisIsKnown_data()
    {
        QTest::addColumn<int>("heldAxis"); // 0: none, the referencing succeeds
        QTest::newRow("referencing succeeded") << 0;
        QTest::newRow("referencing given up on the calibration lamp") << 2;
    }

    void usableOnceEveryAxisIsKnown()
    {
        QFETCH(int, heldAxis);
        const ShortInstrumentTimeouts shortTimeouts;
        QVERIFY(startDevice(descriptionPath));
        ControllerInterface *controller = device->motorController();
        card->unplug();
        QTRY_VERIFY_WITH_TIMEOUT(!device->isConnected(), generous);
        if (heldAxis)
            card->setAxisStalled(heldAxis, true);
        QSignalSpy failed(device.get(), &RamanSpectrometerDevice::referencingFailed);
        QVERIFY(card->plugIn());
        QTRY_VERIFY_WITH_TIMEOUT(device->isConnected() && device->isReferencing(), generous);
        if (heldAxis) {
            QVERIFY(failed.wait(generous));
            // The wheel's reference run blocks the beam first.
            QTRY_VERIFY_WITH_TIMEOUT(device->beamReport().state == BeamReport::State::Blocked
                                         && !card->state().programRunning,
                                     generous);
            card->setAxisStalled(heldAxis, false);
            QVERIFY(device->isBusy());

            QSignalSpy busy(device.get(), &RamanSpectrometerDevice::busyStateChanged);
            const QVector<std::function<PendingMotion *()>> references{
                [&] { return device->beamSplitterMotor()->runReference(); },
                [&] { return device->calibrationLampMotor()->runReference(); },
                [&] { return device->filterWheel()->doReference(); },
                [&] {
                    // The dialog's Init of the revolver.
                    ObjectiveRevolver *revolver = device->objectiveRevolver();
                    PendingMotion *run = controller->executeTMCLProgram(4);
                    revolver->initStarted();
                    connect(run, &PendingMotion::completed, revolver,
                            [revolver](bool success) { revolver->initCompleted(success ? 1 : -1); });
                    return run;
                },
            };
            // One bound for the four runs.
            const QDeadlineTimer runs(generous);
            for (const auto &reference : references) {
                QVERIFY(device->isBusy());
                Outcome run(reference());
                QVERIFY(QTest::qWaitFor([&] { return !run.results.isEmpty(); }, int(runs.remainingTime())));
                QCOMPARE(run.results, QList<bool>{true});
            }
            QTRY_VERIFY_WITH_TIMEOUT(!device->isBusy(), generous);
            QCOMPARE(busy.size(), 1);
            QCOMPARE(busy.at(0).at(0).toBool(), false);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!device->isBusy(), generous);
        QCOMPARE(failed.size(), heldAxis ? 1 : 0);
        QVERIFY(startPreview(1.0));

        QSignalSpy busy(device.get(), &RamanSpectrometerDevice::busyStateChanged);
        controller->rotateRight(2, 4);
        controller->stopMotor(4);
        device->objectiveRevolver()->recheckObjective();
        QCOMPARE(device->objectiveRevolver()->currentObjective(), -1);
        Outcome slide(device->calibrationLampMotor()->moveOff());
        QTRY_COMPARE_WITH_TIMEOUT(slide.results, QList<bool>{true}, generous);
        QVERIFY(!device->isBusy());
        QVERIFY(busy.isEmpty());
        QCOMPARE(request(RamanSpectrometerDevice::ModeAcquisition, 1.0), QList<bool>{true});
    }

    void supplyLostDuringSwitch()
    {
        QVERIFY(startDevice(descriptionPath));
        card->setSupplyTenthsOfVolts(0);
        QCOMPARE(request(RamanSpectrometerDevice::ModePreview, 1.0), QList<bool>{false});
        QCOMPARE(device->currentMode(), RamanSpectrometerDevice::ModeInvalid);
        QTRY_VERIFY_WITH_TIMEOUT(!device->isConnected(), generous);
        card->setSupplyTenthsOfVolts(240);
        QTRY_VERIFY_WITH_TIMEOUT(device->isConnected() && !device->isBusy(), generous);
        QCOMPARE(request(RamanSpectrometerDevice::ModePreview, 1.0), QList<bool>{true});
    }

    // A reply refused as the switch into an exposure checks the supply
    // before the wheel's move: the link drops once, counted once among the
    // arrangement's changes, and the wheel stays on its blocking filter.
    void replyRefusedAtAnExposuresStartDropsTheLinkOnce()
    {
        QVERIFY(startDevice(descriptionPath));
        QCOMPARE(request(RamanSpectrometerDevice::ModeAcquisition, 0.0), QList<bool>{true});
        QSignalSpy disconnected(device->motorController(), &ControllerInterface::disconnected);
        const quint64 generation = device->arrangementGeneration();
        card->clearFrameLog();
        card->injectReplyFault(SimulatedTmclCard::ReplyFault::ErrorStatus, TMCL::GIO);
        Outcome switched(device->requestMode(RamanSpectrometerDevice::ModeAcquisitionActive, 0.0));
        QVERIFY(!device->motorController()->isConnected());
        QCOMPARE(disconnected.count(), 1);
        QCOMPARE(device->arrangementGeneration(), generation + 1);
        QTRY_COMPARE_WITH_TIMEOUT(switched.results, QList<bool>{false}, generous);
        QVERIFY(received(*card, TMCL::MVP).isEmpty());
        QVERIFY(card->state().densityInBeam >= 3.0);
    }

    // A camera lost while a mode reads one (preview, video, an exposure at
    // ND 0.0) ends the mode as Stop does, said by modeEndedWithoutCamera:
    // the card holds a blocking filter. The camera comes back, the mode does not.
    void cameraLostEndsTheModeAsStopDoes_data()
    {
        QTest::addColumn<int>("camera");
        QTest::addColumn<Mode>("selectable");
        QTest::addColumn<Mode>("running");
        QTest::newRow("spectral camera in preview") << int(SpectralCamera) << RamanSpectrometerDevice::ModePreview
                                                    << RamanSpectrometerDevice::ModePreviewActive;
        QTest::newRow("imaging camera in video") << int(ImagingCamera) << RamanSpectrometerDevice::ModeVideoColor
                                                 << RamanSpectrometerDevice::ModeVideoColorActive;
        QTest::newRow("imaging camera in preview") << int(ImagingCamera) << RamanSpectrometerDevice::ModePreview
                                                   << RamanSpectrometerDevice::ModePreviewActive;
        QTest::newRow("spectral camera in an exposure")
            << int(SpectralCamera) << RamanSpectrometerDevice::ModeAcquisition
            << RamanSpectrometerDevice::ModeAcquisitionActive;
        QTest::newRow("imaging camera in an exposure")
            << int(ImagingCamera) << RamanSpectrometerDevice::ModeAcquisition
            << RamanSpectrometerDevice::ModeAcquisitionActive;
    }

    void cameraLostEndsTheModeAsStopDoes()
    {
        QFETCH(int, camera);
        QFETCH(Mode, selectable);
        QFETCH(Mode, running);
        const Camera which = Camera(camera);
        QVERIFY(startDevice(descriptionPath));
        QCOMPARE(request(selectable, 0.0), QList<bool>{true});
        if (running == RamanSpectrometerDevice::ModeVideoColorActive) {
            QCOMPARE(request(running, 0.0), QList<bool>{true});
            QSignalSpy frames(device->imagingCamera(), &ASI185Cam::aciqusitionFinishedColor);
            QMetaObject::invokeMethod(device->imagingCamera(), "acquireVideoColor", Qt::QueuedConnection);
            QTRY_VERIFY_WITH_TIMEOUT(!frames.isEmpty(), generous);
        } else {
            QMetaObject::invokeMethod(device->spectralCamera(), "SetExpTime", Qt::QueuedConnection,
                                      Q_ARG(int, 4000000));
            QCOMPARE(requestAcquisition(running, 0.0), QList<bool>{true});
            QCOMPARE(card->state().densityInBeam, 0.0);
        }
        QTRY_COMPARE_WITH_TIMEOUT(device->beamReport().state,
                                  running == RamanSpectrometerDevice::ModeVideoColorActive
                                      ? BeamReport::State::Blocked
                                      : BeamReport::State::InUse,
                                  generous);
        QSignalSpy reached(device.get(), &RamanSpectrometerDevice::stateReached);
        QSignalSpy ended(device.get(), &RamanSpectrometerDevice::modeEndedWithoutCamera);
        setCameraPresent(which, false);
        QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, generous);
        QCOMPARE(ended.at(0).at(0).value<Mode>(), running);
        QCOMPARE(ended.at(0).at(1).toBool(), which == SpectralCamera);
        QCOMPARE(ended.at(0).at(2).toBool(), which == ImagingCamera);
        // Blocked while the camera is still away.
        QTRY_COMPARE_WITH_TIMEOUT(device->currentMode(), RamanSpectrometerDevice::ModeNone, generous);
        QVERIFY2(card->state().densityInBeam >= 3.0, qPrintable(QString::number(card->state().densityInBeam)));
        QCOMPARE(device->beamReport().state, BeamReport::State::Blocked);
        setCameraPresent(which, true);
        QTRY_VERIFY_WITH_TIMEOUT(device->isConnected(), generous);
        QCOMPARE(modesOf(reached),
                 (QList<Mode>{RamanSpectrometerDevice::ModeInTransition, RamanSpectrometerDevice::ModeNone}));
        QVERIFY(!device->isBusy());
        QCOMPARE(request(selectable, 1.0), QList<bool>{true});
    }

    // Both cameras pulled together: the mode that ended is said to have
    // ended without either, whichever the device noticed first.
    void bothCamerasLostAtOnceAreNamed()
    {
        QVERIFY(startDevice(descriptionPath));
        QVERIFY(startPreview(0.0));
        QSignalSpy ended(device.get(), &RamanSpectrometerDevice::modeEndedWithoutCamera);
        setCameraPresent(SpectralCamera, false);
        setCameraPresent(ImagingCamera, false);
        QTRY_VERIFY_WITH_TIMEOUT(!ended.isEmpty() && ended.last().at(1).toBool() && ended.last().at(2).toBool(),
                                 generous);
        for (const QList<QVariant> &end : ended)
            QCOMPARE(end.at(0).value<Mode>(), RamanSpectrometerDevice::ModePreviewActive);
        QTRY_VERIFY_WITH_TIMEOUT(device->currentMode() == RamanSpectrometerDevice::ModeNone
                                     && card->state().densityInBeam >= 3.0,
                                 generous);
        setCameraPresent(SpectralCamera, true);
        setCameraPresent(ImagingCamera, true);
        QTRY_VERIFY_WITH_TIMEOUT(device->isConnected(), generous);
        // Back and lost again: a new loss, nothing ended this time.
        const int before = ended.size();
        setCameraPresent(ImagingCamera, false);
        QTRY_VERIFY_WITH_TIMEOUT(!device->imagingCamera()->isConnected(), generous);
        QTRY_COMPARE_WITH_TIMEOUT(device->beamReport().state, BeamReport::State::Blocked, generous);
        QCOMPARE(ended.size(), before);
        setCameraPresent(ImagingCamera, true);
    }

    // With the card away nothing confirms what is in the beam: the device
    // says the beam may be open, whatever was in it, and says "Stop" only
    // after the user's Stop. A camera lost meanwhile ends its mode all the
    // same; closing and Stop read the same verdict.
    void cardAwayHasOneVerdict_data()
    {
        QTest::addColumn<Mode>("running");
        QTest::addColumn<QString>("then"); // what happens with the card away
        QTest::addColumn<bool>("byStop");
        const Mode none = RamanSpectrometerDevice::ModeNone;
        const Mode preview = RamanSpectrometerDevice::ModePreviewActive;
        QTest::newRow("idle, blocking filter in the beam") << none << "" << false;
        QTest::newRow("idle, then Stop") << none << "stop" << true;
        QTest::newRow("preview at ND 0.0") << preview << "" << false;
        QTest::newRow("preview, then Stop") << preview << "stop" << true;
        QTest::newRow("preview, then its camera lost") << preview << "camera" << false;
    }

    void cardAwayHasOneVerdict()
    {
        QFETCH(Mode, running);
        QFETCH(QString, then);
        QFETCH(bool, byStop);
        QVERIFY(startDevice(descriptionPath));
        if (running == RamanSpectrometerDevice::ModePreviewActive)
            QVERIFY(startPreview(0.0));
        else
            QCOMPARE(request(running, 0.0), QList<bool>{true});
        QCOMPARE(card->state().densityInBeam >= 3.0, running == RamanSpectrometerDevice::ModeNone);
        QSignalSpy ended(device.get(), &RamanSpectrometerDevice::modeEndedWithoutCamera);
        card->unplug();
        QTRY_VERIFY_WITH_TIMEOUT(!device->motorController()->isConnected(), generous);
        QTRY_COMPARE_WITH_TIMEOUT(device->beamReport().state, BeamReport::State::MayBeOpen, generous);
        if (then == "stop") {
            Outcome stopped(device->stop(3.0));
            QTRY_COMPARE_WITH_TIMEOUT(stopped.results, QList<bool>{false}, generous);
            QCOMPARE(device->currentMode(), RamanSpectrometerDevice::ModeInvalid);
        } else if (then == "camera") {
            setCameraPresent(SpectralCamera, false);
            QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, generous);
            QTRY_COMPARE_WITH_TIMEOUT(device->currentMode(), RamanSpectrometerDevice::ModeInvalid, generous);
        } else {
            QCOMPARE(device->currentMode(), running);
        }
        QTRY_COMPARE_WITH_TIMEOUT(device->beamReport().byStop, byStop, generous);
        const BeamReport report = device->beamReport();
        QCOMPARE(report.state, BeamReport::State::MayBeOpen);
        QCOMPARE(report.cause, BeamBlocker::Cause::CardNotConnected);
        // What Stop (and closing, which stops) finds.
        Outcome stopped(device->stop(3.0));
        QTRY_COMPARE_WITH_TIMEOUT(stopped.results, QList<bool>{false}, generous);
        QCOMPARE(device->beamReport().state, BeamReport::State::MayBeOpen);
        QVERIFY(device->beamReport().byStop);
        setCameraPresent(SpectralCamera, true);
        QVERIFY(card->plugIn());
        QTRY_VERIFY_WITH_TIMEOUT(device->isConnected() && !device->isBusy()
                                     && device->beamReport().state == BeamReport::State::Blocked,
                                 generous);
        QVERIFY(card->state().densityInBeam >= 3.0);
    }

    // A filter below 3.0 chosen by hand uses the beam: nothing blocks it
    // until a mode or Stop is requested, also not an unrelated event. A
    // command by hand is refused while the device moves the wheel.
    void filterChosenByHandUsesTheBeam()
    {
        QVERIFY(startDevice(descriptionPath));
        QCOMPARE(request(RamanSpectrometerDevice::ModeNone, 3.0), QList<bool>{true});
        QTRY_COMPARE_WITH_TIMEOUT(device->beamReport().state, BeamReport::State::Blocked, generous);
        Outcome chosen(device->selectFilterByHand(0.0, 0.0));
        QTRY_COMPARE_WITH_TIMEOUT(chosen.results, QList<bool>{true}, generous);
        QTRY_COMPARE_WITH_TIMEOUT(device->beamReport().state, BeamReport::State::ChosenByHand, generous);
        QCOMPARE(device->beamReport().density, 0.0);
        QCOMPARE(card->state().densityInBeam, 0.0);
        // An unrelated event: a camera away and back.
        setCameraPresent(ImagingCamera, false);
        QTRY_VERIFY_WITH_TIMEOUT(!device->imagingCamera()->isConnected(), generous);
        setCameraPresent(ImagingCamera, true);
        QTRY_VERIFY_WITH_TIMEOUT(device->isConnected(), generous);
        QCOMPARE(device->beamReport().state, BeamReport::State::ChosenByHand);
        QCOMPARE(card->state().densityInBeam, 0.0);

        card->setStepsPerSecond(200000);
        Outcome stopped(device->stop(0.0));
        QSignalSpy refused(device.get(), &RamanSpectrometerDevice::wheelCommandRefused);
        QTRY_VERIFY_WITH_TIMEOUT(card->state().moving.value(3), generous);
        Outcome meanwhile(device->selectFilterByHand(0.0, 0.0));
        QTRY_COMPARE(meanwhile.results, QList<bool>{false});
        QCOMPARE(refused.size(), 1);
        QCOMPARE(refused.at(0).at(0).value<RamanSpectrometerDevice::WheelUse>(),
                 RamanSpectrometerDevice::WheelUse::Stopping);
        QTRY_COMPARE_WITH_TIMEOUT(stopped.results, QList<bool>{true}, generous);
        QCOMPARE(device->beamReport().state, BeamReport::State::Blocked);
        QVERIFY(card->state().densityInBeam >= 3.0);
    }

    // A switch into the preview's mode that fails at once (its beam
    // splitter refused) brings no weaker filter: its wheel move goes to a
    // blocking filter, and the beam stays blocked. A command by hand taken
    // right as the switch ends is the hand's own choice.
    void failedSwitchEndsBlocked_data()
    {
        QTest::addColumn<QString>("holder"); // what keeps the beam splitter from moving
        QTest::addColumn<bool>("handAtTheEnd");
        QTest::newRow("beam splitter's reference run") << "splitter" << false;
        QTest::newRow("lamp slide's program") << "lamp" << false;
        QTest::newRow("revolver's Init") << "revolver" << false;
        QTest::newRow("filter chosen by hand as the switch ends") << "splitter" << true;
    }

    void failedSwitchEndsBlocked()
    {
        QFETCH(QString, holder);
        QFETCH(bool, handAtTheEnd);
        QVERIFY(startDevice(descriptionPath));
        QCOMPARE(request(RamanSpectrometerDevice::ModeVideoColor, 0.0), QList<bool>{true});
        Outcome stopped(device->stop(0.0));
        QTRY_COMPARE_WITH_TIMEOUT(stopped.results, QList<bool>{true}, generous);
        QVERIFY(device->beamSplitterMotor()->isOn());
        QCOMPARE(card->state().densityInBeam, 3.0);
        card->setStepsPerSecond(100000); // half a second a filter
        BeamStates beamStates(*device);
        if (holder == "splitter")
            device->beamSplitterMotor()->runReference();
        else if (holder == "lamp")
            device->calibrationLampMotor()->runReference();
        else
            device->motorController()->executeTMCLProgram(4);

        Outcome preview(device->requestMode(RamanSpectrometerDevice::ModePreview, 0.0));
        // Posted as the switch ends, ahead of the device's review.
        std::unique_ptr<Outcome> kept;
        if (handAtTheEnd) {
            connect(preview.watched, &PendingMotion::completed, this, [&] {
                QMetaObject::invokeMethod(
                    this, [&] { kept = std::make_unique<Outcome>(device->selectFilterByHand(0.0, 0.0)); },
                    Qt::QueuedConnection);
            });
        }
        // The failed switch brings no weaker filter, and the beam is never
        // left unsaid below ND 3.0.
        double weakest = 100.0;
        bool saidOpen = true;
        const auto sample = [&] {
            if (!kept)
                weakest = std::min(weakest, card->state().densityInBeam);
            const BeamReport report = device->beamReport();
            if (report.state != BeamReport::State::Blocked && !report.openSaid
                && report.state != BeamReport::State::ChosenByHand)
                saidOpen = false;
        };
        QVERIFY(QTest::qWaitFor([&] {
            sample();
            return !preview.results.isEmpty();
        }, generous));
        QCOMPARE(preview.results, QList<bool>{false});
        QCOMPARE(device->currentMode(), RamanSpectrometerDevice::ModeInvalid);
        QVERIFY(!device->motorController()->isAxisBusy(device->filterWheel()->axis()));
        QVERIFY(QTest::qWaitFor([&] {
            sample();
            return device->wheelUse() == RamanSpectrometerDevice::WheelUse::Free && !card->state().programRunning
                   && (device->beamReport().state == BeamReport::State::Blocked || (handAtTheEnd && kept));
        }, generous));
        QVERIFY2(weakest >= 3.0, qPrintable(QString::number(weakest)));
        QVERIFY(device->filterWheel()->isPlaceKnown());
        if (handAtTheEnd) {
            // The hand's command, taken once the switch ended, moves the wheel itself.
            QVERIFY(kept);
            QTRY_COMPARE_WITH_TIMEOUT(kept->results, QList<bool>{true}, generous);
            QTRY_COMPARE_WITH_TIMEOUT(device->beamReport().state, BeamReport::State::ChosenByHand, generous);
            QCOMPARE(card->state().densityInBeam, 0.0);
            return;
        }
        QVERIFY(saidOpen);
        QVERIFY(!beamStates.seen.contains(BeamReport::State::ChosenByHand));
        QVERIFY2(card->state().densityInBeam >= 3.0, qPrintable(QString::number(card->state().densityInBeam)));
    }

    // Stop halts a switch's wheel move where it is and blocks from there,
    // crossing no filter below the lower of the chosen density and the two
    // the wheel stands between; a move already heading for a blocking
    // filter ends first. Nothing lost the wheel's place: no reference run.
    void stopMidSwitchCrossesNoWeakerFilter_data()
    {
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<double>("density");
        QTest::addColumn<int>("turnedBeforeStop"); // microsteps
        QTest::addColumn<double>("lowestAllowed");
        QTest::newRow("video heading for its blocking filter")
            << RamanSpectrometerDevice::ModeVideoColor << 3.0 << 12800 << 3.0;
        QTest::newRow("exposure mode heading for its blocking filter")
            << RamanSpectrometerDevice::ModeAcquisition << 3.0 << 38400 << 3.0;
        QTest::newRow("preview between ND 1.0 and ND 0.6")
            << RamanSpectrometerDevice::ModePreviewActive << 0.6 << 71200 << 0.6;
        QTest::newRow("preview just past ND 100")
            << RamanSpectrometerDevice::ModePreviewActive << 1.0 << 6400 << 1.0;
    }

    void stopMidSwitchCrossesNoWeakerFilter()
    {
        QFETCH(Mode, mode);
        QFETCH(double, density);
        QFETCH(int, turnedBeforeStop);
        QFETCH(double, lowestAllowed);
        QVERIFY(startDevice(descriptionPath));
        QCOMPARE(card->state().densityInBeam, 100.0);
        card->setStepsPerSecond(40000); // 1.3 s a filter
        const int start = card->state().positions.value(3);
        Outcome switching(device->requestMode(mode, density));
        QVERIFY(QTest::qWaitFor([&] { return std::abs(card->state().positions.value(3) - start) >= turnedBeforeStop; },
                                generous));
        const SimulatedTmclCard::State before = card->state();
        Outcome stopped(device->stop(density));
        double weakest = 100.0;
        QVERIFY(QTest::qWaitFor([&] {
            weakest = std::min(weakest, card->state().densityInBeam);
            return !stopped.results.isEmpty();
        }, 2 * generous));
        QCOMPARE(stopped.results, QList<bool>{true});
        QCOMPARE(switching.results, QList<bool>{false});
        const SimulatedTmclCard::State after = card->state();
        QVERIFY2(weakest >= lowestAllowed, qPrintable(QString::number(weakest)));
        for (int i = before.weakestCrossed.size(); i < after.weakestCrossed.size(); ++i)
            QVERIFY2(after.weakestCrossed[i] >= lowestAllowed, "Stop's move crossed a weaker filter");
        QVERIFY2(!after.programEntries.mid(before.programEntries.size()).contains(3), "the wheel was referenced");
        QVERIFY(after.densityInBeam >= 3.0);
        QCOMPARE(device->filterWheel()->densityInBeam(), after.densityInBeam);
        QCOMPARE(device->currentMode(), RamanSpectrometerDevice::ModeNone);
        QCOMPARE(device->beamReport().state, BeamReport::State::Blocked);
    }

    // A switch that waits for earlier motions uses no beam: while it waits,
    // the report says what the device waits for, and that the beam may be
    // open.
    void waitingSwitchUsesNoBeam()
    {
        const ShortInstrumentTimeouts shortTimeouts(3000, 3000);
        QVERIFY(startDevice(descriptionPath));
        Outcome chosen(device->selectFilterByHand(0.0, 0.0));
        QTRY_COMPARE_WITH_TIMEOUT(chosen.results, QList<bool>{true}, generous);
        QTRY_COMPARE_WITH_TIMEOUT(device->beamReport().state, BeamReport::State::ChosenByHand, generous);
        // A card program holds the slot; a turn of the wheel leaves its filter
        // unknown, and the rule's blocking waits for the slot to reference it.
        card->setProgramDuration(1500);
        ControllerInterface *controller = device->motorController();
        controller->executeTMCLProgram(5);
        controller->rotateRight(2, 3);
        QTRY_COMPARE_WITH_TIMEOUT(device->beamBlocker()->waitingFor(), BeamBlocker::Wait::ProgramSlot, generous);
        QObject context;
        connect(device.get(), &RamanSpectrometerDevice::stateReached, &context, [this](Mode reached) {
            if (reached == RamanSpectrometerDevice::ModePreviewActive)
                device->startPreview();
        });
        Outcome preview(device->requestMode(RamanSpectrometerDevice::ModePreviewActive, 0.0));
        QVERIFY(device->isSwitchWaiting());
        int waitingSamples = 0;
        QString inUseWhileWaiting;
        QVERIFY(QTest::qWaitFor([&] {
            const BeamReport report = device->beamReport();
            if (device->isSwitchWaiting()) {
                ++waitingSamples;
                const bool said = report.openSaid || report.state == BeamReport::State::ReferencingWheel
                                  || report.state == BeamReport::State::Blocked;
                if (report.state == BeamReport::State::InUse || !said)
                    inUseWhileWaiting = QStringLiteral("%1 %2").arg(int(report.state)).arg(report.openSaid);
            }
            return !preview.results.isEmpty();
        }, 2 * generous));
        card->setProgramDuration(0);
        QVERIFY(waitingSamples > 0);
        QVERIFY2(inUseWhileWaiting.isEmpty(), qPrintable(inUseWhileWaiting));
        QCOMPARE(preview.results, QList<bool>{true});
        QTRY_COMPARE_WITH_TIMEOUT(device->beamReport().state, BeamReport::State::InUse, generous);
        QVERIFY(isCapturingVideo(SpectralCamera));
    }

    // No command by hand turns the wheel under a running exposure or
    // preview; an acquisition that has ended uses the beam no more, and the
    // rule blocks it while its mode still stands.
    void acquisitionKeepsItsFilterUntilItEnds_data()
    {
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<RamanSpectrometerDevice::WheelUse>("refusal");
        QTest::newRow("exposure") << RamanSpectrometerDevice::ModeAcquisitionActive
                                  << RamanSpectrometerDevice::WheelUse::Exposing;
        QTest::newRow("preview") << RamanSpectrometerDevice::ModePreviewActive
                                 << RamanSpectrometerDevice::WheelUse::Previewing;
    }

    void acquisitionKeepsItsFilterUntilItEnds()
    {
        QFETCH(Mode, mode);
        QFETCH(RamanSpectrometerDevice::WheelUse, refusal);
        QVERIFY(startDevice(descriptionPath));
        QMetaObject::invokeMethod(device->spectralCamera(), "SetExpTime", Qt::QueuedConnection, Q_ARG(int, 1000000));
        QCOMPARE(request(RamanSpectrometerDevice::ModeAcquisition, 0.6), QList<bool>{true});
        QCOMPARE(requestAcquisition(mode, 0.6), QList<bool>{true});
        QTRY_COMPARE_WITH_TIMEOUT(device->beamReport().state, BeamReport::State::InUse, generous);
        QSignalSpy refused(device.get(), &RamanSpectrometerDevice::wheelCommandRefused);
        Outcome step(device->stepFilterByHand(true));
        Outcome back(device->stepFilterByHand(false));
        Outcome chosen(device->selectFilterByHand(0.0, 0.0));
        QVERIFY(!device->acceptHandWheelCommand(true));
        QTRY_COMPARE_WITH_TIMEOUT(step.results, QList<bool>{false}, generous);
        QTRY_COMPARE_WITH_TIMEOUT(back.results, QList<bool>{false}, generous);
        QTRY_COMPARE_WITH_TIMEOUT(chosen.results, QList<bool>{false}, generous);
        QCOMPARE(refused.size(), 4);
        for (const QList<QVariant> &arguments : refused)
            QCOMPARE(arguments.at(0).value<RamanSpectrometerDevice::WheelUse>(), refusal);
        QCOMPARE(card->state().densityInBeam, 0.6);

        if (mode == RamanSpectrometerDevice::ModePreviewActive)
            device->spectralCamera()->abortAcquisition();
        QTRY_VERIFY_WITH_TIMEOUT(device->beamReport().state == BeamReport::State::Blocked, generous);
        QVERIFY(card->state().densityInBeam >= 3.0);
        QCOMPARE(device->currentMode(), mode);
        QCOMPARE(device->handCommandRefusal(false), RamanSpectrometerDevice::WheelUse::Free);
        QCOMPARE(request(RamanSpectrometerDevice::ModeAcquisition, 0.6), QList<bool>{true});
    }

    // An exposure counts as disturbed only for a change between its start
    // and its end: the blocking that follows its end is none, in whatever
    // order the camera's queued calls reach the device and its caller.
    void exposureEndIsNoDisturbance_data()
    {
        QTest::addColumn<QString>("during");
        QTest::addColumn<bool>("disturbed");
        QTest::newRow("nothing") << "" << false;
        QTest::newRow("lamp switched") << "lamp" << true;
        QTest::newRow("beam splitter moved") << "splitter" << true;
        QTest::newRow("lamp switched after the integration, before the device hears of its end")
            << "lamp after the end" << false;
    }

    void exposureEndIsNoDisturbance()
    {
        QFETCH(QString, during);
        QFETCH(bool, disturbed);
        QVERIFY(startDevice(descriptionPath));
        QMetaObject::invokeMethod(device->spectralCamera(), "SetExpTime", Qt::QueuedConnection, Q_ARG(int, 300000));
        QCOMPARE(request(RamanSpectrometerDevice::ModeAcquisition, 0.0), QList<bool>{true});
        QSignalSpy frames(device->spectralCamera(), &ASI1600MMC::aciqusitionFinished);
        quint64 exposure = 0;
        QCOMPARE(requestAcquisition(RamanSpectrometerDevice::ModeAcquisitionActive, 0.0, &exposure), QList<bool>{true});
        QTRY_VERIFY_WITH_TIMEOUT(isIntegrating(SpectralCamera), generous);
        const quint64 atStart = device->arrangementGeneration();
        if (during == "lamp") {
            device->setCalibrationLamp(true);
        } else if (during == "splitter") {
            device->beamSplitterMotor()->moveOn();
        } else if (during == "lamp after the end") {
            // The camera thread is held from within the integration until
            // its end by the camera's clock has passed: the camera began
            // integrating before the hold, and integrates 300 ms.
            const auto hold = holdCamera(device->spectralCamera());
            const auto letGo = qScopeGuard([hold] { hold->gate.release(); });
            QVERIFY(hold->entered.tryAcquire(1, generous));
            QVERIFY(hold->whileIntegrating);
            QTRY_VERIFY_WITH_TIMEOUT(QDeadlineTimer::current().deadline() > hold->at + 300, generous);
            QVERIFY(!isIntegrating(SpectralCamera));
            device->setCalibrationLamp(true);
            QVERIFY(device->isAcquisitionRunning());
        }
        QTRY_COMPARE_WITH_TIMEOUT(frames.size(), 1, generous);
        QTRY_VERIFY_WITH_TIMEOUT(device->beamReport().state == BeamReport::State::Blocked
                                     && !device->isArrangementMoving(),
                                 generous);
        // The blocking moved the wheel after the end.
        QVERIFY(device->arrangementGeneration() != atStart);
        QCOMPARE(device->exposureDisturbed(exposure), disturbed);
        QVERIFY(device->exposureDisturbed(exposure + 1));
        device->setCalibrationLamp(false);
    }

    // The device blocks the beam once it hears of an exposure's end, while
    // the camera thread has not read the frame yet: the frame still shows
    // the beam that was there during the integration.
    void frameShowsTheBeamOfItsIntegration()
    {
        QVERIFY(startDevice(descriptionPath));
        QMetaObject::invokeMethod(device->spectralCamera(), "SetExpTime", Qt::QueuedConnection, Q_ARG(int, 100000));
        QCOMPARE(request(RamanSpectrometerDevice::ModeAcquisition, 0.0), QList<bool>{true});
        auto blockedBeforeRead = std::make_shared<std::atomic<bool>>(false);
        setFrameReadHook(SpectralCamera, [blockedBeforeRead] {
            const QDeadlineTimer deadline(generous);
            while (scene().filterDensity < BeamBlocker::blockingDensity && !deadline.hasExpired())
                QThread::msleep(1);
            *blockedBeforeRead = scene().filterDensity >= BeamBlocker::blockingDensity;
        });
        QSignalSpy frames(device->spectralCamera(), &ASI1600MMC::aciqusitionFinished);
        quint64 exposure = 0;
        QCOMPARE(requestAcquisition(RamanSpectrometerDevice::ModeAcquisitionActive, 0.0, &exposure), QList<bool>{true});
        QTRY_COMPARE_WITH_TIMEOUT(frames.size(), 1, generous);
        setFrameReadHook(SpectralCamera, nullptr);
        QVERIFY(blockedBeforeRead->load());
        QVERIFY(card->state().densityInBeam >= BeamBlocker::blockingDensity);
        QVERIFY(!device->exposureDisturbed(exposure));

        // Calcite's strongest line: about 30000 counts in 0.1 s without a
        // filter, 30 through the blocking one.
        const double wavelength = 1e7 / (1e7 / laserWavelength() - 1086.0);
        const CalibrationParameters d = dispersion();
        const double column
            = 2.0 * (wavelength - d.c0) / (d.c1 + std::sqrt(d.c1 * d.c1 + 4.0 * d.c2 * (wavelength - d.c0)));
        const QRect roi = device->spectralCamera()->roi();
        const QSize size = frames.at(0).at(0).toSize();
        const QVector<uint16_t> data = frames.at(0).at(1).value<QVector<uint16_t>>();
        QCOMPARE(size, roi.size());
        const int x = int(std::lround(column)) - roi.x();
        const int y = spectralBandCentreRow() - roi.y();
        const int counts = data[y * size.width() + x];
        QVERIFY2(counts > 20000, qPrintable(QString::number(counts)));
    }

    // Exposures back to back, the camera's calls reaching the device before
    // anyone else and the device's blocking under way when its frame is
    // looked at: none is taken as disturbed. The blocking lands in the
    // millisecond of the integration's end in about one round of ten, so
    // sixty rounds show a fault there and stay well within a test
    // function's time on a busy machine.
    void exposuresInARowAreKept()
    {
        QVERIFY(startDevice(descriptionPath));
        QMetaObject::invokeMethod(device->spectralCamera(), "SetExpTime", Qt::QueuedConnection, Q_ARG(int, 20000));
        QCOMPARE(request(RamanSpectrometerDevice::ModeAcquisition, 0.0), QList<bool>{true});
        QStringList disturbed;
        quint64 exposure = 0;
        bool blockingSeen = false;
        // Looked at once the device has heard of the end and started to block.
        connect(device->spectralCamera(), &ASI1600MMC::aciqusitionFinished, device.get(), [&] {
            blockingSeen = QTest::qWaitFor([&] { return device->filterWheel()->isMoving()
                                                        || device->beamReport().state == BeamReport::State::Blocked; },
                                           generous);
            if (device->exposureDisturbed(exposure))
                disturbed << QString::number(exposure);
        }, Qt::QueuedConnection);
        for (int shot = 0; shot < 60; ++shot) {
            QCOMPARE(requestAcquisition(RamanSpectrometerDevice::ModeAcquisitionActive, 0.0, &exposure),
                     QList<bool>{true});
            QTRY_VERIFY_WITH_TIMEOUT(blockingSeen, generous);
            blockingSeen = false;
            QCOMPARE(request(RamanSpectrometerDevice::ModeAcquisition, 0.0), QList<bool>{true});
        }
        disconnect(device->spectralCamera(), &ASI1600MMC::aciqusitionFinished, device.get(), nullptr);
        QVERIFY2(disturbed.isEmpty(), qPrintable(disturbed.join(QLatin1Char(' '))));
    }

    // The wheel enters the chosen weak filter only as the last step before
    // an acquisition starts: a switch into the preview's mode, held or slow
    // in its other motions, or the preview's own stop with a weaker filter
    // chosen, keeps the filter in the beam from getting weaker than it was
    // and ends blocked.
    void noWeakFilterWithoutAnAcquisition_data()
    {
        QTest::addColumn<QString>("scene");
        QTest::addColumn<double>("lowestAllowed");
        QTest::newRow("preview's mode, beam splitter held") << "held" << 3.0;
        QTest::newRow("preview's mode, beam splitter slow") << "slow" << 3.0;
        QTest::newRow("preview's own stop, weaker filter chosen") << "own stop" << 1.0;
    }

    void noWeakFilterWithoutAnAcquisition()
    {
        QFETCH(QString, scene);
        QFETCH(double, lowestAllowed);
        const ShortInstrumentTimeouts shortTimeouts(3000, 3000);
        QVERIFY(startDevice(descriptionPath));
        if (scene == "own stop") {
            QVERIFY(startPreview(1.0));
        } else {
            QCOMPARE(request(RamanSpectrometerDevice::ModeVideoColor, 0.0), QList<bool>{true});
            QTRY_VERIFY_WITH_TIMEOUT(card->state().densityInBeam >= 3.0, generous);
            if (scene == "held")
                card->setAxisStalled(1, true);
            else
                card->setStepsPerSecond(20000);
        }
        const int movesBefore = card->state().weakestCrossed.size();
        Outcome switching(device->requestMode(RamanSpectrometerDevice::ModePreview, 0.0));
        double weakest = 100.0;
        QVERIFY(QTest::qWaitFor([&] {
            weakest = std::min(weakest, card->state().densityInBeam);
            return !switching.results.isEmpty();
        }, 3 * generous));
        card->setAxisStalled(1, false);
        card->setStepsPerSecond(fast);
        QTRY_VERIFY_WITH_TIMEOUT(device->beamReport().state == BeamReport::State::Blocked
                                     && !device->filterWheel()->isMoving(),
                                 generous);
        const SimulatedTmclCard::State after = card->state();
        QVERIFY2(weakest >= lowestAllowed, qPrintable(QString::number(weakest)));
        for (int i = movesBefore; i < after.weakestCrossed.size(); ++i)
            QVERIFY2(after.weakestCrossed[i] >= lowestAllowed,
                     qPrintable(QStringLiteral("move %1 crossed ND %2").arg(i).arg(after.weakestCrossed[i])));
        QVERIFY(after.densityInBeam >= 3.0);
        QTRY_VERIFY_WITH_TIMEOUT(!isCapturingVideo(SpectralCamera), generous);
    }

    // The switch's step into the chosen filter is reported from its start,
    // and said to leave the beam possibly open once it lasts beyond the
    // allowance every wait has; said, it stays said until the acquisition
    // runs or, when none follows, the beam is blocked again.
    void stepIntoTheFilterWarnsUntilTheAcquisitionRuns_data()
    {
        QTest::addColumn<bool>("started");
        QTest::newRow("preview starts") << true;
        QTest::newRow("no preview follows") << false;
    }

    void stepIntoTheFilterWarnsUntilTheAcquisitionRuns()
    {
        QFETCH(bool, started);
        QVERIFY(startDevice(descriptionPath));
        QCOMPARE(request(RamanSpectrometerDevice::ModePreview, 0.0), QList<bool>{true});
        QTRY_COMPARE_WITH_TIMEOUT(device->beamReport().state, BeamReport::State::Blocked, generous);
        card->setStepsPerSecond(200000);
        QString unreported;
        QString withdrawn;
        bool weakSeen = false;
        bool saidSinceWeak = false;
        QElapsedTimer clock;
        clock.start();
        qint64 unsaidSince = -1;
        qint64 longestUnsaid = 0;
        QTimer sampler;
        connect(&sampler, &QTimer::timeout, [&] {
            const double density = card->state().densityInBeam;
            const BeamReport report = device->beamReport();
            const bool running = isCapturingVideo(SpectralCamera);
            const bool unused = density >= 0 && density < 3.0 && !running;
            weakSeen = weakSeen || unused;
            const bool said = report.openSaid || report.state == BeamReport::State::MayBeOpen;
            const bool reported = said || report.state == BeamReport::State::Opening
                                  || report.state == BeamReport::State::Blocking;
            const QString sample = QStringLiteral("ND %1 with report %2").arg(density).arg(int(report.state));
            if (unused && !reported && unreported.isEmpty())
                unreported = sample;
            if (unused && saidSinceWeak && !said && withdrawn.isEmpty())
                withdrawn = sample;
            saidSinceWeak = unused && (saidSinceWeak || said);
            if (!unused || said)
                unsaidSince = -1;
            else if (unsaidSince < 0)
                unsaidSince = clock.elapsed();
            if (unsaidSince >= 0)
                longestUnsaid = std::max(longestUnsaid, clock.elapsed() - unsaidSince);
        });
        sampler.start(5);
        const QList<bool> outcome = started ? requestAcquisition(RamanSpectrometerDevice::ModePreviewActive, 0.0)
                                            : request(RamanSpectrometerDevice::ModePreviewActive, 0.0);
        QCOMPARE(outcome, QList<bool>{true});
        if (started) {
            QTRY_COMPARE_WITH_TIMEOUT(device->beamReport().state, BeamReport::State::InUse, generous);
            QCOMPARE(card->state().densityInBeam, 0.0);
            QVERIFY(!device->beamReport().openSaid);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(device->beamReport().state == BeamReport::State::Blocked
                                         && !device->filterWheel()->isMoving(),
                                     generous);
        }
        sampler.stop();
        card->setStepsPerSecond(fast);
        QVERIFY(weakSeen);
        QVERIFY2(unreported.isEmpty(), qPrintable(unreported));
        QVERIFY2(withdrawn.isEmpty(), qPrintable(withdrawn));
        // The allowance, and what a busy machine adds to it.
        QVERIFY2(longestUnsaid <= 1500, qPrintable(QString::number(longestUnsaid)));
    }

    // The step into the chosen filter until the camera starts the
    // acquisition is a wait like any other: answered within the allowance,
    // nothing is said of the beam at any moment; answered later, the beam is
    // said to be possibly open until the acquisition runs.
    void startWarnsOnlyWhenAnsweredLate_data()
    {
        QTest::addColumn<Mode>("selectable");
        QTest::addColumn<Mode>("running");
        QTest::addColumn<bool>("late");
        QTest::newRow("preview") << RamanSpectrometerDevice::ModePreview << RamanSpectrometerDevice::ModePreviewActive
                                 << false;
        QTest::newRow("exposure") << RamanSpectrometerDevice::ModeAcquisition
                                  << RamanSpectrometerDevice::ModeAcquisitionActive << false;
        QTest::newRow("preview answered late")
            << RamanSpectrometerDevice::ModePreview << RamanSpectrometerDevice::ModePreviewActive << true;
        QTest::newRow("exposure answered late")
            << RamanSpectrometerDevice::ModeAcquisition << RamanSpectrometerDevice::ModeAcquisitionActive << true;
    }

    void startWarnsOnlyWhenAnsweredLate()
    {
        QFETCH(Mode, selectable);
        QFETCH(Mode, running);
        QFETCH(bool, late);
        QVERIFY(startDevice(descriptionPath));
        QMetaObject::invokeMethod(device->spectralCamera(), "SetExpTime", Qt::QueuedConnection, Q_ARG(int, 100000));
        QCOMPARE(request(selectable, 0.0), QList<bool>{true});
        QTRY_COMPARE_WITH_TIMEOUT(device->beamReport().state, BeamReport::State::Blocked, generous);
        QStringList warnings;
        QObject context;
        connect(device.get(), &RamanSpectrometerDevice::beamReportChanged, &context, [&] {
            const BeamReport report = device->beamReport();
            if (report.openSaid || report.state == BeamReport::State::MayBeOpen)
                warnings << QStringLiteral("report %1 at ND %2")
                                .arg(int(report.state))
                                .arg(card->state().densityInBeam);
        });
        std::optional<HungSpectralCamera> hung;
        if (late)
            hung.emplace();
        QCOMPARE(requestAcquisition(running, 0.0), QList<bool>{true});
        if (late) {
            // Held until the device says so; the camera then answers.
            QTRY_VERIFY_WITH_TIMEOUT(device->beamReport().openSaid, generous);
            QCOMPARE(device->beamReport().state, BeamReport::State::Opening);
            QCOMPARE(card->state().densityInBeam, 0.0);
            hung.reset();
        }
        QTRY_COMPARE_WITH_TIMEOUT(device->beamReport().state, BeamReport::State::InUse, generous);
        QVERIFY(!device->beamReport().openSaid);
        QCOMPARE(device->currentMode(), running);
        if (late)
            QVERIFY(!warnings.isEmpty());
        else
            QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QStringLiteral(", "))));
        device->stop(0.0);
        QTRY_VERIFY_WITH_TIMEOUT(device->beamReport().state == BeamReport::State::Blocked
                                     && device->currentMode() == RamanSpectrometerDevice::ModeNone,
                                 generous);
    }

    // The spectral camera's thread hangs: an exposure not ended within its
    // exposure time and a margin, a preview without frames, an acquisition
    // asked and not answered. While the camera still hangs, the device ends
    // the mode, saying so, and the card blocks the beam. An exposure's frame,
    // integrated before, still comes once the camera is back; an acquisition
    // not started before is not started then, or stopped at once.
    void silentCameraEndsTheModeBlocked_data()
    {
        QTest::addColumn<Mode>("selectable");
        QTest::addColumn<Mode>("running");
        QTest::addColumn<bool>("atStart"); // the camera hangs before it answers the start
        QTest::newRow("exposure") << RamanSpectrometerDevice::ModeAcquisition
                                  << RamanSpectrometerDevice::ModeAcquisitionActive << false;
        QTest::newRow("preview") << RamanSpectrometerDevice::ModePreview << RamanSpectrometerDevice::ModePreviewActive
                                 << false;
        QTest::newRow("exposure's start") << RamanSpectrometerDevice::ModeAcquisition
                                          << RamanSpectrometerDevice::ModeAcquisitionActive << true;
        QTest::newRow("preview's start") << RamanSpectrometerDevice::ModePreview
                                         << RamanSpectrometerDevice::ModePreviewActive << true;
    }

    void silentCameraEndsTheModeBlocked()
    {
        QFETCH(Mode, selectable);
        QFETCH(Mode, running);
        QFETCH(bool, atStart);
        const bool exposure = running == RamanSpectrometerDevice::ModeAcquisitionActive;
        QVERIFY(startDevice(descriptionPath));
        QMetaObject::invokeMethod(device->spectralCamera(), "SetExpTime", Qt::QueuedConnection,
                                  Q_ARG(int, exposure ? 1000000 : 20000));
        QCOMPARE(request(selectable, 0.0), QList<bool>{true});
        QSignalSpy ended(device.get(), &RamanSpectrometerDevice::modeEndedForSilentCamera);
        QSignalSpy finalFrames(device->spectralCamera(), &ASI1600MMC::aciqusitionFinished);
        QSignalSpy notStarted(device->spectralCamera(), &ASI1600MMC::acquisitionNotStarted);
        QSignalSpy cameraEnds(device->spectralCamera(), &ASI1600MMC::acquisitionEnded);
        std::optional<HungSpectralCamera> hung;
        if (atStart)
            hung.emplace();
        QCOMPARE(requestAcquisition(running, 0.0), QList<bool>{true});
        if (!atStart) {
            QTRY_COMPARE_WITH_TIMEOUT(device->beamReport().state, BeamReport::State::InUse, generous);
            hung.emplace();
        }
        QCOMPARE(card->state().densityInBeam, 0.0);
        const int framesBefore = finalFrames.size();

        QTRY_VERIFY_WITH_TIMEOUT(card->state().densityInBeam >= 3.0
                                     && device->beamReport().state == BeamReport::State::Blocked
                                     && device->currentMode() == RamanSpectrometerDevice::ModeNone,
                                 2 * generous);
        QCOMPARE(ended.size(), 1);
        QCOMPARE(ended.at(0).at(0).value<Mode>(), running);
        if (exposure)
            QCOMPARE(finalFrames.size(), framesBefore);
        hung.reset();
        if (atStart) {
            QTRY_COMPARE_WITH_TIMEOUT(notStarted.size() + cameraEnds.size(), 1, generous);
            QVERIFY(!isIntegrating(SpectralCamera));
            QCOMPARE(finalFrames.size(), framesBefore);
        } else if (exposure) {
            QTRY_COMPARE_WITH_TIMEOUT(finalFrames.size(), framesBefore + 1, generous);
            QCOMPARE(finalFrames.last().at(2).toBool(), false);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!isCapturingVideo(SpectralCamera), generous);
        QCOMPARE(device->beamReport().state, BeamReport::State::Blocked);
        QCOMPARE(device->currentMode(), RamanSpectrometerDevice::ModeNone);
        QCOMPARE(ended.size(), 1);
        // The camera answers again: the mode runs.
        QCOMPARE(request(selectable, 0.0), QList<bool>{true});
        QCOMPARE(requestAcquisition(running, 0.0), QList<bool>{true});
        QTRY_COMPARE_WITH_TIMEOUT(device->beamReport().state, BeamReport::State::InUse, generous);
    }

    // A mode ended for the silent camera leaves nothing running: with the
    // camera still hung, a new start brings the chosen filter for an
    // acquisition that the camera does not answer, and the beam is said to
    // be possibly open, as at a first start, never in use, until the mode
    // ends for the silent camera again and the card blocks the beam.
    void newStartAfterASilentCameraIsAnyStart_data()
    {
        QTest::addColumn<Mode>("selectable");
        QTest::addColumn<Mode>("running");
        QTest::newRow("exposure") << RamanSpectrometerDevice::ModeAcquisition
                                  << RamanSpectrometerDevice::ModeAcquisitionActive;
        QTest::newRow("preview") << RamanSpectrometerDevice::ModePreview << RamanSpectrometerDevice::ModePreviewActive;
    }

    void newStartAfterASilentCameraIsAnyStart()
    {
        QFETCH(Mode, selectable);
        QFETCH(Mode, running);
        const bool exposure = running == RamanSpectrometerDevice::ModeAcquisitionActive;
        QVERIFY(startDevice(descriptionPath));
        QMetaObject::invokeMethod(device->spectralCamera(), "SetExpTime", Qt::QueuedConnection,
                                  Q_ARG(int, exposure ? 1000000 : 20000));
        QCOMPARE(request(selectable, 0.6), QList<bool>{true});
        QSignalSpy ended(device.get(), &RamanSpectrometerDevice::modeEndedForSilentCamera);
        QCOMPARE(requestAcquisition(running, 0.6), QList<bool>{true});
        QTRY_COMPARE_WITH_TIMEOUT(device->beamReport().state, BeamReport::State::InUse, generous);
        const HungSpectralCamera hung;
        QTRY_VERIFY_WITH_TIMEOUT(card->state().densityInBeam >= 3.0
                                     && device->beamReport().state == BeamReport::State::Blocked
                                     && device->currentMode() == RamanSpectrometerDevice::ModeNone,
                                 2 * generous);
        QCOMPARE(ended.size(), 1);

        QCOMPARE(request(selectable, 0.6), QList<bool>{true});
        BeamReportsSaid reports(*device, *card);
        const auto &said = reports.said;
        QCOMPARE(requestAcquisition(running, 0.6), QList<bool>{true});
        QCOMPARE(card->state().densityInBeam, 0.6);
        QTRY_VERIFY_WITH_TIMEOUT(ended.size() == 2 && card->state().densityInBeam >= 3.0
                                     && device->beamReport().state == BeamReport::State::Blocked
                                     && device->currentMode() == RamanSpectrometerDevice::ModeNone,
                                 2 * generous);
        QCOMPARE(ended.at(1).at(0).value<Mode>(), running);
        QVERIFY(std::none_of(said.cbegin(), said.cend(),
                             [](const auto &s) { return s.report.state == BeamReport::State::InUse; }));
        const auto first = std::find_if(said.cbegin(), said.cend(), [](const auto &s) { return s.report.openSaid; });
        QVERIFY(first != said.cend());
        QCOMPARE(first->report.state, BeamReport::State::Opening);
        QCOMPARE(first->mode, running);
        QCOMPARE(first->density, 0.6);
        // Said until the card confirmed a blocking filter.
        for (auto s = first; s != said.cend() && s->report.state != BeamReport::State::Blocked; ++s)
            QVERIFY(s->report.openSaid);
    }

    // The device's thread busy for 5 s from the camera's start of an
    // exposure, the camera hung right after that start: its answer, taken
    // in late, counts from when the camera gave it. The exposure is overdue
    // once it is in and is said so, never in use, until the card has
    // blocked the beam; the mode ends for the silent camera at once.
    void answerTakenInLateCountsFromWhenItCame()
    {
        QVERIFY(startDevice(descriptionPath));
        ASI1600MMC *camera = device->spectralCamera();
        QMetaObject::invokeMethod(camera, "SetExpTime", Qt::QueuedConnection, Q_ARG(int, 1000000));
        QCOMPARE(request(RamanSpectrometerDevice::ModeAcquisition, 0.0), QList<bool>{true});
        QSignalSpy ended(device.get(), &RamanSpectrometerDevice::modeEndedForSilentCamera);
        // On the camera's thread: hung right after the start.
        QObject context;
        connect(camera, &ASI1600MMC::acquisitionStarted, &context,
                [] { setFault(SpectralCamera, Fault::CallsHang, true); }, Qt::DirectConnection);
        const auto answer = qScopeGuard([] { setFault(SpectralCamera, Fault::CallsHang, false); });
        BeamReportsSaid reports(*device, *card);
        const auto &said = reports.said;
        // The camera starts once the device's thread is busy, as in a large save.
        const int startsBefore = exposureStarts(SpectralCamera);
        std::shared_ptr<CameraHold> hold;
        bool busyDone = false;
        connect(device.get(), &RamanSpectrometerDevice::stateReached, &context, [&](Mode reached) {
            if (reached != RamanSpectrometerDevice::ModeAcquisitionActive)
                return;
            hold = holdCamera(camera);
            device->startExposure();
            QTimer::singleShot(0, [&] {
                hold->gate.release();
                const QDeadlineTimer started(generous);
                while (exposureStarts(SpectralCamera) == startsBefore && !started.hasExpired())
                    QThread::msleep(1);
                QThread::msleep(5000);
                busyDone = true;
            });
        });
        Outcome switched(device->requestMode(RamanSpectrometerDevice::ModeAcquisitionActive, 0.0));
        QTRY_VERIFY_WITH_TIMEOUT(busyDone, 2 * generous);
        QCOMPARE(exposureStarts(SpectralCamera), startsBefore + 1);
        QTRY_VERIFY_WITH_TIMEOUT(card->state().densityInBeam >= 3.0
                                     && device->beamReport().state == BeamReport::State::Blocked
                                     && device->currentMode() == RamanSpectrometerDevice::ModeNone,
                                 generous);
        QCOMPARE(ended.size(), 1);
        QVERIFY(std::none_of(said.cbegin(), said.cend(),
                             [](const auto &s) { return s.report.state == BeamReport::State::InUse; }));
        const auto overdue = std::find_if(said.cbegin(), said.cend(), [](const auto &s) {
            return s.report.state == BeamReport::State::Overdue;
        });
        QVERIFY(overdue != said.cend());
        QCOMPARE(overdue->mode, RamanSpectrometerDevice::ModeAcquisitionActive);
        QCOMPARE(overdue->density, 0.0);
        const auto first = std::find_if(said.cbegin(), said.cend(), [](const auto &s) { return s.report.openSaid; });
        for (auto s = first; s != said.cend() && s->report.state != BeamReport::State::Blocked; ++s)
            QVERIFY(s->report.openSaid);
    }

    // The device's thread busy for seconds while the camera works: the
    // camera's answers wait in the queue and are taken in before the camera
    // is judged, so no mode ends while the frames came.
    void busyThreadEndsNoModeWhileTheFramesCame_data()
    {
        QTest::addColumn<Mode>("selectable");
        QTest::addColumn<Mode>("running");
        QTest::addColumn<int>("exposureUs");
        QTest::newRow("1 s exposure") << RamanSpectrometerDevice::ModeAcquisition
                                      << RamanSpectrometerDevice::ModeAcquisitionActive << 1000000;
        QTest::newRow("preview") << RamanSpectrometerDevice::ModePreview << RamanSpectrometerDevice::ModePreviewActive
                                 << 20000;
    }

    void busyThreadEndsNoModeWhileTheFramesCame()
    {
        QFETCH(Mode, selectable);
        QFETCH(Mode, running);
        QFETCH(int, exposureUs);
        const bool exposure = running == RamanSpectrometerDevice::ModeAcquisitionActive;
        QVERIFY(startDevice(descriptionPath));
        QMetaObject::invokeMethod(device->spectralCamera(), "SetExpTime", Qt::QueuedConnection,
                                  Q_ARG(int, exposureUs));
        QCOMPARE(request(selectable, 0.0), QList<bool>{true});
        QSignalSpy ended(device.get(), &RamanSpectrometerDevice::modeEndedForSilentCamera);
        QSignalSpy frames(device->spectralCamera(), &ASI1600MMC::aciqusitionFinished);
        QCOMPARE(requestAcquisition(running, 0.0), QList<bool>{true});
        QTRY_COMPARE_WITH_TIMEOUT(device->beamReport().state, BeamReport::State::InUse, generous);
        // Busy in a call posted to the thread, as a save of full-sensor
        // frames is, with a timer due in the same turn: what the camera
        // posts meanwhile waits behind the timers that ran out meanwhile.
        QTimer due;
        due.setSingleShot(true);
        due.start(0);
        bool busyDone = false;
        QTimer::singleShot(0, [&busyDone] {
            QThread::msleep(6000);
            busyDone = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(busyDone, generous);
        const int mark = frames.size();
        if (exposure) {
            QTRY_VERIFY_WITH_TIMEOUT(!device->isAcquisitionRunning(), generous);
            QCOMPARE(frames.size(), 1);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(frames.size() >= mark + 5, generous);
        }
        QVERIFY(ended.isEmpty());
        QCOMPARE(device->currentMode(), running);
        device->stop(0.0);
        QTRY_VERIFY_WITH_TIMEOUT(device->beamReport().state == BeamReport::State::Blocked
                                     && device->currentMode() == RamanSpectrometerDevice::ModeNone,
                                 generous);
        QVERIFY(ended.isEmpty());
    }

    // A preview's first frame may take the camera's start on top of its
    // frame wait (the first full-sensor frame on a busy machine); an
    // exposure time lowered just before a frame leaves the frame after it
    // to the exposure it may have been started with. Neither ends the mode.
    void slowPreviewFramesWithinTheCamerasRule_data()
    {
        QTest::addColumn<int>("exposureUs");
        QTest::addColumn<int>("firstFrameDelayMs"); // the first frame's read takes this much longer
        QTest::addColumn<int>("loweredToUs");       // set inside the read of the first frame; 0: none
        QTest::newRow("slow start") << 20000 << 1800 << 0;
        QTest::newRow("3 s lowered to 0.1 s as a frame is read") << 3000000 << 0 << 100000;
    }

    void slowPreviewFramesWithinTheCamerasRule()
    {
        QFETCH(int, exposureUs);
        QFETCH(int, firstFrameDelayMs);
        QFETCH(int, loweredToUs);
        QVERIFY(startDevice(descriptionPath));
        ASI1600MMC *camera = device->spectralCamera();
        QMetaObject::invokeMethod(camera, "SetExpTime", Qt::QueuedConnection, Q_ARG(int, exposureUs));
        QCOMPARE(request(RamanSpectrometerDevice::ModePreview, 0.0), QList<bool>{true});
        QSignalSpy ended(device.get(), &RamanSpectrometerDevice::modeEndedForSilentCamera);
        QSignalSpy frames(camera, &ASI1600MMC::aciqusitionFinished);
        auto firstRead = std::make_shared<std::atomic<bool>>(true);
        // On the camera thread, inside the read that delivers the first frame.
        setFrameReadHook(SpectralCamera, [camera, firstRead, firstFrameDelayMs, loweredToUs] {
            if (!firstRead->exchange(false))
                return;
            QThread::msleep(firstFrameDelayMs);
            if (loweredToUs > 0)
                camera->SetExpTime(loweredToUs);
        });
        QCOMPARE(requestAcquisition(RamanSpectrometerDevice::ModePreviewActive, 0.0), QList<bool>{true});
        const int bound = 3 * exposureUs / 1000 + generous;
        QTRY_VERIFY_WITH_TIMEOUT(frames.size() >= 3 || !ended.isEmpty(), bound);
        QVERIFY(ended.isEmpty());
        QCOMPARE(device->currentMode(), RamanSpectrometerDevice::ModePreviewActive);
        device->stop(0.0);
        QTRY_VERIFY_WITH_TIMEOUT(device->beamReport().state == BeamReport::State::Blocked
                                     && device->currentMode() == RamanSpectrometerDevice::ModeNone,
                                 generous);
    }

    // A preview whose frames stop: the camera gives the frame up after its
    // own wait and closes itself, and the device says that the camera does
    // not answer, not that it was lost.
    void previewWhoseFramesStopEndsForASilentCamera()
    {
        QVERIFY(startDevice(descriptionPath));
        QMetaObject::invokeMethod(device->spectralCamera(), "SetExpTime", Qt::QueuedConnection, Q_ARG(int, 20000));
        QVERIFY(startPreview(0.0));
        QSignalSpy silent(device.get(), &RamanSpectrometerDevice::modeEndedForSilentCamera);
        QSignalSpy lost(device.get(), &RamanSpectrometerDevice::modeEndedWithoutCamera);
        setFault(SpectralCamera, Fault::VideoTimesOut, true);
        const auto undisturb = qScopeGuard([] { setFault(SpectralCamera, Fault::VideoTimesOut, false); });
        QTRY_VERIFY_WITH_TIMEOUT(!silent.isEmpty() || !lost.isEmpty(), generous);
        QTRY_VERIFY_WITH_TIMEOUT(device->beamReport().state == BeamReport::State::Blocked
                                     && device->currentMode() == RamanSpectrometerDevice::ModeNone,
                                 generous);
        QCOMPARE(silent.size(), 1);
        QCOMPARE(silent.at(0).at(0).value<Mode>(), RamanSpectrometerDevice::ModePreviewActive);
        QVERIFY(lost.isEmpty());
        QVERIFY(card->state().densityInBeam >= 3.0);
    }

    // An exposure whose end is overdue by half a second is said as possibly
    // open at once, with the beam still open and the mode still running; the
    // mode ends later, blocked.
    void overdueExposureIsSaidBeforeTheModeEnds()
    {
        QVERIFY(startDevice(descriptionPath));
        QMetaObject::invokeMethod(device->spectralCamera(), "SetExpTime", Qt::QueuedConnection, Q_ARG(int, 1000000));
        QCOMPARE(request(RamanSpectrometerDevice::ModeAcquisition, 0.0), QList<bool>{true});
        QCOMPARE(requestAcquisition(RamanSpectrometerDevice::ModeAcquisitionActive, 0.0), QList<bool>{true});
        QTRY_COMPARE_WITH_TIMEOUT(device->beamReport().state, BeamReport::State::InUse, generous);
        BeamReportsSaid reports(*device, *card);
        const auto &said = reports.said;
        std::optional<HungSpectralCamera> hung;
        hung.emplace();
        QTRY_VERIFY_WITH_TIMEOUT(device->currentMode() == RamanSpectrometerDevice::ModeNone
                                     && device->beamReport().state == BeamReport::State::Blocked,
                                 2 * generous);
        const auto first = std::find_if(said.cbegin(), said.cend(), [](const auto &s) { return s.report.openSaid; });
        QVERIFY(first != said.cend());
        QCOMPARE(first->mode, RamanSpectrometerDevice::ModeAcquisitionActive);
        QCOMPARE(first->density, 0.0);
        // Said until the card confirmed a blocking filter.
        for (auto s = first; s != said.cend() && s->report.state != BeamReport::State::Blocked; ++s)
            QVERIFY(s->report.openSaid);
        hung.reset();
    }

    // A filter is chosen by hand only by a command by hand that the device
    // accepted: a wheel turned past the device is blocked by the rule.
    void handChoiceOnlyFromAnAcceptedCommand_data()
    {
        QTest::addColumn<bool>("byHand");
        QTest::addColumn<QString>("before"); // a command by hand that ended before
        QTest::newRow("accepted command by hand") << true << "";
        QTest::newRow("wheel turned past the device") << false << "";
        QTest::newRow("past the device after a command that moved nothing") << false << "same filter";
        QTest::newRow("past the device after a refused command") << false << "no path";
        QTest::newRow("past the device after a step by hand") << false << "step";
    }

    void handChoiceOnlyFromAnAcceptedCommand()
    {
        QFETCH(bool, byHand);
        QFETCH(QString, before);
        QVERIFY(startDevice(descriptionPath));
        QCOMPARE(request(RamanSpectrometerDevice::ModeNone, 3.0), QList<bool>{true});
        QTRY_COMPARE_WITH_TIMEOUT(device->beamReport().state, BeamReport::State::Blocked, generous);
        if (!before.isEmpty()) {
            Outcome earlier(before == "step"           ? device->stepFilterByHand(false)
                            : before == "same filter" ? device->selectFilterByHand(3.0, 3.0)
                                                      : device->selectFilterByHand(0.0, 3.0));
            QTRY_COMPARE_WITH_TIMEOUT(earlier.results, QList<bool>{before != "no path"}, generous);
            QTRY_VERIFY_WITH_TIMEOUT(device->wheelUse() == RamanSpectrometerDevice::WheelUse::Free
                                         && !device->filterWheel()->isMoving(),
                                     generous);
            QTRY_COMPARE_WITH_TIMEOUT(device->beamReport().state, before == "step"
                                                                      ? BeamReport::State::ChosenByHand
                                                                      : BeamReport::State::Blocked,
                                      generous);
        }
        BeamStates beamStates(*device);
        Outcome moved(byHand ? device->selectFilterByHand(0.0, 0.0) : device->filterWheel()->selectFilter(0.0, 0.0));
        QTRY_COMPARE_WITH_TIMEOUT(moved.results, QList<bool>{true}, generous);
        if (byHand) {
            QTRY_COMPARE_WITH_TIMEOUT(device->beamReport().state, BeamReport::State::ChosenByHand, generous);
            QCOMPARE(card->state().densityInBeam, 0.0);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(device->wheelUse() == RamanSpectrometerDevice::WheelUse::Free
                                         && device->beamReport().state == BeamReport::State::Blocked,
                                     generous);
            QVERIFY(!beamStates.seen.contains(BeamReport::State::ChosenByHand));
            QVERIFY(card->state().densityInBeam >= 3.0);
        }
        Outcome stopped(device->stop(3.0));
        QTRY_COMPARE_WITH_TIMEOUT(stopped.results, QList<bool>{true}, generous);
    }

    // With slow card replies a short move ends before its command's reply
    // arrives: Stop and a step by hand still end as they did on the card.
    void shortMovesWithSlowReplies_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("replyDelay"); // ms
        for (const int delay : {100, 250}) {
            QTest::addRow("Stop, %d ms replies", delay) << "stop" << delay;
            QTest::addRow("step by hand, %d ms replies", delay) << "step" << delay;
        }
    }

    void shortMovesWithSlowReplies()
    {
        QFETCH(QString, command);
        QFETCH(int, replyDelay);
        const ShortInstrumentTimeouts shortTimeouts(4000);
        QVERIFY(startDevice(descriptionPath));
        QTRY_COMPARE_WITH_TIMEOUT(device->beamReport().state, BeamReport::State::Blocked, generous);
        QCOMPARE(card->state().densityInBeam, 100.0);
        card->setReplyDelay(replyDelay);
        card->clearFrameLog();
        Outcome outcome(command == "stop" ? device->stop(3.0) : device->stepFilterByHand(false));
        QTRY_VERIFY_WITH_TIMEOUT(!outcome.results.isEmpty(), generous);
        card->setReplyDelay(0);
        QCOMPARE(outcome.results, QList<bool>{true});
        QVERIFY(received(*card, TMCL::MST).isEmpty());
        const double expected = command == "stop" ? 3.0 : 1.0;
        QCOMPARE(card->state().densityInBeam, expected);
        QCOMPARE(device->filterWheel()->densityInBeam(), expected);
        QTRY_COMPARE_WITH_TIMEOUT(device->beamReport().state,
                                  command == "stop" ? BeamReport::State::Blocked : BeamReport::State::ChosenByHand,
                                  generous);
        QCOMPARE(device->beamReport().density, expected);
    }

    // A blocking refused for a cause that ends is tried again when the
    // device sees it end: a card program left the slot that the wheel's
    // reference run needs, or a camera came back after the wheel was freed
    // unseen.
    void failedBlockingTriedAgainWhenItsCauseEnds_data()
    {
        QTest::addColumn<QString>("cause");
        QTest::addColumn<int>("failure"); // BeamBlocker::Cause
        QTest::newRow("program slot freed") << "slot" << int(BeamBlocker::Cause::ProgramSlotHeld);
        QTest::newRow("camera back") << "camera" << int(BeamBlocker::Cause::ReferenceFailed);
    }

    void failedBlockingTriedAgainWhenItsCauseEnds()
    {
        QFETCH(QString, cause);
        QFETCH(int, failure);
        const ShortInstrumentTimeouts shortTimeouts(1000, 3000);
        QVERIFY(startDevice(descriptionPath));
        QTRY_COMPARE_WITH_TIMEOUT(device->beamReport().state, BeamReport::State::Blocked, generous);
        ControllerInterface *controller = device->motorController();
        std::unique_ptr<Outcome> revolver;
        if (cause == "slot") {
            card->setAxisStalled(4, true);
            revolver = std::make_unique<Outcome>(controller->executeTMCLProgram(6, 60000));
        } else {
            card->setAxisStalled(3, true);
        }
        // A jog leaves the filter unknown: the rule must reference the wheel.
        QVERIFY(device->acceptHandWheelCommand());
        controller->rotateRight(2, 3);
        controller->stopMotor(3);
        QCOMPARE(device->filterWheel()->currentFilter(), -1);
        QTRY_COMPARE_WITH_TIMEOUT(device->beamReport().state, BeamReport::State::MayBeOpen, generous);
        QCOMPARE(int(device->beamReport().cause), failure);
        if (cause == "slot") {
            card->setAxisStalled(4, false);
            QTRY_COMPARE_WITH_TIMEOUT(revolver->results, QList<bool>{true}, generous);
        } else {
            // Freed unseen: the warning stays until a camera comes back.
            card->setAxisStalled(3, false);
            QVERIFY(QTest::qWaitFor([controller] { return !controller->isAxisBusy(ControllerInterface::programAxis); },
                                    generous));
            QCOMPARE(device->beamReport().state, BeamReport::State::MayBeOpen);
            setCameraPresent(ImagingCamera, false);
            QTRY_VERIFY_WITH_TIMEOUT(!device->imagingCamera()->isConnected(), generous);
            QCOMPARE(device->beamReport().state, BeamReport::State::MayBeOpen);
            setCameraPresent(ImagingCamera, true);
        }
        QTRY_VERIFY_WITH_TIMEOUT(device->beamReport().state == BeamReport::State::Blocked
                                     && !card->state().programRunning,
                                 generous);
        QVERIFY(card->state().densityInBeam >= 3.0);
        QCOMPARE(card->state().programEntries.last(), 3);
    }

    void noFrameAfterTheNextRequestReturned()
    {
        QVERIFY(startDevice(descriptionPath));
        std::atomic<int> frames{0};
        std::atomic<int> late{0};
        std::atomic<bool> returned{false};
        connect(device->spectralCamera(), &ASI1600MMC::aciqusitionFinished, device->spectralCamera(),
                [&] {
                    ++frames;
                    if (returned)
                        ++late;
                },
                Qt::DirectConnection);
        QVERIFY(startPreview(1.0));
        QTRY_VERIFY_WITH_TIMEOUT(frames >= 2, generous);
        Outcome outcome(device->requestMode(RamanSpectrometerDevice::ModePreview, 1.0));
        returned = true;
        QTRY_COMPARE_WITH_TIMEOUT(outcome.results, QList<bool>{true}, generous);
        QTest::qWait(500);
        QCOMPARE(late.load(), 0);
        disconnect(device->spectralCamera(), &ASI1600MMC::aciqusitionFinished, device->spectralCamera(), nullptr);
    }

    void calibrationLampFrameCalibrates()
    {
        QVERIFY(startDevice(descriptionPath));
        QCOMPARE(request(RamanSpectrometerDevice::ModePreview, 1.0), QList<bool>{true});
        device->setCalibrationLamp(true);
        Outcome slide(device->calibrationLampMotor()->moveOn());
        QTRY_COMPARE_WITH_TIMEOUT(slide.results, QList<bool>{true}, generous);
        QVERIFY(waitForScene([](const Scene &s) { return s.lampSlideIn && s.calibrationLampOn; }));

        QSignalSpy frames(device->spectralCamera(), &ASI1600MMC::aciqusitionFinished);
        QMetaObject::invokeMethod(device->spectralCamera(), "SetExpTime", Qt::QueuedConnection, Q_ARG(int, 100000));
        QMetaObject::invokeMethod(device->spectralCamera(), "acquireImage", Qt::QueuedConnection);
        QTRY_COMPARE_WITH_TIMEOUT(frames.size(), 1, 30000);
        const QSize size = frames.at(0).at(0).toSize();
        const QVector<uint16_t> data = frames.at(0).at(1).value<QVector<uint16_t>>();
        double residual = -1;
        const CalibrationPeakSet peaks =
            findCalibrationPeaks(computeSpectrumFromCCD(size, data), calibrationReferenceLines());
        const CalibrationLines lines = peaks.matchCalibrationLines(&residual);
        QCOMPARE(lines.y, calibrationReferenceLines());
        QVERIFY2(residual >= 0 && residual < 1.0, qPrintable(QString::number(residual)));
    }

    void connectionProblemsInFixedOrder_data()
    {
        QTest::addColumn<bool>("cardPlugged");
        QTest::addColumn<bool>("spectralPresent");
        QTest::addColumn<bool>("imagingPresent");
        QTest::addColumn<QStringList>("problems");

        const QString card = QStringLiteral("Motorcontroller-Karte ist nicht verbunden");
        const QString imaging = QStringLiteral("Bildgebungskamera ist nicht verbunden");
        const QString spectral = QStringLiteral("Spektralkamera ist nicht verbunden");
        QTest::newRow("all missing") << false << false << false << QStringList{card, imaging, spectral};
        QTest::newRow("cameras missing") << true << false << false << QStringList{imaging, spectral};
        QTest::newRow("card and spectral") << false << false << true << QStringList{card, spectral};
        QTest::newRow("all there") << true << true << true << QStringList{};
    }

    void connectionProblemsInFixedOrder()
    {
        QFETCH(bool, cardPlugged);
        QFETCH(bool, spectralPresent);
        QFETCH(bool, imagingPresent);
        QFETCH(QStringList, problems);

        if (!cardPlugged)
            card->unplug();
        setCameraPresent(SpectralCamera, spectralPresent);
        setCameraPresent(ImagingCamera, imagingPresent);
        device = std::make_unique<RamanSpectrometerDevice>(descriptionPath);
        QTRY_COMPARE_WITH_TIMEOUT(device->connectionProblems(), problems, generous);
        QTest::qWait(700);
        QCOMPARE(device->connectionProblems(), problems);
    }

    // No description, or one that is not valid: nothing moves; with a path
    // the cameras connect, so that spectra, video and the repair of the
    // description remain possible.
    void withoutValidDescriptionNothingMoves_data()
    {
        QTest::addColumn<QString>("path");     // empty: none set up
        QTest::addColumn<QByteArray>("content"); // null: the file is not written
        QTest::addColumn<QString>("warning");
        QTest::addColumn<bool>("camerasConnect");

        const QString invalid = settingsDir.filePath(QStringLiteral("invalid.json"));
        QTest::newRow("none") << QString() << QByteArray() << "No config file set up, not attempting to connect"
                              << false;
        QTest::newRow("unreadable") << settingsDir.filePath(QStringLiteral("missing.json")) << QByteArray()
                                    << "Failed to read hardware description file" << true;
        QTest::newRow("/dev/zero") << "/dev/zero" << QByteArray()
                                   << "Failed to read hardware description file/dev/zero: not a regular file" << true;
        QTest::newRow("step as text") << invalid << builtInWith("filterWheelStep", QStringLiteral("51200"))
                                      << "Invalid hardware description: filterWheelStep is not a whole number: "
                                         "\"51200\""
                                      << true;
        QTest::newRow("step missing") << invalid << builtInWith("filterWheelStep", QJsonValue(QJsonValue::Undefined))
                                      << "Invalid hardware description: filterWheelStep is missing" << true;
        QTest::newRow("fractional step") << invalid << builtInWith("filterWheelStep", 51200.5)
                                         << "Invalid hardware description: filterWheelStep is not a whole number: "
                                            "51200.5"
                                         << true;
        QTest::newRow("largest step") << invalid << builtInWith("filterWheelStep", 2147483647)
                                      << "Invalid hardware description: filterWheelStep 2147483647 turns the wheel "
                                         "of 5 filters beyond the card's range"
                                      << true;
        QTest::newRow("step times filters beyond 32 bits")
            << invalid << builtInWith("filterWheelStep", 500000000)
            << "Invalid hardware description: filterWheelStep 500000000 turns the wheel of 5 filters beyond the "
               "card's range"
            << true;
        QTest::newRow("offset past the range")
            << invalid << builtInWith("filterWheelOffset", 2147480000)
            << "Invalid hardware description: filterWheelOffset 2147480000 puts the filters of step 51200 beyond the "
               "card's range"
            << true;
        QJsonArray six = QJsonDocument::fromJson(builtIn().toJson()).object().value("objectives").toArray();
        six << six[0] << six[1];
        QTest::newRow("six objectives") << invalid << builtInWith("objectives", six)
                                        << "Invalid hardware description: objectives holds 6 entries, the card's "
                                           "program serves 4"
                                        << true;
    }

    void withoutValidDescriptionNothingMoves()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, content);
        QFETCH(QString, warning);
        QFETCH(bool, camerasConnect);

        const bool hasPath = !path.isEmpty();
        if (!content.isNull()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QCOMPARE(file.write(content), qint64(content.size()));
        }
        LogCapture log;
        device = std::make_unique<RamanSpectrometerDevice>(path);
        QVERIFY(!device->hardwareDescription().isValid());
        QTest::qWait(1300);
        QVERIFY(card->commandsReceived().isEmpty());
        QVERIFY(!device->isConnected());
        QCOMPARE(device->connectionProblems().value(0), QStringLiteral("Motorcontroller-Karte ist nicht verbunden"));
        QTRY_COMPARE_WITH_TIMEOUT(isOpen(SpectralCamera) && isOpen(ImagingCamera), camerasConnect, generous);
        QCOMPARE(device->connectionProblems().size(), camerasConnect ? 1 : 3);
        QVERIFY2(log.warnings().filter(warning).size() >= 1, qPrintable(log.warnings().join('\n')));
        // Without a path every tick says so; a description that is not valid
        // is named once, at construction, and its bad fields kept for the user.
        if (hasPath) {
            QCOMPARE(log.warnings().filter(QStringLiteral("the motor controller card stays disconnected")).size(), 1);
            const bool badField = warning.startsWith(QLatin1String("Invalid hardware description: "));
            const QStringList problems = device->hardwareDescriptionProblems();
            QCOMPARE(problems.size(), badField ? 1 : 0);
            if (badField)
                QVERIFY2(problems[0].startsWith(warning.section(QLatin1Char(' '), 3, 3) + QLatin1Char(' ')),
                         qPrintable(problems[0]));
        } else {
            QVERIFY(log.warnings().filter(warning).size() >= 3); // construction and every tick
        }
        QCOMPARE(request(RamanSpectrometerDevice::ModePreview, 1.0), QList<bool>{false});
        QVERIFY(card->commandsReceived().isEmpty());
    }

    // A request while another switch moves supersedes it: the later request
    // decides the mode, and the optics match it.
    void supersededRequest_data()
    {
        QTest::addColumn<Mode>("first");
        QTest::addColumn<int>("firstAxis"); // held still until the second request was made
        QTest::addColumn<Mode>("second");
        QTest::addColumn<bool>("beamSplitterOn");
        QTest::addColumn<double>("densityInBeam"); // -1: at least 3.0
        QTest::addColumn<bool>("specimenLamp");

        QTest::newRow("video, then preview") << RamanSpectrometerDevice::ModeVideoColor << 1
                                             << RamanSpectrometerDevice::ModePreview << false << -1.0 << false;
        QTest::newRow("preview, then video") << RamanSpectrometerDevice::ModePreviewActive << 3
                                             << RamanSpectrometerDevice::ModeVideoColor << true << -1.0 << true;
        QTest::newRow("exposure, then acquisition")
            << RamanSpectrometerDevice::ModeAcquisitionActive << 3 << RamanSpectrometerDevice::ModeAcquisition << false
            << -1.0 << false;
    }

    void supersededRequest()
    {
        QFETCH(Mode, first);
        QFETCH(int, firstAxis);
        QFETCH(Mode, second);
        QFETCH(bool, beamSplitterOn);
        QFETCH(double, densityInBeam);
        QFETCH(bool, specimenLamp);

        QVERIFY(startDevice(descriptionPath));
        QCOMPARE(request(RamanSpectrometerDevice::ModeAcquisition, 1.0), QList<bool>{true});
        card->setStepsPerSecond(850000);
        const int movesBefore = card->state().weakestCrossed.size();
        QSignalSpy reached(device.get(), &RamanSpectrometerDevice::stateReached);
        card->setAxisStalled(firstAxis, true);
        Outcome earlier(device->requestMode(first, 1.0));
        QTest::qWait(50);
        Outcome later(device->requestMode(second, 1.0));
        QTRY_COMPARE(earlier.results, QList<bool>{false});
        QVERIFY(later.results.isEmpty()); // waits for the motion under way
        card->setAxisStalled(firstAxis, false);
        QTRY_COMPARE_WITH_TIMEOUT(later.results, QList<bool>{true}, generous);
        QTest::qWait(200);
        QCOMPARE(device->currentMode(), second);
        QCOMPARE(modesOf(reached), (QList<Mode>{RamanSpectrometerDevice::ModeInTransition,
                                                RamanSpectrometerDevice::ModeInTransition, second}));
        QTRY_VERIFY_WITH_TIMEOUT(!device->isBusy(), generous);

        const SimulatedTmclCard::State state = card->state();
        QCOMPARE(state.positions.value(1) > builtIn().beamSplitterSteps() / 2, beamSplitterOn);
        if (densityInBeam < 0)
            QVERIFY(state.densityInBeam >= 3.0);
        else
            QCOMPARE(state.densityInBeam, densityInBeam);
        for (int i = movesBefore; i < state.weakestCrossed.size(); ++i)
            QVERIFY2(state.weakestCrossed[i] >= 1.0, "a weaker filter crossed the beam");
        QCOMPARE(state.outputs.value({lampBank, specimenLampPin}), specimenLamp);
    }

    // The pending motion of a switch under way reports false, and nothing
    // of it is left (the sanitizer build checks).
    void destroyedMidSwitch_data()
    {
        QTest::addColumn<bool>("superseded");
        QTest::newRow("one switch") << false;
        QTest::newRow("superseded switch") << true;
    }

    void destroyedMidSwitch()
    {
        QFETCH(bool, superseded);
        QVERIFY(startDevice(descriptionPath));
        card->setAxisStalled(1, true);
        Outcome video(device->requestMode(RamanSpectrometerDevice::ModeVideoColor, 1.0));
        std::unique_ptr<Outcome> preview;
        if (superseded)
            preview = std::make_unique<Outcome>(device->requestMode(RamanSpectrometerDevice::ModePreview, 1.0));
        device.reset();
        QCOMPARE(video.results, QList<bool>{false});
        if (superseded)
            QCOMPARE(preview->results, QList<bool>{false});
        QVERIFY(video.watched.isNull());
        QTest::qWait(100);
        QCOMPARE(video.results, QList<bool>{false});
        card->setAxisStalled(1, false);
    }

    void cameraParametersLogged()
    {
        QVERIFY(startDevice(descriptionPath));
        QLoggingCategory::setFilterRules(QStringLiteral("hw.cameras.debug=true"));
        LogCapture log;
        device->logCameraParameters();
        const QStringList connected = log.texts(QStringLiteral("hw.cameras"));
        QCOMPARE(connected.size(), 15);
        QCOMPARE(connected.at(0), QStringLiteral("Parameter Bildgebungskamera:"));
        QVERIFY(connected.at(1).startsWith(QStringLiteral("ZWO ASI185MC Belichtungszeit:   ")));
        QCOMPARE(connected.filter(QRegularExpression(QStringLiteral("^ZWO ASI185MC "))).size(), 7);
        QCOMPARE(connected.at(8), QStringLiteral("Parameter Spektralkamera:"));
        QVERIFY(connected.last().startsWith(QStringLiteral("ZWO ASI1600MM Pro ROI rect:   QRect(0,0 4656x3520)")));

        setCameraPresent(SpectralCamera, false);
        setCameraPresent(ImagingCamera, false);
        QTRY_VERIFY_WITH_TIMEOUT(device->connectionProblems().size() == 2, generous);
        log.clear();
        device->logCameraParameters();
        QLoggingCategory::setFilterRules(QString());
        QCOMPARE(log.texts(QStringLiteral("hw.cameras")),
                 (QStringList{QStringLiteral("imaging camera not connected"),
                              QStringLiteral("spectral camera not connected")}));
    }

    void destructionWhileDisconnected()
    {
        card->unplug();
        LogCapture log;
        device = std::make_unique<RamanSpectrometerDevice>(descriptionPath);
        QTRY_VERIFY_WITH_TIMEOUT(isOpen(SpectralCamera) && isOpen(ImagingCamera), generous);
        QPointer<ASI1600MMC> spectral = device->spectralCamera();
        device.reset();
        QVERIFY(spectral.isNull());
        QVERIFY(log.texts(QStringLiteral("hw.motors.tmcl")).filter(QStringLiteral("set GPIO")).isEmpty());
        QVERIFY(card->plugIn());
        QVERIFY(card->commandsReceived().isEmpty());
    }

    // Each video frame carries the objective that stood in the beam when it
    // came from the camera: the one before a change until the change
    // started, none while the revolver turns, the new one afterwards.
    void videoFramesCarryTheObjectiveInTheBeam()
    {
        QVERIFY(startDevice(descriptionPath));
        ObjectiveRevolver *revolver = device->objectiveRevolver();
        // Synchronised: earlier tests may have left it unknown.
        revolver->setCurrentObjective(card->state().revolverObjective);
        const int from = revolver->currentObjective();
        QVERIFY(from >= 0);
        const int target = from == 0 ? 1 : 0;
        QCOMPARE(request(RamanSpectrometerDevice::ModeVideoColor, 1.0), QList<bool>{true});
        QCOMPARE(request(RamanSpectrometerDevice::ModeVideoColorActive, 1.0), QList<bool>{true});
        struct Frame
        {
            int objective;
            bool changeRequested; // when the frame reached this thread
            bool changeEnded;
        };
        QVector<Frame> frames;
        bool changeRequested = false;
        bool changeEnded = false;
        QObject receiver; // frames are handled in this thread, in their order
        connect(device->imagingCamera(), &ASI185Cam::aciqusitionFinishedColor, &receiver,
                [&](QSize, QVector<uint8_t>, bool, quint64, int objective) {
                    frames.append({objective, changeRequested, changeEnded});
                });
        QMetaObject::invokeMethod(device->imagingCamera(), "acquireVideoColor", Qt::QueuedConnection);
        QTRY_VERIFY_WITH_TIMEOUT(frames.size() >= 2, generous);

        connect(revolver, &ObjectiveRevolver::busyStateChanged, &receiver, [&](bool busy) {
            changeEnded = !busy;
        });
        changeRequested = true;
        Outcome change(revolver->moveToObjective(target, target > from));
        QTRY_COMPARE_WITH_TIMEOUT(change.results, QList<bool>{true}, generous);
        QVERIFY(changeEnded);
        const int endedAt = frames.size();
        QTRY_VERIFY_WITH_TIMEOUT(frames.size() >= endedAt + 3, generous);
        device->imagingCamera()->abortAcquisition();

        for (const Frame &frame : qAsConst(frames)) {
            if (!frame.changeRequested)
                QCOMPARE(frame.objective, from);
            else if (!frame.changeEnded)
                QVERIFY2(frame.objective == from || frame.objective == -1, qPrintable(QString::number(frame.objective)));
            else
                QVERIFY2(frame.objective == target || frame.objective == -1, qPrintable(QString::number(frame.objective)));
        }
        QCOMPARE(frames.last().objective, target);
    }

    void destructionDuringVideo()
    {
        QVERIFY(startDevice(descriptionPath));
        QCOMPARE(request(RamanSpectrometerDevice::ModeVideoColor, 1.0), QList<bool>{true});
        QCOMPARE(request(RamanSpectrometerDevice::ModeVideoColorActive, 1.0), QList<bool>{true});
        QMetaObject::invokeMethod(device->spectralCamera(), "SetCoolingEnabled", Qt::QueuedConnection,
                                  Q_ARG(bool, true), Q_ARG(bool, true));
        QSignalSpy frames(device->imagingCamera(), &ASI185Cam::aciqusitionFinishedColor);
        QMetaObject::invokeMethod(device->imagingCamera(), "acquireVideoColor", Qt::QueuedConnection);
        QTRY_VERIFY_WITH_TIMEOUT(!frames.isEmpty(), generous);
        QCOMPARE(controlValue(SpectralCamera, ASI_COOLER_ON), 1L);
        QCOMPARE(controlValue(SpectralCamera, ASI_FAN_ON), 1L);

        device.reset(); // returns although the stream ran
        QCOMPARE(controlValue(SpectralCamera, ASI_COOLER_ON), 0L);
        QCOMPARE(controlValue(SpectralCamera, ASI_FAN_ON), 0L);
        QVERIFY(!isOpen(ImagingCamera));
        const SimulatedTmclCard::State state = card->state();
        QCOMPARE(state.outputs.value({lampBank, specimenLampPin}), false);
        QCOMPARE(state.outputs.value({lampBank, calibrationLampPin}), false);
    }

private:
    QTemporaryDir settingsDir;
    QString descriptionPath;
    SimulatedTmclCard *card = nullptr;
    std::unique_ptr<RamanSpectrometerDevice> device;
};

QTEST_MAIN(TestRamanSpectrometerDevice)
#include "tst_ramanspectrometerdevice.moc"
