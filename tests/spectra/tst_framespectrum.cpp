/*
 * Tests computeSpectrumFromCCD, which turns a row-major frame of 16-bit values into a spectrum
 * with one point fewer than the frame has columns, each point a column sum with its brightest
 * values dropped and then divided by 10000. It also tests SpectrumAccumulator, which sums spectra
 * of one length and averages them. Frames come either from columnFrame, where every column holds
 * the same values, or from a seeded random generator. In the second case a Python reference script
 * gets the same frame as JSON and its output must match.
 */
#include "framespectrum.h"
#include "pythonreference.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QtTest>

namespace {

// A frame whose every column holds `rows` values: `hot` of them 60000 (spread
// over the column), the rest `base`.
QVector<quint16> columnFrame(int width, int rows, int hot, quint16 base)
{
    // Every pixel starts at base; pixel (row, column) sits at row * width + column.
    QVector<quint16> frame(width * rows, base);
    for (int r = 0; r < hot; ++r) {
        // Since 7 shares no factor with 100 or 10, the first `hot` steps land on distinct rows, so
        // each column holds exactly `hot` values of 60000; with rows 10 and hot 2 they are rows 0
        // and 7.
        const int row = (r * 7) % rows;
        for (int c = 0; c < width; ++c)
            frame[row * width + c] = 60000;
    }
    return frame;
}

} // namespace

class TestFrameSpectrum : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false")); }

    void hotPixelRemoval_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("hot");
        QTest::addColumn<double>("expected");

        // With no hot value one value of 100 is still dropped, so 99 of 100 values remain: 9900 /
        // 10000 = 0.99.
        QTest::newRow("no hot pixel drops the brightest") << 100 << 0 << 99 * 100 / 10000.0;
        QTest::newRow("three hot pixels and one more") << 100 << 3 << 96 * 100 / 10000.0;
        // 19 hot values plus one base value make 20 dropped values, leaving 80 base values.
        QTest::newRow("19 hot pixels: limit of 20 reached") << 100 << 19 << 80 * 100 / 10000.0;
        // Here only one of the 25 hot values goes, so 24 * 60000 plus the 75 base values remain.
        QTest::newRow("25 hot pixels: reference itself hot") << 100 << 25 << (24 * 60000.0 + 75 * 100) / 10000.0;
        QTest::newRow("single row") << 1 << 0 << 0.0;
        QTest::newRow("fewer rows than 20, reference is the smallest") << 10 << 2 << 7 * 100 / 10000.0;
    }

    void hotPixelRemoval()
    {
        QFETCH(int, rows);
        QFETCH(int, hot);
        QFETCH(double, expected);

        // 70 columns give 69 points, each at x equal to its column index.
        const int width = 70; // wider than one block of columns
        const RamanData<RawPixels> spectrum = computeSpectrumFromCCD(QSize(width, rows), columnFrame(width, rows, hot, 100));
        QCOMPARE(spectrum.x.size(), width - 1);
        QCOMPARE(spectrum.y.size(), width - 1);
        for (int c = 0; c < width - 1; ++c) {
            QCOMPARE(spectrum.x[c], double(c));
            QCOMPARE(spectrum.y[c], expected);
        }
    }

    void frameShapes()
    {
        // One column gives no point at all.
        QVERIFY(computeSpectrumFromCCD(QSize(1, 5), QVector<quint16>(5, 7)).x.isEmpty());
        const RamanData<RawPixels> wide = computeSpectrumFromCCD(QSize(2048, 100), QVector<quint16>(2048 * 100, 3));
        QCOMPARE(wide.x.size(), 2047);
        QCOMPARE(wide.x.last(), 2046.0);
    }

    void thresholdDoesNotOverflowSixteenBits()
    {
        // Reference 40000: twice that is 80000, above every value, so only the
        // brightest value goes. A 16-bit threshold would wrap to 14464.
        QVector<quint16> frame(2 * 30, 40000);
        // Column 0 gets 65000 in rows 0 to 4, and column 1 keeps 40000 in every row.
        for (int r = 0; r < 5; ++r)
            frame[r * 2] = 65000;
        const RamanData<RawPixels> spectrum = computeSpectrumFromCCD(QSize(2, 30), frame);
        QCOMPARE(spectrum.y[0], (4 * 65000.0 + 25 * 40000.0) / 10000.0);
    }

    void randomFrameMatchesReference_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("tall") << 201 << 157;
        QTest::newRow("short") << 133 << 13;
    }

    void randomFrameMatchesReference()
    {
        QFETCH(int, width);
        QFETCH(int, height);

        // The generator is seeded from the frame size, so each data row gets the same frame on
        // every run.
        QRandomGenerator random(quint32(width * height));
        QVector<quint16> frame(width * height);
        for (quint16 &value : frame)
            value = quint16(800 + random.bounded(400));
        for (int i = 0; i < width * height / 50; ++i) // hot pixels and cosmic-ray hits
            frame[random.bounded(width * height)] = quint16(3000 + random.bounded(62000));
        for (int r = 0; r < height; ++r) // one very bright column
            frame[r * width + 17] = quint16(30000 + random.bounded(35000));

        // The frame goes to the script as plain integers, with width and height beside it.
        QJsonArray values;
        for (quint16 value : frame)
            values.append(int(value));
        QString error;
        const QJsonArray expected =
            runPythonReference(TEST_SOURCE_DIR "/reference_framespectrum.py",
                               QJsonObject{{"width", width}, {"height", height}, {"frame", values}}, &error)
                .toArray();
        // A non-empty error fails the test and prints the script's message.
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const RamanData<RawPixels> spectrum = computeSpectrumFromCCD(QSize(width, height), frame);
        QCOMPARE(spectrum.y.size(), expected.size());
        for (int c = 0; c < spectrum.y.size(); ++c)
            QCOMPARE(spectrum.y[c], expected[c].toDouble());
    }

    void accumulator()
    {
        SpectrumAccumulator accumulator;
        // One spectrum averages to itself, and two average element by element: (2+4)/2 = 3 and
        // (4+8)/2 = 6.
        accumulator.add({2, 4});
        QCOMPARE(accumulator.average(), QVector<double>({2, 4}));
        accumulator.add({4, 8});
        QCOMPARE(accumulator.count, 2);
        QCOMPARE(accumulator.average(), QVector<double>({3, 6}));

        accumulator.add({1, 1, 1}); // a new length restarts
        QCOMPARE(accumulator.count, 1);
        QCOMPARE(accumulator.sum, QVector<double>({1, 1, 1}));

        // reset empties the sum and sets the count back to zero.
        accumulator.reset();
        QCOMPARE(accumulator.count, 0);
        QVERIFY(accumulator.sum.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestFrameSpectrum)
#include "tst_framespectrum.moc"
