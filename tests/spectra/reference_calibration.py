"""numpy references for the calibration fit, the laser-line vertex and the Raman shift.

Input: {"fits": [[x, y], ...], "vertices": [[x3, y3], ...], "shifts": [[laser, x], ...]}
Output: {"fits": [[c2, c1, c0], ...], "vertices": [v, ...], "shifts": [[shift, ...], ...]}
"""
import json
import sys

import numpy as np


def main():
    data = json.load(sys.stdin)['input']
    fits = [list(np.polyfit(np.array(x), np.array(y), 2)) for x, y in data['fits']]
    vertices = []
    for x, y in data['vertices']:
        c2, c1, _ = np.polyfit(np.array(x), np.array(y), 2)
        vertices.append(-c1 / (2.0 * c2))
    shifts = [list(1e7 / laser - 1e7 / np.array(x)) for laser, x in data['shifts']]
    json.dump({'output': {'fits': fits, 'vertices': vertices, 'shifts': shifts}}, sys.stdout)


main()
