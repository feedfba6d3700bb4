"""Reference peak vertices: numpy.polyfit of a parabola on each peak's window.

Input: {"x": [...], "y": [...] (non-negative), "fitPoints": int, "tops": [index, ...]}.
The window of the top at index i reaches w points to each side, where w grows
from 1 while w < fitPoints, i - w > 0 and y[i - w] > 0.67 y[i]; it is cut at
the last point. The parabola is fitted in u = x - x[i - w].
Output: one {"position": vertex, "width": zero-crossing distance / (2 sqrt 2)}
per top.
"""
import json
import math
import sys

import numpy as np


def vertex(x, y, fit_points, i):
    w = 1
    while w < fit_points and i - w > 0 and y[i - w] > 0.67 * y[i]:
        w += 1
    lo, hi = i - w, min(i + w, len(x) - 1)
    x0 = x[lo]
    c2, c1, c0 = np.polyfit(x[lo:hi + 1] - x0, y[lo:hi + 1], 2)
    width = 0.5 * (-math.sqrt(c1 * c1 - 4 * c2 * c0) / (math.sqrt(2.0) * c2))
    return {'position': x0 - c1 / (2 * c2), 'width': width}


def main():
    data = json.load(sys.stdin)['input']
    x = np.array(data['x'])
    y = np.array(data['y'])
    json.dump({'output': [vertex(x, y, data['fitPoints'], i) for i in data['tops']]}, sys.stdout)


main()
