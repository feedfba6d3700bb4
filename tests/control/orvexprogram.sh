#!/usr/bin/env bash
# The built program on the simulated instrument under an X server of its own,
# with its own HOME, settings, data and runtime folder: it connects and shows
# its window; a second start shows "Anwendung läuft bereits", exits 0 once that
# box is answered, and one window stays; the log file copy has the thread
# column and no colour codes; closing the window ends it with 0. Then, without
# a hardware description, with one that does not load and with one with a bad
# field, the box "Keine Hardware-Konfiguration" comes before the window, and a
# description's fault is logged once.
set -u
orvex=$1
topwindows=$2
defaultDescription=$3
source "$(dirname "$0")/../support/programtest.sh"

startXServer
useHome home
export RAMAN_SIMULATED_INSTRUMENT=1
mkdir -p "$XDG_CONFIG_HOME/Vexlor"
settings=$XDG_CONFIG_HOME/Vexlor/RAMAN.ini
logs=$XDG_DATA_HOME/Vexlor/RAMAN/logs
mainTitle="Orvex 1.5.0"

windowCount() { "$topwindows" count "$1"; }
windowsAre() { [[ $(windowCount "$1") -eq $2 ]]; }

# closeUntil <title> <what> <command...>: waits for the command, asking the
# windows with the title to close, again every 5 s (a request can get lost on
# a loaded X server).
closeUntil() {
    local title=$1 what=$2
    shift 2
    closeAsked=-5
    waitFor "$what" askingToClose "$title" "$@"
}
askingToClose() {
    local title=$1
    shift
    if ((SECONDS - closeAsked >= 5)); then
        "$topwindows" close "$title" >/dev/null
        closeAsked=$SECONDS
    fi
    "$@"
}

# closeMainWindow <pid>: returns the exit status.
closeMainWindow() {
    closeUntil "$mainTitle" "process $1 to end after its window was closed" ended "$1"
    wait "$1"
}

phase "first instance"
cp "$defaultDescription" "$work/hardware.json"
printf '[General]\nHardwareDescriptionPath=%s\n' "$work/hardware.json" >"$settings"
"$orvex" >"$work/first.log" 2>&1 &
first=$!
pids+=($first)
alive=($first)
waitFor "the main window" windowsAre "$mainTitle" 1
waitFor "the simulated instrument" grep -q "All motors referenced successfully" "$work/first.log"

phase "second start"
timeout "$(secondsLeft)" "$orvex" >"$work/second.log" 2>&1 &
second=$!
pids+=($second)
waitFor "the box of a second start" windowsAre "Anwendung läuft bereits" 1
closeUntil "Anwendung läuft bereits" "the second start to end after its box was answered" ended "$second"
wait "$second"
status=$?
[[ $status -eq 0 ]] || fail "second start exited with $status"
grep -q "start sequence completed" "$work/second.log" && fail "the second start built a main window"
windowsAre "$mainTitle" 1 || fail "expected one main window after the second start"
checkAlive "the second start"

phase "log files"
# One file per start; the first one's holds what came after its handler.
[[ $(ls "$logs" | wc -l) -eq 2 ]] || fail "expected two log files: $(ls "$logs")"
firstLog=$(grep -l "start sequence completed" "$logs"/*.log)
[[ -n $firstLog ]] || fail "no log file holds the start"
grep -qE '^Main     \| T: +[0-9]+\.[0-9]{3}s \|  info \| system: start sequence completed$' "$firstLog" \
    || fail "no plain start line in $firstLog"
grep -qE '^Cameras  \| ' "$firstLog" || fail "no line of the camera thread in $firstLog"
grep -q $'\033' "$firstLog" && fail "colour codes in $firstLog"
grep -q "Orvex version" "$firstLog" && fail "a line from before the handler in $firstLog"
grep -q $'\033\[32m info\033\[0m | \033\[1msystem\033\[0m: start sequence completed' "$work/first.log" \
    || fail "no coloured start line on standard error"

phase "closing the main window"
alive=()
closeMainWindow "$first"
status=$?
[[ $status -eq 0 ]] || fail "closing the window exited with $status"
grep -q "destroying spectrometer device" "$work/first.log" || fail "the device was not destroyed"

# No description set, one that does not load, and one with a bad field.
noConfigPass="No config file set up, not attempting to connect"
passesAbove() { [[ $(grep -c "$noConfigPass" "$work/unconfigured.log") -gt $1 ]]; }
sed 's/"filterWheelStep": 51200/"filterWheelStep": "51200"/' "$defaultDescription" >"$work/bad-field.json"
for description in "" "$work/missing.json" "$work/bad-field.json"; do
    phase "hardware description '$description'"
    printf '[General]\nHardwareDescriptionPath=%s\n' "$description" >"$settings"
    "$orvex" >"$work/unconfigured.log" 2>&1 &
    pid=$!
    pids+=($pid)
    alive=($pid)
    waitFor "the box about the hardware description '$description'" \
        windowsAre "Keine Hardware-Konfiguration" 1
    windowsAre "$mainTitle" 0 || fail "the main window came before the box"
    phase "answering the box"
    closeUntil "Keine Hardware-Konfiguration" "the main window without a description" windowsAre "$mainTitle" 1
    # Some time with the window up: Qt never deletes the fade-in animation of
    # a line edit's clear button still running at the end.
    if [[ -z $description ]]; then
        phase "reconnect passes"
        passes=$(grep -c "$noConfigPass" "$work/unconfigured.log")
        waitFor "reconnect passes with the window up" passesAbove $((passes + 2))
    else
        # Long enough for four reconnect passes, which say nothing more.
        phase "reconnect passes, said once"
        sleep 2
        said=$(grep -c "the motor controller card stays disconnected" "$work/unconfigured.log")
        [[ $said -eq 1 ]] || fail "the unconnected card was logged $said times"
    fi
    if [[ $description == */bad-field.json ]]; then
        grep -q 'filterWheelStep is not a whole number: "51200"' "$work/unconfigured.log" \
            || fail "the log does not name the bad field"
    fi
    phase "closing the main window"
    alive=()
    closeMainWindow "$pid"
    status=$?
    [[ $status -eq 0 ]] || fail "without a description '$description' it exited with $status"
done

phase "done"
echo "1 passed, 0 failed"
