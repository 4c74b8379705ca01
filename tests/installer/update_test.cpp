// One installation carried from version to version by the setups that
// tests/installer/versioned_setups.cmake builds: 2.0.0.1 and 2.0.0.2 of the sample with
// the recording stand-in as their runtime, and a 3.0.0.0 that stops before the switch.
// Each version goes into app\<version> beside the one that runs; the boot file is what
// switches. A start is read from the stand-in's report (recorded_java.h): which
// version's runtime ran, with which command line.
#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "incoming.h"
#include "installation.h"
#include "launcher_run.h"
#include "machine.h"
#include "recorded_java.h"
#include "support/win32_files.h"
#include "test_setups.h"

namespace corvane::setup_tests {
namespace {

using e2e::describe;
using e2e::exists;
using e2e::readBytes;
using e2e::removeTree;
using e2e::RunOutcome;
using testing_support::writeBytes;

const std::wstring kFolder = L"C:\\Updates\\Corvane";
const std::wstring kUninstallKey =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Corvane";
const std::wstring kDocumentClassKey = L"Software\\Classes\\Corvane.Document";

std::wstring versionSetup(const std::wstring& version) {
    if (version == L"2.0.0.2") return testsDirectory() + L"\\corvane-update-no-machine-2.0.0.2.exe";
    return testsDirectory() + L"\\corvane-update-" + version + L".exe";
}

const std::string kBootFile1 =
    "# Written by the Corvane setup for this folder.\r\n"
    "install_dir=C:\\Updates\\Corvane\\app\\2.0.0.1\\lib\r\n"
    "jrehome=C:\\Updates\\Corvane\\app\\2.0.0.1\\jre\r\n"
    "lib-classpath=corvane-app.jar;corvane-app-updates.jar;corvane-update.jar;corvane-incoming.jar\r\n"
    "default_options=-XX:SharedArchiveFile=C:\\Updates\\Corvane\\app\\2.0.0.1\\corvane.jsa"
    " -Dcorvane.update=C:\\Updates\\Corvane\\app\\2.0.0.1\\update.properties\r\n";
const std::string kBootFile2 =
    "# Written by the Corvane setup for this folder.\r\n"
    "install_dir=C:\\Updates\\Corvane\\app\\2.0.0.2\\lib\r\n"
    "jrehome=C:\\Updates\\Corvane\\app\\2.0.0.2\\jre\r\n"
    "lib-classpath=corvane-app.jar;corvane-app-updates.jar;corvane-update.jar;corvane-incoming.jar\r\n"
    "default_options=-XX:SharedArchiveFile=C:\\Updates\\Corvane\\app\\2.0.0.2\\corvane.jsa"
    " -Dcorvane.update=C:\\Updates\\Corvane\\app\\2.0.0.2\\update.properties\r\n";

// The command line of a start of the version's launcher, as the stand-in reports it.
std::wstring startOf(const std::wstring& version) {
    const std::wstring folder = kFolder + L"\\app\\" + version;
    return L"\"" + folder + L"\\jre\\bin\\javaw\" -XX:SharedArchiveFile=" + folder +
           L"\\corvane.jsa -Dcorvane.update=" + folder + L"\\update.properties " +
           e2e::expectedHeapOption() + L" -classpath \"" + folder +
           L"\\lib\\corvane-app.jar\";\"" + folder + L"\\lib\\corvane-app-updates.jar\";\"" +
           folder + L"\\lib\\corvane-update.jar\";\"" + folder +
           L"\\lib\\corvane-incoming.jar\" com.qel.corvane.Corvane";
}

RunOutcome update(const std::wstring& version, const std::wstring& scope = L"/CurrentUser",
                  const std::wstring& more = L"") {
    return runSetup(versionSetup(version), L"/S /Update " + scope + more + L" /D=" + kFolder);
}

// A launcher started as the Start menu starts it, with its Java held running until
// the RecordedJava is released.
e2e::RunningProgram startLauncher() {
    return e2e::RunningProgram(kFolder + L"\\bin\\corvane.exe", L"", kFolder);
}

// The module and command line of the one start that a fresh launcher makes now.
StandInStart startNow() {
    RecordedJava java;
    e2e::RunningProgram launcher = startLauncher();
    if (!java.waitForStart()) return {};
    java.release();
    launcher.finish();
    const std::vector<StandInStart> starts = java.starts();
    return starts.size() == 1 ? starts[0] : StandInStart{};
}

class Update : public testing::Test {
  protected:
    Update() { cleanMachine(); }
    ~Update() override { cleanMachine(); }

    static void cleanMachine() {
        removeTree(L"C:\\Updates");
        removeUserKey(kUninstallKey);
        removeUserKey(kDocumentClassKey);
        removeUserKey(L"Software\\Classes\\.corvanedoc");
        removeMachineKey(kUninstallKey);
        removeMachineKey(kDocumentClassKey);
        removeMachineKey(L"Software\\Classes\\.corvanedoc");
        removeTree(e2e::appDataFolder() + L"\\.corvane");
        removeTree(userProgramsFolder() + L"\\Corvane.lnk");
        removeTree(allUsersProgramsFolder() + L"\\Corvane.lnk");
    }
};

// Version 1 runs while version 2 is installed beside it: it keeps running from its
// folder, and the next start is version 2's. The list of installed programs, the
// record of the installation and what the updater reads follow.
TEST_F(Update, InstallsBesideTheRunningVersionAndSwitchesInOneStep) {
    ASSERT_EQ(runSetup(versionSetup(L"2.0.0.1"), L"/S /CurrentUser /D=" + kFolder).exitCode, 0u);
    ASSERT_EQ(readBytes(kFolder + L"\\corvane.boot"), kBootFile1);

    RecordedJava running;
    e2e::RunningProgram launcher = startLauncher();
    ASSERT_TRUE(running.waitForStart());

    const RunOutcome outcome = update(L"2.0.0.2");
    EXPECT_EQ(outcome.exitCode, 0u) << describe(outcome);
    EXPECT_TRUE(outcome.boxes.empty()) << describe(outcome);
    EXPECT_EQ(readBytes(kFolder + L"\\corvane.boot"), kBootFile2);
    EXPECT_EQ(readBytes(kFolder + L"\\installation.ini"),
              "[Installation]\r\nscope=user\r\nversion=2.0.0.2\r\nprevious=2.0.0.1\r\n");
    EXPECT_EQ(userString(kUninstallKey, L"DisplayVersion"), L"2.0.0.2");
    EXPECT_EQ(readBytes(kFolder + L"\\app\\2.0.0.2\\update.properties"),
              "# Written by the Corvane setup for this installation.\r\n"
              "product=6F1D2A94-3C7B-4E58-A0D2-9B4C71E3F5A8\r\n"
              "version=2.0.0.2\r\n"
              "feed=https://updates.corvane.example.com/corvane.feed\r\n"
              "publicKey=MCowBQYDK2VwAyEAqPo9M4JC3iEO0ZFvvreChs3pyfnFKabswjwdc6SVDcg=\r\n"
              "scope=user\r\n"
              "folder=C:\\Updates\\Corvane\r\n"
              "selfUpdate=true\r\n");
    // Both versions whole: the one that runs and the new one.
    for (const wchar_t* version : {L"2.0.0.1", L"2.0.0.2"}) {
        const std::wstring folder = kFolder + L"\\app\\" + version;
        EXPECT_EQ(entryNames(folder),
                  (std::vector<std::wstring>{L"corvane.boot", L"corvane.jsa", L"installed-files.txt",
                                             L"jre", L"lib", L"update.properties"}))
            << version;
    }
    // The launcher that runs was set aside; the new one is in its place.
    EXPECT_TRUE(readBytes(kFolder + L"\\bin\\corvane.exe") ==
                readBytes(e2e::buildDirectory() + L"\\corvane.exe"));
    EXPECT_TRUE(e2e::aLauncherRuns());
    const std::vector<StandInStart> before = running.starts();
    ASSERT_EQ(before.size(), 1u);
    EXPECT_EQ(before[0].commandLine, startOf(L"2.0.0.1"));
    running.release();
    EXPECT_EQ(launcher.finish().exitCode, 0u);

    const StandInStart after = startNow();
    EXPECT_EQ(after.module, kFolder + L"\\app\\2.0.0.2\\jre\\bin\\javaw.exe");
    EXPECT_EQ(after.commandLine, startOf(L"2.0.0.2"));
    EXPECT_EQ(after.directory, kFolder + L"\\app\\2.0.0.2\\lib");
}

// Another program that reads the boot file (a virus scanner, an editor) holds it for a
// moment without letting it be replaced: the switch waits for it instead of failing.
TEST_F(Update, AProgramReadingTheBootFileDelaysTheSwitchOnly) {
    ASSERT_EQ(runSetup(versionSetup(L"2.0.0.1"), L"/S /CurrentUser /D=" + kFolder).exitCode, 0u);
    const HANDLE reader = ::CreateFileW((kFolder + L"\\corvane.boot").c_str(), GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    e2e::RunningProgram setup(versionSetup(L"2.0.0.2"), L"/S /Update /CurrentUser /D=" + kFolder,
                              testsDirectory());
    // Held for longer than the setup takes to reach the switch, shorter than it waits.
    ::Sleep(2500);
    ::CloseHandle(reader);
    const RunOutcome outcome = setup.finish(120000);
    EXPECT_EQ(outcome.exitCode, 0u) << describe(outcome);
    EXPECT_EQ(readBytes(kFolder + L"\\corvane.boot"), kBootFile2);
}

// With /Restart the setup waits until the application that started it has ended, then
// starts the new version.
TEST_F(Update, RestartsTheApplicationOnceItHasEnded) {
    ASSERT_EQ(runSetup(versionSetup(L"2.0.0.1"), L"/S /CurrentUser /D=" + kFolder).exitCode, 0u);
    RecordedJava java;
    e2e::RunningProgram launcher = startLauncher();
    ASSERT_TRUE(java.waitForStart());

    // Wine runs the setup with administrator rights: it restarts the application with the
    // desktop shell's token, as an elevated setup does on Windows.
    const ShellWindowStandIn shell;
    ASSERT_TRUE(shell.installed());
    e2e::RunningProgram setup(versionSetup(L"2.0.0.2"),
                              L"/S /Update /CurrentUser /Restart /D=" + kFolder, testsDirectory());
    // The switch is made while the application still runs.
    for (int i = 0; i < 600 && readBytes(kFolder + L"\\corvane.boot") != kBootFile2; ++i)
        ::Sleep(100);
    if (readBytes(kFolder + L"\\corvane.boot") != kBootFile2) {
        java.release();
        launcher.finish();
        const RunOutcome outcome = setup.finish(120000);
        FAIL() << "not switched while the application ran; the setup ended with "
               << outcome.exitCode << " " << describe(outcome);
    }
    EXPECT_EQ(java.starts().size(), 1u) << "restarted before the application ended";
    java.release();
    EXPECT_EQ(launcher.finish().exitCode, 0u);
    EXPECT_EQ(setup.finish(120000).exitCode, 0u);

    // The restarted launcher's Java reports into the same file and ends at once: the
    // hold was released.
    for (int i = 0; i < 600 && java.starts().size() < 2; ++i) ::Sleep(100);
    ASSERT_TRUE(waitUntilTheApplicationHasEnded());
    const std::vector<StandInStart> starts = java.starts();
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[1].commandLine, startOf(L"2.0.0.2"));
}

// A setup that stops before the switch changes nothing that a start reads; its
// version's folder goes with the next setup.
TEST_F(Update, ASetupThatFailsBeforeTheSwitchLeavesTheVersionThatRan) {
    ASSERT_EQ(runSetup(versionSetup(L"2.0.0.1"), L"/S /CurrentUser /D=" + kFolder).exitCode, 0u);
    ASSERT_EQ(update(L"2.0.0.2").exitCode, 0u);
    const std::string record = readBytes(kFolder + L"\\installation.ini");

    const RunOutcome failed = update(L"3.0.0.0");
    EXPECT_EQ(failed.exitCode, 2u) << describe(failed);
    EXPECT_EQ(readBytes(kFolder + L"\\corvane.boot"), kBootFile2);
    EXPECT_EQ(readBytes(kFolder + L"\\installation.ini"), record);
    EXPECT_EQ(userString(kUninstallKey, L"DisplayVersion"), L"2.0.0.2");
    EXPECT_EQ(startNow().commandLine, startOf(L"2.0.0.2"));

    ASSERT_EQ(update(L"2.0.0.2").exitCode, 0u);
    EXPECT_FALSE(exists(kFolder + L"\\app\\3.0.0.0"));
    EXPECT_EQ(entryNames(kFolder + L"\\app"),
              (std::vector<std::wstring>{L"2.0.0.1", L"2.0.0.2"}));
}

// A setup killed before the switch, here while it records the new version's archive (a
// recording that hangs), leaves the version that ran starting; the next setup installs the
// new version whole.
TEST_F(Update, ASetupKilledBeforeTheSwitchLeavesTheVersionThatRan) {
    ASSERT_EQ(runSetup(versionSetup(L"2.0.0.1"), L"/S /CurrentUser /D=" + kFolder).exitCode, 0u);
    const std::wstring recording = kFolder + L"\\app\\2.0.0.2\\corvane.jsa.recording";
    {
        const e2e::ScopedEnvironment hang(L"CORVANE_STANDIN_RECORDING", L"hang");
        e2e::RunningProgram setup(versionSetup(L"2.0.0.2"), L"/S /Update /CurrentUser /D=" + kFolder,
                                  testsDirectory());
        for (int i = 0; i < 600 && !exists(recording); ++i) ::Sleep(100);
        ASSERT_TRUE(exists(recording)) << "the recording did not start";
        ASSERT_TRUE(::TerminateProcess(setup.handle(), 9));
        ASSERT_EQ(::WaitForSingleObject(setup.handle(), 60000), WAIT_OBJECT_0);
    }
    EXPECT_EQ(readBytes(kFolder + L"\\corvane.boot"), kBootFile1);
    EXPECT_EQ(userString(kUninstallKey, L"DisplayVersion"), L"2.0.0.1");
    EXPECT_EQ(startNow().commandLine, startOf(L"2.0.0.1"));

    const RunOutcome again = update(L"2.0.0.2");
    EXPECT_EQ(again.exitCode, 0u) << describe(again);
    EXPECT_EQ(readBytes(kFolder + L"\\corvane.boot"), kBootFile2);
    EXPECT_EQ(entryNames(kFolder + L"\\app\\2.0.0.2"),
              (std::vector<std::wstring>{L"corvane.boot", L"corvane.jsa", L"installed-files.txt",
                                         L"jre", L"lib", L"update.properties"}));
}

// uninstall.exe /StepBack returns to the version kept, and a second step back to the
// newer one; with no version kept it says so by its exit code.
TEST_F(Update, TheStepBackReturnsToTheVersionKept) {
    ASSERT_EQ(runSetup(versionSetup(L"2.0.0.1"), L"/S /CurrentUser /D=" + kFolder).exitCode, 0u);
    const std::wstring stepBack = L"/S /StepBack _?=" + kFolder;
    const std::wstring uninstaller = kFolder + L"\\uninstall.exe";
    EXPECT_EQ(runSetup(uninstaller, stepBack).exitCode, 7u);
    EXPECT_EQ(readBytes(kFolder + L"\\corvane.boot"), kBootFile1);

    ASSERT_EQ(update(L"2.0.0.2").exitCode, 0u);
    const struct {
        const char* name;
        std::wstring version;
        std::string bootFile;
    } steps[] = {{"back to 2.0.0.1", L"2.0.0.1", kBootFile1},
                 {"and again, to 2.0.0.2", L"2.0.0.2", kBootFile2}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        const RunOutcome outcome = runSetup(uninstaller, stepBack);
        EXPECT_EQ(outcome.exitCode, 0u) << describe(outcome);
        EXPECT_EQ(readBytes(kFolder + L"\\corvane.boot"), step.bootFile);
        EXPECT_EQ(userString(kUninstallKey, L"DisplayVersion"), step.version);
        EXPECT_EQ(startNow().commandLine, startOf(step.version));
    }
    // Nothing was removed by the steps.
    EXPECT_TRUE(exists(kFolder + L"\\uninstall.exe"));
    EXPECT_EQ(entryNames(kFolder + L"\\app"),
              (std::vector<std::wstring>{L"2.0.0.1", L"2.0.0.2"}));
}

// The version before the one kept goes once no file of it is in use: a version that
// still runs (its runtime's program is running) stays whole until a later setup.
TEST_F(Update, AnOlderVersionGoesOnceNothingRunsFromIt) {
    const struct {
        const char* name;
        bool stillRuns;
    } cases[] = {{"nothing runs from it", false}, {"its Java still runs", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cleanMachine();
        ASSERT_EQ(runSetup(testSetup(), L"/S /CurrentUser /D=" + kFolder).exitCode, 0u);
        const std::wstring oldest = kFolder + L"\\app\\2.0.0.0";
        const std::vector<std::wstring> oldestFiles = entryNames(oldest);
        RecordedJava java;
        std::optional<e2e::RunningProgram> launcher;
        if (c.stillRuns) {
            launcher.emplace(startLauncher());
            ASSERT_TRUE(java.waitForStart());
        }
        ASSERT_EQ(update(L"2.0.0.1").exitCode, 0u);
        const RunOutcome outcome = update(L"2.0.0.2");
        ASSERT_EQ(outcome.exitCode, 0u) << describe(outcome);
        if (c.stillRuns) {
            EXPECT_EQ(entryNames(oldest), oldestFiles);
            EXPECT_TRUE(exists(oldest + L"\\jre\\bin\\javaw.exe"));
            java.release();
            launcher->finish();
            ASSERT_TRUE(waitUntilTheApplicationHasEnded());
            ASSERT_EQ(update(L"2.0.0.2").exitCode, 0u);
        }
        EXPECT_FALSE(exists(oldest));
        EXPECT_EQ(entryNames(kFolder + L"\\app"),
                  (std::vector<std::wstring>{L"2.0.0.1", L"2.0.0.2"}));
        // Nothing of a launcher set aside is left once it has ended.
        EXPECT_EQ(entryNames(kFolder + L"\\bin"), (std::vector<std::wstring>{L"corvane.exe"}));
    }
}

// A machine installation while another user's launcher runs, played by a holder of the
// machine-wide name: the update goes ahead (that user gets the new version at the next
// start), a reinstallation of the version that runs waits for it as before. This
// version's shipper keeps machines from updating themselves.
TEST_F(Update, AMachineInstallationUpdatesWhileAnotherUsersLauncherRuns) {
    ASSERT_EQ(runSetup(versionSetup(L"2.0.0.1"), L"/S /AllUsers /D=" + kFolder).exitCode, 0u);
    const HANDLE held = ::CreateMutexW(nullptr, FALSE, e2e::kMachineWideMutexName);
    ASSERT_NE(held, nullptr);
    const RunOutcome outcome = update(L"2.0.0.2", L"/AllUsers");
    const RunOutcome again = update(L"2.0.0.2", L"/AllUsers");
    ::CloseHandle(held);
    EXPECT_EQ(outcome.exitCode, 0u) << describe(outcome);
    EXPECT_EQ(again.exitCode, 4u) << describe(again);
    EXPECT_EQ(readBytes(kFolder + L"\\corvane.boot"), kBootFile2);
    EXPECT_EQ(machineString(kUninstallKey, L"DisplayVersion"), L"2.0.0.2");
    EXPECT_FALSE(userKeyExists(kUninstallKey));
    const std::string properties = readBytes(kFolder + L"\\app\\2.0.0.2\\update.properties");
    EXPECT_NE(properties.find("\r\nscope=machine\r\n"), std::string::npos) << properties;
    EXPECT_NE(properties.find("\r\nselfUpdate=false\r\n"), std::string::npos) << properties;
    EXPECT_EQ(readBytes(kFolder + L"\\installation.ini"),
              "[Installation]\r\nscope=machine\r\nversion=2.0.0.2\r\nprevious=2.0.0.1\r\n");
}

// Today's layout (2.0.0.0: the files loose in lib, jre and splash, the boot file naming
// the folder itself), as its setup left it, is moved over: its files go, the user's stay.
TEST_F(Update, AnInstallationOfTheEarlierLayoutIsMovedOver) {
    const std::string standIn = readBytes(testsDirectory() + L"\\runtime\\bin\\javaw.exe");
    const struct {
        const wchar_t* file;
        std::string bytes;
    } earlier[] = {
        {L"bin\\corvane.exe", readBytes(e2e::buildDirectory() + L"\\corvane.exe")},
        {L"lib\\corvane-app.jar", "the earlier application"},
        {L"lib\\corvane-incoming.jar", "the earlier library"},
        {L"jre\\bin\\javaw.exe", standIn},
        {L"jre\\release", "JAVA_VERSION=\"17\"\n"},
        {L"jre\\lib\\modules", "the earlier runtime's modules"},
        {L"splash\\splash.png", "the earlier splash"},
        {L"corvane.jsa", "the earlier archive"},
        {L"uninstall.exe", "the earlier uninstaller"},
        {L"corvane.boot",
         "# Written by the Corvane setup for this folder.\r\n"
         "install_dir=C:\\Updates\\Corvane\r\n"
         "jrehome=C:\\Updates\\Corvane\\jre\r\n"
         "lib-classpath=lib\\corvane-app.jar;lib\\corvane-incoming.jar\r\n"
         "default_options=-XX:SharedArchiveFile=C:\\Updates\\Corvane\\corvane.jsa\r\n"},
    };
    for (const auto& file : earlier) writeBytes(kFolder + L"\\" + file.file, file.bytes);
    // The user's own, among them.
    writeBytes(kFolder + L"\\lib\\mine.jar", "the user's jar");
    writeBytes(kFolder + L"\\notes.txt", "the user's notes");
    setUserString(kUninstallKey, L"InstallLocation", kFolder);

    const RunOutcome outcome = update(L"2.0.0.1");
    ASSERT_EQ(outcome.exitCode, 0u) << describe(outcome);
    EXPECT_EQ(readBytes(kFolder + L"\\corvane.boot"), kBootFile1);
    EXPECT_EQ(entryNames(kFolder),
              (std::vector<std::wstring>{L"app", L"bin", L"corvane.boot", L"installation.ini",
                                         L"installed-files.txt", L"lib", L"notes.txt",
                                         L"uninstall.exe"}));
    EXPECT_EQ(entryNames(kFolder + L"\\lib"), (std::vector<std::wstring>{L"mine.jar"}));
    EXPECT_EQ(readBytes(kFolder + L"\\notes.txt"), "the user's notes");
    EXPECT_EQ(readBytes(kFolder + L"\\installation.ini"),
              "[Installation]\r\nscope=user\r\nversion=2.0.0.1\r\nprevious=\r\n");
    EXPECT_EQ(startNow().commandLine, startOf(L"2.0.0.1"));
}

}  // namespace
}  // namespace corvane::setup_tests
