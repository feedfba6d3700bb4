/*
 * Tests for RLibrary, covering loading, signals, threading, archive watching, scoring and the
 * two-mineral search. Each test gets a fresh temporary root, then writes RRUFF-style text spectra
 * into folders under it and lists them through PathManager. Loading turns enabled folders into
 * entries and cache archives, adds chemistry from lookup files, and posts dataChanged. Watching
 * archives reloads the library when another instance rebuilds them. Correlation and fingerprint
 * scoring rank entries against a query, and the two-mineral search scores ordered pairs on a pool
 * of its own, under cancellation and destruction. Settings are isolated once for the run, and init
 * clears the library paths before each test.
 */
#include "fingerprintcomparison.h"
#include "fixtures.h"
#include "librarycache.h"
#include "pathmanager.h"
#include "poolblockers.h"
#include "rlibrary.h"
#include "testenvironment.h"

#include <QFutureWatcher>
#include <QThreadPool>
#include <QtConcurrent>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <memory>

using Spectrum = RamanData<Wavenumbers>;

namespace {

// The centre is in 1/cm. The height is the Lorentzian's value at its centre.
struct Peak
{
    double centre;
    double height;
};

// A mineral-like spectrum: Lorentzian peaks on a gentle slope, 100 to 1600 1/cm.
Spectrum mineralSpectrum(const QVector<Peak> &peaks, double step = 0.8)
{
    // With the default step of 0.8 this gives about 1876 points. The baseline is 0.01 plus 1e-6
    // per 1/cm, for example 0.0101 at x = 100.
    Spectrum s;
    for (double x = 100.0; x <= 1600.0; x += step) {
        double y = 0.01 + 1e-6 * x;
        for (const Peak &p : peaks)
            y += p.height / (1.0 + std::pow((x - p.centre) / 4.0, 2));
        s.x.append(x);
        s.y.append(y);
    }
    return s;
}

QVector<Peak> peaksOfMineral(int k)
{
    QVector<Peak> peaks;
    // There are 3, 4 or 5 peaks, and the centres stay between 180 and 1530, inside the sampled
    // range. For k = 1 the centres are 317, 628, 939 and 1250, with heights 1, 1/2, 1/3 and 1/4.
    for (int i = 0; i < 3 + k % 3; ++i)
        peaks.append({180.0 + std::fmod(k * 137.0 + i * 311.0, 1350.0), 1.0 / (1 + i)});
    return peaks;
}

QString spectrumFileName(const QString &name, const QString &ident)
{
    // %2 appears twice, so the R number matches the ident number. For example, ("Quartz", "100")
    // gives Quartz__R100__Raman__532__0__unoriented__Raman_Data_Processed__100.txt.
    return QStringLiteral("%1__R%2__Raman__532__0__unoriented__Raman_Data_Processed__%2.txt").arg(name, ident);
}

void writeSpectrum(const QString &folder, const QString &fileName, const Spectrum &s)
{
    // The header name "x" is never checked. The tests expect names parsed from the file name
    // instead.
    QByteArray text = "##NAMES=x\n";
    for (int i = 0; i < s.x.size(); ++i)
        text += QByteArray::number(s.x[i], 'g', 17) + ", " + QByteArray::number(s.y[i], 'g', 17) + "\n";
    text += "##END=\n";
    QFile file(QDir(folder).filePath(fileName));
    // A failing QVERIFY here returns from this helper only, so the calling test goes on.
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(text) == text.size());
}

} // namespace

class TestRLibrary : public QObject
{
    Q_OBJECT

    QTemporaryDir m_settings;
    // Held by pointer so init can replace it for every test, which removes the previous test's
    // folders.
    std::unique_ptr<QTemporaryDir> m_root;

    QString makeFolder(const QString &name, const QVector<QPair<QString, Spectrum>> &spectra)
    {
        // Ident numbers follow position: the first spectrum gets 100 and the second 101.
        const QString folder = m_root->filePath(name);
        QDir().mkpath(folder);
        for (int i = 0; i < spectra.size(); ++i)
            writeSpectrum(folder, spectrumFileName(spectra[i].first, QString::number(100 + i)), spectra[i].second);
        return folder;
    }

    // A library of n distinct minerals in one enabled folder, loaded.
    void loadMinerals(RLibrary &library, int n)
    {
        QVector<QPair<QString, Spectrum>> spectra;
        for (int k = 0; k < n; ++k)
            spectra.append({QStringLiteral("Mineral%1").arg(k), mineralSpectrum(peaksOfMineral(k))});
        // This replaces every library path, so only this folder is loaded.
        PathManager::instance()->setLibraryPaths(
            {LibraryPathEntry(makeFolder(QStringLiteral("minerals%1").arg(n), spectra), true, false, false, {})});
        library.readLibraryFromDisk();
        QCOMPARE(library.count(), n);
    }

    // All ordered pairs scored one by one, best first.
    static QVector<double> bruteForcePairScores(const RLibrary &library, const SpectrumFingerprint &query,
                                                const CorrelationParameters &params)
    {
        QVector<double> scores;
        for (int i = 0; i < library.count(); ++i) {
            for (int j = 0; j < library.count(); ++j)
                scores.append(query.compare(combineFingerprints(library.fingerprint(i), library.fingerprint(j)), params)
                                  .score);
        }
        std::sort(scores.begin(), scores.end(), std::greater<double>());
        // Only the best 150 are kept, the same count the search returns once there are more pairs
        // than that.
        return scores.mid(0, 150);
    }

private slots:
    // The identification task may hold the last reference.
    void sharedLibraryIsDeletedOnItsOwnThread()
    {
        // The one reference, dropped on a pool thread.
        const auto holder = std::make_shared<QSharedPointer<RLibrary>>(newSharedLibrary());
        QPointer<RLibrary> watched = holder->data();
        Qt::HANDLE deletedOn = nullptr;
        connect(holder->data(), &QObject::destroyed, [&deletedOn] { deletedOn = QThread::currentThreadId(); });
        QtConcurrent::run([holder] { holder->reset(); }).waitForFinished();
        // The object is still alive after the pool task ends, so its deletion was handed to its
        // own thread. QTRY spins the event loop until that deletion happens.
        QVERIFY(watched);
        QTRY_VERIFY(!watched);
        QCOMPARE(deletedOn, QThread::currentThreadId());

        QSharedPointer<RLibrary> library = newSharedLibrary();
        watched = library.data();
        library.reset();
        // Dropping the last reference on the library's own thread deletes it at once.
        QVERIFY(!watched);
    }

    void initTestCase()
    {
        QVERIFY(m_settings.isValid());
        // Settings go to a private folder, so PathManager writes never reach the user's real
        // settings.
        isolateTestEnvironment(QStringLiteral("tst_rlibrary"), m_settings.path());
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false"));
        // The result vector type is registered with the meta-type system, which the search
        // future's results depend on.
        qRegisterMetaType<QVector<LinearCombinationResult>>();
    }

    void init()
    {
        m_root = std::make_unique<QTemporaryDir>();
        QVERIFY(m_root->isValid());
        // No folder from an earlier test can load.
        PathManager::instance()->setLibraryPaths({});
    }

    void loadsEnabledFoldersInOrder()
    {
        // Both enabled folders hold the same two minerals in opposite order. A third folder,
        // marked disabled by its flag, lies between them.
        const QString first = makeFolder(QStringLiteral("first"), {{"Quartz", mineralSpectrum({{465, 1}})},
                                                                   {"Calcite", mineralSpectrum({{1086, 1}})}});
        const QString disabled = makeFolder(QStringLiteral("disabled"), {{"Gypsum", mineralSpectrum({{1008, 1}})}});
        const QString second = makeFolder(QStringLiteral("second"), {{"Calcite", mineralSpectrum({{1086, 1}})},
                                                                     {"Quartz", mineralSpectrum({{465, 1}})}});
        // Applies to the Quartz entry with ident number 101 only, whatever its folder.
        writeFixture(*m_root, QStringLiteral("second/chemistry.csv"), "quartz-101 SiO<sub>2</sub>-local\n");
        PathManager::instance()->setLibraryPaths({LibraryPathEntry(first, true, false, false, {}),
                                                  LibraryPathEntry(disabled, false, false, false, {}),
                                                  LibraryPathEntry(second + "/", true, false, false, {})});

        RLibrary library;
        QSignalSpy changed(&library, &RLibrary::dataChanged);
        // The flag is true until the first load and false after it.
        QVERIFY(library.initialLoadPending);
        library.readLibraryFromDisk();
        QVERIFY(!library.initialLoadPending);

        QCOMPARE(library.count(), 4);
        // Order within a folder is not fixed, so sets are compared. Folders still keep their
        // listed order, so entries 0 and 1 come from the first folder.
        QCOMPARE(QSet<QString>({library.info(0).name, library.info(1).name}), QSet<QString>({"Quartz", "Calcite"}));
        QCOMPARE(QSet<QString>({library.info(2).name, library.info(3).name}), QSet<QString>({"Quartz", "Calcite"}));
        QCOMPARE(library.info(0).database, QStringLiteral("first"));
        QCOMPARE(library.info(1).database, QStringLiteral("first"));
        QCOMPARE(library.info(2).database, QStringLiteral("second")); // trailing separator
        QCOMPARE(library.info(3).database, QStringLiteral("second"));
        // A cache archive is written only for a folder that was loaded.
        QVERIFY(QFileInfo::exists(libraryCacheFilePath(first)));
        QVERIFY(!QFileInfo::exists(libraryCacheFilePath(disabled)));

        const int calcite = library.info(0).name == "Calcite" ? 0 : 1;
        // The plain formulas keep the markup-free text with the line ending of their source. The
        // lookup file written above gives SiO2-local followed by LF.
        QCOMPARE(library.info(calcite).chemistry.plainFormula(), QStringLiteral("Ca(CO3)\r\n"));
        QCOMPARE(library.info(1 - calcite).chemistry.plainFormula(), QStringLiteral("SiO2\r\n"));
        const int secondQuartz = library.info(2).name == "Quartz" ? 2 : 3;
        // In the second folder Quartz is listed second, so its ident number is 101 and the local
        // line applies to it.
        QCOMPARE(library.info(secondQuartz).chemistry.plainFormula(), QStringLiteral("SiO2-local\n"));

        // Ident 100 is the first spectrum written in the first folder.
        QCOMPARE(library.indexOfIdentNumber(QStringLiteral("100")), library.info(0).identNumber == "100" ? 0 : 1);
        QCOMPARE(library.indexOfIdentNumber(QStringLiteral("nope")), -1);
        // Indices past either end give empty records and empty data rather than failing.
        QCOMPARE(library.info(4).name, QString());
        QCOMPARE(library.info(-1).name, QString());
        QVERIFY(library.spectrumData(4).x.isEmpty());
        QVERIFY(!library.spectrumData(3).x.isEmpty());
        QVERIFY(!library.fingerprint(3).peaks.isEmpty());

        // The load posts dataChanged to the event loop once. A second round of event processing
        // brings no more.
        QCOMPARE(changed.count(), 0); // posted, not emitted
        QCoreApplication::processEvents();
        QCOMPARE(changed.count(), 1);
        QCoreApplication::processEvents();
        QCOMPARE(changed.count(), 1);
    }

    // A spectrum no grid can hold, whether from a text file or a cache
    // member, costs only its own entry; the folder's others load.
    void oneBadSpectrumLeavesTheRestOfTheFolder_data()
    {
        QTest::addColumn<bool>("inCache");
        QTest::addColumn<QVector<double>>("x");
        QTest::addColumn<int>("loaded");
        QTest::addColumn<QString>("warning");

        // Each bad shape is tried once as a text file and once as a member of a cache archive.
        for (const bool inCache : {false, true}) {
            const char *source = inCache ? "cache member" : "text file";
            QTest::addRow("%s at 1e20", source) << inCache << QVector<double>{1e20} << 2 << "lie beyond the grid";
            QTest::addRow("%s from 0 to 1e9", source)
                << inCache << QVector<double>{0, 1e9} << 2 << "need more than 1000000 grid points";
            QTest::addRow("%s jumping back", source)
                << inCache << QVector<double>{0, 1e9, 5} << 2 << "not sorted either way";
            // Descending data is reversed and kept, so all three entries load with no warning.
            QTest::addRow("%s descending", source) << inCache << QVector<double>{1000, 800, 500} << 3 << "";
        }
    }

    void oneBadSpectrumLeavesTheRestOfTheFolder()
    {
        QFETCH(bool, inCache);
        QFETCH(QVector<double>, x);
        QFETCH(int, loaded);
        QFETCH(QString, warning);

        const QString folder = makeFolder(QStringLiteral("lib"), {{"Quartz", mineralSpectrum({{465, 1}})},
                                                                 {"Calcite", mineralSpectrum({{1086, 1}})}});
        // Every bad spectrum has y equal to 1 at each point.
        const Spectrum bad{x, QVector<double>(x.size(), 1.0)};
        if (inCache) {
            RamanLibrarySpectrum entry;
            QVERIFY(entry.setDataFromBytes(binarySpectrumBytes(bad)));
            entry.setInfoFromFileName(spectrumFileName(QStringLiteral("Bad"), QStringLiteral("9")));
            // The archive holds the folder's text spectra plus the bad entry. The load then reads
            // Bad from the archive, since no text file exists for it.
            QVERIFY(writeLibraryCacheArchive(folder, readTextSpectraFromDirectory(folder) << entry));
        } else {
            QByteArray text;
            for (double value : x)
                text += QByteArray::number(value, 'g', 17) + " 1\n";
            writeFixture(*m_root, QStringLiteral("lib/") + spectrumFileName(QStringLiteral("Bad"), QStringLiteral("9")),
                         text);
        }
        PathManager::instance()->setLibraryPaths({LibraryPathEntry(folder, true, false, false, {})});
        if (!warning.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(warning)));

        RLibrary library;
        library.readLibraryFromDisk();
        QCOMPARE(library.count(), loaded);
        for (int i = 0; i < library.count(); ++i)
            QVERIFY(!library.fingerprint(i).peaks.isEmpty() || library.info(i).name == QLatin1String("Bad"));
        // When Bad loads, it is either the first or the last entry.
        QCOMPARE(library.info(0).name == QLatin1String("Bad") || library.info(loaded - 1).name == QLatin1String("Bad"),
                 loaded == 3);
    }

    void emptyLibraryStillAnnouncesItsLoad()
    {
        RLibrary library;
        QSignalSpy changed(&library, &RLibrary::dataChanged);
        // With no paths set, the asynchronous load still ends with dataChanged and clears
        // initialLoadPending.
        library.readLibraryFromDiskAsync();
        QVERIFY(changed.wait(10000));
        QCOMPARE(library.count(), 0);
        QVERIFY(!library.initialLoadPending);
    }

    void destroyingWaitsForARunningLoad()
    {
        QVector<QPair<QString, Spectrum>> spectra;
        // A step of 0.2 gives about 7500 points per spectrum, so 40 spectra keep the two loads
        // running while the library is destroyed.
        for (int k = 0; k < 40; ++k)
            spectra.append({QStringLiteral("M%1").arg(k), mineralSpectrum(peaksOfMineral(k), 0.2)});
        PathManager::instance()->setLibraryPaths(
            {LibraryPathEntry(makeFolder(QStringLiteral("big"), spectra), true, false, false, {})});
        auto library = std::make_unique<RLibrary>();
        library->readLibraryFromDiskAsync();
        library->readLibraryFromDiskAsync();
        library.reset(); // must wait for both loads, not crash under them
        QCoreApplication::processEvents();
    }

    // A reader on another thread holds the lock, yet no load runs.
    void loadHasEndedWhileAnotherThreadReads()
    {
        RLibrary library;
        // Before any load has run, loadHasEnded is false.
        QVERIFY(!library.loadHasEnded());
        loadMinerals(library, 3);
        QSemaphore reading;
        QSemaphore done;
        // The reader holds the read lock until done is released, so loadHasEnded must answer while
        // the lock is held elsewhere.
        std::unique_ptr<QThread> reader(QThread::create([&library, &reading, &done] {
            QReadLocker locker(&library.lock);
            reading.release();
            done.acquire();
        }));
        reader->start();
        reading.acquire();
        QVERIFY(library.loadHasEnded());
        done.release();
        reader->wait();
    }

    void clearAnnouncesAndEmpties()
    {
        RLibrary library;
        loadMinerals(library, 3);
        QSignalSpy invalidated(&library, &RLibrary::dataAboutToBeInvalidated);
        QSignalSpy changed(&library, &RLibrary::dataChanged);
        // The dataChanged posted by the load is delivered and cleared first, so only what clear
        // emits is counted.
        QCoreApplication::processEvents();
        changed.clear();
        // clear emits dataAboutToBeInvalidated at once and posts no dataChanged.
        library.clear();
        QCOMPARE(invalidated.count(), 1);
        QCOMPARE(library.count(), 0);
        QCoreApplication::processEvents();
        QCOMPARE(changed.count(), 0);
    }

    void reloadsWheneverAnotherProgramRebuildsTheArchive()
    {
        // This library watches the archive of the folder it loaded. Other RLibrary instances
        // rebuild that archive.
        RLibrary watching;
        loadMinerals(watching, 3);
        QCoreApplication::processEvents();
        const QString folder = PathManager::instance()->libraryPaths().first().path;
        QSignalSpy invalidated(&watching, &RLibrary::dataAboutToBeInvalidated);
        QSignalSpy changed(&watching, &RLibrary::dataChanged);

        // A rebuild that replaces the archive, twice.
        for (int round = 1; round <= 2; ++round) {
            RLibrary other;
            other.recreateArchive(folder);
            // Each rebuild brings one invalidation and one change, and the reload finds the same 3
            // entries.
            QTRY_COMPARE_WITH_TIMEOUT(changed.count(), round, 10000);
            QCOMPARE(invalidated.count(), round);
            QCOMPARE(watching.count(), 3);
        }

        // Removed, then written anew later: noticed as well.
        QVERIFY(QFile::remove(libraryCacheFilePath(folder)));
        // The 300 ms wait gives a reload the chance to happen; none should, since the archive was
        // only deleted.
        QTest::qWait(300);
        QCOMPARE(changed.count(), 2); // a deleted archive alone does not reload
        // Writing the archive again counts as a rebuild and reloads the library.
        QVERIFY(ensureLibraryCache(folder));
        QTRY_COMPARE_WITH_TIMEOUT(changed.count(), 3, 10000);
        QCOMPARE(watching.count(), 3);

        // And the archive is watched again afterwards.
        RLibrary().recreateArchive(folder);
        QTRY_COMPARE_WITH_TIMEOUT(changed.count(), 4, 10000);
    }

    void correlationScores_data()
    {
        QTest::addColumn<bool>("gridCopy");
        QTest::addColumn<double>("factor");
        QTest::addColumn<double>("expectedSelf");
        // The self score is 10 for any positive scale and -10 when the query is negated. The score
        // ignores a positive factor, so 3.5 and 0.2 also give 10.
        QTest::newRow("identical") << false << 1.0 << 10.0;
        QTest::newRow("scaled") << false << 3.5 << 10.0;
        QTest::newRow("negated") << false << -1.0 << -10.0;
        // The query a host rebinned itself before asking.
        QTest::newRow("grid copy") << true << 1.0 << 10.0;
        QTest::newRow("grid copy scaled") << true << 0.2 << 10.0;
    }

    void correlationScores()
    {
        QFETCH(bool, gridCopy);
        QFETCH(double, factor);
        QFETCH(double, expectedSelf);

        RLibrary library;
        loadMinerals(library, 4);
        const int self = 2;
        // The query is entry 2's own data, optionally rebinned by the caller and then scaled.
        Spectrum query = library.spectrumData(self);
        if (gridCopy)
            query = query.rebinnedToCommonGrid();
        for (double &y : query.y)
            y *= factor;
        const QVector<double> scores =
            library.computeCorrelations(query, ProcessingOptions(), CorrelationMode::Correlation, CorrelationParameters());
        QCOMPARE(scores.size(), library.count());
        QVERIFY2(std::abs(scores[self] - expectedSelf) < 1e-9, qPrintable(QString::number(scores[self])));
        for (int i = 0; i < scores.size(); ++i) {
            if (i != self)
                QVERIFY(std::abs(scores[i]) < std::abs(scores[self]));
        }
        // Entry by entry: the prepared query against the entry's grid copy.
        const Spectrum prepared = RLibrary::prepareQuery(query, {}, CorrelationMode::Correlation);
        for (int i = 0; i < scores.size(); ++i)
            QCOMPARE(scores[i], correlationScore(prepared, library.spectrumData(i).rebinnedToCommonGrid()));
    }

    void correlationEdgeCases()
    {
        RLibrary library;
        // An empty library gives an empty vector. Flag value 1 is passed as the mode.
        QCOMPARE(library.computeCorrelations(mineralSpectrum({{500, 1}}), {}, 1, {}), QVector<double>());
        loadMinerals(library, 3);

        // An empty query, or one with y a point short, gives an empty vector.
        QCOMPARE(library.computeCorrelations(Spectrum(), {}, 1, {}), QVector<double>());
        Spectrum inconsistent = mineralSpectrum({{500, 1}});
        inconsistent.y.removeLast();
        QCOMPARE(library.computeCorrelations(inconsistent, {}, 1, {}), QVector<double>());

        Spectrum disjoint;
        for (double x = 5000; x < 6000; x += 1)
            disjoint.x.append(x), disjoint.y.append(std::sin(x));
        // A query from 5000 to 6000 1/cm does not overlap the library, so each of the 3 entries
        // scores 0.
        QCOMPARE(library.computeCorrelations(disjoint, {}, 1, {}), QVector<double>(3, 0.0));

        Spectrum zero = mineralSpectrum({});
        zero.y.fill(0.0);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^invalid norm"));
        // An all-zero y gives a warning that starts with "invalid norm" and zero scores.
        QCOMPARE(library.computeCorrelations(zero, {}, 1, {}), QVector<double>(3, 0.0));
    }

    void fingerprintScoresFindTheMineral()
    {
        RLibrary library;
        loadMinerals(library, 5);
        const int self = 3;
        const Spectrum query = library.spectrumData(self);
        // Both flag sets must rank entry 3 first. Each score is either -1 or between 0 and 10.
        for (uint flags : {uint(CorrelationMode::Fingerprint), uint(CorrelationMode::Automatic | 1)}) {
            const QVector<double> scores = library.computeCorrelations(query, {}, flags, CorrelationParameters());
            QCOMPARE(scores.size(), 5);
            QCOMPARE(int(std::max_element(scores.cbegin(), scores.cend()) - scores.cbegin()), self);
            for (double score : scores)
                QVERIFY(score == -1.0 || (score >= 0.0 && score <= 10.0));
        }
        // A fingerprint built from the prepared query and passed in directly must give exactly the
        // scores of the fingerprint mode.
        const SpectrumFingerprint fingerprint(RLibrary::prepareQuery(query, {}, 2), CorrelationParameters());
        QCOMPARE(library.computeFingerprintCorrelations(fingerprint, {}),
                 library.computeCorrelations(query, {}, CorrelationMode::Fingerprint, {}));
    }

    void twoMineralSearchMatchesBruteForce_data()
    {
        QTest::addColumn<int>("entries");
        // The rows give 1, 4, 49 and 289 ordered pairs. The last row is capped at 150.
        QTest::newRow("one entry") << 1;
        QTest::newRow("two entries") << 2;
        QTest::newRow("all pairs kept") << 7;
        QTest::newRow("best 150 of 289") << 17;
    }

    void twoMineralSearchMatchesBruteForce()
    {
        QFETCH(int, entries);
        RLibrary library;
        loadMinerals(library, entries);
        Spectrum mixture = library.spectrumData(0);
        const Spectrum other = library.spectrumData(entries - 1);
        // All minerals share one x grid, so the mixture is entry 0 plus 0.6 times the last entry,
        // point by point.
        for (int i = 0; i < mixture.y.size(); ++i)
            mixture.y[i] += 0.6 * other.y[i];
        const CorrelationParameters params;
        const SpectrumFingerprint query(RLibrary::prepareQuery(mixture, {}, 2), params);

        QFuture<QVector<LinearCombinationResult>> future = library.computeLinearCombinations(query, params);
        QFutureWatcher<QVector<LinearCombinationResult>> watcher;
        QSignalSpy progress(&watcher, &QFutureWatcherBase::progressValueChanged);
        watcher.setFuture(future);
        future.waitForFinished();
        QCoreApplication::processEvents();
        // Progress runs from 0 to the entry count, one step for each entry.
        QCOMPARE(future.progressMaximum(), entries);
        QCOMPARE(future.progressValue(), entries);

        const QVector<LinearCombinationResult> result = future.result();
        const QVector<double> expected = bruteForcePairScores(library, query, params);
        QCOMPARE(result.size(), std::min(entries * entries, 150));
        QVector<double> scores;
        for (const LinearCombinationResult &pair : result) {
            scores.append(pair.score);
            QVERIFY(pair.first && pair.second);
        }
        QCOMPARE(scores, expected);
        // Two entries give all four ordered pairs, including each entry paired with itself.
        if (entries == 2) {
            QSet<QPair<QString, QString>> pairs;
            for (const LinearCombinationResult &pair : result)
                pairs.insert({pair.first->info().name, pair.second->info().name});
            QCOMPARE(pairs.size(), 4);
        }
    }

    void twoMineralSearchCancels()
    {
        RLibrary library;
        loadMinerals(library, 60);
        const SpectrumFingerprint query(RLibrary::prepareQuery(library.spectrumData(1), {}, 2), {});
        // Every search thread busy, so that the cancel surely comes first.
        PoolBlockers blockers(twoMineralSearchPool());
        QFuture<QVector<LinearCombinationResult>> future = library.computeLinearCombinations(query, {});
        future.cancel();
        blockers.release();
        future.waitForFinished();
        // The cancel comes before any search thread starts, so the future ends canceled with no
        // result.
        QVERIFY(future.isCanceled());
        QCOMPARE(future.resultCount(), 0);
    }

    // The search runs on its own pool: the global pool stays free for
    // identifications, and the search keeps the entries it reads even when
    // the library is cleared and destroyed before it runs.
    void searchKeepsItsEntriesAndLeavesTheGlobalPoolFree()
    {
        auto library = std::make_unique<RLibrary>();
        loadMinerals(*library, 60);
        const Spectrum sample = library->spectrumData(1);
        const SpectrumFingerprint query(RLibrary::prepareQuery(sample, {}, 2), {});
        // With the search pool blocked, the search cannot start. The global pool must go idle, and
        // an identification must still run and be counted.
        PoolBlockers blockers(twoMineralSearchPool());
        QFuture<QVector<LinearCombinationResult>> future = library->computeLinearCombinations(query, {});
        QTRY_COMPARE(QThreadPool::globalInstance()->activeThreadCount(), 0);
        const int before = library->identificationCount();
        QCOMPARE(library->computeCorrelations(sample, {}, CorrelationMode::Fingerprint, {}).size(), 60);
        QCOMPARE(library->identificationCount(), before + 1);
        QVERIFY(future.isRunning());
        // The library is cleared and destroyed before the search starts, yet the search finishes
        // uncanceled with 150 pairs.
        library->clear();
        library.reset();
        blockers.release();
        future.waitForFinished();
        QVERIFY(!future.isCanceled());
        QCOMPARE(future.result().size(), 150);
    }

    void reloadStopsARunningSearchFirst()
    {
        RLibrary library;
        loadMinerals(library, 60);
        const SpectrumFingerprint query(RLibrary::prepareQuery(library.spectrumData(1), {}, 2), {});
        QFuture<QVector<LinearCombinationResult>> future = library.computeLinearCombinations(query, {});
        int countWhenStopped = -1;
        // A direct connection runs the handler inside clear. That lets it cancel the search and
        // wait for it while the 60 entries are still present.
        connect(&library, &RLibrary::dataAboutToBeInvalidated, this, [&] {
            future.cancel();
            future.waitForFinished();
            countWhenStopped = library.count();
        }, Qt::DirectConnection);
        library.clear();
        QCOMPARE(countWhenStopped, 60); // the search ended before the data went
        QVERIFY(future.isFinished());
        QCOMPARE(library.count(), 0);
    }

    void emptyLibrarySearchFinishesEmpty()
    {
        RLibrary library;
        // An empty library with an empty fingerprint must still finish uncanceled, with no result
        // or an empty one.
        QFuture<QVector<LinearCombinationResult>> future =
            library.computeLinearCombinations(SpectrumFingerprint(), CorrelationParameters());
        future.waitForFinished();
        QVERIFY(!future.isCanceled());
        QVERIFY(future.resultCount() == 0 || future.result().isEmpty());
    }
};

// Runs without a GUI application. The moc include is needed because the Q_OBJECT class is defined
// in this .cpp file.
QTEST_GUILESS_MAIN(TestRLibrary)
#include "tst_rlibrary.moc"
