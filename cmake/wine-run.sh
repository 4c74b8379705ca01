#!/bin/sh
# Runs a Windows program under Wine with the build's own prefix, quietly.
#
# Without address space randomisation: with it, Wine's loader now and then
# reserves its fixed ranges over what the kernel placed there, and the new
# process dies before it has started. CreateProcessW then fails with
# ERROR_INTERNAL_ERROR (1359): 6 in 18,000 starts of a trivial program here,
# none in 24,000 without randomisation. The setting passes to every process
# the program starts, so the launcher and its Java start alike.
here=$(cd "$(dirname "$0")/.." && pwd)
: "${WINEPREFIX:=$here/build/windows/wineprefix}"
: "${WINEDLLOVERRIDES:=mscoree,mshtml=;winemenubuilder.exe=d}"
: "${WINEDEBUG:=-all}"
export WINEPREFIX WINEDLLOVERRIDES WINEDEBUG
exec setarch "$(uname -m)" --addr-no-randomize wine "$@"
