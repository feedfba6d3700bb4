/*
 * Serializes a command into a nine-byte frame. The frame holds four one-byte fields, then the
 * 32-bit value with its most significant byte first, then the sum of the first eight bytes modulo
 * 256.
 */
#include "tmclcommand.h"

QByteArray TMCLCommand::toByteArray() const
{
    const quint32 bits = static_cast<quint32>(value);
    QByteArray frame(9, '\0');
    frame[0] = static_cast<char>(moduleAddress);
    frame[1] = static_cast<char>(command);
    frame[2] = static_cast<char>(type);
    frame[3] = static_cast<char>(motor);
    frame[4] = static_cast<char>(bits >> 24);
    frame[5] = static_cast<char>(bits >> 16);
    frame[6] = static_cast<char>(bits >> 8);
    frame[7] = static_cast<char>(bits);
    quint8 checksum = 0;
    for (int i = 0; i < 8; ++i)
        checksum += static_cast<quint8>(frame[i]);
    frame[8] = static_cast<char>(checksum);
    return frame;
}
