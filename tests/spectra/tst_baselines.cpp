/*
 * Tests the three baseline corrections and their helpers. These are the natural cubic spline and
 * the automatic spline baseline built on binned support points, the control-point baseline with
 * linear interpolation, and the iterative polynomial baseline with its robust fit, decimation,
 * point limit and debug dump files. Spline, interpolation and least-squares results are compared
 * with a Python reference that runPythonReference runs on JSON cases. Whole corrections are judged
 * on synthetic spectra with checkCorrection. initTestCase isolates settings in a temporary
 * directory once per run, init switches debug logging off before each test, and cleanup deletes
 * any dump files. Each dump test therefore starts without them.
 */
#include "controlpointbaseline.h"
#include "fixtures.h"
#include "goldindecbaseline.h"
#include "pythonreference.h"
#include "spectrumfixtures.h"
#include "splinebaseline.h"
#include "syntheticspectrum.h"
#include "testenvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QMutex>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtConcurrent>
#include <QtTest>

#include <cmath>
#include <functional>
#include <limits>
#include <numeric>

namespace {

using Spectrum = RamanData<Wavenumbers>;
const double notANumber = std::numeric_limits<double>::quiet_NaN();
const double infinity = std::numeric_limits<double>::infinity();
// These are the four files the polynomial baseline writes next to the executable while debug
// output is on; cleanup removes them after each test.
const QStringList dumpFileNames = {"baseline.txt", "baselineii.txt", "subbase.txt", "original.txt"};

QVector<double> evenlySpaced(int n, double first, double last)
{
    // Needs n ≥ 2, since n - 1 divides. For example, evenlySpaced(5, 100, 400) gives 100, 175,
    // 250, 325 and 400.
    QVector<double> values(n);
    for (int i = 0; i < n; ++i)
        values[i] = first + (last - first) * i / (n - 1);
    return values;
}

// Integer counts on few points, on which the robust fit cycles for ever.
QVector<double> integerCounts()
{
    return {0, 3, 2, 2, 0, 1, 3, 0, 2, 1, 1, 2, 3};
}

QVector<double> spacedFor(const QVector<double> &y)
{
    // For the 13 integer counts this gives x from 100 to 400 in steps of 25.
    return evenlySpaced(y.size(), 100, 400);
}

// The warnings of fits that did not converge while work runs, on any thread.
QStringList unconvergedFitWarnings(const std::function<void()> &work)
{
    // The variables are static because the handler is a capture-free lambda that converts to a
    // plain function pointer; the mutex guards seen against fits warning from pool threads.
    static QMutex mutex;
    static QStringList seen;
    static QtMessageHandler previous = nullptr;
    seen.clear();
    // Matching warnings are stored and swallowed; every other message goes on to the previous
    // handler, so QTest still sees and checks it.
    previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context, const QString &message) {
        if (type == QtWarningMsg && message.startsWith(QLatin1String("robust polynomial fit did not converge"))) {
            const QMutexLocker lock(&mutex);
            seen << message;
            return;
        }
        previous(type, context, message);
    });
    // Calls are not nested: a nested call would overwrite previous and seen.
    work();
    // Restores the earlier handler; seen keeps its messages until the next call clears it.
    qInstallMessageHandler(previous);
    return seen;
}

QVector<double> differences(const QVector<double> &a, const QVector<double> &b)
{
    // Element-wise a - b; b needs at least as many values as a.
    QVector<double> result(a.size());
    for (int i = 0; i < a.size(); ++i)
        result[i] = a[i] - b[i];
    return result;
}

// One list of reference values per case (see reference_baselines.py).
QVector<QVector<double>> referenceValues(const QJsonArray &cases)
{
    QString error;
    // Runs all cases in one Python call. On failure the error is only logged and the output may be
    // empty, which callers detect by checking the number of result lists.
    const QJsonArray output =
        runPythonReference(TEST_SOURCE_DIR "/reference_baselines.py", cases, &error).toArray();
    if (!error.isEmpty())
        qWarning("%s", qPrintable(error));
    QVector<QVector<double>> result;
    for (const QJsonValue &values : output)
        result.append(toDoubleVector(values));
    return result;
}

// Deviations are measured against the largest expected magnitude.
bool closeTo(const QVector<double> &actual, const QVector<double> &expected, double relative, QString *message)
{
    if (actual.size() != expected.size()) {
        *message = QStringLiteral("%1 values instead of %2").arg(actual.size()).arg(expected.size());
        return false;
    }
    // The scale is the largest absolute expected value. With relative 1e-10 and values up to 1000,
    // every point may deviate by 1e-7, even where the expected value is near zero.
    double scale = 0;
    for (double v : expected)
        scale = std::max(scale, std::abs(v));
    for (int i = 0; i < actual.size(); ++i) {
        // The negated comparison also fails NaN values.
        if (!(std::abs(actual[i] - expected[i]) <= relative * scale)) {
            *message = QStringLiteral("value %1: %2 instead of %3")
                           .arg(i)
                           .arg(actual[i], 0, 'g', 17)
                           .arg(expected[i], 0, 'g', 17);
            return false;
        }
    }
    return true;
}

// do/while(false) makes the macro a single statement. QVERIFY2 returns from the calling test on
// failure, with the message closeTo filled in.
#define COMPARE_CLOSE(actual, expected, relative)                                                               \
    do {                                                                                                        \
        QString message;                                                                                        \
        QVERIFY2(closeTo(actual, expected, relative, &message), qPrintable(message));                           \
    } while (false)

// Two equal points per value of b, and one more point: binning by two gives b
// back at x = 2 i + 0.5.
Spectrum pairedSpectrum(const QVector<double> &b, double tail)
{
    Spectrum s;
    for (int i = 0; i < b.size(); ++i) {
        // x = 2i and 2i + 1 share b[i], so each pair's mean x is 2i + 0.5 and its mean y is b[i].
        s.x << 2 * i << 2 * i + 1;
        s.y << b[i] << b[i];
    }
    s.x << 2 * b.size();
    s.y << tail;
    return s;
}

int countAtOrAbove(const QVector<double> &y, const QVector<double> &baseline)
{
    int count = 0;
    // Points exactly on the baseline count as above.
    for (int i = 0; i < y.size(); ++i)
        count += y[i] >= baseline[i] ? 1 : 0;
    return count;
}

QStringList readLines(const QString &path)
{
    QFile file(path);
    // A missing or unreadable file reads as no lines, so the size checks that follow fail with a
    // count instead of crashing.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    // Skipping empty parts drops the piece after a final newline, so a file of n terminated lines
    // gives n entries.
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

class TestBaselines : public QObject
{
    Q_OBJECT

private:
    // The settings directory for the whole run; QTemporaryDir removes it when the test object is
    // destroyed.
    QTemporaryDir m_settingsDir;

    static QString dumpPath(const QString &name) { return QCoreApplication::applicationDirPath() + '/' + name; }

    static void removeDumpFiles()
    {
        for (const QString &name : dumpFileNames) {
            QFile::remove(dumpPath(name));
            // One test creates a folder under a dump file's name, and QFile::remove does not
            // delete folders.
            QDir(dumpPath(name)).removeRecursively();
        }
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_settingsDir.isValid());
        isolateTestEnvironment(QStringLiteral("tst_baselines"), m_settingsDir.path());
    }

    // Runs before every test and undoes rules that earlier tests set to enable data.algorithms
    // debug output.
    void init() { QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false")); }

    void cleanup() { removeDumpFiles(); }

    // Natural cubic spline

    void naturalCubicSplineMatchesScipy_data()
    {
        QTest::addColumn<QVector<double>>("knotX");
        QTest::addColumn<QVector<double>>("knotY");

        // A natural spline through two knots is the straight line through them.
        QTest::newRow("two knots: a line") << QVector<double>{100, 300} << QVector<double>{5, -3};
        QTest::newRow("three knots") << QVector<double>{0, 1, 3} << QVector<double>{1, 4, 2};
        QTest::newRow("uneven knots") << QVector<double>{150, 152, 400, 410, 900, 1800, 1805, 3200}
                                      << QVector<double>{1200, 1190, 800, 805, 500, 310, 305, 290};
        QRandomGenerator random(11);
        QVector<double> x{100};
        QVector<double> y{random.generateDouble() * 1000};
        // Gaps of 1 to 81 keep the knots strictly increasing; seed 11 makes the row repeatable.
        for (int i = 1; i < 65; ++i) {
            x.append(x.last() + 1 + random.generateDouble() * 80);
            y.append(random.generateDouble() * 1000);
        }
        QTest::newRow("65 random knots") << x << y;
    }

    // Inside, at every knot and beyond both ends.
    void naturalCubicSplineMatchesScipy()
    {
        QFETCH(QVector<double>, knotX);
        QFETCH(QVector<double>, knotY);

        const double width = knotX.last() - knotX.first();
        Spectrum at;
        // Points 1e-9 outside each end and 0.4 or 0.5 widths beyond check that the outer pieces
        // extrapolate the same way as the reference.
        at.x << knotX.first() - 0.4 * width << knotX.first() - 1e-9;
        for (int i = 0; i < knotX.size(); ++i) {
            at.x << knotX[i];
            if (i + 1 < knotX.size())
                at.x << knotX[i] + 0.3 * (knotX[i + 1] - knotX[i]) << knotX[i] + 0.8 * (knotX[i + 1] - knotX[i]);
        }
        at.x << knotX.last() + 1e-9 << knotX.last() + 0.5 * width;
        at.y = at.x;

        const QVector<SplineSegment> spline = naturalCubicSpline(knotX, knotY);
        // n knots give n - 1 segments.
        QCOMPARE(spline.size(), knotX.size() - 1);
        const QVector<QVector<double>> expected = referenceValues(
            {QJsonObject{{"kind", "spline"}, {"kx", toJsonArray(knotX)}, {"ky", toJsonArray(knotY)}, {"x", toJsonArray(at.x)}}});
        QCOMPARE(expected.size(), 1);
        COMPARE_CLOSE(evaluateSpline(spline, at), expected[0], 1e-10);
        // Evaluating exactly at the last knot must return its value exactly, not only within the
        // tolerance.
        QCOMPARE(evaluateSpline(spline, knotX.last()), knotY.last());
    }

    void naturalCubicSplineNeedsTwoKnots_data()
    {
        QTest::addColumn<QVector<double>>("knotX");
        QTest::addColumn<QVector<double>>("knotY");

        QTest::newRow("no knot") << QVector<double>{} << QVector<double>{};
        QTest::newRow("one knot") << QVector<double>{1} << QVector<double>{2};
        // Two x values have no y, so the knots are refused just like too few knots.
        QTest::newRow("values missing") << QVector<double>{1, 2, 3} << QVector<double>{2, 3};
    }

    void naturalCubicSplineNeedsTwoKnots()
    {
        QFETCH(QVector<double>, knotX);
        QFETCH(QVector<double>, knotY);

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^cannot build a spline through"));
        const QVector<SplineSegment> spline = naturalCubicSpline(knotX, knotY);
        QVERIFY(spline.isEmpty());
        // An empty spline evaluates to 0 everywhere.
        QCOMPARE(evaluateSpline(spline, 1.5), 0.0);
    }

    // Support points of the automatic spline

    void binnedSpectrum_data()
    {
        QTest::addColumn<int>("points");
        QTest::addColumn<int>("binSize");
        QTest::addColumn<QVector<double>>("expectedY");

        // Each row fits floor((points - 1) / binSize) whole bins: 9/2 = 4, 10/2 = 5, 6/3 = 2, 3/4
        // = 0. Each bin's y is the mean of its indices, for example (0 + 1)/2 = 0.5 or (0 + 1 +
        // 2)/3 = 1.
        QTest::newRow("10 by 2 leaves the last pair out") << 10 << 2 << QVector<double>{0.5, 2.5, 4.5, 6.5};
        QTest::newRow("11 by 2 leaves the last point out") << 11 << 2 << QVector<double>{0.5, 2.5, 4.5, 6.5, 8.5};
        QTest::newRow("7 by 3") << 7 << 3 << QVector<double>{1, 4};
        QTest::newRow("bin as long as the spectrum") << 4 << 4 << QVector<double>{};
        QTest::newRow("bin size zero") << 4 << 0 << QVector<double>{};
    }

    void binnedSpectrum()
    {
        QFETCH(int, points);
        QFETCH(int, binSize);
        QFETCH(QVector<double>, expectedY);

        QVector<double> y(points);
        for (int i = 0; i < points; ++i)
            y[i] = i;
        // x runs 10, 12, 14, …, so a bin's mean x is 10 + 2 × its mean y, which the loop below
        // checks.
        const Spectrum binned = ::binnedSpectrum(makeSpectrum(evenlySpaced(points, 10, 10 + 2 * (points - 1)), y), binSize);
        QCOMPARE(binned.y, expectedY);
        QCOMPARE(binned.x.size(), expectedY.size());
        for (int i = 0; i < binned.x.size(); ++i)
            QCOMPARE(binned.x[i], 10 + 2 * expectedY[i]);
    }

    void riseEndIndex_data()
    {
        QTest::addColumn<QVector<double>>("y");
        QTest::addColumn<int>("expected");

        // Twenty points: the search ends at the quarter, index 5, at the latest.
        QVector<double> falling;
        QVector<double> rising;
        for (int i = 0; i < 20; ++i) {
            falling << 100 - i;
            rising << i;
        }
        QTest::newRow("falls from the start") << falling << 1;
        QTest::newRow("rises throughout") << rising << 5;
        QTest::newRow("rises, then falls") << QVector<double>{0, 50, 80, 100, 90, 85, 88, 80, 70, 75,
                                                              78, 60, 65, 55, 58, 50, 52, 49, 53, 120}
                                           << 4;
        QTest::newRow("falls within 2.5 % of the minimum") << QVector<double>{130, 50, 49.5, 100, 90, 85, 88, 80,
                                                                              70,  75, 78,   60,  65, 55, 58, 50,
                                                                              52,  49, 53,   120}
                                                           << 4;
    }

    void riseEndIndex()
    {
        QFETCH(QVector<double>, y);
        QFETCH(int, expected);
        // All x values are zero, so only y can decide the index.
        QCOMPARE(::riseEndIndex(makeSpectrum(QVector<double>(y.size(), 0.0), y)), expected);
    }

    void selectSupportPoints_data()
    {
        QTest::addColumn<QVector<double>>("binned");
        QTest::addColumn<QVector<double>>("expectedX");
        QTest::addColumn<QVector<double>>("expectedY");

        // 20 bins, 4 segments. A low cut-off edge at the start lies below the
        // lowest point behind the rise (85), so the segments start at bin 3.
        QTest::newRow("cut-off edge skipped")
            << QVector<double>{0, 50, 80, 100, 90, 85, 88, 80, 70, 75, 78, 60, 65, 55, 58, 50, 52, 49, 53, 120}
            << QVector<double>{10.5, 16.5, 26.5, 34.5, 57.5} << QVector<double>{85, 70, 55, 49, 120};
        // Without the edge the segments start at bin 1.
        QTest::newRow("no edge")
            << QVector<double>{130, 50, 80, 100, 90, 85, 88, 80, 70, 75, 78, 60, 65, 55, 58, 50, 52, 49, 53, 120}
            << QVector<double>{2.5, 16.5, 22.5, 30.5, 57.5} << QVector<double>{50, 70, 60, 50, 120};
    }

    void selectSupportPoints()
    {
        QFETCH(QVector<double>, binned);
        QFETCH(QVector<double>, expectedX);
        QFETCH(QVector<double>, expectedY);

        // The binned values are doubled into pairs and divided into 4 segments; in both rows the
        // last support point takes the tail value 120.
        const Spectrum support = ::selectSupportPoints(pairedSpectrum(binned, 120), 4);
        QCOMPARE(support.x, expectedX);
        QCOMPARE(support.y, expectedY);
    }

    // Automatic spline baseline

    void splineBaselineSkipsShortSpectra_data()
    {
        QTest::addColumn<int>("xPoints");
        QTest::addColumn<int>("yPoints");
        QTest::addColumn<int>("splineOrder");
        QTest::addColumn<QString>("message");

        // 64 points with 8 segments are skipped and 65 are processed, so at least 8 × 8 + 1 points
        // are needed.
        QTest::newRow("eight points per segment")
            << 64 << 64 << 8 << "data of size 64 is too small for baseline correction, skipping it";
        QTest::newRow("sizes differ") << 100 << 99 << 8
                                      << "data of size -1 is too small for baseline correction, skipping it";
        QTest::newRow("order zero") << 100 << 100 << 0
                                    << "data of size 100 is too small for baseline correction, skipping it";
        QTest::newRow("one point more is processed") << 65 << 65 << 8 << QString();
    }

    void splineBaselineSkipsShortSpectra()
    {
        QFETCH(int, xPoints);
        QFETCH(int, yPoints);
        QFETCH(int, splineOrder);
        QFETCH(QString, message);

        QVector<double> y(yPoints);
        for (int i = 0; i < yPoints; ++i)
            y[i] = 100 + 10 * std::sin(i / 5.0) + 0.01 * i * i;
        const Spectrum data = makeSpectrum(evenlySpaced(xPoints, 200, 200 + xPoints - 1), y);
        // A sentinel support point that a skipped run must leave untouched.
        Spectrum support = makeSpectrum({-1}, {-1});
        if (!message.isEmpty())
            QTest::ignoreMessage(QtInfoMsg, qPrintable(message));
        const QVector<double> corrected = subtractSplineBaseline(data, splineOrder, true);
        const QVector<double> baseline = splineBaseline(data, splineOrder, true, &support);

        QCOMPARE(baseline.size(), yPoints);
        if (!message.isEmpty()) {
            // A skipped run gives a zero baseline and returns the data unchanged.
            QCOMPARE(baseline, QVector<double>(yPoints, 0.0));
            QCOMPARE(corrected, y);
            QCOMPARE(support.x, QVector<double>{-1});
        } else {
            // A processed run returns order + 1 support points, and the correction changes the
            // data.
            QCOMPARE(support.x.size(), splineOrder + 1);
            QVERIFY(corrected != y);
        }
    }

    void movePointsKeepsABaselineThatStaysBelow()
    {
        // Without noise and without a dip the fixed baseline already stays below the data.
        SyntheticSpectrum synthetic = makeSyntheticSpectrum(BackgroundShape::FallingExponential, 1600, 0);
        const Spectrum &data = synthetic.spectrum;
        const QVector<double> fixed = subtractSplineBaseline(data, 8, false);
        // The baseline may exceed the data by at most 0.5 % of the highest value.
        const double threshold = -0.005 * *std::max_element(data.y.cbegin(), data.y.cend());
        QVERIFY(*std::min_element(fixed.cbegin(), fixed.cend()) > threshold);
        // Since nothing rises above the data, moving support points must change nothing.
        QCOMPARE(subtractSplineBaseline(data, 8, true), fixed);
    }

    // A narrow dip right of the first two support points pulls the nearest
    // support point down onto it.
    void movePointsFollowsADip()
    {
        SyntheticSpectrum synthetic = makeSyntheticSpectrum(BackgroundShape::Polynomial, 1600, 0);
        Spectrum data = synthetic.spectrum;
        const int dip = 1000;
        // A one-point dip of 300 counts at index 1000.
        data.y[dip] -= 300;
        const double threshold = -0.005 * *std::max_element(data.y.cbegin(), data.y.cend());
        // First shows that fixed support points leave the baseline above the dip by more than the
        // allowance.
        QVERIFY(subtractSplineBaseline(data, 8, false)[dip] < threshold);

        Spectrum support;
        const QVector<double> corrected = differences(data.y, splineBaseline(data, 8, true, &support));
        // With moving points, a support point sits exactly at the dip's x and takes its value.
        QVERIFY(support.x.contains(data.x[dip]));
        QCOMPARE(support.y[support.x.indexOf(data.x[dip])], data.y[dip]);
        QVERIFY(corrected[dip] >= threshold);
    }

    void splineBaselineRemovesSyntheticBackgrounds_data()
    {
        QTest::addColumn<bool>("movePoints");
        QTest::addColumn<double>("residualShare");
        QTest::addColumn<double>("heightShare");

        // Eight segments follow the background coarsely: the smaller peaks near
        // the ends change by up to 9 %. Moving support points chases the noise
        // minima of the noisy end and lifts a peak there by up to 18 %.
        QTest::newRow("fixed support points") << false << 0.04 << 0.10;
        QTest::newRow("moving support points") << true << 0.05 << 0.20;
    }

    // A fluorescence hump. On steep monotonic backgrounds the outermost
    // segment's minimum lies far from the spectrum's end, and the baseline
    // falls short there.
    void splineBaselineRemovesSyntheticBackgrounds()
    {
        QFETCH(bool, movePoints);
        QFETCH(double, residualShare);
        QFETCH(double, heightShare);

        // Only the polynomial hump is used, for the reason given above: steep monotonic
        // backgrounds leave the baseline short at one end.
        const SyntheticSpectrum synthetic = makeSyntheticSpectrum(BackgroundShape::Polynomial, 3200, 3);
        const QString failure = checkCorrection(synthetic, subtractSplineBaseline(synthetic.spectrum, 8, movePoints),
                                                residualShare, heightShare);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    // Control-point baseline

    void interpolationMatchesNumpy()
    {
        // 40 table points with gaps from 0.5 to 30.5, so x strictly increases; seed 5 keeps the
        // table repeatable.
        QRandomGenerator random(5);
        Spectrum table;
        double x = 120;
        for (int i = 0; i < 40; ++i) {
            table.x << x;
            table.y << random.generateDouble() * 2000 - 500;
            x += 0.5 + random.generateDouble() * 30;
        }
        QVector<double> at = table.x;
        // Points 50 beyond either end, plus 200 random points reaching 20 beyond both ends, test
        // extrapolation as well as interpolation.
        at << table.x.first() - 50 << table.x.last() + 50;
        for (int i = 0; i < 200; ++i)
            at << table.x.first() - 20 + random.generateDouble() * (table.x.last() - table.x.first() + 40);
        std::sort(at.begin(), at.end());

        const QVector<QVector<double>> expected = referenceValues(
            {QJsonObject{{"kind", "interp"}, {"tx", toJsonArray(table.x)}, {"ty", toJsonArray(table.y)}, {"x", toJsonArray(at)}}});
        QCOMPARE(expected.size(), 1);
        QVector<double> interpolated;
        for (double v : at)
            interpolated << interpolateLinear(table, v);
        // The linear interpolation must agree with the Python reference to 1e-13 of the largest
        // value.
        COMPARE_CLOSE(interpolated, expected[0], 1e-13);
        const Spectrum resampled = resampleLinear(table, at);
        QCOMPARE(resampled.x, at);
        // resampleLinear keeps the requested x and must equal interpolateLinear point by point,
        // exactly.
        QCOMPARE(resampled.y, interpolated);
        // At the table's own x values, interpolation returns the stored y exactly.
        for (int i = 0; i < table.x.size(); ++i)
            QCOMPARE(interpolateLinear(table, table.x[i]), table.y[i]);
    }

    void interpolationOfAnEmptyTableIsNotANumber()
    {
        QVERIFY(std::isnan(interpolateLinear(Spectrum(), 3.0)));
        // An x and y of different sizes also give NaN.
        QVERIFY(std::isnan(interpolateLinear(makeSpectrum({1, 2}, {1}), 1.0)));
    }

    void manualSplineBaselineNeedsThreeControlPoints_data()
    {
        QTest::addColumn<QVector<double>>("controlPoints");

        // Each row leaves fewer than three distinct finite points once repeats and NaN are
        // dropped.
        QTest::newRow("two") << QVector<double>{300, 900};
        QTest::newRow("three with a repeat") << QVector<double>{300, 900, 300};
        QTest::newRow("three with one not a number") << QVector<double>{300, notANumber, 900};
        QTest::newRow("none") << QVector<double>{};
    }

    void manualSplineBaselineNeedsThreeControlPoints()
    {
        QFETCH(QVector<double>, controlPoints);

        const Spectrum data = makeSyntheticSpectrum(BackgroundShape::Polynomial, 500, 3).spectrum;
        QTest::ignoreMessage(QtWarningMsg, "not enough control points given");
        // A refusal returns the data unchanged.
        QCOMPARE(subtractManualSplineBaseline(data, controlPoints), data.y);
    }

    void manualSplineBaselineOfMismatchedSpectrumIsZero()
    {
        const Spectrum data = makeSpectrum({1, 2, 3, 4}, {1, 2, 3});
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^spectrum has 4 positions but 3 values"));
        // A mismatched spectrum gives a zero baseline with one value per y.
        QCOMPARE(manualSplineBaseline(data, {1, 2, 3}), QVector<double>(3, 0.0));
    }

    // The spline through three points of a line has no curvature, and its
    // outer pieces extrapolate the line.
    void controlPointsOnALineGiveThatLine()
    {
        const QVector<double> x = evenlySpaced(300, 100, 3000);
        QVector<double> y;
        for (double v : x)
            y << 40 + 0.25 * v;
        const QVector<double> baseline = manualSplineBaseline(makeSpectrum(x, y), {700, 1200, 2500});
        // Three collinear points give a spline without curvature, which reproduces the line to
        // 1e-12 everywhere.
        COMPARE_CLOSE(baseline, y, 1e-12);
    }

    void controlPointsAreSortedAndMerged()
    {
        const Spectrum data = makeSyntheticSpectrum(BackgroundShape::FallingExponential, 800, 3).spectrum;
        const QVector<double> expected = manualSplineBaseline(data, {150, 600, 1300, 2600, 3250});
        const QVector<double> baseline =
            manualSplineBaseline(data, {2600, 150, 1300, 600, 1300, 3250, 150, infinity});
        QCOMPARE(baseline, expected);
        // A finite baseline everywhere shows that the infinite point did not reach the spline.
        QVERIFY(std::all_of(baseline.cbegin(), baseline.cend(), [](double v) { return std::isfinite(v); }));
    }

    void controlPointBaselineRemovesSyntheticBackgrounds_data()
    {
        QTest::addColumn<BackgroundShape>("shape");

        QTest::newRow("falling exponential") << BackgroundShape::FallingExponential;
        QTest::newRow("rising exponential") << BackgroundShape::RisingExponential;
        QTest::newRow("polynomial") << BackgroundShape::Polynomial;
    }

    // Control points where a user would set them: between the peaks.
    void controlPointBaselineRemovesSyntheticBackgrounds()
    {
        QFETCH(BackgroundShape, shape);

        const SyntheticSpectrum synthetic = makeSyntheticSpectrum(shape, 3200, 3);
        // 110 and 3290 lie near the ends; every other point lies between two of the synthetic
        // peaks at 230, 465, 700, 1085, 1600, 2330, 2900 and 3150.
        const QVector<double> controlPoints = {110, 350, 580, 900, 1350, 1850, 2200, 2600, 3050, 3290};
        const QString failure =
            checkCorrection(synthetic, subtractManualSplineBaseline(synthetic.spectrum, controlPoints), 0.04, 0.05);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    // Iterative polynomial baseline

    void leastSquaresPolynomialMatchesNumpy_data()
    {
        QTest::addColumn<int>("points");
        QTest::addColumn<int>("order");

        QTest::newRow("3200 points, order 8") << 3200 << 8;
        QTest::newRow("200 points, order 8") << 200 << 8;
        // Nine points for order 8 equal the nine coefficients, so the fit passes through every
        // point.
        QTest::newRow("nine points, order 8") << 9 << 8;
        QTest::newRow("50 points, order 2") << 50 << 2;
    }

    void leastSquaresPolynomialMatchesNumpy()
    {
        QFETCH(int, points);
        QFETCH(int, order);

        const Spectrum data = makeSyntheticSpectrum(BackgroundShape::FallingExponential, points, 3).spectrum;
        const QVector<QVector<double>> expected = referenceValues(
            {QJsonObject{{"kind", "polyfit"}, {"x", toJsonArray(data.x)}, {"y", toJsonArray(data.y)}, {"order", order}}});
        QCOMPARE(expected.size(), 1);
        // Map views the QVector storage without copying; assigning it to VectorXd makes vectors of
        // their own.
        const Eigen::VectorXd x = Eigen::Map<const Eigen::VectorXd>(data.x.constData(), points);
        const Eigen::VectorXd y = Eigen::Map<const Eigen::VectorXd>(data.y.constData(), points);
        const Eigen::VectorXd fitted = PolynomialLeastSquares(x, order).fittedValues(y);
        COMPARE_CLOSE(QVector<double>(fitted.data(), fitted.data() + fitted.size()), expected[0], 1e-10);
    }

    void robustFitOfUnfittableInputIsConstant_data()
    {
        QTest::addColumn<QVector<double>>("x");
        QTest::addColumn<QVector<double>>("y");
        QTest::addColumn<double>("expected");

        const QVector<double> x = evenlySpaced(20, 100, 290);
        QVector<double> y;
        for (int i = 0; i < 20; ++i)
            y << 50 + (i % 3) * 10 + i;
        QTest::newRow("constant y") << x << QVector<double>(20, 7.0) << 7.0;
        QTest::newRow("one x") << QVector<double>(20, 300.0) << y << 50.0;
        // Ten points but only eight distinct x, one fewer than order 8 needs.
        QTest::newRow("eight distinct x") << QVector<double>{1, 2, 3, 4, 5, 6, 7, 8, 8, 8} << y.mid(0, 10) << 50.0;
        QVector<double> withNotANumber = y;
        withNotANumber[3] = notANumber;
        QTest::newRow("y not a number") << x << withNotANumber << 50.0;
        QVector<double> withInfinity = x;
        withInfinity[19] = infinity;
        QTest::newRow("x infinite") << withInfinity << y << 50.0;
        QTest::newRow("no point") << QVector<double>{} << QVector<double>{} << 0.0;
    }

    void robustFitOfUnfittableInputIsConstant()
    {
        QFETCH(QVector<double>, x);
        QFETCH(QVector<double>, y);
        QFETCH(double, expected);

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^cannot fit a polynomial of order 8 to"));
        const Eigen::VectorXd fit = robustPolynomialBaseline(Eigen::Map<const Eigen::VectorXd>(y.constData(), y.size()),
                                                             Eigen::Map<const Eigen::VectorXd>(x.constData(), x.size()),
                                                             8, 0.382);
        QCOMPARE(fit.size(), Eigen::Index(y.size()));
        // Exact equality: every value must be the constant. With no point the check holds
        // trivially and only the size matters.
        QVERIFY(((fit.array() - expected).abs() == 0).all());
    }

    // Integer counts on few points make the iteration cycle for ever.
    void robustFitEndsAfterItsIterationLimit()
    {
        const QVector<double> y = integerCounts();
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^robust polynomial fit did not converge after 1000 iterations in 1 "
                                                "of 1 fits, keeping their last iteration; relative change left up to "
                                                "[0-9.e+-]+ \\(limit 1e-09\\)$"));
        const Eigen::VectorXd fit = robustPolynomialBaseline(Eigen::Map<const Eigen::VectorXd>(y.constData(), y.size()),
                                                             Eigen::VectorXd::LinSpaced(y.size(), 0, 12), 8, 0.1);
        QCOMPARE(fit.size(), Eigen::Index(y.size()));
        QVERIFY(fit.allFinite());
        // Even after hitting the iteration limit, the fit stays finite and within ±3 of counts
        // that lie between 0 and 3.
        QVERIFY(fit.maxCoeff() <= 3 && fit.minCoeff() >= -3);
    }

    // A spectrum whose threshold search leaves fits at their iteration limit
    // warns once, with how many did and how far they were from settling.
    void unconvergedFitsOfASpectrumWarnOnce()
    {
        const QVector<double> y = integerCounts();
        // Flag 0 makes goldindecBaseline return corrected values; only the warnings matter here.
        const QStringList warnings = unconvergedFitWarnings([&] { goldindecBaseline(spacedFor(y), y, 0); });
        QCOMPARE(warnings.size(), 1);
        const QRegularExpressionMatch match =
            QRegularExpression("^robust polynomial fit did not converge after 1000 iterations in (\\d+) of (\\d+) "
                               "fits, keeping their last iteration; relative change left up to ([0-9.e+-]+) "
                               "\\(limit 1e-09\\)$")
                .match(warnings.first());
        QVERIFY2(match.hasMatch(), qPrintable(warnings.first()));
        // Several fits of the one spectrum failed to settle, yet they produced a single warning;
        // the total number of fits is at least that count.
        QVERIFY(match.captured(1).toInt() > 1);
        QVERIFY(match.captured(2).toInt() >= match.captured(1).toInt());
        QVERIFY(match.captured(3).toDouble() > 1e-9);
    }

    // A collector on the thread takes what did not converge instead of the
    // log, the innermost one only; the baselines stay as they were. Fits on
    // another thread still warn.
    void collectorTakesTheUnconvergedFits()
    {
        const QVector<double> y = integerCounts();
        const QVector<double> x = spacedFor(y);
        QVector<double> alone;
        // A reference result without a collector, with its warnings swallowed.
        unconvergedFitWarnings([&] { alone = goldindecBaseline(x, y, 0); });
        UnconvergedFits collected;
        UnconvergedFits outerCollected;
        int onThisThread = 0;
        const QStringList warnings = unconvergedFitWarnings([&] {
            const UnconvergedFitsCollector outer;
            {
                const UnconvergedFitsCollector collector;
                for (int i = 0; i < 2; ++i)
                    onThisThread += goldindecBaseline(x, y, 0) == alone ? 1 : 0;
                // This run on a pool thread has no collector, so it produces the single expected
                // warning.
                QtConcurrent::run([&] { goldindecBaseline(x, y, 0); }).waitForFinished();
                collected = collector.collected();
            }
            outerCollected = outer.collected();
        });
        QCOMPARE(onThisThread, 2);
        QCOMPARE(warnings.size(), 1); // from the other thread
        QVERIFY(collected.count > 1);
        QVERIFY(collected.fits >= collected.count);
        QVERIFY(collected.largestChange > 1e-9);
        // Only the innermost collector receives fits; the outer one gets none.
        QCOMPARE(outerCollected.fits, 0);
        UnconvergedFits once;
        {
            const UnconvergedFitsCollector collector;
            goldindecBaseline(x, y, 0);
            once = collector.collected();
        }
        // Two runs on this thread collect exactly twice one run's counts with the same largest
        // change, so the pool-thread run added nothing to the collector.
        QCOMPARE(collected.count, 2 * once.count);
        QCOMPARE(collected.fits, 2 * once.fits);
        QCOMPARE(collected.largestChange, once.largestChange);
    }

    void goldindecBaselineOfDegenerateSpectra_data()
    {
        QTest::addColumn<QVector<double>>("y");
        QTest::addColumn<QVector<double>>("expected");

        // A constant spectrum is corrected to zero.
        QTest::newRow("constant") << QVector<double>(40, 12.0) << QVector<double>(40, 0.0);
        QVector<double> y;
        for (int i = 0; i < 40; ++i)
            y << 10 + (i * 7) % 5;
        y[5] = notANumber;
        QVector<double> expected;
        for (double v : y)
            expected << v - 10;
        QTest::newRow("not a number") << y << expected;
    }

    void goldindecBaselineOfDegenerateSpectra()
    {
        QFETCH(QVector<double>, y);
        QFETCH(QVector<double>, expected);

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^cannot fit a polynomial"));
        const QVector<double> corrected = goldindecBaseline(evenlySpaced(y.size(), 100, 500), y, 0);
        QCOMPARE(corrected.size(), expected.size());
        for (int i = 0; i < expected.size(); ++i) {
            // NaN never equals itself, so it is checked separately.
            if (std::isnan(expected[i]))
                QVERIFY(std::isnan(corrected[i]));
            else
                QCOMPARE(corrected[i], expected[i]);
        }
    }

    void goldindecBaselineRejectsMismatchedSizes()
    {
        // Mismatched sizes are reported and return y unchanged, for the plain and the decimating
        // entry point alike.
        QTest::ignoreMessage(QtWarningMsg, "size of spec shift vec not equal size of intensity vec  3 4");
        QCOMPARE(goldindecBaseline({1, 2, 3, 4}, {5, 6, 7}, 0), QVector<double>({5, 6, 7}));
        QTest::ignoreMessage(QtWarningMsg, "size of spec shift vec not equal size of intensity vec  3 4");
        QCOMPARE(subtractGoldindecBaseline({1, 2, 3, 4}, {5, 6, 7}, 4, 0), QVector<double>({5, 6, 7}));
    }

    // About 3.71 times as many points lie on or above the baseline as below.
    void goldindecBaselineMeetsItsTargetRatio()
    {
        const SyntheticSpectrum synthetic = makeSyntheticSpectrum(BackgroundShape::FallingExponential, 3200, 3);
        const Spectrum &data = synthetic.spectrum;
        const int above = countAtOrAbove(data.y, goldindecBaseline(data.x, data.y, GoldindecReturnBaseline));
        const double ratio = double(above) / (data.y.size() - above);
        // The tolerance is 5 % of 3.71, about 0.19, on the count ratio of points on or above the
        // baseline to points below it.
        QVERIFY2(std::abs(ratio - 3.710508112499999) < 0.05 * 3.71, qPrintable(QString::number(ratio)));
    }

    void goldindecBaselineFitsAtMost5000Points_data()
    {
        QTest::addColumn<int>("points");
        QTest::newRow("5000") << 5000;
        QTest::newRow("5001") << 5001;
        QTest::newRow("7000") << 7000;
    }

    // Points beyond the fitted 5000 keep the last fitted baseline value.
    void goldindecBaselineFitsAtMost5000Points()
    {
        QFETCH(int, points);

        // Enables debug output for this category only, so the message about the 5001st row can be
        // checked.
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\ndata.algorithms.debug=true"));
        const Spectrum data = makeSyntheticSpectrum(BackgroundShape::Polynomial, points, 3).spectrum;
        // Only spectra above 5000 points log this message.
        if (points > 5000)
            QTest::ignoreMessage(QtDebugMsg, "Abbruch  5001  zeilen eingelesen\n");
        const QVector<double> baseline = goldindecBaseline(data.x, data.y, GoldindecReturnBaseline);
        QCOMPARE(baseline.size(), points);
        // The first 5000 values equal a fit on exactly those points, so the points beyond do not
        // influence the fit.
        QCOMPARE(goldindecBaseline(data.x.mid(0, 5000), data.y.mid(0, 5000), GoldindecReturnBaseline),
                 baseline.mid(0, 5000));
        // Every value behind the fitted range repeats the value at index 4999.
        for (int i = 5000; i < points; ++i)
            QCOMPARE(baseline[i], baseline[4999]);
        // An ignored message is used up by one match, so the second call needs its own.
        if (points > 5000)
            QTest::ignoreMessage(QtDebugMsg, "Abbruch  5001  zeilen eingelesen\n");
        // The corrected values are the data minus the returned baseline.
        QCOMPARE(goldindecBaseline(data.x, data.y, 0), differences(data.y, baseline));
    }

    void decimatedSpectrum_data()
    {
        QTest::addColumn<int>("points");
        QTest::addColumn<int>("decimation");
        QTest::addColumn<QVector<double>>("expected");

        // Decimation keeps indices 0, d, 2d, …; in the second row index 10 is not a multiple of 4,
        // so it is not kept.
        QTest::newRow("9 by 4 keeps the last") << 9 << 4 << QVector<double>{0, 4, 8};
        QTest::newRow("11 by 4 drops the last") << 11 << 4 << QVector<double>{0, 4, 8};
        QTest::newRow("by 1") << 4 << 1 << QVector<double>{0, 1, 2, 3};
        QTest::newRow("by 0 counts as 1") << 3 << 0 << QVector<double>{0, 1, 2};
        QTest::newRow("longer than the spectrum") << 3 << 16 << QVector<double>{0};
    }

    void decimatedSpectrum()
    {
        QFETCH(int, points);
        QFETCH(int, decimation);
        QFETCH(QVector<double>, expected);

        // x and y both equal the index, so each kept value shows which index survived.
        const QVector<double> values = evenlySpaced(points, 0, points - 1);
        const Spectrum decimated = ::decimatedSpectrum(makeSpectrum(values, values), decimation);
        QCOMPARE(decimated.x, expected);
        QCOMPARE(decimated.y, expected);
    }

    // The baseline is fitted on the points 0, 4, 8, ... and interpolated
    // linearly in between; the points behind the last one keep its value.
    void decimationInterpolatesTheBaseline()
    {
        const Spectrum data = makeSyntheticSpectrum(BackgroundShape::FallingExponential, 803, 3).spectrum;
        const Spectrum decimated = ::decimatedSpectrum(data, 4);
        // 803 points by 4 keep indices 0, 4, …, 800: 201 points.
        QCOMPARE(decimated.x.size(), 201);
        const QVector<double> coarse = goldindecBaseline(decimated.x, decimated.y, GoldindecReturnBaseline);
        const QVector<double> corrected = subtractGoldindecBaseline(data.x, data.y, 4, 0);
        QCOMPARE(corrected.size(), data.y.size());
        for (int i = 0; i < data.x.size(); ++i) {
            // k is the coarse point at or before i, and (i % 4) / 4 is the fraction towards the
            // next one. For example, i = 10 gives k = 2 and the midpoint of coarse[2] and
            // coarse[3]. Indices 801 and 802 fall behind the last coarse point and take its value.
            const int k = i / 4;
            const double baseline = k + 1 < coarse.size() ? coarse[k] + (coarse[k + 1] - coarse[k]) * (i % 4) / 4.0
                                                           : coarse.last();
            // Relative tolerance 1e-9 of the baseline value.
            QVERIFY2(std::abs(data.y[i] - corrected[i] - baseline) <= 1e-9 * std::abs(baseline),
                     qPrintable(QString::number(i)));
        }
    }

    void goldindecBaselineRemovesSyntheticBackgrounds_data()
    {
        QTest::addColumn<BackgroundShape>("shape");
        QTest::addColumn<int>("decimation");

        QTest::newRow("falling exponential") << BackgroundShape::FallingExponential << 1;
        QTest::newRow("falling exponential, every 16th point") << BackgroundShape::FallingExponential << 16;
        QTest::newRow("rising exponential") << BackgroundShape::RisingExponential << 1;
        QTest::newRow("rising exponential, every 4th point") << BackgroundShape::RisingExponential << 4;
        QTest::newRow("polynomial") << BackgroundShape::Polynomial << 1;
        QTest::newRow("polynomial, every 16th point") << BackgroundShape::Polynomial << 16;
    }

    void goldindecBaselineRemovesSyntheticBackgrounds()
    {
        QFETCH(BackgroundShape, shape);
        QFETCH(int, decimation);

        const SyntheticSpectrum synthetic = makeSyntheticSpectrum(shape, 3200, 3);
        const Spectrum &data = synthetic.spectrum;
        const QString failure =
            checkCorrection(synthetic, subtractGoldindecBaseline(data.x, data.y, decimation, 0), 0.04, 0.05);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    void longSpectraAreCorrectedToTheEnd_data()
    {
        QTest::addColumn<int>("decimation");
        QTest::newRow("every point") << 1;
        QTest::newRow("every 2nd point") << 2;
    }

    // 12000 points are more than one fit takes: all of them are corrected.
    void longSpectraAreCorrectedToTheEnd()
    {
        QFETCH(int, decimation);

        // 12000 points exceed the 5000 one fit takes, and 6000 remain even with every 2nd point.
        const SyntheticSpectrum synthetic = makeSyntheticSpectrum(BackgroundShape::RisingExponential, 12000, 3);
        const Spectrum &data = synthetic.spectrum;
        const QString failure =
            checkCorrection(synthetic, subtractGoldindecBaseline(data.x, data.y, decimation, 0), 0.04, 0.05);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    // Dump files

    void dumpFilesOnlyWhileDebugOutputIsEnabled()
    {
        const Spectrum data = makeSyntheticSpectrum(BackgroundShape::Polynomial, 300, 3).spectrum;
        // While debug output is off, no dump file may appear.
        const QVector<double> corrected = subtractGoldindecBaseline(data.x, data.y, 1, GoldindecWriteDumpFiles);
        for (const QString &name : dumpFileNames)
            QVERIFY2(!QFile::exists(dumpPath(name)), qPrintable(name));

        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\ndata.algorithms.debug=true"));
        // Writing dumps must not change the result.
        QCOMPARE(subtractGoldindecBaseline(data.x, data.y, 1, GoldindecWriteDumpFiles), corrected);
        const QStringList subbase = readLines(dumpPath("subbase.txt"));
        QCOMPARE(subbase.size(), 300);
        // Each line holds x and a value, separated by a space.
        QCOMPARE(subbase.first(), QStringLiteral("%1 %2").arg(data.x[0]).arg(corrected[0]));
        QCOMPARE(readLines(dumpPath("baseline.txt")).size(), 300);
        const QStringList original = readLines(dumpPath("original.txt"));
        QCOMPARE(original.size(), 300);
        QCOMPARE(original.last(), QStringLiteral("%1 %2").arg(data.x.last()).arg(data.y.last()));
        const QStringList baselineii = readLines(dumpPath("baselineii.txt"));
        // baselineii has one line more than the spectrum; its first line holds the spectrum's
        // largest value.
        QCOMPARE(baselineii.size(), 301);
        const double largest = *std::max_element(data.y.cbegin(), data.y.cend());
        QCOMPARE(baselineii.first(), QStringLiteral("%1 %2").arg(data.x[0]).arg(largest));
    }

    void unwritableDumpFileLeavesTheResultAlone()
    {
        const Spectrum data = makeSyntheticSpectrum(BackgroundShape::Polynomial, 300, 3).spectrum;
        const QVector<double> expected = subtractGoldindecBaseline(data.x, data.y, 1, 0);
        // mkpath creates a folder where the dump file would go, so opening that file for writing
        // fails.
        QVERIFY(QDir().mkpath(dumpPath("baseline.txt"))); // a folder where the file should go

        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\ndata.algorithms.debug=true"));
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^\\*\\*\\* error \\*\\*\\* while opening .*/baseline.txt"));
        QCOMPARE(subtractGoldindecBaseline(data.x, data.y, 1, GoldindecWriteDumpFiles), expected);
        // The failure to write one file does not stop the others from being written.
        QCOMPARE(readLines(dumpPath("original.txt")).size(), 300);
    }

    // Each dump is written whole by one call: the four files always match.
    // Short spectra make the writing take most of each call.
    void overlappingCallsWriteWholeDumps()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\ndata.algorithms.debug=true"));
        // Two lengths with different seeds, so the line count tells which spectrum a dump came
        // from.
        const QVector<Spectrum> spectra = {makeSyntheticSpectrum(BackgroundShape::Polynomial, 40, 3, 1).spectrum,
                                           makeSyntheticSpectrum(BackgroundShape::Polynomial, 60, 3, 2).spectrum};
        QVector<int> jobs(400);
        std::iota(jobs.begin(), jobs.end(), 0);
        // 400 calls alternate between the two spectra across the thread pool, all writing the same
        // four files.
        QtConcurrent::blockingMap(jobs, [&](int job) {
            const Spectrum &s = spectra[job % 2];
            subtractGoldindecBaseline(s.x, s.y, 1, GoldindecWriteDumpFiles);
        });
        const int points = readLines(dumpPath("original.txt")).size();
        // Whichever call wrote last, all four files must come from the same spectrum.
        QVERIFY2(points == 40 || points == 60, qPrintable(QString::number(points)));
        QCOMPARE(readLines(dumpPath("baseline.txt")).size(), points);
        QCOMPARE(readLines(dumpPath("baselineii.txt")).size(), points + 1);
        QCOMPARE(readLines(dumpPath("subbase.txt")).size(), points);
        // The last line of original.txt must be that spectrum's last point, so the files are whole
        // as well as equally long.
        const Spectrum &last = spectra[points == 40 ? 0 : 1];
        QCOMPARE(readLines(dumpPath("original.txt")).last(),
                 QStringLiteral("%1 %2").arg(last.x.last()).arg(last.y.last()));
    }
};

QTEST_GUILESS_MAIN(TestBaselines)
#include "tst_baselines.moc"
