/*
 * Defines the logging categories that logcategories.h declares. The dotted names are what Qt
 * logging filter rules match, so a rule such as hw.motors.tmcl.debug=true turns on the transaction
 * lines.
 */
#include "logcategories.h"

Q_LOGGING_CATEGORY(lcDataAcquisition, "data.acquisition")
Q_LOGGING_CATEGORY(lcDataAlgorithms, "data.algorithms")
Q_LOGGING_CATEGORY(lcHwCameras, "hw.cameras")
Q_LOGGING_CATEGORY(lcDataIo, "data.io")
Q_LOGGING_CATEGORY(lcHwGeneral, "hw.general")
Q_LOGGING_CATEGORY(lcDataLibraries, "data.libraries")
Q_LOGGING_CATEGORY(lcHwMotors, "hw.motors")
Q_LOGGING_CATEGORY(lcUiOptions, "ui.options")
Q_LOGGING_CATEGORY(lcDataIoNicepics, "data.io.nicepics")
Q_LOGGING_CATEGORY(lcHwState, "hw.state")
Q_LOGGING_CATEGORY(lcSystem, "system")
// One debug line per controller transaction: off unless filter rules enable it.
Q_LOGGING_CATEGORY(lcHwMotorsTmcl, "hw.motors.tmcl", QtWarningMsg)
Q_LOGGING_CATEGORY(lcUiGeneral, "ui.general")
