#include "ramanspectrometerdevice.h"

#include "asi1600mmc.h"
#include "asi185cam.h"
#include "beamblocker.h"
#include "controllerinterface.h"
#include "filterwheelmotor.h"
#include "linearmotor.h"
#include "logcategories.h"
#include "motiongroup.h"
#include "objectiverevolver.h"
#include "pendingmotion.h"

#include <QCoreApplication>
#include <QMetaEnum>

#include <algorithm>

namespace {

constexpr quint8 lampBank = 2;
constexpr quint8 calibrationLampPin = 7;
constexpr quint8 specimenLampPin = 3;
constexpr int referencingProgramEntry = 15;
constexpr int reconnectPeriod = 500; // ms
int referencingTimeoutSetting = RamanSpectrometerDevice::defaultReferencingTimeout;

const char *keyName(RamanSpectrometerDevice::OperationMode mode)
{
    const char *key = QMetaEnum::fromType<RamanSpectrometerDevice::OperationMode>().valueToKey(mode);
    return key ? key : "unknown mode";
}

// The modes that let the laser through a filter below the blocking density.
bool usesBeam(RamanSpectrometerDevice::OperationMode mode)
{
    return mode == RamanSpectrometerDevice::ModePreview || mode == RamanSpectrometerDevice::ModePreviewActive
           || mode == RamanSpectrometerDevice::ModeAcquisitionActive;
}

// The modes that read a camera, or are a step away from reading one.
bool needsCameras(RamanSpectrometerDevice::OperationMode mode)
{
    return usesBeam(mode) || mode == RamanSpectrometerDevice::ModeVideoColor
           || mode == RamanSpectrometerDevice::ModeVideoColorActive;
}

} // namespace

void RamanSpectrometerDevice::setReferencingTimeout(int msecs)
{
    referencingTimeoutSetting = msecs;
}

int RamanSpectrometerDevice::referencingTimeout()
{
    return referencingTimeoutSetting;
}

RamanSpectrometerDevice::RamanSpectrometerDevice(const QString &hardwareDescriptionPath)
    : path(hardwareDescriptionPath)
    , description(hardwareDescriptionPath)
{
    qRegisterMetaType<RamanSpectrometerDevice::OperationMode>("RamanSpectrometerDevice::OperationMode");
    registerCameraMetaTypes();

    controller = new ControllerInterface(this);
    m_filterWheel = new FilterWheelMotor(controller, 3, description);
    m_objectiveRevolver = new ObjectiveRevolver(controller, 4, description);
    m_calibrationLampMotor = new LinearMotor(controller, 2, description);
    m_beamSplitterMotor = new LinearMotor(controller, 1, description);
    m_spectralCamera = new ASI1600MMC;
    m_imagingCamera = new ASI185Cam;
    // An objective change runs one program a step: the slot is its own until the last.
    blocker = new BeamBlocker(controller, m_filterWheel, [this] { return m_objectiveRevolver->isBusy(); }, this);
    connect(blocker, &BeamBlocker::referencingFilterWheel, this,
            [this] { setBeamReport({BeamReport::State::ReferencingWheel}); });

    cameraThread.setObjectName(QStringLiteral("Cameras"));
    m_spectralCamera->moveToThread(&cameraThread);
    m_imagingCamera->moveToThread(&cameraThread);
    // Deleted on their thread as it ends; a deleteLater posted after its end would never run.
    connect(&cameraThread, &QThread::finished, m_spectralCamera, &QObject::deleteLater);
    connect(&cameraThread, &QThread::finished, m_imagingCamera, &QObject::deleteLater);
    cameraThread.start();

    connect(m_spectralCamera, &CameraInterface::connectionStateChanged, this,
            &RamanSpectrometerDevice::updateReadyState, Qt::QueuedConnection);
    connect(m_imagingCamera, &CameraInterface::connectionStateChanged, this,
            &RamanSpectrometerDevice::updateReadyState, Qt::QueuedConnection);
    connect(m_spectralCamera, &CameraInterface::connectionStateChanged, this,
            &RamanSpectrometerDevice::handleCameraLinkChanged, Qt::QueuedConnection);
    connect(m_imagingCamera, &CameraInterface::connectionStateChanged, this,
            &RamanSpectrometerDevice::handleCameraLinkChanged, Qt::QueuedConnection);
    connect(controller, &ControllerInterface::disconnected, this, &RamanSpectrometerDevice::handleCardLost);
    // The referencing, a switch and the blocker review the beam when they end.
    connect(controller, &ControllerInterface::programGivenUp, this, [this](int entry) {
        if (entry != referencingProgramEntry && !modeSwitch && !blocker->isWorking())
            reviewAfterProgram = true;
    });
    connect(m_filterWheel, &FilterWheelMotor::busyStateChanged, this, &RamanSpectrometerDevice::updateBusyState);
    connect(m_objectiveRevolver, &ObjectiveRevolver::busyStateChanged, this,
            &RamanSpectrometerDevice::updateBusyState);
    connect(controller, &ControllerInterface::connectionEstablished, this, &RamanSpectrometerDevice::initializeMotors);
    // A reference run or move ended: the axes may all be known again, the
    // beam blocked again.
    connect(controller, &ControllerInterface::motionEnded, this, [this](int axis) {
        updateBusyState();
        confirmBlockedBeam();
        if (axis == ControllerInterface::programAxis && reviewAfterProgram) {
            reviewAfterProgram = false;
            reviewBeam();
        }
    });

    tryReconnect();
    reconnectTimer.setInterval(reconnectPeriod);
    connect(&reconnectTimer, &QTimer::timeout, this, &RamanSpectrometerDevice::tryReconnect);
    reconnectTimer.start();
}

RamanSpectrometerDevice::~RamanSpectrometerDevice()
{
    qCInfo(lcHwGeneral) << "destroying spectrometer device";
    reconnectTimer.stop();
    // The switch under way fails: its motions go with the controller.
    if (modeSwitch) {
        disconnect(modeSwitch, nullptr, this, nullptr);
        modeSwitch->cancel();
        modeSwitch = nullptr;
    }
    // Reports still posted reach their callers before the groups go with the
    // device.
    for (MotionGroup *group : findChildren<MotionGroup *>(QString(), Qt::FindDirectChildrenOnly))
        QCoreApplication::sendPostedEvents(group, QEvent::MetaCall);
    QMetaObject::invokeMethod(m_spectralCamera, "SetCoolingEnabled", Qt::AutoConnection, Q_ARG(bool, false),
                              Q_ARG(bool, false));
    if (controller->isConnected()) {
        setCalibrationLamp(false);
        setSpecimenLamp(false);
    }
    // A running stream or exposure would keep the thread from ending.
    m_imagingCamera->abortAcquisition();
    m_spectralCamera->abortAcquisition();
    // Quit behind the posted calls: a plain quit would drop them.
    QMetaObject::invokeMethod(m_spectralCamera, [] { QThread::currentThread()->quit(); }, Qt::QueuedConnection);
    cameraThread.wait();

    delete m_beamSplitterMotor;
    delete m_calibrationLampMotor;
    delete m_filterWheel;
    delete m_objectiveRevolver;
}

QVector<StepMotor *> RamanSpectrometerDevice::motors() const
{
    return {m_calibrationLampMotor, m_beamSplitterMotor, m_filterWheel, m_objectiveRevolver};
}

bool RamanSpectrometerDevice::isConnected() const
{
    return controller->isConnected() && m_spectralCamera->isConnected() && m_imagingCamera->isConnected();
}

quint64 RamanSpectrometerDevice::arrangementGeneration() const
{
    quint64 generation = linkChanges + lampSwitches;
    for (StepMotor *motor : motors())
        generation += controller->axisMoves(motor->axis());
    return generation;
}

bool RamanSpectrometerDevice::isArrangementMoving() const
{
    if (m_filterWheel->isBusy() || m_objectiveRevolver->isBusy()
        || controller->isAxisBusy(ControllerInterface::programAxis))
        return true;
    const QVector<StepMotor *> axes = motors();
    return std::any_of(axes.cbegin(), axes.cend(),
                       [this](const StepMotor *motor) { return controller->isAxisBusy(motor->axis()); });
}

bool RamanSpectrometerDevice::isBusy() const
{
    return mode == ModeInTransition || mode == ModeAcquisitionActive || m_objectiveRevolver->isBusy()
           || m_filterWheel->isBusy() || !motorsReferenced;
}

QStringList RamanSpectrometerDevice::connectionProblems() const
{
    QStringList problems;
    if (!controller->isConnected())
        problems << tr("Motorcontroller-Karte ist nicht verbunden");
    if (!m_imagingCamera->isConnected())
        problems << tr("Bildgebungskamera ist nicht verbunden");
    if (!m_spectralCamera->isConnected())
        problems << tr("Spektralkamera ist nicht verbunden");
    return problems;
}

void RamanSpectrometerDevice::tryReconnect()
{
    if (path.isEmpty()) {
        qCWarning(lcUiOptions) << "No config file set up, not attempting to connect";
        return;
    }
    if (isConnected())
        return;
    if (!m_spectralCamera->isConnected())
        QMetaObject::invokeMethod(m_spectralCamera, "tryConnect", Qt::QueuedConnection);
    if (!m_imagingCamera->isConnected())
        QMetaObject::invokeMethod(m_imagingCamera, "tryConnect", Qt::QueuedConnection);
    if (!controller->isConnected())
        connectMotorController();
    updateReadyState();
}

void RamanSpectrometerDevice::connectMotorController()
{
    // Zero or wrong steps and offsets would drive the card blindly.
    if (!description.isValid()) {
        qCWarning(lcUiOptions).noquote() << "Hardware description" << path
                                         << "is not valid, the motor controller card stays disconnected";
        return;
    }
    controller->tryConnect();
}

void RamanSpectrometerDevice::initializeMotors()
{
    ++linkChanges;
    lampOutputs.clear();
    m_calibrationLampMotor->initializeParameters();
    m_beamSplitterMotor->initializeParameters();
    m_filterWheel->initializeParameters();
    m_objectiveRevolver->initializeParameters();
    setCalibrationLamp(false);
    setSpecimenLamp(false);
    motorsReferenced = false;
    referencing = true;
    // The referencing ends with the wheel on its blocking filter.
    setBeamReport({BeamReport::State::Blocking});
    PendingMotion *referencingRun = controller->executeTMCLProgram(referencingProgramEntry, referencingTimeout());
    for (StepMotor *motor : motors())
        motor->referenceStarted();
    // Referencing moves every axis: no mode holds any more.
    setMode(ModeInvalid);
    updateBusyState();
    connect(referencingRun, &PendingMotion::completed, this,
            &RamanSpectrometerDevice::handleMotorInitializationCompleted);
    // A switch or stop requested meanwhile moves once the run has ended.
    ++switchMotionsRunning;
    connect(referencingRun, &PendingMotion::completed, this, &RamanSpectrometerDevice::handleSwitchMotionEnded);
    updateReadyState();
}

void RamanSpectrometerDevice::handleMotorInitializationCompleted(bool successful)
{
    referencing = false;
    if (successful) {
        qCInfo(lcHwGeneral) << "All motors referenced successfully.";
        for (StepMotor *motor : motors())
            motor->referenceCompleted();
        motorsReferenced = true;
    } else {
        qCWarning(lcHwGeneral) << "Motor intialization failed, cannot continue operation.";
        if (controller->isConnected())
            emit referencingFailed();
    }
    updateBusyState();
    reviewBeam();
}

void RamanSpectrometerDevice::updateReadyState()
{
    const bool nowReady = isConnected();
    if (nowReady == ready)
        return;
    ready = nowReady;
    emit connectionStateChanged(ready);
}

bool RamanSpectrometerDevice::everyPositionKnown() const
{
    return m_calibrationLampMotor->isPositionKnown() && m_beamSplitterMotor->isPositionKnown()
           && m_filterWheel->currentFilter() >= 0 && m_objectiveRevolver->currentObjective() >= 0;
}

void RamanSpectrometerDevice::updateBusyState()
{
    // A failed referencing is made good once every axis is known again, with
    // the card connected and no program running.
    if (!motorsReferenced && controller->isConnected() && !controller->isAxisBusy(ControllerInterface::programAxis)
        && everyPositionKnown()) {
        qCInfo(lcHwGeneral) << "Every axis referenced again, the device is usable.";
        motorsReferenced = true;
    }
    const bool nowBusy = isBusy();
    if (nowBusy == busy)
        return;
    busy = nowBusy;
    emit busyStateChanged(busy);
}

void RamanSpectrometerDevice::setMode(OperationMode newMode)
{
    if (newMode == mode)
        return;
    mode = newMode;
    emit stateReached(mode);
}

void RamanSpectrometerDevice::setCalibrationLamp(bool on)
{
    switchLamp(calibrationLampPin, on);
}

void RamanSpectrometerDevice::setSpecimenLamp(bool on)
{
    switchLamp(specimenLampPin, on);
}

void RamanSpectrometerDevice::switchLamp(quint8 pin, bool on)
{
    const auto known = lampOutputs.constFind(pin);
    if (known == lampOutputs.cend() || *known != on)
        ++lampSwitches;
    lampOutputs.insert(pin, on);
    controller->setGPIO(lampBank, pin, on);
}

PendingMotion *RamanSpectrometerDevice::requestMode(OperationMode requested, const double &ndFilterDensity)
{
    qCInfo(lcHwState) << "Requested switch to mode:" << keyName(requested);
    if (requested >= LastSelectableMode || requested < ModeNone)
        return PendingMotion::failed();
    if (requested == mode) {
        qCDebug(lcHwState) << "Device is already in mode" << keyName(requested) << "doing nothing";
        return PendingMotion::succeeded();
    }
    if (!isConnected())
        return PendingMotion::failed();
    const double density = ndFilterDensity;
    chosenDensity = density;
    return beginSwitch(requested, [this, requested, density] { return startModeMotions(requested, density); });
}

PendingMotion *RamanSpectrometerDevice::stop(double chosen)
{
    qCInfo(lcHwState) << "Stop requested, chosen density" << chosen;
    chosenDensity = chosen;
    m_imagingCamera->abortAcquisition();
    m_spectralCamera->abortAcquisition();
    if (!controller->isConnected()) {
        PendingMotion *blocking = blocker->block(chosen);
        reportBlocking(blocking, true);
        return blocking;
    }
    PendingMotion *stop = beginSwitch(ModeNone, [this, chosen] {
        PendingMotion *blocking = blocker->block(chosen);
        reportBlocking(blocking, true);
        return collectSwitchMotions({blocking});
    });
    stopping = true;
    setBeamReport({BeamReport::State::Blocking});
    return stop;
}

RamanSpectrometerDevice::WheelUse RamanSpectrometerDevice::wheelUse() const
{
    if (mode == ModeInTransition && stopping)
        return WheelUse::Stopping;
    if (blocker->isWorking())
        return WheelUse::Blocking;
    if (referencing)
        return WheelUse::Referencing;
    if (mode == ModeInTransition || m_filterWheel->isBusy())
        return WheelUse::Switching;
    return WheelUse::Free;
}

bool RamanSpectrometerDevice::isLockedAfterReferencing() const
{
    return !motorsReferenced && !referencing && controller->isConnected();
}

PendingMotion *RamanSpectrometerDevice::beginSwitch(OperationMode requested,
                                                    const std::function<MotionGroup *()> &startMotions)
{
    if (modeSwitch) {
        qCInfo(lcHwState) << "switch to a new mode supersedes the one under way";
        disconnect(modeSwitch, nullptr, this, nullptr);
        modeSwitch->cancel();
    }
    stopping = false;
    switchTarget = requested;
    mode = ModeInTransition;
    emit stateReached(mode);
    updateBusyState();

    m_imagingCamera->abortAcquisition();
    m_spectralCamera->abortAcquisition();
    setSpecimenLamp(false);

    // Motions of a superseded switch or of the referencing still run:
    // moving the same axes now would be refused or end in the other
    // arrangement.
    MotionGroup *group;
    if (switchMotionsRunning == 0) {
        group = startMotions();
    } else {
        group = MotionGroup::sequence({[this] { return whenSwitchMotionsEnded(); }, startMotions});
        group->setParent(this);
    }
    modeSwitch = group;
    connect(group, &PendingMotion::completed, this, [this, requested](bool success) {
        const bool wasStop = stopping;
        modeSwitch = nullptr;
        stopping = false;
        handleModeReached(requested, success);
        // A stop's blocking said what holds.
        if (!wasStop)
            reviewBeam();
    });
    return group;
}

MotionGroup *RamanSpectrometerDevice::startModeMotions(OperationMode requested, double ndFilterDensity)
{
    QVector<PendingMotion *> motions;
    switch (requested) {
    case ModePreview:
        motions << m_beamSplitterMotor->moveOff() << m_filterWheel->selectFilter(ndFilterDensity, ndFilterDensity);
        break;
    case ModeAcquisition:
        motions << m_beamSplitterMotor->moveOff() << blocker->moveToBlockingFilter(ndFilterDensity);
        break;
    case ModeVideoColor:
        motions << m_beamSplitterMotor->moveOn() << blocker->moveToBlockingFilter(ndFilterDensity);
        break;
    case ModeAcquisitionActive:
        motions << m_filterWheel->selectFilter(ndFilterDensity, ndFilterDensity);
        break;
    default:
        break;
    }
    if (requested == ModeVideoColor || requested == ModeVideoColorActive)
        setSpecimenLamp(true);
    return collectSwitchMotions(motions);
}

MotionGroup *RamanSpectrometerDevice::collectSwitchMotions(const QVector<PendingMotion *> &motions)
{
    for (PendingMotion *motion : motions) {
        ++switchMotionsRunning;
        connect(motion, &PendingMotion::completed, this, &RamanSpectrometerDevice::handleSwitchMotionEnded);
    }
    // The device's child: a switch whose motions go with the controller is
    // still freed.
    return new MotionGroup(motions, this);
}

PendingMotion *RamanSpectrometerDevice::whenSwitchMotionsEnded()
{
    auto *waiter = new PendingMotion(this);
    endWaiters.append(waiter);
    return waiter;
}

void RamanSpectrometerDevice::handleSwitchMotionEnded()
{
    if (--switchMotionsRunning > 0)
        return;
    for (PendingMotion *waiter : qAsConst(endWaiters))
        QMetaObject::invokeMethod(waiter, "completed", Qt::QueuedConnection, Q_ARG(bool, true));
    endWaiters.clear();
}

void RamanSpectrometerDevice::handleModeReached(OperationMode requested, bool success)
{
    qCInfo(lcHwState) << "Reached mode:" << keyName(requested) << "success:" << success;
    // A failed switch leaves the optics unknown, but must not lock the device.
    setMode(success ? requested : ModeInvalid);
    updateBusyState();
}

// A camera lost while a mode needs it ends that mode (or the switch into
// it) as Stop does; a Stop under way ends it anyway.
void RamanSpectrometerDevice::handleCameraLinkChanged(bool connected)
{
    ++linkChanges;
    const OperationMode running = mode == ModeInTransition ? switchTarget : mode;
    const bool spectralLost = !m_spectralCamera->isConnected();
    const bool imagingLost = !m_imagingCamera->isConnected();
    if (connected || stopping || !needsCameras(running) || !(spectralLost || imagingLost)) {
        reviewBeam();
        return;
    }
    qCWarning(lcHwState) << "camera lost in mode" << keyName(running) << "- ending it as Stop does";
    stop(chosenDensity);
    emit modeEndedWithoutCamera(running, spectralLost, imagingLost);
}

// The motions that the loss failed report first (the wheel's belief among
// them): the review waits behind them.
void RamanSpectrometerDevice::handleCardLost()
{
    ++linkChanges;
    QMetaObject::invokeMethod(this, [this] {
        QMetaObject::invokeMethod(this, &RamanSpectrometerDevice::reviewBeam, Qt::QueuedConnection);
    }, Qt::QueuedConnection);
}

// The beam's one rule: a mode that uses the beam may have it; otherwise a
// blocking filter belongs there, and the blocker puts one there when the
// card does not hold one already. Without the card nothing can move the
// wheel: the beam may be open unless a blocking filter was known to be in
// it (or this run never moved the wheel, so nothing it did opened it).
void RamanSpectrometerDevice::reviewBeam()
{
    if (modeSwitch || blocker->isWorking() || referencing)
        return;
    if (!controller->isConnected()) {
        if (!beamBelievedBlocked() && controller->axisMoves(m_filterWheel->axis()) > 0)
            setBeamReport({BeamReport::State::MayBeOpen, BeamBlocker::Cause::CardNotConnected});
        return;
    }
    if (usesBeam(mode)) {
        setBeamReport({BeamReport::State::InUse});
        return;
    }
    if (beamBelievedBlocked()) {
        setBeamReport({BeamReport::State::Blocked});
        return;
    }
    qCWarning(lcHwState) << "no running mode uses the laser beam, blocking it; mode" << keyName(mode);
    setBeamReport({BeamReport::State::Blocking});
    PendingMotion *blocking = blocker->block(chosenDensity);
    // A switch requested meanwhile moves once the blocking has ended.
    ++switchMotionsRunning;
    connect(blocking, &PendingMotion::completed, this, &RamanSpectrometerDevice::handleSwitchMotionEnded);
    reportBlocking(blocking, false);
}

bool RamanSpectrometerDevice::beamBelievedBlocked() const
{
    return !m_filterWheel->isMoving() && m_filterWheel->densityInBeam() >= BeamBlocker::blockingDensity;
}

// A beam said to be possibly open is blocked once the card holds a
// blocking filter, whoever moved it there.
void RamanSpectrometerDevice::confirmBlockedBeam()
{
    if (beam.state == BeamReport::State::MayBeOpen && controller->isConnected() && !blocker->isWorking()
        && beamBelievedBlocked())
        setBeamReport({BeamReport::State::Blocked});
}

void RamanSpectrometerDevice::reportBlocking(PendingMotion *blocking, bool byStop)
{
    connect(blocking, &PendingMotion::completed, this, [this, byStop](bool blocked) {
        if (blocked)
            setBeamReport({BeamReport::State::Blocked});
        else
            setBeamReport({BeamReport::State::MayBeOpen, blocker->failureCause(), byStop});
    });
}

void RamanSpectrometerDevice::setBeamReport(const BeamReport &report)
{
    if (report == beam)
        return;
    beam = report;
    if (beam.state == BeamReport::State::MayBeOpen)
        qCWarning(lcHwState) << "the laser beam may be open:" << beam.cause;
    emit beamReportChanged();
}

namespace {

void logCommonParameters(const CameraInterface &camera)
{
    const QString name = camera.cameraName();
    qCDebug(lcHwCameras).noquote() << name << "Belichtungszeit:  " << camera.exposureTime();
    qCDebug(lcHwCameras).noquote() << name << "Gain:  " << camera.gain();
    qCDebug(lcHwCameras).noquote() << name << "Gamma:  " << camera.gamma();
    qCDebug(lcHwCameras).noquote() << name << "Brightness:  " << camera.brightness();
    qCDebug(lcHwCameras).noquote() << name << "Temperature:  " << int(camera.temperature());
}

} // namespace

void RamanSpectrometerDevice::logCameraParameters() const
{
    if (m_imagingCamera->isConnected()) {
        qCDebug(lcHwCameras) << "Parameter Bildgebungskamera:";
        logCommonParameters(*m_imagingCamera);
        const QString name = m_imagingCamera->cameraName();
        qCDebug(lcHwCameras).noquote() << name << "WB_R:  " << m_imagingCamera->whiteBalanceRed();
        qCDebug(lcHwCameras).noquote() << name << "WB_B:  " << m_imagingCamera->whiteBalanceBlue();
    } else {
        qCDebug(lcHwCameras) << "imaging camera not connected";
    }
    if (m_spectralCamera->isConnected()) {
        qCDebug(lcHwCameras) << "Parameter Spektralkamera:";
        logCommonParameters(*m_spectralCamera);
        qCDebug(lcHwCameras).noquote() << m_spectralCamera->cameraName() << "ROI rect:  " << m_spectralCamera->roi();
    } else {
        qCDebug(lcHwCameras) << "spectral camera not connected";
    }
}
