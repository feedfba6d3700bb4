"""Peer of bench_libraryinstall: a downloaded library archive of 5000 RRUFF
text spectra of 1500 points, extracted with Python's zipfile and turned into
a cache archive by the cache peer."""
import os
import tempfile
import zipfile

import numpy as np

import peer_librarycache
import peertiming

COUNT = 5000
POINTS = 1500


def make_input(folder):
    rng = np.random.default_rng(7)
    x = np.linspace(150.0, 1400.0, POINTS)
    with zipfile.ZipFile(os.path.join(folder, 'data.zip'), 'w', zipfile.ZIP_DEFLATED) as archive:
        for i in range(COUNT):
            centre = rng.uniform(200.0, 1300.0)
            y = 1000.0 * np.exp(-((x - centre) / 6.0) ** 2) + 50.0 + rng.normal(0.0, 3.0, POINTS)
            lines = ['##NAMES=M%d' % i, '##RRUFFID=R%06d' % i]
            lines += ['%.4f, %.4f' % (a, b) for a, b in zip(x, y)]
            lines.append('##END=')
            archive.writestr(peer_librarycache.spectrum_name(i) + '.txt', '\r\n'.join(lines) + '\r\n')


def install(folder):
    library = tempfile.mkdtemp(dir=folder)
    with zipfile.ZipFile(os.path.join(folder, 'data.zip')) as archive:
        archive.extractall(library)
    peer_librarycache.build(library, os.path.join(library, 'cache.tar'))


def cases(folder):
    return {'install_archive_5000x1500': lambda: install(folder)}


if __name__ == '__main__':
    peertiming.run(make_input, cases)
