/*
 * Declares the numbers of the card's command language as enums: reply statuses, commands, axis
 * parameters and global parameters. Each enum is registered with Qt's meta-object system. That
 * registration lets keyName turn a raw byte from a frame back into its enumerator name for log
 * lines. It also lets callers test whether a number is a known code at all.
 */
#pragma once

#include <QMetaEnum>
#include <QObject>

// Numbers of the Trinamic command language with their names for log lines.
namespace TMCL {
// Q_NAMESPACE must come before the Q_ENUM_NS macros, because it gives the namespace the static
// meta-object that QMetaEnum::fromType reads.
Q_NAMESPACE

enum StatusCode {
    // Only the numbers listed here count as a status the card sends: TMCLReply::isWellFormed
    // rejects a reply whose status byte has no key in this enum.
    STATUS_SUCCESS = 100,
    STATUS_LOADED_TO_EEPROM = 101,
    STATUS_POSITION_REACHED = 128,
    STATUS_WRONG_CHECKSUM = 1,
    STATUS_INVALID_COMMAND = 2,
    STATUS_WRONG_TYPE = 3,
    STATUS_INVALID_VALUE = 4,
    STATUS_EEPROM_LOCKED = 5,
    STATUS_COMMAND_NOT_AVAILABLE = 6,
    // TMCLReply::fromByteArray sets this status for data that is not nine bytes long. isWellFormed
    // rejects it explicitly, because unlike other unlisted numbers it does have a key.
    STATUS_COMMUNICATION_ERROR = 220, // host side: no reply, or none that parsed
};
Q_ENUM_NS(StatusCode)

// WAIT and DI share 27; the name lookup gives WAIT, declared first.
enum CommandCode {
    // Each value must fit in one byte, 0 to 255, because the command field of both command and
    // reply frames is a quint8. The enumerators are not in numeric order, and the name lookup does
    // not need them to be.
    ROR = 1,
    ROL = 2,
    MST = 3,
    MVP = 4,
    SCO = 30,
    GCO = 31,
    SAP = 5,
    GAP = 6,
    STAP = 7,
    RSAP = 8,
    SGP = 9,
    GGP = 10,
    STGP = 11,
    RSGP = 12,
    JA = 22,
    JC = 21,
    COMP = 20,
    CSUB = 23,
    RSUB = 24,
    WAIT = 27,
    STOP = 28,
    SIO = 14,
    GIO = 15,
    EI = 25,
    DI = 27,
    VECT = 37,
    RETI = 38,
    RTPR = 138,
    CTLStopApplication = 128,
    CTLRunApplication = 129,
    CTLStepApplication = 130,
    CTLResetApplication = 131,
    CTLEnterDownloadMode = 132,
    CTLExitDownloadMode = 133,
    CTLReadProgrammemory = 134,
    CTLGetApplicationStatus = 135,
    CTLGetFirmwareVersion = 136,
    CTLResetoreFactorySettings = 137,
};
Q_ENUM_NS(CommandCode)

enum AxisParameters {
    // Like the commands, every axis parameter number fits in one byte.
    // StepMotor::defaultAxisParameters uses these enumerators directly as map keys.
    TargetPosition = 0,
    ActualPosition = 1,
    TargetSpeed = 2,
    ActualSpeed = 3,
    MaximumPositioningSpeed = 4,
    MaximumAcceleration = 5,
    MaximumCurrent = 6,
    StandbyCurrent = 7,
    PositionReachedFlag = 8,
    HomeSwitchState = 9,
    RightLimitSwitchState = 10,
    LeftLimitSwitchState = 11,
    RightLimitSwitchDisable = 12,
    LeftLimitSwitchDisable = 13,
    ActualAcceleration = 135,
    RampMode = 138,
    MicrostepResolution = 140,
    SoftStopFlag = 149,
    EndSwitchPowerDown = 150,
    RampDivisor = 153,
    PulseDivisor = 154,
    StepInterpolationEnable = 160,
    DoubleStepEnable = 161,
    ChopperBlankTime = 162,
    ConstantTOffMode = 163,
    DisableFastComparator = 164,
    ChopperHysteresisEnd = 165,
    ChopperHysteresisStart = 166,
    ChopperOffTime = 167,
    SmartEnergyCurrentMinimum = 168,
    SmartEnergyCurrentDownStep = 169,
    SmartEnergyHysteresis = 170,
    SmartEnergyCurrentStepUp = 171,
    SmartEnergyHysteresisStart = 172,
    StallGuard2FilterEnable = 173,
    StallGuard2Threshold = 174,
    SlopeControlHighSide = 175,
    SlopeControlLowSide = 176,
    ShortProtectDisable = 177,
    ShortDetectionTimer = 178,
    SmartEnergyActualCurrent = 180,
    StopOnStall = 181,
    SmartEnergyThresholdSpeed = 182,
    SmartEnergySlowRunCurrent = 183,
    RandomTOffMode = 184,
    ReferenceSearchMode = 193,
    ReferenceSearchSpeed = 194,
    ReferenceSwitchSpeed = 195,
    EndSwitchDistance = 196,
    LastReferencePosition = 197,
    BoostCurrent = 200,
    Freewheeling = 204,
    ActualLoadValue = 206,
    ExtendedErrorFlags = 207,
    TMC262ErrorFlags = 208,
    GroupIndex = 213,
    PowerDownDelay = 214,
};
Q_ENUM_NS(AxisParameters)

enum ModuleGlobalParameters {
    BaudRate = 65,
    SerialAddress = 66,
    ASCIIMode = 67,
    HeartbeetTimeout = 68,
    CANBitRate = 69,
    CANReplyID = 70,
    CANID = 71,
    TelegramPauseTime = 75,
    SerialHostAddress = 76,
    AutoStartMode = 77,
    EndSwitchPolarity = 79,
    TMCLCodeProtection = 81,
    CANHeartbeat = 82,
    CANSecondaryAddress = 83,
    CoordinateStorageMode = 84,
    DisablePersistUserVariables = 85,
    SerialSecondaryAddress = 87,
    // The number 128 is also CTLStopApplication and STATUS_POSITION_REACHED. A raw number
    // therefore has a name only relative to the enum type that keyName is given.
    TMCLApplicationStatus = 128,
    DownloadMode = 129,
    TMCLProgramCounter = 130,
    TMCLTickTimer = 132,
    RandomNumber = 133,
    SuppressReply = 255,
};
Q_ENUM_NS(ModuleGlobalParameters)

// The key of value in enumeration E; empty when the number has no key.
template<typename E>
const char *keyName(int value)
{
    // valueToKey returns null for a number with no enumerator, and the fallback spares callers a
    // null check. For example, keyName<StatusCode>(100) yields STATUS_SUCCESS, while 7, which has
    // no enumerator, yields the empty string that isWellFormed tests for.
    const char *key = QMetaEnum::fromType<E>().valueToKey(value);
    return key ? key : "";
}

} // namespace TMCL
