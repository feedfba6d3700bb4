#include "cardrig.h"
#include "controllerinterface.h"
#include "logcapture.h"
#include "pendingmotion.h"
#include "replytimeout.h"
#include "serialportlister.h"
#include "shorttimeouts.h"
#include "simulatedtmclcard.h"
#include "stepmotor.h"
#include "testenvironment.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QLockFile>
#include <QPointer>
#include <QSerialPort>
#include <QtEndian>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <algorithm>
#include <pthread.h>
#include <pty.h>
#include <sched.h>
#include <unistd.h>
#include <thread>
#include <functional>
#include <memory>
#include <optional>

namespace {

// A frame as the card sends it.
QByteArray cardFrame(quint8 status, quint8 command, qint32 value)
{
    QByteArray frame(8, '\0');
    frame[0] = 2;
    frame[1] = 1;
    frame[2] = char(status);
    frame[3] = char(command);
    qToBigEndian(value, frame.data() + 4);
    quint8 sum = 0;
    for (char byte : frame)
        sum += quint8(byte);
    frame.append(char(sum));
    return frame;
}

QByteArray targetReached(quint8 mask)
{
    return cardFrame(TMCL::STATUS_POSITION_REACHED, TMCL::RTPR, mask);
}

// The lock file QSerialPort takes for a port: "/dev/pts/3" is "LCK..pts_3".
QString portLockName(const QString &port)
{
    return QStringLiteral("LCK..") + port.mid(QStringLiteral("/dev/").size()).replace('/', '_');
}

// Where QSerialPort keeps its port locks, found from the lock of a port held
// open. Another process may still hold the lock of a name just freed: the
// pseudo-terminals passed over stay open until one is found.
QString portLockDirectory()
{
    QVector<int> fds;
    QString found;
    for (int attempt = 0; attempt < 5 && found.isEmpty(); ++attempt) {
        int master = -1;
        int slave = -1;
        char name[128] = {};
        if (openpty(&master, &slave, name, nullptr, nullptr) != 0)
            break;
        fds << master << slave;
        QSerialPort port(QString::fromLocal8Bit(name));
        if (!port.open(QIODevice::ReadWrite))
            continue;
        for (const QString &directory : {QStringLiteral("/var/lock"), QStringLiteral("/run/lock"),
                                         QStringLiteral("/etc/locks"), QStringLiteral("/var/spool/locks"),
                                         QStringLiteral("/var/spool/uucp"), QStringLiteral("/tmp"),
                                         QStringLiteral("/var/tmp"), QDir::tempPath()}) {
            if (QFileInfo::exists(directory + '/' + portLockName(QString::fromLocal8Bit(name)))) {
                found = directory;
                break;
            }
        }
    }
    for (int fd : fds)
        ::close(fd);
    return found;
}

using Operation = std::function<void(ControllerInterface &)>;
// Disturbs the link between card and controller.
using Disturbance = std::function<void(SimulatedTmclCard &, ControllerInterface &)>;

} // namespace

Q_DECLARE_METATYPE(Operation)
Q_DECLARE_METATYPE(Disturbance)
Q_DECLARE_METATYPE(SimulatedTmclCard::ReplyFault)

class TestControllerInterface : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        isolateTestEnvironment(QStringLiteral("tst_controllerinterface"), settings.path());
        allowSlowCardReplies();
        qRegisterMetaType<QVector<int>>();
    }

    void init()
    {
        cards.clear();
        addCard();
        controller.reset(new ControllerInterface);
    }

    void cleanup()
    {
        controller.reset();
        removeCardLister();
        cards.clear();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void supplyVoltageThreshold_data()
    {
        QTest::addColumn<int>("supply");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("23.9 V") << 239 << false;
        QTest::newRow("24.0 V") << 240 << true;
        QTest::newRow("no supply") << 0 << false;
    }

    void supplyVoltageThreshold()
    {
        QFETCH(int, supply);
        QFETCH(bool, accepted);
        card().setSupplyTenthsOfVolts(supply);
        LogCapture log;
        QCOMPARE(connectController(*controller), accepted);
        QCOMPARE(controller->isConnected(), accepted);
        const QString warning = QStringLiteral("supply voltage has been removed, considering card disconnected: %1")
                                    .arg(supply / 10.0);
        QCOMPARE(log.warnings().contains(warning), !accepted);
        // Without supply the card's program is never started.
        QCOMPARE(card().state().programsStarted, accepted ? 1 : 0);
    }

    void programVersion_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<int>("magic");
        QTest::addColumn<bool>("finishes");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QStringList>("warnings");

        const auto refused = [](int version) {
            return QStringList{
                QStringLiteral("Firmware on card has TMCL program version number %1, refusing to communicate with it.")
                    .arg(version),
                QStringLiteral("(required is at least version 4)"),
                QStringLiteral("Please flash a new version of the TMCL program using the TMCL IDE first.")};
        };
        QTest::newRow("version 3") << 3 << 0x0ABC << true << false << refused(3);
        QTest::newRow("version 4") << 4 << 0x0ABC << true << true << QStringList();
        QTest::newRow("version 7") << 7 << 0x0ABC << true << true << QStringList();
        QTest::newRow("bad magic") << 4 << 0x0ABD << true << false
                                   << QStringList{"Invalid firmware version magic"} + refused(0);
        QTest::newRow("never finishes") << 4 << 0x0ABC << false << false
                                        << QStringList{"Timed out waiting for firmware version"} + refused(0);
    }

    void programVersion()
    {
        QFETCH(int, version);
        QFETCH(int, magic);
        QFETCH(bool, finishes);
        QFETCH(bool, accepted);
        QFETCH(QStringList, warnings);

        card().setProgramVersion(version);
        card().setVersionMagic(magic);
        card().setVersionProgramFinishes(finishes);
        LogCapture log;
        QElapsedTimer elapsed;
        elapsed.start();
        QCOMPARE(connectController(*controller), accepted);
        const qint64 msecs = elapsed.elapsed();
        QCOMPARE(controller->isConnected(), accepted);
        QCOMPARE(log.warnings(), warnings);
        QCOMPARE(card().state().userVariables.value(255), magic << 16 | version);
        if (!finishes) {
            QVERIFY2(msecs >= 1900 && msecs < 4000, qPrintable(QString::number(msecs)));
        }
        // Only an accepted card is asked for target-reached messages of axes 0 to 5.
        QCOMPARE(card().state().reportedAxes, quint8(accepted ? 63 : 0));
    }

    // A link lost while the version program runs is not polled for 2 s:
    // the failed poll is the last.
    void linkLostDuringVersionRead()
    {
        card().injectReplyFault(SimulatedTmclCard::ReplyFault::ErrorStatus, TMCL::CTLGetApplicationStatus);
        LogCapture log;
        QVERIFY(!connectController(*controller));
        QCOMPARE(received(card(), TMCL::CTLGetApplicationStatus).size(), 1);
        QVERIFY(!controller->isConnected());
        QVERIFY(log.warnings().size() < 12);
        QVERIFY(log.warnings().contains("Timed out waiting for firmware version"));
        QVERIFY(connectController(*controller));
    }

    // The version program never finishes: the 2 s of polling run from the
    // event loop, which goes on serving a 10 ms timer between the polls.
    void versionReadKeepsTheEventLoopRunning()
    {
        card().setVersionProgramFinishes(false);
        // A plain event loop, as the program runs one: no sleeps between passes.
        QEventLoop loop;
        int ticksWhilePolled = 0;
        int polledAtLastTick = 0;
        QTimer ticker;
        ticker.setInterval(10);
        connect(&ticker, &QTimer::timeout, [&] {
            if (!controller->isConnecting()) {
                loop.quit();
                return;
            }
            // A tick between two polls that the card answered.
            const int polled = received(card(), TMCL::CTLGetApplicationStatus).size();
            if (polled > polledAtLastTick && polledAtLastTick > 0)
                ++ticksWhilePolled;
            polledAtLastTick = polled;
        });
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        QElapsedTimer elapsed;
        elapsed.start();
        ticker.start();
        QVERIFY(!controller->tryConnect());
        QVERIFY(controller->isConnecting());
        loop.exec();
        QVERIFY(!controller->isConnecting());
        const qint64 msecs = elapsed.elapsed();
        QVERIFY(!controller->isConnected());
        QVERIFY2(msecs >= 1900, qPrintable(QString::number(msecs)));
        QVERIFY2(ticksWhilePolled >= 2, qPrintable(QString::number(ticksWhilePolled)));
    }

    // Every later answer belongs to its command, moves report their real
    // outcome, and the link stays up.
    void linkKeepsItsFraming_data()
    {
        QTest::addColumn<Disturbance>("disturb");
        QTest::addColumn<bool>("reconnects"); // the disturbance itself drops the link once

        const auto heard = [](SimulatedTmclCard &card, const QByteArray &bytes) {
            if (!QTest::qWaitFor([&] { return !card.frameLog().isEmpty() && card.frameLog().last().bytes == bytes; }))
                qWarning("bytes not sent");
            QTest::qWait(50); // into the controller's buffer
        };
        QTest::newRow("stray bytes") << Disturbance([heard](SimulatedTmclCard &card, ControllerInterface &) {
            const QByteArray stray = QByteArray::fromHex("0201640600");
            card.sendRaw(stray);
            heard(card, stray);
        }) << false;
        QTest::newRow("target reached split across an exchange")
            << Disturbance([heard](SimulatedTmclCard &card, ControllerInterface &controller) {
                   const QByteArray frame = targetReached(0x40);
                   QSignalSpy reached(&controller, &ControllerInterface::axisPositionReached);
                   card.sendRaw(frame.left(4));
                   heard(card, frame.left(4));
                   card.sendBeforeNextReply(frame.mid(4));
                   if (controller.getAnalogInput(1, 8) != 240 || reached.count() != 1)
                       qWarning("split frame not heard");
               })
            << false;
        // A reply to an earlier command comes right before the next reply.
        QTest::newRow("late reply") << Disturbance([](SimulatedTmclCard &card, ControllerInterface &controller) {
            card.sendBeforeNextReply(cardFrame(TMCL::STATUS_SUCCESS, TMCL::SIO, 1));
            if (controller.getAnalogInput(1, 8) != 240)
                qWarning("late reply taken as the answer");
        }) << false;
        QTest::newRow("reply after its exchange gave up")
            << Disturbance([](SimulatedTmclCard &card, ControllerInterface &controller) {
                   card.setReplyDelay(400);
                   ControllerInterface::setReplyTimeout(ControllerInterface::defaultReplyTimeout);
                   controller.storeCoordinate(2, 4, 777); // given up after 250 ms
                   allowSlowCardReplies();
                   card.setReplyDelay(0);
                   if (!connectController(controller))
                       qWarning("no new connection");
                   const QByteArray late = cardFrame(TMCL::STATUS_SUCCESS, TMCL::SCO, 777);
                   const bool sent = QTest::qWaitFor([&] {
                       const QVector<SimulatedTmclCard::LoggedFrame> log = card.frameLog();
                       return std::any_of(log.cbegin(), log.cend(), [&](const SimulatedTmclCard::LoggedFrame &f) {
                           return !f.fromHost && f.bytes == late;
                       });
                   });
                   if (!sent)
                       qWarning("late reply not sent");
               })
            << true;
        QTest::newRow("flood of status frames")
            << Disturbance([](SimulatedTmclCard &card, ControllerInterface &) {
                   card.sendRepeatedly(cardFrame(TMCL::STATUS_SUCCESS, TMCL::CTLGetApplicationStatus, 1), 400, 1);
               })
            << false;
    }

    void linkKeepsItsFraming()
    {
        QFETCH(Disturbance, disturb);
        QFETCH(bool, reconnects);
        QVERIFY(connectController(*controller));
        controller->setAxisParameter(TMCL::ActualPosition, 5, 4321);
        QSignalSpy disconnected(controller.get(), &ControllerInterface::disconnected);
        disturb(card(), *controller);
        QCOMPARE(disconnected.count() > 0, reconnects);
        QVERIFY(controller->isConnected());
        disconnected.clear();

        card().setStepsPerSecond(20000);
        const int start = controller->actualPosition(1);
        Outcome move(controller->moveRelative(2000, 1)); // 0.1 s
        for (int i = 0; i < 63; ++i) {
            controller->setAxisParameter(TMCL::ActualPosition, 5, 1000 + i);
            QCOMPARE(controller->actualPosition(5), 1000 + i);
        }
        QCOMPARE(controller->getAnalogInput(1, 8), 240);
        QCOMPARE(controller->getUserVariable(255), 0x0ABC << 16 | 4);
        QTRY_COMPARE_WITH_TIMEOUT(move.results, QList<bool>{true}, 5000);
        QCOMPARE(controller->actualPosition(1), start + 2000);
        QVERIFY(controller->isConnected());
        QCOMPARE(disconnected.count(), 0);
    }

    void operationsSendTheirFrames_data()
    {
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<QByteArray>("frame");

        QTest::newRow("moveRelative") << Operation([](ControllerInterface &c) { c.moveRelative(-180000, 3); })
                                      << commandFrame(TMCL::MVP, 1, 3, -180000);
        QTest::newRow("rotateRight") << Operation([](ControllerInterface &c) { c.rotateRight(500, 2); })
                                     << commandFrame(TMCL::ROR, 0, 2, 500);
        QTest::newRow("rotateLeft") << Operation([](ControllerInterface &c) { c.rotateLeft(700, 1); })
                                    << commandFrame(TMCL::ROL, 0, 1, 700);
        QTest::newRow("stopMotor") << Operation([](ControllerInterface &c) { c.stopMotor(4); })
                                   << commandFrame(TMCL::MST, 0, 4, 0);
        QTest::newRow("setAxisParameter")
            << Operation([](ControllerInterface &c) { c.setAxisParameter(TMCL::MaximumCurrent, 2, 120); })
            << commandFrame(TMCL::SAP, 6, 2, 120);
        QTest::newRow("getAxisParameter")
            << Operation([](ControllerInterface &c) { c.getAxisParameter(TMCL::MicrostepResolution, 1); })
            << commandFrame(TMCL::GAP, 140, 1, 0);
        QTest::newRow("actualPosition") << Operation([](ControllerInterface &c) { c.actualPosition(5); })
                                        << commandFrame(TMCL::GAP, 1, 5, 0);
        QTest::newRow("getUserVariable") << Operation([](ControllerInterface &c) { c.getUserVariable(30); })
                                         << commandFrame(TMCL::GGP, 30, 2, 0);
        QTest::newRow("getAnalogInput") << Operation([](ControllerInterface &c) { c.getAnalogInput(1, 3); })
                                        << commandFrame(TMCL::GIO, 3, 1, 0);
        QTest::newRow("setGPIO on") << Operation([](ControllerInterface &c) { c.setGPIO(2, 5, true); })
                                    << commandFrame(TMCL::SIO, 5, 2, 1);
        QTest::newRow("setGPIO off") << Operation([](ControllerInterface &c) { c.setGPIO(2, 5, false); })
                                     << commandFrame(TMCL::SIO, 5, 2, 0);
        QTest::newRow("storeCoordinate") << Operation([](ControllerInterface &c) { c.storeCoordinate(15, 3, -4200); })
                                         << commandFrame(TMCL::SCO, 15, 3, -4200);
        QTest::newRow("requestTargetPositionReached")
            << Operation([](ControllerInterface &c) { c.requestTargetPositionReached(5); })
            << commandFrame(TMCL::RTPR, 1, 0, 5);
        QTest::newRow("executeTMCLProgram") << Operation([](ControllerInterface &c) { c.executeTMCLProgram(15); })
                                            << commandFrame(TMCL::CTLRunApplication, 1, 0, 15);
        QTest::newRow("pollApplicationStatus")
            << Operation([](ControllerInterface &c) { c.pollApplicationStatus(); })
            << commandFrame(TMCL::CTLGetApplicationStatus, 1, 0, 0);
    }

    void operationsSendTheirFrames()
    {
        QFETCH(Operation, operation);
        QFETCH(QByteArray, frame);
        QVERIFY(connectController(*controller));
        card().clearFrameLog();
        operation(*controller);
        const QVector<QByteArray> commands = card().commandsReceived();
        QVERIFY(!commands.isEmpty());
        QCOMPARE(commands.last().toHex(), frame.toHex());
        QVERIFY(controller->isConnected());
    }

    void operationsReadTheCard()
    {
        QVERIFY(connectController(*controller));
        controller->setAxisParameters({{TMCL::MaximumCurrent, 100}, {TMCL::ActualPosition, -2500}}, 2);
        QCOMPARE(controller->actualPosition(2), -2500);
        QCOMPARE(controller->getAxisParameter(TMCL::MaximumCurrent, 2), 100);
        QCOMPARE(controller->getAnalogInput(1, 8), 240);
        controller->setGPIO(2, 1, true);
        controller->storeCoordinate(2, 4, 777);
        const SimulatedTmclCard::State state = card().state();
        QCOMPARE(state.outputs.value({2, 1}), true);
        QCOMPARE(state.coordinates.value({4, 2}), 777);
        // ascending parameter order
        const QVector<QByteArray> parameters = received(card(), TMCL::SAP);
        QCOMPARE(parameters.size(), 2);
        QCOMPARE(quint8(parameters[0][2]), quint8(TMCL::ActualPosition));
        QCOMPARE(quint8(parameters[1][2]), quint8(TMCL::MaximumCurrent));
    }

    void moveCompletesWhenTheCardReportsTheTarget()
    {
        QVERIFY(connectController(*controller));
        card().setStepsPerSecond(20000);
        Outcome move(controller->moveRelative(4000, 1)); // 0.2 s
        Outcome immediate(controller->moveRelative(1, 2)); // reached with the reply
        QTRY_COMPARE(immediate.results, QList<bool>{true});
        QTRY_COMPARE(move.results, QList<bool>{true});
        QCOMPARE(card().state().positions.value(1), 4000);
        QTRY_VERIFY(move.watched.isNull());
        // The axes accept new moves.
        Outcome again(controller->moveRelative(-4000, 1));
        QTRY_COMPARE(again.results, QList<bool>{true});
        QCOMPARE(controller->actualPosition(1), 0);
    }

    // The message follows the reply in one chunk: the transaction reads the
    // reply only, the message must still be heard.
    void targetReachedRightAfterReply()
    {
        QVERIFY(connectController(*controller));
        card().setAxisStalled(1, true); // only the early message can complete the move
        card().sendTargetReachedWithReplyTo(TMCL::MVP, 0x02);
        Outcome move(controller->moveRelative(100, 1));
        QTRY_COMPARE_WITH_TIMEOUT(move.results, QList<bool>{true}, 5000);
    }

    // A short move ends while its command's reply is still on the way
    // (slow replies): the card reports the target before the reply, and the
    // move completes as it did on the card, long before its time-out.
    void moveEndedBeforeItsReply_data()
    {
        QTest::addColumn<int>("replyDelay"); // ms
        QTest::newRow("100 ms replies") << 100;
        QTest::newRow("250 ms replies") << 250;
    }

    void moveEndedBeforeItsReply()
    {
        QFETCH(int, replyDelay);
        const ShortInstrumentTimeouts shortTimeouts(4000);
        QVERIFY(connectController(*controller));
        card().setStepsPerSecond(20e6);
        card().setReplyDelay(replyDelay);
        QSignalSpy ended(controller.get(), &ControllerInterface::motionEnded);
        Outcome move(controller->moveRelative(51200, 3)); // about 3 ms on the card
        QTRY_VERIFY_WITH_TIMEOUT(!move.results.isEmpty(), 20000);
        QCOMPARE(move.results, QList<bool>{true});
        QCOMPARE(card().state().positions.value(3), 51200);
        QVERIFY(!controller->isAxisBusy(3));
        QTRY_COMPARE(ended.size(), 1);
        // Nothing stopped it on the card.
        QVERIFY(received(card(), TMCL::MST).isEmpty());
        QVERIFY(controller->isConnected());
    }

    void targetReachedInsteadOfReply()
    {
        QVERIFY(connectController(*controller));
        controller->setAxisParameter(TMCL::ActualPosition, 0, 1234);
        QSignalSpy reached(controller.get(), &ControllerInterface::axisPositionReached);
        card().sendTargetReachedBeforeNextReply(10);
        QCOMPARE(controller->actualPosition(0), 1234);
        QCOMPARE(reached.count(), 2);
        QCOMPARE(reached[0].first().toInt(), 1);
        QCOMPARE(reached[1].first().toInt(), 3);
        QVERIFY(controller->isConnected());
    }

    void framesOutsideATransaction()
    {
        QVERIFY(connectController(*controller));
        QSignalSpy reached(controller.get(), &ControllerInterface::axisPositionReached);
        const QByteArray third = targetReached(0x02);
        card().sendRaw(targetReached(0x01) + targetReached(0x24) + third.left(4));
        QTRY_COMPARE(reached.count(), 3);
        QCOMPARE(reached[0].first().toInt(), 0);
        QCOMPARE(reached[1].first().toInt(), 2);
        QCOMPARE(reached[2].first().toInt(), 5);
        QTest::qWait(50);
        QCOMPARE(reached.count(), 3); // four bytes wait for the rest
        card().sendRaw(third.mid(4));
        QTRY_COMPARE(reached.count(), 4);
        QCOMPARE(reached[3].first().toInt(), 1);
        QVERIFY(controller->isConnected());
    }

    void busyAxisRefusesWithoutAWord()
    {
        QVERIFY(connectController(*controller));
        card().setStepsPerSecond(10000);
        Outcome first(controller->moveRelative(3000, 2)); // 0.3 s
        LogCapture log;
        card().clearFrameLog();
        Outcome second(controller->moveRelative(100, 2));
        controller->rotateLeft(100, 2);
        QTRY_COMPARE(second.results, QList<bool>{false});
        QVERIFY(received(card(), TMCL::MVP).isEmpty());
        QVERIFY(received(card(), TMCL::ROL).isEmpty());
        QCOMPARE(log.warnings(), QStringList());
        QTRY_COMPARE(first.results, QList<bool>{true});
        QCOMPARE(card().state().positions.value(2), 3000);
    }

    // A move stopped on the card has ended short of its target: it fails at
    // once, not at its time-out, also when its end message never came.
    void stoppedMoveFailsAtOnce_data()
    {
        QTest::addColumn<bool>("held");
        QTest::newRow("axis held") << true;
        QTest::newRow("end message lost") << false;
    }

    void stoppedMoveFailsAtOnce()
    {
        QFETCH(bool, held);
        const ShortInstrumentTimeouts longMoves(600000);
        QVERIFY(connectController(*controller));
        if (held)
            card().setAxisStalled(4, true);
        else
            controller->requestTargetPositionReached(quint8(63 & ~(1 << 4)));
        Outcome move(controller->moveRelative(500, 4));
        QVERIFY(controller->isAxisBusy(4));
        if (!held)
            QTRY_VERIFY(!card().state().moving.value(4));
        controller->stopMotor(4);
        QTRY_COMPARE(move.results, QList<bool>{false});
        QVERIFY(!controller->isAxisBusy(4));
        card().setAxisStalled(4, false);
        controller->requestTargetPositionReached(63);
        Outcome next(controller->moveRelative(10, 4));
        QTRY_COMPARE(next.results, QList<bool>{true});
    }

    // After the stop command the card ramps the axis down with the
    // acceleration its parameters set (none set: it stops at once) and
    // reports a speed until it stands, at a whole step: a move started from
    // the position read starts there, and the card records the density in
    // the beam at each move's start as it is.
    void stoppedAxisRampsDownToAWholeStep_data()
    {
        QTest::addColumn<bool>("ramps");
        QTest::addColumn<int>("longestRunOut"); // microsteps
        QTest::newRow("no acceleration set") << false << 0;
        // 400 000 microsteps a second, 400 / 2^(5 + 2 + 29) * (16 MHz)^2 a second squared.
        QTest::newRow("motor parameters") << true << 53688;
    }

    void stoppedAxisRampsDownToAWholeStep()
    {
        QFETCH(bool, ramps);
        QFETCH(int, longestRunOut);
        QVERIFY(connectController(*controller));
        const int step = 51200;
        const int filter1 = 33000; // ND 100, between ND 3.0 and ND 1.0
        card().setFilterWheel(step, {3.0, 100.0, 1.0, 0.6, 0.0});
        controller->storeCoordinate(15, 3, filter1);
        if (ramps)
            controller->setAxisParameters(StepMotor::defaultAxisParameters(), 3);
        controller->setAxisParameter(TMCL::ActualPosition, 3, filter1);
        card().setStepsPerSecond(400000);
        Outcome move(controller->moveRelative(-2 * step, 3)); // towards ND 0.6
        QVERIFY(QTest::qWaitFor([&] { return card().state().positions.value(3) <= filter1 - 20000; }, 10000));
        controller->stopMotor(3);
        const int atStop = controller->actualPosition(3);
        QCOMPARE(controller->getAxisParameter(TMCL::ActualSpeed, 3) != 0, ramps);
        QTRY_COMPARE(controller->getAxisParameter(TMCL::ActualSpeed, 3), 0);
        QVERIFY(!card().state().moving.value(3));
        const int stood = controller->actualPosition(3);
        QVERIFY2(atStop - stood >= (ramps ? 1 : 0) && atStop - stood <= longestRunOut,
                 qPrintable(QString::number(atStop - stood)));
        QTRY_COMPARE(move.results, QList<bool>{false});

        Outcome back(controller->moveRelative(filter1 - stood, 3));
        QTRY_COMPARE(back.results, QList<bool>{true});
        Outcome on(controller->moveRelative(step, 3));
        QTRY_COMPARE(on.results, QList<bool>{true});
        const SimulatedTmclCard::State state = card().state();
        const double betweenFilters = stood >= filter1 - step ? 1.0 : 0.6;
        QCOMPARE(state.densityAtMoveStart, (QVector<double>{100.0, betweenFilters, 100.0}));
        QCOMPARE(state.densityInBeam, 3.0);
        QCOMPARE(controller->actualPosition(3), filter1 + step);
    }

    void rotationKeepsTheAxisBusyUntilStopped()
    {
        QVERIFY(connectController(*controller));
        controller->rotateRight(1000, 4);
        QVERIFY(card().state().moving.value(4));
        Outcome refused(controller->moveRelative(10, 4));
        QTRY_COMPARE(refused.results, QList<bool>{false});
        controller->stopMotor(4);
        QVERIFY(!card().state().moving.value(4));
        Outcome accepted(controller->moveRelative(10, 4));
        QTRY_COMPARE(accepted.results, QList<bool>{true});
    }

    void programWhileProgramRuns()
    {
        QVERIFY(connectController(*controller));
        card().setProgramDuration(300);
        Outcome first(controller->executeTMCLProgram(20));
        LogCapture log;
        Outcome second(controller->executeTMCLProgram(21));
        QTRY_COMPARE(second.results, QList<bool>{false});
        QCOMPARE(log.warnings(), QStringList{"Not executing TMCL program: card busy or no supply connected"});
        QCOMPARE(received(card(), TMCL::CTLRunApplication).size(), 2); // version program and the first
        QTRY_COMPARE(first.results, QList<bool>{true});
        Outcome third(controller->executeTMCLProgram(21));
        QTRY_COMPARE(third.results, QList<bool>{true});
    }

    // Both kinds of notifier time out in one run, not before the motion
    // time-out. The program given up is stopped on the card: the card's
    // program slot is free at once, and no poll follows.
    void stalledMoveAndOverlongProgramTimeOut()
    {
        const ShortInstrumentTimeouts shortTimeouts;
        QVERIFY(connectController(*controller));
        card().setAxisStalled(1, true);
        card().setProgramDuration(-1);
        QSignalSpy givenUp(controller.get(), &ControllerInterface::programGivenUp);
        QElapsedTimer elapsed;
        elapsed.start();
        Outcome move(controller->moveRelative(500, 1));
        Outcome program(controller->executeTMCLProgram(20));
        QTRY_COMPARE_WITH_TIMEOUT(move.results, QList<bool>{false}, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(program.results, QList<bool>{false}, 20000);
        // A coarse timer fires up to 5 % early.
        QVERIFY2(elapsed.elapsed() >= ControllerInterface::motionTimeout() * 95 / 100,
                 qPrintable(QString::number(elapsed.elapsed())));

        QCOMPARE(received(card(), TMCL::CTLStopApplication).size(), 1);
        QVERIFY(!card().state().programRunning);
        QVERIFY(!controller->isAxisBusy(ControllerInterface::programAxis));
        QCOMPARE(givenUp.size(), 1);
        QCOMPARE(givenUp.at(0).at(0).toInt(), 20);
        QVERIFY(givenUp.at(0).at(1).value<QVector<int>>().isEmpty()); // the entry drives no axis
        const int lastPolls = received(card(), TMCL::CTLGetApplicationStatus).size();
        QTest::qWait(300);
        QCOMPARE(received(card(), TMCL::CTLGetApplicationStatus).size(), lastPolls);
        QVERIFY(controller->isConnected());
        card().setAxisStalled(1, false);
        card().setProgramDuration(0);
        Outcome nextMove(controller->moveRelative(500, 1));
        Outcome nextProgram(controller->executeTMCLProgram(21));
        QTRY_COMPARE(nextMove.results, QList<bool>{true});
        QTRY_COMPARE(nextProgram.results, QList<bool>{true});
    }

    // A program whose axis stalls is given up after its time-out and
    // stopped on the card: the program ends there, the slot is free for
    // every other program, the axis it left unfinished is named, and its
    // position counts as moved.
    void givenUpProgramFreesTheCard_data()
    {
        QTest::addColumn<int>("entry");
        QTest::addColumn<int>("stalledAxis");
        QTest::addColumn<int>("otherAxis"); // moves beside the program; -1: the program drives all
        QTest::newRow("wheel's reference run") << 3 << 3 << 1;
        QTest::newRow("referencing of all axes") << 15 << 2 << -1;
    }

    void givenUpProgramFreesTheCard()
    {
        QFETCH(int, entry);
        QFETCH(int, stalledAxis);
        QFETCH(int, otherAxis);
        QVERIFY(connectController(*controller));
        card().setAxisStalled(stalledAxis, true);
        QSignalSpy givenUp(controller.get(), &ControllerInterface::programGivenUp);
        std::unique_ptr<Outcome> program;
        {
            const ShortInstrumentTimeouts shortTimeouts;
            program = std::make_unique<Outcome>(controller->executeTMCLProgram(entry));
        }
        QTRY_VERIFY_WITH_TIMEOUT(card().state().programRunning, 5000);
        // A move of an axis the program does not drive, still under way when
        // the program is given up, with the product's time-out.
        std::unique_ptr<Outcome> otherMove;
        if (otherAxis >= 0) {
            card().setStepsPerSecond(50000);
            otherMove = std::make_unique<Outcome>(controller->moveRelative(250000, quint8(otherAxis)));
        }
        const quint64 movesWhileRunning = controller->axisMoves(quint8(stalledAxis));
        QTRY_COMPARE_WITH_TIMEOUT(program->results, QList<bool>{false}, 20000);

        QCOMPARE(received(card(), TMCL::CTLStopApplication).size(), 1);
        QVERIFY(!card().state().programRunning);
        // Ending the program alone would leave its move going on the card:
        // the axis it drives is stopped with it.
        QVERIFY(!card().state().moving.value(stalledAxis));
        if (otherMove) {
            QVERIFY(card().state().moving.value(otherAxis));
            QVERIFY(controller->isAxisBusy(quint8(otherAxis)));
            QTRY_COMPARE_WITH_TIMEOUT(otherMove->results, QList<bool>{true}, 20000);
        }
        QVERIFY(!controller->isAxisBusy(ControllerInterface::programAxis));
        QVERIFY(!controller->isAxisBusy(quint8(stalledAxis)));
        QVERIFY(controller->axisMoves(quint8(stalledAxis)) > movesWhileRunning);
        QCOMPARE(givenUp.size(), 1);
        QCOMPARE(givenUp.at(0).at(0).toInt(), entry);
        QCOMPARE(givenUp.at(0).at(1).value<QVector<int>>(), QVector<int>{stalledAxis});
        QVERIFY(controller->isConnected());

        card().setAxisStalled(stalledAxis, false);
        Outcome revolverStep(controller->executeTMCLProgram(7));
        QTRY_COMPARE_WITH_TIMEOUT(revolverStep.results, QList<bool>{true}, 5000);
    }

    // A move not ended within its time-out is stopped on the card: freed,
    // the axis does not finish it unseen.
    void timedOutMoveIsStoppedOnTheCard()
    {
        const ShortInstrumentTimeouts shortTimeouts;
        QVERIFY(connectController(*controller));
        card().setAxisStalled(1, true);
        Outcome move(controller->moveRelative(4000, 1));
        const quint64 movesWhileRunning = controller->axisMoves(1);
        QTRY_COMPARE_WITH_TIMEOUT(move.results, QList<bool>{false}, 20000);
        QCOMPARE(received(card(), TMCL::MST), (QVector<QByteArray>{commandFrame(TMCL::MST, 0, 1, 0)}));
        QVERIFY(controller->axisMoves(1) > movesWhileRunning);
        QVERIFY(!controller->isAxisBusy(1));
        card().setAxisStalled(1, false);
        QVERIFY(!card().state().moving.value(1));
        QCOMPARE(card().state().positions.value(1), 0);
        QVERIFY(controller->isConnected());
    }

    // A failed exchange drops the link; a new connection starts clean.
    void replyFaults_data()
    {
        QTest::addColumn<SimulatedTmclCard::ReplyFault>("fault");
        QTest::addColumn<int>("delay");
        QTest::addColumn<bool>("productTimeout"); // else the healthy card's
        QTest::addColumn<QString>("warning");

        const QString timedOut
            = QStringLiteral("timeout: no reply received from TMCL-6110 Controller Card after %1 "
                             "(received only  %2 bytes)");
        QTest::newRow("error status") << SimulatedTmclCard::ReplyFault::ErrorStatus << 0 << false
                                      << "Reply claims failure, disconnecting";
        // The eight bytes must arrive before the time-out, also on a busy machine.
        QTest::newRow("8-byte reply") << SimulatedTmclCard::ReplyFault::ShortReply << 0 << false
                                      << timedOut.arg(healthyCardReplyTimeout).arg(8);
        QTest::newRow("no reply") << SimulatedTmclCard::ReplyFault::Drop << 0 << true << timedOut.arg(250).arg(0);
        QTest::newRow("late reply") << SimulatedTmclCard::ReplyFault::CorruptChecksum << 400 << true
                                    << timedOut.arg(250).arg(0);
        // Its bytes are dropped as no frame: no answer.
        QTest::newRow("wrong checksum") << SimulatedTmclCard::ReplyFault::CorruptChecksum << 0 << false
                                        << "dropped 1 bytes that form no TMCL frame";
    }

    void replyFaults()
    {
        QFETCH(SimulatedTmclCard::ReplyFault, fault);
        QFETCH(int, delay);
        QFETCH(bool, productTimeout);
        QFETCH(QString, warning);

        QVERIFY(connectController(*controller));
        card().setStepsPerSecond(10000);
        card().setAxisStalled(0, true); // the move is under way when the link drops
        Outcome move(controller->moveRelative(5000, 0)); // 0.5 s
        controller->setAxisParameter(TMCL::ActualPosition, 3, 99);
        QSignalSpy disconnected(controller.get(), &ControllerInterface::disconnected);
        card().injectReplyFault(fault, TMCL::GAP);
        card().setReplyDelay(delay);
        LogCapture log;
        if (productTimeout)
            ControllerInterface::setReplyTimeout(ControllerInterface::defaultReplyTimeout);
        const int value = controller->actualPosition(3);
        allowSlowCardReplies();
        card().setReplyDelay(0);
        QCOMPARE(value, 0);
        QVERIFY(!controller->isConnected());
        QCOMPARE(disconnected.count(), 1); // one drop, said once
        QVERIFY2(log.warnings().contains(warning), qPrintable(log.warnings().join('\n')));
        QVERIFY(log.warnings().contains("communication error with motor controller card, closing serial port"));
        QTRY_COMPARE(move.results, QList<bool>{false});
        card().setAxisStalled(0, false);
        // Down: every request fails without a frame.
        card().clearFrameLog();
        Outcome refused(controller->moveRelative(10, 1));
        QTRY_COMPARE(refused.results, QList<bool>{false});
        QVERIFY(card().commandsReceived().isEmpty());
        // A new connection starts clean.
        QVERIFY(connectController(*controller));
        QTRY_VERIFY(!card().state().moving.value(0));
        Outcome again(controller->moveRelative(100, 0));
        QTRY_COMPARE(again.results, QList<bool>{true});
        QCOMPARE(controller->actualPosition(3), 99);
    }

    // A failed exchange inside an operation that looks at its reply itself
    // (the supply check before a move, the running program's status poll)
    // drops the link once: one disconnected, one closing of the port, and
    // no command follows on the card.
    void oneDropOneDisconnected_data()
    {
        QTest::addColumn<SimulatedTmclCard::ReplyFault>("fault");
        QTest::addColumn<bool>("poll"); // else the supply check of a move
        QTest::newRow("supply check, no reply") << SimulatedTmclCard::ReplyFault::Drop << false;
        QTest::newRow("supply check, error status") << SimulatedTmclCard::ReplyFault::ErrorStatus << false;
        QTest::newRow("status poll, no reply") << SimulatedTmclCard::ReplyFault::Drop << true;
        QTest::newRow("status poll, error status") << SimulatedTmclCard::ReplyFault::ErrorStatus << true;
    }

    void oneDropOneDisconnected()
    {
        QFETCH(SimulatedTmclCard::ReplyFault, fault);
        QFETCH(bool, poll);
        QVERIFY(connectController(*controller));
        std::optional<Outcome> program;
        if (poll) {
            card().setProgramDuration(-1); // runs until the link drops
            program.emplace(controller->executeTMCLProgram(20));
            QTRY_VERIFY(card().state().programRunning);
        }
        QSignalSpy disconnected(controller.get(), &ControllerInterface::disconnected);
        LogCapture log;
        card().clearFrameLog();
        card().injectReplyFault(fault, poll ? TMCL::CTLGetApplicationStatus : TMCL::GIO);
        ControllerInterface::setReplyTimeout(ControllerInterface::defaultReplyTimeout);
        std::optional<Outcome> move;
        if (!poll)
            move.emplace(controller->moveRelative(100, 1));
        QTRY_VERIFY_WITH_TIMEOUT(!controller->isConnected(), 10000);
        allowSlowCardReplies();
        QCOMPARE(disconnected.count(), 1);
        QCOMPARE(log.warnings().count("communication error with motor controller card, closing serial port"), 1);
        if (move)
            QTRY_COMPARE(move->results, QList<bool>{false});
        if (program)
            QTRY_COMPARE(program->results, QList<bool>{false});
        QVERIFY(received(card(), TMCL::MVP).isEmpty());
        QVERIFY(!card().state().moving.value(1));
    }

    // The window's thread is held past the reply's time-out inside an
    // exchange (by a receiver of the card's message) while the reply comes:
    // the reply in the port is taken, the link stays.
    void replyInThePortPastTheTimeoutIsTaken()
    {
        QVERIFY(connectController(*controller));
        QSignalSpy disconnected(controller.get(), &ControllerInterface::disconnected);
        const QByteArray message = targetReached(0x08);
        const QByteArray reply = cardFrame(TMCL::STATUS_SUCCESS, TMCL::GIO, 240);
        const auto sent = [this](const QByteArray &bytes) {
            const QVector<SimulatedTmclCard::LoggedFrame> log = card().frameLog();
            return std::any_of(log.cbegin(), log.cend(), [&](const SimulatedTmclCard::LoggedFrame &frame) {
                return !frame.fromHost && frame.bytes == bytes;
            });
        };
        // The message waits in the port; the exchange reads it before the reply comes.
        card().clearFrameLog();
        card().sendRaw(message);
        const QDeadlineTimer deadline(10000);
        while (!sent(message) && !deadline.hasExpired())
            QThread::yieldCurrentThread();
        QVERIFY(!deadline.hasExpired());
        card().setReplyDelay(100);
        QElapsedTimer exchange;
        bool replySentWhileHeld = false;
        connect(controller.get(), &ControllerInterface::axisPositionReached, this, [&] {
            while (!(sent(reply) && exchange.elapsed() > ControllerInterface::defaultReplyTimeout)
                   && !deadline.hasExpired())
                QThread::msleep(5);
            replySentWhileHeld = sent(reply);
        });
        ControllerInterface::setReplyTimeout(ControllerInterface::defaultReplyTimeout);
        exchange.start();
        const int supply = controller->getAnalogInput(1, 8);
        allowSlowCardReplies();
        card().setReplyDelay(0);
        QVERIFY(replySentWhileHeld);
        QVERIFY(exchange.elapsed() > ControllerInterface::defaultReplyTimeout);
        QCOMPARE(supply, 240);
        QVERIFY(controller->isConnected());
        QCOMPARE(disconnected.count(), 0);
        // The next exchanges get their own replies.
        controller->setAxisParameter(TMCL::ActualPosition, 5, 1234);
        QCOMPARE(controller->actualPosition(5), 1234);
        QCOMPARE(disconnected.count(), 0);
    }

    // The simulated card answers ahead of the machine's other work, as
    // its own processor would, wherever the process may ask for that.
    void cardThreadRunsAheadOfTimeSharedWork()
    {
        int probe = -1;
        std::thread([&probe] {
            sched_param priority{};
            priority.sched_priority = sched_get_priority_min(SCHED_FIFO);
            probe = pthread_setschedparam(pthread_self(), SCHED_FIFO, &priority);
        }).join();
        if (probe != 0)
            QSKIP("this process may not use real-time scheduling");
        QVector<pid_t> cardThreads;
        const QDir tasks(QStringLiteral("/proc/self/task"));
        for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile name(tasks.filePath(task + QStringLiteral("/comm")));
            if (name.open(QIODevice::ReadOnly) && name.readAll().trimmed() == "tmclcard")
                cardThreads.append(pid_t(task.toInt()));
        }
        QCOMPARE(cardThreads.size(), 1);
        QCOMPARE(sched_getscheduler(cardThreads.first()), SCHED_FIFO);
    }

    // The card's message is on the line when the event loop wakes with an
    // exchange posted before it: the exchange's own wait reads the message,
    // and the port's read notification, dispatched behind it, finds nothing.
    // That is no lost link; the port goes on serving messages and replies.
    // The late read finds nothing either way, or a read that would block
    // (which stops the port's read notifications until the next read), as
    // the system's timing has it: the race is run a number of times.
    void readNotificationBehindAnExchangeKeepsTheLink()
    {
        QVERIFY(connectController(*controller));
        QSignalSpy disconnected(controller.get(), &ControllerInterface::disconnected);
        QSignalSpy reached(controller.get(), &ControllerInterface::axisPositionReached);
        for (int round = 0; round < 20; ++round) {
            reached.clear();
            LogCapture log;
            card().clearFrameLog();
            const QByteArray message = targetReached(0x08);
            card().sendRaw(message);
            // Written once the card logs it; no event may be handled meanwhile.
            const QDeadlineTimer deadline(10000);
            while (!(!card().frameLog().isEmpty() && card().frameLog().last().bytes == message)
                   && !deadline.hasExpired())
                QThread::yieldCurrentThread();
            QVERIFY(!deadline.hasExpired());
            int supply = 0;
            QMetaObject::invokeMethod(
                controller.get(), [this, &supply] { supply = controller->getAnalogInput(1, 8); },
                Qt::QueuedConnection);
            QTRY_COMPARE(supply, 240);
            QCOMPARE(reached.count(), 1);
            QCOMPARE(reached.first().first().toInt(), 3);
            QCOMPARE(log.count(QtInfoMsg, QStringLiteral("a read notification found nothing to read")), 1);
            QVERIFY(controller->isConnected());

            card().sendRaw(targetReached(0x02));
            QTRY_COMPARE(reached.count(), 2);
            QCOMPARE(reached.last().first().toInt(), 1);
        }
        QCOMPARE(controller->getAnalogInput(1, 8), 240);
        // Nothing referenced the axes again.
        QVERIFY(received(card(), TMCL::CTLRunApplication).isEmpty());
        QVERIFY(controller->isConnected());
        QCOMPARE(disconnected.count(), 0);
    }

    void unplugDuringMove()
    {
        QVERIFY(connectController(*controller));
        card().setStepsPerSecond(10000);
        QSignalSpy disconnected(controller.get(), &ControllerInterface::disconnected);
        LogCapture log;
        Outcome move(controller->moveRelative(10000, 1)); // 1 s
        card().unplug();
        QTRY_COMPARE(move.results, QList<bool>{false});
        QVERIFY(!controller->isConnected());
        // The released port is closed: no stream of errors follows.
        QTest::qWait(200);
        QVERIFY(disconnected.count() <= 3);
        QVERIFY(log.warnings().count("communication error with motor controller card, closing serial port") <= 3);

        QVERIFY(!connectController(*controller)); // no port while unplugged
        QVERIFY(card().plugIn());
        QVERIFY(connectController(*controller));
        Outcome again(controller->moveRelative(100, 1)); // axis 1 is not busy any more
        QTRY_COMPARE(again.results, QList<bool>{true});
    }

    void supplyLossFailsMotionRequests()
    {
        QVERIFY(connectController(*controller));
        card().setStepsPerSecond(10000);
        Outcome running(controller->moveRelative(5000, 0));
        card().setSupplyTenthsOfVolts(120);
        QSignalSpy disconnected(controller.get(), &ControllerInterface::disconnected);
        card().clearFrameLog();
        Outcome refused(controller->moveRelative(100, 1));
        QTRY_COMPARE(refused.results, QList<bool>{false});
        QTRY_COMPARE(running.results, QList<bool>{false});
        QVERIFY(!controller->isConnected());
        QCOMPARE(disconnected.count(), 1);
        QVERIFY(received(card(), TMCL::MVP).isEmpty());
        card().setSupplyTenthsOfVolts(240);
        QVERIFY(connectController(*controller));
        Outcome again(controller->moveRelative(100, 0));
        QTRY_COMPARE(again.results, QList<bool>{true});
    }

    // A supply loss leaves port, buffer and busy flags alone; the next
    // connection must not inherit them.
    void newConnectionStartsClean()
    {
        QVERIFY(connectController(*controller));
        controller->rotateRight(1000, 3);
        const QByteArray frame = targetReached(0x01);
        card().sendRaw(frame.left(4));
        QTRY_VERIFY(card().frameLog().last().bytes == frame.left(4));
        QTest::qWait(50);
        card().setSupplyTenthsOfVolts(0);
        Outcome refused(controller->moveRelative(10, 1));
        QTRY_COMPARE(refused.results, QList<bool>{false});
        QVERIFY(!controller->isConnected());

        card().setSupplyTenthsOfVolts(240);
        QVERIFY(connectController(*controller));
        QSignalSpy reached(controller.get(), &ControllerInterface::axisPositionReached);
        card().sendRaw(frame);
        QTRY_COMPARE(reached.count(), 1);
        QTest::qWait(50);
        QCOMPARE(reached.count(), 1);
        QCOMPARE(reached.first().first().toInt(), 0);
        card().clearFrameLog();
        controller->rotateLeft(1000, 3);
        QCOMPARE(received(card(), TMCL::ROL).size(), 1);
    }

    void firstOfTwoCardsWins()
    {
        addCard();
        QVERIFY(connectController(*controller));
        QVERIFY(!cards[0]->commandsReceived().isEmpty());
        QVERIFY(cards[1]->commandsReceived().isEmpty());
    }

    void standInChosenByEnvironment()
    {
        removeCardLister();
        qputenv("RAMAN_TMCL_CARD_PORT", card().portName().toLocal8Bit());
        const bool connected = connectController(*controller);
        qunsetenv("RAMAN_TMCL_CARD_PORT");
        QVERIFY(connected);
        QVERIFY(!card().commandsReceived().isEmpty());
    }

    // The card itself: a wrong host checksum and an unknown command.
    void cardRefusesBadFrames_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<int>("status");
        QByteArray wrongChecksum = commandFrame(TMCL::GAP, 1, 0, 0);
        wrongChecksum[8] = char(wrongChecksum[8] + 1);
        QTest::newRow("wrong checksum") << wrongChecksum << 1;
        QTest::newRow("unknown command") << commandFrame(TMCL::JA, 0, 0, 7) << 2;
        QTest::newRow("good frame") << commandFrame(TMCL::GIO, 8, 1, 0) << 100;
    }

    void cardRefusesBadFrames()
    {
        QFETCH(QByteArray, frame);
        QFETCH(int, status);
        QSerialPort port(card().portName());
        QVERIFY(port.open(QIODevice::ReadWrite));
        QCOMPARE(port.write(frame), qint64(9));
        QByteArray reply;
        while (reply.size() < 9 && port.waitForReadyRead(2000))
            reply += port.readAll();
        QCOMPARE(reply.size(), 9);
        QCOMPARE(int(quint8(reply[2])), status);
        QCOMPARE(quint8(reply[3]), quint8(frame[1]));
    }

    // A process that closed a port of the card's new name a moment ago may
    // still hold its lock (it removes the lock after closing): the card is
    // plugged in on a port the host can open.
    void cardIsPluggedInOnAPortNoOtherProcessHoldsLocked()
    {
        const QString lockDirectory = portLockDirectory();
        if (lockDirectory.isEmpty())
            QSKIP("no serial port lock found");
        card().unplug();
        // Ports of the names the next pseudo-terminals get, closed while
        // their locks are still held, as by a process closing them.
        QStringList lockedNames;
        QVector<int> fds;
        std::vector<std::unique_ptr<QLockFile>> locks;
        for (int i = 0; i < 3; ++i) {
            int master = -1;
            int slave = -1;
            char name[128] = {};
            QCOMPARE(openpty(&master, &slave, name, nullptr, nullptr), 0);
            fds << master << slave;
            locks.push_back(std::make_unique<QLockFile>(lockDirectory + '/' + portLockName(name)));
            if (locks.back()->tryLock())
                lockedNames << QString::fromLocal8Bit(name);
        }
        for (int fd : fds)
            ::close(fd);
        QVERIFY(card().plugIn());
        QVERIFY2(!lockedNames.contains(card().portName()), qPrintable(card().portName()));
        QVERIFY(connectController(*controller));
    }

    void noCardFound()
    {
        setSerialPortLister([] { return QVector<SerialPortEntry>{{QStringLiteral("/dev/ttyS0"), 0x0403, 0x6001}}; });
        LogCapture log;
        QVERIFY(!connectController(*controller));
        QCOMPARE(log.warnings(), (QStringList{"no matching serial device found -- controller card connected?",
                                              "motor controller card not found, not connected?"}));
    }

private:
    SimulatedTmclCard &card() { return *cards.front(); }
    void addCard()
    {
        cards.push_back(std::make_unique<SimulatedTmclCard>());
        QVERIFY(cards.back()->plugIn());
        QVector<SimulatedTmclCard *> all;
        for (const auto &card : cards)
            all.append(card.get());
        installCardLister(all);
    }

    QTemporaryDir settings;
    std::vector<std::unique_ptr<SimulatedTmclCard>> cards;
    std::unique_ptr<ControllerInterface> controller;
};

QTEST_GUILESS_MAIN(TestControllerInterface)
#include "tst_controllerinterface.moc"
