// Orvex's live pictures: a colour frame of the imaging camera shown with
// crosshair and micron scale, and a full sensor frame of the spectral
// camera, each beside the QPixmap::fromImage of the same picture that
// showing it needs anyway (case "<name>@peer").
#include "benchsupport.h"
#include "cameraimages.h"
#include "hardwaredescription.h"
#include "ramanspectrometerdevice.h"
#include "sharedresources.h"
#include "spectrumacquisitionwindow.h"
#include "videoacquisitionwindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QPixmap>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// A device that never connects, holding the built-in objectives.
std::unique_ptr<RamanSpectrometerDevice> unconnectedDevice()
{
    initSharedResources();
    auto device = std::make_unique<RamanSpectrometerDevice>(QString());
    QFile resource(QStringLiteral(":/hardware-default-config.json"));
    if (!resource.open(QIODevice::ReadOnly) || !device->hardwareDescription().fromJson(resource.readAll()))
        qFatal("built-in hardware description unreadable");
    return device;
}

QImage colourFrame()
{
    const QSize size(1920, 1080);
    QVector<uint8_t> bytes(size.width() * size.height() * 3);
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 31 / 7);
    return colorFrameToImage(size, bytes);
}

QImage sensorFrame()
{
    const QSize size(4656, 3520);
    QVector<uint16_t> samples(size.width() * size.height());
    for (int i = 0; i < samples.size(); ++i)
        samples[i] = uint16_t(i * 13);
    return monoFrameToImage(size, samples);
}

void videoFrameWithOverlays(benchmark::State &state)
{
    const auto device = unconnectedDevice();
    VideoAcquisitionWindow window(device.get());
    window.findChild<QCheckBox *>(QStringLiteral("cBoxCrossHair"))->setChecked(true);
    window.findChild<QCheckBox *>(QStringLiteral("cBoxMicronScale"))->setChecked(true);
    const QImage frame = colourFrame();
    for (auto _ : state)
        window.setImage(frame, 0);
}

void sensorPicture(benchmark::State &state)
{
    const auto device = unconnectedDevice();
    SpectrumAcquisitionWindow window(device.get());
    const QImage frame = sensorFrame();
    for (auto _ : state)
        window.showRawCCDImage(frame);
}

void pixmapOf(benchmark::State &state, const QImage &frame)
{
    for (auto _ : state) {
        QPixmap pixmap = QPixmap::fromImage(frame);
        benchmark::DoNotOptimize(pixmap.cacheKey());
    }
}

void videoFramePixmap(benchmark::State &state)
{
    pixmapOf(state, colourFrame());
}

void sensorPixmap(benchmark::State &state)
{
    pixmapOf(state, sensorFrame());
}

} // namespace

// Repeated, the median kept: the machine is shared, and one slow run should not decide.
BENCHMARK(videoFrameWithOverlays)->Name("video_frame_overlays")->Unit(benchmark::kMillisecond)
    ->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(videoFramePixmap)->Name("video_frame_overlays@peer")->Unit(benchmark::kMillisecond)
    ->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(sensorPicture)->Name("sensor_picture")->Unit(benchmark::kMillisecond)
    ->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(sensorPixmap)->Name("sensor_picture@peer")->Unit(benchmark::kMillisecond)
    ->Repetitions(7)->ReportAggregatesOnly(true);

int main(int argc, char **argv)
{
    useOffscreenPlatformUnlessSet();
    QApplication app(argc, argv);
    QTemporaryDir settings;
    useSettingsIn(settings.path());
    return runBenchmarks(argc, argv);
}
