#!/bin/sh
# Makes a throwaway code-signing chain for the tests: a certificate authority
# and a signing certificate it issued, as a real shipper gets one.
#   make_test_certificate.sh FOLDER   ->  FOLDER/ca.pem, FOLDER/signing.pem, FOLDER/signing.key
set -eu
folder=$1
mkdir -p "$folder"
cd "$folder"
openssl req -x509 -newkey rsa:2048 -nodes -days 3650 -keyout ca.key -out ca.pem \
    -subj "/CN=Corvane throwaway test CA" \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
    2>/dev/null
openssl req -newkey rsa:2048 -nodes -keyout signing.key -out signing.csr \
    -subj "/CN=Corvane throwaway test signing" 2>/dev/null
printf '%s\n' "basicConstraints=CA:FALSE" "keyUsage=critical,digitalSignature" \
    "extendedKeyUsage=codeSigning" > signing.ext
openssl x509 -req -in signing.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 3650 \
    -extfile signing.ext -out signing.pem 2>/dev/null
rm -f signing.csr signing.ext ca.srl
