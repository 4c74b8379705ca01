#!/bin/sh
# Signs a Windows program with an Authenticode signature (SHA-256).
#
#   sign.sh IN OUT --certificate CERT.pem --key KEY.pem [--password-file FILE] [--timestamp URL]
#   sign.sh IN OUT --signatures FOLDER [--ca-file CA.pem]
#
# CERT.pem holds the signing certificate, followed by its intermediate
# certificates if any. A time stamp keeps the signature valid after the
# certificate expires; it needs the time-stamp server on the network.
#
# With --signatures, OUT gets a signature made elsewhere, FOLDER/<OUT's name>.p7s
# (as osslsigncode extract-signature writes it), instead of a new one. It is
# attached only when it fits IN's bytes and its certificate chain leads to an
# authority the system trusts, or to CA.pem.
set -eu
in=$1
out=$2
shift 2
certificate="" key="" password="" timestamp="" signatures="" ca=""
while [ $# -gt 0 ]; do
    case $1 in
        --certificate) certificate=$2 ;;
        --key) key=$2 ;;
        --password-file) password=$2 ;;
        --timestamp) timestamp=$2 ;;
        --signatures) signatures=$2 ;;
        --ca-file) ca=$2 ;;
        *) echo "sign.sh: unknown option $1" >&2; exit 2 ;;
    esac
    shift 2
done

rm -f "$out"
mkdir -p "$(dirname "$out")"
if [ -n "$signatures" ]; then
    signature="$signatures/$(basename "$out").p7s"
    if ! report=$(osslsigncode attach-signature -sigin "$signature" ${ca:+-CAfile "$ca"} \
                      -in "$in" -out "$out" 2>&1); then
        rm -f "$out"
        echo "sign.sh: $signature does not fit $in, or its signer is not trusted:" >&2
        echo "$report" | grep -i "mismatch\|error\|failed\|no such" >&2 || true
        exit 1
    fi
    exit 0
fi

[ -n "$certificate" ] && [ -n "$key" ] || { echo "sign.sh: --certificate and --key are needed" >&2; exit 2; }
osslsigncode sign -h sha256 -n Corvane -certs "$certificate" -key "$key" \
    ${password:+-readpass "$password"} ${timestamp:+-ts "$timestamp"} \
    -in "$in" -out "$out" >/dev/null
