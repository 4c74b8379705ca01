#!/bin/sh
# Copies a Java runtime folder and signs the copy's programs and libraries (every
# file that is a Windows executable image) that carry no signature yet: a
# vendor's signature stays, and nothing the setup installs runs unsigned.
#
#   sign_runtime.sh RUNTIME COPY <sign.sh options>
#
# With sign.sh's --signatures, each file's signature is jre/<its path in the
# runtime>.p7s in that folder, as installer/extract_signatures.sh takes them.
set -eu
runtime=$1
copy=$2
shift 2
here=$(dirname "$0")
rm -rf "$copy"
mkdir -p "$(dirname "$copy")"
cp -R "$runtime" "$copy"
signature=$(mktemp -u)
sh "$here/executable_images.sh" "$copy" | while IFS= read -r relative; do
    file="$copy/$relative"
    if osslsigncode extract-signature -in "$file" -out "$signature" >/dev/null 2>&1; then
        rm -f "$signature"
    else
        sh "$here/sign.sh" "$file" "$file" "$@" --signature-name "jre/$relative"
    fi
done
