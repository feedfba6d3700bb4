/*
 * Helpers shared by the benchmark programs: finding inputs under BENCH_INPUT_DIR, moving settings
 * into a test folder, choosing the offscreen platform and running the registered benchmarks inside
 * a GUI application. runBenchmarks sets the platform before it builds an application, because the
 * platform is read when the application is created.
 */
#include "benchsupport.h"

#include <QColor>
#include <QDir>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QPainter>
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
    // An application the caller made first is reused; only otherwise is a QGuiApplication made,
    // which the unique_ptr destroys on return.
    if (!QCoreApplication::instance())
        app = std::make_unique<QGuiApplication>(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

QImage benchCameraPicture(int seed)
{
    QImage image(1944, 1224, QImage::Format_RGB32);
    image.fill(QColor(70 + seed, 60, 50));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 40; ++i) {
        painter.setBrush(QColor((i * 53 + seed) % 256, (i * 97) % 256, (i * 31) % 256));
        // Centres and radii depend on i: i = 10 gives centre (3310 % 1944, 1970 % 1224) = (1366,
        // 746) and radii 70 by 50.
        painter.drawEllipse(QPointF((i * 331) % 1944, (i * 197) % 1224), 40 + i * 3, 30 + i * 2);
    }
    return image;
}
