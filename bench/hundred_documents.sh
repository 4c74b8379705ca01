#!/usr/bin/env bash
# A hundred documents opened at once, as Explorer opens a selection, against one document
# alone, with the sample application not yet running and while it runs, on the host's JVM
# (its headless report mode, through the test bridge javaw.exe): how long until the
# listener has the last of the hundred, as a ratio to one document, in one run
# (bench/hundred_documents.cpp).
#
#   bench/hundred_documents.sh [rounds]   (default 10)
#
# Runs in the Wine prefix of WINEPREFIX (scripts/bench.sh's own), with the Windows build.
set -euo pipefail
source "$(dirname "$0")/../scripts/lib.sh"
cd "$repo_root"
rounds=${1:-10}

cmake --build --preset windows -j2 --target corvane hundred_documents java_bridge corvane_app_jar \
    corvane_incoming_jar >/dev/null
folder="$repo_root/build/bench/hundred-documents"
rm -rf "$folder"
mkdir -p "$folder/bin" "$folder/lib" "$folder/jre/bin" "$folder/docs"
cp build/windows/corvane.exe "$folder/bin/"
cp build/windows/java/corvane-app.jar build/windows/java/corvane-incoming.jar "$folder/lib/"
cp build/windows/tests/tools/real-java/javaw.exe "$folder/jre/bin/"
# The library's own settle time: what a user's application waits before taking a document.
# One boot file per phase (bench/hundred_documents.cpp): the application ends after 1, after
# 100, and after all the documents of the rounds while it runs.
for phase in one:1 hundred:100 running:$((1 + rounds * 101)); do
    printf '%s\r\n' "# corvane.boot for a hundred documents at once" \
        "install_dir=$(windows_path "$folder")" \
        "jrehome=$(windows_path "$folder/jre")" \
        'lib-classpath=lib\corvane-app.jar;lib\corvane-incoming.jar' \
        "default_options=-Dcorvane.report=received.txt -Dcorvane.expect=${phase#*:} -Dcorvane.timeout=900" \
        > "$folder/corvane.boot.${phase%%:*}"
done
# Documents of an earlier run, not taken, would count as this run's.
user_folder="${WINEPREFIX:?}/drive_c/users/$(whoami)/AppData/Roaming/.corvane/system"
rm -rf "$user_folder/incoming" "$user_folder/incoming.claimed"

# Wine's services start with the first program and would keep this script's output open.
wineboot -i </dev/null >/dev/null 2>&1 || true
echo "== a hundred documents at once: $rounds rounds" >&2
setarch "$(uname -m)" --addr-no-randomize wine build/windows/bench/hundred_documents.exe \
    "$(windows_path "$folder/bin/corvane.exe")" "$(windows_path "$folder/docs")" \
    "$(windows_path "$folder/received.txt")" "$rounds"
