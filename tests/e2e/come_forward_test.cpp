// A second start while the application runs, with the real launcher under Wine: the
// request to come forward beside the incoming folder, and the foreground handed on.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host_command.h"
#include "incoming.h"
#include "installation.h"
#include "launcher_run.h"
#include "platform/win32/unique_handle.h"

namespace corvane::e2e {
namespace {

std::wstring systemFolder() { return appDataFolder() + L"\\.corvane\\system"; }

// Another launcher of this session runs while this object lives: the test
// holds the session's mutex.
class FirstLauncherRunning {
public:
    explicit FirstLauncherRunning(const wchar_t* sessionMutexName = kSessionMutexName)
        : mutex_(::CreateMutexW(nullptr, FALSE, sessionMutexName)) {}
    FirstLauncherRunning(const FirstLauncherRunning&) = delete;
    FirstLauncherRunning& operator=(const FirstLauncherRunning&) = delete;
    ~FirstLauncherRunning() { ::CloseHandle(mutex_); }

private:
    HANDLE mutex_;
};

// A string value under HKEY_CURRENT_USER, removed again at the end.
class ScopedUserValue {
public:
    ScopedUserValue(const wchar_t* key, const wchar_t* name, const std::wstring& value)
        : key_(key), name_(name) {
        ::RegSetKeyValueW(HKEY_CURRENT_USER, key, name, REG_SZ, value.c_str(),
                          DWORD((value.size() + 1) * sizeof(wchar_t)));
    }
    ScopedUserValue(const ScopedUserValue&) = delete;
    ScopedUserValue& operator=(const ScopedUserValue&) = delete;
    ~ScopedUserValue() { ::RegDeleteKeyValueW(HKEY_CURRENT_USER, key_, name_); }

private:
    const wchar_t* key_;
    const wchar_t* name_;
};


struct StartCase {
    const char* what;
    bool follower;
    bool withDocument;
};

const StartCase kStarts[] = {
    {"first launcher", false, false},
    {"follower with a document", true, true},
    {"follower without documents", true, false},
};

using SecondStart = WithDocuments;

// Without documents, a follower leaves an empty request beside the incoming folder, moved
// into place whole; with documents the documents are the signal. Either way it ends with
// 0 and shows nothing.
TEST_F(SecondStart, OnlyAFollowerWithoutDocumentsLeavesTheRequest) {
    for (const StartCase& c : kStarts) {
        removeTree(appDataFolder() + L"\\.corvane");
        // Still there, it is held or made again by some other program, and the follower's
        // outcome would be that program's doing.
        ASSERT_FALSE(exists(appDataFolder() + L"\\.corvane")) << c.what;
        // A launcher left by an earlier test or script would make every start here a
        // follower, and its application would take the request.
        ASSERT_FALSE(aLauncherRuns()) << c.what;
        const std::wstring arguments =
            c.withDocument ? L"-I \"" + document(L"a.txt", "a") + L"\"" : L"";
        RunOutcome outcome;
        if (c.follower) {
            FirstLauncherRunning first;
            outcome = installation.run(arguments);
        } else {
            outcome = installation.run(arguments);
        }
        EXPECT_EQ(outcome.exitCode, 0u) << c.what << describe(outcome);
        EXPECT_TRUE(outcome.boxes.empty()) << c.what << describe(outcome);
        const std::vector<std::wstring> expected =
            c.withDocument ? std::vector<std::wstring>{L"a.txt"} : std::vector<std::wstring>{};
        EXPECT_EQ(incomingNames(), expected) << c.what;
        if (c.follower && !c.withDocument) {
            EXPECT_EQ(fileNames(systemFolder()),
                      std::vector<std::wstring>{L"incoming.come-forward"});
            EXPECT_EQ(readBytes(systemFolder() + L"\\incoming.come-forward"), "");
            EXPECT_FALSE(exists(incomingFolder())) << "nothing is written into the incoming folder";
        } else {
            EXPECT_EQ(fileNames(systemFolder()), std::vector<std::wstring>{}) << c.what;
        }
    }
}

// A second product built from the launcher (tests/e2e/CMakeLists.txt): its follower
// without documents asks its own application, beside its own incoming folder, whether
// or not that folder is there yet; Corvane's folder stays as it was.
TEST_F(SecondStart, AnotherProductsFollowerAsksItsOwnApplication) {
    const std::wstring notesSystem = appDataFolder() + L"\\.tinynotes\\system";
    Installation notes;
    notes.replaceLauncher(L"tests\\e2e\\tiny_notes.exe");
    const std::string root(notes.root().begin(), notes.root().end());
    notes.writeBoot("install_dir=" + root + "\nlib-classpath=lib\\notes.jar\n");
    for (const bool folderThere : {false, true}) {
        removeTree(appDataFolder() + L"\\.corvane");
        removeTree(appDataFolder() + L"\\.tinynotes");
        if (folderThere) {
            ::CreateDirectoryW((appDataFolder() + L"\\.tinynotes").c_str(), nullptr);
            ::CreateDirectoryW(notesSystem.c_str(), nullptr);
        }
        RunOutcome outcome;
        {
            FirstLauncherRunning first(L"Local\\{0C8E5B71-2D94-4A36-B1F0-7E29C4D85A13}-session");
            outcome = notes.run();
        }
        EXPECT_EQ(outcome.exitCode, 0u) << folderThere << describe(outcome);
        EXPECT_TRUE(outcome.boxes.empty()) << describe(outcome);
        EXPECT_TRUE(notes.standInStarts().empty()) << folderThere;
        EXPECT_EQ(fileNames(notesSystem), std::vector<std::wstring>{L"incoming.come-forward"})
            << folderThere;
        EXPECT_FALSE(exists(appDataFolder() + L"\\.corvane")) << folderThere;
    }
    removeTree(appDataFolder() + L"\\.tinynotes");
}

// Wine's AllowSetForegroundWindow accepts the call and does nothing else, so the call
// itself is observed: Wine's relay trace, narrowed to that one function, of the launcher
// started from the host with the trace on.
TEST_F(SecondStart, TheFollowerCallsAllowSetForegroundWindowForAnyProcess) {
    const ScopedUserValue relayInclude(L"Software\\Wine\\Debug", L"RelayInclude",
                                       L"user32.AllowSetForegroundWindow");
    // Started from the host, the launcher finds the stand-in Java as its JRE, not on PATH.
    const std::wstring& root = installation.root();
    installation.writeBoot(goodBoot() + "jrehome=" + std::string(root.begin(), root.end()) +
                           "\\jre\n");
    for (const StartCase& c : kStarts) {
        const std::wstring launcher = installation.launcher();
        std::string command = "cd " + shellQuoted(hostPath(installation.root())) +
                              " && WINEDEBUG=+relay wine " +
                              shellQuoted(std::string(launcher.begin(), launcher.end()));
        if (c.withDocument) {
            const std::wstring path = document(L"b.txt", "b");
            command += " -I " + shellQuoted(std::string(path.begin(), path.end()));
        }
        // Into a file: a Wine service that the start brings up may keep a pipe open.
        command += " >/dev/null 2>trace; grep -o 'Call user32.AllowSetForegroundWindow([0-9a-f]*)' trace";
        HostOutcome traced;
        if (c.follower) {
            FirstLauncherRunning first;
            traced = runOnHost(command);
        } else {
            traced = runOnHost(command);
        }
        EXPECT_EQ(traced.output,
                  c.follower ? "Call user32.AllowSetForegroundWindow(ffffffff)\n" : "")
            << c.what;
    }
}

}  // namespace
}  // namespace corvane::e2e
