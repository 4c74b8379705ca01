// What the setup trusts and what it gives away: the uninstaller's hand-over to its
// copy, the elevation of every way into the machine's scope, the check that the
// application runs, the installation folder's access list and the rights "Run"
// starts the application with.
//
// Wine runs every program as an administrator in one session and does not keep a
// file's access list as set. What it shows is the mechanism: the calls the setup
// makes (its relay trace), the processes and command lines it starts, the names
// it looks for. A setup built to take itself for a standard user's
// (STANDARD_USER_STAND_IN) starts its elevated second run here as it would on
// Windows.
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "installation.h"
#include "launcher_run.h"
#include "machine.h"
#include "process_watch.h"
#include "recorded_java.h"
#include "setup_pages.h"
#include "support/win32_objects.h"
#include "test_setups.h"

namespace corvane::setup_tests {
namespace {

using e2e::describe;
using e2e::exists;
using e2e::removeTree;
using e2e::RunOutcome;
using testing_support::writeBytes;

const std::wstring kUninstallKey =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Corvane";
const std::wstring kExtensionKey = L"Software\\Classes\\.corvanedoc";
const std::wstring kDocumentClassKey = L"Software\\Classes\\Corvane.Document";
const std::wstring kFolder = L"C:\\Vertraut\\Corvane";
const std::wstring kDefaultMachineFolder = L"C:\\Program Files\\Corvane";

std::wstring standardUserSetup() { return testsDirectory() + L"\\corvane-setup-standard-user.exe"; }
std::wstring userFolder() { return localAppDataFolder() + L"\\Programs\\Corvane"; }
// A program that leaves a mark when it runs: the stand-in runtime, whose
// record goes to the file CORVANE_STANDIN_REPORT names.
std::wstring canary() { return testsDirectory() + L"\\runtime\\bin\\javaw.exe"; }
std::wstring canaryMark() { return testsDirectory() + L"\\canary-ran.txt"; }

std::wstring temporaryFolder() {
    wchar_t folder[MAX_PATH + 1] = {};
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, folder);
    std::wstring path(folder, length);
    if (!path.empty() && path.back() == L'\\') path.pop_back();
    return path;
}

std::wstring systemTemporaryFolder() {
    wchar_t folder[MAX_PATH] = {};
    ::GetWindowsDirectoryW(folder, MAX_PATH);
    return std::wstring(folder) + L"\\Temp";
}

// The SID of the account this test runs as, as text.
std::wstring ownSid() {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return L"";
    const win32::UniqueHandle owned(token);
    std::vector<BYTE> buffer(256);
    DWORD size = 0;
    if (!::GetTokenInformation(token, TokenUser, buffer.data(), static_cast<DWORD>(buffer.size()),
                               &size))
        return L"";
    wchar_t* text = nullptr;
    if (!::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text))
        return L"";
    std::wstring sid(text);
    ::LocalFree(text);
    return sid;
}

// A string as Wine's relay trace writes it.
std::string traced(const std::wstring& text) {
    std::string out = "L\"";
    for (wchar_t c : text) {
        if (c == L'\\') out += "\\\\";
        else out += static_cast<char>(c);
    }
    return out + "\"";
}

bool anyContains(const std::vector<std::string>& lines, const std::string& part) {
    for (const std::string& line : lines)
        if (line.find(part) != std::string::npos) return true;
    return false;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& line : lines) all += line + "\n";
    return all;
}

class Trust : public testing::Test {
  protected:
    Trust() { cleanMachine(); }
    ~Trust() override { cleanMachine(); }

    static void cleanMachine() {
        for (const std::wstring& folder : {std::wstring(L"C:\\Vertraut"), kDefaultMachineFolder,
                                           userFolder(), canaryMark()})
            removeTree(folder);
        for (const std::wstring& key : {kExtensionKey, kDocumentClassKey, kUninstallKey}) {
            removeMachineKey(key);
            removeUserKey(key);
        }
    }
};

// The cases that read the setup's calls: run by relay_traced.sh (ctest's
// corvane_setup_tests_traced), which turns the trace on.
class TracedTrust : public Trust {
  protected:
    void SetUp() override {
        ASSERT_TRUE(RelayTrace().available()) << "run through tests/installer/relay_traced.sh";
    }
};

// A file that a program of the user keeps at a name, open so that nobody can
// write over it, as one that waits for the uninstaller would.
class PlantedFile {
  public:
    explicit PlantedFile(const std::wstring& path) : path_(path) {
        const std::wstring folder = path.substr(0, path.rfind(L'\\'));
        if (::CreateDirectoryW(folder.c_str(), nullptr)) folder_ = folder;
        ::CopyFileW(canary().c_str(), path.c_str(), FALSE);
        handle_.reset(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, 0, nullptr));
    }
    PlantedFile(const PlantedFile&) = delete;
    PlantedFile& operator=(const PlantedFile&) = delete;
    ~PlantedFile() {
        handle_.reset();
        removeTree(path_);
        if (!folder_.empty()) removeTree(folder_);
    }
    bool planted() const { return handle_.valid(); }

  private:
    std::wstring path_, folder_;
    win32::UniqueHandle handle_;
};

// Uninstalled as the list of installed programs does it, in each scope: a file
// planted at every name the uninstaller could be expected to copy itself to (its
// process id's, NSIS's own) never runs, the installation goes with the
// uninstaller, and nothing of the uninstaller stays in a temporary folder.
TEST_F(Trust, TheUninstallersHandOverRunsNothingPlantedAndLeavesNothing) {
    const struct {
        const char* name;
        std::wstring setup, arguments;
        std::wstring (*folder)();
        std::optional<std::wstring> (*read)(const std::wstring&, const std::wstring&);
        bool inPlace;  // the command as registered, with _?=; else without, as from the folder
    } cases[] = {
        {"only for the user", testSetup(), L"/S /CurrentUser", &userFolder, &userString, true},
        {"for the machine", testSetup(), L"/S /D=" + kFolder, [] { return kFolder; },
         &machineString, true},
        {"for the machine by a standard user, whose uninstaller elevates", standardUserSetup(),
         L"/S /AllUsers /D=" + kFolder, [] { return kFolder; }, &machineString, true},
        {"only for the user, without _?= (NSIS's own copy first)", testSetup(),
         L"/S /CurrentUser", &userFolder, &userString, false},
        {"for the machine by a standard user, without _?=", standardUserSetup(),
         L"/S /AllUsers /D=" + kFolder, [] { return kFolder; }, &machineString, false},
    };
    const e2e::ScopedEnvironment mark(L"CORVANE_STANDIN_REPORT", canaryMark());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cleanMachine();
        const RunOutcome installed = runSetup(c.setup, c.arguments);
        ASSERT_EQ(installed.exitCode, 0u) << describe(installed);
        auto command = c.read(kUninstallKey, L"QuietUninstallString");
        ASSERT_TRUE(command.has_value());
        if (!c.inPlace) command = L"\"" + c.folder() + L"\\uninstall.exe\" /S";
        const std::wstring temporaryBefore = folderListing(temporaryFolder());
        const std::wstring systemTemporaryBefore = folderListing(systemTemporaryFolder());

        std::vector<std::unique_ptr<PlantedFile>> planted;
        const auto exitCode = runWithDescendants(*command, [&](DWORD processId) {
            const std::wstring id = std::to_wstring(processId);
            for (const std::wstring& path :
                 {temporaryFolder() + L"\\Corvane-uninstall-" + id + L".exe",
                  systemTemporaryFolder() + L"\\Corvane-uninstall-" + id + L".exe",
                  temporaryFolder() + L"\\~nsu1.tmp\\Un.exe"}) {
                planted.push_back(std::make_unique<PlantedFile>(path));
                ASSERT_TRUE(planted.back()->planted()) << std::string(path.begin(), path.end());
            }
        });
        EXPECT_EQ(exitCode, 0u);
        EXPECT_FALSE(exists(canaryMark())) << "a planted program ran";
        EXPECT_FALSE(exists(c.folder())) << "the uninstaller stayed in the folder";
        while (!planted.empty()) planted.pop_back();  // the last made first: a folder's last file
        EXPECT_EQ(folderListing(temporaryFolder()), temporaryBefore);
        EXPECT_EQ(folderListing(systemTemporaryFolder()), systemTemporaryBefore);
        removeTree(canaryMark());
    }
}

// Waits (up to half a minute) for a process that the given one started and gives its
// command line.
std::optional<std::wstring> startedCommandLine(DWORD parent) {
    const ULONGLONG deadline = ::GetTickCount64() + 30000;
    while (::GetTickCount64() < deadline) {
        for (DWORD child : childrenOf(parent)) {
            const auto line = commandLineOf(child);
            if (line && !line->empty()) {
                const win32::UniqueHandle process(::OpenProcess(PROCESS_TERMINATE, FALSE, child));
                ::TerminateProcess(process.get(), 1);
                return line;
            }
        }
        ::Sleep(50);
    }
    return std::nullopt;
}

bool endsWith(const std::wstring& text, const std::wstring& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Every way into the machine's scope asks for the rights: with its pages and
// /AllUsers (which skips the scope page) the setup of a standard user starts its
// second run elevated at once, with the scope, the mark of that run and the folder
// the user gave, a drive's root with its backslash.
TEST_F(Trust, WithPagesTheMachinesScopeFromTheCommandLineElevatesWithTheFolder) {
    const struct {
        const char* name;
        std::wstring arguments, ending;
    } cases[] = {
        {"/AllUsers", L"/AllUsers", L" /AllUsers /Elevated"},
        {"/AllUsers and a folder", L"/AllUsers /D=" + kFolder, L" /AllUsers /Elevated /D=" + kFolder},
        {"/AllUsers and a drive's root", L"/AllUsers /D=C:\\", L" /AllUsers /Elevated /D=C:\\"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        e2e::RunningProgram setup(standardUserSetup(), c.arguments, testsDirectory());
        ASSERT_TRUE(setup.started());
        const auto elevated = startedCommandLine(setup.processId());
        ASSERT_TRUE(elevated.has_value()) << "no second run was started";
        EXPECT_TRUE(endsWith(*elevated, c.ending)) << std::string(elevated->begin(), elevated->end());
        EXPECT_EQ(elevated->rfind(L"\"" + standardUserSetup() + L"\"", 0), 0u);
        setup.finish(30000);
    }
}

// Silently, the elevated second run installs into the folder given, not the default.
TEST_F(Trust, TheElevatedSecondRunInstallsIntoTheFolderGiven) {
    const RunOutcome outcome = runSetup(standardUserSetup(), L"/S /AllUsers /D=" + kFolder);
    ASSERT_EQ(outcome.exitCode, 0u) << describe(outcome);
    EXPECT_EQ(machineString(kUninstallKey, L"InstallLocation"), kFolder);
    EXPECT_TRUE(exists(kFolder + L"\\bin\\corvane.exe"));
    EXPECT_FALSE(exists(kDefaultMachineFolder));
}

// Who stops whose setup. For the user's scope what counts is this user's session
// and this installation's files: another user's launcher (the machine-wide name
// alone, as it shows from another session), a squatter's mutex of that name that
// admits nobody, or an event of that name stop neither this user's setup nor its
// uninstaller; this user's own running application does. The machine's scope
// still looks at the machine-wide name and says when it is held by what cannot be
// a launcher (8). (Wine lets anyone open a mutex to wait on it, whatever its access
// list: the squatter's locked mutex shows here as a launcher's.)
TEST_F(Trust, WhoseRunningApplicationStopsWhichSetup) {
    enum Holder { kAnotherUsersLauncher, kLockedMutex, kEvent, kThisUsersApplication };
    const struct {
        const char* name;
        Holder holder;
        DWORD userSetup, userUninstaller, machineSetup;
    } cases[] = {
        {"another user's launcher", kAnotherUsersLauncher, 0, 0, 4},
        {"a mutex of the name that admits nobody", kLockedMutex, 0, 0, 4},
        {"an event of the name", kEvent, 0, 0, 8},
        {"this user's own application", kThisUsersApplication, 4, 4, 4},
    };
    const wchar_t* const name = e2e::kMachineWideMutexName;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cleanMachine();
        ASSERT_EQ(runSetup(testSetup(), L"/S /CurrentUser").exitCode, 0u);
        RecordedJava java;
        win32::UniqueHandle held;
        std::optional<e2e::RunningProgram> application;
        switch (c.holder) {
            case kAnotherUsersLauncher: held.reset(::CreateMutexW(nullptr, FALSE, name)); break;
            case kLockedMutex: held.reset(testing_support::createLockedMutex(name)); break;
            case kEvent: held.reset(::CreateEventW(nullptr, TRUE, FALSE, name)); break;
            case kThisUsersApplication:
                application.emplace(userFolder() + L"\\bin\\corvane.exe", L"", userFolder());
                ASSERT_TRUE(java.waitForStart());
                break;
        }
        ASSERT_TRUE(held.valid() || application.has_value());

        const RunOutcome user = runSetup(testSetup(), L"/S /CurrentUser");
        EXPECT_EQ(user.exitCode, c.userSetup) << "the user's setup " << describe(user);
        const RunOutcome machine = runSetup(testSetup(), L"/S /D=" + kFolder);
        EXPECT_EQ(machine.exitCode, c.machineSetup) << "the machine's setup " << describe(machine);
        EXPECT_EQ(runWithDescendants(*userString(kUninstallKey, L"QuietUninstallString")),
                  c.userUninstaller)
            << "the user's uninstaller";
        EXPECT_EQ(exists(userFolder() + L"\\bin\\corvane.exe"), c.userUninstaller != 0);

        held.reset();
        java.release();
        if (application) {
            EXPECT_EQ(application->finish(60000).exitCode, 0u);
        }
    }
}

// With its pages the machine's setup says what holds the name, as nothing that
// could be mistaken for a running application.
TEST_F(Trust, AMachineWideNameHeldByAnEventIsSaidForWhatItIs) {
    const win32::UniqueHandle held(::CreateEventW(nullptr, TRUE, FALSE, e2e::kMachineWideMutexName));
    ASSERT_TRUE(held.valid());
    const RunOutcome outcome = runSetup(testSetup(), L"/AllUsers", IDCANCEL);
    EXPECT_EQ(outcome.exitCode, 8u) << describe(outcome);
    ASSERT_EQ(outcome.boxes.size(), 1u) << describe(outcome);
    EXPECT_EQ(outcome.boxes[0].text,
              L"Another program holds the name by which Corvane tells that it runs "
              L"(\"Global\\{6F1D2A94-3C7B-4E58-A0D2-9B4C71E3F5A8}\"), as an object that is not "
              L"Corvane's or that you may not open. Whether Corvane runs for another user cannot "
              L"be told, so nothing is changed.\r\n\r\nAn administrator can find the program that "
              L"holds it; once it has ended, press Retry.");
    EXPECT_EQ(outcome.boxes[0].buttons, (std::vector<std::wstring>{L"&Retry", L"Cancel"}));
}

// The installation folder gets an access list of its own, protected from what its
// parent would give: set (as the relay trace shows the calls) with the scope's
// list for the folder installed into. Wine does not keep it: what it then enforces
// only Windows shows.
TEST_F(TracedTrust, TheInstallationFolderGetsTheScopesOwnAccessList) {
    const struct {
        const char* name;
        std::wstring arguments;
        std::wstring (*folder)();
        std::wstring access;
    } cases[] = {
        {"the machine's", L"/S /D=" + kFolder, [] { return kFolder; },
         L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)"},
        {"the user's", L"/S /CurrentUser", &userFolder,
         L"D:P(A;OICI;FA;;;" + ownSid() + L")(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cleanMachine();
        std::vector<std::string> descriptors, settings;
        {
            const RelayTrace trace;
            const RunOutcome outcome = runSetup(testSetup(), c.arguments);
            ASSERT_EQ(outcome.exitCode, 0u) << describe(outcome);
            descriptors = trace.calls("advapi32.ConvertStringSecurityDescriptorToSecurityDescriptorW");
            settings = trace.calls("advapi32.SetNamedSecurityInfoW");
        }
        EXPECT_TRUE(anyContains(descriptors, traced(c.access) + ",00000001,")) << joined(descriptors);
        // SE_FILE_OBJECT; DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION.
        EXPECT_TRUE(anyContains(settings, traced(c.folder()) + ",00000001,80000004,"))
            << joined(settings);
    }
}

// A folder that exists already is taken only when nobody else may write into it:
// for the user's scope one only the user may change; for the machine's none that
// the user may change unelevated (under Wine every folder a test makes is the
// user's). Refused, the setup ends with 2 and installs nothing.
TEST_F(Trust, AFolderThatOthersMayWriteIsRefused) {
    const struct {
        const char* name;
        std::wstring arguments;
        const wchar_t* access;  // given to the folder first, or nullptr: as made
        DWORD exitCode;
    } cases[] = {
        {"the user's, a folder only the user may write", L"/S /CurrentUser /D=" + kFolder, nullptr, 0},
        {"the user's, a folder everyone may write", L"/S /CurrentUser /D=" + kFolder,
         L"D:P(A;OICI;FA;;;WD)", 2},
        {"the machine's, a folder the user may write", L"/S /D=" + kFolder, nullptr, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cleanMachine();
        ::CreateDirectoryW(L"C:\\Vertraut", nullptr);
        ASSERT_TRUE(::CreateDirectoryW(kFolder.c_str(), nullptr));
        if (c.access != nullptr) {
            PSECURITY_DESCRIPTOR descriptor = nullptr;
            ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(
                c.access, SDDL_REVISION_1, &descriptor, nullptr));
            BOOL present = FALSE, defaulted = FALSE;
            PACL list = nullptr;
            ::GetSecurityDescriptorDacl(descriptor, &present, &list, &defaulted);
            const DWORD set = ::SetNamedSecurityInfoW(
                const_cast<wchar_t*>(kFolder.c_str()), SE_FILE_OBJECT,
                DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr,
                list, nullptr);
            ::LocalFree(descriptor);
            ASSERT_EQ(set, 0u);
        }
        const RunOutcome outcome = runSetup(testSetup(), c.arguments);
        EXPECT_EQ(outcome.exitCode, c.exitCode) << describe(outcome);
        EXPECT_EQ(exists(kFolder + L"\\bin\\corvane.exe"), c.exitCode == 0);
        if (c.exitCode != 0) {
            EXPECT_FALSE(userKeyExists(kUninstallKey));
            EXPECT_FALSE(machineKeyExists(kUninstallKey));
        }
    }
}

// "Run" on the Finish page of a user's installation: a setup that holds
// administrator rights (as every setup does under Wine) starts it with the desktop
// shell's token, never its own; a standard user's setup starts it itself, never
// through CreateProcessWithTokenW, which a standard user may not call.
TEST_F(TracedTrust, RunStartsTheUsersInstallationWithoutTheSetupsRights) {
    const struct {
        const char* name;
        std::wstring setup;
        bool throughTheShellsToken;
    } cases[] = {
        {"a setup with administrator rights", testSetup(), true},
        {"a standard user's setup", standardUserSetup(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cleanMachine();
        RecordedJava java;
        const ShellWindowStandIn shell;
        ASSERT_TRUE(shell.installed());
        std::vector<std::string> withToken;
        {
            const RelayTrace trace;
            SetupPages setup(c.setup, L"/CurrentUser", testsDirectory());
            ASSERT_TRUE(setup.waitForPage(L"Welcome to Corvane Setup", L"&Next >"));
            setup.press(IDOK);
            ASSERT_TRUE(setup.waitForPage(L"Choose Install Location", L"&Next >"));
            setup.press(IDOK);
            ASSERT_TRUE(setup.waitForPage(L"Choose Components", L"&Install"));
            setup.press(IDOK);
            ASSERT_TRUE(setup.waitForPage(L"Completing Corvane Setup", L"&Finish"));
            setup.press(IDOK);
            EXPECT_EQ(setup.exitCode(), 0u);
            ASSERT_TRUE(java.waitForStart()) << "Run Corvane started nothing";
            withToken = trace.calls("advapi32.CreateProcessWithTokenW");
        }
        const std::vector<StandInStart> starts = java.starts();
        ASSERT_EQ(starts.size(), 1u);
        EXPECT_EQ(starts[0].module, userFolder() + L"\\app\\2.0.0.0\\jre\\bin\\javaw.exe");
        EXPECT_EQ(anyContains(withToken, traced(userFolder() + L"\\bin\\corvane.exe")),
                  c.throughTheShellsToken)
            << joined(withToken);
        java.release();
        EXPECT_TRUE(waitUntilTheApplicationHasEnded());
    }
}

}  // namespace
}  // namespace corvane::setup_tests
