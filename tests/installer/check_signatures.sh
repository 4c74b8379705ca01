#!/bin/sh
# Verifies the Authenticode signatures of the given programs against the test
# certificate authority alone, and that the signer is the test certificate.
#   check_signatures.sh CA.pem PROGRAM...
set -eu
ca=$1
shift
status=0
for program in "$@"; do
    if ! report=$(osslsigncode verify -CAfile "$ca" -in "$program" 2>&1); then
        echo "$program: the signature does not verify:"
        echo "$report"
        status=1
    elif ! echo "$report" | grep -q "Subject: /CN=Corvane throwaway test signing"; then
        echo "$program: signed by someone else:"
        echo "$report"
        status=1
    else
        echo "$program: signature verified"
    fi
done
exit $status
