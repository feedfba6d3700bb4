#pragma once

#include "ramanspectrometerdevice.h"

#include <QDialog>
#include <QHash>
#include <QSet>

class ControllerInterface;
class FilterWheelMotor;
class LinearMotor;
class MainWindow;
class ObjectiveRevolver;
class PendingMotion;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTimer;
class RamanSpectrometerDevice;
class Ui_DialogMotorControl;

// The service dialog: drives the four axes past the device's operation
// modes (slides on and back, reference runs and single steps of wheel and
// revolver, jogging), switches the lamps, stores the objective offsets on
// the card and exports the configuration into a hardware description. The
// device's mode and busy state do not follow it; the motors' own state
// (slide on or off, filter and objective index) does, and the lamp boxes
// show the lamps as the device switched them last.
//
// A poll of a card value (target reached, reference switch reached) ends
// when the value comes, at the latest when the motion it watches ends.
class MotorControlDialog : public QDialog
{
    Q_OBJECT

public:
    MotorControlDialog(RamanSpectrometerDevice *device, MainWindow *parent);
    ~MotorControlDialog() override;

public slots:
    void MoveMot1ToOnPos();
    void onButtMot1Aus();
    void MoveMot2ToOnPos();
    void onButtMot2Aus();

private:
    void connectControls();
    void connectJogging();
    void loadMotorConfiguration();
    void exportHardwareDescription();
    void chooseHardwareDescription();

    void moveToOnPosition(LinearMotor *slide);
    void setOnPosition(LinearMotor *slide, QSpinBox *position, QSpinBox *onPosition);
    void InitMot3Pos();
    void InitMot4Pos();
    void nextOrPreviousFilter(bool next);
    void nextOrPreviousObjective(bool next);
    void pollTarget(quint8 axis, bool last);
    void pollReference(quint8 axis, bool last);
    void endPollWith(PendingMotion *motion, QTimer *poll);
    // True, with the reason shown, while the device moves the wheel.
    bool refuseWheelCommand(bool reference = false);
    // The wheel's and the revolver's belief, "unbekannt" while unknown.
    void showFilter();
    void showObjective();
    void showIndex(QLineEdit *field, int index);
    void showLamps();
    void showPosition(quint8 axis);
    QSpinBox *positionDisplay(quint8 axis) const;
    QTimer *refreshTimer(quint8 axis) const;
    LinearMotor *slideOnAxis(quint8 axis) const;

    QTimer *timerRefMot3 = nullptr;
    QTimer *timerRefMot4 = nullptr;
    QTimer *timerPosMot1 = nullptr;
    QTimer *timerPosMot2 = nullptr;
    QTimer *timerTargetMot1 = nullptr;
    QTimer *timerTargetMot2 = nullptr;
    QTimer *timerShowFilter = nullptr;
    Ui_DialogMotorControl *ui;
    FilterWheelMotor *filterWheel = nullptr;
    ObjectiveRevolver *objectiveRevolver = nullptr;
    LinearMotor *calibrationLampMotor = nullptr;
    LinearMotor *beamSplitterMotor = nullptr;
    int indexAfterInit;
    ControllerInterface *controller;
    RamanSpectrometerDevice *device;
    QHash<QTimer *, int> watchedMotions; // per poll, motions not yet ended
    QSet<quint8> jogsStarted;            // axes whose jog press started a rotation
    QLabel *wheelRefusal = nullptr;      // why a wheel command was refused
    RamanSpectrometerDevice::WheelUse refusedFor = RamanSpectrometerDevice::WheelUse::Free;
};
