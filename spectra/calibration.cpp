/*
 * Fits and applies the quadratic pixel-to-wavelength calibration, and reads and writes its lines.
 * fitQuadratic solves least squares on centred, scaled pixel positions and expands the result to
 * c2 p^2 + c1 p + c0. currentCalibration loads the lines from the configured file and fits them,
 * and applyCalibration evaluates the polynomial at each pixel index. All-NaN coefficients stand
 * for a missing or unusable calibration.
 */
#include "calibration.h"

#include "logcategories.h"
#include "pathmanager.h"
#include "regularfile.h"

#include <QTextStream>

#include <Eigen/Dense>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

// True when all values are finite and one lies strictly between the smallest
// and the largest, i.e. at least three of them differ.
bool hasThreeDistinctFiniteValues(const QVector<double> &values, int count)
{
    for (int i = 0; i < count; ++i) {
        if (!std::isfinite(values[i]))
            return false;
    }
    if (count < 3)
        return false;
    // For example, 1, 1, 5 fails because no value lies strictly between the ends, while 1, 3, 5
    // passes; two distinct values cannot fix a parabola.
    const auto [lo, hi] = std::minmax_element(values.cbegin(), values.cbegin() + count);
    return std::any_of(values.cbegin(), values.cbegin() + count,
                       [lo = *lo, hi = *hi](double v) { return lo < v && v < hi; });
}

// Least squares in t = (x - mean) / scale by QR. Design is a matrix type with
// a fixed row capacity for small point sets, which keeps them off the heap.
template <typename Design>
Eigen::Vector3d solveScaled(const QVector<double> &x, const QVector<double> &y, int n, double mean, double scale)
{
    Design design(n, 3);
    // The right-hand side has the same fixed capacity as Design's rows, so small fits allocate
    // nothing.
    Eigen::Matrix<double, Design::RowsAtCompileTime, 1, Eigen::ColMajor, Design::MaxRowsAtCompileTime, 1> values(n);
    for (int i = 0; i < n; ++i) {
        const double t = (x[i] - mean) / scale;
        design(i, 0) = t * t;
        design(i, 1) = t;
        design(i, 2) = 1.0;
        values(i) = y[i];
    }
    // Column-pivoting QR copes with a nearly rank-deficient design better than normal equations
    // would.
    return design.colPivHouseholderQr().solve(values);
}

constexpr int smallFitCapacity = 32;
using SmallDesign = Eigen::Matrix<double, Eigen::Dynamic, 3, Eigen::ColMajor, smallFitCapacity, 3>;

} // namespace

// Fits in the centred and scaled variable t = (x - mean) / scale by QR, which
// stays accurate for pixel positions in the thousands, then expands back.
QuadraticCoefficients fitQuadratic(const QVector<double> &x, const QVector<double> &y)
{
    const int n = x.size();
    // Fewer y than x, or fewer than three distinct finite x, gives all-NaN coefficients; y values
    // beyond the n-th are ignored.
    if (y.size() < n || !hasThreeDistinctFiniteValues(x, n))
        return {notANumber, notANumber, notANumber};

    double mean = 0.0;
    for (int i = 0; i < n; ++i)
        mean += x[i];
    mean /= n;
    // The largest distance from the mean, so t spans [-1, 1]; it is positive because three
    // distinct x exist.
    double scale = 0.0;
    for (int i = 0; i < n; ++i)
        scale = std::max(scale, std::abs(x[i] - mean));

    const Eigen::Vector3d a = n <= smallFitCapacity ? solveScaled<SmallDesign>(x, y, n, mean, scale)
                                                    : solveScaled<Eigen::MatrixX3d>(x, y, n, mean, scale);
    // Expanding a0 t^2 + a1 t + a2 with t = (x - m)/s gives c2 = a0/s^2, c1 = a1/s - 2 a0 m/s^2
    // and c0 = a2 - a1 m/s + a0 m^2/s^2. For example, m = 1000, s = 500 and a = (1, 2, 3) give c2
    // = 4e-6, c1 = -0.004 and c0 = 3 - 4 + 4 = 3.
    const double c2 = a(0) / (scale * scale);
    const double c1 = a(1) / scale - 2.0 * c2 * mean;
    const double c0 = a(2) - a(1) * mean / scale + a(0) * (mean / scale) * (mean / scale);
    return {c2, c1, c0};
}

CalibrationLines loadCalibrationLines(const QString &path)
{
    // An empty path means the configured calibration file.
    const QString filePath = path.isEmpty() ? PathManager::instance()->calibrationFilePath() : path;
    CalibrationLines lines;
    if (!readCalibrationLines(filePath, &lines))
        warnUnreadCalibrationLines(filePath);
    return lines;
}

bool readCalibrationLines(const QString &path, CalibrationLines *lines)
{
    *lines = {};
    QByteArray content;
    if (!readBoundedRegularFile(path, maxTextFileBytes, &content))
        return false;
    QTextStream stream(content);
    for (int lineNumber = 1; !stream.atEnd(); ++lineNumber) {
        const QString line = stream.readLine();
        // Fields are split at single spaces, wavelength first and then pixel; a blank or text
        // line, or two spaces in a row leaving an empty second field, fails to parse and is
        // skipped.
        const QStringList fields = line.split(QLatin1Char(' '));
        bool wavelengthOk = false;
        bool pixelOk = false;
        const double wavelength = fields.value(0).toDouble(&wavelengthOk);
        const double pixel = fields.value(1).toDouble(&pixelOk);
        if (!wavelengthOk || !pixelOk) {
            qCWarning(lcUiOptions) << "skipping calibration line" << lineNumber << "of" << path
                                   << "without a wavelength and a pixel position:" << line;
            continue;
        }
        lines->x.append(pixel);
        lines->y.append(wavelength);
    }
    return true;
}

void warnUnreadCalibrationLines(const QString &path, int others)
{
    if (others > 0) {
        qCWarning(lcUiOptions) << "failed to load calibration lines: failed to open file" << path << "for reading"
                               << "(nor those of" << others << "more locations)";
    } else {
        qCWarning(lcUiOptions) << "failed to load calibration lines: failed to open file" << path << "for reading";
    }
}

void writeCalibrationLines(const CalibrationLines &lines, QTextStream &stream)
{
    // Writes the wavelength before the pixel, the order readCalibrationLines expects, and stops at
    // the shorter of the two vectors.
    for (int i = 0; i < lines.x.size() && i < lines.y.size(); ++i)
        stream << lines.y[i] << ' ' << lines.x[i] << '\n';
}

CalibrationParameters currentCalibration()
{
    const CalibrationLines lines = loadCalibrationLines();
    if (lines.x.isEmpty()) {
        qCWarning(lcUiOptions) << "no calibration data -- using identity calibration parameters";
        // Returns all-NaN coefficients, which applyCalibration treats as invalid, passing the data
        // through unchanged.
        return {notANumber, notANumber, notANumber};
    }
    return fitQuadratic(lines.x, lines.y);
}

RamanData<Wavelengths> applyCalibration(const RamanData<RawPixels> &data, const CalibrationParameters &parameters)
{
    // Only c2 is checked, since fitQuadratic sets all three coefficients to NaN together.
    if (!std::isfinite(parameters.c2)) {
        qCWarning(lcDataAlgorithms) << "invalid calibration parameters, returning unchanged data";
        return data.withUnit<Wavelengths>();
    }
    RamanData<Wavelengths> result;
    result.y = data.y;
    // x comes from the index i, not from the stored pixel values; when the sizes differ, x is left
    // empty.
    if (data.x.size() == data.y.size()) {
        result.x.resize(data.x.size());
        for (int i = 0; i < result.x.size(); ++i)
            result.x[i] = (i * parameters.c2) * i + i * parameters.c1 + parameters.c0;
    }
    return result;
}
