/*
 * Unit tests for the RamanData spectrum type and the free functions around it: the fixed unit
 * values and unit conversion, meta-type registration, resampling onto a fixed wavenumber grid,
 * normalisation, cropping and the content hash. Each data-driven test pairs a _data slot that
 * fills named columns with rows and a test slot that reads them with QFETCH, so QtTest runs the
 * test slot once per row. Spectra are built with makeSpectrum from x and y vectors. The hash is
 * checked against a Python reference script run through runPythonReference, and resampled values
 * go through compareValues with a relative tolerance.
 */
#include "fixtures.h"
#include "metatypes.h"
#include "pythonreference.h"
#include "ramandata.h"
#include "spectrumfixtures.h"

#include <QJsonArray>
#include <QRandomGenerator>
#include <QtTest>

#include <cmath>
#include <limits>

namespace {

using Spectrum = RamanData<Wavenumbers>;
const double notANumber = std::numeric_limits<double>::quiet_NaN();
const double infinity = std::numeric_limits<double>::infinity();

// Fails unless both vectors have the same length and each value lies within 1e-12 of the expected
// one, scaled by the expected magnitude but never below 1. Values near zero therefore get an
// absolute tolerance of 1e-12, while an expected 250 allows 2.5e-10. Failures print 17 significant
// digits so the two doubles can be told apart. A failure returns only from this helper, and QtTest
// still marks the calling test as failed.
void compareValues(const QVector<double> &actual, const QVector<double> &expected)
{
    QCOMPARE(actual.size(), expected.size());
    for (int i = 0; i < actual.size(); ++i) {
        if (std::abs(actual[i] - expected[i]) > 1e-12 * std::max(1.0, std::abs(expected[i])))
            QFAIL(qPrintable(QStringLiteral("value %1: %2 != %3").arg(i).arg(actual[i], 0, 'g', 17).arg(expected[i], 0, 'g', 17)));
    }
}

} // namespace

class TestRamanData : public QObject
{
    Q_OBJECT

private slots:
    // Debug output from every logging category is switched off to keep the log short; warnings
    // still pass through, and several tests below expect them.
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false")); }

    // The numeric values of RawPixels and Wavenumbers are pinned, so any change to those
    // enumerators fails here; Wavelengths only has to differ from both.
    void unitsHaveTheirFixedValues()
    {
        QCOMPARE(int(RawPixels), 1);
        QCOMPARE(int(Wavenumbers), 3);
        QVERIFY(int(Wavelengths) != 1 && int(Wavelengths) != 3);
    }

    void withUnitCopiesValues()
    {
        RamanData<RawPixels> pixels;
        pixels.x = {0, 1, 2};
        pixels.y = {5, 6, 7};
        // withUnit must carry x and y over unchanged; only the unit in the type changes, here from
        // RawPixels to Wavenumbers.
        const RamanData<Wavenumbers> shifted = pixels.withUnit<Wavenumbers>();
        QCOMPARE(shifted.x, pixels.x);
        QCOMPARE(shifted.y, pixels.y);
    }

    void metaTypesAreRegisteredUnderSignalNames()
    {
        registerSpectraMetaTypes();
        // Lookup is by the type's name string, so each type must be registered under exactly the
        // spelling used in signal signatures, template arguments included.
        QVERIFY(QMetaType::type("RamanData<RawPixels>") != QMetaType::UnknownType);
        QVERIFY(QMetaType::type("RamanData<Wavenumbers>") != QMetaType::UnknownType);
        QVERIFY(QMetaType::type("Chemistry") != QMetaType::UnknownType);
        // A round trip through QVariant must give back the same y values.
        const QVariant carried = QVariant::fromValue(makeSpectrum({1, 2}, {3, 4}));
        QCOMPARE(carried.value<Spectrum>().y, QVector<double>({3, 4}));
    }

    void rebin_data()
    {
        QTest::addColumn<QVector<double>>("x");
        QTest::addColumn<QVector<double>>("y");
        QTest::addColumn<QVector<double>>("expectedX");
        QTest::addColumn<QVector<double>>("expectedY");

        // First bin [-0.625, 0.625): a = 1.625, b = 0.625 -> (1.625*10 + 0.625*20) / 2.25.
        // Second bin: a = 0.375, b = 0.875, one inner sample -> 50 / 2.25.
        // Third bin: a = b = 0.125, two inner samples -> 78.75 / 2.25. 3.75 needs a sample >= 4.375.
        QTest::newRow("unit spacing") << QVector<double>{0, 1, 2, 3, 4} << QVector<double>{10, 20, 30, 40, 50}
                                      << QVector<double>{0, 1.25, 2.5}
                                      << QVector<double>{28.75 / 2.25, 50.0 / 2.25, 78.75 / 2.25};
        // x0 = 0.9 lies above the first bin's upper edge 0.625: y0 unchanged.
        // Second bin: a = 1.375/1.1, b = 0.975/1.1 -> (1.375 + 1.95) / 2.35.
        QTest::newRow("first sample above first bin") << QVector<double>{0.9, 2.0, 3.1} << QVector<double>{1, 2, 3}
                                                      << QVector<double>{0, 1.25} << QVector<double>{1, 3.325 / 2.35};
        // Fine sampling: bins far from the ends average whole samples.
        QTest::newRow("constant") << QVector<double>{0, 0.5, 1, 1.5, 2, 2.5, 3} << QVector<double>(7, 4.0)
                                  << QVector<double>{0, 1.25} << QVector<double>{4, 4};
        // Empty input, x without y, and a single off-grid point (3 / 1.25 = 2.4) all produce an
        // empty spectrum, whereas a single point on the grid is kept, as rebinKeepsDataOnTheGrid
        // shows.
        QTest::newRow("empty") << QVector<double>{} << QVector<double>{} << QVector<double>{} << QVector<double>{};
        QTest::newRow("y empty") << QVector<double>{1, 2} << QVector<double>{} << QVector<double>{}
                                 << QVector<double>{};
        QTest::newRow("single point") << QVector<double>{3} << QVector<double>{1} << QVector<double>{}
                                      << QVector<double>{};
        // Grid points with one missing are resampled like any other data.
        // Bin 1: a = 0.5, b = 0.25, one inner sample; bin 2 interpolates;
        // bin 3: a = 0.25, b = 0.5, one inner sample.
        QTest::newRow("grid with a gap") << QVector<double>{0, 1.25, 3.75, 5} << QVector<double>{10, 20, 30, 40}
                                         << QVector<double>{0, 1.25, 2.5, 3.75}
                                         << QVector<double>{12.5, 32.5 / 1.75, 25, 55.0 / 1.75};
        // The first sample lies 1e-9 above grid point 0, and the bin at 0 must still be produced;
        // with a constant signal every bin must stay 4.
        QTest::newRow("grid shifted by a bit") << QVector<double>{1e-9, 1.25, 2.5, 3.75} << QVector<double>{4, 4, 4, 4}
                                               << QVector<double>{0, 1.25, 2.5} << QVector<double>{4, 4, 4};
    }

    void rebin()
    {
        QFETCH(QVector<double>, x);
        QFETCH(QVector<double>, y);
        QFETCH(QVector<double>, expectedX);
        QFETCH(QVector<double>, expectedY);

        // rebinnedToCommonGrid resamples onto the grid with spacing 1.25 that each row's expected
        // x follows. Both x and y use the tolerant comparison because resampled values are
        // computed quotients.
        const Spectrum result = makeSpectrum(x, y).rebinnedToCommonGrid();
        compareValues(result.x, expectedX);
        compareValues(result.y, expectedY);
    }

    // Rows of x values already on multiples of binWidth: a lone point, zero, negative multiples, a
    // start at 100 = 80 * 1.25, and a width other than 1.25.
    void rebinKeepsDataOnTheGrid_data()
    {
        QTest::addColumn<QVector<double>>("x");
        QTest::addColumn<double>("binWidth");
        QTest::newRow("single point") << QVector<double>{2.5} << 1.25;
        QTest::newRow("single point at zero") << QVector<double>{0} << 1.25;
        QTest::newRow("two points") << QVector<double>{0, 1.25} << 1.25;
        QTest::newRow("starting at k = 80") << QVector<double>{100, 101.25, 102.5, 103.75, 105} << 1.25;
        QTest::newRow("negative k") << QVector<double>{-2.5, -1.25, 0, 1.25} << 1.25;
        QTest::newRow("other width") << QVector<double>{1.5, 2.0, 2.5, 3.0} << 0.5;
    }

    // Each point keeps its value, the last one included.
    void rebinKeepsDataOnTheGrid()
    {
        QFETCH(QVector<double>, x);
        QFETCH(double, binWidth);
        QVector<double> y;
        // Values alternate in sign and grow with the index (-3, 7, -5, 21, ...), so any mixing of
        // neighbouring samples would change them.
        for (int i = 0; i < x.size(); ++i)
            y.append(i % 2 ? 7.0 * i : -3.0 - i);
        // The free function rebin takes the bin width explicitly, which lets rows use 0.5 as well
        // as 1.25.
        const Spectrum result = ::rebin(makeSpectrum(x, y), binWidth);
        QCOMPARE(result.x, x);
        QCOMPARE(result.y, y);
    }

    void rebinningTwiceEqualsRebinningOnce()
    {
        QVector<double> x;
        QVector<double> y;
        for (int i = 0; i < 2000; ++i) {
            x.append(100.3 + 0.61 * i);
            y.append(std::sin(0.05 * i) + 0.001 * i);
        }
        const Spectrum once = makeSpectrum(x, y).rebinnedToCommonGrid();
        // 2000 samples 0.61 apart span about 100.3 to 1319.7, roughly 975 bins of 1.25. The bound
        // of 900 shows a long grid was really produced before the idempotence check.
        QVERIFY(once.x.size() > 900);
        // Data already on the grid must pass through a second resampling unchanged, x and y alike.
        const Spectrum twice = once.rebinnedToCommonGrid();
        QCOMPARE(twice.x, once.x);
        QCOMPARE(twice.y, once.y);
    }

    void rebinTruncatesTheFirstBinIndexTowardZero()
    {
        QVector<double> x;
        for (double v = -100.3; v < 0; v += 1.0)
            x.append(v);
        // x runs upward from -100.3 in steps of 1. Since -100.3 / 1.25 = -80.24, truncation toward
        // zero gives index -80 and a first grid point of -100; rounding down would give -81 and
        // -101.25 instead.
        const Spectrum result = ::rebin(makeSpectrum(x, QVector<double>(x.size(), 1.0)), 1.25);
        QVERIFY(!result.x.isEmpty());
        QCOMPARE(result.x.first(), -80 * 1.25);
        // Every later grid point must lie 1.25 above the previous one.
        for (int i = 1; i < result.x.size(); ++i)
            QCOMPARE(result.x[i] - result.x[i - 1], 1.25);
    }

    // Every row is input that rebin must reject: non-finite x, y or width, zero width, ranges
    // whose grid would be too large, single points far from zero, and x that is not ascending.
    void rebinRefusesUnusableInput_data()
    {
        QTest::addColumn<QVector<double>>("x");
        QTest::addColumn<QVector<double>>("y");
        QTest::addColumn<double>("binWidth");

        QTest::newRow("notANumber x") << QVector<double>{0, notANumber, 2} << QVector<double>{1, 2, 3} << 1.25;
        QTest::newRow("infinite x") << QVector<double>{0, 1, infinity} << QVector<double>{1, 2, 3} << 1.25;
        QTest::newRow("notANumber y") << QVector<double>{0, 1, 2} << QVector<double>{1, notANumber, 3} << 1.25;
        QTest::newRow("zero width") << QVector<double>{0, 1, 2} << QVector<double>{1, 2, 3} << 0.0;
        QTest::newRow("notANumber width") << QVector<double>{0, 1, 2} << QVector<double>{1, 2, 3} << notANumber;
        QTest::newRow("range too wide") << QVector<double>{0, 1e300} << QVector<double>{1, 2} << 1.25;
        // 1e9 / 1.25 gives a grid of about 8e8 points.
        QTest::newRow("0 to 1e9") << QVector<double>{0, 1e9} << QVector<double>{1, 2} << 1.25;
        // This x range runs from index 0 to maxRebinnedPoints - 1, a grid of maxRebinnedPoints
        // points, which must already be refused.
        QTest::newRow("one more than the largest grid")
            << QVector<double>{0, (maxRebinnedPoints - 1) * 1.25} << QVector<double>{1, 2} << 1.25;
        // 1e20 / 1.25 = 8e19, far outside the range of a 32-bit int bin index.
        QTest::newRow("single point at 1e20") << QVector<double>{1e20} << QVector<double>{1} << 1.25;
        QTest::newRow("single point at -1e20") << QVector<double>{-1e20} << QVector<double>{1} << 1.25;
        QTest::newRow("descending") << QVector<double>{1000, 500} << QVector<double>{1, 2} << 1.25;
        // The first and last x are in ascending order, but the middle value is not.
        QTest::newRow("jump back") << QVector<double>{0, 1e9, 5} << QVector<double>{1, 2, 3} << 1.25;
    }

    void rebinRefusesUnusableInput()
    {
        QFETCH(QVector<double>, x);
        QFETCH(QVector<double>, y);
        QFETCH(double, binWidth);
        // Each row must log a warning starting with "rebin: "; QtTest fails the test if the
        // expected message never arrives.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^rebin: "));
        const Spectrum result = ::rebin(makeSpectrum(x, y), binWidth);
        QVERIFY(result.x.isEmpty());
        QVERIFY(result.y.isEmpty());
    }

    void normalizedToMaximum_data()
    {
        QTest::addColumn<QVector<double>>("y");
        QTest::addColumn<QVector<double>>("expectedY");
        QTest::addColumn<double>("expectedMaximum");
        QTest::addColumn<QString>("warning");

        QTest::newRow("divides by maximum") << QVector<double>{2, 4, 4} << QVector<double>{0.5, 1, 1} << 4.0
                                            << QString();
        // A zero maximum leaves y unchanged and logs a warning, while the maximum itself is still
        // reported.
        QTest::newRow("zero maximum unchanged") << QVector<double>{0, -1, 0} << QVector<double>{0, -1, 0} << 0.0
                                                << "zero maximum computed from vector:";
        // An infinite maximum is reported as it is, y stays unchanged, and the warning speaks of a
        // non-finite norm.
        QTest::newRow("infinite maximum unchanged") << QVector<double>{1, infinity, 2} << QVector<double>{1, infinity, 2}
                                                    << infinity << "non-finite norm computed from vector:";
    }

    void normalizedToMaximum()
    {
        QFETCH(QVector<double>, y);
        QFETCH(QVector<double>, expectedY);
        QFETCH(double, expectedMaximum);
        QFETCH(QString, warning);

        if (!warning.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^" + QRegularExpression::escape(warning)));
        // Starting from -1 shows that normalizedToMaximum writes the maximum through the pointer
        // in every row, including those where y is left unchanged.
        double maximum = -1;
        // x is zero-filled to the length of y; only y is compared.
        const Spectrum result = makeSpectrum(QVector<double>(y.size(), 0.0), y).normalizedToMaximum(&maximum);
        QCOMPARE(result.y, expectedY);
        QCOMPARE(maximum, expectedMaximum);
    }

    void normalizedByNorm_data()
    {
        QTest::addColumn<QVector<double>>("y");
        QTest::addColumn<QVector<double>>("expectedY");
        QTest::addColumn<bool>("warns");

        // Both rows without a warning must end at {1, 3}: {1, 3} stays as it is and {2, 6} is
        // halved.
        QTest::newRow("norm one") << QVector<double>{1, 3} << QVector<double>{1, 3} << false;
        QTest::newRow("scaled") << QVector<double>{2, 6} << QVector<double>{1, 3} << false;
        QTest::newRow("all zero") << QVector<double>{0, 0, 0} << QVector<double>{0, 0, 0} << true;
        QTest::newRow("infinite") << QVector<double>{1, infinity} << QVector<double>{1, infinity} << true;
    }

    void normalizedByNorm()
    {
        QFETCH(QVector<double>, y);
        QFETCH(QVector<double>, expectedY);
        QFETCH(bool, warns);

        // Zero and infinite vectors must log a warning starting with "invalid norm" and come back
        // unchanged.
        if (warns)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^invalid norm"));
        const Spectrum result = makeSpectrum(QVector<double>(y.size(), 0.0), y).normalizedByNorm();
        QCOMPARE(result.y, expectedY);
        if (!warns) {
            double sumOfSquares = 0;
            for (double v : result.y)
                sumOfSquares += v * v;
            // For {1, 3} the squares sum to 1 + 9 = 10, the value every normalised result must
            // reach.
            QCOMPARE(sumOfSquares, 10.0);
        }
    }

    void crop_data()
    {
        QTest::addColumn<double>("lo");
        QTest::addColumn<double>("hi");
        QTest::addColumn<QVector<double>>("expectedX");
        QTest::addColumn<QString>("warning");

        // Samples are x = 1..5 with y = 10x. The limits are inclusive, so 2 to 4 keeps three
        // samples, and 1.5 to 3.5 keeps 2 and 3.
        QTest::newRow("inner range, limits inclusive") << 2.0 << 4.0 << QVector<double>{2, 3, 4} << QString();
        QTest::newRow("limits between samples") << 1.5 << 3.5 << QVector<double>{2, 3} << QString();
        QTest::newRow("range covers all") << -10.0 << 10.0 << QVector<double>{1, 2, 3, 4, 5} << QString();
        // Equal limits log a warning and leave the spectrum whole.
        QTest::newRow("equal limits ignored") << 5.0 << 5.0 << QVector<double>{1, 2, 3, 4, 5}
                                              << "empty cut limits, ignoring";
        // A range entirely above the data logs a warning and empties the spectrum. A range
        // entirely below it, or with lo above hi, also empties it, and those rows set no expected
        // warning.
        QTest::newRow("everything below lo") << 6.0 << 9.0 << QVector<double>{}
                                             << "cut range is completely out of data bounds";
        QTest::newRow("hi below everything") << -5.0 << 0.5 << QVector<double>{} << QString();
        QTest::newRow("lo above hi") << 4.0 << 2.0 << QVector<double>{} << QString();
    }

    void crop()
    {
        QFETCH(double, lo);
        QFETCH(double, hi);
        QFETCH(QVector<double>, expectedX);
        QFETCH(QString, warning);

        if (!warning.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
        Spectrum s = makeSpectrum({1, 2, 3, 4, 5}, {10, 20, 30, 40, 50});
        s.crop(lo, hi);
        QCOMPARE(s.x, expectedX);
        QCOMPARE(s.y.size(), expectedX.size());
        // y = 10x for every kept sample shows that x and y were cut at the same indices.
        for (int i = 0; i < s.x.size(); ++i)
            QCOMPARE(s.y[i], s.x[i] * 10);
    }

    void hashDependsOnYAlone()
    {
        // The hash is 8 characters long, and changing x from {1, 2} to {7, 8} must not change it.
        const QString a = spectrumHash(makeSpectrum({1, 2}, {0.5, 0.0}));
        QCOMPARE(a.size(), 8);
        QCOMPARE(spectrumHash(makeSpectrum({7, 8}, {0.5, 0.0})), a);
        // 0.0 and -0.0 compare equal as doubles but differ in their sign bit, and the hash must
        // tell them apart.
        QVERIFY(spectrumHash(makeSpectrum({1, 2}, {0.5, -0.0})) != a);
    }

    void hashMatchesReference()
    {
        // Cases cover the empty vector, signed zeros, a huge value, the smallest subnormal 5e-324,
        // NaN and infinity. They also include 3000 values in [-100, 9900) from a fixed seed, so
        // the input is the same on every run.
        QVector<QVector<double>> cases = {{}, {1.0}, {0.0}, {-0.0}, {1.5, -2.25, 1e300, 5e-324}, {notANumber, infinity}};
        QRandomGenerator random(42);
        QVector<double> longSpectrum;
        for (int i = 0; i < 3000; ++i)
            longSpectrum.append(random.generateDouble() * 1e4 - 100);
        cases.append(longSpectrum);

        QJsonArray input;
        for (const QVector<double> &y : cases) {
            QJsonArray patterns;
            for (double v : y)
                patterns.append(doubleBitPattern(v));
            input.append(patterns);
        }
        QString error;
        const QJsonArray expected =
            runPythonReference(TEST_SOURCE_DIR "/reference_hash.py", input, &error).toArray();
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(expected.size(), cases.size());
        for (int i = 0; i < cases.size(); ++i)
            QCOMPARE(spectrumHash(makeSpectrum(QVector<double>(cases[i].size()), cases[i])), expected[i].toString());
    }
};

QTEST_GUILESS_MAIN(TestRamanData)
#include "tst_ramandata.moc"
