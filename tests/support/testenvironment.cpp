/*
 * Points a test program's home and XDG folders into a given folder and fixes its application
 * settings before it uses them. isolateTestEnvironment calls keepHomeIn first, which sets the
 * environment variables. It then switches QStandardPaths to test mode and fixes the names, the
 * settings format and place, the locale and the logging rules.
 */
#include "testenvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QLoggingCategory>
#include <QSettings>
#include <QStandardPaths>

namespace {

void setFolderVariable(const char *name, const QString &folder)
{
    // QFile::encodeName gives the folder in the local 8-bit file-name encoding that an environment
    // variable needs.
    qputenv(name, QFile::encodeName(folder));
}

void keepHomeIn(const QString &folder)
{
    const QString home = QDir(folder).absolutePath();
    const QString runtime = home + QStringLiteral("/.runtime");
    // The runtime folder must exist and be the user's alone.
    if (!QDir().mkpath(runtime)
        || !QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        qFatal("cannot make the runtime folder %s", qPrintable(runtime));
    setFolderVariable("HOME", home);
    setFolderVariable("XDG_CONFIG_HOME", home + QStringLiteral("/.config"));
    setFolderVariable("XDG_DATA_HOME", home + QStringLiteral("/.local/share"));
    setFolderVariable("XDG_STATE_HOME", home + QStringLiteral("/.local/state"));
    setFolderVariable("XDG_CACHE_HOME", home + QStringLiteral("/.cache"));
    setFolderVariable("XDG_RUNTIME_DIR", runtime);
}

} // namespace

void isolateTestEnvironment(const QString &applicationName, const QString &settingsFolder)
{
    keepHomeIn(settingsFolder);
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("RamanSuiteTests"));
    QCoreApplication::setApplicationName(applicationName);
    QSettings::setDefaultFormat(QSettings::IniFormat);
    // Settings of user scope in INI format are stored directly in settingsFolder.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsFolder);
    // The locale of a machine without one set, as the tests expect numbers and dates.
    QLocale::setDefault(QLocale::c());
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
}
