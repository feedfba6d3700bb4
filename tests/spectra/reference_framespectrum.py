"""numpy transcription of the frame reduction: per column, sort, drop the
brightest value and every further one from the top above twice the m-th
largest (m = min(20, height), at most m values), sum the rest, / 10000.

Input: {"width": w, "height": h, "frame": [row-major values]}
Output: [y per column, the last column excluded]
"""
import json
import sys

import numpy as np


def reduce_frame(frame):
    height = frame.shape[0]
    m = min(20, height)
    result = []
    for column in np.sort(frame[:, :-1].astype(np.int64), axis=0).T:
        threshold = 2 * column[max(height - m, 0)]
        dropped = 1
        while dropped < m and column[height - dropped] > threshold:
            dropped += 1
        result.append(column[:height - dropped].sum() / 10000.0)
    return result


def main():
    data = json.load(sys.stdin)['input']
    frame = np.array(data['frame'], dtype=np.int64).reshape(data['height'], data['width'])
    json.dump({'output': reduce_frame(frame)}, sys.stdout)


main()
