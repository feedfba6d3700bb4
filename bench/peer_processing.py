"""numpy/scipy peer of bench_processing: the same background removals."""
import os

import numpy as np
from numpy.polynomial import chebyshev
from scipy.interpolate import CubicSpline

import peertiming

SIZES = (1000, 3200, 10000)
CONTROL_POINTS = np.array([110.0, 350, 580, 900, 1350, 1850, 2200, 2600, 3050, 3600, 4050])


def make_input(folder):
    rng = np.random.default_rng(7)
    for n in SIZES:
        x = np.linspace(100.0, 4098.75, n)
        y = 2000.0 * np.exp(-(x - 100.0) / 900.0) + 400.0 + rng.normal(0.0, 3.0, n)
        for position, height, width in ((465, 900, 5), (1085, 1500, 4), (1600, 600, 7), (2900, 450, 12)):
            y += height / (1.0 + ((x - position) / width) ** 2)
        with open(os.path.join(folder, 'spectrum_%d.txt' % n), 'w') as out:
            for xi, yi in zip(x, y):
                out.write('%.10g %.10g\n' % (xi, yi))


def robust_fit(basis, projection, y, threshold):
    ymax = y.max()
    half = (ymax - y.min()) * 0.5
    scaled = (y - ymax) / half + 1.0
    cost = 0.495 * threshold ** 3
    fit = basis @ (projection @ scaled)
    previous = np.ones_like(scaled)
    for _ in range(1000):
        if np.sum((fit - previous) ** 2) / np.sum(previous ** 2) <= 1e-9:
            break
        previous = fit
        r = scaled - fit
        shift = np.where(r >= threshold, -r - cost / (2.0 * np.maximum(r, threshold) ** 2), (2 * 0.495 - 1) * r)
        fit = basis @ (projection @ (scaled + shift))
    return (fit - 1.0) * half + ymax


def goldindec_baseline(x, y):
    t = 2.0 * (x - x[-1]) / (x[-1] - x[0]) + 1.0
    basis = chebyshev.chebvander(t, 8)
    projection = np.linalg.solve(basis.T @ basis, basis.T)
    lo, hi, threshold = 0.0, 1.0, 0.382

    def fit_and_ratio(s):
        fit = robust_fit(basis, projection, y, s)
        above = np.count_nonzero(y >= fit)
        return fit, above / (y.size - above) if above < y.size else np.inf

    fit, ratio = fit_and_ratio(threshold)
    while abs(ratio - 3.710508112499999) > 0.0001:
        previous = threshold
        if ratio - 3.710508112499999 > 0.0001:
            lo, threshold = threshold, threshold + (hi - threshold) * 0.382
        else:
            hi, threshold = threshold, lo + (threshold - lo) * 0.382
        fit, ratio = fit_and_ratio(threshold)
        if abs(previous - threshold) < 1e-5:
            break
    return fit


def subtract_goldindec(x, y, decimation):
    decimation = max(decimation, -(-y.size // 5000))
    if decimation == 1:
        return y - goldindec_baseline(x, y)
    return y - np.interp(x, x[::decimation], goldindec_baseline(x[::decimation], y[::decimation]))


def support_points(x, y, order):
    m = (x.size - 1) // 2
    bx = x[:2 * m].reshape(m, 2).mean(axis=1)
    by = y[:2 * m].reshape(m, 2).mean(axis=1)
    ymin, ymax = by.min(), by.max()
    r = 1
    while r < 0.25 * m and (by[r] > by[r - 1] or by[r] - ymin < 0.025 * (ymax - ymin)):
        r += 1
    lowest = by[r:max(int(0.33 * m), r + 1)].min()
    first = 0
    while first < 0.25 * m and by[first] < lowest:
        first += 1
    first = max(first, 1)
    length = (m - first) // order
    picks = [first + j * length + np.argmin(by[first + j * length:first + (j + 1) * length]) for j in range(order)]
    kx = np.append(bx[picks], bx[-1] + 0.5 * (bx[-1] - bx[0]))
    ky = np.append(by[picks], by[-1])
    return kx, ky


def subtract_spline(x, y, order, move_points):
    kx, ky = support_points(x, y, order)
    baseline = CubicSpline(kx, ky, bc_type='natural')(x)
    if move_points:
        threshold = -0.005 * y.max()
        residual = y - baseline
        for _ in range(order - 2):
            k = np.searchsorted(x, 0.5 * (kx[1] + kx[2]))
            if k + 1 >= x.size:
                break
            j = k + 1 + np.argmin(residual[k + 1:])
            if residual[j] > threshold:
                break
            p = np.argmin(np.abs(kx - x[j]))
            kx[p], ky[p] = x[j], y[j]
            baseline = CubicSpline(kx, ky, bc_type='natural')(x)
            residual = y - baseline
    return y - baseline


def subtract_control_points(x, y, points):
    return y - CubicSpline(points, np.interp(points, x, y), bc_type='natural')(x)


def cases(folder):
    spectra = {n: np.loadtxt(os.path.join(folder, 'spectrum_%d.txt' % n)) for n in SIZES}
    x, y = spectra[3200][:, 0], spectra[3200][:, 1]
    cases = {
        'ident_3200': lambda: subtract_goldindec(x, y, 16),
        'widget_spline_3200': lambda: subtract_spline(x, y, 8, True),
        'widget_goldindec_3200': lambda: subtract_goldindec(x, y, 4),
    }
    for n, data in spectra.items():
        xn, yn = data[:, 0], data[:, 1]
        cases['goldindec_%d' % n] = lambda xn=xn, yn=yn: subtract_goldindec(xn, yn, 1)
        cases['spline_%d' % n] = lambda xn=xn, yn=yn: subtract_spline(xn, yn, 8, True)
        cases['controlpoints_%d' % n] = lambda xn=xn, yn=yn: subtract_control_points(xn, yn, CONTROL_POINTS)
    return cases


if __name__ == '__main__':
    peertiming.run(make_input, cases)
