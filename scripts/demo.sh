#!/usr/bin/env bash
# Installs what is missing, builds the launcher and runs it under Wine on a
# sample installation in build/demo, with a stand-in javaw.exe that records
# what it received. Then a second launcher (a follower) hands a document over
# while the first one still waits on "Java".
set -euo pipefail
source "$(dirname "$0")/lib.sh"
cd "$repo_root"

ensure_packages "${build_packages[@]}" "${windows_packages[@]}"
cmake --preset windows >/dev/null
cmake --build --preset windows -j2 --target corvane standin_javaw >/dev/null
use_wine
trap stop_wine EXIT

demo="$repo_root/build/demo"
rm -rf "$demo"
mkdir -p "$demo/bin" "$demo/lib" "$demo/jre/bin" "$demo/Downloads"
cp build/windows/corvane.exe "$demo/bin/"
cp build/windows/tests/tools/javaw.exe "$demo/jre/bin/javaw.exe"
echo "not really a jar" > "$demo/lib/corvane-app.jar"
echo "not really a jar" > "$demo/lib/corvane-ui.jar"
printf 'Quarterly figures\r\n' > "$demo/Downloads/Quarterly report.txt"
printf 'Meeting notes\r\n' > "$demo/Downloads/notes.txt"

cat > "$demo/corvane.boot" <<BOOT
# Sample boot file: the launcher reads it from the folder above its bin folder.
install_dir=$(windows_path "$demo")
jrehome=$(windows_path "$demo/jre")
lib-classpath=lib\\corvane-app.jar;lib\\corvane-ui.jar
default_options=-Dcorvane.demo=true
BOOT

report="$demo/javaw-report.txt"
release="$demo/release-java"
export CORVANE_STANDIN_REPORT=$(windows_path "$report")
export CORVANE_STANDIN_HOLD_FILE=$(windows_path "$release")
incoming="$WINEPREFIX/drive_c/users/$(whoami)/AppData/Roaming/.corvane/system/incoming"
rm -rf "$incoming"

echo "Sample installation: $demo"
sed 's/^/    /' "$demo/corvane.boot"
echo

echo "1. A user opens \"Quarterly report.txt\" with the launcher:"
echo "   corvane.exe -I \"$(windows_path "$demo/Downloads/Quarterly report.txt")\""
(cd "$demo/Downloads" && wine "$demo/bin/corvane.exe" -I "$(windows_path "$demo/Downloads/Quarterly report.txt")") &
first=$!
for _ in $(seq 1 200); do grep -q '^end' "$report" 2>/dev/null && break; sleep 0.1; done

echo "   The stand-in javaw.exe received:"
sed -n 's/^commandline=/     command line:      /p; s/^directory=/     working directory: /p' "$report"
echo

echo "2. While \"Java\" runs, the user opens notes.txt too: a follower starts."
set +e
(cd "$demo/Downloads" && wine "$demo/bin/corvane.exe" -I "$(windows_path "$demo/Downloads/notes.txt")")
follower_exit=$?
set -e
echo "   The follower ended with exit code $follower_exit and started no second Java:"
echo "   Java starts recorded: $(grep -c '^start' "$report")"
echo

touch "$release"
set +e
wait "$first"
first_exit=$?
set -e
echo "3. \"Java\" ended; the first launcher ended with exit code $first_exit."
echo
echo "Incoming folder ($incoming):"
ls -1 "$incoming" 2>/dev/null | sed 's/^/    /' || echo "    (none yet)"
