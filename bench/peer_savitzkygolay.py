"""scipy peer of bench_savitzkygolay: savgol_filter(..., mode='nearest').

  peer_savitzkygolay.py make-input DIR   writes spectrum.txt (3,200 points)
  peer_savitzkygolay.py time DIR         prints {case: seconds per run} as JSON
"""
import json
import os
import sys
import timeit

import numpy as np
from scipy.signal import savgol_filter


def make_input(folder):
    rng = np.random.default_rng(3)
    x = 100.0 + 1.0 * np.arange(3200)
    y = 500.0 * np.exp(-((x - 1085.0) / 5.0) ** 2) + 0.05 * x + rng.normal(0.0, 4.0, x.size)
    np.savetxt(os.path.join(folder, 'spectrum.txt'), np.column_stack([x, y]), fmt='%.10g')


def time_cases(folder):
    y = np.loadtxt(os.path.join(folder, 'spectrum.txt'))[:, 1]
    cases = {
        'savgol_3200_order2_width11': lambda: savgol_filter(y, 11, 2, mode='nearest'),
        'savgol_3200_order4_width31': lambda: savgol_filter(y, 31, 4, mode='nearest'),
    }
    result = {}
    for name, case in cases.items():
        runs, total = timeit.Timer(case).autorange()
        result[name] = total / runs
    json.dump(result, sys.stdout)


if __name__ == '__main__':
    command, folder = sys.argv[1], sys.argv[2]
    make_input(folder) if command == 'make-input' else time_cases(folder)
