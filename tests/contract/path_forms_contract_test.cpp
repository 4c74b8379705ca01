// How the platform reads the forms of path that the disk object hands it:
// root-relative and drive-relative paths, doubled separators, "." and "..",
// trailing backslashes, letter case. The same cases run against the
// in-memory machine and the Win32 layer under Wine.
//
// Not here, since Wine cannot show them: network shares (no shares under
// Wine), access denial (Wine runs as root here) and the limit of 258
// characters on the current directory (Wine does not enforce it). The unit
// tests cover what the in-memory machine does for those.
#include <gtest/gtest.h>

#include "sandbox.h"

namespace corvane::contract {
namespace {

constexpr ErrorCode kErrorInvalidName = 123;

class PathForms : public testing::Test {
protected:
    PathForms() : sandbox(makeSandbox()), platform(sandbox->platform()) {
        sandbox->makeDirectory(at(L"a"));
        sandbox->makeDirectory(at(L"a\\b"));
        sandbox->makeFile(at(L"file.txt"), "file");
        platform.setCurrentDirectory(sandbox->root());
    }
    std::wstring at(const std::wstring& relative) const { return sandbox->root() + L"\\" + relative; }
    // The sandbox root without its drive: "\dir\...".
    std::wstring rootOnDrive() const { return sandbox->root().substr(2); }
    std::wstring drive() const { return sandbox->root().substr(0, 2); }

    std::unique_ptr<Sandbox> sandbox;
    Platform& platform;
};

TEST_F(PathForms, SetCurrentDirectoryReadsEveryFormOfPath) {
    const std::pair<std::wstring, std::wstring> cases[] = {
        {rootOnDrive() + L"\\a", at(L"a")},                // the drive of the current directory
        {drive() + L"a\\b", at(L"a\\b")},                  // relative on the current directory's drive
        {drive(), sandbox->root()},                        // that drive's current directory
        {sandbox->root() + L"\\\\a\\\\b", at(L"a\\b")},    // doubled separators count once
        {at(L"a\\.\\b\\..\\b\\"), at(L"a\\b")},            // "." and ".." inside
        {at(L"A\\B"), at(L"A\\B")},                        // any letter case, kept as given
    };
    for (const auto& [path, reported] : cases) {
        ASSERT_TRUE(platform.setCurrentDirectory(sandbox->root()));
        EXPECT_TRUE(platform.setCurrentDirectory(path)) << path;
        EXPECT_EQ(platform.currentDirectory(), reported) << path;
    }
}

TEST_F(PathForms, TrailingBackslashAfterAFileIsAnInvalidName) {
    const std::wstring asFolder = at(L"file.txt\\");
    EXPECT_FALSE(platform.setCurrentDirectory(asFolder));
    EXPECT_EQ(platform.lastError(), kErrorInvalidName);
    std::string bytes;
    EXPECT_FALSE(platform.readFile(asFolder, bytes));
    EXPECT_EQ(platform.lastError(), kErrorInvalidName);
    EXPECT_FALSE(platform.copyFile(asFolder, at(L"copy.txt")));
    EXPECT_EQ(platform.lastError(), kErrorInvalidName);
}

TEST_F(PathForms, TrailingBackslashOnFoldersChangesNothing) {
    const std::pair<std::wstring, ErrorCode> failedSets[] = {
        {at(L"missing\\"), kErrorFileNotFound},
        {at(L"missing\\deeper\\"), kErrorPathNotFound},
        {at(L"file.txt\\below\\"), kErrorPathNotFound},
    };
    for (const auto& [path, code] : failedSets) {
        EXPECT_FALSE(platform.setCurrentDirectory(path)) << path;
        EXPECT_EQ(platform.lastError(), code) << path;
    }
    EXPECT_FALSE(platform.createDirectory(at(L"a\\")));
    EXPECT_EQ(platform.lastError(), kErrorAlreadyExists);
    EXPECT_TRUE(platform.createDirectory(at(L"a\\\\new\\")));
    EXPECT_TRUE(sandbox->isDirectory(at(L"a\\new")));
    // A copy onto the folder itself cannot replace it.
    EXPECT_FALSE(platform.copyFile(at(L"file.txt"), at(L"a\\")));
    EXPECT_EQ(platform.lastError(), kErrorAccessDenied);
    EXPECT_TRUE(platform.copyFile(sandbox->root() + L"\\\\file.txt", at(L"a\\\\copy.txt")));
    EXPECT_EQ(sandbox->fileBytes(at(L"a\\copy.txt")), std::string("file"));
}

}  // namespace
}  // namespace corvane::contract
