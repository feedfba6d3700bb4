// When the processing widget searches the library: one search per user
// action, none that waits for a two-mineral search or for a first load, and
// no two-mineral search that outlives its widget.
#include "correlationparametersdialog.h"
#include "lcanalysisprogressdialog.h"
#include "libraryfixtures.h"
#include "lineselectplotcanvas.h"
#include "pathmanager.h"
#include "processingwidgetdriver.h"
#include "rlibrary.h"
#include "spectrumfixtures.h"
#include "spectrumprocessingwidget.h"
#include "testenvironment.h"

#include <qwt_plot.h>
#include <qwt_plot_curve.h>

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QPointer>
#include <QPushButton>
#include <QSemaphore>
#include <QSlider>
#include <QSortFilterProxyModel>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <cmath>
#include <functional>
#include <memory>

namespace {

// Enough entries that a two-mineral search runs for seconds, while one
// identification takes milliseconds.
constexpr int libraryEntries = 2000;
// The searches of one action are counted on a small library.
constexpr int smallLibraryEntries = 40;

using Action = std::function<void(SpectrumProcessingWidget &)>;

// Returns null when no child of type T has that object name, so a renamed child fails at the
// dereference in the caller.
template <typename T>
T *child(QObject *parent, const char *name)
{
    return parent->findChild<T *>(QLatin1String(name));
}

// The first cell of the library table's first row, which is the score column. The tests compare it
// with "--", the text for a row without a score.
QString firstScore(SpectrumProcessingWidget &w)
{
    return child<QTableView>(&w, "TViewRaBib")->model()->index(0, 0).data().toString();
}

// A first load that the test holds: the loading thread takes the library's
// write lock and loads only when released. One not released within half a
// minute loads by itself, so that a widget that waits for it is seen to
// have waited instead of hanging the test.
class HeldFirstLoad : public QThread
{
public:
    // The constructor blocks on `locked` until run holds the write lock. Once construction
    // returns, the library is locked and any reader that takes the lock waits.
    explicit HeldFirstLoad(RLibrary *library)
        : library(library)
    {
        start();
        locked.acquire();
    }
    // Releases the hold and joins the thread. A test that fails early still lets the load finish,
    // and no running QThread is destroyed.
    ~HeldFirstLoad() override
    {
        release();
        wait();
    }

    void release() { go.release(); }
    // True while run is still waiting on `go`. It turns false on release or after the 30-second
    // timeout, so checking it right after the widget calls shows whether any of them waited that
    // long.
    bool stillHeld() const { return !waitEnded; }

private:
    void run() override
    {
        // The order matters: take the lock, then report it, then wait. `waitEnded` is set before
        // reading, so stillHeld is false while the slow read is still going.
        QWriteLocker locker(&library->lock);
        locked.release();
        go.tryAcquire(1, 30000);
        waitEnded = true;
        library->readLibraryFromDisk();
    }

    // The library is not owned by the thread; the test's shared pointer keeps it alive.
    RLibrary *library;
    // Released by run once the write lock is taken.
    QSemaphore locked;
    // Released by the test, or by the destructor, to let the load proceed.
    QSemaphore go;
    // Atomic because the loading thread writes it while the test thread reads it.
    std::atomic<bool> waitEnded{false};
};

} // namespace

// Lets QTest::addColumn<Action> and QFETCH carry std::function values through the test data.
Q_DECLARE_METATYPE(Action)

class TestProcessingWidgetSearches : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // The 40-entry library gives cheap search counts and a two-mineral search that finishes within
    // the wait. The 2000-entry one keeps a search running long enough to act on it.
    QSharedPointer<RLibrary> m_small;
    QSharedPointer<RLibrary> m_library;

    // Reads from whatever paths PathManager holds at the call. After initTestCase switches to the
    // large folder, every later call loads 2000 entries.
    QSharedPointer<RLibrary> loadedLibrary()
    {
        QSharedPointer<RLibrary> library(new RLibrary);
        library->readLibraryFromDisk();
        return library;
    }

    // The spectrum is set after the library, and endOfTurn lets pending events run. Work queued by
    // this setup is therefore done before the caller snapshots counters.
    std::unique_ptr<SpectrumProcessingWidget> makeWidget(const QSharedPointer<RLibrary> &library)
    {
        auto w = std::make_unique<SpectrumProcessingWidget>();
        w->resize(1400, 900);
        w->show();
        w->setLibrary(library);
        w->setSpectrum(measuredSpectrum());
        endOfTurn();
        return w;
    }

    // Starts a two-mineral search and returns its dialog once the search
    // has scored its first entries.
    static LCAnalysisProgressDialog *startTwoMineralSearch(SpectrumProcessingWidget &w)
    {
        // Returns null if no dialog appeared or its progress stayed at 0 for 60 seconds. Callers
        // QVERIFY the result.
        child<QAction>(&w, "actionStartLCSearch")->trigger();
        auto *dialog = w.findChild<LCAnalysisProgressDialog *>();
        if (!dialog || !QTest::qWaitFor([dialog] { return dialog->watcher.progressValue() > 0; }, 60000))
            return nullptr;
        return dialog;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        isolateTestEnvironment(QStringLiteral("tst_processingwidgetsearches"), m_dir.filePath(QStringLiteral("settings")));
        // The small library is loaded while the paths point at the small folder. It keeps its
        // entries after the paths are switched below.
        const QString small = m_dir.filePath(QStringLiteral("small"));
        QVERIFY(QDir().mkpath(small));
        QVERIFY(writeManyMinerals(small, smallLibraryEntries));
        PathManager::instance()->setLibraryPaths({LibraryPathEntry(small, true, false, false, {})});
        m_small = loadedLibrary();
        // Confirms that writeManyMinerals produced entries the library can read.
        QCOMPARE(m_small->count(), smallLibraryEntries);

        // Later loads read this one.
        const QString folder = m_dir.filePath(QStringLiteral("library"));
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(writeManyMinerals(folder, libraryEntries));
        PathManager::instance()->setLibraryPaths({LibraryPathEntry(folder, true, false, false, {})});
        m_library = loadedLibrary();
        QCOMPARE(m_library->count(), libraryEntries);
    }

    // Searches per user action

    void searchesPerAction_data()
    {
        // `setup` runs before counting and `action` is counted. `searches` is the expected rise of
        // identificationCount; `redraws` is how often the sample curve is attached.
        QTest::addColumn<Action>("setup");
        QTest::addColumn<Action>("action");
        QTest::addColumn<int>("searches");
        QTest::addColumn<int>("redraws");
        // Builds an Action that sets the named spin box to v.
        const auto value = [](const char *name, int v) {
            return Action([name, v](SpectrumProcessingWidget &w) { child<QSpinBox>(&w, name)->setValue(v); });
        };
        const Action none = [](SpectrumProcessingWidget &) {};
        // Setup for the two peak-line rows: it selects entry 2 of searchMethodCombo before
        // counting starts.
        const Action manualSearch = [](SpectrumProcessingWidget &w) {
            child<QComboBox>(&w, "searchMethodCombo")->setCurrentIndex(2);
        };
        QTest::newRow("smoothing width") << none << value("smoothWidth", 9) << 1 << 1;
        QTest::newRow("smoothing order") << none << value("smoothOrder", 4) << 1 << 1;
        QTest::newRow("crop start") << none << value("sBoxCmMin", 150) << 1 << 1;
        QTest::newRow("spline order") << none << value("orderSpinBox", 10) << 1 << 1;
        QTest::newRow("background method") << none << Action([](SpectrumProcessingWidget &w) {
            child<QComboBox>(&w, "cBoxBackgroundMethod")->setCurrentIndex(0);
        }) << 1 << 1;
        QTest::newRow("search method") << none << Action([](SpectrumProcessingWidget &w) {
            child<QComboBox>(&w, "searchMethodCombo")->setCurrentIndex(1);
        }) << 1 << 1;
        QTest::newRow("sensitivity") << none << Action([](SpectrumProcessingWidget &w) {
            child<QSlider>(&w, "peakSensitivitySlider")->setValue(10);
        }) << 1 << 1;
        QTest::newRow("matching parameters") << none << Action([](SpectrumProcessingWidget &w) {
            emit w.findChild<CorrelationParametersDialog *>()->parametersChanged();
        }) << 1 << 1;
        QTest::newRow("new spectrum") << none << Action([](SpectrumProcessingWidget &w) {
            RamanData<Wavenumbers> s = measuredSpectrum();
            for (double &y : s.y)
                y *= 2.0;
            w.setSpectrum(s);
        }) << 1 << 1;
        // Selecting rows redraws the plot once but starts no search.
        QTest::newRow("table selection") << none << Action([](SpectrumProcessingWidget &w) {
            selectLibraryRows(w, {0, 1, 2});
        }) << 0 << 1;
        // Placing a line triggers one search but does not reattach the sample curve.
        QTest::newRow("placed peak line") << manualSearch << Action([](SpectrumProcessingWidget &w) {
            static_cast<LineSelectPlotCanvas *>(child<QwtPlot>(&w, "mainPlot")->canvas())->placeLineAt(465.0);
        }) << 1 << 0;
        QTest::newRow("proposed peak lines") << manualSearch << Action([](SpectrumProcessingWidget &w) {
            child<QPushButton>(&w, "buttonAutoLines")->click();
        }) << 1 << 1;
    }

    void searchesPerAction()
    {
        QFETCH(Action, setup);
        QFETCH(Action, action);
        auto w = makeWidget(m_small);
        setup(*w);
        endOfTurn();
        QwtPlot *main = child<QwtPlot>(w.get(), "mainPlot");
        int redraws = 0;
        // The sample curve is attached once per redraw.
        connect(main, &QwtPlot::itemAttached, this, [&redraws](QwtPlotItem *item, bool on) {
            redraws += on && item->title().text() == QLatin1String("Analysiertes Spektrum");
        });
        // Snapshot taken after setup, so only the action's searches are counted.
        const int before = m_small->identificationCount();
        action(*w);
        endOfTurn();
        // QTEST compares with the data column of that name.
        QTEST(m_small->identificationCount() - before, "searches");
        QTEST(redraws, "redraws");
    }

    // Three proposed lines must give three markers but a single identification. A score other than
    // "--" shows the result reached the table.
    void proposedPeakLinesAreSearchedTogether()
    {
        auto w = makeWidget(m_small);
        child<QComboBox>(w.get(), "searchMethodCombo")->setCurrentIndex(2);
        endOfTurn();
        const int before = m_small->identificationCount();
        child<QPushButton>(w.get(), "buttonAutoLines")->click();
        endOfTurn();
        auto *canvas = static_cast<LineSelectPlotCanvas *>(child<QwtPlot>(w.get(), "mainPlot")->canvas());
        QCOMPARE(canvas->lineMarkers().size(), 3);
        QCOMPARE(m_small->identificationCount() - before, 1);
        QVERIFY(firstScore(*w) != QLatin1String("--"));
    }

    // A running two-mineral search

    void controlChangeDoesNotWaitForASearch()
    {
        // The large library keeps the two-mineral search running while the control changes.
        auto w = makeWidget(m_library);
        LCAnalysisProgressDialog *dialog = startTwoMineralSearch(*w);
        QVERIFY(dialog);
        // The future is kept so its state can still be checked after the dialog is gone.
        const QFuture<QVector<LinearCombinationResult>> search = dialog->watcher.future();
        const int before = m_library->identificationCount();

        child<QSpinBox>(w.get(), "smoothWidth")->setValue(9);
        endOfTurn();
        QCOMPARE(m_library->identificationCount(), before + 1);
        // The identification did not queue behind the search: one that did
        // returns only once the search has handed out its last entries.
        QVERIFY(search.isRunning());
        // The search must still be more than one entry per thread from its end. With 8 threads and
        // a maximum of 2000, progress must be below 1992.
        QVERIFY(search.progressValue() + QThread::idealThreadCount() < search.progressMaximum());

        // Its Cancel button stops the search and closes the dialog.
        QPointer<LCAnalysisProgressDialog> closing(dialog);
        child<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::Cancel)->click();
        // The QPointer becomes null once the dialog is deleted. This waits up to 30 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!closing, 30000);
        QVERIFY(search.isFinished());
        QVERIFY(search.isCanceled());
    }

    void destroyedWidgetEndsItsSearchBeforeTheLibraryIsCleared()
    {
        const QSharedPointer<RLibrary> library = loadedLibrary();
        auto w = makeWidget(library);
        LCAnalysisProgressDialog *dialog = startTwoMineralSearch(*w);
        QVERIFY(dialog);
        const QFuture<QVector<LinearCombinationResult>> search = dialog->watcher.future();
        // Destroying the widget must finish and cancel the search before reset returns, since the
        // checks run immediately afterwards.
        w.reset();
        QVERIFY(search.isFinished());
        QVERIFY(search.isCanceled());
        // The sanitizer build sees any read of the freed entries.
        library->clear();
        QCOMPARE(library->count(), 0);
    }

    void reloadEndsTheSearchAndClosesItsDialog()
    {
        const QSharedPointer<RLibrary> library = loadedLibrary();
        auto w = makeWidget(library);
        LCAnalysisProgressDialog *dialog = startTwoMineralSearch(*w);
        QVERIFY(dialog);
        const QFuture<QVector<LinearCombinationResult>> search = dialog->watcher.future();
        QPointer<LCAnalysisProgressDialog> closing(dialog);
        // clear must end the search synchronously: the future is finished right after it returns.
        // The dialog closes only later, so that is polled after the reload.
        library->clear();
        QVERIFY(search.isFinished());
        library->readLibraryFromDisk();
        QTRY_VERIFY(!closing);
    }

    // Closing the spectrum or loading another one ends its search and closes
    // the dialog, before or after the result; no result is shown for a
    // spectrum it was not found for.
    void leavingTheSpectrumEndsTheSearch_data()
    {
        // `finished`: wait for the result page before leaving. `another`: load a different
        // spectrum instead of an empty one.
        QTest::addColumn<bool>("finished");
        QTest::addColumn<bool>("another");
        QTest::newRow("closed while running") << false << false;
        QTest::newRow("closed with result shown") << true << false;
        QTest::newRow("another while running") << false << true;
        QTest::newRow("another with result shown") << true << true;
    }

    void leavingTheSpectrumEndsTheSearch()
    {
        QFETCH(bool, finished);
        QFETCH(bool, another);
        // The small library lets a search finish within 60 seconds; the large one keeps it
        // running.
        auto w = makeWidget(finished ? m_small : m_library);
        LCAnalysisProgressDialog *dialog = startTwoMineralSearch(*w);
        QVERIFY(dialog);
        auto *pages = child<QStackedWidget>(dialog, "stackedWidget");
        if (finished)
            QTRY_COMPARE_WITH_TIMEOUT(pages->currentIndex(), 1, 60000);
        QVERIFY(dialog->isVisible());
        const QFuture<QVector<LinearCombinationResult>> search = dialog->watcher.future();
        // Page switches after leaving the spectrum must stay at 0, so no result page appears for a
        // spectrum that is gone.
        QSignalSpy pageChanges(pages, &QStackedWidget::currentChanged);
        QPointer<LCAnalysisProgressDialog> closing(dialog);

        // An empty RamanData closes the spectrum, while measuredSpectrum(0.5) replaces it.
        w->setSpectrum(another ? measuredSpectrum(0.5) : RamanData<Wavenumbers>());
        // The dialog is hidden within setSpectrum itself, not on a later event.
        QVERIFY(!dialog->isVisible());
        // Only a running search can be cancelled; a finished one has already completed.
        if (!finished)
            QVERIFY(search.isCanceled());
        QTRY_VERIFY_WITH_TIMEOUT(!closing, 30000);
        QVERIFY(search.isFinished());
        QCOMPARE(pageChanges.count(), 0);
        QVERIFY(!w->findChild<LCAnalysisProgressDialog *>());
    }

    // The first load

    void firstLoadDoesNotBlockTheWidget()
    {
        // A fresh library whose first load is held: the write lock stays taken until release.
        QSharedPointer<RLibrary> library(new RLibrary);
        HeldFirstLoad load(library.data());
        // Each call below would read the library. Each must return while the lock is still held.
        SpectrumProcessingWidget w;
        w.resize(1400, 900);
        w.show();
        w.setLibrary(library);
        w.setSpectrum(measuredSpectrum());
        child<QSpinBox>(&w, "smoothWidth")->setValue(9);
        selectLibraryRows(w, {0, 1});
        auto *table = child<QTableView>(&w, "TViewRaBib");
        // Calls the slot directly at the centre of the row-0, column-1 cell.
        w.sampleInfoPictureMenuRequested(table->visualRect(table->model()->index(0, 1)).center());
        child<QAction>(&w, "actionStartLCSearch")->trigger();
        // No two-mineral search starts while the library is still loading.
        QVERIFY(!w.findChild<LCAnalysisProgressDialog *>());
        // Only the sample is drawn, and nothing waited for the load.
        QCOMPARE(child<QwtPlot>(&w, "mainPlot")->itemList(QwtPlotItem::Rtti_PlotCurve).size(), 1);
        // Still held means neither a release nor the 30-second timeout has happened, so none of
        // the calls above blocked on the lock.
        QVERIFY(load.stillHeld());

        load.release();
        // After release, the table fills with all 2000 rows, and a score for the set spectrum
        // follows.
        QTRY_COMPARE_WITH_TIMEOUT(table->model()->rowCount(), libraryEntries, 30000);
        QTRY_VERIFY(firstScore(w) != QLatin1String("--"));
    }
};

QTEST_MAIN(TestProcessingWidgetSearches)
#include "tst_processingwidgetsearches.moc"
