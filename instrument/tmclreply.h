#pragma once

#include <QByteArray>

// One reply frame from the card.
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
    // The checksum matches and the status is one the card sends: the test
    // that finds frame boundaries in the byte stream.
    bool isWellFormed() const;
    // The fields as debug lines of "hw.motors.tmcl".
    void dump() const;
};
