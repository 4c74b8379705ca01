// The real launcher under Wine: boot file, fatal error report, Java command
// line and start, the single-instance guard.
#include <windows.h>

#include <gtest/gtest.h>


#include "installation.h"
#include "launcher_run.h"

namespace corvane::e2e {
namespace {

// Two entries, so that the expected command line also shows how entries are joined.
const std::string kBoot = "lib-classpath=lib\\a.jar;lib\\b.jar\n";

// The extra text goes behind the classpath line and must bring its own line feed; empty text adds
// nothing. The root is copied character by character, which fits ASCII paths only.
std::string bootWith(const Installation& installation, const std::string& more) {
    const std::wstring& root = installation.root();
    return "install_dir=" + std::string(root.begin(), root.end()) + "\n" + kBoot + more;
}

// Each entry is made absolute below the installation and quoted by itself, with the semicolon
// outside the quotes: "<root>\lib\a.jar";"<root>\lib\b.jar".
std::wstring classpathOf(const Installation& installation) {
    return L"\"" + installation.path(L"lib\\a.jar") + L"\";\"" + installation.path(L"lib\\b.jar") + L"\"";
}

// The caption and the button are the same for both kinds of failure. The icon tells them apart:
// Error for a fatal report, None for a Java start that failed.
void expectErrorBox(const SeenBox& box, BoxIcon icon) {
    EXPECT_EQ(box.caption, L"Error");
    EXPECT_EQ(box.icon, icon);
    EXPECT_EQ(box.buttons, std::vector<std::wstring>{L"OK"});
}

// A new installation has no boot file until writeBoot is called, so running it straight away
// produces the failure.
TEST(Launch, MissingBootFileIsReportedWithItsCode) {
    Installation installation;
    const RunOutcome outcome = installation.run();
    EXPECT_FALSE(outcome.timedOut);
    EXPECT_EQ(outcome.exitCode, 2u);
    ASSERT_EQ(outcome.boxes.size(), 1u);
    const SeenBox& box = outcome.boxes[0];
    expectErrorBox(box, BoxIcon::Error);
    const std::wstring firstLines = L"Unable to open file: " + installation.bootFile() +
                                    L"\nparseConfigFile failed with error 2: ";
    EXPECT_EQ(box.text.rfind(firstLines, 0), 0u) << box.text;
    // The closing line below takes 33 characters with its line feed. Requiring more than 40
    // therefore leaves at least 8 for the system's text between the two.
    EXPECT_GT(box.text.size(), firstLines.size() + 40) << "the system's text for code 2 is missing";
    const std::wstring lastLine = L"\nPlease reinstall the application";
    EXPECT_EQ(box.text.substr(box.text.size() - lastLine.size()), lastLine);
    EXPECT_TRUE(installation.standInStarts().empty());
}

TEST(Launch, StartsTheBareJavawWithTheBuiltCommandLine) {
    struct Case {
        const char* options;
        std::wstring expectedOptions;
    };
    const std::wstring heap = expectedHeapOption();
    // The launcher adds its heap option behind the default options unless they already carry an
    // -Xmx of their own, as the 512m case does.
    const Case cases[] = {
        {"default_options=-Dcorvane.x=1\n", L"-Dcorvane.x=1 " + heap},
        {"default_options=-Xmx512m -Da=b\n", L"-Xmx512m -Da=b"},
        {"", L" " + heap},  // empty options: two blanks behind the program
    };
    for (const Case& c : cases) {
        Installation installation;
        installation.writeBoot(bootWith(installation, c.options));
        const RunOutcome outcome = installation.run();
        EXPECT_EQ(outcome.exitCode, 0u);
        EXPECT_TRUE(outcome.boxes.empty()) << describe(outcome);
        const auto starts = installation.standInStarts();
        ASSERT_EQ(starts.size(), 1u);
        EXPECT_EQ(starts[0].module, installation.path(L"jre\\bin\\javaw.exe"));
        EXPECT_EQ(starts[0].commandLine, L"\"javaw\" " + c.expectedOptions + L" -classpath " +
                                             classpathOf(installation) + L" com.qel.corvane.Corvane");
        EXPECT_EQ(starts[0].directory, installation.root());
    }
}

TEST(Launch, EmptyClasspathIsFatal) {
    Installation installation;
    const std::wstring& root = installation.root();
    // The setting has a value, but splitting ";;" at the semicolons yields nothing except empty
    // entries, which must count as no classpath.
    installation.writeBoot("install_dir=" + std::string(root.begin(), root.end()) + "\nlib-classpath=;;\n");
    const RunOutcome outcome = installation.run();
    ASSERT_EQ(outcome.boxes.size(), 1u);
    expectErrorBox(outcome.boxes[0], BoxIcon::Error);
    EXPECT_EQ(outcome.boxes[0].text.rfind(L"Application classpath is missing\n\ncorvane launcher failed with error ", 0),
              0u)
        << outcome.boxes[0].text;
    EXPECT_NE(outcome.exitCode, 0u);
    // The number is not fixed here; whatever code the box names has to be the one the launcher
    // ends with.
    EXPECT_EQ(outcome.exitCode, exitCodeNamedIn(outcome.boxes[0].text));
    EXPECT_TRUE(installation.standInStarts().empty());
}

TEST(Launch, NoJavawToBeFoundShowsTheFailedStartAndEndsWithZero) {
    Installation installation;
    installation.writeBoot(bootWith(installation, ""));
    // The installation's jre\bin is first in PATH but the old PATH follows it, so the result also
    // depends on none of those folders holding a javaw.exe.
    removeTree(installation.path(L"jre\\bin\\javaw.exe"));
    const RunOutcome outcome = installation.run();
    // A failed start is shown to the user but still ends with 0, unlike the errors found before
    // the start.
    EXPECT_EQ(outcome.exitCode, 0u);
    ASSERT_EQ(outcome.boxes.size(), 1u);
    expectErrorBox(outcome.boxes[0], BoxIcon::None);
    EXPECT_EQ(outcome.boxes[0].text, L"CreateProcess failed (2)\n");
}

TEST(Launch, JavaExitCodeIsNotPassedOn) {
    // The second code lies above 2147483647, the largest signed 32-bit value, so a large unsigned
    // code is covered besides a small one.
    for (const wchar_t* code : {L"7", L"3221225477"}) {
        Installation installation;
        installation.writeBoot(bootWith(installation, ""));
        // Must be set before the run, because the launcher and its Java inherit the environment as
        // it is when they start. It is restored at the end of each round.
        ScopedEnvironment exitCode(L"CORVANE_STANDIN_EXIT", code);
        const RunOutcome outcome = installation.run();
        EXPECT_EQ(outcome.exitCode, 0u) << code;
        EXPECT_TRUE(outcome.boxes.empty()) << describe(outcome);
        EXPECT_EQ(installation.standInStarts().size(), 1u);
    }
}

// For a bare program name CreateProcess looks in the current folder before PATH, so a launcher
// started in Downloads would pick up the copy there unless it prevents that.
TEST(Launch, JavawInTheStartingFolderIsNotRun) {
    // A user opens a document from a download folder that also holds a javaw.exe.
    Installation installation;
    installation.writeBoot(bootWith(installation, ""));
    installation.makeDirectory(L"Downloads");
    installation.placeStandIn(L"Downloads");
    const RunOutcome outcome = installation.run(L"", L"Downloads");
    EXPECT_EQ(outcome.exitCode, 0u);
    const auto starts = installation.standInStarts();
    ASSERT_EQ(starts.size(), 1u);
    // Both copies would write to the same report, so the module path is what shows which of them
    // ran.
    EXPECT_EQ(starts[0].module, installation.path(L"jre\\bin\\javaw.exe"));
}

// What other programs hold while a user starts the application does not stop
// the launch: the boot file open for writing (an editor, an updater, a sync
// client), or the launcher's name taken by an object of another kind, so that
// the mutex cannot be made at all. Only an existing mutex makes a follower;
// any other failure must still start Java, or nothing would happen for the user.
TEST(Launch, WhatOtherProgramsHoldDoesNotStopTheLaunch) {
    struct Case {
        const char* name;
        HANDLE (*hold)(const Installation&);
    };
    // Events and mutexes share one namespace, so creating a mutex under a name that an event holds
    // fails instead of opening the existing object.
    const Case cases[] = {
        {"boot file open for writing",
         [](const Installation& installation) {
             // The holder lets others read and write, yet the launcher's own open must also
             // tolerate a writer, or it would fail with a sharing violation.
             return ::CreateFileW(installation.bootFile().c_str(), GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
         }},
        {"an event under the machine-wide name",
         [](const Installation&) { return ::CreateEventW(nullptr, TRUE, FALSE, kMachineWideMutexName); }},
        {"an event under the session's name",
         [](const Installation&) { return ::CreateEventW(nullptr, TRUE, FALSE, kSessionMutexName); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Installation installation;
        installation.writeBoot(bootWith(installation, ""));
        // Taken after the boot file is written, since writeFile shares the file with nobody and
        // would throw while this handle is open.
        const HANDLE held = c.hold(installation);
        // CreateEventW reports failure as null and CreateFileW as INVALID_HANDLE_VALUE, so both
        // are ruled out.
        ASSERT_TRUE(held != nullptr && held != INVALID_HANDLE_VALUE);
        const RunOutcome outcome = installation.run();
        ::CloseHandle(held);
        EXPECT_EQ(outcome.exitCode, 0u);
        EXPECT_TRUE(outcome.boxes.empty()) << describe(outcome);
        EXPECT_EQ(installation.standInStarts().size(), 1u);
    }
}

TEST(Launch, FollowerStartsNothingWhileTheFirstWaits) {
    Installation installation;
    installation.writeBoot(bootWith(installation, ""));
    {
        RunningApplication application(installation);
        // Waiting here makes sure that the first launcher is past its start before the second
        // begins; otherwise the two could race for the first place.
        ASSERT_TRUE(application.javaStarted());
        // Runs to its end while the first Java is still held open, so it cannot be waiting for
        // that Java.
        const RunOutcome follower = installation.run();
        const RunOutcome first = application.close();
        EXPECT_EQ(follower.exitCode, 0u);
        EXPECT_TRUE(follower.boxes.empty()) << describe(follower);
        EXPECT_EQ(first.exitCode, 0u);
        // The report is shared by both launchers, so a single entry means that the follower
        // started no Java.
        EXPECT_EQ(installation.standInStarts().size(), 1u);
    }
    // The first launcher has ended, so the next one is a first launcher again.
    EXPECT_EQ(installation.run().exitCode, 0u);
    // The report still holds the first start, so the new one makes two. The hold variable was
    // restored with the scope above, and this Java is not kept open.
    EXPECT_EQ(installation.standInStarts().size(), 2u);
}

}  // namespace
}  // namespace corvane::e2e
