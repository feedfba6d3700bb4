// Quilmet's window opened on a library of 5,000 entries while that library
// loads (warm caches), as openNewWindow does it: from the start of the load
// until the window's mineral table holds every entry, with the time until
// the window was exposed, whether that came before the load ended, and the
// time from the load's end reaching the GUI thread to the filled table. The
// peer is the bare synchronous load of the same folder ("window_load_5000@peer").
#include "analyzermainwindow.h"
#include "benchsupport.h"
#include "pathmanager.h"
#include "rlibrary.h"
#include "variedlibrary.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr int entries = 5000;
constexpr int fillTimeoutMs = 120000;

// The library folder, written once, made the only library folder and
// loaded once untimed so that its cache archive and the file cache are warm.
bool libraryReady()
{
    static QTemporaryDir root;
    static const bool ready = [] {
        const QString folder = root.filePath(QStringLiteral("library"));
        if (!root.isValid() || !writeVariedLibrary(folder, entries))
            return false;
        PathManager::instance()->setLibraryPaths({LibraryPathEntry(folder, true, false, false, {})});
        RLibrary library;
        library.readLibraryFromDisk();
        QCoreApplication::processEvents();
        return library.count() == entries;
    }();
    return ready;
}

// Notes when a window was first exposed, whether the library was still
// loading then, and when the load's end reached the GUI thread.
class LoadTimeline : public QObject
{
public:
    LoadTimeline(const QElapsedTimer &clock, const QSharedPointer<RLibrary> &library)
        : clock(clock)
        , library(library)
    {
        // Connected before the window's own handlers, so it runs ahead of them.
        connect(library.data(), &RLibrary::dataChanged, this, [this] {
            if (loadNoticedNs < 0)
                loadNoticedNs = this->clock.nsecsElapsed();
        });
    }

    bool exposed() const { return exposedNs >= 0; }
    qint64 exposedAfterNs() const { return exposedNs; }
    bool exposedBeforeLoadEnd() const { return loadingAtExpose; }
    qint64 loadNoticedAfterNs() const { return loadNoticedNs; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Expose && !exposed() && static_cast<QWindow *>(watched)->isExposed()) {
            exposedNs = clock.nsecsElapsed();
            loadingAtExpose = library->initialLoadPending;
        }
        return false;
    }

private:
    const QElapsedTimer &clock;
    QSharedPointer<RLibrary> library;
    qint64 exposedNs = -1;
    qint64 loadNoticedNs = -1;
    bool loadingAtExpose = false;
};

// Runs the event loop until the table lists every entry; false on time-out.
bool waitUntilFilled(const QTableView *table)
{
    const QAbstractItemModel *model = table->model();
    if (model->rowCount() == entries)
        return true;
    QEventLoop loop;
    // Queued, so that the check follows the whole update that reset the model.
    const auto check = [&] {
        if (model->rowCount() == entries)
            loop.quit();
    };
    QObject::connect(model, &QAbstractItemModel::modelReset, &loop, check, Qt::QueuedConnection);
    QObject::connect(model, &QAbstractItemModel::layoutChanged, &loop, check, Qt::QueuedConnection);
    QObject::connect(model, &QAbstractItemModel::rowsInserted, &loop, check, Qt::QueuedConnection);
    QTimer::singleShot(fillTimeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return model->rowCount() == entries;
}

void windowLoad(benchmark::State &state)
{
    if (!libraryReady()) {
        state.SkipWithError("library not written or loaded");
        return;
    }
    double exposedMs = 0;
    double shownBeforeLoadEnd = 1;
    double fillMs = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        const auto library = QSharedPointer<RLibrary>::create();
        library->readLibraryFromDiskAsync();
        LoadTimeline timeline(clock, library);
        auto window = std::make_unique<AnalyzerMainWindow>(library);
        window->winId(); // creates the native window, so that its expose can be watched
        window->windowHandle()->installEventFilter(&timeline);
        window->show();
        const bool filled = waitUntilFilled(window->findChild<QTableView *>(QStringLiteral("TViewRaBib")));
        const qint64 filledNs = clock.nsecsElapsed();
        if (!filled || !timeline.exposed() || timeline.loadNoticedAfterNs() < 0) {
            state.SkipWithError(filled ? "window not exposed or load end not seen" : "table not filled in time");
            break;
        }
        state.SetIterationTime(double(filledNs) * 1e-9);
        exposedMs = double(timeline.exposedAfterNs()) * 1e-6;
        shownBeforeLoadEnd = timeline.exposedBeforeLoadEnd() ? 1 : 0;
        fillMs = double(filledNs - timeline.loadNoticedAfterNs()) * 1e-6;
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    state.counters["exposed_ms"] = exposedMs;
    state.counters["shown_before_load_end"] = shownBeforeLoadEnd;
    state.counters["fill_after_load_ms"] = fillMs;
}

void bareLoad(benchmark::State &state)
{
    if (!libraryReady()) {
        state.SkipWithError("library not written or loaded");
        return;
    }
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        RLibrary library;
        library.readLibraryFromDisk();
        state.SetIterationTime(double(clock.nsecsElapsed()) * 1e-9);
        if (library.count() != entries) {
            state.SkipWithError("wrong entry count");
            break;
        }
        QCoreApplication::processEvents();
    }
}

} // namespace

int main(int argc, char **argv)
{
    useOffscreenPlatformUnlessSet();
    QApplication app(argc, argv);
    QTemporaryDir settings;
    QCoreApplication::setOrganizationName(QStringLiteral("org.quilmet"));
    QCoreApplication::setApplicationName(QStringLiteral("QuilmetApp"));
    useSettingsIn(settings.path());
    // One load per repetition, the median of the repetitions reported. The
    // two cases' repetitions interleave, so that a change in the shared
    // machine's load hits both alike.
    for (const auto &[name, run] : {std::pair{"window_load_5000", windowLoad}, {"window_load_5000@peer", bareLoad}})
        benchmark::RegisterBenchmark(name, run)
            ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(11)->ReportAggregatesOnly(true);
    // Ahead of the caller's flags, which may turn it off again.
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    std::vector<char *> args(argv, argv + argc);
    args.insert(args.begin() + 1, interleave);
    args.push_back(nullptr);
    return runBenchmarks(int(args.size()) - 1, args.data());
}
