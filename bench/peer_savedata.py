"""numpy peer of bench_savedata: the raw sensor frame file of one location
written and read with numpy (the only part of a measurement folder with a
numpy counterpart; the other cases print "-").

  peer_savedata.py make-input DIR   writes frame.raw (4656 x 3520, 16 bit)
  peer_savedata.py time DIR         prints {case: seconds per run} as JSON
"""
import json
import os
import sys
import timeit

import numpy as np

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


def time_cases(folder):
    path = os.path.join(folder, 'frame.raw')
    frame = np.fromfile(path, dtype='<u2')
    out = os.path.join(folder, 'frame_peer.raw')
    cases = {
        'store_one_frame': lambda: write_synced(frame, out),
    }
    result = {}
    for name, case in cases.items():
        runs, total = timeit.Timer(case).autorange()
        result[name] = total / runs
    json.dump(result, sys.stdout)


if __name__ == '__main__':
    command, folder = sys.argv[1], sys.argv[2]
    make_input(folder) if command == 'make-input' else time_cases(folder)
