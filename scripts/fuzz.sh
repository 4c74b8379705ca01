#!/usr/bin/env bash
# Builds the fuzz targets and runs them all at once for the given number of
# seconds (default 60), at low priority, on the machine's cores: each target
# gets an equal share of them (at least one) as libFuzzer's forked workers.
#
#   scripts/fuzz.sh [seconds-per-target] [target...]
#   CORVANE_FUZZ_JOBS=4 scripts/fuzz.sh   # fewer cores than the machine has
#
# The seeds in fuzz/corpus/<target> are only read; what a run learns goes to
# build/fuzz/corpus/<target>, so that a later run starts from there. A finding
# is kept as build/fuzz/findings/<target>/crash-* (or leak-, timeout-, oom-)
# and makes the script fail: fix it and add the input to fuzz/corpus/<target>.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
cd "$repo_root"

seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(boot_file command_line path_rules)

ensure_packages cmake make clang libclang-rt-14-dev

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j2

cores=${CORVANE_FUZZ_JOBS:-$(nproc)}
workers=$(( cores / ${#targets[@]} ))
[ "$workers" -ge 1 ] || workers=1

declare -A max_len=([boot_file]=8192 [command_line]=8192 [path_rules]=1024)
# The path rules allocate a great deal; without the fill of new blocks and
# with a smaller quarantine they run more than twice as fast.
export ASAN_OPTIONS=${ASAN_OPTIONS:-max_malloc_fill_size=0:quarantine_size_mb=32:malloc_context_size=8}

run_target() {
    local target=$1
    local work="build/fuzz/corpus/$target" findings="build/fuzz/findings/$target"
    local log="build/fuzz/$target.log"
    mkdir -p "$work" "$findings"
    local status=0
    nice -n 19 "build/fuzz/fuzz/fuzz_$target" "$work" "fuzz/corpus/$target" \
        -dict="fuzz/$target.dict" -max_len="${max_len[$target]}" -max_total_time="$seconds" \
        -fork="$workers" -timeout=10 -rss_limit_mb=2560 -print_final_stats=1 -artifact_prefix="$findings/" \
        >"$log" 2>&1 || status=$?
    # Forked workers report their progress as "#<executions>: cov: ..." lines.
    local executions
    executions=$(sed -n 's/^#\([0-9][0-9]*\): cov:.*/\1/p' "$log" | tail -1)
    if [ "$status" -ne 0 ]; then
        echo "fuzz_$target: FINDING after ${executions:-?} executions (log: $log)"
        grep -E 'invariant broken|ERROR:|SUMMARY:|Test unit written' "$log" | head -5 || true
        return 1
    fi
    echo "fuzz_$target: ${executions:-?} executions in ${seconds} s, no finding"
}

echo "fuzz: ${#targets[@]} targets, $workers workers each (of $cores cores)"
failed=0
pids=()
for target in "${targets[@]}"; do
    run_target "$target" &
    pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
exit $failed
