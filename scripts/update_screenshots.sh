#!/usr/bin/env bash
# Takes docs/updates.md's pictures of the sample application's updates (see
# scripts/update_screenshots.py) under Xvfb. Look at each one before committing it.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
cd "$repo_root"
ensure_packages "${build_packages[@]}" "${java_window_packages[@]}" python3-xlib xdotool openbox openssl
cmake --preset native >/dev/null
cmake --build --preset native -j2 --target corvane_app_jar corvane_app_updates_jar corvane_incoming_jar corvane_update_jar >/dev/null
# Debian's Python, which has python3-xlib.
xvfb-run -a -s "-screen 0 1024x768x24" /usr/bin/python3 scripts/update_screenshots.py build/native/java docs
