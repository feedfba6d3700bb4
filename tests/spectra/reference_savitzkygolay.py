"""References for Savitzky-Golay smoothing.

"weights": exact rational centre weights for every (order, width) pair given,
from the discrete orthogonal (Gram) polynomials on -h..h:
w_j = sum_k P_k(0) P_k(j) / sum_i P_k(i)^2, evaluated in Fractions.
"smoothed": scipy.signal.savgol_filter(y, width, order, mode='nearest').

Input: {"weights": [[order, width], ...], "smoothed": [[order, width, [y...]], ...]}
Output: {"weights": [[w...], ...], "smoothed": [[s...], ...]}
"""
import json
import sys
from fractions import Fraction

import numpy as np
from scipy.signal import savgol_filter


def exact_weights(order, width):
    h = width // 2
    points = range(-h, h + 1)
    centre = h  # index of abscissa 0
    previous = [Fraction(0)] * width
    current = [Fraction(1)] * width
    weights = [Fraction(0)] * width
    current_norm = Fraction(width)
    previous_norm = None
    for k in range(order + 1):
        scale = current[centre] / current_norm
        for j in range(width):
            weights[j] += scale * current[j]
        # Monic three-term recurrence; symmetric points have no linear term.
        gamma = current_norm / previous_norm if previous_norm else Fraction(0)
        following = [x * current[j] - gamma * previous[j] for j, x in enumerate(points)]
        previous, current = current, following
        previous_norm, current_norm = current_norm, sum(v * v for v in following)
    return [float(w) for w in weights]


def main():
    data = json.load(sys.stdin)['input']
    weights = [exact_weights(order, width) for order, width in data['weights']]
    smoothed = [list(savgol_filter(np.array(y), width, order, mode='nearest'))
                for order, width, y in data['smoothed']]
    json.dump({'output': {'weights': weights, 'smoothed': smoothed}}, sys.stdout)


main()
