#include "launcher/launcher.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_platform.h"

namespace corvane {
namespace {

const std::wstring kMutexName = L"Global\\{6F1D2A94-3C7B-4E58-A0D2-9B4C71E3F5A8}";

class LaunchSequence : public testing::Test {
protected:
    LaunchSequence() {
        machine.addVolume(L"C:");
        machine.addDirectory(L"C:\\App\\bin");
        machine.addDirectory(L"C:\\App\\lib");
    }

    fake::FakePlatform& process() {
        processes.push_back(std::make_unique<fake::FakePlatform>(machine));
        fake::FakePlatform& platform = *processes.back();
        platform.moduleFileName = L"C:\\App\\bin\\corvane.exe";
        platform.physicalMemory = 8192ull << 20;
        return platform;
    }

    void writeBoot(const std::string& text) { machine.addFile(L"C:\\App\\corvane.boot", text); }

    fake::FakeMachine machine;
    std::vector<std::unique_ptr<fake::FakePlatform>> processes;
};

TEST_F(LaunchSequence, FirstLauncherStartsJavaAndEndsWithZero) {
    writeBoot("install_dir=C:\\App\nlib-classpath=lib\\a.jar;lib\\b.jar\ndefault_options=-Dx=1\n");
    fake::FakePlatform& platform = process();
    Launcher launcher(platform);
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
    Launcher firstLauncher(first);
    fake::FakePlatform& follower = process();
    first.onStart = [&](const fake::RecordedStart&) {
        // While the first launcher waits on Java, another one starts.
        Launcher followerLauncher(follower);
        EXPECT_EQ(followerLauncher.run(), 0);
        return ProcessStart{true, 0};
    };
    EXPECT_EQ(firstLauncher.run(), 0);
    EXPECT_EQ(first.starts.size(), 1u);
    EXPECT_TRUE(follower.starts.empty());
    EXPECT_TRUE(follower.messages.empty());
}

TEST_F(LaunchSequence, MutexLivesAsLongAsTheLauncher) {
    writeBoot("install_dir=C:\\App\nlib-classpath=lib\\a.jar\n");
    {
        Launcher launcher(process());
        EXPECT_EQ(machine.namedObjects.count(kMutexName), 1u);
    }
    EXPECT_TRUE(machine.namedObjects.empty());
    // With the first one gone, the next launcher is a first launcher again.
    fake::FakePlatform& next = process();
    Launcher nextLauncher(next);
    EXPECT_EQ(nextLauncher.run(), 0);
    EXPECT_EQ(next.starts.size(), 1u);
}

// Only an existing mutex makes a follower: any other failure to create it
// (here an event holds the name) leaves a first launcher, or nothing would
// ever start.
TEST_F(LaunchSequence, MutexThatCannotBeCreatedLeavesAFirstLauncher) {
    writeBoot("install_dir=C:\\App\nlib-classpath=lib\\a.jar\n");
    machine.otherObjects.insert(kMutexName);
    fake::FakePlatform& platform = process();
    Launcher launcher(platform);
    EXPECT_EQ(launcher.run(), 0);
    EXPECT_EQ(platform.starts.size(), 1u);
}

TEST_F(LaunchSequence, RelativeJreHomeStartsTheJreTheCheckFound) {
    machine.addDirectory(L"C:\\Users\\u\\Downloads\\my jre\\bin");
    machine.addDirectory(L"C:\\Users\\u\\Downloads\\inst");
    writeBoot("install_dir=inst\njrehome=my jre\nlib-classpath=a.jar\n");
    fake::FakePlatform& platform = process();
    platform.currentDirectoryPath = L"C:\\Users\\u\\Downloads";
    Launcher launcher(platform);
    EXPECT_EQ(launcher.run(), 0);
    ASSERT_EQ(platform.starts.size(), 1u);
    EXPECT_EQ(platform.starts[0].program, L"C:\\Users\\u\\Downloads\\my jre\\bin\\javaw.exe");
    EXPECT_EQ(platform.starts[0].commandLine,
              L"\"my jre\\bin\\javaw\"  -Xmx128m -classpath \"inst\\a.jar\" com.qel.corvane.Corvane");
    EXPECT_EQ(platform.starts[0].workingDirectory, L"inst");
}

TEST_F(LaunchSequence, MissingBootFileIsFatalAlsoInAFollower) {
    fake::FakePlatform& first = process();
    Launcher firstLauncher(first);
    fake::FakePlatform& follower = process();
    Launcher followerLauncher(follower);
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
    Launcher launcher(platform);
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

TEST_F(LaunchSequence, EmptyClasspathIsFatalBeforeAnyStart) {
    writeBoot("install_dir=C:\\App\n");
    fake::FakePlatform& platform = process();
    Launcher launcher(platform);
    EXPECT_THROW(launcher.run(), fake::ProcessExit);
    EXPECT_TRUE(platform.starts.empty());
}

TEST_F(LaunchSequence, FailedStartStillEndsWithZero) {
    writeBoot("install_dir=C:\\App\nlib-classpath=a.jar\n");
    fake::FakePlatform& platform = process();
    platform.onStart = [](const fake::RecordedStart&) { return ProcessStart{false, 2}; };
    Launcher launcher(platform);
    EXPECT_EQ(launcher.run(), 0);
    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_EQ(platform.messages[0].text, L"CreateProcess failed (2)\n");
}

}  // namespace
}  // namespace corvane
