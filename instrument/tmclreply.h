#pragma once

#include <QByteArray>

// One reply frame from the card. Only the length and the status are judged;
// the checksum is kept as received for the dump.
struct TMCLReply
{
    quint8 replyAddress = 0;
    quint8 moduleAddress = 0;
    quint8 status = 0;
    quint8 command = 0;
    qint32 value = 0;
    quint8 checksum = 0;

    // Anything but nine bytes gives status STATUS_COMMUNICATION_ERROR.
    static TMCLReply fromByteArray(const QByteArray &data);
    // The fields as debug lines of "hw.motors.tmcl".
    void dump() const;
};
