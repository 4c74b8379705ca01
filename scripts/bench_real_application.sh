#!/usr/bin/env bash
# Time to the window of a real application with and without the AOT cache that its setup
# recorded with the product's own training start: jEdit from Debian's packages on the
# bridge to Java 25, installed by its setup under Wine (tests/installer/
# real_application_test.cpp, which builds the setup in build/windows/real-application).
# Medians of alternating rounds in one run, and their ratio.
#
# Usage: scripts/bench_real_application.sh [rounds]   (default 8)
set -euo pipefail
source "$(dirname "$0")/lib.sh"
cd "$repo_root"
rounds=${1:-8}

ensure_packages "${build_packages[@]}" "${windows_packages[@]}" "${java_window_packages[@]}" \
    "${real_application_packages[@]}"
use_wine
[ -f build/windows/CMakeCache.txt ] || cmake --preset windows >/dev/null
cmake --build --preset windows -j4 --target corvane_setup_tests >/dev/null
log=$(mktemp)
trap 'rm -f "$log"' EXIT
echo "== a real application's window: $rounds alternating rounds" >&2
if ! CORVANE_REAL_APPLICATION_ROUNDS=$rounds xvfb-run -a -s "-screen 0 1024x768x24" \
        ctest --preset windows -R corvane_real_application -V >"$log" 2>&1; then
    cat "$log" >&2
    exit 1
fi
grep -E "No jEdit|of the editor: |the editor's window" "$log" | sed 's/^[0-9]*: //'
