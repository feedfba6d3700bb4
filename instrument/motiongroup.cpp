#include "motiongroup.h"

#include "logcategories.h"

MotionGroup::MotionGroup(const QVector<PendingMotion *> &members, QObject *parent)
    : PendingMotion(parent)
    , pending(members)
{
    for (PendingMotion *member : members)
        connect(member, &PendingMotion::completed, this, &MotionGroup::handleMemberCompleted, Qt::DirectConnection);
    if (members.isEmpty())
        completeLater(true);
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
    group->handleMemberCompleted(true);
    return group;
}

void MotionGroup::handleMemberCompleted(bool success)
{
    if (pending.isEmpty()) {
        qCDebug(lcHwMotors) << "motion chain: success" << success << "remaining" << remainingSteps.size();
        if (!success || remainingSteps.isEmpty()) {
            emit completed(success);
            return;
        }
        const Step step = remainingSteps.takeFirst();
        PendingMotion *motion = step();
        connect(motion, &PendingMotion::completed, this, &MotionGroup::handleMemberCompleted, Qt::QueuedConnection);
        return;
    }
    if (!success) {
        emit completed(false);
        for (PendingMotion *member : qAsConst(pending))
            disconnect(member, nullptr, this, nullptr);
        pending.clear();
        return;
    }
    pending.removeAll(static_cast<PendingMotion *>(sender()));
    if (pending.isEmpty())
        emit completed(true);
}
