/*
 * Tests the slides, the filter wheel and the objective revolver against a simulated card, checking
 * the command frames each motor sends, the state the card reaches and the results each request
 * reports. Every test slot gets a fresh description, card and connected controller from init, and
 * cleanup destroys them in reverse order. The wheel tests compare the motor's view of the beam
 * with truthAt, which works out from a card position on its own which filter is in the beam, and
 * placeWheel puts wheel and card on the same filter first. Results arrive through the event loop,
 * so most checks wait with QTRY on an Outcome's results.
 */
#include "beamblocker.h"
#include "cardrig.h"
#include "controllerinterface.h"
#include "filterwheelmotor.h"
#include "linearmotor.h"
#include "logcapture.h"
#include "objectiverevolver.h"
#include "pendingmotion.h"
#include "replytimeout.h"
#include "sharedresources.h"
#include "shorttimeouts.h"
#include "testenvironment.h"
#include "wheelpath.h"

#include <QFile>
#include <QPointer>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <list>
#include <memory>

namespace {

// init sets this speed, so most moves finish almost at once; tests that must catch a move while it
// runs lower it to 200000 or 400000.
constexpr double fast = 20e6; // microsteps per second on the simulated card

// Builds the description each test starts from: it aborts the run when the resource cannot be
// opened or parsed. It then overrides the two slide distances, which the slide tests expect as the
// on positions of axes 1 and 2.
HardwareDescription builtIn()
{
    initSharedResources();
    QFile resource(QStringLiteral(":/hardware-default-config.json"));
    HardwareDescription description;
    if (!resource.open(QIODevice::ReadOnly) || !description.fromJson(resource.readAll()))
        qFatal("built-in hardware description unreadable");
    // Set after parsing, whatever fromJson left in the flag.
    description.m_valid = true;
    description.m_beamSplitterSteps = 1000;
    description.m_calibrationLampSteps = 2000;
    return description;
}

// Expects one SAP frame per default axis parameter for the given axis. They come in ascending key
// order of the map, and initializeParameters must send them in that order for the frame comparison
// to pass.
QVector<QByteArray> defaultParameterFrames(int axis)
{
    QVector<QByteArray> frames;
    const QMap<TMCL::AxisParameters, int> parameters = StepMotor::defaultAxisParameters();
    for (auto it = parameters.cbegin(); it != parameters.cend(); ++it)
        frames.append(commandFrame(TMCL::SAP, it.key(), axis, it.value()));
    return frames;
}

// Turns frames into hex text so that a failed QCOMPARE prints frames that can be read and compared
// byte by byte.
QStringList hex(const QVector<QByteArray> &frames)
{
    QStringList texts;
    for (const QByteArray &frame : frames)
        texts.append(QString::fromLatin1(frame.toHex()));
    return texts;
}

using WheelRequest = std::function<PendingMotion *(FilterWheelMotor &)>;

// What is in the beam at a card position: the filter there (-1 between
// two) and its density, the lower of the two between them.
struct WheelTruth
{
    int filter;
    double density;
};

// Works out on its own what is in the beam at a card position, without asking the wheel. Positions
// fall as the index rises: filter i is centred at offset - (i - 1) * step. Example with offset
// 33000, step 51200 and five filters: position -18200 gives 33000 + 51200 + 18200 = 102400, two
// whole steps, so filter 2.
WheelTruth truthAt(const HardwareDescription &description, int position)
{
    const int count = description.filterCount();
    const qint64 step = description.filterWheelStep();
    const qint64 turn = count * step;
    // C++ keeps the sign of the left operand in %, so adding a turn and taking the remainder again
    // keeps the distance in [0, turn) for positions on either side of the offset.
    const qint64 fromFilter0 = ((description.filterWheelOffset() + step - position) % turn + turn) % turn;
    const int below = int(fromFilter0 / step);
    // Only a whole number of steps puts a filter in the beam; any remainder lies between filter
    // below and the next one, wrapping from the last filter to filter 0.
    if (fromFilter0 % step == 0)
        return {below, description.densityForFilter(below)};
    return {-1, std::min(description.densityForFilter(below), description.densityForFilter((below + 1) % count))};
}

// The settings key the revolver's objective index is kept under. Tests write it before building a
// revolver, read it back after moves, and expect -1 once the objective is unknown.
QString objectiveKey()
{
    return QStringLiteral("DialogMotorControl/Mot4/m_act_filter_no");
}

} // namespace

// Lets QTest::addColumn and QFETCH carry these std::function types in data rows.
Q_DECLARE_METATYPE(WheelRequest)
Q_DECLARE_METATYPE(std::function<void(ControllerInterface &)>)

class TestMotorAxes : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before all slots; the temporary directory in the settings field lives as long as
    // the test object.
    void initTestCase()
    {
        isolateTestEnvironment(QStringLiteral("tst_motoraxes"), settings.path());
        allowSlowCardReplies();
    }

    // Runs before each slot. Settings are cleared so a stored objective cannot carry into the next
    // test. The card is plugged in, set fast and given the wheel geometry before it is listed, and
    // only then does a new controller connect.
    void init()
    {
        QSettings().clear();
        description = builtIn();
        card = std::make_unique<SimulatedTmclCard>();
        QVERIFY(card->plugIn());
        card->setStepsPerSecond(fast);
        // With step and densities the card can report densityInBeam and the filters a move
        // crossed, which the wheel tests check.
        card->setFilterWheel(description.filterWheelStep(), description.m_filterDensities);
        installCardLister({card.get()});
        controller = std::make_unique<ControllerInterface>();
        QVERIFY(connectController(*controller));
    }

    // Runs after each slot. The controller goes before the card it talks to, and objects scheduled
    // with deleteLater are deleted now, not in the next test's event loop.
    void cleanup()
    {
        controller.reset();
        removeCardLister();
        card.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Each row gives the frames that must follow the default parameter frames for one axis and the
    // reference search speed the card must then hold.
    void initializeParameters_data()
    {
        QTest::addColumn<int>("axis");
        QTest::addColumn<QVector<QByteArray>>("additions");
        QTest::addColumn<int>("searchSpeed");

        QTest::newRow("beam splitter") << 1 << QVector<QByteArray>{commandFrame(TMCL::MST, 0, 1, 0)} << 1500;
        QTest::newRow("calibration lamp") << 2 << QVector<QByteArray>{commandFrame(TMCL::MST, 0, 2, 0)} << 1500;
        // For the wheel, coordinate 15 carries the wheel offset; wheelOffsetAndStep checks that it
        // follows setOffset.
        QTest::newRow("filter wheel") << 3
                                      << QVector<QByteArray>{commandFrame(TMCL::SCO, 15, 3, 33000),
                                                             commandFrame(TMCL::SAP, 194, 3, 1800)}
                                      << 1800;
        // Coordinates 1 and 10 are sent whatever the objectives; coordinates 2 to 5 and 6 to 9
        // follow per objective, interleaved, as the loop builds them.
        QVector<QByteArray> revolver{commandFrame(TMCL::SAP, 194, 4, 1800), commandFrame(TMCL::SCO, 1, 4, -180000),
                                     commandFrame(TMCL::SCO, 10, 4, 280000)};
        // The offsetLeft values of objectives 0 to 3; revolverRunsOneEntryPerObjective expects the
        // card to stand at these after a move.
        const QVector<int> left{50000, 30000, 40000, 60000};
        for (int i = 0; i < 4; ++i) {
            revolver.append(commandFrame(TMCL::SCO, 2 + i, 4, left[i]));
            revolver.append(commandFrame(TMCL::SCO, 6 + i, 4, 0));
        }
        QTest::newRow("revolver") << 4 << revolver << 1800;
    }

    // Builds the motor class the instrument uses for the axis (1 and 2 slides, 3 wheel, 4
    // revolver) and checks the exact frames its initialization sends.
    void initializeParameters()
    {
        QFETCH(int, axis);
        QFETCH(QVector<QByteArray>, additions);
        QFETCH(int, searchSpeed);

        std::unique_ptr<StepMotor> motor;
        if (axis <= 2)
            motor = std::make_unique<LinearMotor>(controller.get(), quint8(axis), description);
        else if (axis == 3)
            motor = std::make_unique<FilterWheelMotor>(controller.get(), quint8(axis), description);
        else
            motor = std::make_unique<ObjectiveRevolver>(controller.get(), quint8(axis), description);
        card->clearFrameLog();
        // Called by name through the meta-object system, so this also checks that
        // initializeParameters can be invoked as a slot.
        QMetaObject::invokeMethod(motor.get(), "initializeParameters"); // the slot the device calls
        QVector<QByteArray> sent = card->commandsReceived();
        // GIO frames can come between the parameter frames; they are removed wherever they are, so
        // the comparison covers the parameter frames and their order alone.
        sent.erase(std::remove_if(sent.begin(), sent.end(), [](const QByteArray &f) { return quint8(f[1]) == TMCL::GIO; }),
                   sent.end()); // supply checks
        QCOMPARE(hex(sent), hex(defaultParameterFrames(axis) + additions));
        QCOMPARE(card->state().axisParameters.value({axis, int(TMCL::ReferenceSearchSpeed)}), searchSpeed);
        QCOMPARE(motor->axis(), quint8(axis));
    }

    // Axis 3 is not a slide: construction warns and falls back to 250000 steps and a travel of
    // 370000, while axes 1 and 2 take their steps from the description.
    void slideStepsFromTheDescription()
    {
        LogCapture log;
        QCOMPARE(LinearMotor(controller.get(), 1, description).steps, 1000);
        QCOMPARE(LinearMotor(controller.get(), 2, description).steps, 2000);
        const LinearMotor wrong(controller.get(), 3, description);
        QCOMPARE(wrong.steps, 250000);
        QCOMPARE(wrong.maxPosition, 370000);
        QCOMPARE(log.warnings(), QStringList{"Axis 3 is not supposed to be a linear motor"});
    }

    // Moves are counted: moving off while off and moving on while on succeed without sending a
    // frame and without another positionChanged.
    void slideMovesOnceEachWay()
    {
        LinearMotor slide(controller.get(), 2, description);
        QSignalSpy changed(&slide, &LinearMotor::positionChanged);
        card->clearFrameLog();
        Outcome off(slide.moveOff()); // already off
        QTRY_COMPARE(off.results, QList<bool>{true});
        // Success alone is not enough here: an empty frame log shows that no frame was sent for a
        // slide already off.
        QVERIFY(card->commandsReceived().isEmpty());

        Outcome first(slide.moveOn());
        QTRY_COMPARE(first.results, QList<bool>{true});
        Outcome second(slide.moveOn());
        QTRY_COMPARE(second.results, QList<bool>{true});
        // Exactly one MVP frame, to the 2000 steps builtIn sets for axis 2, although moveOn was
        // requested twice.
        QCOMPARE(received(*card, TMCL::MVP), QVector<QByteArray>{commandFrame(TMCL::MVP, 1, 2, 2000)});
        QCOMPARE(changed.count(), 1);
        QVERIFY(slide.isOn());
        QCOMPARE(slide.position(), 2000);

        // Moving off runs card program entry 2, the same number as the axis, which brings the card
        // position back to 0.
        Outcome back(slide.moveOff());
        QTRY_COMPARE(back.results, QList<bool>{true});
        QCOMPARE(card->state().programEntries.last(), 2);
        QCOMPARE(card->state().positions.value(2), 0);
        QCOMPARE(card->state().userVariables.value(20), 21);
        QCOMPARE(changed.count(), 2);
        QCOMPARE(changed.last().first().toBool(), false);
        QVERIFY(!slide.isOn());
    }

    // An error reply to the MVP makes the move fail without changing isOn and without emitting
    // positionChanged.
    void failedSlideMoveKeepsTheState()
    {
        LinearMotor slide(controller.get(), 1, description);
        QSignalSpy changed(&slide, &LinearMotor::positionChanged);
        card->injectReplyFault(SimulatedTmclCard::ReplyFault::ErrorStatus, TMCL::MVP);
        LogCapture log;
        Outcome on(slide.moveOn());
        QTRY_COMPARE(on.results, QList<bool>{false});
        QVERIFY(!slide.isOn());
        QVERIFY(changed.isEmpty());
        QVERIFY(log.warnings().contains("Linear motor: move failed"));
    }

    // A move that failed leaves the slide anywhere: it does not move on
    // until a reference run has brought it off. One that timed out is
    // stopped on the card, so it does not end later unseen.
    void slideAfterAFailedMoveNeedsAReference_data()
    {
        QTest::addColumn<QString>("failure");
        // The three rows end in different places on the card, yet each must leave the slide's
        // position unknown.
        QTest::addColumn<int>("endsAt"); // the card's position after the failure
        QTest::newRow("move on timed out, stopped") << "stalled" << 0;
        // The card acts on a command whose reply reports an error.
        QTest::newRow("error reply to the move on") << "refused" << 1000;
        // The card runs the reference program despite the error reply and ends at 0, yet the slide
        // takes its position as unknown.
        QTest::newRow("error reply to the reference run") << "reference" << 0;
    }

    void slideAfterAFailedMoveNeedsAReference()
    {
        QFETCH(QString, failure);
        QFETCH(int, endsAt);
        // Kept for the whole test; the stalled row depends on the move giving up inside the 15000
        // ms wait below.
        const ShortInstrumentTimeouts shortTimeouts;
        LinearMotor slide(controller.get(), 1, description);
        if (failure == QLatin1String("reference")) {
            Outcome on(slide.moveOn());
            QTRY_COMPARE(on.results, QList<bool>{true});
            card->injectReplyFault(SimulatedTmclCard::ReplyFault::ErrorStatus, TMCL::CTLRunApplication);
            Outcome off(slide.moveOff());
            QTRY_COMPARE(off.results, QList<bool>{false});
        } else {
            if (failure == QLatin1String("stalled"))
                card->setAxisStalled(1, true);
            else
                card->injectReplyFault(SimulatedTmclCard::ReplyFault::ErrorStatus, TMCL::MVP);
            Outcome on(slide.moveOn());
            QTRY_COMPARE_WITH_TIMEOUT(on.results, QList<bool>{false}, 15000);
            // Freed again so the reference run later in the test can move the axis.
            card->setAxisStalled(1, false);
        }
        // Waits until the card axis stands, so the position check does not read a move still
        // running.
        QTRY_VERIFY(!card->state().moving.value(1));
        QCOMPARE(card->state().positions.value(1), endsAt);
        QVERIFY(!slide.isPositionKnown());
        // A failure may leave the controller disconnected; it is reconnected before the next
        // requests are made.
        if (!controller->isConnected())
            QVERIFY(connectController(*controller));

        card->clearFrameLog();
        // Refused before anything is sent: no MVP reaches the card while the position is unknown.
        Outcome refused(slide.moveOn());
        QTRY_COMPARE(refused.results, QList<bool>{false});
        QVERIFY(received(*card, TMCL::MVP).isEmpty());

        // Moving off from an unknown position runs the reference program (entry 1 for axis 1),
        // after which moving on works again.
        Outcome reference(slide.moveOff());
        QTRY_COMPARE(reference.results, QList<bool>{true});
        QCOMPARE(card->state().programEntries.last(), 1);
        QCOMPARE(card->state().positions.value(1), 0);
        QVERIFY(slide.isPositionKnown());
        QVERIFY(!slide.isOn());
        Outcome on(slide.moveOn());
        QTRY_COMPARE(on.results, QList<bool>{true});
        QCOMPARE(card->state().positions.value(1), 1000);
    }

    // From off the slide drives its on-distance: behind the reference switch
    // or beyond the travel it does not go.
    void slideKeepsWithinItsTravel_data()
    {
        // Rows work out against the 370000 travel: 370000 is allowed, 370001 is not, and a
        // negative distance lies behind the reference switch.
        QTest::addColumn<int>("steps");
        QTest::addColumn<bool>("moves");
        QTest::newRow("behind the reference switch") << -60000 << false;
        QTest::newRow("one step beyond the travel") << 370001 << false;
        QTest::newRow("the whole travel") << 370000 << true;
        QTest::newRow("none") << 0 << true;
    }

    // withinTravel must agree with moveOn. A refused distance leaves the card at 0 and the slide
    // off with its position still known, because nothing moved.
    void slideKeepsWithinItsTravel()
    {
        QFETCH(int, steps);
        QFETCH(bool, moves);
        LinearMotor slide(controller.get(), 2, description);
        QVERIFY(slide.withinTravel(steps) == moves);
        // The distance is set on the constructed slide, so one description serves every row.
        slide.steps = steps;
        Outcome on(slide.moveOn());
        QTRY_COMPARE(on.results, QList<bool>{moves});
        QTRY_VERIFY(!card->state().moving.value(2));
        QCOMPARE(card->state().positions.value(2), moves ? steps : 0);
        QCOMPARE(slide.isOn(), moves);
        QVERIFY(slide.isPositionKnown());
    }

    // While its reference run goes (the service dialog's "Aus") and after a
    // jog the slide does not move on; while another card program runs its
    // reference run is refused and its position stays known.
    void slideRefusesDuringAProgramAndAfterAJog()
    {
        LinearMotor slide(controller.get(), 1, description);
        Outcome on(slide.moveOn());
        QTRY_COMPARE(on.results, QList<bool>{true});
        // The reference run is started without waiting, so the next moveOn comes while it is still
        // running.
        Outcome reference(slide.runReference());
        Outcome during(slide.moveOn());
        QTRY_COMPARE(during.results, QList<bool>{false});
        QTRY_COMPARE(reference.results, QList<bool>{true});
        QCOMPARE(card->state().positions.value(1), 0);
        QVERIFY(!slide.isOn());

        // A program started through the controller, not the slide: the slide learns of it only
        // from referenceStarted and referenceCompleted, which the test calls around the run.
        Outcome program(controller->executeTMCLProgram(15));
        slide.referenceStarted();
        // Refused because program 15 holds the card; the slide stays unknown until
        // referenceCompleted, although the program moved it.
        Outcome duringProgram(slide.runReference());
        QTRY_COMPARE(duringProgram.results, QList<bool>{false});
        QVERIFY(!slide.isPositionKnown()); // until the run has ended
        QTRY_COMPARE_WITH_TIMEOUT(program.results, QList<bool>{true}, 15000);
        slide.referenceCompleted();
        QCOMPARE(card->state().positions.value(1), 0);
        QVERIFY(slide.isPositionKnown());

        // The jog goes through the controller and the slide is not told; forgetPosition stands for
        // what the caller must do after a jog, and moveOn is then refused without an MVP.
        controller->rotateRight(2, 1);
        controller->stopMotor(1);
        slide.forgetPosition();
        card->clearFrameLog();
        Outcome afterJog(slide.moveOn());
        QTRY_COMPARE(afterJog.results, QList<bool>{false});
        QVERIFY(received(*card, TMCL::MVP).isEmpty());
    }

    void wheelSelectsAlongTheSaferPath_data()
    {
        // Columns: starting filter index, target density, minimum density of any filter entered on
        // the way, expected result, expected MVP distance and index afterwards. A minFilter of
        // 100.0 makes the test call the one-argument selectFilter.
        QTest::addColumn<int>("start");
        QTest::addColumn<double>("target");
        QTest::addColumn<double>("minFilter");
        QTest::addColumn<bool>("moves");
        QTest::addColumn<int>("steps");
        QTest::addColumn<int>("index");

        // Positive steps lower the index, wrapping from 0 to 4. Index 1 to index 0 (ND 3.0) is
        // +51200.
        QTest::newRow("1 to 3.0, right") << 1 << 3.0 << 3.0 << true << 51200 << 0;
        // From index 0, +51200 wraps to index 4 (ND 0.0), one step against four the other way.
        QTest::newRow("0 to 0.0, shorter right") << 0 << 0.0 << 0.0 << true << 51200 << 4;
        QTest::newRow("1 to 0.6, default minimum refused") << 1 << 0.6 << 100.0 << false << 0 << 1;
        // Four to index 2: +102400 would enter ND 0.6 below the minimum 1.0, while -153600 enters
        // ND 3.0, ND 100 and ND 1.0 and keeps it.
        QTest::newRow("4 to 1.0, left keeps 1.0") << 4 << 1.0 << 1.0 << true << -153600 << 2;
        // Three to index 0: -102400 would enter ND 0.0, while +153600 enters ND 1.0, ND 100 and ND
        // 3.0, whose weakest, 1.0, keeps the 0.6 minimum.
        QTest::newRow("3 to 3.0 with 0.6, right") << 3 << 3.0 << 0.6 << true << 153600 << 0;
        QTest::newRow("already there") << 2 << 1.0 << 1.0 << true << 0 << 2;
        // No filter has density 150.0, so nothing moves and the wheel stays at index 1.
        QTest::newRow("above every filter") << 1 << 150.0 << 0.0 << false << 0 << 1;
    }

    void wheelSelectsAlongTheSaferPath()
    {
        QFETCH(int, start);
        QFETCH(double, target);
        QFETCH(double, minFilter);
        QFETCH(bool, moves);
        QFETCH(int, steps);
        QFETCH(int, index);

        FilterWheelMotor wheel(controller.get(), 3, description);
        placeWheel(wheel, start);
        card->clearFrameLog();
        const int crossedBefore = card->state().weakestCrossed.size();
        LogCapture log;
        // 100.0 marks rows that call the overload without a minimum.
        Outcome outcome(minFilter == 100.0 ? wheel.selectFilter(target) : wheel.selectFilter(target, minFilter));
        QTRY_COMPARE(outcome.results, QList<bool>{moves});
        QCOMPARE(wheel.currentFilter(), index);
        const QVector<QByteArray> moved = received(*card, TMCL::MVP);
        // A row expecting zero steps expects no MVP frame at all, not a frame moving by 0.
        QCOMPARE(hex(moved), steps ? hex({commandFrame(TMCL::MVP, 1, 3, steps)}) : QStringList());
        QVERIFY(!wheel.isBusy());
        const SimulatedTmclCard::State state = card->state();
        QCOMPARE(state.densityInBeam, description.densityForFilter(index));
        // Only crossings recorded during this test are checked; every filter the card saw entered
        // must keep the minimum, and refused rows add none.
        for (int i = crossedBefore; i < state.weakestCrossed.size(); ++i)
            QVERIFY2(state.weakestCrossed[i] >= minFilter, qPrintable(QString::number(state.weakestCrossed[i])));
        if (!moves)
            QVERIFY(!log.warnings().isEmpty());
    }

    // One rule from a filter and from between two: the way whose weakest
    // entered filter is higher, the shorter when both keep the minimum; from
    // between two, each way enters the neighbour on its side first.
    void wheelPathFromAFilterOrBetweenTwo_data()
    {
        // Positive path steps lower the place: the target place is place - steps, taken around the
        // turn of 5 * 51200.
        QTest::addColumn<qint64>("place"); // microsteps from filter 0 towards increasing index
        QTest::addColumn<int>("target");
        QTest::addColumn<double>("minimum");
        QTest::addColumn<qint64>("steps");
        QTest::addColumn<double>("weakest");

        const qint64 step = 51200;
        QTest::newRow("at ND 100 to ND 3.0") << step << 0 << 3.0 << step << 3.0;
        QTest::newRow("at ND 3.0 to ND 0.0, shorter") << qint64(0) << 4 << 0.0 << step << 0.0;
        // Both ways break the 100 minimum: -102400 enters ND 1.0 and ND 0.6 (weakest 0.6), +153600
        // enters ND 3.0, ND 0.0 and ND 0.6 (weakest 0.0), so the higher weakest wins.
        QTest::newRow("at ND 100 to ND 0.6, above both ways") << step << 3 << 100.0 << -2 * step << 0.6;
        QTest::newRow("at ND 1.0, there") << 2 * step << 2 << 1.0 << qint64(0) << 1.0;
        // Half a step past filter 2: the way up first enters ND 1.0, then ND 100 and ND 3.0
        // (weakest 1.0); the way down enters ND 0.6 and ND 0.0 first.
        QTest::newRow("between ND 1.0 and ND 0.6 to ND 3.0") << 2 * step + 25600 << 0 << 0.6 << 2 * step + 25600
                                                          << 1.0;
        QTest::newRow("between ND 1.0 and ND 0.6 to ND 0.6") << 2 * step + 25600 << 3 << 0.0 << qint64(-25600)
                                                          << 0.6;
        // One hundred microsteps past filter 4: stepping back 51100 reaches the place of filter 0
        // after a whole turn, entering only ND 3.0.
        QTest::newRow("between ND 0.0 and ND 3.0 to ND 3.0") << 4 * step + 100 << 0 << 3.0 << -(step - 100) << 3.0;
        QTest::newRow("between ND 0.0 and ND 3.0 to ND 0.0") << 4 * step + 100 << 4 << 0.0 << qint64(100) << 0.0;
    }

    // Checks planWheelPath directly with the built-in densities and a step of 51200, without a
    // card.
    void wheelPathFromAFilterOrBetweenTwo()
    {
        QFETCH(qint64, place);
        QFETCH(int, target);
        QFETCH(double, minimum);
        QFETCH(qint64, steps);
        QFETCH(double, weakest);
        const WheelPath path = planWheelPath(description.m_filterDensities, 51200, place, target, minimum);
        QCOMPARE(path.steps, steps);
        QCOMPARE(path.weakest, weakest);
    }

    // A stalled move leaves the wheel's filter unknown: selections are refused with one warning
    // and no MVP until a reference run succeeds.
    void wheelAfterAStalledMoveNeedsAReference()
    {
        const ShortInstrumentTimeouts shortTimeouts;
        FilterWheelMotor wheel(controller.get(), 3, description);
        placeWheel(wheel, 1);
        card->setAxisStalled(3, true);
        Outcome stalled(wheel.selectFilter(3.0, 3.0));
        QTRY_COMPARE_WITH_TIMEOUT(stalled.results, QList<bool>{false}, 15000);
        QCOMPARE(wheel.currentFilter(), -1);
        QVERIFY(!wheel.isBusy());
        card->setAxisStalled(3, false);
        // Waits for the card axis to stand, so the later frame log holds nothing from the stalled
        // move.
        QTRY_VERIFY(!card->state().moving.value(3));

        card->clearFrameLog();
        LogCapture log;
        Outcome refused(wheel.selectFilter(3.0, 3.0));
        QTRY_COMPARE(refused.results, QList<bool>{false});
        QVERIFY(received(*card, TMCL::MVP).isEmpty());
        QCOMPARE(log.warnings().size(), 1);

        // A failed reference run changes nothing.
        card->injectReplyFault(SimulatedTmclCard::ReplyFault::ErrorStatus, TMCL::CTLRunApplication);
        Outcome failedReference(wheel.doReference());
        QTRY_COMPARE(failedReference.results, QList<bool>{false});
        QCOMPARE(wheel.currentFilter(), -1);
        QVERIFY(!wheel.isBusy());
        // The failed reference run can leave the controller disconnected, so it is connected again
        // before the next run.
        QVERIFY(connectController(*controller));

        // Busy goes on and off once during the good reference run, hence two signals.
        QSignalSpy busy(&wheel, &FilterWheelMotor::busyStateChanged);
        Outcome reference(wheel.doReference());
        QTRY_COMPARE(reference.results, QList<bool>{true});
        // The reference run leaves filter 1, density 100.0, in the beam.
        QCOMPARE(wheel.currentFilter(), 1);
        QCOMPARE(card->state().densityInBeam, 100.0);
        QCOMPARE(card->state().userVariables.value(30), 31);
        QCOMPARE(busy.count(), 2);
        QVERIFY(!wheel.isBusy());

        Outcome again(wheel.selectFilter(3.0, 3.0));
        QTRY_COMPARE(again.results, QList<bool>{true});
        QCOMPARE(card->state().densityInBeam, 3.0);
    }

    // A halt stops the wheel's move with the card's stop command, and the
    // card ramps down with the acceleration the axis parameters set. The
    // wheel is busy, its place unknown, until the card reports the axis
    // standing; then its filter, the density in the beam and the next
    // move's path are where the card stands.
    void haltReadsThePlaceOnceTheWheelStands_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<double>("target");
        // The card position must have changed by this much before the halt is sent; 0 in the held
        // row, where the stalled axis does not turn.
        QTest::addColumn<int>("turned"); // microsteps before the halt
        QTest::addColumn<bool>("held");
        QTest::newRow("ND 100 towards ND 0.6") << 1 << 0.6 << 20000 << false;
        QTest::newRow("ND 0.0 towards ND 1.0") << 4 << 1.0 << 30000 << false;
        QTest::newRow("held at ND 100") << 1 << 0.6 << 0 << true;
    }

    // Lets the wheel run on at 400000 microsteps per second, so the halt catches it mid-move and
    // the card ramps down past the place where the stop arrived.
    void haltReadsThePlaceOnceTheWheelStands()
    {
        QFETCH(int, start);
        QFETCH(double, target);
        QFETCH(int, turned);
        QFETCH(bool, held);
        FilterWheelMotor wheel(controller.get(), 3, description);
        placeWheel(wheel, start);
        card->setStepsPerSecond(400000); // runs on about a filter after the stop
        card->setAxisStalled(3, held);
        const int from = card->state().positions.value(3);
        Outcome move(wheel.selectFilter(target, target));
        QVERIFY(QTest::qWaitFor([&] { return std::abs(card->state().positions.value(3) - from) >= turned; }, 10000));

        Outcome halted(wheel.halt());
        // The state right after the halt request, to compare with where the axis finally stands.
        const SimulatedTmclCard::State atStop = card->state();
        // Checked at once after halt returns: the wheel is busy and its place unknown until the
        // card reports the axis standing.
        QVERIFY(wheel.isBusy());
        QVERIFY(!wheel.isPlaceKnown());
        QTRY_COMPARE(halted.results, QList<bool>{true});
        const SimulatedTmclCard::State stood = card->state();
        QVERIFY(!stood.moving.value(3));
        const int position = stood.positions.value(3);
        // Only when the axis was still moving at the stop must it have run on; in the held row it
        // was not moving.
        if (atStop.moving.value(3))
            QVERIFY(position != atStop.positions.value(3)); // it ran on after the stop
        // The wheel's filter and density must equal what truthAt works out from the card position,
        // including -1 and the lower density between two filters.
        const WheelTruth truth = truthAt(description, position);
        QVERIFY(!wheel.isBusy());
        QVERIFY(wheel.isPlaceKnown());
        QCOMPARE(wheel.currentFilter(), truth.filter);
        QCOMPARE(wheel.densityInBeam(), truth.density);

        // Blocked from there as the beam blocker does.
        card->setAxisStalled(3, false);
        // A blocking selection towards ND 3.0 may not pass anything weaker than the lower of the
        // halted target and what is in the beam now.
        const double allowed = std::min(target, truth.density);
        Outcome blocking(wheel.selectFilter(3.0, allowed));
        QTRY_COMPARE(blocking.results, QList<bool>{true});
        const SimulatedTmclCard::State blocked = card->state();
        // Exactly one new move, starting from the density truthAt gave, and it ends with filter 0
        // in the beam.
        QCOMPARE(blocked.weakestCrossed.size(), stood.weakestCrossed.size() + 1);
        QCOMPARE(blocked.densityAtMoveStart.last(), truth.density);
        QVERIFY2(blocked.weakestCrossed.last() >= allowed, qPrintable(QString::number(blocked.weakestCrossed.last())));
        QCOMPARE(truthAt(description, blocked.positions.value(3)).filter, 0);
        QCOMPARE(wheel.currentFilter(), 0);
    }

    // The second request comes while the first move runs: refused, and busy
    // state and index follow the first move.
    void wheelRefusesWhileMoving_data()
    {
        // Each row is a second request made while the first selection is still running.
        QTest::addColumn<WheelRequest>("second");
        QTest::newRow("another target") << WheelRequest([](FilterWheelMotor &w) { return w.selectFilter(0.0, 0.0); });
        QTest::newRow("same target") << WheelRequest([](FilterWheelMotor &w) { return w.selectFilter(3.0, 3.0); });
        QTest::newRow("single step") << WheelRequest([](FilterWheelMotor &w) { return w.nextFilter(1); });
        QTest::newRow("reference run") << WheelRequest([](FilterWheelMotor &w) { return w.doReference(); });
    }

    void wheelRefusesWhileMoving()
    {
        QFETCH(WheelRequest, second);
        FilterWheelMotor wheel(controller.get(), 3, description);
        placeWheel(wheel, 1);
        // Slow enough that the second request surely arrives while the first move is under way.
        card->setStepsPerSecond(200000); // a quarter of a second per filter
        QSignalSpy busy(&wheel, &FilterWheelMotor::busyStateChanged);
        card->clearFrameLog();
        Outcome first(wheel.selectFilter(3.0, 3.0));
        LogCapture log;
        Outcome refused(second(wheel));
        // During a move currentFilter already reports the target, index 0 for ND 3.0.
        QCOMPARE(wheel.currentFilter(), 0);
        QVERIFY(wheel.isBusy());
        QTRY_COMPARE(refused.results, QList<bool>{false});
        QVERIFY(log.warnings().contains("filter wheel is moving, request refused"));
        QCOMPARE(wheel.currentFilter(), 0);
        QVERIFY(wheel.isBusy());
        // One busy signal, for the first move going busy; the refused request emits none.
        QCOMPARE(busy.count(), 1);

        QTRY_COMPARE(first.results, QList<bool>{true});
        QCOMPARE(busy.count(), 2);
        QCOMPARE(busy[1].first().toBool(), false);
        QCOMPARE(wheel.currentFilter(), 0);
        QCOMPARE(card->state().densityInBeam, 3.0);
        // A single MVP frame, and program entry 3 was not the last run, so the refused reference
        // run did not reach the card.
        QCOMPARE(received(*card, TMCL::MVP).size(), 1);
        QVERIFY(card->state().programEntries.isEmpty() || card->state().programEntries.last() != 3);

        // The wheel accepts the next selection after the first ends, here ND 1.0 at index 2.
        Outcome next(wheel.selectFilter(1.0, 1.0));
        QTRY_COMPARE(next.results, QList<bool>{true});
        QCOMPARE(wheel.currentFilter(), 2);
        QCOMPARE(card->state().densityInBeam, 1.0);
    }

    // While a card program drives the wheel's axis, every request and jog
    // is refused and the filter in the beam is unknown until the run ends; a
    // program on another axis leaves the wheel free.
    void wheelWhileACardProgramRuns_data()
    {
        // Entry is the card program started; entries 3 and 15 drive the wheel's axis, entry 1 does
        // not.
        QTest::addColumn<int>("entry");
        QTest::addColumn<int>("heldAxis"); // stalled until the requests were made
        QTest::addColumn<bool>("drivesWheel");
        QTest::newRow("wheel reference") << 3 << 3 << true;
        QTest::newRow("reference of all axes") << 15 << 3 << true;
        QTest::newRow("beam splitter reference") << 1 << 1 << false;
    }

    void wheelWhileACardProgramRuns()
    {
        QFETCH(int, entry);
        QFETCH(int, heldAxis);
        QFETCH(bool, drivesWheel);
        FilterWheelMotor wheel(controller.get(), 3, description);
        placeWheel(wheel, 2);
        controller->setAxisParameter(TMCL::ActualPosition, 1, 1000); // the splitter's run has a way to go
        // The stalled axis keeps the program running until the requests below have been made.
        card->setAxisStalled(heldAxis, true);
        Outcome run(controller->executeTMCLProgram(entry));
        // The wheel is told of the run the way the instrument tells it, so it must report its
        // filter as unknown until referenceCompleted.
        wheel.referenceStarted();
        card->clearFrameLog();
        // The controller must know from the entry alone which axes the program drives.
        QVERIFY(controller->isAxisBusy(3) == drivesWheel);

        LogCapture log;
        // A list keeps each Outcome at one address while more are added.
        std::list<Outcome> requests;
        requests.emplace_back(wheel.selectFilter(3.0, 1.0));
        if (drivesWheel) {
            QCOMPARE(wheel.currentFilter(), -1);
            requests.emplace_back(wheel.nextFilter(1));
            requests.emplace_back(wheel.previousFilter(1));
            requests.emplace_back(wheel.doReference());
            // A jog through the controller on the wheel's axis; no ROR and no MST frame may reach
            // the card for it.
            controller->rotateRight(2, 3);
            controller->stopMotor(3);
            for (const Outcome &request : requests)
                QTRY_COMPARE(request.results, QList<bool>{false});
            for (TMCL::CommandCode command : {TMCL::MVP, TMCL::ROR, TMCL::MST, TMCL::CTLRunApplication})
                QVERIFY(received(*card, command).isEmpty());
            QCOMPARE(log.count(QtWarningMsg, "filter wheel is moving, request refused"), 4);
        } else {
            // With the program on axis 1 the selection from index 2 to ND 3.0 goes through and
            // ends at index 0.
            QTRY_COMPARE_WITH_TIMEOUT(requests.front().results, QList<bool>{true}, 15000);
            QCOMPARE(wheel.currentFilter(), 0);
        }
        card->setAxisStalled(heldAxis, false);
        QTRY_COMPARE_WITH_TIMEOUT(run.results, QList<bool>{true}, 15000);
        if (drivesWheel) {
            // After either program that drives the wheel, the wheel expects filter 1 in the beam.
            wheel.referenceCompleted();
            QCOMPARE(wheel.currentFilter(), 1);
        }
        QCOMPARE(card->state().densityInBeam, description.densityForFilter(wheel.currentFilter()));
    }

    // A reference run counts only when nothing else moved the axis meanwhile.
    void referenceRunDisturbed_data()
    {
        // Each row disturbs axis 3, or another axis, while the wheel's reference run is held by a
        // stall.
        QTest::addColumn<std::function<void(ControllerInterface &)>>("disturbance");
        QTest::addColumn<bool>("believed");
        using Disturbance = std::function<void(ControllerInterface &)>;
        QTest::newRow("jog, refused") << Disturbance([](ControllerInterface &c) {
            c.rotateLeft(40, 3);
            c.stopMotor(3);
        }) << true;
        // The card refuses the jog and the relative move while the reference run holds the axis,
        // so the run still counts.
        QTest::newRow("move, refused") << Disturbance([](ControllerInterface &c) { c.moveRelative(51200, 3); })
                                       << true;
        // Setting the position is taken in mid-run, so the run's end says nothing about the filter
        // and the wheel stays unknown.
        QTest::newRow("position set") << Disturbance([](ControllerInterface &c) {
            c.setAxisParameter(TMCL::ActualPosition, 3, 60000);
        }) << false;
        QTest::newRow("other axis moved") << Disturbance([](ControllerInterface &c) { c.moveRelative(500, 2); })
                                          << true;
    }

    // The stall holds the reference run open while the disturbance is applied. A believed run
    // leaves filter 1 and lets nextFilter move; otherwise nextFilter is refused.
    void referenceRunDisturbed()
    {
        QFETCH(std::function<void(ControllerInterface &)>, disturbance);
        QFETCH(bool, believed);
        FilterWheelMotor wheel(controller.get(), 3, description);
        placeWheel(wheel, 4);
        card->setAxisStalled(3, true);
        Outcome reference(wheel.doReference());
        disturbance(*controller);
        card->setAxisStalled(3, false);
        QTRY_COMPARE_WITH_TIMEOUT(reference.results, QList<bool>{true}, 15000);
        QCOMPARE(wheel.currentFilter(), believed ? 1 : -1);
        if (believed)
            QCOMPARE(card->state().densityInBeam, 100.0);
        Outcome next(wheel.nextFilter(1));
        QTRY_COMPARE(next.results, QList<bool>{believed});
    }

    // A card program that takes the slot between the blocker's wait and
    // its reference run refuses the run: the blocking names the held slot,
    // a cause that ends with the program.
    void blockingRefusedByALaterProgramNamesTheSlot()
    {
        FilterWheelMotor wheel(controller.get(), 3, description);
        // An unknown filter means the blocker cannot select directly; it needs the wheel's
        // reference run.
        wheel.setCurrentFilter(-1);
        BeamBlocker blocker(controller.get(), &wheel, [] { return false; }, nullptr);
        // Holds program 6 on the revolver's axis, so the slot stays taken until the stall is
        // lifted.
        card->setAxisStalled(4, true);
        Outcome blocking(blocker.block(3.0));
        // Started right after the block request, before the blocker's run can start.
        Outcome program(controller->executeTMCLProgram(6, 60000));
        QTRY_COMPARE_WITH_TIMEOUT(blocking.results, QList<bool>{false}, 15000);
        QCOMPARE(blocker.failureCause(), BeamBlocker::Cause::ProgramSlotHeld);
        // The last program run is 6, so the blocker's reference run never started.
        QCOMPARE(card->state().programEntries.last(), 6);
        card->setAxisStalled(4, false);
        QTRY_COMPARE_WITH_TIMEOUT(program.results, QList<bool>{true}, 15000);
    }

    void singleStepsRefuseWhileTheFilterIsUnknown()
    {
        FilterWheelMotor wheel(controller.get(), 3, description);
        placeWheel(wheel, 2);
        // Setting the wheel's position through the controller makes the wheel forget its filter at
        // once, without any reply being waited for.
        controller->setAxisParameter(TMCL::ActualPosition, 3, 12345); // moved behind the wheel's back
        QCOMPARE(wheel.currentFilter(), -1);
        card->clearFrameLog();
        LogCapture log;
        Outcome next(wheel.nextFilter(1));
        Outcome previous(wheel.previousFilter(1));
        QTRY_COMPARE(next.results, QList<bool>{false});
        QTRY_COMPARE(previous.results, QList<bool>{false});
        QVERIFY(received(*card, TMCL::MVP).isEmpty());
        // Each of the two refused steps warns once with the same text.
        QCOMPARE(log.count(QtWarningMsg, "filter in the beam unknown, reference run needed"), 2);
    }

    // A program is refused while an axis it drives moves, not for other axes.
    void programWaitsForTheAxesItDrives()
    {
        controller->rotateRight(2, 3);
        LogCapture log;
        Outcome wheelReference(controller->executeTMCLProgram(3));
        Outcome allAxes(controller->executeTMCLProgram(15));
        QTRY_COMPARE(wheelReference.results, QList<bool>{false});
        QTRY_COMPARE(allAxes.results, QList<bool>{false});
        Outcome splitterReference(controller->executeTMCLProgram(1));
        QTRY_COMPARE(splitterReference.results, QList<bool>{true});
        controller->stopMotor(3);
        QVERIFY(!controller->isAxisBusy(3));
        QCOMPARE(log.count(QtWarningMsg, "Not executing TMCL program"), 2);
    }

    void revolverRefusesWhileTurning_data()
    {
        QTest::addColumn<int>("target");
        QTest::addColumn<bool>("upwards");
        // Every row is refused, even the target already being driven to and the way back down.
        QTest::newRow("another target") << 3 << true;
        QTest::newRow("same target") << 2 << true;
        QTest::newRow("back down") << 1 << false;
    }

    void revolverRefusesWhileTurning()
    {
        QFETCH(int, target);
        QFETCH(bool, upwards);
        QSettings().setValue(objectiveKey(), 0);
        ObjectiveRevolver revolver(controller.get(), 4, description);
        // Reads the objective stored under objectiveKey, here 0.
        revolver.initializeParameters();
        card->setStepsPerSecond(200000);
        QSignalSpy busy(&revolver, &ObjectiveRevolver::busyStateChanged);
        const int before = card->state().programEntries.size();
        Outcome first(revolver.moveToObjective(2, true));
        LogCapture log;
        Outcome refused(revolver.moveToObjective(target, upwards));
        QTRY_COMPARE(refused.results, QList<bool>{false});
        QVERIFY(log.warnings().contains("objective revolver or card program busy, request refused"));
        // Reports the target, 2, while turning, and busy stays on from the first move only.
        QCOMPARE(revolver.currentObjective(), 2);
        QVERIFY(revolver.isBusy());
        QCOMPARE(busy.count(), 1);

        QTRY_COMPARE_WITH_TIMEOUT(first.results, QList<bool>{true}, 5000);
        QCOMPARE(busy.count(), 2);
        QCOMPARE(revolver.currentObjective(), 2);
        QCOMPARE(QSettings().value(objectiveKey()).toInt(), 2);
        // One card entry per objective stepped past: 0 up to 2 runs entry 11, then entry 12.
        QCOMPARE(card->state().programEntries.mid(before), (QVector<int>{11, 12}));
        QCOMPARE(card->state().revolverObjective, 2);

        Outcome next(revolver.moveToObjective(1, false));
        QTRY_COMPARE_WITH_TIMEOUT(next.results, QList<bool>{true}, 5000);
        QCOMPARE(revolver.currentObjective(), 1);
        QCOMPARE(card->state().revolverObjective, 1);
    }

    void slideRefusesWhileMoving_data()
    {
        QTest::addColumn<bool>("secondOn");
        QTest::newRow("off while moving on") << false;
        QTest::newRow("on while moving on") << true;
    }

    // Whether the second request is on or off, it is refused while the first move runs; the first
    // move ends on at 1000 and is reported once.
    void slideRefusesWhileMoving()
    {
        QFETCH(bool, secondOn);
        LinearMotor slide(controller.get(), 1, description);
        QSignalSpy changed(&slide, &LinearMotor::positionChanged);
        Outcome on(slide.moveOn());
        Outcome refused(secondOn ? slide.moveOn() : slide.moveOff());
        QTRY_COMPARE(refused.results, QList<bool>{false});
        QTRY_COMPARE(on.results, QList<bool>{true});
        QVERIFY(slide.isOn());
        QCOMPARE(changed.count(), 1);
        QCOMPARE(card->state().positions.value(1), 1000);
        Outcome off(slide.moveOff());
        QTRY_COMPARE(off.results, QList<bool>{true});
        QVERIFY(!slide.isOn());
        QCOMPARE(card->state().positions.value(1), 0);
    }

    void wheelOffsetAndStep_data()
    {
        // Step widths that setStep must accept or refuse; a refused width keeps 51200 and warns.
        QTest::addColumn<int>("step");
        QTest::addColumn<bool>("taken");
        QTest::newRow("half a filter") << 25600 << true;
        QTest::newRow("zero") << 0 << false;
        QTest::newRow("negative") << -51200 << false;
        QTest::newRow("a turn beyond the card's range") << 500000000 << false;
        // Five filters make 2147483645 microsteps, in range from 0 but not from -4200.
        QTest::newRow("a turn from the offset beyond the range") << 429496729 << false;
    }

    void wheelOffsetAndStep()
    {
        QFETCH(int, step);
        QFETCH(bool, taken);
        FilterWheelMotor wheel(controller.get(), 3, description);
        // The built-in offset and step; setOffset takes -4200 but refuses 2147483000 with one
        // warning and keeps -4200.
        QCOMPARE(wheel.offset(), 33000);
        QCOMPARE(wheel.step(), 51200);
        QVERIFY(wheel.setOffset(-4200));
        QCOMPARE(wheel.offset(), -4200);
        {
            LogCapture refused;
            QVERIFY(!wheel.setOffset(2147483000));
            QCOMPARE(refused.warnings().size(), 1);
        }
        QCOMPARE(wheel.offset(), -4200);
        card->clearFrameLog();
        // Initialization sends the current offset to the card as coordinate 15, -4200 here.
        wheel.initializeParameters();
        QCOMPARE(card->state().coordinates.value({3, 15}), -4200);

        LogCapture log;
        QCOMPARE(wheel.setStep(step), taken);
        QCOMPARE(wheel.step(), taken ? step : 51200);
        QCOMPARE(log.warnings().isEmpty(), taken);
        // A single step always moves by the step in force, whether the new width was taken or not.
        Outcome next(wheel.nextFilter(1));
        QTRY_COMPARE(next.results, QList<bool>{true});
        QCOMPARE(hex(received(*card, TMCL::MVP)), hex({commandFrame(TMCL::MVP, 1, 3, wheel.step())}));
    }

    // A description whose turn of the wheel leaves the card's 32-bit range
    // (made by hand; loading refuses it) moves nothing, whatever is asked.
    void wheelBeyondTheCardsRangeMovesNothing_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("offset");
        QTest::addColumn<QVector<double>>("densities");

        const QVector<double> fiveFilters{3.0, 100.0, 1.0, 0.6, 0.0};
        // Each row makes a whole turn or the offset fall outside the card's 32-bit range, through
        // the step, the step times the filter count, or the offset above or below.
        QTest::newRow("largest step") << 2147483647 << 0 << QVector<double>{0.0, 1.0, 2.0};
        QTest::newRow("step times filters") << 600000000 << 0 << QVector<double>{0.0, 1.0, 2.0, 3.0};
        QTest::newRow("offset past the range") << 51200 << 2147483000 << fiveFilters;
        QTest::newRow("offset past the range below") << 51200 << -2147483000 << fiveFilters;
    }

    void wheelBeyondTheCardsRangeMovesNothing()
    {
        QFETCH(int, step);
        QFETCH(int, offset);
        QFETCH(QVector<double>, densities);

        HardwareDescription extreme = description;
        extreme.m_filterWheelStep = step;
        extreme.m_filterWheelOffset = offset;
        extreme.m_filterDensities = densities;
        FilterWheelMotor wheel(controller.get(), 3, extreme);
        wheel.setCurrentFilter(0);
        card->clearFrameLog();
        LogCapture log;
        const int last = densities.size() - 1;
        // Single steps of the full count, steps at the int limits, both explicit directions and a
        // selection: each must be refused before any frame is sent.
        const QVector<PendingMotion *> requests{wheel.nextFilter(last),
                                                wheel.previousFilter(last),
                                                wheel.nextFilter(std::numeric_limits<int>::min()),
                                                wheel.previousFilter(std::numeric_limits<int>::max()),
                                                wheel.moveToFilter(last, FilterWheelMotor::Left),
                                                wheel.moveToFilter(last, FilterWheelMotor::Right),
                                                wheel.selectFilter(densities[last], 0.0)};
        std::list<Outcome> outcomes; // all watched before any completes
        for (PendingMotion *request : requests)
            outcomes.emplace_back(request);
        for (const Outcome &outcome : outcomes)
            QTRY_COMPARE(outcome.results, QList<bool>{false});
        // One warning per request, seven in all, and not a single frame reaches the card.
        QCOMPARE(log.count(QtWarningMsg, "leave the card's range, not moving"), requests.size());
        QVERIFY(card->commandsReceived().isEmpty());
        // The filter set before the requests stays, and busy never comes on.
        QCOMPARE(wheel.currentFilter(), 0);
        QVERIFY(!wheel.isBusy());
    }

    // The card's program has entries for four objectives.
    void revolverWithTooManyObjectivesMovesNothing()
    {
        HardwareDescription six = description;
        // Six objectives, two more than the card's program has entries for.
        six.m_objectives.resize(6);
        LogCapture log;
        ObjectiveRevolver revolver(controller.get(), 4, six);
        // Construction warns once about the count.
        QCOMPARE(log.warnings().size(), 1);
        card->clearFrameLog();
        revolver.initializeParameters();
        // Byte 2 of each SCO frame must be 1 or 10, the coordinates sent whatever the objectives;
        // none of the per-objective coordinates 2 to 9 are sent.
        for (const QByteArray &frame : received(*card, TMCL::SCO))
            QVERIFY2(quint8(frame[2]) == 1 || quint8(frame[2]) == 10, qPrintable(frame.toHex()));
        Outcome move(revolver.moveToObjective(5, true));
        QTRY_COMPARE(move.results, QList<bool>{false});
        // Moving to objective 5 is refused without starting any card program.
        QVERIFY(received(*card, TMCL::CTLRunApplication).isEmpty());
        QVERIFY(!revolver.isBusy());
    }

    void singleSteps()
    {
        FilterWheelMotor wheel(controller.get(), 3, description);
        placeWheel(wheel, 2);
        card->clearFrameLog();
        // From index 2, six steps forward make one around five filters: one MVP of +51200 to index
        // 1.
        Outcome next(wheel.nextFilter(6));
        QTRY_COMPARE(next.results, QList<bool>{true});
        QCOMPARE(wheel.currentFilter(), 1);
        // Four steps back are moved in full, -204800 from index 1, wrapping to index 0, not
        // shortened to one step the other way.
        Outcome previous(wheel.previousFilter(4));
        QTRY_COMPARE(previous.results, QList<bool>{true});
        QCOMPARE(wheel.currentFilter(), 0);
        QCOMPARE(hex(received(*card, TMCL::MVP)),
                 hex({commandFrame(TMCL::MVP, 1, 3, 51200), commandFrame(TMCL::MVP, 1, 3, -204800)}));
        QCOMPARE(card->state().densityInBeam, 3.0);
        QVERIFY(!wheel.isBusy()); // direct steps leave the busy flag alone
    }

    void revolverRunsOneEntryPerObjective_data()
    {
        // Columns: stored starting objective, target, direction, card entries expected in order
        // and index afterwards.
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("target");
        QTest::addColumn<bool>("upwards");
        QTest::addColumn<QVector<int>>("entries");
        QTest::addColumn<int>("index");

        QTest::newRow("0 up to 2") << 0 << 2 << true << QVector<int>{11, 12} << 2;
        // Down from 2 to 0 runs entry 7, then entry 6.
        QTest::newRow("2 down to 0") << 2 << 0 << false << QVector<int>{7, 6} << 0;
        // Down from the lowest or up from the highest runs nothing, succeeds and keeps the index.
        QTest::newRow("lowest, down") << 0 << 1 << false << QVector<int>() << 0;
        QTest::newRow("highest, up") << 3 << 2 << true << QVector<int>() << 3;
    }

    void revolverRunsOneEntryPerObjective()
    {
        QFETCH(int, start);
        QFETCH(int, target);
        QFETCH(bool, upwards);
        QFETCH(QVector<int>, entries);
        QFETCH(int, index);

        QSettings().setValue(objectiveKey(), start);
        ObjectiveRevolver revolver(controller.get(), 4, description);
        revolver.initializeParameters();
        QCOMPARE(revolver.currentObjective(), start);
        const int before = card->state().programEntries.size();
        Outcome outcome(revolver.moveToObjective(target, upwards));
        QTRY_COMPARE(outcome.results, QList<bool>{true});
        QCOMPARE(card->state().programEntries.mid(before), entries);
        QCOMPARE(revolver.currentObjective(), index);
        QVERIFY(!revolver.isBusy());
        // Only a real move writes the settings and places the card at the objective's offsetLeft.
        if (!entries.isEmpty()) {
            QCOMPARE(QSettings().value(objectiveKey()).toInt(), index);
            QCOMPARE(card->state().revolverObjective, index);
            QCOMPARE(card->state().positions.value(4), description.objective(index).offsetLeft());
        }
    }

    // The index is told when it is set and when a move has ended, not while
    // the revolver turns.
    void revolverTellsItsObjective()
    {
        ObjectiveRevolver revolver(controller.get(), 4, description);
        revolver.initializeParameters();
        QSignalSpy told(&revolver, &ObjectiveRevolver::currentObjectiveChanged);
        // Set twice to the same index: only the first call emits.
        revolver.setCurrentObjective(1);
        revolver.setCurrentObjective(1);
        Outcome up(revolver.moveToObjective(3, true));
        // Still one signal after the move starts, although currentObjective already reports the
        // target.
        QCOMPARE(told.count(), 1);
        QTRY_COMPARE(up.results, QList<bool>{true});
        QCOMPARE(told.count(), 2);
        QCOMPARE(told.at(0).at(0).toInt(), 1);
        QCOMPARE(told.at(1).at(0).toInt(), 3);
        QCOMPARE(card->state().revolverObjective, 3);
    }

    // The program ends while the revolver turns (Orvex closed): the card
    // finishes the move elsewhere than the stored objective, so a restart
    // must not believe the objective stored before the move.
    void revolverGoneMidMoveLeavesTheObjectiveUnknown_data()
    {
        QTest::addColumn<bool>("init");
        QTest::newRow("objective step") << false;
        QTest::newRow("service dialog's Init") << true;
    }

    // Setting the stored objective to -1 as soon as the move or Init starts covers a program that
    // ends mid-move: a restarted revolver reads -1, not the objective stored before.
    void revolverGoneMidMoveLeavesTheObjectiveUnknown()
    {
        QFETCH(bool, init);
        QSettings().setValue(objectiveKey(), 0);
        auto revolver = std::make_unique<ObjectiveRevolver>(controller.get(), 4, description);
        revolver->initializeParameters();
        // Keeps the card program running, so the revolver can be destroyed before the move ends.
        card->setAxisStalled(4, true);
        // Watches the motion without owning it; it becomes null once the object is deleted.
        QPointer<PendingMotion> motion;
        if (init) {
            motion = controller->executeTMCLProgram(4);
            revolver->initStarted();
        } else {
            motion = revolver->moveToObjective(1, true);
            QVERIFY(revolver->isBusy());
        }
        QVERIFY(card->state().programRunning);
        QCOMPARE(QSettings().value(objectiveKey()).toInt(), -1);
        // The revolver is destroyed while the card program still runs.
        revolver.reset();

        ObjectiveRevolver restarted(controller.get(), 4, description);
        restarted.initializeParameters();
        QCOMPARE(restarted.currentObjective(), -1);
        // Freed only after the restarted revolver has read -1, so the program then ends on its
        // own.
        card->setAxisStalled(4, false);
        // The card's program ends; its motion goes with it.
        QTRY_VERIFY_WITH_TIMEOUT(motion.isNull(), 60000);
    }

    // The card runs the step whose reply reports an error: where the
    // revolver ends is not known, also not after a restart.
    void revolverStopsAtTheFailedStep()
    {
        QSettings().setValue(objectiveKey(), 0);
        ObjectiveRevolver revolver(controller.get(), 4, description);
        revolver.initializeParameters();
        QSignalSpy busy(&revolver, &ObjectiveRevolver::busyStateChanged);
        const int before = card->state().programEntries.size();
        // Makes the reply to one program start report an error, while the card still runs that
        // step.
        card->injectReplyFault(SimulatedTmclCard::ReplyFault::ErrorStatus, TMCL::CTLRunApplication, 4, 1);
        LogCapture log;
        Outcome outcome(revolver.moveToObjective(3, true));
        // Reports the target while moving, as revolverRefusesWhileTurning also shows.
        QCOMPARE(revolver.currentObjective(), 3); // the target while moving
        QTRY_COMPARE(outcome.results, QList<bool>{false});
        // Leaves time in which a further program step would appear, so the entry list below shows
        // that none followed.
        QTest::qWait(100);
        QCOMPARE(card->state().programEntries.mid(before), (QVector<int>{11, 12}));
        // The card ran both steps and stands at objective 2, yet the revolver and the stored
        // setting are -1.
        QTRY_COMPARE(card->state().revolverObjective, 2);
        QCOMPARE(revolver.currentObjective(), -1);
        QCOMPARE(QSettings().value(objectiveKey()).toInt(), -1);
        QVERIFY(log.warnings().contains("objective revolver movement failed"));
        QCOMPARE(busy.count(), 2);
        QVERIFY(!revolver.isBusy());

        // The failure can leave the controller disconnected; it is connected again before the next
        // request.
        QVERIFY(connectController(*controller));
        // The refused move must not start any card program, so the count is taken first.
        const int started = card->state().programsStarted;
        Outcome refused(revolver.moveToObjective(1, false));
        QTRY_COMPARE(refused.results, QList<bool>{false});
        QVERIFY(log.warnings().contains("objective in the beam unknown, Init or synchronisation needed"));
        QCOMPARE(card->state().programsStarted, started);
        // The -1 is kept in settings, so a new revolver reads it too.
        ObjectiveRevolver restarted(controller.get(), 4, description);
        QCOMPARE(restarted.currentObjective(), -1);
    }

    void emptyDescriptionMovesNothing()
    {
        // A default-built description: every request on it is refused before any frame is sent,
        // even with objective 2 stored.
        const HardwareDescription empty;
        FilterWheelMotor wheel(controller.get(), 3, empty);
        QSettings().setValue(objectiveKey(), 2);
        ObjectiveRevolver revolver(controller.get(), 4, empty);
        card->clearFrameLog();
        LogCapture log;
        Outcome select(wheel.selectFilter(1.0, 1.0));
        Outcome next(wheel.nextFilter(1));
        Outcome previous(wheel.previousFilter(1));
        Outcome objective(revolver.moveToObjective(1, false));
        QTRY_COMPARE(select.results, QList<bool>{false});
        QTRY_COMPARE(next.results, QList<bool>{false});
        QTRY_COMPARE(previous.results, QList<bool>{false});
        QTRY_COMPARE(objective.results, QList<bool>{false});
        QVERIFY(card->commandsReceived().isEmpty());
        QVERIFY(!wheel.isBusy());
        QVERIFY(!revolver.isBusy());
    }

    // After the card's reference run of all axes (entry 15).
    void referenceOfAllAxes()
    {
        LinearMotor splitter(controller.get(), 1, description);
        FilterWheelMotor wheel(controller.get(), 3, description);
        QSettings().setValue(objectiveKey(), 2);
        ObjectiveRevolver revolver(controller.get(), 4, description);
        // Each motor sends its parameters first, as in the instrument.
        for (StepMotor *motor : {static_cast<StepMotor *>(&splitter), static_cast<StepMotor *>(&wheel),
                                 static_cast<StepMotor *>(&revolver)})
            motor->initializeParameters();
        Outcome on(splitter.moveOn());
        QTRY_COMPARE(on.results, QList<bool>{true});
        // Set by hand to index 4, so the change to 1 after the run shows that the wheel takes the
        // reference's filter.
        wheel.setCurrentFilter(4);
        QSignalSpy changed(&splitter, &LinearMotor::positionChanged);

        const QVector<StepMotor *> motors{&splitter, &wheel, &revolver};
        Outcome reference(controller->executeTMCLProgram(15));
        // Entry 15 moves all axes, so each motor must be told the run started before it ends and
        // told again when it has ended.
        for (StepMotor *motor : motors)
            motor->referenceStarted();
        QCOMPARE(wheel.currentFilter(), -1); // until the run has ended
        QTRY_COMPARE(reference.results, QList<bool>{true});
        for (StepMotor *motor : motors)
            motor->referenceCompleted();
        QVERIFY(!splitter.isOn());
        // One signal for the splitter going from on to off.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(wheel.currentFilter(), 1);
        // The reference of all axes keeps the stored objective 2.
        QCOMPARE(revolver.currentObjective(), 2);
        const SimulatedTmclCard::State state = card->state();
        QCOMPARE(state.positions.value(1), 0);
        QCOMPARE(state.densityInBeam, 100.0);
        QCOMPARE(state.userVariables.value(40), 41);
    }

private:
    // The wheel and the card agree on the filter in the beam.
    void placeWheel(FilterWheelMotor &wheel, int index)
    {
        wheel.initializeParameters();
        controller->setAxisParameter(TMCL::ActualPosition, 3,
                                     description.filterWheelOffset() - (index - 1) * description.filterWheelStep());
        wheel.setCurrentFilter(index);
        QCOMPARE(card->state().densityInBeam, description.densityForFilter(index));
    }

    // Lives as long as the test object, across all slots.
    QTemporaryDir settings;
    HardwareDescription description;
    // Card and controller are rebuilt for each slot by init; cleanup destroys the controller
    // first.
    std::unique_ptr<SimulatedTmclCard> card;
    std::unique_ptr<ControllerInterface> controller;
};

// Runs the tests under a QCoreApplication; the moc output must be included because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestMotorAxes)
#include "tst_motoraxes.moc"
