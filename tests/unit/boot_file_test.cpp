/*
 * Checks how the bytes of a boot file become launcher settings, first on bare bytes and then
 * through a file. The table of cases calls applyBootFileBytes with no platform at all, so a case
 * is nothing but bytes in and settings out. The two tests behind it go through parseConfigFile
 * with the in-memory machine: one reads a file that is there, the other has no file to open, where
 * an error box is recorded and the end of the process arrives as a ProcessExit exception.
 */
#include "launcher/boot_file.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_platform.h"

namespace corvane {
namespace {

struct BootCase {
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char* name;
    // A std::string, so that a case can hold NUL bytes; such cases pass the length as well, since
    // a plain literal would end at the first NUL.
    std::string bytes;
    // Filled by position in the table: default options, JRE home, installation directory, library
    // classpath.
    LauncherSettings expected;
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of BootCase; failures
// then show the case's name instead of a dump of its bytes.
void PrintTo(const BootCase& c, std::ostream* os) { *os << c.name; }

class BootFileReading : public testing::TestWithParam<BootCase> {};

TEST_P(BootFileReading, FillsTheSettings) {
    // Fresh for each case, so a key that is absent or not recognised must leave its setting empty.
    LauncherSettings settings;
    applyBootFileBytes(GetParam().bytes, settings);
    EXPECT_EQ(settings.defaultOptions, GetParam().expected.defaultOptions);
    EXPECT_EQ(settings.jreHome, GetParam().expected.jreHome);
    EXPECT_EQ(settings.installDir, GetParam().expected.installDir);
    EXPECT_EQ(settings.libClasspath, GetParam().expected.libClasspath);
}

// With "lib-classpath=" in front it fills one read of 2,047 characters.
const std::string kLongPiece(2033, 'x');

// Trailing blanks go before the quotes are looked at, so a quoted value followed by two blanks
// still loses its quotes, while a blank before the first quote keeps both. In
// long_line_is_read_in_pieces the first read takes 14 + 2033 = 2047 characters; the rest of the
// same line is then parsed as a line of its own, which is why install_dir is found there.
INSTANTIATE_TEST_SUITE_P(
    Cases, BootFileReading,
    testing::Values(
        BootCase{"empty", "", {}},
        BootCase{"comments_and_blank_lines", "# a comment\n\n   \t\n  # install_dir=C:\\x\n", {}},
        BootCase{"all_four_keys",
                 "default_options=-Dx=1\njrehome=C:\\jre\ninstall_dir=C:\\App\nlib-classpath=lib\\a.jar;lib\\b.jar",
                 {L"-Dx=1", L"C:\\jre", L"C:\\App", L"lib\\a.jar;lib\\b.jar"}},
        BootCase{"leading_blanks_before_key", " \t install_dir=C:\\App\n", {L"", L"", L"C:\\App", L""}},
        BootCase{"key_in_capitals_or_blank_before_equals", "INSTALL_DIR=C:\\A\ninstall_dir =C:\\B\n", {}},
        BootCase{"hash_inside_value_stays", "default_options=-Da=#b # c\n", {L"-Da=#b # c", L"", L"", L""}},
        BootCase{"blanks_after_equals_stay", "install_dir=  C:\\App\n", {L"", L"", L"  C:\\App", L""}},
        BootCase{"trailing_blanks_and_crlf_go", "install_dir=C:\\App \t \r\n", {L"", L"", L"C:\\App", L""}},
        BootCase{"crlf_lines", "jrehome=C:\\jre\r\ninstall_dir=C:\\App\r\n", {L"", L"C:\\jre", L"C:\\App", L""}},
        BootCase{"quotes_and_trailing_blanks_go", "install_dir=\"C:\\My App\"  \n", {L"", L"", L"C:\\My App", L""}},
        BootCase{"blank_before_quote_keeps_quotes", "install_dir= \"C:\\A\"\n", {L"", L"", L" \"C:\\A\"", L""}},
        BootCase{"quote_at_one_end_stays", "install_dir=\"C:\\A\njrehome=C:\\J\"\n", {L"", L"C:\\J\"", L"\"C:\\A", L""}},
        BootCase{"only_one_pair_of_quotes_goes", "default_options=\"\"-Da\"\"\n", {L"\"-Da\"", L"", L"", L""}},
        BootCase{"single_quote_value_is_empty", "install_dir=\"\njrehome=\"\"\n", {}},
        BootCase{"inner_equals_stays", "default_options=-Dk=v=w\n", {L"-Dk=v=w", L"", L"", L""}},
        BootCase{"last_occurrence_wins", "install_dir=C:\\A\ninstall_dir=C:\\B\n", {L"", L"", L"C:\\B", L""}},
        BootCase{"later_empty_value_empties", "install_dir=C:\\A\ninstall_dir=\n", {}},
        BootCase{"ctrl_z_ends_the_file", "install_dir=C:\\A\n\x1ajrehome=C:\\J\n", {L"", L"", L"C:\\A", L""}},
        BootCase{"high_bytes_are_latin1", "install_dir=C:\\Caf\xe9\xff\n", {L"", L"", L"C:\\Caf\u00e9\u00ff", L""}},
        BootCase{"utf8_bom_hides_first_key", "\xef\xbb\xbfinstall_dir=C:\\A\njrehome=C:\\J\n", {L"", L"C:\\J", L"", L""}},
        BootCase{"utf16_file_is_not_recognised",
                 std::string("i\0n\0s\0t\0a\0l\0l\0_\0d\0i\0r\0=\0C\0\n\0", 28), {}},
        BootCase{"nul_byte_ends_the_line", std::string("install_dir=C:\\A\0B\n", 19), {L"", L"", L"C:\\A", L""}},
        BootCase{"lone_cr_is_trailing_blank", "install_dir=C:\\A\r", {L"", L"", L"C:\\A", L""}},
        BootCase{"cr_inside_a_line_stays", "install_dir=C:\\A\rB\r\njrehome=\rJ\n",
                 {L"", L"\rJ", L"C:\\A\rB", L""}},
        BootCase{"long_line_is_read_in_pieces",
                 "lib-classpath=" + kLongPiece + "install_dir=C:\\Tail\n",
                 {L"", L"", L"C:\\Tail", std::wstring(kLongPiece.begin(), kLongPiece.end())}},
        BootCase{"long_install_dir_is_kept_whole",
                 "install_dir=C:\\" + std::string(300, 'd') + "\n",
                 {L"", L"", L"C:\\" + std::wstring(300, L'd'), L""}}),
    [](const testing::TestParamInfo<BootCase>& info) { return std::string(info.param.name); });

TEST(ParseConfigFile, ReadsTheFileAtThePath) {
    fake::FakeMachine machine;
    machine.addVolume(L"C:");
    machine.addFile(L"C:\\App\\corvane.boot", "install_dir=C:\\App\n");
    fake::FakePlatform platform(machine);
    LauncherSettings settings;
    parseConfigFile(platform, L"C:\\App\\corvane.boot", settings);
    EXPECT_EQ(settings.installDir, L"C:\\App");
    EXPECT_TRUE(platform.messages.empty());
}

TEST(ParseConfigFile, MissingFileIsFatalWithTheOpenError) {
    fake::FakeMachine machine;
    machine.addVolume(L"C:");
    // The folder exists, so only the file is missing and the open fails with error 2; a missing
    // folder is error 3 on Windows.
    machine.addDirectory(L"C:\\App");
    fake::FakePlatform platform(machine);
    // Ends in a line break as Windows' own messages do, hence the "\r\n\n" in the expected text.
    platform.errorTexts[2] = L"The system cannot find the file specified.\r\n";
    LauncherSettings settings;
    // The platform lives outside the try block, so its recorded messages can still be read after
    // the exception.
    try {
        parseConfigFile(platform, L"C:\\App\\corvane.boot", settings);
        FAIL() << "the process should have ended";
    } catch (const fake::ProcessExit& exit) {
        // The exit code is the error code of the failed open.
        EXPECT_EQ(exit.code, 2u);
    }
    // Stops the test here if no box was recorded, since the checks below index the first one.
    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_EQ(platform.messages[0].caption, L"Error");
    EXPECT_EQ(platform.messages[0].style, MessageStyle::Error);
    EXPECT_EQ(platform.messages[0].text,
              L"Unable to open file: C:\\App\\corvane.boot\n"
              L"parseConfigFile failed with error 2: The system cannot find the file specified.\r\n\n"
              L"Please reinstall the application");
}

}  // namespace
}  // namespace corvane
