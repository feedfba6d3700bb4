/*
 * Parses and checks the card's nine-byte reply frames. fromByteArray only splits the bytes into
 * fields and decodes the value big-endian; it does not check the checksum. isWellFormed recomputes
 * the sum and checks the status, and dump logs the fields with their enum names.
 */
#include "tmclreply.h"

#include "logcategories.h"
#include "tmcl.h"

TMCLReply TMCLReply::fromByteArray(const QByteArray &data)
{
    TMCLReply reply;
    if (data.size() != 9) {
        qCWarning(lcHwMotors) << "attempting to construct a TMCL reply object from data with invalid size" << data.size();
        reply.status = TMCL::STATUS_COMMUNICATION_ERROR;
        return reply;
    }
    // Casting to quint8 before widening stops bytes above 127 from sign-extending into the upper
    // bits of value.
    const auto byte = [&data](int i) { return static_cast<quint8>(data[i]); };
    reply.replyAddress = byte(0);
    reply.moduleAddress = byte(1);
    reply.status = byte(2);
    reply.command = byte(3);
    reply.value = static_cast<qint32>(quint32(byte(4)) << 24 | quint32(byte(5)) << 16 | quint32(byte(6)) << 8 | byte(7));
    reply.checksum = byte(8);
    return reply;
}

bool TMCLReply::isWellFormed() const
{
    const quint32 bits = static_cast<quint32>(value);
    // Each shifted term still carries the higher bytes, but only the low byte of each term
    // survives the truncation to quint8. The result therefore equals the byte-wise sum modulo 256
    // that TMCLCommand::toByteArray writes.
    const quint8 sum = quint8(replyAddress + moduleAddress + status + command + (bits >> 24) + (bits >> 16)
                              + (bits >> 8) + bits);
    return sum == checksum && status != TMCL::STATUS_COMMUNICATION_ERROR
           && *TMCL::keyName<TMCL::StatusCode>(status) != '\0';
}

void TMCLReply::dump() const
{
    qCDebug(lcHwMotorsTmcl) << "TMCLReply";
    qCDebug(lcHwMotorsTmcl) << "   reply address:  " << int(replyAddress);
    qCDebug(lcHwMotorsTmcl) << "   module address: " << int(moduleAddress);
    qCDebug(lcHwMotorsTmcl) << "   status:         " << TMCL::keyName<TMCL::StatusCode>(status);
    qCDebug(lcHwMotorsTmcl) << "   command:        " << TMCL::keyName<TMCL::CommandCode>(command);
    qCDebug(lcHwMotorsTmcl) << "   value:          " << value;
    qCDebug(lcHwMotorsTmcl) << "   checksum:       " << int(checksum);
}
