#include "benchsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QLoggingCategory>

#include <benchmark/benchmark.h>

QString benchInputPath(const char *name)
{
    return QDir(qEnvironmentVariable("BENCH_INPUT_DIR")).filePath(QLatin1String(name));
}

int runBenchmarks(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
