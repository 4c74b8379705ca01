// What the setup may take away: only the files it wrote, listed in installed-files.txt,
// and only in the scope it recorded in installation.ini.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "incoming.h"
#include "installation.h"
#include "launcher_run.h"
#include "machine.h"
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

const std::wstring kUninstallKey =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Corvane";
const std::wstring kDocumentClassKey = L"Software\\Classes\\Corvane.Document";
const std::wstring kExtensionKey = L"Software\\Classes\\.corvanedoc";
const std::wstring kUsersFolder = L"C:\\Users Own";
const std::wstring kInstallation = L"C:\\Users Own Programs\\Corvane";
const std::wstring kScopeRoot = L"C:\\Scope Test Folder";

class InstalledFiles : public testing::Test {
  protected:
    InstalledFiles() { cleanMachine(); }
    ~InstalledFiles() override { cleanMachine(); }

    static void cleanMachine() {
        for (const std::wstring& folder :
             {kUsersFolder, std::wstring(L"C:\\Users Own Programs"), kScopeRoot})
            removeTree(folder);
        for (const std::wstring& key : {kUninstallKey, kDocumentClassKey, kExtensionKey}) {
            removeUserKey(key);
            removeMachineKey(key);
        }
        removeTree(userProgramsFolder() + L"\\Corvane.lnk");
        removeTree(e2e::appDataFolder() + L"\\.corvane");
    }
};

// A user's files with names that an installation also uses or once used. Refused, the
// setup writes nothing into their folder; put into an installation's folder, they stay
// through an installation over it and its uninstallation. (The installation's own
// uninstall.exe is the setup's: the user's can only lie in the folder refused.)
TEST_F(InstalledFiles, TheUsersOwnFilesStayWhereverTheyLie) {
    const struct {
        const wchar_t* file;
        const char* bytes;
        bool alsoInAnInstallation;
    } usersFiles[] = {
        {L"jre\\bin\\javaw.exe", "the user's own runtime", true},
        {L"splash\\holiday.png", "the user's holiday picture", true},
        {L"setup.log", "the user's log of another setup", true},
        {L"lib\\mine.jar", "the user's jar", true},
        {L"notes.txt", "the user's notes", true},
        {L"uninstall.exe", "another program's uninstaller", false},
    };
    for (const auto& file : usersFiles)
        writeBytes(kUsersFolder + L"\\" + file.file, file.bytes);
    const std::wstring before = folderListing(kUsersFolder);

    const RunOutcome refused = runSetup(testSetup(), L"/S /CurrentUser /D=" + kUsersFolder);
    EXPECT_EQ(refused.exitCode, 6u) << describe(refused);
    EXPECT_TRUE(refused.boxes.empty()) << describe(refused);
    EXPECT_EQ(folderListing(kUsersFolder), before) << "nothing written into the user's folder";
    EXPECT_FALSE(userKeyExists(kUninstallKey));

    ASSERT_EQ(runSetup(testSetup(), L"/S /CurrentUser /D=" + kInstallation).exitCode, 0u);
    for (const auto& file : usersFiles)
        if (file.alsoInAnInstallation) writeBytes(kInstallation + L"\\" + file.file, file.bytes);
    const RunOutcome over = runSetup(testSetup(), L"/S /CurrentUser /D=" + kInstallation);
    ASSERT_EQ(over.exitCode, 0u) << describe(over);
    for (const auto& file : usersFiles) {
        if (!file.alsoInAnInstallation) continue;
        EXPECT_EQ(readBytes(kInstallation + L"\\" + file.file), file.bytes)
            << "installed over: " << testing::PrintToString(std::wstring(file.file));
    }

    const auto command = userString(kUninstallKey, L"QuietUninstallString");
    ASSERT_TRUE(command.has_value());
    EXPECT_EQ(runWithDescendants(*command), 0u);
    ASSERT_TRUE(waitUntilGone(kInstallation + L"\\uninstall.exe"));
    for (const auto& file : usersFiles) {
        if (!file.alsoInAnInstallation) continue;
        EXPECT_EQ(readBytes(kInstallation + L"\\" + file.file), file.bytes)
            << "uninstalled: " << testing::PrintToString(std::wstring(file.file));
    }
    // And nothing of the setup's own is left beside them.
    EXPECT_EQ(entryNames(kInstallation),
              (std::vector<std::wstring>{L"jre", L"lib", L"notes.txt", L"setup.log", L"splash"}));
    EXPECT_EQ(entryNames(kInstallation + L"\\jre\\bin"),
              (std::vector<std::wstring>{L"javaw.exe"}));
}

// The uninstaller takes its scope from the record in its folder, not from comparing the
// folder's name with the entry's: named another way it still removes the user's keys.
TEST_F(InstalledFiles, TheUninstallerKnowsItsScopeHoweverItsFolderIsNamed) {
    const std::wstring folder = kScopeRoot + L"\\Corvane";
    const struct {
        const char* name;
        bool throughTheRoot;  // through another drive, else by its short name
    } cases[] = {{"its short name", false}, {"another drive that holds the same folder", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cleanMachine();
        ASSERT_EQ(runSetup(testSetup(), L"/S /CurrentUser /D=" + folder).exitCode, 0u);
        ASSERT_TRUE(userKeyExists(kDocumentClassKey));
        std::wstring spelled;
        if (c.throughTheRoot) {
            // Wine's Z: is the host's root: the prefix's drive C: lies below it.
            wchar_t prefix[MAX_PATH] = {};
            ASSERT_GT(::GetEnvironmentVariableW(L"WINEPREFIX", prefix, MAX_PATH), 0u);
            spelled = L"Z:" + std::wstring(prefix) + L"/drive_c/Scope Test Folder/Corvane";
            std::replace(spelled.begin(), spelled.end(), L'/', L'\\');
        } else {
            wchar_t shortName[MAX_PATH] = {};
            ASSERT_GT(::GetShortPathNameW(folder.c_str(), shortName, MAX_PATH), 0u);
            spelled = shortName;
        }
        ASSERT_NE(spelled, folder);
        ASSERT_TRUE(exists(spelled + L"\\uninstall.exe")) << "the same folder";

        const auto exitCode = runWithDescendants(L"\"" + spelled + L"\\uninstall.exe\" /S _?=" + spelled);
        EXPECT_EQ(exitCode, 0u);
        EXPECT_FALSE(userKeyExists(kUninstallKey));
        EXPECT_FALSE(userKeyExists(kDocumentClassKey));
        EXPECT_FALSE(userKeyExists(kExtensionKey));
        EXPECT_FALSE(exists(folder + L"\\corvane.boot"));
    }
}

}  // namespace
}  // namespace corvane::setup_tests
