/*
 * Tests for Savitzky–Golay smoothing: the filter weights from savitzkyGolayCoefficients, the
 * output of savitzkyGolaySmoothed, rejection of invalid parameters, handling of the ends,
 * smoothing of a RamanData spectrum, and equality of SavitzkyGolayParams. Weights and smoothed
 * signals are compared with a Python reference script. It receives one JSON object with a
 * "weights" list and a "smoothed" list and answers with the same keys; each test fills one list
 * and leaves the other empty. Test signals come from randomSignal with fixed seeds, so every run
 * sees the same data.
 */
#include "fixtures.h"
#include "pythonreference.h"
#include "ramandata.h"
#include "savitzkygolay.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QtTest>

#include <cmath>

namespace {

// Builds a Gaussian peak of height 100 centred at n / 2 with width parameter 6, plus uniform noise
// in [0, 10); the seed makes each signal reproducible.
QVector<double> randomSignal(int n, quint32 seed)
{
    QRandomGenerator random(seed);
    QVector<double> y;
    for (int i = 0; i < n; ++i)
        y.append(100.0 * std::exp(-std::pow((i - n / 2.0) / 6.0, 2)) + 10.0 * random.generateDouble());
    return y;
}

// Returns the largest absolute value, or 0 for an empty vector; it serves as the scale for
// relative weight errors.
double maxAbs(const QVector<double> &values)
{
    double m = 0;
    for (double v : values)
        m = std::max(m, std::abs(v));
    return m;
}

} // namespace

class TestSavitzkyGolay : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false")); }

    void knownWeights()
    {
        // Order 2 over 5 points has the well-known weights (-3, 12, 17, 12, -3) / 35; a spacing of
        // 0.7 must leave these smoothing weights unscaled.
        const QVector<double> weights = savitzkyGolayCoefficients({2, 5, 0.7});
        const QVector<double> expected = {-3 / 35.0, 12 / 35.0, 17 / 35.0, 12 / 35.0, -3 / 35.0};
        QCOMPARE(weights.size(), 5);
        for (int j = 0; j < 5; ++j)
            QVERIFY(std::abs(weights[j] - expected[j]) < 1e-15);
    }

    // Every order and odd width the processing controls offer, against exact
    // rational weights.
    void weightsMatchExactValues()
    {
        QVector<SavitzkyGolayParams> all;
        QJsonArray input;
        for (int order = 1; order <= 16; ++order) {
            for (int width = 3; width <= 99; width += 2) {
                // Widths below order + 2 are skipped, since such pairs are invalid; for order 4
                // the smallest width tried is 7.
                if (width < order + 2)
                    continue;
                all.append({order, width, 1.0});
                input.append(QJsonArray{order, width});
            }
        }
        QString error;
        const QJsonObject expected =
            runPythonReference(TEST_SOURCE_DIR "/reference_savitzkygolay.py",
                               QJsonObject{{"weights", input}, {"smoothed", QJsonArray{}}}, &error)
                .toObject();
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const QJsonArray exact = expected["weights"].toArray();
        QCOMPARE(exact.size(), all.size());
        double worst = 0;
        for (int i = 0; i < all.size(); ++i) {
            const QVector<double> weights = savitzkyGolayCoefficients(all[i]);
            QVector<double> reference;
            for (const QJsonValue &v : exact[i].toArray())
                reference.append(v.toDouble());
            QCOMPARE(weights.size(), reference.size());
            // Errors are taken relative to the largest reference weight, so windows with many
            // small weights are judged on the same scale as short ones.
            const double scale = maxAbs(reference);
            for (int j = 0; j < weights.size(); ++j)
                worst = std::max(worst, std::abs(weights[j] - reference[j]) / scale);
            // worst carries over from earlier cases, but since it first passes 1e-12 at the
            // failing case, the message names that case.
            if (worst > 1e-12)
                QFAIL(qPrintable(QString("order %1 width %2: relative error %3")
                                     .arg(all[i].polyorder)
                                     .arg(all[i].npoints)
                                     .arg(worst)));
        }
    }

    void smoothingMatchesScipy()
    {
        struct Case
        {
            int order;
            int width;
            QVector<double> y;
        };
        // The last case has a 31-point window on a 25-point signal, so every output point draws on
        // repeated end values.
        const QVector<Case> cases = {{1, 3, randomSignal(60, 1)},   {2, 5, randomSignal(60, 2)},
                                     {2, 11, randomSignal(200, 3)}, {3, 9, randomSignal(120, 4)},
                                     {4, 15, randomSignal(300, 5)}, {4, 31, randomSignal(25, 6)}};
        QJsonArray input;
        for (const Case &c : cases)
            input.append(QJsonArray{c.order, c.width, toJsonArray(c.y)});
        QString error;
        const QJsonObject expected =
            runPythonReference(TEST_SOURCE_DIR "/reference_savitzkygolay.py",
                               QJsonObject{{"weights", QJsonArray{}}, {"smoothed", input}}, &error)
                .toObject();
        QVERIFY2(error.isEmpty(), qPrintable(error));
        for (int i = 0; i < cases.size(); ++i) {
            const QVector<double> smoothed = savitzkyGolaySmoothed(cases[i].y, {cases[i].order, cases[i].width, 1.25});
            const QJsonArray reference = expected["smoothed"].toArray()[i].toArray();
            QCOMPARE(smoothed.size(), reference.size());
            for (int j = 0; j < smoothed.size(); ++j)
                QVERIFY2(std::abs(smoothed[j] - reference[j].toDouble()) < 1e-9,
                         qPrintable(QString("case %1 point %2").arg(i).arg(j)));
        }
    }

    void invalidParametersLeaveValuesUnchanged_data()
    {
        QTest::addColumn<int>("order");
        QTest::addColumn<int>("width");
        QTest::addColumn<double>("spacing");
        // Rows: an even width, a width below order + 2, order 0, zero or infinite spacing, and a
        // negative width; each must make isValid false.
        QTest::newRow("even width") << 2 << 4 << 1.0;
        QTest::newRow("width too short for the order") << 2 << 3 << 1.0;
        QTest::newRow("order 0") << 0 << 5 << 1.0;
        QTest::newRow("zero spacing") << 2 << 5 << 0.0;
        QTest::newRow("non-finite spacing") << 2 << 5 << qInf();
        QTest::newRow("negative width") << 1 << -3 << 1.0;
    }

    void invalidParametersLeaveValuesUnchanged()
    {
        QFETCH(int, order);
        QFETCH(int, width);
        QFETCH(double, spacing);
        const SavitzkyGolayParams params{order, width, spacing};
        QVERIFY(!params.isValid());
        const QVector<double> y = randomSignal(20, 7);
        // Both warnings must be logged, and the input must come back unchanged.
        QTest::ignoreMessage(QtWarningMsg, "Invalid parameters passed to savitzkyGolaySmoothed");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Parameters are \\[polyorder npoints spacing\\]"));
        QCOMPARE(savitzkyGolaySmoothed(y, params), y);
    }

    void endsRepeatTheEndValues()
    {
        const QVector<double> constant(7, 3.5);
        // A constant signal must stay constant, ends included.
        for (double v : savitzkyGolaySmoothed(constant, {2, 5, 1.0}))
            QVERIFY(std::abs(v - 3.5) < 1e-12);
        // A window longer than the signal: every missing neighbour is the nearer end value.
        const QVector<double> shortSignal = {1, 5, 2};
        const QVector<double> weights = savitzkyGolayCoefficients({2, 9, 1.0});
        double first = 0;
        // Builds the expected first output by hand. For point 0 the taps reach offsets -4..4, and
        // clamping j - 4 into 0..2 makes taps 0 to 4 read 1, tap 5 read 5, and taps 6 to 8 read 2.
        for (int j = 0; j < 9; ++j)
            first += weights[j] * shortSignal[std::clamp(j - 4, 0, 2)];
        QVERIFY(std::abs(savitzkyGolaySmoothed(shortSignal, {2, 9, 1.0})[0] - first) < 1e-12);
    }

    void spectrumSmoothing()
    {
        RamanData<Wavenumbers> ascending;
        ascending.y = randomSignal(50, 9);
        for (int i = 0; i < 50; ++i)
            ascending.x.append(100 + 1.25 * i);
        RamanData<Wavenumbers> descending = ascending;
        std::reverse(descending.x.begin(), descending.x.end());

        // smoothed must leave x as it is and give the same y as savitzkyGolaySmoothed with spacing
        // 1.25, the step between these x values.
        const RamanData<Wavenumbers> a = ascending.smoothed(3, 7);
        QCOMPARE(a.x, ascending.x);
        QCOMPARE(a.y, savitzkyGolaySmoothed(ascending.y, {3, 7, 1.25}));
        // Reversing x must not change the smoothed y, so a descending axis smooths like an
        // ascending one.
        QCOMPARE(descending.smoothed(3, 7).y, a.y);

        RamanData<Wavenumbers> single;
        single.x = {1};
        single.y = {2};
        // With a single sample, y must come back unchanged.
        QCOMPARE(single.smoothed(2, 5).y, single.y);
    }

    void cacheDistinguishesParameters()
    {
        // Spacings that differ by 1e-14 count as equal, while a spacing 0.001 apart or a different
        // width makes the parameters differ.
        QVERIFY(SavitzkyGolayParams({2, 5, 1.0}) == SavitzkyGolayParams({2, 5, 1.0 + 1e-14}));
        QVERIFY(!(SavitzkyGolayParams({2, 5, 1.0}) == SavitzkyGolayParams({2, 5, 1.001})));
        QVERIFY(!(SavitzkyGolayParams({2, 5, 1.0}) == SavitzkyGolayParams({2, 7, 1.0})));
        // Two different parameter sets requested in a row must each give weights of their own
        // width.
        QCOMPARE(savitzkyGolayCoefficients({2, 7, 1.0}).size(), 7);
        QCOMPARE(savitzkyGolayCoefficients({4, 9, 1.0}).size(), 9);
    }
};

QTEST_GUILESS_MAIN(TestSavitzkyGolay)
#include "tst_savitzkygolay.moc"
