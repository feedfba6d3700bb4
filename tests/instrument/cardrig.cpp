/*
 * Helpers for tests against the simulated TMCL card: the expected bytes of a command, the frames
 * the card received for one command, a serial port list that offers the cards, and a record of a
 * motion's results. installCardLister replaces the port listing until removeCardLister resets it
 * to a default-constructed lister.
 */
#include "cardrig.h"

#include "controllerinterface.h"
#include "serialportlister.h"
#include "tmclcommand.h"

QByteArray commandFrame(TMCL::CommandCode command, int type, int motor, qint32 value)
{
    TMCLCommand c;
    c.command = quint8(command);
    c.type = quint8(type);
    c.motor = quint8(motor);
    c.value = value;
    return c.toByteArray();
}

QVector<QByteArray> received(const SimulatedTmclCard &card, TMCL::CommandCode command)
{
    QVector<QByteArray> frames;
    for (const QByteArray &frame : card.commandsReceived()) {
        // The command code is read from byte 1 of each received frame.
        if (quint8(frame[1]) == command)
            frames.append(frame);
    }
    return frames;
}

void installCardLister(const QVector<SimulatedTmclCard *> &cards)
{
    // The lambda keeps its own copy of the card pointers, so the cards must stay alive until
    // removeCardLister.
    setSerialPortLister([cards] {
        // A port with vendor and product ids of 0 comes first, so a search for the cards has to
        // look past it.
        QVector<SerialPortEntry> ports{{QStringLiteral("/dev/ttyS0"), 0, 0}};
        for (const SimulatedTmclCard *card : cards)
            ports.append({card->portName(), SimulatedTmclCard::vendorId, SimulatedTmclCard::productId});
        return ports;
    });
}

void removeCardLister()
{
    setSerialPortLister(SerialPortLister());
}

Outcome::Outcome(PendingMotion *motion)
    : watched(motion)
{
    // The connection has no context object, so the Outcome must outlive every completed signal the
    // motion emits.
    QObject::connect(motion, &PendingMotion::completed, [this](bool success) { results.append(success); });
}
