#!/usr/bin/env bash
# The built program under an X server of its own, with its own HOME and XDG
# folders: one window; a second start exits 0 and the first instance shows two
# windows; the same offscreen; closing the only window while the first library
# load still runs ends the program with 0.
set -u
quilmet=$1
topwindows=$2
demo=$(dirname "$quilmet")/../raman-libs/demo-minerals
source "$(dirname "$0")/../support/programtest.sh"

startXServer
useHome home
socket=org.quilmet-QuilmetApp.socket

windowCount() { "$topwindows" count Quilmet; }
windowsAre() { [[ $(windowCount) -eq $1 ]]; }
waitForWindows() { waitFor "$1 Quilmet windows" windowsAre "$1"; }
listening() { [[ -S $XDG_RUNTIME_DIR/$socket ]]; }

# Answers when the running instance has taken a second start's message.
secondStartExitsZero() {
    timeout "$(secondsLeft)" "$quilmet" >"$work/second.log" 2>&1
    local status=$?
    [[ $status -eq 0 ]] || fail "second start exited with $status"
}

phase "first instance"
"$quilmet" >"$work/first.log" 2>&1 &
first=$!
pids+=($first)
alive=($first)
waitForWindows 1
phase "second start"
secondStartExitsZero
waitForWindows 2
checkAlive "the second start"

phase "offscreen instance"
export XDG_RUNTIME_DIR=$work/run-offscreen
mkdir -m 700 "$XDG_RUNTIME_DIR"
QT_QPA_PLATFORM=offscreen "$quilmet" >"$work/offscreen.log" 2>&1 &
offscreen=$!
pids+=($offscreen)
alive+=($offscreen)
waitFor "the offscreen instance's socket" listening
phase "offscreen second start"
QT_QPA_PLATFORM=offscreen secondStartExitsZero
checkAlive "the offscreen second start"
windowsAre 2 || fail "an offscreen start showed a window"

phase "ending both instances"
alive=()
kill "${pids[@]}" 2>/dev/null
wait "${pids[@]}" 2>/dev/null
pids=()
waitForWindows 0

# A library of some thousand copies of the demo spectra, listed in the
# program's settings; without its cache the first load takes seconds.
phase "copying a long library"
useHome long
mkdir -p "$XDG_CONFIG_HOME/org.quilmet" "$work/long-library"
timeout "$(secondsLeft)" /usr/bin/python3 - "$demo" "$work/long-library" <<'PY' || fail "copying the long library"
import pathlib, shutil, sys
source, target = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
for number, spectrum in enumerate(sorted(source.glob('*.txt'))):
    stem = spectrum.name.rsplit('__', 1)[0]
    for copy in range(120):
        shutil.copyfile(spectrum, target / f'{stem}__{700000 + number * 1000 + copy}.txt')
PY
printf '[Paths]\nLibraryPaths\\1\\Path=%s\nLibraryPaths\\1\\Enabled=true\nLibraryPaths\\size=1\n' \
    "$work/long-library" >"$XDG_CONFIG_HOME/org.quilmet/QuilmetApp.ini"

# Tries until the close reaches the window before the load has ended.
closedDuringLoad=false
for attempt in 1 2 3; do
    phase "closing during the load, attempt $attempt"
    rm -f "$work/long-library"/cache.tar*
    QT_LOGGING_RULES="data.libraries.info=true" "$quilmet" >"$work/long.log" 2>&1 &
    pid=$!
    pids+=($pid)
    alive=($pid)
    waitForWindows 1
    loadEnded=$(grep -c "Raman library loaded successfully" "$work/long.log")
    "$topwindows" close Quilmet >/dev/null
    alive=()
    waitFor "the program to end after its only window was closed" ended "$pid"
    wait "$pid"
    status=$?
    [[ $status -eq 0 ]] || fail "closing during the load exited with $status"
    if [[ $loadEnded -eq 0 ]]; then
        closedDuringLoad=true
        break
    fi
done
$closedDuringLoad || fail "the load always ended before the window could be closed"

phase "done"
echo "1 passed, 0 failed"
