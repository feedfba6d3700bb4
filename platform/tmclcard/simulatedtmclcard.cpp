/*
 * Emulates a TMCL stepper controller card behind a pseudo-terminal. plugIn opens a raw
 * pseudo-terminal that a host can open and starts a server thread. serve polls the master side and
 * a wake pipe, cuts incoming bytes into 9-byte frames and executes them against simulated motions,
 * programs, outputs and parameters. Replies are queued to go out replyDelay ms later. Time is
 * milliseconds since construction: positions are computed from motions on demand, and advance
 * settles finished moves. All state is guarded by mutex, and sendRaw and sendRepeatedly wake the
 * thread so queued bytes go out at once.
 */
#include "simulatedtmclcard.h"

#include <QMutexLocker>
#include <QSerialPort>
#include <QtGlobal>

#include <cmath>
#include <fcntl.h>
#include <limits>
#include <poll.h>
#include <pthread.h>
#include <pty.h>
#include <sched.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr quint8 hostAddress = 2;
constexpr quint8 moduleAddress = 1;
constexpr int statusSuccess = 100;
constexpr int statusWrongChecksum = 1;
constexpr int statusInvalidCommand = 2;
constexpr int statusWrongType = 3;
constexpr int statusInvalidValue = 4;
constexpr int statusPositionReached = 128;
constexpr int commandTargetReached = 138;
constexpr int applicationFinished = 26;
constexpr int applicationRunning = 1;
constexpr double versionProgramTime = 2; // ms
constexpr double never = std::numeric_limits<double>::infinity();

// Layout: host address, module address, status, command, the value big-endian in bytes 4–7, then
// the low byte of the sum of the first eight bytes.
QByteArray replyFrame(quint8 status, quint8 command, qint32 value)
{
    const quint32 bits = static_cast<quint32>(value);
    QByteArray frame(9, '\0');
    frame[0] = char(hostAddress);
    frame[1] = char(moduleAddress);
    frame[2] = char(status);
    frame[3] = char(command);
    frame[4] = char(bits >> 24);
    frame[5] = char(bits >> 16);
    frame[6] = char(bits >> 8);
    frame[7] = char(bits);
    quint8 sum = 0;
    for (int i = 0; i < 8; ++i)
        sum += quint8(frame[i]);
    frame[8] = char(sum);
    return frame;
}

// A host can open the port unless another process still holds its lock:
// one that closed a pseudo-terminal of this name a moment ago removes the
// lock only after the name is free again.
bool hostCanOpen(const QString &name)
{
    QSerialPort port(name);
    if (port.open(QIODevice::ReadWrite)) {
        port.close();
        return true;
    }
    // Any open failure other than a permission error still counts as openable.
    return port.error() != QSerialPort::PermissionError;
}

struct PseudoTerminal
{
    int master = -1;
    int slave = -1;
    QString name;
};

// A new raw pseudo-terminal a host can open; those passed over stay open
// meanwhile, so that none comes back.
bool openPseudoTerminal(PseudoTerminal *terminal)
{
    constexpr int attempts = 16;
    QVector<PseudoTerminal> passedOver;
    bool opened = false;
    // Up to 16 pseudo-terminals are tried. Those passed over stay open during the loop so openpty
    // cannot hand back the same name. The last attempt is taken whatever hostCanOpen says.
    for (int attempt = 0; attempt < attempts && !opened; ++attempt) {
        char name[128] = {};
        PseudoTerminal next;
        if (openpty(&next.master, &next.slave, name, nullptr, nullptr) != 0)
            break;
        next.name = QString::fromLocal8Bit(name);
        termios settings;
        tcgetattr(next.slave, &settings);
        cfmakeraw(&settings);
        // Raw mode passes the binary frames through with no echo or line processing.
        tcsetattr(next.slave, TCSANOW, &settings);
        if (hostCanOpen(next.name) || attempt == attempts - 1) {
            *terminal = next;
            opened = true;
        } else {
            passedOver.append(next);
        }
    }
    for (const PseudoTerminal &unused : passedOver) {
        ::close(unused.master);
        ::close(unused.slave);
    }
    return opened;
}

} // namespace

SimulatedTmclCard::SimulatedTmclCard()
    : epoch(Clock::now())
{
}

SimulatedTmclCard::~SimulatedTmclCard()
{
    unplug();
}

bool SimulatedTmclCard::plugIn()
{
    // Replugging gives a fresh terminal and drops any bytes still buffered or queued.
    unplug();
    PseudoTerminal terminal;
    if (!openPseudoTerminal(&terminal))
        return false;
    const int masterFd = terminal.master;
    const int slaveFd = terminal.slave;
    // A non-blocking master lets the read loops in serve stop once the terminal is drained.
    fcntl(masterFd, F_SETFL, fcntl(masterFd, F_GETFL) | O_NONBLOCK);
    fcntl(masterFd, F_SETFD, FD_CLOEXEC);
    fcntl(slaveFd, F_SETFD, FD_CLOEXEC);
    // Writing to the wake pipe interrupts serve's poll from other threads.
    if (pipe2(wakePipe, O_NONBLOCK | O_CLOEXEC) != 0) {
        ::close(masterFd);
        ::close(slaveFd);
        return false;
    }
    {
        QMutexLocker lock(&mutex);
        master = masterFd;
        slave = slaveFd;
        slaveName = terminal.name;
        incoming.clear();
        outgoing.clear();
    }
    stopping = false;
    // stopping is cleared and the descriptors are set before the thread starts reading them.
    server = std::thread([this] { serve(); });
    answerAheadOfTheComputer(server);
    return true;
}

// The card's own processor answers whatever else the computer does: its
// thread runs ahead of all time-shared work when the process may ask for it.
void SimulatedTmclCard::answerAheadOfTheComputer(std::thread &thread)
{
    pthread_setname_np(thread.native_handle(), "tmclcard");
    sched_param priority{};
    // Even the lowest FIFO priority runs ahead of all normally scheduled threads.
    priority.sched_priority = sched_get_priority_min(SCHED_FIFO);
    if (pthread_setschedparam(thread.native_handle(), SCHED_FIFO, &priority) != 0)
        qInfo("simulated controller card: no real-time scheduling allowed, its replies may come late on a busy "
              "machine");
}

void SimulatedTmclCard::unplug()
{
    if (!server.joinable())
        return;
    // stopping is set before the wake, so the loop that wakes up exits.
    stopping = true;
    wake();
    server.join();
    // Descriptors are closed only after the join, so serve never polls a closed one.
    QMutexLocker lock(&mutex);
    closeFds();
}

void SimulatedTmclCard::closeFds()
{
    for (int *fd : {&master, &slave, &wakePipe[0], &wakePipe[1]}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
    slaveName.clear();
}

QString SimulatedTmclCard::portName() const
{
    QMutexLocker lock(&mutex);
    return slaveName;
}

void SimulatedTmclCard::wake()
{
    if (wakePipe[1] >= 0) {
        const char byte = 1;
        // The result is ignored: if the pipe is full, a wake is already pending.
        [[maybe_unused]] const ssize_t written = ::write(wakePipe[1], &byte, 1);
    }
}

double SimulatedTmclCard::now() const
{
    return std::chrono::duration<double, std::milli>(Clock::now() - epoch).count();
}

void SimulatedTmclCard::serve()
{
    // Each pass waits for the next event, data or a wake. Then, under the lock, it advances time,
    // handles every complete frame, advances again and sends whatever is due.
    while (!stopping) {
        int timeout;
        {
            QMutexLocker lock(&mutex);
            timeout = nextEventIn(now());
        }
        pollfd fds[2] = {{master, POLLIN, 0}, {wakePipe[0], POLLIN, 0}};
        ::poll(fds, 2, timeout);
        if (fds[1].revents & POLLIN) {
            char drain[64];
            while (::read(wakePipe[0], drain, sizeof drain) > 0) {
            }
        }
        QMutexLocker lock(&mutex);
        const double t = now();
        advance(t);
        if (fds[0].revents & POLLIN) {
            char buffer[256];
            ssize_t count;
            while ((count = ::read(master, buffer, sizeof buffer)) > 0)
                incoming.append(buffer, int(count));
            // A partial frame stays in incoming until the rest arrives. Every frame of a pass is
            // stamped with the same time t.
            while (incoming.size() >= 9) {
                const QByteArray frame = incoming.left(9);
                incoming.remove(0, 9);
                log.append({t, true, frame});
                handleCommand(frame, t);
            }
        }
        // Commands can start moves that already end at t, such as a move to the current position.
        // This second pass settles them before sending, so their target-reached frame goes out in
        // the same pass.
        advance(t);
        sendDue(t);
    }
}

int SimulatedTmclCard::nextEventIn(double t) const
{
    // The loop wakes at least every 50 ms even with nothing scheduled.
    double next = t + 50;
    for (auto it = motions.cbegin(); it != motions.cend(); ++it) {
        // Rotating and stalled axes have no end time, so they set no deadline.
        if (it->active && !it->rotating && !stalled.value(it.key()))
            next = std::min(next, it->endTime);
    }
    if (programEnd >= 0)
        next = std::min(next, programEnd);
    for (const Outgoing &frame : outgoing)
        next = std::min(next, frame.due);
    // Rounding up means poll never wakes just before an event. Events already past give a timeout
    // of 0.
    return std::max(0, int(std::ceil(next - t)));
}

double SimulatedTmclCard::positionAt(int axis, double t) const
{
    const Motion motion = motions.value(axis);
    // A stalled axis stays frozen at its last settled position.
    if (!motion.active || stalled.value(axis))
        return position.value(axis);
    const double seconds = (t - motion.startTime) / 1000.0;
    if (motion.rotating)
        return motion.start + motion.velocity * seconds;
    if (t >= motion.endTime)
        return motion.target;
    const double distance = motion.target - motion.start;
    if (motion.deceleration > 0) {
        // The ramp covers v·s − d·s²/2, capped at the distance. Example: v 1000, d 2000, after
        // 0.25 s gives 250 − 62.5 = 187.5 steps.
        const double run = std::abs(motion.velocity) * seconds - motion.deceleration * seconds * seconds / 2;
        return motion.start + std::copysign(std::min(run, std::abs(distance)), distance);
    }
    // Constant-speed moves interpolate linearly. A zero-length move never gets here, because t ≥
    // endTime returned already.
    const double fraction = (t - motion.startTime) / (motion.endTime - motion.startTime);
    return motion.start + distance * fraction;
}

// Signed, in microsteps per second.
double SimulatedTmclCard::speedAt(int axis, double t) const
{
    const Motion motion = motions.value(axis);
    if (!motion.active || stalled.value(axis))
        return 0;
    if (motion.rotating)
        return motion.velocity;
    if (t >= motion.endTime)
        return 0;
    const double distance = motion.target - motion.start;
    // Speed falls linearly from the starting speed, with the sign of the move's direction.
    if (motion.deceleration > 0)
        return std::copysign(std::abs(motion.velocity) - motion.deceleration * (t - motion.startTime) / 1000.0,
                             distance);
    return distance / (motion.endTime - motion.startTime) * 1000.0;
}

// The axis's acceleration in microsteps per second squared, as a TMC429 at
// 16 MHz takes its parameters: f² a / 2^(pulse divisor + ramp divisor + 29).
double SimulatedTmclCard::decelerationOf(int axis) const
{
    const int acceleration = axisParameters.value({axis, 5});
    if (acceleration <= 0)
        return 0;
    const int divisors = axisParameters.value({axis, 154}) + axisParameters.value({axis, 153});
    // Example: acceleration 1000 with divisors summing to 10 gives 2.56e17 / 2^39 ≈ 4.66e5
    // microsteps/s².
    return 16e6 * 16e6 * acceleration / std::ldexp(1.0, divisors + 29);
}

// The axis ramps down and stands at the whole step nearest to where the
// ramp ends; a move that would reach its target first was slowing down for
// it already, and ends there.
void SimulatedTmclCard::stopAxis(int axis, double t)
{
    Motion &motion = motions[axis];
    // An axis already ramping down ignores a second stop.
    if (motion.active && motion.deceleration > 0 && !stalled.value(axis))
        return;
    const double from = positionAt(axis, t);
    const double speed = speedAt(axis, t);
    double deceleration = decelerationOf(axis);
    double end = std::round(from);
    if (speed != 0 && deceleration > 0) {
        // Braking distance v²/(2d). Example: v 1000 and d 2000 give 250 steps.
        const double run = speed * speed / (2 * deceleration);
        end = std::round(from + std::copysign(run, speed));
        // If the target lies within the braking distance, the axis ends at the target, with a
        // deceleration just strong enough to stop there.
        if (!motion.rotating && std::abs(motion.target - from) <= run) {
            end = motion.target;
            deceleration = speed * speed / (2 * std::abs(end - from));
        }
    }
    position[axis] = from;
    // With no speed, no deceleration, or an end behind the axis, it stops at once where it stands.
    if ((end - from) * speed <= 0 || deceleration <= 0) {
        position[axis] = end;
        motion.active = false;
        return;
    }
    const double endTime = t + std::abs(speed) / deceleration * 1000.0;
    // The stop becomes a decelerating, non-rotating motion. byProgram is kept, so a program leg
    // waits for the ramp to finish.
    motion = {true, false, from, t, end, endTime, speed, motion.byProgram, deceleration};
}

void SimulatedTmclCard::advance(double t)
{
    quint8 reached = 0;
    for (auto it = motions.begin(); it != motions.end(); ++it) {
        const int axis = it.key();
        // Stalled axes never finish their moves.
        if (!it->active || it->rotating || stalled.value(axis) || t < it->endTime)
            continue;
        position[axis] = it->target;
        it->active = false;
        // Only constant-speed host moves on axes enabled by RTPR are reported. All axes finishing
        // in one pass share one frame whose mask has a bit per axis, e.g. axes 0 and 2 give 5.
        if (!it->byProgram && it->deceleration <= 0 && (reportedAxes & (1 << axis)))
            reached |= quint8(1 << axis);
    }
    if (reached)
        queue(replyFrame(statusPositionReached, commandTargetReached, reached), t);
    // Legs run one after another: the next starts only once the previous leg's axis has stopped. A
    // finished reference leg sets user variable 10·axis to 10·axis + 1, e.g. variable 20 to 21 for
    // axis 2.
    while (!legs.isEmpty() && !motions.value(legs.first().axis).active) {
        const Leg leg = legs.takeFirst();
        if (leg.toSwitch)
            userVariables[10 * leg.axis] = 10 * leg.axis + 1;
        if (leg.objective >= 0)
            revolverObjective = leg.objective;
        if (legs.isEmpty())
            programEnd = t;
        else
            startNextLeg(t);
    }
    // A program whose last leg just ended, or whose timed end has passed, is marked finished here.
    if (programEnd >= 0 && t >= programEnd)
        programEnd = -1;
}

void SimulatedTmclCard::startMove(int axis, double target, double t, bool byProgram)
{
    // Moves start from the nearest whole step and run at constant stepsPerSecond.
    const double from = std::round(positionAt(axis, t));
    const double duration = std::abs(target - from) / stepsPerSecond * 1000.0;
    position[axis] = from;
    motions[axis] = {true, false, from, t, target, t + duration, 0, byProgram};
    // Axis 3 is the filter wheel. Each of its moves records, for state(), the weakest filter
    // crossed, the density at the start and whether a program started the move.
    if (axis == 3) {
        weakestCrossed.append(weakestBetween(from, target));
        densityAtMoveStart.append(lowerDensityAt(from));
        moveByProgram.append(byProgram);
    }
}

void SimulatedTmclCard::startNextLeg(double t)
{
    const Leg &leg = legs.first();
    // The flag reads 0 while the reference leg runs.
    if (leg.toSwitch)
        userVariables[10 * leg.axis] = 0;
    startMove(leg.axis, leg.target, t, true);
}

int SimulatedTmclCard::filterAt(double p) const
{
    const int n = wheelDensities.size();
    const double revolution = double(n) * wheelStep;
    // Position coordinate (3, 15) has filter 1 in the beam.
    double angle = std::fmod(p - coordinates.value({3, 15}), revolution);
    if (angle < 0)
        angle += revolution;
    const int k = int(std::lround(angle / wheelStep)) % n;
    // The filter index falls as the position rises. With 6 filters, steps k = 0, 1, 2 give filters
    // 1, 0, 5.
    return ((1 - k) % n + n) % n;
}

// The filter at position, or the lower of the two it stands between.
double SimulatedTmclCard::lowerDensityAt(double p) const
{
    if (wheelDensities.isEmpty() || wheelStep <= 0)
        return -1;
    const double offset = coordinates.value({3, 15});
    const double below = offset + std::floor((p - offset) / wheelStep) * wheelStep;
    // Exactly on a filter's position, that filter alone counts.
    if (p == below)
        return wheelDensities[filterAt(p)];
    return std::min(wheelDensities[filterAt(below)], wheelDensities[filterAt(below + wheelStep)]);
}

double SimulatedTmclCard::weakestBetween(double from, double to) const
{
    // Filters entered on the way: the one in the beam at the start is not crossed.
    const int n = wheelDensities.size();
    if (n == 0 || wheelStep <= 0)
        return -1;
    const double offset = coordinates.value({3, 15});
    const double low = std::min(from, to);
    const double high = std::max(from, to);
    // Filter positions passed on the way. The one the move starts at is then left out.
    long first = long(std::ceil((low - offset) / wheelStep));
    long last = long(std::floor((high - offset) / wheelStep));
    const double startCentre = std::round((from - offset) / wheelStep);
    if (to > from && first == long(startCentre))
        ++first;
    if (to < from && last == long(startCentre))
        --last;
    // A move longer than a revolution still visits at most n + 1 positions, which covers every
    // filter.
    last = std::min(last, first + n);
    // The filter at the destination always counts.
    double weakest = wheelDensities[filterAt(to)];
    for (long j = first; j <= last; ++j)
        weakest = std::min(weakest, wheelDensities[int(((1 - j) % n + n) % n)]);
    return weakest;
}

void SimulatedTmclCard::handleCommand(const QByteArray &frame, double t)
{
    const auto byte = [&frame](int i) { return quint8(frame[i]); };
    quint8 sum = 0;
    for (int i = 0; i < 8; ++i)
        sum += byte(i);
    const quint8 command = byte(1);
    quint8 status = statusSuccess;
    qint32 value = 0;
    // On a checksum mismatch the command is not executed, and the reply has status 1 and value 0.
    if (sum != byte(8)) {
        status = statusWrongChecksum;
    } else {
        // Byte 2 is the type, byte 3 the motor or bank, and bytes 4–7 the big-endian operand.
        const qint32 operand = qint32(quint32(byte(4)) << 24 | quint32(byte(5)) << 16 | quint32(byte(6)) << 8 | byte(7));
        value = execute(command, byte(2), byte(3), operand, &status, t);
    }

    QByteArray reply = replyFrame(status, command, value);
    const double due = t + replyDelay;
    // Queued at the reply's due time, and queue keeps equal times in insertion order, so these
    // bytes go out just before the reply.
    if (!beforeNextReply.isEmpty()) {
        queue(beforeNextReply, due);
        beforeNextReply.clear();
    }
    // The fault fires once. faultAfter counts down only on matching commands (every command if
    // faultCommand < 0), so after = 0 hits the next match. Drop returns before anything is queued,
    // including a frame prepared for sendTargetReachedWithReplyTo.
    if (faultArmed && (faultCommand < 0 || faultCommand == command) && faultAfter-- <= 0) {
        faultArmed = false;
        switch (fault) {
        case ReplyFault::Drop:
            return;
        case ReplyFault::ErrorStatus:
            reply = replyFrame(faultStatus, command, value);
            break;
        case ReplyFault::CorruptChecksum:
            reply[8] = char(quint8(reply[8]) + 1);
            break;
        case ReplyFault::ShortReply:
            reply.chop(1);
            break;
        }
    }
    if (targetReachedWithReply >= 0 && targetReachedWithReplyTo == command) {
        // The target-reached frame goes out in the same write as the reply.
        reply += replyFrame(statusPositionReached, commandTargetReached, targetReachedWithReply);
        targetReachedWithReply = -1;
    }
    queue(reply, due);
}

qint32 SimulatedTmclCard::execute(quint8 command, quint8 type, quint8 motor, qint32 value, quint8 *status, double t)
{
    const int axis = motor;
    switch (command) {
    case 1: // ROR
    case 2: // ROL
        position[axis] = std::round(positionAt(axis, t));
        // The value is the speed in microsteps per second: positive for ROR, negative for ROL.
        motions[axis] = {true, true, position[axis], t, 0, 0, command == 1 ? double(value) : -double(value), false};
        return value;
    case 3: // MST
        stopAxis(axis, t);
        return 0;
    case 4: { // MVP
        // Type 0 is an absolute target and type 1 is relative to the current whole step. Other
        // types get status 3.
        if (type > 1) {
            *status = statusWrongType;
            return value;
        }
        const double from = std::round(positionAt(axis, t));
        startMove(axis, type == 1 ? from + value : value, t, false);
        return value;
    }
    case 5: // SAP
        if (type == 1) {
            // Type 1 sets the actual position and ends any motion of the axis.
            position[axis] = value;
            motions[axis].active = false;
        }
        axisParameters[{axis, type}] = value;
        return value;
    case 6: // GAP
        // Type 0 returns the target while moving and the position otherwise; type 1 the actual
        // position; type 3 the speed; type 8 whether the axis stands. Other types return the
        // stored parameter, or 0 if never set.
        if (type == 0)
            return qint32(motions.value(axis).active ? motions.value(axis).target : positionAt(axis, t));
        if (type == 1)
            return qint32(std::lround(positionAt(axis, t)));
        if (type == 3) {
            // Not 0 before the axis stands.
            const double speed = speedAt(axis, t);
            const qint32 reported = qint32(std::lround(speed));
            // Example: speed 0.4 rounds to 0 and is reported as 1.
            return reported != 0 || speed == 0 ? reported : (speed > 0 ? 1 : -1);
        }
        if (type == 8)
            return motions.value(axis).active ? 0 : 1;
        return axisParameters.value({axis, type});
    case 10: // GGP
        if (motor != 2) {
            *status = statusInvalidValue;
            return 0;
        }
        return userVariables.value(type);
    case 14: // SIO
        outputs[{motor, type}] = value != 0;
        return value;
    case 15: // GIO
        // Bank 1, port 8 reports the supply voltage in tenths of volts. Other inputs read 0.
        return motor == 1 && type == 8 ? supply : 0;
    case 30: // SCO
        coordinates[{axis, type}] = value;
        return value;
    case 128: // stop application
        stopProgram(t);
        return 0;
    case 129: // run application
        startProgram(value, t);
        return value;
    case 135: // application status
        return programEnd >= 0 ? applicationRunning : applicationFinished;
    case 138: // RTPR
        reportedAxes = quint8(value);
        return value;
    default:
        *status = statusInvalidCommand;
        return 0;
    }
}

void SimulatedTmclCard::startProgram(int address, double t)
{
    ++programsStarted;
    programEntries.append(address);
    legs.clear();
    const auto objectiveLeg = [this](int k) { return Leg{4, double(coordinates.value({4, 2 + k})), false, k}; };
    const Leg wheelToFilter1{3, double(coordinates.value({3, 15})), false, -1};
    // The version program packs magic into the high 16 bits of variable 255 and the version into
    // the low 16; magic 3 with version 7 gives 196615. It ends after 2 ms, or never when
    // versionFinishes is false.
    if (address == 14) {
        userVariables[255] = int(quint32(magic) << 16 | quint32(version & 0xFFFF));
        programEnd = versionFinishes ? t + versionProgramTime : never;
        return;
    }
    // Addresses 1–4 search the reference of that axis. 3 then turns the wheel to filter 1 and 4
    // then moves to objective 1. 6–9 and 10–13 move to objective 0–3, and 15 references axes 1–4
    // and restores the wheel and objective.
    if (address >= 1 && address <= 4)
        legs.append({address, 0, true, -1});
    if (address == 3)
        legs.append(wheelToFilter1);
    if (address == 4)
        legs.append(objectiveLeg(1));
    if (address >= 6 && address <= 9)
        legs.append(objectiveLeg(address - 6));
    if (address >= 10 && address <= 13)
        legs.append(objectiveLeg(address - 10));
    if (address == 15) {
        legs = {{1, 0, true, -1}, {2, 0, true, -1}, {3, 0, true, -1}, wheelToFilter1, {4, 0, true, -1},
                objectiveLeg(revolverObjective)};
    }
    // Any other address just runs for programDuration ms, or until stopped if that is negative.
    if (legs.isEmpty()) {
        programEnd = programDuration < 0 ? never : t + programDuration;
        return;
    }
    programEnd = never;
    startNextLeg(t);
}

// As on the real card: the program ends, but the move or reference search
// it started goes on until the axis is stopped.
void SimulatedTmclCard::stopProgram(double)
{
    legs.clear();
    programEnd = -1;
}

void SimulatedTmclCard::queue(const QByteArray &bytes, double due)
{
    int i = outgoing.size();
    // Entries with an equal due time stay ahead of the new one, so bytes go out in the order
    // queued.
    while (i > 0 && outgoing[i - 1].due > due)
        --i;
    outgoing.insert(i, {due, bytes});
}

void SimulatedTmclCard::sendDue(double t)
{
    while (!outgoing.isEmpty() && outgoing.first().due <= t) {
        const QByteArray bytes = outgoing.takeFirst().bytes;
        log.append({t, false, bytes});
        // The result is ignored. The master is non-blocking, so a full terminal drops bytes rather
        // than stalling the loop.
        [[maybe_unused]] const ssize_t written = ::write(master, bytes.constData(), size_t(bytes.size()));
    }
}

void SimulatedTmclCard::setSupplyTenthsOfVolts(int value)
{
    QMutexLocker lock(&mutex);
    supply = value;
}

void SimulatedTmclCard::setProgramVersion(int number)
{
    QMutexLocker lock(&mutex);
    version = number;
}

void SimulatedTmclCard::setVersionMagic(int value)
{
    QMutexLocker lock(&mutex);
    magic = value;
}

void SimulatedTmclCard::setVersionProgramFinishes(bool finishes)
{
    QMutexLocker lock(&mutex);
    versionFinishes = finishes;
}

void SimulatedTmclCard::setReplyDelay(int msecs)
{
    QMutexLocker lock(&mutex);
    replyDelay = msecs;
}

void SimulatedTmclCard::injectReplyFault(ReplyFault kind, int command, quint8 status, int after)
{
    QMutexLocker lock(&mutex);
    faultAfter = after;
    faultArmed = true;
    fault = kind;
    faultCommand = command;
    faultStatus = status;
}

void SimulatedTmclCard::sendTargetReachedBeforeNextReply(quint8 mask)
{
    sendBeforeNextReply(replyFrame(statusPositionReached, commandTargetReached, mask));
}

void SimulatedTmclCard::sendBeforeNextReply(const QByteArray &bytes)
{
    QMutexLocker lock(&mutex);
    beforeNextReply = bytes;
}

void SimulatedTmclCard::sendTargetReachedWithReplyTo(int command, quint8 mask)
{
    QMutexLocker lock(&mutex);
    targetReachedWithReplyTo = command;
    targetReachedWithReply = mask;
}

void SimulatedTmclCard::setAxisStalled(int axis, bool value)
{
    QMutexLocker lock(&mutex);
    stalled[axis] = value;
}

void SimulatedTmclCard::setStepsPerSecond(double steps)
{
    QMutexLocker lock(&mutex);
    stepsPerSecond = steps;
}

void SimulatedTmclCard::setProgramDuration(int msecs)
{
    QMutexLocker lock(&mutex);
    programDuration = msecs;
}

void SimulatedTmclCard::setFilterWheel(int step, const QVector<double> &densities)
{
    QMutexLocker lock(&mutex);
    wheelStep = step;
    wheelDensities = densities;
}

void SimulatedTmclCard::sendRaw(const QByteArray &bytes)
{
    QMutexLocker lock(&mutex);
    // Due immediately; the wake makes serve send it without waiting for its poll timeout.
    queue(bytes, now());
    wake();
}

void SimulatedTmclCard::sendRepeatedly(const QByteArray &bytes, int count, int periodMsecs)
{
    QMutexLocker lock(&mutex);
    const double t = now();
    // Example: count 3 with period 100 queues the bytes at now, now + 100 and now + 200 ms.
    for (int i = 0; i < count; ++i)
        queue(bytes, t + i * periodMsecs);
    wake();
}

QVector<SimulatedTmclCard::LoggedFrame> SimulatedTmclCard::frameLog() const
{
    QMutexLocker lock(&mutex);
    return log;
}

QVector<QByteArray> SimulatedTmclCard::commandsReceived() const
{
    QMutexLocker lock(&mutex);
    QVector<QByteArray> commands;
    for (const LoggedFrame &frame : log) {
        if (frame.fromHost)
            commands.append(frame.bytes);
    }
    return commands;
}

void SimulatedTmclCard::clearFrameLog()
{
    QMutexLocker lock(&mutex);
    log.clear();
}

SimulatedTmclCard::State SimulatedTmclCard::state() const
{
    QMutexLocker lock(&mutex);
    const double t = now();
    State s;
    // An axis in both maps is visited twice, which only writes the same values again.
    QList<int> axes = position.keys() + motions.keys();
    for (int axis : axes) {
        s.positions[axis] = int(std::lround(positionAt(axis, t)));
        const Motion motion = motions.value(axis);
        // A move past its end time reads as stopped even before advance has settled it.
        s.moving[axis] = motion.active && !stalled.value(axis) && (motion.rotating || t < motion.endTime);
    }
    s.outputs = outputs;
    s.coordinates = coordinates;
    s.userVariables = userVariables;
    s.axisParameters = axisParameters;
    s.reportedAxes = reportedAxes;
    s.programRunning = programEnd >= 0 && t < programEnd;
    s.programsStarted = programsStarted;
    s.programEntries = programEntries;
    s.revolverObjective = revolverObjective;
    // Without a wheel, densityInBeam keeps the State's default.
    if (!wheelDensities.isEmpty() && wheelStep > 0)
        s.densityInBeam = wheelDensities[filterAt(positionAt(3, t))];
    s.weakestCrossed = weakestCrossed;
    s.densityAtMoveStart = densityAtMoveStart;
    s.moveByProgram = moveByProgram;
    return s;
}
