/*
 * Loads the enabled library folders into one RLibrary and scores query spectra against it. A load
 * stamps each entry's record, stores its common-grid copy, computes its fingerprint and adds its
 * chemistry, all under the write lock. Afterwards a file watcher on the cache archives triggers
 * reloads. Scoring copies the vectors under the read lock and compares outside it in parallel.
 * Two-mineral searches run on their own low-priority pool through LinearCombinationSearch, whose
 * shared state the workers keep alive until the last one finishes.
 */
#include "rlibrary.h"

#include "chemistrytable.h"
#include "fingerprintcomparison.h"
#include "librarycache.h"
#include "logcategories.h"
#include "pathmanager.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QMutex>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent>

#include <algorithm>
#include <cmath>
#include <memory>

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace {

// Length of every best-pair list: each row is cut to it and the running result is truncated to it.
constexpr int bestPairCount = 150;

// Library peaks must stand out further from the noise than measured ones.
CorrelationParameters libraryFingerprintParameters()
{
    return {10, 15, 4, 1.5, 1.5, 2.5, 75, 15, 16, 4, 0.93, 0.35, 1.5, 0.005, 70, false};
}

// The folder's own name, also for a path that ends in a separator.
QString databaseName(const QString &folder)
{
    return QFileInfo(QDir::cleanPath(folder)).fileName();
}

struct ComputeCorrelationFunctor
{
    using result_type = double;
    RamanData<Wavenumbers> query;

    double operator()(const RamanLibrarySpectrum &entry) const
    {
        return correlationScore(query, entry.normalizedData());
    }
};

struct ComputeCorrelationFingerprintFunctor
{
    using result_type = double;
    SpectrumFingerprint query;
    CorrelationParameters params;

    double operator()(const SpectrumFingerprint &reference) const { return query.compare(reference, params).score; }
};

// Orders by descending score, so sorting puts the best pair first.
bool betterPair(const LinearCombinationResult &a, const LinearCombinationResult &b)
{
    return a.score > b.score;
}

// Scores entry i merged with every entry j. Only the row's best pairs are
// returned: the rest could never enter the final best list. It holds its own
// references to the library's vectors, so that a library that is cleared or
// destroyed meanwhile frees nothing it reads.
struct ComputeCorrelationFingerprintLC2Functor
{
    using result_type = QVector<LinearCombinationResult>;
    SpectrumFingerprint query;
    CorrelationParameters params;
    QVector<SpectrumFingerprint> fingerprints;
    QVector<RamanLibrarySpectrum> spectra;

    QVector<LinearCombinationResult> operator()(int i) const
    {
        const int n = fingerprints.size();
        const SpectrumFingerprint &first = fingerprints.at(i);
        QVector<LinearCombinationResult> row(n);
        SpectrumFingerprint merged;
        // j includes i itself, so an entry merged with itself is scored too; merged is reused for
        // every j.
        for (int j = 0; j < n; ++j) {
            combineFingerprints(first, fingerprints.at(j), merged);
            // The pointers point into this functor's spectra, which the search keeps alive with
            // the functor.
            row[j] = {spectra.constData() + i, spectra.constData() + j, query.compare(merged, params).score};
        }
        // nth_element only moves the best 150 to the front, unsorted, which is cheaper than a full
        // sort. For example, a row of 1000 scores shrinks to 150; reduceLinearCombinations sorts
        // them later.
        if (n > bestPairCount) {
            std::nth_element(row.begin(), row.begin() + bestPairCount, row.end(), betterPair);
            row.resize(bestPairCount);
        }
        return row;
    }
};

// Nice value of the search threads: a search that runs for minutes leaves
// the cores to the identification the user waits for.
constexpr int searchNiceness = 10;

void lowerCurrentThreadPriority()
{
#ifdef Q_OS_LINUX
    // On Linux a thread id given to setpriority changes only that thread, not the whole process;
    // other platforms keep the normal priority.
    setpriority(PRIO_PROCESS, pid_t(gettid()), searchNiceness);
#endif
}

// One two-mineral search: its workers take the indices in turn, reduce each
// row under a mutex and report progress per index; the last one to stop
// reports the result unless the search was cancelled.
class LinearCombinationSearch
{
public:
    LinearCombinationSearch(ComputeCorrelationFingerprintLC2Functor functor)
        : functor(std::move(functor))
        , count(this->functor.fingerprints.size())
    {
    }

    // Each pool task captures the shared_ptr, so the search object outlives start and lives until
    // the last worker returns.
    static QFuture<QVector<LinearCombinationResult>> start(ComputeCorrelationFingerprintLC2Functor functor,
                                                          QThreadPool *pool)
    {
        auto search = std::make_shared<LinearCombinationSearch>(std::move(functor));
        QFutureInterface<QVector<LinearCombinationResult>> &future = search->future;
        future.reportStarted();
        future.setProgressRange(0, search->count);
        // No more workers than indices; zero when the library is empty or the pool allows no
        // threads, and then the future finishes at once with an empty result.
        const int workers = std::min(search->count, pool->maxThreadCount());
        if (workers == 0) {
            future.reportResult(QVector<LinearCombinationResult>());
            future.reportFinished();
            return future.future();
        }
        search->running = workers;
        for (int w = 0; w < workers; ++w)
            pool->start([search] { search->work(); });
        return future.future();
    }

private:
    void work()
    {
        lowerCurrentThreadPriority();
        // next hands out each index to exactly one worker; a cancelled search stops taking new
        // indices but finishes the row in progress.
        for (int i = next++; i < count && !future.isCanceled(); i = next++) {
            // The row is computed outside the mutex; only merging and the progress count are
            // serialised.
            const QVector<LinearCombinationResult> row = functor(i);
            QMutexLocker locker(&mutex);
            reduceLinearCombinations(best, row);
            future.setProgressValue(++done);
        }
        // running starts at the worker count, so only the last worker to leave reports and
        // finishes the future.
        if (--running > 0)
            return;
        if (!future.isCanceled())
            future.reportResult(best);
        future.reportFinished();
    }

    const ComputeCorrelationFingerprintLC2Functor functor;
    const int count;
    QFutureInterface<QVector<LinearCombinationResult>> future;
    std::atomic<int> next{0};
    std::atomic<int> running{0};
    QMutex mutex; // guards best and done
    QVector<LinearCombinationResult> best;
    int done = 0;
};

} // namespace

SpectrumFingerprint libraryFingerprint(const RamanLibrarySpectrum &entry)
{
    // The stored common-grid copy, scaled to its maximum before peaks are detected.
    return SpectrumFingerprint(entry.normalizedData().normalizedToMaximum(), libraryFingerprintParameters());
}

double correlationScore(const RamanData<Wavenumbers> &a, const RamanData<Wavenumbers> &b)
{
    if (a.x.isEmpty() || b.x.isEmpty() || a.x.size() != a.y.size() || b.x.size() != b.y.size())
        return 0.0;
    // The common x range: for example a from 100 to 200 and b from 150 to 300 give lo 150 and hi
    // 200. Both x vectors must be ascending for the binary searches.
    const double lo = std::max(a.x.first(), b.x.first());
    const double hi = std::min(a.x.last(), b.x.last());
    const int ia = int(std::lower_bound(a.x.cbegin(), a.x.cend(), lo) - a.x.cbegin());
    const int ib = int(std::lower_bound(b.x.cbegin(), b.x.cend(), lo) - b.x.cbegin());
    const int ja = int(std::upper_bound(a.x.cbegin(), a.x.cend(), hi) - a.x.cbegin());
    const int jb = int(std::upper_bound(b.x.cbegin(), b.x.cend(), hi) - b.x.cbegin());
    // The points are paired by position from ia and ib, so the two spectra are taken to share one
    // grid; the shorter count limits the pairs.
    const int n = std::min(ja - ia, jb - ib);
    const double *p = a.y.constData() + ia;
    const double *q = b.y.constData() + ib;
    // Four partial sums each, so that the loop can use vector registers.
    double saa[4] = {}, sbb[4] = {}, sab[4] = {};
    int k = 0;
    for (; k + 4 <= n; k += 4) {
        for (int l = 0; l < 4; ++l) {
            saa[l] += p[k + l] * p[k + l];
            sbb[l] += q[k + l] * q[k + l];
            sab[l] += p[k + l] * q[k + l];
        }
    }
    // The remaining zero to three points go into the first partial sums.
    for (; k < n; ++k) {
        saa[0] += p[k] * p[k];
        sbb[0] += q[k] * q[k];
        sab[0] += p[k] * q[k];
    }
    const double sumAA = (saa[0] + saa[1]) + (saa[2] + saa[3]);
    const double sumBB = (sbb[0] + sbb[1]) + (sbb[2] + sbb[3]);
    const double sumAB = (sab[0] + sab[1]) + (sab[2] + sab[3]);
    const double d = std::sqrt(sumBB) * std::sqrt(sumAA);
    // The cosine of the two vectors over the overlap, times 10; a zero norm on either side gives 0
    // instead of a division by zero.
    return d <= 1e-12 ? 0.0 : 10.0 * sumAB / d;
}

QThreadPool *twoMineralSearchPool()
{
    // A function-local static, created on first use and shared by every library.
    static QThreadPool pool;
    return &pool;
}

void reduceLinearCombinations(QVector<LinearCombinationResult> &result, const QVector<LinearCombinationResult> &part)
{
    // The part is appended, the whole list sorted best first and cut to 150, so the result stays
    // ordered after every merge.
    result += part;
    std::sort(result.begin(), result.end(), betterPair);
    if (result.size() > bestPairCount)
        result.resize(bestPairCount);
}

RLibrary::RLibrary(QObject *parent)
    : QObject(parent)
    , cacheWatcher(new QFileSystemWatcher(this))
{
    connect(cacheWatcher.data(), &QFileSystemWatcher::fileChanged, this, &RLibrary::cacheFileChanged);
    connect(cacheWatcher.data(), &QFileSystemWatcher::directoryChanged, this, &RLibrary::cacheFolderChanged);
}

RLibrary::~RLibrary()
{
    // Waits for every load started by readLibraryFromDiskAsync, which uses this object.
    m_asyncLoads.waitForFinished();
    // Taking the read lock blocks while any writer still holds it, so destruction does not start
    // during a write.
    lock.lockForRead();
    lock.unlock();
}

QSharedPointer<RLibrary> newSharedLibrary()
{
    // The deleter picks the deletion path from the thread that drops the last reference.
    return QSharedPointer<RLibrary>(new RLibrary, [](RLibrary *library) {
        if (library->thread() == QThread::currentThread())
            delete library;
        else
            library->deleteLater();
    });
}

void RLibrary::readLibraryFromDisk()
{
    const QVector<LibraryPathEntry> folders = PathManager::instance()->libraryPaths();
    QStringList chemistryFiles = PathManager::instance()->chemistryFiles();
    QStringList archives;

    // Set before the lock is taken, so loadHasEnded reports false while this load waits for
    // readers.
    m_loadRunning = true;
    QWriteLocker locker(&lock);
    // The watcher may only be touched on this object's thread; from a pool thread the paths stay
    // until the queued call below replaces them.
    if (QThread::currentThread() == thread())
        watchArchives({});
    qCDebug(lcDataLibraries) << "readLibraryFromDisk called";
    QElapsedTimer timer;
    timer.start();
    int directories = 0;
    for (const LibraryPathEntry &folder : folders) {
        if (!folder.enabled)
            continue;
        ++directories;
        chemistryFiles.append(chemistryFilePath(folder.path));
        // The entries are appended to what is already loaded; reloads empty the vectors first.
        QVector<RamanLibrarySpectrum> entries = loadLibraryCache(folder.path);
        archives.append(libraryCacheFilePath(folder.path));
        const QString database = databaseName(folder.path);
        for (RamanLibrarySpectrum &entry : entries) {
            rruff_infos info = entry.info();
            info.database = database;
            entry.setInfo(info);
        }
        spectra += entries;
    }
    qCDebug(lcDataLibraries) << "loaded:" << spectra.size() << "spectra from" << directories << "directories";

    qCDebug(lcDataLibraries) << "computing normalizations";
    // normalizedData is called on each entry in place so that its copy is stored now, under the
    // write lock; later const readers and the fingerprints below then find it instead of computing
    // it concurrently.
    QtConcurrent::blockingMap(spectra, [](RamanLibrarySpectrum &entry) { entry.normalizedData(); });
    qCDebug(lcDataLibraries) << "computing fingerprints";
    // blockingMapped keeps input order, so fingerprints[i] belongs to spectra[i].
    fingerprints = QtConcurrent::blockingMapped<QVector<SpectrumFingerprint>>(qAsConst(spectra), libraryFingerprint);

    qCDebug(lcDataLibraries) << "loading chemistry data";
    const ChemistryTable chemistry = loadChemistryTables(chemistryFiles);
    // Runs after every folder is loaded, because the chemistry tables are built from the files of
    // all folders.
    for (RamanLibrarySpectrum &entry : spectra) {
        rruff_infos info = entry.info();
        info.chemistry = lookupChemistry(chemistry, info);
        entry.setInfo(info);
    }
    qCInfo(lcDataLibraries) << "Raman library loaded successfully in" << timer.elapsed() << "ms";
    initialLoadPending = false;
    m_loadRunning = false;

    // The watcher belongs to this object's thread, wherever the load runs.
    QMetaObject::invokeMethod(this, [this, archives] { watchArchives(archives); }, Qt::QueuedConnection);
    QMetaObject::invokeMethod(this, "dataChanged", Qt::QueuedConnection);
}

bool RLibrary::loadHasEnded() const
{
    // Not the lock: a reader on another thread holds it too.
    return !initialLoadPending && !m_loadRunning;
}

void RLibrary::readLibraryFromDiskAsync()
{
    m_loadRunning = true;
    // The future is kept so the destructor can wait for it; m_loadRunning is already true before
    // the task starts.
    m_asyncLoads.addFuture(QtConcurrent::run([this] { readLibraryFromDisk(); }));
}

void RLibrary::clear()
{
    // Emitted before the lock is taken, so owners can cancel searches whose results point into the
    // entries.
    emit dataAboutToBeInvalidated();
    QWriteLocker locker(&lock);
    spectra.resize(0);
    fingerprints.resize(0);
}

int RLibrary::count() const
{
    QReadLocker locker(&lock);
    return spectra.size();
}

rruff_infos RLibrary::info(int index) const
{
    QReadLocker locker(&lock);
    // An index out of range gives an empty record instead of failing.
    return index >= 0 && index < spectra.size() ? spectra[index].info() : rruff_infos();
}

RamanData<Wavenumbers> RLibrary::spectrumData(int index) const
{
    QReadLocker locker(&lock);
    return index >= 0 && index < spectra.size() ? spectra[index].data() : RamanData<Wavenumbers>();
}

int RLibrary::indexOfIdentNumber(const QString &identNumber) const
{
    QReadLocker locker(&lock);
    for (int i = 0; i < spectra.size(); ++i) {
        // The first entry with that number wins; -1 when none has it.
        if (spectra[i].info().identNumber == identNumber)
            return i;
    }
    return -1;
}

SpectrumFingerprint RLibrary::fingerprint(int index) const
{
    QReadLocker locker(&lock);
    return fingerprints.at(index);
}

void RLibrary::recreateArchive(QString folder)
{
    // Replaced in one step: the folder is never without an archive.
    rebuildLibraryCache(folder);
}

void RLibrary::watchArchives(const QStringList &archives)
{
    // Both files and folders are removed, so a folder watched after an archive was deleted is
    // dropped too.
    const QStringList watched = cacheWatcher->files() + cacheWatcher->directories();
    if (!watched.isEmpty())
        cacheWatcher->removePaths(watched);
    for (const QString &archive : archives) {
        // Only existing archives are added; a folder without one is not watched.
        if (QFileInfo::exists(archive))
            cacheWatcher->addPath(archive);
    }
}

void RLibrary::cacheFileChanged(const QString &path)
{
    if (!QFileInfo::exists(path)) {
        // Removed, perhaps to be built anew by another program: watch the
        // folder so that the new archive is noticed too.
        cacheWatcher->removePath(path);
        cacheWatcher->addPath(QFileInfo(path).absolutePath());
        return;
    }
    reloadAfterArchiveChange(path);
}

void RLibrary::cacheFolderChanged(const QString &folder)
{
    const QString archive = libraryCacheFilePath(folder);
    // Ignored when the archive is still missing, or when it is already watched as a file and
    // cacheFileChanged handles it.
    if (!QFileInfo::exists(archive) || cacheWatcher->files().contains(archive))
        return;
    // Folder watching ends here; the reload's queued watchArchives adds the new archive as a file.
    cacheWatcher->removePath(folder);
    reloadAfterArchiveChange(archive);
}

void RLibrary::reloadAfterArchiveChange(const QString &archive)
{
    qCInfo(lcDataLibraries) << "Library cache file" << archive << "changed on disk, reloading";
    emit dataAboutToBeInvalidated();
    {
        // Emptied first because readLibraryFromDisk appends; it takes the lock again itself.
        QWriteLocker locker(&lock);
        spectra.resize(0);
        fingerprints.resize(0);
    }
    readLibraryFromDisk();
}

RamanData<Wavenumbers> RLibrary::prepareQuery(RamanData<Wavenumbers> query, ProcessingOptions options, uint mode)
{
    // Exactly one normalisation flag is left: by norm for curve correlation, by maximum for
    // fingerprints.
    options.flags &= ~uint(ProcessingFlag::NormalizeNorm | ProcessingFlag::NormalizeMaximum);
    options.flags |= (mode & CorrelationMode::Correlation) ? ProcessingFlag::NormalizeNorm
                                                           : ProcessingFlag::NormalizeMaximum;
    // Rebinned so its points line up with the library's common-grid copies, as correlationScore
    // expects.
    return processSpectrum(query.rebinnedToCommonGrid(), options);
}

QVector<double> RLibrary::computeCorrelations(RamanData<Wavenumbers> query, ProcessingOptions options, uint flags,
                                              const CorrelationParameters &params) const
{
    if (query.x.isEmpty() || query.y.isEmpty() || query.x.size() != query.y.size())
        return {};
    // With Automatic set, the query chooses the mode and the other flags are ignored; otherwise
    // the flags are the mode.
    const uint mode = (flags & CorrelationMode::Automatic) ? uint(chooseCorrelationMode(query)) : flags;
    const RamanData<Wavenumbers> prepared = prepareQuery(query, options, mode);
    if (mode & CorrelationMode::Fingerprint)
        return computeFingerprintCorrelations(SpectrumFingerprint(prepared, params), params);

    ++m_identifications;
    QVector<RamanLibrarySpectrum> entries;
    {
        QReadLocker locker(&lock);
        // The copy is taken under the read lock and the comparison runs outside it, so writers are
        // not held up during the comparison.
        entries = spectra;
    }
    return QtConcurrent::blockingMapped<QVector<double>>(qAsConst(entries), ComputeCorrelationFunctor{prepared});
}

QVector<double> RLibrary::computeFingerprintCorrelations(SpectrumFingerprint query,
                                                         const CorrelationParameters &params) const
{
    ++m_identifications;
    QVector<SpectrumFingerprint> references;
    {
        QReadLocker locker(&lock);
        references = fingerprints;
    }
    return QtConcurrent::blockingMapped<QVector<double>>(qAsConst(references),
                                                         ComputeCorrelationFingerprintFunctor{query, params});
}

int RLibrary::identificationCount() const
{
    return m_identifications;
}

QFuture<QVector<LinearCombinationResult>> RLibrary::computeLinearCombinations(SpectrumFingerprint query,
                                                                            const CorrelationParameters &params) const
{
    ComputeCorrelationFingerprintLC2Functor functor{std::move(query), params, {}, {}};
    {
        QReadLocker locker(&lock);
        // Copied under the read lock; the functor then reads these copies for the whole search.
        functor.fingerprints = fingerprints;
        functor.spectra = spectra;
    }
    return LinearCombinationSearch::start(std::move(functor), twoMineralSearchPool());
}
