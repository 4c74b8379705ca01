// Bad input through the whole launch on the in-memory machine: boot files that
// are not text, values that look like format directives, command lines at
// the system's limits and document paths of every odd form. Each must end in
// a clear box or in the documented silence, with nothing lost and no crash.
#include <gtest/gtest.h>

#include "products.h"

#include <optional>
#include <random>

#include "launcher/fatal_error.h"
#include "launcher/launcher.h"
#include "platform/fake/fake_platform.h"

namespace corvane {
namespace {

const std::wstring kAppData = L"C:\\Users\\u\\AppData\\Roaming";
const std::wstring kIncoming = kAppData + L"\\.corvane\\system\\incoming";
const std::wstring kLauncher = L"C:\\App\\bin\\corvane.exe";
const std::string kGoodBoot = "install_dir=C:\\App\nlib-classpath=lib\\a.jar\n";
const std::wstring kGoodClasspath = L"-classpath \"C:\\App\\lib\\a.jar\" ";

struct Outcome {
    std::optional<ErrorCode> fatalExit;  // the code when the fatal report ended the process
    std::vector<fake::RecordedMessage> messages;
    std::vector<fake::RecordedStart> starts;
};

// An installation in C:\App, documents in C:\docs, the launcher started from C:\docs.
class BadInput : public testing::Test {
protected:
    BadInput() {
        machine.addVolume(L"C:");
        machine.addDirectory(L"C:\\App\\bin");
        machine.addDirectory(L"C:\\App\\lib");
        machine.addDirectory(kAppData);
        machine.addDirectory(L"C:\\docs");
    }

    std::wstring document(const std::wstring& relative, const std::string& bytes) {
        const std::wstring path = L"C:\\docs\\" + relative;
        machine.addFile(path, bytes);
        return path;
    }

    Outcome run(const std::string& boot, const std::wstring& arguments = L"") {
        machine.addFile(L"C:\\App\\corvane.boot", boot);
        fake::FakePlatform platform(machine);
        platform.moduleFileName = kLauncher;
        platform.processCommandLine = L"\"" + kLauncher + L"\" " + arguments;
        platform.currentDirectoryPath = L"C:\\docs";
        platform.appData = kAppData;
        platform.errorTexts[2] = L"The system cannot find the file specified.\r\n";
        Outcome outcome;
        try {
            Launcher launcher(platform, kCorvane);
            EXPECT_EQ(launcher.run(), 0);
        } catch (const fake::ProcessExit& exit) {
            outcome.fatalExit = exit.code;
        }
        outcome.messages = platform.messages;
        outcome.starts = platform.starts;
        return outcome;
    }

    // What the incoming folder holds under the name.
    std::string incoming(const std::wstring& name) const {
        const std::string* bytes = machine.fileBytes(kIncoming + L"\\" + name);
        return bytes != nullptr ? *bytes : kNotThere;
    }
    void clearIncoming() {
        for (auto node = machine.nodes.begin(); node != machine.nodes.end();)
            node = node->second.spelling.rfind(kIncoming + L"\\", 0) == 0
                       ? machine.nodes.erase(node)
                       : std::next(node);
    }
    static inline const std::string kNotThere = "(not there)";

    fake::FakeMachine machine;
};

std::string randomBytes(std::size_t size, unsigned seed) {
    std::mt19937 generator(seed);
    std::string bytes(size, '\0');
    for (char& byte : bytes) byte = static_cast<char>(generator() & 0xFF);
    return bytes;
}

std::string withoutEndOfFile(std::string bytes) {
    for (char& byte : bytes)
        if (byte == '\x1a') byte = '\x1b';
    return bytes;
}

std::string utf16WithByteOrderMark(const std::string& ascii) {
    std::string bytes = "\xff\xfe";
    for (char c : ascii) bytes += std::string{c, '\0'};
    return bytes;
}

// A boot file that is not what it should be either still names the
// installation, or gives the box that says it does not.
TEST_F(BadInput, BootFilesThatAreNotText) {
    struct Case {
        const char* name;
        std::string boot;
        bool launches;
        std::wstring classpath;  // the classpath option of the Java command line when it launches
    };
    const std::string megabyte(1 << 20, 'x');
    static const char kNulBytes[] =
        "install_dir=C:\\App\0\xff junk\nlib-classpath=lib\\a.jar\0;b.jar\n";
    const Case cases[] = {
        {"nul_bytes_end_each_line_early", std::string(kNulBytes, sizeof kNulBytes - 1), true,
         kGoodClasspath},
        {"megabyte_line_before_the_keys", megabyte + "\n" + kGoodBoot, true, kGoodClasspath},
        {"megabyte_line_without_line_end", kGoodBoot + megabyte, true, kGoodClasspath},
        // A value ends with the first piece of its line; the pieces behind it are ignored.
        {"megabyte_value", "install_dir=C:\\App\nlib-classpath=" + megabyte + "\n", true,
         L"-classpath \"C:\\App\\" + std::wstring(2033, L'x') + L"\" "},
        {"binary_garbage_then_keys", withoutEndOfFile(randomBytes(65536, 7)) + "\n" + kGoodBoot,
         true, kGoodClasspath},
        {"binary_garbage_alone", randomBytes(65536, 11), false, L""},
        {"utf16_with_byte_order_mark", utf16WithByteOrderMark(kGoodBoot), false, L""},
        {"only_ctrl_z", "\x1a", false, L""},
        {"ctrl_z_before_the_keys", "\x1a" + kGoodBoot, false, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome outcome = run(c.boot);
        if (c.launches) {
            EXPECT_FALSE(outcome.fatalExit);
            EXPECT_TRUE(outcome.messages.empty());
            ASSERT_EQ(outcome.starts.size(), 1u);
            EXPECT_NE(outcome.starts[0].commandLine.find(c.classpath), std::wstring::npos)
                << outcome.starts[0].commandLine;
        } else {
            // No installation directory: the first check's box, naming none.
            EXPECT_EQ(outcome.fatalExit, 1u);
            EXPECT_TRUE(outcome.starts.empty());
            ASSERT_EQ(outcome.messages.size(), 1u);
            EXPECT_EQ(outcome.messages[0].text,
                      L"Could not find installation directory at:\n\n"
                      L"corvane launcher failed with error 0: \nPlease reinstall the application");
            EXPECT_EQ(outcome.messages[0].style, MessageStyle::Error);
        }
    }
}

// Values are put into the boxes and the Java command line as they stand:
// "%s", "%n" and "%d" in them are text, never directives.
TEST_F(BadInput, FormatDirectivesInValuesAreShownLiterally) {
    const Outcome missingInstall = run("install_dir=C:\\%s%n%d%x%%\n");
    EXPECT_EQ(missingInstall.fatalExit, 2u);
    ASSERT_EQ(missingInstall.messages.size(), 1u);
    EXPECT_EQ(
        missingInstall.messages[0].text,
        L"Could not find installation directory at:\nC:\\%s%n%d%x%%\n"
        L"corvane launcher failed with error 2: The system cannot find the file specified.\r\n\n"
        L"Please reinstall the application");

    const Outcome missingJre = run(kGoodBoot + "jrehome=C:\\jre%s%n%d\n");
    EXPECT_EQ(missingJre.fatalExit, 2u);
    ASSERT_EQ(missingJre.messages.size(), 1u);
    EXPECT_EQ(missingJre.messages[0].text.rfind(L"Could not find JRE at:\n\nC:\\jre%s%n%d\n", 0),
              0u);

    machine.addDirectory(L"C:\\App\\%s%n%d");
    const Outcome launched = run(
        "install_dir=C:\\App\\%s%n%d\nlib-classpath=%s.jar;%n%d.jar\ndefault_options=-Dx=%s%n%d\n");
    EXPECT_FALSE(launched.fatalExit);
    ASSERT_EQ(launched.starts.size(), 1u);
    EXPECT_EQ(launched.starts[0].commandLine,
              L"\"javaw\" -Dx=%s%n%d -Xmx128m -classpath \"C:\\App\\%s%n%d\\%s.jar\";"
              L"\"C:\\App\\%s%n%d\\%n%d.jar\" com.qel.corvane.Corvane");
}

// The longest command line that Windows passes: 32,767 characters with its terminator.
TEST_F(BadInput, CommandLineAtTheWindowsLimitHandsOverEveryDocument) {
    std::wstring arguments;
    std::vector<std::wstring> names;
    const std::size_t fixed = kLauncher.size() + 3;  // the quoted program name and a blank
    for (int i = 0;; ++i) {
        const std::wstring name = L"d" + std::to_wstring(i) + L".txt";
        const std::wstring option = L"-I " + document(name, "doc " + std::to_string(i)) + L" ";
        if (fixed + arguments.size() + option.size() > 32766) break;
        arguments += option;
        names.push_back(name);
    }
    arguments.append(32766 - fixed - arguments.size(), L'x');  // an ignored token fills the rest
    ASSERT_EQ(fixed + arguments.size(), 32766u);
    ASSERT_GT(names.size(), 1500u);

    const Outcome outcome = run(kGoodBoot, arguments);
    EXPECT_TRUE(outcome.messages.empty());
    EXPECT_EQ(outcome.starts.size(), 1u);
    for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(incoming(names[i]), "doc " + std::to_string(i));
}

TEST_F(BadInput, ThousandsOfTokensAndHugeTokens) {
    // 10,000 tokens: ignored ones, and 2,000 documents in 1,000 names, each
    // name twice from two folders: the later copy wins.
    std::wstring arguments;
    for (int i = 0; i < 2000; ++i) {
        const std::wstring name = L"n" + std::to_wstring(i % 1000) + L".txt";
        const std::wstring folder = i < 1000 ? L"early\\" : L"late\\";
        arguments += L"-x -y -z -I \"" +
                     document(folder + name, (i < 1000 ? "early " : "late ") + std::to_string(i)) +
                     L"\" ";
    }
    // Tokens of tens of thousands of characters: one ignored, one a document
    // that is not there, which stops the copies behind it without a word.
    const std::wstring hugeToken(40000, L'h');
    const std::wstring hugeMissing = L"C:\\docs\\" + std::wstring(40000, L'm') + L".txt";
    arguments += hugeToken + L" -I " + document(L"before.txt", "before") + L" -I \"" + hugeMissing +
                 L"\" -I " + document(L"after.txt", "after");

    const Outcome outcome = run(kGoodBoot, arguments);
    EXPECT_TRUE(outcome.messages.empty());
    EXPECT_EQ(outcome.starts.size(), 1u);
    for (int i = 1000; i < 2000; ++i)
        EXPECT_EQ(incoming(L"n" + std::to_wstring(i % 1000) + L".txt"),
                  "late " + std::to_string(i));
    EXPECT_EQ(incoming(L"before.txt"), "before");
    EXPECT_EQ(incoming(L"after.txt"), kNotThere);
}

// A document path of an odd form either arrives under its own name, or its
// copy fails without a word and stops the copies behind it; the launch goes on.
TEST_F(BadInput, OddDocumentPaths) {
    const std::wstring deep = std::wstring(120, L'a') + L"\\" + std::wstring(120, L'b') + L"\\";
    const std::wstring longName = std::wstring(250, L'n') + L".txt";
    struct Case {
        const char* name;
        std::wstring argument;
        std::wstring arrivesAs;  // empty: not copied
    };
    const Case cases[] = {
        {"past_260_characters", L"\"" + document(deep + L"long.txt", "payload") + L"\"",
         L"long.txt"},
        {"relative_past_260_characters", L"\"" + deep + L"long.txt\"", L"long.txt"},
        {"name_of_254_characters", document(longName, "payload"), longName},
        // Device names are no documents here: the copy is tried and fails.
        {"device_con", L"CON", L""},
        {"device_nul", L"NUL", L""},
        {"device_in_a_folder", L"C:\\docs\\NUL.txt", L""},
        // A colon or question mark past the drive breaks the path rules: no file
        // name, the copy goes to the incoming folder itself and fails.
        {"long_path_prefix", L"\\\\?\\" + document(L"prefixed.txt", "payload"), L""},
        {"long_path_prefix_unc", L"\\\\?\\UNC\\srv\\share\\a.txt", L""},
        {"device_namespace", L"\\\\.\\C:\\docs\\prefixed.txt", L""},
        {"alternate_stream", document(L"streamed.txt", "payload") + L":secret", L""},
        {"default_stream", L"C:\\docs\\streamed.txt::$DATA", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearIncoming();
        const Outcome outcome =
            run(kGoodBoot, L"-I " + document(L"before.txt", "before") + L" -I " + c.argument +
                               L" -I " + document(L"after.txt", "after"));
        EXPECT_TRUE(outcome.messages.empty());
        EXPECT_EQ(outcome.starts.size(), 1u);
        EXPECT_EQ(incoming(L"before.txt"), "before");
        if (c.arrivesAs.empty()) {
            EXPECT_EQ(incoming(L"after.txt"), kNotThere);
        } else {
            EXPECT_EQ(incoming(c.arrivesAs), "payload");
            EXPECT_EQ(incoming(L"after.txt"), "after");
        }
    }
}

// The fatal box holds the whole text, however long the path and the
// system's text make it.
TEST_F(BadInput, LongBoxTextIsShownWhole) {
    const std::string longDir = "C:\\" + std::string(140, 'p') + "\\" + std::string(150, 'q');
    const std::wstring wideDir(longDir.begin(), longDir.end());
    const std::wstring systemText = std::wstring(200, L's') + L".\r\n";
    struct Case {
        const char* name;
        std::string boot;
        std::wstring message;
    };
    const Case cases[] = {
        {"installation_directory", "install_dir=" + longDir + "\n",
         L"Could not find installation directory at:\n" + wideDir},
        {"jre_home", kGoodBoot + "jrehome=" + longDir + "\n",
         L"Could not find JRE at:\n\n" + wideDir},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        machine.addFile(L"C:\\App\\corvane.boot", c.boot);
        fake::FakePlatform platform(machine);
        platform.moduleFileName = kLauncher;
        platform.errorTexts[3] = systemText;
        Launcher launcher(platform, kCorvane);
        try {
            launcher.run();
            FAIL() << "should have ended";
        } catch (const fake::ProcessExit& exit) {
            EXPECT_EQ(exit.code, 3u);
        }
        ASSERT_EQ(platform.messages.size(), 1u);
        const std::wstring& text = platform.messages[0].text;
        EXPECT_GT(text.size(), 410u);
        EXPECT_EQ(text, c.message + L"\ncorvane launcher failed with error 3: " + systemText +
                            L"\nPlease reinstall the application");
        EXPECT_EQ(text.substr(text.size() - 33), L"\nPlease reinstall the application");
    }
}

}  // namespace
}  // namespace corvane
