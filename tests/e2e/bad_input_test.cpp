// Bad input to the real launcher under Wine: values that look like format
// directives, a megabyte boot line, the longest command line, long document
// paths, device names and a box text past 410 characters. Each ends in a
// clear box or the documented silence, never in a hang or a crash.
#include <windows.h>

#include <gtest/gtest.h>

#include "incoming.h"
#include "installation.h"
#include "launcher_run.h"

namespace corvane::e2e {
namespace {

std::wstring systemText(DWORD code);

// The whole text of the box that a failed installation check shows.
std::wstring checkFailureText(const std::wstring& message, DWORD code) {
    return message + L"\ncorvane launcher failed with error " + std::to_wstring(code) + L": " +
           systemText(code) + L"\nPlease reinstall the application";
}

std::wstring systemText(DWORD code) {
    wchar_t* buffer = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, LANG_USER_DEFAULT, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
    const std::wstring text = length > 0 ? std::wstring(buffer, length) : std::wstring();
    ::LocalFree(buffer);
    return text;
}

std::string narrow(const std::wstring& ascii) {
    return std::string(ascii.begin(), ascii.end());
}

using BadInput = WithDocuments;

TEST_F(BadInput, FormatDirectivesInTheInstallDirectoryAreShownLiterally) {
    const std::string installDir = narrow(installation.root()) + "\\%s%n%d%x";
    installation.writeBoot("install_dir=" + installDir + "\nlib-classpath=lib\\a.jar\n");
    const RunOutcome outcome = installation.run();
    EXPECT_EQ(outcome.exitCode, 2u);
    ASSERT_EQ(outcome.boxes.size(), 1u);
    EXPECT_EQ(outcome.boxes[0].caption, L"Error");
    EXPECT_EQ(outcome.boxes[0].text,
              checkFailureText(L"Could not find installation directory at:\n" + wide(installDir), 2));
    EXPECT_TRUE(installation.standInStarts().empty());
}

TEST_F(BadInput, FormatDirectivesInOptionsAndClasspathReachJavaLiterally) {
    installation.writeBoot("install_dir=" + narrow(installation.root()) +
                           "\nlib-classpath=lib\\%s.jar\ndefault_options=-Dx=%s%n%d\n");
    const RunOutcome outcome = installation.run();
    EXPECT_EQ(outcome.exitCode, 0u);
    EXPECT_TRUE(outcome.boxes.empty()) << describe(outcome);
    const auto starts = installation.standInStarts();
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_NE(starts[0].commandLine.find(L" -Dx=%s%n%d -Xmx"), std::wstring::npos);
    EXPECT_NE(starts[0].commandLine.find(L"\\lib\\%s.jar\" com.qel.corvane.Corvane"),
              std::wstring::npos);
}

// A megabyte line is read in pieces: the keys behind it count, and a value
// ends where the first piece of its line ends.
TEST_F(BadInput, MegabyteBootLines) {
    installation.writeBoot(std::string(1 << 20, 'x') + "\n" + goodBoot() +
                           "default_options=-Dv=" + std::string(1 << 20, 'y') + "\n");
    const RunOutcome outcome = installation.run();
    EXPECT_EQ(outcome.exitCode, 0u);
    EXPECT_TRUE(outcome.boxes.empty()) << describe(outcome);
    const auto starts = installation.standInStarts();
    ASSERT_EQ(starts.size(), 1u);
    const std::wstring firstPiece = L"-Dv=" + std::wstring(2047 - 20, L'y');
    EXPECT_NE(starts[0].commandLine.find(L"\" " + firstPiece + L" " + expectedHeapOption() +
                                         L" -classpath"),
              std::wstring::npos);
}

// 32,767 characters with the terminator, the most that Windows passes on:
// every document named on it arrives.
TEST_F(BadInput, LongestCommandLineHandsOverEveryDocument) {
    installation.writeBoot(goodBoot());
    const std::size_t programPart = installation.launcher().size() + 3;  // quoted, and a blank
    std::wstring arguments;
    std::vector<std::wstring> names;
    for (int i = 0;; ++i) {
        const std::wstring name =
            L"document " + std::to_wstring(i) + L" " + std::wstring(30, L'p') + L".txt";
        const std::wstring option = L"-I \"" + name + L"\" ";
        if (programPart + arguments.size() + option.size() > 32766) break;
        document(name, "content " + std::to_string(i));
        arguments += option;
        names.push_back(name);
    }
    arguments.append(32766 - programPart - arguments.size(), L'z');  // an ignored token fills it up
    ASSERT_GT(names.size(), 500u);

    const RunOutcome outcome = installation.run(arguments, L"docs");
    EXPECT_EQ(outcome.exitCode, 0u);
    EXPECT_TRUE(outcome.boxes.empty()) << describe(outcome);
    EXPECT_EQ(installation.standInStarts().size(), 1u);
    for (std::size_t i = 0; i < names.size(); ++i)
        ASSERT_EQ(readBytes(incomingFolder() + L"\\" + names[i]), "content " + std::to_string(i))
            << names[i];
}

// Wine, like Windows with long paths enabled, copies a document whose path
// passes 260 characters; the copy is whole and the documents behind it follow.
TEST_F(BadInput, DocumentPathPast260Characters) {
    installation.writeBoot(goodBoot());
    const std::wstring deep = std::wstring(120, L'a') + L"\\" + std::wstring(120, L'b');
    installation.makeDirectory(L"docs\\" + deep.substr(0, 120));
    installation.makeDirectory(L"docs\\" + deep);
    const std::wstring path = document(deep + L"\\long path.txt", "far down");
    ASSERT_GT(path.size(), 260u);
    const RunOutcome outcome =
        installation.run(L"-I \"" + path + L"\" -I \"" + document(L"after.txt", "after") + L"\"");
    EXPECT_EQ(outcome.exitCode, 0u);
    EXPECT_TRUE(outcome.boxes.empty()) << describe(outcome);
    EXPECT_EQ(installation.standInStarts().size(), 1u);
    EXPECT_EQ(readBytes(incomingFolder() + L"\\long path.txt"), "far down");
    EXPECT_EQ(readBytes(incomingFolder() + L"\\after.txt"), "after");
}

// A device is no document: its copy fails at once and without a word and
// stops the copies behind it, nothing of its name appears in the incoming
// folder, and the launch goes on.
TEST_F(BadInput, DeviceNamesAreSilentAndDoNotHang) {
    installation.writeBoot(goodBoot());
    document(L"before.txt", "before");
    document(L"after.txt", "after");
    std::size_t starts = 0;
    for (const wchar_t* device :
         {L"CON", L"NUL", L"\\\\.\\CON", L"\\\\.\\NUL", L"CONIN$", L"aux.txt"}) {
        SCOPED_TRACE(device);
        removeTree(incomingFolder());
        const RunOutcome outcome = installation.run(
            L"-I before.txt -I " + std::wstring(device) + L" -I after.txt", L"docs");
        EXPECT_FALSE(outcome.timedOut);
        EXPECT_EQ(outcome.exitCode, 0u);
        EXPECT_TRUE(outcome.boxes.empty()) << describe(outcome);
        EXPECT_EQ(installation.standInStarts().size(), ++starts);
        EXPECT_EQ(readBytes(incomingFolder() + L"\\before.txt"), "before");
        EXPECT_EQ(incomingNames(), std::vector<std::wstring>{L"before.txt"});
    }
}

// The fatal box holds its whole text, here 30 characters past the 410 that
// a fixed buffer would give it.
TEST_F(BadInput, LongBoxTextIsShownWhole) {
    std::wstring installDir = installation.root() + L"\\missing\\";
    const std::wstring fixed = checkFailureText(L"Could not find installation directory at:\n", 3);
    installDir += std::wstring(440 - fixed.size() - installDir.size(), L'm');
    installation.writeBoot("install_dir=" + narrow(installDir) + "\nlib-classpath=lib\\a.jar\n");
    const RunOutcome outcome = installation.run();
    EXPECT_EQ(outcome.exitCode, 3u);
    ASSERT_EQ(outcome.boxes.size(), 1u);
    const std::wstring expected =
        checkFailureText(L"Could not find installation directory at:\n" + installDir, 3);
    EXPECT_EQ(expected.size(), 440u);
    EXPECT_EQ(outcome.boxes[0].text, expected);
}

}  // namespace
}  // namespace corvane::e2e
