/*
 * Fits a smooth polynomial baseline under a spectrum and subtracts it. subtractGoldindecBaseline
 * thins long spectra and interpolates the thinned baseline back onto every point.
 * goldindecBaseline checks the input and lets searchedBaseline try cost thresholds; each try is a
 * robustFit that repeatedly refits through one shared PolynomialLeastSquares. The result is
 * extended past the fitted range and subtracted. Every robust fit is tallied in an
 * UnconvergedFits, which goes to a thread-local stack of UnconvergedFitsCollector objects or else
 * is logged as one warning.
 */
#include "goldindecbaseline.h"

#include "controlpointbaseline.h"
#include "logcategories.h"

#include <QCoreApplication>
#include <QFile>
#include <QMutex>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr int maxFitPoints = 5000;
constexpr int polynomialOrder = 8;
constexpr double targetRatio = 3.710508112499999; // points on or above the fit per point below
constexpr double ratioTolerance = 0.0001;
constexpr double thresholdTolerance = 1e-5;
// Each search step moves the threshold this fraction of the way towards the bound it heads for.
constexpr double searchStep = 0.382;
// In robustFit, points below the threshold move by (2 * 0.495 - 1) = -0.01 times their residual,
// so each is pulled 1% towards the fit.
constexpr double costWeight = 0.495;
// A robust fit counts as settled once the relative squared change of the fit between iterations
// falls below this.
constexpr double convergenceLimit = 1e-9;
constexpr int maxFitIterations = 1000;

// x is ascending, so distinct positions are counted between neighbours.
bool canCarryPolynomial(const Eigen::VectorXd &x, const Eigen::VectorXd &y, int order)
{
    const Eigen::Index n = y.size();
    if (n == 0 || x.size() != n || !x.allFinite() || !y.allFinite())
        return false;
    // The spread must be finite and non-zero, since robustFit divides by half of it. The x ends
    // must differ, since PolynomialLeastSquares divides by last - first.
    if (!std::isfinite(y.maxCoeff() - y.minCoeff()) || y.maxCoeff() == y.minCoeff() || x(0) == x(n - 1))
        return false;
    Eigen::Index distinct = 1;
    for (Eigen::Index i = 1; i < n; ++i) {
        if (x(i) != x(i - 1))
            ++distinct;
    }
    // With order + 1 coefficients, at least order + 1 distinct abscissae give the basis full
    // column rank, so B^T B is positive definite for the Cholesky solve.
    return distinct > order;
}

// Stand-in for input that cannot carry a polynomial: the lowest finite y.
Eigen::VectorXd constantBaseline(const Eigen::VectorXd &y, int order)
{
    qCWarning(lcDataAlgorithms) << "cannot fit a polynomial of order" << order << "to" << y.size()
                                << "points, using a constant baseline";
    double lowest = std::numeric_limits<double>::infinity();
    for (double value : y) {
        if (std::isfinite(value))
            lowest = std::min(lowest, value);
    }
    // With no finite value at all, the baseline is 0.
    return Eigen::VectorXd::Constant(y.size(), std::isfinite(lowest) ? lowest : 0.0);
}

// Head of this thread's stack of collectors; each collector links to the one below it through
// m_outer.
thread_local UnconvergedFitsCollector *innermostCollector = nullptr;

// With y scaled onto [-1, 1], points more than threshold above the fit are
// replaced by values just below it, the others are pulled slightly towards
// it, and the result is fitted again until the fit settles, or until the
// iteration limit, which unconverged counts.
Eigen::VectorXd robustFit(const PolynomialLeastSquares &leastSquares, const Eigen::VectorXd &y, double threshold,
                          UnconvergedFits &unconverged)
{
    const double ymax = y.maxCoeff();
    const double half = (ymax - y.minCoeff()) * 0.5;
    // ymax maps to 1 and the minimum to -1. half is non-zero because canCarryPolynomial rejects
    // constant y.
    const Eigen::VectorXd scaled = ((y.array() - ymax) / half + 1).matrix();
    // Example: threshold 0.382 gives cost 0.495 * 0.0557 ≈ 0.0276.
    const double cost = costWeight * threshold * threshold * threshold;

    Eigen::VectorXd fit = leastSquares.fittedValues(scaled);
    // Starting previous at ones makes the first test compare the first fit with a flat line at 1,
    // so a refit runs unless the fit already is that line.
    Eigen::VectorXd previous = Eigen::VectorXd::Ones(y.size());
    Eigen::VectorXd shifted(y.size());
    // Every call counts as one fit, whether it converges or not.
    ++unconverged.fits;
    for (int iteration = 0; (fit - previous).squaredNorm() / previous.squaredNorm() > convergenceLimit; ++iteration) {
        // This is reached after 1000 refits; the last fit is kept and its remaining change is
        // recorded.
        if (iteration == maxFitIterations) {
            ++unconverged.count;
            unconverged.largestChange = std::max(unconverged.largestChange,
                                                 (fit - previous).squaredNorm() / previous.squaredNorm());
            break;
        }
        previous = fit;
        for (Eigen::Index i = 0; i < y.size(); ++i) {
            const double r = scaled(i) - fit(i);
            // A residual r at or above threshold puts the point at fit - cost / (2 r²). For
            // example, r = 0.5 with cost 0.0276 gives fit - 0.055. Smaller residuals give scaled -
            // 0.01 r.
            shifted(i) = scaled(i) + (r >= threshold ? -r - cost / (2 * r * r) : (2 * costWeight - 1) * r);
        }
        fit = leastSquares.fittedValues(shifted);
    }
    // Undoes the scaling, so the fit is in the units of y.
    return ((fit.array() - 1) * half + ymax).matrix();
}

double aboveToBelowRatio(const Eigen::VectorXd &y, const Eigen::VectorXd &fit)
{
    const Eigen::Index above = (y.array() >= fit.array()).count();
    const Eigen::Index below = y.size() - above;
    // With no point below the fit the ratio is infinite, which the search treats as too high.
    return below > 0 ? double(above) / double(below) : std::numeric_limits<double>::infinity();
}

// Golden-section-like search of the cost threshold in [0, 1]: a threshold
// that leaves too many points on or above the fit is raised, else lowered,
// until the ratio meets its target or the threshold settles.
Eigen::VectorXd searchedBaseline(const Eigen::VectorXd &x, const Eigen::VectorXd &y, UnconvergedFits &unconverged)
{
    // Built once, since x is the same for every threshold tried.
    const PolynomialLeastSquares leastSquares(x, polynomialOrder);
    double lo = 0;
    double hi = 1;
    double threshold = searchStep;
    Eigen::VectorXd fit = robustFit(leastSquares, y, threshold, unconverged);
    double ratio = aboveToBelowRatio(y, fit);
    while (std::abs(ratio - targetRatio) > ratioTolerance) {
        const double previous = threshold;
        // From 0.382, a ratio that is too high sets lo = 0.382 and moves the threshold to 0.382 +
        // 0.618 * 0.382 ≈ 0.618. A ratio that is too low sets hi = 0.382 and moves it to 0.382 *
        // 0.382 ≈ 0.146.
        if (ratio - targetRatio > ratioTolerance) {
            lo = threshold;
            threshold += (hi - threshold) * searchStep;
        } else {
            hi = threshold;
            threshold = lo + (threshold - lo) * searchStep;
        }
        fit = robustFit(leastSquares, y, threshold, unconverged);
        ratio = aboveToBelowRatio(y, fit);
        // Stops once a step moves the threshold by less than 1e-5. The fit of the last threshold
        // is returned even if its ratio misses the target.
        if (std::abs(previous - threshold) < thresholdTolerance)
            break;
    }
    return fit;
}

// Debug aid: the last fit as text files beside the executable. Calls that
// overlap write one after the other.
void writeDumpFiles(const QVector<double> &x, const QVector<double> &y, const QVector<double> &baseline,
                    const QVector<double> &corrected, int fitted)
{
    // Nothing is written without debug output, without an application object to give the
    // directory, or with no fitted points. The last condition also keeps max_element and x[0] off
    // an empty range.
    if (!lcDataAlgorithms().isDebugEnabled() || !QCoreApplication::instance() || fitted == 0)
        return;
    static QMutex mutex;
    const QMutexLocker lock(&mutex);
    const QString folder = QCoreApplication::applicationDirPath();
    auto write = [&](const char *name, auto writeLines) {
        QFile file(folder + QLatin1String(name));
        // A file that cannot be opened is logged and skipped; the other files are still written.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
            qCDebug(lcDataAlgorithms) << "*** error *** while opening " << file.fileName();
            return;
        }
        QTextStream stream(&file);
        writeLines(stream);
    };
    const double largestY = *std::max_element(y.cbegin(), y.cbegin() + fitted);
    write("/baseline.txt", [&](QTextStream &out) {
        for (int i = 0; i < fitted; ++i)
            out << x[i] << ' ' << baseline[i] << '\n';
    });
    // Like baseline.txt, but preceded by one point at the first x and the largest fitted y.
    write("/baselineii.txt", [&](QTextStream &out) {
        out << x[0] << ' ' << largestY << '\n';
        for (int i = 0; i < fitted; ++i)
            out << x[i] << ' ' << baseline[i] << '\n';
    });
    write("/subbase.txt", [&](QTextStream &out) {
        for (int i = 0; i < fitted; ++i)
            out << x[i] << ' ' << corrected[i] << '\n';
    });
    // Only this file covers all points; the others stop at the fitted ones.
    write("/original.txt", [&](QTextStream &out) {
        for (int i = 0; i < x.size(); ++i)
            out << x[i] << ' ' << y[i] << '\n';
    });
}

} // namespace

QVector<double> subtractGoldindecBaseline(const QVector<double> &x, const QVector<double> &y, int decimation,
                                          int flags)
{
    // step is the larger of decimation and ceil(n / 5000). For example, 12000 points with
    // decimation 1 give step 3 and a 4000-point table.
    const int step = std::max(decimation, (y.size() + maxFitPoints - 1) / maxFitPoints);
    // Without thinning, or with unequal lengths (which goldindecBaseline returns as y), the direct
    // path runs. The return bit is cleared so that corrected values come back.
    if (step <= 1 || x.size() != y.size())
        return goldindecBaseline(x, y, flags & ~GoldindecReturnBaseline);

    RamanData<Wavenumbers> spectrum; // the unit plays no part here
    spectrum.x = x;
    spectrum.y = y;
    RamanData<Wavenumbers> table = decimatedSpectrum(spectrum, step);
    // The baseline itself is asked for on the table so that it can be interpolated onto every
    // original x. Other flag bits, such as dumping, pass through.
    table.y = goldindecBaseline(table.x, table.y, flags | GoldindecReturnBaseline);
    const QVector<double> baseline = resampleLinear(table, x).y;
    QVector<double> corrected = y;
    for (int i = 0; i < corrected.size(); ++i)
        corrected[i] -= baseline[i];
    return corrected;
}

QVector<double> goldindecBaseline(const QVector<double> &x, const QVector<double> &y, int flags)
{
    if (x.size() != y.size()) {
        qCWarning(lcDataAlgorithms) << "size of spec shift vec not equal size of intensity vec " << y.size()
                                    << x.size();
        return y;
    }
    const int n = y.size();
    const int fitted = std::min(n, maxFitPoints);
    if (n > maxFitPoints)
        qCDebug(lcDataAlgorithms) << "Abbruch " << maxFitPoints + 1 << " zeilen eingelesen\n";
    // Constructing a VectorXd from each map copies the first fitted points.
    const Eigen::VectorXd fitX = Eigen::Map<const Eigen::VectorXd>(x.constData(), fitted);
    const Eigen::VectorXd fitY = Eigen::Map<const Eigen::VectorXd>(y.constData(), fitted);
    UnconvergedFits unconverged;
    const Eigen::VectorXd fit = canCarryPolynomial(fitX, fitY, polynomialOrder)
        ? searchedBaseline(fitX, fitY, unconverged)
        : constantBaseline(fitY, polynomialOrder);
    // One report covers the whole search, however many thresholds it tried.
    UnconvergedFitsCollector::report(unconverged);

    // Points beyond the fitted range keep the last fitted value.
    QVector<double> baseline(n);
    QVector<double> corrected(n);
    for (int i = 0; i < n; ++i) {
        // With n = 0 the loop does not run, so fit(fitted - 1) is never read on an empty fit.
        baseline[i] = fit(std::min(i, fitted - 1));
        corrected[i] = y[i] - baseline[i];
    }
    if (flags & GoldindecWriteDumpFiles)
        writeDumpFiles(x, y, baseline, corrected, fitted);
    return (flags & GoldindecReturnBaseline) ? baseline : corrected;
}

Eigen::VectorXd robustPolynomialBaseline(const Eigen::VectorXd &y, const Eigen::VectorXd &x, int order,
                                         double threshold)
{
    // Here threshold is used as given, without the ratio search, and each call reports its own
    // fits.
    if (!canCarryPolynomial(x, y, order))
        return constantBaseline(y, order);
    UnconvergedFits unconverged;
    const Eigen::VectorXd fit = robustFit(PolynomialLeastSquares(x, order), y, threshold, unconverged);
    UnconvergedFitsCollector::report(unconverged);
    return fit;
}

void UnconvergedFits::add(const UnconvergedFits &other)
{
    count += other.count;
    fits += other.fits;
    // The counts add up; the change kept is the larger of the two.
    largestChange = std::max(largestChange, other.largestChange);
}

QString unconvergedFitsText(const UnconvergedFits &fits)
{
    return QStringLiteral("robust polynomial fit did not converge after %1 iterations in %2 of %3 fits, keeping "
                          "their last iteration; relative change left up to %4 (limit %5)")
        .arg(maxFitIterations)
        .arg(fits.count)
        .arg(fits.fits)
        .arg(fits.largestChange, 0, 'g', 2)
        .arg(convergenceLimit, 0, 'g', 2);
}

UnconvergedFitsCollector::UnconvergedFitsCollector()
    : m_outer(innermostCollector)
{
    // Pushes this collector, and the destructor pops it. Collectors must therefore end in reverse
    // order of creation, on the thread that made them.
    innermostCollector = this;
}

UnconvergedFitsCollector::~UnconvergedFitsCollector()
{
    innermostCollector = m_outer;
}

UnconvergedFits UnconvergedFitsCollector::collected() const
{
    return m_collected;
}

void UnconvergedFitsCollector::report(const UnconvergedFits &fits)
{
    // Without a collector, a run whose fits all converged stays silent.
    if (innermostCollector)
        innermostCollector->m_collected.add(fits);
    else if (fits.count > 0)
        qCWarning(lcDataAlgorithms).noquote() << unconvergedFitsText(fits);
}

// Chebyshev polynomials span the same space as the powers of x but keep
// B^T B well conditioned, so the normal equations stay accurate.
PolynomialLeastSquares::PolynomialLeastSquares(const Eigen::VectorXd &x, int order)
{
    const Eigen::Index n = x.size();
    const double first = x(0);
    const double last = x(n - 1);
    m_basis.resize(n, order + 1);
    for (Eigen::Index i = 0; i < n; ++i) {
        // Maps first to -1 and last to 1. For j >= 2 the columns follow the Chebyshev recurrence
        // T_j = 2 t T_{j-1} - T_{j-2}.
        const double t = 2 * (x(i) - last) / (last - first) + 1;
        m_basis(i, 0) = 1;
        if (order >= 1)
            m_basis(i, 1) = t;
        for (int j = 2; j <= order; ++j)
            m_basis(i, j) = 2 * t * m_basis(i, j - 1) - m_basis(i, j - 2);
    }
    // The Cholesky factor of B^T B is solved against B^T once, so each fittedValues call is two
    // matrix products.
    m_projection = (m_basis.transpose() * m_basis).llt().solve(m_basis.transpose());
}

Eigen::VectorXd PolynomialLeastSquares::fittedValues(const Eigen::VectorXd &y) const
{
    return m_basis * (m_projection * y);
}

template <XAxisUnit Unit>
RamanData<Unit> decimatedSpectrum(const RamanData<Unit> &data, int decimation)
{
    RamanData<Unit> result;
    // Unequal lengths give an empty result. 64-bit indices keep i + step from overflowing int.
    const qint64 n = data.x.size() == data.y.size() ? data.x.size() : 0;
    const qint64 step = std::max(decimation, 1);
    // Example: 10 points with step 3 keep indices 0, 3, 6 and 9, which is the reserved (10 + 2) /
    // 3 = 4.
    result.reserve(int((n + step - 1) / step));
    for (qint64 i = 0; i < n; i += step) {
        result.x.append(data.x[int(i)]);
        result.y.append(data.y[int(i)]);
    }
    return result;
}

template <XAxisUnit Unit>
RamanData<Unit> resampleLinear(const RamanData<Unit> &table, const QVector<double> &x)
{
    RamanData<Unit> result;
    result.x = x;
    result.y.resize(x.size());
    for (int i = 0; i < x.size(); ++i)
        result.y[i] = interpolateLinear(table, x[i]);
    return result;
}

// Instantiated for the three units so that other files can link to these templates.
template RamanData<RawPixels> decimatedSpectrum(const RamanData<RawPixels> &, int);
template RamanData<Wavelengths> decimatedSpectrum(const RamanData<Wavelengths> &, int);
template RamanData<Wavenumbers> decimatedSpectrum(const RamanData<Wavenumbers> &, int);

template RamanData<RawPixels> resampleLinear(const RamanData<RawPixels> &, const QVector<double> &);
template RamanData<Wavelengths> resampleLinear(const RamanData<Wavelengths> &, const QVector<double> &);
template RamanData<Wavenumbers> resampleLinear(const RamanData<Wavenumbers> &, const QVector<double> &);
