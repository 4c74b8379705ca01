// Documents handed over by the real launcher under Wine: into the incoming
// folder, from first launchers and followers alike.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "incoming.h"
#include "installation.h"
#include "launcher_run.h"

namespace corvane::e2e {
namespace {

using HandOff = WithDocuments;

TEST_F(HandOff, FirstLauncherCopiesBeforeJavaStarts) {
    const std::wstring a = document(L"report.txt", "quarterly\r\n");
    // The length 3 is needed because the text begins with a NUL, which would otherwise give an
    // empty string. NUL, 0x1A and 0xFF are bytes that a text-mode copy could cut short or alter.
    const std::wstring b = document(L"My Notes.txt", std::string("\0\x1a\xff", 3));
    ScopedEnvironment list(L"CORVANE_STANDIN_LIST", incomingFolder());
    // One path stands in double quotes and the other in single quotes; the blank in "My Notes.txt"
    // shows that single quotes also hold an argument together.
    const RunOutcome outcome = installation.run(L"-I \"" + a + L"\" -I '" + b + L"'");
    EXPECT_EQ(outcome.exitCode, 0u);
    EXPECT_TRUE(outcome.boxes.empty()) << describe(outcome);
    const auto starts = installation.standInStarts();
    ASSERT_EQ(starts.size(), 1u);
    // The stand-in listed the incoming folder as it started: the documents were there.
    EXPECT_EQ(starts[0].listing, L"My Notes.txt|report.txt");
    EXPECT_EQ(incomingBytes(L"report.txt"), "quarterly\r\n");
    EXPECT_EQ(incomingBytes(L"My Notes.txt"), std::string("\0\x1a\xff", 3));
    // Documents never reach the Java command line.
    EXPECT_EQ(starts[0].commandLine.find(L"report"), std::wstring::npos);
}

// A user's launchers meet through the session's name alone: a mutex that
// another program of the user made under that exact name makes the launcher a
// follower.
TEST_F(HandOff, MutexOfAnotherProgramMakesAFollower) {
    const std::wstring a = document(L"a.txt", "handed over");
    // The mutex is created without being owned, so its mere existence has to make the follower.
    // The handle stays open until the run is over, because a named mutex vanishes with its last
    // handle.
    const HANDLE mutex = ::CreateMutexW(nullptr, FALSE, kSessionMutexName);
    ASSERT_NE(mutex, nullptr);
    const RunOutcome outcome = installation.run(L"-I \"" + a + L"\"");
    ::CloseHandle(mutex);
    EXPECT_EQ(outcome.exitCode, 0u);
    EXPECT_TRUE(outcome.boxes.empty()) << describe(outcome);
    EXPECT_TRUE(installation.standInStarts().empty());
    EXPECT_EQ(incomingBytes(L"a.txt"), "handed over");
}

TEST_F(HandOff, NamesInAnyScriptArriveByteIdentical) {
    // The last name lies outside the Basic Multilingual Plane: U+1F600 takes two wchar_t units, so
    // a surrogate pair has to survive the command line and the copy.
    const std::wstring names[] = {L"\u041e\u0442\u0447\u0451\u0442.txt", L"\u6587\u66f8 \u2116.txt",
                                  L"smile \U0001F600.txt"};
    std::wstring arguments;
    for (const std::wstring& name : names) {
        std::string bytes = "content of ";
        // Each file holds the UTF-16 bytes of its own name, so swapped files would be noticed. The
        // byte count is passed because ASCII characters have a zero high byte: the smile name has
        // 12 units, which gives 11 + 24 = 35 bytes of content.
        bytes.append(reinterpret_cast<const char*>(name.data()), name.size() * sizeof(wchar_t));
        arguments += L" -I \"" + document(name, bytes) + L"\"";
    }
    EXPECT_EQ(installation.run(arguments).exitCode, 0u);
    for (const std::wstring& name : names) {
        std::string bytes = "content of ";
        bytes.append(reinterpret_cast<const char*>(name.data()), name.size() * sizeof(wchar_t));
        EXPECT_EQ(incomingBytes(name), bytes) << name;
    }
}

TEST_F(HandOff, RelativeQuotedAndDuplicatedPaths) {
    document(L"rel.txt", "relative");
    document(L"a b.txt", "blanks");
    // Started from <root>\docs: relative paths are taken from there.
    const RunOutcome outcome =
        installation.run(L"-I rel.txt -I \"a b.txt\" -I rel.txt -x ignored", L"docs");
    EXPECT_EQ(outcome.exitCode, 0u);
    // The list is sorted, so "a b.txt" comes first whatever the order of the arguments. The
    // repeated rel.txt lands on the same name and leaves one file, and the trailing -x with its
    // word adds none and does not fail the run.
    EXPECT_EQ(incomingNames(), (std::vector<std::wstring>{L"a b.txt", L"rel.txt"}));
    EXPECT_EQ(incomingBytes(L"rel.txt"), "relative");
    EXPECT_EQ(installation.standInStarts().size(), 1u);
}

TEST_F(HandOff, MissingDocumentStopsTheCopiesBehindItButNotTheLaunch) {
    const std::wstring first = document(L"first.txt", "1");
    const std::wstring last = document(L"last.txt", "3");
    const RunOutcome outcome = installation.run(L"-I \"" + first + L"\" -I \"" +
                                                installation.path(L"docs\\missing.txt") + L"\" -I \"" +
                                                last + L"\"");
    EXPECT_EQ(outcome.exitCode, 0u);
    EXPECT_TRUE(outcome.boxes.empty()) << describe(outcome);
    // Copies follow the order of the arguments and end at the first failure: first.txt is in place
    // before missing.txt fails, and last.txt stays behind although it could be read.
    EXPECT_EQ(incomingNames(), std::vector<std::wstring>{L"first.txt"});
    EXPECT_EQ(installation.standInStarts().size(), 1u);
}

TEST_F(HandOff, LaterDocumentOfTheSameNameReplacesTheEarlier) {
    // Two source folders are needed because the incoming folder keeps only the last part of a
    // path: both documents map to incoming\same.txt.
    installation.makeDirectory(L"docs\\old");
    installation.makeDirectory(L"docs\\new");
    installation.writeFile(L"docs\\old\\same.txt", "old");
    installation.writeFile(L"docs\\new\\same.txt", "new and longer");
    EXPECT_EQ(installation.run(L"-I \"" + installation.path(L"docs\\old\\same.txt") + L"\"").exitCode, 0u);
    // Checked between the two runs, so that the later check shows a replacement and not a first
    // copy.
    EXPECT_EQ(incomingBytes(L"same.txt"), "old");
    EXPECT_EQ(installation.run(L"-I \"" + installation.path(L"docs\\new\\same.txt") + L"\"").exitCode, 0u);
    EXPECT_EQ(incomingBytes(L"same.txt"), "new and longer");
}

TEST_F(HandOff, BlockedIncomingFolderIsSilentAndTheLaunchGoesOn) {
    // A file stands where the ".corvane" folder belongs.
    const std::wstring blocker = appDataFolder() + L"\\.corvane";
    // CREATE_ALWAYS cannot turn an existing folder into a file, so this relies on the fixture
    // having removed .corvane beforehand.
    HANDLE file = ::CreateFileW(blocker.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    ::CloseHandle(file);
    const RunOutcome outcome = installation.run(L"-I \"" + document(L"a.txt", "a") + L"\"");
    EXPECT_EQ(outcome.exitCode, 0u);
    EXPECT_TRUE(outcome.boxes.empty()) << describe(outcome);
    EXPECT_EQ(installation.standInStarts().size(), 1u);
}

TEST_F(HandOff, MissingBootFileHandsNothingOver) {
    // removeTree takes a single file as well as a folder.
    removeTree(installation.bootFile());
    const RunOutcome outcome = installation.run(L"-I \"" + document(L"a.txt", "a") + L"\"");
    EXPECT_EQ(outcome.exitCode, 2u);
    ASSERT_EQ(outcome.boxes.size(), 1u);
    // The launch fails before the incoming folder is created, so a document named on the command
    // line leaves no trace. The fixture's cleanup makes this check meaningful.
    EXPECT_FALSE(exists(incomingFolder()));
}

TEST_F(HandOff, EmptyPathCreatesTheFolderAndCopiesNothing) {
    EXPECT_EQ(installation.run(L"-I \"\"").exitCode, 0u);
    // Checked separately because incomingNames() returns an empty list for a missing folder too.
    EXPECT_TRUE(exists(incomingFolder()));
    EXPECT_TRUE(incomingNames().empty());
}

// A first launcher waits on Java; followers hand documents over meanwhile.
class WithRunningApplication : public HandOff {
protected:
    // As a member of the derived fixture it is built after WithDocuments has written the boot
    // file, and destroyed before that class removes the .corvane tree.
    RunningApplication application{installation};
};

TEST_F(WithRunningApplication, FollowerHandsOverAndStartsNothing) {
    // Nothing below holds unless a first launcher is already waiting on Java, so the test stops
    // here if it is not.
    ASSERT_TRUE(application.javaStarted());
    const RunOutcome follower = installation.run(L"-I \"" + document(L"late.txt", "late") + L"\"");
    EXPECT_EQ(follower.exitCode, 0u);
    EXPECT_TRUE(follower.boxes.empty()) << describe(follower);
    EXPECT_EQ(incomingBytes(L"late.txt"), "late");
    EXPECT_EQ(application.close().exitCode, 0u);
    // The single start is the application's own; the follower added none.
    EXPECT_EQ(installation.standInStarts().size(), 1u);
}

TEST_F(WithRunningApplication, EightFollowersAtOnce) {
    ASSERT_TRUE(application.javaStarted());
    std::vector<std::unique_ptr<RunningProgram>> followers;
    for (int i = 0; i < 8; ++i) {
        // Length and letter both depend on i, for example 100003 times 'd' for i = 3, so a
        // truncated or mixed-up copy cannot pass for the right one.
        const std::string bytes(100000 + i, static_cast<char>('a' + i));
        const std::wstring path = document(L"doc" + std::to_wstring(i) + L".bin", bytes);
        // All eight are started before the first finish(), which lets them overlap; finishing each
        // one here would run them in turn.
        followers.push_back(std::make_unique<RunningProgram>(installation.launcher(), L"-I \"" + path + L"\"",
                                                             installation.root()));
    }
    for (auto& follower : followers) {
        const RunOutcome outcome = follower->finish();
        EXPECT_EQ(outcome.exitCode, 0u);
        EXPECT_TRUE(outcome.boxes.empty()) << describe(outcome);
    }
    // The files are read only after every follower has ended, when no copy can still be under way.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(incomingBytes(L"doc" + std::to_wstring(i) + L".bin"),
                  std::string(100000 + i, static_cast<char>('a' + i)));
    EXPECT_EQ(application.close().exitCode, 0u);
    EXPECT_EQ(installation.standInStarts().size(), 1u);
}

}  // namespace
}  // namespace corvane::e2e
