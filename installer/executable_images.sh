#!/bin/sh
# Lists the Windows programs and libraries in a folder: every file that starts
# like an executable image ("MZ"), by its path relative to the folder, sorted.
#
#   executable_images.sh FOLDER
set -eu
cd "$1"
find . -type f | sed 's|^\./||' | sort | while IFS= read -r file; do
    [ "$(head -c 2 "$file")" = MZ ] && echo "$file"
done
exit 0
