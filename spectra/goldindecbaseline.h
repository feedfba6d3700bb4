#pragma once

#include "ramandata.h"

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
// point; x and y of different lengths give y unchanged.
QVector<double> goldindecBaseline(const QVector<double> &x, const QVector<double> &y, int flags);

// One fit with the asymmetric truncated quadratic cost: points more than
// threshold (in y scaled onto [-1, 1]) above the fit barely pull it up.
// threshold lies in (0, 1]. Input that cannot carry a polynomial of this order
// (fewer distinct x than coefficients, constant y, non-finite values) gives a
// constant baseline at the lowest finite y, with a warning.
Eigen::VectorXd robustPolynomialBaseline(const Eigen::VectorXd &y, const Eigen::VectorXd &x, int order,
                                         double threshold);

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
