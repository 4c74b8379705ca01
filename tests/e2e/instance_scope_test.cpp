// Which running instance a start belongs to: a launcher of the same product in
// this user's session. What another user's launcher, a squatter or another
// product built from the launcher holds never swallows the start.
#include <windows.h>

#include <gtest/gtest.h>

#include "incoming.h"
#include "installation.h"
#include "launcher_run.h"
#include "support/win32_files.h"
#include "support/win32_objects.h"

namespace corvane::e2e {
namespace {

using testing_support::accessListOf;
using testing_support::createLockedMutex;
using testing_support::createMutexLeftElevated;
using testing_support::removeTree;

class InstanceScope : public WithDocuments {};

// Wine runs one user, so another user's running launcher is played by a
// program that holds what it would hold. A mutex under the session's name that
// keeps this user out is refused on Windows with access denied, which is no
// launcher of this user's; Wine lets anyone wait on any mutex, so here the
// squatter holds another kind of object under that name, which Wine refuses.
TEST_F(InstanceScope, WhatAnotherUserHoldsDoesNotMakeAFollower) {
    struct Holder {
        const char* who;
        HANDLE (*hold)();
    };
    const Holder holders[] = {
        {"another user's launcher: the machine-wide name alone",
         [] { return ::CreateMutexW(nullptr, FALSE, kMachineWideMutexName); }},
        {"another user's launcher whose machine-wide mutex keeps this user out",
         [] { return HANDLE(createLockedMutex(kMachineWideMutexName)); }},
        {"a squatter's event under the session's name",
         [] { return ::CreateEventW(nullptr, TRUE, FALSE, kSessionMutexName); }},
    };
    int round = 0;
    for (const Holder& holder : holders) {
        SCOPED_TRACE(holder.who);
        const std::wstring name = L"mine-" + std::to_wstring(++round) + L".txt";
        const std::wstring mine = document(name, "for me");
        const HANDLE held = holder.hold();
        ASSERT_NE(held, nullptr);
        const std::size_t startsBefore = installation.standInStarts().size();
        const RunOutcome outcome = installation.run(L"-I \"" + mine + L"\"");
        ::CloseHandle(held);
        EXPECT_EQ(outcome.exitCode, 0u);
        EXPECT_TRUE(outcome.boxes.empty()) << describe(outcome);
        EXPECT_EQ(installation.standInStarts().size(), startsBefore + 1);
        EXPECT_EQ(incomingBytes(name), "for me");
    }
}

// The setup looks for the machine-wide name before it replaces files: it is
// there for exactly as long as the application runs.
TEST_F(InstanceScope, TheMachineWideNameLivesAsLongAsTheApplication) {
    EXPECT_FALSE(namedMutexExists(kMachineWideMutexName));
    {
        RunningApplication application(installation);
        ASSERT_TRUE(application.javaStarted());
        EXPECT_TRUE(namedMutexExists(kMachineWideMutexName));
        EXPECT_TRUE(namedMutexExists(kSessionMutexName));
        EXPECT_EQ(application.close().exitCode, 0u);
    }
    EXPECT_FALSE(namedMutexExists(kMachineWideMutexName));
    EXPECT_FALSE(namedMutexExists(kSessionMutexName));
}

// Both names carry the one access list that lets every user wait on them and
// nothing more: another user's setup sees the machine-wide one, and this user's
// unelevated start sees the session's one, also when this launcher ran elevated.
// Wine keeps the list as written, so it is read back from the running launcher.
TEST_F(InstanceScope, TheRunningLaunchersNamesLetEveryoneWaitAndNothingElse) {
    RunningApplication application(installation);
    ASSERT_TRUE(application.javaStarted());
    for (const wchar_t* name : {kMachineWideMutexName, kSessionMutexName}) {
        EXPECT_EQ(accessListOf(name), L"allow 0x00100000 S-1-1-0\n") << name;
    }
    EXPECT_EQ(application.close().exitCode, 0u);
}

// What a launcher that ran elevated leaves behind while its application runs (the
// setup's "Run" after "Run as administrator"): both names, owned by the
// administrators, that this user may only wait on. The user's next normal start
// is a follower that hands its document over, not a second application.
TEST_F(InstanceScope, AnElevatedLaunchersNamesMakeTheNextNormalStartAFollower) {
    const HANDLE machineWide = HANDLE(createMutexLeftElevated(kMachineWideMutexName));
    const HANDLE session = HANDLE(createMutexLeftElevated(kSessionMutexName));
    ASSERT_NE(machineWide, nullptr);
    ASSERT_NE(session, nullptr);
    const RunOutcome outcome = installation.run(L"-I \"" + document(L"while-elevated.txt", "seen") + L"\"");
    ::CloseHandle(session);
    ::CloseHandle(machineWide);
    EXPECT_EQ(outcome.exitCode, 0u);
    EXPECT_TRUE(outcome.boxes.empty()) << describe(outcome);
    EXPECT_TRUE(installation.standInStarts().empty());
    EXPECT_EQ(incomingBytes(L"while-elevated.txt"), "seen");
}

// A second product built from the launcher with an identity of its own
// (tests/e2e/CMakeLists.txt): while Corvane runs, its start is a first start,
// and its document goes to its own folder, which its application is told.
TEST_F(InstanceScope, AnotherProductStartsItsOwnApplicationWhileCorvaneRuns) {
    const std::wstring notesFolder = appDataFolder() + L"\\.tinynotes";
    RunningApplication corvane(installation);
    ASSERT_TRUE(corvane.javaStarted());
    {
        // The other product's Java ends at once: only Corvane's is held open.
        const ScopedEnvironment noHold(L"CORVANE_STANDIN_HOLD", L"");
        const ScopedEnvironment noAnnouncement(L"CORVANE_STANDIN_STARTED", L"");
        Installation notes;
        notes.replaceLauncher(L"tests\\e2e\\tiny_notes.exe");
        const std::string root(notes.root().begin(), notes.root().end());
        notes.writeBoot("install_dir=" + root + "\nlib-classpath=lib\\notes.jar\n");
        notes.writeFile(L"note.txt", "a note");
        const RunOutcome outcome = notes.run(L"-I \"" + notes.path(L"note.txt") + L"\"");
        EXPECT_EQ(outcome.exitCode, 0u);
        EXPECT_TRUE(outcome.boxes.empty()) << describe(outcome);
        const std::vector<StandInStart> starts = notes.standInStarts();
        ASSERT_EQ(starts.size(), 1u);
        EXPECT_EQ(starts[0].commandLine,
                  L"\"javaw\"  -Xmx128m -Dcorvane.dataFolder=.tinynotes -classpath \"" + notes.root() +
                      L"\\lib\\notes.jar\" com.qel.corvane.Corvane");
        EXPECT_EQ(testing_support::readBytes(notesFolder + L"\\system\\incoming\\note.txt"), "a note");
        EXPECT_TRUE(incomingNames().empty());
    }
    removeTree(notesFolder);
    EXPECT_EQ(corvane.close().exitCode, 0u);
    EXPECT_EQ(installation.standInStarts().size(), 1u);
}

}  // namespace
}  // namespace corvane::e2e
