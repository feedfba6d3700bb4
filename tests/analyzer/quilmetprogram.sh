#!/usr/bin/env bash
# The built program under an X server (run through xvfb-run), with its own
# HOME and runtime folder: one window; a second start exits 0 and the first
# instance shows two windows; the same offscreen; closing the only window
# while the first library load still runs ends the program with 0.
set -u
quilmet=$1
topwindows=$2
demo=$(dirname "$quilmet")/../raman-libs/demo-minerals
source "$(dirname "$0")/../support/programtest.sh"

export HOME=$work/home
# No session bus: Qt's accessibility probe must not wait for one.
export DBUS_SESSION_BUS_ADDRESS=unix:path=$work/no-bus
mkdir -p "$HOME" "$work/run" "$work/run-offscreen"
chmod 700 "$work/run" "$work/run-offscreen"

windowCount() { "$topwindows" count Quilmet; }

waitForWindows() {
    for _ in $(seq 1 600); do
        [[ $(windowCount) -eq $1 ]] && return 0
        sleep 0.1
    done
    fail "expected $1 Quilmet windows, found $(windowCount)"
}

# Answers when the running instance has taken a second start's message.
secondStartExitsZero() {
    timeout 60 "$quilmet" >"$work/second.log" 2>&1
    local status=$?
    [[ $status -eq 0 ]] || { cat "$work/second.log"; fail "second start exited with $status"; }
}

export XDG_RUNTIME_DIR=$work/run
"$quilmet" >"$work/first.log" 2>&1 &
pids+=($!)
waitForWindows 1
secondStartExitsZero
waitForWindows 2
kill -0 "${pids[0]}" || fail "first instance ended"

export XDG_RUNTIME_DIR=$work/run-offscreen
QT_QPA_PLATFORM=offscreen "$quilmet" >"$work/offscreen.log" 2>&1 &
pids+=($!)
sleep 3
kill -0 "${pids[1]}" || { cat "$work/offscreen.log"; fail "offscreen instance ended"; }
QT_QPA_PLATFORM=offscreen secondStartExitsZero
[[ $(windowCount) -eq 2 ]] || fail "an offscreen start showed a window"

kill "${pids[@]}" 2>/dev/null
wait 2>/dev/null
pids=()
waitForWindows 0

# A library of some thousand copies of the demo spectra, listed in the
# program's settings; without its cache the first load takes seconds.
export HOME=$work/home-long XDG_RUNTIME_DIR=$work/run-long
mkdir -p "$HOME/.config/org.quilmet" "$XDG_RUNTIME_DIR" "$work/long-library"
chmod 700 "$XDG_RUNTIME_DIR"
/usr/bin/python3 - "$demo" "$work/long-library" <<'PY'
import pathlib, shutil, sys
source, target = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
for number, spectrum in enumerate(sorted(source.glob('*.txt'))):
    stem = spectrum.name.rsplit('__', 1)[0]
    for copy in range(120):
        shutil.copyfile(spectrum, target / f'{stem}__{700000 + number * 1000 + copy}.txt')
PY
printf '[Paths]\nLibraryPaths\\1\\Path=%s\nLibraryPaths\\1\\Enabled=true\nLibraryPaths\\size=1\n' \
    "$work/long-library" >"$HOME/.config/org.quilmet/QuilmetApp.ini"

# Tries until the close reaches the window before the load has ended.
closedDuringLoad=false
for attempt in 1 2 3; do
    rm -f "$work/long-library"/cache.tar*
    QT_LOGGING_RULES="data.libraries.info=true" "$quilmet" >"$work/long.log" 2>&1 &
    pid=$!
    pids+=($pid)
    waitForWindows 1
    loadEnded=$(grep -c "Raman library loaded successfully" "$work/long.log")
    "$topwindows" close Quilmet >/dev/null
    for _ in $(seq 1 1200); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$pid" 2>/dev/null && fail "the program did not end after its only window was closed"
    wait "$pid"
    status=$?
    [[ $status -eq 0 ]] || { tail -40 "$work/long.log"; fail "closing during the load exited with $status"; }
    if [[ $loadEnded -eq 0 ]]; then
        closedDuringLoad=true
        break
    fi
done
$closedDuringLoad || fail "the load always ended before the window could be closed"

echo "1 passed, 0 failed"
