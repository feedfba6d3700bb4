#pragma once

#include "ramandata.h"

#include <QString>
#include <QVector>

#include <Eigen/Dense>

// Bits of the flags of the iterative polynomial baseline.
enum GoldindecFlag {
    GoldindecReturnBaseline = 1, // the baseline instead of the corrected values
    GoldindecWriteDumpFiles = 2  // baseline.txt, baselineii.txt, subbase.txt and original.txt beside the
                                 // executable, while debug output of "data.algorithms" is enabled
};

// Corrected y: y minus a polynomial baseline fitted to every decimation-th
// point and interpolated linearly in between. Long spectra are decimated
// further so that at most 5000 points enter the fit.
QVector<double> subtractGoldindecBaseline(const QVector<double> &x, const QVector<double> &y, int decimation,
                                          int flags);

// Order-8 polynomial baseline whose asymmetric cost threshold is searched so
// that about 3.71 times as many points lie on or above it as below. Only the
// first 5000 points are fitted; later points take the last fitted value.
// Returns the baseline or the corrected values (see GoldindecFlag), one per
// point; x and y of different lengths give y unchanged. Fits of the search
// that did not converge are reported once for the spectrum
// (UnconvergedFitsCollector::report).
QVector<double> goldindecBaseline(const QVector<double> &x, const QVector<double> &y, int flags);

// One fit with the asymmetric truncated quadratic cost: points more than
// threshold (in y scaled onto [-1, 1]) above the fit barely pull it up.
// threshold lies in (0, 1]. A fit that has not settled after 1000 iterations
// keeps its last one, reported as UnconvergedFitsCollector::report does.
// Input that cannot carry a polynomial of this order (fewer distinct x than
// coefficients, constant y, non-finite values) gives a constant baseline at
// the lowest finite y, with a warning.
Eigen::VectorXd robustPolynomialBaseline(const Eigen::VectorXd &y, const Eigen::VectorXd &x, int order,
                                         double threshold);

// The robust fits of a baseline that stopped at their iteration limit
// before they settled.
struct UnconvergedFits
{
    int count = 0;              // fits stopped at the limit
    int fits = 0;               // fits made
    double largestChange = 0.0; // relative change of the last iteration, the largest of those stopped

    void add(const UnconvergedFits &other);
};

// "robust polynomial fit did not converge after 1000 iterations in <count> of
// <fits> fits (...)", with how far they were from settling.
QString unconvergedFitsText(const UnconvergedFits &fits);

// A baseline whose fits did not all converge warns once per spectrum. While
// a collector lives on a thread, the baselines fitted there hand it what did
// not converge instead, so that a caller fitting many spectra (a live
// preview) says it once. The innermost collector of a thread collects.
class UnconvergedFitsCollector
{
public:
    UnconvergedFitsCollector();
    ~UnconvergedFitsCollector();
    UnconvergedFitsCollector(const UnconvergedFitsCollector &) = delete;
    UnconvergedFitsCollector &operator=(const UnconvergedFitsCollector &) = delete;

    UnconvergedFits collected() const;
    // Hands the fits to this thread's innermost collector. Without one, warns
    // with unconvergedFitsText when any of them stopped at the limit.
    static void report(const UnconvergedFits &fits);

private:
    UnconvergedFitsCollector *m_outer;
    UnconvergedFits m_collected;
};

// Least-squares polynomials of one order on fixed abscissae, which are scaled
// onto [-1, 1] by their first and last value; needs more distinct abscissae
// than the order.
class PolynomialLeastSquares
{
public:
    PolynomialLeastSquares(const Eigen::VectorXd &x, int order);
    // The fitted polynomial's values at the abscissae.
    Eigen::VectorXd fittedValues(const Eigen::VectorXd &y) const;

private:
    Eigen::MatrixXd m_basis;      // one polynomial per column, evaluated at x
    Eigen::MatrixXd m_projection; // (B^T B)^-1 B^T: the coefficients of the fit
};

// The points with index 0, decimation, 2 * decimation, ...; a decimation
// below 1 counts as 1.
template <XAxisUnit Unit>
RamanData<Unit> decimatedSpectrum(const RamanData<Unit> &data, int decimation);

// x unchanged, y the table's polyline at each x (interpolateLinear).
template <XAxisUnit Unit>
RamanData<Unit> resampleLinear(const RamanData<Unit> &table, const QVector<double> &x);
