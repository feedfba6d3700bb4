"""Python peer of bench_browser: a plain breadth-first walk over 10,000
measurement folders (three locations each) that stops at folders holding
"metadata.json", parses it and reads the locations' "calibration_lines.txt",
as the metadata load does; and one keystroke's filter and sort of the rows.
"""
import collections
import json
import os

import peertiming

YEARS = 100
PER_YEAR = 100
OWNERS = ['Sammlung Nord', 'Nordmuseum', 'Süd', 'Institut West', 'Privat']
MINERALS = ['Quarz', 'Calcit', 'Gips', 'Dolomit', 'Hämatit', 'Rutil']


def make_input(folder):
    root = os.path.join(folder, 'tree')
    for year in range(YEARS):
        for m in range(PER_YEAR):
            n = year * PER_YEAR + m
            measurement = os.path.join(root, 'y%03d' % year, 'm%03d' % m)
            os.makedirs(measurement)
            sectors = []
            for k in range(1, 4):
                location = os.path.join(measurement, 'Location%d' % k)
                os.mkdir(location)
                with open(os.path.join(location, 'calibration_lines.txt'), 'w') as out:
                    out.write('546.0746 512.25\n585.2488 1800.5\n640.2248 3900.75\n')
                sectors.append({'exposure_objective': '10x',
                                'exposure_data': {'exp_time': 10, 'gain': 100},
                                'identification_data': {
                                    'mineral_final_identification': MINERALS[(n + k) % len(MINERALS)]}})
            metadata = {'save_data_version': 11, 'created_as_version': 11,
                        'owner': OWNERS[n % len(OWNERS)], 'collection_name': 'Sammlung %d' % (n % 7),
                        'collection_id': 'N-%d' % n, 'unique_ident': '%08x-0000-4000-8000-%012x' % (n, n),
                        'created_date': '2020-01-01T10:00:00', 'saved_date': '2021-02-03T04:05:06',
                        'rating': n % 6 - 1 if n % 6 else -1, 'sectors': sectors}
            with open(os.path.join(measurement, 'metadata.json'), 'w') as out:
                json.dump(metadata, out)


def read_calibration_lines(path):
    lines = []
    with open(path) as source:
        for line in source:
            parts = line.split()
            if len(parts) == 2:
                lines.append((float(parts[1]), float(parts[0])))
    return lines


def walk(root):
    rows = []
    pending = collections.deque(['.'])
    while pending:
        relative = pending.popleft()
        full = os.path.join(root, relative)
        metadata_path = os.path.join(full, 'metadata.json')
        if os.path.isfile(metadata_path):
            with open(metadata_path, 'rb') as source:
                metadata = json.load(source)
            for k in range(1, len(metadata.get('sectors', [])) + 1):
                read_calibration_lines(os.path.join(full, 'Location%d' % k, 'calibration_lines.txt'))
            rows.append(metadata)
            continue
        try:
            entries = sorted((e for e in os.scandir(full) if e.is_dir()), key=lambda e: -e.stat().st_mtime)
        except OSError:
            continue
        pending.extend(os.path.join(relative, e.name) for e in entries)
    return rows


def refilter(rows, text):
    def accepted(row):
        identified = sum(1 for s in row['sectors'] if s['identification_data']['mineral_final_identification'])
        rating = row.get('rating', -1)
        return identified > 0 and (rating == -1 or rating >= 1) and text.lower() in row['owner'].lower()
    return sorted((r for r in rows if accepted(r)), key=lambda r: r.get('rating', -1))


def cases(folder):
    root = os.path.join(folder, 'tree')
    rows = walk(root)
    texts = ['nor', 'nord']
    state = {'i': 0}

    def keystroke():
        state['i'] += 1
        return refilter(rows, texts[state['i'] % 2])
    return {'scan_10000': lambda: walk(root),
            'scan_10000_widget': lambda: walk(root),
            'keystroke_refilter_10000': keystroke}


if __name__ == '__main__':
    peertiming.run(make_input, cases)
