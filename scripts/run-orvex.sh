#!/usr/bin/env bash
# Starts Orvex on the simulated instrument (RAMAN_SIMULATED_INSTRUMENT=1) with
# settings, logs, measurements and a hardware description of its own under
# <build folder>/orvex-run/, so that a real installation stays untouched.
# Usage: run-orvex.sh <build folder>
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
source=$(cd "$(dirname "$0")/.." && pwd)
run=$build/orvex-run
mkdir -p "$run/config/Vexlor" "$run/data"

# A copy of the built-in description, kept across runs: the motor service
# dialog may change it.
description=$run/hardware-description.json
[[ -f $description ]] || cp "$source/resources/hardware-default-config.json" "$description"

# "HardwareDescriptionPath" in the [General] group of the settings, the other
# settings kept.
/usr/bin/python3 - "$run/config/Vexlor/RAMAN.ini" "$description" <<'PY'
import pathlib, string, sys

settings, value = pathlib.Path(sys.argv[1]), sys.argv[2]

def ini_string(text):
    # As QSettings reads it: quoted, with \\ and \" and \xhhhh for other than
    # printable ASCII (a hex digit right after such an escape escaped too).
    out, escaped = [], False
    for ch in text:
        if ch in '\\"':
            out.append('\\' + ch)
            escaped = False
        elif not (32 <= ord(ch) < 127) or (escaped and ch in string.hexdigits):
            units = ch.encode('utf-16-be')
            out += ['\\x%04x' % int.from_bytes(units[i:i + 2], 'big') for i in range(0, len(units), 2)]
            escaped = True
        else:
            out.append(ch)
            escaped = False
    return '"' + ''.join(out) + '"'

key = 'HardwareDescriptionPath'
line = key + '=' + ini_string(value)
lines = settings.read_text(encoding='latin-1').splitlines() if settings.exists() else []
if '[General]' not in lines:
    lines = ['[General]', line, ''] + lines
else:
    start = lines.index('[General]') + 1
    end = next((i for i in range(start, len(lines)) if lines[i].startswith('[')), len(lines))
    lines[start:end] = [line] + [l for l in lines[start:end] if not l.startswith(key + '=')]
settings.write_text('\n'.join(lines) + '\n', encoding='latin-1')
PY

export XDG_CONFIG_HOME=$run/config XDG_DATA_HOME=$run/data RAMAN_SIMULATED_INSTRUMENT=1
exec "$build/apps/control/orvex"
