/*
 * Checks how the home directory is derived from the path of the executable and how the boot file
 * is found in it.
 */
#include "launcher/home_directory.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

// The file name goes first, then one trailing level if it is exactly bin in any ASCII case:
// bin\bin loses one, mybin stays. A path without a backslash comes back unchanged.
TEST(HomeDirectory, DropsTheNameAndOneBinLevel) {
    const std::pair<std::wstring, std::wstring> cases[] = {
        {L"D:\\apps\\tool\\bin\\corvane.exe", L"D:\\apps\\tool"},
        {L"D:\\apps\\tool\\BIN\\corvane.exe", L"D:\\apps\\tool"},
        {L"D:\\apps\\tool\\Bin\\corvane.exe", L"D:\\apps\\tool"},
        {L"D:\\apps\\tool\\bin\\bin\\corvane.exe", L"D:\\apps\\tool\\bin"},
        {L"D:\\apps\\tool\\binaries\\corvane.exe", L"D:\\apps\\tool\\binaries"},
        {L"D:\\apps\\tool\\mybin\\corvane.exe", L"D:\\apps\\tool\\mybin"},
        {L"D:\\launch.exe", L"D:"},
        {L"D:\\bin\\corvane.exe", L"D:"},
        {L"\\\\srv\\share\\bin\\corvane.exe", L"\\\\srv\\share"},
        // Only ASCII letters fold: a dotless capital I does not make "bin".
        {L"D:\\a\\b\u0130n\\corvane.exe", L"D:\\a\\b\u0130n"},
        {L"corvane.exe", L"corvane.exe"},
    };
    for (const auto& [executable, home] : cases) EXPECT_EQ(homeDirectoryOf(executable), home) << executable;
}

// A home on the drive root is D: without a backslash, so joining the name gives exactly one.
TEST(HomeDirectory, BootFileLiesInIt) {
    EXPECT_EQ(bootFilePathOf(L"D:"), L"D:\\corvane.boot");
    EXPECT_EQ(bootFilePathOf(L"D:\\apps\\tool"), L"D:\\apps\\tool\\corvane.boot");
}

TEST(HomeDirectory, LongPathIsKeptWhole) {
    const std::wstring deep = L"D:\\" + std::wstring(400, L'a');
    EXPECT_EQ(homeDirectoryOf(deep + L"\\bin\\corvane.exe"), deep);
}

}  // namespace
}  // namespace corvane
