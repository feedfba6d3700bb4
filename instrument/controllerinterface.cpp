/*
 * Drives a motor controller card over a serial port with fixed 9-byte command and reply frames.
 * tryConnect finds and opens the port, checks the supply voltage and starts reading the card
 * program's version without blocking; finishVersionRead then sets the link Up or Down. Each
 * command goes through transact, which writes at once and waits for the matching reply, while any
 * other frame, such as a target-reached message or a version poll reply, goes to
 * handleUnansweredFrame. Outside an exchange, handleReadyRead feeds the same receive buffer.
 * createMotionNotifier marks an axis busy until the target is reached, the move stops, its timer
 * runs out or the link drops, and every failure ends in handleCommunicationError.
 */
#include "controllerinterface.h"

#include "axismotionnotifier.h"
#include "logcategories.h"
#include "serialportlister.h"

#include <QElapsedTimer>

#include <algorithm>

#include <poll.h>

namespace {

// The card is picked out by this USB vendor id alone; findControllerPort takes the first listed
// port that has it.
constexpr quint16 controllerVendorId = 0x2A3C;
// Total time the version program may take before the read gives up and reports version 0.
constexpr int versionTimeout = 2000;     // ms
constexpr int programPollInterval = 100; // ms
// The version variable's upper 16 bits must equal this before its lower 16 bits are taken as the
// version; a lower half of 5 then passes minimumVersion.
constexpr quint32 versionMagic = 0x0ABC;
constexpr quint32 minimumVersion = 4;
// Application status value that pollApplicationStatus and the version poll both treat as the
// card's program having ended.
constexpr int applicationFinished = 26;
// Bits 0 to 5 set (0b111111): asks the card for target-reached messages for six axes.
constexpr quint8 reportedAxesMask = 63; // axes 0 to 5
constexpr int versionProgram = 14;
constexpr int referenceAllEntry = 15;
constexpr quint8 versionVariable = 255;
constexpr int versionPollPause = 1; // ms

TMCLCommand frame(TMCL::CommandCode command, quint8 type, quint8 motor, qint32 value)
{
    TMCLCommand c;
    c.command = static_cast<quint8>(command);
    c.type = type;
    c.motor = motor;
    c.value = value;
    return c;
}

// Every failed exchange reaches callers as a reply with this status; transact and waitForReply
// test for it.
TMCLReply failedReply()
{
    TMCLReply reply;
    reply.status = TMCL::STATUS_COMMUNICATION_ERROR;
    return reply;
}

// Target-reached messages come unasked; waitForReply hands them on even while it waits for the
// reply to an RTPR command, whose own reply has a different status.
bool isTargetReachedMessage(const TMCLReply &reply)
{
    return reply.command == TMCL::RTPR && reply.status == TMCL::STATUS_POSITION_REACHED;
}

// File-wide values shared by all instances; a new setting applies to the next exchange or the next
// notifier.
int replyTimeoutSetting = ControllerInterface::defaultReplyTimeout;
int motionTimeoutSetting = ControllerInterface::defaultMotionTimeout;

constexpr quint8 motorAxes = 6; // axes 0 to 5

// The axes that an entry of the card's program drives: 1 to 4 reference
// their axis, 6 to 13 step the revolver, 15 references all; the others
// (14 reads the version) drive none.
bool programMovesAxis(int entry, quint8 axis)
{
    // For example, entry 3 moves only axis 3, entry 7 moves axis 4, entry 15 moves every axis and
    // entry 5 or 14 moves none; axis 0 is moved only by entry 15.
    if (entry >= 1 && entry <= 4)
        return axis == entry;
    if (entry >= 6 && entry <= 13)
        return axis == 4;
    return entry == referenceAllEntry;
}

// The port's device is there: open, neither hung up nor in error.
bool portAnswers(const QSerialPort &port)
{
    pollfd device{port.handle(), POLLIN, 0};
    // A zero timeout makes poll only look, never wait; hang-up and error flags are reported even
    // though only POLLIN is asked for.
    return port.isOpen() && ::poll(&device, 1, 0) >= 0 && !(device.revents & (POLLHUP | POLLERR | POLLNVAL));
}

bool movesAxis(TMCL::AxisParameters parameter)
{
    // Only these two parameters count as a move, so only they bump the axis's move count in
    // setAxisParameter.
    return parameter == TMCL::TargetPosition || parameter == TMCL::ActualPosition;
}

} // namespace

void ControllerInterface::setMotionTimeout(int msecs)
{
    motionTimeoutSetting = msecs;
}

int ControllerInterface::motionTimeout()
{
    return motionTimeoutSetting;
}

void ControllerInterface::setReplyTimeout(int msecs)
{
    replyTimeoutSetting = msecs;
}

int ControllerInterface::replyTimeout()
{
    return replyTimeoutSetting;
}

ControllerInterface::ControllerInterface(QObject *parent)
    : QObject(parent)
{
    programPollTimer.setInterval(programPollInterval);
    connect(&programPollTimer, &QTimer::timeout, this, &ControllerInterface::pollApplicationStatus);
    versionPause.setSingleShot(true);
    versionPause.setInterval(versionPollPause);
    connect(&versionPause, &QTimer::timeout, this, &ControllerInterface::pollVersionProgram);
    versionReplyTimeout.setSingleShot(true);
    connect(&versionReplyTimeout, &QTimer::timeout, this, [this] {
        versionPollSent = false;
        handleReplyTimeout(versionReplyTimeout.interval(), rxBuffer.size());
    });
}

ControllerInterface::~ControllerInterface()
{
    releasePort();
}

bool ControllerInterface::isConnected() const
{
    return link == Link::Up;
}

bool ControllerInterface::isConnecting() const
{
    return link == Link::Connecting;
}

bool ControllerInterface::isAxisBusy(quint8 axis) const
{
    // Busy either through its own pending motion or because a running card program drives it.
    return busyAxes.value(axis, false) || isDrivenByProgram(axis);
}

bool ControllerInterface::isAxisRotating(quint8 axis) const
{
    // rotate records the move count it reached, and any later countMove raises the count. Example:
    // a rotate at count 5 records 5; a TargetPosition change raises the count to 6, so the axis no
    // longer reports rotating.
    return busyAxes.value(axis, false) && rotationMoves.contains(axis) && rotationMoves[axis] == axisMoves(axis);
}

void ControllerInterface::countMove(quint8 axis)
{
    // Called before the command is sent, so the count rises even when the card then refuses the
    // command.
    ++moveCounts[axis];
    emit axisStateChanged(axis);
}

void ControllerInterface::setAxisBusy(quint8 axis, bool busy)
{
    // axisStateChanged is emitted only on a real change, not on every call.
    const bool was = busyAxes.value(axis, false);
    busyAxes[axis] = busy;
    if (was != busy)
        emit axisStateChanged(axis);
}

void ControllerInterface::clearBusyAxes()
{
    // Collected before clearing, so a receiver that asks isAxisBusy during the signal already sees
    // every axis idle.
    QVector<quint8> wereBusy;
    for (auto it = busyAxes.cbegin(); it != busyAxes.cend(); ++it) {
        if (it.value())
            wereBusy.append(it.key());
    }
    busyAxes.clear();
    for (quint8 axis : qAsConst(wereBusy))
        emit axisStateChanged(axis);
}

bool ControllerInterface::isDrivenByProgram(quint8 axis) const
{
    // runningProgram keeps its value after the program ends; it counts only while the program axis
    // is busy, and the program axis itself is never driven by this rule.
    return axis != programAxis && busyAxes.value(programAxis, false) && programMovesAxis(runningProgram, axis);
}

QString ControllerInterface::findControllerPort() const
{
    // The product id is only logged; the first port with the vendor id wins.
    for (const SerialPortEntry &entry : availableSerialPorts()) {
        qCDebug(lcHwMotors) << "found serial device" << entry.vendorId << entry.productId << entry.name;
        if (entry.vendorId == controllerVendorId)
            return entry.name;
    }
    qCWarning(lcHwMotors) << "no matching serial device found -- controller card connected?";
    return QString();
}

bool ControllerInterface::tryConnect()
{
    // Returns true only when the link is already up; a fresh attempt always returns false, and the
    // outcome comes later as connectionEstablished or disconnected.
    if (link == Link::Up)
        return true;
    if (link == Link::Connecting)
        return false;
    qCDebug(lcHwMotors) << "Trying to connect to motor controller card ...";
    const QString portName = findControllerPort();
    if (portName.isEmpty()) {
        qCWarning(lcHwMotors) << "motor controller card not found, not connected?";
        return false;
    }

    // A new port starts clean: nothing of the old link may misalign frames
    // or keep an axis busy.
    releasePort();
    rxBuffer.clear();
    clearBusyAxes();
    // deleteLater is the deleter, so the port is destroyed from the event loop.
    port.reset(new QSerialPort, &QObject::deleteLater);
    port->setPortName(portName);
    if (!port->open(QIODevice::ReadWrite)) {
        qCWarning(lcHwMotors) << "card found, but failed to open port" << portName << ":" << port->errorString();
        return false;
    }
    if (!port->clear(QSerialPort::AllDirections)) {
        qCWarning(lcHwMotors) << "failed to clear serial port buffers";
        return false;
    }
    // The tolerance for one empty read notification starts again for the new port.
    readErrorSinceLastRead = false;
    connect(port.data(), &QSerialPort::errorOccurred, this, &ControllerInterface::handlePortError,
            Qt::UniqueConnection);
    connect(port.data(), &QSerialPort::readyRead, this, &ControllerInterface::handleReadyRead, Qt::UniqueConnection);
    qCInfo(lcHwMotors) << "successfully opened serial port" << portName;
    // Set before the supply check, because transact refuses every exchange while the link is down.
    link = Link::Connecting;

    // false: a missing supply at connect sets the link down without emitting disconnected; a
    // failed read has already emitted it through handleCommunicationError.
    if (!checkSupplyVoltage(false))
        return false;
    startVersionRead();
    return false;
}

void ControllerInterface::releasePort()
{
    if (!port)
        return;
    // Closed at once: a pty whose far end went keeps reporting errors while
    // open. Deleted later, since the release may run inside its own signal.
    disconnect(port.data(), nullptr, this, nullptr);
    // Signals are cut before close, so the closing port cannot call back into this object.
    port->close();
    port.reset();
}

// The card's program stores its version in a user variable: run it, poll
// its status every millisecond for up to 2 s, then read the variable.
void ControllerInterface::startVersionRead()
{
    // A valid timer marks a version read in progress; handleVersionPollReply and
    // handleCommunicationError both test it.
    versionElapsed.start();
    qCInfo(lcHwMotorsTmcl) << "execute TMCL program:" << versionProgram;
    // When the run fails, the failed exchange has already dropped the link, and
    // handleCommunicationError finishes the version read with 0.
    if (transact(frame(TMCL::CTLRunApplication, 1, 0, versionProgram)).status == TMCL::STATUS_SUCCESS)
        pollVersionProgram();
}

void ControllerInterface::pollVersionProgram()
{
    // A pause or timer left over after the link changed does nothing.
    if (link != Link::Connecting)
        return;
    // Written without waiting, unlike transact: the reply comes through handleUnansweredFrame,
    // matched by versionPollSent, and versionReplyTimeout covers its absence.
    const qint64 written = port->write(frame(TMCL::CTLGetApplicationStatus, 1, 0, 0).toByteArray());
    // 9 bytes is the size of one frame.
    if (written != 9) {
        qCWarning(lcHwMotors) << "write failed: wrote" << written << "out of" << 9 << "bytes";
        handleCommunicationError();
        return;
    }
    versionPollSent = true;
    versionReplyTimeout.start(replyTimeout());
}

void ControllerInterface::handleVersionPollReply(const TMCLReply &reply)
{
    // Replies that arrive after finishVersionRead has invalidated the timer are ignored.
    if (link != Link::Connecting || !versionElapsed.isValid())
        return;
    if (reply.status != TMCL::STATUS_SUCCESS) {
        qCWarning(lcHwMotors) << "Failed to retrieve TMCL application status";
        handleCommunicationError();
        return;
    }
    // Example: the program is still running after 300 ms, which is under 2000, so the poll repeats
    // after the 1 ms pause; once 2000 ms have passed, the read ends with version 0, which is
    // refused.
    if (reply.value != applicationFinished) {
        if (versionElapsed.elapsed() < versionTimeout) {
            versionPause.start();
            return;
        }
        qCWarning(lcHwMotors) << "Timed out waiting for firmware version";
        finishVersionRead(0);
        return;
    }
    // A synchronous exchange, which can itself drop the link, hence the check on the next line.
    const quint32 record = static_cast<quint32>(getUserVariable(versionVariable));
    if (link != Link::Connecting) // the read dropped the link
        return;
    // Any other upper half makes the version 0, below minimumVersion.
    if (record >> 16 != versionMagic) {
        qCWarning(lcHwMotors) << "Invalid firmware version magic";
        finishVersionRead(0);
        return;
    }
    finishVersionRead(record & 0xFFFF);
}

void ControllerInterface::finishVersionRead(quint32 version)
{
    // Invalidated first, so that handleCommunicationError does not finish the read a second time.
    versionElapsed.invalidate();
    versionPause.stop();
    versionReplyTimeout.stop();
    versionPollSent = false;
    if (version < minimumVersion) {
        qCWarning(lcHwMotors).nospace() << "Firmware on card has TMCL program version number " << version
                                        << ", refusing to communicate with it.";
        qCWarning(lcHwMotors).nospace() << "(required is at least version " << minimumVersion << ")";
        qCWarning(lcHwMotors).nospace() << "Please flash a new version of the TMCL program using the TMCL IDE first.";
        // The link is marked down without releasing the port or emitting disconnected; only
        // readyRead is cut.
        link = Link::Down;
        programPollTimer.stop();
        clearBusyAxes();
        if (port)
            disconnect(port.data(), &QSerialPort::readyRead, this, nullptr);
        return;
    }
    qCInfo(lcHwMotors) << "TMCL program version:" << version;
    link = Link::Up;
    // Turns on target-reached messages for axes 0 to 5. If this exchange fails, the link is down
    // and connectionEstablished is not emitted.
    requestTargetPositionReached(reportedAxesMask);
    if (link == Link::Up)
        emit connectionEstablished();
}

PendingMotion *ControllerInterface::executeTMCLProgram(int address, int timeout)
{
    qCInfo(lcHwMotorsTmcl) << "execute TMCL program:" << address;
    // The program is refused if any axis it drives is busy, not only when the program axis itself
    // is.
    bool drivesBusyAxis = false;
    for (quint8 axis = 0; axis < motorAxes; ++axis)
        drivesBusyAxis = drivesBusyAxis || (programMovesAxis(address, axis) && isAxisBusy(axis));
    if (!checkSupplyVoltage(true) || isAxisBusy(programAxis) || drivesBusyAxis) {
        qCWarning(lcHwMotors) << "Not executing TMCL program: card busy or no supply connected";
        return createMotionNotifier(programAxis, false);
    }
    // Counted before the run, so a rotation on any driven axis stops reporting as rotating.
    for (quint8 axis = 0; axis < motorAxes; ++axis) {
        if (programMovesAxis(address, axis))
            countMove(axis);
    }
    const TMCLReply reply = transact(frame(TMCL::CTLRunApplication, 1, 0, address));
    // Set even when the run fails; isDrivenByProgram consults it only while the program axis is
    // busy, which happens only when the card accepted the run.
    runningProgram = address;
    return createMotionNotifier(programAxis, reply.status == TMCL::STATUS_SUCCESS, timeout);
}

PendingMotion *ControllerInterface::moveRelative(int steps, quint8 axis)
{
    if (!checkSupplyVoltage(true) || isAxisBusy(axis))
        return createMotionNotifier(axis, false);
    countMove(axis);
    // A short move may end before the card has answered the command.
    startingMove = axis;
    // While startingMove is set, handleSpontaneousMessage notes a target reached on this axis
    // during the MVP exchange; the flag reaches the notifier as endedAlready.
    startingMoveReached = false;
    const TMCLReply reply = transact(frame(TMCL::MVP, 1, axis, steps));
    startingMove.reset();
    return createMotionNotifier(axis, reply.status == TMCL::STATUS_SUCCESS, -1, startingMoveReached);
}

void ControllerInterface::rotateRight(int velocity, quint8 axis)
{
    qCInfo(lcHwMotorsTmcl) << "rotate right:" << int(axis) << "with velocity" << velocity;
    rotate(TMCL::ROR, velocity, axis);
}

void ControllerInterface::rotateLeft(int velocity, quint8 axis)
{
    qCInfo(lcHwMotorsTmcl) << "rotate left:" << int(axis) << "with velocity" << velocity;
    rotate(TMCL::ROL, velocity, axis);
}

void ControllerInterface::rotate(TMCL::CommandCode command, int velocity, quint8 axis)
{
    if (!checkSupplyVoltage(true) || isAxisBusy(axis))
        return;
    countMove(axis);
    // Recorded after countMove, so isAxisRotating holds only until the axis's next counted
    // command.
    rotationMoves[axis] = moveCounts[axis];
    // No notifier is made: the axis stays busy until stopMotor or a dropped link clears it.
    if (transact(frame(command, 0, axis, velocity)).status == TMCL::STATUS_SUCCESS)
        setAxisBusy(axis, true);
}

void ControllerInterface::stopMotor(quint8 axis)
{
    qCInfo(lcHwMotorsTmcl) << "stop motor:" << int(axis);
    if (!checkSupplyVoltage(true))
        return;
    // stopGivenUpProgram clears the program axis first, so its own stopMotor calls get past this
    // check.
    if (isDrivenByProgram(axis)) {
        qCWarning(lcHwMotors) << "axis" << int(axis) << "is driven by a card program, not stopping it";
        return;
    }
    countMove(axis);
    if (transact(frame(TMCL::MST, 0, axis, 0)).status != TMCL::STATUS_SUCCESS)
        return;
    setAxisBusy(axis, false);
    // Makes a pending notifier for this axis finish with failure.
    emit moveStopped(axis);
}

void ControllerInterface::setAxisParameter(TMCL::AxisParameters parameter, quint8 axis, int value)
{
    qCInfo(lcHwMotorsTmcl) << "set axis parameter: axis" << int(axis) << TMCL::keyName<TMCL::AxisParameters>(parameter)
                           << "=" << value;
    if (movesAxis(parameter))
        countMove(axis);
    transact(frame(TMCL::SAP, static_cast<quint8>(parameter), axis, value));
}

void ControllerInterface::setAxisParameters(const QMap<TMCL::AxisParameters, int> &parameters, quint8 axis)
{
    for (auto it = parameters.cbegin(); it != parameters.cend(); ++it)
        setAxisParameter(it.key(), axis, it.value());
}

int ControllerInterface::getAxisParameter(TMCL::AxisParameters parameter, quint8 axis)
{
    // A failed read returns 0, the same as a real 0; queryAxisParameter tells the two apart with
    // nullopt.
    return queryAxisParameter(parameter, axis).value_or(0);
}

std::optional<int> ControllerInterface::queryAxisParameter(TMCL::AxisParameters parameter, quint8 axis)
{
    const TMCLReply reply = transact(frame(TMCL::GAP, static_cast<quint8>(parameter), axis, 0));
    const std::optional<int> value =
        reply.status == TMCL::STATUS_SUCCESS ? std::optional<int>(reply.value) : std::nullopt;
    qCInfo(lcHwMotorsTmcl) << "get axis parameter: axis" << int(axis) << TMCL::keyName<TMCL::AxisParameters>(parameter)
                           << "=" << value.value_or(0);
    return value;
}

int ControllerInterface::actualPosition(quint8 axis)
{
    return getAxisParameter(TMCL::ActualPosition, axis);
}

int ControllerInterface::getUserVariable(quint8 index)
{
    const TMCLReply reply = transact(frame(TMCL::GGP, index, 2, 0));
    const int value = reply.status == TMCL::STATUS_SUCCESS ? reply.value : 0;
    qCInfo(lcHwMotorsTmcl) << "get user variable:" << int(index) << "=" << value;
    return value;
}

int ControllerInterface::getAnalogInput(quint8 bank, quint8 port)
{
    const TMCLReply reply = transact(frame(TMCL::GIO, port, bank, 0));
    // -1 on failure, which checkSupplyVoltage turns into -0.1 V.
    if (reply.status != TMCL::STATUS_SUCCESS)
        return -1;
    qCInfo(lcHwMotorsTmcl) << "get analog input: bank" << int(bank) << "I/O" << int(port) << "result" << reply.value;
    return reply.value;
}

void ControllerInterface::setGPIO(quint8 bank, quint8 pin, bool value)
{
    qCInfo(lcHwMotorsTmcl) << "set GPIO: bank" << int(bank) << "gpio" << int(pin) << "value" << value;
    transact(frame(TMCL::SIO, pin, bank, value ? 1 : 0));
}

void ControllerInterface::storeCoordinate(quint8 index, quint8 axis, int value)
{
    qCInfo(lcHwMotorsTmcl) << "store coordinate: index" << int(index) << "bank" << int(axis) << "value" << value;
    transact(frame(TMCL::SCO, index, axis, value));
}

void ControllerInterface::requestTargetPositionReached(quint8 axisMask)
{
    qCInfo(lcHwMotorsTmcl) << "requesting target position reached for axis mask" << int(axisMask);
    transact(frame(TMCL::RTPR, 1, 0, axisMask));
}

// Also the program poll timer's slot, where its return value is unused.
bool ControllerInterface::pollApplicationStatus()
{
    const TMCLReply reply = transact(frame(TMCL::CTLGetApplicationStatus, 1, 0, 0));
    if (reply.status != TMCL::STATUS_SUCCESS) {
        qCWarning(lcHwMotors) << "Failed to retrieve TMCL application status";
        // A failed exchange has dropped the link already: one drop, one disconnected.
        if (link != Link::Down)
            handleCommunicationError();
        return false;
    }
    const bool finished = reply.value == applicationFinished;
    // Acts only while the program axis is busy, so later polls that still find the program
    // finished emit nothing more.
    if (finished && isAxisBusy(programAxis)) {
        qCDebug(lcHwMotors) << "TMCL program execution completed";
        setAxisBusy(programAxis, false);
        programPollTimer.stop();
        // The program's notifier in createMotionNotifier listens for this with programAxis and
        // finishes with success.
        emit axisPositionReached(programAxis);
    }
    return finished;
}

TMCLReply ControllerInterface::transact(const TMCLCommand &command)
{
    // A link that is still connecting may exchange; only a down link or a missing port is refused.
    if (link == Link::Down || !port)
        return failedReply();
    // Exchanges can nest, for example one started while a frame is handled inside another's wait;
    // the outer state is restored afterwards.
    const bool outerTransaction = inTransaction;
    inTransaction = true;
    TMCLReply reply;
    // Sent at once: the reply's time counts from when the card has the command.
    const qint64 written = port->write(command.toByteArray());
    // flush sends the bytes now, so the reply timeout counts from when the card has the command.
    if (written != 9 || !port->flush()) {
        qCWarning(lcHwMotors) << "write failed: wrote" << written << "out of" << 9 << "bytes";
        if (link != Link::Down) // the port's error may have dropped it
            handleCommunicationError();
        reply = failedReply();
    } else {
        reply = waitForReply(command.command, replyTimeout());
        // A failure the wait found has dropped the link already.
        if (reply.status == TMCL::STATUS_COMMUNICATION_ERROR && link != Link::Down) {
            qCWarning(lcHwMotors) << "didn't get a valid reply from motor controller in" << replyTimeout() << "ms";
            handleCommunicationError();
        }
    }
    inTransaction = outerTransaction;
    // Frames behind the reply were announced while the transaction ignored
    // announcements: look at them from the event loop.
    if (!inTransaction && port && (port->bytesAvailable() > 0 || rxBuffer.size() >= 9)) {
        QMetaObject::invokeMethod(this, [this] {
            if (inTransaction || link == Link::Down || !port)
                return;
            rxBuffer.append(port->readAll());
            handleBufferedFrames();
        }, Qt::QueuedConnection);
    }
    return reply;
}

// The time-out is declared only after a look at the port past it: a reply
// that arrived while this thread was not running is taken.
TMCLReply ControllerInterface::waitForReply(quint8 command, int timeout)
{
    // A negative timeout means the current default.
    if (timeout < 0)
        timeout = replyTimeout();
    QElapsedTimer elapsed;
    elapsed.start();
    bool lookedPastTimeout = false;
    for (;;) {
        TMCLReply frame;
        while (link != Link::Down && takeFrame(frame)) {
            // Frames for other commands, and target-reached messages, are handed on and the loop
            // goes on looking for the reply.
            if (frame.command != command || isTargetReachedMessage(frame)) {
                handleUnansweredFrame(frame);
                continue;
            }
            if (frame.status == TMCL::STATUS_SUCCESS)
                return frame;
            // A matching reply with any status other than success is taken as a broken link.
            qCWarning(lcHwMotors) << "Reply claims failure, disconnecting";
            frame.dump();
            handleCommunicationError();
            return failedReply();
        }
        if (link == Link::Down)
            return failedReply();
        if (!port) {
            qCWarning(lcHwMotors) << "Serial port destroyed while reading reply";
            return failedReply();
        }
        // Example: timeout 500 ms, but the thread was held for 700 ms. remaining is -200, so
        // readPort(0) takes in what arrived meanwhile, and the next pass parses it; only with
        // still no reply does it time out.
        if (lookedPastTimeout) {
            handleReplyTimeout(timeout, rxBuffer.size());
            return failedReply();
        }
        const qint64 remaining = timeout - elapsed.elapsed();
        lookedPastTimeout = remaining <= 0;
        readPort(int(std::max<qint64>(remaining, 0)));
        if (link == Link::Down) // the wait reported an error that released the port
            return failedReply();
    }
}

// Takes what the port holds into the receive buffer, waiting up to msecs
// for bytes when it holds none; 0 still reads what the system has received.
void ControllerInterface::readPort(int msecs)
{
    // With bytes already waiting and msecs above 0, nothing waits; the bytes are read at once.
    if (msecs == 0 || port->bytesAvailable() == 0)
        port->waitForReadyRead(msecs);
    // The wait may report a port error that releases the port, hence the check.
    if (port)
        rxBuffer.append(port->readAll());
}

void ControllerInterface::handleReplyTimeout(int timeout, int received)
{
    qCWarning(lcHwMotors) << "timeout: no reply received from TMCL-6110 Controller Card after" << timeout
                          << "(received only " << received << "bytes)";
    handleCommunicationError();
}

void ControllerInterface::handleReadyRead()
{
    // Any read notification counts as a read, so handlePortError will again tolerate one empty
    // notification.
    readErrorSinceLastRead = false;
    // During an exchange, waitForReply reads the port itself; handling the bytes here would take
    // its reply.
    if (inTransaction)
        return;
    if (link == Link::Down || !port || port->bytesAvailable() == 0) {
        qCWarning(lcHwMotors) << "called without data ready to be read from the device";
        return;
    }
    rxBuffer.append(port->readAll());
    handleBufferedFrames();
}

void ControllerInterface::handleBufferedFrames()
{
    TMCLReply frame;
    while (link != Link::Down && takeFrame(frame))
        handleUnansweredFrame(frame);
}

bool ControllerInterface::takeFrame(TMCLReply &frame)
{
    // A byte that does not start a well-formed frame starts none: drop it.
    int skipped = 0;
    bool found = false;
    // Example: 11 bytes with one stray byte first. Offset 0 fails, offset 1 is well formed, so 10
    // bytes are removed and 1 is left. Below 9 bytes nothing is tried, so a partial frame waits
    // for the rest.
    while (!found && rxBuffer.size() - skipped >= 9) {
        frame = TMCLReply::fromByteArray(rxBuffer.mid(skipped, 9));
        found = frame.isWellFormed();
        if (!found)
            ++skipped;
    }
    if (skipped > 0)
        qCWarning(lcHwMotors) << "dropped" << skipped << "bytes that form no TMCL frame";
    // Without a frame, only the skipped bytes go, and up to 8 bytes stay to complete a later
    // frame.
    rxBuffer.remove(0, skipped + (found ? 9 : 0));
    return found;
}

void ControllerInterface::handleUnansweredFrame(const TMCLReply &frame)
{
    if (handleSpontaneousMessage(frame))
        return;
    // A version poll reply is recognised by its command alone, and only while a poll is
    // outstanding.
    if (versionPollSent && frame.command == TMCL::CTLGetApplicationStatus) {
        versionPollSent = false;
        versionReplyTimeout.stop();
        // Inside another exchange the version read's own exchanges would
        // take that one's reply: go on from the event loop.
        if (inTransaction)
            QMetaObject::invokeMethod(this, [this, frame] { handleVersionPollReply(frame); }, Qt::QueuedConnection);
        else
            handleVersionPollReply(frame);
        return;
    }
    qCWarning(lcHwMotors) << "skipping a frame that answers no command sent:"
                          << TMCL::keyName<TMCL::CommandCode>(frame.command) << "status" << int(frame.status) << "value"
                          << frame.value;
}

bool ControllerInterface::handleSpontaneousMessage(const TMCLReply &reply)
{
    if (!isTargetReachedMessage(reply))
        return false;
    qCDebug(lcHwMotorsTmcl) << "Received spontaneous message:";
    reply.dump();
    // Each set bit in the value is an axis that reached its target; value 0b101 names axes 0 and
    // 2.
    for (int axis = 0; axis < 8; ++axis) {
        if (reply.value & (1 << axis)) {
            qCInfo(lcHwMotors) << "Axis motion completed:" << axis;
            if (startingMove == axis)
                startingMoveReached = true;
            emit axisPositionReached(axis);
        }
    }
    return true;
}

// A read notification dispatched behind an exchange whose own wait took its
// bytes finds nothing to read: ReadError (the read returned nothing) or
// ResourceError (it would block), with the port well. The port failed when
// it hangs up or reports an error, or when reading fails again before any
// byte was read since.
void ControllerInterface::handlePortError(QSerialPort::SerialPortError error)
{
    if (error == QSerialPort::NoError || error == QSerialPort::TimeoutError || !port)
        return;
    const bool readFailed = error == QSerialPort::ReadError || error == QSerialPort::ResourceError;
    // A first empty read on a port that still answers is tolerated; a second one before any
    // readyRead is taken as failure.
    if (readFailed && !readErrorSinceLastRead && portAnswers(*port)) {
        qCInfo(lcHwMotors).nospace() << "serial port error " << error << " (" << port->errorString() << ") "
                                     << (inTransaction ? "during" : "outside") << " an exchange with "
                                     << port->bytesAvailable()
                                     << " bytes unread: a read notification found nothing to read, keeping the link";
        readErrorSinceLastRead = true;
        port->clearError();
        // A read that would block has stopped the port's read notifications
        // until the next read: read now, or the next message goes unheard.
        rxBuffer.append(port->readAll());
        // Inside an exchange, the bytes stay buffered for waitForReply.
        if (!inTransaction)
            handleBufferedFrames();
        return;
    }
    qCWarning(lcHwMotors).nospace() << "serial port error " << error << " (" << port->errorString()
                                    << "): the port failed";
    handleCommunicationError();
}

void ControllerInterface::handleCommunicationError()
{
    qCWarning(lcHwMotors) << "communication error with motor controller card, closing serial port";
    // The link is marked down first, so code running inside the calls below sees it already down.
    link = Link::Down;
    releasePort();
    rxBuffer.clear();
    clearBusyAxes();
    programPollTimer.stop();
    // Cleared so that later read notifications are handled rather than ignored.
    inTransaction = false;
    // A version read in progress ends with version 0, and disconnected is then emitted only once,
    // below.
    if (versionElapsed.isValid()) {
        qCWarning(lcHwMotors) << "Timed out waiting for firmware version";
        finishVersionRead(0);
    }
    emit disconnected();
}

// The axes still under way are asked before the stop; the program's later
// moves had not started, so without one under way all it drives are named.
void ControllerInterface::stopGivenUpProgram()
{
    // Copied because runningProgram is reset to -1 further down.
    const int entry = runningProgram;
    QVector<int> driven;
    for (quint8 axis = 0; axis < motorAxes; ++axis) {
        if (programMovesAxis(entry, axis))
            driven.append(axis);
    }
    QVector<int> unfinished;
    for (int axis : qAsConst(driven)) {
        // A program driving one axis names it without asking. Example: entry 15 drives axes 0 to
        // 5; if axes 0 and 1 report the flag 1, then 2 to 5 are named, and if all six report 1,
        // all six are named.
        if (driven.size() > 1 && getAxisParameter(TMCL::PositionReachedFlag, quint8(axis)) == 1)
            continue;
        unfinished.append(axis);
    }
    if (unfinished.isEmpty())
        unfinished = driven;
    qCWarning(lcHwMotors) << "TMCL program" << entry << "did not end within its time-out, stopping it; axes"
                          << unfinished << "did not finish";
    // Counted before the stop, so rotation records on these axes lapse.
    for (int axis : qAsConst(driven))
        countMove(quint8(axis));
    transact(frame(TMCL::CTLStopApplication, 0, 0, 0));
    // A failed stop has dropped the link; the disconnected signal ends the notifier.
    if (link != Link::Up)
        return;
    // Cleared before stopMotor, so isDrivenByProgram no longer refuses these axes.
    setAxisBusy(programAxis, false);
    runningProgram = -1;
    programPollTimer.stop();
    // Ending the program leaves a move or reference search it started going.
    for (int axis : qAsConst(driven)) {
        if (link != Link::Up)
            return;
        stopMotor(quint8(axis));
    }
    if (link != Link::Up)
        return;
    emit programGivenUp(entry, unfinished);
}

bool ControllerInterface::checkSupplyVoltage(bool emitDisconnected)
{
    // Read in tenths of a volt: 245 gives 24.5 V and passes; a failed read gives -1, which is -0.1
    // V.
    const double volts = getAnalogInput(1, 8) / 10.0;
    if (volts >= 24.0)
        return true;
    // A failed read has dropped the link and said so already.
    if (link == Link::Down)
        return false;
    qCWarning(lcHwMotors) << "supply voltage has been removed, considering card disconnected:" << volts;
    // The port stays open, but transact refuses every exchange from now on.
    link = Link::Down;
    if (emitDisconnected)
        emit disconnected();
    return false;
}

AxisMotionNotifier *ControllerInterface::createMotionNotifier(quint8 axis, bool commandAccepted, int timeout,
                                                              bool endedAlready)
{
    auto *notifier = new AxisMotionNotifier(this);
    // A negative timeout means the current motionTimeout().
    notifier->timer.setInterval(timeout < 0 ? motionTimeout() : timeout);
    if (!commandAccepted) {
        // Queued, so the caller can connect to completed before it fires; the axis is never marked
        // busy.
        QMetaObject::invokeMethod(notifier, "completed", Qt::QueuedConnection, Q_ARG(bool, false));
        return notifier;
    }
    setAxisBusy(axis, true);
    if (axis == programAxis)
        programPollTimer.start();
    // The card may report the target inside the command's own exchange
    // (endedAlready) or a later exchange of the same caller, before it
    // connected: completed goes through the event loop. A program
    // given up is stopped on the card first, so that it holds no axis and
    // not the program slot.
    const auto finish = [this, notifier, axis](bool success) {
        // The notifier is cut from this object's signals first, so finish runs only once per
        // notifier.
        disconnect(this, nullptr, notifier, nullptr);
        notifier->timer.stop();
        setAxisBusy(axis, false);
        if (axis == programAxis)
            programPollTimer.stop();
        // Queued for the same reason as above: the caller may not have connected yet.
        QMetaObject::invokeMethod(notifier, "completed", Qt::QueuedConnection, Q_ARG(bool, success));
        // Posted behind completed, so delivered after it.
        QMetaObject::invokeMethod(this, [this, axis] { emit motionEnded(axis); }, Qt::QueuedConnection);
    };
    // Only a reached signal for this notifier's own axis finishes it.
    connect(this, &ControllerInterface::axisPositionReached, notifier, [axis, finish](int reached) {
        if (reached == axis)
            finish(true);
    });
    // A stopped move has ended where it stopped, short of its target.
    connect(this, &ControllerInterface::moveStopped, notifier, [axis, finish](int stopped) {
        if (stopped == axis)
            finish(false);
    });
    // The timeout cuts the signals before stopping, so moveStopped from stopMotor does not finish
    // the notifier a second time.
    connect(&notifier->timer, &QTimer::timeout, notifier, [this, notifier, axis, finish] {
        // Stopping the program may drop the link: the motion fails once.
        disconnect(this, nullptr, notifier, nullptr);
        // A program still running is stopped through stopGivenUpProgram, a single-axis move
        // through stopMotor, and either way the motion then fails.
        if (axis == programAxis && link == Link::Up && isAxisBusy(programAxis)) {
            stopGivenUpProgram();
        } else if (axis != programAxis && link == Link::Up && busyAxes.value(axis, false)) {
            // The card would finish the move later, unseen: where it stops is unknown.
            qCWarning(lcHwMotors) << "move of axis" << int(axis) << "did not end within its time-out, stopping it";
            stopMotor(axis);
        }
        finish(false);
    });
    // A dropped link fails every pending motion.
    connect(this, &ControllerInterface::disconnected, notifier, [finish] { finish(false); });
    notifier->timer.start();
    // A target reached during the command's own exchange finishes at once, though completed itself
    // still goes through the event loop.
    if (endedAlready)
        finish(true);
    return notifier;
}
