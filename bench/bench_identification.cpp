// Identification in the shown processing widget on synthetic libraries of
// 5,000 and 10,000 entries with a 3,200-point spectrum: setSpectrum and one
// smoothing change end to end (processing, drawing, search, sorted scores,
// painting) per search method 0 and 1, and one letter typed into the name
// filter. The peer of every search case is the bare
// RLibrary::computeCorrelations for the same query (case "<name>@peer").
// Every case counts the library searches per action. A search case also
// reports the two parts of its goal: the same action with an empty library
// (empty_library_ms) and the bare search (bare_search_ms); goal_ms is the
// first plus 1.5 times the second. The smoothing change while a two-mineral
// search runs has the same change without one as peer.
#include "benchsupport.h"
#include "correlationparametersdialog.h"
#include "lcanalysisprogressdialog.h"
#include "pathmanager.h"
#include "rlibrary.h"
#include "spectrumprocessingwidget.h"
#include "syntheticminerals.h"
#include "variedlibrary.h"

#include <qwt_plot.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSlider>
#include <QSpinBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <vector>

namespace {

constexpr int spectrumPoints = 3200;

// A measured-looking spectrum of one mineral, 80 to 1750 1/cm in 3,200 points.
RamanData<Wavenumbers> sampleSpectrum(int mineralIndex)
{
    const SyntheticMineral mineral = syntheticMinerals()[mineralIndex];
    RamanData<Wavenumbers> s;
    for (int i = 0; i < spectrumPoints; ++i) {
        const double x = 80.0 + 1670.0 * i / (spectrumPoints - 1);
        double y = 1500.0 * std::exp(-(x - 80.0) / 700.0) + 300.0 + 15.0 * std::sin(i * 12.9898);
        for (const RamanBand &band : mineral.bands)
            y += 2000.0 * band.relativeIntensity / (1.0 + std::pow(2.0 * (x - band.position - 0.8) / band.width, 2));
        s.x.append(x);
        s.y.append(y);
    }
    return s;
}

// The libraries, written and loaded once per run.
class Libraries
{
public:
    QSharedPointer<RLibrary> library(int entries)
    {
        auto found = loaded.find(entries);
        if (found != loaded.end())
            return found->second;
        const QString folder = root.filePath(QString::number(entries));
        QSharedPointer<RLibrary> library;
        if (root.isValid() && writeVariedLibrary(folder, entries)) {
            PathManager::instance()->setLibraryPaths({LibraryPathEntry(folder, true, false, false, {})});
            library.reset(new RLibrary);
            library->readLibraryFromDisk();
            if (library->count() != entries)
                library.reset();
        }
        loaded[entries] = library;
        return library;
    }

private:
    QTemporaryDir root;
    std::map<int, QSharedPointer<RLibrary>> loaded;
};

Libraries &libraries()
{
    static Libraries instance;
    return instance;
}

struct ShownWidget
{
    SpectrumProcessingWidget widget;

    ShownWidget(const QSharedPointer<RLibrary> &library, int method)
    {
        widget.resize(1600, 1000);
        widget.show();
        widget.setLibrary(library);
        child<QComboBox>(&widget, "searchMethodCombo")->setCurrentIndex(method);
        widget.setSpectrum(sampleSpectrum(0));
        QApplication::processEvents();
    }

    void paint()
    {
        QApplication::processEvents();
        child<QwtPlot>(&widget, "mainPlot")->repaint();
        child<QwtPlot>(&widget, "previewPlot")->repaint();
        child<QTableView>(&widget, "TViewRaBib")->viewport()->repaint();
    }
};

using Reaction = std::function<void(ShownWidget &, bool)>;

// Milliseconds per call of action, the median of `runs` calls.
double medianMs(int runs, const std::function<void(bool)> &action)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        action(i % 2 == 0);
        times.push_back(clock.nsecsElapsed() * 1e-6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// The reaction with painting, alternating as in the timed loop.
double reactionMs(int runs, ShownWidget &shown, const Reaction &reaction)
{
    return medianMs(runs, [&](bool odd) {
        reaction(shown, odd);
        shown.paint();
    });
}

// The bare search with the query and parameters the widget passes.
std::function<void(bool)> bareSearch(ShownWidget &shown, RLibrary &library, int method)
{
    const RamanData<Wavenumbers> query = sampleSpectrum(0).rebinnedToCommonGrid();
    const ProcessingOptions options = shown.widget.processingOptions();
    const int sensitivity = child<QSlider>(&shown.widget, "peakSensitivitySlider")->value();
    const CorrelationParameters params = shown.widget.findChild<CorrelationParametersDialog *>()->parameters(sensitivity);
    const uint mode = method == 0 ? CorrelationMode::Fingerprint : CorrelationMode::Correlation;
    return [&library, query, options, params, mode](bool) {
        benchmark::DoNotOptimize(library.computeCorrelations(query, options, mode, params));
    };
}

void react(benchmark::State &state, int entries, int method, const Reaction &reaction, bool search = true)
{
    const QSharedPointer<RLibrary> library = libraries().library(entries);
    if (!library) {
        state.SkipWithError("library not written or loaded");
        return;
    }
    ShownWidget shown(library, method);
    const int searchesBefore = library->identificationCount();
    bool odd = true;
    for (auto _ : state) {
        reaction(shown, odd);
        shown.paint();
        odd = !odd;
    }
    state.counters["entries"] = library->count();
    state.counters["searches_per_action"] =
        double(library->identificationCount() - searchesBefore) / double(state.iterations());
    if (!search)
        return;
    const QSharedPointer<RLibrary> emptyLibrary = libraries().library(0);
    if (!emptyLibrary)
        return;
    constexpr int runs = 21;
    ShownWidget empty(emptyLibrary, method);
    const double emptyMs = reactionMs(runs, empty, reaction);
    const double bareMs = medianMs(runs, bareSearch(shown, *library, method));
    state.counters["empty_library_ms"] = emptyMs;
    state.counters["bare_search_ms"] = bareMs;
    state.counters["goal_ms"] = emptyMs + 1.5 * bareMs;
}

void setSpectrum(ShownWidget &shown, bool odd)
{
    shown.widget.setSpectrum(sampleSpectrum(odd ? 1 : 0));
}

void changeSmoothing(ShownWidget &shown, bool odd)
{
    child<QSpinBox>(&shown.widget, "smoothWidth")->setValue(odd ? 7 : 5);
}

// Types one letter, then takes it back: each counted as one reaction.
void typeLetter(ShownWidget &shown, bool odd)
{
    auto *filter = child<QLineEdit>(&shown.widget, "EditScrollToInput");
    QTest::keyClick(filter, odd ? Qt::Key_C : Qt::Key_Backspace, odd ? Qt::ShiftModifier : Qt::NoModifier);
}

// A two-mineral search started in the widget, kept running (started anew
// when it ends) while each smoothing change is timed; without it the same
// changes are the peer. The search ends with the widget.
void smoothingDuringTwoMineralSearch(benchmark::State &state, int entries, bool searching)
{
    const QSharedPointer<RLibrary> library = libraries().library(entries);
    if (!library) {
        state.SkipWithError("library not written or loaded");
        return;
    }
    ShownWidget shown(library, 0);
    const auto runningSearch = [&shown] {
        auto *dialog = shown.widget.findChild<LCAnalysisProgressDialog *>();
        return dialog && dialog->watcher.isRunning();
    };
    const int searchesBefore = library->identificationCount();
    bool odd = true;
    int searchedChanges = 0;
    for (auto _ : state) {
        if (searching && !runningSearch()) {
            state.PauseTiming();
            for (auto *dialog : shown.widget.findChildren<LCAnalysisProgressDialog *>())
                delete dialog;
            child<QAction>(&shown.widget, "actionStartLCSearch")->trigger();
            state.ResumeTiming();
        }
        changeSmoothing(shown, odd);
        shown.paint();
        searchedChanges += runningSearch();
        odd = !odd;
    }
    state.counters["entries"] = library->count();
    state.counters["searches_per_action"] =
        double(library->identificationCount() - searchesBefore) / double(state.iterations());
    if (searching)
        state.counters["search_still_running"] = double(searchedChanges) / double(state.iterations());
}

// The search alone, with the query and parameters the widget passes.
void bareCorrelations(benchmark::State &state, int entries, int method)
{
    const QSharedPointer<RLibrary> library = libraries().library(entries);
    if (!library) {
        state.SkipWithError("library not written or loaded");
        return;
    }
    ShownWidget shown(library, method);
    const std::function<void(bool)> search = bareSearch(shown, *library, method);
    for (auto _ : state)
        search(true);
}

void registerCases()
{
    for (int entries : {5000, 10000}) {
        for (int method : {0, 1}) {
            const std::string suffix = "_method" + std::to_string(method) + "_" + std::to_string(entries);
            const std::pair<const char *, Reaction> reactions[] = {{"setSpectrum", setSpectrum},
                                                                   {"smoothing", changeSmoothing}};
            for (const auto &reaction : reactions) {
                const std::string name = reaction.first + suffix;
                benchmark::RegisterBenchmark(name.c_str(), [entries, method, reaction](benchmark::State &state) {
                    react(state, entries, method, reaction.second);
                })->Unit(benchmark::kMillisecond)->MinTime(0.5)->UseRealTime();
                benchmark::RegisterBenchmark((name + "@peer").c_str(), [entries, method](benchmark::State &state) {
                    bareCorrelations(state, entries, method);
                })->Unit(benchmark::kMillisecond)->MinTime(0.5)->UseRealTime();
            }
        }
        const std::string during = "smoothing_during_search_" + std::to_string(entries);
        benchmark::RegisterBenchmark(during.c_str(), [entries](benchmark::State &state) {
            smoothingDuringTwoMineralSearch(state, entries, true);
        })->Unit(benchmark::kMillisecond)->MinTime(0.5)->UseRealTime();
        benchmark::RegisterBenchmark((during + "@peer").c_str(), [entries](benchmark::State &state) {
            smoothingDuringTwoMineralSearch(state, entries, false);
        })->Unit(benchmark::kMillisecond)->MinTime(0.5)->UseRealTime();
        const std::string name = "name_filter_letter_" + std::to_string(entries);
        benchmark::RegisterBenchmark(name.c_str(), [entries](benchmark::State &state) {
            react(state, entries, 1, typeLetter, false);
        })->Unit(benchmark::kMillisecond)->MinTime(0.5)->UseRealTime();
    }
}

} // namespace

int main(int argc, char **argv)
{
    useOffscreenPlatformUnlessSet();
    QApplication app(argc, argv);
    QTemporaryDir settings;
    QCoreApplication::setOrganizationName(QStringLiteral("RamanSuiteBench"));
    QCoreApplication::setApplicationName(QStringLiteral("bench_identification"));
    useSettingsIn(settings.path());
    registerCases();
    return runBenchmarks(argc, argv);
}
