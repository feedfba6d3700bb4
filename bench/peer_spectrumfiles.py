"""numpy peer of bench_spectrumfiles."""
import os

import numpy as np

import peertiming


def make_input(folder):
    rng = np.random.default_rng(7)
    x = np.linspace(100.0, 3200.0, 5000)
    y = 1000.0 * np.exp(-((x - 1085.0) / 4.0) ** 2) + 200.0 + rng.normal(0.0, 5.0, x.size)
    with open(os.path.join(folder, 'spectrum.txt'), 'w') as out:
        out.write('# Name: benchmark\n')
        for xi, yi in zip(x, y):
            out.write('%g %g\n' % (xi, yi))


def rebin_like(x, y, width):
    # Linear resampling onto the bin centres: the closest numpy counterpart.
    grid = np.arange(np.trunc(x[0] / width), np.floor(x[-1] / width)) * width
    return grid, np.interp(grid, x, y)


def cases(folder):
    path = os.path.join(folder, 'spectrum.txt')
    data = np.loadtxt(path, comments='#')
    out = os.path.join(folder, 'written_peer.txt')
    return {
        'load_text_5000': lambda: np.loadtxt(path, comments='#'),
        'write_text_5000': lambda: np.savetxt(out, data, fmt='%g'),
        'rebin_5000': lambda: rebin_like(data[:, 0], data[:, 1], 1.25),
    }


if __name__ == '__main__':
    peertiming.run(make_input, cases)
