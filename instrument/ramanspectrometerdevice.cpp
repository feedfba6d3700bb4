#include "ramanspectrometerdevice.h"

#include "asi1600mmc.h"
#include "asi185cam.h"
#include "beamblocker.h"
#include "cameratrust.h"
#include "controllerinterface.h"
#include "devicemotions.h"
#include "filterwheelmotor.h"
#include "linearmotor.h"
#include "logcategories.h"
#include "motiongroup.h"
#include "objectiverevolver.h"
#include "pendingmotion.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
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

// The modes whose switch brings the chosen filter into the beam, as the
// last step before their acquisition starts.
bool opensBeam(RamanSpectrometerDevice::OperationMode mode)
{
    return mode == RamanSpectrometerDevice::ModePreviewActive || mode == RamanSpectrometerDevice::ModeAcquisitionActive;
}

// The modes that read a camera, or are a step away from reading one.
bool needsCameras(RamanSpectrometerDevice::OperationMode mode)
{
    return opensBeam(mode) || mode == RamanSpectrometerDevice::ModePreview
           || mode == RamanSpectrometerDevice::ModeVideoColor || mode == RamanSpectrometerDevice::ModeVideoColorActive;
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
    , description(hardwareDescriptionPath, &descriptionProblems)
{
    qRegisterMetaType<RamanSpectrometerDevice::OperationMode>("RamanSpectrometerDevice::OperationMode");
    qRegisterMetaType<RamanSpectrometerDevice::WheelUse>("RamanSpectrometerDevice::WheelUse");
    registerCameraMetaTypes();
    // Zero or wrong steps and offsets would drive the card blindly.
    if (!path.isEmpty() && !description.isValid()) {
        qCWarning(lcUiOptions).noquote() << "Hardware description" << path
                                         << "is not valid, the motor controller card stays disconnected";
    }

    controller = new ControllerInterface(this);
    m_filterWheel = new FilterWheelMotor(controller, 3, description);
    m_objectiveRevolver = new ObjectiveRevolver(controller, 4, description);
    m_calibrationLampMotor = new LinearMotor(controller, 2, description);
    m_beamSplitterMotor = new LinearMotor(controller, 1, description);
    m_spectralCamera = new ASI1600MMC;
    m_imagingCamera = new ASI185Cam;
    m_imagingCamera->setObjectiveSource(m_objectiveRevolver->objectiveInBeam());
    // An objective change runs one program a step: the slot is its own until the last.
    blocker = new BeamBlocker(controller, m_filterWheel, [this] { return m_objectiveRevolver->isBusy(); }, this);
    ownMotions = new DeviceMotions(this);
    connect(blocker, &BeamBlocker::referencingFilterWheel, this, &RamanSpectrometerDevice::scheduleBeamReview);
    connect(blocker, &BeamBlocker::waitChanged, this, &RamanSpectrometerDevice::scheduleBeamReview);
    slowWait.setSingleShot(true);
    slowWait.setTimerType(Qt::PreciseTimer);
    slowWait.setInterval(beamWaitAllowance);
    connect(&slowWait, &QTimer::timeout, this, &RamanSpectrometerDevice::scheduleBeamReview);
    connect(m_filterWheel, &FilterWheelMotor::stateChanged, this, &RamanSpectrometerDevice::scheduleBeamReview);
    connect(ownMotions, &DeviceMotions::motionEnded, this, &RamanSpectrometerDevice::scheduleBeamReview);
    // An objective change holds the program slot that the wheel's reference run needs.
    connect(m_objectiveRevolver, &ObjectiveRevolver::busyStateChanged, this,
            &RamanSpectrometerDevice::scheduleBeamReview);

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
    // The beam is used from the spectral camera's start of an acquisition
    // to its end; the camera's answers come through its trust.
    cameraTrust = new CameraTrust(m_spectralCamera, [this] { return owedByCamera(); }, this);
    connect(cameraTrust, &CameraTrust::acquisitionStarted, this, &RamanSpectrometerDevice::handleAcquisitionStarted);
    connect(cameraTrust, &CameraTrust::acquisitionNotStarted, this,
            &RamanSpectrometerDevice::handleAcquisitionNotStarted);
    connect(cameraTrust, &CameraTrust::acquisitionEnded, this, &RamanSpectrometerDevice::handleAcquisitionEnded);
    // Once the answers taken in together are in: a review between two of
    // them could see an acquisition's end before its start, or an exposure
    // that is overdue as in use. Said at once, before a silence judged at
    // the same time.
    connect(cameraTrust, &CameraTrust::changed, this, &RamanSpectrometerDevice::reviewBeam);
    connect(cameraTrust, &CameraTrust::silent, this, &RamanSpectrometerDevice::handleCameraSilence);
    // A drop of the established link is told at its return.
    connect(controller, &ControllerInterface::disconnected, this, [this] {
        countLinkChange();
        if (cardLinked) {
            cardLinked = false;
            const OperationMode running = mode == ModeInTransition ? switchTarget : mode;
            cardLostInMode = running > ModeNone && running < LastSelectableMode ? running : ModeNone;
        }
        scheduleBeamReview();
    });
    connect(m_filterWheel, &FilterWheelMotor::busyStateChanged, this, &RamanSpectrometerDevice::updateBusyState);
    connect(m_objectiveRevolver, &ObjectiveRevolver::busyStateChanged, this,
            &RamanSpectrometerDevice::updateBusyState);
    connect(controller, &ControllerInterface::connectionEstablished, this, &RamanSpectrometerDevice::initializeMotors);
    // Sent from inside every command that may move an axis.
    connect(controller, &ControllerInterface::axisStateChanged, this, &RamanSpectrometerDevice::noteArrangementChange);
    // A reference run or move ended: the axes may all be known again.
    connect(controller, &ControllerInterface::motionEnded, this, &RamanSpectrometerDevice::updateBusyState);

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
    if (description.isValid())
        controller->tryConnect();
}

void RamanSpectrometerDevice::initializeMotors()
{
    countLinkChange();
    lampOutputs.clear();
    m_calibrationLampMotor->initializeParameters();
    m_beamSplitterMotor->initializeParameters();
    m_filterWheel->initializeParameters();
    m_objectiveRevolver->initializeParameters();
    setCalibrationLamp(false);
    setSpecimenLamp(false);
    motorsReferenced = false;
    referencing = true;
    // A new link: a blocking that failed before is tried again.
    failedBlocking.reset();
    scheduleBeamReview();
    // A switch or stop requested meanwhile moves once the run has ended.
    PendingMotion *referencingRun
        = ownWheelMotion(controller->executeTMCLProgram(referencingProgramEntry, referencingTimeout()));
    for (StepMotor *motor : motors())
        motor->referenceStarted();
    // Referencing moves every axis: no mode holds any more.
    setMode(ModeInvalid);
    updateBusyState();
    connect(referencingRun, &PendingMotion::completed, this,
            &RamanSpectrometerDevice::handleMotorInitializationCompleted);
    updateReadyState();
    cardLinked = true;
    if (cardLostInMode) {
        const OperationMode ended = *cardLostInMode;
        cardLostInMode.reset();
        if (ended == ModeNone)
            emit cardLostOutsideMode();
        else
            emit modeEndedWithoutCard(ended);
    }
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
    scheduleBeamReview();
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

bool RamanSpectrometerDevice::isCalibrationLampOn() const
{
    return lampOutputs.value(calibrationLampPin, false);
}

bool RamanSpectrometerDevice::isSpecimenLampOn() const
{
    return lampOutputs.value(specimenLampPin, false);
}

void RamanSpectrometerDevice::switchLamp(quint8 pin, bool on)
{
    const auto known = lampOutputs.constFind(pin);
    const bool switched = known == lampOutputs.cend() || *known != on;
    if (switched) {
        ++lampSwitches;
        noteArrangementChange();
    }
    lampOutputs.insert(pin, on);
    controller->setGPIO(lampBank, pin, on);
    if (switched)
        emit lampSwitched();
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
    if (wheelMover() == WheelMover::Hand) {
        qCWarning(lcHwState) << "mode request refused: a command by hand turns the filter wheel";
        return PendingMotion::failed();
    }
    const double density = ndFilterDensity;
    chosenDensity = density;
    cameraEnd.reset();
    return beginSwitch(requested, [this, requested, density] { return startModeMotions(requested, density); });
}

PendingMotion *RamanSpectrometerDevice::stop(double chosen)
{
    qCInfo(lcHwState) << "Stop requested, chosen density" << chosen;
    cameraEnd.reset();
    return endMode(chosen, true);
}

// Stop, by the user or for a lost or silent camera; without the card the
// blocking fails at once and the mode ends all the same.
PendingMotion *RamanSpectrometerDevice::endMode(double chosen, bool byUser, bool keepExposure)
{
    chosenDensity = chosen;
    m_imagingCamera->abortAcquisition();
    if (!keepExposure)
        m_spectralCamera->abortAcquisition();
    stopSwitchWheelMove();
    PendingMotion *ending = beginSwitch(ModeNone, [this, byUser] { return startBlocking(byUser); }, keepExposure);
    stopping = true;
    return ending;
}

// A switch's wheel move would keep Stop from blocking until it ends, and
// one that never ends until its time-out: Stop halts it where it is, and
// the card tells where that is. One that heads for a blocking filter
// already is let finish. The referencing's program and a blocking under
// way go on.
void RamanSpectrometerDevice::stopSwitchWheelMove()
{
    const quint8 axis = m_filterWheel->axis();
    if (!ownMotions->turnWheel() || blocker->isWorking() || referencing || !controller->isAxisBusy(axis))
        return;
    if (m_filterWheel->isBusy() && m_filterWheel->densityInBeam() >= BeamBlocker::blockingDensity) {
        qCInfo(lcHwState) << "the filter wheel's move of a mode switch heads for a blocking filter, letting it end";
        return;
    }
    qCInfo(lcHwState) << "halting the filter wheel's move of a mode switch";
    ownMotions->trackWheel(m_filterWheel->halt());
}

RamanSpectrometerDevice::WheelMover RamanSpectrometerDevice::wheelMover() const
{
    if (deviceMovesWheel())
        return WheelMover::Device;
    if (!m_filterWheel->isMoving())
        return WheelMover::Nobody;
    return handCommandFrom ? WheelMover::Hand : WheelMover::Unexplained;
}

RamanSpectrometerDevice::WheelUse RamanSpectrometerDevice::wheelUse() const
{
    switch (wheelMover()) {
    case WheelMover::Nobody:
        return WheelUse::Free;
    case WheelMover::Hand:
        return WheelUse::ByHand;
    case WheelMover::Unexplained:
        return WheelUse::Turning;
    case WheelMover::Device:
        break;
    }
    if (modeSwitch && stopping)
        return WheelUse::Stopping;
    if (blocker->isWorking())
        return WheelUse::Blocking;
    if (referencing)
        return WheelUse::Referencing;
    // A switch under way, or a motion of one that failed or was superseded.
    return WheelUse::Switching;
}

RamanSpectrometerDevice::WheelUse RamanSpectrometerDevice::handCommandRefusal(bool reference) const
{
    if (!controller->isConnected())
        return WheelUse::NoCard;
    const WheelUse use = wheelUse();
    if (use != WheelUse::Free)
        return use;
    switch (acquisitionInMode()) {
    case Acquisition::Exposure:
        return WheelUse::Exposing;
    case Acquisition::Preview:
        return WheelUse::Previewing;
    case Acquisition::None:
        break;
    }
    if (reference && blocker->isProgramSlotHeld())
        return WheelUse::ProgramRunning;
    return WheelUse::Free;
}

bool RamanSpectrometerDevice::acceptHandWheelCommand(bool reference)
{
    const WheelUse use = handCommandRefusal(reference);
    if (use != WheelUse::Free) {
        qCWarning(lcHwMotors) << "filter wheel command by hand refused:" << use;
        emit wheelCommandRefused(use);
        return false;
    }
    handCommandFrom = controller->axisMoves(m_filterWheel->axis());
    scheduleBeamReview();
    return true;
}

PendingMotion *RamanSpectrometerDevice::selectFilterByHand(double target, double minFilter)
{
    if (!acceptHandWheelCommand())
        return PendingMotion::failed();
    return m_filterWheel->selectFilter(target, minFilter);
}

PendingMotion *RamanSpectrometerDevice::stepFilterByHand(bool next)
{
    if (!acceptHandWheelCommand())
        return PendingMotion::failed();
    return next ? m_filterWheel->nextFilter(1) : m_filterWheel->previousFilter(1);
}

bool RamanSpectrometerDevice::isLockedAfterReferencing() const
{
    return !motorsReferenced && !referencing && controller->isConnected();
}

PendingMotion *RamanSpectrometerDevice::beginSwitch(OperationMode requested,
                                                    const std::function<PendingMotion *()> &startMotions,
                                                    bool keepExposure)
{
    if (modeSwitch) {
        qCInfo(lcHwState) << "switch to a new mode supersedes the one under way";
        disconnect(modeSwitch, nullptr, this, nullptr);
        modeSwitch->cancel();
    }
    stopping = false;
    switchTarget = requested;
    // A request ends a filter chosen by hand, and tries a failed blocking again.
    forgetHandChoice();
    failedBlocking.reset();
    mode = ModeInTransition;
    scheduleBeamReview();
    emit stateReached(mode);
    updateBusyState();

    m_imagingCamera->abortAcquisition();
    if (!keepExposure)
        m_spectralCamera->abortAcquisition();
    setSpecimenLamp(false);

    // Motions of a failed or superseded switch, a blocking or the
    // referencing still run: moving the same axes now would be refused or
    // end in the other arrangement. The device's child: a switch whose
    // motions go with the controller is still freed.
    MotionGroup *group;
    switchWaits = ownMotions->anyRunning();
    if (!switchWaits) {
        group = new MotionGroup({startMotions()});
    } else {
        group = MotionGroup::sequence({[this] { return ownMotions->whenAllEnded(); },
                                       [this, startMotions] {
                                           switchWaits = false;
                                           scheduleBeamReview();
                                           return startMotions();
                                       }});
    }
    group->setParent(this);
    modeSwitch = group;
    // What holds of the beam is known before the caller hears of the end.
    connect(group, &PendingMotion::completed, this, [this, requested](bool success) {
        modeSwitch = nullptr;
        stopping = false;
        switchWaits = false;
        // A failed switch's wheel move would bring its filter to no use:
        // the rule blocks from where it stops.
        if (!success)
            stopSwitchWheelMove();
        handleModeReached(requested, success);
        reviewBeam();
    });
    return group;
}

// The group fails at its first failed motion; the others stay the
// device's until they have ended.
PendingMotion *RamanSpectrometerDevice::startModeMotions(OperationMode requested, double ndFilterDensity)
{
    QVector<PendingMotion *> motions;
    switch (requested) {
    // The chosen filter comes only with the acquisition's own mode.
    case ModePreview:
    case ModeAcquisition:
        motions << ownMotions->track(m_beamSplitterMotor->moveOff())
                << ownWheelMotion(blocker->moveToBlockingFilter(ndFilterDensity));
        break;
    case ModeVideoColor:
        motions << ownMotions->track(m_beamSplitterMotor->moveOn())
                << ownWheelMotion(blocker->moveToBlockingFilter(ndFilterDensity));
        break;
    case ModeAcquisitionActive:
    case ModePreviewActive:
        motions << ownWheelMotion(m_filterWheel->selectFilter(ndFilterDensity, ndFilterDensity));
        break;
    default:
        break;
    }
    if (requested == ModeVideoColor || requested == ModeVideoColorActive)
        setSpecimenLamp(true);
    return new MotionGroup(motions, this);
}

// A motion of the device's that may turn the wheel: it ends a choice by
// hand, and counts as the device's until it has ended.
PendingMotion *RamanSpectrometerDevice::ownWheelMotion(PendingMotion *motion)
{
    forgetHandChoice();
    return ownMotions->trackWheel(motion);
}

void RamanSpectrometerDevice::handleModeReached(OperationMode requested, bool success)
{
    qCInfo(lcHwState) << "Reached mode:" << keyName(requested) << "success:" << success;
    // A failed switch leaves the optics unknown, but must not lock the device.
    setMode(success ? requested : ModeInvalid);
    updateBusyState();
}

// A camera lost while a mode needs it ends that mode (or the switch into
// it) as Stop does; a Stop under way ends it anyway. A camera lost after
// the mode ended for another, before either came back, is named as well.
void RamanSpectrometerDevice::handleCameraLinkChanged(bool connected)
{
    countLinkChange();
    scheduleBeamReview();
    if (connected) {
        cameraEnd.reset();
        // A link back: a blocking that failed before is tried again.
        failedBlocking.reset();
        return;
    }
    const bool spectralLost = !m_spectralCamera->isConnected();
    const bool imagingLost = !m_imagingCamera->isConnected();
    // A lost camera runs nothing and answers nothing more; the review
    // scheduled above follows the mode's end below.
    if (spectralLost) {
        acquisitionsAsked.clear();
        if (isAcquisitionRunning())
            forgetRunningAcquisition(QDeadlineTimer::current().deadline());
    }
    if (cameraEnd) {
        if ((spectralLost && !cameraEnd->spectralLost) || (imagingLost && !cameraEnd->imagingLost)) {
            cameraEnd->spectralLost = cameraEnd->spectralLost || spectralLost;
            cameraEnd->imagingLost = cameraEnd->imagingLost || imagingLost;
            emit modeEndedWithoutCamera(cameraEnd->mode, cameraEnd->spectralLost, cameraEnd->imagingLost);
        }
        return;
    }
    const OperationMode running = mode == ModeInTransition ? switchTarget : mode;
    if (stopping || !needsCameras(running) || !(spectralLost || imagingLost))
        return;
    qCWarning(lcHwState) << "camera lost in mode" << keyName(running) << "- ending it as Stop does";
    cameraEnd = CameraEnd{running, spectralLost, imagingLost};
    endMode(chosenDensity, false);
    emit modeEndedWithoutCamera(running, spectralLost, imagingLost);
}

// The device moves the wheel, or will once what it waits for has ended: a
// switch or Stop under way, or a motion it started that may turn the wheel
// (a switch's, also after the switch failed, the beam blocker's, the
// referencing after a connection).
bool RamanSpectrometerDevice::deviceMovesWheel() const
{
    return modeSwitch || ownMotions->turnWheel();
}

void RamanSpectrometerDevice::startPreview()
{
    askCamera({Acquisition::Preview, 0}, "acquireVideo");
}

quint64 RamanSpectrometerDevice::startExposure()
{
    lastExposure = ExposureRecord{lastExposure.number + 1, arrangementGeneration(), std::nullopt, std::nullopt};
    askCamera({Acquisition::Exposure, lastExposure.number}, "acquireImage");
    return lastExposure.number;
}

bool RamanSpectrometerDevice::exposureDisturbed(quint64 exposure) const
{
    if (exposure != lastExposure.number)
        return true;
    if (!lastExposure.integrationEnd)
        return arrangementGeneration() != lastExposure.atStart;
    // A change in the millisecond the integration ended counts as after it:
    // the device blocks only once it has heard of the end.
    return lastExposure.changedAt && *lastExposure.changedAt < *lastExposure.integrationEnd;
}

// A card or camera connected or was lost.
void RamanSpectrometerDevice::countLinkChange()
{
    ++linkChanges;
    noteArrangementChange();
}

// Called wherever the arrangement's generation may have grown.
void RamanSpectrometerDevice::noteArrangementChange()
{
    if (!lastExposure.changedAt && arrangementGeneration() != lastExposure.atStart)
        lastExposure.changedAt = QDeadlineTimer::current().deadline();
}

// The camera answers every call in the order of the calls.
void RamanSpectrometerDevice::askCamera(AskedAcquisition asked, const char *start)
{
    acquisitionsAsked.enqueue(asked);
    cameraTrust->asked();
    scheduleBeamReview();
    QMetaObject::invokeMethod(m_spectralCamera, start, Qt::QueuedConnection);
}

// The camera's answers; the beam is reviewed once the answers taken in
// with them are in (CameraTrust::changed).
void RamanSpectrometerDevice::handleAcquisitionStarted()
{
    // One started by a call from elsewhere counts as a stream.
    running = acquisitionsAsked.isEmpty() ? AskedAcquisition{Acquisition::Preview, 0} : acquisitionsAsked.dequeue();
    qCInfo(lcHwState) << "the spectral camera's acquisition runs, it uses the laser beam";
}

void RamanSpectrometerDevice::handleAcquisitionNotStarted()
{
    if (!acquisitionsAsked.isEmpty())
        noteExposureEnd(acquisitionsAsked.dequeue(), QDeadlineTimer::current().deadline());
}

// The camera ends what it started in order, and runs one at a time: one
// given up for the camera's silence ends before another starts.
void RamanSpectrometerDevice::handleAcquisitionEnded(qint64 integrationEndMs)
{
    if (abandoned) {
        noteExposureEnd(*abandoned, integrationEndMs);
        abandoned.reset();
        qCInfo(lcHwState) << "the spectral camera's acquisition given up for its silence has ended";
        return;
    }
    forgetRunningAcquisition(integrationEndMs);
}

void RamanSpectrometerDevice::forgetRunningAcquisition(qint64 integrationEndMs)
{
    noteExposureEnd(running, integrationEndMs);
    running = AskedAcquisition{};
    qCInfo(lcHwState) << "the spectral camera's acquisition has ended, it no longer uses the laser beam";
}

// What happens after the integration's end is no longer the exposure's.
void RamanSpectrometerDevice::noteExposureEnd(const AskedAcquisition &ended, qint64 integrationEndMs)
{
    if (ended.kind == Acquisition::Exposure && ended.exposure == lastExposure.number && !lastExposure.integrationEnd)
        lastExposure.integrationEnd = integrationEndMs;
}

// An acquisition is asked of the camera and not answered, or the switch
// under way brings the chosen filter for one (a switch that waits for
// earlier motions, or Stop, brings none).
bool RamanSpectrometerDevice::acquisitionAwaited() const
{
    if (!acquisitionsAsked.isEmpty() && opensBeam(mode))
        return true;
    return mode == ModeInTransition && !stopping && !switchWaits && opensBeam(switchTarget);
}

// The acquisition that runs, or is asked of the camera, in its own mode;
// one left running after its mode ended (a new link of the card) uses none.
RamanSpectrometerDevice::Acquisition RamanSpectrometerDevice::acquisitionInMode() const
{
    if (!opensBeam(mode))
        return Acquisition::None;
    if (isAcquisitionRunning())
        return running.kind;
    return acquisitionsAsked.isEmpty() ? Acquisition::None : acquisitionsAsked.last().kind;
}

// What the spectral camera owes while an acquisition is asked of it or runs
// in the mode that opened the beam for it.
CameraTrust::Owed RamanSpectrometerDevice::owedByCamera() const
{
    if (!opensBeam(mode))
        return CameraTrust::Owed::Nothing;
    if (!acquisitionsAsked.isEmpty())
        return CameraTrust::Owed::Answer;
    switch (running.kind) {
    case Acquisition::Exposure:
        return CameraTrust::Owed::ExposureEnd;
    case Acquisition::Preview:
        return CameraTrust::Owed::Frame;
    case Acquisition::None:
        break;
    }
    return CameraTrust::Owed::Nothing;
}

// The spectral camera, or its thread, does not answer: the beam is blocked
// and the mode ends as Stop ends it, leaving nothing running, so that the
// next start is judged as any start. An exposure is not aborted: its frame,
// integrated before the blocking, may still come and is judged by its end.
void RamanSpectrometerDevice::handleCameraSilence()
{
    const OperationMode ended = mode;
    const bool exposing = acquisitionsAsked.isEmpty() && running.kind == Acquisition::Exposure;
    qCWarning(lcHwCameras) << "the spectral camera has not answered in time; blocking the beam and ending mode"
                           << keyName(ended);
    if (isAcquisitionRunning()) {
        abandoned = running;
        running = AskedAcquisition{};
    }
    endMode(chosenDensity, false, exposing);
    cameraTrust->review();
    emit modeEndedForSilentCamera(ended);
}

// A command by hand has ended once the wheel rests; the filter is the
// hand's choice when the command moved the wheel.
void RamanSpectrometerDevice::settleHandCommand()
{
    if (!handCommandFrom || m_filterWheel->isMoving())
        return;
    const quint64 moves = controller->axisMoves(m_filterWheel->axis());
    if (moves != *handCommandFrom)
        handChoiceAt = moves;
    handCommandFrom.reset();
}

void RamanSpectrometerDevice::forgetHandChoice()
{
    handCommandFrom.reset();
    handChoiceAt.reset();
}

// A command by hand turns the wheel, or left a known filter there that
// nothing moved since.
bool RamanSpectrometerDevice::beamUsedByHand() const
{
    switch (wheelMover()) {
    case WheelMover::Hand:
        return true;
    case WheelMover::Nobody:
        return handChoiceAt == controller->axisMoves(m_filterWheel->axis()) && m_filterWheel->currentFilter() >= 0;
    case WheelMover::Device:
    case WheelMover::Unexplained:
        break;
    }
    return false;
}

// A failed blocking stands until the wheel moves again; one that a card
// program in the slot kept from referencing the wheel, until the slot is free.
bool RamanSpectrometerDevice::blockingFailureStands() const
{
    if (!failedBlocking || failedBlocking->wheelMoves != controller->axisMoves(m_filterWheel->axis()))
        return false;
    return failedBlocking->cause != BeamBlocker::Cause::ProgramSlotHeld || blocker->isProgramSlotHeld();
}

// Without the card nothing confirms what is in the beam, unless this run
// never moved the wheel: nothing it did can have opened the beam then.
BeamReport RamanSpectrometerDevice::cardAwayReport() const
{
    BeamReport report;
    if (controller->axisMoves(m_filterWheel->axis()) == 0)
        return report;
    report.state = BeamReport::State::MayBeOpen;
    report.cause = BeamBlocker::Cause::CardNotConnected;
    report.byStop = failedBlocking && failedBlocking->byStop
                    && failedBlocking->cause == BeamBlocker::Cause::CardNotConnected;
    return report;
}

// The beam's one rule, what holds now; Blocking without anything that
// moves the wheel asks for the beam blocker.
BeamReport RamanSpectrometerDevice::currentBeamReport() const
{
    if (!controller->isConnected())
        return cardAwayReport();
    BeamReport report;
    report.density = m_filterWheel->isMoving() ? -1.0 : m_filterWheel->densityInBeam();
    if (report.density >= BeamBlocker::blockingDensity) {
        report.state = BeamReport::State::Blocked;
    } else if (isAcquisitionRunning() && opensBeam(mode)) {
        report.state = cameraTrust->isExposureOverdue() ? BeamReport::State::Overdue : BeamReport::State::InUse;
    } else if (acquisitionAwaited() && chosenDensity < BeamBlocker::blockingDensity) {
        report.state = BeamReport::State::Opening;
    } else if (beamUsedByHand()) {
        report.state = BeamReport::State::ChosenByHand;
    } else if (blocker->isReferencingWheel()) {
        report.state = BeamReport::State::ReferencingWheel;
    } else if (deviceMovesWheel() || !blockingFailureStands()) {
        report.state = BeamReport::State::Blocking;
        report.wait = blocker->waitingFor();
        // A switch that waits for the blocking under way waits for nothing else.
        if (report.wait == BeamBlocker::Wait::Nothing && switchWaits && !blocker->isWorking())
            report.wait = BeamBlocker::Wait::Motion;
    } else {
        report.state = BeamReport::State::MayBeOpen;
        report.cause = failedBlocking->cause;
        report.byStop = failedBlocking->byStop;
    }
    return report;
}

// The blocking's failure stands until the wheel moves again; the rule
// looks again once it has ended.
PendingMotion *RamanSpectrometerDevice::startBlocking(bool byStop)
{
    failedBlocking.reset();
    PendingMotion *blocking = ownWheelMotion(blocker->block(chosenDensity));
    connect(blocking, &PendingMotion::completed, this, [this, byStop](bool blocked) {
        if (!blocked)
            failedBlocking = FailedBlocking{blocker->failureCause(), byStop,
                                            controller->axisMoves(m_filterWheel->axis())};
        scheduleBeamReview();
    });
    return blocking;
}

// What is said of the beam by itself, before what was said earlier: a
// filter below 3.0 may be in the beam with no mode using it.
bool RamanSpectrometerDevice::saysMayBeOpen(const BeamReport &report)
{
    switch (report.state) {
    case BeamReport::State::MayBeOpen:
    case BeamReport::State::ChosenByHand:
    case BeamReport::State::ReferencingWheel:
    case BeamReport::State::Overdue:
        return true;
    case BeamReport::State::Blocking:
        // A blocking that cannot begin at once.
        return report.wait != BeamBlocker::Wait::Nothing;
    case BeamReport::State::Untouched:
    case BeamReport::State::Blocked:
    case BeamReport::State::InUse:
    case BeamReport::State::Opening:
        break;
    }
    return false;
}

// The step into the chosen filter until the camera starts the acquisition,
// and a blocking from a weak filter, one after the other too, are said once
// they have lasted beyond the allowance; the timer brings the review that tells.
bool RamanSpectrometerDevice::waitTakesLong(const BeamReport &report)
{
    if (report.density >= 0)
        lastDensity = report.density;
    const bool fromWeakFilter = lastDensity >= 0 && lastDensity < BeamBlocker::blockingDensity;
    const bool waits = report.state == BeamReport::State::Opening
                       || (report.state == BeamReport::State::Blocking && fromWeakFilter);
    if (!waits) {
        slowWait.stop();
        waitSince.invalidate();
        return false;
    }
    if (!waitSince.isValid()) {
        waitSince.start();
        slowWait.start();
    }
    return waitSince.elapsed() >= beamWaitAllowance;
}

// A move of the device's, not for a use of the beam, that brings a filter
// below 3.0, or a halt not yet read: the beam may be open from its start.
bool RamanSpectrometerDevice::movesTowardsWeakFilter(const BeamReport &report) const
{
    if (report.state != BeamReport::State::Blocking || !m_filterWheel->isBusy())
        return false;
    return m_filterWheel->densityInBeam() < BeamBlocker::blockingDensity;
}

// Changes announced from inside a command or a motion's end are looked at
// once control has returned to the event loop, a burst of them once.
void RamanSpectrometerDevice::scheduleBeamReview()
{
    if (reviewPosted)
        return;
    reviewPosted = true;
    QMetaObject::invokeMethod(this, &RamanSpectrometerDevice::reviewBeam, Qt::QueuedConnection);
}

void RamanSpectrometerDevice::reviewBeam()
{
    reviewPosted = false;
    settleHandCommand();
    cameraTrust->review();
    BeamReport report = currentBeamReport();
    if (report.state == BeamReport::State::Blocking && !deviceMovesWheel()) {
        if (wheelMover() == WheelMover::Unexplained)
            qCWarning(lcHwState) << "the filter wheel turns, moved neither by the device nor by hand; blocking the beam";
        else
            qCWarning(lcHwState) << "no running mode uses the laser beam, blocking it; mode" << keyName(mode);
        // A switch requested meanwhile moves once the blocking has ended.
        startBlocking(false);
        report = currentBeamReport();
    }
    // Said to be possibly open until the card confirms a blocking filter
    // or a use of the beam, whatever the device does or waits for meanwhile.
    if (saysMayBeOpen(report) || waitTakesLong(report) || movesTowardsWeakFilter(report))
        openSaid = true;
    else if (report.state == BeamReport::State::Blocked || report.state == BeamReport::State::InUse)
        openSaid = false;
    report.openSaid = openSaid && report.state != BeamReport::State::MayBeOpen;
    if (report == beam)
        return;
    beam = report;
    if (beam.state == BeamReport::State::MayBeOpen)
        qCWarning(lcHwState) << "the laser beam may be open:" << beam.cause;
    else
        qCInfo(lcHwState) << "laser beam:" << beam.state << "density" << beam.density;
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
