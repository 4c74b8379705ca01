#!/usr/bin/env bash
# Installs what is missing, builds the launcher and the sample application, and runs them
# under Wine and Xvfb on a sample installation in build/demo. The launcher starts the real
# application on the host's Java (through the test installations' javaw.exe, which runs the
# Linux JVM: see tests/tools/java_bridge.*); a follower without documents asks it to come
# forward and two followers hand documents over while it runs; a screenshot of its window
# goes to build/demo/corvane-app.png; then it is closed.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
cd "$repo_root"

if [ "${1:-}" != --on-display ]; then
    ensure_packages "${build_packages[@]}" "${windows_packages[@]}" "${java_window_packages[@]}"
    cmake --preset windows >/dev/null
    cmake --build --preset windows -j2 \
        --target corvane java_bridge corvane_app_jar corvane_incoming_jar corvane_incoming_maven >/dev/null
    # A black screen without a window manager: the application's window is all there is.
    exec xvfb-run -a -s "-screen 0 1024x768x24 -br" "$0" --on-display
fi

use_wine
trap stop_wine EXIT

demo="$repo_root/build/demo"
rm -rf "$demo"
mkdir -p "$demo/bin" "$demo/lib" "$demo/jre/bin" "$demo/Downloads"
cp build/windows/corvane.exe "$demo/bin/"
cp build/windows/tests/tools/real-java/javaw.exe "$demo/jre/bin/javaw.exe"
cp build/windows/java/corvane-app.jar build/windows/java/corvane-incoming.jar "$demo/lib/"
printf 'Quarterly figures\r\n' > "$demo/Downloads/Quarterly report.txt"
for line in $(seq 1 120); do printf 'Minutes, item %d\r\n' "$line"; done \
    > "$demo/Downloads/Meeting notes, 14 June.txt"

# The boot file is ISO 8859-1: \xfc and \xdf are the u with two dots and the sharp s.
{
    echo "# Sample boot file: the launcher reads it from the folder above its bin folder."
    echo "install_dir=$(windows_path "$demo")"
    echo "jrehome=$(windows_path "$demo/jre")"
    echo 'lib-classpath=lib\corvane-app.jar;lib\corvane-incoming.jar'
    printf 'default_options=-Dcorvane.edition=Demo -Dcorvane.greeting="Gr\xfc\xdf Gott"\n'
} > "$demo/corvane.boot"

appdata="$WINEPREFIX/drive_c/users/$(whoami)/AppData/Roaming"
incoming="$appdata/.corvane/system/incoming"
rm -rf "$appdata/.corvane"

# Waits (up to a minute) until the command succeeds.
await() {
    local waited
    for waited in $(seq 1 600); do
        "$@" && return 0
        sleep 0.1
    done
    echo "   gave up waiting for: $*" >&2
    return 1
}
application_runs() { pgrep -f "$demo/lib/corvane-app.jar" >/dev/null; }
application_ended() { ! application_runs; }
documents_taken() { [ -z "$(find "$incoming" "$incoming.claimed" -type f 2>/dev/null)" ]; }

echo "Sample installation: $demo"
iconv -f ISO-8859-1 -t UTF-8 "$demo/corvane.boot" | sed 's/^/    /'
echo

echo "1. The user starts the application: corvane.exe starts Java and waits for it."
(cd "$demo" && wine "$demo/bin/corvane.exe") &
first=$!
await application_runs
echo "   Java runs: process $(pgrep -f "$demo/lib/corvane-app.jar" | head -1) on the host."
echo

echo "2. The user starts Corvane again, without a document: a follower hands the foreground on"
echo "   and leaves a request beside the incoming folder; the window comes to the front."
set +e
(cd "$demo" && wine "$demo/bin/corvane.exe")
follower_exit=$?
set -e
echo "   corvane.exe ended with exit code $follower_exit"
# The follower made the folders for its request; the application takes the request from there.
[ -d "$(dirname "$incoming")" ] || { echo "   the follower wrote no request" >&2; exit 1; }
request_taken() { [ ! -e "$incoming.come-forward" ]; }
await request_taken
echo "   The application took the request: $incoming.come-forward is gone."
echo

echo "3. While it runs, the user opens two documents: each starts a follower."
for name in "Quarterly report.txt" "Meeting notes, 14 June.txt"; do
    set +e
    document=$(windows_path "$demo/Downloads/$name")
    (cd "$demo/Downloads" && wine "$demo/bin/corvane.exe" -I "$document")
    follower_exit=$?
    set -e
    echo "   corvane.exe -I \"$name\" ended with exit code $follower_exit"
done
await documents_taken
echo "   The application took both; the incoming folder is empty: $incoming"
echo

echo "4. The window, saved as build/demo/corvane-app.png; then the application is closed."
java scripts/WindowShot.java "$demo/corvane-app.png"
await application_ended
set +e
wait "$first"
first_exit=$?
set -e
echo "   The first launcher ended with exit code $first_exit."
