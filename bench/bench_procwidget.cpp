// The processing widget redrawing after one control change: a shown widget,
// a 3,200-point spectrum, no library; the time from the change until both
// plots are repainted, per background method and with the background shown
// separately; and with 15 selected references. The peer of every case is the
// 60 Hz frame budget (case "<name>@peer", 16.7 ms).
#include "benchsupport.h"
#include "pathmanager.h"
#include "rlibrary.h"
#include "spectrumprocessingwidget.h"

#include <qwt_plot.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QSettings>
#include <QSortFilterProxyModel>
#include <QStandardPaths>
#include <QSpinBox>
#include <QTableView>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>
#include <functional>
#include <memory>

namespace {

// About 16.67 ms, the time every @peer case reports.
constexpr double frameBudgetSeconds = 1.0 / 60.0;

// Builds 3200 points from 100 to 4098.75 in steps of 1.25: a decaying exponential plus an offset
// of 400, a ripple of amplitude 3, and four Lorentzian peaks of height 900. Each peak adds 900 at
// its centre and 450 at 5 from it.
RamanData<Wavenumbers> measuredSpectrum()
{
    RamanData<Wavenumbers> s;
    for (int i = 0; i < 3200; ++i) {
        const double x = 100.0 + 1.25 * i;
        double y = 2000.0 * std::exp(-(x - 100.0) / 900.0) + 400.0 + 3.0 * std::sin(i * 12.9898);
        for (double centre : {465.0, 1085.0, 1600.0, 2900.0})
            y += 900.0 / (1.0 + std::pow((x - centre) / 5.0, 2));
        s.x.append(x);
        s.y.append(y);
    }
    return s;
}

// Settings are applied before setSpectrum, so the first processing already uses them.
// processEvents flushes that work before any iteration is timed.
struct ShownWidget
{
    SpectrumProcessingWidget widget;

    ShownWidget(int method, bool separate)
    {
        widget.resize(1600, 1000);
        widget.show();
        child<QComboBox>(&widget, "cBoxBackgroundMethod")->setCurrentIndex(method);
        child<QCheckBox>(&widget, "cBoxShowBackgroundSeparate")->setChecked(separate);
        child<QGroupBox>(&widget, "cBoxBinning")->setChecked(true);
        widget.setSpectrum(measuredSpectrum());
        QApplication::processEvents();
    }

    // repaint() paints immediately rather than scheduling, so each timed iteration includes
    // painting both plots.
    void repaintPlots()
    {
        child<QwtPlot>(&widget, "mainPlot")->repaint();
        child<QwtPlot>(&widget, "previewPlot")->repaint();
    }
};

using Change = std::function<void(SpectrumProcessingWidget &, bool)>;

// Alternates between 7 and 5 so every call changes the value; setting a spin box to its current
// value emits no valueChanged.
void changeSmoothingWidth(SpectrumProcessingWidget &w, bool odd)
{
    child<QSpinBox>(&w, "smoothWidth")->setValue(odd ? 7 : 5);
}

void changeCrop(SpectrumProcessingWidget &w, bool odd)
{
    child<QSpinBox>(&w, "sBoxCmMin")->setValue(odd ? 65 : 60);
}

// Switches away from the method and back, counted as two changes.
void changeBackgroundMethod(SpectrumProcessingWidget &w, int method, bool odd)
{
    // An odd call moves to the next method and an even call moves back. For method 2, odd gives 0
    // and even gives 2 again.
    child<QComboBox>(&w, "cBoxBackgroundMethod")->setCurrentIndex(odd ? (method + 1) % 3 : method);
}

// The widget is built once per run, outside the loop; each iteration times one change plus the
// synchronous repaint of both plots.
void redraw(benchmark::State &state, int method, bool separate, const Change &change)
{
    ShownWidget shown(method, separate);
    // Starting with odd means the first method change moves away from the method the constructor
    // selected.
    bool odd = true;
    for (auto _ : state) {
        change(shown.widget, odd);
        shown.repaintPlots();
        odd = !odd;
    }
}

void frameBudget(benchmark::State &state)
{
    // Reports the fixed budget as the iteration time; it needs manual time to take effect.
    for (auto _ : state)
        state.SetIterationTime(frameBudgetSeconds);
}

// Registers 3 methods × 2 background displays × 3 changes, 18 cases, each with its @peer. Index
// method serves both as the combo index and in the name, such as "crop_manual_separate".
void registerCases()
{
    const char *methods[] = {"goldindec", "splines", "manual"};
    for (int method = 0; method < 3; ++method) {
        for (bool separate : {false, true}) {
            const QString suffix = QStringLiteral("%1%2").arg(QLatin1String(methods[method]),
                                                              separate ? QStringLiteral("_separate") : QString());
            const QVector<QPair<QString, Change>> changes{
                {QStringLiteral("smooth_"), changeSmoothingWidth},
                {QStringLiteral("crop_"), changeCrop},
                {QStringLiteral("method_"),
                 [method](SpectrumProcessingWidget &w, bool odd) { changeBackgroundMethod(w, method, odd); }},
            };
            for (const auto &change : changes) {
                const std::string name = (change.first + suffix).toStdString();
                // Captures change by value, so the std::function outlives the local vector.
                // MinTime(0.3) runs iterations for at least 0.3 s.
                benchmark::RegisterBenchmark(name.c_str(), [method, separate, change](benchmark::State &state) {
                    redraw(state, method, separate, change.second);
                })->Unit(benchmark::kMillisecond)->MinTime(0.3);
                benchmark::RegisterBenchmark((name + "@peer").c_str(), frameBudget)
                    ->UseManualTime()
                    ->Iterations(1)
                    ->Unit(benchmark::kMillisecond);
            }
        }
    }
}

// The same with 15 references selected from a library of 15 spectra.
void redrawWithReferences(benchmark::State &state)
{
    QTemporaryDir folder;
    // Writes fifteen files, each with x from 100 to 1600 in steps of 0.8 and one peak at 300 +
    // 60·i, so from 300 to 1140, over a floor of 0.01. The 'g', 17 format keeps full double
    // precision.
    for (int i = 0; i < 15; ++i) {
        QByteArray text;
        for (double x = 100.0; x <= 1600.0; x += 0.8) {
            const double y = 0.01 + 1.0 / (1.0 + std::pow((x - 300.0 - 60.0 * i) / 4.0, 2));
            text += QByteArray::number(x, 'g', 17) + ", " + QByteArray::number(y, 'g', 17) + "\n";
        }
        QFile file(folder.filePath(QStringLiteral("Mineral%1__R%1__Raman__532__0__unoriented__Raman_Data_Processed__%1.txt")
                                       .arg(i + 1)));
        // An open failure or a short write skips the whole benchmark before any timing.
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size()) {
            state.SkipWithError("library fixture not written");
            return;
        }
    }
    // The library search path is replaced by this one folder, which is removed when the function
    // returns.
    PathManager::instance()->setLibraryPaths({LibraryPathEntry(folder.path(), true, false, false, {})});
    QSharedPointer<RLibrary> library(new RLibrary);
    library->readLibraryFromDisk();

    // Method index 1 with the background not shown separately, matching "splines" in the case
    // name.
    ShownWidget shown(1, false);
    shown.widget.setLibrary(library);
    auto *table = child<QTableView>(&shown.widget, "TViewRaBib");
    table->selectAll();
    // Lets the selection's effects be handled before timing starts.
    QApplication::processEvents();
    bool odd = true;
    for (auto _ : state) {
        changeSmoothingWidth(shown.widget, odd);
        shown.repaintPlots();
        odd = !odd;
    }
    // Reports how many rows were actually selected, so a run with fewer than fifteen references
    // shows in the output.
    state.counters["references"] = table->selectionModel()->selectedRows().size();
}

} // namespace

BENCHMARK(redrawWithReferences)->Name("smooth_splines_15_references")->Unit(benchmark::kMillisecond)->MinTime(0.3);
BENCHMARK(frameBudget)->Name("smooth_splines_15_references@peer")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    useOffscreenPlatformUnlessSet();
    QApplication app(argc, argv);
    QTemporaryDir settings;
    // Test mode and the INI path aim standard locations and user settings at test or temporary
    // places, so the widget does not read or write the real ones.
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("RamanSuiteBench"));
    QCoreApplication::setApplicationName(QStringLiteral("bench_procwidget"));
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
    // Cases are registered only after the settings are redirected.
    registerCases();
    return runBenchmarks(argc, argv);
}
