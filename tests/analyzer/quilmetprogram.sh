#!/usr/bin/env bash
# The built program under an X server (run through xvfb-run), with its own
# HOME and runtime folder: one window; a second start exits 0 and the first
# instance shows two windows; the same offscreen.
set -u
quilmet=$1
work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

export HOME=$work/home
mkdir -p "$HOME" "$work/run" "$work/run-offscreen"
chmod 700 "$work/run" "$work/run-offscreen"

windowCount() { xwininfo -root -tree | grep -c '"Quilmet": ('; }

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

echo "1 passed, 0 failed"
