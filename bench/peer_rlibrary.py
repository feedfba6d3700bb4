"""numpy peer of bench_rlibrary: the correlation scores of one query against
a whole library as one matrix-vector product on the common grid.

The inputs are synthetic libraries of mineral-like spectra, 3,000 points each
(x = 100 + i 1/cm): library_<n>.f64 holds n rows of y values (little-endian
doubles), query.f64 one more row.
"""
import os

import numpy as np

import peertiming

SIZES = (1000, 5000, 10000)
POINTS = 3000


def mineral(rng, x):
    y = 0.05 + 0.02 * np.exp(-(x - 100.0) / 1500.0) + rng.normal(0.0, 0.002, x.size)
    for _ in range(rng.integers(3, 9)):
        centre, height, width = rng.uniform(150, 3000), rng.uniform(0.1, 1.0), rng.uniform(3, 9)
        y += height / (1.0 + ((x - centre) / width) ** 2)
    return y


def make_input(folder):
    x = 100.0 + np.arange(POINTS, dtype=np.float64)
    rng = np.random.default_rng(11)
    library = np.array([mineral(rng, x) for _ in range(max(SIZES))])
    for n in SIZES:
        library[:n].astype('<f8').tofile(os.path.join(folder, 'library_%d.f64' % n))
    (library[17] + 0.5 * library[4242]).astype('<f8').tofile(os.path.join(folder, 'query.f64'))


def cases(folder):
    query = np.fromfile(os.path.join(folder, 'query.f64'), dtype='<f8')
    result = {}
    for n in SIZES:
        library = np.fromfile(os.path.join(folder, 'library_%d.f64' % n), dtype='<f8').reshape(n, POINTS)
        norms = np.sqrt((library ** 2).sum(axis=1))  # prepared once per load, as the library does

        def scores(library=library, norms=norms):
            q = query / np.sqrt((query ** 2).sum() / 10.0)
            return 10.0 * (library @ q) / (norms * np.sqrt((q ** 2).sum()))

        result['correlations_%d' % n] = scores
    return result


if __name__ == '__main__':
    peertiming.run(make_input, cases)
