"""scipy peer of bench_savitzkygolay: savgol_filter(..., mode='nearest')."""
import os

import numpy as np
from scipy.signal import savgol_filter

import peertiming


def make_input(folder):
    rng = np.random.default_rng(3)
    x = 100.0 + 1.0 * np.arange(3200)
    y = 500.0 * np.exp(-((x - 1085.0) / 5.0) ** 2) + 0.05 * x + rng.normal(0.0, 4.0, x.size)
    np.savetxt(os.path.join(folder, 'spectrum.txt'), np.column_stack([x, y]), fmt='%.10g')


def cases(folder):
    y = np.loadtxt(os.path.join(folder, 'spectrum.txt'))[:, 1]
    return {
        'savgol_3200_order2_width11': lambda: savgol_filter(y, 11, 2, mode='nearest'),
        'savgol_3200_order4_width31': lambda: savgol_filter(y, 31, 4, mode='nearest'),
    }


if __name__ == '__main__':
    peertiming.run(make_input, cases)
