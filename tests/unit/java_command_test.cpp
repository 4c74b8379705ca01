/*
 * Follows the settings on their way to a running Java: sizing the heap, splitting and quoting the
 * class path, composing the command line and starting the process. The text steps are checked with
 * tables, the others on a fake platform that records starts and message boxes. There are two ways
 * to start: with no JRE configured the program is left empty and searched for, which requires
 * moving the current directory first; with one configured its full path is passed and the current
 * directory stays. An empty class path ends the process, while a failed start is only reported.
 */
#include "launcher/java_command.h"

#include <gtest/gtest.h>

#include "launcher/java_launch.h"
#include "platform/fake/fake_platform.h"

namespace corvane {
namespace {

constexpr std::uint64_t MiB = 1024 * 1024;

// The quarter is rounded down to whole megabytes and then held within the limits: 511 MiB gives
// 127, while 384 MiB less one byte gives 95 and is raised to 96. The largest 64-bit value has a
// quarter of about 2^42 megabytes, too big for a 32-bit long, so the upper limit must be applied
// before narrowing.
TEST(HeapLimit, IsAQuarterOfMemoryBetween96And128) {
    const std::pair<std::uint64_t, long> cases[] = {
        {0, 96},          {256 * MiB, 96},     {384 * MiB - 1, 96}, {384 * MiB, 96},
        {400 * MiB, 100}, {448 * MiB, 112},    {511 * MiB, 127},    {512 * MiB - 1, 127},
        {512 * MiB, 128}, {1024 * MiB, 128},   {8192 * MiB, 128},   {~0ull, 128},
    };
    for (const auto& [memory, limit] : cases) EXPECT_EQ(heapLimitMegabytes(memory), limit) << memory;
}

// The option is looked for as plain text anywhere in the string, not as a separate argument. When
// it is appended it brings its own leading blank, even to empty options, which is where the double
// blank in the command lines below comes from.
TEST(SizeJavaHeap, AppendsTheOptionUnlessOneIsThere) {
    struct Case {
        std::wstring options;
        std::uint64_t memory;
        std::wstring expected;
    };
    const Case cases[] = {
        {L"", 8192 * MiB, L" -Xmx128m"},
        {L"-Dfoo=1", 400 * MiB, L"-Dfoo=1 -Xmx100m"},
        {L"-Xmx512m", 8192 * MiB, L"-Xmx512m"},
        {L"-Dname=a-Xmxb", 8192 * MiB, L"-Dname=a-Xmxb"},      // found inside a value too
        {L"-xmx512m", 256 * MiB, L"-xmx512m -Xmx96m"},         // case counts
    };
    for (const Case& c : cases) {
        fake::FakeMachine machine;
        fake::FakePlatform platform(machine);
        platform.physicalMemory = c.memory;
        std::wstring options = c.options;
        sizeJavaHeap(platform, options);
        EXPECT_EQ(options, c.expected);
    }
}

TEST(SplitAtSeparator, AppendsNonEmptyPiecesInOrder) {
    struct Case {
        std::wstring text, separator;
        std::vector<std::wstring> pieces;
    };
    // Blanks are kept as part of a piece, a longer separator counts only as a whole, so "b:c"
    // survives a split at "::", and an empty separator yields the text as one piece.
    const Case cases[] = {
        {L"", L";", {}},
        {L";;;", L";", {}},
        {L"a.jar", L";", {L"a.jar"}},
        {L"a;;b", L";", {L"a", L"b"}},
        {L";a;b;", L";", {L"a", L"b"}},
        {L" a ; b", L";", {L" a ", L" b"}},
        {L"a::b:c", L"::", {L"a", L"b:c"}},
        {L"a;b", L"", {L"a;b"}},
    };
    for (const Case& c : cases) {
        // An entry already in the list shows that pieces are added behind it and that the returned
        // count covers the new pieces alone.
        std::vector<std::wstring> list{L"before"};
        EXPECT_EQ(splitAtSeparator(c.text, c.separator, list), static_cast<int>(c.pieces.size()));
        std::vector<std::wstring> expected{L"before"};
        expected.insert(expected.end(), c.pieces.begin(), c.pieces.end());
        EXPECT_EQ(list, expected) << c.text;
    }
}

// Directory, backslash and entry are joined without looking at either side: a directory that
// already ends in a backslash gets a second one, and an entry with a drive letter is prefixed like
// the rest. The semicolons stand outside the quotes.
TEST(ClasspathText, QuotesEachEntryUnderTheInstallationDirectory) {
    EXPECT_EQ(classpathTextOf(L"D:\\App", {L"lib\\a.jar", L"lib\\b.jar"}),
              L"\"D:\\App\\lib\\a.jar\";\"D:\\App\\lib\\b.jar\"");
    EXPECT_EQ(classpathTextOf(L"D:\\App\\", {L"C:\\x.jar"}), L"\"D:\\App\\\\C:\\x.jar\"");
    EXPECT_EQ(classpathTextOf(L"D:\\App", {L" a.jar "}), L"\"D:\\App\\ a.jar \"");
}

// A setting made of separators alone counts as empty, because the split drops empty pieces. With
// last error 0 the box prints 0 and the exit code is 1.
TEST(BuildClasspath, NoEntryIsFatal) {
    for (const std::wstring libClasspath : {L"", L";", L";;;"}) {
        fake::FakeMachine machine;
        fake::FakePlatform platform(machine);
        platform.threadLastError = 0;
        LauncherSettings settings;
        settings.libClasspath = libClasspath;
        std::wstring classpath;
        try {
            buildClasspath(platform, settings, classpath);
            FAIL() << "should not return";
        } catch (const fake::ProcessExit& exit) {
            EXPECT_EQ(exit.code, 1u);
        }
        ASSERT_EQ(platform.messages.size(), 1u);
        EXPECT_EQ(platform.messages[0].text,
                  L"Application classpath is missing\n\ncorvane launcher failed with error 0: \n"
                  L"Please reinstall the application");
    }
}

// The program is quoted so that blanks in its path do not split it, whereas the class path goes in
// as given because its entries already carry quotes. The JRE home is joined as written, so a
// trailing backslash is doubled.
TEST(JavaCommandLine, IsBuiltFieldByField) {
    EXPECT_EQ(javaExecutableOf(L"", false), L"javaw");
    EXPECT_EQ(javaExecutableOf(L"D:\\Program Files\\Java", true), L"D:\\Program Files\\Java\\bin\\javaw");
    EXPECT_EQ(javaExecutableOf(L"D:\\jre\\", true), L"D:\\jre\\\\bin\\javaw");
    EXPECT_EQ(javaCommandLineOf(L"javaw", L" -Xmx128m", L"\"D:\\App\\a.jar\""),
              L"\"javaw\"  -Xmx128m -classpath \"D:\\App\\a.jar\" com.qel.corvane.Corvane");
    EXPECT_EQ(javaCommandLineOf(L"D:\\Program Files\\Java\\bin\\javaw", L"-Xmx512m -Da=b", L"\"c\""),
              L"\"D:\\Program Files\\Java\\bin\\javaw\" -Xmx512m -Da=b -classpath \"c\" com.qel.corvane.Corvane");
}

class LaunchJava : public testing::Test {
protected:
    LaunchJava() : platform(machine) {
        machine.addVolume(L"C:");
        machine.addVolume(L"D:");
        machine.addDirectory(L"D:\\App");
        machine.addDirectory(L"C:\\Users\\u\\Downloads");
        // Differs from the installation directories used below, so a recorded start shows which of
        // the two was current.
        platform.currentDirectoryPath = L"C:\\Users\\u\\Downloads";
    }
    fake::FakeMachine machine;
    fake::FakePlatform platform;
};

TEST_F(LaunchJava, StartsInTheInstallationDirectoryWhichIsAlsoCurrent) {
    // The empty second argument means that no program path is known and the system searches for
    // javaw by the name in the command line.
    launchJava(platform, L"", L"\"javaw\" x", L"D:\\App");
    ASSERT_EQ(platform.starts.size(), 1u);
    EXPECT_EQ(platform.starts[0].commandLine, L"\"javaw\" x");
    EXPECT_EQ(platform.starts[0].workingDirectory, L"D:\\App");
    // The program search must not see the folder the launcher was started from.
    EXPECT_EQ(platform.starts[0].currentDirectoryAtStart, L"D:\\App");
    EXPECT_TRUE(platform.messages.empty());
}

// The current directory is moved into app before the start, so passing "app" on unchanged would
// name Downloads\app\app.
TEST_F(LaunchJava, RelativeInstallationDirectoryReachesTheChildQualified) {
    machine.addDirectory(L"C:\\Users\\u\\Downloads\\app");
    launchJava(platform, L"", L"\"javaw\" x", L"app");
    ASSERT_EQ(platform.starts.size(), 1u);
    EXPECT_EQ(platform.starts[0].workingDirectory, L"C:\\Users\\u\\Downloads\\app");
}

// launchJava returns normally after a failed start; the code in the box is the second member of
// the result.
TEST_F(LaunchJava, FailedStartShowsItsCodeInAPlainBox) {
    platform.onStart = [](const fake::RecordedStart&) { return ProcessStart{false, 2}; };
    launchJava(platform, L"", L"\"javaw\" x", L"D:\\App");
    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_EQ(platform.messages[0].text, L"CreateProcess failed (2)\n");
    EXPECT_EQ(platform.messages[0].caption, L"Error");
    EXPECT_EQ(platform.messages[0].style, MessageStyle::Plain);
}

// No start is attempted, since the search would then run from Downloads. The code of the failed
// directory change goes into the same message as a failed start.
TEST_F(LaunchJava, InstallationDirectoryThatCannotBeEnteredFailsTheStart) {
    launchJava(platform, L"", L"\"javaw\" x", L"D:\\Missing");
    EXPECT_TRUE(platform.starts.empty());
    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_EQ(platform.messages[0].text, L"CreateProcess failed (2)\n");
}

// A configured JRE's program is not searched for, so the current directory
// stays and the installation directory goes to the child as written.
TEST_F(LaunchJava, GivenProgramStartsWithoutMovingTheCurrentDirectory) {
    launchJava(platform, L"C:\\Users\\u\\Downloads\\my jre\\bin\\javaw.exe",
               L"\"my jre\\bin\\javaw\" x", L"inst");
    ASSERT_EQ(platform.starts.size(), 1u);
    EXPECT_EQ(platform.starts[0].program, L"C:\\Users\\u\\Downloads\\my jre\\bin\\javaw.exe");
    EXPECT_EQ(platform.starts[0].commandLine, L"\"my jre\\bin\\javaw\" x");
    EXPECT_EQ(platform.starts[0].workingDirectory, L"inst");
    EXPECT_EQ(platform.starts[0].currentDirectoryAtStart, L"C:\\Users\\u\\Downloads");
    EXPECT_TRUE(platform.messages.empty());
}

// The JRE's program is qualified from the directory the JRE check probed it
// from, so that the start in the installation directory finds the same one.
TEST_F(LaunchJava, JavaProgramIsQualifiedFromTheCurrentDirectory) {
    CDiskObject disk(platform);
    // A home that begins with one backslash takes its drive from the current directory, here C:.
    // Unlike the name in the command line, this path ends in .exe and has its slashes and trailing
    // separator tidied. Without a configured JRE the result is empty, which launchJava takes as
    // the request to search.
    const struct {
        std::wstring jreHome;
        bool configured;
        std::wstring program;
    } cases[] = {
        {L"", false, L""},
        {L"my jre", true, L"C:\\Users\\u\\Downloads\\my jre\\bin\\javaw.exe"},
        {L"..\\jre", true, L"C:\\Users\\u\\jre\\bin\\javaw.exe"},
        {L"\\Java\\jre", true, L"C:\\Java\\jre\\bin\\javaw.exe"},
        {L"D:\\Program Files\\Java", true, L"D:\\Program Files\\Java\\bin\\javaw.exe"},
        {L"D:/jre/", true, L"D:\\jre\\bin\\javaw.exe"},
        {L"\\\\srv\\share\\jre", true, L"\\\\srv\\share\\jre\\bin\\javaw.exe"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(javaProgramOf(disk, c.jreHome, c.configured), c.program) << c.jreHome;
        EXPECT_EQ(platform.currentDirectoryPath, L"C:\\Users\\u\\Downloads");
    }
}

// The code is printed as a signed number, so 0xFFFFFFFF appears as -1.
TEST(LaunchFailureText, ShowsTheCodeSigned) {
    EXPECT_EQ(launchFailureText(193), L"CreateProcess failed (193)\n");
    EXPECT_EQ(launchFailureText(0xFFFFFFFFu), L"CreateProcess failed (-1)\n");
}

}  // namespace
}  // namespace corvane
