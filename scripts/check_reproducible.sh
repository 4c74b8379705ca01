#!/usr/bin/env bash
# Checks that a release is rebuilt byte for byte.
#
#   scripts/check_reproducible.sh [PACKAGE OPTIONS]
#   scripts/check_reproducible.sh --release FOLDER [PACKAGE OPTIONS]
#
# Without --release: builds the release with scripts/package.sh and PACKAGE OPTIONS
# (--app, --icon, --main-class, ... as for the release itself) in build/reproducible, then
# a second time from another copy of the sources in another folder, time zone, locale and
# umask, and compares the two byte for byte: every published file, the launcher, the
# uninstaller and the jars built. Names every file that differs, the first differing offset
# and what lies there. The copy is a clone of the last commit with the working tree's
# uncommitted changes and new files laid over it, so both builds see the same sources.
#
# With --release: rebuilds a published release (FOLDER holds its SHA256SUMS and
# corvane.cdx.json) from the commit its bill of materials names, with PACKAGE OPTIONS, which
# must give the same inputs (the bill records their hashes, and names any that differ); its
# signatures/ are attached and its download address taken from the bill unless given. Passes
# when every line of the rebuilt SHA256SUMS is the release's. Refuses a release whose bill
# says its sources had uncommitted changes: no commit rebuilds it.
#
# The second build is left in build/rebuild when the builds differ.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
cd "$repo_root"

release=""
if [ "${1:-}" = "--release" ]; then
    [ $# -ge 2 ] || { echo "check_reproducible.sh: --release needs a folder" >&2; exit 2; }
    release=$(realpath -e "$2")
    shift 2
fi
options=("$@")

rebuild="$repo_root/build/rebuild"
copy="$rebuild/a copy of the sources"
rm -rf "$rebuild"
mkdir -p "$rebuild"

# A build that failed: the end of its output (a shipper's main class without --app, for one).
failed() {
    echo "check_reproducible.sh: $1 failed; the end of its output ($2):" >&2
    tail -n 15 "$2" | sed 's/^/    /' >&2
    exit 1
}

# The second build: the copy's own package.sh, elsewhere, in another time zone, locale and umask.
build_copy() {
    local started
    started=$(date +%s)
    (
        cd "$copy"
        umask 077
        export TZ=Pacific/Kiritimati LC_ALL=C
        scripts/package.sh --build-folder "$copy/build/package" "$@" >"$rebuild/package.log" 2>&1
    ) || return 1
    echo "   built in $(( $(date +%s) - started )) s, $(du -sh "$rebuild" | cut -f1) on disk"
}

# What the bill records for a rebuild: "name<TAB>value" lines of its top component's
# properties.
bill_properties() {
    python3 - "$1" <<'EOF'
import json, sys
bill = json.load(open(sys.argv[1], encoding="utf-8"))
for p in bill["metadata"]["component"].get("properties", []):
    print(f"{p['name']}\t{p['value']}")
EOF
}
bill_value() { bill_properties "$1" | awk -F '\t' -v name="$2" '$1 == name { print $2 }'; }

if [ -z "$release" ]; then
    ensure_packages "${build_packages[@]}" "${windows_packages[@]}"
    first="$repo_root/build/reproducible"
    echo "== the first build: $first"
    scripts/package.sh --build-folder "$first" "${options[@]}" >"$rebuild/first.log" 2>&1 \
        || failed "the first build" "$rebuild/first.log"

    echo "== the second build: another copy of the sources in build/rebuild"
    git clone --quiet --no-checkout "$repo_root" "$copy"
    # HEAD itself, also when it is detached and no branch holds it.
    git -C "$copy" fetch --quiet "$repo_root" HEAD
    git -C "$copy" checkout --quiet --detach FETCH_HEAD
    git diff HEAD --binary | git -C "$copy" apply --allow-empty
    git ls-files -z --others --exclude-standard | tar -c --null -T - -f - | tar -x -C "$copy" -f -
    build_copy "${options[@]}" || failed "the second build" "$rebuild/package.log"

    echo "== comparing"
    files=()
    while IFS= read -r name; do files+=("release/$name"); done < <(cut -d' ' -f3- "$first/release/SHA256SUMS")
    for built in corvane.exe installer/corvane_installer/uninstall.exe java/corvane-app.jar java/corvane-incoming.jar; do
        [ ! -f "$first/$built" ] || files+=("$built")
    done
    if python3 "$repo_root/scripts/compare_builds.py" "$first" "$copy/build/package" "${files[@]}"; then
        rm -rf "$rebuild"
        echo "The two builds are identical (${#files[@]} files)."
    else
        echo "The two builds differ; the second is kept in $rebuild." >&2
        exit 1
    fi
    exit 0
fi

echo "== the release: $release"
(cd "$release" && sha256sum --quiet -c SHA256SUMS) \
    || { echo "$release: its files do not match its SHA256SUMS" >&2; exit 1; }
bill="$release/corvane.cdx.json"
commit=$(bill_value "$bill" corvane:commit)
tree=$(bill_value "$bill" corvane:source-tree)
echo "   $(python3 -c 'import json,sys; c=json.load(open(sys.argv[1]))["metadata"]["component"]; print(c["name"], c["version"])' "$bill"), commit ${commit:-none}"
if [ -z "$commit" ]; then
    echo "check_reproducible.sh: the bill names no commit: the release was not built from a git clone" >&2
    exit 1
fi
if [ "$tree" != committed ]; then
    echo "check_reproducible.sh: the release was built from sources with ${tree:-an unknown state};" \
         "its commit does not rebuild it" >&2
    exit 1
fi
ensure_packages "${build_packages[@]}" "${windows_packages[@]}"

echo "== rebuilding it from commit $commit in build/rebuild"
git clone --quiet --no-checkout "$repo_root" "$copy"
if ! git -C "$copy" fetch --quiet "$repo_root" "$commit" 2>/dev/null; then
    echo "check_reproducible.sh: this clone does not hold commit $commit; fetch it first" >&2
    exit 1
fi
git -C "$copy" checkout --quiet --detach FETCH_HEAD
given=" ${options[*]} "
if [ -d "$release/signatures" ] && [[ $given != *" --signatures "* ]]; then
    options+=(--signatures "$release/signatures")
fi
url=$(bill_value "$bill" "corvane:option --installer-url")
if [ -n "$url" ] && [[ $given != *" --installer-url "* ]]; then
    options+=(--installer-url "$url")
fi
if ! build_copy "${options[@]}"; then
    # Other inputs build other files, which the release's signatures do not fit: built
    # unsigned, the comparison still names the inputs that differ.
    grep -q "^sign.sh: .* does not fit " "$rebuild/package.log" \
        || failed "the second build" "$rebuild/package.log"
    echo "   the release's signatures do not fit what these inputs build: rebuilt unsigned" >&2
    unsigned=()
    for ((i = 0; i < ${#options[@]}; i++)); do
        case ${options[i]} in
            --signatures | --ca-file) i=$((i + 1)) ;;
            *) unsigned+=("${options[i]}") ;;
        esac
    done
    rm -rf "$copy/build"
    build_copy "${unsigned[@]}" || failed "the unsigned rebuild" "$rebuild/package.log"
fi

echo "== comparing"
rebuilt="$copy/build/package/release"
# The inputs and options: what was given here against what the release was built with.
if ! diff <(bill_properties "$bill" | grep -E '^corvane:(input|option) ') \
          <(bill_properties "$rebuilt/corvane.cdx.json" | grep -E '^corvane:(input|option) ') \
          >"$rebuild/inputs.diff"; then
    echo "The inputs or options differ from the release's (< the release, > given here):" >&2
    sed -n 's/^[<>] /  &/p' "$rebuild/inputs.diff" >&2
fi
if diff "$release/SHA256SUMS" "$rebuilt/SHA256SUMS" >"$rebuild/sums.diff"; then
    rm -rf "$rebuild"
    echo "Every line of SHA256SUMS ($(wc -l <"$release/SHA256SUMS")) is rebuilt: the release is commit $commit's build."
else
    echo "The rebuilt release differs (< the release, > rebuilt); the rebuild is kept in $rebuild:" >&2
    sed -n 's/^[<>] /  &/p' "$rebuild/sums.diff" >&2
    exit 1
fi
