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
#include <utility>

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
    blocker = new BeamBlocker(controller, m_filterWheel, this);
    connect(blocker, &BeamBlocker::referencingFilterWheel, this, &RamanSpectrometerDevice::stopReferencesFilterWheel);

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
    // Each camera with the live mode that reads it.
    const std::pair<CameraInterface *, OperationMode> liveModes[]
        = {{m_spectralCamera, ModePreviewActive}, {m_imagingCamera, ModeVideoColorActive}};
    for (const auto &[camera, live] : liveModes)
        connect(camera, &CameraInterface::connectionStateChanged, this, [this, live = live](bool connected) {
            ++linkChanges;
            if (!connected)
                handleCameraLost(live);
        }, Qt::QueuedConnection);
    connect(controller, &ControllerInterface::disconnected, this, [this] { ++linkChanges; });
    connect(m_filterWheel, &FilterWheelMotor::busyStateChanged, this, &RamanSpectrometerDevice::updateBusyState);
    connect(m_objectiveRevolver, &ObjectiveRevolver::busyStateChanged, this,
            &RamanSpectrometerDevice::updateBusyState);
    connect(controller, &ControllerInterface::connectionEstablished, this, &RamanSpectrometerDevice::initializeMotors);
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
    PendingMotion *referencing = controller->executeTMCLProgram(referencingProgramEntry, referencingTimeout());
    for (StepMotor *motor : motors())
        motor->referenceStarted();
    // Referencing moves every axis: no mode holds any more.
    setMode(ModeInvalid);
    updateBusyState();
    connect(referencing, &PendingMotion::completed, this, &RamanSpectrometerDevice::handleMotorInitializationCompleted);
    // A switch or stop requested meanwhile moves once the run has ended.
    ++switchMotionsRunning;
    connect(referencing, &PendingMotion::completed, this, &RamanSpectrometerDevice::handleSwitchMotionEnded);
    updateReadyState();
}

void RamanSpectrometerDevice::handleMotorInitializationCompleted(bool successful)
{
    if (!successful) {
        qCWarning(lcHwGeneral) << "Motor intialization failed, cannot continue operation.";
        if (controller->isConnected())
            emit referencingFailed();
        updateBusyState();
        return;
    }
    qCInfo(lcHwGeneral) << "All motors referenced successfully.";
    for (StepMotor *motor : motors())
        motor->referenceCompleted();
    motorsReferenced = true;
    updateBusyState();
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
    return beginSwitch(requested, [this, requested, density] { return startModeMotions(requested, density); });
}

PendingMotion *RamanSpectrometerDevice::stop(double chosenDensity)
{
    qCInfo(lcHwState) << "Stop requested, chosen density" << chosenDensity;
    m_imagingCamera->abortAcquisition();
    m_spectralCamera->abortAcquisition();
    if (!controller->isConnected())
        return blocker->block(chosenDensity);
    PendingMotion *stop = beginSwitch(
        ModeNone, [this, chosenDensity] { return collectSwitchMotions({blocker->block(chosenDensity)}); });
    stopping = true;
    return stop;
}

RamanSpectrometerDevice::WheelUse RamanSpectrometerDevice::wheelUse() const
{
    if (blocker->isWorking() || (mode == ModeInTransition && stopping))
        return WheelUse::Stopping;
    if (isReferencing())
        return WheelUse::Referencing;
    if (mode == ModeInTransition || m_filterWheel->isBusy())
        return WheelUse::Switching;
    return WheelUse::Free;
}

bool RamanSpectrometerDevice::isReferencing() const
{
    return !motorsReferenced && controller->isConnected()
           && controller->isAxisBusy(ControllerInterface::programAxis);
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
        modeSwitch = nullptr;
        stopping = false;
        handleModeReached(requested, success);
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

void RamanSpectrometerDevice::handleCameraLost(OperationMode live)
{
    if (mode != live)
        return;
    const OperationMode selectable = live == ModePreviewActive ? ModePreview : ModeVideoColor;
    qCWarning(lcHwState) << "camera of mode" << keyName(live) << "lost, now in mode" << keyName(selectable);
    setMode(selectable);
    emit liveModeLost(live);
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
