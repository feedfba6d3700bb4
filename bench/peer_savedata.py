"""numpy peer of bench_savedata: the raw sensor frame file of one location
written and read with numpy (the only part of a measurement folder with a
numpy counterpart; the other cases print "-"), and the metadata of a
measurement of 20,000 locations read with Python's json module.
"""
import json
import os

import numpy as np

import peertiming

SHAPE = (3520, 4656)


MANY_LOCATIONS = 20000


def make_input(folder):
    many = os.path.join(folder, 'many')
    sectors = [{'exposure_objective': '10x',
                'identification_data': {'mineral_final_identification': 'Quarz %d' % k}}
               for k in range(MANY_LOCATIONS)]
    os.makedirs(many)
    with open(os.path.join(many, 'metadata.json'), 'w') as out:
        json.dump({'save_data_version': 11, 'sectors': sectors}, out)
    for k in range(1, MANY_LOCATIONS + 1):
        os.mkdir(os.path.join(many, 'Location%d' % k))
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


def load_locations(folder):
    # The JSON and one look into every location folder, as the reader does.
    with open(os.path.join(folder, 'metadata.json')) as source:
        sectors = json.load(source)['sectors']
    return [(s, os.path.isdir(os.path.join(folder, 'Location%d' % (k + 1)))) for k, s in enumerate(sectors)]


def cases(folder):
    many = os.path.join(folder, 'many')
    frame = np.fromfile(os.path.join(folder, 'frame.raw'), dtype='<u2')
    out = os.path.join(folder, 'frame_peer.raw')
    return {'store_one_frame': lambda: write_synced(frame, out),
            'load_20000_locations': lambda: load_locations(many)}


if __name__ == '__main__':
    peertiming.run(make_input, cases)
