#!/bin/sh
# Verifies the Authenticode signatures of a signed setup and of every Windows
# program or library it installs, against the test certificate authority alone:
# the signer must be the test certificate, and the signature must name the
# product and its web page.
#   check_signatures.sh CA.pem SETUP NAME URL INSTALLED...
# The setup is installed silently under Wine (WINEPREFIX as for the tests) into
# a folder of its own and uninstalled again; INSTALLED lists the files, relative
# to that folder, that must be there and signed. A file found there that starts
# like a Windows executable image ("MZ") and is not listed fails the check too.
set -eu
ca=$1 setup=$2 name=$3 url=$4
shift 4
here=$(cd "$(dirname "$0")" && pwd)
wine_run="$here/../../cmake/wine-run.sh"
: "${WINEPREFIX:?WINEPREFIX must name the tests' Wine prefix}"
folder='C:\corvane-signatures'
installed="$WINEPREFIX/drive_c/corvane-signatures"
status=0

verify() {
    if ! report=$(osslsigncode verify -CAfile "$ca" -in "$1" 2>&1); then
        echo "$1: the signature does not verify:"
        echo "$report"
        status=1
        return
    fi
    for expected in "Subject: /CN=Corvane throwaway test signing" \
                    "Text description: $name" "URL description: $url"; do
        if ! echo "$report" | grep -qF "$expected"; then
            echo "$1: the signature lacks \"$expected\":"
            echo "$report"
            status=1
            return
        fi
    done
    echo "$1: signature verified"
}

verify "$setup"

rm -rf "$installed"
trap 'rm -rf "$installed"' EXIT
# Without blanks in the folder, /D= arrives unquoted and last, as NSIS wants it.
"$wine_run" "$setup" /S "/D=$folder" || { echo "$setup: the silent install failed ($?)"; exit 1; }

for file in "$@"; do
    if [ -f "$installed/$file" ]; then
        verify "$installed/$file"
    else
        echo "$file: not installed"
        status=1
    fi
done
found=$(sh "$here/../../installer/executable_images.sh" "$installed")
expected=$(printf '%s\n' "$@" | sort)
if [ "$found" != "$expected" ]; then
    echo "The setup installed these executable images:"
    echo "$found"
    echo "but the check expects:"
    echo "$expected"
    status=1
fi

"$wine_run" "$folder\\uninstall.exe" /S "_?=$folder" || { echo "uninstall.exe /S failed ($?)"; status=1; }
exit $status
