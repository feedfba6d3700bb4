#pragma once

#include "correlationparameters.h"
#include "fingerprint.h"
#include "processing.h"
#include "ramanlibraryspectrum.h"

#include <QFuture>
#include <QFutureSynchronizer>
#include <QObject>
#include <QReadWriteLock>
#include <QSharedPointer>
#include <QStringList>
#include <QVector>

#include <atomic>

class QFileSystemWatcher;
class QThreadPool;

// One scored pair of library entries; the pointers point into the library's
// entries and are valid until the library changes.
struct LinearCombinationResult
{
    const RamanLibrarySpectrum *first = nullptr;
    const RamanLibrarySpectrum *second = nullptr;
    double score = -1.0;
};

// Mode flags of RLibrary::computeCorrelations.
namespace CorrelationMode {
enum Mode : uint {
    Correlation = 1, // curves on the common grid
    Fingerprint = 2, // detected peaks
    Automatic = 4    // chosen from the query's signal
};
}

// The reference library: the entries of every enabled library folder with
// their comparison-grid copies and fingerprints, guarded by a recursive
// read-write lock. Reloads itself when a folder's cache archive is rebuilt.
class RLibrary : public QObject
{
    Q_OBJECT

public:
    explicit RLibrary(QObject *parent = nullptr);
    ~RLibrary() override;

    // Loads every enabled folder; appends to what is loaded. dataChanged is
    // posted to this object's thread at the end.
    void readLibraryFromDisk();
    // The same on the global thread pool; returns at once.
    void readLibraryFromDiskAsync();
    // Announces dataAboutToBeInvalidated, then empties the library.
    void clear();

    int count() const;
    rruff_infos info(int index) const;
    RamanData<Wavenumbers> spectrumData(int index) const;
    int indexOfIdentNumber(const QString &identNumber) const;
    SpectrumFingerprint fingerprint(int index) const;

    // One score per entry in library order; empty for an empty or
    // inconsistent query. Blocks until every comparison is done.
    QVector<double> computeCorrelations(RamanData<Wavenumbers> query, ProcessingOptions options, uint flags,
                                        const CorrelationParameters &params) const;
    QVector<double> computeFingerprintCorrelations(SpectrumFingerprint query,
                                                   const CorrelationParameters &params) const;
    // The query rebinned and processed with the normalisation the mode needs.
    static RamanData<Wavenumbers> prepareQuery(RamanData<Wavenumbers> query, ProcessingOptions options, uint mode);
    // The best 150 ordered pairs of entries whose merged fingerprint explains
    // the query; runs on twoMineralSearchPool with progress and cancellation.
    // The search keeps the entries it reads alive; its result points into
    // them and is valid while the library is unchanged: owners cancel the
    // search on dataAboutToBeInvalidated.
    QFuture<QVector<LinearCombinationResult>> computeLinearCombinations(SpectrumFingerprint query,
                                                                      const CorrelationParameters &params) const;
    // How many identifications (computeCorrelations or
    // computeFingerprintCorrelations) this library has answered.
    int identificationCount() const;

    mutable QReadWriteLock lock{QReadWriteLock::Recursive};
    // True until a load has completed.
    std::atomic<bool> initialLoadPending{true};
    // Whether a load has completed and none runs now; a caller that sees
    // false waits for dataChanged. Never waits itself.
    bool loadHasEnded() const;

signals:
    void dataAboutToBeInvalidated();
    void dataChanged();

public slots:
    // Builds the folder's archive anew; this library reloads only through
    // its watcher.
    void recreateArchive(QString folder);

private slots:
    void cacheFileChanged(const QString &path);
    void cacheFolderChanged(const QString &folder);

private:
    void watchArchives(const QStringList &archives);
    void reloadAfterArchiveChange(const QString &archive);

    QVector<RamanLibrarySpectrum> spectra;
    QVector<SpectrumFingerprint> fingerprints;
    QSharedPointer<QFileSystemWatcher> cacheWatcher;
    QFutureSynchronizer<void> m_asyncLoads; // every load started on the pool
    std::atomic<bool> m_loadRunning{false};
    mutable std::atomic<int> m_identifications{0};
};

Q_DECLARE_METATYPE(LinearCombinationResult)

// A new library for sharing with pool tasks: when the last reference goes on
// another thread, the library (and its file watcher) is deleted on its own
// thread, later; on its own thread at once.
QSharedPointer<RLibrary> newSharedLibrary();

// The fingerprint of an entry's comparison-grid copy, with the library's
// stricter peak noise factor.
SpectrumFingerprint libraryFingerprint(const RamanLibrarySpectrum &entry);

// 10 x the cosine similarity of two spectra on the same grid over their
// common x range; 0 without overlap or energy.
double correlationScore(const RamanData<Wavenumbers> &a, const RamanData<Wavenumbers> &b);

// The pool that two-mineral searches run on, apart from the global pool so
// that identifications and loads never queue behind a search. Its threads
// run at a lower priority than the program's other work.
QThreadPool *twoMineralSearchPool();

// Merges one row of pair scores into the running best list (150 at most,
// best first).
void reduceLinearCombinations(QVector<LinearCombinationResult> &result, const QVector<LinearCombinationResult> &part);
