#!/bin/bash
# Figures of an update, each a ratio of medians from one run of alternating rounds:
#   - the first window of the application after an update against the one before it: the
#     version installed first (its archive recorded by an ordinary installation) and the
#     version the update installed beside it (its archive recorded during the update), each
#     started by a copy of the launcher in its version's folder, which reads that version's
#     own boot file (the launcher's boot file lies beside its bin folder); goal at most 1.05;
#   - the update setup's run against a fresh installation of the same version.
# The setups are the sample's at 2.0.0.1 and 2.0.0.2 with the bridge to the host's JVM
# (tests/installer/CMakeLists.txt). Called by scripts/bench.sh; alone:
#   bench/update_bench.sh [rounds [warm-up rounds]]      (default 10 and 1)
set -euo pipefail
# One X server for every round: its own start is not timed.
if [ -z "${DISPLAY:-}" ]; then exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$@"; fi
cd "$(dirname "$0")/.."
source scripts/lib.sh
use_wine
rounds=${1:-10}
warm_up=${2:-1}

cmake --build --preset windows -j2 --target corvane-update-real_2_0_0_1 corvane-update-real_2_0_0_2 \
    window_starter >/dev/null
setups=build/windows/tests/installer
bench=$(realpath -m build/bench-update)
mkdir -p "$bench"
export WINEPREFIX="$bench/wineprefix"
[ -d "$WINEPREFIX" ] || wineboot -i >/dev/null 2>&1
wineserver -p
trap 'wineserver -k' EXIT
[ "$(locale charmap 2>/dev/null)" = UTF-8 ] || export LC_ALL=C.UTF-8
folder_windows='C:\BenchUpdate\Corvane'
folder="$WINEPREFIX/drive_c/BenchUpdate/Corvane"
setup() { setarch "$(uname -m)" --addr-no-randomize wine "$setups/corvane-update-real-$1.exe" "${@:2}"; }
uninstall() {
    [ -e "$folder/uninstall.exe" ] && wine "$folder/uninstall.exe" /S "_?=$folder_windows" || true
    rm -rf "$WINEPREFIX/drive_c/BenchUpdate"
}
now() { date +%s%N; }
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "== update: the setup's run, $rounds rounds" >&2
: > "$bench/setup.tsv"
for round in $(seq 1 "$rounds"); do
    uninstall
    start=$(now); setarch "$(uname -m)" --addr-no-randomize wine "$setups/corvane-update-real-2.0.0.2.exe" \
        /S /CurrentUser "/D=$folder_windows"; end=$(now)
    printf '%s\tfresh\t%s\n' "$round" $(( (end - start) / 1000 )) >> "$bench/setup.tsv"
    uninstall
    setup 2.0.0.1 /S /CurrentUser "/D=$folder_windows"
    start=$(now); setup 2.0.0.2 /S /Update /CurrentUser "/D=$folder_windows"; end=$(now)
    printf '%s\tupdate\t%s\n' "$round" $(( (end - start) / 1000 )) >> "$bench/setup.tsv"
done
grep -q 'app\\2.0.0.2\\lib' "$folder/corvane.boot" || { echo "bench: the update did not switch" >&2; exit 1; }
for version in 2.0.0.1 2.0.0.2; do
    [ -s "$folder/app/$version/corvane.jsa" ] || { echo "bench: no archive for $version" >&2; exit 1; }
    mkdir -p "$folder/app/$version/bin"
    cp "$folder/bin/corvane.exe" "$folder/app/$version/bin/"
    # The training option makes the application end by itself once its window is painted.
    sed -i 's/^\(default_options=.*\)\r$/\1 -Dcorvane.training=true\r/' "$folder/app/$version/corvane.boot"
done

echo "== update: the first window before and after, $rounds rounds" >&2
cp build/windows/bench/window_starter.exe "$bench/"
python3 - "$bench/window.plan" "$(windows_path "$bench")" "$folder_windows" <<'PLAN'
import json, sys
plan_file, runner_folder, folder = sys.argv[1:4]
def launcher(name, version):
    return {"name": name, "kind": "wine", "directory": runner_folder,
            "command": '"' + folder + "\\app\\" + version + '\\bin\\corvane.exe"'}
with open(plan_file, "w", encoding="utf-8") as out:
    json.dump([launcher("before-update", "2.0.0.1"), launcher("after-update", "2.0.0.2")], out)
PLAN
/usr/bin/python3 bench/time_to_window.py "$bench/window.plan" "$rounds" "$warm_up" \
    setarch "$(uname -m)" --addr-no-randomize wine "$bench/window_starter.exe" > "$bench/window.tsv"
uninstall

figure() {  # file, name
    awk -F'\t' -v n="$2" '$2 == n { print $3 }' "$1" | median
}
before=$(figure "$bench/window.tsv" before-update)
after=$(figure "$bench/window.tsv" after-update)
fresh=$(figure "$bench/setup.tsv" fresh)
updated=$(figure "$bench/setup.tsv" update)
awk -v b="$before" -v a="$after" -v f="$fresh" -v u="$updated" -v r="$rounds" 'BEGIN {
    printf "update, medians of %d rounds:\n", r
    printf "  first window before the update %.0f ms, after it %.0f ms: %.2f (goal at most 1.05)\n", b / 1000, a / 1000, a / b
    printf "  the update setup %.0f ms, a fresh installation %.0f ms: %.2f\n", u / 1000, f / 1000, u / f
}'
