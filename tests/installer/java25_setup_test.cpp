// The setup with a real Java 25 as its bundled runtime: the bridge to the host's Java 25
// JDK (tests/tools/java_bridge.*, with that JDK's release file) and the sample application's
// splash. The setup records an AOT cache through the installed launcher, its training start
// unseen; the installed application shows its splash first and starts with the cache; a cache
// that does not fit is left aside by the JVM and the application starts without it.
// Windows are read from the X server (tests/tools/window_log.py).
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "host_command.h"
#include "incoming.h"
#include "installation.h"
#include "launcher_run.h"
#include "machine.h"
#include "window_log.h"

namespace corvane::setup_tests {
namespace {

using e2e::describe;
using e2e::exists;
using e2e::readBytes;
using e2e::removeTree;
using e2e::RunOutcome;
using testing_support::writeBytes;

const std::wstring kFolder = L"C:\\Corvane Java 25";
// The version's folder, and its lib folder, where Java runs.
const std::wstring kVersionFolder = kFolder + L"\\app\\2.0.0.0";
const std::wstring kJavaFolder = kVersionFolder + L"\\lib";
const std::string kBootFileLines =
    "# Written by the Corvane setup for this folder.\r\n"
    "install_dir=C:\\Corvane Java 25\\app\\2.0.0.0\\lib\r\n"
    "jrehome=C:\\Corvane Java 25\\app\\2.0.0.0\\jre\r\n"
    "lib-classpath=corvane-app.jar;corvane-incoming.jar\r\n";
// The setup's own runtime options first, then the cache and the splash, each quoted: the
// folder has a blank.
const std::string kOptions =
    "-XX:+UseSerialGC -Dcorvane.setup=java25 "
    "-XX:AOTCache=\"C:\\Corvane Java 25\\app\\2.0.0.0\\corvane.aot\" "
    "-splash:\"C:\\Corvane Java 25\\app\\2.0.0.0\\splash\\splash.png\"";
const std::wstring kUninstallKey =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Corvane";

std::wstring java25Setup() {
    return e2e::buildDirectory() + L"\\tests\\installer\\corvane-setup-java25.exe";
}

// A recording through the bridge takes some seconds, more on a loaded machine.
RunOutcome runToEnd(const std::wstring& program, const std::wstring& arguments,
                    const std::wstring& folder) {
    e2e::RunningProgram running(program, arguments, folder);
    return running.finish(180000);
}

RunOutcome install() { return runToEnd(java25Setup(), L"/S /D=" + kFolder, e2e::buildDirectory()); }

bool startsWith(const std::string& text, const std::string& start) {
    return text.rfind(start, 0) == 0;
}

class SetupWithJava25 : public testing::Test {
  protected:
    SetupWithJava25() { cleanMachine(); }
    ~SetupWithJava25() override { cleanMachine(); }

    static void cleanMachine() {
        removeTree(kFolder);
        removeMachineKey(kUninstallKey);
        removeMachineKey(L"Software\\Classes\\.corvanedoc");
        removeMachineKey(L"Software\\Classes\\Corvane.Document");
        removeTree(allUsersProgramsFolder() + L"\\Corvane.lnk");
    }

    // The installed launcher, started in its folder as the shortcut starts it, with these
    // options after the installed ones (the last default_options line counts): the training
    // start, so that it ends by itself, and the JVM's class log in the folder.
    static RunOutcome startInstalled(const std::string& options) {
        removeTree(kJavaFolder + L"\\classes.txt");
        writeBytes(kFolder + L"\\corvane.boot",
                   kBootFileLines + "default_options=" + options +
                       " -Dcorvane.training=true -Xlog:class+load=info:file=classes.txt\r\n");
        return runToEnd(kFolder + L"\\bin\\corvane.exe", L"", kFolder);
    }
};

// Installed silently, as an administrator's deployment does: the training window is shown
// and painted off every screen, no splash appears during the recording; the boot file names
// the cache and the splash. The installed application's splash is on the screen before its
// window and closes when the window appears, and the JVM takes the sample's classes from
// the cache.
TEST_F(SetupWithJava25, RecordsTheCacheUnseenAndStartsWithItAfterItsSplash) {
    {
        const WindowLog recording("Corvane", {"Java"});
        ASSERT_TRUE(recording.ready());
        const RunOutcome outcome = install();
        ASSERT_EQ(outcome.exitCode, 0u) << describe(outcome);
        EXPECT_TRUE(outcome.boxes.empty()) << describe(outcome);

        const std::vector<WindowEvent> seen = recording.events();
        const WindowEvent* training = find(seen, "map", "Corvane");
        ASSERT_NE(training, nullptr) << "the training start showed no window\n"
                                     << recording.text();
        EXPECT_LE(training->x + training->width, 0) << "the training window lies on the screen\n"
                                                    << recording.text();
        EXPECT_EQ(find(seen, "map", "Java"), nullptr) << "a splash during the recording";
    }
    ASSERT_EQ(readBytes(kFolder + L"\\corvane.boot"),
              kBootFileLines + "default_options=" + kOptions + "\r\n");
    const std::string cache = readBytes(kVersionFolder + L"\\corvane.aot");
    std::printf("AOT cache of the sample application: %zu bytes\n", cache.size());
    EXPECT_GT(cache.size(), 1000000u);
    EXPECT_EQ(e2e::fileNames(kVersionFolder + L"\\splash"),
              (std::vector<std::wstring>{L"splash.png", L"splash@125pct.png", L"splash@150pct.png",
                                         L"splash@200pct.png"}));

    const WindowLog start("Corvane", {"Java"});
    ASSERT_TRUE(start.ready());
    const RunOutcome outcome = startInstalled(kOptions);
    ASSERT_EQ(outcome.exitCode, 0u) << describe(outcome);
    const std::vector<WindowEvent> seen = start.events();
    const WindowEvent* splash = find(seen, "map", "Java");
    const WindowEvent* window = find(seen, "map", "Corvane");
    const WindowEvent* splashGone = find(seen, "gone", "Java");
    ASSERT_NE(splash, nullptr) << start.text();
    ASSERT_NE(window, nullptr) << start.text();
    ASSERT_NE(splashGone, nullptr) << "the splash stayed\n" << start.text();
    EXPECT_LT(splash->nanoseconds, window->nanoseconds) << start.text();
    // The splash, drawn at 100% (360 by 220), in the middle of the 1024 by 768 screen.
    EXPECT_EQ(splash->width, 360);
    EXPECT_EQ(splash->height, 220);
    EXPECT_EQ(splash->x, (1024 - 360) / 2);
    EXPECT_EQ(splash->y, (768 - 220) / 2);
    std::printf("splash %.0f ms before the window, gone %.0f ms after it appeared\n",
                (window->nanoseconds - splash->nanoseconds) / 1e6,
                (splashGone->nanoseconds - window->nanoseconds) / 1e6);

    const std::string classes = readBytes(kJavaFolder + L"\\classes.txt");
    for (const char* name : {"com.qel.corvane.CorvaneWindow", "com.qel.corvane.TrainingRun",
                             "com.qel.corvane.incoming.IncomingDocuments", "javax.swing.JTable",
                             "javax.swing.RepaintManager"})
        EXPECT_TRUE(startsWith(classSource(classes, name), "shared objects file"))
            << name << ": " << classSource(classes, name);

    // Uninstalling takes the cache and the splash with the rest (the class log is the test's).
    removeTree(kJavaFolder + L"\\classes.txt");
    ASSERT_EQ(runWithDescendants(L"\"" + kFolder + L"\\uninstall.exe\" /S"),
              std::optional<DWORD>(0));
    EXPECT_FALSE(exists(kFolder)) << "left: " << testing::PrintToString(e2e::fileNames(kFolder));
}

// What makes the JVM leave the cache aside, and what does not. Either way the application
// starts and ends as always: the JVM says why on its console, which javaw has not.
TEST_F(SetupWithJava25, ACacheThatDoesNotFitIsLeftAsideAndTheApplicationStarts) {
    ASSERT_EQ(install().exitCode, 0u);
    const std::string recorded = readBytes(kVersionFolder + L"\\corvane.aot");
    ASSERT_FALSE(recorded.empty());
    const std::string kFromCache = "shared objects file";
    const struct {
        const char* name;
        std::string cache;    // the bytes of corvane.aot for the start
        std::string options;  // after the installed ones
        std::string windowFrom;
    } cases[] = {
        // The heap that the launcher gives on a machine with less memory (96 MiB instead of
        // 128), and another collector than the serial one it was recorded with: the cache
        // holds for both.
        {"a smaller heap", recorded, "-Xmx96m", kFromCache},
        {"G1 instead of the serial collector", recorded, "-XX:-UseSerialGC -XX:+UseG1GC",
         kFromCache},
        // A heap of 32 GiB or more has no compressed object pointers, which the cache was
        // recorded with.
        {"a heap without compressed object pointers", recorded, "-Xmx40g", "file:"},
        // ZGC has no compressed class pointers.
        {"ZGC", recorded, "-XX:-UseSerialGC -XX:+UseZGC", "file:"},
        {"a cache cut short", recorded.substr(0, recorded.size() / 2), "", "file:"},
        {"not a cache at all", std::string(4096, 'x'), "", "file:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        removeTree(kVersionFolder + L"\\corvane.aot");
        writeBytes(kVersionFolder + L"\\corvane.aot", c.cache);
        const RunOutcome outcome = startInstalled(kOptions + " " + c.options);
        EXPECT_EQ(outcome.exitCode, 0u) << describe(outcome);
        const std::string classes = readBytes(kJavaFolder + L"\\classes.txt");
        const std::string from = classSource(classes, "com.qel.corvane.CorvaneWindow");
        EXPECT_TRUE(startsWith(from, c.windowFrom)) << from;
    }
}

}  // namespace
}  // namespace corvane::setup_tests
