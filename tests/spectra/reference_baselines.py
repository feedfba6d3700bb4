"""Reference values for the baseline algorithms.

Input: a list of cases, each an object with "kind" and its data:
  "spline":  natural cubic spline through knots "kx", "ky", evaluated at "x"
             (scipy CubicSpline, extrapolating the end pieces)
  "interp":  polyline of the table "tx", "ty" at "x", held constant outside
             (numpy.interp)
  "polyfit": least-squares polynomial of "order" through "x", "y", evaluated
             at x (numpy.polynomial.polynomial.polyfit on x mapped onto [-1, 1])
Output: one list of values per case.
"""
import json
import sys

import numpy as np
from numpy.polynomial import polynomial
from scipy.interpolate import CubicSpline


def evaluate(case):
    x = np.asarray(case['x'], dtype=float)
    if case['kind'] == 'spline':
        spline = CubicSpline(case['kx'], case['ky'], bc_type='natural', extrapolate=True)
        return spline(x)
    if case['kind'] == 'interp':
        return np.interp(x, case['tx'], case['ty'])
    t = 2.0 * (x - x[-1]) / (x[-1] - x[0]) + 1.0
    coefficients = polynomial.polyfit(t, case['y'], case['order'])
    return polynomial.polyval(t, coefficients)


def main():
    cases = json.load(sys.stdin)['input']
    json.dump({'output': [evaluate(case).tolist() for case in cases]}, sys.stdout)


main()
