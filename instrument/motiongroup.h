#pragma once

#include "pendingmotion.h"

#include <QVector>

#include <functional>

// Several motions as one: in parallel (all must succeed) or as a sequence
// (each step starts after the previous one succeeded).
class MotionGroup : public PendingMotion
{
    Q_OBJECT

public:
    using Step = std::function<PendingMotion *()>;

    // A parallel group of members; without members it succeeds later.
    explicit MotionGroup(const QVector<PendingMotion *> &members, QObject *parent = nullptr);

    // Runs the steps one after the other; the next starts from the event
    // loop, never from inside the completion of the previous one.
    static MotionGroup *sequence(const QVector<Step> &steps);

    void handleMemberCompleted(bool success);
    // Fails the group: it reports false through the event loop and hears
    // its members no more (they keep running); no step is started any more.
    // Nothing happens once the group has reported.
    void cancel();

private:
    void finish(bool success);

    struct SequenceTag {};
    MotionGroup(SequenceTag, const QVector<Step> &steps);

    QVector<PendingMotion *> pending;
    QVector<Step> remainingSteps;
    bool done = false; // reported, or about to
};
