// The whole path with a real Java runtime: the real launcher under Wine starts the sample
// application on the host's OpenJDK, which takes the documents through the library.
//
// Real here: corvane.exe and its wait, Wine's process start and its splitting of the
// command line, the JVM's own option parsing (-Xmx, -D with blanks and Latin-1 text), class
// loading from the class path entries the launcher built, the library and the files it
// takes. Translated (by the test installation's javaw.exe and its script, see
// tests/tools/java_bridge.*): the class path's Windows paths into the Linux paths of the
// same files, ';' into ':', APPDATA likewise, and a UTF-8 locale for the JVM.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "application_report.h"
#include "host_command.h"
#include "incoming.h"
#include "installation.h"
#include "launcher_run.h"

namespace corvane::e2e {
namespace {

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::istringstream in(text);
    for (std::string part; std::getline(in, part, separator);) parts.push_back(part);
    return parts;
}

// An installation whose javaw.exe runs the host's JVM, with the sample application's jars
// in a folder with a blank in its name.
class WithRealJava : public WithDocuments {
  protected:
    WithRealJava() {
        place(L"tests\\tools\\real-java\\javaw.exe", L"jre\\bin\\javaw.exe");
        installation.makeDirectory(L"my lib");
        place(L"java\\corvane-app.jar", L"my lib\\corvane-app.jar");
        place(L"java\\corvane-incoming.jar", L"my lib\\corvane-incoming.jar");
    }

    // A boot file for the sample application with these options (ISO 8859-1 bytes).
    void writeBoot(const std::string& options) const {
        const std::wstring& root = installation.root();
        const std::string home(root.begin(), root.end());
        installation.writeBoot(
            "install_dir=" + home + "\njrehome=" + home + "\\jre\n" +
            "lib-classpath=my lib\\corvane-app.jar;my lib\\corvane-incoming.jar\n" +
            "default_options=" + options + "\n");
    }

    ApplicationReport report() const {
        return readApplicationReport(installation.path(L"received.txt"));
    }

    // Waits (up to a minute) until the application reported this many documents.
    ApplicationReport awaitDocuments(size_t count) const {
        return awaitReportedDocuments(installation.path(L"received.txt"), count);
    }

    // Waits (up to a minute) until the application reported this line.
    bool awaitReportLine(const std::string& line) const {
        for (int waited = 0; waited < 60000; waited += 50) {
            if (report().count(line) > 0) return true;
            ::Sleep(50);
        }
        return false;
    }

  private:
    void place(const std::wstring& built, const std::wstring& relative) const {
        if (!::CopyFileW((buildDirectory() + L"\\" + built).c_str(),
                         installation.path(relative).c_str(), FALSE))
            throw std::runtime_error("cannot place a file of the build into the installation");
    }
};

std::string largeDocument() {
    std::string bytes(5 * 1024 * 1024, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 31 + 7) % 251);
    return bytes;
}

TEST_F(WithRealJava, TheApplicationReceivesEveryDocumentOnceAsItWasHandedOver) {
    // \xfc \xdf \xf6: u, sharp s and o with their marks, as ISO 8859-1 bytes in the boot file.
    writeBoot(
        "-Dcorvane.report=received.txt -Dcorvane.expect=7 -Dcorvane.settle=200 "
        "-Dcorvane.timeout=100 "
        "-Dcorvane.greeting=\"Gr\xfc\xdf\x65 aus K\xf6ln\"");
    const std::wstring first =
        document(L"first document.txt", "handed over before Java started\r\n");
    RunningProgram launcher(installation.launcher(), L"-I \"" + first + L"\"", installation.root());
    ASSERT_EQ(awaitDocuments(1).values("document").size(), 1u) << "Java did not start or receive";

    // Four followers at once while the application runs.
    const std::wstring names[] = {
        L"\u041e\u0442\u0447\u0451\u0442 \u0437\u0430 \u0438\u044e\u043d\u044c.txt",
        L"\u6587\u66f8 \u21162.txt", L"smile \U0001F600.txt", L"large scan.bin"};
    const std::string contents[] = {"Cyrillic name\r\n", "CJK name\r\n", "outside the BMP\r\n",
                                    largeDocument()};
    std::vector<std::unique_ptr<RunningProgram>> followers;
    for (int i = 0; i < 4; ++i)
        followers.push_back(std::make_unique<RunningProgram>(
            installation.launcher(), L"-I \"" + document(names[i], contents[i]) + L"\"",
            installation.root()));
    for (auto& follower : followers) {
        const RunOutcome outcome = follower->finish();
        EXPECT_EQ(outcome.exitCode, 0u) << describe(outcome);
        EXPECT_TRUE(outcome.boxes.empty()) << describe(outcome);
    }
    ASSERT_EQ(awaitDocuments(5).values("document").size(), 5u);

    // A start without documents: the application records the request to come forward.
    const RunOutcome again = installation.run();
    EXPECT_EQ(again.exitCode, 0u) << describe(again);
    EXPECT_TRUE(again.boxes.empty()) << describe(again);
    EXPECT_TRUE(awaitReportLine("come-forward")) << "the request did not reach the application";

    // The same name twice, the second copy after the first was taken.
    installation.makeDirectory(L"docs\\old");
    installation.makeDirectory(L"docs\\new");
    EXPECT_EQ(
        installation.run(L"-I \"" + document(L"old\\same.txt", "first copy\r\n") + L"\"").exitCode,
        0u);
    ASSERT_EQ(awaitDocuments(6).values("document").size(), 6u);
    EXPECT_EQ(
        installation.run(L"-I \"" + document(L"new\\same.txt", "second, longer copy\r\n") + L"\"")
            .exitCode,
        0u);

    const RunOutcome ending = launcher.finish(120000);
    EXPECT_FALSE(ending.timedOut);
    EXPECT_EQ(ending.exitCode, 0u) << describe(ending);
    EXPECT_TRUE(ending.boxes.empty()) << describe(ending);

    // The launcher ended only after the application had.
    const ApplicationReport report = this->report();
    EXPECT_EQ(report.lastLine(), "ended=7");
    EXPECT_EQ(report.count("started"), 1u) << "a follower started a second Java";
    EXPECT_EQ(report.count("come-forward"), 1u);
    const auto documents = report.values("document");
    ASSERT_EQ(documents.size(), 7u);
    EXPECT_EQ(documents[0],
              receivedDocument("first document.txt", 33,
                               "ff22559928192ab9521333cf360401a29b4e6ffbe2effccc1e714f12c8d55c6d"));
    EXPECT_EQ(
        std::multiset<std::string>(documents.begin() + 1, documents.begin() + 5),
        (std::multiset<std::string>{
            receivedDocument(
                u8"\u041e\u0442\u0447\u0451\u0442 \u0437\u0430 \u0438\u044e\u043d\u044c.txt", 15,
                "c1658ef797aeb5ec94ed94b3a428be5af0df52a13abd6067d83641dca73bd31b"),
            receivedDocument(u8"\u6587\u66f8 \u21162.txt", 10,
                             "502f89ede1ef82db535d60fea5c9147d2cadf38b63918ad7e556990cbf47f83d"),
            receivedDocument(u8"smile \U0001F600.txt", 17,
                             "4474ea686425a299b2420eee1f9236f8f614d880746d4f793bf62107fa5f5faa"),
            receivedDocument("large scan.bin", 5242880,
                             "8fe7b73f659d909daa4328740dd7b0b197b9ac615dbbe82c8bcabcd4ac49148f"),
        }));
    EXPECT_EQ(documents[5],
              receivedDocument("same.txt", 12,
                               "f693b033d36119bda62350efa78197aee74e24404b5e2ebf9689d02f5d00a493"));
    EXPECT_EQ(documents[6],
              receivedDocument("same.txt", 21,
                               "d48ba3c036f00c5b8a1fe4de4167b83f35b72df930541d0d6611d5c786012a89"));
    EXPECT_TRUE(incomingNames().empty());
    EXPECT_TRUE(fileNames(incomingFolder() + L".claimed").empty());
}

TEST_F(WithRealJava, TheJvmTookTheCommandLineTheLauncherBuilt) {
    writeBoot(
        "-Dcorvane.report=received.txt -Dcorvane.expect=1 -Dcorvane.settle=200 "
        "-Dcorvane.timeout=100 "
        "\"-Dcorvane.folder=C:\\Program Files\\Corvane\" -Dcorvane.greeting=\"Gr\xfc\xdf\x65 aus "
        "K\xf6ln\"");
    const RunOutcome outcome = installation.run(L"-I \"" + document(L"a.txt", "a") + L"\"");
    EXPECT_EQ(outcome.exitCode, 0u) << describe(outcome);

    const ApplicationReport report = this->report();
    EXPECT_EQ(report.lastLine(), "ended=1");
    // The heap limit that the launcher chose: 128 MiB on every machine with 512 MiB or more.
    EXPECT_EQ(report.count("argument=-Xmx128m"), 1u);
    const unsigned long long maxHeap = std::stoull(report.value("max-heap"));
    EXPECT_LE(maxHeap, 128ull << 20);
    EXPECT_GT(maxHeap, 100ull << 20);
    // -D values with blanks, backslashes and ISO 8859-1 text, as the JVM parsed them.
    EXPECT_EQ(report.count(u8"property=corvane.greeting=Gr\u00fc\u00dfe aus K\u00f6ln"), 1u);
    EXPECT_EQ(report.count("property=corvane.folder=C:\\Program Files\\Corvane"), 1u);
    // Both jars came from the folder with a blank in its name, in the launcher's order.
    const auto classPath = split(report.value("class-path"), ':');
    ASSERT_EQ(classPath.size(), 2u) << report.value("class-path");
    EXPECT_TRUE(endsWith(classPath[0], "/my lib/corvane-app.jar")) << classPath[0];
    EXPECT_TRUE(endsWith(classPath[1], "/my lib/corvane-incoming.jar")) << classPath[1];
    EXPECT_TRUE(endsWith(report.value("loaded-from"), "/my lib/corvane-app.jar"));
    EXPECT_TRUE(endsWith(report.value("library-from"), "/my lib/corvane-incoming.jar"));
}

TEST_F(WithRealJava, TheLauncherEndsWithZeroWhateverJavaEndsWith) {
    // Nothing arrives: the application gives up after a second with its own exit code 3.
    writeBoot("-Dcorvane.report=received.txt -Dcorvane.expect=1 -Dcorvane.timeout=1");
    const RunOutcome outcome = installation.run();
    EXPECT_EQ(outcome.exitCode, 0u) << describe(outcome);
    EXPECT_TRUE(outcome.boxes.empty()) << describe(outcome);
    EXPECT_EQ(report().lastLine(), "timed-out=0");
}

// The host's X server as a person would see it, read with xwininfo: the topmost window that
// is shown, as "name": ("instance" "class").
std::string topmostWindow() {
    const HostOutcome seen = runOnHost(
        "xwininfo -root -children | sed -n 's/^ *\\(0x[0-9a-f]*\\) \\(.*)\\)  .*/\\1 \\2/p' |\n"
        "while read -r id window; do\n"
        "  if xwininfo -id \"$id\" | grep -q 'Map State: IsViewable'; then\n"
        "    printf '%s' \"$window\"; break\n"
        "  fi\n"
        "done");
    return seen.output;
}

// Waits (up to 20 s) until this window is the topmost shown; gives the topmost last seen.
std::string awaitTopmost(const std::string& window) {
    std::string seen = topmostWindow();
    for (int waited = 0; waited < 20000 && seen != window; waited += 100) {
        ::Sleep(100);
        seen = topmostWindow();
    }
    return seen;
}

const std::string kApplicationWindow =
    "\"Corvane\": (\"com-qel-corvane-Corvane\" \"com-qel-corvane-Corvane\")";
const std::string kCoveringWindow = "\"xmessage\": (\"xmessage\" \"Xmessage\")";

// The other program's window that covers the application, and the application's Java on the
// host: both ended by their process ids when the test ends, however it ends.
class HostWindows {
  public:
    HostWindows() = default;
    HostWindows(const HostWindows&) = delete;
    HostWindows& operator=(const HostWindows&) = delete;
    ~HostWindows() {
        if (!coverProcess_.empty()) runOnHost("kill " + coverProcess_);
        endApplication();
    }

    // A window of another program over the whole screen, on top as it appears.
    void cover() {
        coverProcess_ = runOnHost("xmessage -geometry 1024x768+0+0 'Another program' "
                                  ">/dev/null 2>&1 &\necho $!")
                            .output;
        coverProcess_.erase(coverProcess_.find_last_not_of("\n") + 1);
    }

    // The user brings the other program to the front again.
    void raiseCover() { runOnHost("xdotool search --classname '^xmessage$' windowraise"); }

    // Ends the Java process whose window it is (its _NET_WM_PID), as closing it would.
    void endApplication() {
        runOnHost("for id in $(xdotool search --classname '^com-qel-corvane-Corvane$'); do\n"
                  "  xprop -id \"$id\" _NET_WM_PID | sed -n 's/.* = //p'\n"
                  "done | sort -u | xargs -r kill");
    }

  private:
    std::string coverProcess_;
};

// What the application's window shows, as it writes it with -Dcorvane.shown: a "news=" line,
// then "document=" or "selected=" and the name for every row.
class ShownWindow {
  public:
    explicit ShownWindow(std::wstring file) : file_(std::move(file)) {}

    std::string text() const { return readBytes(file_); }

    // Waits (up to a minute) until the window shows this line.
    bool awaitLine(const std::string& line) const {
        for (int waited = 0; waited < 60000; waited += 50) {
            if (hasLine(text(), line)) return true;
            ::Sleep(50);
        }
        return false;
    }

    static bool hasLine(const std::string& text, const std::string& line) {
        return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
    }

  private:
    std::wstring file_;
};

// Another window covers the application; a start with a document, and then a start without
// documents, each bring the application's window back to the top.
TEST_F(WithRealJava, ASecondStartBringsTheWindowToTheFrontWithOrWithoutADocument) {
    writeBoot("-Dcorvane.shown=shown.txt -Dcorvane.settle=200");
    const ShownWindow shown(installation.path(L"shown.txt"));
    HostWindows windows;
    RunningProgram launcher(installation.launcher(), L"", installation.root());
    ASSERT_TRUE(shown.awaitLine("news=Nothing received yet.")) << "the window did not open";
    ASSERT_EQ(awaitTopmost(kApplicationWindow), kApplicationWindow);

    windows.cover();
    ASSERT_EQ(awaitTopmost(kCoveringWindow), kCoveringWindow);
    const RunOutcome withDocument =
        runToEnd(installation.launcher(),
                 L"-I \"" + document(L"quarterly report.txt", "figures\r\n") + L"\"",
                 installation.root());
    EXPECT_EQ(withDocument.exitCode, 0u) << describe(withDocument);
    EXPECT_TRUE(withDocument.boxes.empty()) << describe(withDocument);
    EXPECT_TRUE(shown.awaitLine("selected=quarterly report.txt")) << shown.text();
    EXPECT_EQ(awaitTopmost(kApplicationWindow), kApplicationWindow);

    windows.raiseCover();
    ASSERT_EQ(awaitTopmost(kCoveringWindow), kCoveringWindow);
    const RunOutcome withoutDocuments = runToEnd(installation.launcher(), L"", installation.root());
    EXPECT_EQ(withoutDocuments.exitCode, 0u) << describe(withoutDocuments);
    EXPECT_TRUE(withoutDocuments.boxes.empty()) << describe(withoutDocuments);
    EXPECT_EQ(awaitTopmost(kApplicationWindow), kApplicationWindow);
    const std::string after = shown.text();
    EXPECT_EQ(after.rfind("news=Opened again at ", 0), 0u) << after;
    EXPECT_TRUE(ShownWindow::hasLine(after, "selected=quarterly report.txt")) << after;
    EXPECT_FALSE(exists(incomingFolder() + L".come-forward"));

    windows.endApplication();
    const RunOutcome ending = launcher.finish(60000);
    EXPECT_FALSE(ending.timedOut);
    EXPECT_EQ(ending.exitCode, 0u) << describe(ending);
}

}  // namespace
}  // namespace corvane::e2e
