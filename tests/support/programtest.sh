# Sourced by the program tests: a work folder removed at exit, the programs
# started (pids) killed at exit, and fail, which prints what they logged.
work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill -9 "$pid" 2>/dev/null; done
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*"
    # What the instances logged, for a failure that is theirs.
    for log in "$work"/*.log; do
        [[ -s $log ]] && { echo "== $(basename "$log")"; tail -n 40 "$log"; }
    done
    exit 1
}
