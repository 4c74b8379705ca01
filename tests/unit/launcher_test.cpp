/*
 * Runs whole launchers, from reading the boot file to starting Java, as separate processes on one
 * fake machine. Each launcher has a platform of its own, while files and named objects belong to
 * the shared machine, which is how one launcher notices another. A launcher takes its names when
 * it is constructed and gives them up when destroyed, so the order and scope of the Launcher
 * objects decide who is first and who follows. Then run() handles the documents and, in a first
 * launcher, starts Java.
 */
#include "launcher/launcher.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <map>
#include <ostream>
#include <set>

#include "products.h"

#include "platform/fake/fake_platform.h"

namespace corvane {
namespace {

// Both names contain the identifier of kCorvane in products.h and have to change together with it.
const wchar_t* const kMachineWideName = L"Global\\{6F1D2A94-3C7B-4E58-A0D2-9B4C71E3F5A8}";
// As the machine keeps it for session 1, where the launchers under test run.
const wchar_t* const kSessionName = L"Session\\1\\{6F1D2A94-3C7B-4E58-A0D2-9B4C71E3F5A8}-session";

class LaunchSequence : public testing::Test {
protected:
    LaunchSequence() {
        machine.addVolume(L"C:");
        machine.addDirectory(L"C:\\App\\bin");
        machine.addDirectory(L"C:\\App\\lib");
    }

    // The platforms are held by pointer, so a reference returned here stays valid when a later
    // call makes the vector grow. The fixture owns them, so they outlive the launchers local to a
    // test.
    fake::FakePlatform& process() {
        processes.push_back(std::make_unique<fake::FakePlatform>(machine));
        fake::FakePlatform& platform = *processes.back();
        platform.moduleFileName = L"C:\\App\\bin\\corvane.exe";
        // 8 GiB, whose quarter is far above the heap limit; hence the -Xmx128m in the expected
        // command lines.
        platform.physicalMemory = 8192ull << 20;
        return platform;
    }

    // The launcher finds this file one level above its own folder: C:\App\bin\corvane.exe leads to
    // C:\App\corvane.boot.
    void writeBoot(const std::string& text) { machine.addFile(L"C:\\App\\corvane.boot", text); }

    // Declared before the processes built on it, so it is destroyed after them.
    fake::FakeMachine machine;
    std::vector<std::unique_ptr<fake::FakePlatform>> processes;
};

TEST_F(LaunchSequence, FirstLauncherStartsJavaAndEndsWithZero) {
    writeBoot("install_dir=C:\\App\nlib-classpath=lib\\a.jar;lib\\b.jar\ndefault_options=-Dx=1\n");
    fake::FakePlatform& platform = process();
    Launcher launcher(platform, kCorvane);
    EXPECT_EQ(launcher.run(), 0);
    ASSERT_EQ(platform.starts.size(), 1u);
    EXPECT_EQ(platform.starts[0].commandLine,
              L"\"javaw\" -Dx=1 -Xmx128m -classpath \"C:\\App\\lib\\a.jar\";\"C:\\App\\lib\\b.jar\" "
              L"com.qel.corvane.Corvane");
    EXPECT_EQ(platform.starts[0].workingDirectory, L"C:\\App");
    EXPECT_TRUE(platform.messages.empty());
}

TEST_F(LaunchSequence, FollowerStartsNothing) {
    writeBoot("install_dir=C:\\App\nlib-classpath=lib\\a.jar\n");
    fake::FakePlatform& first = process();
    Launcher firstLauncher(first, kCorvane);
    fake::FakePlatform& follower = process();
    // The callback runs inside the first launcher's run(), so the second one goes through its
    // whole sequence while the first still holds its names.
    first.onStart = [&](const fake::RecordedStart&) {
        // While the first launcher waits on Java, another one starts.
        Launcher followerLauncher(follower, kCorvane);
        EXPECT_EQ(followerLauncher.run(), 0);
        return ProcessStart{true, 0};
    };
    EXPECT_EQ(firstLauncher.run(), 0);
    EXPECT_EQ(first.starts.size(), 1u);
    EXPECT_TRUE(follower.starts.empty());
    EXPECT_TRUE(follower.messages.empty());
}

TEST_F(LaunchSequence, MutexesLiveAsLongAsTheLauncher) {
    writeBoot("install_dir=C:\\App\nlib-classpath=lib\\a.jar\n");
    {
        // run() is not called: construction alone must create both names, each counted once.
        Launcher launcher(process(), kCorvane);
        EXPECT_EQ(machine.namedObjects,
                  (std::map<std::wstring, int>{{kMachineWideName, 1}, {kSessionName, 1}}));
    }
    EXPECT_TRUE(machine.namedObjects.empty());
    // With the first one gone, the next launcher is a first launcher again.
    fake::FakePlatform& next = process();
    Launcher nextLauncher(next, kCorvane);
    EXPECT_EQ(nextLauncher.run(), 0);
    EXPECT_EQ(next.starts.size(), 1u);
}

// Who else holds what when a launcher of user 1's session 1 starts, and
// whether that makes it a follower. Only a launcher of the same product in the
// same session does: the running application of another user, or another
// session, cannot take this user's documents, and a name this launcher cannot
// open (another user's object, an event) is no launcher of its own.
struct Bystander {
    const char* who;
    // Whatever it creates goes into the two vectors, so that it is still alive when the launcher
    // under test starts. A launcher local to this function would give up its names on return.
    std::function<void(fake::FakeMachine&, std::vector<std::unique_ptr<Launcher>>&,
                       std::vector<std::unique_ptr<fake::FakePlatform>>&)>
        arrange;
    bool follower;
};

// GoogleTest finds this by argument-dependent lookup and prints the description instead of the
// bytes of the struct.
void PrintTo(const Bystander& bystander, std::ostream* out) { *out << bystander.who; }

// A launcher of the given product, running in the given session.
auto launcherIn(int session, const ProductIdentity& product) {
    // The product is captured by reference and used long after launcherIn has returned, so it must
    // be an object that lasts, such as the constants in products.h.
    return [session, &product](fake::FakeMachine& machine,
                               std::vector<std::unique_ptr<Launcher>>& launchers,
                               std::vector<std::unique_ptr<fake::FakePlatform>>& processes) {
        processes.push_back(std::make_unique<fake::FakePlatform>(machine));
        // The session must be set before the launcher is constructed, because the names taken
        // there depend on it.
        processes.back()->sessionId = session;
        launchers.push_back(std::make_unique<Launcher>(*processes.back(), product));
    };
}

// Puts a name straight into one of the machine's sets, chosen by the member pointer, so the name
// is occupied without any launcher behind it.
auto objects(std::set<std::wstring> fake::FakeMachine::*kind, const wchar_t* name) {
    return [kind, name](fake::FakeMachine& machine, auto&, auto&) { (machine.*kind).insert(name); };
}

class FirstOrFollower : public LaunchSequence, public testing::WithParamInterface<Bystander> {};

TEST_P(FirstOrFollower, OnlyALauncherOfThisProductInThisSessionMakesAFollower) {
    writeBoot("install_dir=C:\\App\nlib-classpath=lib\\a.jar\n");
    // Declared before the launchers that use these platforms, so that the launchers are destroyed
    // first.
    std::vector<std::unique_ptr<fake::FakePlatform>> others;
    std::vector<std::unique_ptr<Launcher>> running;
    // Must come before the construction of the launcher under test, which claims its own names at
    // that point.
    GetParam().arrange(machine, running, others);
    fake::FakePlatform& platform = process();
    platform.processCommandLine = L"corvane.exe -I C:\\docs\\a.txt";
    machine.addFile(L"C:\\docs\\a.txt", "a");
    Launcher launcher(platform, kCorvane);
    EXPECT_EQ(launcher.run(), 0);
    // A follower ends with 0 like a first launcher, so the number of starts is what tells them
    // apart.
    EXPECT_EQ(platform.starts.size(), GetParam().follower ? 0u : 1u);
    // Either way the document is in this user's incoming folder.
    EXPECT_TRUE(machine.isFile(L"C:\\Users\\user\\AppData\\Roaming\\.corvane\\system\\incoming\\a.txt"));
}

// Exactly one row expects a follower: the same product in session 1. The other rows change the
// session, the product or the kind of object, one at a time.
INSTANTIATE_TEST_SUITE_P(
    Bystanders, FirstOrFollower,
    testing::Values(
        Bystander{"nobody", [](auto&, auto&, auto&) {}, false},
        Bystander{"a launcher in this session", launcherIn(1, kCorvane), true},
        Bystander{"another user's launcher in another session", launcherIn(2, kCorvane), false},
        Bystander{"another product's launcher in this session", launcherIn(1, kTinyNotes), false},
        Bystander{"the machine-wide name alone",
                  objects(&fake::FakeMachine::lockedObjects, kMachineWideName), false},
        Bystander{"another user's mutex under the session's name",
                  objects(&fake::FakeMachine::lockedObjects, kSessionName), false},
        Bystander{"an event under the session's name",
                  objects(&fake::FakeMachine::otherObjects, kSessionName), false},
        Bystander{"an event under the machine-wide name",
                  objects(&fake::FakeMachine::otherObjects, kMachineWideName), false}),
    [](const testing::TestParamInfo<Bystander>& info) {
        // GoogleTest accepts only letters, digits and underscores in these names and requires them
        // to be distinct, so two descriptions must still differ once blanks and punctuation are
        // gone. The cast is needed because isalnum is undefined for negative char values.
        std::string name;
        for (const char* c = info.param.who; *c; ++c)
            if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
        return name;
    });

// A second product built from the launcher keeps to its own names: its
// documents go to its own data folder, and its application is told which.
TEST_F(LaunchSequence, AnotherProductUsesItsOwnDataFolderAndTellsTheApplication) {
    writeBoot("install_dir=C:\\App\nlib-classpath=lib\\a.jar\n");
    Launcher corvane(process(), kCorvane);  // runs, and changes nothing for the other product
    fake::FakePlatform& platform = process();
    platform.processCommandLine = L"notes.exe -I C:\\docs\\a.txt";
    machine.addFile(L"C:\\docs\\a.txt", "a");
    Launcher notes(platform, kTinyNotes);
    EXPECT_EQ(notes.run(), 0);
    ASSERT_EQ(platform.starts.size(), 1u);
    // The product's own argument follows the heap option and carries its leading blank itself. For
    // kCorvane that text is empty, so its command lines show nothing in this place.
    EXPECT_EQ(platform.starts[0].commandLine,
              L"\"javaw\"  -Xmx128m -Dcorvane.dataFolder=.tinynotes -classpath \"C:\\App\\lib\\a.jar\" "
              L"com.qel.corvane.Corvane");
    EXPECT_TRUE(machine.isFile(L"C:\\Users\\user\\AppData\\Roaming\\.tinynotes\\system\\incoming\\a.txt"));
    // Holds because run() is not called on the first launcher: a .corvane folder could come only
    // from the notes launcher using the wrong name.
    EXPECT_FALSE(machine.isDirectory(L"C:\\Users\\user\\AppData\\Roaming\\.corvane"));
}

// Both settings are relative to Downloads. The program is passed as a full path, while the command
// line and the working directory keep the text of the settings, as the current directory does not
// move in this case.
TEST_F(LaunchSequence, RelativeJreHomeStartsTheJreTheCheckFound) {
    machine.addDirectory(L"C:\\Users\\u\\Downloads\\my jre\\bin");
    machine.addDirectory(L"C:\\Users\\u\\Downloads\\inst");
    writeBoot("install_dir=inst\njrehome=my jre\nlib-classpath=a.jar\n");
    fake::FakePlatform& platform = process();
    platform.currentDirectoryPath = L"C:\\Users\\u\\Downloads";
    Launcher launcher(platform, kCorvane);
    EXPECT_EQ(launcher.run(), 0);
    ASSERT_EQ(platform.starts.size(), 1u);
    EXPECT_EQ(platform.starts[0].program, L"C:\\Users\\u\\Downloads\\my jre\\bin\\javaw.exe");
    EXPECT_EQ(platform.starts[0].commandLine,
              L"\"my jre\\bin\\javaw\"  -Xmx128m -classpath \"inst\\a.jar\" com.qel.corvane.Corvane");
    EXPECT_EQ(platform.starts[0].workingDirectory, L"inst");
}

// No boot file is written. The first launcher is constructed only to make the second a follower,
// which shows that the boot file is read whichever role a launcher has. Code 2 is the system's
// "file not found".
TEST_F(LaunchSequence, MissingBootFileIsFatalAlsoInAFollower) {
    fake::FakePlatform& first = process();
    Launcher firstLauncher(first, kCorvane);
    fake::FakePlatform& follower = process();
    Launcher followerLauncher(follower, kCorvane);
    try {
        followerLauncher.run();
        FAIL() << "should have ended";
    } catch (const fake::ProcessExit& exit) {
        EXPECT_EQ(exit.code, 2u);
    }
    ASSERT_EQ(follower.messages.size(), 1u);
    EXPECT_EQ(follower.messages[0].text.rfind(L"Unable to open file: C:\\App\\corvane.boot\n", 0), 0u);
}

TEST_F(LaunchSequence, UnknownOwnPathIsFatal) {
    fake::FakePlatform& platform = process();
    platform.moduleFileName.reset();
    Launcher launcher(platform, kCorvane);
    // Set after the construction, whose own system calls could change it. The fatal end takes the
    // value as its exit code.
    platform.threadLastError = 122;  // left by the failed path query
    try {
        launcher.run();
        FAIL() << "should have ended";
    } catch (const fake::ProcessExit& exit) {
        EXPECT_EQ(exit.code, 122u);
    }
    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_EQ(platform.messages[0].text.rfind(L"Unable to find the launcher's own path\n", 0), 0u);
}

// The boot file has no lib-classpath line, and a missing setting ends like an empty one.
TEST_F(LaunchSequence, EmptyClasspathIsFatalBeforeAnyStart) {
    writeBoot("install_dir=C:\\App\n");
    fake::FakePlatform& platform = process();
    Launcher launcher(platform, kCorvane);
    EXPECT_THROW(launcher.run(), fake::ProcessExit);
    EXPECT_TRUE(platform.starts.empty());
}

// Unlike a missing boot file or class path, a failed start is not fatal: the user sees one box and
// run() returns normally.
TEST_F(LaunchSequence, FailedStartStillEndsWithZero) {
    writeBoot("install_dir=C:\\App\nlib-classpath=a.jar\n");
    fake::FakePlatform& platform = process();
    platform.onStart = [](const fake::RecordedStart&) { return ProcessStart{false, 2}; };
    Launcher launcher(platform, kCorvane);
    EXPECT_EQ(launcher.run(), 0);
    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_EQ(platform.messages[0].text, L"CreateProcess failed (2)\n");
}

}  // namespace
}  // namespace corvane
