/*
 * Checks the hand-off of documents named on the command line, first through handOffFiles alone and
 * then inside a full Launcher run. The documents are copied into a folder below the user's
 * application data, which is created when needed. A failed hand-off shows no message and does not
 * stop the launch. The order matters: the copies have to be in place before the Java process
 * starts, and a second launcher copies its documents without starting one.
 */
#include "handoff/incoming_folder.h"

#include <gtest/gtest.h>

#include "products.h"

#include "launcher/launcher.h"
#include "platform/fake/fake_platform.h"

namespace corvane {
namespace {

const std::wstring kAppData = L"C:\\Users\\u\\AppData\\Roaming";
const std::wstring kIncoming = kAppData + L"\\.corvane\\system\\incoming";

class IncomingFolder : public testing::Test {
protected:
    IncomingFolder() : platform(machine), disk(platform) {
        machine.addVolume(L"C:");
        machine.addDirectory(kAppData);
        machine.addFile(L"C:\\docs\\a.txt", "A");
        machine.addFile(L"C:\\docs\\b.txt", "B");
        platform.appData = kAppData;
        // Lets the tests name documents relatively: b.txt is found as C:\docs\b.txt.
        platform.currentDirectoryPath = L"C:\\docs";
    }
    fake::FakeMachine machine;
    fake::FakePlatform platform;
    CDiskObject disk;
};

TEST_F(IncomingFolder, LiesThreeLevelsBelowTheApplicationData) {
    EXPECT_EQ(incomingFolderOf(L"C:\\Users\\u\\AppData\\Roaming", L".corvane"), kIncoming);
}

TEST_F(IncomingFolder, IsCreatedAndReceivesTheDocuments) {
    handOffFiles(platform, disk, L".corvane", {L"C:\\docs\\a.txt", L"b.txt"});
    EXPECT_TRUE(machine.isDirectory(kIncoming));
    EXPECT_EQ(*machine.fileBytes(kIncoming + L"\\a.txt"), "A");
    EXPECT_EQ(*machine.fileBytes(kIncoming + L"\\b.txt"), "B");
    EXPECT_EQ(platform.currentDirectoryPath, L"C:\\docs");
}

TEST_F(IncomingFolder, ExistingFolderIsUsedAsItIs) {
    machine.addFile(kIncoming + L"\\a.txt", "older");
    machine.addFile(kIncoming + L"\\kept.txt", "K");
    const auto before = machine.entries();
    handOffFiles(platform, disk, L".corvane", {L"C:\\docs\\a.txt"});
    // This holds although a.txt has just been overwritten, so the contents need their own checks
    // below.
    EXPECT_EQ(machine.entries(), before);  // nothing created, nothing removed
    EXPECT_EQ(*machine.fileBytes(kIncoming + L"\\a.txt"), "A");
    EXPECT_EQ(*machine.fileBytes(kIncoming + L"\\kept.txt"), "K");
}

TEST_F(IncomingFolder, UnknownApplicationDataFolderSkipsTheHandOff) {
    // With no folder to build on, the hand-off ends before the first file-system call.
    platform.appData.reset();
    handOffFiles(platform, disk, L".corvane", {L"C:\\docs\\a.txt"});
    EXPECT_TRUE(platform.fileCalls.empty());
}

TEST_F(IncomingFolder, BlockedFolderIsSilent) {
    // A file takes the place of the first level, so the tree below it cannot be created.
    machine.addFile(kAppData + L"\\.corvane", "a file in the way");
    handOffFiles(platform, disk, L".corvane", {L"C:\\docs\\a.txt"});
    EXPECT_FALSE(machine.isDirectory(kIncoming));
    EXPECT_TRUE(platform.messages.empty());
}

// Adds an installed application to the machine, enough for a Launcher to find its boot file and
// reach the start of the process.
class HandOffInTheSequence : public IncomingFolder {
protected:
    HandOffInTheSequence() {
        machine.addDirectory(L"C:\\App\\bin");
        machine.addFile(L"C:\\App\\corvane.boot", "install_dir=C:\\App\nlib-classpath=a.jar\n");
        platform.moduleFileName = L"C:\\App\\bin\\corvane.exe";
    }
};

TEST_F(HandOffInTheSequence, FirstLauncherCopiesBeforeJavaStarts) {
    platform.processCommandLine = L"C:\\App\\bin\\corvane.exe -I a.txt -I \"C:\\docs\\b.txt\"";
    bool copiedBeforeStart = false;
    // Looks at the folder at the moment of the start; a check after run() could not tell whether
    // the copies came first.
    platform.onStart = [&](const fake::RecordedStart&) {
        copiedBeforeStart = machine.isFile(kIncoming + L"\\a.txt") && machine.isFile(kIncoming + L"\\b.txt");
        return ProcessStart{true, 0};
    };
    Launcher launcher(platform, kCorvane);
    EXPECT_EQ(launcher.run(), 0);
    EXPECT_TRUE(copiedBeforeStart);
}

TEST_F(HandOffInTheSequence, FollowerCopiesAndStartsNothing) {
    // Both platforms stand on the same machine, which is how the second launcher notices the
    // first. The first one is constructed but not run, and has to stay alive until the follower is
    // done.
    fake::FakePlatform first(machine);
    Launcher firstLauncher(first, kCorvane);  // holds the mutex
    platform.processCommandLine = L"corvane.exe -I C:\\docs\\a.txt";
    Launcher follower(platform, kCorvane);
    EXPECT_EQ(follower.run(), 0);
    EXPECT_TRUE(machine.isFile(kIncoming + L"\\a.txt"));
    EXPECT_TRUE(platform.starts.empty());
}

TEST_F(HandOffInTheSequence, NoDocumentsNoFolder) {
    // None of these names a document: -i has the wrong case, -Ia.txt is joined to its path, and
    // the last -I has nothing after it.
    platform.processCommandLine = L"corvane.exe -i a.txt -Ia.txt -I";
    Launcher launcher(platform, kCorvane);
    EXPECT_EQ(launcher.run(), 0);
    EXPECT_FALSE(machine.isDirectory(kAppData + L"\\.corvane"));
    EXPECT_EQ(platform.starts.size(), 1u);
}

// The copying stops at missing.txt, so b.txt is not delivered although it exists, yet Java is
// started once as usual.
TEST_F(HandOffInTheSequence, MissingDocumentDoesNotStopTheLaunch) {
    platform.processCommandLine = L"corvane.exe -I a.txt -I missing.txt -I b.txt";
    Launcher launcher(platform, kCorvane);
    EXPECT_EQ(launcher.run(), 0);
    EXPECT_TRUE(machine.isFile(kIncoming + L"\\a.txt"));
    EXPECT_FALSE(machine.isFile(kIncoming + L"\\b.txt"));
    EXPECT_EQ(platform.starts.size(), 1u);
    EXPECT_TRUE(platform.messages.empty());
}

}  // namespace
}  // namespace corvane
