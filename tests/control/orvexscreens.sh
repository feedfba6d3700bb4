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
phase "window tests on $screen"
QT_QPA_PLATFORM=xcb ORVEX_TEST_SCREEN=$screen timeout "$(secondsLeft)" "$tests" || fail "the window tests failed"
phase "done"
