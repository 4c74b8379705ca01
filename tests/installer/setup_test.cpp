// The setup program under Wine, the way users meet it: installed silently or
// with its pages, documents opened through the shell, uninstalled from the
// command in the list of installed programs. The test setup is signed with a
// throwaway certificate and bundles the recording stand-in as its Java runtime
// (see CMakeLists.txt and recorded_java.h); one more setup bundles the bridge to
// the host's JVM instead, so that the sample application itself runs from the
// installed jars (see tests/e2e/real_java_test.cpp for what that bridge translates).
// Both runtimes are Java 17 by their release files: the setup records a class-data
// archive with the installed version's runtime; one more setup's stand-in is a Java 25.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "application_report.h"
#include "incoming.h"
#include "installation.h"
#include "launcher_run.h"
#include "machine.h"
#include "recorded_java.h"
#include "setup_pages.h"
#include "support/win32_objects.h"
#include "test_setups.h"

namespace corvane::setup_tests {
namespace {

using e2e::describe;
using e2e::exists;
using e2e::readBytes;
using e2e::removeTree;
using e2e::RunOutcome;
using testing_support::writeBytes;

// A document name with blanks and Cyrillic letters, which reaches the launcher
// only through the shell's UTF-16 command line.
const std::wstring kCyrillicDocument =
    L"\u041e\u0442\u0447\u0451\u0442 \u0437\u0430 \u043a\u0432\u0430\u0440\u0442\u0430\u043b."
    L"corvanedoc";

// A folder with blanks and letters of ISO 8859-1 outside ASCII: the boot file
// must hold them byte for byte.
const std::wstring kFolder = L"C:\\Programme\\Anwendungen f\u00fcr B\u00fcro\\Corvane";
// The setup's version has a folder of its own in the installation.
const std::wstring kVersionFolder = kFolder + L"\\app\\2.0.0.0";
const std::string kBootFileWithoutArchive =
    "# Written by the Corvane setup for this folder.\r\n"
    "install_dir=C:\\Programme\\Anwendungen f\xfcr B\xfcro\\Corvane\\app\\2.0.0.0\\lib\r\n"
    "jrehome=C:\\Programme\\Anwendungen f\xfcr B\xfcro\\Corvane\\app\\2.0.0.0\\jre\r\n"
    "lib-classpath=corvane-app.jar;corvane-incoming.jar\r\n";
// The archive recorded at install time, named quoted: the folder has blanks.
const std::string kArchiveOption =
    "-XX:SharedArchiveFile=\"C:\\Programme\\Anwendungen f\xfcr B\xfcro\\Corvane\\app\\2.0.0.0\\corvane.jsa\"";
const std::string kBootFile =
    kBootFileWithoutArchive + "default_options=" + kArchiveOption + "\r\n";
const std::wstring kArchive = kVersionFolder + L"\\corvane.jsa";
// What the setup writes at the folder's top, and into the version's folder.
const std::vector<std::wstring> kTopFiles = {L"corvane.boot", L"installation.ini",
                                             L"installed-files.txt", L"uninstall.exe"};
// U+00FF, the last character the boot file can hold.
const std::wstring kLastLatin1Folder = L"C:\\Corvane \u00ff";
const std::wstring kEarlierFolder = L"C:\\Corvane 1.9";
// Without blanks: the archive's option is not quoted.
const std::wstring kAotFolder = L"C:\\Corvane-AOT";
// Without blanks and in ASCII: Java 17 records the application's jars into an archive
// only from such a folder (see TheRealApplicationReceivesDocumentsOpenedThroughTheShell).
const std::wstring kAsciiFolder = L"C:\\Andere\\Corvane";
const std::wstring kDefaultFolder = L"C:\\Program Files\\Corvane";
const std::wstring kTypedFolder = L"C:\\Corvane Typed";

const std::wstring kExtensionKey = L"Software\\Classes\\.corvanedoc";
const std::wstring kDocumentClassKey = L"Software\\Classes\\Corvane.Document";
const std::wstring kUninstallKey =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Corvane";

struct RefusedFolder {
    const char* why;
    std::wstring folder;
};
const RefusedFolder kRefusedFolders[] = {
    {"Cyrillic", L"C:\\\u041f\u0440\u043e\u0433\u0440\u0430\u043c\u043c\u044b\\Corvane"},
    {"U+0100, the first character above ISO 8859-1", L"C:\\Corvane \u0100"},
    {"a character outside the basic plane", L"C:\\Corvane \U0001F600"},
    {"a semicolon, Java's class path separator", L"C:\\Daten;Archiv\\Corvane"},
};

// Unsigned, with the stand-in as a Java 25 runtime.
std::wstring aotSetup() { return testsDirectory() + L"\\corvane-setup-aot.exe"; }
// Unsigned, with the bridge to the host's JVM as its runtime.
std::wstring realJavaSetup() { return testsDirectory() + L"\\corvane-setup-real-java.exe"; }
// Unsigned, with the bridge as its runtime and a shipper's own application
// (shipped_app/) instead of the sample.
std::wstring shippedAppSetup() { return testsDirectory() + L"\\corvane-setup-shipped-app.exe"; }
std::wstring signedLauncher() { return testsDirectory() + L"\\corvane_test_setup\\corvane.exe"; }
// The test runtime's javaw.exe as the signed setup packs it: signed.
std::wstring signedRuntimeJava() {
    return testsDirectory() + L"\\corvane_test_setup\\runtime\\bin\\javaw.exe";
}
std::wstring shortcutPath() { return allUsersProgramsFolder() + L"\\Corvane.lnk"; }
std::wstring desktopShortcutPath() { return allUsersDesktopFolder() + L"\\Corvane.lnk"; }
std::wstring documentsFolder() { return testsDirectory() + L"\\documents"; }
std::wstring dataFolder() { return e2e::appDataFolder() + L"\\.corvane"; }

// The Java command line that the launcher of an installation with a bundled runtime
// builds, with these options from the boot file.
std::wstring javaCommandLine(const std::wstring& folder, const std::wstring& options) {
    const std::wstring version = folder + L"\\app\\2.0.0.0";
    return L"\"" + version + L"\\jre\\bin\\javaw\" " + options + L" " + e2e::expectedHeapOption() +
           L" -classpath \"" + version + L"\\lib\\corvane-app.jar\";\"" + version +
           L"\\lib\\corvane-incoming.jar\" com.qel.corvane.Corvane";
}
// Where the installed version's runtime is, and where Java runs.
std::wstring javaOf(const std::wstring& folder) { return folder + L"\\app\\2.0.0.0\\jre\\bin\\javaw.exe"; }
std::wstring javaFolderOf(const std::wstring& folder) { return folder + L"\\app\\2.0.0.0\\lib"; }

RunOutcome install(const std::wstring& setup, const std::wstring& folder) {
    return runSetup(setup, L"/S /D=" + folder);
}

// A registered command, "<program>" <arguments>, as the system splits it; an
// empty program when there is none.
std::pair<std::wstring, std::wstring> splitCommand(const std::optional<std::wstring>& command) {
    if (!command || command->size() < 2 || (*command)[0] != L'"') return {};
    const std::size_t end = command->find(L"\" ", 1);
    if (end == std::wstring::npos) return {};
    return {command->substr(1, end - 1), command->substr(end + 2)};
}

// Each test starts on a machine without the application and leaves none.
class Setup : public testing::Test {
  protected:
    Setup() { cleanMachine(); }
    ~Setup() override { cleanMachine(); }

    static void cleanMachine() {
        for (const std::wstring& folder :
             {std::wstring(L"C:\\Programme"), kLastLatin1Folder, kEarlierFolder, kAotFolder,
              std::wstring(L"C:\\Andere"), kDefaultFolder, kTypedFolder, documentsFolder(),
              dataFolder()})
            removeTree(folder);
        for (const RefusedFolder& refused : kRefusedFolders) removeTree(refused.folder);
        for (const std::wstring& key : {kExtensionKey, kDocumentClassKey, kUninstallKey})
            removeMachineKey(key);
        removeTree(shortcutPath());
        removeTree(desktopShortcutPath());
    }

    static std::wstring document(const std::wstring& name, const std::string& bytes) {
        const std::wstring path = documentsFolder() + L"\\" + name;
        writeBytes(path, bytes);
        return path;
    }

    static void expectNothingInstalled() {
        for (const std::wstring& key : {kExtensionKey, kDocumentClassKey, kUninstallKey})
            EXPECT_FALSE(machineKeyExists(key)) << key;
        EXPECT_FALSE(exists(shortcutPath()));
        EXPECT_FALSE(exists(desktopShortcutPath()));
    }

    // The shortcut as the setup makes it: the launcher, started in the installation.
    static void expectShortcutToTheLauncher(const std::wstring& path, const std::wstring& folder) {
        const std::wstring launcher = folder + L"\\bin\\corvane.exe";
        const Shortcut shortcut = readShortcut(path);
        ASSERT_TRUE(shortcut.loaded) << path;
        EXPECT_EQ(shortcut.target, launcher);
        EXPECT_EQ(shortcut.arguments, L"");
        EXPECT_EQ(shortcut.workingFolder, folder);
        EXPECT_EQ(shortcut.iconFile, launcher);
        EXPECT_EQ(shortcut.iconIndex, 0);
    }
};

TEST_F(Setup, SilentInstallLaysOutTheFolderAndRegistersTheApplication) {
    const RunOutcome outcome = install(testSetup(), kFolder);
    ASSERT_EQ(outcome.exitCode, 0u) << describe(outcome);
    EXPECT_TRUE(outcome.boxes.empty()) << describe(outcome);

    const std::wstring build = e2e::buildDirectory();
    const struct {
        const wchar_t* installed;
        std::wstring packed;
    } files[] = {
        {L"bin\\corvane.exe", signedLauncher()},
        {L"app\\2.0.0.0\\lib\\corvane-app.jar", build + L"\\java\\corvane-app.jar"},
        {L"app\\2.0.0.0\\lib\\corvane-incoming.jar", build + L"\\java\\corvane-incoming.jar"},
        {L"app\\2.0.0.0\\jre\\bin\\javaw.exe", signedRuntimeJava()},
    };
    for (const auto& file : files) {
        const std::string bytes = readBytes(kFolder + L"\\" + file.installed);
        EXPECT_FALSE(bytes.empty()) << file.installed;
        EXPECT_TRUE(bytes == readBytes(file.packed)) << file.installed;
    }
    EXPECT_TRUE(exists(kFolder + L"\\uninstall.exe"));
    EXPECT_EQ(readBytes(kFolder + L"\\corvane.boot"), kBootFile);
    EXPECT_EQ(readBytes(kFolder + L"\\installation.ini"),
              "[Installation]\r\nscope=machine\r\nversion=2.0.0.0\r\nprevious=\r\n");

    const std::wstring launcher = kFolder + L"\\bin\\corvane.exe";
    // In place (_?=), so that the exit code is the uninstaller's own.
    const std::wstring uninstaller = L"\"" + kFolder + L"\\uninstall.exe\"";
    const std::wstring inPlace = L" _?=" + kFolder;
    const struct {
        std::wstring key, name, value;
    } strings[] = {
        {kExtensionKey, L"", L"Corvane.Document"},
        {kDocumentClassKey, L"", L"Corvane document"},
        {kDocumentClassKey + L"\\DefaultIcon", L"", launcher + L",0"},
        {kDocumentClassKey + L"\\shell\\open\\command", L"", L"\"" + launcher + L"\" -I \"%1\""},
        {kUninstallKey, L"DisplayName", L"Corvane"},
        {kUninstallKey, L"DisplayVersion", L"2.0.0.0"},
        {kUninstallKey, L"Publisher", L"Corvane"},
        {kUninstallKey, L"URLInfoAbout", L"https://corvane.example.com/"},
        {kUninstallKey, L"DisplayIcon", launcher + L",0"},
        {kUninstallKey, L"InstallLocation", kFolder},
        {kUninstallKey, L"UninstallString", uninstaller + inPlace},
        {kUninstallKey, L"QuietUninstallString", uninstaller + L" /S" + inPlace},
    };
    for (const auto& value : strings)
        EXPECT_EQ(machineString(value.key, value.name), value.value)
            << value.key << " " << value.name;
    EXPECT_EQ(machineNumber(kUninstallKey, L"NoModify"), 1u);
    EXPECT_EQ(machineNumber(kUninstallKey, L"NoRepair"), 1u);
    // Kilobytes: the launcher alone takes more than 100.
    EXPECT_GT(machineNumber(kUninstallKey, L"EstimatedSize").value_or(0), 100u);

    expectShortcutToTheLauncher(shortcutPath(), kFolder);
    // The desktop shortcut is the user's choice on the components page, off unless chosen.
    EXPECT_FALSE(exists(desktopShortcutPath()));
}

TEST_F(Setup, WithoutABundledRuntimeTheBootFileNamesNone) {
    const RunOutcome outcome = install(plainSetup(), kLastLatin1Folder);
    ASSERT_EQ(outcome.exitCode, 0u) << describe(outcome);
    EXPECT_EQ(readBytes(kLastLatin1Folder + L"\\corvane.boot"),
              "# Written by the Corvane setup for this folder.\r\n"
              "install_dir=C:\\Corvane \xff\\app\\2.0.0.0\\lib\r\n"
              "lib-classpath=corvane-app.jar;corvane-incoming.jar\r\n");
    EXPECT_FALSE(exists(kLastLatin1Folder + L"\\app\\2.0.0.0\\jre"));
    EXPECT_FALSE(exists(kLastLatin1Folder + L"\\app\\2.0.0.0\\corvane.jsa"));
    EXPECT_TRUE(readBytes(kLastLatin1Folder + L"\\bin\\corvane.exe") ==
                readBytes(e2e::buildDirectory() + L"\\corvane.exe"));
}

// What a setup without a runtime says when the launcher will find no javaw, in
// UTF-16 with its byte order mark.
const std::wstring kJavaMissingTitle = L"Java Runtime Needed";
const std::wstring kJavaMissingText =
    L"Corvane is installed, but it runs on Java, and no Java runtime was found on this "
    L"computer: there is no javaw.exe in the system folders or in the folders of the PATH."
    L"\r\n\r\nPlease install a Java runtime for 64-bit Windows, Java 11 or later, and let its "
    L"setup add it to the PATH. Then start Corvane.";
// The same from a setup whose product needs Java 17.
const std::wstring kJava17MissingText =
    L"Corvane is installed, but it runs on Java, and no Java runtime was found on this "
    L"computer: there is no javaw.exe in the system folders or in the folders of the PATH."
    L"\r\n\r\nPlease install a Java runtime for 64-bit Windows, Java 17 or later, and let its "
    L"setup add it to the PATH. Then start Corvane.";

std::string utf16File(const std::wstring& text) {
    const std::wstring withMark = L"\xfeff" + text;
    return std::string(reinterpret_cast<const char*>(withMark.data()),
                       withMark.size() * sizeof(wchar_t));
}

// Silently, the setup without a runtime writes what it found into setup.log: Wine
// has no Java, and a javaw.exe on the PATH is the one the launcher would start.
TEST_F(Setup, WithoutABundledRuntimeTheSetupSaysWhenNoJavaIsFound) {
    const std::wstring javaFolder = kEarlierFolder + L"\\java\\bin";
    const struct {
        const char* name;
        bool javaOnThePath;
    } cases[] = {
        {"no Java on the computer", false},
        {"javaw.exe in a folder of the PATH", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cleanMachine();
        std::optional<e2e::ScopedEnvironment> path;
        if (c.javaOnThePath) {
            writeBytes(javaFolder + L"\\javaw.exe", "a Java runtime's javaw");
            wchar_t system[MAX_PATH] = {};
            ::GetEnvironmentVariableW(L"PATH", system, MAX_PATH);
            path.emplace(L"PATH", std::wstring(system) + L";" + javaFolder);
        }
        const RunOutcome outcome = install(plainSetup(), kFolder);
        ASSERT_EQ(outcome.exitCode, 0u) << describe(outcome);
        EXPECT_TRUE(outcome.boxes.empty()) << describe(outcome);
        if (c.javaOnThePath) {
            EXPECT_FALSE(exists(kVersionFolder + L"\\setup.log"));
        } else {
            EXPECT_EQ(readBytes(kVersionFolder + L"\\setup.log"),
                      utf16File(kJavaMissingTitle + L"\r\n\r\n" + kJavaMissingText + L"\r\n"));
        }
        // The uninstaller takes it with the program files.
        const auto command = machineString(kUninstallKey, L"QuietUninstallString");
        ASSERT_TRUE(command.has_value());
        EXPECT_EQ(runWithDescendants(*command), 0u);
        EXPECT_FALSE(exists(kFolder));
    }
}

// The setup records the archive with the installed version's runtime and the command
// line that version's launcher builds: the stand-in runtime writes the record of its
// start into the archive it is asked for, so the archive shows the command line it was
// recorded with. The kind follows the runtime's release
// file: Java 17 a dynamic archive, Java 25 an AOT cache. The Java 25 setup has the
// bound that shipped setups have, 60 seconds, and its recording takes 8 of them: a
// training start slower than a few seconds still gives an archive. The training start's
// home, profile and temporary folders are a folder of its own, gone afterwards, and the
// Java runtime's option variables of the setup's environment do not reach it.
TEST_F(Setup, RecordsAClassArchiveWithTheLaunchersOwnCommandLine) {
    const struct {
        const char* name;
        std::wstring setup, folder, archive, recordingOption, home;
        const wchar_t* how;  // the stand-in's CORVANE_STANDIN_RECORDING
        std::string bootFile;
    } cases[] = {
        {"Java 17: a dynamic archive, its path quoted", testSetup(), kFolder, L"corvane.jsa",
         L"-XX:ArchiveClassesAtExit=\"" + kArchive + L".recording\"",
         L"-Duser.home=\"" + kVersionFolder + L"\\training\\home\"", L"", kBootFile},
        {"Java 25: an AOT cache, its path without blanks, recorded in 8 seconds", aotSetup(),
         kAotFolder, L"corvane.aot",
         L"-XX:AOTCacheOutput=C:\\Corvane-AOT\\app\\2.0.0.0\\corvane.aot.recording",
         L"-Duser.home=C:\\Corvane-AOT\\app\\2.0.0.0\\training\\home", L"slow",
         "# Written by the Corvane setup for this folder.\r\n"
         "install_dir=C:\\Corvane-AOT\\app\\2.0.0.0\\lib\r\n"
         "jrehome=C:\\Corvane-AOT\\app\\2.0.0.0\\jre\r\n"
         "lib-classpath=corvane-app.jar;corvane-incoming.jar\r\n"
         "default_options=-XX:AOTCache=C:\\Corvane-AOT\\app\\2.0.0.0\\corvane.aot\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cleanMachine();
        {
            const e2e::ScopedEnvironment recording(L"CORVANE_STANDIN_RECORDING", c.how);
            const e2e::ScopedEnvironment tool(L"JAVA_TOOL_OPTIONS", L"-javaagent:C:\\planted.jar");
            const e2e::ScopedEnvironment options(L"_JAVA_OPTIONS", L"-Dplanted=1");
            const e2e::ScopedEnvironment jdk(L"JDK_JAVA_OPTIONS", L"-Dplanted=2");
            const RunOutcome outcome = install(c.setup, c.folder);
            ASSERT_EQ(outcome.exitCode, 0u) << describe(outcome);
            EXPECT_TRUE(outcome.boxes.empty()) << describe(outcome);
        }
        EXPECT_EQ(readBytes(c.folder + L"\\corvane.boot"), c.bootFile);

        const std::vector<StandInStart> recorded =
            e2e::readStandInReport(c.folder + L"\\app\\2.0.0.0\\" + c.archive);
        ASSERT_EQ(recorded.size(), 1u);
        EXPECT_EQ(recorded[0].module, javaOf(c.folder));
        EXPECT_EQ(recorded[0].commandLine,
                  javaCommandLine(c.folder, c.recordingOption + L" -Dcorvane.training=true " + c.home));
        const std::wstring training = c.folder + L"\\app\\2.0.0.0\\training";
        EXPECT_EQ(recorded[0].environment,
                  L"TEMP=" + training + L"\\temp|TMP=" + training + L"\\temp|USERPROFILE=" +
                      training + L"\\home|APPDATA=" + training + L"\\home\\AppData\\Roaming|LOCALAPPDATA=" +
                      training + L"\\home\\AppData\\Local");
        EXPECT_FALSE(exists(training)) << "the training start's folder stayed";
        EXPECT_EQ(recorded[0].directory, javaFolderOf(c.folder));
        std::vector<std::wstring> files{c.archive, L"corvane.boot", L"installed-files.txt"};
        std::sort(files.begin(), files.end());
        EXPECT_EQ(e2e::fileNames(c.folder + L"\\app\\2.0.0.0"), files)
            << "nothing of the recording is left";
        EXPECT_EQ(e2e::fileNames(c.folder), kTopFiles);
    }
}

// A recording that fails, writes nothing or does not end leaves an installation that
// starts without the option, says why in the boot file, and no archive; the setup
// still succeeds.
TEST_F(Setup, AFailedRecordingLeavesAWorkingInstallationWithoutTheArchive) {
    const struct {
        const char* name;
        const wchar_t* how;  // the stand-in's CORVANE_STANDIN_RECORDING
        std::string why;
    } cases[] = {
        {"the runtime fails", L"fail", "the Java runtime ended with exit code 1"},
        {"the runtime writes an empty archive", L"empty", "the Java runtime wrote none"},
        // The setup ends it after its bound and removes what it wrote.
        {"the runtime writes half an archive and does not end", L"hang",
         "the recording did not end within 10 seconds"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cleanMachine();
        {
            const e2e::ScopedEnvironment recording(L"CORVANE_STANDIN_RECORDING", c.how);
            const RunOutcome outcome = install(testSetup(), kFolder);
            ASSERT_EQ(outcome.exitCode, 0u) << describe(outcome);
            EXPECT_TRUE(outcome.boxes.empty()) << describe(outcome);
        }
        EXPECT_EQ(readBytes(kFolder + L"\\corvane.boot"),
                  kBootFileWithoutArchive + "# No class-data archive: " + c.why + ".\r\n");
        EXPECT_EQ(e2e::fileNames(kFolder), kTopFiles);
        EXPECT_EQ(e2e::fileNames(kVersionFolder),
                  (std::vector<std::wstring>{L"corvane.boot", L"installed-files.txt"}));

        RecordedJava java;
        const ShellOpen application(document(L"after.corvanedoc", "after the recording"));
        ASSERT_TRUE(java.waitForStart());
        const std::vector<StandInStart> starts = java.starts();
        ASSERT_EQ(starts.size(), 1u);
        EXPECT_EQ(starts[0].commandLine, javaCommandLine(kFolder, L""));
        java.release();
        EXPECT_EQ(application.waitForExit(), 0u);
    }
}

// ShellExecuteExW on the document is what a double-click in Explorer and
// "wine start /unix <file>" do: the shell runs the registered command.
TEST_F(Setup, DocumentsOpenedThroughTheShellReachTheApplication) {
    RecordedJava java;
    ASSERT_EQ(install(testSetup(), kFolder).exitCode, 0u);

    const std::wstring firstName = kCyrillicDocument;
    const ShellOpen application(document(firstName, "first document"));
    ASSERT_TRUE(application.started());
    ASSERT_TRUE(java.waitForStart());
    std::vector<StandInStart> starts = java.starts();
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].module, javaOf(kFolder));
    EXPECT_EQ(starts[0].commandLine,
              javaCommandLine(kFolder, L"-XX:SharedArchiveFile=\"" + kArchive + L"\""));
    EXPECT_EQ(starts[0].directory, javaFolderOf(kFolder));
    // Listed as Java started: the document was already there.
    EXPECT_EQ(starts[0].listing, firstName);

    const std::wstring secondName = L"Notizen \u2116 2.corvanedoc";
    const ShellOpen follower(document(secondName, "second document"));
    EXPECT_EQ(follower.waitForExit(), 0u);
    EXPECT_EQ(e2e::incomingNames(), (std::vector<std::wstring>{secondName, firstName}));
    EXPECT_EQ(e2e::incomingBytes(firstName), "first document");
    EXPECT_EQ(e2e::incomingBytes(secondName), "second document");
    EXPECT_EQ(java.starts().size(), 1u) << "the follower started no second Java";

    java.release();
    EXPECT_EQ(application.waitForExit(), 0u);
}

// Where the class log of a JVM (-Xlog:class+load) says a class came from.
std::string classSource(const std::string& log, const std::string& name) {
    const std::string marker = "] " + name + " source: ";
    const std::size_t at = log.find(marker);
    if (at == std::string::npos) return "not loaded";
    const std::size_t from = at + marker.size();
    return log.substr(from, log.find_first_of("\r\n", from) - from);
}

// The same path with the real sample application on the host's JVM: the setup's
// jars, boot file and runtime start it, and it takes the documents from the
// incoming folder as a shipped application does. The setup recorded a class-data
// archive with the JVM, which maps it at the start; an archive recorded for another
// class path (that of an installation elsewhere) does not match, and the JVM starts
// without it. The other installation's folder has neither blanks nor letters outside
// ASCII: Java 17 leaves the jars of a folder with them out of an archive, and an
// archive without jars matches any class path.
TEST_F(Setup, TheRealApplicationReceivesDocumentsOpenedThroughTheShell) {
    const struct {
        const char* name;
        bool foreignArchive;
        std::string classesFrom;  // the beginning of the source in the JVM's class log
    } cases[] = {
        {"the archive recorded at install time", false, "shared objects file (top)"},
        {"an archive recorded for another class path", true, "jrt:/java.management"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cleanMachine();
        std::string foreign;
        if (c.foreignArchive) {
            ASSERT_EQ(install(realJavaSetup(), kAsciiFolder).exitCode, 0u);
            foreign = readBytes(kAsciiFolder + L"\\app\\2.0.0.0\\corvane.jsa");
            ASSERT_FALSE(foreign.empty());
        }
        ASSERT_EQ(install(realJavaSetup(), kFolder).exitCode, 0u);
        const std::wstring boot = kFolder + L"\\corvane.boot";
        ASSERT_EQ(readBytes(boot), kBootFile);
        const std::string archive = readBytes(kArchive);
        std::printf("class-data archive of the sample application: %zu bytes\n", archive.size());
        ASSERT_FALSE(archive.empty());
        if (c.foreignArchive) {
            removeTree(kArchive);
            writeBytes(kArchive, foreign);
        }
        // The sample application runs headless only when told so by -D options: one
        // more default_options line, as a shipper would add it (the last occurrence of
        // a key wins), with the archive's option as installed. It writes its report into
        // the installation folder and ends after two documents; the JVM's class log goes
        // there too: Java runs in the version's lib folder.
        writeBytes(boot, kBootFile + "default_options=" + kArchiveOption +
                             " -Xlog:class+load=info:file=classes.txt"
                             " -Dcorvane.report=received.txt -Dcorvane.expect=2"
                             " -Dcorvane.settle=200 -Dcorvane.timeout=60\r\n");
        const std::wstring report = javaFolderOf(kFolder) + L"\\received.txt";

        const ShellOpen application(
            document(kCyrillicDocument, "Quarterly figures, opened before Java started\r\n"));
        ASSERT_TRUE(application.started());
        // However the test ends, the application ends before the next test starts:
        // on its own after the two documents, or after its time-out.
        const struct AwaitEnd {
            const ShellOpen& application;
            ~AwaitEnd() { application.waitForExit(); }
        } awaitEnd{application};
        ASSERT_EQ(e2e::awaitReportedDocuments(report, 1).values("document").size(), 1u)
            << "Java did not start or did not receive the first document";

        const std::wstring secondName = L"Notizen \u2116 2.corvanedoc";
        const ShellOpen follower(document(
            secondName, std::string("second document\r\n\0\x01\xfe\xff while it runs\r\n", 37)));
        EXPECT_EQ(follower.waitForExit(), 0u);
        EXPECT_EQ(application.waitForExit(), 0u);

        // The launcher ended only after the application had.
        const e2e::ApplicationReport received = e2e::readApplicationReport(report);
        EXPECT_EQ(received.lastLine(), "ended=2");
        EXPECT_EQ(received.count("started"), 1u) << "the follower started a second Java";
        EXPECT_EQ(received.values("document"),
                  (std::vector<std::string>{
                      e2e::receivedDocument(
                          u8"\u041e\u0442\u0447\u0451\u0442 \u0437\u0430 "
                          u8"\u043a\u0432\u0430\u0440\u0442\u0430\u043b.corvanedoc",
                          47, "4650a231aa26350085bb389b81c779e05effe9d8ea1659ee7f5d946c75c9fe02"),
                      e2e::receivedDocument(
                          u8"Notizen \u2116 2.corvanedoc", 37,
                          "7e38812d29decf0a3f4ce6de742edae0a2a29f544c367d3ef65b09808359b196"),
                  }));
        // The classes came from the installed jars, in the folder with blanks and
        // Latin-1 letters.
        EXPECT_TRUE(e2e::endsWith(received.value("loaded-from"),
                                  u8"/Anwendungen f\u00fcr B\u00fcro/Corvane/app/2.0.0.0/lib/corvane-app.jar"))
            << received.value("loaded-from");
        EXPECT_TRUE(
            e2e::endsWith(received.value("library-from"),
                          u8"/Anwendungen f\u00fcr B\u00fcro/Corvane/app/2.0.0.0/lib/corvane-incoming.jar"))
            << received.value("library-from");
        // A class of the runtime that the start loads and the runtime's own archive
        // lacks: from the archive when it matches. (Java 17 takes no class of the
        // application's jars from a dynamic archive when their folder's name has a blank
        // or a letter outside ASCII, as this one has: those come from the jars either way.)
        const std::string classes = readBytes(javaFolderOf(kFolder) + L"\\classes.txt");
        const std::string from = classSource(classes, "java.lang.management.ManagementFactory");
        EXPECT_EQ(from.rfind(c.classesFrom, 0), 0u) << from;
        EXPECT_TRUE(e2e::incomingNames().empty());
        EXPECT_TRUE(e2e::fileNames(e2e::incomingFolder() + L".claimed").empty());
    }
}

// A shipper's own application, packed from its folder: the setup installs its
// jars and the library, names them in the class path order of its
// classpath.txt, and a document opened through the shell starts it with that
// class path and reaches it. It has no training option and opens no window (started
// without its report option, it ends at once): the product's training start records
// nothing for it, and the installation works all the same.
TEST_F(Setup, TheShippersOwnApplicationStartsWithItsClassPath) {
    ASSERT_EQ(install(shippedAppSetup(), kFolder).exitCode, 0u);
    const std::string installedBoot =
        "# Written by the Corvane setup for this folder.\r\n"
        "install_dir=C:\\Programme\\Anwendungen f\xfcr B\xfcro\\Corvane\\app\\2.0.0.0\\lib\r\n"
        "jrehome=C:\\Programme\\Anwendungen f\xfcr B\xfcro\\Corvane\\app\\2.0.0.0\\jre\r\n"
        "lib-classpath=ledger.jar;books.jar;corvane-incoming.jar\r\n"
        "# No class-data archive: the application ended or showed no window within 30000 ms.\r\n";
    const std::wstring boot = kFolder + L"\\corvane.boot";
    ASSERT_EQ(readBytes(boot), installedBoot);
    EXPECT_FALSE(exists(javaFolderOf(kFolder) + L"\\corvane-app.jar"));
    // Where the application writes its report, as a shipper's own option.
    writeBytes(boot, installedBoot + "default_options=-Dledger.report=ledger.txt\r\n");
    const std::wstring report = javaFolderOf(kFolder) + L"\\ledger.txt";

    const ShellOpen application(document(L"Kassenbuch 2026.corvanedoc", "opening balance"));
    ASSERT_TRUE(application.started());
    EXPECT_EQ(application.waitForExit(), 0u);

    const e2e::ApplicationReport received = e2e::readApplicationReport(report);
    EXPECT_EQ(received.lastLine(), "ended");
    const std::string lib = u8"/Anwendungen f\u00fcr B\u00fcro/Corvane/app/2.0.0.0/lib/";
    const std::vector<std::string> classPath = received.values("class-path");
    const std::vector<std::string> jars = {"ledger.jar", "books.jar", "corvane-incoming.jar"};
    ASSERT_EQ(classPath.size(), jars.size());
    for (size_t i = 0; i < jars.size(); ++i)
        EXPECT_TRUE(e2e::endsWith(classPath[i], lib + jars[i])) << classPath[i];
    EXPECT_TRUE(e2e::endsWith(received.value("main-from"), lib + "ledger.jar"));
    EXPECT_TRUE(e2e::endsWith(received.value("ledger-from"), lib + "books.jar"));
    EXPECT_TRUE(e2e::endsWith(received.value("library-from"), lib + "corvane-incoming.jar"));
    EXPECT_EQ(received.values("document"), std::vector<std::string>{"Kassenbuch 2026.corvanedoc"});
}

// The uninstall command from the list of installed programs, run as that list
// runs it, with the uninstaller's hand-over to its copy waited for.
TEST_F(Setup, UninstallRemovesWhatTheSetupWroteAndKeepsTheUsersData) {
    const struct {
        const char* name;
        const wchar_t* usersOwnFile;  // in the installation folder, or nullptr
    } cases[] = {
        {"nothing of the user's in the folder", nullptr},
        {"the user's own file in the folder", L"my notes.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cleanMachine();
        ASSERT_EQ(install(testSetup(), kFolder).exitCode, 0u);
        const std::wstring kept = e2e::incomingFolder() + L"\\waiting.corvanedoc";
        writeBytes(kept, "not yet taken by the application");
        if (c.usersOwnFile) writeBytes(kFolder + L"\\" + c.usersOwnFile, "mine");

        const auto command = machineString(kUninstallKey, L"QuietUninstallString");
        ASSERT_TRUE(command.has_value());
        EXPECT_EQ(runWithDescendants(*command), 0u);

        if (c.usersOwnFile) {
            EXPECT_EQ(readBytes(kFolder + L"\\" + c.usersOwnFile), "mine");
            for (const wchar_t* gone :
                 {L"bin", L"app", L"corvane.boot", L"installation.ini", L"installed-files.txt",
                  L"uninstall.exe"})
                EXPECT_FALSE(exists(kFolder + L"\\" + gone)) << gone;
        } else {
            EXPECT_FALSE(exists(kFolder));
        }
        expectNothingInstalled();
        EXPECT_EQ(readBytes(kept), "not yet taken by the application");
    }
}

TEST_F(Setup, InstallingOverAnEarlierInstallationReplacesItsProgramFiles) {
    const struct {
        const char* name;
        std::wstring earlierFolder;
    } cases[] = {
        {"in the same folder", kFolder},
        {"in another folder", kEarlierFolder},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cleanMachine();
        ASSERT_EQ(install(testSetup(), c.earlierFolder).exitCode, 0u);
        // What an earlier build of the version left: another launcher, boot file and
        // archive; and a user's document.
        const std::wstring earlierArchive = c.earlierFolder + L"\\app\\2.0.0.0\\corvane.jsa";
        writeBytes(c.earlierFolder + L"\\bin\\corvane.exe", "earlier launcher");
        removeTree(earlierArchive);
        writeBytes(earlierArchive, "earlier archive");
        // As the runtime leaves it.
        ::SetFileAttributesW(earlierArchive.c_str(), FILE_ATTRIBUTE_READONLY);
        writeBytes(c.earlierFolder + L"\\corvane.boot", "install_dir=C:\\elsewhere\r\n");
        const std::wstring kept = e2e::incomingFolder() + L"\\waiting.corvanedoc";
        writeBytes(kept, "not yet taken by the application");

        const RunOutcome outcome = install(testSetup(), kFolder);
        ASSERT_EQ(outcome.exitCode, 0u) << describe(outcome);
        EXPECT_TRUE(readBytes(kFolder + L"\\bin\\corvane.exe") == readBytes(signedLauncher()));
        EXPECT_EQ(readBytes(kFolder + L"\\corvane.boot"), kBootFile);
        EXPECT_TRUE(exists(javaOf(kFolder)));
        // Recorded again, for the new files.
        EXPECT_EQ(e2e::readStandInReport(kArchive).size(), 1u) << readBytes(kArchive);
        if (c.earlierFolder != kFolder) {
            EXPECT_FALSE(exists(c.earlierFolder));
        }
        EXPECT_EQ(machineString(kUninstallKey, L"InstallLocation"), kFolder);
        EXPECT_EQ(readBytes(kept), "not yet taken by the application");
    }
}

// The setup removes only what is its own: a document extension that another
// program has taken over since stays with that program.
TEST_F(Setup, UninstallLeavesTheExtensionToAProgramThatTookItOver) {
    ASSERT_EQ(install(testSetup(), kFolder).exitCode, 0u);
    setMachineString(kExtensionKey, L"", L"Other.Document");
    setMachineString(kExtensionKey + L"\\OpenWithProgids", L"Other.Document", L"");

    const auto command = machineString(kUninstallKey, L"QuietUninstallString");
    ASSERT_TRUE(command.has_value());
    EXPECT_EQ(runWithDescendants(*command), 0u);

    EXPECT_EQ(machineString(kExtensionKey, L""), L"Other.Document");
    EXPECT_EQ(machineString(kExtensionKey + L"\\OpenWithProgids", L"Other.Document"), L"");
    EXPECT_FALSE(machineKeyExists(kDocumentClassKey));
    EXPECT_FALSE(machineKeyExists(kUninstallKey));
    EXPECT_FALSE(exists(kFolder));
}

// A record of an earlier installation whose folder holds no uninstaller is
// stale (that folder was emptied by hand, or another program lives there now):
// the setup removes nothing of what it finds there, a runtime least of all, and
// installs into it only when it is empty.
TEST_F(Setup, AStaleRecordOfAnEarlierInstallationRemovesNothingInItsFolder) {
    const struct {
        const char* name;
        std::wstring recordedFolder;
    } cases[] = {
        {"another folder", kEarlierFolder},
        {"the folder installed into", kFolder},
    };
    const struct {
        const wchar_t* file;
        const char* bytes;
    } othersFiles[] = {
        {L"bin\\corvane.exe", "another program's launcher"},
        {L"lib\\corvane-app.jar", "another program's jar"},
        {L"corvane.boot", "another program's settings"},
        {L"jre\\bin\\javaw.exe", "another program's runtime"},
        {L"jre\\lib\\modules", "another program's runtime library"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cleanMachine();
        for (const auto& file : othersFiles)
            writeBytes(c.recordedFolder + L"\\" + file.file, file.bytes);
        setMachineString(kUninstallKey, L"InstallLocation", c.recordedFolder);

        const RunOutcome outcome = install(testSetup(), kFolder);
        for (const auto& file : othersFiles)
            EXPECT_EQ(readBytes(c.recordedFolder + L"\\" + file.file), file.bytes) << file.file;
        if (c.recordedFolder == kFolder) {
            // The folder is another program's: refused, nothing written.
            EXPECT_EQ(outcome.exitCode, 6u) << describe(outcome);
            EXPECT_FALSE(exists(kFolder + L"\\app"));
        } else {
            ASSERT_EQ(outcome.exitCode, 0u) << describe(outcome);
            EXPECT_EQ(readBytes(kFolder + L"\\corvane.boot"), kBootFile);
            EXPECT_EQ(machineString(kUninstallKey, L"InstallLocation"), kFolder);
        }
    }
}

TEST_F(Setup, RefusesAFolderThatCannotBeUsedAndInstallsNothing) {
    for (const RefusedFolder& refused : kRefusedFolders) {
        SCOPED_TRACE(refused.why);
        const RunOutcome outcome = install(testSetup(), refused.folder);
        EXPECT_EQ(outcome.exitCode, 3u) << describe(outcome);
        EXPECT_TRUE(outcome.boxes.empty()) << describe(outcome);
        EXPECT_FALSE(exists(refused.folder));
        expectNothingInstalled();
    }
}

// The pages' titles and main buttons, in English.
const std::wstring kWelcome = L"Welcome to Corvane Setup";
const std::wstring kChooseUsers = L"Choose Users";
const std::wstring kForAnyone = L"For &anyone who uses this computer";
const std::wstring kOnlyForMe = L"&Only for me";
const std::wstring kChooseFolder = L"Choose Install Location";
const std::wstring kChooseComponents = L"Choose Components";
const std::wstring kCompleting = L"Completing Corvane Setup";
const std::wstring kNext = L"&Next >";
const std::wstring kInstall = L"&Install";
const std::wstring kFinish = L"&Finish";
const std::wstring kRun = L"&Run Corvane";

// The foot of the inner pages names the product and its version, never the
// tool that made the setup; the Welcome and Finish pages have no foot.
void expectOurOwnBranding(const std::vector<std::wstring>& texts, bool innerPage) {
    EXPECT_EQ(std::count(texts.begin(), texts.end(), L"Corvane 2.0.0.0") > 0, innerPage);
    for (const std::wstring& text : texts)
        EXPECT_EQ(text.find(L"Nullsoft"), std::wstring::npos) << text;
}

// From the Welcome page over the scope page, the machine chosen (Wine runs the
// setup with administrator rights), to the folder page.
bool toFolderPage(const SetupPages& setup) {
    if (!setup.waitForPage(kWelcome, kNext)) return false;
    setup.press(IDOK);
    if (!setup.waitForPage(kChooseUsers, kNext)) return false;
    setup.press(IDOK);
    return setup.waitForPage(kChooseFolder, kNext);
}

// From the folder page, with this folder, through the components and the
// installation to the Finish page.
bool installFromFolderPage(const SetupPages& setup, const std::wstring& folder) {
    if (!setup.enterFolder(folder)) return false;
    setup.press(IDOK);
    if (!setup.waitForPage(kChooseComponents, kInstall)) return false;
    setup.press(IDOK);
    return setup.waitForPage(kCompleting, kFinish);
}

// A setup with its pages as a user meets it: Welcome, the folder, the
// components (the Start-menu shortcut ticked, the desktop shortcut not), the
// installation, and Finish with "Run Corvane" ticked, which starts the
// application from the installation once the setup ends. The setup runs with
// administrator rights and starts it with the rights of the desktop shell's
// process; without a desktop shell (as under Wine) it does not start it with its
// own, and says so. Wine runs every process with full rights and starts a
// process as it would without a token, so what is checked for the shell's case is
// that the way through the shell's token works: the application starts.
TEST_F(Setup, WithItsPagesTheSetupInstallsWhatTheUserChoseAndStartsTheApplication) {
    const struct {
        const char* name;
        bool desktopShell;
        bool desktopShortcut;
    } cases[] = {
        {"no desktop shell (not started), the components as offered", false, false},
        {"a desktop shell, the desktop shortcut chosen too", true, true},
    };
    bool first = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cleanMachine();
        RecordedJava java;
        std::optional<ShellWindowStandIn> shell;
        if (c.desktopShell) {
            shell.emplace();
            ASSERT_TRUE(shell->installed());
        } else {
            ASSERT_EQ(::GetShellWindow(), nullptr);
        }
        SetupPages setup(testSetup(), L"", testsDirectory());

        ASSERT_TRUE(setup.waitForPage(kWelcome, kNext));
        expectOurOwnBranding(setup.texts(), false);
        if (first) setup.capture(L"setup-welcome");
        setup.press(IDOK);

        // An administrator's setup offers the machine first.
        ASSERT_TRUE(setup.waitForPage(kChooseUsers, kNext));
        EXPECT_EQ(setup.option(kForAnyone), true);
        EXPECT_EQ(setup.option(kOnlyForMe), false);
        if (first) setup.capture(L"setup-scope");
        setup.press(IDOK);

        ASSERT_TRUE(setup.waitForPage(kChooseFolder, kNext));
        EXPECT_EQ(setup.folderField(), kDefaultFolder);
        ASSERT_TRUE(setup.enterFolder(kFolder));
        setup.press(IDOK);

        ASSERT_TRUE(setup.waitForPage(kChooseComponents, kInstall));
        EXPECT_EQ(setup.components(),
                  (std::vector<Component>{{true, true}, {true, false}, {false, false}}));
        expectOurOwnBranding(setup.texts(), true);
        if (first) setup.capture(L"setup-components");
        if (c.desktopShortcut) {
            ASSERT_TRUE(setup.toggleComponent(2));
        }
        setup.press(IDOK);

        ASSERT_TRUE(setup.waitForPage(kCompleting, kFinish));
        EXPECT_EQ(setup.checkBox(kRun), true);
        if (first) setup.capture(L"setup-finish");
        setup.press(IDOK);
        if (!c.desktopShell) {
            const auto box = setup.answerBox(IDOK);
            ASSERT_TRUE(box.has_value());
            EXPECT_EQ(box->text,
                      L"Corvane was not started: this setup runs with administrator rights, and "
                      L"without the desktop shell it cannot start Corvane with your own.\r\n\r\n"
                      L"Please start it from the Start menu.");
        }
        EXPECT_EQ(setup.exitCode(), 0u);

        if (c.desktopShell) {
            ASSERT_TRUE(java.waitForStart()) << "Run Corvane started nothing";
            const std::vector<StandInStart> starts = java.starts();
            ASSERT_EQ(starts.size(), 1u);
            EXPECT_EQ(starts[0].module, javaOf(kFolder));
            EXPECT_EQ(starts[0].directory, javaFolderOf(kFolder));
            java.release();
            EXPECT_TRUE(waitUntilTheApplicationHasEnded());
        } else {
            EXPECT_TRUE(java.starts().empty()) << "started with the setup's rights";
        }

        EXPECT_EQ(readBytes(kFolder + L"\\corvane.boot"), kBootFile);
        expectShortcutToTheLauncher(shortcutPath(), kFolder);
        if (c.desktopShortcut) {
            expectShortcutToTheLauncher(desktopShortcutPath(), kFolder);
        } else {
            EXPECT_FALSE(exists(desktopShortcutPath()));
        }
        first = false;
    }
}

// Without a runtime on a computer without Java, a page after the installation
// says what to install, with the oldest Java the product runs on, and "Run
// Corvane" is unticked: it would fail.
TEST_F(Setup, WithItsPagesTheSetupWithoutARuntimeSaysThatJavaIsMissing) {
    const struct {
        const char* name;
        std::wstring setup;
        std::wstring text;
    } cases[] = {
        {"the product's default, Java 11", plainSetup(), kJavaMissingText},
        {"a product that needs Java 17", testsDirectory() + L"\\corvane-setup-plain-java17.exe",
         kJava17MissingText},
    };
    bool first = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cleanMachine();
        SetupPages setup(c.setup, L"", testsDirectory());
        ASSERT_TRUE(toFolderPage(setup));
        ASSERT_TRUE(setup.enterFolder(kFolder));
        setup.press(IDOK);
        ASSERT_TRUE(setup.waitForPage(kChooseComponents, kInstall));
        setup.press(IDOK);
        ASSERT_TRUE(setup.waitForPage(kJavaMissingTitle, kNext));
        const std::vector<std::wstring> texts = setup.texts();
        EXPECT_EQ(std::count(texts.begin(), texts.end(), c.text), 1);
        expectOurOwnBranding(texts, true);
        if (first) setup.capture(L"setup-java-missing");
        setup.press(IDOK);
        ASSERT_TRUE(setup.waitForPage(kCompleting, kFinish));
        EXPECT_EQ(setup.checkBox(kRun), false);
        setup.press(IDOK);
        EXPECT_EQ(setup.exitCode(), 0u);
        EXPECT_TRUE(exists(kVersionFolder + L"\\setup.log"));
        first = false;
    }
}

// The space required that the components page gives, in KB ("516.0 KB", "15.1 MB").
std::optional<double> spaceRequiredKB(const std::vector<std::wstring>& texts) {
    const std::wstring label = L"Space required: ";
    for (const std::wstring& text : texts) {
        if (text.rfind(label, 0) != 0 || text.size() < label.size() + 4) continue;
        const std::wstring unit = text.substr(text.size() - 3);
        const double figure = std::stod(text.substr(label.size(), text.size() - label.size() - 3));
        if (unit == L" KB") return figure;
        if (unit == L" MB") return figure * 1024;
    }
    return std::nullopt;
}

// The class-data archive is written after the files; the space the pages ask for
// counts it ahead (14 MB for a Java 17 archive), a setup that records none does not.
TEST_F(Setup, TheSpaceRequiredCountsTheClassArchive) {
    const struct {
        const char* name;
        std::wstring setup;
        double atLeastKB;
        double belowKB;
    } cases[] = {
        {"a Java 17 runtime: a dynamic archive", testSetup(), 14336, 16384},
        {"no runtime: no archive", plainSetup(), 100, 1024},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetupPages setup(c.setup, L"", testsDirectory());
        ASSERT_TRUE(toFolderPage(setup));
        ASSERT_TRUE(setup.enterFolder(kFolder));
        setup.press(IDOK);
        ASSERT_TRUE(setup.waitForPage(kChooseComponents, kInstall));
        const std::optional<double> kilobytes = spaceRequiredKB(setup.texts());
        ASSERT_TRUE(kilobytes.has_value());
        EXPECT_GE(*kilobytes, c.atLeastKB);
        EXPECT_LT(*kilobytes, c.belowKB);
        setup.press(IDCANCEL);
        setup.answerBox(IDYES);
        EXPECT_EQ(setup.exitCode(), 1u);
        expectNothingInstalled();
    }
}

// With its pages the setup says why a folder cannot be used, keeps the user on
// the folder page, and installs once the folder can be used.
TEST_F(Setup, WithItsPagesTheSetupSaysWhyAFolderCannotBeUsed) {
    const std::wstring cyrillic = kRefusedFolders[0].folder;
    const std::wstring semicolon = kRefusedFolders[3].folder;
    SetupPages setup(testSetup(), L"/D=" + cyrillic, testsDirectory());
    ASSERT_TRUE(toFolderPage(setup));
    EXPECT_EQ(setup.folderField(), cyrillic);

    const struct {
        std::wstring folder, reason;
    } refusals[] = {
        {cyrillic,
         L"Its name holds a character (the first is U+041F) that the boot file cannot store: "
         L"Corvane can only be installed into a folder whose name uses the characters of "
         L"ISO 8859-1 (Western European letters)."},
        {semicolon,
         L"Its name holds a semicolon, which separates the entries of Java's class path."},
    };
    for (const auto& refusal : refusals) {
        ASSERT_TRUE(setup.waitForPage(kChooseFolder, kNext));
        ASSERT_TRUE(setup.enterFolder(refusal.folder));
        setup.press(IDOK);
        const auto box = setup.answerBox(IDOK);
        ASSERT_TRUE(box.has_value());
        EXPECT_EQ(box->caption, L"Corvane Setup");
        EXPECT_EQ(box->text, L"Corvane cannot be installed into\r\n" + refusal.folder +
                                 L"\r\n\r\n" + refusal.reason +
                                 L"\r\n\r\nPlease choose another folder.");
        EXPECT_EQ(box->icon, e2e::BoxIcon::Error);
        EXPECT_EQ(box->buttons, std::vector<std::wstring>{L"OK"});
    }

    ASSERT_TRUE(setup.waitForPage(kChooseFolder, kNext));
    ASSERT_TRUE(installFromFolderPage(setup, kFolder));
    ASSERT_TRUE(setup.setCheckBox(kRun, false));
    setup.press(IDOK);
    EXPECT_EQ(setup.exitCode(), 0u);
    EXPECT_EQ(readBytes(kFolder + L"\\corvane.boot"), kBootFile);
    EXPECT_EQ(machineString(kUninstallKey, L"InstallLocation"), kFolder);
    EXPECT_FALSE(exists(cyrillic));
    EXPECT_FALSE(exists(semicolon));
}

// The folder page offers an earlier installation's folder as it was, and a
// folder typed with a trailing backslash is installed into under its own name.
TEST_F(Setup, TheFolderPageTakesFoldersWithoutATrailingBackslash) {
    ASSERT_EQ(install(testSetup(), kFolder).exitCode, 0u);
    SetupPages setup(testSetup(), L"", testsDirectory());
    ASSERT_TRUE(toFolderPage(setup));
    EXPECT_EQ(setup.folderField(), kFolder);

    ASSERT_TRUE(installFromFolderPage(setup, kTypedFolder + L"\\"));
    ASSERT_TRUE(setup.setCheckBox(kRun, false));
    setup.press(IDOK);
    EXPECT_EQ(setup.exitCode(), 0u);
    EXPECT_EQ(machineString(kUninstallKey, L"InstallLocation"), kTypedFolder);
    EXPECT_EQ(readBytes(kTypedFolder + L"\\corvane.boot"),
              "# Written by the Corvane setup for this folder.\r\n"
              "install_dir=C:\\Corvane Typed\\app\\2.0.0.0\\lib\r\n"
              "jrehome=C:\\Corvane Typed\\app\\2.0.0.0\\jre\r\n"
              "lib-classpath=corvane-app.jar;corvane-incoming.jar\r\n"
              "default_options=-XX:SharedArchiveFile=\"C:\\Corvane Typed\\app\\2.0.0.0\\corvane.jsa\"\r\n");
}

// A folder chosen on the folder page that holds someone else's files is not installed
// into: the setup offers a folder of its own inside it, and without that the user stays
// on the page.
TEST_F(Setup, WithItsPagesAFolderOfSomeoneElsesIsOfferedWithAFolderOfItsOwn) {
    const std::wstring others = L"C:\\Andere";
    writeBytes(others + L"\\notes.txt", "someone's notes");
    SetupPages setup(testSetup(), L"", testsDirectory());
    ASSERT_TRUE(toFolderPage(setup));
    for (const int answer : {IDNO, IDYES}) {
        ASSERT_TRUE(setup.waitForPage(kChooseFolder, kNext));
        ASSERT_TRUE(setup.enterFolder(others));
        setup.press(IDOK);
        const auto box = setup.answerBox(answer);
        ASSERT_TRUE(box.has_value());
        EXPECT_EQ(box->caption, L"Corvane Setup");
        EXPECT_EQ(box->text,
                  L"C:\\Andere\r\n\r\nThis folder holds files that Corvane did not put there. "
                  L"Corvane is installed only into an empty folder or into a folder of its own, so "
                  L"that uninstalling it removes nothing of yours.\r\n\r\nInstall into "
                  L"C:\\Andere\\Corvane instead?");
        EXPECT_EQ(box->icon, e2e::BoxIcon::Warning);
        EXPECT_EQ(box->buttons, (std::vector<std::wstring>{L"&Yes", L"&No"}));
    }
    ASSERT_TRUE(setup.waitForPage(kChooseComponents, kInstall));
    setup.press(IDOK);
    ASSERT_TRUE(setup.waitForPage(kCompleting, kFinish)) << testing::PrintToString(setup.texts());
    ASSERT_TRUE(setup.setCheckBox(kRun, false));
    setup.press(IDOK);
    EXPECT_EQ(setup.exitCode(), 0u);
    EXPECT_EQ(machineString(kUninstallKey, L"InstallLocation"), kAsciiFolder);
    EXPECT_EQ(readBytes(others + L"\\notes.txt"), "someone's notes");
    EXPECT_EQ(entryNames(others), (std::vector<std::wstring>{L"Corvane", L"notes.txt"}));
}

// A silent setup whose /D= NSIS did not take as the folder would install into
// the default folder without a word; one whose folder took in the options
// behind it, into a folder no one asked for. Both end with 5 before they write
// anything.
TEST_F(Setup, ASilentSetupRefusesAFolderOptionItDidNotTake) {
    const struct {
        const char* name;
        std::wstring arguments;
    } cases[] = {
        {"quoted", L"/S \"/D=" + kTypedFolder + L"\""},
        {"in lower case", L"/S /d=" + kTypedFolder},
        {"another option behind it", L"/S /D=" + kTypedFolder + L" /NCRC"},
        {"/S behind it", L"/D=" + kTypedFolder + L" /S"},
        {"the scope behind it", L"/S /D=" + kTypedFolder + L" /CurrentUser"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RunOutcome outcome = runSetup(testSetup(), c.arguments);
        EXPECT_EQ(outcome.exitCode, 5u) << describe(outcome);
        EXPECT_TRUE(outcome.boxes.empty()) << describe(outcome);
        EXPECT_FALSE(exists(kTypedFolder));
        EXPECT_FALSE(exists(kDefaultFolder));
        expectNothingInstalled();
    }
}

// The uninstaller with its pages: it asks, removes, and says it is done.
TEST_F(Setup, TheUninstallerWithItsPagesConfirmsRemovesAndFinishes) {
    ASSERT_EQ(install(testSetup(), kFolder).exitCode, 0u);
    // _?= keeps the uninstaller from handing over to a copy of itself, so that
    // its pages are its own; it then leaves itself in the folder.
    SetupPages uninstaller(kFolder + L"\\uninstall.exe", L"_?=" + kFolder, testsDirectory());
    ASSERT_TRUE(uninstaller.waitForPage(L"Uninstall Corvane", L"&Uninstall"));
    uninstaller.capture(L"uninstall-confirm");
    uninstaller.press(IDOK);
    ASSERT_TRUE(uninstaller.waitForPage(L"Completing Corvane Uninstall", kFinish));
    const std::vector<std::wstring> texts = uninstaller.texts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(),
                         L"Corvane has been removed from your computer.\r\n\r\n"
                         L"Click Finish to close the uninstaller."),
              1);
    for (const std::wstring& text : texts)
        EXPECT_EQ(text.find(L"Setup"), std::wstring::npos) << text;
    uninstaller.capture(L"uninstall-finish");
    uninstaller.press(IDOK);
    EXPECT_EQ(uninstaller.exitCode(), 0u);
    // A copy of the uninstaller removes it and the folder once it has ended.
    EXPECT_TRUE(waitUntilGone(kFolder));
    expectNothingInstalled();
}

// Files in use cannot be replaced: while the application runs (the launcher's
// mutex exists) the setup and the uninstaller change nothing.
TEST_F(Setup, WhileTheApplicationRunsNothingIsChanged) {
    RecordedJava java;
    ASSERT_EQ(install(testSetup(), kFolder).exitCode, 0u);
    const std::string editedBoot = kBootFile + "# edited by hand\r\n";
    writeBytes(kFolder + L"\\corvane.boot", editedBoot);
    const ShellOpen application(document(L"open.corvanedoc", "open"));
    ASSERT_TRUE(java.waitForStart());

    // The uninstall commands as the list of installed programs holds them: with
    // _?=, which keeps the uninstaller from handing over to a copy of itself, so
    // that its own exit code comes back.
    const std::wstring uninstaller = kFolder + L"\\uninstall.exe";
    const auto quiet = splitCommand(machineString(kUninstallKey, L"QuietUninstallString"));
    const auto withPages = splitCommand(machineString(kUninstallKey, L"UninstallString"));
    ASSERT_EQ(quiet.first, uninstaller);
    ASSERT_EQ(withPages.first, uninstaller);
    const struct {
        const char* name;
        std::wstring program, arguments;
        int answer;
        const wchar_t* boxCaption;  // nullptr: no box
    } cases[] = {
        {"silent setup", testSetup(), L"/S /D=" + kFolder, IDOK, nullptr},
        {"setup with its pages, the user cancels", testSetup(), L"", IDCANCEL, L"Corvane Setup"},
        {"the quiet uninstall command", quiet.first, quiet.second, IDOK, nullptr},
        {"the uninstall command, the user cancels", withPages.first, withPages.second, IDCANCEL,
         L"Corvane Uninstall"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RunOutcome outcome = runSetup(c.program, c.arguments, c.answer);
        EXPECT_EQ(outcome.exitCode, 4u) << describe(outcome);
        if (c.boxCaption != nullptr) {
            ASSERT_EQ(outcome.boxes.size(), 1u) << describe(outcome);
            const e2e::SeenBox& box = outcome.boxes[0];
            EXPECT_EQ(box.caption, c.boxCaption);
            EXPECT_EQ(box.text,
                      L"Corvane is running, for you or for another user of this computer. Its files "
                      L"cannot be changed while it runs.\r\n\r\nClose every Corvane window, then press "
                      L"Retry. If another user runs it, that user has to close it or sign out first.");
            EXPECT_EQ(box.icon, e2e::BoxIcon::Warning);
            EXPECT_EQ(box.buttons, (std::vector<std::wstring>{L"&Retry", L"Cancel"}));
        } else {
            EXPECT_TRUE(outcome.boxes.empty()) << describe(outcome);
        }
        EXPECT_EQ(readBytes(kFolder + L"\\corvane.boot"), editedBoot);
        EXPECT_TRUE(exists(kFolder + L"\\bin\\corvane.exe"));
        EXPECT_TRUE(exists(uninstaller));
        EXPECT_TRUE(machineKeyExists(kUninstallKey));
    }

    java.release();
    EXPECT_EQ(application.waitForExit(), 0u);
}

// Another user's running application shows only as the machine-wide name, held
// by their launcher (Wine runs one user, so a program here holds it alone). A
// reinstallation of the version that runs waits for it, also when that mutex keeps
// this user out, as an older launcher's does: on Windows opening it then fails with
// access denied, which the setup counts as running. (Wine lets anyone open a mutex to
// wait on it, whatever its access list says, so here the second case opens it.)
// Another version installs beside it (tests/installer/update_test.cpp).
TEST_F(Setup, WhileAnotherUsersApplicationRunsItsVersionIsNotReinstalled) {
    const struct {
        const char* who;
        bool openToThisUser;
    } holders[] = {{"a launcher of another user", true},
                   {"an older launcher of another user, whose mutex keeps this user out", false}};
    ASSERT_EQ(install(testSetup(), kFolder).exitCode, 0u);
    const std::wstring before = folderListing(kFolder);
    for (const auto& holder : holders) {
        SCOPED_TRACE(holder.who);
        const wchar_t* const name = e2e::kMachineWideMutexName;
        const HANDLE held = holder.openToThisUser ? ::CreateMutexW(nullptr, FALSE, name)
                                                  : HANDLE(testing_support::createLockedMutex(name));
        ASSERT_NE(held, nullptr);
        const RunOutcome outcome = runSetup(testSetup(), L"/S /D=" + kFolder);
        ::CloseHandle(held);
        EXPECT_EQ(outcome.exitCode, 4u) << describe(outcome);
        EXPECT_EQ(folderListing(kFolder), before);
    }
}

// On a German system (this fixture runs apart, under LC_ALL=de_DE.UTF-8, from
// which Wine takes each program's language) the setup speaks German: NSIS's
// own texts and ours. The host has no German locale, so Wine takes file names
// as ASCII there: these tests keep to ASCII folders and documents.
class SetupOnAGermanSystem : public Setup {
  protected:
    void SetUp() override {
        ASSERT_EQ(::GetUserDefaultUILanguage(), MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN))
            << "run with LC_ALL=de_DE.UTF-8";
    }
};

TEST_F(SetupOnAGermanSystem, ThePagesAndTheSetupsOwnMessagesAreInGerman) {
    const std::wstring semicolon = kRefusedFolders[3].folder;
    SetupPages setup(testSetup(), L"/D=" + semicolon, testsDirectory());
    ASSERT_TRUE(setup.waitForPage(L"Willkommen zur Installation\r\nvon Corvane", L"&Weiter >"));
    setup.press(IDOK);
    ASSERT_TRUE(setup.waitForPage(L"Benutzer ausw\u00e4hlen", L"&Weiter >"));
    EXPECT_EQ(setup.option(L"F\u00fcr &alle Benutzer dieses Computers"), true);
    EXPECT_EQ(setup.option(L"&Nur f\u00fcr mich"), false);
    setup.capture(L"setup-scope-de");
    setup.press(IDOK);
    ASSERT_TRUE(setup.waitForPage(L"Zielverzeichnis ausw\u00e4hlen", L"&Weiter >"));
    setup.press(IDOK);
    const auto box = setup.answerBox(IDOK);
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(box->caption, L"Installation von Corvane");
    EXPECT_EQ(box->text, L"Corvane kann nicht installiert werden in\r\n" + semicolon +
                             L"\r\n\r\nSein Name enth\u00e4lt ein Semikolon, das die Eintr\u00e4ge "
                             L"des Java-Klassenpfads trennt.\r\n\r\nBitte w\u00e4hlen Sie einen "
                             L"anderen Ordner.");

    ASSERT_TRUE(setup.waitForPage(L"Zielverzeichnis ausw\u00e4hlen", L"&Weiter >"));
    ASSERT_TRUE(setup.enterFolder(kTypedFolder));
    setup.press(IDOK);
    ASSERT_TRUE(setup.waitForPage(L"Komponenten ausw\u00e4hlen", L"&Installieren"));
    const std::vector<std::wstring> texts = setup.texts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), L"Corvane 2.0.0.0"), 1);
    setup.press(IDOK);
    ASSERT_TRUE(setup.waitForPage(L"Die Installation von Corvane wird abgeschlossen",
                                  L"&Fertigstellen"));
    ASSERT_TRUE(setup.setCheckBox(L"Corvane ausf\u00fchren", false));
    setup.press(IDOK);
    EXPECT_EQ(setup.exitCode(), 0u);
    EXPECT_EQ(machineString(kUninstallKey, L"InstallLocation"), kTypedFolder);
}

TEST_F(SetupOnAGermanSystem, TheJavaPageIsInGerman) {
    SetupPages setup(plainSetup(), L"/D=" + kTypedFolder, testsDirectory());
    for (const std::wstring& title :
         {std::wstring(L"Willkommen zur Installation\r\nvon Corvane"),
          std::wstring(L"Benutzer ausw\u00e4hlen"), std::wstring(L"Zielverzeichnis ausw\u00e4hlen")}) {
        ASSERT_TRUE(setup.waitForPage(title, L"&Weiter >"));
        setup.press(IDOK);
    }
    ASSERT_TRUE(setup.waitForPage(L"Komponenten ausw\u00e4hlen", L"&Installieren"));
    setup.press(IDOK);
    ASSERT_TRUE(setup.waitForPage(L"Java-Laufzeitumgebung ben\u00f6tigt", L"&Weiter >"));
    const std::vector<std::wstring> texts = setup.texts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(),
                         L"Corvane ist installiert, l\u00e4uft aber mit Java, und auf diesem Computer "
                         L"wurde keine Java-Laufzeitumgebung gefunden: In den Systemordnern und den "
                         L"Ordnern des PATH liegt kein javaw.exe.\r\n\r\nBitte installieren Sie eine "
                         L"Java-Laufzeitumgebung f\u00fcr 64-Bit-Windows, Java 11 oder neuer, und "
                         L"lassen Sie sie von ihrer Installation in den PATH eintragen. Starten Sie "
                         L"dann Corvane."),
              1);
    setup.capture(L"setup-java-missing-de");
    setup.press(IDOK);
    ASSERT_TRUE(setup.waitForPage(L"Die Installation von Corvane wird abgeschlossen",
                                  L"&Fertigstellen"));
    EXPECT_EQ(setup.checkBox(L"Corvane ausf\u00fchren"), false);
    setup.press(IDOK);
    EXPECT_EQ(setup.exitCode(), 0u);
}

TEST_F(SetupOnAGermanSystem, TheUninstallersLastPageIsInGerman) {
    ASSERT_EQ(install(plainSetup(), kTypedFolder).exitCode, 0u);
    SetupPages uninstaller(kTypedFolder + L"\\uninstall.exe", L"_?=" + kTypedFolder, testsDirectory());
    ASSERT_TRUE(uninstaller.waitForPage(L"Deinstallation von Corvane", L"&Deinstallieren"));
    uninstaller.press(IDOK);
    ASSERT_TRUE(uninstaller.waitForPage(L"Die Deinstallation von Corvane wird abgeschlossen",
                                        L"&Fertigstellen"));
    const std::vector<std::wstring> texts = uninstaller.texts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(),
                         L"Corvane wurde von Ihrem Computer entfernt.\r\n\r\n"
                         L"Klicken Sie auf Fertigstellen, um die Deinstallation zu beenden."),
              1);
    uninstaller.press(IDOK);
    EXPECT_EQ(uninstaller.exitCode(), 0u);
    EXPECT_TRUE(waitUntilGone(kTypedFolder));
}

TEST_F(SetupOnAGermanSystem, WhileTheApplicationRunsTheSetupAsksInGerman) {
    RecordedJava java;
    ASSERT_EQ(install(testSetup(), kTypedFolder).exitCode, 0u);
    const ShellOpen application(document(L"offen.corvanedoc", "offen"));
    ASSERT_TRUE(java.waitForStart());

    const RunOutcome outcome = runSetup(testSetup(), L"", IDCANCEL);
    EXPECT_EQ(outcome.exitCode, 4u) << describe(outcome);
    ASSERT_EQ(outcome.boxes.size(), 1u) << describe(outcome);
    EXPECT_EQ(outcome.boxes[0].caption, L"Installation von Corvane");
    EXPECT_EQ(outcome.boxes[0].text,
              L"Corvane l\u00e4uft, f\u00fcr Sie oder f\u00fcr einen anderen Benutzer dieses "
              L"Computers. Seine Dateien k\u00f6nnen nicht ge\u00e4ndert werden, solange es "
              L"l\u00e4uft.\r\n\r\nSchlie\u00dfen Sie alle Fenster von Corvane und klicken Sie "
              L"dann auf Wiederholen. L\u00e4uft es f\u00fcr einen anderen Benutzer, muss dieser "
              L"es zuerst schlie\u00dfen oder sich abmelden.");

    java.release();
    EXPECT_EQ(application.waitForExit(), 0u);
}

}  // namespace
}  // namespace corvane::setup_tests
