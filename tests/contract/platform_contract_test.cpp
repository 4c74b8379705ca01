// What the launcher relies on of the platform layer. The same cases run
// against the in-memory machine (native build) and the Win32 layer (Wine).
//
// Not here: a mutex whose access list keeps this user out. The launcher asks
// for nothing but waiting, and Wine grants that on any mutex whatever its list
// says, where Windows refuses with access denied; the unit tests cover what the
// in-memory machine does for it.
#include <gtest/gtest.h>

#include <functional>

#include "sandbox.h"

namespace corvane::contract {
namespace {

// The system's ERROR_DIRECTORY, the code for a path that exists but is not a directory.
constexpr ErrorCode kErrorDirectory = 267;

// gtest builds a new fixture for each test, so every case starts with a sandbox of its own and
// leaves nothing to the next one. The cases act through the platform and check the outcome through
// the sandbox wherever a disk effect matters.
class PlatformContract : public testing::Test {
protected:
    PlatformContract() : sandbox(makeSandbox()), platform(sandbox->platform()) {}
    std::wstring at(const std::wstring& relative) const { return sandbox->root() + L"\\" + relative; }

    // Declared before the platform reference, since members are initialised in this order and the
    // reference is taken from the sandbox.
    std::unique_ptr<Sandbox> sandbox;
    Platform& platform;
};

TEST_F(PlatformContract, ReadFileGivesTheRawBytes) {
    // The length is given because the literal alone would end at its NUL: 8 bytes before it, the
    // NUL itself and the 4 of "tail" make 13. The CR LF and the 0x1A are there because a text-mode
    // read would change the one and may stop at the other.
    const std::string bytes("a=b\r\nc\x1a\xff\0tail", 13);
    sandbox->makeFile(at(L"boot"), bytes);
    std::string read;
    EXPECT_TRUE(platform.readFile(at(L"boot"), read));
    EXPECT_EQ(read, bytes);
}

TEST_F(PlatformContract, ReadFileSharesTheFileWithAWriter) {
    sandbox->makeFile(at(L"boot"), "install_dir=C:\\App\n");
    // Stays open to the end of the test. On Windows an open that does not itself share writing is
    // refused while such a handle exists.
    const auto writer = sandbox->holdOpenForWriting(at(L"boot"));
    std::string read;
    EXPECT_TRUE(platform.readFile(at(L"boot"), read));
    EXPECT_EQ(read, "install_dir=C:\\App\n");
}

TEST_F(PlatformContract, ReadFileFailuresLeaveTheirCode) {
    sandbox->makeDirectory(at(L"folder"));
    // The code tells which part of the path is missing: the last name gives "file not found", a
    // folder on the way to it gives "path not found".
    const std::pair<std::wstring, ErrorCode> cases[] = {
        {at(L"missing.boot"), kErrorFileNotFound},
        {at(L"nowhere\\corvane.boot"), kErrorPathNotFound},
        {at(L"folder"), kErrorAccessDenied},
    };
    for (const auto& [path, code] : cases) {
        // Filled beforehand, so that an empty string afterwards shows that the failed read cleared
        // it.
        std::string read = "stale";
        EXPECT_FALSE(platform.readFile(path, read)) << path;
        EXPECT_EQ(platform.lastError(), code) << path;
        EXPECT_TRUE(read.empty());
    }
}

TEST_F(PlatformContract, CurrentDirectoryFollowsSetAndParentSteps) {
    sandbox->makeDirectory(at(L"a"));
    sandbox->makeDirectory(at(L"a\\b"));
    ASSERT_TRUE(platform.setCurrentDirectory(at(L"a\\b")));
    EXPECT_EQ(platform.currentDirectory(), at(L"a\\b"));
    // The relative steps start from where the call before left off, so their order matters: a\b,
    // up to a, down to a\b again.
    ASSERT_TRUE(platform.setCurrentDirectory(L".."));
    EXPECT_EQ(platform.currentDirectory(), at(L"a"));
    // The trailing backslash is accepted but does not come back in the reported path.
    ASSERT_TRUE(platform.setCurrentDirectory(L"b\\"));
    EXPECT_EQ(platform.currentDirectory(), at(L"a\\b"));
    // Forward slashes and an inner parent step are resolved before the path is reported.
    ASSERT_TRUE(platform.setCurrentDirectory(at(L"a/b/..")));
    EXPECT_EQ(platform.currentDirectory(), at(L"a"));
}

TEST_F(PlatformContract, CurrentDirectoryLongerThanMaxPathIsReadWhole) {
    std::wstring deep = sandbox->root();
    // Each round adds a backslash and 40 letters. From a root of 10 characters, seven levels give
    // 297, still within the limit, and the eighth gives 338. The folders are made one by one
    // because each needs its parent first.
    for (wchar_t letter = L'a'; deep.size() <= 300; ++letter) {
        deep += L"\\" + std::wstring(40, letter);
        sandbox->makeDirectory(deep);
    }
    ASSERT_TRUE(platform.setCurrentDirectory(deep));
    EXPECT_EQ(platform.currentDirectory(), deep);
}

TEST_F(PlatformContract, ParentStepAtADriveRootStaysThere) {
    // A drive root keeps its backslash, unlike other directories: "C:" alone would mean the
    // current directory on that drive.
    const std::wstring root = sandbox->root().substr(0, 3);  // "C:\"
    ASSERT_TRUE(platform.setCurrentDirectory(root));
    EXPECT_EQ(platform.currentDirectory(), root);
    ASSERT_TRUE(platform.setCurrentDirectory(L".."));
    EXPECT_EQ(platform.currentDirectory(), root);
}

TEST_F(PlatformContract, SetCurrentDirectoryFailsOnWhatCannotBeEntered) {
    sandbox->makeFile(at(L"file.txt"), "x");
    // A known starting point, against which the loop checks that a refused change leaves the
    // current directory as it was.
    ASSERT_TRUE(platform.setCurrentDirectory(sandbox->root()));
    const std::pair<std::wstring, ErrorCode> cases[] = {
        {at(L"missing"), kErrorFileNotFound},
        {at(L"missing\\deeper"), kErrorPathNotFound},
        {at(L"file.txt"), kErrorDirectory},
    };
    for (const auto& [path, code] : cases) {
        EXPECT_FALSE(platform.setCurrentDirectory(path)) << path;
        EXPECT_EQ(platform.lastError(), code) << path;
        EXPECT_EQ(platform.currentDirectory(), sandbox->root());
    }
}

TEST_F(PlatformContract, CreateDirectoryMakesOneLevel) {
    EXPECT_TRUE(platform.createDirectory(at(L"new")));
    EXPECT_TRUE(sandbox->isDirectory(at(L"new")));
    // A directory that is already there counts as a failure with its own code, so a caller can
    // tell it from a real one.
    EXPECT_FALSE(platform.createDirectory(at(L"new")));
    EXPECT_EQ(platform.lastError(), kErrorAlreadyExists);
    EXPECT_FALSE(platform.createDirectory(at(L"missing\\new")));
    EXPECT_EQ(platform.lastError(), kErrorPathNotFound);
    // The missing parent must not have been made on the way.
    EXPECT_FALSE(sandbox->isDirectory(at(L"missing")));
}

TEST_F(PlatformContract, CopyFileCopiesAndReplaces) {
    sandbox->makeFile(at(L"a.txt"), std::string("first\0bytes", 11));
    sandbox->makeFile(at(L"b.txt"), "second");
    sandbox->makeDirectory(at(L"in"));
    EXPECT_TRUE(platform.copyFile(at(L"a.txt"), at(L"in\\doc.txt")));
    EXPECT_EQ(sandbox->fileBytes(at(L"in\\doc.txt")), std::string("first\0bytes", 11));
    // The second text is shorter than the first, 6 bytes against 11, so a copy that wrote over the
    // old file without cutting it would leave a tail.
    EXPECT_TRUE(platform.copyFile(at(L"b.txt"), at(L"in\\doc.txt")));
    EXPECT_EQ(sandbox->fileBytes(at(L"in\\doc.txt")), std::string("second"));
}

TEST_F(PlatformContract, CopyFileFailuresLeaveTheirCode) {
    sandbox->makeFile(at(L"a.txt"), "x");
    sandbox->makeDirectory(at(L"in"));
    sandbox->makeDirectory(at(L"in\\taken"));
    // The last two cases put a folder on either side of the copy, once as the source and once in
    // the target's place; both are access denied.
    const struct {
        std::wstring source, target;
        ErrorCode code;
    } cases[] = {
        {at(L"missing.txt"), at(L"in\\m.txt"), kErrorFileNotFound},
        {at(L"a.txt"), at(L"nowhere\\a.txt"), kErrorPathNotFound},
        {at(L"in"), at(L"in\\copy"), kErrorAccessDenied},
        {at(L"a.txt"), at(L"in\\taken"), kErrorAccessDenied},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(platform.copyFile(c.source, c.target)) << c.source << L" -> " << c.target;
        EXPECT_EQ(platform.lastError(), c.code) << c.source << L" -> " << c.target;
    }
}

TEST_F(PlatformContract, CreateEmptyFileMakesOrEmptiesAFile) {
    sandbox->makeFile(at(L"full"), "content");
    EXPECT_TRUE(platform.createEmptyFile(at(L"new")));
    EXPECT_EQ(sandbox->fileBytes(at(L"new")), std::string());
    // A file that exists is cut to nothing, neither refused nor left with its content.
    EXPECT_TRUE(platform.createEmptyFile(at(L"full")));
    EXPECT_EQ(sandbox->fileBytes(at(L"full")), std::string());
}

TEST_F(PlatformContract, MoveFileRenamesAndReplaces) {
    sandbox->makeFile(at(L"a.part"), "new");
    // Longer than the new content, so that remains of the replaced file would show.
    sandbox->makeFile(at(L"a"), "older and longer");
    EXPECT_TRUE(platform.moveFile(at(L"a.part"), at(L"a")));
    EXPECT_EQ(sandbox->fileBytes(at(L"a")), std::string("new"));
    // No value means that the file is gone; an empty file would give an empty string.
    EXPECT_EQ(sandbox->fileBytes(at(L"a.part")), std::nullopt);
    EXPECT_TRUE(platform.moveFile(at(L"a"), at(L"b")));
    EXPECT_EQ(sandbox->fileBytes(at(L"b")), std::string("new"));
    EXPECT_EQ(sandbox->fileBytes(at(L"a")), std::nullopt);
}

TEST_F(PlatformContract, CreateAndMoveFailuresLeaveTheirCode) {
    sandbox->makeFile(at(L"a"), "x");
    sandbox->makeDirectory(at(L"folder"));
    // Each call is kept as a function and made only in the loop, so that its error code is read
    // before another platform call can replace it.
    const struct {
        const char* what;
        std::function<bool()> call;
        ErrorCode code;
    } cases[] = {
        {"create in a missing folder", [&] { return platform.createEmptyFile(at(L"nowhere\\a")); },
         kErrorPathNotFound},
        {"create over a folder", [&] { return platform.createEmptyFile(at(L"folder")); },
         kErrorAccessDenied},
        {"move a missing file", [&] { return platform.moveFile(at(L"missing"), at(L"b")); },
         kErrorFileNotFound},
        {"move from a missing folder",
         [&] { return platform.moveFile(at(L"nowhere\\a"), at(L"b")); }, kErrorPathNotFound},
        {"move into a missing folder",
         [&] { return platform.moveFile(at(L"a"), at(L"nowhere\\a")); }, kErrorPathNotFound},
        {"move over a folder", [&] { return platform.moveFile(at(L"a"), at(L"folder")); },
         kErrorAccessDenied},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(c.call()) << c.what;
        EXPECT_EQ(platform.lastError(), c.code) << c.what;
    }
    // After all the refused calls the source of the failed moves still has its content, and the
    // folder was not replaced.
    EXPECT_EQ(sandbox->fileBytes(at(L"a")), std::string("x"));
    EXPECT_TRUE(sandbox->isDirectory(at(L"folder")));
}

// Windows hands the right on only from a process that may take the foreground
// itself, and refuses otherwise; either way the call reaches the system.
TEST_F(PlatformContract, ForegroundGrantIsTakenOrRefusedWithAccessDenied) {
    if (!platform.allowAnyProcessToTakeForeground()) {
        EXPECT_EQ(platform.lastError(), kErrorAccessDenied);
    }
}

TEST_F(PlatformContract, NamedMutexExistsWhileAHandleIsOpen) {
    const std::wstring name = sandbox->uniqueObjectName(L"corvane-contract-mutex");
    NamedMutexOpening first = platform.createNamedMutex(name);
    ASSERT_NE(first.mutex, nullptr);
    // The error is set even when there is a handle: 0 for a mutex newly made, "already exists" for
    // one that was there. A caller must look at both.
    EXPECT_EQ(first.error, 0u);
    NamedMutexOpening second = platform.createNamedMutex(name);
    ASSERT_NE(second.mutex, nullptr);
    EXPECT_EQ(second.error, kErrorAlreadyExists);
    // The name lives as long as its last handle. With both closed, the same name makes a new
    // mutex, and the error is 0 again.
    first.mutex.reset();
    second.mutex.reset();
    EXPECT_EQ(platform.createNamedMutex(name).error, 0u);
}

TEST_F(PlatformContract, NamedMutexCannotTakeTheNameOfAnotherKindOfObject) {
    const std::wstring name = sandbox->uniqueObjectName(L"corvane-contract-event");
    // Events and mutexes share one set of names, so the event held here blocks the name for a
    // mutex.
    const auto event = sandbox->holdEvent(name);
    const NamedMutexOpening opening = platform.createNamedMutex(name);
    EXPECT_EQ(opening.mutex, nullptr);
    EXPECT_EQ(opening.error, 6u);  // ERROR_INVALID_HANDLE
}

// "Global\" names are the machine's, "Local\" and bare names the session's:
// the same rest of the name in the two namespaces names two objects.
TEST_F(PlatformContract, NamedMutexNamespacesAreApart) {
    const std::wstring local = sandbox->uniqueObjectName(L"corvane-contract-scope");
    // The prefix is checked first because the next line cuts off exactly its 6 characters.
    ASSERT_EQ(local.rfind(L"Local\\", 0), 0u);
    const std::wstring bare = local.substr(6);
    // All three openings stay alive to the end. Were the namespaces one, the session mutex would
    // already report "already exists" after this one.
    const NamedMutexOpening global = platform.createNamedMutex(L"Global\\" + bare);
    ASSERT_NE(global.mutex, nullptr);
    EXPECT_EQ(global.error, 0u);
    const NamedMutexOpening session = platform.createNamedMutex(local);
    ASSERT_NE(session.mutex, nullptr);
    EXPECT_EQ(session.error, 0u);
    // A bare name means the session's namespace, so this finds the "Local\" mutex made just
    // before.
    const NamedMutexOpening again = platform.createNamedMutex(bare);
    ASSERT_NE(again.mutex, nullptr);
    EXPECT_EQ(again.error, kErrorAlreadyExists);
}

// Every launcher, elevated or not, makes its mutexes with one access list:
// everyone may wait on them (which seeing that one exists takes) and do nothing
// else, so that every user's setup and this user's unelevated launcher can open
// them. Read back as the system keeps it, in both namespaces.
TEST_F(PlatformContract, NamedMutexLetsEveryoneWaitOnItAndNothingElse) {
    const std::wstring local = sandbox->uniqueObjectName(L"corvane-contract-list");
    for (const std::wstring& name : {local, L"Global\\" + local.substr(6)}) {
        const NamedMutexOpening opening = platform.createNamedMutex(name);
        ASSERT_NE(opening.mutex, nullptr) << name;
        EXPECT_EQ(sandbox->accessListOf(name), L"allow 0x00100000 S-1-1-0\n") << name;
    }
}

// A launcher that ran elevated (the setup's "Run" after an elevated start)
// left a mutex that this user's normal start must open all the same: it asks
// for no more than waiting, and sees the other launcher.
TEST_F(PlatformContract, NamedMutexLeftByAnElevatedLauncherOpensForWaiting) {
    const std::wstring name = sandbox->uniqueObjectName(L"corvane-contract-elevated");
    const auto left = sandbox->holdMutexLeftElevated(name);
    const NamedMutexOpening opening = platform.createNamedMutex(name);
    EXPECT_NE(opening.mutex, nullptr);
    EXPECT_EQ(opening.error, kErrorAlreadyExists);
}

// The heap is sized from the total, not from what is free at the moment (on a
// machine with plenty free the two differ by little, and the heap by nothing).
TEST_F(PlatformContract, TotalPhysicalMemoryIsTheMachinesWholeMemory) {
    const std::uint64_t total = sandbox->machineTotalMemory();
    // The sandbox may give 0 when its own query fails; without this check two failed queries would
    // pass as equal.
    ASSERT_GT(total, 0u);
    EXPECT_EQ(platform.totalPhysicalMemory(), total);
}

}  // namespace
}  // namespace corvane::contract
