// The setup installed only for the user who runs it, beside or instead of the
// installation for the whole machine: where its files and keys go, that nothing of
// the machine changes, how documents reach it, and how each scope's uninstaller
// removes its own installation and nothing of the other.
//
// Wine's HKEY_CLASSES_ROOT does not take in the user's Software\Classes, as Windows
// does, so the shell does not find a document type registered for one user: a
// document is opened here by the command registered for it, run as the shell runs it.
#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "installation.h"
#include "launcher_run.h"
#include "machine.h"
#include "recorded_java.h"
#include "setup_pages.h"
#include "test_setups.h"

namespace corvane::setup_tests {
namespace {

using e2e::describe;
using e2e::exists;
using e2e::readBytes;
using e2e::removeTree;
using e2e::RunOutcome;
using testing_support::writeBytes;

const std::wstring kExtensionKey = L"Software\\Classes\\.corvanedoc";
const std::wstring kDocumentClassKey = L"Software\\Classes\\Corvane.Document";
const std::wstring kOpenCommandKey = kDocumentClassKey + L"\\shell\\open\\command";
const std::wstring kUninstallKey =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Corvane";
const std::wstring kMachineFolder = L"C:\\Program Files\\Corvane";
const std::wstring kOtherUserFolder = L"C:\\Werkzeuge\\Corvane";
// A profile whose name the boot file cannot hold.
const std::wstring kCyrillicProfile = L"C:\\users\\\u0418\u0432\u0430\u043d";

std::wstring userFolder() { return localAppDataFolder() + L"\\Programs\\Corvane"; }
std::wstring userShortcut() { return userProgramsFolder() + L"\\Corvane.lnk"; }
std::wstring machineShortcut() { return allUsersProgramsFolder() + L"\\Corvane.lnk"; }
std::wstring documentsFolder() { return testsDirectory() + L"\\scope-documents"; }

// The boot file of an installation with the stand-in runtime in a folder of ASCII
// letters, with the archive's option as written there.
std::string bootFile(const std::wstring& folder, const std::string& archiveOption) {
    const std::string f(folder.begin(), folder.end());
    return "# Written by the Corvane setup for this folder.\r\n"
           "install_dir=" + f + "\\lib\r\n"
           "jrehome=" + f + "\\jre\r\n"
           "lib-classpath=corvane-app.jar;corvane-incoming.jar\r\n"
           "default_options=" + archiveOption + "\r\n";
}

// Folders without blanks: the archive's option is not quoted.
std::string bootFile(const std::wstring& folder) {
    const std::string f(folder.begin(), folder.end());
    return bootFile(folder, "-XX:SharedArchiveFile=" + f + "\\corvane.jsa");
}

const std::string kMachineBootFile =
    bootFile(kMachineFolder, "-XX:SharedArchiveFile=\"C:\\Program Files\\Corvane\\corvane.jsa\"");

// Runs a command line as the shell runs a registered command or the list of
// installed programs its uninstall command, and waits for everything it started.
std::optional<DWORD> runRegistered(const std::optional<std::wstring>& command,
                                   const std::wstring& document = L"") {
    if (!command) return std::nullopt;
    std::wstring line = *command;
    const std::size_t placeholder = line.find(L"%1");
    if (placeholder != std::wstring::npos) line.replace(placeholder, 2, document);
    return runWithDescendants(line);
}

class InstallScope : public testing::Test {
  protected:
    InstallScope() { cleanMachine(); }
    ~InstallScope() override { cleanMachine(); }

    static void cleanMachine() {
        for (const std::wstring& folder : {userFolder(), kMachineFolder,
                                           std::wstring(L"C:\\Werkzeuge"), kCyrillicProfile,
                                           documentsFolder(), userShortcut(), machineShortcut()})
            removeTree(folder);
        for (const std::wstring& key : {kExtensionKey, kDocumentClassKey, kUninstallKey}) {
            removeMachineKey(key);
            removeUserKey(key);
        }
    }

    static std::wstring document(const std::wstring& name) {
        const std::wstring path = documentsFolder() + L"\\" + name;
        writeBytes(path, "a document");
        return path;
    }

    // A document opened with the command registered for the scope reaches the
    // installation's launcher, which starts that installation's runtime.
    static void expectDocumentsReach(const std::optional<std::wstring>& command,
                                     const std::wstring& folder) {
        RecordedJava java;
        std::optional<DWORD> exitCode;
        std::thread opening([&] { exitCode = runRegistered(command, document(L"report.corvanedoc")); });
        const bool started = java.waitForStart();
        java.release();
        opening.join();
        ASSERT_TRUE(started) << "the registered command started no Java";
        EXPECT_EQ(exitCode, 0u);
        const std::vector<StandInStart> starts = java.starts();
        ASSERT_EQ(starts.size(), 1u);
        EXPECT_EQ(starts[0].module, folder + L"\\jre\\bin\\javaw.exe");
    }
};

// The machine's keys that a setup could write: its programs' and the list of files
// to delete at the next start of Windows.
const std::wstring kSessionManagerKey = L"System\\CurrentControlSet\\Control\\Session Manager";
std::wstring machineKeys() {
    return registryListing(HKEY_LOCAL_MACHINE, L"Software") +
           registryListing(HKEY_LOCAL_MACHINE, kSessionManagerKey);
}

// Only for the user: the user's programs folder, the user's keys and Start menu;
// nothing written anywhere of the machine (the whole of HKEY_LOCAL_MACHINE\Software,
// the session manager's key and Program Files read before and after), and the
// uninstaller takes it all away.
TEST_F(InstallScope, OnlyForTheUserNothingOfTheMachineChanges) {
    const std::wstring machineKeysBefore = machineKeys();
    const std::wstring programFilesBefore = folderListing(L"C:\\Program Files");

    const RunOutcome outcome = runSetup(testSetup(), L"/S /CurrentUser");
    ASSERT_EQ(outcome.exitCode, 0u) << describe(outcome);
    EXPECT_TRUE(outcome.boxes.empty()) << describe(outcome);

    const std::wstring folder = userFolder();
    EXPECT_EQ(readBytes(folder + L"\\corvane.boot"), bootFile(folder));
    EXPECT_TRUE(exists(folder + L"\\corvane.jsa")) << "the archive is recorded as for the machine";
    const std::wstring launcher = folder + L"\\bin\\corvane.exe";
    const std::wstring uninstaller = L"\"" + folder + L"\\uninstall.exe\"";
    const struct {
        std::wstring key, name, value;
    } strings[] = {
        {kExtensionKey, L"", L"Corvane.Document"},
        {kDocumentClassKey, L"", L"Corvane document"},
        {kOpenCommandKey, L"", L"\"" + launcher + L"\" -I \"%1\""},
        {kUninstallKey, L"DisplayName", L"Corvane"},
        {kUninstallKey, L"DisplayVersion", L"2.0.0.0"},
        {kUninstallKey, L"InstallLocation", folder},
        {kUninstallKey, L"UninstallString", uninstaller + L" _?=" + folder},
        {kUninstallKey, L"QuietUninstallString", uninstaller + L" /S _?=" + folder},
    };
    for (const auto& value : strings)
        EXPECT_EQ(userString(value.key, value.name), value.value) << value.key << " " << value.name;
    EXPECT_TRUE(exists(userShortcut()));
    EXPECT_FALSE(exists(machineShortcut()));
    EXPECT_TRUE(machineKeys() == machineKeysBefore) << "the setup wrote under HKEY_LOCAL_MACHINE";
    EXPECT_EQ(folderListing(L"C:\\Program Files"), programFilesBefore);

    expectDocumentsReach(userString(kOpenCommandKey, L""), folder);

    EXPECT_EQ(runRegistered(userString(kUninstallKey, L"QuietUninstallString")), 0u);
    EXPECT_FALSE(exists(folder));
    EXPECT_FALSE(exists(userShortcut()));
    for (const std::wstring& key : {kExtensionKey, kDocumentClassKey, kUninstallKey})
        EXPECT_FALSE(userKeyExists(key)) << key;
    EXPECT_TRUE(machineKeys() == machineKeysBefore)
        << "the uninstaller wrote under HKEY_LOCAL_MACHINE";
}

// Both scopes on one computer, installed in either order: each has its own folder,
// keys and Start menu entry (for this user Windows takes the user's document type
// before the machine's); installing again finds the same scope's installation; and
// uninstalling one leaves the other working.
TEST_F(InstallScope, BothScopesSideBySideEachUninstallingOnlyItsOwn) {
    const struct {
        const char* name;
        bool machineFirst;
    } cases[] = {
        {"the machine's first, the user's uninstalled first", true},
        {"the user's first, the machine's uninstalled first", false},
    };
    const std::wstring userSilent = L"/S /CurrentUser";
    const std::wstring machineSilent = L"/S";  // /S alone: for the machine
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cleanMachine();
        for (const std::wstring& arguments :
             c.machineFirst ? std::vector<std::wstring>{machineSilent, userSilent}
                            : std::vector<std::wstring>{userSilent, machineSilent}) {
            const RunOutcome outcome = runSetup(testSetup(), arguments);
            ASSERT_EQ(outcome.exitCode, 0u) << describe(outcome);
        }
        EXPECT_EQ(machineString(kUninstallKey, L"InstallLocation"), kMachineFolder);
        EXPECT_EQ(userString(kUninstallKey, L"InstallLocation"), userFolder());
        EXPECT_EQ(machineString(kOpenCommandKey, L""),
                  L"\"" + kMachineFolder + L"\\bin\\corvane.exe\" -I \"%1\"");
        EXPECT_EQ(userString(kOpenCommandKey, L""),
                  L"\"" + userFolder() + L"\\bin\\corvane.exe\" -I \"%1\"");
        EXPECT_TRUE(exists(machineShortcut()));
        EXPECT_TRUE(exists(userShortcut()));

        // Installed again for the user, elsewhere: the user's earlier folder goes, the
        // machine's stays.
        ASSERT_EQ(runSetup(testSetup(), L"/S /CurrentUser /D=" + kOtherUserFolder).exitCode, 0u);
        EXPECT_FALSE(exists(userFolder()));
        EXPECT_EQ(userString(kUninstallKey, L"InstallLocation"), kOtherUserFolder);
        EXPECT_EQ(readBytes(kMachineFolder + L"\\corvane.boot"), kMachineBootFile);

        struct Installation {
            std::wstring folder, shortcut;
            std::string bootFile;
            std::optional<std::wstring> (*read)(const std::wstring&, const std::wstring&);
            bool (*keyExists)(const std::wstring&);
        };
        const Installation user{kOtherUserFolder, userShortcut(), bootFile(kOtherUserFolder),
                                &userString, &userKeyExists};
        const Installation machine{kMachineFolder, machineShortcut(), kMachineBootFile,
                                   &machineString, &machineKeyExists};
        const Installation& first = c.machineFirst ? user : machine;
        const Installation& second = c.machineFirst ? machine : user;

        EXPECT_EQ(runRegistered(first.read(kUninstallKey, L"QuietUninstallString")), 0u);
        EXPECT_FALSE(exists(first.folder));
        EXPECT_FALSE(exists(first.shortcut));
        EXPECT_FALSE(first.keyExists(kUninstallKey));
        EXPECT_FALSE(first.keyExists(kDocumentClassKey));

        EXPECT_EQ(readBytes(second.folder + L"\\corvane.boot"), second.bootFile);
        EXPECT_TRUE(exists(second.shortcut));
        expectDocumentsReach(second.read(kOpenCommandKey, L""), second.folder);

        EXPECT_EQ(runRegistered(second.read(kUninstallKey, L"QuietUninstallString")), 0u);
        EXPECT_FALSE(exists(second.folder));
        EXPECT_FALSE(second.keyExists(kUninstallKey));
    }
}

// A profile whose name lies outside ISO 8859-1 gives a programs folder that the boot
// file cannot hold: silently the setup ends with 3 and installs nothing; with its
// pages it says why and offers the installation for the machine.
TEST_F(InstallScope, AProgramsFolderTheBootFileCannotHoldIsRefused) {
    const ScopedLocalAppData profile(kCyrillicProfile + L"\\AppData\\Local");
    const std::wstring refused = kCyrillicProfile + L"\\AppData\\Local\\Programs\\Corvane";
    ASSERT_EQ(userFolder(), refused);

    const RunOutcome outcome = runSetup(testSetup(), L"/S /CurrentUser");
    EXPECT_EQ(outcome.exitCode, 3u) << describe(outcome);
    EXPECT_TRUE(outcome.boxes.empty()) << describe(outcome);
    EXPECT_FALSE(exists(refused));
    EXPECT_FALSE(userKeyExists(kUninstallKey));
    EXPECT_FALSE(machineKeyExists(kUninstallKey));

    SetupPages setup(testSetup(), L"", testsDirectory());
    ASSERT_TRUE(setup.waitForPage(L"Welcome to Corvane Setup", L"&Next >"));
    setup.press(IDOK);
    ASSERT_TRUE(setup.waitForPage(L"Choose Users", L"&Next >"));
    ASSERT_TRUE(setup.chooseOption(L"&Only for me"));
    setup.press(IDOK);
    const auto box = setup.answerBox(IDYES);
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(box->caption, L"Corvane Setup");
    EXPECT_EQ(box->text,
              L"Corvane cannot be installed only for you into your programs folder\r\n" + refused +
                  L"\r\n\r\nIts name holds a character (the first is U+0418) that the boot file "
                  L"cannot store: Corvane can only be installed into a folder whose name uses the "
                  L"characters of ISO 8859-1 (Western European letters).\r\n\r\nInstall Corvane "
                  L"for anyone who uses this computer instead? (No: choose another folder on the "
                  L"next page.)");
    EXPECT_EQ(box->icon, e2e::BoxIcon::Warning);
    EXPECT_EQ(box->buttons, (std::vector<std::wstring>{L"&Yes", L"&No"}));

    // Yes: the machine's folder.
    ASSERT_TRUE(setup.waitForPage(L"Choose Install Location", L"&Next >"));
    EXPECT_EQ(setup.folderField(), kMachineFolder);
    setup.press(IDOK);
    ASSERT_TRUE(setup.waitForPage(L"Choose Components", L"&Install"));
    setup.press(IDOK);
    ASSERT_TRUE(setup.waitForPage(L"Completing Corvane Setup", L"&Finish"));
    ASSERT_TRUE(setup.setCheckBox(L"&Run Corvane", false));
    setup.press(IDOK);
    EXPECT_EQ(setup.exitCode(), 0u);
    EXPECT_EQ(machineString(kUninstallKey, L"InstallLocation"), kMachineFolder);
    EXPECT_FALSE(userKeyExists(kUninstallKey));
    EXPECT_FALSE(exists(refused));
}

// Chosen on the scope page, the user's installation: its folder is offered, and the
// application started from the Finish page runs from it.
TEST_F(InstallScope, OnlyForMeChosenOnTheScopePage) {
    RecordedJava java;
    SetupPages setup(testSetup(), L"", testsDirectory());
    ASSERT_TRUE(setup.waitForPage(L"Welcome to Corvane Setup", L"&Next >"));
    setup.press(IDOK);
    ASSERT_TRUE(setup.waitForPage(L"Choose Users", L"&Next >"));
    ASSERT_TRUE(setup.chooseOption(L"&Only for me"));
    setup.press(IDOK);
    ASSERT_TRUE(setup.waitForPage(L"Choose Install Location", L"&Next >"));
    EXPECT_EQ(setup.folderField(), userFolder());
    setup.press(IDOK);
    ASSERT_TRUE(setup.waitForPage(L"Choose Components", L"&Install"));
    setup.press(IDOK);
    ASSERT_TRUE(setup.waitForPage(L"Completing Corvane Setup", L"&Finish"));
    EXPECT_EQ(setup.checkBox(L"&Run Corvane"), true);
    setup.press(IDOK);
    EXPECT_EQ(setup.exitCode(), 0u);

    ASSERT_TRUE(java.waitForStart()) << "Run Corvane started nothing";
    const std::vector<StandInStart> starts = java.starts();
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].module, userFolder() + L"\\jre\\bin\\javaw.exe");
    java.release();
    EXPECT_TRUE(waitUntilTheApplicationHasEnded());
    EXPECT_EQ(userString(kUninstallKey, L"InstallLocation"), userFolder());
    EXPECT_FALSE(machineKeyExists(kUninstallKey));
}

}  // namespace
}  // namespace corvane::setup_tests
