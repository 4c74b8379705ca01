#!/bin/sh
# Builds a small application with Maven against the library's artifact, the way a
# shipper's build takes it: offline, the library from the build's repository folder
# alone (checksums required), Maven's plugins from Debian's folder. The application
# names the library's module, which only the jar's Automatic-Module-Name gives, and
# runs; then the sources and Javadoc jars are resolved as an IDE fetches them. The
# artifact is the library's own, com.qel.corvane:corvane-incoming at the version of
# incoming/version.txt, whatever the product is called.
#   check_maven_artifact.sh REPOSITORY WORK
set -eu
repository=$(realpath "$1")
work=$2
here=$(cd "$(dirname "$0")" && pwd)
version=$(head -n 1 "$here/incoming/version.txt")
rm -rf "$work"
mkdir -p "$work"
cp -R "$here/consumer" "$work/project"
cd "$work/project"
local_repository="$work/local-repository"

maven() {
    log="$work/maven-$1.log"
    shift
    # Offline, but file: repositories may be read.
    if ! mvn --offline --batch-mode --no-transfer-progress -Daether.offline.protocols=file \
            -Dmaven.repo.local="$local_repository" -Dcorvane.repository="file://$repository" \
            -Dcorvane.incoming.version="$version" "$@" >"$log" 2>&1; then
        echo "mvn $* failed:"
        cat "$log"
        exit 1
    fi
    if grep -q '^\[WARNING\]' "$log"; then
        echo "mvn $* warned:"
        grep '^\[WARNING\]' "$log"
        exit 1
    fi
}

# The library's own coordinates and maker, not a shipper's.
artifact="$repository/com/qel/corvane/corvane-incoming/$version"
pom="$artifact/corvane-incoming-$version.pom"
[ -f "$pom" ] || { echo "no $pom: the library is not laid out at its version $version"; exit 1; }
for element in '<groupId>com.qel.corvane</groupId>' '<artifactId>corvane-incoming</artifactId>' \
        "<version>$version</version>" '<name>Corvane</name>'; do
    grep -qF "$element" "$pom" || { echo "$pom lacks $element"; exit 1; }
done
others=$(ls "$repository/com/qel/corvane/corvane-incoming")
if [ "$others" != "$version" ]; then
    echo "the repository holds other versions of the library or none: $others"
    exit 1
fi

maven compile compile
resolved="$local_repository/com/qel/corvane/corvane-incoming/$version"
cmp "$artifact/corvane-incoming-$version.jar" "$resolved/corvane-incoming-$version.jar"

# Off Windows, without APPDATA, the platform's own data folder.
folder=$(env -u APPDATA XDG_DATA_HOME="$work/data" java \
    --module-path "target/classes:$resolved/corvane-incoming-$version.jar" \
    --module com.example.consumer/com.example.consumer.Consumer)
if [ "$folder" != "$work/data/.corvane/system/incoming" ]; then
    echo "the application took documents from $folder"
    exit 1
fi

maven attachments -Pattachments compile
for attachment in sources javadoc; do
    cmp "$artifact/corvane-incoming-$version-$attachment.jar" \
        "$resolved/corvane-incoming-$version-$attachment.jar"
done
listing() { jar tf "$resolved/corvane-incoming-$version-$1.jar"; }
listing sources | grep -qx 'com/qel/corvane/incoming/IncomingDocuments.java' ||
    { echo "the sources jar lacks IncomingDocuments.java"; exit 1; }
listing javadoc | grep -qx 'com/qel/corvane/incoming/IncomingDocuments.html' ||
    { echo "the Javadoc jar lacks IncomingDocuments.html"; exit 1; }
echo "Maven built and ran an application against com.qel.corvane:corvane-incoming:$version"
