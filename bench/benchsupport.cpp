#include "benchsupport.h"

#include <QGuiApplication>
#include <QDir>
#include <QLoggingCategory>

#include <benchmark/benchmark.h>

QString benchInputPath(const char *name)
{
    return QDir(qEnvironmentVariable("BENCH_INPUT_DIR")).filePath(QLatin1String(name));
}

int runBenchmarks(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv); // pictures and PDFs need the GUI module
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
