// Frame reduction on a full sensor frame and on a typical region, beside a
// plain sum over the same frame (the cost of reading it once). Inputs come
// from peer_framespectrum.py in $BENCH_INPUT_DIR.
#include "benchsupport.h"
#include "framespectrum.h"

#include <QFile>

#include <benchmark/benchmark.h>

#include <numeric>

namespace {

// One frame as read from disk: its size and one 16-bit value per pixel, width times height of
// them.
struct Frame
{
    QSize size;
    QVector<quint16> pixels;
};

Frame readFrame(const char *name, QSize size)
{
    QFile file(benchInputPath(name));
    Frame frame{size, QVector<quint16>(size.width() * size.height())};
    // Two bytes per quint16, so the full frame of 4656 x 3520 = 16,389,120 pixels needs 32,778,240
    // bytes.
    const qint64 bytes = qint64(frame.pixels.size()) * 2;
    // A missing file or a short read stops the whole run, so no case ever times a frame whose tail
    // is still zero.
    if (!file.open(QIODevice::ReadOnly) || file.read(reinterpret_cast<char *>(frame.pixels.data()), bytes) != bytes)
        qFatal("missing benchmark input %s", name);
    return frame;
}

const Frame &fullFrame()
{
    // The frame is read on first use and shared by the full-frame reduction and the plain sum.
    // That first call comes before the timed loop starts, so the read itself is never timed.
    static const Frame frame = readFrame("full.u16", QSize(4656, 3520));
    return frame;
}

const Frame &regionFrame()
{
    static const Frame frame = readFrame("region.u16", QSize(4656, 300));
    return frame;
}

void reduce(benchmark::State &state, const Frame &frame)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(computeSpectrumFromCCD(frame.size, frame.pixels));
}

void sumOnly(benchmark::State &state, const Frame &frame)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(std::accumulate(frame.pixels.cbegin(), frame.pixels.cend(), quint64(0)));
}

} // namespace

int main(int argc, char **argv)
{
    benchmark::RegisterBenchmark("frame_full_4656x3520", [](benchmark::State &s) { reduce(s, fullFrame()); })
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("frame_region_4656x300", [](benchmark::State &s) { reduce(s, regionFrame()); })
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("read_once_sum_4656x3520", [](benchmark::State &s) { sumOnly(s, fullFrame()); })
        ->Unit(benchmark::kMillisecond);
    return runBenchmarks(argc, argv);
}
