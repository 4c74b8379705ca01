#!/bin/sh
# Runs setup tests that read Wine's relay trace: every Windows program of the run
# (the test program, the setups, what they start) writes its calls to the named
# functions, and only those, to one trace file, which the tests find through
# CORVANE_RELAY_TRACE. Wine reads the function list from the prefix's registry at
# each program's start and its trace switch from the Linux environment, which a
# Windows program cannot pass on: so both are set here, around the whole run.
# Usage: relay_traced.sh <wine runner> <trace file> <functions> <test program> [arguments...]
run=$1 trace=$2 functions=$3
shift 3
key='HKCU\Software\Wine\Debug'
WINEDEBUG=-all "$run" reg add "$key" /v RelayInclude /d "$functions" /f >/dev/null 2>&1 || exit 1
: >"$trace"
CORVANE_RELAY_TRACE="Z:$(printf '%s' "$trace" | tr / '\\')" WINEDEBUG=-all,+relay "$run" "$@" 2>>"$trace"
status=$?
WINEDEBUG=-all "$run" reg delete "$key" /v RelayInclude /f >/dev/null 2>&1
exit $status
