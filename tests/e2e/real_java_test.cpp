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

#include <cwchar>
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

// Explorer starts one launcher per selected document, all at once and in no particular
// order: here a hundred while the application is not running yet, and a hundred more while
// it runs. One launcher of the first hundred starts the application and waits on it; every
// other one hands its document over and ends with 0 at once; the application receives each
// document exactly once, and only one application starts.
TEST_F(WithRealJava, AHundredDocumentsAtOnceReachOneApplicationOnceEach) {
    constexpr size_t kAtOnce = 100;
    writeBoot("-Dcorvane.report=received.txt -Dcorvane.expect=200 -Dcorvane.settle=200 "
              "-Dcorvane.timeout=300");
    std::vector<std::wstring> paths;
    std::multiset<std::string> expected;
    for (size_t i = 0; i < 2 * kAtOnce; ++i) {
        wchar_t name[32];
        std::swprintf(name, 32, L"document %03u.txt", unsigned(i));
        paths.push_back(document(name, "one of a hundred\r\n"));
        expected.insert(receivedDocument(std::string(name, name + std::wcslen(name)), 18,
                                         "65310fbff89742caba18172b8b930a30343dd4997d834f7cad6e3ae7c727230d"));
    }
    const auto startAtOnce = [&](size_t first) {
        std::vector<std::unique_ptr<RunningProgram>> wave;
        for (size_t i = first; i < first + kAtOnce; ++i)
            wave.push_back(std::make_unique<RunningProgram>(
                installation.launcher(), L"-I \"" + paths[i] + L"\"", installation.root()));
        return wave;
    };
    const auto expectHandedOverAndEnded = [](RunningProgram& follower) {
        const RunOutcome outcome = follower.finish();
        EXPECT_FALSE(outcome.timedOut);
        EXPECT_EQ(outcome.exitCode, 0u) << describe(outcome);
        EXPECT_TRUE(outcome.boxes.empty()) << describe(outcome);
    };

    std::vector<std::unique_ptr<RunningProgram>> beforeJava = startAtOnce(0);
    ASSERT_EQ(awaitDocuments(kAtOnce).values("document").size(), kAtOnce);
    // All but the one that waits on the application end once their document is handed over.
    std::vector<size_t> running;
    for (int waited = 0;; waited += 50) {
        running.clear();
        for (size_t i = 0; i < beforeJava.size(); ++i)
            if (::WaitForSingleObject(beforeJava[i]->handle(), 0) != WAIT_OBJECT_0) running.push_back(i);
        if (running.size() <= 1 || waited >= 60000) break;
        ::Sleep(50);
    }
    ASSERT_EQ(running.size(), 1u) << "launchers still running besides the application's";
    for (size_t i = 0; i < beforeJava.size(); ++i)
        if (i != running[0]) expectHandedOverAndEnded(*beforeJava[i]);

    std::vector<std::unique_ptr<RunningProgram>> whileRunning = startAtOnce(kAtOnce);
    for (auto& follower : whileRunning) expectHandedOverAndEnded(*follower);
    ASSERT_EQ(awaitDocuments(2 * kAtOnce).values("document").size(), 2 * kAtOnce);

    const RunOutcome ending = beforeJava[running[0]]->finish(120000);
    EXPECT_FALSE(ending.timedOut);
    EXPECT_EQ(ending.exitCode, 0u) << describe(ending);
    const ApplicationReport report = this->report();
    EXPECT_EQ(report.count("started"), 1u) << "more than one application started";
    EXPECT_EQ(report.lastLine(), "ended=200");
    const std::vector<std::string> received = report.values("document");
    EXPECT_EQ(std::multiset<std::string>(received.begin(), received.end()), expected);
    EXPECT_TRUE(incomingNames().empty());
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
// is shown, as "name": ("instance" "class"). Under a window manager the server's top-level
// windows are the manager's frames: then it is the program's window inside the frame.
std::string topmostWindow() {
    const HostOutcome seen = runOnHost(
        "named='s/^ *0x[0-9a-f]* \\(\".*\": (\"[^\"]*\" \"[^\"]*\")\\)  .*/\\1/p'\n"
        "xwininfo -root -children | grep '^ *0x' |\n"
        "while read -r line; do\n"
        "  id=${line%% *}\n"
        "  xwininfo -id \"$id\" | grep -q 'Map State: IsViewable' || continue\n"
        "  window=$(printf '%s\\n' \"$line\" | sed -n \"$named\")\n"
        "  [ -n \"$window\" ] ||\n"
        "    window=$(xwininfo -tree -id \"$id\" | sed -n \"$named\" | head -n 1)\n"
        "  if [ -n \"$window\" ]; then printf '%s' \"$window\"; break; fi\n"
        "done");
    return seen.output;
}

// Reads until the reading gives the value wanted or 20 s have passed; gives the last one
// read. The time is the clock's: each reading runs a command on the host, which can take
// long on a loaded machine.
template <typename Reading>
std::string awaitReading(Reading read, const std::string& wanted) {
    const ULONGLONG deadline = ::GetTickCount64() + 20000;
    std::string seen = read();
    while (seen != wanted && ::GetTickCount64() < deadline) {
        ::Sleep(100);
        seen = read();
    }
    return seen;
}

// Waits (up to 20 s) until this window is the topmost shown; gives the topmost last seen.
std::string awaitTopmost(const std::string& window) { return awaitReading(topmostWindow, window); }

const std::string kApplicationWindow =
    "\"Corvane\": (\"com-qel-corvane-Corvane\" \"com-qel-corvane-Corvane\")";
const std::string kCoveringWindow = "\"xmessage\": (\"xmessage\" \"Xmessage\")";

// The window manager of a desktop on the host's X server, so that windows can be minimised
// and restored and the stacking order is the manager's, as on a user's screen: one that
// already manages the display, else openbox, started here and ended by its process id.
class HostWindowManager {
  public:
    HostWindowManager() {
        if (!managed()) {
            process_ = runOnHost("openbox --sm-disable >/dev/null 2>&1 &\necho $!").output;
            process_.erase(process_.find_last_not_of("\n") + 1);
        }
        awaitReading([] { return std::string(managed() ? "managed" : "not managed"); }, "managed");
    }
    HostWindowManager(const HostWindowManager&) = delete;
    HostWindowManager& operator=(const HostWindowManager&) = delete;
    ~HostWindowManager() {
        if (!process_.empty()) runOnHost("kill " + process_);
    }

    // A manager has taken the display: the root names its check window, which names itself.
    static bool managed() {
        return runOnHost(
                   "check=$(xprop -root _NET_SUPPORTING_WM_CHECK | sed -n 's/.*# //p')\n"
                   "[ -n \"$check\" ] && xprop -id \"$check\" _NET_SUPPORTING_WM_CHECK |\n"
                   "  grep -q \"# $check$\"")
                   .status == 0;
    }

  private:
    std::string process_;
};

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
        coverProcess_ = runOnHost(
                            "xmessage -geometry 1024x768+0+0 'Another program' "
                            ">/dev/null 2>&1 &\necho $!")
                            .output;
        coverProcess_.erase(coverProcess_.find_last_not_of("\n") + 1);
    }

    // The user brings the other program to the front again.
    void raiseCover() { runOnHost("xdotool search --classname '^xmessage$' windowactivate"); }

    // The user minimises the application's window with its title bar's button.
    void minimiseApplication() { runOnHost("xdotool search --name '^Corvane$' windowminimize"); }

    // How the window manager holds the application's window, as read from the server:
    // "Normal, shown" on the screen, "Iconic, hidden" minimised.
    static std::string applicationState() {
        return runOnHost(
                   "id=$(xdotool search --name '^Corvane$' | head -n 1)\n"
                   "state=$(xprop -id \"$id\" WM_STATE | sed -n 's/.*window state: //p')\n"
                   "shown=shown\n"
                   "xprop -id \"$id\" _NET_WM_STATE | grep -q _NET_WM_STATE_HIDDEN &&\n"
                   "  shown=hidden\n"
                   "printf '%s, %s' \"$state\" \"$shown\"")
            .output;
    }

    // Waits (up to 20 s) until the application's window is held so; gives the last seen.
    static std::string awaitApplicationState(const std::string& state) {
        return awaitReading(applicationState, state);
    }

    // Ends the Java process whose window it is (its _NET_WM_PID), as closing it would.
    void endApplication() {
        runOnHost(
            "for id in $(xdotool search --classname '^com-qel-corvane-Corvane$'); do\n"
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

    // Waits (up to a minute) until the window's first line starts with this text.
    bool awaitFirstLineStart(const std::string& start) const {
        for (int waited = 0; waited < 60000; waited += 50) {
            if (text().rfind(start, 0) == 0) return true;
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

// How the user put the application's window away before the launcher is started again.
enum class PutAway { Covered, Minimised };

struct ComeForwardCase {
    PutAway putAway;
    const wchar_t* document;  // null: a start without documents
    const char* shownLine;    // a line of the window's after it came forward
};

// On a desktop with a window manager: another window covers the application, or the user
// minimised it; a start with a document, and a start without documents, each bring the
// window back: shown, on top, with the new document.
TEST_F(WithRealJava, ASecondStartBringsTheWindowToTheFrontWithOrWithoutADocument) {
    const HostWindowManager manager;
    ASSERT_TRUE(HostWindowManager::managed()) << "no window manager took the display";
    writeBoot("-Dcorvane.shown=shown.txt -Dcorvane.settle=200");
    const ShownWindow shown(installation.path(L"shown.txt"));
    HostWindows windows;
    RunningProgram launcher(installation.launcher(), L"", installation.root());
    ASSERT_TRUE(shown.awaitLine("news=Nothing received yet.")) << "the window did not open";
    ASSERT_EQ(awaitTopmost(kApplicationWindow), kApplicationWindow);
    windows.cover();
    ASSERT_EQ(awaitTopmost(kCoveringWindow), kCoveringWindow);

    // Each start without documents follows one with a document, which changed the news line.
    const ComeForwardCase cases[] = {
        {PutAway::Covered, L"quarterly report.txt", "selected=quarterly report.txt"},
        {PutAway::Covered, nullptr, "news=Opened again at "},
        {PutAway::Minimised, L"minutes.txt", "selected=minutes.txt"},
        {PutAway::Minimised, nullptr, "news=Opened again at "},
    };
    for (const ComeForwardCase& c : cases) {
        const bool minimised = c.putAway == PutAway::Minimised;
        SCOPED_TRACE(std::string(minimised ? "minimised, " : "covered, ") +
                     (c.document ? "with a document" : "without documents"));
        if (minimised) {
            windows.minimiseApplication();
            ASSERT_EQ(HostWindows::awaitApplicationState("Iconic, hidden"), "Iconic, hidden");
        } else {
            windows.raiseCover();
            ASSERT_EQ(awaitTopmost(kCoveringWindow), kCoveringWindow);
        }
        const std::wstring arguments =
            c.document ? L"-I \"" + document(c.document, "figures\r\n") + L"\"" : L"";
        const RunOutcome again = runToEnd(installation.launcher(), arguments, installation.root());
        EXPECT_EQ(again.exitCode, 0u) << describe(again);
        EXPECT_TRUE(again.boxes.empty()) << describe(again);

        if (c.document) {
            EXPECT_TRUE(shown.awaitLine(c.shownLine)) << shown.text();
        } else {
            EXPECT_TRUE(shown.awaitFirstLineStart(c.shownLine)) << shown.text();
        }
        EXPECT_EQ(HostWindows::awaitApplicationState("Normal, shown"), "Normal, shown");
        EXPECT_EQ(awaitTopmost(kApplicationWindow), kApplicationWindow);
    }
    // A start without documents keeps what the window showed.
    EXPECT_TRUE(ShownWindow::hasLine(shown.text(), "selected=minutes.txt")) << shown.text();
    EXPECT_FALSE(exists(incomingFolder() + L".come-forward"));

    windows.endApplication();
    const RunOutcome ending = launcher.finish(60000);
    EXPECT_FALSE(ending.timedOut);
    EXPECT_EQ(ending.exitCode, 0u) << describe(ending);
}

}  // namespace
}  // namespace corvane::e2e
