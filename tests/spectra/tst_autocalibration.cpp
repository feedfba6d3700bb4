/*
 * Tests the automatic wavelength calibration: matching found peak pixels to lamp reference lines
 * and refusing implausible matches, the residual of a dispersion, the neighbourhood search for
 * peaks, peak finding on simulated lamp frames, and the quadratic fit of the matched lines. The
 * helpers invert a known quadratic dispersion (pixel to wavelength) by bisection, which gives
 * exact peak pixels for reference wavelengths. lampSpectrum renders those pixels as Gaussian lines
 * on a curved background with seeded noise. A refused match shows as residual -1 and empty lists,
 * which the data-driven slots check row by row.
 */
#include "autocalibration.h"

#include <QRandomGenerator>
#include <QtTest>

#include <cmath>

// Registers the dispersion type so that QTest data columns and QFETCH can carry it.
Q_DECLARE_METATYPE(CalibrationParameters)

namespace {

// The simulated sensor spans pixels 0 to 3199; lampSpectrum and the final dispersion comparison
// both cover all of them.
constexpr int sensorPixels = 3200;

double wavelengthAt(const CalibrationParameters &d, double pixel)
{
    // c2 p² + c1 p + c0 in Horner form, mapping a pixel to a wavelength.
    return (d.c2 * pixel + d.c1) * pixel + d.c0;
}

// The pixel of a wavelength on a rising dispersion, by bisection.
double pixelOf(const CalibrationParameters &d, double wavelength)
{
    // The starting bracket is wide enough for any pixel of interest; the vertex limits below
    // narrow it to the rising branch.
    double lo = -1e6;
    double hi = 1e6;
    // For a downward parabola the search stays left of the vertex, where wavelength still rises
    // with pixel; for an upward one it stays right of it. A wavelength above the top of a downward
    // parabola converges onto the vertex pixel.
    if (d.c2 < 0.0)
        hi = std::min(hi, -d.c1 / (2 * d.c2)); // the dispersion's top
    if (d.c2 > 0.0)
        lo = std::max(lo, -d.c1 / (2 * d.c2));
    // Each step halves the bracket; 200 halvings shrink 2e6 far below double precision, so the
    // result is as close as doubles allow.
    for (int k = 0; k < 200; ++k) {
        const double mid = (lo + hi) / 2;
        (wavelengthAt(d, mid) < wavelength ? lo : hi) = mid;
    }
    return (lo + hi) / 2;
}

QVector<double> pixelsOf(const CalibrationParameters &d, const QVector<double> &wavelengths)
{
    QVector<double> pixels;
    for (double wavelength : wavelengths)
        pixels.append(pixelOf(d, wavelength));
    return pixels;
}

// Lines 0, 3 and 5 of the lamp: first, middle and last.
QVector<double> outerAndMiddleLines()
{
    const QVector<double> lines = calibrationReferenceLines();
    // Needs at least six reference lines.
    return {lines[0], lines[3], lines[5]};
}

double gaussianNoise(QRandomGenerator &random)
{
    // 1 - generateDouble lies in (0, 1], keeping the logarithm finite; the result is a standard
    // normal sample.
    const double u = 1.0 - random.generateDouble();
    return std::sqrt(-2.0 * std::log(u)) * std::cos(2.0 * M_PI * random.generateDouble());
}

// A lamp spectrum on the sensor: lines of about 3.3 pixels full width at half
// maximum, scaled by lineScale, on a curved background raised by bias, with
// noise of standard deviation 10 counts.
RamanData<RawPixels> lampSpectrum(const CalibrationParameters &d, const QVector<double> &wavelengths, quint32 seed,
                                  double lineScale = 1.0, double bias = 0.0)
{
    // Heights are taken by line index modulo nine, so a list of more than nine wavelengths reuses
    // them from the start.
    const QVector<double> heights{6000, 2500, 12000, 9000, 4000, 15000, 3000, 5000, 2000};
    const QVector<double> centres = pixelsOf(d, wavelengths);
    QRandomGenerator random(seed);
    RamanData<RawPixels> s;
    for (int p = 0; p < sensorPixels; ++p) {
        // The background is 800 counts plus a 300-count hump centred on pixel 1400, plus a slope
        // of 0.05 counts per pixel, all raised by bias.
        double y = bias + 800 + 300 * std::exp(-std::pow((p - 1400) / 1200.0, 2)) + 0.05 * p;
        // 1.4 pixels is the Gaussian standard deviation; 2.355 × 1.4 ≈ 3.3 gives the full width at
        // half maximum stated above.
        for (int k = 0; k < centres.size(); ++k)
            y += lineScale * heights[k % heights.size()] * std::exp(-0.5 * std::pow((p - centres[k]) / 1.4, 2));
        s.x.append(p);
        s.y.append(y + 10 * gaussianNoise(random));
    }
    return s;
}

// The reference dispersion curves gently down: 536 nm at pixel 0 and about 536 + 39.99 - 2.05 ≈
// 573.9 nm at pixel 3199.
const CalibrationParameters curved{-2e-7, 0.0125, 536};

} // namespace

class TestAutoCalibration : public QObject
{
    Q_OBJECT

private slots:
    void matchCalibrationLines_data()
    {
        QTest::addColumn<QVector<double>>("peaks");
        QTest::addColumn<QVector<double>>("lines");
        QTest::addColumn<QVector<double>>("expectedX"); // empty: refused
        QTest::addColumn<double>("residualBelow");

        const QVector<double> lamp = calibrationReferenceLines();
        // These are the exact pixels of the six lamp lines; a correct match must return them as x.
        const QVector<double> six = pixelsOf(curved, lamp);
        const QVector<double> none;
        QTest::newRow("six lines") << six << lamp << six << 1e-6;
        // Three unrelated wavelengths are mapped through the same dispersion, and three arbitrary
        // pixels are added. Sorting puts all peaks in ascending order, as findCalibrationPeaks
        // delivers them.
        QVector<double> withUnrelated = six + pixelsOf(curved, {541.5, 552.3, 570.2}) + QVector<double>{200, 1234.5, 2900};
        std::sort(withUnrelated.begin(), withUnrelated.end());
        QTest::newRow("six lines among unrelated peaks") << withUnrelated << lamp << six << 1e-6;
        QVector<double> five = six;
        // The third line loses its peak, so it can only be matched by borrowing a neighbour's
        // peak.
        five.remove(2);
        // 555.8702 would be predicted next to the peak of 557.254: no two lines share a peak.
        QTest::newRow("line without its own peak") << five << lamp << none << 0.0;
        // Two peaks, no peaks, or fewer than three reference lines cannot fix a quadratic, so each
        // must be refused.
        QTest::newRow("two peaks") << six.mid(0, 2) << lamp << none << 0.0;
        QTest::newRow("no peaks") << none << lamp << none << 0.0;
        QTest::newRow("no reference lines") << six << none << none << 0.0;
        QTest::newRow("two reference lines") << six << lamp.mid(0, 2) << none << 0.0;

        // A line's peak off the dispersion: within 3 pixels it counts, beyond that the match fails.
        auto shifted = [&](double offset) {
            QVector<double> p = six;
            // Index 4 is the fifth line; moving it alone leaves the other five on the dispersion.
            p[4] += offset;
            return p;
        };
        // With the true dispersion, a 2 px offset gives a residual of sqrt(2²)/6 = 1/3 (as in
        // residual_data); the matched result must stay below that.
        QTest::newRow("one peak 2 px off") << shifted(2) << lamp << shifted(2) << 2.0 / 6;
        QTest::newRow("one peak 10 px off") << shifted(10) << lamp << none << 0.0;

        // Peaks found in weak lamp frames with the peak heights taken from
        // zero: lines missing, the rest matched only by sharing peaks 25 px off.
        QTest::newRow("weak frame, two lines missing") << QVector<double>{676.792, 1039.87, 1086.93, 1354} << lamp
                                                       << none << 0.0;
        QTest::newRow("weak frame, one line missing")
            << QVector<double>{676.8, 1039.86, 1086.95, 1203.7, 1354} << lamp << none << 0.0;

        // The outer and middle lines fix the parabola, so each acceptance limit decides alone.
        auto sixLines = [&](const char *name, const CalibrationParameters &d, bool accepted) {
            const QVector<double> p = pixelsOf(d, lamp);
            // An accepted row expects the line pixels back unchanged; a refused row expects the
            // empty list.
            QTest::newRow(name) << p << lamp << (accepted ? p : none) << 1e-6;
        };
        sixLines("plausible", curved, true);
        sixLines("curving up", {2e-7, 0.0125, 536}, false);
        sixLines("offset below 450", {-1e-7, 0.045, 440}, false);
        sixLines("offset 460", {-1e-7, 0.042, 460}, true);
        sixLines("slope below 0.001", {-1e-12, 0.0009, 540}, false);
        sixLines("slope 0.0011", {-1e-12, 0.0011, 540}, true);
        sixLines("curving down too strongly", {-1.2e-5, 0.0642, 491.8}, false);
        sixLines("curving down strongly", {-0.8e-5, 0.0538, 498.6}, true);
        // Three peaks cannot give six lines a peak each.
        QTest::newRow("three lines") << pixelsOf(curved, outerAndMiddleLines()) << lamp << none << 0.0;
    }

    void matchCalibrationLines()
    {
        QFETCH(QVector<double>, peaks);
        QFETCH(QVector<double>, lines);
        QFETCH(QVector<double>, expectedX);
        QFETCH(double, residualBelow);
        CalibrationPeakSet set;
        set.peakPositions = peaks;
        set.referenceWavelengths = lines;
        double residual = 0.0;
        // The pointer receives the residual, which is -1 when the match is refused.
        const CalibrationLines matched = set.matchCalibrationLines(&residual);
        if (expectedX.isEmpty()) {
            QCOMPARE(residual, -1.0);
            QVERIFY(matched.x.isEmpty() && matched.y.isEmpty());
            return;
        }
        QCOMPARE(matched.y, lines);
        QCOMPARE(matched.x, expectedX);
        QVERIFY2(residual >= 0.0 && residual < residualBelow, qPrintable(QString::number(residual)));
        // A second call without the pointer must give the same match, so asking for the residual
        // does not change the result.
        QCOMPARE(set.matchCalibrationLines().x, expectedX);
    }

    void residual_data()
    {
        QTest::addColumn<CalibrationParameters>("dispersion");
        QTest::addColumn<double>("offset");
        QTest::addColumn<double>("expected");
        // One peak 3 pixels off: sqrt(3^2) / 6 lines.
        QTest::newRow("curved") << curved << 0.0 << 0.0;
        // With the true dispersion, only the moved peak contributes, which gives 3/6 = 0.5.
        QTest::newRow("curved, one peak off") << curved << 3.0 << 0.5;
        QTest::newRow("straight") << CalibrationParameters{0.0, 0.0125, 536} << 0.0 << 0.0;
        QTest::newRow("straight, one peak off") << CalibrationParameters{0.0, 0.0125, 536} << 3.0 << 0.5;
        // Tops out at 560 nm: the last two lines have no pixel.
        QTest::newRow("never reaching the lines") << CalibrationParameters{-1e-5, 0.04, 520} << 0.0 << qQNaN();
    }

    void residual()
    {
        QFETCH(CalibrationParameters, dispersion);
        QFETCH(double, offset);
        QFETCH(double, expected);
        CalibrationPeakSet set;
        set.referenceWavelengths = calibrationReferenceLines();
        // Builds exact pixels for every lamp line, then moves the fifth by offset.
        set.peakPositions = pixelsOf(dispersion, set.referenceWavelengths);
        set.peakPositions[4] += offset;
        const double r = set.residual(dispersion);
        // NaN is expected when some line has no pixel on the dispersion, and it cannot be compared
        // with QCOMPARE.
        if (std::isnan(expected))
            QVERIFY(std::isnan(r));
        else
            QVERIFY2(std::abs(r - expected) < 1e-7, qPrintable(QString::number(r, 'g', 10)));
    }

    void peaksNear()
    {
        CalibrationPeakSet set;
        // Distances from 100 are 40.1, 39.9, 0, 20, 39.9, 40 and 80. The expected list keeps
        // exactly those below 40, so 40 itself already lies outside.
        set.peakPositions = {59.9, 60.1, 100, 120, 139.9, 140, 180};
        const QVarLengthArray<double, 4> near = set.peaksNear(100);
        QCOMPARE(QVector<double>(near.cbegin(), near.cend()), QVector<double>({60.1, 100, 120, 139.9}));
        // A position with no peak within reach gives an empty result.
        QVERIFY(set.peaksNear(1000).isEmpty());
    }

    void findsPeaksAndSortsBothLists()
    {
        QVector<double> reversed = calibrationReferenceLines();
        // The lamp wavelengths are reversed both in the rendered spectrum and in the list passed
        // in, so findCalibrationPeaks must sort the reference list itself.
        std::reverse(reversed.begin(), reversed.end());
        const CalibrationPeakSet set = findCalibrationPeaks(lampSpectrum(curved, reversed, 1), reversed);
        QCOMPARE(set.referenceWavelengths, calibrationReferenceLines());
        // Six peaks are expected: one per lamp line, with no spurious peaks from noise or the
        // curved background.
        QCOMPARE(set.peakPositions.size(), 6);
        QVERIFY(std::is_sorted(set.peakPositions.cbegin(), set.peakPositions.cend()));
    }

    void calibratesLampSpectra_data()
    {
        QTest::addColumn<CalibrationParameters>("dispersion");
        QTest::addColumn<QVector<double>>("wavelengths"); // lamp lines first, then unrelated ones
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<double>("lineScale");
        QTest::addColumn<double>("bias");
        QTest::addColumn<bool>("accepted");

        const QVector<double> lamp = calibrationReferenceLines();
        const QVector<double> unrelated{541.5, 552.3, 570.2};
        // Each row has its own seed, so every row sees different but repeatable noise.
        QTest::newRow("six lines") << curved << lamp << 1u << 1.0 << 0.0 << true;
        QTest::newRow("six lines, stronger curvature") << CalibrationParameters{-6e-7, 0.014, 532} << lamp << 2u << 1.0 << 0.0 << true;
        QTest::newRow("six lines among unrelated lines") << curved << lamp + unrelated << 3u << 1.0 << 0.0 << true;
        QTest::newRow("six lines among unrelated lines, other noise") << curved << lamp + unrelated << 4u << 1.0 << 0.0 << true;
        // Too few lamp lines remain for the six references, so the match must be refused even
        // though peaks exist.
        QTest::newRow("two lines") << curved << lamp.mid(0, 2) << 5u << 1.0 << 0.0 << false;
        QTest::newRow("two lines and unrelated lines") << curved << lamp.mid(4, 2) + unrelated.mid(0, 1) << 6u << 1.0 << 0.0 << false;
        QTest::newRow("no lines") << curved << QVector<double>{} << 7u << 1.0 << 0.0 << false;
        // Lines of 12 to 75 times the noise on a bias 160 times the weakest
        // line: only their height above the local baseline tells them apart.
        QTest::newRow("weak lines on a high bias") << curved << lamp << 9u << 0.05 << 20000.0 << true;
        QTest::newRow("weak lines among unrelated lines on a high bias")
            << curved << lamp + unrelated << 10u << 0.05 << 20000.0 << true;
        // 545 nm to 565 nm lie at pixels 2600 to 3000: the offset would be 420 nm.
        QTest::newRow("offset outside the limits") << CalibrationParameters{0, 0.048, 420} << lamp << 8u << 1.0 << 0.0 << false;
    }

    void calibratesLampSpectra()
    {
        QFETCH(CalibrationParameters, dispersion);
        QFETCH(QVector<double>, wavelengths);
        QFETCH(quint32, seed);
        QFETCH(double, lineScale);
        QFETCH(double, bias);
        QFETCH(bool, accepted);

        const RamanData<RawPixels> spectrum = lampSpectrum(dispersion, wavelengths, seed, lineScale, bias);
        // The peak finder always gets the sorted lamp lines, whatever wavelengths the spectrum
        // actually contains.
        const CalibrationPeakSet set = findCalibrationPeaks(spectrum, calibrationReferenceLines());
        double residual = 0.0;
        const CalibrationLines lines = set.matchCalibrationLines(&residual);
        if (!accepted) {
            // A refusal reports residual -1 and no matched pixels.
            QCOMPARE(residual, -1.0);
            QVERIFY(lines.x.isEmpty());
            return;
        }

        QCOMPARE(lines.y, calibrationReferenceLines());
        // The true pixels come from inverting the known dispersion at the matched wavelengths;
        // each found line must lie within 0.3 pixel of them.
        const QVector<double> truePixels = pixelsOf(dispersion, lines.y);
        for (int k = 0; k < lines.x.size(); ++k)
            QVERIFY2(std::abs(lines.x[k] - truePixels[k]) < 0.3,
                     qPrintable(QStringLiteral("line %1 at %2, not %3").arg(k).arg(lines.x[k]).arg(truePixels[k])));
        QVERIFY2(residual >= 0.0 && residual < 0.1, qPrintable(QString::number(residual)));

        // A quadratic is fitted through the matched points and compared with the true dispersion
        // at every sensor pixel; the worst deviation must be below 0.05 nm.
        const CalibrationParameters fitted = fitQuadratic(lines.x, lines.y);
        double worst = 0.0;
        for (int p = 0; p < sensorPixels; ++p)
            worst = std::max(worst, std::abs(wavelengthAt(fitted, p) - wavelengthAt(dispersion, p)));
        QVERIFY2(worst < 0.05, qPrintable(QStringLiteral("dispersion off by %1 nm").arg(worst)));
    }
};

// Generates a main that runs the test object with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestAutoCalibration)
#include "tst_autocalibration.moc"
