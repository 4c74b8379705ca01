#!/usr/bin/env bash
# Installs what is missing, builds both presets and runs every test:
# natively against the in-memory platform, then under Wine (and Xvfb) with
# the real Win32 layer and the real corvane.exe; then builds the shipped files
# once more elsewhere and checks that they are the same bytes.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
cd "$repo_root"

ensure_packages "${build_packages[@]}" "${windows_packages[@]}" "${java_window_packages[@]}" \
    "${real_application_packages[@]}"

echo "== native build and tests"
cmake --preset native >/dev/null
cmake --build --preset native -j2
ctest --preset native -j2

echo "== Windows build and tests under Wine"
use_wine
trap stop_wine EXIT
cmake --preset windows >/dev/null
cmake --build --preset windows -j2
xvfb-run -a -s "-screen 0 1024x768x24" ctest --preset windows

echo "== the same bytes from another copy of the sources, built elsewhere"
"$repo_root/scripts/check_reproducible.sh"

echo "== fuzz targets, a short bounded run each"
ensure_packages clang libclang-rt-14-dev
"$repo_root/scripts/fuzz.sh" 20
