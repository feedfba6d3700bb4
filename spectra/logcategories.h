#pragma once

#include <QLoggingCategory>

// The log categories of the suite. Every category has all levels enabled by
// default except "hw.motors.tmcl", which starts at warning level.
Q_DECLARE_LOGGING_CATEGORY(lcDataAcquisition)
Q_DECLARE_LOGGING_CATEGORY(lcDataAlgorithms)
Q_DECLARE_LOGGING_CATEGORY(lcHwCameras)
Q_DECLARE_LOGGING_CATEGORY(lcDataIo)
Q_DECLARE_LOGGING_CATEGORY(lcHwGeneral)
Q_DECLARE_LOGGING_CATEGORY(lcDataLibraries)
Q_DECLARE_LOGGING_CATEGORY(lcHwMotors)
Q_DECLARE_LOGGING_CATEGORY(lcUiOptions)
Q_DECLARE_LOGGING_CATEGORY(lcDataIoNicepics)
Q_DECLARE_LOGGING_CATEGORY(lcHwState)
Q_DECLARE_LOGGING_CATEGORY(lcSystem)
Q_DECLARE_LOGGING_CATEGORY(lcHwMotorsTmcl)
Q_DECLARE_LOGGING_CATEGORY(lcUiGeneral)
