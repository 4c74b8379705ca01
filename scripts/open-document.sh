#!/usr/bin/env bash
# Opens a document under Wine as a double-click in the Windows shell would: runs
# the open command that the document's type has registered, with the document's
# Windows path in place of %1.
#
#   scripts/open-document.sh [--user | --machine] [--wait] DOCUMENT
#
#   --user     take the type registered for this user only (HKEY_CURRENT_USER)
#   --machine  take the type registered for the whole machine (HKEY_LOCAL_MACHINE)
#              Without either, the user's wins, as on Windows.
#   --wait     wait until the program ends and exit with its exit code (Wine
#              passes on its low 8 bits); without it, return at once, as the
#              shell does
#
# WINEPREFIX names the Wine prefix the program is installed in. `wine start`
# cannot open a document of a per-user installation: Wine's HKEY_CLASSES_ROOT
# leaves out the user's classes, which Windows takes in.
set -euo pipefail

usage() { sed -n '5,13s/^# \{0,1\}//p' "$0" >&2; exit 2; }

roots=("HKCU" "HKLM")
wait=false
while [ $# -gt 1 ]; do
    case $1 in
        --user) roots=("HKCU") ;;
        --machine) roots=("HKLM") ;;
        --wait) wait=true ;;
        *) usage ;;
    esac
    shift
done
[ $# -eq 1 ] && [ "${1#-}" = "$1" ] || usage
[ -e "$1" ] || { echo "open-document.sh: there is no $1" >&2; exit 2; }
[ -n "${WINEPREFIX:-}" ] || { echo "open-document.sh: set WINEPREFIX to the installation's Wine prefix" >&2; exit 2; }

document=$(realpath "$1")
name=$(basename "$document")
[ "${name%.*}" != "$name" ] || { echo "open-document.sh: $name has no extension" >&2; exit 2; }
extension=".${name##*.}"

# The default value of a key, as `reg query` prints it: "    (Default)    REG_SZ    value";
# nothing when the key is not there.
default_value() {
    { wine reg query "$1" /ve 2>/dev/null || true; } | tr -d '\r' |
        sed -n 's/^    (Default)    REG_SZ    \(.*\)$/\1/p'
}

command=""
for root in "${roots[@]}"; do
    class=$(default_value "$root\\Software\\Classes\\$extension")
    [ -n "$class" ] || continue
    command=$(default_value "$root\\Software\\Classes\\$class\\shell\\open\\command")
    [ -z "$command" ] || break
done
if [ -z "$command" ]; then
    echo "open-document.sh: no open command is registered for $extension in ${roots[*]}" >&2
    exit 1
fi

# The shell puts the document's long Windows path in place of %1 (and %L) and
# starts the command line. Wine builds a command line again from the program's
# arguments, quoting those with blanks, so the arguments are split here as
# Windows splits them: blanks separate, double quotes group.
windows_document=$(winepath -w "$document" 2>/dev/null)
mapfile -d '' arguments < <(python3 - "$command" "$windows_document" <<'EOF'
import sys
command, document = sys.argv[1], sys.argv[2]
command = command.replace("%1", document).replace("%L", document).replace("%l", document)
arguments, current, quoted, started = [], "", False, False
for character in command:
    if character == '"':
        quoted, started = not quoted, True
    elif character in " \t" and not quoted:
        if started:
            arguments.append(current)
        current, started = "", False
    else:
        current, started = current + character, True
if started:
    arguments.append(current)
sys.stdout.write("".join(argument + "\0" for argument in arguments))
EOF
)
printf 'open-document.sh: running' >&2
printf ' [%s]' "${arguments[@]}" >&2
printf '\n' >&2

if $wait; then
    wine "${arguments[@]}" </dev/null
else
    # Detached, as a program the shell starts: it outlives this script.
    setsid wine "${arguments[@]}" </dev/null >/dev/null 2>&1 &
fi
