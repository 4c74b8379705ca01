// The real launcher under Wine: the installation directory and the JRE home
// are checked before Java starts.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "installation.h"
#include "launcher_run.h"

namespace corvane::e2e {
namespace {

// Part of each boot file here, because an empty classpath is a fatal error of its own and would
// hide the result under test. The jar need not exist for Java to be started.
const std::string kClasspath = "lib-classpath=lib\\a.jar\n";

// The fixture's paths are ASCII.
std::string narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

std::wstring withForwardSlashes(std::wstring path) {
    std::replace(path.begin(), path.end(), L'\\', L'/');
    return path;
}

// The ASSERT leaves this helper but not the calling test, so callers must check that there is a
// box before they index boxes[0].
void expectOneBox(const RunOutcome& outcome, BoxIcon icon) {
    EXPECT_FALSE(outcome.timedOut);
    ASSERT_EQ(outcome.boxes.size(), 1u);
    EXPECT_EQ(outcome.boxes[0].caption, L"Error");
    EXPECT_EQ(outcome.boxes[0].icon, icon);
    EXPECT_EQ(outcome.boxes[0].buttons, std::vector<std::wstring>{L"OK"});
}

TEST(InstallationCheck, FailedCheckEndsTheLauncherWithItsMessage) {
    // Zero can serve as the marker because a failed check must not end with exit code 0, which the
    // loop below tests separately.
    constexpr DWORD kAnyCode = 0;  // whatever the thread's last error is at the time
    struct Case {
        std::string boot;  // "<root>" stands for the installation's root
        std::wstring message;
        DWORD exitCode;
    };
    // The codes tell the failures apart: 2 when just the last part of the path is missing, 3 when
    // a parent is missing too, as "no" is in "no/such", and ERROR_INVALID_NAME when the path leads
    // to a file.
    const Case cases[] = {
        {"install_dir=<root>\\missing\n", L"Could not find installation directory at:\n<root>\\missing", 2},
        {"install_dir=<root>\\corvane.boot\n", L"Could not find installation directory at:\n<root>\\corvane.boot",
         ERROR_INVALID_NAME},
        // No setting: the message ends in its line feed, so an empty line follows.
        {"jrehome=<root>\\jre\n", L"Could not find installation directory at:\n", kAnyCode},
        // Only the installation directory is reported when both are missing.
        {"install_dir=<root>\\missing\njrehome=<root>\\nojre\n",
         L"Could not find installation directory at:\n<root>\\missing", 2},
        {"install_dir=<root>\njrehome=<root>\\nojre\n", L"Could not find JRE at:\n\n<root>\\nojre", 2},
        {"install_dir=<root>\njrehome=<root>\\lib\\a.jar\n", L"Could not find JRE at:\n\n<root>\\lib\\a.jar",
         ERROR_INVALID_NAME},
        // Probed below the starting folder, reported as written.
        {"install_dir=no/such\n", L"Could not find installation directory at:\nno/such", 3},
    };
    for (const Case& c : cases) {
        // A new installation for each case gives an empty report, so the check for no starts
        // speaks of this case alone.
        Installation installation;
        installation.writeFile(L"lib\\a.jar", "jar");
        const std::string root = narrow(installation.root());
        // Backslashes are ordinary characters in a regex replacement, so the root goes in without
        // escaping.
        installation.writeBoot(std::regex_replace(c.boot, std::regex("<root>"), root) + kClasspath);
        const std::wstring message = std::regex_replace(c.message, std::wregex(L"<root>"), installation.root());

        const RunOutcome outcome = installation.run();
        SCOPED_TRACE(c.boot);
        expectOneBox(outcome, BoxIcon::Error);
        if (outcome.boxes.empty()) continue;
        const std::wstring& text = outcome.boxes[0].text;
        // Compares just the beginning, up to the error number, since the number and the system's
        // text after it vary.
        EXPECT_EQ(text.rfind(message + L"\ncorvane launcher failed with error ", 0), 0u) << text;
        EXPECT_NE(outcome.exitCode, 0u);
        // Ties the exit code to the number shown to the user: a text with "error 3: " must go with
        // exit code 3, and one with "error 0: " with 1.
        EXPECT_EQ(outcome.exitCode, exitCodeNamedIn(text));
        if (c.exitCode != kAnyCode) {
            EXPECT_EQ(outcome.exitCode, c.exitCode);
        }
        EXPECT_TRUE(installation.standInStarts().empty());
    }
}

// The blank in "Program Files" must survive twice: in the unquoted boot setting and in the command
// line, where quotes keep the program from being split at it.
TEST(InstallationCheck, JreHomeWithBlanksStartsItsJavaw) {
    Installation installation;
    installation.makeDirectory(L"Program Files");
    installation.makeDirectory(L"Program Files\\Java");
    installation.makeDirectory(L"Program Files\\Java\\bin");
    installation.placeStandIn(L"Program Files\\Java\\bin");
    const std::string root = narrow(installation.root());
    installation.writeBoot("install_dir=" + root + "\njrehome=" + root + "\\Program Files\\Java\n" + kClasspath);

    const RunOutcome outcome = installation.run();
    EXPECT_EQ(outcome.exitCode, 0u);
    EXPECT_TRUE(outcome.boxes.empty()) << describe(outcome);
    const auto starts = installation.standInStarts();
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].module, installation.path(L"Program Files\\Java\\bin\\javaw.exe"));
    const std::wstring program = L"\"" + installation.path(L"Program Files\\Java\\bin\\javaw") + L"\" ";
    EXPECT_EQ(starts[0].commandLine.rfind(program, 0), 0u) << starts[0].commandLine;
}

// The check is satisfied by an existing JRE folder, so the missing javaw.exe shows up when the
// process is created. That failure has a box without an icon and exit code 0, unlike the fatal
// errors of a failed check.
TEST(InstallationCheck, JreHomeWithoutJavawPassesAndTheStartFails) {
    Installation installation;
    installation.makeDirectory(L"emptyjre");
    const std::string root = narrow(installation.root());
    installation.writeBoot("install_dir=" + root + "\njrehome=" + root + "\\emptyjre\n" + kClasspath);

    const RunOutcome outcome = installation.run();
    EXPECT_EQ(outcome.exitCode, 0u);
    expectOneBox(outcome, BoxIcon::None);
    if (!outcome.boxes.empty()) {
        // Accepts any code without a leading zero; regex_match must cover the whole text, so the
        // final line feed is tested as well.
        EXPECT_TRUE(std::regex_match(outcome.boxes[0].text, std::wregex(L"CreateProcess failed \\([1-9][0-9]*\\)\n")))
            << outcome.boxes[0].text;
    }
    EXPECT_TRUE(installation.standInStarts().empty());
}

// Settings are resolved to find folders but go into the command line as written. With "inst" the
// classpath holds "inst\lib\a.jar", while Java's working directory is the full path of that
// folder.
TEST(InstallationCheck, RelativeAndForwardSlashSettingsKeepTheirText) {
    struct Case {
        std::wstring fromFolder;
        // An empty jreHome leaves the jrehome line out of the boot file, and the launcher then
        // starts the bare "javaw" found through PATH.
        std::wstring installDir, jreHome;
        std::wstring program;  // the Java executable as the command line gives it
        std::wstring module;   // the javaw.exe that ran, relative to the root
        std::wstring directory;
    };
    Installation installation;
    const std::wstring root = installation.root();
    installation.makeDirectory(L"inst");
    installation.makeDirectory(L"my jre");
    installation.makeDirectory(L"my jre\\bin");
    installation.placeStandIn(L"my jre\\bin");
    // In the first case the launcher starts in bin, so ".." means the root. The appended
    // "\bin\javaw" keeps its backslashes even behind a setting written with forward slashes.
    const Case cases[] = {
        {L"bin", L"..", withForwardSlashes(root) + L"/jre", withForwardSlashes(root) + L"/jre\\bin\\javaw",
         L"jre\\bin\\javaw.exe", root},
        {L"", withForwardSlashes(root), L"", L"javaw", L"jre\\bin\\javaw.exe", root},
        // Both relative to the starting folder: the JRE that the check found
        // there is the one that runs, although Java starts in "inst".
        {L"", L"inst", L"my jre", L"my jre\\bin\\javaw", L"my jre\\bin\\javaw.exe", root + L"\\inst"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(narrow(c.installDir));
        std::string boot = "install_dir=" + narrow(c.installDir) + "\n" + kClasspath;
        if (!c.jreHome.empty()) boot += "jrehome=" + narrow(c.jreHome) + "\n";
        installation.writeBoot(boot);
        // The cases share one installation and the report grows with each start. Without this the
        // second case would count two starts instead of one.
        removeTree(installation.path(L"javaw-report.txt"));

        const RunOutcome outcome = installation.run(L"", c.fromFolder);
        EXPECT_EQ(outcome.exitCode, 0u);
        EXPECT_TRUE(outcome.boxes.empty()) << describe(outcome);
        const auto starts = installation.standInStarts();
        ASSERT_EQ(starts.size(), 1u);
        EXPECT_EQ(starts[0].module, installation.path(c.module));
        // No default options are set, hence two blanks between the program and the heap option.
        EXPECT_EQ(starts[0].commandLine, L"\"" + c.program + L"\"  " + expectedHeapOption() + L" -classpath \"" +
                                             c.installDir + L"\\lib\\a.jar\" com.qel.corvane.Corvane");
        EXPECT_EQ(starts[0].directory, c.directory);
    }
}

}  // namespace
}  // namespace corvane::e2e
