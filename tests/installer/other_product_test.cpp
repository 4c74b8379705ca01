// "Tiny Notes", a product of its own (tests/product): its setup, built with another
// name, icon, Welcome page picture, main class and document type, shows and installs
// that product and nothing of Corvane's; its launcher starts the product's main class.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "incoming.h"
#include "installation.h"
#include "launcher_run.h"
#include "machine.h"
#include "recorded_java.h"
#include "setup_pages.h"

namespace corvane::setup_tests {
namespace {

using e2e::describe;
using e2e::exists;
using e2e::removeTree;

const std::wstring kFolder = L"C:\\Program Files\\Tiny Notes";
const std::wstring kExtensionKey = L"Software\\Classes\\.tinynote";
const std::wstring kDocumentClassKey = L"Software\\Classes\\TinyNotes.Document";
const std::wstring kUninstallKey =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tiny Notes";
const std::wstring kMainClass = L"org.tiny.notes.TinyNotes";
// The colours of its Welcome page picture (tests/product/pictures.py).
const std::uint32_t kTeal = 0x008080;
const std::uint32_t kNote = 0xFFDD57;

// The setup's file is called corvane-setup.exe for this product too; the other-product folder is
// what tells it apart.
std::wstring otherSetup() { return e2e::buildDirectory() + L"\\other-product\\corvane-setup.exe"; }
std::wstring testsDirectory() { return e2e::buildDirectory() + L"\\tests\\installer"; }
std::wstring shortcutPath() { return allUsersProgramsFolder() + L"\\Tiny Notes.lnk"; }

// No text of the page names Corvane.
void expectNoCorvaneIn(const std::vector<std::wstring>& texts) {
    // The search is case-sensitive, so a lower-case "corvane", as in the launcher's file name,
    // does not count. EXPECT lets the loop go on, so one run reports every offending text of a
    // page.
    for (const std::wstring& text : texts)
        EXPECT_EQ(text.find(L"Corvane"), std::wstring::npos) << std::string(text.begin(), text.end());
}

// Cleans the machine in the constructor and again in the destructor, so a test neither starts from
// what an interrupted run left nor hands its own installation on to the next test.
class OtherProduct : public testing::Test {
  protected:
    OtherProduct() { cleanMachine(); }
    ~OtherProduct() override { cleanMachine(); }

    static void cleanMachine() {
        removeTree(kFolder);
        removeTree(shortcutPath());
        // Both folder names are cleared, the product's own and Corvane's.
        for (const wchar_t* data : {L"\\.tinynotes", L"\\.corvane"})
            removeTree(e2e::appDataFolder() + data);
        for (const std::wstring& key : {kExtensionKey, kDocumentClassKey, kUninstallKey})
            removeMachineKey(key);
    }
};

TEST_F(OtherProduct, ItsSetupShowsItsOwnPictureAndWordsAndItsLauncherStartsItsMainClass) {
    {
        // The enclosing block ends this object's life before the launcher is started below. The
        // empty argument string gives no folder and no silent switch, so the pages appear with
        // their defaults.
        SetupPages setup(otherSetup(), L"", testsDirectory());
        // Each page is awaited by its title and button before anything is pressed. ASSERT leaves
        // the test on a miss, as the later presses would land on the wrong page.
        ASSERT_TRUE(setup.waitForPage(L"Welcome to Tiny Notes Setup", L"&Next >"));
        // The page's picture: the teal ground, and the note on it.
        EXPECT_EQ(setup.shownPixel(20, 20), kTeal);
        EXPECT_EQ(setup.shownPixel(150, 300), kTeal);
        EXPECT_EQ(setup.shownPixel(50, 120), kNote);
        expectNoCorvaneIn(setup.texts());
        setup.capture(L"other-product-welcome");
        setup.press(IDOK);

        ASSERT_TRUE(setup.waitForPage(L"Choose Users", L"&Next >"));
        expectNoCorvaneIn(setup.texts());
        setup.press(IDOK);

        ASSERT_TRUE(setup.waitForPage(L"Choose Install Location", L"&Next >"));
        // No folder was passed to the setup, so this is the one it proposes itself.
        EXPECT_EQ(setup.folderField(), kFolder);
        expectNoCorvaneIn(setup.texts());
        setup.press(IDOK);

        ASSERT_TRUE(setup.waitForPage(L"Choose Components", L"&Install"));
        const std::vector<std::wstring> texts = setup.texts();
        expectNoCorvaneIn(texts);
        EXPECT_NE(std::find(texts.begin(), texts.end(), L"Tiny Notes 1.2.3.4"), texts.end());
        setup.press(IDOK);

        ASSERT_TRUE(setup.waitForPage(L"Completing Tiny Notes Setup", L"&Finish"));
        expectNoCorvaneIn(setup.texts());
        // Cleared so that the setup does not start the application itself: the test starts the
        // launcher later and expects exactly one recorded start.
        ASSERT_TRUE(setup.setCheckBox(L"&Run Tiny Notes", false));
        setup.press(IDOK);
        EXPECT_EQ(setup.exitCode(), 0u);
    }

    // The launcher keeps the name corvane.exe in this product's folder; the icon entry below is
    // built from the same path.
    const std::wstring launcher = kFolder + L"\\bin\\corvane.exe";
    const struct {
        std::wstring key, name, value;
    } strings[] = {
        {kExtensionKey, L"", L"TinyNotes.Document"},
        {kDocumentClassKey, L"", L"Tiny Notes document"},
        {kDocumentClassKey + L"\\DefaultIcon", L"", launcher + L",0"},
        {kUninstallKey, L"DisplayName", L"Tiny Notes"},
        {kUninstallKey, L"Publisher", L"Tiny Makers"},
    };
    // machineString gives an empty optional for a value that is absent, which compares unequal to
    // the expected text, so a missing entry fails just as a wrong one does.
    for (const auto& value : strings)
        EXPECT_EQ(machineString(value.key, value.name), value.value)
            << std::string(value.key.begin(), value.key.end());
    EXPECT_TRUE(exists(shortcutPath()));

    // Made before the launcher runs, so that the Java start it causes is recorded.
    RecordedJava java;
    e2e::RunningProgram application(launcher, L"", kFolder);
    ASSERT_TRUE(java.waitForStart());
    const std::vector<StandInStart> starts = java.starts();
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].module, kFolder + L"\\app\\1.2.3.4\\jre\\bin\\javaw.exe");
    const std::wstring& command = starts[0].commandLine;
    // Keeps the subtraction below from wrapping round on a short command line. The class name has
    // 24 characters, so at least 25 are needed, and the last 25 must be a blank and the name: the
    // main class comes last, with no arguments after it.
    ASSERT_GE(command.size(), kMainClass.size() + 1);
    EXPECT_EQ(command.substr(command.size() - kMainClass.size() - 1), L" " + kMainClass)
        << std::string(command.begin(), command.end());
    // The closing quote in the pattern means that the jar ends its quoted argument.
    EXPECT_NE(command.find(L"\\lib\\tiny-notes.jar\""), std::wstring::npos);
    // Comes before finish(), which waits for the launcher to end.
    java.release();
    const e2e::RunOutcome outcome = application.finish();
    EXPECT_EQ(outcome.exitCode, 0u) << describe(outcome);
}

// Run apart under LC_ALL=de_DE.UTF-8, as SetupOnAGermanSystem.
class OtherProductOnAGermanSystem : public OtherProduct {
  protected:
    // The check is here and not in a constructor because a fatal failure in SetUp keeps the test
    // body from running, so nothing is installed under another language.
    void SetUp() override {
        ASSERT_EQ(::GetUserDefaultUILanguage(), MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN))
            << "run with LC_ALL=de_DE.UTF-8";
    }
};

TEST_F(OtherProductOnAGermanSystem, ItsDocumentTypeIsDescribedInGerman) {
    // With /S the setup shows no pages, so only its exit code, awaited for up to two minutes,
    // tells that it is done.
    e2e::RunningProgram setup(otherSetup(), L"/S", testsDirectory());
    const e2e::RunOutcome outcome = setup.finish(120000);
    ASSERT_EQ(outcome.exitCode, 0u) << describe(outcome);
    // The same registry value is "Tiny Notes document" in the test above.
    EXPECT_EQ(machineString(kDocumentClassKey, L""), L"Tiny Notes-Dokument");
}

}  // namespace
}  // namespace corvane::setup_tests
