#include "serialportlister.h"

#include <QSerialPortInfo>

namespace {

QVector<SerialPortEntry> systemPorts()
{
    QVector<SerialPortEntry> entries;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        entries.append({info.portName(), info.vendorIdentifier(), info.productIdentifier()});
    return entries;
}

SerialPortLister &installedLister()
{
    static SerialPortLister lister;
    return lister;
}

} // namespace

QVector<SerialPortEntry> availableSerialPorts()
{
    const SerialPortLister &lister = installedLister();
    return lister ? lister() : systemPorts();
}

void setSerialPortLister(const SerialPortLister &lister)
{
    installedLister() = lister;
}
