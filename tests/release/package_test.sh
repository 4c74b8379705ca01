#!/usr/bin/env bash
# scripts/package.sh and scripts/check_reproducible.sh as a shipper uses them: a repository
# of "Tiny Notes" (this tree's files, its product values set in cmake/product.cmake and
# committed), its application's jar, icon and setup picture beside it. In one build folder:
# a signed release, which check_reproducible.sh --release rebuilds from the commit its bill
# names (and, given another application, names the input that differs); the working tree
# built twice elsewhere and compared; an unsigned one, which keeps no signatures of the signed; and one from sources with
# an uncommitted change, which package.sh warns of and the check refuses.
#
#   package_test.sh SOURCE SCRATCH TINY_NOTES_APP CERTIFICATES
set -uo pipefail
source=$1 scratch=$2 app_built=$3 certificates=$4

failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }
expect_equal() { # what, expected, actual
    [ "$2" = "$3" ] || fail "$1:"$'\n'"  expected: $2"$'\n'"  actual:   $3"
}
files_in() { (cd "$1" && find . -type f | sed 's|^\./||' | LC_ALL=C sort | tr '\n' ' '); }
property() { # bill, name
    python3 -c 'import json,sys
for p in json.load(open(sys.argv[1]))["metadata"]["component"].get("properties", []):
    if p["name"] == sys.argv[2]: print(p["value"])' "$1" "$2"
}

rm -rf "$scratch"
mkdir -p "$scratch"
shipper="$scratch/tiny-notes"
mkdir "$shipper"
(cd "$source" && git ls-files -z --cached --others --exclude-standard | tar -c --null -T - -f -) | tar -x -C "$shipper" -f -
sed -i -e 's/corvane_product_value(CORVANE_PRODUCT_NAME "Corvane")/corvane_product_value(CORVANE_PRODUCT_NAME "Tiny Notes")/' \
       -e 's/corvane_product_value(CORVANE_PUBLISHER "Corvane")/corvane_product_value(CORVANE_PUBLISHER "Tiny Makers")/' \
       -e 's/corvane_product_value(CORVANE_VERSION "2.0.0.0")/corvane_product_value(CORVANE_VERSION "1.2.3.4")/' \
       -e 's/"6F1D2A94-3C7B-4E58-A0D2-9B4C71E3F5A8")/"0B5E7C21-9D4A-4F36-8A1E-52C3D7F9B604")/' \
       -e 's/corvane_product_value(CORVANE_DATA_FOLDER ".corvane")/corvane_product_value(CORVANE_DATA_FOLDER ".tinynotes")/' \
       -e 's/corvane_product_value(CORVANE_MAIN_CLASS "com.qel.corvane.Corvane")/corvane_product_value(CORVANE_MAIN_CLASS "org.tiny.notes.TinyNotes")/' \
       "$shipper/cmake/product.cmake"
expect_equal "product values set" 6 "$(grep -c 'Tiny Notes"\|Tiny Makers"\|"1.2.3.4"\|0B5E7C21\|".tinynotes"\|org.tiny.notes' "$shipper/cmake/product.cmake")"
git -C "$shipper" init --quiet
git -C "$shipper" add -A
GIT_AUTHOR_DATE=@1767225600 GIT_COMMITTER_DATE=@1767225600 git -C "$shipper" -c user.name="Tiny Makers" \
    -c user.email=build@tiny-notes.example.org commit --quiet -m "Tiny Notes 1.2.3.4"
commit=$(git -C "$shipper" rev-parse HEAD)

# The shipper's inputs, outside the repository.
cp -r "$app_built" "$scratch/app"
python3 "$source/tests/product/pictures.py" "$scratch/pictures" >/dev/null
inputs=(--app "$scratch/app" --icon "$scratch/pictures/tiny-notes-icon.png"
        --setup-image "$scratch/pictures/tiny-notes-setup.png"
        --installer-url https://tiny-notes.example.org/1.2.3.4/tiny-notes-setup.exe)
build="$scratch/build"
package() { (cd "$shipper" && scripts/package.sh --build-folder "$build" "${inputs[@]}" "$@"); }
winget="winget/TinyMakers.TinyNotes.installer.yaml winget/TinyMakers.TinyNotes.locale.en-US.yaml winget/TinyMakers.TinyNotes.yaml"

echo "== signed"
package --certificate "$certificates/signing.pem" --key "$certificates/signing.key" >"$scratch/signed.log" 2>&1
status=$?
expect_equal "signed: exit code ($(tail -3 "$scratch/signed.log"))" 0 $status
expect_equal "signed: what is published" \
    "SHA256SUMS corvane.cdx.json signatures/corvane.exe.p7s signatures/tiny-notes-setup.exe.p7s signatures/uninstall.exe.p7s tiny-notes-setup.exe $winget " \
    "$(files_in "$build/release")"
(cd "$build/release" && sha256sum --quiet -c SHA256SUMS) || fail "signed: sha256sum -c"
bill="$build/release/corvane.cdx.json"
expect_equal "the bill's product" "Tiny Notes 1.2.3.4 Tiny Makers" \
    "$(python3 -c 'import json,sys; c=json.load(open(sys.argv[1]))["metadata"]["component"]; print(c["name"], c["version"], c["publisher"])' "$bill")"
expect_equal "the bill's commit" "$commit" "$(property "$bill" corvane:commit)"
expect_equal "the bill's source tree" committed "$(property "$bill" corvane:source-tree)"
expect_equal "the bill's main class" org.tiny.notes.TinyNotes "$(property "$bill" 'corvane:option --main-class')"
app_sha256=$(cd "$scratch/app" && find . -type f | sed 's|^\./||' | LC_ALL=C sort | xargs -d '\n' sha256sum | sha256sum | cut -d' ' -f1)
expect_equal "the bill's --app" "sha256:$app_sha256" "$(property "$bill" 'corvane:input --app')"
icon_sha256=$(sha256sum "$scratch/pictures/tiny-notes-icon.png" | cut -d' ' -f1)
expect_equal "the bill's --icon" "sha256:$icon_sha256" "$(property "$bill" 'corvane:input --icon')"
grep -q "warning: uncommitted" "$scratch/signed.log" && fail "signed: warned of uncommitted changes in a committed tree"
cp -r "$build/release" "$scratch/download"

echo "== the signed release rebuilt from its commit"
started=$(date +%s)
(cd "$shipper" && scripts/check_reproducible.sh --release "$scratch/download" "${inputs[@]:0:6}" \
    --ca-file "$certificates/ca.pem") >"$scratch/check.log" 2>&1
status=$?
expect_equal "check: exit code ($(tail -5 "$scratch/check.log"))" 0 $status
expect_equal "check: its verdict" "Every line of SHA256SUMS (8) is rebuilt: the release is commit $commit's build." \
    "$(tail -1 "$scratch/check.log")"
echo "   checked in $(( $(date +%s) - started )) s"

echo "== the check given another application"
cp -r "$scratch/app" "$scratch/other-app"
printf 'not in the release\n' >"$scratch/other-app/notes.txt"
(cd "$shipper" && scripts/check_reproducible.sh --release "$scratch/download" --app "$scratch/other-app" \
    "${inputs[@]:2:4}" --ca-file "$certificates/ca.pem") >"$scratch/other.log" 2>&1
status=$?
expect_equal "other application: the check's exit code" 1 $status
grep -q "^  < corvane:input --app	sha256:$app_sha256\$" "$scratch/other.log" \
    || fail "other application: the check does not name --app: $(cat "$scratch/other.log")"
grep -q "^  < [0-9a-f]\{64\}  corvane.cdx.json\$" "$scratch/other.log" \
    || fail "other application: the check does not name the bill's line of SHA256SUMS"

echo "== the working tree built twice, with the shipper's main class and options"
(cd "$shipper" && scripts/check_reproducible.sh "${inputs[@]}") >"$scratch/twice.log" 2>&1
status=$?
expect_equal "built twice: exit code ($(tail -5 "$scratch/twice.log"))" 0 $status
# The five published files (not SHA256SUMS itself), the launcher, the uninstaller and the library's jar.
expect_equal "built twice: the verdict" "The two builds are identical (8 files)." "$(tail -1 "$scratch/twice.log")"

echo "== unsigned, into the same build folder"
package >"$scratch/unsigned.log" 2>&1
status=$?
expect_equal "unsigned: exit code ($(tail -3 "$scratch/unsigned.log"))" 0 $status
expect_equal "unsigned: what is published" "SHA256SUMS corvane.cdx.json tiny-notes-setup.exe $winget " \
    "$(files_in "$build/release")"
(cd "$build/release" && sha256sum --quiet -c SHA256SUMS) || fail "unsigned: sha256sum -c"

echo "== an uncommitted change"
sed -i 's/corvane_product_value(CORVANE_VERSION "1.2.3.4")/corvane_product_value(CORVANE_VERSION "1.2.3.5")/' \
    "$shipper/cmake/product.cmake"
package >"$scratch/changed.log" 2>&1
status=$?
expect_equal "changed: exit code ($(tail -3 "$scratch/changed.log"))" 0 $status
grep -q "package.sh: warning: uncommitted changes" "$scratch/changed.log" || fail "changed: no warning"
expect_equal "changed: the bill's source tree" "uncommitted changes: cmake/product.cmake" \
    "$(property "$build/release/corvane.cdx.json" corvane:source-tree)"
(cd "$shipper" && scripts/check_reproducible.sh --release "$build/release" "${inputs[@]:0:6}") >"$scratch/refused.log" 2>&1
status=$?
expect_equal "changed: the check's exit code" 1 $status
expect_equal "changed: the check's refusal" \
    "check_reproducible.sh: the release was built from sources with uncommitted changes: cmake/product.cmake; its commit does not rebuild it" \
    "$(tail -1 "$scratch/refused.log")"

if [ "$failures" -eq 0 ]; then
    echo "all passed"
    rm -rf "$scratch"
fi
exit $((failures > 0))
