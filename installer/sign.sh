#!/bin/sh
# Signs a Windows program with an Authenticode signature (SHA-256).
#
#   sign.sh IN OUT --certificate CERT.pem --key KEY.pem [--password-file FILE] [--timestamp URL]
#
# CERT.pem holds the signing certificate, followed by its intermediate
# certificates if any. A time stamp keeps the signature valid after the
# certificate expires; it needs the time-stamp server on the network.
set -eu
in=$1
out=$2
shift 2
certificate="" key="" password="" timestamp=""
while [ $# -gt 0 ]; do
    case $1 in
        --certificate) certificate=$2 ;;
        --key) key=$2 ;;
        --password-file) password=$2 ;;
        --timestamp) timestamp=$2 ;;
        *) echo "sign.sh: unknown option $1" >&2; exit 2 ;;
    esac
    shift 2
done
[ -n "$certificate" ] && [ -n "$key" ] || { echo "sign.sh: --certificate and --key are needed" >&2; exit 2; }

rm -f "$out"
mkdir -p "$(dirname "$out")"
osslsigncode sign -h sha256 -n Corvane -certs "$certificate" -key "$key" \
    ${password:+-readpass "$password"} ${timestamp:+-ts "$timestamp"} \
    -in "$in" -out "$out" >/dev/null
