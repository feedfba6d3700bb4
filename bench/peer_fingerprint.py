"""numpy/scipy peer of bench_fingerprint.

Only the fingerprinting has a counterpart: scipy's find_peaks with a
prominence of 25 noise estimates, then numpy.polyfit of a parabola over each
peak's top. Comparing and merging fingerprints have none and print "-".
"""
import os

import numpy as np
from scipy.signal import find_peaks

import peertiming

# Three library-like spectra on the common 1.25 1/cm grid, 3,200 points each:
# two minerals and a measured mixture of both with shifted, broadened lines.
MINERAL_A = [(206, 0.35), (264, 0.2), (355, 0.5), (464, 1.0), (696, 0.1), (795, 0.12), (1082, 0.3), (1160, 0.08)]
MINERAL_B = [(155, 0.4), (282, 0.3), (417, 0.15), (511, 0.2), (713, 0.6), (1086, 1.0), (1435, 0.1), (1750, 0.07),
             (2520, 0.05)]


def spectrum(lines, width, shift, seed):
    rng = np.random.default_rng(seed)
    x = 100.0 + 1.25 * np.arange(3200)
    y = 0.02 + rng.normal(0.0, 0.004, x.size)
    for centre, height in lines:
        y += height * np.exp(-0.5 * ((x - centre - shift) / width) ** 2)
    return x, y / y.max()


def write(folder, name, x, y):
    with open(os.path.join(folder, name), 'w') as out:
        for xi, yi in zip(x, y):
            out.write('%.10g %.10g\n' % (xi, yi))


def make_input(folder):
    write(folder, 'mineral_a.txt', *spectrum(MINERAL_A, 4.0, 0.0, 1))
    write(folder, 'mineral_b.txt', *spectrum(MINERAL_B, 5.0, 0.0, 2))
    x, ya = spectrum(MINERAL_A, 5.0, 1.5, 3)
    _, yb = spectrum(MINERAL_B, 6.0, -1.0, 4)
    write(folder, 'mixture.txt', x, (ya + 0.7 * yb) / (ya + 0.7 * yb).max())


def noise_estimate(y):
    k = len(y) // 128 if len(y) // 128 >= 5 else 4
    chunks = y[:(len(y) - 1) // k * k].reshape(-1, k)
    deviations = np.sqrt(((chunks - chunks.mean(axis=1, keepdims=True)) ** 2).sum(axis=1)) / k
    deviations = np.sort(deviations[deviations > 0])
    return deviations[len(deviations) // 4] if len(deviations) else 0.0


def fingerprint(x, y):
    noise = noise_estimate(y)
    tops, _ = find_peaks(np.maximum(y, 0.0), height=max(25 * noise, 0.005), prominence=25 * noise, wlen=27)
    peaks = []
    for i in tops[:256]:
        window = slice(max(i - 2, 0), i + 3)
        c2, c1, _ = np.polyfit(x[window] - x[window.start], y[window], 2)
        peaks.append(x[window.start] - c1 / (2 * c2))
    return peaks


def cases(folder):
    data = np.loadtxt(os.path.join(folder, 'mixture.txt'))
    x, y = data[:, 0], data[:, 1]
    return {'fingerprint_3200': lambda: fingerprint(x, y)}


if __name__ == '__main__':
    peertiming.run(make_input, cases)
