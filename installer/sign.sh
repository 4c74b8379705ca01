#!/bin/sh
# Signs a Windows program with an Authenticode signature (SHA-256).
#
#   sign.sh IN OUT --certificate CERT.pem --key KEY.pem --name NAME --url URL
#                  [--password-file FILE] [--timestamp URL]
#   sign.sh IN OUT --signatures FOLDER [--ca-file CA.pem] [--signature-name NAME]
#
# CERT.pem holds the signing certificate, followed by its intermediate
# certificates if any. NAME and URL are the product's, shown in the signature
# (Windows' prompts name the program by them). A time stamp keeps the signature
# valid after the certificate expires; it needs the time-stamp server on the
# network. IN and OUT may be the same file: it is signed in place.
#
# With --signatures, OUT gets a signature made elsewhere, FOLDER/<name>.p7s (as
# osslsigncode extract-signature writes it; the name is OUT's file name unless
# --signature-name gives another, which may hold folders), instead of a new one.
# It is attached only when it fits IN's bytes and its certificate chain leads to
# an authority the system trusts, or to CA.pem.
set -eu
in=$1
out=$2
shift 2
certificate="" key="" name="" url="" password="" timestamp="" signatures="" ca=""
signature_name=$(basename "$out")
while [ $# -gt 0 ]; do
    [ $# -ge 2 ] || { echo "sign.sh: $1 needs a value" >&2; exit 2; }
    case $1 in
        --certificate) certificate=$2 ;;
        --key) key=$2 ;;
        --name) name=$2 ;;
        --url) url=$2 ;;
        --password-file) password=$2 ;;
        --timestamp) timestamp=$2 ;;
        --signatures) signatures=$2 ;;
        --ca-file) ca=$2 ;;
        --signature-name) signature_name=$2 ;;
        *) echo "sign.sh: unknown option $1" >&2; exit 2 ;;
    esac
    shift 2
done

mkdir -p "$(dirname "$out")"
# osslsigncode writes a new file; the signed program replaces OUT only once complete.
signed="$out.signing"
trap 'rm -f "$signed"' EXIT

if [ -n "$signatures" ]; then
    signature="$signatures/$signature_name.p7s"
    if ! report=$(osslsigncode attach-signature -sigin "$signature" ${ca:+-CAfile "$ca"} \
                      -in "$in" -out "$signed" 2>&1); then
        echo "sign.sh: $signature does not fit $in, or its signer is not trusted:" >&2
        echo "$report" | grep -i "mismatch\|error\|failed\|no such" >&2 || true
        exit 1
    fi
    mv -f "$signed" "$out"
    exit 0
fi

[ -n "$certificate" ] && [ -n "$key" ] || { echo "sign.sh: --certificate and --key are needed" >&2; exit 2; }
[ -n "$name" ] && [ -n "$url" ] || { echo "sign.sh: --name and --url are needed" >&2; exit 2; }
osslsigncode sign -h sha256 -n "$name" -i "$url" -certs "$certificate" -key "$key" \
    ${password:+-readpass "$password"} ${timestamp:+-ts "$timestamp"} \
    -in "$in" -out "$signed" >/dev/null
mv -f "$signed" "$out"
