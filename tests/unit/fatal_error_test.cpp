/*
 * Checks the report that ends a launch which cannot go on. reportFatalError takes the code from
 * the platform's last error, builds the text from message, operation, code and system text, shows
 * it in one box and ends the process. The fake ends it by throwing ProcessExit, so the tests can
 * go on and look at the recorded box.
 */
#include "launcher/fatal_error.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_platform.h"

namespace corvane {
namespace {

TEST(FatalErrorText, JoinsMessageOperationCodeAndSystemText) {
    struct Case {
        std::wstring message, operation;
        ErrorCode code;
        std::wstring systemText, expected;
    };
    // The signed form is the code less 2^32: 0x80070005 is 2147942405, and 2147942405 - 4294967296
    // = -2147024891.
    const Case cases[] = {
        {L"Unable to open file: D:\\a\\corvane.boot", L"parseConfigFile", 2, L"Not found.\r\n",
         L"Unable to open file: D:\\a\\corvane.boot\nparseConfigFile failed with error 2: Not found.\r\n"
         L"\nPlease reinstall the application"},
        // A message ending in a line feed gives an empty line; no system text ends in ": ".
        {L"Application classpath is missing\n", L"corvane launcher", 0, L"",
         L"Application classpath is missing\n\ncorvane launcher failed with error 0: \n"
         L"Please reinstall the application"},
        // Codes of 2^31 and up are shown as signed numbers.
        {L"m", L"op", 0x80070005u, L"x", L"m\nop failed with error -2147024891: x\nPlease reinstall the application"},
        // Format directives in outside text are plain text.
        {L"%s %n %d", L"op", 3, L"%1", L"%s %n %d\nop failed with error 3: %1\nPlease reinstall the application"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fatalErrorText(c.message, c.operation, c.code, c.systemText), c.expected);
}

// An exit code of 0 would tell the waiting process that the launch went well, so 0 becomes 1 and
// other codes pass unchanged.
TEST(FatalExitCode, IsNeverZero) {
    EXPECT_EQ(fatalExitCode(0), 1u);
    EXPECT_EQ(fatalExitCode(2), 2u);
    EXPECT_EQ(fatalExitCode(0xC0000005u), 0xC0000005u);
}

TEST(ReportFatalError, ShowsOneErrorBoxAndEndsWithTheLastError) {
    fake::FakeMachine machine;
    fake::FakePlatform platform(machine);
    platform.threadLastError = 5;
    platform.errorTexts[5] = L"Access is denied.\r\n";
    try {
        reportFatalError(platform, L"Something", L"op");
        // Reached only if the call returns, which would let the launcher run on after a fatal
        // error.
        FAIL() << "the report must not return";
    } catch (const fake::ProcessExit& exit) {
        EXPECT_EQ(exit.code, 5u);
    }
    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_EQ(platform.messages[0].caption, L"Error");
    EXPECT_EQ(platform.messages[0].style, MessageStyle::Error);
    EXPECT_EQ(platform.messages[0].text,
              L"Something\nop failed with error 5: Access is denied.\r\n\nPlease reinstall the application");
}

TEST(ReportFatalError, LongTextIsShownWhole) {
    fake::FakeMachine machine;
    fake::FakePlatform platform(machine);
    const std::wstring message = L"Unable to open file: C:\\" + std::wstring(600, L'p');
    EXPECT_THROW(reportFatalError(platform, message, L"parseConfigFile"), fake::ProcessExit);
    ASSERT_EQ(platform.messages.size(), 1u);
    // The message alone has 24 + 600 = 624 characters; finding it at position 0 shows that none of
    // it was cut.
    EXPECT_EQ(platform.messages[0].text.rfind(message, 0), 0u);
    EXPECT_GT(platform.messages[0].text.size(), 410u);
}

}  // namespace
}  // namespace corvane
