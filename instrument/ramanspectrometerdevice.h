#pragma once

#include "hardwaredescription.h"

#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QTimer>

#include <functional>

class ASI1600MMC;
class ASI185Cam;
class BeamBlocker;
class ControllerInterface;
class FilterWheelMotor;
class LinearMotor;
class MotionGroup;
class ObjectiveRevolver;
class PendingMotion;
class StepMotor;

// The whole instrument: the controller card with its four axes, the two
// cameras on their own thread, the lamps and the operation modes. Keeps
// reconnecting whatever is missing and references the axes after every
// connection of the card. Without a valid hardware description the card
// stays disconnected (nothing moves) while the cameras connect.
//
// The device is busy from a connection until its referencing of all axes
// succeeded; after a failed one, until every axis's position is known again
// (each referenced on its own, see referencingFailed). An axis that becomes
// unknown later does not make it busy.
//
// stateReached(ModeInvalid) follows every connection of the card (the
// referencing moved every axis) and every failed switch (the optics are
// unknown); neither leaves the device busy. A live mode whose camera is lost
// (its stream failed) falls back to its selectable mode (liveModeLost).
class RamanSpectrometerDevice : public QObject
{
    Q_OBJECT

public:
    enum OperationMode {
        ModeNone = 0,
        ModePreview = 1,
        ModeAcquisition = 2,
        ModeVideoColor = 3,
        ModeVideoColorActive = 4,
        ModeAcquisitionActive = 5,
        ModePreviewActive = 6,
        LastSelectableMode = 7,
        ModeInTransition = 8,
        ModeInvalid = 9
    };
    Q_ENUM(OperationMode)

    // Slow slides take longer than one move's time-out to reference all axes.
    static constexpr int defaultReferencingTimeout = 30000; // ms

    // How long the referencing after a connection of the card may take; the
    // default unless set. Class-wide, read when the referencing starts.
    static void setReferencingTimeout(int msecs);
    static int referencingTimeout();

    explicit RamanSpectrometerDevice(const QString &hardwareDescriptionPath);
    ~RamanSpectrometerDevice() override;

    QString hardwareDescriptionPath() const { return path; }
    HardwareDescription &hardwareDescription() { return description; }
    ControllerInterface *motorController() const { return controller; }
    FilterWheelMotor *filterWheel() const { return m_filterWheel; }
    ObjectiveRevolver *objectiveRevolver() const { return m_objectiveRevolver; }
    LinearMotor *calibrationLampMotor() const { return m_calibrationLampMotor; }
    LinearMotor *beamSplitterMotor() const { return m_beamSplitterMotor; }
    ASI1600MMC *spectralCamera() const { return m_spectralCamera; }
    ASI185Cam *imagingCamera() const { return m_imagingCamera; }
    OperationMode currentMode() const { return mode; }

    bool isConnected() const;
    bool isBusy() const;
    QStringList connectionProblems() const;

    // A request while another switch is under way supersedes it: that one
    // reports false and its outcome no longer counts; the new one moves once
    // the motions already started have ended. Destroying the device fails
    // the switch under way.
    PendingMotion *requestMode(OperationMode requested, const double &ndFilterDensity);
    // Stops both cameras and supersedes the switch under way (no mode it was
    // heading for is reached); once the motions already started have ended,
    // the beam blocker puts a density of 3.0 or more into the beam, and the
    // device is in ModeNone. A move to such a filter never crosses one below
    // the lower of the chosen density and the one in the beam. With the
    // filter in the beam unknown, the wheel's reference run takes it to its
    // blocking filter (stopReferencesFilterWheel). Fails at once without the
    // card; beamBlocker()->failureCause() tells why a stop failed.
    PendingMotion *stop(double chosenDensity);
    BeamBlocker *beamBlocker() const { return blocker; }

    // Who moves the filter wheel for the device, if anyone: the service
    // dialog's wheel commands are refused meanwhile.
    enum class WheelUse { Free, Stopping, Switching, Referencing };
    WheelUse wheelUse() const;
    // The card's reference run of all axes after a connection is under way.
    bool isReferencing() const;
    // Grows whenever the optics may have changed: a command that may move an
    // axis, a lamp switched, a connection or loss of the card or a camera.
    // Equal values at two moments mean the arrangement held between them,
    // when at the first of them nothing moved (isArrangementMoving).
    quint64 arrangementGeneration() const;
    // An axis moves, or a card program or a request of the wheel or the
    // revolver is under way.
    bool isArrangementMoving() const;
    void setCalibrationLamp(bool on);
    void setSpecimenLamp(bool on);
    void logCameraParameters() const;

public slots:
    void tryReconnect();
    void updateReadyState();
    void updateBusyState();
    void handleMotorInitializationCompleted(bool successful);

signals:
    void connectionStateChanged(bool isConnected);
    void stateReached(RamanSpectrometerDevice::OperationMode mode);
    void busyStateChanged(bool busy);
    // The referencing after the card's connection failed with the card
    // still connected: the device stays busy until every axis is referenced.
    void referencingFailed();
    // A stop found the filter in the beam unknown and runs the wheel's reference run.
    void stopReferencesFilterWheel();
    // ModePreviewActive or ModeVideoColorActive ended without a request: its
    // camera was lost. Follows stateReached with the selectable mode, whose
    // arrangement still holds.
    void liveModeLost(RamanSpectrometerDevice::OperationMode mode);

private:
    // In the order of their initialisation.
    QVector<StepMotor *> motors() const;
    void connectMotorController();
    void initializeMotors();
    bool everyPositionKnown() const;
    void setMode(OperationMode newMode);
    PendingMotion *beginSwitch(OperationMode requested, const std::function<MotionGroup *()> &startMotions);
    MotionGroup *startModeMotions(OperationMode requested, double ndFilterDensity);
    MotionGroup *collectSwitchMotions(const QVector<PendingMotion *> &motions);
    PendingMotion *whenSwitchMotionsEnded();
    void handleSwitchMotionEnded();
    void handleModeReached(OperationMode requested, bool success);
    void handleCameraLost(OperationMode live);
    void switchLamp(quint8 pin, bool on);

    QString path;
    HardwareDescription description;
    ControllerInterface *controller;
    FilterWheelMotor *m_filterWheel;
    ObjectiveRevolver *m_objectiveRevolver;
    LinearMotor *m_calibrationLampMotor;
    LinearMotor *m_beamSplitterMotor;
    ASI1600MMC *m_spectralCamera;
    ASI185Cam *m_imagingCamera;
    BeamBlocker *blocker;
    QThread cameraThread;
    QTimer reconnectTimer;
    bool ready = false;
    bool busy = false;
    bool motorsReferenced = false;          // since the connection: referenced, or every axis known again
    OperationMode mode = ModeInvalid;
    MotionGroup *modeSwitch = nullptr;      // the request whose outcome counts
    bool stopping = false;                  // that request is a stop
    int switchMotionsRunning = 0;           // motions of switches not yet ended
    QVector<PendingMotion *> endWaiters;    // completed when they have ended
    quint64 linkChanges = 0;                // connections and losses of card and cameras
    QMap<quint8, bool> lampOutputs;         // lamp pins as last switched since the card's connection
    quint64 lampSwitches = 0;               // changes of a lamp
};

Q_DECLARE_METATYPE(RamanSpectrometerDevice::OperationMode)
