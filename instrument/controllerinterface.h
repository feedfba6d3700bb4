#pragma once

#include "tmcl.h"
#include "tmclcommand.h"
#include "tmclreply.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QMap>
#include <QObject>
#include <QSerialPort>
#include <QSharedPointer>
#include <QTimer>

#include <optional>

class AxisMotionNotifier;
class PendingMotion;

// The link to the stepper-motor controller card: one synchronous TMCL
// exchange at a time on the GUI thread, a busy flag per axis, pending motions
// completed by the card's target-reached messages. Any failed exchange drops
// the link; reconnecting is the caller's business. A port error drops it
// only when the port failed: a read that finds nothing (a read notification
// whose bytes an exchange's own wait took already) is no failure unless the
// port hung up or it comes again before any byte was read; a time-out is
// judged by the exchange that waited, which sends its command at once and
// reads the port once more past its time-out before it calls the reply
// missing. A drop is reported once (disconnected).
//
// All bytes from the card go through one receive buffer and one framer: a
// frame is nine bytes whose checksum matches and whose status is one the
// card sends; bytes that form none are dropped. A frame whose command is not
// the one sent is not its answer: it is logged and skipped (TMCL has no
// sequence numbers, so a stray reply of the same command cannot be told
// apart).
//
// A running program drives the axes of its entry (1 to 4 that axis, 6 to 13
// the revolver, 15 all, any other none): while it runs, those axes
// are busy for every command, a stop included, and a program that would
// drive a busy axis is refused. A program runs, and its status is polled,
// until the card reports its end. One not ended within its time-out is
// given up: it is stopped on the card (its axes stop where they are, their
// positions unknown), the program slot is free again, and programGivenUp
// names the axes that had not finished. A move not ended within its
// time-out is stopped on the card as well, and a move stopped by a stop
// command fails at once. A dropped link ends the watch.
class ControllerInterface : public QObject
{
    Q_OBJECT

public:
    static constexpr quint8 programAxis = 255; // pseudo-axis of a running TMCL program
    static constexpr int defaultReplyTimeout = 250; // ms
    static constexpr int defaultMotionTimeout = 10000; // ms

    // How long every controller waits for the card's reply to one command;
    // the default unless set. Class-wide, so that it holds from the first
    // exchange of a controller that connects on construction.
    static void setReplyTimeout(int msecs);
    static int replyTimeout();
    // How long a move or a program may take before it is given up, when
    // its maker names no time-out; the default unless set. Class-wide.
    static void setMotionTimeout(int msecs);
    static int motionTimeout();

    explicit ControllerInterface(QObject *parent = nullptr);
    ~ControllerInterface() override;

    // True when connected. Otherwise starts a connection attempt and returns
    // false: the card's program version is polled from the event loop (up to
    // 2 s), and connectionEstablished follows when the card is accepted. A
    // call while an attempt runs returns false and starts none.
    bool tryConnect();
    bool isConnected() const;
    // A connection attempt is reading the card's program version.
    bool isConnecting() const;
    bool isAxisBusy(quint8 axis) const;
    // The axis turns at a velocity (jogging) until it is stopped: nothing
    // else has commanded it since the rotation was accepted.
    bool isAxisRotating(quint8 axis) const;
    // Grows with every command sent that may move the axis (moves,
    // rotations, stops, a set position, a program driving it): a position
    // known at one count holds only while the count stays.
    quint64 axisMoves(quint8 axis) const { return moveCounts.value(axis, 0); }

    // Fails when the card has not reported the program's end within timeout ms.
    // timeout < 0: motionTimeout().
    PendingMotion *executeTMCLProgram(int address, int timeout = -1);
    PendingMotion *moveRelative(int steps, quint8 axis);
    void rotateRight(int velocity, quint8 axis);
    void rotateLeft(int velocity, quint8 axis);
    void stopMotor(quint8 axis);
    void setAxisParameter(TMCL::AxisParameters parameter, quint8 axis, int value);
    void setAxisParameters(const QMap<TMCL::AxisParameters, int> &parameters, quint8 axis);
    int getAxisParameter(TMCL::AxisParameters parameter, quint8 axis);
    // The parameter's value as the card's reply gives it; none when the
    // exchange failed (which drops the link).
    std::optional<int> queryAxisParameter(TMCL::AxisParameters parameter, quint8 axis);
    int actualPosition(quint8 axis);
    int getUserVariable(quint8 index);
    int getAnalogInput(quint8 bank, quint8 port);
    void setGPIO(quint8 bank, quint8 pin, bool value);
    void storeCoordinate(quint8 index, quint8 axis, int value);
    void requestTargetPositionReached(quint8 axisMask);
    bool pollApplicationStatus();

signals:
    void disconnected();
    void connectionEstablished();
    void axisPositionReached(int axis);
    // A program was given up after its time-out and stopped on the card;
    // the axes it drove that had not reached their target.
    void programGivenUp(int entry, const QVector<int> &unfinishedAxes);
    // The axis's move count or busy state changed (programAxis: the program
    // slot, and with it the axes the program drives). Emitted from inside
    // the command: a receiver looks at the state once control has returned.
    void axisStateChanged(int axis);
    // A motion of the axis (programAxis: a program) ended, successful or
    // not, and its completed was delivered: whoever waited for it holds
    // what it left.
    void motionEnded(int axis);
    // The card stopped the axis on a stop command: a move under way on it
    // has failed.
    void moveStopped(int axis);

private:
    enum class Link { Down, Connecting, Up };

    QString findControllerPort() const;
    TMCLReply transact(const TMCLCommand &command);
    TMCLReply waitForReply(quint8 command, int timeout);
    void readPort(int msecs);
    void handleReplyTimeout(int timeout, int received);
    void handleReadyRead();
    void handleBufferedFrames();
    bool takeFrame(TMCLReply &frame);
    void handleUnansweredFrame(const TMCLReply &frame);
    bool handleSpontaneousMessage(const TMCLReply &reply);
    void handlePortError(QSerialPort::SerialPortError error);
    void handleCommunicationError();
    bool checkSupplyVoltage(bool emitDisconnected);
    // endedAlready: the card reported the target during the command's own
    // exchange, before the notifier could hear it.
    AxisMotionNotifier *createMotionNotifier(quint8 axis, bool commandAccepted, int timeout = -1,
                                             bool endedAlready = false);
    void stopGivenUpProgram();
    void countMove(quint8 axis);
    void setAxisBusy(quint8 axis, bool busy);
    void clearBusyAxes();

    // The version read of a connection attempt, a state machine on the
    // ready-read and timer signals.
    void startVersionRead();
    void pollVersionProgram();
    void handleVersionPollReply(const TMCLReply &reply);
    void finishVersionRead(quint32 record);

    void releasePort();
    void rotate(TMCL::CommandCode command, int velocity, quint8 axis);
    bool isDrivenByProgram(quint8 axis) const;

    QByteArray rxBuffer;
    bool inTransaction = false;
    bool readErrorSinceLastRead = false;
    QMap<quint8, bool> busyAxes;
    int runningProgram = -1; // entry of the program while pseudo-axis 255 is busy
    std::optional<quint8> startingMove; // the axis whose move command is being exchanged
    bool startingMoveReached = false;   // its target was reported meanwhile
    QMap<quint8, quint64> moveCounts;
    QMap<quint8, quint64> rotationMoves; // the axis's move count of its last rotation
    QTimer programPollTimer;
    QSharedPointer<QSerialPort> port;
    Link link = Link::Down;
    QTimer versionPause;        // between two polls of the version program
    QTimer versionReplyTimeout; // for the reply to one poll
    QElapsedTimer versionElapsed;
    bool versionPollSent = false;
};
