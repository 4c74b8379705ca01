#!/usr/bin/env bash
# Takes the pictures in docs/ of the setup's and the uninstaller's pages: the setup
# tests that walk through the pages save each page as the screen shows it (under Xvfb)
# when CORVANE_SCREENSHOTS names a folder; here they become PNG files in docs/.
# Look at each one before committing it.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
cd "$repo_root"

ensure_packages "${build_packages[@]}" "${windows_packages[@]}" "${screenshot_packages[@]}"
use_wine
trap stop_wine EXIT
cmake --preset windows >/dev/null
cmake --build --preset windows -j2 --target corvane_setup_tests tiny_notes_jar standin_javaw >/dev/null
# "Tiny Notes", the product of its own whose Welcome page docs/reference.md shows too.
ctest --preset windows -R '^corvane_other_product_build$' >/dev/null

shots="$repo_root/build/screenshots"
rm -rf "$shots"
mkdir -p "$shots"
(cd build/windows/tests/installer &&
    CORVANE_SCREENSHOTS=$(windows_path "$shots") xvfb-run -a -s "-screen 0 1024x768x24" \
        "$repo_root/cmake/wine-run.sh" ./corvane_setup_tests.exe \
        --gtest_filter='Setup.WithItsPagesTheSetupInstallsWhatTheUserChoseAndStartsTheApplication:DocumentTypes.TheFinishPageNamesAnExtensionLeftToAnotherProgram:Setup.TheUninstallerWithItsPagesConfirmsRemovesAndFinishes:Setup.WithItsPagesTheSetupWithoutARuntimeSaysThatJavaIsMissing:OtherProduct.*' \
        >"$shots/tests.log" 2>&1) || { tail -20 "$shots/tests.log"; exit 1; }
# The pages of the setup's own making, once more on a German system.
(cd build/windows/tests/installer &&
    CORVANE_SCREENSHOTS=$(windows_path "$shots") LC_ALL=de_DE.UTF-8 xvfb-run -a -s "-screen 0 1024x768x24" \
        "$repo_root/cmake/wine-run.sh" ./corvane_setup_tests.exe \
        --gtest_filter='SetupOnAGermanSystem.ThePagesAndTheSetupsOwnMessagesAreInGerman:SetupOnAGermanSystem.TheJavaPageIsInGerman:DocumentTypesOnAGermanSystem.TheFinishPageNamesItInGerman' \
        >"$shots/tests-german.log" 2>&1) || { tail -20 "$shots/tests-german.log"; exit 1; }

for bitmap in "$shots"/*.bmp; do
    name=$(basename "$bitmap" .bmp)
    # Without the time chunks, the same picture gives the same file.
    convert "$bitmap" -strip -define png:exclude-chunks=date,time "docs/$name.png"
    echo "docs/$name.png"
done
