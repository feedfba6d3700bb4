/*
 * Tests fingerprint comparison, the scoring of peak matches, and the merging of two fingerprints.
 * Most fingerprints are built by hand from FingerprintPeak values with a chosen range and noise.
 * That way each expected score on the 0 to 10 scale follows from the pairing tolerances, ratios,
 * edge factor and missing-peak penalties spelled out in the rows. One fingerprint is detected from
 * a synthetic noisy spectrum to cover real detector output. scorePeakMatches is driven directly
 * with PeakMatch records to pin its tolerance ramp and its removal of scored peaks.
 * combineFingerprints is checked for merging distance, sorting, noise mean and joint range.
 */
#include "fingerprintcomparison.h"

#include <QRandomGenerator>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <limits>

// Registered so that Qt Test data columns can hold fingerprints.
Q_DECLARE_METATYPE(SpectrumFingerprint)

namespace {

const double notANumber = std::numeric_limits<double>::quiet_NaN();

// By default the range is 100 to 1500 and the noise is 0.01, which the row comments below assume.
SpectrumFingerprint fingerprint(const QVector<FingerprintPeak> &peaks, double xMin = 100, double xMax = 1500,
                                double noise = 0.01)
{
    SpectrumFingerprint f;
    f.peaks = peaks;
    f.xMin = xMin;
    f.xMax = xMax;
    f.noise = noise;
    return f;
}

// Three peaks of weight 1, far from the low edge of 100 ... 1500.
QVector<FingerprintPeak> threePeaks()
{
    // Fields in order: position, width, relative height, weight.
    return {{500, 4, 1.0f, 1}, {800, 5, 0.5f, 1}, {1200, 3, 0.2f, 1}};
}

// The peaks are taken by value, so the caller's list is left unchanged.
QVector<FingerprintPeak> transformed(QVector<FingerprintPeak> peaks, double shift, float widthFactor, float heightFactor)
{
    for (FingerprintPeak &peak : peaks) {
        peak.position += shift;
        peak.width *= widthFactor;
        peak.relativeHeight *= heightFactor;
    }
    return peaks;
}

// A normalised spectrum with a few lines and some noise, fingerprinted.
SpectrumFingerprint detectedFingerprint()
{
    RamanData<Wavenumbers> s;
    QRandomGenerator random(3);
    const QVector<QPair<double, double>> lines{{220, 0.3}, {465, 1.0}, {700, 0.15}, {1085, 0.6}, {1420, 0.4}};
    // 1201 points from 100 to 1600 in steps of 1.25, on a noisy base of about 0.02.
    for (double x = 100; x <= 1600; x += 1.25) {
        double y = 0.02 + 0.004 * random.generateDouble();
        for (const auto &line : lines)
            y += line.second * std::exp(-0.5 * std::pow((x - line.first) / 4.0, 2));
        s.x.append(x);
        s.y.append(y);
    }
    // Normalised, so the constructor accepts the spectrum and detects peaks.
    return SpectrumFingerprint(s.normalizedToMaximum(), CorrelationParameters());
}

QVector<double> positionsOf(const SpectrumFingerprint &f)
{
    return f.peakPositions();
}

} // namespace

class TestFingerprintComparison : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false")); }

    void compare_data()
    {
        QTest::addColumn<SpectrumFingerprint>("query");
        QTest::addColumn<SpectrumFingerprint>("reference");
        QTest::addColumn<bool>("ignoreUnmatched");
        QTest::addColumn<double>("expected");

        const SpectrumFingerprint base = fingerprint(threePeaks());
        const SpectrumFingerprint detected = detectedFingerprint();
        QTest::newRow("detected, itself") << detected << detected << false << 10.0;
        QTest::newRow("itself") << base << base << false << 10.0;
        // Each pair: 1 - (5 - 1.5) / (10 - 1.5).
        QTest::newRow("shifted by 5") << base << fingerprint(transformed(threePeaks(), 5, 1, 1)) << false
                                      << 10.0 * 5.0 / 8.5;
        // Nothing pairs within 10; every peak is missing once on each side.
        QTest::newRow("shifted by 20") << base << fingerprint(transformed(threePeaks(), 20, 1, 1)) << false << 0.0;
        // Widths differing by a factor of 3 score 0.9 per pair, so 9 in all.
        QTest::newRow("widened threefold") << base << fingerprint(transformed(threePeaks(), 0, 3, 1)) << false << 9.0;
        // A height ratio of 10 scores 0.475 per pair, so 4.75 in all.
        QTest::newRow("ten times lower") << base << fingerprint(transformed(threePeaks(), 0, 1, 0.1f)) << false
                                         << 4.75;
        // −1 marks a comparison with nothing to compare.
        QTest::newRow("query without peaks") << fingerprint({}) << base << false << -1.0;
        QTest::newRow("reference without peaks") << base << SpectrumFingerprint() << false << -1.0;

        const FingerprintPeak matched{500, 4, 1.0f, 1};
        // Relative height 0.5 against the query's noise 0.01: fully visible, penalty 1.
        QTest::newRow("reference peak missing") << fingerprint({matched})
                                                << fingerprint({matched, {1200, 3, 0.5f, 1}}) << false << 5.0;
        // A clear peak's penalty 1.5 becomes clearUnmatchedPenalty.
        QTest::newRow("clear reference peak missing")
            << fingerprint({matched}) << fingerprint({matched, {1200, 3, 0.5f, 1.5f}}) << false << 2.0;
        // With the flag set, the missing reference peak costs nothing.
        QTest::newRow("missing reference peaks ignored")
            << fingerprint({matched}) << fingerprint({matched, {1200, 3, 0.5f, 1.5f}}) << true << 10.0;
        // With the flag set, a query peak without a partner still costs 1, giving 5.
        QTest::newRow("query peak missing, ignoring reference peaks")
            << fingerprint({matched, {1200, 3, 0.5f, 1}}) << fingerprint({matched}) << true << 5.0;
        // Relative height 0.05 against noise 0.01 lowers the penalty to 1/3, so the score is 7.5.
        QTest::newRow("weak reference peak missing")
            << fingerprint({matched}) << fingerprint({matched, {1200, 3, 0.05f, 1}}) << false << 10.0 / (1 + 1.0 / 3);
        // Joint range 100 ... 1500: the factor reaches 1 at x = 100 + 0.07 * 1400 = 198.
        QTest::newRow("reference peak missing near the low edge")
            << fingerprint({matched}) << fingerprint({matched, {150, 3, 0.5f, 1}}) << false << 10.0 / (1 + 50.0 / 198);
        // Joint range -500 ... 1500: the 7 % position -360 lies below zero, so no edge factor.
        QTest::newRow("joint range starting below zero")
            << fingerprint({matched}, -500, 1500) << fingerprint({matched, {1200, 3, 0.5f, 1}}) << false << 5.0;
        // The 7 % point, −7 + 0.07 · 1507 = 98.49, lies above zero, so the edge factor applies to
        // the peak at 90.
        QTest::newRow("joint range starting just below zero")
            << fingerprint({matched}, -7, 1500) << fingerprint({matched, {90, 3, 0.5f, 1}}) << false
            << 10.0 / (1 + 97.0 / (-7 + 0.07 * 1507));
        // A reference peak below the joint range costs nothing.
        QTest::newRow("missing peak below the joint range")
            << fingerprint({matched}) << fingerprint({matched, {50, 3, 0.5f, 1}}) << false << 10.0;
        // An unset query range gives no edge factor, so the peak at 150 costs the full 1.
        QTest::newRow("query without range") << fingerprint({matched}, -1, -1)
                                             << fingerprint({matched, {150, 3, 0.5f, 1}}) << false << 5.0;
        // Pairs (0, 0) from the query's side and (0, 1) from the reference's: both score.
        QTest::newRow("one query peak pairs with two reference peaks")
            << fingerprint({matched}) << fingerprint({{499, 4, 1.0f, 1}, {501, 4, 1.0f, 1}}) << false << 10.0;
    }

    void compare()
    {
        QFETCH(SpectrumFingerprint, query);
        QFETCH(SpectrumFingerprint, reference);
        QFETCH(bool, ignoreUnmatched);
        QFETCH(double, expected);
        // Defaults throughout; only the flag varies per row.
        CorrelationParameters p;
        p.ignoreUnmatchedQueryPeaks = ignoreUnmatched;
        const float score = query.compare(reference, p).score;
        QVERIFY2(std::abs(score - expected) < 1e-5, qPrintable(QStringLiteral("%1 != %2").arg(score).arg(expected)));
    }

    void detectedFingerprintHasPeaks()
    {
        QCOMPARE(detectedFingerprint().peaks.size(), 5);
    }

    void scoresStayInRange()
    {
        // Odd ranges, noises and heights must never push a score outside 0 ... 10.
        QRandomGenerator random(11);
        const CorrelationParameters p;
        for (int round = 0; round < 2000; ++round) {
            // The generator draws widths down to −1, heights down to −0.2 and noise down to −0.01.
            // In about a third of cases it leaves the range at −1.
            auto randomFingerprint = [&random]() {
                QVector<FingerprintPeak> peaks;
                const int count = 1 + random.bounded(6);
                for (int k = 0; k < count; ++k)
                    peaks.append({random.bounded(2000.0) - 600, float(random.bounded(10.0) - 1),
                                  float(random.bounded(1.5) - 0.2), float(random.bounded(2.0))});
                const double xMin = random.bounded(3) == 0 ? -1.0 : random.bounded(1000.0) - 800;
                return fingerprint(peaks, xMin, xMin + random.bounded(2500.0), random.bounded(0.05) - 0.01);
            };
            const float score = randomFingerprint().compare(randomFingerprint(), p).score;
            QVERIFY2(score >= 0.0f && score <= 10.0f, qPrintable(QString::number(score)));
        }
    }

    void scorePeakMatches_data()
    {
        QTest::addColumn<double>("positionDiff");
        QTest::addColumn<double>("heightRatio");
        QTest::addColumn<double>("widthRatio");
        QTest::addColumn<double>("weightMean");
        QTest::addColumn<bool>("scores");
        QTest::addColumn<double>("expected");

        // The score falls linearly from 1 at a difference of 1.5 to 0 at 10, scaled by weightMean.
        QTest::newRow("same position") << 0.0 << 1.0 << 1.0 << 1.0 << true << 1.0;
        QTest::newRow("at the full tolerance") << -1.5 << 1.0 << 1.0 << 1.0 << true << 1.0;
        // (10 − 5.75) / (10 − 1.5) = 4.25 / 8.5 = 0.5.
        QTest::newRow("half way") << 5.75 << 1.0 << 1.0 << 1.0 << true << 0.5;
        QTest::newRow("at the largest tolerance") << 10.0 << 1.0 << 1.0 << 1.0 << true << 0.0;
        QTest::newRow("beyond the largest tolerance") << 10.01 << 1.0 << 1.0 << 1.0 << false << 0.0;
        // A NaN difference never scores, and the match is marked unmatched.
        QTest::newRow("NaN difference") << notANumber << 1.0 << 1.0 << 1.0 << false << 0.0;
        // weightMean 0.25: tolerances doubled to 3 and 20.
        QTest::newRow("weak pair, full tolerance") << 3.0 << 1.0 << 1.0 << 0.25 << true << 0.25;
        // 11.5 lies half way between 3 and 20, giving 0.5 · 0.25.
        QTest::newRow("weak pair, half way") << 11.5 << 1.0 << 1.0 << 0.25 << true << 0.125;
        QTest::newRow("weak pair, beyond") << 20.5 << 1.0 << 1.0 << 0.25 << false << 0.0;
        // Weight 0.01 does not widen the tolerance past 20, so 20.5 still fails.
        QTest::newRow("weaker pair, tolerance limited") << 20.5 << 1.0 << 1.0 << 0.01 << false << 0.0;
        // Weight 4 does not narrow the tolerance below 1.5, so the pair scores its full weight of
        // 4.
        QTest::newRow("strong pair, tolerance limited") << 1.5 << 1.0 << 1.0 << 4.0 << true << 4.0;
        QTest::newRow("widths differ by 3") << 0.0 << 1.0 << 3.0 << 1.0 << true << 0.9;
        QTest::newRow("widths differ by a third") << 0.0 << 1.0 << 1.0 / 3 << 1.0 << true << 0.9;
        QTest::newRow("widths differ by 1.5") << 0.0 << 1.0 << 1.5 << 1.0 << true << 1.0;
        // A ratio and its inverse score alike; both rows give 0.475.
        QTest::newRow("heights differ by 10") << 0.0 << 10.0 << 1.0 << 1.0 << true << 0.475;
        QTest::newRow("heights differ by a tenth") << 0.0 << 0.1 << 1.0 << 1.0 << true << 0.475;
        // sqrt(1/6) = 0.408 is not below 1 / 2.5.
        QTest::newRow("heights differ by 6") << 0.0 << 6.0 << 1.0 << 1.0 << true << 1.0;
    }

    void scorePeakMatches()
    {
        QFETCH(double, positionDiff);
        QFETCH(double, heightRatio);
        QFETCH(double, widthRatio);
        QFETCH(double, weightMean);
        QFETCH(bool, scores);
        QFETCH(double, expected);
        PeakMatch match;
        match.positionDiff = positionDiff;
        match.heightRatio = heightRatio;
        match.widthRatio = widthRatio;
        match.weightMean = weightMean;
        match.a.position = 500;
        // b is placed so that a − b equals the difference. The two unmatched lists hold exactly
        // these peaks, so their removal shows whether the pair scored.
        match.b.position = 500 - positionDiff;
        QVector<PeakMatch> matches{match};
        QVector<FingerprintPeak> unmatchedA{match.a};
        QVector<FingerprintPeak> unmatchedB{match.b};
        const double total = ::scorePeakMatches(matches, 0.0, CorrelationParameters(), unmatchedA, unmatchedB);
        QVERIFY2(std::abs(total - expected) < 1e-6, qPrintable(QString::number(total, 'g', 10)));
        // A non-scoring match is flagged and leaves both lists whole.
        QCOMPARE(matches[0].unmatched, !scores);
        QCOMPARE(unmatchedA.isEmpty(), scores);
        QCOMPARE(unmatchedB.isEmpty(), scores);
    }

    void scoringRemovesEachPeakOnce()
    {
        // a pairs with both b1 and b2; far pairs with nothing.
        const FingerprintPeak a{500, 4, 1, 1};
        const FingerprintPeak b1{499, 4, 1, 1};
        const FingerprintPeak b2{501, 4, 1, 1};
        const FingerprintPeak far{900, 4, 1, 1};
        PeakMatch first;
        first.positionDiff = 1;
        first.weightMean = 1;
        first.a = a;
        first.b = b1;
        PeakMatch second = first;
        second.positionDiff = -1;
        second.b = b2;
        QVector<PeakMatch> matches{first, second};
        QVector<FingerprintPeak> unmatchedA{far, a, a};
        QVector<FingerprintPeak> unmatchedB{b2, far, b1};
        const double total = ::scorePeakMatches(matches, 2.5, CorrelationParameters(), unmatchedA, unmatchedB);
        // The starting total 2.5 plus two full pairs of weight 1 gives 4.5.
        QCOMPARE(total, 4.5);
        // Each scoring pair removes the first peak of its position: a twice, b1 and b2 once.
        QCOMPARE(unmatchedA.size(), 1);
        QCOMPARE(unmatchedA[0].position, 900.0);
        QCOMPARE(unmatchedB.size(), 1);
        QCOMPARE(unmatchedB[0].position, 900.0);
    }

    void scoringSumsInSinglePrecision()
    {
        PeakMatch match;
        match.weightMean = 1e-8;
        match.a.position = match.b.position = 100;
        QVector<PeakMatch> matches{match};
        QVector<FingerprintPeak> unmatchedA;
        QVector<FingerprintPeak> unmatchedB;
        // 1 + 1e-8 is 1 in float.
        QCOMPARE(::scorePeakMatches(matches, 1.0, CorrelationParameters(), unmatchedA, unmatchedB), 1.0);
    }

    void combine_data()
    {
        QTest::addColumn<QVector<double>>("a");
        QTest::addColumn<QVector<double>>("b");
        QTest::addColumn<QVector<double>>("expected");

        // 105 lies within 10 of 100 and is dropped. 520 lies 20 from 500 and is kept.
        QTest::newRow("near peaks merge") << QVector<double>{100, 500} << QVector<double>{105, 520}
                                          << QVector<double>{100, 500, 520};
        // 108 lies 8 from 100 and is dropped. 116 is then measured against the kept 100, 16 away,
        // not against 108, so it stays.
        QTest::newRow("distance to the last kept peak") << QVector<double>{100, 116} << QVector<double>{108}
                                                         << QVector<double>{100, 116};
        QTest::newRow("exactly 10 apart") << QVector<double>{100} << QVector<double>{110} << QVector<double>{100, 110};
        // The merging distance excludes 10 itself: 110 stays and 109.999 goes.
        QTest::newRow("just under 10 apart") << QVector<double>{100} << QVector<double>{109.999}
                                             << QVector<double>{100};
        QTest::newRow("unsorted input") << QVector<double>{900, 300} << QVector<double>{600, 100}
                                        << QVector<double>{100, 300, 600, 900};
        QTest::newRow("one side empty") << QVector<double>{} << QVector<double>{300, 200}
                                        << QVector<double>{200, 300};
        QTest::newRow("both empty") << QVector<double>{} << QVector<double>{} << QVector<double>{};
    }

    void combine()
    {
        QFETCH(QVector<double>, a);
        QFETCH(QVector<double>, b);
        QFETCH(QVector<double>, expected);
        auto withPeaksAt = [](const QVector<double> &positions) {
            QVector<FingerprintPeak> peaks;
            for (double position : positions)
                peaks.append({position, 3, 0.5f, 1});
            return fingerprint(peaks);
        };
        const SpectrumFingerprint fa = withPeaksAt(a);
        const SpectrumFingerprint fb = withPeaksAt(b);
        QCOMPARE(positionsOf(combineFingerprints(fa, fb)), expected);

        // Merging into a fingerprint that held other peaks gives the same.
        SpectrumFingerprint reused = withPeaksAt({1, 2, 3, 4, 5, 6, 7, 8});
        combineFingerprints(fa, fb, reused);
        QCOMPARE(positionsOf(reused), expected);
        SpectrumFingerprint intoFirst = fa;
        // The output may be the first input itself.
        combineFingerprints(intoFirst, fb, intoFirst);
        QCOMPARE(positionsOf(intoFirst), expected);
    }

    void combinedCarriesPeaksMeanNoiseAndJointRange()
    {
        const SpectrumFingerprint a = fingerprint({{300, 4, 1.0f, 1.5f}}, 100, 1500, 0.01);
        const SpectrumFingerprint b = fingerprint({{800, 6, 0.25f, 0.5f}}, 50, 1400, 0.03);
        const SpectrumFingerprint merged = combineFingerprints(a, b);
        // The range takes the lower start and higher end, and the noise is the mean (0.01 + 0.03)
        // / 2.
        QCOMPARE(merged.xMin, 50.0);
        QCOMPARE(merged.xMax, 1500.0);
        QCOMPARE(merged.noise, 0.02);
        QCOMPARE(merged.peaks.size(), 2);
        // Width, height and weight come through unchanged from b.
        QCOMPARE(merged.peaks[1].width, 6.0f);
        QCOMPARE(merged.peaks[1].relativeHeight, 0.25f);
        QCOMPARE(merged.peaks[1].weight, 0.5f);
        // A mixture of both scores perfectly against their merged fingerprint.
        const SpectrumFingerprint mixture = fingerprint({{300, 4, 1.0f, 1.5f}, {800, 6, 0.25f, 0.5f}}, 50, 1500, 0.02);
        QCOMPARE(mixture.compare(merged, CorrelationParameters()).score, 10.0f);
    }
};

QTEST_GUILESS_MAIN(TestFingerprintComparison)
#include "tst_fingerprintcomparison.moc"
