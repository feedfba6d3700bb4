#!/usr/bin/env bash
# Runs every benchmark program beside its numpy peer and prints both times
# per case and their ratio (ours / peer; below 1 means we are faster).
# A program without peer script carries its peers as cases "<case>@peer".
set -euo pipefail
build_dir=${1:-build}
bench_src=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
# The programs' and peers' own output goes to a log, so the table stays readable.
log="$(cd "$build_dir" && pwd)/bench.log"
: >"$log"
trap 'status=$?; rm -rf "$work"; [[ $status == 0 ]] || echo "failed; see $log" >&2; echo "log: $log"' EXIT

printf '%-28s %14s %14s %8s\n' case "ours (us)" "peer (us)" ratio
for program in "$build_dir"/bench/bench_*; do
    [[ -f "$program" && -x "$program" ]] || continue
    name=$(basename "$program")
    echo "== $name" >>"$log"
    peer="$bench_src/peer_${name#bench_}.py"
    input="$work/$name"
    mkdir -p "$input"
    # A benchmark without a peer script carries its comparison inside.
    if [[ -f "$peer" ]]; then
        /usr/bin/python3 "$peer" make-input "$input" >>"$log" 2>&1
    fi
    BENCH_INPUT_DIR="$input" QT_QPA_PLATFORM=offscreen "$program" \
        --benchmark_format=json --benchmark_out="$input/ours.json" >/dev/null 2>>"$log"
    if [[ -f "$peer" ]]; then
        /usr/bin/python3 "$peer" time "$input" >"$input/peer.json" 2>>"$log"
    else
        echo '{}' >"$input/peer.json"
    fi
    /usr/bin/python3 - "$input/ours.json" "$input/peer.json" <<'PY'
import json, sys
# Of a repeated case only the median is kept.
ours = [case for case in json.load(open(sys.argv[1]))['benchmarks']
        if case.get('run_type') != 'aggregate' or case.get('aggregate_name') == 'median']
peer = json.load(open(sys.argv[2]))
scale = {'ns': 1e-3, 'us': 1.0, 'ms': 1e3, 's': 1e6}
standard = {'name', 'run_name', 'run_type', 'repetitions', 'repetition_index', 'threads', 'iterations',
            'real_time', 'cpu_time', 'time_unit', 'family_index', 'per_family_instance_index', 'aggregate_name',
            'aggregate_unit', 'error_occurred', 'error_message'}
def name_of(case):
    return case['name'].split('/')[0]  # without "/iterations:1/real_time"
for case in ours:
    name = name_of(case)
    if name.endswith('@peer'):
        peer[name[:-len('@peer')]] = case['real_time'] * scale[case['time_unit']] * 1e-6
for case in ours:
    name = name_of(case)
    if name.endswith('@peer'):
        continue
    if case.get('error_occurred'):
        print('%-28s %s' % (name, 'failed: ' + case.get('error_message', '')))
        continue
    mine = case['real_time'] * scale[case['time_unit']]
    counters = ' '.join('%s=%.4g' % (k, v) for k, v in case.items() if k not in standard)
    theirs = peer.get(name)
    if not theirs:
        print('%-28s %14.1f %14s %8s  %s' % (name, mine, '-', '-', counters))
    else:
        theirs *= 1e6
        print('%-28s %14.1f %14.1f %8.2f  %s' % (name, mine, theirs, mine / theirs, counters))
PY
done
