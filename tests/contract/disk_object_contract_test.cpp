// The disk object over the platform under test: the in-memory machine
// natively, the real file system under Wine.
#include "disk/disk_object.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "sandbox.h"

namespace corvane::contract {
namespace {

// The path forms tests get the same code for a file's path with a trailing backslash.
constexpr ErrorCode kErrorInvalidName = 123;

class DiskObjectContract : public testing::Test {
protected:
    DiskObjectContract() : sandbox(makeSandbox()), platform(sandbox->platform()), disk(platform) {
        sandbox->makeDirectory(at(L"sub"));
        sandbox->makeFile(at(L"file.txt"), "file");
        // The relative paths in the tests count from here.
        platform.setCurrentDirectory(sandbox->root());
    }
    std::wstring at(const std::wstring& relative) const { return sandbox->root() + L"\\" + relative; }

    // The order of these members matters: platform comes out of sandbox and disk is built on
    // platform. Destruction runs in reverse, so sandbox goes last.
    std::unique_ptr<Sandbox> sandbox;
    Platform& platform;
    CDiskObject disk;
};

std::wstring withForwardSlashes(std::wstring path) {
    std::replace(path.begin(), path.end(), L'\\', L'/');
    return path;
}

// The sandbox root's parent and its last level, as the system names them.
std::wstring parentOf(const std::wstring& path) {
    const std::wstring parent = path.substr(0, path.find_last_of(L'\\'));
    // A bare "C:" would mean that drive's current directory, so "C:\box" gives "C:\", while
    // "C:\tmp\box" gives "C:\tmp".
    return parent.size() == 2 ? parent + L"\\" : parent;
}
std::wstring lastLevelOf(const std::wstring& path) { return path.substr(path.find_last_of(L'\\') + 1); }

TEST_F(DiskObjectContract, ProbeDirectoryEntersAndComesBack) {
    struct Case {
        std::wstring path;
        bool result;
        ErrorCode error;
    };
    // The fourth row leaves the root and comes back in by its own name. In the sixth, substr(3)
    // drops "C:\", which leaves a path from the root of the current drive. A missing last level
    // and a missing parent give different codes.
    const Case cases[] = {
        {at(L"sub"), true, 0},
        {L"sub", true, 0},
        {L".", true, 0},
        {L"..\\" + lastLevelOf(sandbox->root()) + L"\\sub", true, 0},
        {withForwardSlashes(at(L"sub")), true, 0},
        {L"\\" + withForwardSlashes(at(L"sub").substr(3)), true, 0},
        {at(L"missing"), false, kErrorFileNotFound},
        {L"missing/deeper", false, kErrorPathNotFound},
        {at(L"file.txt"), false, kErrorInvalidName},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(disk.ProbeDirectory(c.path), c.result) << c.path;
        // A success may leave an older code standing, so only failures are compared. Coming back
        // from a failed probe must keep its code.
        if (!c.result) {
            EXPECT_EQ(platform.lastError(), c.error) << c.path;
        }
        EXPECT_EQ(platform.currentDirectory(), sandbox->root()) << c.path;
    }
}

TEST_F(DiskObjectContract, ResolveFilePathQualifiesFromTheCurrentDirectory) {
    const std::wstring& root = sandbox->root();
    // The folder "a" and the .txt files named here are not made beforehand, yet each path must
    // resolve.
    const std::pair<std::wstring, std::wstring> cases[] = {
        {L"a\\b.txt", root + L"\\a\\b.txt"},
        {L"a/b.txt", root + L"\\a\\b.txt"},
        {L"..\\x.txt", parentOf(root) + L"\\x.txt"},
        {L"\\x.txt", root.substr(0, 2) + L"\\x.txt"},
        {root + L"/x.txt", root + L"\\x.txt"},
    };
    for (const auto& [input, expected] : cases) {
        // ResolveFilePath rewrites its argument, so it gets a copy and input stays for the
        // messages.
        std::wstring path = input;
        EXPECT_TRUE(disk.ResolveFilePath(path)) << input;
        EXPECT_EQ(path, expected) << input;
        EXPECT_EQ(platform.currentDirectory(), root) << input;
    }
}

TEST_F(DiskObjectContract, ParentStepsStopAtTheDriveRoot) {
    const std::wstring driveRoot = sandbox->root().substr(0, 3);
    ASSERT_TRUE(platform.setCurrentDirectory(driveRoot));
    for (const wchar_t* input : {L"a.txt", L"..\\a.txt", L"..\\..\\a.txt"}) {
        std::wstring path = input;
        EXPECT_TRUE(disk.ResolveFilePath(path)) << input;
        // driveRoot ends in a backslash already, so on C: all three inputs give "C:\\a.txt", with
        // two in a row.
        EXPECT_EQ(path, driveRoot + L"\\a.txt") << input;
        EXPECT_EQ(platform.currentDirectory(), driveRoot) << input;
    }
}

TEST_F(DiskObjectContract, CreateDirectoryTreeMakesEveryMissingLevel) {
    EXPECT_TRUE(disk.CreateDirectoryTree(L"new/deeper\\\\most"));
    EXPECT_TRUE(sandbox->isDirectory(at(L"new\\deeper\\most")));
    // Levels that exist count as success here, although the platform's createDirectory fails on
    // them.
    EXPECT_TRUE(disk.CreateDirectoryTree(withForwardSlashes(at(L"new\\deeper"))));
    EXPECT_TRUE(disk.CreateDirectoryTree(sandbox->root().substr(0, 3)));
    // A file in the place of a parent level stops the tree.
    EXPECT_FALSE(disk.CreateDirectoryTree(at(L"file.txt\\below")));
    EXPECT_FALSE(sandbox->isDirectory(at(L"file.txt\\below")));
    EXPECT_EQ(platform.currentDirectory(), sandbox->root());
}

TEST_F(DiskObjectContract, CopyFilesIntoReplacesAndStopsAtTheFirstFailure) {
    sandbox->makeFile(at(L"sub\\b.txt"), "b");
    // The empty entry is passed over, the relative source counts from the current directory, and
    // both levels of the target are created on the way.
    EXPECT_TRUE(disk.CopyFilesInto({at(L"file.txt"), L"", L"sub/b.txt"}, at(L"inbox\\deep")));
    EXPECT_EQ(sandbox->fileBytes(at(L"inbox\\deep\\file.txt")), std::string("file"));
    EXPECT_EQ(sandbox->fileBytes(at(L"inbox\\deep\\b.txt")), std::string("b"));

    sandbox->makeFile(at(L"sub\\file.txt"), "newer");
    EXPECT_TRUE(disk.CopyFilesInto({L"sub\\file.txt"}, at(L"inbox\\deep")));
    EXPECT_EQ(sandbox->fileBytes(at(L"inbox\\deep\\file.txt")), std::string("newer"));

    // A missing source and a folder as source both end the run: the file before it stays copied,
    // the one after it is never reached.
    for (const wchar_t* failing : {L"missing.txt", L"sub"}) {
        EXPECT_FALSE(disk.CopyFilesInto({at(L"file.txt"), failing, L"sub\\b.txt"}, at(L"other"))) << failing;
        EXPECT_EQ(sandbox->fileBytes(at(L"other\\file.txt")), std::string("file")) << failing;
        EXPECT_FALSE(sandbox->fileBytes(at(L"other\\b.txt")).has_value()) << failing;
    }
    EXPECT_EQ(platform.currentDirectory(), sandbox->root());
}

}  // namespace
}  // namespace corvane::contract
