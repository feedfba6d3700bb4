"""numpy peer of bench_savedata: the raw sensor frame file of one location
written and read with numpy (the only part of a measurement folder with a
numpy counterpart; the other cases print "-").
"""
import os

import numpy as np

import peertiming

SHAPE = (3520, 4656)


def make_input(folder):
    rng = np.random.default_rng(3)
    frame = rng.integers(900, 1100, SHAPE, dtype='<u2')
    frame[:, 2000:2010] += 20000  # a strong line
    frame.tofile(os.path.join(folder, 'frame.raw'))


def write_synced(frame, path):
    # The folder writer syncs every file to disk before it renames it.
    with open(path, 'wb') as out:
        frame.tofile(out)
        out.flush()
        os.fsync(out.fileno())


def cases(folder):
    frame = np.fromfile(os.path.join(folder, 'frame.raw'), dtype='<u2')
    out = os.path.join(folder, 'frame_peer.raw')
    return {'store_one_frame': lambda: write_synced(frame, out)}


if __name__ == '__main__':
    peertiming.run(make_input, cases)
