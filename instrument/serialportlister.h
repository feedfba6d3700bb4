#pragma once

#include <QString>
#include <QVector>

#include <functional>

struct SerialPortEntry
{
    QString name;
    quint16 vendorId = 0;
    quint16 productId = 0;
};

using SerialPortLister = std::function<QVector<SerialPortEntry>()>;

// The serial ports of the system, in its order; by default those of
// QSerialPortInfo::availablePorts() (pseudo-terminals are not among them),
// or only the port in $RAMAN_TMCL_CARD_PORT, listed as the controller card.
QVector<SerialPortEntry> availableSerialPorts();
// Replaces the lister for the whole process; an empty function restores the
// default. Only for the GUI thread.
void setSerialPortLister(const SerialPortLister &lister);
