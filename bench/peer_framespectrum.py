"""numpy peer of bench_framespectrum: the same reduction with numpy.partition
along the columns (only the 20 largest values of a column matter).
"""
import os

import numpy as np

import peertiming

FULL = (3520, 4656)
REGION = (300, 4656)


def make_frame(shape, seed):
    rng = np.random.default_rng(seed)
    frame = rng.normal(1000.0, 30.0, shape)
    frame[:, 2000:2010] += 20000.0  # a strong line
    hits = rng.integers(0, frame.size, frame.size // 2000)
    frame.flat[hits] = rng.integers(5000, 65535, hits.size)  # hot pixels and cosmic rays
    return np.clip(frame, 0, 65535).astype('<u2')


def make_input(folder):
    make_frame(FULL, 1).tofile(os.path.join(folder, 'full.u16'))
    make_frame(REGION, 2).tofile(os.path.join(folder, 'region.u16'))


def reduce_frame(frame):
    height = frame.shape[0]
    m = min(20, height)
    columns = frame[:, :-1]
    top = np.sort(np.partition(columns, height - m, axis=0)[height - m:], axis=0)[::-1].astype(np.int64)
    threshold = 2 * top[m - 1]
    # dropped = 1 + number of leading top values (from the largest) above the threshold, capped at m
    above = np.cumprod(top[:m - 1] > threshold, axis=0).sum(axis=0)
    dropped = np.minimum(1 + above, m)
    keep = np.arange(m)[:, None] >= dropped[None, :]
    total = columns.sum(axis=0, dtype=np.int64) - top.sum(axis=0) + (top * keep).sum(axis=0)
    return total / 10000.0


def cases(folder):
    full = np.fromfile(os.path.join(folder, 'full.u16'), dtype='<u2').reshape(FULL)
    region = np.fromfile(os.path.join(folder, 'region.u16'), dtype='<u2').reshape(REGION)
    return {
        'frame_full_4656x3520': lambda: reduce_frame(full),
        'frame_region_4656x300': lambda: reduce_frame(region),
        'read_once_sum_4656x3520': lambda: full.sum(dtype=np.uint64),
    }


if __name__ == '__main__':
    peertiming.run(make_input, cases)
