// Peak-line markers: snapping on every mouse move, on a 1,000,000-point curve
// beside a 3,000-point one; the plot picture stored at every location, with 50
// lines through PlotRendererWithMarkers beside the plain Qwt renderer; the
// icon of a spectrum item in the measurement tree beside its text. Each
// peer runs in this program (case "<name>@peer").
#include "benchsupport.h"
#include "lineselectplotcanvas.h"
#include "plotrendererwithmarkers.h"
#include "savedatamodel.h"
#include "spectrumlinemarker.h"

#include <qwt_legend.h>
#include <qwt_plot.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_grid.h>

#include <QApplication>
#include <QImage>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

constexpr double spacing = 1.25;

// Bands every 40 x units on a sloping background.
double spectrumAt(double x)
{
    const double u = std::fmod(x, 40.0) - 20.0;
    return 50.0 + 0.01 * x + 800.0 * std::exp(-u * u / 18.0);
}

QwtPlotCurve *attachSpectrum(QwtPlot *plot, int points, double shift)
{
    QVector<double> x(points);
    QVector<double> y(points);
    for (int i = 0; i < points; ++i) {
        x[i] = i * spacing;
        y[i] = spectrumAt(x[i] + shift);
    }
    auto *curve = new QwtPlotCurve;
    curve->setSamples(x, y);
    curve->setTitle(shift == 0.0 ? QStringLiteral("Probe") : QStringLiteral("Referenz"));
    curve->attach(plot);
    return curve;
}

void snap(benchmark::State &state, int points)
{
    QwtPlot plot;
    attachSpectrum(&plot, points, 0.0);
    SpectrumLineMarker marker(&plot, SpectrumLineMarker::VerticalLine);
    marker.setSnapMode(SpectrumLineMarker::SnapToMaximum);
    // Mouse positions spread over the whole curve.
    QVector<double> positions(997);
    for (int i = 0; i < positions.size(); ++i)
        positions[i] = (i * 7919 % positions.size()) * (points - 1) * spacing / positions.size();
    int next = 0;
    for (auto _ : state) {
        marker.setPosition(QPointF(positions[next], 0.0));
        benchmark::DoNotOptimize(marker.xValue());
        next = (next + 1) % positions.size();
    }
}

// The processing widget's main plot: spectrum, reference curve, grid, legend, lines.
struct PicturePlot
{
    QwtPlot plot;
    LineSelectPlotCanvas *canvas;

    PicturePlot()
        : canvas(new LineSelectPlotCanvas(&plot))
    {
        plot.setCanvas(canvas);
        attachSpectrum(&plot, 3000, 0.0)->setPen(Qt::black);
        attachSpectrum(&plot, 3000, 7.0)->setPen(Qt::blue);
        auto *grid = new QwtPlotGrid;
        grid->attach(&plot);
        plot.insertLegend(new QwtLegend, QwtPlot::BottomLegend);
        plot.setAxisTitle(QwtPlot::xBottom, QStringLiteral("Raman-Verschiebung [1/cm]"));
        plot.resize(1000, 560);
        plot.replot();
        for (int i = 0; i < 50; ++i)
            canvas->placeLineAt(20.0 + 40.0 * i + 30.0);
    }
};

QImage pictureImage()
{
    QImage image(2048, 1152, QImage::Format_RGB16);
    image.setDotsPerMeterX(8000);
    image.setDotsPerMeterY(8000);
    image.fill(Qt::white);
    return image;
}

void renderWithLines(benchmark::State &state)
{
    PicturePlot picture;
    PlotRendererWithMarkers renderer(picture.canvas->lineMarkers(), nullptr);
    for (auto _ : state) {
        QImage image = pictureImage();
        renderer.renderTo(&picture.plot, image);
        benchmark::DoNotOptimize(image.constBits());
    }
}

void renderPlain(benchmark::State &state)
{
    PicturePlot picture;
    picture.canvas->clearLines();
    QwtPlotRenderer renderer;
    for (auto _ : state) {
        QImage image = pictureImage();
        renderer.renderTo(&picture.plot, image);
        benchmark::DoNotOptimize(image.constBits());
    }
}

// A measurement of one location whose processed spectrum has the 4655 points
// of the spectral camera's width.
void treeItem(benchmark::State &state, int role)
{
    SaveDataModel model;
    SaveDataSector sector;
    for (int i = 0; i < 4655; ++i) {
        sector.exposure_data.processedSpectrum.x.append(-150.0 + i * 0.8123);
        sector.exposure_data.processedSpectrum.y.append(spectrumAt(i * 0.8123));
    }
    model.addSector();
    model.updateCurrentSector(sector);
    const QModelIndex spectrumItem = model.index(3, 0, model.index(0, 0));
    if (!spectrumItem.isValid())
        state.SkipWithError("no spectrum item");
    for (auto _ : state)
        benchmark::DoNotOptimize(model.data(spectrumItem, role));
}

} // namespace

BENCHMARK_CAPTURE(snap, large, 1000000)->Name("snap_1000000_points")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(snap, small, 3000)->Name("snap_1000000_points@peer")->Unit(benchmark::kMicrosecond);
BENCHMARK(renderWithLines)->Name("picture_50_lines")->Unit(benchmark::kMillisecond);
BENCHMARK(renderPlain)->Name("picture_50_lines@peer")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(treeItem, icon, int(Qt::DecorationRole))->Name("tree_spectrum_icon")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(treeItem, text, int(Qt::DisplayRole))->Name("tree_spectrum_icon@peer")->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    useOffscreenPlatformUnlessSet();
    QApplication app(argc, argv);
    return runBenchmarks(argc, argv);
}
