// The synthetic mineral library and example spectra: written in the layout
// the reference library reads, and usable for identification.
#include "fixtures.h"
#include "pathmanager.h"
#include "processing.h"
#include "rlibrary.h"
#include "spectrumfiles.h"
#include "syntheticminerals.h"
#include "testenvironment.h"

#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

namespace {

// Position of the highest score; for equal maxima max_element returns the first, and on an empty
// vector the result is 0, so callers need at least one score.
int bestIndex(const QVector<double> &scores)
{
    return int(std::max_element(scores.cbegin(), scores.cend()) - scores.cbegin());
}

} // namespace

// The synthetic library is written and loaded once in initTestCase, and every slot then checks
// against that same RLibrary; the settings folder keeps the path manager away from the user's own
// settings.
class TestSyntheticMinerals : public QObject
{
    Q_OBJECT

    QTemporaryDir m_settings;
    // Holds both the written library and the example spectra, so both are removed with the test
    // object.
    QTemporaryDir m_root;
    RLibrary m_library;

private slots:
    // The order matters: the environment is isolated before the path manager is asked, the library
    // is written before its folder becomes the library path, and readLibraryFromDisk runs last so
    // it reads only the synthetic folder.
    void initTestCase()
    {
        QVERIFY(m_settings.isValid() && m_root.isValid());
        isolateTestEnvironment(QStringLiteral("tst_syntheticminerals"), m_settings.path());
        // Turns off debug and info output of every category to keep the test log short.
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false"));
        const QString folder = m_root.filePath(QStringLiteral("raman-libs/synthetic"));
        QVERIFY(writeSyntheticLibrary(folder));
        // The only library path, so the library count equals the number of synthetic minerals.
        PathManager::instance()->setLibraryPaths({LibraryPathEntry(folder, true, false, false, {})});
        m_library.readLibraryFromDisk();
    }

    void libraryLoadsEveryMineralWithItsRecordAndChemistry()
    {
        const QVector<SyntheticMineral> &minerals = syntheticMinerals();
        QVERIFY(minerals.size() >= 30);
        QCOMPARE(m_library.count(), minerals.size());
        for (int i = 0; i < minerals.size(); ++i) {
            // Each mineral is found by identification number 900001 plus its position, e.g.
            // position 0 is 900001.
            const int index = m_library.indexOfIdentNumber(QString::number(900001 + i));
            QVERIFY(index >= 0);
            const rruff_infos info = m_library.info(index);
            QCOMPARE(info.name, minerals[i].name);
            // The RRUFF id is "SYN" with the one-based position padded to four digits: i = 11
            // gives "SYN0012".
            QCOMPARE(info.rruffId, QStringLiteral("SYN%1").arg(i + 1, 4, 10, QLatin1Char('0')));
            QCOMPARE(info.wavelength, QStringLiteral("532"));
            QVERIFY2(!info.chemistry.isEmpty(), qPrintable(info.name + " has no formula"));
            QVERIFY(!m_library.fingerprint(index).peaks.isEmpty());
        }
    }

    // Background, noise and a shift of up to 1.5 1/cm still leave each
    // mineral its own best match, by peaks and by correlation.
    void eachMeasuredMineralRanksItselfFirst_data()
    {
        QTest::addColumn<int>("mineral");
        // The correlation mode is carried as uint and handed on as such to computeCorrelations.
        QTest::addColumn<uint>("mode");
        const QVector<SyntheticMineral> &minerals = syntheticMinerals();
        for (int i = 0; i < minerals.size(); ++i) {
            // Two rows per mineral, one for each identification mode, named after the mineral.
            QTest::addRow("%s by fingerprint", qPrintable(minerals[i].name)) << i << uint(CorrelationMode::Fingerprint);
            QTest::addRow("%s by correlation", qPrintable(minerals[i].name)) << i << uint(CorrelationMode::Correlation);
        }
    }

    void eachMeasuredMineralRanksItselfFirst()
    {
        QFETCH(int, mineral);
        QFETCH(uint, mode);
        const SyntheticMineral &m = syntheticMinerals().at(mineral);
        // The mineral alone (weight 1.0) under the same conditions its example file uses.
        const RamanData<Wavenumbers> measured = measuredSpectrum({{m, 1.0}}, exampleConditions(mineral));
        const QVector<double> scores =
            m_library.computeCorrelations(measured, defaultIdentificationOptions(), mode, CorrelationParameters());
        // One score per library entry in library order, which is what lets bestIndex serve as a
        // library index.
        QCOMPARE(scores.size(), m_library.count());
        QCOMPARE(m_library.info(bestIndex(scores)).name, m.name);
    }

    void examplesAreTheMeasuredSpectraAndTheMix()
    {
        const QString folder = m_root.filePath(QStringLiteral("examples"));
        // The examples go into a separate folder: one file per mineral plus the mix, hence
        // minerals + 1 entries.
        QVERIFY(writeExampleSpectra(folder));
        const QVector<SyntheticMineral> &minerals = syntheticMinerals();
        QCOMPARE(folderEntries(folder).size(), minerals.size() + 1);

        // Calcite.txt is checked against mineral 0 regenerated under exampleConditions(0).
        const RamanData<Wavenumbers> calcite = loadSpectrumDataFromCSV(QDir(folder).filePath("Calcite.txt"));
        const RamanData<Wavenumbers> expected = measuredSpectrum({{minerals[0], 1.0}}, exampleConditions(0));
        QCOMPARE(calcite.x.size(), expected.x.size());
        // Every 97th point samples the whole range; x must agree to 1e-3 and y to a relative 1e-5,
        // the added 1e-9 covering values near zero.
        for (int i = 0; i < expected.x.size(); i += 97) {
            QVERIFY(qAbs(calcite.x[i] - expected.x[i]) < 1e-3);
            QVERIFY(qAbs(calcite.y[i] - expected.y[i]) < 1e-5 * qAbs(expected.y[i]) + 1e-9);
        }

        // Both minerals of the mix correlate better than every other one.
        const auto mix = exampleMixMinerals();
        const RamanData<Wavenumbers> mixed = loadSpectrumDataFromCSV(QDir(folder).filePath(exampleMixFileName()));
        QVector<double> scores = m_library.computeCorrelations(mixed, defaultIdentificationOptions(),
                                                               CorrelationMode::Correlation, CorrelationParameters());
        QSet<QString> bestTwo;
        for (int k = 0; k < 2; ++k) {
            const int best = bestIndex(scores);
            bestTwo.insert(m_library.info(best).name);
            // Knocking the best score down to -100 lets the next bestIndex find the runner-up, as
            // long as every real score lies above -100.
            scores[best] = -100;
        }
        QCOMPARE(bestTwo, QSet<QString>({mix.first.name, mix.second.name}));
    }

    void writingIntoAFileFails()
    {
        // A plain file stands where a folder is expected, so writing a library below it or
        // examples into it must report failure.
        const QString file = writeFixture(m_root, QStringLiteral("plain-file"), "x");
        QVERIFY(!writeSyntheticLibrary(file + "/library"));
        QVERIFY(!writeExampleSpectra(file));
    }
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestSyntheticMinerals)
#include "tst_syntheticminerals.moc"
