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

using testing_support::createLockedMutex;
using testing_support::removeTree;

class InstanceScope : public WithDocuments {};

// Wine runs one user, so another user's running launcher is played by a
// program that holds what it would hold.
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
        {"a squatter's mutex under the session's name that keeps this user out",
         [] { return HANDLE(createLockedMutex(kSessionMutexName)); }},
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
