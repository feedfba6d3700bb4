#pragma once

#include "tmcl.h"
#include "tmclcommand.h"
#include "tmclreply.h"

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QSharedPointer>
#include <QTimer>

class AxisMotionNotifier;
class PendingMotion;
class QSerialPort;

// The link to the stepper-motor controller card: one synchronous TMCL
// exchange at a time on the GUI thread, a busy flag per axis, pending motions
// completed by the card's target-reached messages. Any failed exchange drops
// the link; reconnecting is the caller's business.
class ControllerInterface : public QObject
{
    Q_OBJECT

public:
    static constexpr quint8 programAxis = 255; // pseudo-axis of a running TMCL program

    explicit ControllerInterface(QObject *parent = nullptr);
    ~ControllerInterface() override;

    bool tryConnect();
    bool isConnected() const;

    PendingMotion *executeTMCLProgram(int address);
    PendingMotion *moveRelative(int steps, quint8 axis);
    void rotateRight(int velocity, quint8 axis);
    void rotateLeft(int velocity, quint8 axis);
    void stopMotor(quint8 axis);
    void setAxisParameter(TMCL::AxisParameters parameter, quint8 axis, int value);
    void setAxisParameters(const QMap<TMCL::AxisParameters, int> &parameters, quint8 axis);
    int getAxisParameter(TMCL::AxisParameters parameter, quint8 axis);
    int actualPosition(quint8 axis);
    int getUserVariable(quint8 index);
    int getAnalogInput(quint8 bank, quint8 port);
    void setGPIO(quint8 bank, quint8 pin, bool value);
    void storeCoordinate(quint8 index, quint8 axis, int value);
    void requestTargetPositionReached(quint8 axisMask);
    bool pollApplicationStatus();

signals:
    void disconnected();
    void axisPositionReached(int axis);

private:
    QString findControllerPort() const;
    TMCLReply transact(const TMCLCommand &command);
    TMCLReply waitForReply(int timeout);
    void handleReadyRead();
    bool handleSpontaneousMessage(const TMCLReply &reply);
    void handleCommunicationError();
    bool checkSupplyVoltage(bool emitDisconnected);
    quint32 readFirmwareVersion();
    AxisMotionNotifier *createMotionNotifier(quint8 axis, bool commandAccepted);

    void releasePort();
    void rotate(TMCL::CommandCode command, int velocity, quint8 axis);
    bool isBusy(quint8 axis);

    QByteArray rxBuffer;
    bool inTransaction = false;
    QMap<quint8, bool> busyAxes;
    QTimer programPollTimer;
    QSharedPointer<QSerialPort> port;
    bool connected = false;
};
