#pragma once

#include <QByteArray>
#include <QMap>
#include <QMutex>
#include <QPair>
#include <QString>
#include <QVector>

#include <atomic>
#include <chrono>
#include <thread>

// A TMCL controller card with its installed program, serving the master side
// of a pseudo-terminal on its own thread ("tmclcard"). The host opens
// portName() like the card's USB serial port. As the card's own processor,
// the thread answers within a millisecond whatever the computer does: it is
// scheduled ahead of all time-shared work (real-time, first in first out,
// at the lowest real-time priority) where the process may ask for that;
// elsewhere a busy machine can delay its replies. Motions take time; faults
// can be switched on from any thread, and the frames and the physical state
// can be read from any thread. Positions are whole microsteps. After the
// stop command an axis ramps down with the acceleration its parameters set
// (maximum acceleration, ramp and pulse divisor, as a TMC429 at 16 MHz; none
// set: it stops at once), never past the target of the move it stops, and
// the actual speed it reports is 0 only once it stands.
class SimulatedTmclCard
{
public:
    static constexpr quint16 vendorId = 0x2A3C;
    static constexpr quint16 productId = 0x0100;

    enum class ReplyFault {
        Drop,            // no reply at all
        ErrorStatus,     // the reply carries faultStatus
        CorruptChecksum, // byte 8 off by one
        ShortReply,      // only the first 8 bytes
    };

    struct LoggedFrame
    {
        double msecs = 0; // since the card was made
        bool fromHost = false;
        QByteArray bytes;
    };

    struct State
    {
        QMap<int, int> positions;                  // axis -> microsteps
        QMap<int, bool> moving;                    // axis -> under way
        QMap<QPair<int, int>, bool> outputs;       // (bank, pin) -> on
        QMap<QPair<int, int>, int> coordinates;    // (axis, index) -> value
        QMap<int, int> userVariables;              // index -> value
        QMap<QPair<int, int>, int> axisParameters; // (axis, parameter) -> value
        quint8 reportedAxes = 0;                   // mask of target-reached messages
        bool programRunning = false;
        int programsStarted = 0;
        QVector<int> programEntries;       // in the order started
        int revolverObjective = 0;         // where the program last put axis 4
        double densityInBeam = -1;         // -1 without a wheel geometry
        QVector<double> weakestCrossed;    // per move of the wheel, -1 without geometry
        // As weakestCrossed, per move: the density in the beam at its start
        // (between two filters, the lower), and whether a program's leg made it.
        QVector<double> densityAtMoveStart;
        QVector<bool> moveByProgram;
    };

    SimulatedTmclCard();
    ~SimulatedTmclCard();
    SimulatedTmclCard(const SimulatedTmclCard &) = delete;
    SimulatedTmclCard &operator=(const SimulatedTmclCard &) = delete;

    // Plugs the card in: a new pseudo-terminal, served from now on.
    bool plugIn();
    // Pulls the cable: the master side is closed; state and moves stay.
    void unplug();
    // The device the host opens; empty while unplugged.
    QString portName() const;

    // Fault switches.
    void setSupplyTenthsOfVolts(int value);     // at bank 1, port 8; default 240
    void setProgramVersion(int version);        // default 4
    void setVersionMagic(int magic);            // default 0x0ABC
    void setVersionProgramFinishes(bool finishes);
    void setReplyDelay(int msecs);              // every reply from now on
    // The reply to a command of that number (-1: any) is faulty, after
    // `after` good ones.
    void injectReplyFault(ReplyFault fault, int command = -1, quint8 faultStatus = 4, int after = 0);
    // A target-reached message for mask just before the next reply.
    void sendTargetReachedBeforeNextReply(quint8 mask);
    // Bytes written as they are just before the next reply.
    void sendBeforeNextReply(const QByteArray &bytes);
    // A target-reached message for mask in the same write as the next reply
    // to a command of that number.
    void sendTargetReachedWithReplyTo(int command, quint8 mask);
    void setAxisStalled(int axis, bool stalled);
    void setStepsPerSecond(double steps);       // default 850000: a slide travel in about 0.3 s
    // Run time of program entries without behaviour of their own; -1: never ends.
    void setProgramDuration(int msecs);
    // The wheel of axis 3: filter i sits at coordinate 15 - (i - 1) * step.
    void setFilterWheel(int step, const QVector<double> &densities);
    // Bytes written to the host as they are, outside any exchange.
    void sendRaw(const QByteArray &bytes);
    // The bytes written count times, one every period ms, from now on.
    void sendRepeatedly(const QByteArray &bytes, int count, int periodMsecs);

    QVector<LoggedFrame> frameLog() const;
    // The logged frames from the host only.
    QVector<QByteArray> commandsReceived() const;
    void clearFrameLog();
    State state() const;

private:
    using Clock = std::chrono::steady_clock;

    struct Motion
    {
        bool active = false;
        bool rotating = false;
        double start = 0;
        double startTime = 0;
        double target = 0;     // moves
        double endTime = 0;    // moves
        double velocity = 0;   // rotations, steps per second; ramps: at the start
        bool byProgram = false; // no target-reached message
        double deceleration = 0; // > 0: ramping down to target after a stop, no message
    };

    // One move of a program; the program's moves run one after the other.
    struct Leg
    {
        int axis = 0;
        double target = 0;
        bool toSwitch = false; // marks user variable 10 * axis on arrival
        int objective = -1;    // revolver objective reached, -1: none
    };

    struct Outgoing
    {
        double due = 0;
        QByteArray bytes;
    };

    static void answerAheadOfTheComputer(std::thread &thread);
    void serve();
    void wake();
    double now() const;
    void advance(double t);
    double positionAt(int axis, double t) const;
    double speedAt(int axis, double t) const;
    double decelerationOf(int axis) const;
    void stopAxis(int axis, double t);
    int nextEventIn(double t) const;
    void handleCommand(const QByteArray &frame, double t);
    qint32 execute(quint8 command, quint8 type, quint8 motor, qint32 value, quint8 *status, double t);
    void startProgram(int address, double t);
    void stopProgram(double t);
    void startMove(int axis, double target, double t, bool byProgram);
    void startNextLeg(double t);
    int filterAt(double position) const;
    double lowerDensityAt(double position) const;
    double weakestBetween(double from, double to) const;
    void queue(const QByteArray &bytes, double due);
    void sendDue(double t);
    void closeFds();

    mutable QMutex mutex;
    Clock::time_point epoch;
    std::thread server;
    std::atomic<bool> stopping{false};
    int master = -1;
    int slave = -1;
    int wakePipe[2] = {-1, -1};
    QString slaveName;

    QByteArray incoming;
    QVector<Outgoing> outgoing;
    QVector<LoggedFrame> log;

    // physical state
    QMap<int, double> position;
    QMap<int, Motion> motions;
    QMap<int, bool> stalled;
    QMap<QPair<int, int>, bool> outputs;
    QMap<QPair<int, int>, int> coordinates;
    QMap<int, int> userVariables;
    QMap<QPair<int, int>, int> axisParameters;
    quint8 reportedAxes = 0;
    double programEnd = -1; // < 0: no program; infinity: never ends
    int programsStarted = 0;
    QVector<int> programEntries;
    QVector<Leg> legs;      // of the running program, the first under way
    int revolverObjective = 0;
    int wheelStep = 0;
    QVector<double> wheelDensities;
    QVector<double> weakestCrossed;
    QVector<double> densityAtMoveStart;
    QVector<bool> moveByProgram;

    // switches
    int supply = 240;
    int version = 4;
    int magic = 0x0ABC;
    bool versionFinishes = true;
    int replyDelay = 0;
    bool faultArmed = false;
    ReplyFault fault = ReplyFault::Drop;
    int faultCommand = -1;
    int faultAfter = 0;
    quint8 faultStatus = 4;
    QByteArray beforeNextReply;
    int targetReachedWithReply = -1;
    int targetReachedWithReplyTo = -1;
    double stepsPerSecond = 850000;
    int programDuration = 0;
};
