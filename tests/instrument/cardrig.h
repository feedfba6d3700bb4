#pragma once

#include "connectcontroller.h"
#include "pendingmotion.h"
#include "simulatedtmclcard.h"
#include "tmcl.h"

#include <QList>
#include <QPointer>
#include <QVector>

// The frame a command operation sends.
QByteArray commandFrame(TMCL::CommandCode command, int type, int motor, qint32 value);
// The commands of one kind the card received.
QVector<QByteArray> received(const SimulatedTmclCard &card, TMCL::CommandCode command);
// The serial ports of the system with the cards after a port of another kind.
void installCardLister(const QVector<SimulatedTmclCard *> &cards);
void removeCardLister();

// Records what one pending motion reports.
struct Outcome
{
    explicit Outcome(PendingMotion *motion);
    QPointer<PendingMotion> watched;
    QList<bool> results;
};
