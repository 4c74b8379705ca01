#!/bin/sh
# A signed file is the file as built and its signature, nothing more:
#  - the signed launcher without its signature is the launcher as built;
#  - the signatures taken from the signed setup and from everything signed in it
#    (launcher, uninstaller, the runtime's program), attached to a setup built here
#    (corvane_test_setup_from_signatures), give the signed files' bytes again: what
#    a user does to check a release;
#  - a signature is refused on bytes it was not made for.
#
#   check_signed_rebuild.sh BUILD_DIR INSTALLER_TESTS_DIR CA.pem
set -eu
build=$1
tests=$2
ca=$3
compare="python3 $(dirname "$0")/../../scripts/compare_builds.py"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
status=0

echo "== the signed launcher without its signature"
osslsigncode remove-signature -in "$tests/corvane_test_setup/corvane.exe" \
    -out "$scratch/corvane.exe" >/dev/null
$compare "$build" "$scratch" corvane.exe || status=1

echo "== signatures attached to a setup built here"
$compare "$tests/corvane_test_setup" "$tests/corvane_test_setup_from_signatures" \
    corvane.exe uninstall.exe signed-uninstall.exe runtime/bin/javaw.exe || status=1
$compare "$tests" "$tests/from-signatures" corvane-setup-test.exe || status=1

echo "== the setup's signature on the launcher's bytes"
mkdir "$scratch/refused"
if sh "$(dirname "$0")/../../installer/sign.sh" "$build/corvane.exe" \
        "$scratch/refused/corvane-setup-test.exe" --signatures "$tests/signatures" \
        --ca-file "$ca" 2>"$scratch/refusal"; then
    echo "attached, though it was made for other bytes"
    status=1
elif [ -e "$scratch/refused/corvane-setup-test.exe" ]; then
    echo "refused, but the file was left behind"
    status=1
elif ! grep -q "MISMATCH" "$scratch/refusal"; then
    echo "refused for another reason than the mismatch:"
    cat "$scratch/refusal"
    status=1
else
    echo "refused: $(head -1 "$scratch/refusal")"
fi
exit $status
