#!/usr/bin/env bash
# Orvex's window tests on an X server of the given size, with openbox framing
# the windows as a user's desktop does.
set -u
tests=$1
screen=$2
source "$(dirname "$0")/../support/programtest.sh"

startXServer "$screen"
useHome home
startWindowManager
# The tests hold it to frame windows late.
export ORVEX_TEST_WINDOW_MANAGER=${pids[-1]}
phase "window tests on $screen"
QT_QPA_PLATFORM=xcb ORVEX_TEST_SCREEN=$screen timeout "$(secondsLeft)" "$tests" || fail "the window tests failed"
phase "done"
