#include "benchsupport.h"

#include <QGuiApplication>
#include <QDir>
#include <QLoggingCategory>
#include <QSettings>
#include <QStandardPaths>

#include <benchmark/benchmark.h>

#include <memory>

QString benchInputPath(const char *name)
{
    return QDir(qEnvironmentVariable("BENCH_INPUT_DIR")).filePath(QLatin1String(name));
}

void useSettingsIn(const QString &folder)
{
    QStandardPaths::setTestModeEnabled(true);
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder);
}

void useOffscreenPlatformUnlessSet()
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

int runBenchmarks(int argc, char **argv)
{
    useOffscreenPlatformUnlessSet();
    // Pictures and PDFs need the GUI module; widget benchmarks bring their own QApplication.
    std::unique_ptr<QGuiApplication> app;
    if (!QCoreApplication::instance())
        app = std::make_unique<QGuiApplication>(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
