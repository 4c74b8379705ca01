#!/bin/sh
# Runs a Windows program under Wine with the build's own prefix, quietly.
here=$(cd "$(dirname "$0")/.." && pwd)
: "${WINEPREFIX:=$here/build/windows/wineprefix}"
: "${WINEDLLOVERRIDES:=mscoree,mshtml=;winemenubuilder.exe=d}"
: "${WINEDEBUG:=-all}"
export WINEPREFIX WINEDLLOVERRIDES WINEDEBUG
exec wine "$@"
