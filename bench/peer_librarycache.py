"""numpy peer of bench_librarycache: a library folder of 5000 text spectra
of 3000 points, and its cache archive of big-endian (x, y) doubles."""
import io
import os
import tarfile

import numpy as np

import peertiming

COUNT = 5000
POINTS = 3000


def spectrum_name(i):
    return 'M%d__R%06d__Raman__532__0__unoriented__Raman_Data_Processed__%d' % (i, i, i)


def write_archive(path, members):
    # Plain ustar members, as the suite's archive reader expects.
    with tarfile.open(path, 'w', format=tarfile.USTAR_FORMAT) as tar:
        for name, data in members:
            info = tarfile.TarInfo(name)
            info.size = len(data)
            tar.addfile(info, io.BytesIO(data))


def make_input(folder):
    library = os.path.join(folder, 'library')
    os.makedirs(library, exist_ok=True)
    rng = np.random.default_rng(11)
    x = np.linspace(150.0, 1400.0, POINTS)
    members = []
    for i in range(COUNT):
        centre = rng.uniform(200.0, 1300.0)
        y = 1000.0 * np.exp(-((x - centre) / 6.0) ** 2) + 50.0 + rng.normal(0.0, 3.0, POINTS)
        lines = ['##NAMES=M%d' % i, '##RRUFFID=R%06d' % i]
        lines += ['%.4f, %.4f' % (a, b) for a, b in zip(x, y)]
        lines.append('##END=')
        with open(os.path.join(library, spectrum_name(i) + '.txt'), 'w') as out:
            out.write('\r\n'.join(lines) + '\r\n')
        # What the text parses to, as the suite stores it.
        parsed = np.column_stack((np.round(x, 4), np.round(y, 4)))
        members.append((spectrum_name(i) + '.bin', parsed.astype('>f8').tobytes()))
    write_archive(os.path.join(library, 'cache.tar'), members)


def build(library, target):
    members = []
    for name in sorted(os.listdir(library), key=str.lower):
        if name.lower().endswith('.txt'):
            data = np.loadtxt(os.path.join(library, name), comments='#', delimiter=',')
            members.append((name[:-4] + '.bin', data.astype('>f8').tobytes()))
    write_archive(target, members)


def read(archive):
    entries = []
    with tarfile.open(archive, 'r') as tar:
        for member in tar:
            if member.isfile():
                data = tar.extractfile(member).read()
                entries.append((member.name, np.frombuffer(data, dtype='>f8').reshape(-1, 2)))
    return entries


def cases(folder):
    library = os.path.join(folder, 'library')
    archive = os.path.join(library, 'cache.tar')
    return {
        'read_cache_5000x3000': lambda: read(archive),
        'build_cache_5000x3000': lambda: build(library, os.path.join(folder, 'peer-cache.tar')),
    }


if __name__ == '__main__':
    peertiming.run(make_input, cases)
