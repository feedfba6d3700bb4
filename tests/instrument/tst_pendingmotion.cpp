/*
 * Checks that a PendingMotion, whether made ready-finished, as a parallel MotionGroup or as a
 * MotionGroup::sequence, reports completed at most once and then deletes itself, along with every
 * motion it was built from. Scene collects each motion a case creates as a QPointer, and the names
 * of the steps that ran. A data row pairs a Maker, which builds the motion under test, with a
 * Driver, which then emits completed on hand-made members. The test function compares what was
 * heard during driving with what was heard once everything was deleted. It also waits until each
 * QPointer is null.
 */
#include "motiongroup.h"
#include "pendingmotion.h"
#include "testenvironment.h"

#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

namespace {

// Everything one case makes, so that each motion can be checked deleted.
struct Scene
{
    // Only motions from member(): these are the ones a Driver reports by index, in creation order.
    QVector<PendingMotion *> members;     // motions reported by hand
    // QPointer so that a deleted motion reads as null rather than dangling.
    QList<QPointer<PendingMotion>> made;  // every motion of the case
    QStringList stepsRun;
    MotionGroup *group = nullptr;         // the group made, for cancelling

    // Records the group so that a Driver can cancel it later; returns it unchanged so that it can
    // wrap a Maker's return value.
    MotionGroup *keep(MotionGroup *made)
    {
        group = made;
        return made;
    }

    PendingMotion *member()
    {
        auto *motion = new PendingMotion;
        members.append(motion);
        made.append(motion);
        return motion;
    }

    // The returned step captures this, so the Scene must outlive every run of the group's steps.
    // Each run appends its name before making its motion, so stepsRun shows which steps were
    // started even if a later one fails.
    MotionGroup::Step step(const QString &name, std::function<PendingMotion *()> make)
    {
        return [this, name, make] {
            stepsRun.append(name);
            PendingMotion *motion = make();
            made.append(motion);
            return motion;
        };
    }
};

using Maker = std::function<PendingMotion *(Scene &)>;
using Driver = std::function<void(Scene &)>;

// Emits completed directly on the motion, so the group hears it synchronously, as if the motion
// had just finished.
void report(PendingMotion *motion, bool success)
{
    emit motion->completed(success);
}

} // namespace

// Required before Maker and Driver can be used as QTest data columns.
Q_DECLARE_METATYPE(Maker)
Q_DECLARE_METATYPE(Driver)

class TestPendingMotion : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { isolateTestEnvironment(QStringLiteral("tst_pendingmotion"), settings.path()); }

    void reportsOnceAndDeletesItself_data()
    {
        QTest::addColumn<Maker>("make");
        QTest::addColumn<Driver>("drive");
        QTest::addColumn<bool>("listen");
        QTest::addColumn<QList<bool>>("heardWhileDriving");
        QTest::addColumn<QList<bool>>("heard");
        QTest::addColumn<QStringList>("stepsRun");

        const Driver nothing = [](Scene &) {};
        // An empty list: nothing is heard while driving, or nothing at all.
        const QList<bool> none;

        QTest::newRow("succeeded") << Maker([](Scene &) { return PendingMotion::succeeded(); }) << nothing << true
                                   << none << QList<bool>{true} << QStringList();
        QTest::newRow("failed") << Maker([](Scene &) { return PendingMotion::failed(); }) << nothing << true << none
                                << QList<bool>{false} << QStringList();
        // Even unheard, the motion must still delete itself.
        QTest::newRow("nobody listens") << Maker([](Scene &) { return PendingMotion::succeeded(); }) << nothing
                                        << false << none << none << QStringList();

        const Maker threeMembers = [](Scene &scene) {
            return new MotionGroup({scene.member(), scene.member(), scene.member()});
        };
        // The first failure is heard at once while driving; the later reports of members 0 and 2
        // add nothing.
        QTest::newRow("parallel, second fails")
            << threeMembers << Driver([](Scene &scene) {
                   report(scene.members[1], false);
                   report(scene.members[0], true);
                   report(scene.members[2], false);
               })
            << true << QList<bool>{false} << QList<bool>{false} << QStringList();
        QTest::newRow("parallel, all succeed")
            << threeMembers << Driver([](Scene &scene) {
                   report(scene.members[2], true);
                   report(scene.members[0], true);
                   report(scene.members[1], true);
               })
            << true << QList<bool>{true} << QList<bool>{true} << QStringList();
        // With no members, true arrives from the event loop rather than inside the constructor.
        QTest::newRow("parallel, no members") << Maker([](Scene &) { return new MotionGroup({}); }) << nothing << true
                                              << none << QList<bool>{true} << QStringList();

        // third is never made, because second's failure ends the sequence.
        QTest::newRow("sequence, second fails")
            << Maker([](Scene &scene) {
                   return MotionGroup::sequence({scene.step("first", &PendingMotion::succeeded),
                                                 scene.step("second", &PendingMotion::failed),
                                                 scene.step("third", &PendingMotion::succeeded)});
               })
            << nothing << true << none << QList<bool>{false} << QStringList{"first", "second"};
        QTest::newRow("sequence, all succeed")
            << Maker([](Scene &scene) {
                   return MotionGroup::sequence({scene.step("first", &PendingMotion::succeeded),
                                                 scene.step("second", [&scene] { return scene.member(); }),
                                                 scene.step("third", &PendingMotion::succeeded)});
               })
            << Driver([](Scene &scene) {
                   // Steps after the first start from the event loop, so the member made by
                   // "second" exists only after waiting.
                   QTRY_COMPARE(scene.members.size(), 1);
                   report(scene.members[0], true);
               })
            << true << none << QList<bool>{true} << QStringList{"first", "second", "third"};
        QTest::newRow("sequence, no steps") << Maker([](Scene &) { return MotionGroup::sequence({}); }) << nothing
                                            << true << none << QList<bool>{true} << QStringList();

        // Cancelled: false from the event loop, members no longer heard.
        QTest::newRow("parallel, cancelled")
            << Maker([threeMembers](Scene &scene) {
                   // The cast is needed because threeMembers returns a PendingMotion pointer while
                   // keep takes a MotionGroup.
                   return scene.keep(static_cast<MotionGroup *>(threeMembers(scene)));
               })
            << Driver([](Scene &scene) {
                   report(scene.members[0], true);
                   // Cancelling mid-way makes the group report false from the event loop; the
                   // reports of members 1 and 2 after it are ignored.
                   scene.group->cancel();
                   report(scene.members[1], true);
                   report(scene.members[2], true);
               })
            << true << none << QList<bool>{false} << QStringList();
        QTest::newRow("sequence, cancelled while a step runs")
            << Maker([](Scene &scene) {
                   return scene.keep(MotionGroup::sequence({scene.step("first", [&scene] { return scene.member(); }),
                                                            scene.step("second", &PendingMotion::succeeded)}));
               })
            << Driver([](Scene &scene) {
                   scene.group->cancel();
                   report(scene.members[0], true);
               })
            << true << none << QList<bool>{false} << QStringList{"first"};
        // A cancel after completion leaves the true already heard as the only result.
        QTest::newRow("cancelled after it reported")
            << Maker([](Scene &scene) { return scene.keep(new MotionGroup({scene.member()})); })
            << Driver([](Scene &scene) {
                   report(scene.members[0], true);
                   scene.group->cancel();
               })
            << true << QList<bool>{true} << QList<bool>{true} << QStringList();
        // Cancelling an empty group before it reports still yields true.
        QTest::newRow("no members, cancelled")
            << Maker([](Scene &scene) { return scene.keep(new MotionGroup({})); })
            << Driver([](Scene &scene) { scene.group->cancel(); }) << true << none << QList<bool>{true}
            << QStringList();
    }

    void reportsOnceAndDeletesItself()
    {
        QFETCH(Maker, make);
        QFETCH(Driver, drive);
        QFETCH(bool, listen);
        QFETCH(QList<bool>, heardWhileDriving);
        QFETCH(QList<bool>, heard);
        QFETCH(QStringList, stepsRun);

        Scene scene;
        QList<bool> results;
        PendingMotion *motion = make(scene);
        // Kept separately because motion itself dangles once the object deletes itself.
        QPointer<PendingMotion> watched(motion);
        if (listen)
            connect(motion, &PendingMotion::completed, this, [&results](bool success) { results.append(success); });
        QVERIFY(results.isEmpty()); // never from inside the call that made it

        drive(scene);
        QCOMPARE(results, heardWhileDriving);

        // Deletion is deferred, so QTRY polls the event loop until the pointer goes null.
        QTRY_VERIFY(watched.isNull());
        for (const QPointer<PendingMotion> &made : qAsConst(scene.made))
            QTRY_VERIFY(made.isNull());
        // Gives any queued second completion time to arrive before the final comparison.
        QTest::qWait(20); // late reports would arrive now
        QCOMPARE(results, heard);
        QCOMPARE(scene.stepsRun, stepsRun);
    }

    void sequenceStartsNextStepFromTheEventLoop()
    {
        Scene scene;
        MotionGroup *sequence = MotionGroup::sequence(
            {scene.step("first", [&scene] { return scene.member(); }), scene.step("second", &PendingMotion::succeeded)});
        QSignalSpy spy(sequence, &PendingMotion::completed);
        // Finishing the first step must not run the second step synchronously inside report.
        report(scene.members[0], true);
        QCOMPARE(scene.stepsRun, QStringList{"first"});
        // Only after the event loop turns do the second step and the sequence's completion appear.
        QTRY_COMPARE(spy.count(), 1);
        QCOMPARE(scene.stepsRun, (QStringList{"first", "second"}));
        QCOMPARE(spy.first().first().toBool(), true);
    }

private:
    // Its path isolates this test's settings. It exists as long as the test object does.
    QTemporaryDir settings;
};

// A GUI-less main, since the code under test needs only an event loop.
QTEST_GUILESS_MAIN(TestPendingMotion)
#include "tst_pendingmotion.moc"
