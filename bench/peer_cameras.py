"""numpy peer of bench_cameras: one copy of a full 16-bit sensor frame
(np.copyto is a memcpy), against which the video frame rate is measured.
"""
import numpy as np

import peertiming

FULL = (3520, 4656)


def make_input(folder):
    pass


def cases(folder):
    source = np.random.default_rng(1).integers(0, 65535, FULL, dtype=np.uint16)
    target = source.copy()  # touched, as the frames of ours are
    copy = lambda: np.copyto(target, source)
    return {
        'video_full_4656x3520': copy,
        'memcpy_full_4656x3520': copy,
    }


if __name__ == '__main__':
    peertiming.run(make_input, cases)
