"""Reference snapping of a line marker, vertex by numpy.polyfit.

Input: {"x": [...], "y": [...], "px": requested x, "mode": "max" or "min"}.
The sample i is the first with x >= px; the extremum k is searched among the
samples i-10 .. i+9 and the parabola fitted to k-5 .. k+4 in u = x - x[k],
both cut at the ends.
Output: [vertex x, vertex y].
"""
import json
import sys

import numpy as np


def main():
    data = json.load(sys.stdin)['input']
    x = np.array(data['x'])
    y = np.array(data['y'])
    i = int(np.searchsorted(x, data['px'], side='left'))
    lo, hi = max(i - 10, 0), min(i + 10, len(x))
    window = y[lo:hi]
    k = lo + int(np.argmax(window) if data['mode'] == 'max' else np.argmin(window))
    flo, fhi = max(k - 5, 0), min(k + 5, len(x))
    a, b, c = np.polyfit(x[flo:fhi] - x[k], y[flo:fhi], 2)
    dv = -b / (2 * a)
    json.dump({'output': [x[k] + dv, a * dv * dv + b * dv + c]}, sys.stdout)


main()
