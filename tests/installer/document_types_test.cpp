// The document type as Explorer, "Open with" and Settings' Default apps read it, in
// each scope: the keys read back as the setup wrote them, an extension that another
// program owns left to it and named at the end, and the uninstaller removing exactly
// what is ours. Wine's shell shows neither Default apps nor the user's protected
// choice: the keys they are made from are what is checked.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "installation.h"
#include "launcher_run.h"
#include "machine.h"
#include "setup_pages.h"
#include "test_setups.h"

namespace corvane::setup_tests {
namespace {

using e2e::describe;
using e2e::exists;
using e2e::readBytes;
using e2e::removeTree;
using e2e::RunOutcome;

const std::wstring kExtensionKey = L"Software\\Classes\\.corvanedoc";
const std::wstring kClassKey = L"Software\\Classes\\Corvane.Document";
const std::wstring kPublisherKey = L"Software\\Corvane";
const std::wstring kCapabilitiesKey = L"Software\\Corvane\\Corvane\\Capabilities";
const std::wstring kRegisteredApplications = L"Software\\RegisteredApplications";
const std::wstring kUserChoiceKey =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\.corvanedoc\\UserChoice";
const std::wstring kUninstallKey =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Corvane";
const std::wstring kMachineFolder = L"C:\\Program Files\\Corvane";
const std::wstring kOtherClass = L"Other.Document";
const std::wstring kOwnedElsewhereNote =
    L"Another program opens .corvanedoc documents on this computer, and Corvane left it so. "
    L"To open them with Corvane, choose it in Settings \u2192 Apps \u2192 Default apps.";

std::wstring userFolder() { return localAppDataFolder() + L"\\Programs\\Corvane"; }

// One scope's root, its folder and how its setup is run.
struct Scope {
    const char* name;
    HKEY root;
    std::wstring arguments;
    std::wstring (*folder)();
};
std::wstring machineFolder() { return kMachineFolder; }
const Scope kMachine{"for the machine", HKEY_LOCAL_MACHINE, L"/S /AllUsers", &machineFolder};
const Scope kUser{"only for the user", HKEY_CURRENT_USER, L"/S /CurrentUser", &userFolder};

// A listing's lines in order: Windows enumerates values as they were written, Wine by name.
std::wstring sorted(const std::wstring& listing) {
    std::vector<std::wstring> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = listing.find(L'\n', start)) != std::wstring::npos; start = end + 1)
        lines.push_back(listing.substr(start, end + 1 - start));
    std::sort(lines.begin(), lines.end());
    std::wstring joined;
    for (const std::wstring& line : lines) joined += line;
    return joined;
}

std::optional<std::wstring> readString(HKEY root, const std::wstring& key,
                                       const std::wstring& name) {
    return root == HKEY_LOCAL_MACHINE ? machineString(key, name) : userString(key, name);
}

// What the setup writes for Corvane's one document type, line by line as
// registryListing gives it (REG_NONE is 0, REG_SZ 1).
std::wstring expectedClass(const std::wstring& folder) {
    const std::wstring launcher = folder + L"\\bin\\corvane.exe";
    return kClassKey + L"\\DefaultIcon\n" +
           kClassKey + L"\\DefaultIcon :  = 1:" + launcher + L",0\n" +
           kClassKey + L"\\shell\n" +
           kClassKey + L"\\shell\\open\n" +
           kClassKey + L"\\shell\\open : MultiSelectModel = 1:Player\n" +
           kClassKey + L"\\shell\\open\\command\n" +
           kClassKey + L"\\shell\\open\\command :  = 1:\"" + launcher + L"\" -I \"%1\"\n";
}
std::wstring expectedCapabilities(const std::wstring& folder) {
    return kCapabilitiesKey + L" : ApplicationName = 1:Corvane\n" +
           kCapabilitiesKey + L" : ApplicationDescription = 1:Opens .corvanedoc documents.\n" +
           kCapabilitiesKey + L" : ApplicationIcon = 1:" + folder + L"\\bin\\corvane.exe,0\n" +
           kCapabilitiesKey + L"\\FileAssociations\n" +
           kCapabilitiesKey + L"\\FileAssociations : .corvanedoc = 1:Corvane.Document\n";
}

// The uninstaller's command as the list of installed programs has it, run to its end.
std::optional<DWORD> uninstall(const Scope& scope) {
    const auto command = readString(scope.root, kUninstallKey, L"QuietUninstallString");
    if (!command) return std::nullopt;
    return runWithDescendants(*command);
}

// setup.log as text: UTF-16 after its byte order mark.
std::wstring setupLog(const std::wstring& folder) {
    const std::string bytes = readBytes(folder + L"\\setup.log");
    if (bytes.size() < 2 || bytes.compare(0, 2, "\xff\xfe") != 0) return L"";
    return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data() + 2),
                        (bytes.size() - 2) / sizeof(wchar_t));
}

class DocumentTypes : public testing::Test {
  protected:
    DocumentTypes() { cleanMachine(); }
    ~DocumentTypes() override { cleanMachine(); }

    static void cleanMachine() {
        for (const std::wstring& folder : {kMachineFolder, userFolder()}) removeTree(folder);
        removeTree(allUsersProgramsFolder() + L"\\Corvane.lnk");
        removeTree(userProgramsFolder() + L"\\Corvane.lnk");
        for (const std::wstring& key :
             {kExtensionKey, kClassKey, kPublisherKey, kUninstallKey,
              std::wstring(L"Software\\Classes\\Other.Document")}) {
            removeMachineKey(key);
            removeUserKey(key);
        }
        removeUserKey(L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\.corvanedoc");
        for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
            HKEY key = nullptr;
            if (::RegOpenKeyExW(root, kRegisteredApplications.c_str(), 0,
                                KEY_SET_VALUE | KEY_WOW64_64KEY, &key) == ERROR_SUCCESS) {
                ::RegDeleteValueW(key, L"Corvane");
                ::RegCloseKey(key);
            }
        }
    }
};

// In each scope: the type, its open verb for many documents, the extension's default
// and OpenWithProgids entry, the capabilities and their entry in RegisteredApplications,
// all under the scope's root and nothing of it under the other's; the uninstaller takes
// them all, and the publisher's key with them, which then holds nothing.
TEST_F(DocumentTypes, EachScopeRegistersTheTypeAsWindowsReadsItAndTheUninstallerRemovesIt) {
    for (const Scope* scope : {&kMachine, &kUser}) {
        SCOPED_TRACE(scope->name);
        cleanMachine();
        const HKEY other = scope->root == HKEY_LOCAL_MACHINE ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
        const RunOutcome outcome = runSetup(plainSetup(), scope->arguments);
        ASSERT_EQ(outcome.exitCode, 0u) << describe(outcome);
        const std::wstring folder = scope->folder();

        EXPECT_EQ(registryListing(scope->root, kExtensionKey),
                  kExtensionKey + L" :  = 1:Corvane.Document\n" +
                  kExtensionKey + L"\\OpenWithProgids\n" +
                  kExtensionKey + L"\\OpenWithProgids : Corvane.Document = 0:\n");
        EXPECT_EQ(registryListing(scope->root, kClassKey),
                  kClassKey + L" :  = 1:Corvane document\n" + expectedClass(folder));
        EXPECT_EQ(sorted(registryListing(scope->root, kCapabilitiesKey)),
                  sorted(expectedCapabilities(folder)));
        EXPECT_EQ(readString(scope->root, kRegisteredApplications, L"Corvane"), kCapabilitiesKey);
        for (const std::wstring& key : {kExtensionKey, kClassKey, kPublisherKey})
            EXPECT_EQ(registryListing(other, key), L"") << "written into the other scope: " << key;
        // Nothing was owned by another program: nothing to say.
        EXPECT_EQ(setupLog(folder).find(L"Another program"), std::wstring::npos);

        EXPECT_EQ(uninstall(*scope), 0u);
        for (const std::wstring& key : {kExtensionKey, kClassKey, kPublisherKey})
            EXPECT_EQ(registryListing(scope->root, key), L"") << "left behind: " << key;
        EXPECT_EQ(readString(scope->root, kRegisteredApplications, L"Corvane"), std::nullopt);
        EXPECT_FALSE(exists(folder));
    }
}

// Another program owns the extension: by the extension's default, the machine's or the
// user's, or by the user's own choice in Explorer, which Windows protects. The setup
// leaves the owner's keys as they are, adds itself to "Open with" and Default apps, and
// says so in the silent setup's log; the uninstaller takes only its own entries.
TEST_F(DocumentTypes, AnExtensionAnotherProgramOwnsIsLeftToItAndNamed) {
    const struct {
        const char* name;
        const Scope& scope;
        // Where the other program's claim lies: its root and key.
        HKEY ownerRoot;
        std::wstring ownerKey, ownerValueName;
    } cases[] = {
        {"the machine's extension, installed for the machine", kMachine, HKEY_LOCAL_MACHINE,
         kExtensionKey, L""},
        {"the machine's extension, installed for the user", kUser, HKEY_LOCAL_MACHINE,
         kExtensionKey, L""},
        {"the user's extension, installed for the machine", kMachine, HKEY_CURRENT_USER,
         kExtensionKey, L""},
        {"the user's choice in Explorer, installed for the user", kUser, HKEY_CURRENT_USER,
         kUserChoiceKey, L"ProgId"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cleanMachine();
        auto setOwner = c.ownerRoot == HKEY_LOCAL_MACHINE ? &setMachineString : &setUserString;
        setOwner(c.ownerKey, c.ownerValueName, kOtherClass);
        // The other program's own "Open with" entry, beside its claim.
        setOwner(kExtensionKey + L"\\OpenWithProgids", kOtherClass, L"");
        const std::wstring ownerBefore = registryListing(c.ownerRoot, c.ownerKey);
        const std::wstring otherEntries =
            registryListing(c.ownerRoot, kExtensionKey + L"\\OpenWithProgids");

        const RunOutcome outcome = runSetup(plainSetup(), c.scope.arguments);
        ASSERT_EQ(outcome.exitCode, 0u) << describe(outcome);
        const std::wstring folder = c.scope.folder();
        EXPECT_EQ(readString(c.ownerRoot, c.ownerKey, c.ownerValueName), kOtherClass);
        if (c.ownerRoot != c.scope.root || c.ownerKey != kExtensionKey) {
            EXPECT_EQ(readString(c.scope.root, kExtensionKey, L""), std::nullopt)
                << "the extension was taken in the setup's scope";
        }
        // Offered anyway: in "Open with" and in Default apps.
        EXPECT_NE(registryListing(c.scope.root, kExtensionKey + L"\\OpenWithProgids")
                      .find(L"OpenWithProgids : Corvane.Document = 0:\n"),
                  std::wstring::npos);
        EXPECT_EQ(sorted(registryListing(c.scope.root, kCapabilitiesKey)),
                  sorted(expectedCapabilities(folder)));
        EXPECT_NE(registryListing(c.scope.root, kClassKey).find(L"MultiSelectModel = 1:Player"),
                  std::wstring::npos);
        const std::wstring log = setupLog(folder);
        EXPECT_NE(log.find(kOwnedElsewhereNote + L"\r\n"), std::wstring::npos)
            << std::string(log.begin(), log.end());

        EXPECT_EQ(uninstall(c.scope), 0u);
        EXPECT_EQ(registryListing(c.ownerRoot, c.ownerKey), ownerBefore);
        EXPECT_EQ(registryListing(c.ownerRoot, kExtensionKey + L"\\OpenWithProgids"), otherEntries);
        EXPECT_EQ(registryListing(c.scope.root, kClassKey), L"");
        EXPECT_EQ(registryListing(c.scope.root, kPublisherKey), L"");
        EXPECT_EQ(registryListing(c.scope.root, kExtensionKey).find(L"Corvane.Document"),
                  std::wstring::npos);
    }
}

// The pages a user walks through to the Finish page of the setup without a runtime,
// and the Finish page's words, in the system's language.
struct Pages {
    std::wstring welcome, users, folder, components, java, finish;
    std::wstring next, install, done, run;
    std::wstring finishText;
};
const Pages kEnglishPages{
    L"Welcome to Corvane Setup", L"Choose Users", L"Choose Install Location",
    L"Choose Components", L"Java Runtime Needed", L"Completing Corvane Setup",
    L"&Next >", L"&Install", L"&Finish", L"&Run Corvane",
    L"Corvane has been installed on your computer.\r\n\r\n" + kOwnedElsewhereNote};
const Pages kGermanPages{
    L"Willkommen zur Installation\r\nvon Corvane", L"Benutzer ausw\u00e4hlen",
    L"Zielverzeichnis ausw\u00e4hlen", L"Komponenten ausw\u00e4hlen",
    L"Java-Laufzeitumgebung ben\u00f6tigt", L"Die Installation von Corvane wird abgeschlossen",
    L"&Weiter >", L"&Installieren", L"&Fertigstellen", L"Corvane ausf\u00fchren",
    L"Corvane wurde auf Ihrem Computer installiert.\r\n\r\n"
    L"Ein anderes Programm \u00f6ffnet auf diesem Computer .corvanedoc-Dokumente, und Corvane "
    L"hat das so gelassen. Um sie mit Corvane zu \u00f6ffnen, w\u00e4hlen Sie es unter "
    L"Einstellungen \u2192 Apps \u2192 Standard-Apps."};

// With its pages the setup says it on the Finish page, where the user reads it.
void expectTheFinishPageToNameTheExtension(const Pages& pages, const std::wstring& picture) {
    setMachineString(kExtensionKey, L"", kOtherClass);
    SetupPages setup(plainSetup(), L"", testsDirectory());
    for (const std::wstring* title : {&pages.welcome, &pages.users, &pages.folder}) {
        ASSERT_TRUE(setup.waitForPage(*title, pages.next));
        setup.press(IDOK);
    }
    ASSERT_TRUE(setup.waitForPage(pages.components, pages.install));
    setup.press(IDOK);
    // No Java on this computer: its page comes first.
    ASSERT_TRUE(setup.waitForPage(pages.java, pages.next));
    setup.press(IDOK);
    ASSERT_TRUE(setup.waitForPage(pages.finish, pages.done));
    const std::vector<std::wstring> texts = setup.texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), pages.finishText), texts.end());
    setup.capture(picture);
    ASSERT_TRUE(setup.setCheckBox(pages.run, false));
    setup.press(IDOK);
    EXPECT_EQ(setup.exitCode(), 0u);
    EXPECT_EQ(machineString(kExtensionKey, L""), kOtherClass);
}

TEST_F(DocumentTypes, TheFinishPageNamesAnExtensionLeftToAnotherProgram) {
    expectTheFinishPageToNameTheExtension(kEnglishPages, L"setup-finish-extension-kept");
}

// Run apart under LC_ALL=de_DE.UTF-8, as SetupOnAGermanSystem.
class DocumentTypesOnAGermanSystem : public DocumentTypes {
  protected:
    void SetUp() override {
        ASSERT_EQ(::GetUserDefaultUILanguage(), MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN))
            << "run with LC_ALL=de_DE.UTF-8";
    }
};

TEST_F(DocumentTypesOnAGermanSystem, TheFinishPageNamesItInGerman) {
    expectTheFinishPageToNameTheExtension(kGermanPages, L"setup-finish-extension-kept-de");
}

}  // namespace
}  // namespace corvane::setup_tests
