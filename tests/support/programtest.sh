# Sourced by the program tests. The script gets a work folder for HOME and
# the XDG folders (useHome) and an X server of its own (startXServer); at exit
# the programs it started (pids) and the X server are killed and the folder is
# removed. One deadline holds for the whole script: ctest sets it below its
# own limit, so that a failure still prints what the programs logged.
set -u
deadline=${PROGRAM_TEST_DEADLINE:-600}
work=$(mktemp -d)
pids=()
# Programs that the waits need running: one that ends fails the wait at once.
alive=()
xserver=
display=

# The caller's display, language, platform and logging rules stay outside.
export LC_ALL=C.UTF-8
unset DISPLAY LANGUAGE QT_QPA_PLATFORM QT_LOGGING_RULES
# No session bus: Qt's accessibility probe must not wait for one.
export DBUS_SESSION_BUS_ADDRESS=unix:path=$work/no-bus

phase() { echo "$(date -u +%T) +${SECONDS}s $*"; }

# useHome <name>: HOME and the XDG folders of a fresh user in the work folder.
useHome() {
    export HOME=$work/$1
    export XDG_CONFIG_HOME=$HOME/config XDG_DATA_HOME=$HOME/data XDG_CACHE_HOME=$HOME/cache
    export XDG_RUNTIME_DIR=$HOME/run
    mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
}

stopXServer() {
    [[ -n $xserver ]] || return 0
    # On TERM the server removes its socket files itself.
    kill "$xserver" 2>/dev/null
    for _ in $(seq 1 50); do
        kill -0 "$xserver" 2>/dev/null || break
        sleep 0.1
    done
    kill -9 "$xserver" 2>/dev/null
    wait "$xserver" 2>/dev/null
    # A server that was killed leaves them behind; another one may have taken
    # the display number since.
    if [[ -n $display ]]; then
        [[ $(cat "/tmp/.X$display-lock" 2>/dev/null) -eq $xserver ]] && rm -f "/tmp/.X$display-lock"
        grep -q "@/tmp/.X11-unix/X$display\$" /proc/net/unix || rm -f "/tmp/.X11-unix/X$display"
    fi
    xserver=
}

cleanup() {
    if ((${#pids[@]})); then
        kill -9 "${pids[@]}" 2>/dev/null
        wait "${pids[@]}" 2>/dev/null
    fi
    stopXServer
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' HUP INT TERM

fail() {
    phase "FAIL: $*"
    # What the programs and the X server logged, for a failure that is theirs.
    for log in "$work"/*.log; do
        [[ -s $log ]] && { echo "== $(basename "$log")"; tail -n 40 "$log"; }
    done
    if [[ -n $xserver && -n ${DISPLAY:-} ]]; then
        echo "== top-level windows of $DISPLAY"
        timeout 10 xwininfo -root -children 2>&1 | grep '"'
    fi
    exit 1
}

# For timeout, where 0 would mean none.
secondsLeft() { echo $((SECONDS < deadline ? deadline - SECONDS : 1)); }

checkAlive() {
    [[ -z $xserver ]] || kill -0 "$xserver" 2>/dev/null || fail "the X server ended while waiting for $1"
    local pid
    for pid in "${alive[@]}"; do
        kill -0 "$pid" 2>/dev/null && continue
        wait "$pid"
        fail "process $pid ended with status $? while waiting for $1"
    done
}

# waitFor <what> <command...>: runs the command until it succeeds.
waitFor() {
    local what=$1
    shift
    until "$@"; do
        checkAlive "$what"
        ((SECONDS < deadline)) || fail "the deadline of $deadline s passed while waiting for $what"
        sleep 0.1
    done
}

ended() { ! kill -0 "$1" 2>/dev/null; }

displayNumberWritten() { read -r display <"$work/display"; }
clientConnects() { xdpyinfo >/dev/null 2>&1; }

# An X server of its own. With -displayfd the server takes a display number
# whose sockets are free (xvfb-run -a looks at lock files only) and writes it
# once it accepts connections. -noreset: by default the server resets when its
# last client leaves, and a program connecting meanwhile, while topwindows
# polls, is refused. The screen is 1600x1000 unless given as <width>x<height>.
startXServer() {
    local screen=${1:-1600x1000}
    phase "starting the X server"
    export XAUTHORITY=$work/Xauthority
    local cookie
    cookie=$(mcookie)
    : >"$XAUTHORITY"
    : >"$work/display"
    # The server takes every cookie in its file, whatever the display number.
    xauth -q -f "$XAUTHORITY" add :0 . "$cookie"
    Xvfb -displayfd 3 -auth "$XAUTHORITY" -nolisten tcp -noreset -screen 0 "${screen}x24" \
        3>"$work/display" >"$work/xserver.log" 2>&1 &
    xserver=$!
    waitFor "the X server's display number" displayNumberWritten
    export DISPLAY=:$display
    xauth -q -f "$XAUTHORITY" add "$DISPLAY" . "$cookie"
    waitFor "a client to connect to $DISPLAY" clientConnects
    phase "X server on $DISPLAY"
}

windowManagerRuns() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; }

# openbox on the X server, so that windows get the frames and title bars a
# user's desktop gives them.
startWindowManager() {
    phase "starting openbox"
    openbox --sm-disable >"$work/openbox.log" 2>&1 &
    pids+=($!)
    alive+=($!)
    waitFor "openbox to manage the screen" windowManagerRuns
}
