#!/usr/bin/env bash
# Measures the launcher side by side with the least that could do its work:
#   1. launch: corvane.exe starting a javaw.exe that ends at once, against a
#      launcher that only calls CreateProcessW and waits (without the C
#      runtime: the floor; and with it), and against a batch file with
#      "start /wait";
#   2. hand-off: a follower copying 100 documents of 1 MiB into the incoming
#      folder, against "cmd /c copy" of the same documents into the same folder;
#   3. the launcher's own work at a start, call by call (launch_phases.exe,
#      the launch sequence run again and again in one process, Java not started):
#      a first launcher, a follower with one document and one without;
#   4. size of corvane.exe, and the instructions its text rules take (callgrind);
#   5. time to window: from the start until the sample application's window is on the
#      X server (Xvfb), through corvane.exe (its javaw.exe the bridge to the host's
#      JVM) and with java directly, each with and without a class-data archive; and on
#      Java 25 (when the machine has one: JAVA25_HOME or /usr/lib/jvm/temurin-25-jdk-amd64)
#      without anything, with a dynamic archive, with the AOT cache, with the AOT cache and
#      the splash (and the time to its first pixel, the splash on the X server), and with
#      the AOT cache and runtime options for a small heap or Swing's default look.
# Runs are timed from inside Wine by bench_runner.exe under one kept-alive Wine
# server, in a Wine prefix of the benchmark's own (the launcher's mutex is
# machine-wide within a Wine server, and must not turn anyone else's launcher
# into a follower).
#
# Usage: scripts/bench.sh [--window] [rounds [warm-up rounds]]   (default 30 and 3)
#   --window   only the time to window (5.), for a quick look
# The table is printed and written into docs/benchmarks.md, in place of the last
# run of the same kind.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
cd "$repo_root"

load_before=$(cut -d' ' -f1 /proc/loadavg)
only_window=false
if [ "${1:-}" = --window ]; then
    only_window=true
    shift
fi
rounds=${1:-30}
warm_up=${2:-3}
documents=100

ensure_packages "${build_packages[@]}" "${windows_packages[@]}" "${java_window_packages[@]}" valgrind

echo "== building" >&2
cmake --preset windows >/dev/null
cmake --build --preset windows -j2 --target corvane standin_javaw bench_runner launch_phases floor_launcher \
    floor_launcher_runtime instant_javaw window_starter java_bridge corvane_app_jar corvane_incoming_jar \
    corvane_sample_splash >/dev/null
# The bridge to Java 25, where the machine has one (tests/tools/CMakeLists.txt).
java25_runtime="$repo_root/build/windows/tests/tools/java25-runtime"
if cmake --build --preset windows -j2 --target java25_bridge >/dev/null 2>&1; then
    java25=$(sed -n "s/^java='\(.*\)'$/\1/p" "$java25_runtime-bridge/java_bridge.sh")
else
    java25=""
    echo "bench: no Java 25 (JAVA25_HOME, /usr/lib/jvm/temurin-25-jdk-amd64): its rows are left out" >&2
fi
if ! $only_window; then
cmake -S . -B build/bench-native -DCMAKE_BUILD_TYPE=Release -DCORVANE_SANITIZE=OFF >/dev/null
cmake --build build/bench-native -j2 --target rules_driver >/dev/null
size_without_resources=$(python3 tests/resources/check_size.py build/windows/corvane.exe build/windows/corvane.map 32768 |
    sed -n 's/.*without resources: \([0-9,]*\) bytes.*/\1/p' | tr -d ,)
fi

bench="$repo_root/build/bench"
results="$bench/results"
install="$bench/install"
mkdir -p "$results"

if ! $only_window; then
# The instructions of the text rules, natively: repeatable, unlike times.
echo "== counting instructions" >&2
instructions() {
    valgrind --tool=callgrind --callgrind-out-file=/dev/null --toggle-collect="$1" \
        build/bench-native/bench/rules_driver 2>&1 >/dev/null | sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}
boot_instructions=$(instructions 'corvane::applyBootFileBytes*')
token_instructions=$(instructions 'corvane::tokenizeCommandLine*')
[ "$(instructions 'corvane::applyBootFileBytes*')" = "$boot_instructions" ] || boot_instructions+=" (varies)"
[ "$(instructions 'corvane::tokenizeCommandLine*')" = "$token_instructions" ] || token_instructions+=" (varies)"
fi

# The benchmark's own Wine prefix and one Wine server for the whole run.
export WINEPREFIX="$bench/wineprefix"
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEDEBUG="-all"
unset DISPLAY
mkdir -p "$WINEPREFIX"
wineserver -p >/dev/null 2>&1 || true
# Wine's services start with the first program and keep its output open:
# they get none, so that the script's own output ends with the script.
[ -f "$WINEPREFIX/system.reg" ] || echo "== creating the Wine prefix in $WINEPREFIX" >&2
wineboot -i </dev/null >/dev/null 2>&1 || true

first_launcher=""
release="$bench/release-java"
finish() {
    if [ -n "$first_launcher" ]; then
        touch "$release"
        wait "$first_launcher" 2>/dev/null || true
    fi
    rm -rf "$incoming_unix"
    wineserver -k >/dev/null 2>&1 || true
}
incoming_unix="$WINEPREFIX/drive_c/users/$(whoami)/AppData/Roaming/.corvane/system/incoming"
trap finish EXIT

if ! $only_window; then
# A sample installation whose javaw.exe is, by turns, the recording stand-in
# and the one that ends at once.
rm -rf "$install"
mkdir -p "$install/bin" "$install/lib" "$install/jre/bin"
cp build/windows/corvane.exe "$install/bin/"
cp build/windows/bench/{floor_launcher,floor_launcher_runtime,bench_runner}.exe "$bench/"
for jar in corvane ui third-party; do echo "not really a jar" > "$install/lib/$jar.jar"; done
printf '%s\r\n' "# corvane.boot for the benchmark" \
    "install_dir=$(windows_path "$install")" \
    "jrehome=$(windows_path "$install/jre")" \
    'lib-classpath=lib\corvane.jar;lib\ui.jar;lib\third-party.jar' \
    'default_options=-Dfile.encoding=UTF-8 -Xss2m' > "$install/corvane.boot"

# Without address space randomisation, as the tests run (cmake/wine-run.sh).
runner() { setarch "$(uname -m)" --addr-no-randomize wine "$bench/bench_runner.exe" "$@"; }
plan_line() { printf '%s\t%s\t%s\t%s\n' "$@"; }

# The launcher's Java command line, as the recording stand-in receives it; the
# floor and the batch file start exactly this one.
cp build/windows/tests/tools/javaw.exe "$install/jre/bin/javaw.exe"
report="$bench/javaw-report.txt"
rm -f "$report"
export CORVANE_STANDIN_REPORT=$(windows_path "$report")
wine "$install/bin/corvane.exe"
java_command=$(sed -n 's/^commandline=//p' "$report" | tr -d '\r')
java_directory=$(sed -n 's/^directory=//p' "$report" | tr -d '\r')
[ -n "$java_command" ] || { echo "bench: the launcher started no javaw" >&2; exit 1; }

printf '@start "" /wait %s\r\n' "$java_command" > "$bench/launch.cmd"
{
    plan_line corvane "$(windows_path "$bench")" "" "\"$(windows_path "$install/bin/corvane.exe")\""
    plan_line floor "$java_directory" "" "\"$(windows_path "$bench/floor_launcher.exe")\" $java_command"
    plan_line runtime "$java_directory" "" "\"$(windows_path "$bench/floor_launcher_runtime.exe")\" $java_command"
    plan_line batch "$java_directory" "" "C:\\windows\\system32\\cmd.exe /c \"$(windows_path "$bench/launch.cmd")\""
} > "$bench/launch.plan"

# Each of the four must hand the stand-in the same command line in the same
# directory. "start" passes the arguments on re-quoted, the same arguments to
# Java: its line is compared without quotes and without the ".exe" it adds.
rm -f "$report"
runner "$(windows_path "$bench/launch.plan")" 1 0 >/dev/null
if [ "$(grep -c '^start' "$report")" -ne 4 ] || [ "$(grep -cxF "commandline=$java_command" "$report")" -ne 3 ] ||
    [ "$(grep '^commandline=' "$report" | sed 's/"//g; s/javaw\.exe /javaw /' | sort -u | wc -l)" -ne 1 ] ||
    [ "$(grep '^directory=' "$report" | sort -u | wc -l)" -ne 1 ]; then
    echo "bench: the four launches do not start the same Java command:" >&2
    cat "$report" >&2
    exit 1
fi
unset CORVANE_STANDIN_REPORT

echo "== the launcher's own work at a start" >&2
cp build/windows/bench/launch_phases.exe "$install/bin/"
wine "$install/bin/launch_phases.exe" 300 > "$results/phases.tsv"
head -c 1048576 /dev/urandom > "$bench/one-document.bin"
wine "$install/bin/launch_phases.exe" 100 --follower -I "$(windows_path "$bench/one-document.bin")" \
    > "$results/follower-phases.tsv"
wine "$install/bin/launch_phases.exe" 100 --follower > "$results/bare-follower-phases.tsv"

echo "== launch: $rounds rounds after $warm_up warm-up rounds" >&2
cp build/windows/bench/javaw.exe "$install/jre/bin/javaw.exe"
runner "$(windows_path "$bench/launch.plan")" "$rounds" "$warm_up" > "$results/launch.tsv"
fi

echo "== time to window: $rounds rounds after $warm_up warm-up rounds" >&2
# Installations of the sample application whose javaw.exe is the bridge to the host's
# JVM: two with a class-data archive recorded through their launcher, one of them in a
# folder with a blank in its name as "Program Files" has; and one without an archive.
# All start the training start, which ends by itself once its window is painted, with
# the same heap; java started directly runs the same command on the same jars.
cp build/windows/bench/window_starter.exe "$bench/"
host_java=$(sed -n "s/^java='\(.*\)'$/\1/p" build/windows/tests/tools/real-java/java_bridge.sh)
[ "$(locale charmap 2>/dev/null)" = UTF-8 ] || export LC_ALL=C.UTF-8
bench_real=$(realpath "$bench")
with_archive="$bench_real/window-with-archive"
with_archive_blank="$bench_real/window with archive"
without_archive="$bench_real/window-without-archive"
training="-Xmx128m -Dcorvane.training=true"
on_xvfb() { xvfb-run -a -s "-screen 0 1024x768x24" "$@"; }
class_path() { printf '%s' "$1/lib/corvane-app.jar:$1/lib/corvane-incoming.jar"; }
window_boot() {
    printf '%s\r\n' "# corvane.boot for the time to window" \
        "install_dir=$(windows_path "$1")" \
        "jrehome=$(windows_path "$1/jre")" \
        'lib-classpath=lib\corvane-app.jar;lib\corvane-incoming.jar' \
        "default_options=$2" > "$1/corvane.boot"
}
# The option that names a folder's archive (or another file), quoted as the setup quotes it.
archive_file_option() { printf '%s"%s"' "$1" "$(windows_path "$2")"; }
archive_option() { archive_file_option "$1=" "$2/corvane.jsa"; }
window_launch() { on_xvfb setarch "$(uname -m)" --addr-no-randomize wine "$1/bin/corvane.exe"; }
for folder in "$with_archive" "$with_archive_blank" "$without_archive"; do
    rm -rf "$folder"
    mkdir -p "$folder/bin" "$folder/lib" "$folder/jre/bin"
    cp build/windows/corvane.exe "$folder/bin/"
    cp build/windows/java/corvane-app.jar build/windows/java/corvane-incoming.jar "$folder/lib/"
    cp build/windows/tests/tools/real-java/javaw.exe "$folder/jre/bin/"
    window_boot "$folder" "$training"
done
# Recorded as the setup records it, then checked as the class log of a start tells: the
# application's classes come from the archive, but not in the folder with a blank, where
# Java 17 leaves the jars out and only the runtime's own classes come from it.
for folder in "$with_archive" "$with_archive_blank"; do
    window_boot "$folder" "$(archive_option -XX:ArchiveClassesAtExit "$folder") $training"
    window_launch "$folder"
    [ -s "$folder/corvane.jsa" ] || { echo "bench: no class-data archive recorded in $folder" >&2; exit 1; }
    window_boot "$folder" "$(archive_option -XX:SharedArchiveFile "$folder") -Xlog:class+load=info:file=classes.txt $training"
    window_launch "$folder"
    window_boot "$folder" "$(archive_option -XX:SharedArchiveFile "$folder") $training"
done
(cd "$with_archive" && on_xvfb "$host_java" "-XX:SharedArchiveFile=$with_archive/corvane.jsa" \
    -Xlog:class+load=info:file=classes-java.txt $training -classpath "$(class_path "$with_archive")" \
    com.qel.corvane.Corvane)
archived() { grep -q "$2 source: shared objects file (top)" "$1" || { echo "bench: $1: $2 not from the archive" >&2; exit 1; }; }
archived "$with_archive/classes.txt" 'com\.qel\.corvane\.CorvaneWindow'
archived "$with_archive/classes-java.txt" 'com\.qel\.corvane\.CorvaneWindow'
archived "$with_archive_blank/classes.txt" 'java\.lang\.management\.ManagementFactory'

# The same on Java 25, each in an installation of its own whose javaw.exe is the bridge to
# it: without anything; with a dynamic archive and with the AOT cache, each recorded through
# the launcher as the setup records them; with the AOT cache and the splash, as the setup
# installs the sample application; and java started directly with each of them, with the
# AOT cache and runtime options for the small heap (the serial collector, and that with
# only the first compiler tier), with the AOT cache and Swing's default look instead of
# Nimbus, and with all of them (each cache recorded with them).
small_heap_options="-XX:+UseSerialGC -XX:TieredStopAtLevel=1"
if [ -n "$java25" ]; then
    plain25="$bench_real/window25-plain"
    dynamic25="$bench_real/window25-dynamic"
    aot25="$bench_real/window25-aot"
    splash25="$bench_real/window25-splash"
    for folder in "$plain25" "$dynamic25" "$aot25" "$splash25"; do
        rm -rf "$folder"
        mkdir -p "$folder/bin" "$folder/lib" "$folder/jre/bin" "$folder/splash"
        cp build/windows/corvane.exe "$folder/bin/"
        cp build/windows/java/corvane-app.jar build/windows/java/corvane-incoming.jar "$folder/lib/"
        cp "$java25_runtime/bin/javaw.exe" "$folder/jre/bin/"
        cp build/windows/splash/splash*.png "$folder/splash/"
        window_boot "$folder" "$training"
    done
    record25() {  # folder, recording option, file, option that uses it
        window_boot "$1" "$(archive_file_option "$2" "$1/$3") $training"
        window_launch "$1"
        [ -s "$1/$3" ] || { echo "bench: no $3 recorded in $1" >&2; exit 1; }
        window_boot "$1" "$(archive_file_option "$4" "$1/$3") -Xlog:class+load=info:file=classes.txt $training"
        window_launch "$1"
    }
    record25 "$dynamic25" -XX:ArchiveClassesAtExit= corvane.jsa -XX:SharedArchiveFile=
    record25 "$aot25" -XX:AOTCacheOutput= corvane.aot -XX:AOTCache=
    record25 "$splash25" -XX:AOTCacheOutput= corvane.aot -XX:AOTCache=
    window_boot "$dynamic25" "$(archive_file_option -XX:SharedArchiveFile= "$dynamic25/corvane.jsa") $training"
    window_boot "$aot25" "$(archive_file_option -XX:AOTCache= "$aot25/corvane.aot") $training"
    window_boot "$splash25" "$(archive_file_option -XX:AOTCache= "$splash25/corvane.aot") $(archive_file_option -splash: "$splash25/splash/splash.png") $training"
    (cd "$aot25" && on_xvfb "$java25" -XX:AOTCacheOutput=corvane-small-heap.aot $small_heap_options $training \
        -classpath "$(class_path "$aot25")" com.qel.corvane.Corvane >/dev/null)
    (cd "$aot25" && on_xvfb "$java25" -XX:AOTCacheOutput=corvane-default-look.aot -Dcorvane.look=default $training \
        -classpath "$(class_path "$aot25")" com.qel.corvane.Corvane >/dev/null)
    (cd "$aot25" && on_xvfb "$java25" -XX:AOTCacheOutput=corvane-serial.aot -XX:+UseSerialGC $training \
        -classpath "$(class_path "$aot25")" com.qel.corvane.Corvane >/dev/null)
    (cd "$aot25" && on_xvfb "$java25" -XX:AOTCacheOutput=corvane-lean.aot $small_heap_options -Dcorvane.look=default \
        $training -classpath "$(class_path "$aot25")" com.qel.corvane.Corvane >/dev/null)
    archived "$dynamic25/classes.txt" 'com\.qel\.corvane\.CorvaneWindow'
    grep -q 'com\.qel\.corvane\.CorvaneWindow source: shared objects file' "$aot25/classes.txt" ||
        { echo "bench: $aot25: CorvaneWindow not from the AOT cache" >&2; exit 1; }
    aot_cache_size=$(stat -c %s "$aot25/corvane.aot")
fi

python3 - "$bench/window.plan" "$host_java" "$training" "$(windows_path "$bench_real")" \
    "$with_archive" "$(windows_path "$with_archive")" "$with_archive_blank" "$(windows_path "$with_archive_blank")" \
    "$without_archive" "$(windows_path "$without_archive")" "$java25" "$small_heap_options" <<'PLAN'
import json, sys
plan_file, java, training, runner_folder = sys.argv[1:5]
with_archive, with_archive_windows, blank, blank_windows, without, without_windows = sys.argv[5:11]
java25, small_heap = sys.argv[11:13]
def windows(folder):
    return "Z:" + folder.replace("/", "\\")
def launcher(name, folder, splash=False):
    return {"name": name, "kind": "wine", "directory": runner_folder,
            "command": '"' + folder + '\\bin\\corvane.exe"', "splash": splash}
def direct(name, folder, *options, java=java, splash=False):
    return {"name": name, "kind": "host", "directory": folder, "splash": splash,
            "command": [java, *options, *training.split(), "-classpath",
                        f"{folder}/lib/corvane-app.jar:{folder}/lib/corvane-incoming.jar",
                        "com.qel.corvane.Corvane"]}
plan = [launcher("corvane-archive", with_archive_windows),
        launcher("corvane-archive-blank", blank_windows),
        launcher("corvane-plain", without_windows),
        direct("java-archive", with_archive, f"-XX:SharedArchiveFile={with_archive}/corvane.jsa"),
        direct("java-plain", without)]
if java25:
    bench = without.rsplit("/", 1)[0]
    plain, dynamic, aot, splash = (f"{bench}/window25-{kind}" for kind in ("plain", "dynamic", "aot", "splash"))
    plan += [launcher("corvane25-plain", windows(plain)),
             launcher("corvane25-dynamic", windows(dynamic)),
             launcher("corvane25-aot", windows(aot)),
             launcher("corvane25-splash", windows(splash), splash=True),
             direct("java25-plain", plain, java=java25),
             direct("java25-dynamic", dynamic, f"-XX:SharedArchiveFile={dynamic}/corvane.jsa", java=java25),
             direct("java25-aot", aot, f"-XX:AOTCache={aot}/corvane.aot", java=java25),
             direct("java25-splash", splash, f"-XX:AOTCache={splash}/corvane.aot",
                    f"-splash:{splash}/splash/splash.png", java=java25, splash=True),
             direct("java25-small-heap", aot, f"-XX:AOTCache={aot}/corvane-small-heap.aot",
                    *small_heap.split(), java=java25),
             direct("java25-default-look", aot, f"-XX:AOTCache={aot}/corvane-default-look.aot",
                    "-Dcorvane.look=default", java=java25),
             direct("java25-serial", aot, f"-XX:AOTCache={aot}/corvane-serial.aot",
                    "-XX:+UseSerialGC", java=java25),
             direct("java25-lean", aot, f"-XX:AOTCache={aot}/corvane-lean.aot",
                    *small_heap.split(), "-Dcorvane.look=default", java=java25)]
with open(plan_file, "w", encoding="utf-8") as out:
    json.dump(plan, out, indent=1)
PLAN
on_xvfb /usr/bin/python3 bench/time_to_window.py "$bench/window.plan" "$rounds" "$warm_up" \
    setarch "$(uname -m)" --addr-no-randomize wine "$bench/window_starter.exe" > "$results/window.tsv"
archive_size=$(stat -c %s "$with_archive/corvane.jsa")

table_options=()
if ! $only_window; then
# The documents, made once and kept.
docs="$bench/docs"
mkdir -p "$docs"
for n in $(seq -f '%03g' 1 $documents); do
    [ "$(stat -c %s "$docs/document-$n.bin" 2>/dev/null)" = 1048576 ] ||
        head -c 1048576 /dev/urandom > "$docs/document-$n.bin"
done

# A first launcher whose "Java" waits, for the whole hand-off benchmark.
echo "== hand-off: $rounds rounds after $warm_up warm-up rounds" >&2
cp build/windows/tests/tools/javaw.exe "$install/jre/bin/javaw.exe"
rm -f "$report" "$release"
CORVANE_STANDIN_REPORT=$(windows_path "$report") CORVANE_STANDIN_HOLD_FILE=$(windows_path "$release") \
    wine "$install/bin/corvane.exe" &
first_launcher=$!
for _ in $(seq 1 300); do grep -q '^end' "$report" 2>/dev/null && break; sleep 0.1; done
grep -q '^end' "$report" 2>/dev/null || { echo "bench: the first launcher did not start Java" >&2; exit 1; }

# Both sides copy into the existing incoming folder, emptied before every run.
rm -rf "$incoming_unix"
mkdir -p "$incoming_unix"
incoming="C:\\users\\$(whoami)\\AppData\\Roaming\\.corvane\\system\\incoming"
follower="\"$(windows_path "$install/bin/corvane.exe")\""
for n in $(seq -f '%03g' 1 $documents); do follower+=" -I \"$(windows_path "$docs/document-$n.bin")\""; done
{
    plan_line follower "$(windows_path "$docs")" "$incoming" "$follower"
    plan_line copy "$(windows_path "$docs")" "$incoming" \
        "C:\\windows\\system32\\cmd.exe /c copy /b /y \"$(windows_path "$docs")\\*.bin\" \"$incoming\\\""
} > "$bench/handoff.plan"
# The follower must really hand every document over before it is timed.
head -n 1 "$bench/handoff.plan" > "$bench/handoff-check.plan"
runner "$(windows_path "$bench/handoff-check.plan")" 1 0 >/dev/null
for n in $(seq -f '%03g' 1 $documents); do
    cmp -s "$docs/document-$n.bin" "$incoming_unix/document-$n.bin" ||
        { echo "bench: the follower did not hand document-$n.bin over" >&2; exit 1; }
done

# What a running launcher of this user's session holds: the follower's sign.
guid=$(sed -n 's/^corvane_product_value(CORVANE_INSTANCE_GUID "\(.*\)")$/\1/p' cmake/product.cmake)
mutex="Local\\{$guid}-session"
runner "$(windows_path "$bench/handoff.plan")" "$rounds" "$warm_up" "$mutex" > "$results/handoff.tsv"
copied=$(find "$incoming_unix" -type f | wc -l)
[ "$copied" -eq "$documents" ] || { echo "bench: $copied documents in the incoming folder, not $documents" >&2; exit 1; }
[ "$(grep -c '^start' "$report")" -eq 1 ] || { echo "bench: a follower started Java" >&2; exit 1; }

table_options=(--launch "$results/launch.tsv" --handoff "$results/handoff.tsv" --phases "$results/phases.tsv"
    --follower-phases "$results/follower-phases.tsv" --bare-follower-phases "$results/bare-follower-phases.tsv"
    --documents "$documents" --size "$(stat -c %s build/windows/corvane.exe)"
    --size-without-resources "$size_without_resources"
    --boot-instructions "$boot_instructions" --token-instructions "$token_instructions")
fi

python3 bench/update_download.py build/windows/java/corvane-update.jar "$bench/update-download" >&2
python3 bench/bench_table.py "${table_options[@]}" --page docs/benchmarks.md \
    --rounds "$rounds" --warm-up "$warm_up" \
    --wine "$(wine --version)" --load "$load_before" "$(cut -d' ' -f1 /proc/loadavg)" \
    --window "$results/window.tsv" --archive-size "$archive_size" ${java25:+--aot-cache-size "$aot_cache_size"}
$only_window || bench/hundred_documents.sh "$rounds"
# The first window after an update and the update setup's run (bench/update_bench.sh).
$only_window || bench/update_bench.sh 10 1
# A real application's window with the archive its setup recorded.
$only_window || "$repo_root/scripts/bench_real_application.sh" "$rounds"
