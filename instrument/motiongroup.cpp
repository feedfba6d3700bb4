/*
 * A PendingMotion that completes once all of a set of motions succeed or one of them fails. Built
 * by sequence, it instead runs steps one after another, each started only when the previous one
 * succeeded. Both modes go through handleMemberCompleted, telling them apart by whether pending is
 * empty. The done flag makes every later completion or cancel a no-op.
 */
#include "motiongroup.h"

#include "logcategories.h"

MotionGroup::MotionGroup(const QVector<PendingMotion *> &members, QObject *parent)
    : PendingMotion(parent)
    , pending(members)
{
    for (PendingMotion *member : members)
        connect(member, &PendingMotion::completed, this, &MotionGroup::handleMemberCompleted, Qt::DirectConnection);
    // An empty group still completes with success, through completeLater rather than inside the
    // constructor.
    if (members.isEmpty()) {
        done = true;
        completeLater(true);
    }
}

MotionGroup::MotionGroup(SequenceTag, const QVector<Step> &steps)
    : remainingSteps(steps)
{
}

MotionGroup *MotionGroup::sequence(const QVector<Step> &steps)
{
    if (steps.isEmpty())
        return new MotionGroup(QVector<PendingMotion *>());
    auto *group = new MotionGroup(SequenceTag(), steps);
    // The group starts its first step by acting as if a member had just succeeded.
    group->handleMemberCompleted(true);
    return group;
}

void MotionGroup::handleMemberCompleted(bool success)
{
    if (done)
        return;
    if (pending.isEmpty()) {
        qCDebug(lcHwMotors) << "motion chain: success" << success << "remaining" << remainingSteps.size();
        // In a sequence, a failed step ends the group, and the remaining steps never run.
        if (!success || remainingSteps.isEmpty()) {
            finish(success);
            return;
        }
        const Step step = remainingSteps.takeFirst();
        PendingMotion *motion = step();
        // Queued, so the next step starts from the event loop rather than inside the previous
        // step's completion signal.
        connect(motion, &PendingMotion::completed, this, &MotionGroup::handleMemberCompleted, Qt::QueuedConnection);
        return;
    }
    // Disconnecting the other members keeps their later completions from reaching the finished
    // group.
    if (!success) {
        for (PendingMotion *member : qAsConst(pending))
            disconnect(member, nullptr, this, nullptr);
        pending.clear();
        finish(false);
        return;
    }
    pending.removeAll(static_cast<PendingMotion *>(sender()));
    if (pending.isEmpty())
        finish(true);
}

void MotionGroup::cancel()
{
    if (done)
        return;
    for (PendingMotion *member : qAsConst(pending))
        disconnect(member, nullptr, this, nullptr);
    pending.clear();
    // Clearing the steps keeps a sequence from starting any further motion.
    remainingSteps.clear();
    done = true;
    completeLater(false);
}

void MotionGroup::finish(bool success)
{
    done = true;
    emit completed(success);
}
