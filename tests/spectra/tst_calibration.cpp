/*
 * Tests the calibration routines: quadratic fitting of wavelength against pixel, locating the
 * laser line, converting wavelengths to Raman shift, and reading and writing calibration line
 * files. The main check sends fit points, vertex windows and shift inputs to a Python reference
 * script as one JSON object. It then compares each C++ result with the matching entry in the
 * returned object. The other slots cover malformed input, which must give NaN coefficients,
 * unchanged data, or the fixed laser wavelength together with the expected warning. initTestCase
 * runs first, checking the temporary directory and pointing settings into it.
 */
#include "calibration.h"
#include "fixtures.h"
#include "laserwavelength.h"
#include "pathmanager.h"
#include "pythonreference.h"
#include "testenvironment.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

// Registers the options struct with the meta-type system so it can be a QTest data column.
Q_DECLARE_METATYPE(LaserWavelengthOptions)

namespace {

// The tolerance is scaled by |expected|, so when expected is zero only an exact match passes.
bool closeRelative(double actual, double expected, double tolerance)
{
    return std::abs(actual - expected) <= tolerance * std::abs(expected);
}

RamanData<Wavelengths> wavelengthSpectrum(const QVector<double> &x, const QVector<double> &y)
{
    RamanData<Wavelengths> data;
    data.x = x;
    data.y = y;
    return data;
}

// One fit case: pixel positions in x and wavelengths in y.
struct PointSet
{
    QVector<double> x;
    QVector<double> y;
};

// Lamp-like calibration points and random point sets for the fit check.
QVector<PointSet> fitCases()
{
    QVector<PointSet> cases;
    const QVector<double> lampPixels = {412.3, 1187.9, 1560.2, 2233.4, 3011.7, 3890.1};
    PointSet lamp;
    for (double pixel : lampPixels) {
        lamp.x.append(pixel);
        // A quadratic lamp curve plus a small sine term, so the points do not lie exactly on a
        // parabola and the fit must be a real least-squares fit.
        lamp.y.append(-1.9e-7 * pixel * pixel + 0.0418 * pixel + 531.7 + 0.003 * std::sin(pixel));
    }
    cases.append(lamp);
    // The fixed seed keeps the random sets the same on every run; the sizes run from the
    // three-point minimum up to 200 points.
    QRandomGenerator random(1234);
    for (int n : {3, 4, 7, 25, 200}) {
        PointSet set;
        for (int i = 0; i < n; ++i) {
            set.x.append(random.bounded(5000.0));
            set.y.append(random.bounded(1000.0) - 200.0);
        }
        cases.append(set);
    }
    return cases;
}

} // namespace

class TestCalibration : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString writeFile(const QString &name, const QByteArray &content) { return writeFixture(m_dir, name, content); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        isolateTestEnvironment(QStringLiteral("tst_calibration"), m_dir.filePath(QStringLiteral("settings")));
    }

    void fitMatchesReference()
    {
        const QVector<PointSet> cases = fitCases();
        QJsonArray fits;
        for (const PointSet &set : cases)
            fits.append(QJsonArray{toJsonArray(set.x), toJsonArray(set.y)});
        // Each vertex case gives three offsets around 532 nm and their intensities, with the
        // maximum in the middle; the third case is unevenly spaced.
        QVector<QVector<double>> vertexPoints = {{-0.2, 0.0, 0.2}, {-0.2, 0.0, 0.2}, {-0.21, 0.0, 0.19}};
        QVector<QVector<double>> vertexValues = {{50, 100, 50}, {60, 100, 40}, {3000, 4100, 3900}};
        QJsonArray vertices;
        for (int i = 0; i < vertexPoints.size(); ++i)
            vertices.append(QJsonArray{toJsonArray(vertexPoints[i]), toJsonArray(vertexValues[i])});
        const QVector<double> wavelengths = {532.0, 540.5, 550.0, 600.25, 700.0};
        const QJsonObject input{{"fits", fits},
                                {"vertices", vertices},
                                {"shifts", QJsonArray{QJsonArray{532.0, toJsonArray(wavelengths)},
                                                      QJsonArray{785.0, toJsonArray({790.0, 800.0, 900.0})}}}};
        QString error;
        const QJsonObject expected =
            runPythonReference(TEST_SOURCE_DIR "/reference_calibration.py", input, &error).toObject();
        // A non-empty error string means the Python reference did not produce a result.
        QVERIFY2(error.isEmpty(), qPrintable(error));

        for (int i = 0; i < cases.size(); ++i) {
            const QuadraticCoefficients fit = fitQuadratic(cases[i].x, cases[i].y);
            // The reference returns coefficients in the order c2, c1, c0.
            const QVector<double> reference = toDoubleVector(expected["fits"].toArray()[i]);
            QVERIFY2(closeRelative(fit.c2, reference[0], 1e-8), qPrintable(QString("case %1 c2").arg(i)));
            QVERIFY2(closeRelative(fit.c1, reference[1], 1e-8), qPrintable(QString("case %1 c1").arg(i)));
            QVERIFY2(closeRelative(fit.c0, reference[2], 1e-8), qPrintable(QString("case %1 c0").arg(i)));
        }

        // The laser-line vertex: three points around a window maximum at 532 nm.
        for (int i = 0; i < vertexPoints.size(); ++i) {
            // Two flat points at 520 and 525 nm, then the three vertex points, then two flat
            // points at 540 and 545 nm. The search window 521–541 holds only the three peak
            // points.
            QVector<double> x{520, 525};
            QVector<double> y{1, 1};
            for (double dx : vertexPoints[i])
                x.append(532.0 + dx);
            y += vertexValues[i];
            x += QVector<double>{540, 545};
            y += QVector<double>{1, 1};
            // The fallback of 500 nm is far from the reference, so returning the fallback would
            // fail the check.
            const double laser =
                extractLaserWavelength(wavelengthSpectrum(x, y), LaserWavelengthOptions{0, 521.0, 541.0, 500.0});
            // The reference gives the vertex offset from zero, so 532 is added back.
            const double reference = 532.0 + expected["vertices"].toArray()[i].toDouble();
            QVERIFY2(std::abs(laser - reference) < 1e-9, qPrintable(QString("vertex %1: %2 vs %3")
                                                                        .arg(i)
                                                                        .arg(laser, 0, 'g', 15)
                                                                        .arg(reference, 0, 'g', 15)));
        }

        const QJsonArray shifts = expected["shifts"].toArray();
        // Constant intensities check that y passes through unchanged. At the laser wavelength the
        // shift is 0, and 550 nm gives 1e7/532 − 1e7/550 ≈ 615.17 cm⁻¹.
        const RamanData<Wavenumbers> shifted = wavelengthToRamanShift(
            wavelengthSpectrum(wavelengths, QVector<double>(wavelengths.size(), 2.0)), 532.0);
        const QVector<double> referenceShift = toDoubleVector(shifts[0]);
        QCOMPARE(shifted.y, QVector<double>(wavelengths.size(), 2.0));
        for (int i = 0; i < wavelengths.size(); ++i)
            QVERIFY(std::abs(shifted.x[i] - referenceShift[i]) < 1e-9);
        QCOMPARE(shifted.x[0], 0.0);
        QVERIFY(std::abs(shifted.x[2] - 615.2) < 0.05);
    }

    void fitThroughKnownPoints()
    {
        // Three points are fitted exactly: x=0 gives c0=500, and x=1000 gives c2·1e6 + c1·1e3 + c0
        // = 550.
        const QuadraticCoefficients fit = fitQuadratic({0, 1000, 2000}, {500, 550, 580});
        QVERIFY(std::abs(fit.c0 - 500) < 1e-9);
        QVERIFY(std::abs(fit.c2 * 1e6 + fit.c1 * 1e3 + fit.c0 - 550) < 1e-9);
    }

    // Every row either lacks three distinct finite positions or has x and y of different lengths.
    // For example, "two distinct of four" repeats only 5 and 6.
    void fitNeedsThreeDistinctPositions_data()
    {
        QTest::addColumn<QVector<double>>("x");
        QTest::addColumn<QVector<double>>("y");
        QTest::newRow("no point") << QVector<double>{} << QVector<double>{};
        QTest::newRow("one point") << QVector<double>{5} << QVector<double>{1};
        QTest::newRow("two points") << QVector<double>{5, 6} << QVector<double>{1, 2};
        QTest::newRow("two distinct of four") << QVector<double>{5, 6, 5, 6} << QVector<double>{1, 2, 3, 4};
        QTest::newRow("non-finite position") << QVector<double>{1, 2, qInf()} << QVector<double>{1, 2, 3};
        QTest::newRow("y shorter than x") << QVector<double>{1, 2, 3} << QVector<double>{1, 2};
    }

    void fitNeedsThreeDistinctPositions()
    {
        QFETCH(QVector<double>, x);
        QFETCH(QVector<double>, y);
        const QuadraticCoefficients fit = fitQuadratic(x, y);
        // Every invalid row must set all three coefficients to NaN.
        QVERIFY(std::isnan(fit.c2) && std::isnan(fit.c1) && std::isnan(fit.c0));
    }

    void linesFileSkipsLinesWithoutTwoNumbers()
    {
        const QString path = writeFile(QStringLiteral("lines.txt"),
                                       "545.165 1234.57\n\n546.074  1300\n585.249 2000.5 extra\nfoo 12\n"
                                       "587.1 1e3\n\n");
        for (int line : {2, 3, 5, 7})
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression(QStringLiteral("skipping calibration line %1 ").arg(line)));
        const CalibrationLines lines = loadCalibrationLines(path);
        // The second column fills x, and "1e3" is read as 1000.
        QCOMPARE(lines.x, QVector<double>({1234.57, 2000.5, 1000}));
        QCOMPARE(lines.y, QVector<double>({545.165, 585.249, 587.1}));
    }

    void linesFileRoundTrip()
    {
        CalibrationLines lines;
        lines.x = {1234.567, 250};
        lines.y = {545.165, 540.1};
        QByteArray text;
        {
            QTextStream stream(&text);
            writeCalibrationLines(lines, stream);
        }
        // The writer prints y and then x with default six-digit precision, so 1234.567 becomes
        // 1234.57. That rounded value is what reads back.
        QCOMPARE(text, QByteArray("545.165 1234.57\n540.1 250\n"));
        const CalibrationLines back = loadCalibrationLines(writeFile(QStringLiteral("roundtrip.txt"), text));
        QCOMPARE(back.x, QVector<double>({1234.57, 250}));
        QCOMPARE(back.y, lines.y);
    }

    void missingLinesFile()
    {
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^failed to load calibration lines: failed to open file .* for reading"));
        // A missing file gives empty lines after one warning.
        QVERIFY(loadCalibrationLines(m_dir.filePath(QStringLiteral("missing.txt"))).x.isEmpty());
    }

    void currentCalibrationReadsTheDefaultFile()
    {
        const QString path = PathManager::instance()->calibrationFilePath();
        // Removing the file first forces both warnings and a NaN c2.
        QFile::remove(path);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^failed to load calibration lines"));
        QTest::ignoreMessage(QtWarningMsg, "no calibration data -- using identity calibration parameters");
        QVERIFY(std::isnan(currentCalibration().c2));

        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The file gives wavelengths 500, 550 and 580 at pixels 0, 1000 and 2000, the same points
        // as fitThroughKnownPoints, so c0 must be 500.
        file.write("500 0\n550 1000\n580 2000\n");
        file.close();
        const CalibrationParameters parameters = currentCalibration();
        QVERIFY(std::abs(parameters.c0 - 500) < 1e-9);
        QFile::remove(path);
    }

    void applyCalibrationUsesTheColumnIndex()
    {
        RamanData<RawPixels> pixels;
        pixels.x = {5, 6, 7};
        pixels.y = {1, 2, 3};
        // The parameters are c2=0.5, c1=2 and c0=500, and they are applied to the column index,
        // not the pixel value. Index 0 gives 500, index 1 gives 0.5+2+500=502.5, and index 2 gives
        // 2+4+500=506.
        const RamanData<Wavelengths> calibrated = applyCalibration(pixels, {0.5, 2.0, 500.0});
        QCOMPARE(calibrated.x, QVector<double>({500, 502.5, 506}));
        QCOMPARE(calibrated.y, pixels.y);

        const double nan = qQNaN();
        QTest::ignoreMessage(QtWarningMsg, "invalid calibration parameters, returning unchanged data");
        // NaN parameters leave x untouched and log a warning.
        QCOMPARE(applyCalibration(pixels, {nan, nan, nan}).x, pixels.x);
    }

    void laserSearchFailuresFallBack_data()
    {
        QTest::addColumn<QVector<double>>("x");
        QTest::addColumn<QVector<double>>("y");
        QTest::addColumn<LaserWavelengthOptions>("options");
        QTest::addColumn<QString>("warning");

        // The options give the mode (1 is fixed, 0 searches), the window bounds, and the fixed
        // wavelength. Each row must return the fixed wavelength.
        const QVector<double> x{530, 531, 532, 533, 534, 535};
        // In fixed mode even unsorted, single-valued data is accepted with no warning.
        QTest::newRow("fixed mode ignores the spectrum")
            << QVector<double>{3, 1} << QVector<double>{1, 2} << LaserWavelengthOptions{1, 0, 0, 532.1} << QString();
        QTest::newRow("unsorted") << QVector<double>{530, 529, 531} << QVector<double>{1, 2, 1}
                                  << LaserWavelengthOptions{0, 529.5, 530.5, 532.1}
                                  << "Refusing to extract laser wavelength from unsorted data";
        // The window includes 535, the last sample, and is rejected even though the maximum lies
        // inside it.
        QTest::newRow("window reaches the last point")
            << x << QVector<double>{1, 2, 9, 2, 1, 1} << LaserWavelengthOptions{0, 530.5, 535, 532.1}
            << "No data in laser peak search range";
        // The window holds 531–533, and the maximum of 9 is at 531, leaving no left neighbour.
        QTest::newRow("maximum at the window's first point")
            << x << QVector<double>{1, 9, 5, 2, 1, 1} << LaserWavelengthOptions{0, 530.5, 533.5, 532.1}
            << "Laser peak is at corner of search range, cannot determine wavelength";
        // The maximum is at the window's last point 533, so 532, 533 and 534 are used. Their
        // values 3, 4, 5 give a denominator of 2·4−3−5=0.
        QTest::newRow("flat parabola")
            << x << QVector<double>{1, 2, 3, 4, 5, 6} << LaserWavelengthOptions{0, 530.5, 533.5, 532.1}
            << "Laser peak is flat, cannot determine wavelength";
    }

    void laserSearchFailuresFallBack()
    {
        QFETCH(QVector<double>, x);
        QFETCH(QVector<double>, y);
        QFETCH(LaserWavelengthOptions, options);
        QFETCH(QString, warning);
        // Only rows with a warning expect one; an empty string means no message.
        if (!warning.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
        QCOMPARE(extractLaserWavelength(wavelengthSpectrum(x, y), options), options.fixedWavelength);
    }

    void laserPeakAtTheWindowsLastPointUsesTheNextPoint()
    {
        const QVector<double> x{530, 531, 532, 533, 534};
        const QVector<double> y{1, 2, 9, 8, 1};
        // Window 530 < x <= 532.5 holds 531 and 532; the fit takes 531, 532, 533.
        const double laser = extractLaserWavelength(wavelengthSpectrum(x, y), {0, 530.0, 532.5, 500.0});
        // The unit-spacing vertex is 532 + 0.5·(8−2)/(2·9−2−8) = 532.375.
        QVERIFY(std::abs(laser - (532.0 + 0.5 * (8.0 - 2.0) / (2.0 * 9.0 - 2.0 - 8.0))) < 1e-9);
        const RamanData<Wavenumbers> shifted = toWavenumbers(wavelengthSpectrum(x, y), {0, 530.0, 532.5, 500.0});
        // toWavenumbers finds the laser itself, so the 532 nm sample maps to 1e7/532.375 −
        // 1e7/532, a small negative shift.
        QVERIFY(std::abs(shifted.x[2] - (1e7 / laser - 1e7 / 532.0)) < 1e-9);
    }
};

// Runs without a GUI application. The moc include is needed because the Q_OBJECT class is defined
// in this .cpp file.
QTEST_GUILESS_MAIN(TestCalibration)
#include "tst_calibration.moc"
