/*
 * Drives checkInstallation against a fake machine and looks at what it leaves behind: a fatal box
 * with its exit code, the two JRE outputs and the current directory. The fixture lays out a small
 * tree on C:, and check() turns the exception that stands for the end of the process into an
 * optional code, so a test can go on after a fatal end. The directories tried are read back from
 * the fake's call log. One fixture serves all rows of a table, so each loop resets what an earlier
 * row may have left.
 */
#include "launcher/installation_check.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "launcher/fatal_error.h"
#include "platform/fake/fake_platform.h"

namespace corvane {
namespace {

const std::wstring kReportTail = L"\nPlease reinstall the application";

class InstallationCheck : public testing::Test {
protected:
    InstallationCheck() : platform(machine), disk(platform) {
        machine.addVolume(L"C:");
        machine.addDirectory(L"C:\\App\\jre");
        machine.addDirectory(L"C:\\App\\bin");
        machine.addFile(L"C:\\App\\readme.txt", "x");
        platform.currentDirectoryPath = L"C:\\App\\bin";
        platform.errorTexts[2] = L"File not found.\r\n";
    }

    // Runs the check; the code of the fatal end, or nothing when it returned.
    std::optional<ErrorCode> check(const std::wstring& installDir, const std::wstring& jre) {
        settings.installDir = installDir;
        settings.jreHome = jre;
        try {
            checkInstallation(platform, disk, settings, jreHome, jreConfigured);
        } catch (const fake::ProcessExit& exit) {
            return exit.code;
        }
        return std::nullopt;
    }

    // The directories tried: a probe names its directory with a trailing backslash.
    std::vector<std::wstring> probes() const {
        std::vector<std::wstring> tried;
        const std::wstring prefix = L"setCurrentDirectory(";
        // The character before the closing parenthesis tells a probe from other moves. In
        // "setCurrentDirectory(C:\App\)" it is a backslash, and cutting off the 20 characters of
        // prefix and the parenthesis leaves "C:\App\". A call naming C:\App\bin ends in "n" and is
        // passed over. The length test demands at least one character of path.
        for (const auto& call : platform.fileCalls)
            if (call.rfind(prefix, 0) == 0 && call.size() > prefix.size() + 1 && call[call.size() - 2] == L'\\')
                tried.push_back(call.substr(prefix.size(), call.size() - prefix.size() - 1));
        return tried;
    }

    // Declaration order matters here: platform is constructed from machine and disk from platform,
    // so each must stay below the one it takes.
    fake::FakeMachine machine;
    fake::FakePlatform platform;
    CDiskObject disk;
    LauncherSettings settings;
    std::wstring jreHome;
    bool jreConfigured = false;
};

TEST_F(InstallationCheck, FailedCheckIsFatalWithTheSettingAsWritten) {
    struct Case {
        std::wstring installDir, jre;
        std::wstring message;
        // Differs from the exit code in the last row alone: a fatal end with last error 0 prints 0
        // but exits with 1, so the failure cannot pass for success.
        ErrorCode code;  // as the box prints it
        ErrorCode exit;
    };
    // Code 2 means the last component is missing, 3 that a directory above it is missing too, as
    // with nowhere in nowhere/x. The pair ".." and "jre" fails although C:\App\jre exists, because
    // both settings are resolved from C:\App\bin.
    const Case cases[] = {
        {L"C:\\Missing", L"", L"Could not find installation directory at:\nC:\\Missing", 2, 2},
        {L"C:\\App\\readme.txt", L"", L"Could not find installation directory at:\nC:\\App\\readme.txt", 123, 123},
        // Only the installation directory is reported when both are missing.
        {L"C:\\Missing", L"C:\\NoJre", L"Could not find installation directory at:\nC:\\Missing", 2, 2},
        {L"C:\\App", L"C:\\NoJre", L"Could not find JRE at:\n\nC:\\NoJre", 2, 2},
        {L"C:\\App", L"C:\\App\\readme.txt", L"Could not find JRE at:\n\nC:\\App\\readme.txt", 123, 123},
        // Relative and forward-slash settings are probed qualified, reported as written.
        {L"nowhere/x", L"", L"Could not find installation directory at:\nnowhere/x", 3, 3},
        {L"..", L"jre", L"Could not find JRE at:\n\njre", 2, 2},
        // A JRE home whose text breaks the character rule is not probed at all.
        {L"C:\\App", L"C:\\J*", L"Could not find JRE at:\n\nC:\\J*", 0, 1},
    };
    for (const Case& c : cases) {
        platform.messages.clear();
        // The last row expects 0 without any probe to set it, so a code left by the row before
        // would show up in its box.
        platform.threadLastError = 0;
        jreHome.clear();
        jreConfigured = false;
        EXPECT_EQ(check(c.installDir, c.jre), c.exit) << c.installDir << L" " << c.jre;
        ASSERT_EQ(platform.messages.size(), 1u);
        const fake::RecordedMessage& box = platform.messages[0];
        EXPECT_EQ(box.caption, L"Error");
        EXPECT_EQ(box.style, MessageStyle::Error);
        const std::wstring head = c.message + L"\ncorvane launcher failed with error " + std::to_wstring(c.code);
        // Only the start, up to the code, and the tail are compared; the system's text for the
        // code lies between them.
        EXPECT_EQ(box.text.rfind(head, 0), 0u) << box.text;
        EXPECT_EQ(box.text.substr(box.text.size() - kReportTail.size()), kReportTail);
        // Probing moves the current directory, so a failed check has to put it back as well.
        EXPECT_EQ(platform.currentDirectoryPath, L"C:\\App\\bin");
        if (c.message.rfind(L"Could not find installation", 0) == 0) {
            // The JRE home is not taken over, nor looked at.
            EXPECT_TRUE(jreHome.empty());
            EXPECT_FALSE(jreConfigured);
        }
    }
}

// An empty setting fails without a single file call, even though the JRE given is a good one.
// Error 0 has no text here, so the tail follows the colon and blank directly.
TEST_F(InstallationCheck, EmptyInstallationDirectoryLeavesAnEmptyLine) {
    platform.threadLastError = 0;
    EXPECT_EQ(check(L"", L"C:\\App\\jre"), 1u);
    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_EQ(platform.messages[0].text,
              L"Could not find installation directory at:\n\ncorvane launcher failed with error 0: " + kReportTail);
    EXPECT_TRUE(platform.fileCalls.empty());
}

TEST_F(InstallationCheck, PassingCheckSetsTheJreHomeUnchanged) {
    struct Case {
        std::wstring installDir, jre;
        std::vector<std::wstring> probes;
    };
    // "../jre" must give C:\App\jre, which holds only when it is resolved from C:\App\bin; from
    // the installation directory just probed it would be C:\jre.
    const Case cases[] = {
        {L"C:\\App", L"C:\\App\\jre", {L"C:\\App\\", L"C:\\App\\jre\\"}},
        {L"C:\\App", L"C:\\App\\jre\\", {L"C:\\App\\", L"C:\\App\\jre\\"}},
        {L"C:\\App", L"", {L"C:\\App\\"}},
        {L"..", L"C:/App/jre", {L"C:\\App\\", L"C:\\App\\jre\\"}},
        {L"C:/App/", L"../jre", {L"C:\\App\\", L"C:\\App\\jre\\"}},
    };
    for (const Case& c : cases) {
        platform.fileCalls.clear();
        // Whatever the two held before, the check sets both.
        jreHome = L"stale";
        // Starts as the opposite of the value expected below, so a check that left the flag alone
        // would fail.
        jreConfigured = c.jre.empty();
        EXPECT_EQ(check(c.installDir, c.jre), std::nullopt) << c.installDir << L" " << c.jre;
        EXPECT_EQ(jreHome, c.jre);
        EXPECT_EQ(jreConfigured, !c.jre.empty());
        EXPECT_EQ(probes(), c.probes) << c.installDir << L" " << c.jre;
        EXPECT_TRUE(platform.messages.empty());
        EXPECT_EQ(platform.currentDirectoryPath, L"C:\\App\\bin");
    }
}

}  // namespace
}  // namespace corvane
