#!/usr/bin/env bash
# Builds what the windows preset ships a second time, from another copy of the
# sources in another folder, in another time zone, locale and umask, and
# compares it byte for byte with build/windows. Names every file that differs,
# the first differing offset and what lies there.
#
#   scripts/check_reproducible.sh
#
# The copy is a clone of the last commit with the working tree's uncommitted
# changes and new files laid over it, so both builds see the same sources and
# the same commit time. It is left in build/rebuild when the builds differ.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
cd "$repo_root"

shipped_targets=(corvane corvane_app_jar corvane_incoming_jar corvane_installer corvane_release_manifest)
shipped_files=(corvane.exe java/corvane-app.jar java/corvane-incoming.jar corvane-setup.exe
               installer/corvane_installer/uninstall.exe build-files.sha256 corvane.cdx.json)

ensure_packages "${build_packages[@]}" "${windows_packages[@]}"

echo "== the first build: build/windows"
cmake --preset windows >/dev/null
cmake --build --preset windows -j2 --target "${shipped_targets[@]}" >/dev/null

echo "== the second build: another copy of the sources in build/rebuild"
rebuild="$repo_root/build/rebuild"
copy="$rebuild/a copy of the sources"
rm -rf "$rebuild"
mkdir -p "$rebuild"
git clone --quiet --no-checkout "$repo_root" "$copy"
# HEAD itself, also when it is detached and no branch holds it.
git -C "$copy" fetch --quiet "$repo_root" HEAD
git -C "$copy" checkout --quiet --detach FETCH_HEAD
git diff HEAD --binary | git -C "$copy" apply --allow-empty
git ls-files -z --others --exclude-standard | tar -c --null -T - -f - | tar -x -C "$copy" -f -

started=$(date +%s)
(
    cd "$copy"
    umask 077
    export TZ=Pacific/Kiritimati LC_ALL=C
    cmake --preset windows >/dev/null
    cmake --build --preset windows -j2 --target "${shipped_targets[@]}" >/dev/null
)
echo "   built in $(( $(date +%s) - started )) s, $(du -sh "$rebuild" | cut -f1) on disk"

echo "== comparing"
if python3 "$repo_root/scripts/compare_builds.py" build/windows "$copy/build/windows" "${shipped_files[@]}"; then
    rm -rf "$rebuild"
    echo "The two builds are identical."
else
    echo "The two builds differ; the second is kept in $rebuild." >&2
    exit 1
fi
