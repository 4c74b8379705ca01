#!/bin/sh
# Signs a Windows program with an Authenticode signature (SHA-256).
#
#   sign.sh IN OUT --certificate CERT.pem --key KEY.pem --name NAME --url URL
#                  [--password-file FILE] [--timestamp URL]
#
# CERT.pem holds the signing certificate, followed by its intermediate
# certificates if any. NAME and URL are the product's, shown in the signature
# (Windows' prompts name the program by them). A time stamp keeps the signature
# valid after the certificate expires; it needs the time-stamp server on the
# network. IN and OUT may be the same file: it is signed in place.
set -eu
in=$1
out=$2
shift 2
certificate="" key="" name="" url="" password="" timestamp=""
while [ $# -gt 0 ]; do
    [ $# -ge 2 ] || { echo "sign.sh: $1 needs a value" >&2; exit 2; }
    case $1 in
        --certificate) certificate=$2 ;;
        --key) key=$2 ;;
        --name) name=$2 ;;
        --url) url=$2 ;;
        --password-file) password=$2 ;;
        --timestamp) timestamp=$2 ;;
        *) echo "sign.sh: unknown option $1" >&2; exit 2 ;;
    esac
    shift 2
done
[ -n "$certificate" ] && [ -n "$key" ] || { echo "sign.sh: --certificate and --key are needed" >&2; exit 2; }
[ -n "$name" ] && [ -n "$url" ] || { echo "sign.sh: --name and --url are needed" >&2; exit 2; }

mkdir -p "$(dirname "$out")"
# osslsigncode writes a new file; the signed program replaces OUT only once complete.
signed="$out.signing"
trap 'rm -f "$signed"' EXIT
osslsigncode sign -h sha256 -n "$name" -i "$url" -certs "$certificate" -key "$key" \
    ${password:+-readpass "$password"} ${timestamp:+-ts "$timestamp"} \
    -in "$in" -out "$signed" >/dev/null
mv -f "$signed" "$out"
