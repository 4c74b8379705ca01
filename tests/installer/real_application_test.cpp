// A real application from Debian's packages, packed as a shipper packs theirs and given no
// training option (tests/installer/real_application_build.cmake): jEdit, a Swing editor that
// reads its keymaps, modes and help from the folders beside its jar, once on the bridge to
// Java 25 (an AOT cache) and once to the host's Java 17 (a dynamic archive). The setup
// installs its whole folder and records the archive with the product's own training start;
// the installed editor starts whole (its main window, no box of its own), takes its classes
// from the archive, and its window comes sooner with the archive than without. Windows are
// read from the X server.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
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

// The editor's settings for the test's starts: a home of the test's, not the machine's.
const std::wstring kHome = L"C:\\shipped-editor-home";
const std::wstring kUninstallKey =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Shipped Editor";
const std::string kMainWindow = "jEdit - Untitled-1";
// Every window of the editor's JVM, whatever its title: Java names their class after the
// main class.
const std::string kEditorWindows = "class=org-gjt-sp-jedit-jEdit";
// What the editor shows at a start: its splash, the main window and, at the first start,
// its help. Any other window would be a box of its own.
const std::set<std::string> kItsWindows = {"win0", kMainWindow, "jEdit Help"};

// One way the editor is shipped: its setup, the folder it is installed into, and the boot
// file that the setup writes there.
struct Shipped {
    const char* name;
    std::wstring setup;  // relative to the build
    std::wstring folder;
    std::string bootFileLines;
    std::string optionsWithoutArchive;  // the shipper's option, {app} replaced
    std::string options;                // and what the archive needs, and the archive
    std::wstring archive;
};

const Shipped kShipped[] = {
    // The folder has a blank: the shipper's option is quoted from {app} on.
    {"Java 25, an AOT cache", L"real-application\\shipped-editor-setup.exe", L"C:\\Shipped Editor",
     "# Written by the Shipped Editor setup for this folder.\r\n"
     "install_dir=C:\\Shipped Editor\\app\\5.5.0.0\\lib\r\n"
     "jrehome=C:\\Shipped Editor\\app\\5.5.0.0\\jre\r\n"
     "lib-classpath=jedit.jar;corvane-incoming.jar\r\n",
     "-Djedit.home=\"C:\\Shipped Editor\\app\\5.5.0.0\\lib\"",
     "-Djedit.home=\"C:\\Shipped Editor\\app\\5.5.0.0\\lib\" --add-modules=java.instrument"
     " -XX:AOTCache=\"C:\\Shipped Editor\\app\\5.5.0.0\\corvane.aot\"",
     L"corvane.aot"},
    // Java 17 takes no class of the jars from a dynamic archive when their folder's name
    // has a blank: this one has none.
    {"Java 17, a dynamic archive", L"real-application-17\\shipped-editor-setup.exe", L"C:\\ShippedEditor",
     "# Written by the Shipped Editor setup for this folder.\r\n"
     "install_dir=C:\\ShippedEditor\\app\\5.5.0.0\\lib\r\n"
     "jrehome=C:\\ShippedEditor\\app\\5.5.0.0\\jre\r\n"
     "lib-classpath=jedit.jar;corvane-incoming.jar\r\n",
     "-Djedit.home=C:\\ShippedEditor\\app\\5.5.0.0\\lib",
     "-Djedit.home=C:\\ShippedEditor\\app\\5.5.0.0\\lib -XX:+UnlockDiagnosticVMOptions"
     " -XX:+AllowArchivingWithJavaAgent"
     " -XX:SharedArchiveFile=C:\\ShippedEditor\\app\\5.5.0.0\\corvane.jsa",
     L"corvane.jsa"},
};
// The installed version's folder, below the installation's.
const std::wstring kVersion = L"\\app\\5.5.0.0";

bool closeWindow(const std::string& title) {
    return e2e::runOnHost("/usr/bin/python3 " + e2e::shellQuoted(CORVANE_CLOSE_WINDOW) + " " +
                          e2e::shellQuoted(title) + " >/dev/null")
               .status == 0;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double milliseconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to) {
    LARGE_INTEGER frequency;
    ::QueryPerformanceFrequency(&frequency);
    return double(to.QuadPart - from.QuadPart) * 1000.0 / double(frequency.QuadPart);
}

void cleanMachine() {
    for (const Shipped& shipped : kShipped) removeTree(shipped.folder);
    removeTree(kHome);
    removeMachineKey(kUninstallKey);
}

// One start of the installed editor with these options, until its main window is mapped;
// the windows it showed until then (and, at the first start, until its help came too) in
// `seen`; then both are closed as a user closes them and the start ends. Returns the
// milliseconds from the launcher's start to the main window, or -1.
double startInstalled(const Shipped& shipped, const std::string& options,
                      std::vector<WindowEvent>& seen, bool firstStart) {
    writeBytes(shipped.folder + L"\\corvane.boot", shipped.bootFileLines +
                                                       "default_options=" + options +
                                                       " -Duser.home=C:\\shipped-editor-home\r\n");
    const WindowLog log(kMainWindow, {kEditorWindows});
    if (!log.ready()) return -1;
    LARGE_INTEGER started, shown;
    ::QueryPerformanceCounter(&started);
    e2e::RunningProgram editor(shipped.folder + L"\\bin\\corvane.exe", L"", shipped.folder);
    const WindowEvent* window = log.waitFor("map", kMainWindow, 120000, seen);
    ::QueryPerformanceCounter(&shown);
    if (firstStart) log.waitFor("map", "jEdit Help", 60000, seen);
    // The editor takes no close until its start is done, as a user who clicks too early
    // finds: asked again while its window stays.
    std::vector<WindowEvent> later;
    for (int asked = 0; window != nullptr && asked < 60; ++asked) {
        if (firstStart) closeWindow("jEdit Help");
        closeWindow(kMainWindow);
        if (log.waitFor("gone", kMainWindow, 1000, later) != nullptr) break;
    }
    const RunOutcome outcome = editor.finish(60000);
    EXPECT_EQ(outcome.exitCode, 0u) << describe(outcome);
    return window != nullptr ? milliseconds(started, shown) : -1;
}

class RealApplication : public testing::Test {
  protected:
    RealApplication() { cleanMachine(); }
    ~RealApplication() override { cleanMachine(); }

    // The bridge's Linux JVM takes the editor's folder as a Linux path.
    const e2e::ScopedEnvironment pathProperties_{L"CORVANE_BRIDGE_PATH_PROPERTIES", L"jedit.home"};
};

TEST_F(RealApplication, InstallsWholeRecordsItsArchiveAndStartsSoonerWithIt) {
    const char* roundsText = std::getenv("CORVANE_REAL_APPLICATION_ROUNDS");
    const int rounds = roundsText != nullptr ? std::max(1, std::atoi(roundsText)) : 3;
    for (const Shipped& shipped : kShipped) {
        SCOPED_TRACE(shipped.name);
        cleanMachine();
        {
            const WindowLog recording(kMainWindow, {kEditorWindows});
            ASSERT_TRUE(recording.ready());
            e2e::RunningProgram setup(e2e::buildDirectory() + L"\\" + shipped.setup,
                                      L"/S /D=" + shipped.folder, e2e::buildDirectory());
            const RunOutcome outcome = setup.finish(180000);
            ASSERT_EQ(outcome.exitCode, 0u) << describe(outcome);
            EXPECT_TRUE(outcome.boxes.empty()) << describe(outcome);
            const std::vector<WindowEvent> seen = recording.events();
            ASSERT_NE(find(seen, "map", kMainWindow), nullptr)
                << "the training start showed no main window\n"
                << recording.text();
            // It moves each window off the screens as it is shown; under Wine one that the
            // application places itself once shown can be mapped at its place for a moment
            // first, so where the X server saw it at first is told, not checked.
            for (const WindowEvent& event : seen)
                if (event.what == "map")
                    std::printf("training window \"%s\" first seen at %ld,%ld\n",
                                event.title.c_str(), event.x, event.y);
        }
        ASSERT_EQ(readBytes(shipped.folder + L"\\corvane.boot"),
                  shipped.bootFileLines + "default_options=" + shipped.options + "\r\n");
        const std::string archive =
            readBytes(shipped.folder + kVersion + L"\\" + shipped.archive);
        std::printf("%s of the editor: %zu bytes\n", shipped.name, archive.size());
        EXPECT_GT(archive.size(), 10000000u);
        // The folder as it came, but what its ignore list leaves out; nothing of the training.
        for (const wchar_t* file : {L"lib\\jedit.jar", L"lib\\keymaps\\jEdit_keys.props",
                                    L"lib\\modes\\catalog", L"lib\\properties\\README.txt",
                                    L"lib\\doc\\whatsnew\\toc.xml", L"lib\\startup\\startup.bsh"})
            EXPECT_TRUE(exists(shipped.folder + kVersion + L"\\" + file))
                << testing::PrintToString(file);
        for (const wchar_t* file : {L"lib\\jedit.sh", L"lib\\.corvaneignore", L"training"})
            EXPECT_FALSE(exists(shipped.folder + kVersion + L"\\" + file))
                << testing::PrintToString(file);

        // The first start, with the JVM's class log: the editor whole, from the archive.
        std::vector<WindowEvent> seen;
        ASSERT_GT(
            startInstalled(shipped, shipped.options + " -Xlog:class+load=info:file=classes.txt",
                           seen, true),
            0)
            << "no main window";
        for (const WindowEvent& event : seen) {
            if (event.what != "map") continue;
            EXPECT_EQ(kItsWindows.count(event.title), 1u) << "a box of its own: " << event.title;
        }
        EXPECT_NE(find(seen, "map", "jEdit Help"), nullptr) << "its help did not come";
        const std::string classes = readBytes(shipped.folder + kVersion + L"\\lib\\classes.txt");
        removeTree(shipped.folder + kVersion + L"\\lib\\classes.txt");
        for (const char* name : {"org.gjt.sp.jedit.jEdit", "org.gjt.sp.jedit.View",
                                 "org.gjt.sp.jedit.textarea.JEditTextArea", "javax.swing.JMenuBar"})
            EXPECT_EQ(classSource(classes, name).rfind("shared objects file", 0), 0u)
                << name << ": " << classSource(classes, name);

        // Later starts, alternating with and without the archive; the medians' ratio.
        std::vector<double> with, without;
        for (int round = 0; round < rounds; ++round) {
            for (const bool archived : {round % 2 == 0, round % 2 != 0}) {
                const double time = startInstalled(
                    shipped, archived ? shipped.options : shipped.optionsWithoutArchive, seen,
                    false);
                ASSERT_GT(time, 0)
                    << "no main window " << (archived ? "with" : "without") << " the archive";
                (archived ? with : without).push_back(time);
            }
        }
        const double ratio = median(with) / median(without);
        std::printf(
            "%s: the editor's window %.0f ms with it, %.0f ms without, ratio %.2f "
            "(medians of %d alternating rounds)\n",
            shipped.name, median(with), median(without), ratio, rounds);
        EXPECT_LT(ratio, 1.0);

        ASSERT_EQ(runWithDescendants(L"\"" + shipped.folder + L"\\uninstall.exe\" /S"),
                  std::optional<DWORD>(0));
        EXPECT_FALSE(exists(shipped.folder))
            << "left: " << testing::PrintToString(e2e::fileNames(shipped.folder));
    }
}

}  // namespace
}  // namespace corvane::setup_tests
