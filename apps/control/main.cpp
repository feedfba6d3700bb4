/*
 * Starts the control application. It sets the log pattern and claims the single instance; a second
 * start raises the running one and quits. It then opens a timestamped persistent log, loads the
 * logging rules, the settings format and the translations, builds the device from the stored
 * hardware-description path, and runs the main window's event loop. The order is needed: the
 * instance check comes before the translations, the INI format is set before the first QSettings
 * is read, and the device is created before the window and outlives it.
 */
#include "hardwaredescription.h"
#include "languages.h"
#include "logcategories.h"
#include "mainwindow.h"
#include "orvexstartup.h"
#include "persistentlog.h"
#include "ramanspectrometerdevice.h"
#include "sharedresources.h"
#include "simulatedinstrument.h"
#include "singleinstanceapplication.h"
#include "suiteversion.h"

#include <QDateTime>
#include <QDir>
#include <QIcon>
#include <QMessageBox>
#include <QSettings>
#include <QStandardPaths>
#include <QThread>

namespace {

// Shows a modal box only when hardwareConfigurationWarning returns text; an empty warning shows
// nothing.
void warnAboutHardwareConfiguration(const QString &path, const HardwareDescription &loaded,
                                    const QStringList &problems = {})
{
    const QString warning = hardwareConfigurationWarning(path, loaded, problems);
    if (warning.isEmpty())
        return;
    // The path and the file's values as they stand, never as mark-up.
    QMessageBox box(QMessageBox::Information, hardwareConfigurationTitle(), warning, QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace

int main(int argc, char **argv)
{
    // Removed first, so that the environment cannot override the pattern set on the next line.
    qunsetenv("QT_MESSAGE_PATTERN");
    qSetMessagePattern(QString::fromUtf8(orvexMessagePattern));

    // Orvex shares organisation and application names with Dorrit, but not its channel.
    SingleInstanceApplication application(argc, argv, QStringLiteral("orvex"));
    QCoreApplication::setOrganizationName(QStringLiteral("Vexlor"));
    QCoreApplication::setApplicationName(QStringLiteral("RAMAN"));
    qCInfo(lcSystem) << "Orvex version" << suiteVersion;

    const QString logFolder =
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/logs/");
    QDir().mkpath(logFolder);
    // Lives in main's scope for the whole run. The global pointer is set only when the file
    // opened, so a failed open leaves file logging off.
    PersistentLogFile logFile;
    logFile.file.setFileName(logFolder + persistentLogFileName(QDateTime::currentDateTime()));
    if (logFile.file.open(QIODevice::WriteOnly)) {
        qCInfo(lcSystem).noquote() << "Writing persistent logs to" << logFolder;
        persistentLogFile = &logFile;
    } else {
        qCWarning(lcSystem).noquote() << "Failed to create persistent log file in" << logFolder;
    }
    qInstallMessageHandler(logMessageHandler);
    QThread::currentThread()->setObjectName(QStringLiteral("Main"));

    // Before the translations: always in German.
    if (application.sendMessage(QStringLiteral("RAISE"), 5000)) {
        QMessageBox::information(nullptr, QStringLiteral("Anwendung läuft bereits"),
                                 QStringLiteral("Das Steuerprogramm läuft bereits."), QMessageBox::Ok);
        return 0;
    }

    loadLoggingRules(QCoreApplication::applicationDirPath() + QStringLiteral("/logging.ini"));
    // Comes before the first QSettings below, so that every settings object made afterwards reads
    // and writes INI files.
    QSettings::setDefaultFormat(QSettings::IniFormat);
    loadTranslations(&application);

    QSettings settings;
    const QString descriptionPath = settings.value(QStringLiteral("HardwareDescriptionPath")).toString();
    // An empty path still reaches the warning, together with a default description, so a missing
    // setting is reported.
    if (descriptionPath.isEmpty())
        warnAboutHardwareConfiguration(descriptionPath, HardwareDescription());

    if (qgetenv("RAMAN_SIMULATED_INSTRUMENT") == "1") {
        qCInfo(lcSystem) << "Running on the simulated instrument";
        startSimulatedInstrument();
    }
    // Declared outside the window's scope, so the device is built first and destroyed last.
    RamanSpectrometerDevice device(descriptionPath);
    // A file that did not load leaves the motors as unconfigured as no file.
    if (!descriptionPath.isEmpty())
        warnAboutHardwareConfiguration(descriptionPath, device.hardwareDescription(),
                                       device.hardwareDescriptionProblems());

    int result = 0;
    {
        // The inner scope destroys the window before main returns, while the device still exists.
        MainWindow window(&device);
        initSharedResources();
        QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/Logo.bmp")));
        window.show();
        result = application.exec();
        // Windows scheduled for deletion at close go while the window and the device still stand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return result;
}
