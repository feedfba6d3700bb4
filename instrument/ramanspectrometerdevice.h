#pragma once

#include "beamreport.h"
#include "cameratrust.h"
#include "hardwaredescription.h"

#include <QMap>
#include <QElapsedTimer>
#include <QQueue>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QTimer>

#include <functional>
#include <optional>

class ASI1600MMC;
class ASI185Cam;
class BeamBlocker;
class ControllerInterface;
class DeviceMotions;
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
// unknown); neither leaves the device busy. A mode that needs the cameras
// (preview, video, exposure, or a switch into one) ends as Stop ends it when
// a camera is lost (modeEndedWithoutCamera); a mode during which the card's
// link was lost ends with the referencing after its return
// (modeEndedWithoutCard; cardLostOutsideMode when none ran). The spectral camera is trusted
// only within times the device keeps itself (CameraTrust), judged by the
// answers that arrived, each at the camera's time of it: past them, or when
// the camera gives a preview frame up, the beam's mode ends as Stop ends it
// (modeEndedForSilentCamera), and the acquisition no longer counts as
// running; an exposure's frame may still come. An exposure overdue by half
// a second has the beam said to be possibly open until the card confirms a
// blocking filter.
//
// The laser beam follows one rule, kept here and derived from state: the
// spectral camera's acquisition in the mode that brought the chosen filter
// for it (a preview streaming or an exposure integrating, from the camera's
// start of it to its end; one asked of the camera and not answered yet, or
// a switch that brings the chosen filter for one, is awaited), the filter wheel's belief and motion, a filter
// chosen by hand, the motions the device started, the beam blocker's run
// and its last failure, and the card's link. Whenever one of them changes,
// beamReport() is derived anew in one place, and when nothing uses or
// awaits the beam and the card holds no blocking filter, the beam blocker
// blocks it. The wheel enters the chosen filter below 3.0 only in the
// switch into ModePreviewActive or ModeAcquisitionActive, whose only motion
// it is; every other mode brings a blocking filter. A filter is chosen by
// hand only by a command by hand
// that the device accepted and that moved the wheel there, while nothing
// moved it since; a motion the device started is its own until it
// has ended, also after its switch failed; a wheel that turns with neither
// is not trusted, and the rule blocks it. A failed blocking is not retried
// until the wheel moved, its cause ended (a card program left the slot),
// a mode or Stop was requested, or the card or a camera connected again.
// The beam is said to be possibly open whenever a filter below 3.0 may be
// in it with no acquisition running (a failed blocking, a move by hand, the
// card away, an unknown filter, a blocking that waits, an acquisition
// awaited or a blocking for longer than half a second), and stays said, beside
// what the device does or waits for, until the card confirms a blocking
// filter or the camera the start of an acquisition.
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
    // How long the referencing after a connection may take; the default
    // unless set. Class-wide.
    static void setReferencingTimeout(int msecs);
    static int referencingTimeout();

    explicit RamanSpectrometerDevice(const QString &hardwareDescriptionPath);
    ~RamanSpectrometerDevice() override;

    QString hardwareDescriptionPath() const { return path; }
    HardwareDescription &hardwareDescription() { return description; }
    // The bad fields of a description that is not valid, each with its
    // problem in the user's language; empty when it loaded or did not read.
    QStringList hardwareDescriptionProblems() const { return descriptionProblems; }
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

    // ModePreviewActive, like ModeAcquisitionActive, puts the chosen density
    // into the beam for the acquisition that the caller then starts
    // (startPreview, startExposure); a mode whose acquisition does not run
    // has the beam blocked.
    // A request while another switch is under way supersedes it: that one
    // reports false and its outcome no longer counts; the new one moves once
    // the motions already started have ended. A request while a command by
    // hand turns the filter wheel is refused. Destroying the device fails
    // the switch under way.
    PendingMotion *requestMode(OperationMode requested, const double &ndFilterDensity);
    // The user's Stop: stops both cameras and supersedes the switch under way
    // (no mode it was heading for is reached). A switch's wheel move is
    // halted where it is, unless it heads for a blocking filter already;
    // once the motions already started have ended, the beam blocker puts a
    // density of 3.0 or more into the beam from where the wheel stands, and
    // the device is in ModeNone. A move to such a filter never crosses one
    // below the lower of the chosen density and the one in the beam. Only
    // with the wheel's place lost (a move that did not end), the wheel's
    // reference run takes it to its blocking filter. Without the card it fails, and
    // the mode ends all the same (ModeInvalid); beamReport() tells why.
    PendingMotion *stop(double chosenDensity);
    BeamBlocker *beamBlocker() const { return blocker; }
    BeamReport beamReport() const { return beam; }

    // Ask the spectral camera for a preview stream or one exposure. The
    // beam is used from the camera's start of it to its end; an answer that
    // takes longer than half a second has the beam said to be possibly open
    // meanwhile. startExposure returns the exposure's number.
    void startPreview();
    quint64 startExposure();
    // The optics or a lamp changed between the start of the numbered
    // exposure and the end of its integration as the camera reported it (or
    // now, while the device has not heard of the end). What happens after
    // that end, such as the device blocking the beam, never counts, however
    // late the device hears of it.
    bool exposureDisturbed(quint64 exposure) const;
    // The spectral camera runs a preview or an exposure that it started,
    // and the device has not given it up for the camera's silence; it uses
    // the beam in the mode that opened the beam for it.
    bool isAcquisitionRunning() const { return running.kind != Acquisition::None; }

    // Who moves the filter wheel, if anyone (Blocking: the beam's rule;
    // ByHand: a command by hand; Turning: neither the device nor a command
    // by hand): commands by hand are refused meanwhile. The last four are
    // further reasons to refuse a command by hand (handCommandRefusal): an
    // exposure or a preview runs (or is asked of the camera) with the
    // filter in the beam, a card program holds the slot a reference run
    // needs, the card is away.
    enum class WheelUse { Free, Stopping, Blocking, Switching, Referencing, ByHand, Turning, Exposing,
                          Previewing, ProgramRunning, NoCard };
    Q_ENUM(WheelUse)
    WheelUse wheelUse() const;
    // Why a command by hand on the wheel (reference: the wheel's reference
    // run) is refused now; Free when it would be taken.
    WheelUse handCommandRefusal(bool reference) const;
    // The filter wheel moved by hand (the service dialog, the laser box, the
    // main window's filter slots): refused while handCommandRefusal is not
    // Free, with wheelCommandRefused. A filter below 3.0 chosen so uses the
    // beam until anything else moves the wheel, or a mode or Stop is
    // requested.
    PendingMotion *selectFilterByHand(double target, double minFilter);
    PendingMotion *stepFilterByHand(bool next);
    // Asked before a command by hand that goes to the card directly (a jog,
    // the wheel's Init): false, with wheelCommandRefused, while it would be
    // refused. Accepted, the wheel's motion until it rests is the hand's,
    // and a filter it moved to is chosen by hand.
    bool acceptHandWheelCommand(bool reference = false);
    // A mode request waits for the motions the device started before it.
    bool isSwitchWaiting() const { return modeSwitch && switchWaits; }
    // The card's reference run of all axes after a connection is under way.
    bool isReferencing() const { return referencing; }
    // The referencing after the connection failed and not every axis is
    // known again: no mode can be requested.
    bool isLockedAfterReferencing() const;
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
    // The lamp as last switched since the card's connection (by a mode, a
    // connection or a window), off before.
    bool isCalibrationLampOn() const;
    bool isSpecimenLampOn() const;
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
    // A camera was lost while the mode needed it: the mode ends as Stop
    // ends it (mode is the one running, or the one switched to). Emitted
    // again, naming both, when the other camera goes before either is back.
    void modeEndedWithoutCamera(RamanSpectrometerDevice::OperationMode mode, bool spectralLost, bool imagingLost);
    // The spectral camera did not answer in time, or gave up a preview
    // frame, while the mode used the beam or awaited its use: the mode ends
    // as Stop ends it.
    void modeEndedForSilentCamera(RamanSpectrometerDevice::OperationMode mode);
    // The card's link was lost while the mode ran (mode is the one running,
    // or the one switched to); the referencing after its return ended it.
    void modeEndedWithoutCard(RamanSpectrometerDevice::OperationMode mode);
    // The card's link was lost while no mode ran; emitted as
    // modeEndedWithoutCard, once the referencing after its return started.
    void cardLostOutsideMode();
    void beamReportChanged();
    // A lamp was switched on or off.
    void lampSwitched();
    void wheelCommandRefused(RamanSpectrometerDevice::WheelUse use);

private:
    // In the order of their initialisation.
    QVector<StepMotor *> motors() const;
    void connectMotorController();
    void initializeMotors();
    bool everyPositionKnown() const;
    void setMode(OperationMode newMode);
    // keepExposure: the spectral camera's exposure is not aborted.
    PendingMotion *beginSwitch(OperationMode requested, const std::function<PendingMotion *()> &startMotions,
                               bool keepExposure = false);
    PendingMotion *startModeMotions(OperationMode requested, double ndFilterDensity);
    PendingMotion *ownWheelMotion(PendingMotion *motion);
    void handleModeReached(OperationMode requested, bool success);
    void handleCameraLinkChanged(bool connected);
    enum class Acquisition { None, Preview, Exposure };
    struct AskedAcquisition
    {
        Acquisition kind = Acquisition::None;
        quint64 exposure = 0;               // its number, for an exposure
    };
    void askCamera(AskedAcquisition asked, const char *start);
    void handleAcquisitionStarted();
    void handleAcquisitionNotStarted();
    void handleAcquisitionEnded(qint64 integrationEndMs);
    void forgetRunningAcquisition(qint64 integrationEndMs);
    void noteExposureEnd(const AskedAcquisition &ended, qint64 integrationEndMs);
    void countLinkChange();
    void noteArrangementChange();
    bool acquisitionAwaited() const;
    CameraTrust::Owed owedByCamera() const;
    void handleCameraSilence();
    Acquisition acquisitionInMode() const;
    void switchLamp(quint8 pin, bool on);
    PendingMotion *endMode(double chosen, bool byUser, bool keepExposure = false);
    bool deviceMovesWheel() const;
    enum class WheelMover { Nobody, Device, Hand, Unexplained };
    WheelMover wheelMover() const;
    void stopSwitchWheelMove();
    static bool saysMayBeOpen(const BeamReport &report);
    bool waitTakesLong(const BeamReport &report);
    bool movesTowardsWeakFilter(const BeamReport &report) const;
    void settleHandCommand();
    void forgetHandChoice();
    bool beamUsedByHand() const;
    bool blockingFailureStands() const;
    BeamReport currentBeamReport() const;
    BeamReport cardAwayReport() const;
    PendingMotion *startBlocking(bool byStop);
    void scheduleBeamReview();
    void reviewBeam();

    QString path;
    QStringList descriptionProblems;
    HardwareDescription description;
    ControllerInterface *controller;
    FilterWheelMotor *m_filterWheel;
    ObjectiveRevolver *m_objectiveRevolver;
    LinearMotor *m_calibrationLampMotor;
    LinearMotor *m_beamSplitterMotor;
    ASI1600MMC *m_spectralCamera;
    ASI185Cam *m_imagingCamera;
    BeamBlocker *blocker;
    DeviceMotions *ownMotions;
    QThread cameraThread;
    QTimer reconnectTimer;
    bool ready = false;
    bool busy = false;
    bool motorsReferenced = false;          // since the connection: referenced, or every axis known again
    OperationMode mode = ModeInvalid;
    MotionGroup *modeSwitch = nullptr;      // the request whose outcome counts
    OperationMode switchTarget = ModeInvalid; // the mode it heads for
    bool stopping = false;                  // that request is a stop
    bool switchWaits = false;               // it waits for the motions already started to end
    bool referencing = false;               // the referencing after the connection runs
    QQueue<AskedAcquisition> acquisitionsAsked; // of the spectral camera, not answered yet
    AskedAcquisition running;               // the camera started it and has not ended it
    std::optional<AskedAcquisition> abandoned; // started, given up for the camera's silence, its end to come
    CameraTrust *cameraTrust;
    // Times in the milliseconds of QDeadlineTimer::current(), the camera's clock too.
    struct ExposureRecord
    {
        quint64 number = 0;
        quint64 atStart = 0;                // the arrangement's generation
        std::optional<qint64> changedAt;    // the arrangement's first change since the start
        std::optional<qint64> integrationEnd; // as the camera reported it
    };
    ExposureRecord lastExposure;
    double chosenDensity = 100.0;           // of the last request: the lowest a blocking move may cross
    BeamReport beam;
    bool reviewPosted = false;
    bool openSaid = false;                  // the beam was said to be possibly open, not blocked since
    double lastDensity = -1.0;              // the density the wheel last stood at, as the card confirmed it
    QElapsedTimer waitSince;                // a wait with a weak filter in the unused beam began
    QTimer slowWait;                        // and has not ended within the allowance
    struct FailedBlocking
    {
        BeamBlocker::Cause cause;
        bool byStop;
        quint64 wheelMoves;                 // the wheel's move count when it failed
    };
    std::optional<FailedBlocking> failedBlocking;
    std::optional<quint64> handCommandFrom; // a command by hand under way: the wheel's move count when accepted
    std::optional<quint64> handChoiceAt;    // the wheel's move count at which a command by hand left it
    struct CameraEnd
    {
        OperationMode mode;
        bool spectralLost;
        bool imagingLost;
    };
    std::optional<CameraEnd> cameraEnd;     // a mode ended for lost cameras, none back since
    bool cardLinked = false;                // the card's link was established and not lost since
    std::optional<OperationMode> cardLostInMode; // the mode running when it was lost, ModeNone outside one
    quint64 linkChanges = 0;                // connections and losses of card and cameras
    QMap<quint8, bool> lampOutputs;         // lamp pins as last switched since the card's connection
    quint64 lampSwitches = 0;               // changes of a lamp
};

Q_DECLARE_METATYPE(RamanSpectrometerDevice::OperationMode)
