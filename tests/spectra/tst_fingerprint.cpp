/*
 * Tests peak detection, noise estimation and fingerprint construction for spectra on an evenly
 * spaced axis. Synthetic spectra are sums of Gaussian lines, sometimes with seeded uniform noise,
 * and are passed to detectPeaks, estimateNoise, chunkDeviations, SpectrumFingerprint and
 * chooseCorrelationMode. Most expected numbers are worked out by hand in the data rows. Peak
 * vertices and widths are instead checked against a Python reference script fed the same data as
 * JSON. Debug logging is switched off before the slots run, and messages the code must emit are
 * announced with ignoreMessage before the call, since a message announced but not emitted fails
 * the slot.
 */
#include "fingerprint.h"
#include "fixtures.h"
#include "pythonreference.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

namespace {

using Spectrum = RamanData<Wavenumbers>;
const double notANumber = std::numeric_limits<double>::quiet_NaN();
const double infinity = std::numeric_limits<double>::infinity();

// height is the value at centre, and sigma is the standard deviation of the Gaussian shape.
struct Line
{
    double centre;
    double height;
    double sigma;
};

// Gaussian lines on base at x = start + k * step, k < count.
Spectrum gaussianLines(double start, double step, int count, const QVector<Line> &lines, double base = 0.0)
{
    // Lines add up on top of base, so overlapping lines raise each other.
    Spectrum s;
    for (int k = 0; k < count; ++k) {
        const double x = start + k * step;
        double y = base;
        for (const Line &line : lines)
            y += line.height * std::exp(-0.5 * std::pow((x - line.centre) / line.sigma, 2));
        s.x.append(x);
        s.y.append(y);
    }
    return s;
}

// generateDouble() lies in [0, 1), so each value moves by an amount in [-amplitude, amplitude). A
// fixed seed repeats the same noise.
void addUniformNoise(QVector<double> &y, double amplitude, quint32 seed)
{
    QRandomGenerator random(seed);
    for (double &value : y)
        value += amplitude * (2.0 * random.generateDouble() - 1.0);
}

// Four-point chunks 0, 2a, 0, 2a: deviation a / 2 each.
QVector<double> chunksWithAmplitudes(const QVector<double> &amplitudes)
{
    // As a worked example, the chunk 0, 2a, 0, 2a has mean a, and its squares about the mean sum
    // to 4a². The root 2a over the chunk length 4 gives a / 2.
    QVector<double> y;
    for (double a : amplitudes)
        y << 0.0 << 2 * a << 0.0 << 2 * a;
    return y;
}

QVector<double> sequence(int count, double first, double step)
{
    QVector<double> values;
    for (int k = 0; k < count; ++k)
        values.append(first + k * step);
    return values;
}

} // namespace

class TestFingerprint : public QObject
{
    Q_OBJECT

private slots:
    // Silences debug output of the code under test so expected warnings stand out.
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false")); }

    void parametersCanBeBuiltInPlaceInFieldOrder()
    {
        const CorrelationParameters defaults;
        // The values follow the order in which the fields are declared. memcmp checks every byte
        // before the last field, and the bool is compared on its own, so a reordered field or a
        // changed default makes the slot fail.
        const CorrelationParameters inPlace{10, 15, 4, 1.5, 1.5, 2.5, 25, 15, 16, 4, 0.93, 0.35, 1.5, 0.005, 70, false};
        QCOMPARE(std::memcmp(&defaults, &inPlace, offsetof(CorrelationParameters, ignoreUnmatchedQueryPeaks)), 0);
        QCOMPARE(defaults.ignoreUnmatchedQueryPeaks, inPlace.ignoreUnmatchedQueryPeaks);
    }

    void noiseEstimate_data()
    {
        QTest::addColumn<QVector<double>>("y");
        QTest::addColumn<float>("expected");

        // sqrt(sum of squares) / k, not the standard deviation (which is 1 here).
        QTest::newRow("root of squares over chunk length") << chunksWithAmplitudes(QVector<double>(128, 1.0)) << 0.5f;
        // 1280 points are used so that the chunk length becomes 10.
        QVector<double> tenPeriodic(1280, 0.0);
        for (int i = 0; i < tenPeriodic.size(); i += 10)
            tenPeriodic[i] = 10.0;
        // Each ten-point chunk holds one 10 and nine 0, with mean 1. Its squares about the mean
        // sum to 81 + 9 = 90.
        QTest::newRow("1280 points use chunks of 10") << tenPeriodic << float(std::sqrt(90.0) / 10.0);
        // 127 chunks count (the one ending at the last value does not): index 31 of (c + 1) / 2.
        QTest::newRow("lower quartile without last chunk") << chunksWithAmplitudes(sequence(128, 1.0, 1.0)) << 16.0f;
        QVector<double> partlyFlat = sequence(128, 1.0, 1.0);
        std::fill(partlyFlat.begin(), partlyFlat.begin() + 40, 0.0);
        // 87 non-zero deviations left: index 21 is chunk 61.
        QTest::newRow("flat chunks left out") << chunksWithAmplitudes(partlyFlat) << 31.0f;
        QVector<double> withNaN = chunksWithAmplitudes(QVector<double>(128, 1.0));
        // Index 5 lies in the second four-point chunk, so dropping that chunk leaves the same 0.5
        // everywhere else.
        withNaN[5] = notANumber;
        QTest::newRow("chunk holding NaN left out") << withNaN << 0.5f;
        // Every deviation is zero, so the estimate is 0.
        QTest::newRow("constant") << QVector<double>(600, 3.0) << 0.0f;
        // The only four-point chunk ends at the last value, so none counts.
        QTest::newRow("four values") << QVector<double>{1, 5, 2, 8} << 0.0f;
        // {0, 2, 0, 2} is the one counted chunk, giving 2 / 4 = 0.5. The 7 falls in no counted
        // chunk.
        QTest::newRow("five values") << QVector<double>{0, 2, 0, 2, 7} << 0.5f;
        QTest::newRow("empty") << QVector<double>{} << 0.0f;
    }

    void noiseEstimate()
    {
        QFETCH(QVector<double>, y);
        QFETCH(float, expected);
        QCOMPARE(estimateNoise(y), expected);
    }

    void chunkDeviationsNeedAPositiveLength()
    {
        // A zero or negative chunk length gives no deviations instead of looping.
        QVERIFY(chunkDeviations({1, 2, 3, 4, 5}, 0).isEmpty());
        QVERIFY(chunkDeviations({1, 2, 3, 4, 5}, -3).isEmpty());
        // Chunks [0, 2) and [2, 4); [4, 6) would end past the last value.
        QCOMPARE(chunkDeviations({1, 3, 1, 3, 1}, 2), QVector<double>(2, std::sqrt(2.0) / 2));
    }

    void unusableSpectraGiveNoPeaks_data()
    {
        QTest::addColumn<QVector<double>>("x");
        QTest::addColumn<QVector<double>>("y");
        QTest::addColumn<QString>("warning");

        // A single line at index 20 of 41 points, used below with broken axes or values.
        const Spectrum peak = gaussianLines(0, 1, 41, {{20, 1, 2}});
        // Zero or one point returns no peaks without a warning.
        QTest::newRow("no points") << QVector<double>{} << QVector<double>{} << QString();
        QTest::newRow("one point") << QVector<double>{5} << QVector<double>{1} << QString();
        // 40 values against 41 positions; the warning names the position count.
        QTest::newRow("fewer values than positions") << peak.x << peak.y.mid(0, 40) << "no peak detection on 41";
        // Equal, descending, NaN and infinite spacings all fail the axis check and give the same
        // warning.
        QTest::newRow("zero spacing") << QVector<double>(41, 3.0) << peak.y << "no peak detection on a spectrum";
        QTest::newRow("descending") << sequence(41, 40, -1) << peak.y << "no peak detection on a spectrum";
        QVector<double> notANumberSpacing = peak.x;
        notANumberSpacing[1] = notANumber;
        QTest::newRow("NaN spacing") << notANumberSpacing << peak.y << "no peak detection on a spectrum";
        QVector<double> infiniteSpacing = peak.x;
        infiniteSpacing[1] = infinity;
        QTest::newRow("infinite spacing") << infiniteSpacing << peak.y << "no peak detection on a spectrum";
        // checkPts = 16: the only candidate index needs 16 points on both sides.
        const Spectrum tooShort = gaussianLines(0, 1, 32, {{16, 1, 2}});
        // The top at index 16 has only 15 points to its right.
        QTest::newRow("2 checkPts points") << tooShort.x << tooShort.y << QString();
    }

    void unusableSpectraGiveNoPeaks()
    {
        QFETCH(QVector<double>, x);
        QFETCH(QVector<double>, y);
        QFETCH(QString, warning);
        if (!warning.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^" + QRegularExpression::escape(warning)));
        Spectrum s;
        s.x = x;
        s.y = y;
        QVERIFY(detectPeaks(s, y, 0.0, CorrelationParameters()).isEmpty());
    }

    void peakNeedsCheckPointsOnBothSides()
    {
        // With 33 points, index 16 has exactly 16 points on each side, the smallest length that
        // passes.
        const Spectrum s = gaussianLines(0, 1, 33, {{16, 1, 2}});
        const QVector<FingerprintPeak> peaks = detectPeaks(s, s.y, 0.0, CorrelationParameters());
        QCOMPARE(peaks.size(), 1);
        // The samples are symmetric about 16, so the fitted vertex lies there.
        QVERIFY(std::abs(peaks[0].position - 16) < 1e-9);
    }

    void flanksMustUndercutTheDropFraction_data()
    {
        QTest::addColumn<double>("base");
        QTest::addColumn<int>("expectedPeaks");
        QTest::newRow("flanks at 95 %") << 0.95 << 0;
        QTest::newRow("flanks at 90 %") << 0.90 << 1;
    }

    void flanksMustUndercutTheDropFraction()
    {
        QFETCH(double, base);
        QFETCH(int, expectedPeaks);
        // The top is always 1, while the flanks sink towards base. At 0.95 they stay above the
        // 0.93 fraction and the peak is rejected; at 0.90 they fall below it.
        const Spectrum s = gaussianLines(0, 1, 81, {{40, 1 - base, 3}}, base);
        QCOMPARE(detectPeaks(s, s.y, 0.0, CorrelationParameters()).size(), expectedPeaks);
    }

    void flanksMustDropByTheNoiseMargin()
    {
        // The flanks fall to 0, but margin = 25 * 0.05 = 1.25 exceeds the top.
        const Spectrum s = gaussianLines(0, 1, 81, {{40, 1, 3}});
        // With noise 0.03 the margin is 25 · 0.03 = 0.75, which the top of 1 clears.
        QCOMPARE(detectPeaks(s, s.y, 0.03, CorrelationParameters()).size(), 1);
        QCOMPARE(detectPeaks(s, s.y, 0.05, CorrelationParameters()).size(), 0);
    }

    void lowerCandidateBetweenFlankMinimaIsRemoved_data()
    {
        QTest::addColumn<double>("shoulder");
        QTest::addColumn<int>("expectedPeaks");
        // Right flank minimum near index 65: a line at 55 lies inside and is never examined.
        QTest::newRow("inside the flank minima") << 55.0 << 1;
        QTest::newRow("beyond the flank minima") << 75.0 << 2;
    }

    void lowerCandidateBetweenFlankMinimaIsRemoved()
    {
        QFETCH(double, shoulder);
        QFETCH(int, expectedPeaks);
        // The main line has height 1; the second line has height 0.5 at the position under test.
        const Spectrum s = gaussianLines(0, 1, 121, {{50, 1, 1.5}, {shoulder, 0.5, 1.0}});
        const QVector<FingerprintPeak> peaks = detectPeaks(s, s.y, 0.0, CorrelationParameters());
        QCOMPARE(peaks.size(), expectedPeaks);
        // The stronger line is always returned first.
        QVERIFY(std::abs(peaks[0].position - 50) < 0.05);
    }

    void clearPeakWeighsMore()
    {
        // Same top and fit window (w = 2); the flanks beyond it lie at 0.4 (below
        // 93 % only) or at 0.1 (below 35 %: a clear peak).
        auto peakOn = [](double flank) {
            Spectrum s;
            s.x = sequence(41, 0, 1);
            s.y = QVector<double>(41, flank);
            // A five-point top that is the same in both cases, so both fits give the same width.
            s.y[20] = 1.0;
            s.y[19] = s.y[21] = 0.8;
            s.y[18] = s.y[22] = 0.5;
            return detectPeaks(s, s.y, 0.0, CorrelationParameters());
        };
        const QVector<FingerprintPeak> plain = peakOn(0.4);
        const QVector<FingerprintPeak> clear = peakOn(0.1);
        QCOMPARE(plain.size(), 1);
        QCOMPARE(clear.size(), 1);
        QCOMPARE(clear[0].width, plain[0].width);
        // Only the clear-peak factor of 1.5 separates the two weights.
        QCOMPARE(clear[0].weight, float(plain[0].weight * 1.5));
        QVERIFY(plain[0].weight > 0.9f && plain[0].weight < 1.0f);
    }

    void laterPeaksWeighLess()
    {
        // Scaled copies of one line: equal widths, so only the factor 0.92 per
        // earlier accepted peak tells the weights apart.
        const Spectrum s = gaussianLines(0, 1, 301, {{150, 0.99, 2}, {250, 0.98, 2}, {50, 1.0, 2}});
        const QVector<FingerprintPeak> peaks = detectPeaks(s, s.y, 0.0, CorrelationParameters());
        QCOMPARE(peaks.size(), 3);
        QCOMPARE(peaks[0].position, 50.0);
        QVERIFY(std::abs(peaks[1].position - 150) < 1e-9);
        QVERIFY(std::abs(peaks[2].position - 250) < 1e-9);
        QCOMPARE(peaks[1].width, peaks[0].width);
        QVERIFY(std::abs(peaks[1].weight - peaks[0].weight * 0.92) < 1e-6);
        // 0.8464 is 0.92 squared, the factor for two earlier accepted peaks.
        QVERIFY(std::abs(peaks[2].weight - peaks[0].weight * 0.8464) < 1e-6);
        // relativeHeight is the top over the highest top, 0.99 / 1.
        QCOMPARE(peaks[1].relativeHeight, 0.99f);
    }

    void weakPeakWeighsLess()
    {
        // noise 2 / (25 * 15): the top 1 is half the significance level.
        const Spectrum s = gaussianLines(0, 1, 81, {{40, 1, 2}});
        const QVector<FingerprintPeak> strong = detectPeaks(s, s.y, 0.0, CorrelationParameters());
        const QVector<FingerprintPeak> weak = detectPeaks(s, s.y, 2.0 / 375.0, CorrelationParameters());
        QCOMPARE(weak.size(), 1);
        // Halving the top relative to the significance level halves the weight.
        QCOMPARE(weak[0].weight, float(strong[0].weight * 0.5));
    }

    void examinesAtMost256Candidates()
    {
        QVector<Line> lines;
        // Tops fall by 0.001 per line, so height order equals position order. The 256th peak then
        // lies at 20 + 40 · 255 = 10220.
        for (int k = 0; k < 300; ++k)
            lines.append({20.0 + 40 * k, 1.0 - 0.001 * k, 2.0});
        const Spectrum s = gaussianLines(0, 1, 12000, lines);
        const QVector<FingerprintPeak> peaks = detectPeaks(s, s.y, 0.0, CorrelationParameters());
        QCOMPARE(peaks.size(), 256);
        QVERIFY(std::abs(peaks.last().position - (20 + 40 * 255)) < 1e-9);
    }

    void peakVerticesMatchPolyfit()
    {
        // Five shapes on a base of 0.01: three Gaussians, plus, added below, a Lorentzian and a
        // Gaussian twice as wide on its right side.
        Spectrum s = gaussianLines(100, 1.25, 1121, {{300.3, 1.0, 4}, {1000.55, 0.3, 2}, {1250.1, 0.2, 10}}, 0.01);
        const double lorentzCentre = 520.9;
        const double skewedCentre = 801.7;
        for (int k = 0; k < s.x.size(); ++k) {
            const double x = s.x[k];
            s.y[k] += 0.6 / (1 + std::pow((x - lorentzCentre) / 3, 2));
            s.y[k] += 0.45 * std::exp(-0.5 * std::pow((x - skewedCentre) / (x < skewedCentre ? 3.0 : 6.0), 2));
        }
        addUniformNoise(s.y, 0.002, 17);
        // Only the script gets the copy with negatives clamped to zero; detectPeaks works on s.y.
        QVector<double> nonNegative = s.y;
        for (double &value : nonNegative)
            value = std::max(value, 0.0);

        const QVector<FingerprintPeak> peaks = detectPeaks(s, s.y, estimateNoise(s.y), CorrelationParameters());
        QCOMPARE(peaks.size(), 5);

        const QVector<double> centres{300.3, 520.9, 801.7, 1000.55, 1250.1};
        QJsonArray tops;
        for (double centre : centres) {
            // Index of the grid point nearest the true centre: (centre − 100) / 1.25.
            const int k = int(std::lround((centre - 100) / 1.25));
            // The highest sample within eight points either side is the top index handed to the
            // script.
            tops.append(int(std::max_element(nonNegative.cbegin() + k - 8, nonNegative.cbegin() + k + 9)
                            - nonNegative.cbegin()));
        }
        const QJsonObject input{{"x", toJsonArray(s.x)},
                                {"y", toJsonArray(nonNegative)},
                                {"fitPoints", 4},
                                {"tops", tops}};
        QString error;
        // The script reads x, y, fitPoints and tops and returns one object with position and width
        // per top. Any failure is reported through error.
        const QJsonArray expected = runPythonReference(TEST_SOURCE_DIR "/reference_peak_vertices.py", input, &error).toArray();
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(expected.size(), centres.size());

        for (const QJsonValue &value : expected) {
            const QJsonObject reference = value.toObject();
            const double position = reference.value("position").toDouble();
            // Each reference position is paired with the nearest detected peak, so the order of
            // the two lists does not matter.
            const auto found = std::min_element(peaks.cbegin(), peaks.cend(), [position](const auto &a, const auto &b) {
                return std::abs(a.position - position) < std::abs(b.position - position);
            });
            QVERIFY2(std::abs(found->position - position) < 1e-9,
                     qPrintable(QStringLiteral("%1 != %2").arg(found->position, 0, 'g', 17).arg(position, 0, 'g', 17)));
            const double width = reference.value("width").toDouble();
            // Widths are compared to a relative tolerance of one part per million.
            QVERIFY2(std::abs(found->width - width) < 1e-6 * width,
                     qPrintable(QStringLiteral("width %1 != %2").arg(found->width).arg(width)));
        }
    }

    void emptySpectrumGivesEmptyFingerprint_data()
    {
        QTest::addColumn<QVector<double>>("x");
        QTest::addColumn<QVector<double>>("y");
        QTest::newRow("empty") << QVector<double>{} << QVector<double>{};
        QTest::newRow("lengths differ") << QVector<double>{1, 2, 3} << QVector<double>{1, 0.5};
    }

    void emptySpectrumGivesEmptyFingerprint()
    {
        QFETCH(QVector<double>, x);
        QFETCH(QVector<double>, y);
        Spectrum s;
        s.x = x;
        s.y = y;
        // Values and positions of different lengths count as an empty spectrum too.
        QTest::ignoreMessage(QtCriticalMsg, "constructing fingerprint from empty spectrum");
        const SpectrumFingerprint fingerprint(s, CorrelationParameters());
        QVERIFY(fingerprint.peaks.isEmpty());
        // −1 marks a range and noise that were never set.
        QCOMPARE(fingerprint.xMin, -1.0);
        QCOMPARE(fingerprint.xMax, -1.0);
        QCOMPARE(fingerprint.noise, -1.0);
    }

    void spectrumMustBeNormalized_data()
    {
        QTest::addColumn<double>("maximum");
        QTest::addColumn<QString>("shown");
        QTest::newRow("twice") << 2.0 << "2";
        // 1 + 1e-9 is rejected but printed as "1", while 1 + 1e-13 passes. The tolerance of the
        // check lies between the two.
        QTest::newRow("one part in a billion above") << 1.0 + 1e-9 << "1";
        QTest::newRow("one part in ten trillion above") << 1.0 + 1e-13 << QString();
    }

    void spectrumMustBeNormalized()
    {
        QFETCH(double, maximum);
        QFETCH(QString, shown);
        const Spectrum s = gaussianLines(200, 1.25, 400, {{450, maximum, 4}});
        if (!shown.isEmpty()) {
            QTest::ignoreMessage(QtWarningMsg, qPrintable("Spectrum should be normalized, but the maximum value is "
                                                          + shown + " instead of 1.000"));
            QTest::ignoreMessage(QtCriticalMsg, "constructing fingerprint from non-normalized spectrum");
        }
        const SpectrumFingerprint fingerprint(s, CorrelationParameters());
        // A rejected spectrum gives no peaks and leaves xMin at −1.
        QCOMPARE(fingerprint.peaks.size(), shown.isEmpty() ? 1 : 0);
        QCOMPARE(fingerprint.xMin, shown.isEmpty() ? 200.0 : -1.0);
    }

    void fingerprintHoldsPeaksRangeAndNoise()
    {
        Spectrum s = gaussianLines(150, 1.25, 1200, {{400, 0.5, 3}, {900, 0.98, 4}, {1300, 0.7, 5}}, 0.02);
        addUniformNoise(s.y, 0.003, 5);
        // Scaling to a maximum of 1 lets the constructor accept the noisy spectrum.
        s = s.normalizedToMaximum();
        const SpectrumFingerprint fingerprint(s, CorrelationParameters());
        QCOMPARE(fingerprint.xMin, 150.0);
        // The last of 1200 points lies at 150 + 1199 · 1.25 = 1648.75.
        QCOMPARE(fingerprint.xMax, 150.0 + 1199 * 1.25);
        QCOMPARE(fingerprint.noise, double(estimateNoise(s.y)));
        QVERIFY(fingerprint.noise > 0.0);
        const QVector<double> positions = fingerprint.peakPositions();
        QCOMPARE(positions.size(), 3);
        // Peaks come highest first: 900 (0.98), then 1300 (0.7), then 400 (0.5).
        const QVector<double> expected{900, 1300, 400};
        for (int k = 0; k < 3; ++k)
            QVERIFY2(std::abs(positions[k] - expected[k]) < 0.3, qPrintable(QString::number(positions[k])));
    }

    void correlationMode_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<double>("base");
        QTest::addColumn<double>("peakHeight");
        QTest::addColumn<int>("expectedMode");
        // The mean of the query as given is compared with the noise of its normalised copy.
        QTest::newRow("raw counts with a peak") << 1000.0 << 500.0 << 0.7 << 2;
        QTest::newRow("normalised, mean below 20 noise") << 1.0 << 0.0 << 0.7 << 1;
        QTest::newRow("raw counts without peaks") << 1000.0 << 500.0 << 0.0 << 1;
    }

    void correlationMode()
    {
        QFETCH(double, scale);
        QFETCH(double, base);
        QFETCH(double, peakHeight);
        QFETCH(int, expectedMode);
        Spectrum s = gaussianLines(100, 1.25, 1121, {{700, peakHeight, 4}});
        addUniformNoise(s.y, 0.03, 23);
        // Scale and offset are applied after the noise, so the noise grows with the raw counts.
        for (double &value : s.y)
            value = value * scale + base;
        QCOMPARE(chooseCorrelationMode(s), expectedMode);
    }
};

QTEST_GUILESS_MAIN(TestFingerprint)
#include "tst_fingerprint.moc"
