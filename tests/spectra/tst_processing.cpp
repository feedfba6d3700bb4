/*
 * Tests processSpectrum, which runs the steps chosen in ProcessingOptions::flags on a spectrum in
 * a fixed order: crop, smooth, background removal, crop to view, norm, maximum. Most expected
 * results are built by calling the same building blocks directly, such as RamanData::crop,
 * smoothed and the three baseline functions. These tests check which step runs, with which
 * parameters and in which order. The identification defaults are checked against synthetic spectra
 * with a known background via checkCorrection. Settings are isolated once, and debug output is
 * turned off before each test.
 */
#include "controlpointbaseline.h"
#include "goldindecbaseline.h"
#include "processing.h"
#include "splinebaseline.h"
#include "syntheticspectrum.h"
#include "testenvironment.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cmath>

namespace {

using Spectrum = RamanData<Wavenumbers>;

Spectrum syntheticSpectrum(BackgroundShape shape = BackgroundShape::FallingExponential)
{
    // Only the spectrum is kept; tests that need the known background call makeSyntheticSpectrum
    // themselves.
    return makeSyntheticSpectrum(shape, 3200, 3).spectrum;
}

double maximum(const QVector<double> &values)
{
    // Dereferences the result without a check, so values must not be empty.
    return *std::max_element(values.cbegin(), values.cend());
}

} // namespace

class TestProcessing : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_settingsDir;

private slots:
    void initTestCase()
    {
        QVERIFY(m_settingsDir.isValid());
        isolateTestEnvironment(QStringLiteral("tst_processing"), m_settingsDir.path());
    }

    // Debug output must be off at the start of each test, since it decides whether the iterative
    // polynomial method writes dump files; backgroundRemovalDumpsWhileDebugging turns it on.
    void init() { QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false")); }

    void noFlagsGiveAnUnchangedCopy()
    {
        const Spectrum data = syntheticSpectrum();
        ProcessingOptions options;
        // Crop bounds and control points without any flag must have no effect.
        options.controlPoints = {300, 900, 2000};
        options.cropMin = 500;
        options.cropMax = 700;
        const Spectrum result = processSpectrum(data, options);
        QCOMPARE(result.x, data.x);
        QCOMPARE(result.y, data.y);
    }

    void emptySpectrumComesBackUnchanged()
    {
        ProcessingOptions options;
        options.flags = ProcessingFlag::SubtractBaseline | ProcessingFlag::Smooth | ProcessingFlag::NormalizeNorm
            | ProcessingFlag::Crop | ProcessingFlag::NormalizeMaximum | ProcessingFlag::CropToView;
        // x without y stays as it is even with every flag set.
        Spectrum xOnly;
        xOnly.x = {1, 2, 3};
        QCOMPARE(processSpectrum(xOnly, options).x, xOnly.x);
        QVERIFY(processSpectrum(Spectrum(), options).x.isEmpty());
    }

    void cropAndNormalizeToMaximum()
    {
        ProcessingOptions options;
        options.flags = ProcessingFlag::Crop | ProcessingFlag::NormalizeMaximum;
        options.cropMin = 200;
        options.cropMax = 1200;
        const Spectrum data = syntheticSpectrum();
        const Spectrum result = processSpectrum(data, options);
        QVERIFY(!result.x.isEmpty());
        // Kept points lie inside [200, 1200], and the first and last lie within one unit of the
        // bounds.
        QVERIFY(result.x.first() >= 200 && result.x.first() < 201);
        QVERIFY(result.x.last() <= 1200 && result.x.last() > 1199);
        QCOMPARE(maximum(result.y), 1.0);
        const int first = data.x.indexOf(result.x.first());
        // The maximum used is that of the cropped range, not of the whole spectrum; first is the
        // index where that range starts in the input.
        QCOMPARE(result.y[10], data.y[first + 10] / maximum(data.y.mid(first, result.y.size())));
    }

    void backgroundMethod_data()
    {
        QTest::addColumn<int>("useGoldindec");
        QTest::addColumn<QVector<double>>("controlPoints");
        QTest::addColumn<QString>("method");

        // With useGoldindec set, control points are ignored and the iterative polynomial method
        // runs with the given decimation.
        QTest::newRow("iterative polynomial ignores control points") << 1 << QVector<double>{300, 900, 2000}
                                                                      << "goldindec";
        QTest::newRow("control points") << 0 << QVector<double>{300, 900, 2000} << "control points";
        QTest::newRow("automatic spline") << 0 << QVector<double>{} << "spline";
    }

    void backgroundMethod()
    {
        QFETCH(int, useGoldindec);
        QFETCH(QVector<double>, controlPoints);
        QFETCH(QString, method);

        const Spectrum data = syntheticSpectrum();
        ProcessingOptions options;
        options.flags = ProcessingFlag::SubtractBaseline;
        options.useGoldindec = useGoldindec;
        options.controlPoints = controlPoints;
        options.goldindecDecimation = 4;
        options.splineOrder = 12;
        options.movePoints = true;

        // The expected values come from calling the chosen method directly with the same
        // parameters as options.
        QVector<double> expected;
        if (method == "goldindec")
            expected = subtractGoldindecBaseline(data.x, data.y, 4, 0);
        else if (method == "control points")
            expected = subtractManualSplineBaseline(data, controlPoints);
        else
            expected = subtractSplineBaseline(data, 12, true);
        const Spectrum result = processSpectrum(data, options);
        QCOMPARE(result.x, data.x);
        QCOMPARE(result.y, expected);
    }

    // The background of the whole spectrum is removed before the view is cut
    // out of it.
    void cropToViewFollowsTheBackgroundRemoval()
    {
        const Spectrum data = syntheticSpectrum();
        ProcessingOptions options;
        options.flags = ProcessingFlag::SubtractBaseline | ProcessingFlag::CropToView;
        // Without control points, the automatic spline runs; the expected call uses 8 and false,
        // the values this test assumes a fresh ProcessingOptions gives.
        options.useGoldindec = 0;
        options.crop2Min = 400;
        options.crop2Max = 1400;

        Spectrum expected = data;
        expected.y = subtractSplineBaseline(data, 8, false);
        expected.crop(400, 1400);
        Spectrum cutFirst = data;
        cutFirst.crop(400, 1400);

        const Spectrum result = processSpectrum(data, options);
        QCOMPARE(result.x, expected.x);
        QCOMPARE(result.y, expected.y);
        // Fitting the background to the already-cut spectrum gives different values, so the step
        // order shows in the result.
        QVERIFY(result.y != subtractSplineBaseline(cutFirst, 8, false));
    }

    // Crop, smooth, background, view, norm, maximum.
    void allStepsRunInTheirFixedOrder()
    {
        const Spectrum data = syntheticSpectrum(BackgroundShape::Polynomial);
        ProcessingOptions options;
        options.flags = ProcessingFlag::SubtractBaseline | ProcessingFlag::Smooth | ProcessingFlag::NormalizeNorm
            | ProcessingFlag::Crop | ProcessingFlag::NormalizeMaximum | ProcessingFlag::CropToView;
        options.cropMin = 150;
        options.cropMax = 3000;
        options.crop2Min = 1000;
        options.crop2Max = 2000;
        options.smoothOrder = 3;
        options.smoothWidth = 9;
        options.goldindecDecimation = 2;

        // The expected run repeats the six steps by hand in the pipeline's order; the iterative
        // polynomial method is used because useGoldindec keeps its default here.
        Spectrum expected = data;
        expected.crop(150, 3000);
        expected = expected.smoothed(3, 9);
        expected.y = subtractGoldindecBaseline(expected.x, expected.y, 2, 0);
        expected.crop(1000, 2000);
        // Normalizing to the maximum comes last, so the result's largest value is exactly 1.
        expected = expected.normalizedByNorm().normalizedToMaximum();

        const Spectrum result = processSpectrum(data, options);
        QCOMPARE(result.x, expected.x);
        QCOMPARE(result.y, expected.y);
        QCOMPARE(maximum(result.y), 1.0);
    }

    void defaultIdentificationOptions()
    {
        const ProcessingOptions options = ::defaultIdentificationOptions();
        QCOMPARE(options.flags, 0x02u);
        QCOMPARE(options.goldindecDecimation, 16);
        QCOMPARE(options.useGoldindec, 1);
        QCOMPARE(options.smoothOrder, 2);
        QCOMPARE(options.smoothWidth, 5);
        QCOMPARE(options.splineOrder, 8);
        QCOMPARE(options.movePoints, false);
        QVERIFY(options.controlPoints.isEmpty());
        QCOMPARE(options.cropMin, 0.0);
        QCOMPARE(options.cropMax, 0.0);
        QCOMPARE(options.crop2Min, 0.0);
        QCOMPARE(options.crop2Max, 0.0);
    }

    void identificationOptionsRemoveTheBackground_data()
    {
        QTest::addColumn<BackgroundShape>("shape");

        QTest::newRow("falling exponential") << BackgroundShape::FallingExponential;
        QTest::newRow("rising exponential") << BackgroundShape::RisingExponential;
        QTest::newRow("polynomial") << BackgroundShape::Polynomial;
    }

    void identificationOptionsRemoveTheBackground()
    {
        QFETCH(BackgroundShape, shape);

        const SyntheticSpectrum synthetic = makeSyntheticSpectrum(shape, 3200, 3);
        // x must come through unchanged, and the corrected y must stay within checkCorrection's
        // limits, which returns an empty string on success.
        const Spectrum result = processSpectrum(synthetic.spectrum, ::defaultIdentificationOptions());
        QCOMPARE(result.x, synthetic.spectrum.x);
        const QString failure = checkCorrection(synthetic, result.y, 0.04, 0.05);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    // The pipeline asks the iterative polynomial method for its dump files,
    // which appear while debugging only.
    void backgroundRemovalDumpsWhileDebugging()
    {
        const QString original = QCoreApplication::applicationDirPath() + "/original.txt";
        // A file left by an earlier run would make the first check meaningless.
        QFile::remove(original);
        const Spectrum data = syntheticSpectrum();
        ProcessingOptions options;
        options.flags = ProcessingFlag::SubtractBaseline;
        options.goldindecDecimation = 16;
        processSpectrum(data, options);
        // Debug output is off from init, so no dump is written.
        QVERIFY(!QFile::exists(original));

        // Only data.algorithms debug output is turned on, and that alone makes the dumps appear.
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\ndata.algorithms.debug=true"));
        processSpectrum(data, options);
        QVERIFY(QFile::exists(original));
        // QFile::remove returns true only for a file that existed, so this checks all four dumps
        // and also cleans them up.
        for (const char *name : {"/baseline.txt", "/baselineii.txt", "/subbase.txt", "/original.txt"})
            QVERIFY(QFile::remove(QCoreApplication::applicationDirPath() + name));
    }
};

QTEST_GUILESS_MAIN(TestProcessing)
#include "tst_processing.moc"
