/*
 * Lists serial ports as name, vendor id and product id, taken from the function that
 * setSerialPortLister installed for the whole process or, when none is installed, from the system.
 * The system path first checks RAMAN_TMCL_CARD_PORT and, when it is set, reports only that port,
 * tagged with trinamicVendorId and product id 0.
 */
#include "serialportlister.h"

#include "logcategories.h"

#include <QSerialPortInfo>

namespace {

constexpr quint16 trinamicVendorId = 0x2A3C;

QVector<SerialPortEntry> systemPorts()
{
    // A stand-in card (platform/tmclcard) replaces the system's ports when asked.
    const QString standIn = qEnvironmentVariable("RAMAN_TMCL_CARD_PORT");
    if (!standIn.isEmpty()) {
        qCInfo(lcHwMotors) << "using the controller card stand-in at" << standIn;
        return {{standIn, trinamicVendorId, 0}};
    }
    QVector<SerialPortEntry> entries;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        entries.append({info.portName(), info.vendorIdentifier(), info.productIdentifier()});
    return entries;
}

// This is a function-local static, so there is one lister per process and it starts empty. An
// empty lister converts to false at the call below, which makes availableSerialPorts fall back to
// systemPorts.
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
