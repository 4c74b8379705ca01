#!/bin/sh
# Takes the signatures out of a signed build, for publishing beside the release:
# with them, anyone who builds the same sources attaches them (sign.sh
# --signatures) and gets the signed release's bytes.
#
#   extract_signatures.sh WORK SETUP FOLDER
#
# WORK is the setup target's work folder (cmake/CorvaneInstaller.cmake): its
# signed launcher corvane.exe, signed uninstaller signed-uninstall.exe and, when
# a runtime is bundled, the signed copy of it in runtime/. FOLDER receives
# corvane.exe.p7s, uninstall.exe.p7s, <SETUP's name>.p7s and jre/<path>.p7s for
# every signed program of the runtime.
set -eu
work=$1
setup=$2
folder=$3
rm -rf "$folder"
mkdir -p "$folder"
take() { osslsigncode extract-signature -in "$1" -out "$folder/$2.p7s" >/dev/null; }
take "$work/corvane.exe" corvane.exe
take "$work/signed-uninstall.exe" uninstall.exe
take "$setup" "$(basename "$setup")"
if [ -d "$work/runtime" ]; then
    sh "$(dirname "$0")/executable_images.sh" "$work/runtime" | while IFS= read -r relative; do
        mkdir -p "$folder/jre/$(dirname "$relative")"
        # A program without a signature has none to take.
        take "$work/runtime/$relative" "jre/$relative" 2>/dev/null || rm -f "$folder/jre/$relative.p7s"
    done
fi
