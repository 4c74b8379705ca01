#!/usr/bin/env bash
# Follows docs/getting-started.md on a product of its own: a fresh repository made of
# this working tree, in which the page's commands run in order, as a newcomer runs
# them; then checks scripts/open-document.sh on what the page installed, for the
# machine's installation too.
#
#   getting_started_test.sh SOURCE WORK
#
# SOURCE is the repository, WORK a folder the test may empty and fill. Needs an X
# display (ctest runs it under xvfb-run).
set -euo pipefail
source_dir=$(realpath "$1")
work=$2
page="$source_dir/docs/getting-started.md"

rm -rf "$work"
mkdir -p "$work/corvane"
work=$(realpath "$work")
clone="$work/corvane"

# The clone a newcomer starts from: the working tree's files as one commit, so that
# the page's own commit and its rebuild from a fresh clone work as in a real clone.
(cd "$source_dir" && git ls-files -z --cached --others --exclude-standard |
    tar --null -T - -cf -) | tar -xf - -C "$clone"
export GIT_AUTHOR_NAME="Tiny Makers" GIT_AUTHOR_EMAIL="makers@tiny-notes.example.org"
export GIT_COMMITTER_NAME="$GIT_AUTHOR_NAME" GIT_COMMITTER_EMAIL="$GIT_AUTHOR_EMAIL"
git -C "$clone" init --quiet
git -C "$clone" add --all
git -C "$clone" commit --quiet -m "The repository as cloned"

# The page as one script: its sh blocks in order; a java block goes to the file that
# the comment above it names, relative to the clone.
python3 - "$page" "$work/page.sh" "$clone" <<'EOF'
import pathlib, re, sys
page, script, clone = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2]), pathlib.Path(sys.argv[3])
lines = ["set -euo pipefail", "set -x"]
text = page.read_text(encoding="utf-8")
blocks = re.finditer(r"(?:<!-- file: (?P<file>\S+) -->\n)?```(?P<kind>\w*)\n(?P<body>.*?)```", text, re.S)
count = 0
for block in blocks:
    if block["kind"] == "sh":
        lines.append(block["body"])
        count += 1
    elif block["kind"] == "java":
        if not block["file"]:
            sys.exit("getting_started_test: a java block without a file comment above it")
        target = clone / block["file"]
        target.parent.mkdir(parents=True, exist_ok=True)
        target.write_text(block["body"], encoding="utf-8")
if count == 0:
    sys.exit("getting_started_test: no sh block in " + str(page))
script.write_text("\n".join(lines) + "\n", encoding="utf-8")
EOF

# The page's Wine prefix is its own; whatever happens, its programs end with the test.
# The page's Wine prefix, and this test's own for the two scopes after it. Whatever
# happens, their programs end with the test.
page_prefix="$clone/build/tiny-notes-wine"
prefix="$work/wine-scopes"
stop_prefixes() {
    for folder in "$page_prefix" "$prefix"; do
        [ ! -d "$folder" ] || WINEPREFIX="$folder" wineserver -k 2>/dev/null || true
        # The JVMs behind the bridge are Linux processes, named by their class path.
        for pid in $(pgrep -f -- "$folder" || true); do kill "$pid" 2>/dev/null || true; done
        # A prefix is 700 MB.
        rm -rf "$folder"
    done
}
trap stop_prefixes EXIT

echo "== Following docs/getting-started.md in $clone"
(cd "$clone" && bash "$work/page.sh")

echo "== What the page left: the release, and no Wine prefix"
for file in SHA256SUMS corvane.cdx.json winget; do
    [ -e "$clone/build/package/release/$file" ] || { echo "FAIL: the release holds no $file"; exit 1; }
done
[ ! -e "$page_prefix" ] || { echo "FAIL: the page's Wine prefix is still there"; exit 1; }
# Closing the window ended Tiny Notes, its Linux JVM too, which no Wine server ends.
! pgrep -f -- "$page_prefix" >/dev/null || { echo "FAIL: Tiny Notes still runs after the page"; exit 1; }
ls "$clone"/build/package/release/*.exe >/dev/null || { echo "FAIL: the release holds no setup"; exit 1; }

echo "== scripts/open-document.sh, for the user's installation and the machine's"
# The page's setup with the bridge again (the release is built without it), installed
# for the user and for the machine: the machine's launcher, started while the user's
# application runs, hands its note over to it.
cd "$clone"
host_jdk=$(dirname "$(dirname "$(readlink -f "$(command -v java)")")")
scripts/package.sh --app ../tiny-notes/jars --runtime-bridge "$host_jdk" >/dev/null 2>&1
setup=$(ls build/package/release/*.exe)
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
wineboot -i
wine "$setup" /S /CurrentUser
wine "$setup" /S /AllUsers
printf 'Call Anna\n' > "$work/anna for the user.tnote"
printf 'Water the plants\n' > "$work/plants for the machine.tnote"
printf 'not a note\n' > "$work/unknown.tnotex"

expect_window() {
    timeout 60 xdotool search --sync --name "$1" >/dev/null && return
    echo "FAIL: no window named $1; the windows of Tiny Notes:"
    xdotool search --name 'Tiny Notes' getwindowname %@ || true
    exit 1
}
scripts/open-document.sh --user "$work/anna for the user.tnote"
expect_window '^Tiny Notes: anna for the user\.tnote$'
# A follower: it hands the note over and ends with 0 at once.
scripts/open-document.sh --machine --wait "$work/plants for the machine.tnote" ||
    { echo "FAIL: the machine's launcher ended with $?"; exit 1; }
expect_window '^Tiny Notes: plants for the machine\.tnote$'

set +e
scripts/open-document.sh "$work/unknown.tnotex" 2>"$work/unknown.err"
unknown=$?
set -e
[ "$unknown" -eq 1 ] || { echo "FAIL: a type without an open command gave $unknown, not 1"; exit 1; }
grep -qx 'open-document.sh: no open command is registered for .tnotex in HKCU HKLM' "$work/unknown.err" ||
    { echo "FAIL: unexpected message: $(cat "$work/unknown.err")"; exit 1; }

scripts/close-window.py "Tiny Notes"
timeout 60 sh -c 'while pgrep -f "$WINEPREFIX" >/dev/null; do sleep 0.2; done' ||
    { echo "FAIL: Tiny Notes did not end when its window was closed"; exit 1; }
echo "PASS"
