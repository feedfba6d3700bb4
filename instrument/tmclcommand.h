#pragma once

#include <QByteArray>

// One command frame from the host to the card.
struct TMCLCommand
{
    quint8 moduleAddress = 1;
    quint8 command = 0;
    quint8 type = 0;
    quint8 motor = 0;
    qint32 value = 0;

    // Nine bytes: the five fields, value big-endian, then the checksum.
    QByteArray toByteArray() const;
};
