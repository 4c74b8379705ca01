#!/usr/bin/env bash
# Builds the setup program for shipping, in a build tree of its own:
# build/package/<name>-setup.exe, named after the product (corvane-setup.exe for Corvane).
#
#   scripts/package.sh [--app FOLDER] [--main-class CLASS] [--icon PNG] [--setup-image PNG]
#                      [--splash IMAGE]
#                      [--runtime FOLDER | --runtime-bridge JAVA_HOME] [--training-option OPTION]
#                      [--java-options "OPTIONS"]
#                      [--certificate CERT.pem --key KEY.pem [--password-file FILE]
#                       [--timestamp URL] | --signatures FOLDER [--ca-file CA.pem]]
#                      [--installer-url URL] [--build-folder FOLDER]
#                      [--update-key KEY.pem [--release-notes FILE]]
#
#   --app            the application's folder, installed whole as the version's
#                    <install>\app\<version>\lib, the JVM's working folder (its .corvaneignore leaves files out); one of
#                    its jars holds the main class (CORVANE_MAIN_CLASS); a classpath.txt
#                    in FOLDER lists the class path in its order (else the jars at its
#                    top in name order); corvane-incoming.jar is added unless a jar
#                    holds it. See docs/shipping-a-real-application.md. Without it, the
#                    sample application is packed
#   --main-class     the class the launcher starts (default: CORVANE_MAIN_CLASS of
#                    cmake/product.cmake, com.qel.corvane.Corvane)
#   --icon           the product's icon: a square PNG of at least 256 pixels, made
#                    into the launcher's, the setup's and the uninstaller's icons
#   --setup-image    the Welcome and Finish pages' picture: a PNG shaped as 164 by
#                    314, at least 328 by 628 (default: the icon on a dark ground)
#   --runtime        a Java runtime for Windows (the folder holding bin\javaw.exe),
#                    installed as <install>\app\<version>\jre and named in the boot file; without
#                    it the launcher looks for javaw on the user's machine. Its
#                    release file decides the class-data archive recorded at install
#                    time
#   --runtime-bridge to try a bundled runtime on this machine, under Wine: a runtime
#                    folder is made from the Linux JDK at JAVA_HOME (Java 17, 25, ...):
#                    bin\javaw.exe, which runs that JDK's java (tests/tools/java_bridge.*),
#                    and the JDK's release file, which decides the archive. The setup it
#                    goes into works only on this machine
#   --splash         the image shown before the JVM has loaded (PNG, GIF or JPEG), with
#                    its scaled variants beside it, named IMAGE's name@125pct, @150pct,
#                    @200pct (or @2x) ...; without it the sample application has its own
#                    splash, an application of one's own (--app) none
#   --java-options   options for the Java runtime, separated by blanks, without quotes
#                    (for example "-XX:+UseSerialGC"): first in the boot file's
#                    default_options; the archive is recorded with them. {app} stands
#                    for the application's folder, {install} for the installation
#                    folder: the setup puts in the real path ("-Dapp.home={app}")
#   --training-option  the application's option for a start that ends by itself,
#                    with which the archive is recorded (default for the sample
#                    -Dcorvane.training=true; with --app the product's own training
#                    start, which ends once the first window is painted); "none"
#                    records no archive
#   --certificate    the code-signing certificate (PEM, followed by its chain) and
#   --key            its private key (PEM): corvane.exe is signed before it is
#                    packed, the setup program after
#   --password-file  a file holding the key's password, if it has one
#   --timestamp      an RFC 3161 time-stamp server, so that the signatures stay
#                    valid after the certificate expires
#   --signatures     instead of signing, attach a release's signatures from FOLDER
#                    (its signatures/ folder): rebuilds a signed release byte for
#                    byte, to check it against these sources
#   --ca-file        the authority the signatures' chain leads to, when the system
#                    does not trust it
#   --installer-url  where the setup will be downloaded from, for its winget
#                    manifest (without it, a placeholder and a warning)
#   --build-folder   the build tree (default: build/package)
#   --update-key     the Ed25519 private key (PEM) that signs the update feed
#                    corvane-feed.txt, published beside the setup (see docs/updates.md)
#   --release-notes  the release's notes for the feed, plain UTF-8 text
#
# Beside the setup go the bill of materials corvane.cdx.json (with what a rebuild needs:
# the commit, each input's hash and each option; a warning when the sources have
# uncommitted changes, which the commit would not rebuild), the winget manifest in
# winget/, the build's list of what it packed (build-files.sha256) and, when signed,
# the signatures in signatures/; the library's Maven artifact in maven-repository/.
# What is published (the setup, the signatures, the bill, the manifest, the feed, with their
# SHA256SUMS) is gathered in release/ of the build folder.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
cd "$repo_root"

usage() { sed -n '2,75s/^# \{0,1\}//p' "$0" >&2; exit 2; }
absolute() { [ -z "$1" ] || realpath -e "$1"; }

build="$repo_root/build/package" app="" runtime_bridge="" splash="" java_options="" main_class="" icon="" setup_image="" runtime="" training_option="" certificate="" key="" password_file="" timestamp="" signatures="" ca_file="" installer_url="" update_key="" release_notes=""
while [ $# -gt 0 ]; do
    [ $# -ge 2 ] || usage
    case $1 in
        --app) app=$(absolute "$2") ;;
        --main-class) main_class=$2 ;;
        --icon) icon=$(absolute "$2") ;;
        --setup-image) setup_image=$(absolute "$2") ;;
        --runtime) runtime=$(absolute "$2") ;;
        --runtime-bridge) runtime_bridge=$(absolute "$2") ;;
        --splash) splash=$(absolute "$2") ;;
        --java-options) java_options=$2 ;;
        --training-option) training_option=$2 ;;
        --certificate) certificate=$(absolute "$2") ;;
        --key) key=$(absolute "$2") ;;
        --password-file) password_file=$(absolute "$2") ;;
        --timestamp) timestamp=$2 ;;
        --signatures) signatures=$(absolute "$2") ;;
        --ca-file) ca_file=$(absolute "$2") ;;
        --installer-url) installer_url=$2 ;;
        --build-folder) build=$(realpath -m "$2") ;;
        --update-key) update_key=$(absolute "$2") ;;
        --release-notes) release_notes=$(absolute "$2") ;;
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
if [ -n "$certificate" ] && [ -n "$signatures" ]; then
    echo "package.sh: sign with --certificate, or attach --signatures, not both" >&2
    exit 2
fi
if [ -n "$runtime" ] && [ -n "$runtime_bridge" ]; then
    echo "package.sh: bundle --runtime or --runtime-bridge, not both" >&2
    exit 2
fi
if [ -n "$runtime_bridge" ] && { [ ! -x "$runtime_bridge/bin/java" ] || [ ! -f "$runtime_bridge/release" ]; }; then
    echo "package.sh: $runtime_bridge is not a JDK with bin/java and a release file" >&2
    exit 2
fi
if [ -n "$release_notes" ] && [ -z "$update_key" ]; then
    echo "package.sh: --release-notes go into the update feed, which needs --update-key" >&2
    exit 2
fi
if [ -n "$runtime" ] && [ ! -f "$runtime/bin/javaw.exe" ]; then
    echo "package.sh: $runtime holds no bin/javaw.exe" >&2
    exit 2
fi

ensure_packages "${build_packages[@]}" "${windows_packages[@]}"

changed=$(git status --porcelain --untracked-files=normal 2>/dev/null || true)
if [ -n "$changed" ]; then
    echo "package.sh: warning: uncommitted changes; commit them first, so that the commit" \
         "named in the bill of materials rebuilds this release:" >&2
    printf '%s\n' "$changed" | sed 's/^/    /' >&2
fi
# A product value given here goes onto CMake's command line; one not given is taken out
# of the tree's cache, so that cmake/product.cmake's holds again.
product_values=()
for value in CORVANE_MAIN_CLASS="$main_class" CORVANE_ICON="$icon" CORVANE_SETUP_IMAGE="$setup_image"; do
    if [ -n "${value#*=}" ]; then
        product_values+=("-D$value")
    else
        product_values+=("-U${value%%=*}")
    fi
done
cmake -S . -B "$build" "${product_values[@]}" --toolchain "$repo_root/cmake/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DCORVANE_APP_FOLDER="$app" -DCORVANE_BUNDLED_RUNTIME="$runtime" -DCORVANE_TRAINING_OPTION="$training_option" \
    -DCORVANE_RUNTIME_BRIDGE="$runtime_bridge" -DCORVANE_SPLASH="$splash" -DCORVANE_JAVA_OPTIONS="$java_options" \
    -DCORVANE_SIGN_CERTIFICATE="$certificate" -DCORVANE_SIGN_KEY="$key" \
    -DCORVANE_SIGN_PASSWORD_FILE="$password_file" -DCORVANE_SIGN_TIMESTAMP_URL="$timestamp" \
    -DCORVANE_SIGNATURES="$signatures" -DCORVANE_SIGNATURES_CA="$ca_file" \
    -DCORVANE_INSTALLER_URL="$installer_url" \
    -DCORVANE_UPDATE_KEY="$update_key" -DCORVANE_RELEASE_NOTES="$release_notes" >/dev/null
cmake --build "$build" -j2 --target corvane_installer corvane_incoming_maven corvane_update_maven

setup="$build/$(cat "$build/setup-file.txt")"
echo "$setup: $(stat -c %s "$setup") bytes"
echo "  application: ${app:-the sample application}"
echo "  icon:        ${icon:-as cmake/product.cmake sets it}"
echo "  setup image: ${setup_image:-as cmake/product.cmake sets it}"
if [ -n "$runtime_bridge" ]; then
    runtime="$build/installer/runtime-bridge"
    echo "  runtime:     a bridge to $runtime_bridge, for this machine only ($runtime)"
else
    echo "  runtime:     ${runtime:-none, the launcher looks for javaw}"
fi
if [ -n "$splash" ]; then
    name=$(basename "$splash")
    variants=$(cd "$(dirname "$splash")" && for v in "${name%.*}"@*."${name##*.}"; do
        [[ $v =~ @([0-9]+pct|[0-9]x)\.[^.]+$ ]] && printf ', %s' "$v"; done || true)
    echo "  splash:      $splash$variants"
elif [ -z "$app" ]; then
    echo "  splash:      the sample application's"
else
    echo "  splash:      none"
fi
[ -z "$java_options" ] || echo "  options:     $java_options"
if [ -n "$runtime" ] && [ "$training_option" = none ]; then
    echo "  class-data archive recorded at install time: none (--training-option none)"
elif [ -n "$runtime" ]; then
    [ -z "$app" ] || [ -n "$training_option" ] ||
        echo "  training start: the product's own, until the application's first window is painted"
    echo "  class-data archive recorded at install time: $(cmake -DRUNTIME="$runtime" -P cmake/ClassArchive.cmake 2>&1)"
fi
if [ -n "$signatures" ]; then
    echo "  signed by:   the signatures in $signatures"
else
    echo "  signed by:   ${certificate:-nobody, unsigned}"
fi

# What the release holds, beside the setup, and the signatures a user needs to rebuild
# it byte for byte (see docs/reference.md, "Checking a release against your own build").
# The bill records the source tree's state now, also when nothing it lists has changed.
rm -f "$build/corvane.cdx.json"
cmake --build "$build" -j2 --target corvane_release_manifest >/dev/null
rm -rf "$build/signatures"
if [ -n "$certificate" ]; then
    sh installer/extract_signatures.sh "$build/installer/corvane_installer" "$setup" "$build/signatures"
elif [ -n "$signatures" ]; then
    # Attached, so they fit what was built here: a rebuilt release publishes them as the
    # original did.
    cp -r "$signatures" "$build/signatures"
fi
echo "  contents:    $build/build-files.sha256, $build/corvane.cdx.json"
echo "  libraries:   $(find "$build/maven-repository" -name '*.pom' -printf '%h ' | sort), the Maven artifacts"
[ ! -d "$build/signatures" ] || echo "  signatures:  $build/signatures"
echo "  winget:      $build/winget"
if [ -z "$installer_url" ]; then
    echo "package.sh: warning: no --installer-url: the winget manifest names a placeholder" \
         "download address; replace it before submitting the manifest" >&2
fi

# What a downloader gets, and its SHA256SUMS: sha256sum -c passes in that folder alone.
published=("$setup" "$build/corvane.cdx.json" "$build/winget")
[ ! -d "$build/signatures" ] || published+=("$build/signatures")
if [ -n "$update_key" ]; then
    published+=("$build/corvane-feed.txt")
    echo "  update feed: $build/corvane-feed.txt, signed by $update_key"
fi
python3 installer/publish.py --output "$build/release" "${published[@]}"
echo "  to publish:  $build/release (with its SHA256SUMS)"
