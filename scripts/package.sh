#!/usr/bin/env bash
# Builds the setup program for shipping, in a build tree of its own:
# build/package/corvane-setup.exe.
#
#   scripts/package.sh [--app FOLDER] [--runtime FOLDER]
#                      [--certificate CERT.pem --key KEY.pem [--password-file FILE]
#                       [--timestamp URL]]
#
#   --app            the application's jars: one of them holds the main class
#                    com.qel.corvane.Corvane; a classpath.txt in FOLDER lists
#                    them in class path order (else they go in name order);
#                    corvane-incoming.jar is added unless a jar holds it. Without
#                    it, the sample application is packed
#   --runtime        a Java runtime for Windows (the folder holding bin\javaw.exe),
#                    installed as <install>\jre and named in the boot file; without
#                    it the launcher looks for javaw on the user's machine
#   --certificate    the code-signing certificate (PEM, followed by its chain) and
#   --key            its private key (PEM): corvane.exe is signed before it is
#                    packed, the setup program after
#   --password-file  a file holding the key's password, if it has one
#   --timestamp      an RFC 3161 time-stamp server, so that the signatures stay
#                    valid after the certificate expires
set -euo pipefail
source "$(dirname "$0")/lib.sh"
cd "$repo_root"

usage() { sed -n '2,24s/^# \{0,1\}//p' "$0" >&2; exit 2; }
absolute() { [ -z "$1" ] || realpath -e "$1"; }

app="" runtime="" certificate="" key="" password_file="" timestamp=""
while [ $# -gt 0 ]; do
    [ $# -ge 2 ] || usage
    case $1 in
        --app) app=$(absolute "$2") ;;
        --runtime) runtime=$(absolute "$2") ;;
        --certificate) certificate=$(absolute "$2") ;;
        --key) key=$(absolute "$2") ;;
        --password-file) password_file=$(absolute "$2") ;;
        --timestamp) timestamp=$2 ;;
        *) usage ;;
    esac
    shift 2
done
if { [ -n "$certificate" ] && [ -z "$key" ]; } || { [ -z "$certificate" ] && [ -n "$key" ]; }; then
    echo "package.sh: --certificate and --key go together" >&2
    exit 2
fi
if [ -n "$app" ] && [ ! -d "$app" ]; then
    echo "package.sh: $app is not a folder" >&2
    exit 2
fi
if [ -n "$runtime" ] && [ ! -f "$runtime/bin/javaw.exe" ]; then
    echo "package.sh: $runtime holds no bin/javaw.exe" >&2
    exit 2
fi

ensure_packages "${build_packages[@]}" "${windows_packages[@]}"

build="$repo_root/build/package"
cmake -S . -B "$build" --toolchain "$repo_root/cmake/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DCORVANE_APP_FOLDER="$app" -DCORVANE_BUNDLED_RUNTIME="$runtime" \
    -DCORVANE_SIGN_CERTIFICATE="$certificate" -DCORVANE_SIGN_KEY="$key" \
    -DCORVANE_SIGN_PASSWORD_FILE="$password_file" -DCORVANE_SIGN_TIMESTAMP_URL="$timestamp" >/dev/null
cmake --build "$build" -j2 --target corvane_installer

setup="$build/corvane-setup.exe"
echo "$setup: $(stat -c %s "$setup") bytes"
echo "  application: ${app:-the sample application}"
echo "  runtime:   ${runtime:-none, the launcher looks for javaw}"
echo "  signed by: ${certificate:-nobody, unsigned}"
